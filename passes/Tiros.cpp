/*
 * Lays parallel straight passes at a working width over a field region, cuts them to it, joins
 * them and the headland rounds into one route, and totals lengths, areas, hours and consumption.
 * The functions that return a whole plan clamp their parameters with limitados, refuse unusable
 * input through podeCalcular, and then work in a fixed order: offsets, direction, phase, passes,
 * route, totals. Each step reads what the one before left in the Resultado, so the order matters:
 * the phase needs the direction, and finalizar needs the passes, the route and the areas. Plans
 * for passes that the caller supplies skip the direction and phase steps. Lengths are in metres
 * and angles in degrees, with pass directions folded into [0, 180).
 */
#include "passes/Tiros.h"

#include "passes/LimiteTrabalho.h"
#include "passes/Regioes.h"
#include "spatial/Espacial.h"

#include <QLineF>
#include <QPolygonF>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

namespace Tiros {

namespace {

using Linhas = std::vector<std::vector<QPointF>>;

// Folds an angle into [0, 180), as a pass line has no sense of travel. fmod keeps the sign of its
// argument, hence the addition and the second fmod: -30 stays -30, becomes 150 and remains 150,
// while 540 gives 0, then 180, then 0.
double dobrar(double angulo) { return std::fmod(std::fmod(angulo, 180.0) + 180.0, 180.0); }

double dist(const QPointF& a, const QPointF& b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }
double dot(const QPointF& a, const QPointF& b) { return a.x() * b.x() + a.y() * b.y(); }

// A region turned by -angulo about the centre of its box: in it the passes run along x.
struct Girada {
    // Centre of the turn in field coordinates. girar subtracts it and voltar adds it back, so
    // turned coordinates lie around the origin and mean nothing without this point.
    QPointF c;
    double cs = 1, sn = 0;
    std::vector<std::vector<QPointF>> poligonos;
    // Smallest and largest y of the turned vertices: topo is the lower number, and the lines are
    // laid from it by rising y until fundo.
    double topo = 0, fundo = 0;

    Girada(const Regioes::Regiao& r, const QPointF& centro, double angulo) : c(centro) { girarTudo(r, angulo); }
    // Turns the region by -angulo, reusing the arrays of an earlier turn.
    void girarTudo(const Regioes::Regiao& r, double angulo)
    {
        cs = std::cos(qDegreesToRadians(angulo));
        sn = std::sin(qDegreesToRadians(angulo));
        // The first vertex of all the rings seeds both extents. Seeding them with 0 would stretch
        // them as far as the centre when the region lies wholly to one side of it.
        bool primeiro = true;
        poligonos.resize(r.aneis.size());
        for (size_t i = 0; i < r.aneis.size(); ++i) {
            std::vector<QPointF>& g = poligonos[i];
            g.clear();
            for (const QPointF& p : r.aneis[i]) {
                g.push_back(girar(p));
                const double y = g.back().y();
                if (primeiro) {
                    topo = fundo = y;
                    primeiro = false;
                }
                topo = std::min(topo, y);
                fundo = std::max(fundo, y);
            }
        }
    }
    // Rotation by -angulo about c. For an angle of 90, cs is 0 and sn is 1, so a point 5 m from c
    // along y lands at x = 5, y = 0: a pass in the direction of the angle becomes a horizontal
    // line.
    QPointF girar(const QPointF& p) const
    {
        const double dx = p.x() - c.x(), dy = p.y() - c.y();
        return QPointF(dx * cs + dy * sn, -dx * sn + dy * cs);
    }
    // Exact inverse of girar: the transposed rotation first, then the centre. Scanline crossings
    // come back to field coordinates through it.
    QPointF voltar(double x, double y) const { return QPointF(x * cs - y * sn + c.x(), x * sn + y * cs + c.y()); }
    // First line, with or without phase.
    double primeira(double w, const QPointF* ponto, double deslocamento) const
    {
        // Without a phase point the first line lies half a width inside the region's extreme, so
        // the strip worked on its outer side just reaches that extreme.
        if (!ponto)
            return topo + w / 2;
        const double t = girar(*ponto).y();
        // Number of widths, negative or positive, that bring the phase line to the first position
        // not before topo. With topo = -10, a phase line at 3 and w = 4, the quotient -3.25 rounds
        // up to -3 and the line falls at -9.
        const double k = std::ceil((topo - (t + deslocamento)) / w);
        double o = t + deslocamento + k * w;
        // A line on the extreme itself would only graze the region, so it moves on by one width;
        // the small margin catches positions that rounding leaves just past topo.
        if (o <= topo + 0.000001)
            o += w;
        return o;
    }
    // Number of lines from o down to the bottom of the region.
    double contarLinhas(double o, double w) const { return o < fundo ? std::ceil((fundo - o) / w) : 0.0; }
};

// Centre of the bounding box, used as the pivot of the turn. A null box, as a region without
// vertices gives, yields the origin.
QPointF centroDe(const Regioes::Regiao& r)
{
    const QRectF c = Regioes::caixa(r);
    return c.isNull() ? QPointF() : c.center();
}

// Works in the turned frame, where a pass is a piece of a horizontal line, and turns the ends
// back. Passes come out line by line from topo, and within a line by rising x, so they all point
// the same way; the route functions decide the direction of travel.
Linhas laidPasses(const Regioes::Regiao& r, double angulo, double w, const QPointF* ponto, double desloc,
                  QString* aviso)
{
    Linhas out;
    // Written as a negation so that a NaN width is refused as well as zero and negative ones.
    if (!(w > 0) || r.vazia())
        return out;
    const Girada g(r, centroDe(r), angulo);
    const double o = g.primeira(w, ponto, desloc);
    // The count is worked out before the sweep, because varrer stores every line position: a tiny
    // spacing has to be turned away here and not after the memory is taken. aviso may be null.
    if (g.contarLinhas(o, w) > maxLinhas) {
        if (aviso)
            *aviso = avisoEspacamento();
        return out;
    }
    Regioes::varrer(g.poligonos, o, w, g.fundo, [&](double y, const std::vector<double>& xs) {
        // Sorted crossings pair up under the even-odd rule: between the first and second the line
        // is inside, between the second and third outside. Four crossings, as over a hole, give
        // two passes on the same line.
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            // Pieces shorter than half a metre are not worth a pass. melhorDirecao applies the
            // same limit, so the passes it counts are those laid here; change both together.
            if (xs[k + 1] - xs[k] >= 0.5)
                out.push_back({g.voltar(xs[k], y), g.voltar(xs[k + 1], y)});
        }
    });
    return out;
}

// Declared ahead because calcular uses these helpers before their definitions. The later unnamed
// namespace blocks in this source are the same namespace, so the definitions there match these
// declarations.
std::vector<QPointF> percursoDasRetas(const std::vector<std::vector<QPointF>>& tiros, double w, int tipo, double raio,
                                      int pular, const QPointF* inicio);
void anexarVoltas(std::vector<QPointF>& percurso, const std::vector<Regioes::Regiao>& voltas);
std::vector<double> distanciasDasVoltas(double w, int voltas);
std::vector<std::vector<QPointF>> linhasDasVoltas(const std::vector<Regioes::Regiao>& voltas);

// The polygon's first vertex that does not lie on the other polygon's boundary (its first vertex when
// every one does): rings that touch at a vertex, as Boolean results often do, are then not taken for
// a hole of each other.
QPointF pontoDeTeste(const QPolygonF& p, const QPolygonF& outro)
{
    for (const QPointF& q : p) {
        bool naBorda = false;
        // The search stops at the first edge within 1e-9 m of the vertex; one touching edge is
        // enough to reject it as a test point.
        for (int k = 0; k + 1 < outro.size() && !naBorda; ++k)
            naBorda = Espacial::distanciaPontoSegmento(q, outro[k], outro[k + 1]) <= 1e-9;
        // The segment from the last point to the first closes a ring that does not repeat its
        // first point.
        if (!naBorda && !outro.isEmpty())
            naBorda = Espacial::distanciaPontoSegmento(q, outro.back(), outro.front()) <= 1e-9;
        if (!naBorda)
            return q;
    }
    // Reading the first point needs a polygon that is not empty; areaDosPoligonos, which calls
    // this, passes over rings of fewer than 3 points beforehand.
    return p.first();
}

// The edges of many polygons filed by horizontal bands, for the containment test of the area.
class ArestasPorFaixa {
public:
    // Two passes over the polygons: the first counts points and joins the boxes, to settle how
    // many bands there are and how tall they are; the second files the edges.
    explicit ArestasPorFaixa(const QList<QPolygonF>& pols) : m_pols(pols)
    {
        size_t total = 0;
        QRectF c;
        for (const QPolygonF& p : pols)
            if (p.size() >= 3) {
                total += static_cast<size_t>(p.size());
                c = c.isNull() ? p.boundingRect() : c.united(p.boundingRect());
            }
        // About one band for every four points, between 1 and 4096: 400 points make 100 bands.
        // More bands shorten each query but file a long edge in more places.
        const int n = static_cast<int>(std::clamp<size_t>(total / 4, 1, 4096));
        m_y0 = c.top() - kBorda;
        // The lower limit keeps the step above zero, since faixa divides by it.
        m_passo = std::max((c.height() + 2 * kBorda) / n, 1e-9);
        m_faixas.assign(static_cast<size_t>(n), {});
        for (int i = 0; i < pols.size(); ++i) {
            const QPolygonF& p = pols[i];
            // Rings of fewer than 3 points are not filed and so contain nothing, but i keeps
            // counting them: the index stored with an edge is the polygon's place in the whole
            // list.
            if (p.size() < 3)
                continue;
            for (int k = 0; k < p.size(); ++k) {
                const QPointF& a = p[k];
                const QPointF& b = p[(k + 1) % p.size()];
                // An edge goes into each band its y range touches, widened by the border
                // tolerance. A query then needs only the band of its own y to find both the edges
                // that cross its level and those close enough to touch it.
                const int f0 = faixa(std::min(a.y(), b.y()) - kBorda);
                const int f1 = faixa(std::max(a.y(), b.y()) + kBorda);
                for (int f = f0; f <= f1; ++f)
                    m_faixas[static_cast<size_t>(f)].push_back({a, b, i});
            }
        }
    }
    // How many other polygons contain the test point of polygon i: its first vertex that does not lie on
    // another polygon's boundary (its first vertex when every one does).
    int contidoEm(int i) const
    {
        // Casts a ray from the test point towards rising x and keeps a separate parity for each
        // other polygon. Polygon i must have at least one point.
        const QPolygonF& p = m_pols[i];
        QPointF q = p.first();
        for (const QPointF& v : p)
            if (!naBordaDeOutro(v, i)) {
                q = v;
                break;
            }
        std::vector<char> paridade(static_cast<size_t>(m_pols.size()), 0);
        int dentro = 0;
        for (const Aresta& e : m_faixas[static_cast<size_t>(faixa(q.y()))]) {
            // Comparing both ends with >= gives a vertex at the ray's level to one side only, so
            // two edges meeting there are not counted twice. Horizontal edges fail the test too,
            // which keeps the division below away from zero.
            if (e.pol == i || (q.y() >= e.a.y()) == (q.y() >= e.b.y()))
                continue;
            const double x = e.a.x() + (q.y() - e.a.y()) / (e.b.y() - e.a.y()) * (e.b.x() - e.a.x());
            if (x > q.x()) {
                char& c = paridade[static_cast<size_t>(e.pol)];
                // Flipping the parity keeps dentro equal to the number of polygons crossed an odd
                // number of times. A polygon hit twice adds 1 and then takes it away; one hit once
                // stays counted.
                c ^= 1;
                dentro += c ? 1 : -1;
            }
        }
        return dentro;
    }

private:
    static constexpr double kBorda = 1e-9;
    struct Aresta {
        QPointF a, b;
        int pol;
    };
    int faixa(double y) const
    {
        // Levels beyond the box go to the first or last band, so an index is valid for points
        // outside the filed edges as well.
        return std::clamp(static_cast<int>(std::floor((y - m_y0) / m_passo)), 0,
                          static_cast<int>(m_faixas.size()) - 1);
    }
    bool naBordaDeOutro(const QPointF& v, int i) const
    {
        // One band is enough, because the constructor files each edge with the same tolerance that
        // is tested here.
        for (const Aresta& e : m_faixas[static_cast<size_t>(faixa(v.y()))])
            if (e.pol != i && Espacial::distanciaPontoSegmento(v, e.a, e.b) <= kBorda)
                return true;
        return false;
    }
    // A reference, not a copy: the list must outlive this object and keep its order, as the filed
    // edges hold indices into it.
    const QList<QPolygonF>& m_pols;
    double m_y0 = 0, m_passo = 1;
    std::vector<std::vector<Aresta>> m_faixas;
};

std::vector<QPointF> comoLista(const QPolygonF& p) { return std::vector<QPointF>(p.begin(), p.end()); }

// Sum of the rings' signed (shoelace) areas: the area of a normalised region, whose holes run the other way.
double areaDosAneis(const std::vector<std::vector<QPointF>>& aneis)
{
    double s = 0;
    for (const auto& a : aneis)
        for (size_t k = 0; k < a.size(); ++k) {
            // Coordinates are taken relative to the ring's first vertex, which keeps the products
            // small: field coordinates far from the origin would otherwise cancel large numbers
            // and lose digits.
            const QPointF& p = a[k];
            const QPointF& q = a[k + 1 == a.size() ? 0 : k + 1];
            s += ((p.x() - a[0].x()) * (q.y() - a[0].y()) - (q.x() - a[0].x()) * (p.y() - a[0].y())) / 2;
        }
    return s;
}

// The headland between a region and its inner area (which lies inside it). Under the odd-even rule the
// region's rings with the inner area's rings are the difference, without a Boolean operation.
QPainterPath cabeceiraEntre(const Regioes::Regiao& regiao, const Regioes::Regiao& interior)
{
    // Joining the rings works only under the odd-even rule. Under winding, an inner ring that runs
    // the same way as the outer one would count 2 and still be filled, so the difference is
    // computed.
    if (!regiao.parImpar)
        return Regioes::paraCaminho(Regioes::operar(regiao, interior, Regioes::Operacao::Diferenca));
    Regioes::Regiao c = regiao;
    // A point of the inner area is now enclosed once more than before, which makes its count even
    // and takes it out of the fill, while the strip between the two boundaries keeps its odd
    // count.
    c.aneis.insert(c.aneis.end(), interior.aneis.begin(), interior.aneis.end());
    return Regioes::paraCaminho(c);
}

// area() of a region as an offset or a Boolean operation gives it, without the containment tests: there
// the holes, and only they, run clockwise. The sums are area()'s own, term for term.
double areaNormalizada(const Regioes::Regiao& regiao)
{
    double soma = 0;
    for (const auto& p : regiao.aneis) {
        if (p.size() < 2)
            continue;
        double s = 0;
        for (size_t k = 0; k < p.size(); ++k) {
            const QPointF& a = p[k];
            const QPointF& b = p[k + 1 == p.size() ? 0 : k + 1];
            s += a.x() * b.y() - b.x() * a.y();
        }
        // The ring's direction decides the sign: an outer ring of 100 m² and a clockwise hole of
        // 20 m² sum to 80. This holds only for normalised regions; a ring as drawn may run either
        // way and must go through area().
        soma += s < 0 ? -std::abs(s) / 2 : std::abs(s) / 2;
    }
    return std::abs(soma);
}

// The region's rings closed, as LimiteTrabalho::aneis lists those of its path.
std::vector<std::vector<QPointF>> fechados(const Regioes::Regiao& regiao)
{
    std::vector<std::vector<QPointF>> out;
    out.reserve(regiao.aneis.size());
    for (const auto& a : regiao.aneis) {
        if (a.size() < 3)
            continue;
        std::vector<QPointF> f;
        f.reserve(a.size() + 1);
        // assign keeps the capacity reserved above, so adding the closing point does not allocate
        // again.
        f.assign(a.begin(), a.end());
        f.push_back(a.front());
        out.push_back(std::move(f));
    }
    return out;
}

// Rings of a region as the plan lists them (closed, in path order).
std::vector<std::vector<QPointF>> poligonosDe(const QPainterPath& p)
{
    std::vector<std::vector<QPointF>> out;
    for (const QPolygonF& pol : p.toSubpathPolygons())
        out.push_back(comoLista(pol));
    return out;
}

} // namespace

