/*
 * Keeps the working-boundary entries in memory in step with a JSON object stored in the drawing.
 * Loading fills the table from the current layer; a lookup then measures the plot's ring, checks
 * the entry against it and rebuilds sides that no longer fit; saving writes back a single plot.
 * The shared state records what was last read, what this window wrote and which values it saw, so
 * that a later check can tell an undone write from a change made elsewhere. Those records are
 * keyed by plot name alone, so a change of layer needs a fresh load.
 */
#include "passes_tool/TirosLimites.h"

#include "host_sdk/KorvDesenho.h"
#include "passes_tool/TirosCalculo.h"

#include <QComboBox>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace FerramentaTiros {

const char* const kChaveLimites = "vindraLimiteTrabalho";

namespace {

constexpr double kMaxEditor = 500.0;   // range of the editor's distance and radius boxes
constexpr double kAnguloCanto = 35.0;  // automatic sides split where the outline turns more than this

// NaN and infinities become 0 here because std::clamp would let a NaN through; 750 becomes 500 and
// -3 becomes 0.
double faixa(double v)
{
    return std::isfinite(v) ? std::clamp(v, 0.0, kMaxEditor) : 0.0;
}

// The engine's kinds: 0 on the line, 1 inside, anything else outside.
int manobraConhecida(int m)
{
    return m == 0 || m == 1 ? m : 2;
}

QString camadaAtual(const Estado& s)
{
    return s.c.camada ? s.c.camada->currentText() : QString();
}

// The current plots layer's member of the stored object.
QJsonObject camadaGuardada(const Estado& s)
{
    return s.janela.desenho->readData(QString::fromLatin1(kChaveLimites)).value(camadaAtual(s)).toObject();
}

// Sets a plot's member, or removes it for an undefined value.
void comValor(QJsonObject* o, const QString& nome, const QJsonValue& v)
{
    if (v.isUndefined())
        o->remove(nome);
    else
        o->insert(nome, v);
}

// Sums cross products of successive vertices, measured from the first vertex to keep precision at
// large drawing coordinates. Either winding gives the same result, as the signs cancel in the
// division. A 10 by 10 square with its lower left corner first, at (1000, 1000), gives soma 200
// and cx 3000, hence area 100 and centroid (1005, 1005). A ring without area yields its first
// point instead of dividing by zero.
void marcaDoAnelAberto(const std::vector<QPointF>& a, QPointF* centro, double* area)
{
    double soma = 0, cx = 0, cy = 0;
    const QPointF o = a.empty() ? QPointF() : a[0];
    for (size_t i = 0; i < a.size(); ++i) {
        const QPointF p = a[i] - o, q = a[(i + 1) % a.size()] - o;
        const double cr = p.x() * q.y() - q.x() * p.y();
        soma += cr;
        cx += (p.x() + q.x()) * cr;
        cy += (p.y() + q.y()) * cr;
    }
    *area = std::abs(soma) / 2;
    *centro = std::abs(soma) > 1e-12 ? o + QPointF(cx / (3 * soma), cy / (3 * soma)) : o;
}

// Whether an entry with a fingerprint was made for the ring of this centroid and area (within a tolerance).
bool confereComMarca(const CfgTalhao& c, const QPointF& centro, double area)
{
    if (!c.temMarca)
        return true;
    // Both tolerances grow with the larger area but never drop below 1: at an area of 10000,
    // escala is 100, so the centroid may move by 5 and the area differ by 500.
    const double escala = std::sqrt(std::max(area, c.area));
    const QPointF d = centro - c.centro;
    return std::hypot(d.x(), d.y()) <= std::max(1.0, 0.05 * escala)
        && std::abs(area - c.area) <= std::max(1.0, 0.05 * std::max(area, c.area));
}

// The open-ring count and fingerprint of a plot's ring, measured again only when the ring changed
// (every recompute looks up every plot).
const MedidaDoAnel& medida(Estado& s, const QString& nome, const std::vector<QPointF>& anel)
{
    MedidaDoAnel& m = s.medidas[nome];
    // The cached ring of a new entry is empty and would equal an empty input, so the second test
    // forces a measurement.
    if (!mesmosPontos(m.anel, anel) || m.anel.empty()) {
        const std::vector<QPointF> aberto = LimiteTrabalho::anelAberto(anel);
        m.anel = anel;
        m.pontos = int(aberto.size());
        marcaDoAnelAberto(aberto, &m.centro, &m.area);
    }
    return m;
}

void lembrar(std::vector<QJsonValue>* vistos, const QJsonValue& v)
{
    if (std::find(vistos->begin(), vistos->end(), v) == vistos->end())
        vistos->push_back(v);
}

} // namespace

