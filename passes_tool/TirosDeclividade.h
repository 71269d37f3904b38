#pragma once
// The slope check of the passes dialog: the plots of the chosen layer against the slope limit of the
// machine chosen in the mechanization tool, as one coloured line.

#include "passes_tool/TirosEstado.h"

namespace FerramentaTiros {

void conferirDeclividade(const EstadoPtr& s);

} // namespace FerramentaTiros
