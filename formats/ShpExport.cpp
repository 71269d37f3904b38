#include "formats/ShpExport.h"

namespace ShpExport {

QPointF utmSouthToLonLat(const QPointF& p, int) { return p; }
QString prjText(bool, int) { return {}; }
bool writeZip(const QString&, const std::vector<std::vector<QPointF>>&, const QString&, bool, int, Result*,
              QString*)
{
    return false;
}
bool writeLinesZip(const QString&, const std::vector<std::vector<QPointF>>&, const QString&, bool, int, int*,
                   QString*)
{
    return false;
}
OdsWriter::ZipEntries build(const std::vector<std::vector<QPointF>>&, const QString&, bool, int, Result*)
{
    return {};
}
Result check(const std::vector<std::vector<QPointF>>&) { return {}; }
int countLines(const std::vector<std::vector<QPointF>>&) { return 0; }
std::vector<std::vector<QPointF>> linhasLimpas(const std::vector<std::vector<QPointF>>& lines) { return lines; }
OdsWriter::ZipEntries writeShapes(const std::vector<std::vector<QPointF>>&, int, const QString&, bool, int)
{
    return {};
}

} // namespace ShpExport
