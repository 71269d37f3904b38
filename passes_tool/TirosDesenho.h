#pragma once
// "Desenhar tiros e cabeceira": the settings stored, the six result layers replaced, one undoable batch.

#include "passes_tool/TirosEstado.h"

namespace FerramentaTiros {

// Result layers of the passes tool, in the order in which they are removed.
QStringList camadasDeResultado();

void desenharTiros(const EstadoPtr& s);

} // namespace FerramentaTiros
