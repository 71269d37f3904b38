#pragma once
// Helpers of the machine profile tests: UTF-8 texts, profile objects and the names of a stored list.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace PerfisApoio {

inline QString u(const char* s)
{
    return QString::fromUtf8(s);
}

inline QJsonObject perfil(const QString& nome, QJsonObject resto = {})
{
    resto.insert(QStringLiteral("nome"), nome);
    return resto;
}

inline QStringList nomes(const QJsonArray& l)
{
    QStringList r;
    for (const QJsonValue& v : l)
        r << v.toObject().value("nome").toString();
    return r;
}

} // namespace PerfisApoio
