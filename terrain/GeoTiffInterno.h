#pragma once
// The GeoTIFF writer with its thread count open (not part of the library's interface).

#include "terrain/MdtMaquina.h"

namespace MdtMaquina {

// geoTiff with the strips compressed on up to `linhas` threads (0: one per core); the bytes do not
// depend on it.
QByteArray geoTiff(const Grade& g, int epsg, int linhas);

} // namespace MdtMaquina
