// Placeholder bodies, replaced Part by Part.
#include "passes/Desnivel.h"
#include "passes/LimiteTrabalho.h"
#include "passes/Plantio.h"
#include "passes/Tiros.h"

namespace Tiros {
QString avisoEspacamento() { return QStringLiteral("espaçamento pequeno demais"); }
Resultado calcular(const std::vector<QPointF>&, const Parametros&) { return {}; }
QPainterPath areaInterna(const std::vector<QPointF>&, double) { return {}; }
double area(const QPainterPath&) { return 0; }
std::vector<std::vector<QPointF>> passadas(const QPainterPath&, double, double, QString*) { return {}; }
std::vector<std::vector<QPointF>> passadas(const QPainterPath&, double, double, const QPointF&, double, QString*) { return {}; }
std::vector<std::vector<QPointF>> passadasFase(const QPainterPath&, double, double, const QPointF*, double, QString*) { return {}; }
double melhorDirecao(const QPainterPath&, double) { return 0; }
bool ladoParalelo(const QPainterPath&, double, QPointF*) { return false; }
double comprimento(const std::vector<QPointF>&) { return 0; }
int manobraEfetiva(const Parametros&, int* linhas) { if (linhas) *linhas = 0; return 1; }
QString nomeManobra(int, int) { return QStringLiteral("U"); }
std::vector<QPointF> percursoContinuo(const std::vector<QPointF>&, const std::vector<std::vector<QPointF>>&, double, int, int, double, int, const QPointF*) { return {}; }
std::vector<QPointF> percursoCurvas(const std::vector<QPointF>&, const std::vector<std::vector<QPointF>>&, double, int, const QPointF*) { return {}; }
void voltasDaCabeceira(std::vector<QPointF>&, const std::vector<QPointF>&, double, int) {}
Resultado finalizar(Resultado& r, const Parametros&) { return r; }
Resultado calcularNoLimite(const QPainterPath&, double, const Parametros&, bool) { return {}; }
Resultado calcularComPassadas(const std::vector<QPointF>&, const Parametros&, const std::vector<std::vector<QPointF>>&) { return {}; }
Resultado calcularComPassadasNoLimite(const QPainterPath&, double, const Parametros&, bool, const std::vector<std::vector<QPointF>>&) { return {}; }
QPainterPath areaDosTiros(const QPainterPath& l, const Parametros&, bool) { return l; }
Resultado baseNoLimite(const QPainterPath&, double, const Parametros&, bool, QPainterPath*, std::vector<QPointF>*) { return {}; }
} // namespace Tiros

namespace LimiteTrabalho {
QPainterPath deslocar(const QPainterPath& p, double) { return p; }
std::vector<std::vector<QPointF>> aneis(const QPainterPath&) { return {}; }
std::vector<QPointF> anelExterno(const QPainterPath&) { return {}; }
std::vector<std::vector<QPointF>> linhasDeCabeceira(const QPainterPath&, double, int, bool) { return {}; }
std::vector<QPointF> anelAberto(const std::vector<QPointF>& a) { return a; }
std::vector<Lado> ladosAutomaticos(const std::vector<QPointF>&, double) { return {}; }
bool dividir(std::vector<Lado>&, int, int) { return false; }
bool juntarComSeguinte(std::vector<Lado>&, int) { return false; }
bool alteraLimite(const std::vector<Lado>&, const std::vector<Recorte>&) { return false; }
int verticeMaisPerto(const std::vector<QPointF>&, const QPointF&) { return -1; }
int ladoMaisPerto(const std::vector<QPointF>&, const std::vector<Lado>&, const QPointF&) { return -1; }
std::vector<QPointF> pontosDoLado(const std::vector<QPointF>&, const Lado&) { return {}; }
double comprimentoDoLado(const std::vector<QPointF>&, const Lado&) { return 0; }
QPainterPath limite(const std::vector<QPointF>&, const std::vector<Lado>&, const std::vector<Recorte>&) { return {}; }
QPainterPath deslocarRedondo(const QPainterPath& p, double) { return p; }
QPainterPath arredondarCanto(const QPainterPath& p, const QPointF&, double, double) { return p; }
} // namespace LimiteTrabalho

namespace Desnivel {
std::vector<QPointF> linhaBaseAutomatica(const Terreno::Mdt&, const std::vector<QPointF>&) { return {}; }
std::vector<std::vector<QPointF>> passadasParalelas(const QPainterPath&, const std::vector<QPointF>&, double, double, QString*) { return {}; }
std::vector<std::vector<QPointF>> passadasParalelas(const QPainterPath&, const std::vector<QPointF>&, double) { return {}; }
std::vector<QPointF> reamostrar(const std::vector<QPointF>& l, double) { return l; }
double comprimento(const std::vector<QPointF>&) { return 0; }
Resultado comparar(const Terreno::Mdt&, const std::vector<QPointF>&, const std::vector<std::vector<QPointF>>&, const std::vector<QPointF>&, const Parametros&) { return {}; }
int contarArremates(const std::vector<std::vector<QPointF>>&, double) { return 0; }
void desnivelDasLinhas(const Terreno::Mdt&, const std::vector<std::vector<QPointF>>&, double* m, double* x) { if (m) *m = 0; if (x) *x = 0; }
} // namespace Desnivel

namespace Plantio {
QPainterPath areaPlantavel(const std::vector<QPointF>&, const std::vector<std::vector<QPointF>>&) { return {}; }
std::vector<std::vector<QPointF>> linhasParalelas(const QPainterPath&, double, bool, double, double*, QString*) { return {}; }
std::vector<std::vector<QPointF>> linhasEmNivel(const Terreno::Mdt&, const std::vector<QPointF>&, const QPainterPath&, double) { return {}; }
double comprimento(const std::vector<std::vector<QPointF>>&) { return 0; }
bool lerEspacamento(const QString&, double*, double*) { return false; }
QString formatarEspacamento(double, double) { return {}; }
std::vector<Insumo> insumosPadrao() { return {}; }
double totalDoInsumo(const Insumo&, double, double) { return 0; }
QString unidadeDoTotal(const Insumo&) { return {}; }
bool escreverXlsx(const QString&, const std::vector<LinhaPlano>&, const std::vector<Insumo>&, double, QString*) { return false; }
} // namespace Plantio
