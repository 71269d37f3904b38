// Placeholder bodies, replaced Part by Part.
#include "passes/Desnivel.h"
#include "passes/LimiteTrabalho.h"
#include "passes/Plantio.h"
#include "passes/Tiros.h"



namespace Desnivel {
// Takes no notice of its terrain or ring and returns an empty line, so callers see a base line
// without vertices.
std::vector<QPointF> linhaBaseAutomatica(const Terreno::Mdt&, const std::vector<QPointF>&) { return {}; }
std::vector<std::vector<QPointF>> passadasParalelas(const QPainterPath&, const std::vector<QPointF>&, double, double, QString*) { return {}; }
std::vector<std::vector<QPointF>> passadasParalelas(const QPainterPath&, const std::vector<QPointF>&, double) { return {}; }
// Hands back a copy of the line it is given, whatever number comes with it: the vertices and their
// order stay the same, and an empty line stays empty.
std::vector<QPointF> reamostrar(const std::vector<QPointF>& l, double) { return l; }
double comprimento(const std::vector<QPointF>&) { return 0; }
Resultado comparar(const Terreno::Mdt&, const std::vector<QPointF>&, const std::vector<std::vector<QPointF>>&, const std::vector<QPointF>&, const Parametros&) { return {}; }
int contarArremates(const std::vector<std::vector<QPointF>>&, double) { return 0; }
// Either output pointer may be null and is then skipped; one that is given receives 0, so the
// caller does not go on to read an uninitialised variable.
void desnivelDasLinhas(const Terreno::Mdt&, const std::vector<std::vector<QPointF>>&, double* m, double* x) { if (m) *m = 0; if (x) *x = 0; }
} // namespace Desnivel

namespace Plantio {
QPainterPath areaPlantavel(const std::vector<QPointF>&, const std::vector<std::vector<QPointF>>&) { return {}; }
std::vector<std::vector<QPointF>> linhasParalelas(const QPainterPath&, double, bool, double, double*, QString*) { return {}; }
std::vector<std::vector<QPointF>> linhasEmNivel(const Terreno::Mdt&, const std::vector<QPointF>&, const QPainterPath&, double) { return {}; }
double comprimento(const std::vector<std::vector<QPointF>>&) { return 0; }
// The false result leaves both output numbers as the caller had them, so they hold nothing read
// from the text.
bool lerEspacamento(const QString&, double*, double*) { return false; }
QString formatarEspacamento(double, double) { return {}; }
std::vector<Insumo> insumosPadrao() { return {}; }
double totalDoInsumo(const Insumo&, double, double) { return 0; }
QString unidadeDoTotal(const Insumo&) { return {}; }
// Returns false without touching the message argument or writing a file.
bool escreverXlsx(const QString&, const std::vector<LinhaPlano>&, const std::vector<Insumo>&, double, QString*) { return false; }
} // namespace Plantio
