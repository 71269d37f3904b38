#pragma once
// Pass plans of a plot: straight passes with their headland, manoeuvres, the continuous route and the
// time, capacity and fuel they take; plans inside a working boundary and along given passes.
// Metres, degrees counter-clockwise from +x; pass directions in [0, 180).

#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <vector>

namespace Tiros {

// What the user asks for.
struct Parametros {
    double largura = 12;          // working width and pass spacing, m
    int voltas = 2;               // headland rounds; negative counts as 0
    double angulo = 0;            // pass direction when melhor is false
    bool melhor = true;           // choose the best direction
    double velocidade = 6;        // km/h; 0 or less: no time, capacity or fuel
    double tempoManobra = 30;     // s per manoeuvre when velocidadeManobra is not given
    double consumo = 0;           // L/h
    double raioGiro = 0;          // m
    int tipoManobra = 0;          // 0 automatic, 1 U, 2 bulb, 3 skip lines
    int pularLinhas = 1;          // lines skipped per manoeuvre with type 3
    double velocidadeManobra = 0; // km/h; 0 or less: use tempoManobra
    bool temInicio = false;
    QPointF inicio;               // start point of the route
    bool temFase = false;
    QPointF fase;                 // point the pass lines are phased through
    double deslocamentoFase = 0;  // offset across the passes from fase, m
};

// What the plan is.
struct Resultado {
    double direcao = 0;                                // -1 for given passes
    std::vector<std::vector<QPointF>> tiros;           // straight passes are two-point segments
    QPainterPath cabeceira;                            // headland area
    std::vector<std::vector<QPointF>> aneis;           // headland limit inside the plot
    double areaTalhao = 0;                             // m²
    double areaCabeceira = 0;                          // m²
    double comprimentoTiros = 0;                       // m
    double comprimentoCabeceira = 0;                   // areaCabeceira / largura
    double tiroMenor = 0;
    double tiroMedio = 0;
    double tiroMaior = 0;
    int manobras = 0;
    double horas = 0;
    double haPorHora = 0;
    double litros = 0;
    std::vector<QPointF> percurso;                     // the route: passes, turns, headland rounds
    double comprimentoPercurso = 0;
    int tipoManobra = 1;                               // 1 U, 2 bulb, 3 skip lines
    int pularLinhas = 0;
    double distanciaManobras = 0;
    std::vector<std::vector<QPointF>> linhasCabeceira; // headland working lines
    bool temFase = false;
    QPointF fase;
    double deslocamentoFase = 0;
    QString aviso; // why a plan that was asked for is empty ("espaçamento pequeno demais"); empty otherwise
};

// Most pass lines laid across one region; a spacing that needs more gives no passes.
constexpr int maxLinhas = 20000;
// Most headland rounds planned around one region.
constexpr int maxVoltas = 200;
// Reason shown when a spacing would need more lines or rounds than the caps allow.
QString avisoEspacamento();
// Reasons for refusing a width that is not finite or wider than maxLargura, a ring with a coordinate that
// is not finite or far out of a field's range, and a ring that crosses itself.
QString avisoLargura();
QString avisoCoordenadas();
QString avisoCruzado();

// The ranges of the numbers of Parametros (those of the passes dialog).
constexpr double maxLargura = 100;        // m
constexpr double maxVelocidade = 60;      // km/h
constexpr double maxVelocidadeManobra = 30;
constexpr double maxTempoManobra = 600;   // s
constexpr double maxConsumo = 500;        // L/h
constexpr double maxRaioGiro = 50;        // m
constexpr int maxPularLinhas = 6;
// The parameters in their ranges: a number that is not finite counts as 0 and a point that is not finite
// as not given; one beyond its range takes the nearest end; a manoeuvre type outside 0-3 counts as 0.
// The width and the rounds are left as they are: the plans refuse them with a reason.
Parametros limitados(const Parametros& p);
// Why a plot ring (closed or open) cannot be planned: avisoCoordenadas() or avisoCruzado(); empty when it can.
QString problemaDoAnel(const std::vector<QPointF>& anel);

// Full plan of a plot ring (closed or open).
Resultado calcular(const std::vector<QPointF>& anel, const Parametros& p);

// The ring as a region shrunk inward by d (mitred); d <= 0 gives the ring itself.
QPainterPath areaInterna(const std::vector<QPointF>& anel, double d);
// Area of a region in m² (holes subtracted).
double area(const QPainterPath& regiao);

// Straight passes across a region, line by line from the right of the direction to the left.
// Empty, with avisoEspacamento() in *aviso, when the spacing needs more than maxLinhas lines.
std::vector<std::vector<QPointF>> passadas(const QPainterPath& regiao, double angulo, double espacamento,
                                           QString* aviso = nullptr);
// The same, phased through a point with an offset across the passes.
std::vector<std::vector<QPointF>> passadas(const QPainterPath& regiao, double angulo, double espacamento,
                                           const QPointF& ponto, double deslocamento, QString* aviso = nullptr);
// Both forms: ponto null lays the passes without phase.
std::vector<std::vector<QPointF>> passadasFase(const QPainterPath& regiao, double angulo, double espacamento,
                                               const QPointF* ponto, double deslocamento,
                                               QString* aviso = nullptr);
// Best direction in whole degrees: fewest passes, then longest total, then the smallest angle.
double melhorDirecao(const QPainterPath& regiao, double espacamento);
// Midpoint of the longest side parallel to the direction (within 1.5 degrees, 1 m or longer).
bool ladoParalelo(const QPainterPath& regiao, double angulo, QPointF* meio);
// Length of a polyline.
double comprimento(const std::vector<QPointF>& linha);

// Manoeuvre type to use (1, 2 or 3) and, through *linhas, the lines to skip.
int manobraEfetiva(const Parametros& p, int* linhas);
// Display name of a manoeuvre type.
QString nomeManobra(int tipo, int linhas);
// Route through straight passes, ending with the headland rounds around the ring.
std::vector<QPointF> percursoContinuo(const std::vector<QPointF>& anel, const std::vector<std::vector<QPointF>>& tiros,
                                      double largura, int voltas, int tipoManobra, double raio, int pular,
                                      const QPointF* inicio);
// Route through given passes of any shape, ending with the headland rounds.
std::vector<QPointF> percursoCurvas(const std::vector<QPointF>& anel, const std::vector<std::vector<QPointF>>& tiros,
                                    double largura, int voltas, const QPointF* inicio);
// Appends the headland rounds around the ring to the route (innermost first).
void voltasDaCabeceira(std::vector<QPointF>& percurso, const std::vector<QPointF>& anel, double largura,
                       int voltas);
// The result with its statistics filled (written into r, returned as a copy).
Resultado finalizar(Resultado& r, const Parametros& p);

// Straight passes inside a working boundary; the headland inside it or outside it. *areaPassadas, when
// given, receives the region of the passes (areaDosTiros).
Resultado calcularNoLimite(const QPainterPath& limite, double areaTalhao, const Parametros& p,
                           bool cabeceiraFora, QPainterPath* areaPassadas = nullptr);
// Given passes in a plot without working boundary.
Resultado calcularComPassadas(const std::vector<QPointF>& anel, const Parametros& p,
                              const std::vector<std::vector<QPointF>>& passadas);
// Given passes inside a working boundary.
Resultado calcularComPassadasNoLimite(const QPainterPath& limite, double areaTalhao, const Parametros& p,
                                      bool cabeceiraFora, const std::vector<std::vector<QPointF>>& passadas);
// Region in which the passes lie inside a working boundary.
QPainterPath areaDosTiros(const QPainterPath& limite, const Parametros& p, bool cabeceiraFora);
// Base fields shared by the two boundary plans, with the pass region and the outer ring.
Resultado baseNoLimite(const QPainterPath& limite, double areaTalhao, const Parametros& p, bool cabeceiraFora,
                       QPainterPath* areaPassadas, std::vector<QPointF>* anelExterno);

} // namespace Tiros
