/*
 * Builds a Delaunay triangulation by a sweep: a seed triangle is chosen, the points are sorted by
 * distance from its circumcentre, and each one is joined to the hull edges it can see. The hull is
 * a ring of linked vertices, found through a hash on direction, and each hull vertex holds the
 * half-edge that leaves it. Every new triangle goes at once through an edge-flipping step, which
 * repairs the Delaunay condition and keeps those half-edges current. The work runs on renumbered
 * points held in a local buffer, and the caller's numbering comes back at the end.
 */
#include "terrain/TerrenoDelaunay.h"

#include "terrain/TerrenoOrdenacao.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Terreno {

namespace {

constexpr double kQuaseIgual = 2.220446049250313e-16;   // 2^-52

// Positive when p, q, r turn clockwise with north up.
inline double volta(double px, double py, double qx, double qy, double rx, double ry)
{
    // For p (0,0), q (0,1), r (1,1) this gives 1 * 1 - 0 * 0 = 1, a clockwise turn; points on one
    // line give 0.
    return (qy - py) * (rx - qx) - (qx - px) * (ry - qy);
}

// Squared radius of the circle through the three points; the square is enough for comparing. With
// (0,0), (4,0), (0,3), s is 1/24 and the centre offset (2, 1.5), so the result is 6.25.
inline double raioCircunscrito2(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double dx = bx - ax, dy = by - ay;
    const double ex = cx - ax, ey = cy - ay;
    const double bl = dx * dx + dy * dy;
    const double cl = ex * ex + ey * ey;
    // The divisor is twice the signed area, zero for points on one line, so callers must rule that
    // case out first.
    const double s = 0.5 / (dx * ey - dy * ex);
    const double x = (ey * bl - dy * cl) * s;
    const double y = (dx * cl - ex * bl) * s;
    return x * x + y * y;
}

inline void circuncentro(double ax, double ay, double bx, double by, double cx, double cy,
                         double* ox, double* oy)
{
    const double dx = bx - ax, dy = by - ay;
    const double ex = cx - ax, ey = cy - ay;
    const double bl = dx * dx + dy * dy;
    const double cl = ex * ex + ey * ey;
    // Same formula as the radius, but the offset is added back to a: (0,0), (4,0), (0,3) give the
    // centre (2, 1.5).
    const double s = 0.5 / (dx * ey - dy * ex);
    *ox = ax + (ey * bl - dy * cl) * s;
    *oy = ay + (dx * cl - ex * bl) * s;
}

// Whether p lies inside the circle through a, b, c.
inline bool dentroDoCirculo(double ax, double ay, double bx, double by, double cx, double cy,
                            double px, double py)
{
    const double dx = ax - px, dy = ay - py;
    const double ex = bx - px, ey = by - py;
    const double fx = cx - px, fy = cy - py;
    const double ap = dx * dx + dy * dy;
    const double bp = ex * ex + ey * ey;
    const double cp = fx * fx + fy * fy;
    // The sign holds only for a, b, c in clockwise order, the order the triangles are stored in. A
    // point exactly on the circle gives 0 and counts as outside, so four points on one circle
    // don't flip back and forth.
    return dx * (ey * cp - bp * fy) - dy * (ex * cp - bp * fx) + ap * (ex * fy - ey * fx) < 0;
}

// The seed triangle: the point nearest the centre of the box, its nearest neighbour, and the point
// that makes the smallest circumcircle with them (first of equals each time). False when every
// point lies on one line.
bool sementes(const double* xy, int n, int* s0, int* s1, int* s2)
{
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int i = 0; i < n; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    const double cx = (minX + maxX) * 0.5;
    const double cy = (minY + maxY) * 0.5;

    int i0 = -1, i1 = -1, i2 = -1;
    double melhor = std::numeric_limits<double>::infinity();
    for (int i = 0; i < n; ++i) {
        const double dx = xy[2 * i] - cx, dy = xy[2 * i + 1] - cy;
        const double d = dx * dx + dy * dy;
        if (d < melhor) {
            melhor = d;
            i0 = i;
        }
    }
    if (i0 < 0)
        return false;
    const double x0 = xy[2 * i0], y0 = xy[2 * i0 + 1];
    melhor = std::numeric_limits<double>::infinity();
    for (int i = 0; i < n; ++i) {
        if (i == i0)
            continue;
        const double dx = xy[2 * i] - x0, dy = xy[2 * i + 1] - y0;
        const double d = dx * dx + dy * dy;
        // d > 0 passes over copies of the first seed, which could not span a triangle with it.
        if (d < melhor && d > 0) {
            melhor = d;
            i1 = i;
        }
    }
    if (i1 < 0)
        return false;
    const double x1 = xy[2 * i1], y1 = xy[2 * i1 + 1];
    double menorRaio = std::numeric_limits<double>::infinity();
    for (int i = 0; i < n; ++i) {
        if (i == i0 || i == i1)
            continue;
        const double ex = xy[2 * i] - x0, ey = xy[2 * i + 1] - y0;
        // This is the divisor of the radius formula, so the exact zero test also keeps the
        // division below defined.
        if ((x1 - x0) * ey - (y1 - y0) * ex == 0.0)
            continue;
        const double r = raioCircunscrito2(x0, y0, x1, y1, xy[2 * i], xy[2 * i + 1]);
        if (r < menorRaio) {
            i2 = i;
            menorRaio = r;
        }
    }
    if (i2 < 0)
        return false;
    *s0 = i0;
    *s1 = i1;
    *s2 = i2;
    return true;
}

} // namespace

