#pragma once
// Field plots: the plot record, plot assembly from the drawing's closed polylines and texts, areas and
// discounts, stored attributes, crop colours and summary, the plots workbook and the split geometry.

#include <QColor>
#include <QJsonObject>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <vector>

namespace Talhoes {

// One field plot.
struct Talhao {
    QString nome;                // a text of the drawing, or an automatic "T-01"
    std::vector<QPointF> anel;   // closed ring (first point repeated at the end), metres
    QString uso;                 // land use (free text)
    QString cultura;             // crop or species
    QString variedade;           // variety or clone
    QString safra;               // season or planting date
    QString espacamento;         // planting spacing
    double areaTotal = 0.0;      // gross area, m²
    double areaUtil = 0.0;       // net area (gross less discounts), m²
    QPointF centro;              // area centroid of the ring
    bool nomeDoDesenho = false;  // name taken from a drawing text and unique
};

// One text of the drawing handed to plot assembly.
struct Texto {
    QString texto;
    QPointF pos;
};

// One edited field of a plot's stored record ("uso", "cultura", "variedade", "safra", "espacamento").
struct Alteracao {
    QString nome;  // the plot's name
    QString campo;
    QString valor;
};

// One line of the labels the plots window writes for a plot.
struct Rotulo {
    QString texto;
    QPointF pos;        // anchor, centred on it
    double altura = 0;  // text height, drawing units
};

// One line of the per-crop summary.
struct LinhaResumo {
    QString cultura;        // trimmed crop, or "(sem cultura)"
    int quantidade = 0;     // number of plots
    double areaTotal = 0.0; // m²
    double areaUtil = 0.0;  // m²
};

// ---- Reading the drawing (the rules every plot-by-plot tool follows) ----

// Layer of the module's plot labels ("TALHÕES - RÓTULOS").
QString camadaRotulos();
// A polyline counts as closed: more than three points, ends at most 0.01 apart.
bool poliFechada(const std::vector<QPointF>& pontos);
// Whether a drawing text on `camada` takes part in plot assembly: not on a " - MAPA" layer, not on an
// "MDT - " layer (contour labels), and on "TALHÕES - RÓTULOS" only when it looks like a plot name.
bool textoEntraNaMontagem(const QString& camada, const QString& texto);
// Whether a layer may be offered as a plots layer (layers the terrain tools write, "MDT - ...", are not).
bool camadaPodeTerTalhoes(const QString& camada);
// The plots-layer choices: the layers of the closed polylines (any order, repeats allowed), each once,
// without those `camadaPodeTerTalhoes` rejects, sorted with QString::localeAwareCompare.
QStringList camadasDeTalhoes(const QStringList& camadasDasFechadas);
// Index in `camadas` of the default plots layer: the one equal to `guardada` ignoring case, else the first
// containing "talh" in any case, else 0; -1 for an empty list.
int camadaPadrao(const QStringList& camadas, const QString& guardada);

// ---- Assembly ----

// The ring closed as assembly closes it (first point appended when the ends are more than 1e-9 apart).
std::vector<QPointF> fecharAnel(const std::vector<QPointF>& pontos);
// Plots from the closed polylines and texts: closed rings, centroids, names, reading order.
std::vector<Talhao> montar(const std::vector<std::vector<QPointF>>& polilinhas,
                           const std::vector<Texto>& textos);
// Whether a text looks like a plot name ("T-01", "Talhão 3", "Gleba nº 4").
bool pareceNomeDeTalhao(const QString& texto);
// Index of the plot whose ring is `pontos` as assembly closed it (each point within `tol`); -1 if none.
int indiceDoAnel(const std::vector<Talhao>& talhoes, const std::vector<QPointF>& pontos, double tol = 1e-6);

// ---- Areas ----

// Area of a ring, open or closed (never negative).
double areaAnel(const std::vector<QPointF>& anel);
// Sets areaTotal and areaUtil of every plot; net area takes out the union of the discounts inside it.
void calcularAreas(std::vector<Talhao>& talhoes, const std::vector<std::vector<QPointF>>& descontos);
// Whether a layer name suggests a discount layer (APP, reserva, estradas, ...).
bool descontarPorPadrao(const QString& camada);

// ---- Attributes, colours, summary ----

// Land uses offered in the plots table.
QStringList usos();
// Stored attributes {"v": 1, "fichas": {nome: {uso, cultura, variedade, safra, espacamento}}}.
QJsonObject paraJson(const std::vector<Talhao>& talhoes);
// Applies the stored attributes of `obj` to the plots of the same name.
void aplicarJson(std::vector<Talhao>& talhoes, const QJsonObject& obj);
// Colour of a crop: a known crop's colour, else the fallback palette at `indice` & 7.
QColor corDaCultura(const QString& cultura, int indice);
// Per-crop counts and areas, largest net area first.
std::vector<LinhaResumo> resumoPorCultura(const std::vector<Talhao>& talhoes);
// Square metres as hectares, pt-BR, four decimals ("1.234,5678").
QString ha(double m2);

// ---- Stored plot data per plots layer ----

// What the drawing stores for the plots window: the object "vindraTalhoes" ("v", the name-keyed
// "fichas" of every reader, "camada", "descontos") and the object "vindraTalhoesCamadas" with the data of
// each plots layer, {camada: {"fichas": {nome: record}, "rotulos": [{"texto", "x", "y"}]}}. Plots of
// different layers never share records; name-keyed records that no layer holds (a drawing stored before
// layers kept their own) still apply.
struct Guardados {
    QJsonObject geral;     // "vindraTalhoes"
    QJsonObject porCamada; // "vindraTalhoesCamadas"
};

// The records of the plots of `camada`: the layer's own, then name-keyed ones no layer holds.
QJsonObject fichasDaCamada(const Guardados& g, const QString& camada);
// Applies records {nome: {uso, cultura, ...}} to the plots of the same name (as aplicarJson does).
void aplicarFichas(std::vector<Talhao>& talhoes, const QJsonObject& fichas);
// The stored data with the edited fields written into the records of `camada` and the name-keyed list;
// every other record and field as stored.
Guardados comAlteracoes(Guardados g, const QString& camada, const std::vector<Alteracao>& alteracoes);
// The stored data where every name of `nomes` has a record of `camada` (its current one, else empty);
// records already held are left as they are.
Guardados comFichasDe(Guardados g, const QString& camada, const QStringList& nomes);
// The labels the plots window last wrote for `camada`; *gravados false when none were recorded.
std::vector<Texto> rotulosGravados(const Guardados& g, const QString& camada, bool* gravados = nullptr);
// The stored data with `rotulos` recorded as the labels written for `camada`.
Guardados comRotulos(Guardados g, const QString& camada, const std::vector<Texto>& rotulos);
// The stored data with `rotulos` added to the labels recorded for `camada` (the split tool's piece labels),
// when that layer keeps a list; as stored otherwise (the position rule still finds them).
Guardados comMaisRotulos(Guardados g, const QString& camada, const std::vector<Texto>& rotulos);
// Whether a text at `p` is one of the labels recorded for a plots layer other than `camada`.
bool rotuloDeOutraCamada(const Guardados& g, const QString& camada, const QString& texto, const QPointF& p);

// ---- Plots window output ----

// Name-line height of a plot's labels: √area / 18 within [0.5, 40]; the other lines are 0.7 of it.
double alturaDoRotulo(const Talhao& t);
// The label lines of a plot: name, crop when set, net area in ha; centred on the centroid, name on top.
std::vector<Rotulo> rotulosDoTalhao(const Talhao& t);
// Whether a label at `p` lies where the window writes the labels of `t` or inside its ring (the rule for
// labels written before they were recorded).
bool rotuloNoLugarDe(const Talhao& t, const QPointF& p);
// The rule for labels written before they were recorded, which may have been left behind by an outline
// that moved since: at the place of rotuloNoLugarDe, or reading as one of the lines the window writes for
// `t` (its name, its crop, a net area "… ha") anywhere in t's box grown by half its size on every side.
bool rotuloAntigoDe(const Talhao& t, const QString& texto, const QPointF& p);
// Whether a text is one of the recorded labels (same text, anchor within 1e-6).
bool rotuloGravado(const std::vector<Texto>& gravados, const QString& texto, const QPointF& p);
// Layer of the crop map of a plots layer ("TALHÕES" -> "TALHÕES - MAPA").
QString camadaDoMapa(const QString& camadaTalhoes);
// The map colour of each plot (alpha left opaque): grey without crop, else corDaCultura with the position
// of its key (trimmed, lower case) among the distinct keys; *chaves the number of keys.
std::vector<QColor> coresDoMapa(const std::vector<Talhao>& talhoes, int* chaves = nullptr);
// Headers of the plots table placed in the drawing.
QStringList cabecalhosDoQuadro();
// Rows of that table: one per plot (attributes as stored, areas in ha), then the TOTAL row.
std::vector<QStringList> linhasDoQuadro(const std::vector<Talhao>& talhoes);

// ---- Workbook ----

// Writes the plots workbook (sheet "Talhões": plots, TOTAL, summary per crop). False with a message on failure.
bool escreverXlsx(const QString& caminho, const std::vector<Talhao>& talhoes, QString* erro = nullptr);

// ---- Split ----

// Cuts a closed plot ring with an open cut line (extended along its end segments, trimmed to the stretch
// near the plot; a line that stays away reaches 4 diagonals + 100 m); the pieces as closed rings, largest
// first, covering the whole plot (slivers under 1 m² join the piece they border). Empty with a message on
// failure, a cut line that crosses itself included.
std::vector<std::vector<QPointF>> dividir(const std::vector<QPointF>& anel, const std::vector<QPointF>& linha,
                                          QString* erro = nullptr);
// The names of the pieces of plot `nome`, largest first: "nome A", "nome B", ..., from the 26th on "nome Z";
// a name too long for the naming limit of 30 characters is cut to 28 first (baseDasPecas).
QStringList nomesDasPecas(const QString& nome, int pecas);
// The part of `nome` the piece names start with: its first 28 characters, trailing blanks dropped.
QString baseDasPecas(const QString& nome);
// A point well inside a piece for its label: of the 23 × 23 inner points of a grid over its box, the one
// inside it farthest from its outline (the earlier on a tie); the box centre when none lies inside.
QPointF pontoDoRotulo(const std::vector<QPointF>& peca);

} // namespace Talhoes
