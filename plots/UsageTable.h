#pragma once
// Area of a set of polygons not covered by a second set, by a scan in horizontal slabs.

#include <QPointF>

#include <vector>

namespace UsageTable {

// Area of the union of `regioes` less its part covered by the union of `coberturas` (even-odd per ring).
// Rings must repeat their first point at the end for their closing side to count. No region gives 0.
double uncoveredArea(const std::vector<std::vector<QPointF>>& regioes,
                     const std::vector<std::vector<QPointF>>& coberturas);

} // namespace UsageTable
