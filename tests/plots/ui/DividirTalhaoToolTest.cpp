// The plot split tool driven through the simulated host: picks, drawn and picked cut lines, Esc, the
// yes/no question, the one undoable batch, labels and the host that adds a different number of parts.
#include "plots/ui/DividirTalhaoTool.h"

#include "host_sim/SimHost.h"
#include "plots/Talhoes.h"
#include "plots/ui/DesenhoTalhoes.h"
#include "tests/common/Ferramentas.h"

#include <gtest/gtest.h>

#include <QPolygonF>

#include <cmath>

using HostSim::SimDesenho;
using HostSim::SimHost;
using Anel = std::vector<QPointF>;

namespace {

const QString kTalhoes = QStringLiteral("TALHÕES");
// The archive layer is the plot's own layer name plus " - ORIGINAL", so this constant holds just
// for plots on kTalhoes. A plot on "A&B" is expected to leave its outline on "A&B - ORIGINAL".
const QString kOriginal = QStringLiteral("TALHÕES - ORIGINAL");
// Labels are expected here when no text names the plot. When a text does name it, the new labels
// go to that text's layer instead, as the tests with "NOMES" and "0" check.
const QString kRotulos = QStringLiteral("TALHÕES - RÓTULOS");

using Ferramentas::retangulo;
using Ferramentas::texto;

// Even-odd containment, with the ring closed implicitly by QPolygonF, so it works whether or not
// the ring repeats its first point at the end.
bool dentro(const Anel& anel, const QPointF& p)
{
    return QPolygonF(QVector<QPointF>(anel.begin(), anel.end())).containsPoint(p, Qt::OddEvenFill);
}

// Areas of the layer's polylines, largest first, so a test can index pieces by size without
// depending on the order in which the drawing stores them. For a 400 × 250 plot cut at x = 150 the
// result starts with 62500, 37500.
std::vector<double> areasDaCamada(const SimDesenho* d, const QString& camada)
{
    std::vector<double> areas;
    for (const HostSim::Polilinha& p : d->polilinhasDaCamada(camada))
        areas.push_back(Talhoes::areaAnel(p.pontos));
    // Sorting ascending through reverse iterators leaves the vector itself in descending order.
    std::sort(areas.rbegin(), areas.rend());
    return areas;
}

// A drawing that hands every call to the simulated one, but adds one part fewer than asked.
class DesenhoQuePerdeParte : public KorvDesenho {
public:
    // Not owned. It must point to a live drawing before any call is forwarded, since the overrides
    // dereference it without a check; HostQuePerdeParte::drawing() sets it each time the drawing
    // is asked for.
    SimDesenho* alvo = nullptr;

