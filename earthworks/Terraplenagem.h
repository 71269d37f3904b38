#pragma once
// Platform earthworks over a terrain model: cut and fill grid, balanced elevation, elevation-area-volume
// table, stakes, the cut-and-fill map with its legend, and the report workbook. Pure functions; the
// mask outline they use lives with the terrain code.

#include "terrain/Terraplenagem.h"
#include "terrain/Terreno.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

namespace Terraplenagem {

// The platform: a level or uniformly sloped surface inside a closed outline.
struct Plataforma {
    std::vector<QPointF> outline;   // drawing metres; a last point equal to the first is ignored
    double elevation = 0.0;         // design elevation at the centre (mean of the outline's vertices)
    double slopePercent = 0.0;      // exactly 0: level
    double directionDeg = 0.0;      // direction of descent, degrees counter-clockwise from east
};

// Cut and fill batters around the platform.
struct Taludes {
    bool enabled = false;
    double cutHV = 0.0;             // horizontal metres per vertical metre; 0 or less: none
    double fillHV = 0.0;
};

// The earthworks of a platform.
struct Resultado {
    double cutVolume = 0.0;         // m³, platform and slopes
    double fillVolume = 0.0;
    double platformArea = 0.0;      // m²
    double cutArea = 0.0;           // m² of cells in cut, platform and slopes
    double fillArea = 0.0;
    double maxCut = 0.0;            // m, platform cells only
    double maxFill = 0.0;
    double areaWithoutTerrain = 0.0; // m² of platform cells the model does not cover
    double terrainMin = 0.0;        // over the platform cells with terrain; 0 when none
    double terrainMax = 0.0;
    double terrainMean = 0.0;
    QRectF grid;                    // west x, south y, width, height
    int columns = 0;
    int rows = 0;
    double cellSize = 0.0;          // the cell actually used
    std::vector<float> differences; // row-major, row 0 southernmost; terrain − design; NaN = no value
    std::vector<std::vector<QPointF>> outlines; // outlines of the cells with a value, when asked for
};

// One row of the elevation-area-volume table.
struct LinhaCAV {
    double elevation = 0.0;         // m
    double area = 0.0;              // m² whose terrain lies below the elevation
    double volume = 0.0;            // m³ between the elevation and the terrain below it
};

// One stake for the field crew.
struct Estaca {
    QString name;
    QPointF position;
    double terrain = 0.0;
    double design = 0.0;
    double difference = 0.0;        // terrain − design: positive = cut, negative = fill
};

// A surveyed point offered as a stake; an elevation of exactly 0 means none.
struct PontoCota {
    QString name;
    QPointF position;
    double elevation = 0.0;
};

// Largest grid of calcular and cotaAreaVolume; the cell grows 1.5 times until the grid fits.
constexpr double kMaxCelulas = 4000000.0;
// Largest number of spacing cells over the platform's box that gradeEstacas lays stakes on.
constexpr double kMaxCelulasEstacas = 200000.0;

// ---- computation ----

// Design elevation of the platform surface at p.
double cotaProjeto(const Plataforma& plataforma, const QPointF& p);
// Automatic cell: sqrt(area) / 120 within [0.25, 10] m; 0.25 for fewer than 3 points.
double celulaAutomatica(const std::vector<QPointF>& outline);
// Cut and fill of the platform on the model; a cell of 0 or less is automatic. The all-zero result with
// the reason when the platform cannot be computed (fewer than 3 points, coordinates or elevations that
// are not numbers, no area, an outline that crosses itself) or the model has no triangle.
Resultado calcular(const Terreno::Mdt& mdt, const Plataforma& plataforma, const Taludes& taludes,
                   double cellSize, bool withOutlines, QString* erro = nullptr);
// The elevation at which cut equals the compaction factor times fill; false with the reason when nothing
// can be computed (as calcular, or no platform cell over the terrain) or no elevation within the model's
// range balances (elevationOut untouched).
bool cotaEquilibrio(const Terreno::Mdt& mdt, const Plataforma& plataforma, const Taludes& taludes,
                    double compactionFactor, double* elevationOut, double cellSize, QString* erro = nullptr);
// Area and volume below each level step apart inside the outline (the whole model for fewer than 3
// points), ascending; at most 5000 rows. Empty with the reason when the outline has coordinates that are
// not numbers or crosses itself.
std::vector<LinhaCAV> cotaAreaVolume(const Terreno::Mdt& mdt, const std::vector<QPointF>& outline, double step,
                                     double cellSize, QString* erro = nullptr);

// ---- stakes ----

// Stake grid `spacing` apart over the platform, in serpentine walking order (E1, E2B, ...); empty when
// the outline has fewer than 3 points, spacing <= 0, the model has no triangle or the grid is too large;
// empty with the reason when the outline has coordinates that are not numbers or crosses itself.
std::vector<Estaca> gradeEstacas(const Terreno::Mdt& mdt, const Plataforma& plataforma, double spacing,
                                 QString* erro = nullptr);
// The surveyed points inside the platform or within `distance` of its outline, sorted by name; empty with
// the reason when the outline has coordinates that are not numbers or crosses itself.
std::vector<Estaca> estacas(const Plataforma& plataforma, const std::vector<PontoCota>& pontos,
                            double distance, QString* erro = nullptr);
// Marking of a stake: "0,00", "C 1,25" (cut) or "A 0,40" (fill).
QString textoEstaca(double difference);
// Grid spacing of at most about 40 cells over the outline (5, 10, 20, 25, 50, 100 or 200 m).
double espacamentoSugerido(const std::vector<QPointF>& outline);
// Median distance from each stake to its nearest other stake; 5 m without one.
double espacamentoEstacas(const std::vector<Estaca>& stakes);

// ---- map, legend, report ----

// Colour of the cut-and-fill ramp at t in [0, 1]: blue (greatest fill), green (none), red (greatest cut).
QColor corCorteAterro(double t);
// One pixel per grid cell, north up, cells without value transparent; laid over the result's grid.
QImage mapa(const Resultado& resultado);
// The 520 x 250 legend of that map.
QImage legenda(const Resultado& resultado);
// The report workbook (summary, elevation-area-volume table, stakes); false with the writer's message.
bool escreverXlsx(const QString& path, const Plataforma& plataforma, const Taludes& taludes,
                  const Resultado& resultado, double compactionFactor, double swellPercent,
                  const std::vector<LinhaCAV>& table, QString* error, const std::vector<Estaca>& stakes);

} // namespace Terraplenagem
