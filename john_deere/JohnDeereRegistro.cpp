// The drawing's record of display fields: one entry per plot id, merged by the import and the export.
#include "john_deere/JohnDeereGen4.h"

#include <QHash>

namespace JohnDeereGen4 {

namespace {

// A linear search that gives the first position with this id, or -1 when none has it. The caller
// decides whether -1 means append.
int posicaoDoId(const QJsonArray& talhoes, const QString& id)
{
    for (int i = 0; i < talhoes.size(); ++i)
        if (talhoes.at(i).toObject().value(QStringLiteral("id")).toString() == id)
            return i;
    return -1;
}

} // namespace

QJsonObject entradaDoRegistro(const Talhao& t)
{
    // The geometry text is made from the same plot; the other overload serves a caller that
    // already holds that text.
    return entradaDoRegistro(t, guardarTalhao(t));
}

QJsonObject entradaDoRegistro(const Talhao& t, const QString& geo)
{
    return {{QStringLiteral("id"), t.id},
            {QStringLiteral("nome"), t.nome},
            {QStringLiteral("fazenda"), t.fazenda},
            {QStringLiteral("fazendaId"), t.fazendaId},
            {QStringLiteral("cliente"), t.cliente},
            {QStringLiteral("clienteId"), t.clienteId},
            {QStringLiteral("areaHa"), areaHa(t)},
            {QStringLiteral("geo"), geo}};
}

void substituirEntrada(QJsonArray& talhoes, const QJsonObject& entrada)
{
    const int i = posicaoDoId(talhoes, entrada.value(QStringLiteral("id")).toString());
    if (i < 0)
        talhoes.append(entrada);
    else
        talhoes.replace(i, entrada);
}

void substituirEntradas(QJsonArray& talhoes, const std::vector<QJsonObject>& entradas)
{
    // Each id's first position, found once: the rule of substituirEntrada without a search per entry.
    QHash<QString, int> posicoes;
    // Walking backwards leaves each id's lowest position in the hash: with one id at 1 and 4,
    // insert stores 4 and then overwrites it with 1.
    for (int i = talhoes.size() - 1; i >= 0; --i)
        posicoes.insert(talhoes.at(i).toObject().value(QStringLiteral("id")).toString(), i);
    for (const QJsonObject& e : entradas) {
        const QString id = e.value(QStringLiteral("id")).toString();
        const auto it = posicoes.constFind(id);
        if (it != posicoes.cend()) {
            talhoes.replace(*it, e);
        } else {
            // Before the append, size() is the index the entry is about to take. A later entry in
            // the same batch with this id then replaces it instead of adding a second one.
            posicoes.insert(id, int(talhoes.size()));
            talhoes.append(e);
        }
    }
}

void atualizarEntrada(QJsonArray& talhoes, const QJsonObject& entrada)
{
    const int i = posicaoDoId(talhoes, entrada.value(QStringLiteral("id")).toString());
    if (i < 0) {
        talhoes.append(entrada);
        return;
    }
    // Merges key by key: values in entrada win and keys that only the stored entry has survive,
    // whereas substituirEntrada would drop them. The object is a copy, so it must be put back with
    // replace.
    QJsonObject o = talhoes.at(i).toObject();
    for (auto it = entrada.begin(); it != entrada.end(); ++it)
        o.insert(it.key(), it.value());
    talhoes.replace(i, o);
}

std::vector<Talhao> talhoesDoRegistro(const QJsonObject& registro)
{
    std::vector<Talhao> r;
    for (const QJsonValue& v : registro.value(QStringLiteral("talhoes")).toArray()) {
        Talhao t;
        // An entry whose geometry cannot be read is skipped, so positions in the result may differ
        // from those in the array.
        if (lerTalhaoGuardado(v.toObject().value(QStringLiteral("geo")).toString(), &t))
            r.push_back(std::move(t));
    }
    return r;
}

} // namespace JohnDeereGen4