    std::vector<KorvPonto> points() const override { return alvo->points(); }
    int polylineCount() const override { return alvo->polylineCount(); }
    std::vector<QPointF> polylinePoints(int i) const override { return alvo->polylinePoints(i); }
    QString polylineLayer(int i) const override { return alvo->polylineLayer(i); }
    QStringList layers() const override { return alvo->layers(); }
    bool isLayerVisible(const QString& c) const override { return alvo->isLayerVisible(c); }
    QString currentLayer() const override { return alvo->currentLayer(); }
    void setCurrentLayer(const QString& c) override { alvo->setCurrentLayer(c); }
    QJsonObject readData(const QString& k) const override { return alvo->readData(k); }
    void writeData(const QString& k, const QJsonObject& o) override { alvo->writeData(k, o); }
    void removeLayer(const QString& c) override { alvo->removeLayer(c); }
    void addLayer(const QString& c, const QColor& cor) override { alvo->addLayer(c, cor); }
    void addLines(const std::vector<KorvLinha>& v) override { alvo->addLines(v); }
    void addTexts(const std::vector<KorvTexto>& v) override { alvo->addTexts(v); }
    void addHatches(const std::vector<KorvHachura>& v) override { alvo->addHatches(v); }
    void addImage(const QImage& im, const QPointF& c, double w, double h, const QString& l) override
    {
        alvo->addImage(im, c, w, h, l);
    }
    void pickPoint(std::function<void(QPointF)> a, std::function<void()> b) override { alvo->pickPoint(a, b); }
    void pickClosedPolyline(std::function<void(Anel)> a, std::function<void()> b) override
    {
        alvo->pickClosedPolyline(a, b);
    }
    void pickPolyline(std::function<void(Anel)> a, std::function<void()> b) override { alvo->pickPolyline(a, b); }
    void placeTable(const QString& t, const QStringList& h, const std::vector<QStringList>& r, double a) override
    {
        alvo->placeTable(t, h, r, a);
    }
    std::vector<KorvTexto> texts() const override { return alvo->texts(); }
    void addMarkers(const std::vector<KorvMarcador>& v) override { alvo->addMarkers(v); }
    void showPreview(const Aneis& p, const QColor& c, bool z) override { alvo->showPreview(p, c, z); }
    std::vector<KorvRaster> rasters() const override { return alvo->rasters(); }
    void pickClosedPolylineAt(std::function<void(Anel, QPointF)> a, std::function<void()> b) override
    {
        alvo->pickClosedPolylineAt(a, b);
    }
    void clearPreview() override { alvo->clearPreview(); }
    void setSelection(const QList<int>& l, int m) override { alvo->setSelection(l, m); }
    QList<int> addPolygons(const Aneis& r, const QString& l, const Aneis& h, const QString& t) override
    {
        return alvo->addPolygons(r, l, h, t);
    }
    void drawPolyline(std::function<void(Anel)> f, const QColor& c, const QString& p, const Anel* g, int m,
                      int o) override
    {
        alvo->drawPolyline(f, c, p, g, m, o);
    }
    // The one override that changes what it forwards: the last part is dropped, and the indices
    // returned are those of the shorter list. For a cut into two parts the simulated drawing is
    // given one, so the caller gets a result that does not match what it asked for.
    std::vector<int> replacePolyline(int i, const Aneis& partes, const QString& aparte) override
    {
        // The range ends one before the last part, so partes must hold at least one ring.
        Aneis menos(partes.begin(), partes.end() - 1);
        return alvo->replacePolyline(i, menos, aparte);
    }
};

class HostQuePerdeParte : public SimHost {
public:
    // The wrapper is pointed at the current drawing on every call, so it follows a later
    // novoDesenho(). With no drawing open it returns null, as a caller must be able to tell that
    // case apart from an open drawing.
    KorvDesenho* drawing() override
    {
        if (!desenho())
            return nullptr;
        embrulho.alvo = desenho();
        return &embrulho;
    }
    // A member of the host, so the pointer handed out by drawing() stays valid as long as the host
    // lives. Tests still talk to the SimDesenho itself for clicks and checks; just the code that
    // goes through drawing() sees the missing part.
    DesenhoQuePerdeParte embrulho;
};

// Templated on the host so that the same drawing and the same first click can run against the
// normal host and against the one that loses a part. The host is a member, and GoogleTest builds a
// new fixture for each test, so commits, messages and boxes start afresh per test but add up over
// the cases looped inside one.
template <typename Host>
class DividirBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimNoTeste::ligar(host);
    }

    // One plot of 10 ha (400 × 250) on "TALHÕES", unnamed, and a second plot far away.
    SimDesenho* fazenda()
    {
        SimDesenho* d = host.novoDesenho();
        // The far plot is added first and holds the text "T-01", which lies at (1050, 50), inside
        // its 1000 to 1100 square. The plot that gets cut therefore has index 1 and no name text,
        // and the tests expect it to be called T-02, the next free number.
        d->adicionarPolilinha(retangulo(1000, 0, 100, 100), kTalhoes);
        d->adicionarPolilinha(retangulo(0, 0, 400, 250), kTalhoes);
        d->adicionarTexto(texto(QStringLiteral("T-01"), {1050, 50}, QStringLiteral("0")));
        return d;
    }

    // Starts the tool and clicks inside the plot at p.
    void escolher(SimDesenho* d, QPointF p)
    {
        // The tool has to be started first, since the click answers the pick it leaves pending. On
        // return the tool is waiting for the cut line. A failed ASSERT here leaves just this
        // helper, not the test that called it, so the test goes on to its own checks.
        vindraDividirTalhao(&host);
        ASSERT_EQ(d->tipoPickPendente(), HostSim::TipoPick::PolilinhaFechadaEm);
        ASSERT_TRUE(d->clicarDentro(p));
    }

    Host host;
};

using Dividir = DividirBase<SimHost>;
using DividirComHostFalho = DividirBase<HostQuePerdeParte>;

} // namespace

// No drawing is created, so the tool must stop at its first step with a single box whose parent is
// the main window.
TEST_F(Dividir, SemDesenhoAvisa)
{
    vindraDividirTalhao(&host);
    const auto caixas = host.caixas();
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].titulo, QStringLiteral("Dividir talhão"));
    EXPECT_EQ(caixas[0].texto, QStringLiteral("Abra um desenho primeiro."));
    EXPECT_EQ(caixas[0].pai, host.mainWindow());
}

