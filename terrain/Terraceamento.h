#pragma once
// Terrace planning on field plots: mean slope from the terrain model, vertical and horizontal spacing,
// terrace level lines and level planting guide lines, clipped to each plot.

#include "plots/Talhoes.h"
#include "terrain/Terreno.h"

#include <QPointF>
#include <QPolygonF>
#include <QString>

#include <memory>
#include <vector>

namespace Terraceamento {

// Options of a computation.
struct Opcoes {
    bool usarFormula = true;    // EV from the IAC formula (k, u, m); false: evFixo
    double k = 1.0;             // soil index K
    double u = 1.0;             // land-use factor
    double m = 1.0;             // management factor
    double evFixo = 1.5;        // fixed vertical spacing, metres
    bool plantio = true;        // level planting guide lines wanted
    double plantioACada = 20.0; // horizontal spacing of the guide lines, metres
    int suavizacao = 2;         // Chaikin passes on terrace and guide lines
};

// The result for one plot.
struct ResultadoTalhao {
    QString nome;
    double declividade = 0.0;   // mean slope D, percent
    double ev = 0.0;            // vertical spacing, metres; 0 when not planned
    double eh = 0.0;            // horizontal spacing, metres; 0 when not planned
    double cotaMin = 0.0;       // over the triangles that count; +1e300 / -1e300 when none
    double cotaMax = 0.0;
    std::vector<std::vector<QPointF>> terracos;
    std::vector<std::vector<QPointF>> linhasGuia;
    double comprimentoTerracos = 0.0;
    double comprimentoGuias = 0.0;
    QString observacao;         // empty when planned normally
};

// A model prepared for planning plot after plot: the triangles' neighbours and the boxes they reach,
// built once and kept with the model (copies share them, so plans on one prepared model and its
// copies must not run in parallel, as for the model's own index).
class ModeloPreparado {
public:
    explicit ModeloPreparado(Terreno::Mdt mdt);
    const Terreno::Mdt& mdt() const;
    struct Plano;
    struct Indices;

private:
    friend std::vector<ResultadoTalhao> calcular(const ModeloPreparado&, const std::vector<Talhoes::Talhao>&,
                                                 const Opcoes&);
    std::shared_ptr<const Indices> m_indices;
};

// One result per plot, in the order of the plots (reads only nome and anel).
std::vector<ResultadoTalhao> calcular(const Terreno::Mdt& mdt, const std::vector<Talhoes::Talhao>& talhoes,
                                      const Opcoes& opcoes);
// The same results as calcular over the whole model, each plot visiting only the triangles near it:
// its level lines are traced through the whole model from the triangles that can reach the plot.
std::vector<ResultadoTalhao> calcular(const ModeloPreparado& modelo, const std::vector<Talhoes::Talhao>& talhoes,
                                      const Opcoes& opcoes);

// Area-weighted mean slope (percent) of the triangles whose centroid lies in the area; the lowest and
// highest elevation of those triangles go to the pointers that are not null.
double declividadeMedia(const Terreno::Mdt& mdt, const QPolygonF& area, double* cotaMin, double* cotaMax);

// IAC formula (Lombardi Neto): EV in metres for slope D in percent; 0 when D <= 0.
double espacamentoVertical(double declividade, double k, double u, double m);

// Level lines of the model at the elevations, smoothed over the whole model, then clipped to the area.
std::vector<std::vector<QPointF>> linhasEmNivel(const Terreno::Mdt& mdt, const QPolygonF& area,
                                                const std::vector<double>& cotas, int suavizacao);

// The pieces of the polyline inside the polygon (even-odd).
std::vector<std::vector<QPointF>> recortar(const std::vector<QPointF>& linha, const QPolygonF& poligono);

} // namespace Terraceamento