// Each refusal has its text in one place. Callers tell a refusal by a Resultado::aviso that is not
// empty, and problemaDoAnel returns one of these or an empty text.
QString avisoEspacamento() { return QStringLiteral("espaçamento pequeno demais"); }
QString avisoLargura() { return QStringLiteral("largura de trabalho inválida"); }
QString avisoCoordenadas() { return QStringLiteral("contorno com coordenada inválida"); }
QString avisoCruzado() { return QStringLiteral("contorno cruza a si mesmo"); }

// Brings the numbers into the ranges the calculations rely on. Applying it twice changes nothing,
// so manobraEfetiva and finalizar can repeat it on parameters already clamped. largura and voltas
// pass through untouched, because podeCalcular has to see them as requested to refuse them with a
// reason.
Parametros limitados(const Parametros& p)
{
    // The finite test comes first because clamp would let a NaN through. An infinite value becomes
    // 0 and not the maximum: it is treated as not given.
    auto limitar = [](double v, double max) { return std::isfinite(v) ? std::clamp(v, 0.0, max) : 0.0; };
    auto finito = [](const QPointF& q) { return std::isfinite(q.x()) && std::isfinite(q.y()); };
    Parametros l = p;
    l.angulo = std::isfinite(p.angulo) ? p.angulo : 0.0;
    l.velocidade = limitar(p.velocidade, maxVelocidade);
    l.tempoManobra = limitar(p.tempoManobra, maxTempoManobra);
    l.consumo = limitar(p.consumo, maxConsumo);
    l.raioGiro = limitar(p.raioGiro, maxRaioGiro);
    // An unknown type falls back to 0, which makes manobraEfetiva choose the turn.
    l.tipoManobra = p.tipoManobra >= 0 && p.tipoManobra <= 3 ? p.tipoManobra : 0;
    l.pularLinhas = std::clamp(p.pularLinhas, 1, maxPularLinhas);
    l.velocidadeManobra = limitar(p.velocidadeManobra, maxVelocidadeManobra);
    // A start or phase point with a coordinate that is not finite is dropped by clearing its flag,
    // so the point itself must not be read without testing the flag.
    l.temInicio = p.temInicio && finito(p.inicio);
    l.temFase = p.temFase && finito(p.fase);
    l.deslocamentoFase = std::isfinite(p.deslocamentoFase) ? p.deslocamentoFase : 0.0;
    return l;
}

