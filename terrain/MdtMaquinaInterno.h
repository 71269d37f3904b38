#pragma once
// The raster functions that run on several threads, with their thread count open (not part of the
// library's interface).

#include "terrain/MdtMaquina.h"

namespace MdtMaquina {

// amostrar with the blocks filled on up to `linhas` threads (0: one per core); the grid does not
// depend on it.
Grade amostrar(const Terreno::Mdt& mdt, const std::vector<std::vector<QPointF>>& contornos, double pixel,
               int linhas);

// geoTiff with the strips compressed on up to `linhas` threads (0: one per core); the bytes do not
// depend on it.
QByteArray geoTiff(const Grade& g, int epsg, int linhas);

} // namespace MdtMaquina
