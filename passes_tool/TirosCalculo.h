#pragma once
// Arithmetic of the passes dialog that needs no host: direction lines, angles and bearings.

#include <QPointF>

#include <vector>

namespace FerramentaTiros {

// Direction of the line from a to b in degrees counter-clockwise from east, folded into [0, 180).
double anguloDaReta(const QPointF& a, const QPointF& b);
// Difference between two pass directions in degrees, in [0, 90]: 179.97 and 0 differ by 0.03.
double diferencaDeRumo(double a, double b);
// A direction as the angle field shows it, one decimal in [0, 180): 179.97 shows as 0.
double anguloDoCampo(double a);
// The engine's direction shown as a bearing: degrees clockwise from north, folded into [0, 180).
double azimute(double direcao);
// Whether two point lists are the same bit for bit (QPointF's == is fuzzy): exact cache keys.
bool mesmosPontos(const std::vector<QPointF>& a, const std::vector<QPointF>& b);
// Index of the line with the greatest length inside the ring (segments whose midpoint lies inside,
// odd-even rule; a later line wins only when strictly longer); -1 when no line has length inside.
int linhaDoTalhao(const std::vector<QPointF>& anel, const std::vector<std::vector<QPointF>>& linhas);
// Whether a line is straight: no point farther from its chord's line than chord × 0.005 (at least 1 m).
bool linhaEhReta(const std::vector<QPointF>& linha);

} // namespace FerramentaTiros
