#include "plots/UsageTable.h"

namespace UsageTable {

double uncoveredArea(const std::vector<std::vector<QPointF>>&, const std::vector<std::vector<QPointF>>&) { return 0; }

} // namespace UsageTable