// The whole normal path, checked at each stop: plot pick, preview and line prompt, question, edit,
// labels, undo. The cut at x = 150 gives a left piece of 150 × 250 = 37500 m² and a right piece of
// 250 × 250 = 62500 m².
TEST_F(Dividir, LinhaDesenhadaDivideEmUmLoteQueODesfazerRestaura)
{
    SimDesenho* d = fazenda();
    // Snapshot of the entire drawing, taken before the tool runs. The undo at the end is compared
    // with it, so a leftover layer, label or archived outline would show up as a difference.
    const QJsonObject antes = d->paraJson();
    vindraDividirTalhao(&host);
    EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Dividir talhão — clique dentro do talhão; Esc cancela"));
    ASSERT_TRUE(d->clicarDentro({100, 100}));

    EXPECT_TRUE(d->previa().ativa);
    // The preview has to be the clicked plot alone, and without zoom, so that the user's view does
    // not move while the cut is being drawn.
    ASSERT_EQ(d->previa().polilinhas.size(), 1u);
    EXPECT_EQ(d->previa().polilinhas[0], retangulo(0, 0, 400, 250));
    EXPECT_EQ(d->previa().cor, QColor(QStringLiteral("#ff9800")));
    EXPECT_FALSE(d->previa().zoom);
    EXPECT_EQ(host.ultimaMensagem(),
              QStringLiteral("Dividir talhão T-02 — clique os pontos da linha de corte (de fora a fora do talhão); "
                             "Enter termina. Enter sem desenhar: escolher uma polilinha do desenho."));
    ASSERT_EQ(d->tipoPickPendente(), HostSim::TipoPick::Desenho);
    EXPECT_EQ(d->pickPendente().corElastico, QColor(QStringLiteral("#e53935")));
    EXPECT_EQ(d->pickPendente().prompt,
              QStringLiteral("Linha de corte: clique os pontos; Enter termina (sem pontos: escolher polilinha)"));
    EXPECT_EQ(d->pickPendente().minPontos, 1);
    EXPECT_EQ(d->pickPendente().opcoes, 0);

    // The answer is queued before the line is finished because the question is asked, and the edit
    // carried out, within terminarDesenho(). The commit count is read first so that the check
    // below measures what the split alone adds.
    const int commits = host.commits();
    host.responderPergunta(true);
    ASSERT_TRUE(d->terminarDesenho({{150, -50}, {150, 300}}));

    const auto caixas = host.caixas();
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].tipo, HostSim::TipoCaixa::Pergunta);
    EXPECT_EQ(caixas[0].titulo, QStringLiteral("Dividir talhão"));
    EXPECT_EQ(caixas[0].pai, host.mainWindow());
    // Pieces are lettered from the largest down, so the 62500 m² right piece is A. Areas are shown
    // in hectares with four decimals and a decimal comma: 62500 / 10000 gives "6,2500".
    EXPECT_EQ(caixas[0].texto,
              QStringLiteral("Dividir <b>T-02</b> (10,0000 ha) em 2 partes?<br><br><b>T-02 A</b> — 6,2500 ha<br>"
                             "<b>T-02 B</b> — 3,7500 ha<br><br>O original fica guardado na camada "
                             "<b>TALHÕES - ORIGINAL</b>, desligada. Ctrl+Z desfaz."));
    EXPECT_FALSE(d->previa().ativa);
    // Exactly one more commit, with nothing left pending, is what lets a single Ctrl+Z take back
    // the pieces, the archived outline and the labels together.
    EXPECT_EQ(host.commits(), commits + 1);
    EXPECT_FALSE(d->temMudancasPendentes());
    EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Dividir talhão — T-02 dividido em 2 partes: T-02 A, T-02 B. "
                                                    "O original está na camada TALHÕES - ORIGINAL (desligada)."));

    const std::vector<double> areas = areasDaCamada(d, kTalhoes); // the pieces and the other plot
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_NEAR(areas[0], 62500, 1e-6);
    EXPECT_NEAR(areas[1], 37500, 1e-6);
    EXPECT_NEAR(areas[2], 10000, 1e-6);
    // The uncut outline survives with its points unchanged, on a layer that is switched off so
    // that it does not lie visibly on top of the pieces.
    ASSERT_EQ(d->polilinhasDaCamada(kOriginal).size(), 1u);
    EXPECT_EQ(d->polilinhasDaCamada(kOriginal)[0].pontos, retangulo(0, 0, 400, 250));
    EXPECT_FALSE(d->isLayerVisible(kOriginal));

    // Labels: default template, centred, inside their pieces, largest piece first.
    EXPECT_EQ(d->corDaCamada(kRotulos), QColor(QStringLiteral("#ffffff")));
    const auto rotulos = d->textosDaCamada(kRotulos);
    ASSERT_EQ(rotulos.size(), 2u);
    EXPECT_EQ(rotulos[0].texto, QStringLiteral("T-02 A"));
    EXPECT_EQ(rotulos[1].texto, QStringLiteral("T-02 B"));
    // Label A must be right of the cut at x = 150 and label B left of it, which ties each name to
    // its piece and not just to the plot.
    EXPECT_GT(rotulos[0].posicao.x(), 150);
    EXPECT_LT(rotulos[1].posicao.x(), 150);
    for (const KorvTexto& t : rotulos) {
        // The height comes from the area of the whole plot, not of each piece, so both labels have
        // the same size: sqrt(100000) / 25 is about 12.65.
        EXPECT_NEAR(t.altura, std::sqrt(100000.0) / 25, 1e-9);
        EXPECT_EQ(t.alinhamentoH, 1);
        EXPECT_EQ(t.alinhamentoV, 2);
        EXPECT_FALSE(t.cor.isValid());
        EXPECT_TRUE(dentro(retangulo(0, 0, 400, 250), t.posicao));
    }

    // One undo must be enough; a second batch would leave the drawing different from the snapshot.
    ASSERT_TRUE(host.desfazer());
    EXPECT_EQ(d->paraJson(), antes);
}

// Finishing the drawing with no points turns the tool to picking an existing polyline as the cut.
// The road at x = 200 runs well past the plot on both sides and halves it into two pieces of 200 ×
// 250 = 50000 m².
TEST_F(Dividir, EnterSemPontosEscolheUmaPolilinhaDoDesenho)
{
    SimDesenho* d = fazenda();
    const int estrada = d->adicionarPolilinha({{200, -400}, {200, 900}}, QStringLiteral("ESTRADAS"));
    escolher(d, {100, 100});
    ASSERT_TRUE(d->terminarDesenho({}));
    EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Dividir talhão — clique na polilinha de corte; Esc cancela"));
    ASSERT_EQ(d->tipoPickPendente(), HostSim::TipoPick::Polilinha);
    host.responderPergunta(true);
    ASSERT_TRUE(d->clicarPolilinha(estrada));
    EXPECT_EQ(host.commits(), 1);
    const std::vector<double> areas = areasDaCamada(d, kTalhoes);
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_NEAR(areas[0], 50000, 1e-6);
    EXPECT_NEAR(areas[1], 50000, 1e-6);
    // The picked polyline is used as a cutter, not consumed by the edit.
    EXPECT_EQ(d->polilinhasDaCamada(QStringLiteral("ESTRADAS")).size(), 1u); // the road itself stays
}

