// Stored plot data per plots layer, and what the plots window writes from the plot list.
#include "plots/Talhoes.h"

#include "spatial/Espacial.h"

#include <QJsonArray>
#include <QLineF>
#include <QPolygonF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace Talhoes {

namespace {

// Member names inside the stored JSON: each layer's entry in porCamada can hold both lists side by
// side, and geral holds its own "fichas". Drawings already saved are read through these exact
// strings.
const QString kFichas = QStringLiteral("fichas");
const QString kRotulos = QStringLiteral("rotulos");

// ficha() copies just these keys, so any other member of a stored record is dropped when that
// record is rewritten.
const char* const kCampos[] = {"uso", "cultura", "variedade", "safra", "espacamento"};

// A record with the five fields, taken from `f` (missing or non-string members empty).
QJsonObject ficha(const QJsonObject& f)
{
    QJsonObject r;
    for (const char* c : kCampos)
        r.insert(QLatin1String(c), f.value(QLatin1String(c)).toString());
    return r;
}

// Each missing or mistyped level of the JSON turns into an empty object, so an unknown layer
// simply has no records.
QJsonObject proprias(const Guardados& g, const QString& camada)
{
    return g.porCamada.value(camada).toObject().value(kFichas).toObject();
}

void porProprias(Guardados& g, const QString& camada, const QJsonObject& fichas)
{
    // Qt hands out JSON values as copies, so the layer's entry is read, changed and put back
    // whole. Starting from the stored entry keeps its "rotulos" list.
    QJsonObject dados = g.porCamada.value(camada).toObject();
    dados.insert(kFichas, fichas);
    g.porCamada.insert(camada, dados);
}

} // namespace

QJsonObject fichasDaCamada(const Guardados& g, const QString& camada)
{
    QJsonObject fichas = proprias(g, camada);
    // A name some layer holds is that layer's and never reaches a plot of another farm.
    const QJsonObject antigas = g.geral.value(kFichas).toObject();
    // With "T-01" held by layer A and "T-01" and "T-02" in the name-keyed list, a layer B without
    // records gets only "T-02".
    for (auto it = antigas.begin(); it != antigas.end(); ++it) {
        if (fichas.contains(it.key()))
            continue;
        bool deOutra = false;
        for (auto c = g.porCamada.begin(); c != g.porCamada.end() && !deOutra; ++c)
            deOutra = c.value().toObject().value(kFichas).toObject().contains(it.key());
        if (!deOutra)
            fichas.insert(it.key(), it.value());
    }
    return fichas;
}

void aplicarFichas(std::vector<Talhao>& talhoes, const QJsonObject& fichas)
{
    aplicarJson(talhoes, QJsonObject{{kFichas, fichas}});
}

Guardados comAlteracoes(Guardados g, const QString& camada, const std::vector<Alteracao>& alteracoes)
{
    // Returning here keeps an empty "fichas" object from being added to a layer that has none.
    if (alteracoes.empty())
        return g;
    const QJsonObject vigentes = fichasDaCamada(g, camada);
    QJsonObject minhas = proprias(g, camada);
    QJsonObject porNome = g.geral.value(kFichas).toObject();
    for (const Alteracao& a : alteracoes) {
        // The layer's own record comes first, so a second edit of the same plot builds on the
        // first. A plot not yet held starts from the name-keyed record it was showing, which keeps
        // its unedited fields when the layer takes it over.
        QJsonObject f = ficha(minhas.contains(a.nome) ? minhas.value(a.nome).toObject()
                                                      : vigentes.value(a.nome).toObject());
        f.insert(a.campo, a.valor);
        minhas.insert(a.nome, f);
        // The name-keyed list takes the latest edit from whichever layer made it; fichasDaCamada
        // then ignores that entry because this layer now holds the name.
        porNome.insert(a.nome, f);
    }
    porProprias(g, camada, minhas);
    g.geral.insert(kFichas, porNome);
    return g;
}

