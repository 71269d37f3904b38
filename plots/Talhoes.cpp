#include "plots/Talhoes.h"

namespace Talhoes {

QString camadaRotulos() { return QStringLiteral("TALHÕES - RÓTULOS"); }
bool poliFechada(const std::vector<QPointF>&) { return false; }
bool textoEntraNaMontagem(const QString&, const QString&) { return true; }
bool camadaPodeTerTalhoes(const QString&) { return true; }
QStringList camadasDeTalhoes(const QStringList& c) { return c; }
int camadaPadrao(const QStringList& c, const QString&) { return c.isEmpty() ? -1 : 0; }
std::vector<QPointF> fecharAnel(const std::vector<QPointF>& p) { return p; }
std::vector<Talhao> montar(const std::vector<std::vector<QPointF>>&, const std::vector<Texto>&) { return {}; }
bool pareceNomeDeTalhao(const QString&) { return false; }
int indiceDoAnel(const std::vector<Talhao>&, const std::vector<QPointF>&, double) { return -1; }
double areaAnel(const std::vector<QPointF>&) { return 0; }
void calcularAreas(std::vector<Talhao>&, const std::vector<std::vector<QPointF>>&) {}
bool descontarPorPadrao(const QString&) { return false; }
QStringList usos() { return {}; }
QJsonObject paraJson(const std::vector<Talhao>&) { return {}; }
void aplicarJson(std::vector<Talhao>&, const QJsonObject&) {}
QColor corDaCultura(const QString&, int) { return {}; }
std::vector<LinhaResumo> resumoPorCultura(const std::vector<Talhao>&) { return {}; }
QString ha(double) { return {}; }
bool escreverXlsx(const QString&, const std::vector<Talhao>&, QString*) { return false; }
std::vector<std::vector<QPointF>> dividir(const std::vector<QPointF>&, const std::vector<QPointF>&, QString*) { return {}; }

} // namespace Talhoes