// Esc at either pick must close the tool silently: no box, no commit, no preview left and the
// drawing equal to its snapshot. Both cases share one host, so the zero commits and the empty box
// list hold over the two runs together.
TEST_F(Dividir, EscNaoMudaNada)
{
    struct Caso {
        const char* nome;
        bool escolherTalhao;
    };
    const Caso casos[] = {{"Esc ao escolher o talhão", false}, {"Esc ao escolher a polilinha de corte", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SimDesenho* d = fazenda();
        const QJsonObject antes = d->paraJson();
        vindraDividirTalhao(&host);
        // Counted after the tool has shown its opening message, so in the first case any message
        // sent on Esc would be noticed. The second case skips that comparison because the steps
        // before its Esc send messages of their own.
        const int mensagens = host.mensagens().size();
        if (c.escolherTalhao) {
            ASSERT_TRUE(d->clicarDentro({100, 100}));
            // A single point is accepted by the drawing pick, whose minimum is 1, but makes no
            // line. It leads to the polyline pick in the same way as no points at all, and that is
            // the pick cancelled below.
            ASSERT_TRUE(d->terminarDesenho({{120, 10}}));
        }
        ASSERT_TRUE(d->cancelarPick());
        EXPECT_FALSE(d->temPickPendente());
        EXPECT_FALSE(d->previa().ativa);
        EXPECT_EQ(d->paraJson(), antes);
        EXPECT_FALSE(d->temMudancasPendentes());
        EXPECT_EQ(host.commits(), 0);
        EXPECT_TRUE(host.caixas().empty());
        if (!c.escolherTalhao) {
            EXPECT_EQ(host.mensagens().size(), mensagens);
        }
    }
}

// Refusing at the question comes after the cut has been worked out, so this checks that nothing
// was written before the answer: no pending change and no commit, just the preview cleared and the
// cancel message.
TEST_F(Dividir, RespostaNaoCancela)
{
    SimDesenho* d = fazenda();
    const QJsonObject antes = d->paraJson();
    escolher(d, {100, 100});
    host.responderPergunta(false);
    ASSERT_TRUE(d->terminarDesenho({{150, -50}, {150, 300}}));
    EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Dividir talhão — cancelado"));
    EXPECT_FALSE(d->previa().ativa);
    EXPECT_EQ(d->paraJson(), antes);
    EXPECT_FALSE(d->temMudancasPendentes());
    EXPECT_EQ(host.commits(), 0);
}

// The two refusals come at different stages. The line at x = 500 passes to the right of a plot
// that ends at x = 400, so it fails once the line is finished; the 401-wide ring matches no
// polyline in the drawing, so it fails straight after the plot pick.
TEST_F(Dividir, FalhasAvisamSemMudarODesenho)
{
    struct Caso {
        const char* nome;
        Anel clique;          // answer to the plot pick
        Anel linha;           // the drawn cut line (unused when the plot is not found)
        const char* aviso;
    };
    const Caso casos[] = {
        {"linha que não cruza", retangulo(0, 0, 400, 250), {{500, -50}, {500, 300}},
         "A linha não corta o talhão de lado a lado."},
        {"polígono que não está no desenho", retangulo(0, 0, 401, 250), {}, "Não achei o polígono clicado no desenho."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SimDesenho* d = fazenda();
        const QJsonObject antes = d->paraJson();
        vindraDividirTalhao(&host);
        // The ring is handed to the pick directly instead of through a click, since a click could
        // not return an outline that the drawing does not have.
        ASSERT_TRUE(d->responderPolilinha(c.clique));
        if (!c.linha.empty()) {
            ASSERT_TRUE(d->terminarDesenho(c.linha));
        }
        const auto caixas = host.caixas();
        // Boxes are collected by the host shared by both cases, so the last one is read, not the
        // first.
        ASSERT_FALSE(caixas.empty());
        EXPECT_EQ(caixas.back().tipo, HostSim::TipoCaixa::Aviso);
        EXPECT_EQ(caixas.back().titulo, QStringLiteral("Dividir talhão"));
        EXPECT_EQ(caixas.back().pai, host.mainWindow());
        EXPECT_EQ(caixas.back().texto, QString::fromUtf8(c.aviso));
        EXPECT_FALSE(d->previa().ativa);
        EXPECT_FALSE(d->temPickPendente());
        EXPECT_EQ(d->paraJson(), antes);
        EXPECT_EQ(host.commits(), 0);
    }
}

// When a text names the plot, the labels take over its layer, height and colour, but are set
// horizontal and centred whatever its angle. The name's spaces are tidied too: "  Gleba   4 "
// gives labels that start with "Gleba 4 ". The same name outside the plot, on "OUTROS", must not
// serve as the model.
TEST_F(Dividir, RotulosCopiamOTextoDoNome)
{
    SimDesenho* d = host.novoDesenho();
    d->adicionarPolilinha(retangulo(0, 0, 400, 250), kTalhoes);
    KorvTexto nome = texto(QStringLiteral("  Gleba   4 "), {100, 100}, QStringLiteral("NOMES"));
    nome.altura = 7;
    nome.angulo = 30;
    nome.cor = QColor(Qt::blue);
    d->adicionarTexto(nome);
    d->adicionarTexto(texto(QStringLiteral("Gleba 4"), {900, 900}, QStringLiteral("OUTROS"))); // outside
    escolher(d, {50, 50});
    host.responderPergunta(true);
    ASSERT_TRUE(d->terminarDesenho({{-10, 125}, {410, 125}}));

    EXPECT_TRUE(d->textosDaCamada(kRotulos).empty());
    const auto t = d->textosDaCamada(QStringLiteral("NOMES"));
    ASSERT_EQ(t.size(), 3u);
    // Index 0 is the name text itself, which the split leaves in place; the two labels follow it.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_TRUE(t[i].texto.startsWith(QStringLiteral("Gleba 4 ")));
        EXPECT_EQ(t[i].altura, 7.0);
        EXPECT_EQ(t[i].angulo, 0.0);
        EXPECT_EQ(t[i].cor, QColor(Qt::blue));
        EXPECT_EQ(t[i].alinhamentoH, 1);
    }
}

// The ring is matched and named although its last point is not its first. An exact comparison
// between the clicked ring and the assembled one could miss by that 0.005 gap, and the labels
// would then lose the name T-05.
TEST_F(Dividir, TalhaoQueAMontagemFechouGuardaONome)
{
    SimDesenho* d = host.novoDesenho();
    // The ends lie 0.005 apart: closed for the drawing, closed again by plot assembly.
    d->adicionarPolilinha({{0, 0}, {400, 0}, {400, 250}, {0, 250}, {0.005, 0}}, kTalhoes);
    d->adicionarTexto(texto(QStringLiteral("T-05"), {200, 125}, QStringLiteral("0")));
    escolher(d, {50, 50});
    host.responderPergunta(true);
    ASSERT_TRUE(d->terminarDesenho({{150, -50}, {150, 300}}));
    const auto t = d->textosDaCamada(QStringLiteral("0"));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].texto, QStringLiteral("T-05 A"));
    EXPECT_EQ(t[2].texto, QStringLiteral("T-05 B"));
}

