#pragma once
// GeoTIFF files read through GDAL: what the plain reader of Rasters.cpp does not handle (compressed,
// tiled, other sample types, masks), as a drone or satellite image comes.

#include "host_sim/Rasters.h"

#include <vector>

namespace HostSim {

// Reads the GeoTIFF's size, georeference (north-up only), system (its EPSG, else `epsgPadrao`) and band
// count; `bandas` lists the bands (from 1) whose values are read, every band when null. The others stay
// empty arrays. No-data values and masked pixels become NaN. Bands are the colour bands: an alpha band
// is the mask of the others, not counted nor numbered.
bool lerGeoTiffGdal(const QString& caminho, int epsgPadrao, const std::vector<int>* bandas, RasterMemoria* r,
                    QString* erro);

// Blocks of the GeoTIFF's bands read on demand (no-data and masked pixels NaN); empty with a message
// when the file does not open.
LerBloco leitorGdal(const QString& caminho, QString* erro);

} // namespace HostSim
