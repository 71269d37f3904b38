#include "terrain/Terreno.h"

namespace Terreno {

Mdt gerarMdt(const std::vector<Ponto3>&, const OpcoesMdt&) { return Mdt(); }
bool cotaEm(const Mdt&, const QPointF&, double*) { return false; }
std::vector<Curva> gerarCurvas(const Mdt&, const OpcoesCurvas&) { return {}; }
std::vector<Rotulo> rotularCurvas(const std::vector<Curva>&, double, int) { return {}; }
QString formatarCota(double, int) { return QString(); }
int decimaisDosRotulos(double, int) { return 0; }
std::vector<TrechoLinha> cortarLinha(const Mdt&, const QPointF&, const QPointF&) { return {}; }
std::vector<std::vector<QPointF>> emendarTrechos(const std::vector<TrechoLinha>&, double) { return {}; }

} // namespace Terreno