// The text "812" lies inside the plot but on a contour layer, so it must be passed over as a name.
// The plot falls back to the automatic T-01, and the labels go to the default label layer because
// there is no name text to copy.
TEST_F(Dividir, RotuloDeCurvaNaoNomeiaOTalhao)
{
    SimDesenho* d = host.novoDesenho();
    d->adicionarPolilinha(retangulo(0, 0, 400, 250), kTalhoes);
    d->adicionarTexto(texto(QStringLiteral("812"), {200, 60}, QStringLiteral("MDT - CURVAS")));
    d->adicionarTexto(texto(QStringLiteral("Sede"), {900, 900}, QStringLiteral("ANOTAÇÕES"))); // outside
    escolher(d, {50, 50});
    host.responderPergunta(true);
    ASSERT_TRUE(d->terminarDesenho({{150, -50}, {150, 300}}));
    const auto t = d->textosDaCamada(kRotulos);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].texto, QStringLiteral("T-01 A"));
}

// The label height is sqrt(area) / 25 held between 2 and 30. For 10 ha it is 12.65; for 0.1 ha,
// sqrt(1000) / 25 = 1.26 is raised to 2; for 200 ha, sqrt(2000000) / 25 = 56.6 is lowered to 30.
TEST_F(Dividir, AlturaDosRotulosPelaArea)
{
    struct Caso {
        double hectares;
        double altura;
    };
    const Caso casos[] = {{10, std::sqrt(100000.0) / 25}, {0.1, 2}, {200, 30}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.hectares);
        SimDesenho* d = host.novoDesenho();
        // Side in metres of a square with that area. The click and the cut line below are derived
        // from it, so they fit every size: the click stays off the cut at half the side, and the
        // line sticks out by 1 at both ends.
        const double lado = std::sqrt(c.hectares * 10000);
        d->adicionarPolilinha(retangulo(0, 0, lado, lado), kTalhoes);
        escolher(d, {lado / 3, lado / 3});
        host.responderPergunta(true);
        ASSERT_TRUE(d->terminarDesenho({{lado / 2, -1}, {lado / 2, lado + 1}}));
        const auto t = d->textosDaCamada(kRotulos);
        ASSERT_EQ(t.size(), 2u);
        EXPECT_NEAR(t[0].altura, c.altura, 1e-6);
    }
}

// The cut at x = 250 takes a 50 × 100 end off the bar and leaves an L of 35000 m². The centre of
// that L's bounding box, (125, 150), falls in the notch outside it, so a label put there would
// miss its piece; it has to sit in the 100-wide bar, clear of the 50-wide arm.
TEST_F(Dividir, RotuloDaPecaEmLFicaNoBracoLargo)
{
    SimDesenho* d = host.novoDesenho();
    d->adicionarPolilinha({{0, 0}, {300, 0}, {300, 100}, {50, 100}, {50, 300}, {0, 300}, {0, 0}}, kTalhoes);
    escolher(d, {20, 20});
    host.responderPergunta(true);
    ASSERT_TRUE(d->terminarDesenho({{250, -10}, {250, 110}}));
    const auto t = d->textosDaCamada(kRotulos);
    ASSERT_EQ(t.size(), 2u);
    const QPointF p = t[0].posicao; // the L piece is the larger
    EXPECT_LT(p.y(), 100);
    EXPECT_GT(p.x(), 50);
    EXPECT_LT(p.x(), 250);
    EXPECT_GT(t[1].posicao.x(), 250);
}

