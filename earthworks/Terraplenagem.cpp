/*
 * Computes cut and fill between a terrain model and a level or sloped platform by sampling the
 * centres of a square grid. calcular checks the platform and passes it to calcularGrade, which
 * finds the cells inside the outline by scan line and, outside it, lays side slopes from the
 * nearest edge with the help of Borda. cotaEquilibrio repeats that grid run at trial elevations
 * until cut and factored fill balance. cotaAreaVolume stands apart: it gathers terrain elevations
 * and adds up the area and volume below each level.
 */
#include "earthworks/Terraplenagem.h"

#include "earthworks/TerraplenagemInterno.h"
#include "spatial/Espacial.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Terraplenagem {

using Interno::poligono;

namespace {

// NaN rather than 0 marks a cell with no value, since 0 is a real result on the platform: terrain
// already at the design elevation.
constexpr float kSemValor = std::numeric_limits<float>::quiet_NaN();

// The mean of the vertices, not the centroid of the area: extra vertices along one side pull it
// that way. It is the pivot where the sloped plane has its nominal elevation.
QPointF centro(const QPolygonF& p)
{
    if (p.isEmpty())
        return {0.0, 0.0};
    double sx = 0, sy = 0;
    for (const QPointF& q : p) {
        sx += q.x();
        sy += q.y();
    }
    return {sx / p.size(), sy / p.size()};
}

double cotaNoPlano(const Plataforma& pl, const QPointF& c, const QPointF& p)
{
    if (pl.slopePercent == 0.0)
        return pl.elevation;
    // The direction is counted from the +x axis towards +y and points downhill: from elevation 100
    // with 2 % at direction 0, a point 50 m along +x is at 99.
    const double th = pl.directionDeg * M_PI / 180.0;
    return pl.elevation - ((p.x() - c.x()) * std::cos(th) + (p.y() - c.y()) * std::sin(th)) * pl.slopePercent / 100.0;
}

void falha(QString* erro, const QString& m)
{
    if (erro)
        *erro = m;
}

const char* const kCoordenadas = "O contorno da plataforma tem coordenadas que não são números.";
const char* const kSeCruza = "O contorno da plataforma se cruza: corrija-o antes de calcular.";

bool finitos(const QPolygonF& p)
{
    return std::all_of(p.begin(), p.end(),
                       [](const QPointF& q) { return std::isfinite(q.x()) && std::isfinite(q.y()); });
}

// Whether the platform can be computed: an outline of 3 or more finite points, not all in line, that does
// not cross itself, and finite elevation, slope and direction; else false with the reason.
bool plataformaValida(const QPolygonF& p, const Plataforma& pl, QString* erro)
{
    if (p.size() < 3) {
        falha(erro, QStringLiteral("O contorno da plataforma precisa de pelo menos 3 pontos."));
        return false;
    }
    if (!finitos(p)) {
        falha(erro, QString::fromUtf8(kCoordenadas));
        return false;
    }
    if (!std::isfinite(pl.elevation) || !std::isfinite(pl.slopePercent) || !std::isfinite(pl.directionDeg)) {
        falha(erro, QStringLiteral("A cota, a inclinação e a direção da plataforma precisam ser números."));
        return false;
    }
    // Every vertex on the line from the first one to the farthest one (up to rounding): no area.
    QPointF longe = p.first();
    double d2 = 0;
    for (const QPointF& q : p) {
        const QPointF v = q - p.first();
        if (v.x() * v.x() + v.y() * v.y() > d2) {
            d2 = v.x() * v.x() + v.y() * v.y();
            longe = q;
        }
    }
    const QPointF eixo = longe - p.first();
    const bool alinhados = std::all_of(p.begin(), p.end(), [&](const QPointF& q) {
        const QPointF v = q - p.first();
        // The cross product is axis length times offset, so the limit scales with the outline:
        // 1e-10 m for an axis of 100 m. If the vertices all coincide, both sides are 0 and the
        // outline is refused too.
        return std::abs(eixo.x() * v.y() - eixo.y() * v.x()) <= 1e-12 * d2;
    });
    if (alinhados) {
        falha(erro, QStringLiteral("O contorno da plataforma não tem área (pontos alinhados)."));
        return false;
    }
    if (Espacial::anelSeCruza(std::vector<QPointF>(p.begin(), p.end()))) {
        falha(erro, QString::fromUtf8(kSeCruza));
        return false;
    }
    return true;
}

Resultado calcularGrade(const Terreno::Mdt& mdt, const Plataforma& plataforma, const Taludes& taludes,
                        double cellSize, bool withOutlines, long long* comTerreno);

} // namespace

