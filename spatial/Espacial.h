#pragma once
// Small spatial helpers shared by every domain: a bounding box, a uniform bucket grid with its clamped
// cell lookup, point-to-segment distance, ring equality and whether a ring crosses itself.

#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Espacial {

// Bounding box of points added one by one; NaN coordinates are passed over.
struct Caixa {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    void incluir(double x, double y)
    {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    void incluir(const QPointF& p) { incluir(p.x(), p.y()); }
    void incluir(const Caixa& c)
    {
        if (c.vazia())
            return;
        incluir(c.minX, c.minY);
        incluir(c.maxX, c.maxY);
    }
    // Whether no point was added.
    bool vazia() const { return !(minX <= maxX && minY <= maxY); }
    // Whether a point was added and every bound is finite.
    bool finita() const
    {
        return std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY);
    }
    double largura() const { return vazia() ? 0.0 : maxX - minX; }
    double altura() const { return vazia() ? 0.0 : maxY - minY; }
    bool contem(double x, double y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
    bool contem(const QPointF& p) const { return contem(p.x(), p.y()); }
    // Whether the two boxes share a point (closed boxes).
    bool cruza(const Caixa& c) const
    {
        return !vazia() && !c.vazia() && c.minX <= maxX && c.maxX >= minX && c.minY <= maxY && c.maxY >= minY;
    }
    // The box grown by d on every side.
    Caixa ampliada(double d) const
    {
        Caixa c = *this;
        if (!c.vazia()) {
            c.minX -= d;
            c.minY -= d;
            c.maxX += d;
            c.maxY += d;
        }
        return c;
    }
    QRectF retangulo() const { return vazia() ? QRectF() : QRectF(minX, minY, maxX - minX, maxY - minY); }
};

// Box of a polyline or ring.
Caixa caixaDe(const std::vector<QPointF>& pontos);

// Cell index of value v in cells of size passo starting at origem, clamped to [0, n - 1]
// (NaN and values below the origin give 0, values at or past the end n - 1).
inline int celulaLimitada(double v, double origem, double passo, int n)
{
    const double f = std::floor((v - origem) / passo);
    if (!(f > 0))
        return 0;
    return f >= n ? n - 1 : static_cast<int>(f);
}

// A uniform grid of buckets over a box: items are filed under every cell their box touches, and a
// query visits the items filed under the cells a box touches (an item can be visited more than once
// when it spans several cells; callers that care keep a mark).
class GradeBaldes {
public:
    GradeBaldes() = default;
    // About `alvo` cells over `caixa`, at most `maxCelulas` in all.
    GradeBaldes(const Caixa& caixa, long long alvo, long long maxCelulas = 16 * 1024 * 1024);

    // Files item `id` under the cells of box c.
    void adicionar(int id, const Caixa& c);
    // Files item k under the cells of caixas[k], for every k in order, as adicionar(k, caixas[k]) one
    // by one would, each cell's list sized once.
    void adicionarTodas(const std::vector<Caixa>& caixas);
    // Calls f(id) for every item filed under a cell that box c touches.
    template <class F>
    void paraCada(const Caixa& c, F f) const
    {
        if (m_colunas == 0 || c.vazia())
            return;
        const int c0 = coluna(c.minX), c1 = coluna(c.maxX);
        const int l0 = linha(c.minY), l1 = linha(c.maxY);
        for (int l = l0; l <= l1; ++l)
            for (int k = c0; k <= c1; ++k)
                for (int id : m_baldes[static_cast<size_t>(l) * m_colunas + k])
                    f(id);
    }