CfgTalhao cfgDeJson(const QJsonObject& o)
{
    CfgTalhao c;
    c.nVert = o.value(QStringLiteral("nVert")).toInt();
    for (const QJsonValue& v : o.value(QStringLiteral("lados")).toArray()) {
        // Missing or mistyped elements read as 0, so a short array still yields a side;
        // cfgDoTalhao later checks whether the list fits the ring.
        const QJsonArray a = v.toArray();
        LimiteTrabalho::Lado l;
        l.ini = a.at(0).toInt();
        l.fim = a.at(1).toInt();
        l.manobra = manobraConhecida(a.at(2).toInt());
        l.dist = faixa(a.at(3).toDouble());
        l.canto = a.at(4).toInt() == 1 ? 1 : 0;
        l.raio = faixa(a.at(5).toDouble());
        c.lados.push_back(l);
    }
    for (const QJsonValue& v : o.value(QStringLiteral("recortes")).toArray()) {
        const QJsonObject r = v.toObject();
        LimiteTrabalho::Recorte k;
        k.dist = faixa(r.value(QStringLiteral("dist")).toDouble());
        for (const QJsonValue& p : r.value(QStringLiteral("pts")).toArray()) {
            const QJsonArray xy = p.toArray();
            const QPointF q(xy.at(0).toDouble(), xy.at(1).toDouble());
            if (std::isfinite(q.x()) && std::isfinite(q.y()))
                k.pts.push_back(q);
        }
        c.recortes.push_back(std::move(k));
    }
    const QJsonArray centro = o.value(QStringLiteral("centro")).toArray();
    // The default of -1 makes a missing area fail the test below, so a fingerprint is taken
    // complete or not at all.
    const double area = o.value(QStringLiteral("area")).toDouble(-1);
    if (centro.size() == 2 && centro.at(0).isDouble() && centro.at(1).isDouble() && area >= 0) {
        c.temMarca = true;
        c.centro = QPointF(centro.at(0).toDouble(), centro.at(1).toDouble());
        c.area = area;
    }
    return c;
}

QJsonObject cfgParaJson(const CfgTalhao& c)
{
    QJsonArray lados;
    // The element order must match the indices that cfgDeJson reads.
    for (const LimiteTrabalho::Lado& l : c.lados)
        lados.append(QJsonArray {l.ini, l.fim, l.manobra, l.dist, l.canto, l.raio});
    QJsonArray recortes;
    for (const LimiteTrabalho::Recorte& r : c.recortes) {
        QJsonArray pts;
        for (const QPointF& p : r.pts)
            pts.append(QJsonArray {p.x(), p.y()});
        recortes.append(QJsonObject {{QStringLiteral("pts"), pts}, {QStringLiteral("dist"), r.dist}});
    }
    QJsonObject o {{QStringLiteral("nVert"), c.nVert}, {QStringLiteral("lados"), lados},
        {QStringLiteral("recortes"), recortes}};
    if (c.temMarca) {
        o.insert(QStringLiteral("centro"), QJsonArray {c.centro.x(), c.centro.y()});
        o.insert(QStringLiteral("area"), c.area);
    }
    return o;
}

void marcaDoAnel(const std::vector<QPointF>& anel, QPointF* centro, double* area)
{
    marcaDoAnelAberto(LimiteTrabalho::anelAberto(anel), centro, area);
}

bool confereComAnel(const CfgTalhao& c, const std::vector<QPointF>& anel)
{
    QPointF centro;
    double area = 0;
    marcaDoAnel(anel, &centro, &area);
    return confereComMarca(c, centro, area);
}

CfgTalhao& cfgDoTalhao(Estado& s, const QString& nome, const std::vector<QPointF>& anel)
{
    CfgTalhao& c = s.cfgPorTalhao[nome];
    const MedidaDoAnel& m = medida(s, nome, anel);
    // Only an automatic name passes from plot to plot when plots are renumbered; a name taken from the
    // drawing keeps its entry through every change of the outline.
    const bool automatico = s.nomesAutomaticos.count(nome) > 0;
    // Must precede the side check: the reset leaves nVert at 0, so the block below builds sides
    // for the new ring. An entry without a fingerprint passes for any ring and gets one further
    // down.
    if (automatico && !confereComMarca(c, m.centro, m.area))
        c = CfgTalhao();
    // Side indices lose their meaning when the vertex count differs, so the sides are replaced;
    // cut-outs hold coordinates and stay.
    if (c.nVert != m.pontos || !LimiteTrabalho::ladosBemFormados(c.lados, m.pontos)) {
        c.nVert = m.pontos;
        c.lados = LimiteTrabalho::ladosAutomaticos(anel, kAnguloCanto);
    }
    // Refreshed at each lookup, so an outline edited in small steps goes on matching its entry.
    c.temMarca = automatico;
    c.centro = automatico ? m.centro : QPointF();
    c.area = automatico ? m.area : 0;
    return c;
}