// Returns an empty text for a usable ring. It compares two areas of the ring, the signed one and
// the one enclosed under the odd-even rule, which agree as long as the ring does not cross itself.
QString problemaDoAnel(const std::vector<QPointF>& anel)
{
    if (!Regioes::utilizavel(anel))
        return avisoCoordenadas();
    // A ring that crosses itself encloses, under the odd-even rule, more than its signed area says (a
    // bow-tie: its two loops, against 0). The small loops of a receiver's jitter stay far below this.
    constexpr double kFolga = 0.01;
    const Regioes::Regiao bruto = Regioes::deAnel(anel);
    if (bruto.vazia())
        return {};
    // Simplified within its jitter first: a receiver's dense log crosses itself at every zig-zag. A ring
    // of no signed area (a symmetric bow-tie) does not survive the simplification: it is taken as it is.
    const Regioes::Regiao aplainado = Regioes::aplainar(bruto, Regioes::toleranciaRuido(bruto));
    const Regioes::Regiao& r = aplainado.vazia() ? bruto : aplainado;
    const double assinada = std::abs(areaDosAneis(r.aneis));
    const double parImpar = std::abs(areaDosAneis(Regioes::simplificar(r).aneis));
    // The limit is one percent of the odd-even area. Loops of 60 and 40 m² running opposite ways
    // have a signed area of 20 against 100, and the difference of 80 is far over 1; a jitter loop
    // that shifts the sum by 0.5 passes.
    if (std::abs(parImpar - assinada) > kFolga * parImpar)
        return avisoCruzado();
    return {};
}

QPainterPath areaInterna(const std::vector<QPointF>& anel, double d)
{
    // Without an offset the ring is returned as drawn, closed and odd-even, with no
    // simplification, so areas measured on it are the ring's own. An empty ring gives an empty
    // path.
    if (d <= 0) {
        QPainterPath p;
        if (anel.empty())
            return p;
        p.addPolygon(QPolygonF(QList<QPointF>(anel.begin(), anel.end())));
        p.closeSubpath();
        p.setFillRule(Qt::OddEvenFill);
        return p;
    }
    // A positive d shrinks. The result may have several rings, when a narrow neck closes, or none,
    // when the ring is too small for the distance.
    return Regioes::paraCaminho(Regioes::deslocar(Regioes::deAnel(anel), d));
}

namespace {

// area() over the region's polygons.
double areaDosPoligonos(const QList<QPolygonF>& pols)
{
    // Beyond a few rings (a boundary with many cut-outs) the containment tests go through the edges
    // filed by bands instead of every pair of rings.
    constexpr int kPoucos = 16;
    // Stays empty for short lists, where building the bands would cost more than comparing the
    // pairs.
    std::optional<ArestasPorFaixa> arestas;
    if (pols.size() > kPoucos)
        arestas.emplace(pols);
    double soma = 0;
    for (int i = 0; i < pols.size(); ++i) {
        const QPolygonF& p = pols[i];
        if (p.size() < 3)
            continue;
        double s = 0;
        for (int k = 0; k < p.size(); ++k) {
            const QPointF& a = p[k];
            const QPointF& b = p[(k + 1) % p.size()];
            s += a.x() * b.y() - b.x() * a.y();
        }
        // Rings of a path may run either way, so the direction says nothing here; the containment
        // depth below decides whether the area is added or taken away.
        const double a = std::abs(s) / 2;
        int dentro = 0;
        if (arestas) {
            dentro = arestas->contidoEm(i);
        } else {
            for (int j = 0; j < pols.size(); ++j) {
                if (j != i && pols[j].size() >= 3 &&
                    pols[j].containsPoint(pontoDeTeste(p, pols[j]), Qt::OddEvenFill))
                    ++dentro;
            }
        }
        // Odd depth means a hole and even depth means filled ground. A plot of 100 m² with a hole
        // of 30 and an island of 5 inside the hole gives 100 - 30 + 5 = 75.
        soma += dentro % 2 ? -a : a;
    }
    return std::abs(soma);
}

} // namespace

double area(const QPainterPath& regiao) { return areaDosPoligonos(regiao.toSubpathPolygons()); }

std::vector<std::vector<QPointF>> passadasFase(const QPainterPath& regiao, double angulo, double espacamento,
                                               const QPointF* ponto, double deslocamento, QString* aviso)
{
    // ponto may be null, which means no phase; deslocamento is then ignored and the lines start
    // from the region's extreme.
    if (!(espacamento > 0) || regiao.isEmpty())
        return {};
    return laidPasses(Regioes::deCaminho(regiao), angulo, espacamento, ponto, deslocamento, aviso);
}

std::vector<std::vector<QPointF>> passadas(const QPainterPath& regiao, double angulo, double espacamento,
                                           QString* aviso)
{
    return passadasFase(regiao, angulo, espacamento, nullptr, 0, aviso);
}

std::vector<std::vector<QPointF>> passadas(const QPainterPath& regiao, double angulo, double espacamento,
                                           const QPointF& ponto, double deslocamento, QString* aviso)
{
    return passadasFase(regiao, angulo, espacamento, &ponto, deslocamento, aviso);
}