namespace Interno {

bool contornoAceito(const QPolygonF& p, QString* erro)
{
    // Too few points mean no outline, which cotaAreaVolume takes as the whole extent of the
    // terrain points, so this is not an error.
    if (p.size() < 3)
        return true;
    if (!finitos(p)) {
        falha(erro, QString::fromUtf8(kCoordenadas));
        return false;
    }
    if (Espacial::anelSeCruza(std::vector<QPointF>(p.begin(), p.end()))) {
        falha(erro, QString::fromUtf8(kSeCruza));
        return false;
    }
    return true;
}

Borda::Borda(const QPolygonF& p)
    : m_p(p)
{
    Espacial::Caixa tudo;
    for (const QPointF& q : p)
        tudo.incluir(q);
    const int n = p.size();
    // Over the outline's own box: how far the batters reach does not enter the index.
    m_grade = Espacial::GradeBaldes(tudo, std::max(16, n));
    // Edges are numbered from 1: edge k runs from point k - 1 to point k % n, so edge n closes the
    // ring. That leaves 0 free to mean no hint in maisProximo.
    for (int k = 1; k <= n; ++k) {
        Espacial::Caixa c;
        c.incluir(p[k - 1]);
        c.incluir(p[k % n]);
        m_grade.adicionar(k, c);
    }
}

double Borda::distancia(int k, const QPointF& m, QPointF* r) const
{
    const QPointF& a = m_p[k - 1];
    const QPointF& b = m_p[k % m_p.size()];
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double l2 = dx * dx + dy * dy;
    *r = a;
    if (l2 > 0) {
        // t is held to the edge's ends: from (0,0) to (10,0), the point (12,3) projects to t = 1.2
        // and is measured to (10,0). An edge of zero length keeps its first point.
        const double t = std::clamp(((m.x() - a.x()) * dx + (m.y() - a.y()) * dy) / l2, 0.0, 1.0);
        *r = QPointF(a.x() + t * dx, a.y() + t * dy);
    }
    return std::hypot(m.x() - r->x(), m.y() - r->y());
}

// The hint is a guess that narrows the disc to search, worth most when successive points lie close
// together, as in the grid scan. When nothing is within reach it returns false and leaves the hint
// and the outputs untouched.
bool Borda::maisProximo(const QPointF& m, double alcance, int* dica, QPointF* q, double* d) const
{
    // Only edges no farther than the hint's, or than the reach, can be the nearest one within reach.
    int melhorK = std::numeric_limits<int>::max();
    double melhorD = std::numeric_limits<double>::infinity();
    QPointF melhorQ;
    if (*dica >= 1 && *dica <= m_p.size()) {
        melhorK = *dica;
        melhorD = distancia(*dica, m, &melhorQ);
    }
    const int n = m_p.size();
    QPointF r;
    m_grade.paraCadaNoDisco(m, std::min(alcance, melhorD), [&](int k) {
        // The squared distance first: only edges that may tie or beat the best get the exact distance.
        const QPointF& a = m_p[k - 1];
        const QPointF& b = m_p[k % n];
        const double dx = b.x() - a.x(), dy = b.y() - a.y(), l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((m.x() - a.x()) * dx + (m.y() - a.y()) * dy) / l2, 0.0, 1.0) : 0.0;
        const double ex = m.x() - (a.x() + t * dx), ey = m.y() - (a.y() + t * dy);
        if (ex * ex + ey * ey > melhorD * melhorD * (1 + 1e-9))
            return;
        const double dist = distancia(k, m, &r);
        // Of edges at the same distance, as at a shared corner, the lowest number wins; the answer
        // then does not depend on the hint or on the order in which edges are visited.
        if (dist < melhorD || (dist == melhorD && k < melhorK)) {
            melhorD = dist;
            melhorK = k;
            melhorQ = r;
        }
    });
    if (!(melhorD <= alcance))
        return false;
    *dica = melhorK;
    *q = melhorQ;
    *d = melhorD;
    return true;
}

// Goes through the edges without the index, with the same rule for ties as maisProximo; q may be
// overwritten even when the result is false.
bool Borda::maisProximoPorTodas(const QPointF& m, double alcance, QPointF* q, double* d) const
{
    double melhorD = std::numeric_limits<double>::infinity();
    QPointF r;
    for (int k = 1; k <= m_p.size(); ++k) {
        const double dist = distancia(k, m, &r);
        if (dist < melhorD) {
            melhorD = dist;
            *q = r;
        }
    }
    if (!(melhorD <= alcance))
        return false;
    *d = melhorD;
    return true;
}

} // namespace Interno

