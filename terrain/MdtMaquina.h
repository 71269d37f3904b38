#pragma once
// Rasters from machine elevations: smoothing, sampling a terrain model inside plot outlines, the slope
// grid, equal classes with their palette, the coloured map, its legend and the GeoTIFF files.

#include "spatial/Espacial.h"
#include "terrain/Terreno.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace MdtMaquina {

// The no-data value of every grid, in memory and in files.
constexpr float kSemDado = -9999.0f;

// A raster: values row by row from the north; kSemDado where there is none.
struct Grade {
    double x0 = 0.0;        // south-west corner
    double y0 = 0.0;
    double largura = 0.0;   // colunas * pixel
    double altura = 0.0;    // linhas * pixel
    int colunas = 0;
    int linhas = 0;
    double pixel = 0.0;     // cell side, metres
    std::vector<float> valores;   // column j of row i at i * colunas + j
    double zMin = 0.0;      // over the cells with a value
    double zMax = 0.0;
    int nComDado = 0;       // cells with a value
};

// One class of a colour scale.
struct Faixa {
    double de = 0.0;
    double ate = 0.0;
    QColor cor;
};

// The points with each elevation replaced by the mean of the raw elevations within raio (plan distance).
std::vector<Terreno::Ponto3> suavizar(const std::vector<Terreno::Ponto3>& pontos, double raio);
// The model sampled at the cell centres of a grid snapped to the pixel, inside the outlines when any.
Grade amostrar(const Terreno::Mdt& mdt, const std::vector<std::vector<QPointF>>& contornos, double pixel);
// The slope grid in percent, from central (or one-sided at borders) differences.
Grade declividade(const Grade& g);
// Equal classes between two values (2 to 9 classes) coloured from green to red.
std::vector<Faixa> faixas(double minimo, double maximo, int classes);
// One pixel per cell in its class colour, north at the top; transparent without data.
QImage mapa(const Grade& g, const std::vector<Faixa>& faixas);
// Legend picture: the title and one row per class, highest first.
QImage legenda(const std::vector<Faixa>& faixas, const QString& titulo);

// Largest grid (columns x rows) that amostrar builds and lerGeoTiff accepts.
constexpr long long kMaxCelulas = 200000000;

// Bounding box of points added one by one (Espacial::Caixa).
using Caixa = Espacial::Caixa;

// Row-by-row test of cell centres against outlines (Espacial::Varredura).
using Varredura = Espacial::Varredura;

// The complete single-band Float32 GeoTIFF (DEFLATE strips, SIRGAS 2000 / UTM south by EPSG code);
// empty when the grid is empty or inconsistent or the file would pass the 4 GiB of classic TIFF.
QByteArray geoTiff(const Grade& g, int epsg);
// Writes geoTiff(g, epsg) atomically to caminho; false with a message on failure.
bool gravarGeoTiff(const QString& caminho, const Grade& g, int epsg, QString* erro = nullptr);
// Reads a GeoTIFF as geoTiff writes it; false with a message (and g untouched) on failure.
bool lerGeoTiff(const QByteArray& dados, Grade* g, int* epsg = nullptr, QString* erro = nullptr);

// ---- one run of the machine-elevation tool, without the host ---------------------------------------

// Zones whose SIRGAS 2000 / UTM south code (31960 + zone) the GeoTIFF writer covers.
constexpr int kFusoMin = 17;
constexpr int kFusoMax = 25;
// Whether the GeoTIFF files can be written for the zone.
bool fusoAceito(int fuso);
// The raster format line of the dialog for the drawing's zone (0 or less: not known yet; a zone
// outside kFusoMin..kFusoMax says that the GeoTIFF will be refused).
QString textoSistema(int fuso);

// Options of a run.
struct OpcoesGeracao {
    bool suavizar = true;
    double raio = 25.0;          // smoothing radius, metres
    double ladoMaximo = 50.0;    // longest triangle side; 0: no limit
    double pixel = 1.0;
    bool declividade = false;    // the slope grid too
    std::vector<std::vector<QPointF>> talhoes;   // the area; empty: the rectangle of the points
};

// What a run builds.
struct Geracao {
    std::vector<Terreno::Ponto3> pontos;   // smoothed when asked
    Terreno::Mdt mdt;
    Grade altitude;
    std::optional<Grade> declividade;      // when asked and the elevation grid has data
};

// Smoothing, terrain model, elevation grid and, when asked, the slope grid.
Geracao gerar(std::vector<Terreno::Ponto3> pontos, const OpcoesGeracao& opcoes);
// The model the contours are cut from: inside the plots a model clipped to them, else the run's.
Terreno::Mdt modeloDasCurvas(const Geracao& g, const OpcoesGeracao& opcoes);

// What a run wrote, for its report.
struct Relato {
    bool retangulo = false;      // the area was the rectangle of the points
    int curvas = -1;             // contours drawn; -1: none asked for
    QStringList gravados;        // files written, native separators
    QStringList camadas;         // layers written
};
// The dialog's summary (rich text).
QString resumo(const Geracao& g, const Relato& r);
// The host's status line.
QString mensagem(const Geracao& g, const Relato& r);

} // namespace MdtMaquina
