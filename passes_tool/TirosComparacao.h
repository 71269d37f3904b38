#pragma once
// "Comparar reto × desnível": straight passes in the best direction against controlled-gradient passes,
// plot by plot, as an HTML table in the dialog.

#include "passes_tool/TirosEstado.h"

#include <QLocale>

namespace FerramentaTiros {

void compararDesnivel(const EstadoPtr& s);
// The total line over the plots that have both alternatives; empty unless both totals are above 0.
QString totalDaComparacao(const QLocale& locale, int totalReto, int totalDesnivel);

} // namespace FerramentaTiros
