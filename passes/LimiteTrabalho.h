#pragma once
// Working boundary of a plot: path offsets, rings and headland lines; the sides of a plot ring with
// their bands and corners; the cut-outs; the working-boundary path. Indices refer to the open ring.

#include "passes/Regioes.h"

#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <vector>

namespace LimiteTrabalho {

// One side: a run of ring edges from corner ini to corner fim.
struct Lado {
    int ini = 0;
    int fim = 0;       // equal to ini for a side that is the whole ring
    int manobra = 0;   // 0 "Na divisa", 1 "Por dentro", 2 "Na estrada (fora)"
    double dist = 0;   // band width, m
    int canto = 0;     // corner at fim: 0 "Quina", 1 "Curva"
    double raio = 0;   // arc radius at fim, m
};

// One cut-out: a polygon inside the plot that is not worked, enlarged by a margin.
struct Recorte {
    std::vector<QPointF> pts;
    double dist = 0;
};

// The path shrunk by a positive distance, grown by a negative one, with mitred corners.
QPainterPath deslocar(const QPainterPath& path, double distancia);
// The closed rings of the path (or of its subpath polygons), in path order.
std::vector<std::vector<QPointF>> aneis(const QPainterPath& path);
std::vector<std::vector<QPointF>> aneis(const QList<QPolygonF>& poligonos);
// The ring enclosing the largest area; empty when there is none.
std::vector<QPointF> anelExterno(const QPainterPath& path);
std::vector<QPointF> anelExterno(const QList<QPolygonF>& poligonos);
// Centre lines of the headland rounds, inward (or outward), each round's rings in path order.
std::vector<std::vector<QPointF>> linhasDeCabeceira(const QPainterPath& path, double largura, int voltas,
                                                    bool fora);
// The offsets linhasDeCabeceira makes of the region, round by round (negative outward); an inward round
// past half the shorter side of the region's box, which leaves nothing, and those after it are left out.
std::vector<double> distanciasDasLinhas(const Regioes::Regiao& base, double largura, int voltas, bool fora);
// The centre lines from those offsets, up to the first empty one inward.
std::vector<std::vector<QPointF>> linhasDasVoltas(const std::vector<Regioes::Regiao>& voltas, bool fora);

// The ring without repeated consecutive points and without its closing point.
std::vector<QPointF> anelAberto(const std::vector<QPointF>& anel);
// Whether sides follow each other once around an open ring of n points, every index inside it.
bool ladosBemFormados(const std::vector<Lado>& lados, int n);
// Default sides, split at vertices turning more than the threshold in degrees.
std::vector<Lado> ladosAutomaticos(const std::vector<QPointF>& anel, double limiarGraus);
// Splits the side holding the vertex strictly inside it; false when nothing was split.
bool dividir(std::vector<Lado>& lados, int n, int vertice);
// Merges the side at the index with the next one (cyclically); false when it cannot.
bool juntarComSeguinte(std::vector<Lado>& lados, int indice);
// Whether the sides or cut-outs make the working boundary differ from the ring.
bool alteraLimite(const std::vector<Lado>& lados, const std::vector<Recorte>& recortes);
// Index of the open-ring vertex nearest the point; -1 for an empty ring.
int verticeMaisPerto(const std::vector<QPointF>& anel, const QPointF& p);
// Index of the side nearest the point; -1 when there is none.
int ladoMaisPerto(const std::vector<QPointF>& anel, const std::vector<Lado>& lados, const QPointF& p);
// Points of a side from its first to its last corner.
std::vector<QPointF> pontosDoLado(const std::vector<QPointF>& anel, const Lado& lado);
// Length of a side along the ring.
double comprimentoDoLado(const std::vector<QPointF>& anel, const Lado& lado);

// Most vertices of one cut-out and of all the cut-outs of a plot once simplified; beyond them the
// boundary is refused.
constexpr int maxVerticesRecorte = 20000;
constexpr int maxVerticesRecortes = 100000;
// Reasons for refusing a boundary: a cut-out with a coordinate that is not finite or far out of a field's
// range, and cut-outs with more vertices than the caps.
QString avisoRecorte();
QString avisoRecortesDemais();

// The working-boundary path: bands in and out, joined sides, rounded corners, cut-outs removed. Empty,
// with the reason in *aviso, for a ring or cut-outs that cannot be planned.
QPainterPath limite(const std::vector<QPointF>& anel, const std::vector<Lado>& lados,
                    const std::vector<Recorte>& recortes, QString* aviso = nullptr);
// The path shrunk (positive) or grown (negative) with rounded corners.
QPainterPath deslocarRedondo(const QPainterPath& path, double distancia);
// The path with its corners within reach of the point rounded to the radius.
QPainterPath arredondarCanto(const QPainterPath& path, const QPointF& ponto, double raio, double alcance);

} // namespace LimiteTrabalho
