#include "sampling/Amostragem.h"

#include <cmath>
#include <limits>

namespace Amostragem {

std::vector<Amostra> gerarGrade(const std::vector<Talhoes::Talhao>&, double) { return {}; }
QString csvParaCampo(const std::vector<Amostra>&) { return {}; }
QString gpx(const std::vector<Amostra>&, const std::vector<QPointF>&) { return {}; }
QString kml(const std::vector<Amostra>&, const std::vector<QPointF>&) { return {}; }
std::vector<Amostra> associarTalhoes(std::vector<Amostra> amostras, const std::vector<Talhoes::Talhao>&)
{
    return amostras;
}
Laudo lerLaudoCsv(const QString&) { return {}; }
int coluna(const QStringList&, const QString&) { return -1; }
QString decodificarTexto(const QByteArray& bytes) { return QString::fromUtf8(bytes); }
Mapa gerarMapa(const std::vector<Talhoes::Talhao>&, const std::vector<std::pair<QPointF, double>>&, double, int,
               bool)
{
    return {};
}
QImage legenda(const Mapa&, const QString&, int, const QStringList&) { return {}; }
double necessidadeCalagem(double, double, double, double) { return std::numeric_limits<double>::quiet_NaN(); }
double idw(const std::vector<std::pair<QPointF, double>>&, const QPointF&, double)
{
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace Amostragem
