/*
 * Derives a table's text height from the extent of the drawn points.
 */
#include "frame/TabelaNoDesenho.h"

#include <algorithm>
#include <cmath>

double alturaDoTextoDaTabela(const std::vector<QPointF>& pontos)
{
    if (pontos.empty())
        return 2.0;
    double x0 = pontos[0].x(), x1 = x0, y0 = pontos[0].y(), y1 = y0;
    for (const QPointF& p : pontos) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    // The negated test also catches a NaN width.
    if (!(x1 - x0 > 0))
        return 2.0;
    // Doubling before rounding and halving after gives steps of 0.5: a side of 400 gives
    // round(5.33) = 5, so 2.5.
    const double n = std::round(2 * std::max(x1 - x0, y1 - y0) / 150.0);
    return std::clamp(n * 0.5, 0.5, 50.0);
}
