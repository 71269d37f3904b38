#pragma once
// The working-boundary editor of the passes dialog: one plot's sides (manoeuvre, band, corner, radius)
// and cut-outs, the picks that find a side, split a side and add a cut-out, and the side highlight.

#include "passes_tool/TirosEstado.h"

namespace FerramentaTiros {

// Rebuilds both tables for the plot chosen in limTalhao.
void atualizarEditor(const EstadoPtr& s);
// Refills limTalhao with the current plots (sorted), keeping the chosen one, then rebuilds.
void listarTalhoesDoEditor(const EstadoPtr& s);
// Highlights the selected side, or the whole chosen plot.
void destacarLado(const EstadoPtr& s);

void clicarLado(const EstadoPtr& s);
void dividirLado(const EstadoPtr& s);
void juntarLado(const EstadoPtr& s);
void adicionarRecorte(const EstadoPtr& s);
void removerRecorte(const EstadoPtr& s);

} // namespace FerramentaTiros
