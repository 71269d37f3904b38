#pragma once
// Vegetation indices over the field plots: the index formulas and band presets, the square-cell grid over
// the plots filled from image bands, management zones, the index and zone maps, and the prescription
// shapefile set of the zoned cells.

#include "formats/Zip.h"
#include "plots/Talhoes.h"
#include "sampling/Amostragem.h"

#include <QString>

#include <vector>

namespace Indices {

enum Indice { NDVI = 0, NDRE = 1, GNDVI = 2, VARI = 3, GLI = 4 };

// Band numbers of the image (from 1, as the host's raster reader counts them); below 1 = no such band.
struct Bandas {
    int azul = 0;
    int verde = 0;
    int vermelho = 0;
    int rededge = 0;
    int nir = 0;
};

// A named band assignment offered to the user.
struct Predefinicao {
    QString nome;
    Bandas bandas;
};

// One grid cell inside a plot.
struct Celula {
    int talhao = 0;       // index of its plot in the plot list of the grid
    int coluna = 0;       // from 0 at the left edge
    int linha = 0;        // from 0 at the top edge
    double x = 0.0;       // left edge
    double y = 0.0;       // bottom edge
    double largura = 0.0; // = celula
    double altura = 0.0;  // = celula
    double valor = 0.0;   // mean index of the cell; 0 until filled or without a usable sample
    bool valido = false;  // valor is the mean of at least one usable sample
    int zona = -1;        // management zone from 1; -1 without one
};

// Square cells over the plots; only the cells inside a plot are kept, rows from the top, left to right.
struct Grade {
    double celula = 0.0;
    double x0 = 0.0;      // smallest easting of the plots
    double y0 = 0.0;      // smallest northing of the plots
    double largura = 0.0; // columns × celula
    double altura = 0.0;  // rows × celula
    std::vector<Celula> celulas;
};

// Most grid positions (columns × rows) the tool builds: a larger grid asks for a larger cell.
constexpr long long kMaxPosicoes = 5'000'000;

// ---- Index core ----

// Short name ("NDVI") and description of an index; empty outside the enumeration.
QString nome(Indice indice);
QString descricao(Indice indice);
// The five band presets, always in the same order.
std::vector<Predefinicao> predefinicoes();
// The bands the index needs, in the order calcular expects them; false with "o NDVI precisa da banda ..."
// at the first missing one.
bool bandasNecessarias(Indice indice, const Bandas& bandas, std::vector<int>* lista, QString* erro);
// Index of one sample from its band values (order of bandasNecessarias); NaN when it has none.
double calcular(Indice indice, const std::vector<double>& valores);
// Columns and rows of the grid of cell `celula` over the plots, without building it; false (0 × 0) when
// no grid can be made.
bool dimensoesDaGrade(const std::vector<Talhoes::Talhao>& talhoes, double celula, long long* colunas,
                      long long* linhas);
// The grid of cells of side `celula` over the plots; each cell to the first plot holding its centre.
// Past kMaxPosicoes positions the grid keeps its extent and gets no cells.
Grade gradeDosTalhoes(const std::vector<Talhoes::Talhao>& talhoes, double celula);
// Sets valor and valido of every cell from bands of colunas × linhas samples over the grid's rectangle.
void preencher(Grade& grade, Indice indice, const std::vector<std::vector<float>>& bandas, int colunas,
               int linhas);

// ---- Zones and maps ----

// Zones 1 … zonas (clamped to 2 … 9) of equal cell count, per plot or for all cells, optionally smoothed;
// the breaks of the first group.
std::vector<double> zonear(Grade& grade, int zonas, bool porTalhao, bool suavizar);
// Index map in `classes` (2 … 9) equal classes between the 2nd and 98th percentiles.
Amostragem::Mapa mapaDoIndice(const Grade& grade, int classes);
// Zone map, one class per zone (zonas clamped to 2 … 9, the count given to zonear).
Amostragem::Mapa mapaDasZonas(const Grade& grade, int zonas);

// ---- Prescription ----

// Empty when `dose` is a rate a controller can apply to zone `zona` (a finite number of 0 or more), else
// the message.
QString erroDaDose(int zona, double dose);
// The five members (.shp, .shx, .dbf, .prj, .cpg) of the prescription of the zoned cells; empty with
// "Nenhuma célula com zona." when no cell has a zone with a dose, with erroDaDose's message, or with the
// DBF table's when a number does not fit its field.
OdsWriter::ZipEntries prescricaoShp(const Grade& grade, const std::vector<double>& doses, const QString& nome,
                                    bool geografico, int fuso, QString* erro = nullptr);
// The prescription written as one ZIP archive, whole or not at all.
bool escreverPrescricaoShp(const QString& caminho, const Grade& grade, const std::vector<double>& doses,
                           const QString& nome, bool geografico, int fuso, QString* erro = nullptr);

} // namespace Indices
