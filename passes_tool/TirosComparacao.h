#pragma once
// "Comparar reto × desnível": straight passes in the best direction against controlled-gradient passes,
// plot by plot, as an HTML table in the dialog.

#include "passes_tool/TirosEstado.h"

namespace FerramentaTiros {

void compararDesnivel(const EstadoPtr& s);

} // namespace FerramentaTiros
