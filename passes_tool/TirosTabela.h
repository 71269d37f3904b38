#pragma once
// What the passes dialog shows after a recompute (manoeuvre line, planting spacing, table, summary) and
// the passes table placed in the drawing.

#include "passes_tool/TirosEstado.h"

namespace FerramentaTiros {

// "Manobra: <b>…</b>" with why the automatic type was chosen.
void mostrarManobraInfo(Estado& s, const Tiros::Parametros& p);
// Enables the planting-lines count and shows the spacing of the planting lines.
void mostrarEspacamentoPlantio(Estado& s);
// Empty table and the request for a working width.
void mostrarSemLargura(Estado& s);
// One row per plot and the summary, with the warnings for the plots the mode did not reach and for the
// plots whose plan the engine refused.
void mostrarTabelaEResumo(Estado& s, const QStringList& semLinha);

// Direction cell of a plan: "curvas" for given passes, else the bearing with the degree sign.
QString textoDirecao(const Estado& s, double direcao);

// "Inserir tabela": closes the dialog and hands the table of all plots to the host to place.
void inserirTabelaTiros(const EstadoPtr& s);

} // namespace FerramentaTiros
