/*
 * Computes pass directions, bearings and line measures from nothing but its arguments, with no
 * state and no order of calls. A pass line has no sense of travel, so opposite directions count as
 * one and angles wrap at 180 degrees instead of 360.
 */
#include "passes_tool/TirosCalculo.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace FerramentaTiros {

double anguloDaReta(const QPointF& a, const QPointF& b)
{
    const double g = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180.0 / M_PI;
    // Adding 360 lifts atan2's negative results before folding: -135 becomes 225, then 45.
    return std::fmod(g + 360.0, 180.0);
}

double diferencaDeRumo(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 180.0);
    return std::min(d, 180.0 - d);
}

double anguloDoCampo(double a)
{
    // Adding 180 between the two fmod calls brings negatives into range: -30 gives 150. Rounding
    // comes last and can reach 180.0 again, which the next line turns into 0.
    const double r = std::round(std::fmod(std::fmod(a, 180.0) + 180.0, 180.0) * 10) / 10;
    return r >= 180.0 ? 0.0 : r;
}

bool mesmosPontos(const std::vector<QPointF>& a, const std::vector<QPointF>& b)
{
    // An empty vector may have a null data(), which memcmp must not receive.
    return a.size() == b.size()
        && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(QPointF)) == 0);
}

double azimute(double direcao)
{
    return std::fmod(90.0 - direcao + 360.0, 180.0);
}

int linhaDoTalhao(const std::vector<QPointF>& anel, const std::vector<std::vector<QPointF>>& linhas)
{
    const QPolygonF poligono(QList<QPointF>(anel.begin(), anel.end()));
    const QRectF caixa = poligono.boundingRect();
    int melhor = -1;
    double maior = 0;
    for (size_t i = 0; i < linhas.size(); ++i) {
        const std::vector<QPointF>& l = linhas[i];
        double dentro = 0;
        for (size_t k = 1; k < l.size(); ++k) {
            const QPointF m = (l[k - 1] + l[k]) / 2;
            if (caixa.contains(m) && poligono.containsPoint(m, Qt::OddEvenFill))
                dentro += std::hypot(l[k].x() - l[k - 1].x(), l[k].y() - l[k - 1].y());
        }
        if (dentro > maior) {
            maior = dentro;
            melhor = int(i);
        }
    }
    return melhor;
}

bool linhaEhReta(const std::vector<QPointF>& linha)
{
    if (linha.size() < 2)
        return true;
    const QPointF a = linha.front(), d = linha.back() - a;
    const double corda = std::hypot(d.x(), d.y());
    double desvio = 0;
    if (corda > 0) {
        for (const QPointF& p : linha) {
            const QPointF v = p - a;
            desvio = std::max(desvio, std::abs(d.x() * v.y() - d.y() * v.x()) / corda);
        }
    }
    // A 1000 m chord tolerates 5 m; below 200 m the 1 m floor applies.
    return desvio <= std::max(corda * 0.005, 1.0);
}

} // namespace FerramentaTiros
