#pragma once
// Pieces of the terrain source shared between its files (not part of the library's interface).

#include "terrain/Terreno.h"

#include <QPointF>

#include <vector>

namespace Terreno {

// The model's index, built first when missing or when the point or triangle count changed; threads
// that read one model may call it at once (one builds, the others wait for it).
const IndiceMdt& indiceDe(const Mdt& mdt);

// The elevations cotaEm gives at the points (xs[j], ys[i]) of a lattice whose coordinates ascend, into
// z[i * nx + j]; NaN where cotaEm finds none. Each triangle is tried once over the points it may hold.
void cotasNaGrade(const Mdt& mdt, const double* xs, int nx, const double* ys, int ny, double* z);

// Whether `consultas` lookups spread over `area` m² of the model are cheaper one by one than by
// cotasNaGrade, which visits every triangle of the area once: where the area holds more triangles
// than lookups.
bool umaAUmaCompensa(const IndiceMdt& ix, double area, double consultas);

// The triangle across each edge 3 * t + k (corner k to corner k + 1) of the model, -1 where no other
// triangle has the edge's two points, into vizinho[3 * t + k] (room for one entry per edge of the
// triangle list, each written). False when some edge is shared by more than two triangles: its
// entries are then -1.
bool vizinhosPorAresta(const Mdt& mdt, int* vizinho);

// Lowest and highest vertex elevation of a triangle.
struct FaixaZ {
    double zMin;
    double zMax;
};

// The elevation range of every triangle of the model, in model order.
std::vector<FaixaZ> faixasZ(const Mdt& mdt);

// gerarCurvas with the triangles' elevation ranges already at hand (callers that cut one model many
// times compute them once).
std::vector<Curva> gerarCurvas(const Mdt& mdt, const OpcoesCurvas& opcoes, const std::vector<FaixaZ>& faixas);

// Chaikin corner cutting; a closed line comes back with its first point repeated at the end.
std::vector<QPointF> chaikin(const std::vector<QPointF>& pontos, bool fechada, int passadas);

} // namespace Terreno