// Maps the direction from the centre to a slot without trigonometry. The value a grows from west
// (0) through south (0.25) and east (0.5) to north (0.75); with 10 slots, north falls in slot 7.
int Delaunator::chaveHash(double x, double y) const
{
    const double dx = x - m_cx;
    const double dy = y - m_cy;
    const double soma = std::abs(dx) + std::abs(dy);
    const double p = soma > 0 ? dx / soma : 0.0;
    const double a = dy > 0 ? (3.0 - p) / 4.0 : (1.0 + p) / 4.0;
    // A direction just north of west can round a up to 1, which the modulo brings back to slot 0.
    return static_cast<int>(std::floor(a * m_tamanhoHash)) % m_tamanhoHash;
}

// Links are kept symmetric: if a names b, b names a. A b of -1 marks a as a hull edge.
void Delaunator::ligar(int a, int b)
{
    semiArestas[a] = b;
    if (b != -1)
        semiArestas[b] = a;
}

// Half-edge t runs i0 to i1, t + 1 runs i1 to i2, t + 2 runs i2 to i0; a, b and c are their
// opposites in that order. Returns t, the first of the three.
int Delaunator::adicionarTriangulo(int i0, int i1, int i2, int a, int b, int c)
{
    const int t = m_nTriangulos;
    if (t + 3 > static_cast<int>(triangulos.size())) {
        // Never reached with the 2n - 5 bound; kept so that no write can go past the end.
        triangulos.resize(triangulos.size() * 2 + 3);
        semiArestas.resize(triangulos.size(), -1);
    }
    triangulos[t] = i0;
    triangulos[t + 1] = i1;
    triangulos[t + 2] = i2;
    ligar(t, a);
    ligar(t + 1, b);
    ligar(t + 2, c);
    m_nTriangulos += 3;
    return t;
}

// Flips edges, starting from a, until none of those tested breaks the circle condition. A loop
// with its own stack replaces recursion. The corner before a must be the newly inserted point, and
// the result is the half-edge leaving that point in the last triangle examined.
int Delaunator::legalizar(int a)
{
    // Half-edge e is corner e % 3 of triangle e / 3; the other two of its triangle follow from it.
    static constexpr int kProx[3] = {1, 1, -2};
    // Offsets to the previous corner: for a = 4, ka is 1, so ar is 3 and al is 5.
    static constexpr int kAnt[3] = {2, -1, -1};
    m_pilha.clear();
    int ar = 0;
    for (;;) {
        const int b = semiArestas[a];
        const int ka = a % 3;
        ar = a + kAnt[ka];
        // A hull edge has no triangle across it and can't flip, so the next pending edge is taken.
        if (b == -1) {
            if (m_pilha.empty())
                break;
            a = m_pilha.back();
            m_pilha.pop_back();
            continue;
        }
        const int kb = b % 3;
        const int al = a + kProx[ka];
        const int bl = b + kAnt[kb];
        const int p0 = triangulos[ar];
        const int pr = triangulos[a];
        const int pl = triangulos[al];
        const int p1 = triangulos[bl];
        // Should the pair flip, the next tests read the triangles across two of its edges: start
        // fetching them while the circle test runs.
        const int hbl = semiArestas[bl];
        if (hbl >= 0)
            __builtin_prefetch(&triangulos[hbl - hbl % 3]);
        const int proxima = b + kProx[kb];
        const int oposta = semiArestas[proxima];
        if (oposta >= 0)
            __builtin_prefetch(&triangulos[oposta - oposta % 3]);
        const bool ilegal = dentroDoCirculo(m_xy[2 * p0], m_xy[2 * p0 + 1], m_xy[2 * pr], m_xy[2 * pr + 1],
                                            m_xy[2 * pl], m_xy[2 * pl + 1], m_xy[2 * p1], m_xy[2 * p1 + 1]);
        if (!ilegal) {
            if (m_pilha.empty())
                break;
            a = m_pilha.back();
            m_pilha.pop_back();
            continue;
        }
        // The shared edge pr-pl becomes p0-p1 by rewriting one corner in each triangle. Both
        // triangles keep their places in the arrays.
        triangulos[a] = p1;
        triangulos[b] = p0;
        // The outer edge held by bl was on the hull and moves to a, so the hull vertex that
        // recorded bl must be found and redirected, or later triangles would attach to an inner
        // edge.
        if (hbl == -1) {
            int e = m_inicioCasco;
            do {
                if (m_trianguloCasco[e] == bl) {
                    m_trianguloCasco[e] = a;
                    break;
                }
                e = m_ant[e];
            } while (e != m_inicioCasco);
        }
        // The order matters: the old neighbour of ar is read for b before ar is relinked to bl.
        ligar(a, hbl);
        ligar(b, semiArestas[ar]);
        ligar(ar, bl);
        // Of the two outer edges the flip exposes, a is tested next and this one waits. Last in,
        // first out means the triangle still holding the original pr comes last, which makes the
        // returned ar the new point's edge towards pr.
        m_pilha.push_back(proxima);
    }
    return ar;
}

