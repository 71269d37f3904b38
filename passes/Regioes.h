#pragma once
// Region geometry of the pass engine: offsets, band strokes and Boolean operations on polygon regions
// (Clipper on integer millimetres around a local origin), the even-odd scanline that cuts pass lines
// to a region, and a point-in-region test. The public functions of the engine convert their
// QPainterPath arguments at the edges and work on these values in between.

#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <vector>

namespace Regioes {

using Anel = std::vector<QPointF>;

// Polygon rings (open: no closing repeat) with the fill rule that says which points are inside.
struct Regiao {
    std::vector<Anel> aneis;
    bool parImpar = true; // odd-even; false: winding (non-zero)
    bool vazia() const { return aneis.empty(); }
};

// Largest extent, in metres, of a region the operations below take: a field is far smaller, and
// within it the offsets, their mitres and Clipper's integer millimetres stay well inside Clipper's range.
constexpr double extensaoMaxima = 1e6;
// Whether every coordinate is finite and the rings fit in extensaoMaxima. The operations below give an
// empty region for a region that does not, and for anything Clipper refuses.
bool utilizavel(const Regiao& regiao);
bool utilizavel(const Anel& anel);

// The path's subpath polygons, rings of fewer than 3 points dropped, with its fill rule.
Regiao deCaminho(const QPainterPath& caminho);
// The same from the path's subpath polygons, with the fill rule given.
Regiao dePoligonos(const QList<QPolygonF>& poligonos, bool parImpar);
// One ring, odd-even.
Regiao deAnel(const Anel& anel);
// Each ring a closed subpath, odd-even fill.
QPainterPath paraCaminho(const Regiao& regiao);
// Bounding rectangle of the vertices (null without vertices).
QRectF caixa(const Regiao& regiao);
QRectF caixa(const Anel& anel);

enum class Operacao { Uniao, Diferenca, Intersecao };
// a op b, each operand with its own fill rule; the result's rings do not overlap. The millimetre grid is
// laid from the centre of both boxes, or from `origem` when given: operations whose results are joined
// later along an edge they share (pieces cut by the same disc) take the same origin, so that the edge's
// vertices fall on the same millimetres in each.
Regiao operar(const Regiao& a, const Regiao& b, Operacao op, const QPointF* origem = nullptr);
// The same region with overlaps merged and no self-crossing edges.
Regiao simplificar(const Regiao& regiao);

// Scatter of the vertices about the line through their neighbours (the median distance from each vertex
// to the chord of the two beside it): a receiver's jitter on a logged outline, about 0 on a drawn one.
double ruido(const Regiao& regiao);
// Each ring simplified by Douglas–Peucker within the tolerance, in metres; rings that collapse to fewer
// than 3 vertices or to no area are dropped. The fill rule is kept.
Regiao aplainar(const Regiao& regiao, double tolerancia);
// The open polyline simplified as aplainar simplifies a ring, its first and last vertices kept (they may
// be the same point: a ring split there); its end segments, where the spikes' reach (three times the
// tolerance) allows, at least `pontas` long, so that the jitter does not set their direction.
Anel aplainarLinha(const Anel& linha, double tolerancia, double pontas = 0);
// The region without its degenerate rings: slivers thinner on average (twice the area over the
// perimeter) than a centimetre, as Boolean operations leave along edges that nearly coincide.
Regiao semDegenerados(const Regiao& regiao);
// The region without zero-width spurs: vertices where a ring turns straight back along itself (the far
// end of the shorter edge within `tolerancia` of the longer edge's line) go, one after the other, as
// Boolean operations leave them where two pieces meet along edges a millimetre apart.
Regiao semEsporas(const Regiao& regiao, double tolerancia);
// Tolerance of aplainar that takes out the ring's jitter: three times ruido, from 2 cm to 1 m.
double toleranciaRuido(const Regiao& regiao);
// Tolerance of aplainar for offsets by the distances: none while the vertices lie far apart compared
// with the largest distance (the offset then costs little), else toleranciaRuido, at most a sixth of
// the smallest distance.
double toleranciaDeslocamento(const Regiao& regiao, const std::vector<double>& distancias);

// Tolerance of aplainar for the bands of the widths along a ring's sides: toleranciaDeslocamento, or, on a
// ring whose jitter is large beside its vertex spacing (the median scatter over a twentieth of the median
// edge) but small beside the widths (at most a sixth of the smallest), toleranciaRuido, at most a sixth of
// the smallest width: there a band per jittered edge leaves gaps and islands however far apart the
// vertices lie.
double toleranciaFaixas(const Regiao& regiao, const std::vector<double>& larguras);

// The region shrunk by d > 0 or grown by -d: what is left after removing (or adding) the band stroke of
// width 2·|d| around its boundary, with miter joins (limit 4 stroke widths, cut square beyond, as Qt does) or round joins.
Regiao deslocar(const Regiao& regiao, double d, bool redondo = false);
// The region offset by each distance in turn (normalised once). A dense ring is first simplified
// within toleranciaDeslocamento (tolerancia < 0), or within the tolerance given (0: not at all).
std::vector<Regiao> deslocarVarios(const Regiao& regiao, const std::vector<double>& distancias,
                                   bool redondo = false, double tolerancia = -1);
// Each distance's offset as deslocar(regiao, d) gives it alone; the distances that take the same
// tolerance of toleranciaDeslocamento are offset together, so the region is normalised once per tolerance.
std::vector<Regiao> deslocarCada(const Regiao& regiao, const std::vector<double>& distancias);
// Band stroke of a polyline: half-width d, miter joins (as deslocar) or round ones, flat caps; a closed
// polyline gives the band on both sides of the ring.
Regiao faixa(const Anel& linha, bool fechada, double d, bool redondo = false);
// Disc as a polygon fine enough for field work.
Regiao disco(const QPointF& centro, double raio);

// Point-in-region test prepared once for many queries (the region's own fill rule; a point on an edge
// may fall either way).
class Localizador {
public:
    explicit Localizador(const Regiao& regiao);
    bool contem(const QPointF& p) const;

private:
    struct Aresta {
        double x1, y1, x2, y2;
    };
    bool m_parImpar = true;
    double m_y0 = 0, m_passo = 1;
    std::vector<std::vector<Aresta>> m_faixas; // edges per horizontal band
};

// Work arrays of the scanline, kept by a caller that sweeps many times (the best-direction search).
struct BuffersVarredura {
    std::vector<double> ys, xs, linha;
    std::vector<unsigned> conta, pos;
    std::vector<std::pair<size_t, double>> cruzes;
};

// The even-odd scanline: for the horizontal lines y = o, o + w, ... below yFim, calls
// porLinha(o, xs) with the crossings of each line with the polygons' edges (closing edges included)
// sorted ascending. An edge crosses the line when (o >= y1) differs from (o >= y2); the crossing is
// x1 + (o - y1) / (y2 - y1) · (x2 - x1). Each edge is filed under the lines it crosses, so a sweep costs
// the vertices plus the crossings.
template <class F>
void varrer(const std::vector<std::vector<QPointF>>& poligonos, double o, double w, double yFim, F porLinha,
            BuffersVarredura* buffers = nullptr)
{
    BuffersVarredura local;
    BuffersVarredura& b = buffers ? *buffers : local;
    // Line positions as the loop o += w reaches them.
    b.ys.clear();
    for (; o < yFim; o += w)
        b.ys.push_back(o);
    if (b.ys.empty())
        return;
    const std::vector<double>& ys = b.ys;
    const size_t nl = ys.size();
    auto primeiraLinha = [&](double y) {
        // First line index with ys[k] >= y.
        const double e = std::floor((y - ys[0]) / w) - 1;
        size_t k = e > 0 ? static_cast<size_t>(std::min<double>(e, static_cast<double>(nl))) : 0;
        while (k > 0 && ys[k - 1] >= y)
            --k;
        while (k < nl && ys[k] < y)
            ++k;
        return k;
    };
    b.conta.assign(nl + 1, 0);
    b.cruzes.clear();
    for (const auto& pol : poligonos) {
        const size_t n = pol.size();
        for (size_t i = 0; i < n; ++i) {
            const QPointF& p = pol[i];
            const QPointF& q = pol[i + 1 == n ? 0 : i + 1];
            if (p.y() == q.y())
                continue;
            const double yMin = std::min(p.y(), q.y()), yMax = std::max(p.y(), q.y());
            if (yMax <= ys[0] || yMin > ys[nl - 1])
                continue;
            for (size_t k = primeiraLinha(yMin); k < nl && ys[k] < yMax; ++k) {
                b.cruzes.push_back({k, p.x() + (ys[k] - p.y()) / (q.y() - p.y()) * (q.x() - p.x())});
                ++b.conta[k + 1];
            }
        }
    }
    for (size_t k = 0; k < nl; ++k)
        b.conta[k + 1] += b.conta[k];
    b.xs.resize(b.cruzes.size());
    b.pos.assign(b.conta.begin(), b.conta.end() - 1);
    for (const auto& c : b.cruzes)
        b.xs[b.pos[c.first]++] = c.second;
    for (size_t k = 0; k < nl; ++k) {
        b.linha.assign(b.xs.begin() + b.conta[k], b.xs.begin() + b.conta[k + 1]);
        std::sort(b.linha.begin(), b.linha.end());
        porLinha(ys[k], b.linha);
    }
}

} // namespace Regioes