double cotaProjeto(const Plataforma& plataforma, const QPointF& p)
{
    return cotaNoPlano(plataforma, centro(poligono(plataforma.outline)), p);
}

double celulaAutomatica(const std::vector<QPointF>& outline)
{
    const QPolygonF p = poligono(outline);
    if (p.size() < 3)
        return 0.25;
    // About 120 cells across a square platform: 3600 m² gives 60 / 120 = 0.5 m, while 400 m² would
    // give 0.17 and is raised to 0.25.
    return std::clamp(std::sqrt(Interno::area(p)) / 120.0, 0.25, 10.0);
}

Resultado calcular(const Terreno::Mdt& mdt, const Plataforma& plataforma, const Taludes& taludes,
                   double cellSize, bool withOutlines, QString* erro)
{
    if (!plataformaValida(poligono(plataforma.outline), plataforma, erro))
        return {};
    if (mdt.triangulos.empty()) {
        falha(erro, QStringLiteral("O modelo do terreno não tem triângulos."));
        return {};
    }
    long long comTerreno = 0;
    return calcularGrade(mdt, plataforma, taludes, cellSize, withOutlines, &comTerreno);
}

namespace {

// calcular of a valid platform on a model with triangles; *comTerreno counts the platform cells with
// terrain.
Resultado calcularGrade(const Terreno::Mdt& mdt, const Plataforma& plataforma, const Taludes& taludes,
                        double cellSize, bool withOutlines, long long* comTerreno)
{
    Resultado r;
    const QPolygonF p = poligono(plataforma.outline);
    r.platformArea = Interno::area(p);
    double c = cellSize > 0 ? cellSize : celulaAutomatica(plataforma.outline);
    const QPointF cc = centro(p);

    // A plane has its extremes at vertices of the outline, so these bounds hold for the whole
    // platform.
    double projMin = std::numeric_limits<double>::infinity(), projMax = -projMin;
    for (const QPointF& q : p) {
        const double e = cotaNoPlano(plataforma, cc, q);
        projMin = std::min(projMin, e);
        projMax = std::max(projMax, e);
    }
    double banda = 0.0;
    if (taludes.enabled) {
        // The band is the farthest a slope can run. With the design at 100 and terrain from 95 to
        // 108 the greatest height is 8; at 1.5 horizontal to 1 vertical and 0.5 m cells that gives
        // 12 + 1 = 13 m.
        const double h = std::max(projMax - mdt.cotaMin, mdt.cotaMax - projMin);
        banda = std::max(taludes.cutHV, taludes.fillHV) * std::max(0.0, h) + 2 * c;
    }
    const QRectF caixa = p.boundingRect();
    const double borda0 = banda + c;
    const double x0 = caixa.left() - borda0, y0 = caixa.top() - borda0;
    const double largura = caixa.width() + 2 * borda0, altura = caixa.height() + 2 * borda0;
    // Each step divides the number of cells by 2.25, so a small cell on a large site may come out
    // coarser than asked; r.cellSize carries the size used.
    while ((largura / c) * (altura / c) > kMaxCelulas)
        c *= 1.5;
    // The band was sized with the first cell; the grid keeps its rectangle.
    r.grid = QRectF(x0, y0, largura, altura);
    r.columns = std::max(1, static_cast<int>(std::ceil(largura / c)));
    r.rows = std::max(1, static_cast<int>(std::ceil(altura / c)));
    r.cellSize = c;
    const size_t total = static_cast<size_t>(r.columns) * r.rows;
    r.differences.assign(total, kSemValor);
    std::vector<char> mascara(total, 0);

    const bool comTaludes = taludes.enabled;
    const Interno::Borda borda(p);
    int dica = 0;   // the nearest edge of the last slope cell
    const double a = c * c;
    double soma = 0.0;
    long long contagem = 0;
    double tMin = std::numeric_limits<double>::infinity(), tMax = -tMin;
    std::vector<double> xs;
    for (int row = 0; row < r.rows; ++row) {
        const double my = y0 + (row + 0.5) * c;
        const bool linhaNaCaixa = my >= caixa.top() && my <= caixa.bottom();
        if (linhaNaCaixa)
            Interno::cruzamentos(p, my, xs);
        else
            xs.clear();
        size_t acima = 0;   // crossings at or left of the current centre
        for (int col = 0; col < r.columns; ++col) {
            const double mx = x0 + (col + 0.5) * c;
            const QPointF m(mx, my);
            // Centres move right and acima never goes back, which relies on xs being in ascending
            // order.
            while (acima < xs.size() && !(mx < xs[acima]))
                ++acima;
            // Inside means an odd number of crossings to the right: with crossings at 10 and 20, x
            // = 15 leaves one and x = 25 leaves none.
            const bool naPlataforma = linhaNaCaixa && mx >= caixa.left() && mx <= caixa.right()
                && ((xs.size() - acima) % 2 == 1);
            const size_t i = static_cast<size_t>(row) * r.columns + col;
            if (naPlataforma) {
                double z = 0.0;
                // Without terrain the cell stays NaN and enters neither the volumes nor the mean,
                // just the uncovered area.
                if (!Terreno::cotaEm(mdt, m, &z)) {
                    r.areaWithoutTerrain += a;
                    continue;
                }
                // Terrain minus design: positive is cut, negative is fill.
                const double d = z - cotaNoPlano(plataforma, cc, m);
                r.differences[i] = static_cast<float>(d);
                mascara[i] = 1;
                soma += z;
                ++contagem;
                tMin = std::min(tMin, z);
                tMax = std::max(tMax, z);
                if (d > 0) {
                    r.cutVolume += d * a;
                    r.cutArea += a;
                    r.maxCut = std::max(r.maxCut, d);
                } else if (d < 0) {
                    r.fillVolume += -d * a;
                    r.fillArea += a;
                    r.maxFill = std::max(r.maxFill, -d);
                }
                continue;
            }
            if (!comTaludes)
                continue;
            double z = 0.0;
            if (!Terreno::cotaEm(mdt, m, &z))
                continue;
            QPointF q;
            double dist = 0.0;
            if (!borda.maisProximo(m, banda, &dica, &q, &dist))
                continue;
            const double e = cotaNoPlano(plataforma, cc, q);
            double d = 0.0;
            // The slope starts at the design elevation of the nearest edge point and climbs 1 for
            // every cutHV across: with e = 100, a ratio of 1 and 3 m out it is at 103, so terrain
            // at 105 is cut by 2 and terrain at 102 is left alone. A ratio of 0 gives no slope on
            // that side and avoids the division.
            if (z > e && taludes.cutHV > 0) {
                const double s = e + dist / taludes.cutHV;
                if (z > s)
                    d = z - s;
            } else if (z < e && taludes.fillHV > 0) {
                const double s = e - dist / taludes.fillHV;
                if (z < s)
                    d = z - s;
            }
            // Past the foot of the slope the cell keeps its NaN and stays out of the mask, so the
            // mask ends where the slope meets the ground.
            if (d == 0.0)
                continue;
            r.differences[i] = static_cast<float>(d);
            mascara[i] = 1;
            if (d > 0) {
                r.cutVolume += d * a;
                r.cutArea += a;
            } else {
                r.fillVolume += -d * a;
                r.fillArea += a;
            }
        }
    }
    if (contagem > 0) {
        r.terrainMin = tMin;
        r.terrainMax = tMax;
        r.terrainMean = soma / static_cast<double>(contagem);
    }
    if (withOutlines)
        r.outlines = contornoDeMascara(mascara, r.columns, r.rows, r.grid, c);
    *comTerreno = contagem;
    return r;
}

} // namespace