void Delaunator::update(const std::vector<double>& coords)
{
    // Cleared first, so that the early returns below leave both results empty.
    triangulos.clear();
    semiArestas.clear();
    m_nTriangulos = 0;
    const int n = static_cast<int>(coords.size() / 2);
    if (n < 3)
        return;
    const double* xy = coords.data();

    int i0, i1, i2;
    if (!sementes(xy, n, &i0, &i1, &i2))
        return;   // every point on one line
    const double x0 = xy[2 * i0], y0 = xy[2 * i0 + 1];
    double x1 = xy[2 * i1], y1 = xy[2 * i1 + 1];
    double x2 = xy[2 * i2], y2 = xy[2 * i2 + 1];
    // The seeds must run clockwise, since the visibility and circle tests both depend on that
    // order.
    if (volta(x0, y0, x1, y1, x2, y2) < 0) {
        std::swap(i1, i2);
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // This centre serves both the distance sort and chaveHash, so it has to be set before either.
    circuncentro(x0, y0, x1, y1, x2, y2, &m_cx, &m_cy);

    // Non-negative doubles order as their bit patterns.
    std::vector<ChaveIndice> ordem(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double dx = xy[2 * i] - m_cx, dy = xy[2 * i + 1] - m_cy;
        const double d2 = dx * dx + dy * dy;
        std::uint64_t bits;
        std::memcpy(&bits, &d2, sizeof bits);
        ordem[i] = {bits, i};
    }
    // Ascending distance is what lets each point be attached from outside to the hull built so
    // far.
    ordenarPorChave(ordem);

    // The sweep works on the points renumbered in insertion order: the hull and the triangles being
    // legalised are then always among the most recent points, close together in memory. Only the
    // numbering changes; the point numbers are mapped back at the end.
    std::vector<int> original(static_cast<size_t>(n));
    std::vector<double> ordenadas(2 * static_cast<size_t>(n));
    int s0 = -1, s1 = -1, s2 = -1;
    for (int k = 0; k < n; ++k) {
        const int i = ordem[k].indice;
        original[k] = i;
        ordenadas[2 * k] = xy[2 * i];
        ordenadas[2 * k + 1] = xy[2 * i + 1];
        if (i == i0)
            s0 = k;
        else if (i == i1)
            s1 = k;
        else if (i == i2)
            s2 = k;
    }
    // Assigning an empty vector releases the memory, which clear() would keep.
    ordem = std::vector<ChaveIndice>();
    // From here on indices mean sorted positions: s0, s1, s2 replace i0, i1, i2. m_xy borrows a
    // local buffer and is reset before it goes away.
    m_xy = ordenadas.data();
    xy = m_xy;

    // About sqrt(n) slots: 100 points give 10, 10 points give 4.
    m_tamanhoHash = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))));
    m_hash.assign(static_cast<size_t>(m_tamanhoHash), -1);
    m_prox.assign(static_cast<size_t>(n), 0);
    m_ant.assign(static_cast<size_t>(n), 0);
    m_trianguloCasco.assign(static_cast<size_t>(n), 0);
    m_pilha.reserve(512);

    m_inicioCasco = s0;
    // The ring runs s0, s1, s2 and back to s0 in m_prox, and the reverse in m_ant.
    m_prox[s0] = m_ant[s2] = s1;
    m_prox[s1] = m_ant[s0] = s2;
    m_prox[s2] = m_ant[s1] = s0;
    // Each entry is the half-edge from that vertex to the next one on the hull; the seed triangle
    // takes places 0 to 2.
    m_trianguloCasco[s0] = 0;
    m_trianguloCasco[s1] = 1;
    m_trianguloCasco[s2] = 2;
    m_hash[chaveHash(x0, y0)] = s0;
    m_hash[chaveHash(x1, y1)] = s1;
    m_hash[chaveHash(x2, y2)] = s2;

    // n points give at most 2n - 5 triangles, three entries each: 10 points need 45.
    const size_t capacidade = static_cast<size_t>(std::max(2 * n - 5, 1)) * 3;
    triangulos.assign(capacidade, 0);
    semiArestas.assign(capacidade, -1);
    adicionarTriangulo(s0, s1, s2, -1, -1, -1);

    double xp = 0, yp = 0;
    for (int i = 0; i < n; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        // Compares with the last point not skipped here, seeds included; a near copy gets no
        // triangle.
        if (i > 0 && std::abs(x - xp) <= kQuaseIgual && std::abs(y - yp) <= kQuaseIgual)
            continue;
        xp = x;
        yp = y;
        if (i == s0 || i == s1 || i == s2)
            continue;

        int inicio = -1;
        const int chave = chaveHash(x, y);
        for (int j = 0, slot = chave; j < m_tamanhoHash; ++j) {
            const int s = m_hash[slot];
            slot = slot + 1 == m_tamanhoHash ? 0 : slot + 1;   // the slots from the key on, wrapping
            // Slots aren't cleaned when a vertex leaves the hull; a vertex that is its own
            // successor has been removed and is passed over.
            if (s != -1 && s != m_prox[s]) {
                inicio = s;
                break;
            }
        }
        if (inicio < 0)
            continue;
        // One step back, because the edge arriving at the vertex found may be visible too.
        inicio = m_ant[inicio];
        int e = inicio;
        int q = m_prox[e];
        bool visivel = true;
        // An edge is visible when the point and the edge's two ends turn anticlockwise; a point in
        // line with the edge doesn't see it.
        while (!(volta(x, y, xy[2 * e], xy[2 * e + 1], xy[2 * q], xy[2 * q + 1]) < 0)) {
            e = q;
            // A full lap without a visible edge means the point can't be attached, and it is left
            // out.
            if (e == inicio) {
                visivel = false;
                break;
            }
            q = m_prox[e];
        }
        if (!visivel)
            continue;

        // The edge from the old next vertex back to e joins the existing hull edge; the two edges
        // touching i become hull edges.
        int t = adicionarTriangulo(e, i, m_prox[e], -1, -1, m_trianguloCasco[e]);
        m_trianguloCasco[i] = legalizar(t + 2);
        // Flips leave half-edge t running from e to i, so it is still valid after legalizar.
        m_trianguloCasco[e] = t;

        int m = m_prox[e];
        q = m_prox[m];
        // Walks forward while further edges are visible. Each triangle buries m, which is then
        // marked as removed by pointing to itself.
        while (volta(x, y, xy[2 * m], xy[2 * m + 1], xy[2 * q], xy[2 * q + 1]) < 0) {
            t = adicionarTriangulo(m, i, q, m_trianguloCasco[i], -1, m_trianguloCasco[m]);
            m_trianguloCasco[i] = legalizar(t + 2);
            m_prox[m] = m;
            m = q;
            q = m_prox[m];
        }
        // Only when the very first edge tried was visible can earlier ones be; otherwise the
        // search has already rejected the edge before e.
        if (e == inicio) {
            q = m_ant[e];
            while (volta(x, y, xy[2 * q], xy[2 * q + 1], xy[2 * e], xy[2 * e + 1]) < 0) {
                t = adicionarTriangulo(q, i, e, -1, m_trianguloCasco[e], m_trianguloCasco[q]);
                // The result is dropped because here it is the inner edge from i to e, while the
                // hull edge leaving i is already recorded.
                legalizar(t + 2);
                m_trianguloCasco[q] = t;
                m_prox[e] = e;
                e = q;
                q = m_ant[e];
            }
        }
        // The old starting vertex may just have been buried, while e is certainly on the hull.
        // These lines splice i between e and m.
        m_inicioCasco = m_ant[i] = e;
        m_prox[e] = m_ant[m] = i;
        m_prox[i] = m;
        m_hash[chave] = i;
        // Storing e again makes its slot name a vertex still on the hull.
        m_hash[chaveHash(xy[2 * e], xy[2 * e + 1])] = e;
    }
    // Only corners hold point numbers; semiArestas holds positions in the arrays and needs no
    // mapping.
    for (int k = 0; k < m_nTriangulos; ++k)
        triangulos[k] = original[triangulos[k]];
    triangulos.resize(static_cast<size_t>(m_nTriangulos));
    semiArestas.resize(static_cast<size_t>(m_nTriangulos));
    m_xy = nullptr;
}

} // namespace Terreno
