#pragma once
// Soil sampling: the sampling grid over the plots, the field files of sample points, the laboratory
// report reader, the fertility class map with its legend, and liming by base saturation.

#include "plots/Talhoes.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace Amostragem {

// One soil sample point.
struct Amostra {
    QString nome;    // "T-01-01" for generated points
    QString talhao;  // plot name; empty when not known
    QPointF ponto;   // drawing metres
};

// The parsed laboratory report.
struct Laudo {
    QStringList atributos;                        // analysis column titles, in file order
    std::map<QString, std::vector<double>> valores; // trimmed upper-case sample name -> one value per attribute
    QString erro;                                 // empty on success
};

// One class of a class map.
struct Classe {
    double minimo = 0.0;
    double maximo = 0.0;
    QColor cor;          // opaque fill
    double area = 0.0;   // m²
};

// A class picture over the plots.
struct Mapa {
    QImage imagem;                        // one ARGB32 pixel per cell, row 0 north; null when none
    double x0 = 0.0;                      // left edge, metres
    double y0 = 0.0;                      // bottom edge, metres
    double largura = 0.0;                 // columns × celula
    double altura = 0.0;                  // rows × celula
    double celula = 0.0;                  // cell side actually used
    std::vector<Classe> classes;          // lowest values first
    double minimo = 0.0;                  // smallest sample value used
    double maximo = 0.0;                  // largest sample value used
    std::vector<double> mediaPorTalhao;   // area-weighted mean per plot, NaN without cells
    std::vector<double> areaPorTalhao;    // mapped area per plot, m²
};

// ---- Sampling grid ----

// Sample points of every plot at one sample per `haPorAmostra` hectares (plots in order, rows from the north);
// empty with a message when the grid is too fine for a plot.
std::vector<Amostra> gerarGrade(const std::vector<Talhoes::Talhao>& talhoes, double haPorAmostra,
                                QString* erro = nullptr);

// ---- Field files ----

// CSV of the samples ("amostra;talhao;E;N", CR LF, 3 decimals).
QString csvParaCampo(const std::vector<Amostra>& amostras);
// GPX 1.1 waypoints; `lonLat` holds x = longitude, y = latitude of each sample, same order.
QString gpx(const std::vector<Amostra>& amostras, const std::vector<QPointF>& lonLat);
// KML 2.2 document of placemarks; `lonLat` as for gpx.
QString kml(const std::vector<Amostra>& amostras, const std::vector<QPointF>& lonLat);
// The samples with `talhao` set to the first plot (in list order) whose outline contains them.
std::vector<Amostra> associarTalhoes(std::vector<Amostra> amostras, const std::vector<Talhoes::Talhao>& talhoes);

// ---- Laboratory report ----

// Reads a laboratory report from the whole file as text; failures in `erro`.
Laudo lerLaudoCsv(const QString& texto);
// Index of the first title holding the key attribute "v", "ctc", "sb" or "argila"; -1 when none.
int coluna(const QStringList& titulos, const QString& chave);
// File bytes as text: UTF-16 after its byte-order mark, else UTF-8, or Windows-1252 when they are not valid
// UTF-8; a leading byte-order mark removed.
QString decodificarTexto(const QByteArray& bytes);

// ---- Fertility map, legend and liming ----

// Class map of inverse-distance values inside the plots; null picture when none can be made.
Mapa gerarMapa(const std::vector<Talhoes::Talhao>& talhoes, const std::vector<std::pair<QPointF, double>>& amostras,
               double celula, int classes, bool inverter);
// Legend picture of a map (640 px wide), classes from the highest.
QImage legenda(const Mapa& mapa, const QString& titulo, int decimais, const QStringList& rotulos);
// Lime in t/ha by base saturation: (V2 − V1) × CTC ÷ PRNT, at least 0; NaN when it cannot be computed.
double necessidadeCalagem(double v1, double ctc, double v2, double prnt);
// Inverse-distance value at `p` over the samples that have one; NaN when none.
double idw(const std::vector<std::pair<QPointF, double>>& amostras, const QPointF& p, double potencia);

} // namespace Amostragem
