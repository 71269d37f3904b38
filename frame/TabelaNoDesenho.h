#pragma once
// The text height of a table that a tool places beside what it drew.

#include <QPointF>

#include <vector>

// The larger side of the box of `pontos` / 150 to the nearest 0.5 (halves away from zero), within
// [0.5, 50]; 2 when the box has no width.
double alturaDoTextoDaTabela(const std::vector<QPointF>& pontos);