// Tries whole degrees from 0 to 179 and returns the one with the fewest passes. Most of the work
// is the sweep done by contar, so the angles are ordered by a cheap lower bound and the scan stops
// as soon as no remaining angle can win. Lines are placed without a phase, whatever the caller
// uses later.
double melhorDirecao(const QPainterPath& regiao, double espacamento)
{
    const Regioes::Regiao r = Regioes::deCaminho(regiao);
    if (!(espacamento > 0) || r.vazia())
        return 0;
    const QPointF c = centroDe(r);
    // The same turn as Girada, computed for the crossing edges only: y for every vertex, x at the two
    // ends of an edge that crosses a line.
    std::vector<std::vector<double>> dx(r.aneis.size()), dy(r.aneis.size()), yr(r.aneis.size());
    for (size_t i = 0; i < r.aneis.size(); ++i)
        for (const QPointF& p : r.aneis[i]) {
            dx[i].push_back(p.x() - c.x());
            dy[i].push_back(p.y() - c.y());
        }
    // One set of work arrays serves all the angles; contar clears or refills each of them before
    // reading it.
    Regioes::BuffersVarredura b;
    const double w = espacamento, inv = 1.0 / espacamento;
    // Passes of the angle and their total length; false when the angle lays no line.
    auto contar = [&](int a, long long* nOut, double* totalOut) {
        const double cs = std::cos(qDegreesToRadians(static_cast<double>(a)));
        const double sn = std::sin(qDegreesToRadians(static_cast<double>(a)));
        // Infinite starting values make the first vertex set both extents.
        double topo = std::numeric_limits<double>::infinity(), fundo = -topo;
        for (size_t i = 0; i < dx.size(); ++i) {
            const size_t n = dx[i].size();
            yr[i].resize(n);
            const double* px = dx[i].data();
            const double* py = dy[i].data();
            double* out = yr[i].data();
            double t0 = topo, f0 = fundo;
            for (size_t k = 0; k < n; ++k) {
                const double y = -px[k] * sn + py[k] * cs;
                out[k] = y;
                t0 = std::min(t0, y);
                f0 = std::max(f0, y);
            }
            topo = t0;
            fundo = f0;
        }
        // Same first position as Girada::primeira without a phase point, so the count matches what
        // passadas would lay at this angle.
        double o = topo + w / 2;
        if (o < fundo && std::ceil((fundo - o) / w) > maxLinhas)
            return false;
        b.ys.clear();
        // Positions are reached by repeated addition, as in varrer. Computing o + k * w instead
        // would round differently and could move a line across a vertex.
        for (; o < fundo; o += w)
            b.ys.push_back(o);
        const size_t nl = b.ys.size();
        if (nl == 0)
            return false;
        b.conta.assign(nl + 1, 0);
        b.cruzes.clear();
        for (size_t i = 0; i < dx.size(); ++i) {
            const size_t n = dx[i].size();
            for (size_t k = 0; k < n; ++k) {
                const size_t j = k + 1 == n ? 0 : k + 1;
                const double y1 = yr[i][k], y2 = yr[i][j];
                if (y1 == y2)
                    continue;
                const double yMin = std::min(y1, y2), yMax = std::max(y1, y2);
                if (yMax <= b.ys[0] || yMin > b.ys[nl - 1])
                    continue;
                // No line index within [yMin, yMax) even with a margin for the accumulated positions.
                const double t1 = (yMin - b.ys[0]) * inv, t2 = (yMax - b.ys[0]) * inv;
                // Skips edges that fall between two lines. With t1 = 2.3 and t2 = 2.8 the next
                // line after the start is number 3, beyond the end. In a dense ring this spares
                // the index search and both x coordinates for such edges.
                if (std::ceil(t1 - 1e-6) > t2 + 1e-6)
                    continue;
                // Starts one line before the estimate and then steps back or forward against the
                // stored positions, because the accumulated sums are not exact multiples of w.
                const double e = std::floor(t1) - 1;
                size_t l = e > 0 ? static_cast<size_t>(std::min<double>(e, static_cast<double>(nl))) : 0;
                while (l > 0 && b.ys[l - 1] >= yMin)
                    --l;
                while (l < nl && b.ys[l] < yMin)
                    ++l;
                if (l >= nl || b.ys[l] >= yMax)
                    continue;
                const double x1 = dx[i][k] * cs + dy[i][k] * sn, x2 = dx[i][j] * cs + dy[i][j] * sn;
                for (; l < nl && b.ys[l] < yMax; ++l) {
                    // The index l and the count at l + 1 belong together: the shifted counts turn
                    // into starting offsets in the sum below.
                    b.cruzes.push_back({l, x1 + (b.ys[l] - y1) / (y2 - y1) * (x2 - x1)});
                    ++b.conta[l + 1];
                }
            }
        }
        // Running sums turn the counts into ranges. Lines with 2, 4 and 2 crossings leave 0, 2, 4,
        // 2, which becomes 0, 2, 6, 8: the second line owns xs[2] to xs[5].
        for (size_t k = 0; k < nl; ++k)
            b.conta[k + 1] += b.conta[k];
        b.xs.resize(b.cruzes.size());
        // A second copy of the starts serves as write positions, which move on as the crossings
        // are filed; conta must keep its values for reading the ranges afterwards.
        b.pos.assign(b.conta.begin(), b.conta.end() - 1);
        for (const auto& cz : b.cruzes)
            b.xs[b.pos[cz.first]++] = cz.second;
        long long n = 0;
        double total = 0;
        for (size_t k = 0; k < nl; ++k) {
            const auto ini = b.xs.begin() + b.conta[k], fim = b.xs.begin() + b.conta[k + 1];
            std::sort(ini, fim);
            for (auto it = ini; it + 1 < fim; it += 2) {
                const double l = *(it + 1) - *it;
                // The same half-metre limit as laidPasses. Shorter pieces add neither to the count
                // nor to the total.
                if (l >= 0.5) {
                    ++n;
                    total += l;
                }
            }
        }
        *nOut = n;
        *totalOut = total;
        // True only says that lines were laid: n may still be 0 when each piece was too short, and
        // the caller tests for that.
        return true;
    };

    // A lower bound of the passes of each angle from the extents across it of the region's outer rings
    // (those of their convex hulls): a line across an outer ring's extent meets its inside, and loses
    // its passes there only where all its pieces are shorter than 0.5 m, near the ends of the extent (or
    // across a neck that narrow); three lines a ring are allowed for that and for the rounding of the
    // line positions. The angles are scanned by rising bound until it exceeds the fewest passes found:
    // the rest cannot win.
    QList<QPolygonF> pols;
    for (size_t i = 0; i < dx.size(); ++i) {
        QPolygonF pol;
        for (size_t k = 0; k < dx[i].size(); ++k)
            pol.append(QPointF(dx[i][k], dy[i][k]));
        pols.append(pol);
    }
    // Built after the loop above has finished, since it refers to pols and files edges by position
    // in it.
    const ArestasPorFaixa arestas(pols);
    std::vector<std::vector<QPointF>> cascos;
    // Even depth picks the outer rings, islands inside holes included. Holes are left out, because
    // they can only split passes and the bound must not exceed the real count.
    for (int i = 0; i < pols.size(); ++i)
        if (arestas.contidoEm(i) % 2 == 0)
            cascos.push_back(Espacial::fechoConvexo(std::vector<QPointF>(pols[i].begin(), pols[i].end())));
    std::vector<std::pair<long long, int>> porLinhas;
    for (int a = 0; a < 180; ++a) {
        const double cs = std::cos(qDegreesToRadians(static_cast<double>(a)));
        const double sn = std::sin(qDegreesToRadians(static_cast<double>(a)));
        double topo = std::numeric_limits<double>::infinity();
        std::vector<std::pair<double, double>> extensoes;
        for (const auto& casco : cascos) {
            double y0 = std::numeric_limits<double>::infinity(), y1 = -y0;
            for (const QPointF& q : casco) {
                const double y = -q.x() * sn + q.y() * cs;
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
            topo = std::min(topo, y0);
            extensoes.push_back({y0, y1});
        }
        const double o = topo + w / 2;
        long long minimo = 0;
        for (const auto& [y0, y1] : extensoes) {
            // Number of lines in [y0, y1). With o = 2, w = 4 and an extent from 0 to 40, ceil(9.5)
            // - ceil(-0.5) is 10 - 0 = 10, and the allowance of three leaves a bound of 7.
            const double l = std::ceil((y1 - o) / w) - std::ceil((y0 - o) / w);
            // The cap comes before the conversion, since a huge quotient does not fit an integer.
            // A ring crossed by three lines or fewer adds 0, not a negative number that would
            // lower the share of the other rings.
            minimo += std::max(0LL, static_cast<long long>(std::min(l, 1e15)) - 3);
        }
        porLinhas.push_back({minimo, a});
    }
    std::sort(porLinhas.begin(), porLinhas.end());
    struct Angulo {
        int a;
        long long n;
        double total;
    };
    std::vector<Angulo> contados;
    long long menor = -1;
    for (const auto& [minimo, a] : porLinhas) {
        // The comparison is strict: an angle whose bound equals the fewest passes may still tie
        // and win on total length, so it has to be counted.
        if (menor >= 0 && minimo > menor)
            break;
        long long n = 0;
        double total = 0;
        if (!contar(a, &n, &total) || n == 0)
            continue;
        contados.push_back({a, n, total});
        menor = menor < 0 ? n : std::min(menor, n);
    }
    // Back to rising angle, so that the loop below keeps the smallest one on a tie; the scan left
    // them in order of their bound.
    std::sort(contados.begin(), contados.end(), [](const Angulo& x, const Angulo& y) { return x.a < y.a; });
    // Angles with passes rank first (fewest passes, then the longest total, then the smallest angle);
    // an angle without passes wins only when no angle has any.
    int melhor = -1;
    long long melhorN = 0;
    double melhorTotal = 0;
    for (const Angulo& k : contados) {
        // Totals are compared with a millimetre-fraction tolerance so that mirror-image angles that
        // differ only by rounding keep the earlier one.
        if (melhor < 0 || k.n < melhorN || (k.n == melhorN && k.total > melhorTotal + 1e-6)) {
            melhor = k.a;
            melhorN = k.n;
            melhorTotal = k.total;
        }
    }
    return melhor < 0 ? 0.0 : melhor;
}

namespace {

// ladoParalelo over the region's polygons.
bool ladoParaleloDe(const QList<QPolygonF>& poligonos, double angulo, QPointF* meio)
{
    // Directions are compared modulo half a turn, so a side matches whichever way its ring runs.
    const double a = dobrar(angulo);
    double maior = -1;
    QPointF achado;
    for (const QPolygonF& pol : poligonos) {
        // Only the listed edges are looked at; a closing edge counts when the ring repeats its
        // first point at the end.
        for (int k = 0; k + 1 < pol.size(); ++k) {
            const QPointF d = pol[k + 1] - pol[k];
            const double l = std::hypot(d.x(), d.y());
            if (l < 1.0)
                continue;
            // atan2 gives values from -180 to 180. Adding 360 makes them positive before the fold:
            // -170 becomes 190 and then 10.
            const double dir = std::fmod(qRadiansToDegrees(std::atan2(d.y(), d.x())) + 360.0, 180.0);
            const double dif = std::abs(dir - a);
            // The smaller way round is what counts: a side at 179.5 and passes at 0.5 differ by
            // 179, hence by 1 degree, and are parallel within the tolerance.
            if (std::min(dif, 180.0 - dif) > 1.5)
                continue;
            // The longest matching side wins, and the first of equal ones. Its midpoint is the
            // phase point.
            if (l > maior) {
                maior = l;
                achado = (pol[k] + pol[k + 1]) / 2;
            }
        }
    }
    if (maior < 0)
        return false;
    if (meio)
        *meio = achado;
    return true;
}

} // namespace

bool ladoParalelo(const QPainterPath& regiao, double angulo, QPointF* meio)
{
    return ladoParaleloDe(regiao.toSubpathPolygons(), angulo, meio);
}

namespace {

// Whether the passes can be computed: not for a missing ring or boundary nor a width that is not positive;
// nor for too many rounds, which leaves the spacing warning in *r.
bool podeCalcular(bool temLimite, const Parametros& p, Resultado* r)
{
    if (!temLimite)
        return false;
    // Tested before the sign, because NaN would fail the next test as well and return without a
    // reason. A width of zero or below is refused silently, as nothing entered yet.
    if (!std::isfinite(p.largura) || p.largura > maxLargura) {
        r->aviso = avisoLargura();
        return false;
    }
    if (!(p.largura > 0))
        return false;
    if (std::max(0, p.voltas) > maxVoltas) {
        r->aviso = avisoEspacamento();
        return false;
    }
    return true;
}

// podeCalcular for a plot ring, which is also refused, with the reason, when problemaDoAnel finds one.
bool podeCalcularAnel(const std::vector<QPointF>& anel, const Parametros& p, Resultado* r)
{
    // More than 3 points, because a closed triangle lists 4 with its first point repeated.
    if (!podeCalcular(anel.size() > 3, p, r))
        return false;
    // The text is stored even when empty, and emptiness is the answer: no text means the ring can
    // be used.
    r->aviso = problemaDoAnel(anel);
    return r->aviso.isEmpty();
}

// The phase of the passes: the one given, else half a width off a side of the area parallel to them.
void definirFase(Resultado& r, const Parametros& p, const QList<QPolygonF>& regiao)
{
    // r.direcao must be set before this is called, since the sides are compared with it. When no
    // phase is given and no side is parallel, r is left alone and the lines start half a width
    // from the region's extreme.
    QPointF meio;
    if (p.temFase) {
        r.temFase = true;
        r.fase = p.fase;
        r.deslocamentoFase = p.deslocamentoFase;
    } else if (ladoParaleloDe(regiao, r.direcao, &meio)) {
        r.temFase = true;
        r.fase = meio;
        // Half a width puts the edge of the first strip on the side. With a width of 6 and the
        // side at 0, the lines inwards fall at 3, 9, 15 and so on.
        r.deslocamentoFase = p.largura / 2;
    }
}

} // namespace

double comprimento(const std::vector<QPointF>& linha)
{
    double s = 0;
    for (size_t k = 1; k < linha.size(); ++k)
        s += dist(linha[k - 1], linha[k]);
    return s;
}

// Plan for one plot ring with the headland inside it. On refusal the returned Resultado carries at
// most a warning.
Resultado calcular(const std::vector<QPointF>& anel, const Parametros& pedidos)
{
    Resultado r;
    const Parametros p = limitados(pedidos);
    if (!podeCalcularAnel(anel, p, &r))
        return r;
    const int voltas = std::max(0, p.voltas);
    const QPainterPath talhao = areaInterna(anel, 0);
    r.areaTalhao = area(talhao);
    // Total depth of the headland: three rounds of 6 m take 18 m.
    const double d = voltas * p.largura;
    // The inner area and the centre lines of the rounds are offsets of the same ring: made together.
    std::vector<double> distancias = distanciasDasVoltas(p.largura, voltas);
    // The depth goes first, so offsets[0] is the inner area and the rest are the rounds. Three
    // rounds of 6 m ask for 18, 3, 9 and 15.
    distancias.insert(distancias.begin(), d);
    // A dense ring is offset, and its headland cut, simplified; its area is the ring's own.
    const Regioes::Regiao base = Regioes::deAnel(anel);
    const double tol = d > 0 ? Regioes::toleranciaDeslocamento(base, distancias) : 0.0;
    // Without a headland the list holds only the ring itself, which leaves laps empty and lets the
    // code below run the same way in both cases.
    std::vector<Regioes::Regiao> offsets = d > 0 ? Regioes::deslocarVarios(base, distancias, false, tol)
                                                 : std::vector<Regioes::Regiao>{base};
    const std::vector<Regioes::Regiao> laps(offsets.begin() + 1, offsets.end());
    QPainterPath interior = talhao;
    if (d > 0) {
        interior = Regioes::paraCaminho(offsets[0]);
        // The inner area lies inside the ring: under the odd-even rule the ring with the inner area's
        // rings is the ring minus the inner area, without a Boolean operation.
        Regioes::Regiao cabeceira = Regioes::aplainar(base, tol);
        cabeceira.aneis.insert(cabeceira.aneis.end(), offsets[0].aneis.begin(), offsets[0].aneis.end());
        r.cabeceira = Regioes::paraCaminho(cabeceira);
        // The plot's area comes from the exact ring and the inner area from a ring that may have
        // been simplified, so the difference is kept from falling below zero.
        r.areaCabeceira = std::max(0.0, r.areaTalhao - areaNormalizada(offsets[0]));
        r.aneis = fechados(offsets[0]);
    }
    // The best direction is sought on the inner area, where the passes will lie, not on the whole
    // plot.
    r.direcao = p.melhor ? melhorDirecao(interior, p.largura) : dobrar(p.angulo);
    // The sides come from the plot's boundary. The headland is a whole number of widths deep, so
    // the lines still fit the inner area: with 18 m of depth and 6 m of width a line falls at 21,
    // half a width inside it.
    definirFase(r, p, talhao.toSubpathPolygons());
    QString aviso;
    r.tiros = passadasFase(interior, r.direcao, p.largura, r.temFase ? &r.fase : nullptr, r.deslocamentoFase,
                           &aviso);
    if (!aviso.isEmpty()) {
        // A fresh result carries the warning alone; the areas and headland already filled in would
        // otherwise look like a finished plan.
        Resultado vazio;
        vazio.aviso = aviso;
        return vazio;
    }
    if (d > 0)
        r.linhasCabeceira = linhasDasVoltas(laps);
    // Decided before the route, which needs both the kind of turn and the number of lines to skip;
    // the latter is 0 unless the turn is of type 3.
    r.tipoManobra = manobraEfetiva(p, &r.pularLinhas);
    r.percurso = percursoDasRetas(r.tiros, p.largura, r.tipoManobra, p.raioGiro, r.pularLinhas,
                                  p.temInicio ? &p.inicio : nullptr);
    // Has to follow the straight passes: the first lap is entered from the route's last point.
    anexarVoltas(r.percurso, laps);
    return finalizar(r, p);
}

// Settles the automatic type 0 into 1 (half circle), 2 (bulb) or 3 (skipping lines), from the
// turning radius, the width and the headland's depth. linhas may be null; when given it receives
// the number of lines to skip, or 0 for the other types.
int manobraEfetiva(const Parametros& pedidos, int* linhas)
{
    const Parametros p = limitados(pedidos);
    if (linhas)
        *linhas = 0;
    if (p.tipoManobra != 0) {
        if (p.tipoManobra == 3 && linhas)
            *linhas = std::max(1, p.pularLinhas);
        return p.tipoManobra;
    }
    const double w = p.largura, r = p.raioGiro;
    const double profundidade = std::max(0, p.voltas) * w;
    // Neighbouring lines are one width apart, and a half circle between them has a radius of half
    // a width, so a machine that turns that tightly needs nothing else.
    if (r <= 0.5 * w + 1e-9)
        return 1;
    // Depth a bulb takes beyond the line ends: the distance to its centre plus its radius. With w
    // = 6 and r = 5 that is 4 + 5 = 9 m, so two rounds (12 m) hold it and one (6 m) does not. With
    // no rounds there is no depth to compare, and the bulb is taken.
    if (profundidade <= 0 || profundidade + 1e-9 >= std::sqrt(std::max(0.0, r * r - w * w / 4)) + r)
        return 2;
    if (linhas)
        *linhas = std::max(1, static_cast<int>(std::ceil(std::min(2 * r / w, 1e6) - 1e-9)) - 1);
    return 3;
}

QString nomeManobra(int tipo, int linhas)
{
    // Any type other than 2 or 3 is named as the half-circle turn.
    if (tipo == 2)
        return QStringLiteral("bulbo");
    if (tipo == 3)
        return QStringLiteral("pular %1 linha%2").arg(linhas).arg(linhas >= 2 ? QStringLiteral("s") : QString());
    return QStringLiteral("U");
}

namespace {

// The turn from X (end of the previous pass line on the turn line) to W (the next one), travelling in
// direction F: a bulb of the radius, a wide turn of two quarter circles, or a half circle.
void anexarCurva(std::vector<QPointF>& rota, const QPointF& X, const QPointF& W, const QPointF& F, int tipo,
                 double raio, double w)
{
    // h is half the distance between the lines. X is taken to be the route's last point already
    // and is not added again; when X and W coincide nothing is added at all.
    const double h = dist(X, W) / 2;
    const QPointF M = (X + W) / 2;
    // A circle of this radius passes through both points only if the radius exceeds half their
    // distance. Otherwise a bulb request falls through to the wide turn or the half circle.
    if (tipo == 2 && raio > h + 0.000001 && h > 0.000001) {
        // The centre lies ahead of the turn line, at the height that puts X and W on the circle:
        // for a radius of 5 and h = 3, that is 4 m along F.
        const QPointF K = M + std::sqrt(raio * raio - h * h) * F;
        auto ang = [](const QPointF& v) { return std::atan2(v.y(), v.x()); };
        auto volta = [](double v) {
            // Brings an angle into one full turn, so that the two angles measured from X can be
            // compared.
            while (v < 0)
                v += 2 * M_PI;
            while (v >= 2 * M_PI)
                v -= 2 * M_PI;
            return v;
        };
        const double tX = ang(X - K);
        const double dW = volta(ang(W - K) - tX), dF = volta(ang(F) - tX);
        // Both angles run anticlockwise from X. If F is met before W, that way round passes the
        // far side; otherwise the arc goes clockwise over the remainder, so the route bulges away
        // from the field either way.
        const double varredura = dW > dF ? dW : -(2 * M_PI - dW); // past the far side of the circle
        // 31 points between the ends; W is then added from its own coordinates, free of the
        // rounding of cos and sin.
        for (int j = 1; j <= 31; ++j) {
            const double th = tX + j * varredura / 32;
            rota.push_back(K + raio * QPointF(std::cos(th), std::sin(th)));
        }
        rota.push_back(W);
    } else if (h > 0.8 * w) {
        // The lines are more than 1.6 widths apart here: a quarter circle of half a width out of
        // X, a straight stretch, and a quarter circle into W.
        const double v = w / 2;
        const QPointF e = (W - X) / dist(X, W);
        for (int j = 1; j <= 8; ++j)
            rota.push_back(X + v * std::sin(j * M_PI / 16) * F + v * (1 - std::cos(j * M_PI / 16)) * e);
        // Starts where the straight stretch ends, half a width before W along the turn line. The
        // stretch needs no points of its own, since consecutive route points are joined by
        // straight lines.
        for (int j = 0; j <= 7; ++j)
            rota.push_back(W + v * std::cos(j * M_PI / 16) * F - v * (1 - std::sin(j * M_PI / 16)) * e);
        rota.push_back(W);
    } else if (h > 0.000001) {
        // The half circle has X and W at its ends and its far point at M + h * F. The condition on
        // h also protects this division.
        const QPointF e = (X - M) / h;
        for (int j = 1; j <= 15; ++j)
            rota.push_back(M + h * (std::cos(j * M_PI / 16) * e + std::sin(j * M_PI / 16) * F));
        rota.push_back(W);
    }
}

// The route through straight passes, without the headland rounds.
std::vector<QPointF> percursoDasRetas(const std::vector<std::vector<QPointF>>& tiros, double w, int tipo, double raio,
                                      int pular, const QPointF* inicio)
{
    // Orders the passes by lane, alternates the direction of travel from lane to lane and joins
    // the ends with turns. Input order and the sense of each pass do not matter, as both are
    // worked out again here.
    std::vector<QPointF> rota;
    if (tiros.empty() || !(w > 0))
        return rota;
    // Axes from the longest pass.
    QPointF u(1, 0);
    // The longest pass gives the direction with the least influence from rounding at its ends.
    double maior = 0;
    for (const auto& t : tiros) {
        if (t.size() < 2)
            continue;
        const double l = dist(t.front(), t.back());
        if (l > maior) {
            maior = l;
            u = (t.back() - t.front()) / l;
        }
    }
    const QPointF O = tiros.front().empty() ? QPointF() : tiros.front().front();
    // a runs along the passes and n across them. The route begins at the low end of both, so
    // choosing where to start is a matter of flipping these axes.
    QPointF a = u, n(-u.y(), u.x());
    if (inicio) {
        // Extent of the pass ends along both axes, against which the start point is compared.
        double aMin = 1e300, aMax = -1e300, nMin = 1e300, nMax = -1e300;
        for (const auto& t : tiros) {
            if (t.empty())
                continue;
            for (const QPointF& p : {t.front(), t.back()}) {
                const double sa = dot(p - O, u), sn = dot(p - O, n);
                aMin = std::min(aMin, sa);
                aMax = std::max(aMax, sa);
                nMin = std::min(nMin, sn);
                nMax = std::max(nMax, sn);
            }
        }
        const double sa = dot(*inicio - O, u), sn = dot(*inicio - O, n);
        // If the start is nearer to the high end of an axis, that axis is reversed and its high
        // end becomes the low one. The route then begins at the corner of the passes nearest to
        // the start, as judged on each axis separately.
        if (std::abs(sa - aMin) > std::abs(sa - aMax))
            a = -u;
        if (std::abs(sn - nMin) > std::abs(sn - nMax))
            n = QPointF(u.y(), -u.x());
    }
    struct Registro {
        // A is the end with the lower position along a, and B the other. faixa numbers the line
        // the pass lies on, so pieces of one line separated by a hole share it.
        QPointF A, B;
        double atravessado, ao;
        long long faixa;
    };
    std::vector<Registro> regs;
    regs.reserve(tiros.size());
    for (const auto& t : tiros) {
        if (t.empty())
            continue;
        QPointF A = t.front(), B = t.back();
        if (dot(A - O, a) > dot(B - O, a))
            std::swap(A, B);
        const double at = dot(A - O, n);
        // Rounding to whole widths absorbs small differences in position: passes at 11.98 and
        // 12.01 with a width of 6 both belong to lane 2.
        regs.push_back({A, B, at, dot(A - O, a), static_cast<long long>(std::llround(at / w))});
    }
    // Across the field by lane, then along the lane. The lane list and the runs below rely on
    // equal lanes standing next to each other.
    std::stable_sort(regs.begin(), regs.end(), [](const Registro& x, const Registro& y) {
        return x.faixa != y.faixa ? x.faixa < y.faixa : x.ao < y.ao;
    });
    if (tipo == 3 && pular >= 1) {
        std::vector<long long> faixas;
        for (const Registro& r : regs)
            if (faixas.empty() || faixas.back() != r.faixa)
                faixas.push_back(r.faixa);
        // Groups past the number of lanes are empty: skipping more lines than there are lanes orders
        // them as skipping as many lines as there are lanes.
        const size_t P = std::min(static_cast<size_t>(pular), faixas.size()) + 1;
        std::map<long long, int> ordem;
        int proximo = 0;
        for (size_t g = 0; g < P; ++g) {
            std::vector<long long> grupo;
            // With 7 lanes and 2 skipped, P is 3 and the groups are 0 3 6, 1 4 and 2 5. The second
            // is reversed, which gives 0 3 6 4 1 2 5: each group begins near the side where the
            // one before it ended.
            for (size_t m = g; m < faixas.size(); m += P)
                grupo.push_back(faixas[m]);
            if (g % 2)
                std::reverse(grupo.begin(), grupo.end());
            for (long long f : grupo)
                ordem[f] = proximo++;
        }
        std::stable_sort(regs.begin(), regs.end(), [&](const Registro& x, const Registro& y) {
            // Each faixa in regs has an entry by now, so these lookups do not insert new ones.
            const int ox = ordem[x.faixa], oy = ordem[y.faixa];
            return ox != oy ? ox < oy : x.ao < y.ao;
        });
    }
    struct Dirigido {
        QPointF entrada, saida;
        long long faixa;
    };
    std::vector<Dirigido> dirigidos;
    dirigidos.reserve(regs.size());
    // run counts lanes, not passes: all the pieces of a lane are driven the same way, and the
    // direction changes with the next lane.
    for (size_t i = 0, run = 0; i < regs.size(); ++run) {
        size_t j = i;
        while (j < regs.size() && regs[j].faixa == regs[i].faixa)
            ++j;
        if (run % 2 == 0) {
            for (size_t k = i; k < j; ++k)
                dirigidos.push_back({regs[k].A, regs[k].B, regs[k].faixa});
        } else {
            // On the way back the pieces are taken in reverse order and with their ends exchanged.
            // The decrement inside the condition lets the unsigned index stop at i, even when i is
            // 0.
            for (size_t k = j; k-- > i;)
                dirigidos.push_back({regs[k].B, regs[k].A, regs[k].faixa});
        }
        i = j;
    }
    rota.push_back(dirigidos[0].entrada);
    rota.push_back(dirigidos[0].saida);
    for (size_t i = 1; i < dirigidos.size(); ++i) {
        const Dirigido& ant = dirigidos[i - 1];
        const Dirigido& cur = dirigidos[i];
        const QPointF P = rota.back();
        const double sPrev = dot(P - ant.entrada, a) >= 0 ? 1 : -1;
        const double sCur = dot(cur.saida - cur.entrada, a) >= 0 ? 1 : -1;
        // Pieces of the same lane, or passes driven the same way, need no turn: the route goes
        // straight from one end to the next beginning.
        if (cur.faixa == ant.faixa || sCur != -sPrev) {
            rota.push_back(cur.entrada);
            rota.push_back(cur.saida);
            continue;
        }
        const double tp = dot(P - O, a), te = dot(cur.entrada - O, a);
        // The turn starts level with whichever end lies farther in the direction of travel. If the
        // last pass ends at 100 and the next begins at 104, both lines are carried to 104, so the
        // turn does not cut into either pass.
        const double t = sPrev > 0 ? std::max(tp, te) : std::min(tp, te);
        const QPointF X = O + t * a + dot(P - O, n) * n;
        const QPointF W = O + t * a + dot(cur.entrada - O, n) * n;
        // Points closer than a centimetre are left out, which avoids tiny segments with a
        // meaningless direction.
        if (dist(P, X) > 0.01)
            rota.push_back(X);
        anexarCurva(rota, X, W, sPrev * a, tipo, raio, w);
        if (dist(W, cur.entrada) > 0.01)
            rota.push_back(cur.entrada);
        rota.push_back(cur.saida);
    }
    return rota;
}

// Appends the laps (centre lines of the rounds, round 0 first), innermost first.
void anexarVoltas(std::vector<QPointF>& percurso, const std::vector<Regioes::Regiao>& voltas)
{
    // The rounds are joined to the end of the passes, so without passes there is no lap either.
    if (percurso.empty())
        return;
    // The list starts with the outermost round, and going through it backwards takes the lap
    // nearest the passes first. The unsigned index is tested before it is decremented.
    for (size_t i = voltas.size(); i-- > 0;) {
        const Regioes::Regiao& volta = voltas[i];
        if (volta.vazia())
            continue;
        // Only one ring per round is driven, the one with the largest bounding box: rings around
        // holes or in smaller separate parts do not enter the route. Starting from -1 makes sure a
        // ring is chosen even if its box has no area.
        const std::vector<QPointF>* escolhido = nullptr;
        double maiorCaixa = -1;
        for (const auto& r : volta.aneis) {
            const QRectF c = Regioes::caixa(r);
            if (c.width() * c.height() > maiorCaixa) {
                maiorCaixa = c.width() * c.height();
                escolhido = &r;
            }
        }
        std::vector<QPointF> pol = *escolhido;
        // A repeated closing point would be visited twice by the walk below, which already wraps
        // round.
        if (pol.size() >= 2 && pol.back() == pol.front())
            pol.pop_back();
        if (pol.size() < 3)
            continue;
        const QPointF E = percurso.back();
        double melhor = 1e300;
        QPointF Pn;
        size_t aresta = 0;
        for (size_t j = 0; j < pol.size(); ++j) {
            const QPointF A = pol[j], B = pol[(j + 1) % pol.size()];
            const QPointF d = B - A;
            const double l2 = dot(d, d);
            // Projects the route's end on the edge and clamps to its two ends. An edge of zero
            // length takes its first point instead of dividing by zero.
            const double t = std::clamp(l2 > 0 ? dot(E - A, d) / l2 : 0.0, 0.0, 1.0);
            const QPointF q = A + t * d;
            const double dd = dist(E, q);
            if (dd < melhor) {
                melhor = dd;
                Pn = q;
                aresta = j;
            }
        }
        // Enters the lap at its nearest point, visits the vertices once and returns there. If edge
        // 2 of a ring of 4 is the nearest, the order is 3, 0, 1, 2 and then the entry point again.
        percurso.push_back(Pn);
        for (size_t k = 1; k <= pol.size(); ++k)
            percurso.push_back(pol[(aresta + k) % pol.size()]);
        percurso.push_back(Pn);
    }
}

// Centre-line distances of the headland rounds.
std::vector<double> distanciasDasVoltas(double w, int voltas)
{
    std::vector<double> d;
    for (int i = 0; i < std::min(voltas, maxVoltas); ++i)
        d.push_back((i + 0.5) * w);
    return d;
}

// Closed rings of the laps, round by round: the headland's working lines.
std::vector<std::vector<QPointF>> linhasDasVoltas(const std::vector<Regioes::Regiao>& voltas)
{
    std::vector<std::vector<QPointF>> out;
    for (const Regioes::Regiao& v : voltas)
        for (auto a : v.aneis) {
            // Works on a copy, so the laps stay open as anexarVoltas and the Regioes operations
            // expect them.
            a.push_back(a.front());
            out.push_back(std::move(a));
        }
    return out;
}

} // namespace

std::vector<QPointF> percursoContinuo(const std::vector<QPointF>& anel, const std::vector<std::vector<QPointF>>& tiros,
                                      double w, int voltas, int tipo, double raio, int pular, const QPointF* inicio)
{
    std::vector<QPointF> rota = percursoDasRetas(tiros, w, tipo, raio, pular, inicio);
    voltasDaCabeceira(rota, anel, w, voltas);
    return rota;
}

namespace {

// The route through given passes of any shape, without the headland rounds.
std::vector<QPointF> rotaDasCurvas(const std::vector<std::vector<QPointF>>& tiros, double w, const QPointF* inicio)
{
    // A copy, because the order of the passes and the sense of the first one may be reversed.
    // Otherwise the passes are driven in the order given, without sorting them into lanes.
    Linhas lista = tiros;
    if (inicio && !lista.empty() && lista.front().size() >= 2 && lista.back().size() >= 2) {
        const QPointF S = *inicio;
        auto perto = [&](const std::vector<QPointF>& t) { return std::min(dist(S, t.front()), dist(S, t.back())); };
        // Only the two ends of the list are candidates for the beginning: if the last pass is
        // nearer to the start point, the whole order is reversed, and then the first pass is
        // turned so that its nearer end comes first.
        if (perto(lista.back()) < perto(lista.front()))
            std::reverse(lista.begin(), lista.end());
        if (dist(S, lista.front().back()) < dist(S, lista.front().front()))
            std::reverse(lista.front().begin(), lista.front().end());
    }
    std::vector<QPointF> rota;
    auto unidade = [](const QPointF& v) {
        const double l = std::hypot(v.x(), v.y());
        // A vector too short to have a direction yields the x axis, so callers get a unit vector
        // in any case.
        return l <= 1e-9 ? QPointF(1, 0) : v / l;
    };
    for (auto t : lista) {
        if (t.size() < 2)
            continue;
        if (!rota.empty()) {
            const QPointF E = rota.back();
            // Enters each pass by the end nearer to where the route stands.
            if (dist(E, t.back()) < dist(E, t.front()))
                std::reverse(t.begin(), t.end());
            // v is the heading on leaving the last pass, from its final segment, and tt points out
            // of the next pass at its entry. Both lead away from the worked lines into the turning
            // space.
            const QPointF v = rota.size() >= 2 ? unidade(E - rota[rota.size() - 2]) : QPointF(1, 0);
            const QPointF tt = unidade(t[0] - t[1]);
            const QPointF Q = t.front();
            const double g = dist(E, Q);
            // Gaps up to 1.6 widths are bridged by a half circle over the gap; a gap of
            // practically nothing needs no points.
            if (g <= 1.6 * w && g > 0.000001) {
                const QPointF M = (E + Q) / 2;
                const QPointF e = (E - M) / (g / 2);
                // The part of v at right angles to the gap decides to which side the half circle
                // bulges. If v runs along the gap that part vanishes, and v itself is used.
                const QPointF c = v - dot(e, v) * e;
                const double lc = std::hypot(c.x(), c.y());
                const QPointF dd = lc > 1e-9 ? c / lc : v;
                for (int j = 1; j <= 15; ++j)
                    rota.push_back(M + (g / 2) * (std::cos(j * M_PI / 16) * e + std::sin(j * M_PI / 16) * dd));
            } else if (g > 1.6 * w) {
                // Wider gaps are crossed with two points, each half a width beyond a pass end, so
                // the route leaves and enters in line with the passes.
                rota.push_back(E + (w / 2) * v);
                rota.push_back(Q + (w / 2) * tt);
            }
        }
        rota.insert(rota.end(), t.begin(), t.end());
    }
    return rota;
}

// Whether each distance alone takes the tolerance the distances take together: their offsets made one by
// one (deslocarCada) are then those made together (deslocarVarios).
bool mesmaTolerancia(const Regioes::Regiao& base, const std::vector<double>& distancias)
{
    const double t = Regioes::toleranciaDeslocamento(base, distancias);
    // Compared exactly: even a slightly different tolerance may drop other vertices, and the
    // offsets could then no longer stand in for each other.
    for (double d : distancias)
        if (Regioes::toleranciaDeslocamento(base, {d}) != t)
            return false;
    return true;
}

} // namespace

std::vector<QPointF> percursoCurvas(const std::vector<QPointF>& anel, const std::vector<std::vector<QPointF>>& tiros,
                                    double w, int voltas, const QPointF* inicio)
{
    std::vector<QPointF> rota = rotaDasCurvas(tiros, w, inicio);
    voltasDaCabeceira(rota, anel, w, voltas);
    return rota;
}

void voltasDaCabeceira(std::vector<QPointF>& percurso, const std::vector<QPointF>& anel, double w, int voltas)
{
    // Nothing is appended to an empty route, so rounds are not driven on their own.
    if (percurso.empty() || voltas <= 0 || !(w > 0))
        return;
    anexarVoltas(percurso, Regioes::deslocarVarios(Regioes::deAnel(anel), distanciasDasVoltas(w, voltas)));
}

// Fills the totals in r itself and also returns a copy. The passes, the route, areaTalhao and
// areaCabeceira must be in place; the totals are computed afresh from them, so a second call gives
// the same values.
Resultado finalizar(Resultado& r, const Parametros& pedidos)
{
    const Parametros p = limitados(pedidos);
    r.comprimentoTiros = 0;
    // A starting value above any real pass length; the branch for an empty list below puts it back
    // to 0.
    r.tiroMenor = 1e300;
    r.tiroMaior = 0;
    for (const auto& t : r.tiros) {
        const double l = comprimento(t);
        r.comprimentoTiros += l;
        r.tiroMenor = std::min(r.tiroMenor, l);
        r.tiroMaior = std::max(r.tiroMaior, l);
    }
    if (r.tiros.empty()) {
        r.tiroMenor = 0;
        r.tiroMedio = 0;
        r.manobras = 0;
    } else {
        r.tiroMedio = r.comprimentoTiros / static_cast<double>(r.tiros.size());
        r.manobras = std::max(0, static_cast<int>(r.tiros.size()) - 1);
    }
    r.comprimentoPercurso = comprimento(r.percurso);
    // Length driven in the headland, taken as its area over the width: 12000 m² at 6 m make 2000
    // m.
    r.comprimentoCabeceira = p.largura > 0 ? r.areaCabeceira / p.largura : 0;
    // What remains of the route after the working lengths is counted as turning. The headland
    // length is an estimate and not the length of the laps, so the difference may come out
    // negative and is held at 0.
    r.distanciaManobras = std::max(0.0, r.comprimentoPercurso - r.comprimentoTiros -
                                            (p.voltas > 0 ? r.comprimentoCabeceira : 0.0));
    r.horas = r.haPorHora = r.litros = 0;
    if (p.velocidade > 0) {
        // With a turning speed and a route, the time comes from the distance; otherwise from the
        // number of turns times the seconds for each, over 3600.
        const double manobra = p.velocidadeManobra > 0 && !r.percurso.empty()
                                   ? r.distanciaManobras / (p.velocidadeManobra * 1000)
                                   : r.manobras * p.tempoManobra / 3600;
        // Speeds are in km/h, hence the factor 1000: 8000 m of work at 8 km/h take one hour, to
        // which the turning time is added.
        r.horas = (r.comprimentoCabeceira + r.comprimentoTiros) / (p.velocidade * 1000) + manobra;
        r.haPorHora = r.horas > 0 ? (r.areaTalhao / 10000) / r.horas : 0;
        r.litros = r.horas * p.consumo;
    }
    return r;
}

QPainterPath areaDosTiros(const QPainterPath& limite, const Parametros& p, bool cabeceiraFora)
{
    const double d = std::max(0, p.voltas) * p.largura;
    // A headland inside the boundary takes its depth from the pass area; one laid outside leaves
    // the whole boundary to the passes.
    if (d > 0 && !cabeceiraFora)
        return LimiteTrabalho::deslocar(limite, d);
    return limite;
}

namespace {

// baseNoLimite; *voltasDaRota, when given, receives the headland rounds' offsets when they are those the
// route round the outer ring would make.
// poligonos: the boundary's subpath polygons, read once by the caller.
Resultado baseComVoltas(const QPainterPath& limite, const QList<QPolygonF>& poligonos, double areaTalhao,
                        const Parametros& p, bool cabeceiraFora, QPainterPath* areaPassadas,
                        std::vector<QPointF>* anelExterno, std::optional<std::vector<Regioes::Regiao>>* voltasDaRota)
{
    // Fills the parts of the plan that do not depend on the passes: areas, headland, rings and the
    // rounds' lines. It does not clamp p, so callers pass parameters that are already limited.
    Resultado r;
    const int voltas = std::max(0, p.voltas);
    const double d = voltas * p.largura;
    // The boundary's own area is skipped only when the caller gave an area and there is no
    // headland, as nothing reads it then.
    const double areaLimite = areaTalhao > 0 && !(d > 0) ? 0.0 : areaDosPoligonos(poligonos);
    r.areaTalhao = areaTalhao > 0 ? areaTalhao : areaLimite;
    QPainterPath passes = limite;
    std::vector<QPointF> externo;
    if (d > 0 && !cabeceiraFora) {
        // The pass region and the rounds' centre lines are offsets of the same boundary: made together.
        const Regioes::Regiao base = Regioes::dePoligonos(poligonos, limite.fillRule() == Qt::OddEvenFill);
        std::vector<double> distancias = LimiteTrabalho::distanciasDasLinhas(base, p.largura, voltas, false);
        distancias.insert(distancias.begin(), d);
        // Each distance keeps the tolerance it would have alone, so the results equal separate
        // offsets. The depth stands first, and feitos[0] is therefore the inner area.
        std::vector<Regioes::Regiao> feitos = Regioes::deslocarCada(base, distancias);
        if (!limite.isEmpty() && d >= 1e-9) {
            passes = Regioes::paraCaminho(feitos[0]);
            r.cabeceira = cabeceiraEntre(base, feitos[0]);
            // Measured from the boundary's own area and not from the one given, which may come
            // from elsewhere and need not match this geometry.
            r.areaCabeceira = std::max(0.0, areaLimite - areaNormalizada(feitos[0]));
            r.aneis = fechados(feitos[0]);
        } else {
            r.aneis = LimiteTrabalho::aneis(poligonos);
        }
        // Drops the inner area, leaving only the rounds that linhasDasVoltas and the route expect.
        feitos.erase(feitos.begin());
        if (!limite.isEmpty() && p.largura > 0)
            r.linhasCabeceira = LimiteTrabalho::linhasDasVoltas(feitos, false);
        externo = LimiteTrabalho::anelExterno(poligonos);
        if (voltasDaRota) {
            const Regioes::Regiao daRota = Regioes::deAnel(externo);
            const std::vector<double> distanciasDaRota = distanciasDasVoltas(p.largura, voltas);
            // The rounds can serve the route only if the outer ring is the whole boundary, with no
            // holes or other parts, and both the distances and the tolerance agree. Otherwise
            // *voltasDaRota stays empty and the caller makes the offsets.
            if (daRota.aneis == base.aneis && daRota.parImpar == base.parImpar
                && distancias.size() == distanciasDaRota.size() + 1
                && std::equal(distanciasDaRota.begin(), distanciasDaRota.end(), distancias.begin() + 1)
                && mesmaTolerancia(base, distanciasDaRota))
                *voltasDaRota = std::move(feitos);
        }
    } else if (d > 0) {
        // A negative distance grows the boundary. The passes keep the original area, and the
        // headland is the strip between the two.
        const QPainterPath fora = LimiteTrabalho::deslocar(limite, -d);
        r.cabeceira = Regioes::paraCaminho(Regioes::operar(Regioes::deCaminho(fora), Regioes::deCaminho(limite),
                                                           Regioes::Operacao::Diferenca));
        r.areaCabeceira = std::max(0.0, area(fora) - areaLimite);
        r.linhasCabeceira = LimiteTrabalho::linhasDeCabeceira(limite, p.largura, voltas, true);
        // The outer ring is taken from the grown boundary, because the route lays its rounds
        // inwards from this ring: they then fall in the strip outside the original boundary.
        externo = LimiteTrabalho::anelExterno(fora);
    } else {
        externo = LimiteTrabalho::anelExterno(poligonos);
    }
    if (areaPassadas)
        *areaPassadas = passes;
    if (anelExterno)
        *anelExterno = externo;
    return r;
}

} // namespace

Resultado baseNoLimite(const QPainterPath& limite, double areaTalhao, const Parametros& p, bool cabeceiraFora,
                       QPainterPath* areaPassadas, std::vector<QPointF>* anelExterno)
{
    return baseComVoltas(limite, limite.toSubpathPolygons(), areaTalhao, p, cabeceiraFora, areaPassadas, anelExterno,
                         nullptr);
}

// Plan for a boundary of any number of rings, with the headland inside or outside it. areaPassadas
// may be null.
Resultado calcularNoLimite(const QPainterPath& limite, double areaTalhao, const Parametros& pedidos,
                           bool cabeceiraFora, QPainterPath* areaPassadas)
{
    const Parametros p = limitados(pedidos);
    Resultado vazio;
    if (!podeCalcular(!limite.isEmpty(), p, &vazio)) {
        // The pass area is reported even when the plan is refused, so the caller's output is set
        // on both ways out.
        if (areaPassadas)
            *areaPassadas = areaDosTiros(limite, p, cabeceiraFora);
        return vazio;
    }
    QPainterPath regiao;
    std::vector<QPointF> externo;
    std::optional<std::vector<Regioes::Regiao>> voltasDaRota;
    const QList<QPolygonF> poligonos = limite.toSubpathPolygons();
    Resultado r = baseComVoltas(limite, poligonos, areaTalhao, p, cabeceiraFora, &regiao, &externo, &voltasDaRota);
    if (areaPassadas)
        *areaPassadas = regiao;
    r.direcao = p.melhor ? melhorDirecao(regiao, p.largura) : dobrar(p.angulo);
    // As in calcular, the phase comes from the sides of the boundary and not from those of the
    // pass region.
    definirFase(r, p, poligonos);
    QString aviso;
    r.tiros = passadasFase(regiao, r.direcao, p.largura, r.temFase ? &r.fase : nullptr, r.deslocamentoFase, &aviso);
    if (!aviso.isEmpty()) {
        Resultado vazio;
        vazio.aviso = aviso;
        return vazio;
    }
    r.tipoManobra = manobraEfetiva(p, &r.pularLinhas);
    const QPointF* inicio = p.temInicio ? &p.inicio : nullptr;
    // Rounds already made with the headland are reused; percursoContinuo would offset the outer
    // ring again to get the same laps.
    if (voltasDaRota) {
        r.percurso = percursoDasRetas(r.tiros, p.largura, r.tipoManobra, p.raioGiro, r.pularLinhas, inicio);
        anexarVoltas(r.percurso, *voltasDaRota);
    } else {
        r.percurso = percursoContinuo(externo, r.tiros, p.largura, std::max(0, p.voltas), r.tipoManobra,
                                      p.raioGiro, r.pularLinhas, inicio);
    }
    return finalizar(r, p);
}

// Plan for passes supplied by the caller, of any shape: they are neither cut to the ring nor
// reordered beyond what the start point asks, and the turn settings have no effect on the route.
Resultado calcularComPassadas(const std::vector<QPointF>& anel, const Parametros& pedidos,
                              const std::vector<std::vector<QPointF>>& passadasDadas)
{
    Resultado r;
    const Parametros p = limitados(pedidos);
    if (!podeCalcularAnel(anel, p, &r))
        return r;
    const int voltas = std::max(0, p.voltas);
    const QPainterPath talhao = areaInterna(anel, 0);
    r.areaTalhao = area(talhao);
    const double d = voltas * p.largura;
    std::optional<std::vector<Regioes::Regiao>> voltasDaRota;
    if (d > 0) {
        // The inner area and the rounds' centre lines are offsets of the same ring: made together when the
        // ring read from the plot's path is the ring itself.
        const Regioes::Regiao anelDoTalhao = Regioes::deAnel(anel), doCaminho = Regioes::deCaminho(talhao);
        // Compared vertex by vertex, without a tolerance. When reading the path back changes the
        // ring in any way, the inner area is made from the ring itself and the difference is
        // computed.
        const bool mesmo = anelDoTalhao.aneis == doCaminho.aneis && anelDoTalhao.parImpar == doCaminho.parImpar;
        std::vector<double> distancias = LimiteTrabalho::distanciasDasLinhas(doCaminho, p.largura, voltas, false);
        if (mesmo)
            distancias.insert(distancias.begin(), d);
        std::vector<Regioes::Regiao> feitos = Regioes::deslocarCada(doCaminho, distancias);
        const QPainterPath interior = mesmo ? Regioes::paraCaminho(feitos.front()) : areaInterna(anel, d);
        // Copied before the erase below, since the headland and its area still need it.
        const Regioes::Regiao interiorFeito = mesmo ? feitos.front() : Regioes::Regiao{};
        if (mesmo)
            feitos.erase(feitos.begin());
        r.cabeceira = mesmo ? cabeceiraEntre(doCaminho, interiorFeito)
                            : Regioes::paraCaminho(Regioes::operar(doCaminho, Regioes::deCaminho(interior),
                                                                   Regioes::Operacao::Diferenca));
        r.areaCabeceira = std::max(0.0, r.areaTalhao - (mesmo ? areaNormalizada(interiorFeito) : area(interior)));
        r.aneis = poligonosDe(interior);
        r.linhasCabeceira = LimiteTrabalho::linhasDasVoltas(feitos, false);
        // The route's rounds are the same offsets when the route would make them with the same tolerance.
        const std::vector<double> daRota = distanciasDasVoltas(p.largura, voltas);
        if (mesmo && distancias.size() == daRota.size() + 1
            && std::equal(daRota.begin(), daRota.end(), distancias.begin() + 1)
            && mesmaTolerancia(anelDoTalhao, daRota))
            voltasDaRota = std::move(feitos);
    }
    r.tiros = passadasDadas;
    // Passes of any shape have no common direction. -1 cannot be mistaken for one, since computed
    // directions lie from 0 up to 180.
    r.direcao = -1;
    const QPointF* inicio = p.temInicio ? &p.inicio : nullptr;
    if (voltasDaRota) {
        r.percurso = rotaDasCurvas(passadasDadas, p.largura, inicio);
        anexarVoltas(r.percurso, *voltasDaRota);
    } else {
        // When the offsets cannot be shared, the rounds are made again from the ring, after the
        // passes are joined.
        r.percurso = percursoCurvas(anel, passadasDadas, p.largura, voltas, inicio);
    }
    return finalizar(r, p);
}

Resultado calcularComPassadasNoLimite(const QPainterPath& limite, double areaTalhao, const Parametros& pedidos,
                                      bool cabeceiraFora, const std::vector<std::vector<QPointF>>& passadasDadas)
{
    const Parametros p = limitados(pedidos);
    Resultado vazio;
    if (!podeCalcular(!limite.isEmpty(), p, &vazio))
        return vazio;
    std::vector<QPointF> externo;
    // No area for passes is requested, as they are given; the outer ring is, because the rounds of
    // the route are laid from it.
    Resultado r = baseNoLimite(limite, areaTalhao, p, cabeceiraFora, nullptr, &externo);
    r.tiros = passadasDadas;
    r.direcao = -1;
    r.percurso = percursoCurvas(externo, passadasDadas, p.largura, std::max(0, p.voltas),
                                p.temInicio ? &p.inicio : nullptr);
    return finalizar(r, p);
}

} // namespace Tiros