bool cotaEquilibrio(const Terreno::Mdt& mdt, const Plataforma& plataforma, const Taludes& taludes,
                    double compactionFactor, double* elevationOut, double cellSize, QString* erro)
{
    Plataforma tentativa = plataforma;
    // The caller's elevation is replaced by trial ones, so it must not make the check fail.
    tentativa.elevation = mdt.cotaMin;
    if (!plataformaValida(poligono(plataforma.outline), tentativa, erro))
        return false;
    if (mdt.triangulos.empty()) {
        falha(erro, QStringLiteral("O modelo do terreno não tem triângulos."));
        return false;
    }
    if (!(compactionFactor >= 0) || !std::isfinite(compactionFactor)) {
        falha(erro, QStringLiteral("O fator de compactação precisa ser um número de 0 ou mais."));
        return false;
    }
    // Trials run on cells 1.5 times larger, about 2.25 times fewer of them, so calcular at the
    // normal cell may show a small remainder at the elevation found.
    const double c = 1.5 * (cellSize > 0 ? cellSize : celulaAutomatica(plataforma.outline));
    long long comTerreno = 0;
    // Raising the platform lessens cut and adds fill, so apart from grid effects the balance falls
    // as z rises; the bisection below rests on that. Each call also refreshes comTerreno, which is
    // read after the first one.
    auto saldo = [&](double z) {
        tentativa.elevation = z;
        const Resultado r = calcularGrade(mdt, tentativa, taludes, c, false, &comTerreno);
        return r.cutVolume - compactionFactor * r.fillVolume;
    };
    double lo = mdt.cotaMin, hi = mdt.cotaMax;
    const double saldoBaixo = saldo(lo);
    if (comTerreno == 0) {
        falha(erro, QStringLiteral("Nenhuma célula da plataforma tem terreno embaixo."));
        return false;
    }
    if (saldoBaixo < 0 || saldo(hi) > 0) {
        falha(erro, QStringLiteral("A plataforma não se equilibra entre a cota mais baixa e a mais alta do terreno."));
        return false;
    }
    // Stops once the interval is down to 1 mm: a terrain range of 20 m takes 15 halvings.
    for (int i = 0; i < 40 && hi - lo > 0.001; ++i) {
        const double mid = (lo + hi) / 2;
        if (saldo(mid) > 0)
            lo = mid;
        else
            hi = mid;
    }
    if (elevationOut)
        *elevationOut = (lo + hi) / 2;
    return true;
}

