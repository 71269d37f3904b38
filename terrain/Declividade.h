#pragma once
// Slope classes, slope analysis of a terrain model over plots, its map, legend, patches and workbook.

#include "terrain/Terreno.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>

#include <vector>

namespace Declividade {

// Class scheme.
enum class Tema {
    Relevo = 0,       // six relief classes, bounds in percent
    Legislacao = 1,   // three Forest Code classes, bounds in degrees
    Maquina = 2,      // accepted / above a machine's limit, percent
};

// One class of a scheme.
struct Classe {
    QString nome;
    double limiteSuperior = 0.0;   // exclusive, in the scheme's unit; 1e9 for the last class
    QColor cor;
};

// A default machine and its maximum slope.
struct MaquinaPadrao {
    QString nome;
    double limite = 0.0;   // percent
};

// A slope grid over plots or over the whole model, with the area per class.
struct Resultado {
    Tema tema = Tema::Relevo;
    double limite = 0.0;      // machine limit in percent, as passed
    QString maquina;          // machine name, as passed
    double x0 = 0.0;          // west edge of the grid
    double y0 = 0.0;          // south edge of the grid
    double largura = 0.0;     // extent, metres
    double altura = 0.0;
    int colunas = 0;
    int linhas = 0;
    double celula = 0.0;      // cell side, metres
    std::vector<float> valores;          // percent per cell, row 0 southernmost; NaN when not computed
    std::vector<double> areaPorClasse;   // m² per class of classes(tema, limite)
    double areaTotal = 0.0;   // m² of the computed cells
    double media = 0.0;       // mean slope, percent
    double maxima = 0.0;      // greatest slope, percent (0 when none)
};

// Degrees of a slope in percent.
double paraGraus(double pct);
// Percent of a slope in degrees.
double paraPct(double graus);

// Classes of a scheme, ascending by bound; the limit (percent) is used by Maquina only.
std::vector<Classe> classes(Tema tema, double limiteMaquina);
// Whether a slope (percent) is above a machine's limit; a slope at the limit within a relative 1e-9
// (rounding noise) is accepted; NaN is above.
bool acimaDoLimite(double pct, double limite);
// Index into classes(tema, limiteMaquina) of a slope given in percent.
int classeDe(Tema tema, double pct, double limiteMaquina);
// The default machines with their slope limits.
std::vector<MaquinaPadrao> maquinasPadrao();

// Slope grid of the model inside the polygons (or over the whole model when none has 3 points);
// celula <= 0 chooses the cell size. Never fails: unusable input gives a result without grid.
Resultado calcular(const Terreno::Mdt& mdt, const std::vector<std::vector<QPointF>>& poligonos, Tema tema,
                   double celula, double limite, const QString& maquina);
// One pixel per cell in its class colour, north at the top; transparent where not computed.
QImage mapa(const Resultado& r);
// Legend picture: title and one row per class with area and share.
QImage legenda(const Resultado& r);

// Closed outlines of the patches whose slope lies between two angles (degrees; grausMax <= 0: no upper
// limit), patches smaller than areaMinima (m²) dropped.
std::vector<std::vector<QPointF>> manchas(const Resultado& r, double grausMin, double grausMax,
                                          double areaMinima);

// Closed outlines of the patches above the result's machine limit, by the rule of its areas
// (acimaDoLimite), patches smaller than areaMinima (m²) dropped.
std::vector<std::vector<QPointF>> manchasAcimaDoLimite(const Resultado& r, double areaMinima);

// Writes the result as a one-sheet XLSX report; false with the writer's message on failure.
bool escreverXlsx(const QString& caminho, const Resultado& r, QString* erro = nullptr);

} // namespace Declividade
