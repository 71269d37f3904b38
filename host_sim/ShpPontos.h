#pragma once
// The points of a shapefile as the host imports them: Point, PointZ and PointM records.

#include "host_sdk/KorvTipos.h"

#include <QString>
#include <vector>

namespace HostSim {

// Reads the .shp (and, when `campoCota` is given, its .dbf). The elevation is that numeric field, else the
// shape's Z (0 for Point and PointM). Points are named after their record number. False with a message
// on a malformed file, a shape type other than points, or a missing field.
bool lerPontosShp(const QString& caminhoShp, const QString& campoCota, std::vector<KorvPonto>* pontos,
                  QString* erro);

} // namespace HostSim
