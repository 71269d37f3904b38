#pragma once
// Rasters the host serves: read from a file (an image with a world file, or a plain GeoTIFF) and sampled
// over an area in any UTM-south zone or geographic SIRGAS 2000.

#include "host_sim/SimHost.h"

#include <functional>

namespace HostSim {

// Fills a block of one band's pixels: band from 1, w × h pixels from column c0 and row l0 of the
// north-up pixel grid, row by row, NaN at no data; false on a read failure.
using LerBloco = std::function<bool(int banda, int c0, int l0, int w, int h, float* destino)>;

// An image Qt reads with its world file (.pgw, .jgw, .tfw, .wld or the suffix + "w"), or a GeoTIFF:
// uncompressed strips read here, any other layout through GDAL, which reads only the bands listed in
// `bandas` (every band when null; the others stay empty). `epsgPadrao` is the system when the file
// names none.
bool lerRasterDeArquivo(const QString& caminho, int epsgPadrao, RasterMemoria* r, QString* erro,
                        const std::vector<int>* bandas = nullptr);
// Checks bands and sizes; false with a message when inconsistent.
bool rasterConsistente(const RasterMemoria& r, QString* erro);
// readRaster of a file: as lerRasterDeArquivo and amostrarRaster, except that a GeoTIFF read through
// GDAL is sampled straight from the file, block by block of the pixels under each row of samples, so
// that an image larger than memory is sampled too.
bool amostrarArquivo(const QString& caminho, int epsgPadrao, int epsg, const QRectF& area, const QSize& amostras,
                     const std::vector<int>& bandas, std::vector<std::vector<float>>* valores, QString* erro);
// Samples `amostras` cell centres of `area` (in `epsg`), rows from the top; one array per band.
bool amostrarRaster(const RasterMemoria& r, int epsg, const QRectF& area, const QSize& amostras,
                    const std::vector<int>& bandas, std::vector<std::vector<float>>* valores, QString* erro);

} // namespace HostSim