Guardados comFichasDe(Guardados g, const QString& camada, const QStringList& nomes)
{
    QJsonObject minhas = proprias(g, camada);
    QJsonObject porNome = g.geral.value(kFichas).toObject();
    QJsonObject vigentes;
    bool mudou = false;
    for (const QString& nome : nomes) {
        if (minhas.contains(nome))
            continue;
        // Read once, at the first name without a record; g stays unchanged until the loop ends, so
        // the same result serves the later names.
        if (!mudou)
            vigentes = fichasDaCamada(g, camada);
        mudou = true;
        const QJsonObject f = ficha(vigentes.value(nome).toObject());
        minhas.insert(nome, f);
        // Unlike an edit, claiming a name never overwrites the name-keyed record, which may carry
        // another layer's values.
        if (!porNome.contains(nome))
            porNome.insert(nome, f);
    }
    if (mudou) {
        porProprias(g, camada, minhas);
        g.geral.insert(kFichas, porNome);
    }
    return g;
}

std::vector<Texto> rotulosGravados(const Guardados& g, const QString& camada, bool* gravados)
{
    const QJsonValue lista = g.porCamada.value(camada).toObject().value(kRotulos);
    // An empty array still counts as recorded: a layer with no labels written differs from one
    // whose labels were never noted.
    if (gravados)
        *gravados = lista.isArray();
    std::vector<Texto> r;
    for (const QJsonValue& v : lista.toArray()) {
        const QJsonObject o = v.toObject();
        r.push_back({o.value(QStringLiteral("texto")).toString(),
                     QPointF(o.value(QStringLiteral("x")).toDouble(), o.value(QStringLiteral("y")).toDouble())});
    }
    return r;
}

Guardados comRotulos(Guardados g, const QString& camada, const std::vector<Texto>& rotulos)
{
    QJsonArray lista;
    for (const Texto& t : rotulos)
        lista.append(QJsonObject{{QStringLiteral("texto"), t.texto}, {QStringLiteral("x"), t.pos.x()},
                                 {QStringLiteral("y"), t.pos.y()}});
    // The new list replaces the old one entirely, while the layer's records in the same entry
    // survive.
    QJsonObject dados = g.porCamada.value(camada).toObject();
    dados.insert(kRotulos, lista);
    g.porCamada.insert(camada, dados);
    return g;
}

Guardados comMaisRotulos(Guardados g, const QString& camada, const std::vector<Texto>& rotulos)
{
    bool gravados = false;
    std::vector<Texto> todos = rotulosGravados(g, camada, &gravados);
    // A list started here would hold just the new labels, yet make rotulosGravados report the
    // layer as recorded.
    if (!gravados)
        return g;
    todos.insert(todos.end(), rotulos.begin(), rotulos.end());
    return comRotulos(std::move(g), camada, todos);
}

bool rotuloDeOutraCamada(const Guardados& g, const QString& camada, const QString& texto, const QPointF& p)
{
    for (auto it = g.porCamada.begin(); it != g.porCamada.end(); ++it)
        if (it.key() != camada && rotuloGravado(rotulosGravados(g, it.key()), texto, p))
            return true;
    return false;
}

// ---- Plots window output ----

double alturaDoRotulo(const Talhao& t)
{
    // A plot of 10,000 m² gets 100 / 18, about 5.56. The limits take over below 81 m² and above
    // 518,400 m².
    return std::min(40.0, std::max(0.5, std::sqrt(t.areaTotal) / 18.0));
}

std::vector<Rotulo> rotulosDoTalhao(const Talhao& t)
{
    const double h = alturaDoRotulo(t);
    QStringList linhas{t.nome};
    if (!t.cultura.isEmpty())
        linhas << t.cultura;
    linhas << ha(t.areaUtil) + QStringLiteral(" ha");
    const int n = int(linhas.size());
    std::vector<Rotulo> r;
    // Lines sit 1.2 h apart, centred as a block: with h = 5, three lines fall at +6, 0 and -6 from
    // the centroid, and two at +3 and -3.
    for (int i = 0; i < n; ++i)
        r.push_back({linhas[i], QPointF(t.centro.x(), t.centro.y() + (n - 1) * 0.6 * h - i * 1.2 * h),
                     i == 0 ? h : 0.7 * h});
    return r;
}

bool rotuloNoLugarDe(const Talhao& t, const QPointF& p)
{
    // The column of anchors (x = centroid, within 1.2 heights of it) lies outside a thin or concave plot.
    constexpr double kFolga = 1e-3;
    // Three lines put the outer anchors exactly 1.2 heights from the centroid, so this must follow
    // the spacing in rotulosDoTalhao; the slack absorbs rounding.
    const double meioBloco = 1.2 * alturaDoRotulo(t) + kFolga;
    if (std::abs(p.x() - t.centro.x()) <= kFolga && std::abs(p.y() - t.centro.y()) <= meioBloco)
        return true;
    if (!Espacial::caixaDe(t.anel).contem(p))
        return false;
    return QPolygonF(QVector<QPointF>(t.anel.begin(), t.anel.end())).containsPoint(p, Qt::OddEvenFill);
}

