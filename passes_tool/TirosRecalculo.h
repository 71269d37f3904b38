#pragma once
// The passes dialog's recompute: every field read, the plots assembled, each plot planned in the chosen
// mode, planting lines added, the table and summary refreshed.

#include "passes_tool/TirosEstado.h"

#include "terrain/Terreno.h"

namespace FerramentaTiros {

// The application's wait cursor for as long as the guard lives.
class CursorDeEspera {
public:
    CursorDeEspera();
    ~CursorDeEspera();
    CursorDeEspera(const CursorDeEspera&) = delete;
    CursorDeEspera& operator=(const CursorDeEspera&) = delete;
};

// The whole recompute (no drawing-lifetime check: the handlers that call it check first).
void recalcular(const EstadoPtr& s);
// Handler of the direction-line layer: recomputes only in the predefined-lines mode.
void recalcularSeLinhasDaCamada(const EstadoPtr& s);
// Recomputes when the plots layer's closed polylines or its stored working boundaries differ from those
// the last recompute read, so that drawing, placing the table and comparing never use passes of an
// outline or a boundary that no longer exists.
void recalcularSeContornosMudaram(const EstadoPtr& s);

// The drawing's elevation points (elevation not 0); `semGrade` leaves out the layer "GRADE DE ESTAQUEAMENTO".
std::vector<Terreno::Ponto3> pontosCotados(const KorvDesenho* d, bool semGrade);
// The drawing's elevation points (elevation not 0) as a terrain model; `semGrade` leaves out the layer
// "GRADE DE ESTAQUEAMENTO". Fewer than 3 points give a model without triangles.
Terreno::Mdt mdtDoDesenho(const KorvDesenho* d, bool semGrade);

} // namespace FerramentaTiros
