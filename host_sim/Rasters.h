#pragma once
// Rasters the host serves: read from a file (an image with a world file, or a plain GeoTIFF) and sampled
// over an area in any UTM-south zone or geographic SIRGAS 2000.

#include "host_sim/SimHost.h"

namespace HostSim {

// An image Qt reads with its world file (.pgw, .jgw, .tfw, .wld or the suffix + "w"), or a GeoTIFF:
// uncompressed strips read here, any other layout through GDAL, which reads only the bands listed in
// `bandas` (every band when null; the others stay empty). `epsgPadrao` is the system when the file
// names none.
bool lerRasterDeArquivo(const QString& caminho, int epsgPadrao, RasterMemoria* r, QString* erro,
                        const std::vector<int>* bandas = nullptr);
// Checks bands and sizes; false with a message when inconsistent.
bool rasterConsistente(const RasterMemoria& r, QString* erro);
// Samples `amostras` cell centres of `area` (in `epsg`), rows from the top; one array per band.
bool amostrarRaster(const RasterMemoria& r, int epsg, const QRectF& area, const QSize& amostras,
                    const std::vector<int>& bandas, std::vector<std::vector<float>>* valores, QString* erro);

} // namespace HostSim