void carregarLimites(Estado& s)
{
    s.cfgPorTalhao.clear();
    s.limitesEscritos.clear();
    s.limitesVistos.clear();
    s.limitesLidos = camadaGuardada(s);
    for (auto it = s.limitesLidos.constBegin(); it != s.limitesLidos.constEnd(); ++it)
        s.cfgPorTalhao[it.key()] = cfgDeJson(it.value().toObject());
}

void gravarLimites(Estado& s, const QString& nome)
{
    const auto it = s.cfgPorTalhao.find(nome);
    if (it == s.cfgPorTalhao.end())
        return;
    const CfgTalhao& c = it->second;
    // Undefined removes the stored entry, which happens when alteraLimite is false and there are
    // fewer than two sides.
    const QJsonValue valor = LimiteTrabalho::alteraLimite(c.lados, c.recortes) || c.lados.size() >= 2
        ? QJsonValue(cfgParaJson(c))
        : QJsonValue(QJsonValue::Undefined);
    QJsonObject todos = s.janela.desenho->readData(QString::fromLatin1(kChaveLimites));
    QJsonObject camada = todos.value(camadaAtual(s)).toObject();
    // Remembers both the value found before the write and the one written, since an undo or redo
    // may bring back either.
    std::vector<QJsonValue>& vistos = s.limitesVistos[nome];
    lembrar(&vistos, camada.value(nome));
    lembrar(&vistos, valor);
    s.limitesEscritos[nome] = valor;
    comValor(&camada, nome, valor);
    // Only this plot is updated here, so seguirLimitesGuardados ignores this write yet still
    // notices what other windows stored for other plots.
    comValor(&s.limitesLidos, nome, valor);
    todos.insert(camadaAtual(s), camada);
    s.janela.desenho->writeData(QString::fromLatin1(kChaveLimites), todos);
}

bool seguirLimitesGuardados(Estado& s)
{
    const QJsonObject camada = camadaGuardada(s);
    if (camada == s.limitesLidos)
        return false;
    // Takes the names from both objects, so that an entry removed from storage is noticed as well.
    std::set<QString> nomes;
    for (const QJsonObject* o : {&camada, static_cast<const QJsonObject*>(&s.limitesLidos)})
        for (auto it = o->constBegin(); it != o->constEnd(); ++it)
            nomes.insert(it.key());
    QJsonObject seguida = camada;
    bool reescrever = false, mudou = false;
    for (const QString& nome : nomes) {
        const QJsonValue agora = camada.value(nome);
        if (agora == s.limitesLidos.value(nome))
            continue;
        const auto escrito = s.limitesEscritos.find(nome);
        const std::vector<QJsonValue>& vistos = s.limitesVistos[nome];
        // If storage held A and this window wrote B, both are in vistos: finding A again means B
        // has to be restored, while an unseen C is taken over.
        const bool vistoAqui = std::find(vistos.begin(), vistos.end(), agora) != vistos.end();
        if (escrito != s.limitesEscritos.end() && vistoAqui) {
            // A value this window saw here before: the host's undo took its entry back.
            comValor(&seguida, nome, escrito->second);
            reescrever = true;
            continue;
        }
        // This window gives up its claim to the plot; with the old records left in place, its
        // earlier value could later be written over the new one.
        s.limitesEscritos.erase(nome);
        s.limitesVistos.erase(nome);
        // A removed entry becomes an empty configuration, which cfgDoTalhao fills with automatic
        // sides at the next lookup.
        s.cfgPorTalhao[nome] = agora.isObject() ? cfgDeJson(agora.toObject()) : CfgTalhao();
        mudou = true;
    }
    if (reescrever) {
        QJsonObject todos = s.janela.desenho->readData(QString::fromLatin1(kChaveLimites));
        todos.insert(camadaAtual(s), seguida);
        s.janela.desenho->writeData(QString::fromLatin1(kChaveLimites), todos);
    }
    // Includes the restored entries, so the next call finds no difference. They do not count as a
    // change, because the configuration in memory already had them.
    s.limitesLidos = seguida;
    return mudou;
}

} // namespace FerramentaTiros
