#pragma once
// Helpers shared by the earthworks sources (not part of the library's interface).

#include "spatial/Espacial.h"

#include <QPointF>
#include <QPolygonF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace Terraplenagem::Interno {

// The outline as the earthworks read it: a last point equal to the first is dropped.
inline QPolygonF poligono(const std::vector<QPointF>& pontos)
{
    QPolygonF p;
    p.reserve(static_cast<int>(pontos.size()));
    for (const QPointF& q : pontos)
        p << q;
    if (p.size() >= 2 && p.first() == p.last())
        p.removeLast();
    return p;
}

// False with the platform's reason when the outline (3 points or more) has a coordinate that is not a
// number or crosses itself.
bool contornoAceito(const QPolygonF& p, QString* erro);

// Absolute shoelace area.
inline double area(const QPolygonF& p)
{
    double s = 0.0;
    const int n = p.size();
    for (int i = 0; i < n; ++i) {
        const QPointF& a = p[i];
        const QPointF& b = p[(i + 1) % n];
        s += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(s) / 2.0;
}

// Even-odd test, edges P[k-1] -> P[k mod n].
inline bool dentro(const QPolygonF& p, const QPointF& m)
{
    bool in = false;
    const int n = p.size();
    for (int k = 1; k <= n; ++k) {
        const QPointF& a = p[k - 1];
        const QPointF& b = p[k % n];
        if ((a.y() > m.y()) != (b.y() > m.y())
            && m.x() < (b.x() - a.x()) * (m.y() - a.y()) / (b.y() - a.y()) + a.x())
            in = !in;
    }
    return in;
}

// The abscissas at which the row y crosses the edges, with the same predicate and arithmetic as dentro,
// sorted: a point (x, y) lies inside exactly when an odd number of them exceed x.
inline void cruzamentos(const QPolygonF& p, double y, std::vector<double>& xs)
{
    xs.clear();
    const int n = p.size();
    for (int k = 1; k <= n; ++k) {
        const QPointF& a = p[k - 1];
        const QPointF& b = p[k % n];
        if ((a.y() > y) != (b.y() > y))
            xs.push_back((b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()) + a.x());
    }
    std::sort(xs.begin(), xs.end());
}

// The nearest point of an outline's boundary (edges P[k-1] -> P[k mod n], k = 1 .. n, a zero-length edge
// giving its start) to a point; of equally near edges the first wins, as in a scan of every edge in order.
class Borda {
public:
    explicit Borda(const QPolygonF& p);
    // The nearest boundary point q to m and its distance d, when within `alcance`. `dica` is an edge
    // (0: none), the one found for a point nearby: its distance bounds the search; it becomes the edge found.
    bool maisProximo(const QPointF& m, double alcance, int* dica, QPointF* q, double* d) const;
    // The same by a scan of every edge.
    bool maisProximoPorTodas(const QPointF& m, double alcance, QPointF* q, double* d) const;

private:
    // Distance from m to edge k and its nearest point.
    double distancia(int k, const QPointF& m, QPointF* r) const;

    QPolygonF m_p;
    Espacial::GradeBaldes m_grade;
};

// Points kept one by one, each answering whether an earlier one lies closer than a distance of at most
// `raio`: a hash of square cells of side raio, so a query looks at the 3 x 3 cells around it.
class Vizinhanca {
public:
    explicit Vizinhanca(double raio)
        : m_raio(raio > 0 ? raio : 1.0)
    {
    }
    // Whether a kept point lies closer than d (d <= raio) to p.
    bool temPerto(const QPointF& p, double d) const
    {
        const long long cx = celula(p.x()), cy = celula(p.y());
        for (long long i = cx - 1; i <= cx + 1; ++i)
            for (long long j = cy - 1; j <= cy + 1; ++j) {
                const auto it = m_celulas.find(chave(i, j));
                if (it == m_celulas.end())
                    continue;
                for (const QPointF& q : it->second)
                    if (std::hypot(q.x() - p.x(), q.y() - p.y()) < d)
                        return true;
            }
        return false;
    }
    void guardar(const QPointF& p) { m_celulas[chave(celula(p.x()), celula(p.y()))].push_back(p); }

private:
    long long celula(double v) const { return static_cast<long long>(std::floor(v / m_raio)); }
    static long long chave(long long i, long long j) { return i * 73856093LL ^ j * 19349663LL; }
    double m_raio;
    // Distinct cells may share a key: the distance test keeps the answer exact.
    std::unordered_map<long long, std::vector<QPointF>> m_celulas;
};

} // namespace Terraplenagem::Interno
