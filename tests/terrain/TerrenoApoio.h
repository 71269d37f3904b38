/*
 * Builds repeatable point sets and measures a finished triangulation by properties that hold
 * whichever valid diagonals were chosen. The summed triangle areas can be set against the area of
 * the convex hull, which they equal when the triangles fill it without gaps or overlaps. The
 * circumcircle check measures how far the mesh is from Delaunay, and the orientation value tells
 * how a triangle's corners are ordered. All of these work in plan: z plays no part in them.
 */
#pragma once
// Helpers of the terrain tests: point sets and checks of a triangulation's invariants.

#include "terrain/Terreno.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace TerrenoApoio {

inline std::vector<Terreno::Ponto3> aleatorios(int n, unsigned semente, double x0 = 500000.0,
                                               double y0 = 7400000.0, double lado = 1000.0)
{
    std::mt19937 g(semente);
    std::uniform_real_distribution<double> u(0.0, lado);
    std::vector<Terreno::Ponto3> p(static_cast<size_t>(n));
    for (auto& q : p) {
        q.x = x0 + u(g);
        q.y = y0 + u(g);
        q.z = 600.0 + 0.01 * (q.x - x0) + 0.02 * (q.y - y0);
    }
    return p;
}

// z = a + bx·(x − x0) + by·(y − y0) over the points.
inline void plano(std::vector<Terreno::Ponto3>* p, double a, double bx, double by, double x0, double y0)
{
    for (auto& q : *p)
        q.z = a + bx * (q.x - x0) + by * (q.y - y0);
}

// Orientation value of the stored order: positive means clockwise with north up.
inline double volta(const Terreno::Ponto3& a, const Terreno::Ponto3& b, const Terreno::Ponto3& c)
{
    // For example (0,0), (0,1), (1,0), north and then back to the east, gives 1·1 - 0 = 1, so
    // clockwise is positive.
    return (b.y - a.y) * (c.x - b.x) - (b.x - a.x) * (c.y - b.y);
}

inline double areaTriangulo(const Terreno::Ponto3& a, const Terreno::Ponto3& b, const Terreno::Ponto3& c)
{
    return 0.5 * std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

// Area of the convex hull (monotone chain), coordinates relative to the first point.
inline double areaCasco(const std::vector<Terreno::Ponto3>& pts)
{
    if (pts.size() < 3)
        return 0.0;
    // Subtracting the first point keeps the products small; with full UTM coordinates their
    // differences would lose digits.
    std::vector<std::pair<double, double>> p;
    for (const auto& q : pts)
        p.push_back({q.x - pts[0].x, q.y - pts[0].y});
    std::sort(p.begin(), p.end());
    auto cruz = [](const std::pair<double, double>& o, const std::pair<double, double>& a,
                   const std::pair<double, double>& b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::vector<std::pair<double, double>> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        // Popping on zero as well removes collinear and repeated points from the hull.
        while (k >= 2 && cruz(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // The bound t keeps the second pass from popping points of the first chain.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cruz(h[k - 2], h[k - 1], p[i - 1]) <= 0)
            --k;
        h[k++] = p[i - 1];
    }
    // The second pass ends on the starting point again, so the last entry is dropped.
    h.resize(k - 1);
    double a = 0;
    for (size_t i = 0; i < h.size(); ++i) {
        const auto& u = h[i];
        const auto& v = h[(i + 1) % h.size()];
        a += u.first * v.second - v.first * u.second;
    }
    return std::abs(a) * 0.5;
}

inline double somaAreas(const Terreno::Mdt& m)
{
    double s = 0;
    for (size_t t = 0; t < m.triangulos.size(); t += 3)
        s += areaTriangulo(m.pontos[m.triangulos[t]], m.pontos[m.triangulos[t + 1]], m.pontos[m.triangulos[t + 2]]);
    return s;
}

// Largest relative intrusion of any point into a triangle's circumcircle (0 when Delaunay).
inline double piorIntrusao(const Terreno::Mdt& m)
{
    const auto& p = m.pontos;
    double pior = 0;
    for (size_t t = 0; t < m.triangulos.size(); t += 3) {
        const int ia = m.triangulos[t], ib = m.triangulos[t + 1], ic = m.triangulos[t + 2];
        const double ax = p[ia].x - p[0].x, ay = p[ia].y - p[0].y;
        const double bx = p[ib].x - p[0].x - ax, by = p[ib].y - p[0].y - ay;
        const double cx = p[ic].x - p[0].x - ax, cy = p[ic].y - p[0].y - ay;
        // Four times the signed area; zero means a flat triangle, which has no circumcircle.
        const double d = 2 * (bx * cy - by * cx);
        if (d == 0)
            continue;
        // Circumcentre relative to corner a, so its length is also the radius.
        const double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
        const double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
        const double r = std::hypot(ux, uy);
        for (size_t i = 0; i < p.size(); ++i) {
            if (static_cast<int>(i) == ia || static_cast<int>(i) == ib || static_cast<int>(i) == ic)
                continue;
            const double dist = std::hypot(p[i].x - p[0].x - ax - ux, p[i].y - p[0].y - ay - uy);
            // With r = 10, a point 9 from the centre gives 0.1; points outside give negative
            // values and leave the result alone.
            pior = std::max(pior, (r - dist) / r);
        }
    }
    return pior;
}

} // namespace TerrenoApoio
