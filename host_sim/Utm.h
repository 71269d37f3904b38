#pragma once
// UTM south on GRS 80 (SIRGAS 2000): Krüger's series to sixth order, accurate to well under a millimetre
// across a zone.

#include <QPointF>

namespace HostSim {

// Easting/northing (false northing 10 000 km) → longitude/latitude in degrees.
QPointF utmSulParaGeografico(const QPointF& xy, int fuso);
// Longitude/latitude in degrees → easting/northing in the zone (southern hemisphere convention).
QPointF geograficoParaUtmSul(const QPointF& lonLat, int fuso);

} // namespace HostSim
