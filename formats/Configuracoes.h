#pragma once
// Writes to a settings store judged by what the store holds afterwards, and the numbered spare copies of
// unreadable stored values.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace Configuracoes {

using Valores = QList<QPair<QString, QVariant>>;

// Sets every value, flushes the store and looks for each one in the file (INI stores); false with a
// message when a value did not reach it. The store's own status is not used: it keeps the error of a
// malformed line read long before.
bool gravar(QSettings& cfg, const Valores& valores, QString* erro = nullptr);

// The key a spare copy of `bytes` goes to: the one of `base`, `base`2, `base`3, ... that holds these
// bytes already, or else the first free one.
QString chaveDaReserva(const QSettings& cfg, const QString& base, const QByteArray& bytes);

} // namespace Configuracoes
