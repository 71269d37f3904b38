#pragma once
// Shapes of the pass engine tests: rectangles, rings at UTM magnitudes, GPS-like noisy outlines, and
// Qt's own path operations as the oracle of the region steps.

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPointF>
#include <QPolygonF>

#include <cmath>
#include <random>
#include <vector>

namespace PassesApoio {

using Anel = std::vector<QPointF>;

inline Anel retangulo(double x0, double y0, double w, double h)
{
    return {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}, {x0, y0}};
}

// A closed star-like outline around (cx, cy): n vertices, radius r with relative noise.
inline Anel ruidoso(unsigned semente, int n, double cx, double cy, double r, double ruido = 0.15)
{
    std::mt19937 g(semente);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Anel a;
    const double f1 = u(g) * 0.2, f2 = u(g) * 0.15;
    for (int k = 0; k < n; ++k) {
        const double t = 2 * M_PI * k / n;
        const double rr = r * (1 + f1 * std::cos(2 * t) + f2 * std::sin(3 * t) + ruido * 0.02 * u(g));
        a.push_back({cx + rr * std::cos(t), cy + 0.8 * rr * std::sin(t)});
    }
    a.push_back(a.front());
    return a;
}

// A receiver-logged outline of about `ha` hectares around the centre: an irregular oval with the
// receiver's noise (normal, ruidoM metres) on every vertex, n vertices, closed.
inline Anel contorno(unsigned semente, int n, QPointF centro, double ha = 100, double ruidoM = 0.05)
{
    std::mt19937 g(semente);
    std::normal_distribution<double> ruido(0.0, ruidoM);
    std::uniform_real_distribution<double> u(-1, 1);
    const double f1 = 0.12 * u(g), f2 = 0.08 * u(g), f3 = 0.05 * u(g);
    const double r = std::sqrt(ha * 10000 / (M_PI * 0.8));
    Anel a;
    for (int k = 0; k < n; ++k) {
        const double t = 2 * M_PI * k / n;
        const double rr = r * (1 + f1 * std::cos(2 * t + 0.3) + f2 * std::sin(3 * t) + f3 * std::cos(5 * t));
        a.emplace_back(centro.x() + rr * std::cos(t) + ruido(g), centro.y() + 0.8 * rr * std::sin(t) + ruido(g));
    }
    a.push_back(a.front());
    return a;
}

inline QPainterPath caminho(const Anel& a)
{
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>(a.begin(), a.end())));
    p.closeSubpath();
    p.setFillRule(Qt::OddEvenFill);
    return p;
}

// The region shrunk (d > 0) or grown (d < 0) by Qt's band stroke, as the region steps describe it.
inline QPainterPath deslocarQt(const QPainterPath& path, double d)
{
    const QPointF c = path.boundingRect().center();
    const QPainterPath t = path.translated(-c);
    QPainterPathStroker s;
    s.setWidth(2 * std::abs(d));
    s.setJoinStyle(Qt::MiterJoin);
    s.setMiterLimit(4);
    s.setCapStyle(Qt::FlatCap);
    const QPainterPath faixa = s.createStroke(t).simplified();
    return (d > 0 ? t.subtracted(faixa) : t.united(faixa)).simplified().translated(c);
}

inline double dist(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

} // namespace PassesApoio