    // Calls f(id) for every item filed under a cell that the closed disc of centre c and radius raio
    // touches, the cells taken as the grid's own squares (for items whose boxes lie in the grid's box);
    // rounding is met by a disc a hair larger, so a cell at exactly raio is never passed over.
    template <class F>
    void paraCadaNoDisco(const QPointF& c, double raio, F f) const
    {
        if (m_colunas == 0 || !(raio >= 0) || !std::isfinite(c.x()) || !std::isfinite(c.y()))
            return;
        const double r = raio * (1 + 1e-9) + 1e-9;
        const double x1 = m_x0 + m_colunas * m_passo, y1 = m_y0 + m_linhas * m_passo;
        // Only the columns the disc reaches at the height of the grid.
        const double dyGrade = std::max({0.0, m_y0 - c.y(), c.y() - y1});
        if (dyGrade > r)
            return;
        const double w = std::sqrt(r * r - dyGrade * dyGrade);
        if (c.x() + w < m_x0 || c.x() - w > x1)
            return;
        const int k0 = coluna(c.x() - w), k1 = coluna(c.x() + w);
        for (int k = k0; k <= k1; ++k) {
            const double xa = m_x0 + k * m_passo;
            const double dx = std::max({0.0, xa - c.x(), c.x() - (xa + m_passo)});
            if (dx > r)
                continue;
            const double h = std::sqrt(std::max(0.0, r * r - dx * dx));
            if (c.y() + h < m_y0 || c.y() - h > y1)
                continue;
            const int l0 = linha(c.y() - h), l1 = linha(c.y() + h);
            for (int l = l0; l <= l1; ++l)
                for (int id : m_baldes[static_cast<size_t>(l) * m_colunas + k])
                    f(id);
        }
    }

    int colunas() const { return m_colunas; }
    int linhas() const { return m_linhas; }
    double passo() const { return m_passo; }
    int coluna(double x) const { return celulaLimitada(x, m_x0, m_passo, m_colunas); }
    int linha(double y) const { return celulaLimitada(y, m_y0, m_passo, m_linhas); }

private:
    double m_x0 = 0, m_y0 = 0, m_passo = 1.0;
    int m_colunas = 0, m_linhas = 0;
    std::vector<std::vector<int>> m_baldes;
};

// Whether the ring crosses or touches itself: two edges that are not neighbours share a point, or two
// neighbours fold back over each other. Repeated consecutive vertices and a closing repeat of the first
// are passed over; fewer than three distinct vertices never cross. A sweep over the edges, n log n.
bool anelSeCruza(const std::vector<QPointF>& anel);

// Distance from p to the segment a–b (to a when the segment is a point).
double distanciaPontoSegmento(const QPointF& p, const QPointF& a, const QPointF& b);
// Smallest distance from p to the polyline's segments (infinity for fewer than one point).
double distanciaPontoPolilinha(const QPointF& p, const std::vector<QPointF>& linha);
// Vertices of the convex hull, counter-clockwise, without collinear ones (n log n).
std::vector<QPointF> fechoConvexo(std::vector<QPointF> pontos);

// Whether two rings hold the same vertices within tol, in the same cyclic order, in either direction
// and from any start (the closing repeat of the first point is ignored).
bool aneisIguais(const std::vector<QPointF>& a, const std::vector<QPointF>& b, double tol = 1e-6);

// Row-by-row test of cell centres against outlines (even-odd rule over consecutive vertices, closing
// edge included): a point lies inside when it lies inside at least one outline.
class Varredura {
public:
    explicit Varredura(const std::vector<std::vector<QPointF>>& contornos);
    // Sets dentro[k] = 1 for the k < n whose centre (x0 + (k + 0.5) * passo, y) lies inside, else 0.
    void linha(double y, double x0, double passo, int n, std::vector<char>& dentro) const;

private:
    struct Aresta {
        double xi, yi, xj, yj;   // vertex i and the one before it
        int contorno;
    };
    std::vector<Aresta> arestas_;
    std::vector<int> inicio_;    // bucket b holds balde_[inicio_[b] .. inicio_[b + 1])
    std::vector<int> balde_;     // edge numbers, ascending (so grouped by outline)
    double yMin_ = 0.0;
    double alturaBalde_ = 1.0;
};

} // namespace Espacial
