#pragma once
// Planting plan of a plot: plantable area, planting rows straight or on contour, spacing text, inputs
// and the planting-plan workbook.

#include "terrain/Terreno.h"

#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <vector>

namespace Plantio {

struct Insumo {
    QString nome;
    double dose = 0;
    QString unidade;
    int base = 0; // 0 per planting unit, 1 per hectare
};

struct LinhaPlano {
    QString talhao;
    QString especie;
    double entreLinhas = 0;  // m
    double entrePlantas = 0; // m
    double areaUtilHa = 0;
    double covas = 0;
    double mudas = 0;
    int linhas = 0;
    double comprimento = 0; // m
    std::vector<double> totais;
};

// Most levels laid on contour in one plot.
constexpr int maxNiveis = 20000;

// The plot less the obstacles that lie in it.
QPainterPath areaPlantavel(const std::vector<QPointF>& anel, const std::vector<std::vector<QPointF>>& obstaculos);
// Straight rows one spacing apart, in the best or the given direction (written to *direcaoUsada).
// Empty, with the reason in *aviso, when the spacing needs too many rows.
std::vector<std::vector<QPointF>> linhasParalelas(const QPainterPath& area, double espacamento, bool escolher,
                                                  double direcao, double* direcaoUsada = nullptr,
                                                  QString* aviso = nullptr);
// Rows on contour inside the area, one spacing apart on an even slope.
std::vector<std::vector<QPointF>> linhasEmNivel(const Terreno::Mdt& mdt, const std::vector<QPointF>& anel,
                                                const QPainterPath& area, double espacamento);
// Total length of the polylines.
double comprimento(const std::vector<std::vector<QPointF>>& linhas);
// Reads "3 x 0,5 m" into between rows and between plants.
bool lerEspacamento(const QString& texto, double* entreLinhas, double* entrePlantas);
// "3 x 0,5 m".
QString formatarEspacamento(double entreLinhas, double entrePlantas);
// The default inputs, dose 0.
std::vector<Insumo> insumosPadrao();
// Total of an input for a count of planting units or an area in hectares, in unidadeDoTotal.
double totalDoInsumo(const Insumo& insumo, double unidades, double areaHa);
// Unit of an input's total.
QString unidadeDoTotal(const Insumo& insumo);
// Writes the planting-plan workbook; false with the ZIP writer's message in *erro.
bool escreverXlsx(const QString& caminho, const std::vector<LinhaPlano>& linhas,
                  const std::vector<Insumo>& insumos, double replantioPct, QString* erro = nullptr);

} // namespace Plantio