bool rotuloAntigoDe(const Talhao& t, const QString& texto, const QPointF& p)
{
    if (rotuloNoLugarDe(t, p))
        return true;
    // Follows the pt-BR output of ha(): "1.234,5678 ha" matches, "1234,5678 ha" does not.
    static const QRegularExpression area(QStringLiteral("^\\d{1,3}(\\.\\d{3})*,\\d{4} ha$"));
    // The crop is compared only when set, otherwise an empty text would match every plot without a
    // crop.
    const bool linha = texto == t.nome || (!t.cultura.isEmpty() && texto == t.cultura) || area.match(texto).hasMatch();
    if (!linha)
        return false;
    const Espacial::Caixa c = Espacial::caixaDe(t.anel);
    // A box of 100 by 40 gets margins of 50 and 20, so the search area is 200 by 80.
    const double mx = (c.maxX - c.minX) / 2, my = (c.maxY - c.minY) / 2;
    return p.x() >= c.minX - mx && p.x() <= c.maxX + mx && p.y() >= c.minY - my && p.y() <= c.maxY + my;
}

bool rotuloGravado(const std::vector<Texto>& gravados, const QString& texto, const QPointF& p)
{
    return std::any_of(gravados.begin(), gravados.end(), [&](const Texto& g) {
        return g.texto == texto && QLineF(g.pos, p).length() <= 1e-6;
    });
}

QString camadaDoMapa(const QString& camadaTalhoes)
{
    return camadaTalhoes + QStringLiteral(" - MAPA");
}

std::vector<QColor> coresDoMapa(const std::vector<Talhao>& talhoes, int* chaves)
{
    QStringList lista;
    // Keys keep the order of first appearance, and a blank crop takes a position too: "Soja", "",
    // "Milho" get 0, 1 and 2, and *chaves is 3. The lookup below must build its key the same way,
    // or indexOf returns -1.
    for (const Talhao& t : talhoes) {
        const QString k = t.cultura.trimmed().toLower();
        if (!lista.contains(k))
            lista << k;
    }
    std::vector<QColor> cores;
    cores.reserve(talhoes.size());
    for (const Talhao& t : talhoes)
        cores.push_back(t.cultura.trimmed().isEmpty()
                            ? QColor(QStringLiteral("#9e9e9e"))
                            : corDaCultura(t.cultura, int(lista.indexOf(t.cultura.trimmed().toLower()))));
    if (chaves)
        *chaves = int(lista.size());
    return cores;
}

QStringList cabecalhosDoQuadro()
{
    // The order must match the cells built in linhasDoQuadro.
    return {QStringLiteral("TALHÃO"),          QStringLiteral("USO"),
            QStringLiteral("CULTURA / ESPÉCIE"), QStringLiteral("VARIEDADE / CLONE"),
            QStringLiteral("SAFRA / PLANTIO"),   QStringLiteral("ESPAÇAMENTO"),
            QStringLiteral("ÁREA TOTAL (ha)"),   QStringLiteral("ÁREA ÚTIL (ha)")};
}

std::vector<QStringList> linhasDoQuadro(const std::vector<Talhao>& talhoes)
{
    std::vector<QStringList> linhas;
    double total = 0, util = 0;
    for (const Talhao& t : talhoes) {
        linhas.push_back({t.nome, t.uso, t.cultura, t.variedade, t.safra, t.espacamento, ha(t.areaTotal),
                          ha(t.areaUtil)});
        // Sums use the unrounded square metres, so TOTAL can differ in the last decimal from the
        // sum of the printed rows.
        total += t.areaTotal;
        util += t.areaUtil;
    }
    // Five empty cells keep the totals under the area columns; an empty plot list still yields
    // this row, with zero areas.
    linhas.push_back({QStringLiteral("TOTAL"), QString(), QString(), QString(), QString(), QString(), ha(total),
                      ha(util)});
    return linhas;
}

} // namespace Talhoes
