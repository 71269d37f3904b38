#pragma once
// Controlled-gradient passes: the automatic base line, passes parallel to a base line, and the
// comparison of straight with parallel passes.

#include "terrain/Terreno.h"

#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <vector>

namespace Desnivel {

struct Parametros {
    double largura = 0;
    int voltas = 0;
    double fracaoArremate = 0;
};

struct Alternativa {
    std::vector<std::vector<QPointF>> linhas;
    int manobras = 0;
    int arremates = 0;
    double comprimento = 0;
    double angulo = 0;
    double desnivelMedio = 0;  // %
    double desnivelMaximo = 0; // %
};

struct Resultado {
    double area = 0; // ha
    Alternativa reta;
    Alternativa paralela;
    double reducaoManobras = 0; // %
    std::vector<QPointF> linhaBase;
    QString aviso;
};

// Most levels laid parallel to one base line; a width that needs more gives no passes.
constexpr int maxNiveis = 20000;

// The contour through the plot's median elevation, resampled and smoothed; empty on flat ground.
std::vector<QPointF> linhaBaseAutomatica(const Terreno::Mdt& mdt, const std::vector<QPointF>& anel);
// Passes at signed distances fase + k·largura from the base line, cut to the region. Empty, with the
// reason in *aviso, when the width needs more than maxNiveis levels.
std::vector<std::vector<QPointF>> passadasParalelas(const QPainterPath& regiao, const std::vector<QPointF>& base,
                                                    double largura, double fase, QString* aviso = nullptr);
// The same with fase = largura / 2.
std::vector<std::vector<QPointF>> passadasParalelas(const QPainterPath& regiao, const std::vector<QPointF>& base,
                                                    double largura);
// The polyline resampled at a constant step along its length (step > 0).
std::vector<QPointF> reamostrar(const std::vector<QPointF>& linha, double passo);
// Length of a polyline.
double comprimento(const std::vector<QPointF>& linha);

// Straight passes in the best direction against passes parallel to the base line.
Resultado comparar(const Terreno::Mdt& mdt, const std::vector<QPointF>& anel,
                   const std::vector<std::vector<QPointF>>& obstaculos, const std::vector<QPointF>& linhaBase,
                   const Parametros& p);
// Passes shorter than the fraction of the median pass length.
int contarArremates(const std::vector<std::vector<QPointF>>& linhas, double fracao);
// Length-weighted mean and steepest gradient along the passes, percent.
void desnivelDasLinhas(const Terreno::Mdt& mdt, const std::vector<std::vector<QPointF>>& linhas, double* media,
                       double* maximo);

} // namespace Desnivel