std::vector<LinhaCAV> cotaAreaVolume(const Terreno::Mdt& mdt, const std::vector<QPointF>& outline, double step,
                                     double cellSize, QString* erro)
{
    std::vector<LinhaCAV> tabela;
    if (mdt.triangulos.empty() || !(step > 0))
        return tabela;
    const QPolygonF p = poligono(outline);
    if (!Interno::contornoAceito(p, erro))
        return tabela;
    const bool comContorno = p.size() >= 3;
    QRectF caixa;
    if (comContorno) {
        caixa = p.boundingRect();
    } else {
        if (mdt.pontos.empty())
            return tabela;
        Espacial::Caixa cx;
        for (const Terreno::Ponto3& q : mdt.pontos)
            cx.incluir(q.x, q.y);
        caixa = QRectF(cx.minX, cx.minY, cx.largura(), cx.altura());
    }
    const double w = caixa.width(), h = caixa.height();
    double c = cellSize > 0 ? cellSize : std::clamp(std::sqrt(w * h) / 200.0, 0.25, 10.0);
    while ((w / c) * (h / c) > kMaxCelulas)
        c *= 1.5;

    std::vector<double> cotas;
    std::vector<double> xs;
    for (long long j = 0;; ++j) {
        const double y = caixa.top() + (j + 0.5) * c;
        if (!(y < caixa.top() + h))
            break;
        if (comContorno)
            Interno::cruzamentos(p, y, xs);
        size_t acima = 0;
        for (long long i = 0;; ++i) {
            const double x = caixa.left() + (i + 0.5) * c;
            if (!(x < caixa.left() + w))
                break;
            if (comContorno) {
                while (acima < xs.size() && !(x < xs[acima]))
                    ++acima;
                if ((xs.size() - acima) % 2 == 0)
                    continue;
            }
            double z = 0.0;
            if (Terreno::cotaEm(mdt, QPointF(x, y), &z))
                cotas.push_back(z);
        }
    }
    if (cotas.empty())
        return tabela;
    // Sorted so that one pass serves the successive levels: n and soma carry over, and no
    // elevation is added twice.
    std::sort(cotas.begin(), cotas.end());
    const double a = c * c;
    // The allowance lets the levels run on past the highest terrain: elevations from 101.2 to
    // 103.7 with a step of 1 give levels 101, 102, 103 and 104.
    const double topo = cotas.back() + 0.999 * step;
    size_t n = 0;
    double soma = 0.0;
    for (double z = std::floor(cotas.front() / step) * step; z <= topo && tabela.size() < 5000; z += step) {
        while (n < cotas.size() && cotas[n] < z)
            soma += cotas[n++];
        // Volume is the sum of z minus each elevation below it, times the cell area: for 101 and
        // 102 under level 103 with 4 m² cells, (206 - 203) * 4 = 12 m³ over 8 m².
        tabela.push_back({z, static_cast<double>(n) * a, (static_cast<double>(n) * z - soma) * a});
    }
    return tabela;
}

} // namespace Terraplenagem