TEST_F(Dividir, VinteEOitoPecasTerminamEmZ)
{
    SimDesenho* d = host.novoDesenho();
    d->adicionarPolilinha(retangulo(0, 0, 2800, 100), kTalhoes);
    Anel zigue;
    // The 28 points alternate between y = -10 and y = 110, below and above the plot, so each of
    // the 27 segments crosses its full height. That makes 28 pieces, two more than there are
    // letters.
    for (int k = 0; k <= 27; ++k)
        zigue.emplace_back(100.0 * k + 50, k % 2 ? 110.0 : -10.0);
    escolher(d, {10, 50});
    host.responderPergunta(true);
    ASSERT_TRUE(d->terminarDesenho(zigue));
    const auto t = d->textosDaCamada(kRotulos);
    ASSERT_EQ(t.size(), 28u);
    QStringList nomes;
    for (const KorvTexto& k : t)
        nomes << k.texto;
    EXPECT_EQ(nomes[0], QStringLiteral("T-01 A"));
    EXPECT_EQ(nomes[24], QStringLiteral("T-01 Y"));
    // Letters run from A at index 0 to Z at index 25, and the pieces after that repeat Z, so names
    // are not unique beyond 26 pieces.
    for (int i = 25; i < 28; ++i)
        EXPECT_EQ(nomes[i], QStringLiteral("T-01 Z"));
    // The message must list the names in the same order as the labels were added.
    EXPECT_TRUE(host.ultimaMensagem().contains(QStringLiteral("em 28 partes: ") + nomes.join(QStringLiteral(", "))));
}

// The host gets another drawing while the cut line is still pending on the old one. Finishing the
// line must edit neither: the tool compares against the current drawing and warns, without
// reaching the question, so no answer is queued here.
TEST_F(Dividir, DesenhoFechadoNoMeioDaDivisao)
{
    SimDesenho* velho = fazenda();
    escolher(velho, {100, 100});
    const auto polilinhas = velho->conteudo().polilinhas.size();
    const auto textos = velho->conteudo().textos.size();
    host.novoDesenho();
    ASSERT_TRUE(velho->terminarDesenho({{150, -50}, {150, 300}}));
    const auto caixas = host.caixas();
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].texto, QStringLiteral("Abra um desenho primeiro."));
    EXPECT_EQ(velho->conteudo().polilinhas.size(), polilinhas);
    EXPECT_EQ(velho->conteudo().textos.size(), textos);
    EXPECT_FALSE(velho->temMudancasPendentes());
    EXPECT_EQ(host.commits(), 0);
}

// An index remembered from the click goes stale here. The plot starts at index 1 and moves to 0
// when "CERCAS" goes, while "QUADRAS" moves from 2 to 1, so the old index would replace the wrong
// polyline. The plot has to be looked up again when the line is finished.
TEST_F(Dividir, DesenhoMudouDuranteOCorteSubstituiOProprioTalhao)
{
    struct Caso {
        const char* nome;
        bool removerTalhao; // the plot itself went away too
    };
    const Caso casos[] = {{"talhão com outro índice", false}, {"talhão removido", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SimDesenho* d = host.novoDesenho();
        d->adicionarPolilinha(retangulo(-500, 0, 100, 100), QStringLiteral("CERCAS"));
        d->adicionarPolilinha(retangulo(0, 0, 400, 250), kTalhoes);
        d->adicionarPolilinha(retangulo(1000, 0, 100, 100), QStringLiteral("QUADRAS"));
        escolher(d, {100, 100});
        // While the cut line is drawn the user deletes the polyline before the plot: indices shift.
        d->removeLayer(QStringLiteral("CERCAS"));
        if (c.removerTalhao)
            d->removeLayer(kTalhoes);
        // The user's deletion is committed on its own first, so the commit count and the snapshot
        // below cover just what the split does.
        host.commitChanges();
        const int commits = host.commits();
        const QJsonObject antes = d->paraJson();
        host.responderPergunta(true);
        ASSERT_TRUE(d->terminarDesenho({{150, -50}, {150, 300}}));

        EXPECT_EQ(d->polilinhasDaCamada(QStringLiteral("QUADRAS")).size(), 1u); // never another polyline
        if (c.removerTalhao) {
            ASSERT_FALSE(host.caixas().empty());
            EXPECT_EQ(host.caixas().back().texto, QStringLiteral("Não achei o polígono clicado no desenho."));
            EXPECT_EQ(d->paraJson(), antes);
            EXPECT_EQ(host.commits(), commits);
        } else {
            // Compared exactly, without tolerance, and as a whole vector, so an extra or missing
            // polyline on the layer fails too.
            EXPECT_EQ(areasDaCamada(d, kTalhoes), (std::vector<double>{62500, 37500}));
            ASSERT_EQ(d->polilinhasDaCamada(kOriginal).size(), 1u);
            EXPECT_EQ(d->polilinhasDaCamada(kOriginal)[0].pontos, retangulo(0, 0, 400, 250));
            EXPECT_EQ(host.commits(), commits + 1);
        }
    }
}

// The question box takes HTML, so the plot name and the layer name must be escaped there or
// "<Sede>" would be read as a tag. The status message and the label texts are plain and keep the
// characters as typed.
TEST_F(Dividir, NomeComMarcacaoEscapadoNaPergunta)
{
    SimDesenho* d = host.novoDesenho();
    d->adicionarPolilinha(retangulo(0, 0, 400, 250), QStringLiteral("A&B"));
    d->adicionarTexto(texto(QStringLiteral("<Sede>"), {200, 200}, QStringLiteral("0")));
    escolher(d, {50, 50});
    host.responderPergunta(true);
    ASSERT_TRUE(d->terminarDesenho({{150, -50}, {150, 300}}));
    ASSERT_FALSE(host.caixas().empty());
    EXPECT_EQ(host.caixas().front().texto,
              QStringLiteral("Dividir <b>&lt;Sede&gt;</b> (10,0000 ha) em 2 partes?<br><br><b>&lt;Sede&gt; A</b> — "
                             "6,2500 ha<br><b>&lt;Sede&gt; B</b> — 3,7500 ha<br><br>O original fica guardado na "
                             "camada <b>A&amp;B - ORIGINAL</b>, desligada. Ctrl+Z desfaz."));
    EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Dividir talhão — <Sede> dividido em 2 partes: <Sede> A, <Sede> B. "
                                                    "O original está na camada A&B - ORIGINAL (desligada)."));
    const auto t = d->textosDaCamada(QStringLiteral("0"));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].texto, QStringLiteral("<Sede> A"));
}

