#pragma once
// Pieces of the terrain source shared between its files (not part of the library's interface).

#include "terrain/Terreno.h"

#include <QPointF>

#include <vector>

namespace Terreno {

// The model's index, built first when missing or when the point or triangle count changed.
const IndiceMdt& indiceDe(const Mdt& mdt);

// Chaikin corner cutting; a closed line comes back with its first point repeated at the end.
std::vector<QPointF> chaikin(const std::vector<QPointF>& pontos, bool fechada, int passadas);

} // namespace Terreno
