#pragma once
// Outlines of the set cells of a cell mask over a regular grid (the part of the earthworks code that the
// slope patches share).

#include <QPointF>
#include <QRectF>

#include <vector>

namespace Terraplenagem {

// Closed outlines (last point = first) around the set cells of a mask of colunas x linhas entries, row 0
// the southernmost; grid edges at (area.x(), area.y()), square cells of side celula. Outer outlines run
// clockwise, holes counter-clockwise; cells touching at a corner share one outline.
std::vector<std::vector<QPointF>> contornoDeMascara(const std::vector<char>& mascara, int colunas, int linhas,
                                                    const QRectF& area, double celula);
// The tracer behind contornoDeMascara (same arguments, same result).
std::vector<std::vector<QPointF>> contornoMascaraImpl(const std::vector<char>& mascara, int colunas, int linhas,
                                                      const QRectF& area, double celula);

} // namespace Terraplenagem