// The drawing returns fewer parts than asked, after it has already been changed. The tool must
// then warn, add no labels, and still commit the partial edit as one batch, because that is what
// makes the Ctrl+Z offered in the warning bring the plot back.
TEST_F(DividirComHostFalho, PartesQueOHostNaoAcrescentouFicamNumLoteQueSeDesfaz)
{
    SimDesenho* d = fazenda();
    const QJsonObject antes = d->paraJson();
    escolher(d, {100, 100});
    host.responderPergunta(true);
    ASSERT_TRUE(d->terminarDesenho({{150, -50}, {150, 300}}));

    const auto caixas = host.caixas();
    ASSERT_EQ(caixas.size(), 2u);
    EXPECT_EQ(caixas[1].tipo, HostSim::TipoCaixa::Aviso);
    EXPECT_EQ(caixas[1].titulo, QStringLiteral("Dividir talhão"));
    EXPECT_TRUE(caixas[1].texto.startsWith(QStringLiteral("Não foi possível dividir o talhão.")));
    EXPECT_TRUE(caixas[1].texto.contains(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(host.commits(), 1);
    EXPECT_FALSE(d->temMudancasPendentes());
    EXPECT_TRUE(d->textosDaCamada(kRotulos).empty());
    ASSERT_TRUE(host.desfazer());
    EXPECT_EQ(d->paraJson(), antes);
}

// A plot named by a free text: the piece that still holds the old name text is named as the split
// reported it, by plot assembly as the split tool and as the plot-by-plot tools read the drawing.
TEST_F(Dividir, TalhaoComNomeLivreFicaComOsNomesDasPecas)
{
    SimDesenho* d = host.novoDesenho();
    d->adicionarPolilinha(retangulo(0, 0, 400, 250), kTalhoes);
    // The name lies at x = 300, right of the cut, so the larger piece ends up holding both "Pivô
    // Norte" and its own label "Pivô Norte A". Assembly has to prefer the label, or that piece
    // would go back to the old name.
    d->adicionarTexto(texto(QStringLiteral("Pivô Norte"), {300, 125}, QStringLiteral("0")));
    escolher(d, {50, 50});
    host.responderPergunta(true);
    ASSERT_TRUE(d->terminarDesenho({{150, -50}, {150, 300}}));
    EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Dividir talhão — Pivô Norte dividido em 2 partes: Pivô Norte A, "
                                                    "Pivô Norte B. O original está na camada TALHÕES - ORIGINAL "
                                                    "(desligada)."));
    std::vector<std::vector<QPointF>> aneis;
    for (const HostSim::Polilinha& p : d->polilinhasDaCamada(kTalhoes))
        aneis.push_back(p.pontos);
    std::vector<Talhoes::Texto> textos;
    for (const KorvTexto& t : d->texts())
        textos.push_back({t.texto, t.posicao});
    QStringList nomes;
    for (const Talhoes::Talhao& t : Talhoes::montar(aneis, textos))
        nomes << t.nome;
    // Both lists are sorted because just the set of names matters here, not the order in which
    // assembly returns the plots.
    nomes.sort();
    EXPECT_EQ(nomes, (QStringList{"Pivô Norte A", "Pivô Norte B"}));
    QStringList daJanela;
    for (const Talhoes::Talhao& t : talhoesDoDesenho(d, kTalhoes))
        daJanela << t.nome;
    daJanela.sort();
    EXPECT_EQ(daJanela, nomes);
}

// The same outline lies earlier on a hidden layer: the split cuts the plot the user clicked, on the
// visible layer, and leaves the hidden copy alone.
TEST_F(Dividir, ContornoIgualNumaCamadaDesligadaNaoEhCortado)
{
    SimDesenho* d = host.novoDesenho();
    d->adicionarCamada(QStringLiteral("ARQUIVO"), QColor(Qt::gray), false);
    // The hidden copy is added first and has the same points, so a search by outline alone would
    // stop at it. The layer's visibility is what tells the two apart, and finding the right one
    // also gives the name T-07 in the prompt.
    d->adicionarPolilinha(retangulo(0, 0, 400, 250), QStringLiteral("ARQUIVO"));
    d->adicionarPolilinha(retangulo(0, 0, 400, 250), kTalhoes);
    d->adicionarTexto(texto(QStringLiteral("T-07"), {300, 125}, QStringLiteral("0")));
    escolher(d, {50, 50});
    EXPECT_EQ(host.ultimaMensagem(),
              QStringLiteral("Dividir talhão T-07 — clique os pontos da linha de corte (de fora a fora do talhão); "
                             "Enter termina. Enter sem desenhar: escolher uma polilinha do desenho."));
    host.responderPergunta(true);
    ASSERT_TRUE(d->terminarDesenho({{150, -50}, {150, 300}}));
    EXPECT_EQ(areasDaCamada(d, kTalhoes), (std::vector<double>{62500, 37500}));
    ASSERT_EQ(d->polilinhasDaCamada(QStringLiteral("ARQUIVO")).size(), 1u);
    EXPECT_EQ(d->polilinhasDaCamada(QStringLiteral("ARQUIVO"))[0].pontos, retangulo(0, 0, 400, 250));
    ASSERT_EQ(d->polilinhasDaCamada(kOriginal).size(), 1u);
}

// Free-text names up to the 30-character naming limit: the pieces the split reports are the plots the
// plots window shows, each within the limit.
TEST_F(Dividir, NomeLivreLongoDaAsMesmasPecasNoAvisoENaJanela)
{
    // The names have 28, 29 and 30 characters. Adding " A" gives 30, 31 and 32, so the first just
    // fits and the other two have to be shortened before they are reported and drawn; otherwise
    // the names read back from the drawing could differ from those in the message.
    for (const char* nome : {"Fazenda Boa Vista Gleba Nort", "Fazenda Boa Vista Gleba Norte",
                             "Fazenda Boa Vista Gleba Nortes"}) {
        SCOPED_TRACE(nome);
        SimDesenho* d = host.novoDesenho();
        d->adicionarPolilinha(retangulo(0, 0, 400, 250), kTalhoes);
        d->adicionarTexto(texto(QString::fromUtf8(nome), {300, 125}, QStringLiteral("0")));
        escolher(d, {50, 50});
        host.responderPergunta(true);
        ASSERT_TRUE(d->terminarDesenho({{150, -50}, {150, 300}}));
        const QString aviso = host.ultimaMensagem();
        // Skips the 8 characters of "partes: " to reach the first name; the list then runs up to
        // ". O original". Splitting on ", " works because these names contain no comma.
        const qsizetype de = aviso.indexOf(QStringLiteral("partes: ")) + 8;
        QStringList avisados = aviso.mid(de, aviso.indexOf(QStringLiteral(". O original")) - de).split(", ");
        QStringList daJanela;
        for (const Talhoes::Talhao& t : talhoesDoDesenho(d, kTalhoes)) {
            daJanela << t.nome;
            EXPECT_LE(t.nome.size(), 30) << t.nome.toStdString();
        }
        avisados.sort();
        daJanela.sort();
        EXPECT_EQ(daJanela, avisados);
    }
}

// The same outline on a visible layer listed before the plots layer: the plot on the plots layer is cut.
TEST_F(Dividir, ContornoIgualNumaCamadaVisivelCortaODaCamadaDosTalhoes)
{
    struct Caso {
        const char* guardada; // the plots window's stored layer; "" = none
        const char* cortada;
        const char* outra;
    };
    const Caso casos[] = {
        {"", "TALHÕES", "APP"},
        {"GLEBAS", "GLEBAS", "TALHÕES"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.guardada);
        const QString cortada = QString::fromUtf8(c.cortada), outra = QString::fromUtf8(c.outra);
        SimDesenho* d = host.novoDesenho();
        // The layer that must stay whole is added first, so picking the first matching outline
        // would cut the wrong one. With a stored layer, "GLEBAS" wins even over "TALHÕES"; with
        // none stored, "TALHÕES" wins over "APP".
        d->adicionarPolilinha(retangulo(0, 0, 400, 250), outra);
        d->adicionarPolilinha(retangulo(0, 0, 400, 250), cortada);
        if (*c.guardada)
            d->writeData(QStringLiteral("vindraTalhoes"), QJsonObject{{"camada", QString::fromUtf8(c.guardada)}});
        escolher(d, {50, 50});
        host.responderPergunta(true);
        ASSERT_TRUE(d->terminarDesenho({{150, -50}, {150, 300}}));
        EXPECT_EQ(areasDaCamada(d, cortada), (std::vector<double>{62500, 37500}));
        // A single area of 100000 m² shows that the twin outline was neither cut nor moved to the
        // archive layer.
        EXPECT_EQ(areasDaCamada(d, outra), (std::vector<double>{100000}));
        EXPECT_TRUE(host.ultimaMensagem().endsWith(
            QStringLiteral("O original está na camada %1 - ORIGINAL (desligada).").arg(cortada)))
            << host.ultimaMensagem().toStdString();
    }
}
