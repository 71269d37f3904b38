// The machine-elevation dialog driven through the simulated host: lists, stops, the GeoTIFF files read
// by GDAL, the drawing output, the stored state, one undoable batch and the drawing-lifetime check.
#include "common/Ferramentas.h"
#include "common/TestSupport.h"

#include "host_sim/SimHost.h"
#include "frame/Settings.h"
#include "terrain/ui/MdtMaquinaTool.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

#include <functional>
#include <limits>

using HostSim::SimDesenho;
using HostSim::SimHost;
using HostSim::TipoCaixa;

namespace {

// Drives the elevation dialog from outside: a test fills a simulated drawing, opens the dialog,
// sets widgets by object name, clicks, then inspects the drawing, the settings and the disk. Most
// inputs are one sloping plane whose heights, slope and contour levels can be worked out by hand.
// Answers to host questions are given before the click, because click() runs the whole job before
// returning. Options carry over from one dialog to the next through the settings, and the
// temporary folder lasts for a whole test, so tests with several dialogs or fixture restarts must
// reset options and file names themselves.
const QString kTitulo = QStringLiteral("MDT das Cotas da Máquina");
const QString kCamadaPontos = QStringLiteral("COTAS MÁQUINA");
const QString kCamadaTalhoes = QStringLiteral("TALHÕES");
// South-west corner shared by the test geometry. An easting of 500,000 m is the central meridian
// of a UTM zone, so the coordinates have the size of real projected ones rather than small local
// numbers.
constexpr double kX0 = 500000.0;
constexpr double kY0 = 7400000.0;

// A plane rising 10 % eastwards: z = 100 + 0.1 (x - kX0), sampled every `passo` metres over `lado`.
std::vector<KorvPonto> plano(const QString& camada, double lado, double passo)
{
    std::vector<KorvPonto> v;
    // Adding 0.5 before the cast rounds to the nearest count, so a quotient just under a whole
    // number does not lose a row. The loops include both ends: 100 m at 5 m gives n = 20 and 21 x
    // 21 = 441 points.
    const int n = int(lado / passo + 0.5);
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            KorvPonto p;
            p.posicao = QPointF(kX0 + i * passo, kY0 + j * passo);
            // The elevation depends on i alone, so points sharing an easting share a height and
            // the contours run north-south. Over 100 m the plane goes from 100 to 110 m.
            p.cota = 100.0 + 0.1 * i * passo;
            p.camada = camada;
            v.push_back(p);
        }
    }
    return v;
}

std::vector<QPointF> quadrado(double x0, double y0, double lado)
{
    return Ferramentas::retangulo(x0, y0, lado, lado);
}

QJsonObject lerTif(const QString& caminho)
{
    // A separate script reads the file, so a mistake in the tool's own writer cannot hide behind a
    // matching reader.
    const TestSupport::Saida s = TestSupport::rodarOraculo(QStringLiteral("mdt_tool_geotiff.py"), {caminho});
    EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
    // The exit code check above is not fatal. If the output is not valid JSON the result is an
    // empty object, and the caller's comparisons then fail on default values such as 0 or an empty
    // string.
    return QJsonDocument::fromJson(s.out.toUtf8()).object();
}

class MdtMaquinaToolTest : public Ferramentas::TesteDeJanela {
public:
    void SetUp() override
    {
        TesteDeJanela::SetUp();
        // Without a writable folder the file checks would fail for a reason unrelated to the tool,
        // so the test stops here.
        ASSERT_TRUE(tmp.isValid());
    }

    void TearDown() override
    {
        TesteDeJanela::TearDown();
        // Qt keeps override cursors on a stack for the whole application. One left behind by a run
        // would leak into the next test, so it is reported after each test, whatever that test was
        // about.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // A drawing with the plane on the machine layer, a plot over its western half and zone 22.
    void fazenda(double lado = 100, double passo = 5)
    {
        // With the defaults this adds 441 points over 100 x 100 m, and the closed plot below is a
        // 50 m square starting from the same corner. Restricting a run to plots therefore gives a
        // raster about half as wide.
        desenho->adicionarPontos(plano(kCamadaPontos, lado, passo));
        desenho->adicionarPolilinha(quadrado(kX0, kY0, lado / 2), kCamadaTalhoes);
        desenho->definirFuso(22);
    }

    QDialog* abrir() { return Ferramentas::abrirJanela(host, vindraMdtMaquina); }

    QString caminho(const QString& nome) const { return tmp.path() + QLatin1Char('/') + nome; }

    // Rectangle, no smoothing, 5 m pixels, output to tmp/mdt (".tif" appended).
    QDialog* abrirSimples()
    {
        // The four options are set explicitly because a dialog opened later in the same test
        // starts from the settings the earlier one saved. Options not set here keep their default
        // or saved value.
        QDialog* dlg = abrir();
        if (!dlg)
            return nullptr;
        w<QRadioButton>(dlg, "mdtRetangulo")->setChecked(true);
        w<QCheckBox>(dlg, "mdtSuavizar")->setChecked(false);
        w<QDoubleSpinBox>(dlg, "mdtPixel")->setValue(5);
        // The name has no extension on purpose, so the run has to complete it. If tmp/mdt.tif
        // already exists, that completion leads to an overwrite question; tests that run twice
        // from new dialogs must choose another name.
        w<QLineEdit>(dlg, "mdtArquivo")->setText(caminho(QStringLiteral("mdt")));
        return dlg;
    }

    void gerar(QDialog* dlg) { w<QPushButton>(dlg, "mdtGerar")->click(); }

    QStringList camadasMdt() const
    {
        // Collects the layers by the tool's output prefix, so a test can assert that nothing was
        // drawn without naming the layers one by one.
        QStringList out;
        for (const QString& c : desenho->layers())
            if (c.startsWith(QStringLiteral("MDT - ")))
                out << c;
        return out;
    }

    QString ultimoAviso() const
    {
        const auto cx = host.caixas();
        // Returns the text of the latest box of whatever kind, or an empty string when none was
        // shown. It serves mainly as the failure text of assertions that expect no box at all.
        return cx.empty() ? QString() : cx.back().texto;
    }

    // Belongs to the fixture object, not to SetUp. Tests that call TearDown and SetUp in a loop
    // get a new drawing but the same folder with its files still in it.
    QTemporaryDir tmp;
};

// With no drawing there is nothing to list, so the entry point must stop at a warning before
// creating a window. The box has no parent because no dialog exists yet.
TEST_F(MdtMaquinaToolTest, SemDesenhoAvisaENaoAbre)
{
    host.fecharDesenho();
    vindraMdtMaquina(&host);
    const auto cx = host.caixas();
    ASSERT_EQ(cx.size(), 1u);
    EXPECT_EQ(cx[0].tipo, TipoCaixa::Aviso);
    EXPECT_EQ(cx[0].titulo, kTitulo);
    EXPECT_EQ(cx[0].texto, QStringLiteral("Abra um desenho primeiro."));
    EXPECT_EQ(cx[0].pai, nullptr);
    EXPECT_TRUE(host.janelasDeFerramenta().isEmpty());
}

// Fills the drawing with layers that should appear and layers that should be left out, then checks
// both lists, the preselected entries and the point summary.
TEST_F(MdtMaquinaToolTest, ListasOrdemPreselecaoEResumoDosPontos)
{
    // Half of x goes into y, so the points of a layer lie along a slanted line. That is enough
    // here, since this test reads lists and labels and does not build a model.
    auto ponto = [&](const QString& camada, double x, double cota) {
        KorvPonto p;
        p.posicao = QPointF(kX0 + x, kY0 + x * 0.5);
        p.cota = cota;
        p.camada = camada;
        desenho->adicionarPonto(p);
    };
    for (int i = 0; i < 3; ++i)
        ponto(QStringLiteral("Zeta"), i, 10 + i);
    for (int i = 0; i < 5; ++i)
        ponto(QStringLiteral("alfa"), i, 1234.25 + i);
    ponto(QStringLiteral("alfa"), 9, 0); // no elevation: not counted
    // Nine points make this the largest layer, ahead of the five counted in "alfa". If it were not
    // excluded by name it would also win the preselection, so one wrong filter breaks two checks.
    for (int i = 0; i < 9; ++i)
        ponto(QStringLiteral("GRADE DE ESTAQUEAMENTO"), i, 50);
    // Its single point has elevation zero, which counts as no elevation, so the layer must be
    // missing from the list.
    ponto(QStringLiteral("só zero"), 1, 0);
    desenho->adicionarPolilinha(quadrado(kX0, kY0, 10), QStringLiteral("Zeta"));
    desenho->adicionarPolilinha(quadrado(kX0, kY0, 20), QStringLiteral("alfa"));
    // This polyline and the next are closed and would qualify as plots by shape. They must still
    // be left out because of their layer names; otherwise the tool could offer its own contours as
    // plots.
    desenho->adicionarPolilinha(quadrado(kX0, kY0, 30), QStringLiteral("MDT - CURVAS"));
    desenho->adicionarPolilinha(quadrado(kX0, kY0, 30), QStringLiteral("ACIMA DO LIMITE - TRATOR"));
    // Three vertices that are not closed, so this layer cannot serve as a plot.
    desenho->adicionarPolilinha(
        {QPointF(kX0, kY0), QPointF(kX0 + 5, kY0), QPointF(kX0 + 5, kY0 + 5)}, QStringLiteral("ABERTA"));
    // The stored name differs in case from the layer "Zeta", which is also the second entry of the
    // plot list. Its preselection therefore shows a match that ignores case, not a fallback to the
    // first entry.
    desenho->writeData(
        QStringLiteral("vindraTalhoes"), QJsonObject {{QStringLiteral("camada"), QStringLiteral("zeta")}});

    QDialog* dlg = abrir();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->objectName(), QStringLiteral("vindraMdtDialog"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("MDT das Cotas da Máquina (GeoTIFF) — Vindra"));
    EXPECT_FALSE(dlg->isModal());

    auto itens = [](QComboBox* c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    };
    QComboBox* camada = w<QComboBox>(dlg, "mdtCamada");
    // The point list gives "Zeta" before "alfa", while the plot list below gives the same two
    // names the other way round. The two orders are checked separately and must not be merged into
    // one helper without noticing this.
    EXPECT_EQ(itens(camada), (QStringList {QStringLiteral("Zeta"), QStringLiteral("alfa")}));
    EXPECT_EQ(camada->currentText(), QStringLiteral("alfa")); // most points
    // Numbers use the Brazilian format, with a dot for thousands and a comma for decimals. 1234.25
    // is exact in binary, so its single decimal is a true tie, and the expected 1.234,3 fixes
    // rounding up.
    EXPECT_EQ(w<QLabel>(dlg, "mdtInfoPontos")->text(),
        QStringLiteral("5 pontos com cota · cotas 1.234,3 a 1.238,3 m"));

    QComboBox* talhoes = w<QComboBox>(dlg, "mdtTalhoes");
    EXPECT_EQ(itens(talhoes), (QStringList {QStringLiteral("alfa"), QStringLiteral("Zeta")}));
    EXPECT_EQ(talhoes->currentText(), QStringLiteral("Zeta")); // stored plots layer, case ignored
    EXPECT_TRUE(w<QRadioButton>(dlg, "mdtDentroTalhoes")->isChecked());

    // Selecting another layer must refresh the summary at once. "Zeta" holds 10, 11 and 12, hence
    // three points from 10,0 to 12,0.
    camada->setCurrentIndex(0);
    EXPECT_EQ(
        w<QLabel>(dlg, "mdtInfoPontos")->text(), QStringLiteral("3 pontos com cota · cotas 10,0 a 12,0 m"));
}

// Covers what the dialog restores from the drawing itself, and then shows with an empty drawing
// that those values do not travel to the next one.
TEST_F(MdtMaquinaToolTest, CamadaGuardadaArquivoGuardadoEDesenhoVazio)
{
    {
        SimDesenho* d = host.desenho();
        // Both layers get one point, so the point count cannot decide between them. Choosing "B"
        // can come from the stored object alone.
        for (const QString& c : {QStringLiteral("A"), QStringLiteral("B")}) {
            KorvPonto p;
            p.camada = c;
            p.cota = 5;
            d->adicionarPonto(p);
        }
        d->writeData(QStringLiteral("vindraMdtMaquina"),
            QJsonObject {{QStringLiteral("camada"), QStringLiteral("B")},
                {QStringLiteral("arquivo"), QStringLiteral("/dados/fazenda/mdt.tif")}});
    }
    QDialog* dlg = abrir();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(w<QComboBox>(dlg, "mdtCamada")->currentText(), QStringLiteral("B"));
    // The path is stored with forward slashes and shown with the platform's separators, so the
    // comparison has to convert it.
    EXPECT_EQ(w<QLineEdit>(dlg, "mdtArquivo")->text(),
        QDir::toNativeSeparators(QStringLiteral("/dados/fazenda/mdt.tif")));
    // No closed polyline: only the rectangle can be chosen.
    EXPECT_TRUE(w<QRadioButton>(dlg, "mdtRetangulo")->isChecked());
    EXPECT_FALSE(w<QRadioButton>(dlg, "mdtDentroTalhoes")->isEnabled());
    EXPECT_FALSE(w<QComboBox>(dlg, "mdtTalhoes")->isEnabled());

    // A new drawing has no stored object. The empty file field below shows that the path belongs
    // to the drawing and not to the user's settings, which survive this change.
    host.novoDesenho();
    QDialog* vazio = abrir();
    ASSERT_NE(vazio, nullptr);
    EXPECT_EQ(w<QComboBox>(vazio, "mdtCamada")->count(), 0);
    const QString info = w<QLabel>(vazio, "mdtInfoPontos")->text();
    EXPECT_TRUE(info.contains(QStringLiteral("Não há pontos com cota no desenho."))) << info.toStdString();
    // The message is coloured through rich text, so the check takes the opening tag without fixing
    // the colour.
    EXPECT_TRUE(info.startsWith(QStringLiteral("<span style='color:"))) << info.toStdString();
    EXPECT_TRUE(w<QLineEdit>(vazio, "mdtArquivo")->text().isEmpty());
    EXPECT_EQ(
        w<QLineEdit>(vazio, "mdtArquivo")->placeholderText(), QStringLiteral("escolha onde salvar o .tif"));
    EXPECT_EQ(w<QLabel>(vazio, "mdtSistema")->text(),
        QStringLiteral("Float32 · 1 banda · SIRGAS 2000 / UTM (o fuso do desenho será pedido ao gerar) · sem "
                       "dado = -9999"));
}

// Checks the values of a first opening, then switches off each parent option and looks at the
// widgets that depend on it.
TEST_F(MdtMaquinaToolTest, PadroesERegrasDeHabilitacao)
{
    fazenda();
    QDialog* dlg = abrir();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(w<QCheckBox>(dlg, "mdtSuavizar")->isChecked());
    EXPECT_DOUBLE_EQ(w<QDoubleSpinBox>(dlg, "mdtRaio")->value(), 25);
    EXPECT_DOUBLE_EQ(w<QDoubleSpinBox>(dlg, "mdtLadoMaximo")->value(), 50);
    EXPECT_DOUBLE_EQ(w<QDoubleSpinBox>(dlg, "mdtPixel")->value(), 1);
    EXPECT_EQ(w<QSpinBox>(dlg, "mdtClasses")->value(), 5);
    EXPECT_FALSE(w<QCheckBox>(dlg, "mdtDeclividade")->isChecked());
    EXPECT_TRUE(w<QCheckBox>(dlg, "mdtCurvas")->isChecked());
    EXPECT_EQ(w<QLabel>(dlg, "mdtSistema")->text(),
        QStringLiteral("Float32 · 1 banda · SIRGAS 2000 / UTM 22S · sem dado = -9999"));

    w<QCheckBox>(dlg, "mdtGeoTiff")->setChecked(false);
    EXPECT_FALSE(w<QLineEdit>(dlg, "mdtArquivo")->isEnabled());
    EXPECT_FALSE(w<QPushButton>(dlg, "mdtSalvarEm")->isEnabled());
    // The pixel size stays editable without a GeoTIFF because the maps are drawn from the same
    // grid; their images have one picture pixel for each raster pixel.
    EXPECT_TRUE(w<QDoubleSpinBox>(dlg, "mdtPixel")->isEnabled());
    w<QCheckBox>(dlg, "mdtMostrar")->setChecked(false);
    EXPECT_FALSE(w<QSpinBox>(dlg, "mdtClasses")->isEnabled());
    w<QCheckBox>(dlg, "mdtCurvas")->setChecked(false);
    EXPECT_FALSE(w<QDoubleSpinBox>(dlg, "mdtEquidistancia")->isEnabled());
    w<QCheckBox>(dlg, "mdtSuavizar")->setChecked(false);
    EXPECT_FALSE(w<QDoubleSpinBox>(dlg, "mdtRaio")->isEnabled());

    QDoubleSpinBox* lado = w<QDoubleSpinBox>(dlg, "mdtLadoMaximo");
    // Zero is the spin box's special value: it shows words instead of a length.
    lado->setValue(0);
    EXPECT_EQ(lado->text(), QStringLiteral("sem limite"));
}

// Follows the options through both ways of closing, the window's own button and "Fechar", and
// through a reopening that reads them back.
TEST_F(MdtMaquinaToolTest, ConfiguracaoGravadaAoFecharEReaberta)
{
    fazenda();
    QDialog* dlg = abrir();
    ASSERT_NE(dlg, nullptr);
    w<QDoubleSpinBox>(dlg, "mdtPixel")->setValue(2.5);
    w<QSpinBox>(dlg, "mdtClasses")->setValue(7);
    w<QCheckBox>(dlg, "mdtDeclividade")->setChecked(true);
    // Editing a widget alone must not write the settings. Without this check, an immediate save on
    // edit would pass the rest of the test unnoticed.
    EXPECT_FALSE(vindraSettings().contains(QStringLiteral("VINDRA/mdtPixel")));
    dlg->close(); // the window's close button
    QApplication::processEvents();
    {
        QSettings cfg = vindraSettings();
        EXPECT_DOUBLE_EQ(cfg.value(QStringLiteral("VINDRA/mdtPixel")).toDouble(), 2.5);
        EXPECT_EQ(cfg.value(QStringLiteral("VINDRA/mdtClasses")).toInt(), 7);
        EXPECT_TRUE(cfg.value(QStringLiteral("VINDRA/mdtDecl")).toBool());
        EXPECT_TRUE(cfg.value(QStringLiteral("VINDRA/mdtTif")).toBool());
    }
    QDialog* outro = abrir();
    ASSERT_NE(outro, nullptr);
    EXPECT_DOUBLE_EQ(w<QDoubleSpinBox>(outro, "mdtPixel")->value(), 2.5);
    EXPECT_EQ(w<QSpinBox>(outro, "mdtClasses")->value(), 7);
    EXPECT_TRUE(w<QCheckBox>(outro, "mdtDeclividade")->isChecked());

    // "Fechar" accepts: the settings are saved and the window goes away.
    w<QDoubleSpinBox>(outro, "mdtPixel")->setValue(3);
    // The guarded pointer becomes null when the dialog is deleted, so the test can tell a
    // destroyed window from a hidden one without touching freed memory.
    QPointer<QDialog> vivo(outro);
    Ferramentas::clicarBotao(outro, QStringLiteral("Fechar"));
    // deleteLater only posts an event, and no event loop is running in the test. Deferred
    // deletions have to be flushed explicitly before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vivo.isNull());
    EXPECT_DOUBLE_EQ(vindraSettings().value(QStringLiteral("VINDRA/mdtPixel")).toDouble(), 3.0);
}

// Runs the "save as" button through names with and without a TIFF extension, a cancelled choice
// and a completed name that already exists.
TEST_F(MdtMaquinaToolTest, EscolhaDoArquivoCompletaOTif)
{
    fazenda();
    // Creates an empty existe.tif. The host returns "existe", so the collision appears after the
    // tool adds the extension, and the tool has to ask the overwrite question itself.
    QFile existente(caminho(QStringLiteral("existe.tif")));
    ASSERT_TRUE(existente.open(QIODevice::WriteOnly));
    existente.close();
    struct Caso {
        QString resposta;
        QString esperado; // field text after the choice
        int perguntas; // overwrite questions asked
        bool sim;
    };
    // An upper-case .TIF is accepted as it stands. Only the last extension counts, so
    // mapa.tiff.bak still receives .tif. Cancelling, or answering no, leaves the earlier text in
    // the field.
    const Caso casos[] = {
        {caminho(QStringLiteral("mapa.TIF")), caminho(QStringLiteral("mapa.TIF")), 0, false},
        {caminho(QStringLiteral("mapa")), caminho(QStringLiteral("mapa.tif")), 0, false},
        {caminho(QStringLiteral("mapa.tiff.bak")), caminho(QStringLiteral("mapa.tiff.bak.tif")), 0, false},
        {QString(), QStringLiteral("antes"), 0, false}, // cancelled
        {caminho(QStringLiteral("existe")), QStringLiteral("antes"), 1, false}, // completed name exists: no
        {caminho(QStringLiteral("existe")), caminho(QStringLiteral("existe.tif")), 1, true}, // yes
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.resposta.toStdString());
        QDialog* dlg = abrir();
        ASSERT_NE(dlg, nullptr);
        QLineEdit* arquivo = w<QLineEdit>(dlg, "mdtArquivo");
        arquivo->setText(QStringLiteral("antes"));
        // The host keeps its record across the cases, so each case compares with the counts taken
        // just before its click.
        const size_t caixasAntes = host.caixas().size();
        const size_t dialogosAntes = host.dialogosDeArquivo().size();
        host.responderArquivoSalvar(c.resposta);
        // An answer is given only when a question is expected, so that an unused one cannot serve
        // a later case.
        if (c.perguntas)
            host.responderPergunta(c.sim);
        w<QPushButton>(dlg, "mdtSalvarEm")->click();
        EXPECT_EQ(arquivo->text(), QDir::toNativeSeparators(c.esperado));
        const auto dialogos = host.dialogosDeArquivo();
        ASSERT_EQ(dialogos.size(), dialogosAntes + 1);
        EXPECT_TRUE(dialogos.back().salvar);
        EXPECT_EQ(dialogos.back().titulo, QStringLiteral("Salvar o MDT (GeoTIFF)"));
        // The dialog proposes the text already in the field, even when it is not a full path.
        EXPECT_EQ(dialogos.back().nomePadrao, QStringLiteral("antes"));
        EXPECT_EQ(dialogos.back().filtro, QStringLiteral("GeoTIFF (*.tif *.tiff)"));
        EXPECT_EQ(dialogos.back().pai, dlg);
        const auto cx = host.caixas();
        ASSERT_EQ(cx.size(), caixasAntes + c.perguntas);
        if (c.perguntas) {
            EXPECT_EQ(cx.back().tipo, TipoCaixa::Pergunta);
            EXPECT_TRUE(
                cx.back().texto.contains(QDir::toNativeSeparators(caminho(QStringLiteral("existe.tif")))));
        }
        // Removes the window directly, so the next case works on a fresh one and lookups do not
        // meet leftovers.
        delete dlg;
    }
    // An empty field proposes MDT.tif.
    QDialog* dlg = abrir();
    // Choosing a file does not store it in the drawing; a run does. None has happened here, so the
    // field of this new dialog starts empty.
    ASSERT_NE(dlg, nullptr);
    host.responderArquivoSalvar(QString());
    w<QPushButton>(dlg, "mdtSalvarEm")->click();
    EXPECT_EQ(host.dialogosDeArquivo().back().nomePadrao, QStringLiteral("MDT.tif"));
}

// Every stop leaves the drawing, its stored object and the disk untouched; the settings are saved.
TEST_F(MdtMaquinaToolTest, ParadasNaoEscrevemNada)
{
    using Passo = std::function<void(MdtMaquinaToolTest&, QDialog*)>;
    // One row for each way a run can stop. The lambdas capture nothing and receive the fixture as
    // a parameter, which lets the table be built before the fixture is restarted for each row.
    struct Caso {
        const char* nome;
        int fuso; // the drawing's zone
        Passo antes; // before the dialog opens (dlg is null)
        Passo depois; // on the open dialog
        QString aviso; // empty: stops without a message
        // Defaults to an empty list, which is what a stop before the first write must leave
        // behind. One row overrides it.
        QStringList arquivos = {}; // files left in the output folder
    };
    const Passo nada = [](MdtMaquinaToolTest&, QDialog*) {};
    const Caso casos[] = {
        {"menos de 3 pontos", 22,
            [](MdtMaquinaToolTest& t, QDialog*) {
                // Three points are added but the last has elevation zero, so two count and the
                // minimum of three is missed by one. Using i * i for y keeps them off a single
                // line, so the count is what stops the run.
                for (int i = 0; i < 3; ++i) {
                    KorvPonto p;
                    p.camada = QStringLiteral("POUCOS");
                    p.posicao = QPointF(kX0 + i, kY0 + i * i);
                    p.cota = i == 2 ? 0 : 7; // the zero elevation does not count
                    t.desenho->adicionarPonto(p);
                }
            },
            [](MdtMaquinaToolTest& t, QDialog* dlg) {
                // The layer must be picked by hand, because the plane's 441 points win the
                // preselection.
                t.w<QComboBox>(dlg, "mdtCamada")->setCurrentText(QStringLiteral("POUCOS"));
            },
            QStringLiteral(
                "A camada escolhida precisa de pelo menos 3 pontos com cota.\n\nImporte o SHP da operação "
                "da máquina (com a cota de cada ponto).")},
        {"camada de talhões sem polígono fechado", 22, nada,
            [](MdtMaquinaToolTest& t, QDialog* dlg) {
                t.w<QRadioButton>(dlg, "mdtDentroTalhoes")->setChecked(true);
                // The layer disappears after the dialog has listed it. The run must therefore read
                // the plots again instead of relying on what was there at opening.
                t.desenho->removeLayer(kCamadaTalhoes);
            },
            QStringLiteral("A camada de talhões não tem polígonos fechados.")},
        {"grade grande demais", 22,
            [](MdtMaquinaToolTest& t, QDialog*) {
                // 12,248 m square at 1 m: about 150,013,500 pixels.
                for (double x : {0.0, 12248.0}) {
                    // The first point falls on the plane's own corner and the second stretches the
                    // extent to 12,248 m each way. At 1 m pixels that is 12,248 x 12,248, about
                    // 150 million, the figure in the message.
                    KorvPonto p;
                    p.camada = kCamadaPontos;
                    p.posicao = QPointF(kX0 + x, kY0 + x);
                    p.cota = 90;
                    t.desenho->adicionarPonto(p);
                }
            },
            [](MdtMaquinaToolTest& t, QDialog* dlg) { t.w<QDoubleSpinBox>(dlg, "mdtPixel")->setValue(1); },
            QStringLiteral("A grade ficaria com 150 milhões de pixels. Aumente o tamanho do pixel.")},
        {"arquivo cancelado", 22, nada,
            [](MdtMaquinaToolTest& t, QDialog* dlg) {
                // With an empty field the run asks for a file itself. Cancelling is the user's
                // decision, so it ends without a box.
                t.w<QLineEdit>(dlg, "mdtArquivo")->clear();
                t.host.responderArquivoSalvar(QString());
            },
            QString()},
        {"fuso cancelado", 0, nada, [](MdtMaquinaToolTest& t, QDialog*) { t.host.responderFuso(0); },
            QString()},
        {"fuso do desenho fora do SIRGAS 2000 / UTM sul", 30, nada, nada,
            QStringLiteral("O fuso 30 do desenho não é um fuso UTM sul do SIRGAS 2000 (de 17 a 25)")},
        {"sem pixel com dado", 22, nada,
            [](MdtMaquinaToolTest& t, QDialog* dlg) {
                // Neighbouring points are 5 m apart, so every triangle has a side longer than 2 m
                // and is dropped, leaving no pixel with data.
                t.w<QDoubleSpinBox>(dlg, "mdtLadoMaximo")->setValue(2);
            },
            QStringLiteral("Não foi possível montar o MDT com esses pontos (lado máximo muito pequeno?).")},
        {"talhões sem pontos", 22,
            [](MdtMaquinaToolTest& t, QDialog*) {
                // The plot starts 5 km east of the corner while the points end at 100 m, so it is
                // a valid closed polygon with no machine point in it.
                t.desenho->adicionarPolilinha(quadrado(kX0 + 5000, kY0, 50), QStringLiteral("LONGE"));
            },
            [](MdtMaquinaToolTest& t, QDialog* dlg) {
                t.w<QComboBox>(dlg, "mdtTalhoes")->setCurrentText(QStringLiteral("LONGE"));
                t.w<QRadioButton>(dlg, "mdtDentroTalhoes")->setChecked(true);
            },
            QStringLiteral("Os talhões não têm pontos da máquina dentro (ou o lado máximo cortou todos os "
                           "triângulos).")},
        {"GeoTIFF não gravado", 22, nada,
            [](MdtMaquinaToolTest& t, QDialog* dlg) {
                // The parent folders do not exist, so the file cannot be created. The message ends
                // in a line break because details follow; the comparison looks at its beginning.
                t.w<QLineEdit>(dlg, "mdtArquivo")->setText(t.caminho(QStringLiteral("não/existe/mdt.tif")));
            },
            QStringLiteral("Não foi possível gravar o GeoTIFF:\n")},
        {"GeoTIFF da declividade não gravado", 22, nada,
            [](MdtMaquinaToolTest& t, QDialog* dlg) {
                t.w<QCheckBox>(dlg, "mdtDeclividade")->setChecked(true);
                // A folder holding the slope file's name blocks that second write. By then the
                // elevation file is already on disk, so this row expects mdt.tif to remain, while
                // the drawing is still untouched.
                QDir().mkpath(t.caminho(QStringLiteral("mdt_declividade.tif"))); // a folder takes its name
            },
            QStringLiteral("Não foi possível gravar o GeoTIFF da declividade:\n"), {QStringLiteral("mdt.tif")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Restarting the fixture by hand gives each row a new drawing and host. It does not renew
        // the temporary folder, which is emptied at the end of the loop.
        TearDown();
        SetUp();
        fazenda();
        // Replaces the zone 22 set by fazenda; a value of 0 leaves the drawing without a zone.
        desenho->definirFuso(c.fuso);
        // Runs before the dialog opens because the lists are filled at opening. A layer added
        // later would not be selectable.
        c.antes(*this, nullptr);
        QDialog* dlg = abrirSimples();
        ASSERT_NE(dlg, nullptr);
        c.depois(*this, dlg);
        // Taken after the row's own setup, so the difference counts boxes raised by the run
        // itself.
        const size_t caixasAntes = host.caixas().size();
        gerar(dlg);
        if (c.aviso.isEmpty()) {
            EXPECT_EQ(host.caixas().size(), caixasAntes);
        } else {
            ASSERT_EQ(host.caixas().size(), caixasAntes + 1);
            EXPECT_EQ(host.caixas().back().tipo, TipoCaixa::Aviso);
            EXPECT_EQ(host.caixas().back().titulo, kTitulo);
            // A prefix is enough, since several messages continue with details such as a path or a
            // reason.
            EXPECT_TRUE(host.caixas().back().texto.startsWith(c.aviso))
                << host.caixas().back().texto.toStdString();
            EXPECT_EQ(host.caixas().back().pai, dlg);
        }
        // No commit, no batch, no layer and no stored object: together they show that the run
        // checks everything and writes its files before it begins to change the drawing.
        EXPECT_EQ(host.commits(), 0);
        EXPECT_EQ(desenho->lotes(), 0);
        EXPECT_TRUE(camadasMdt().isEmpty());
        EXPECT_TRUE(desenho->readData(QStringLiteral("vindraMdtMaquina")).isEmpty());
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), c.arquivos);
        // The options are saved even when the run stops, so the user does not have to enter them
        // again.
        EXPECT_TRUE(vindraSettings().contains(QStringLiteral("VINDRA/mdtPixel")));
        EXPECT_TRUE(w<QLabel>(dlg, "mdtResumo")->text().isEmpty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // A leftover mdt.tif would make the next row meet an overwrite question, because the field
        // names "mdt" without extension. Folders need the recursive branch: QFile::remove does not
        // delete directories, and one row creates a folder with a .tif name.
        for (const QString& f : QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QDir(caminho(f)).exists() ? QDir(caminho(f)).removeRecursively() : QFile::remove(caminho(f));
    }
}

// The full run with slope enabled. It follows one result through the files, the layers, the
// images, the contours, the stored object and the messages, and then undoes it.
TEST_F(MdtMaquinaToolTest, GeraArquivosMapasCurvasEDadoGuardadoNumLote)
{
    fazenda();
    const QStringList camadasAntes = desenho->layers();
    // The current layer is set to something other than the tool's own layers, so the later check
    // can show that drawing on several layers did not change it.
    desenho->setCurrentLayer(kCamadaTalhoes);
    QDialog* dlg = abrirSimples();
    ASSERT_NE(dlg, nullptr);
    w<QCheckBox>(dlg, "mdtDeclividade")->setChecked(true);
    gerar(dlg);
    ASSERT_TRUE(host.caixas().empty()) << ultimoAviso().toStdString();

    // Files, read by GDAL.
    const QString tif = caminho(QStringLiteral("mdt.tif"));
    const QString tifDecl = caminho(QStringLiteral("mdt_declividade.tif"));
    ASSERT_TRUE(QFile::exists(tif));
    ASSERT_TRUE(QFile::exists(tifDecl));
    // The run puts the completed name back into the field. Later runs from this window can then
    // overwrite the file without a question.
    EXPECT_EQ(w<QLineEdit>(dlg, "mdtArquivo")->text(), QDir::toNativeSeparators(tif));
    const QJsonObject alt = lerTif(tif);
    // The SIRGAS 2000 / UTM south codes run in step with the zone: 31982 for zone 22 here and
    // 31983 for zone 23 in a later test.
    EXPECT_EQ(alt.value("epsg").toInt(), 31982);
    EXPECT_EQ(alt.value("projcs").toString(), QStringLiteral("SIRGAS 2000 / UTM zone 22S"));
    EXPECT_DOUBLE_EQ(alt.value("nodata").toDouble(), -9999.0);
    EXPECT_EQ(alt.value("type").toString(), QStringLiteral("Float32"));
    EXPECT_EQ(alt.value("bands").toInt(), 1);
    const int colunas = alt.value("width").toInt(), linhas = alt.value("height").toInt();
    // 100 m at 5 m makes 20 columns; one more is accepted because the alignment of the grid to the
    // outer points may need it. Later checks use the count read from the file.
    EXPECT_GE(colunas, 20);
    EXPECT_LE(colunas, 21);
    const QJsonArray gt = alt.value("geotransform").toArray();
    EXPECT_DOUBLE_EQ(gt[1].toDouble(), 5.0);
    // The row step is negative because a north-up raster starts at its top edge and goes south.
    EXPECT_DOUBLE_EQ(gt[5].toDouble(), -5.0);
    // The plane z = 100 + 0.1 (x - x0) at the first and last column centres with data.
    const double x0 = gt[0].toDouble();
    // A pixel holds the value at its centre, half a pixel or 2.5 m in from the edge. With the
    // raster starting at kX0 the minimum is 100.25, not 100.
    EXPECT_NEAR(alt.value("min").toDouble(), 100 + 0.1 * (x0 + 2.5 - kX0), 1e-3);
    // One column is worth 0.5 m of height. If a 21st column lies beyond the last points and has no
    // data, the real maximum is one column lower, and 0.51 leaves room for that.
    EXPECT_NEAR(alt.value("max").toDouble(), 100 + 0.1 * (x0 + 5 * (colunas - 1) + 2.5 - kX0), 0.51);
    const QJsonObject decl = lerTif(tifDecl);
    EXPECT_EQ(decl.value("epsg").toInt(), 31982);
    EXPECT_DOUBLE_EQ(decl.value("nodata").toDouble(), -9999.0);
    // A rise of 0.1 m per metre is 10 %. Minimum and maximum must agree, so border pixels may not
    // show a false slope.
    EXPECT_NEAR(decl.value("min").toDouble(), 10.0, 1e-3);
    EXPECT_NEAR(decl.value("max").toDouble(), 10.0, 1e-3);

    // Layers and colours.
    EXPECT_EQ(desenho->corDaCamada(QStringLiteral("MDT - ALTITUDE")), QColor(QStringLiteral("#a6d96a")));
    EXPECT_EQ(desenho->corDaCamada(QStringLiteral("MDT - LEGENDA")), QColor(QStringLiteral("#ffffff")));
    EXPECT_EQ(desenho->corDaCamada(QStringLiteral("MDT - DECLIVIDADE")), QColor(QStringLiteral("#fdae61")));
    EXPECT_EQ(desenho->corDaCamada(QStringLiteral("MDT - CURVAS")), QColor(QStringLiteral("#8d6e63")));
    EXPECT_EQ(desenho->currentLayer(), kCamadaTalhoes);

    // Maps: the hypsometric map over the raster, the slope map 0.12 H below it, legends beside.
    const auto mapa = desenho->imagensDaCamada(QStringLiteral("MDT - ALTITUDE"));
    ASSERT_EQ(mapa.size(), 1u);
    // The legend width L is 40 % of the longer side, so a 100 m raster gets a 40 m legend. W and H
    // come from the file, which ties the drawn map to the written raster.
    const double W = colunas * 5.0, H = linhas * 5.0, L = 0.4 * std::max(W, H);
    const double yTopo = gt[3].toDouble();
    EXPECT_EQ(mapa[0].imagem.size(), QSize(colunas, linhas));
    EXPECT_NEAR(mapa[0].centro.x(), x0 + W / 2, 1e-6);
    EXPECT_NEAR(mapa[0].centro.y(), yTopo - H / 2, 1e-6);
    EXPECT_DOUBLE_EQ(mapa[0].largura, W);
    EXPECT_DOUBLE_EQ(mapa[0].altura, H);
    const auto legenda = desenho->imagensDaCamada(QStringLiteral("MDT - LEGENDA"));
    ASSERT_EQ(legenda.size(), 1u);
    // The height is a fixed 70 plus 44 for each of the five classes, which gives 290 picture
    // pixels.
    EXPECT_EQ(legenda[0].imagem.size(), QSize(520, 70 + 44 * 5));
    EXPECT_DOUBLE_EQ(legenda[0].largura, L);
    // The drawn height keeps the picture's proportions: with L = 40 m it is 40 x 290 / 520, about
    // 22.3 m.
    EXPECT_NEAR(legenda[0].altura, L * 290 / 520, 1e-9);
    // The centre lies 0.6 L past the map and half the legend takes 0.5 L, so a gap of 0.1 L
    // remains between the two. The next check aligns the top edges.
    EXPECT_NEAR(legenda[0].centro.x(), x0 + W + 0.6 * L, 1e-6);
    EXPECT_NEAR(legenda[0].centro.y() + legenda[0].altura / 2, yTopo, 1e-6);
    const auto declImgs = desenho->imagensDaCamada(QStringLiteral("MDT - DECLIVIDADE"));
    // The slope map and its legend share one layer, unlike the altitude map, whose legend has its
    // own. The map is expected first and the legend second.
    ASSERT_EQ(declImgs.size(), 2u);
    // Moving down by 1.12 H puts the slope map a full height plus a gap of 0.12 H below the first
    // map, or 12 m when H is 100 m.
    EXPECT_NEAR(declImgs[0].centro.y(), yTopo - H / 2 - 1.12 * H, 1e-6);
    EXPECT_NEAR(declImgs[1].centro.y() + declImgs[1].altura / 2, yTopo - 1.12 * H, 1e-6);

    // Contours every metre: index contours dark, the others light; labels on the index contours.
    const auto curvas = desenho->polilinhasDaCamada(QStringLiteral("MDT - CURVAS"));
    // Levels 101 to 109 lie strictly inside the plane, nine in total; 100 and 110 touch its edges.
    // The bound of eight avoids depending on how the borders are treated.
    ASSERT_GE(curvas.size(), 8u);
    int mestras = 0;
    for (const auto& c : curvas) {
        EXPECT_TRUE(c.cor == QColor(QStringLiteral("#6d4c41")) || c.cor == QColor(QStringLiteral("#a1887f")));
        EXPECT_EQ(c.estilo, 1);
        // The comparison adds 1 for each index contour. They come every five intervals, so with 1
        // m spacing 105 is the one inside the range and also the one label expected below.
        mestras += c.cor == QColor(QStringLiteral("#6d4c41"));
    }
    EXPECT_GE(mestras, 1);
    const auto rotulos = desenho->textosDaCamada(QStringLiteral("MDT - CURVAS"));
    ASSERT_FALSE(rotulos.empty());
    for (const KorvTexto& t : rotulos) {
        EXPECT_EQ(t.texto, QStringLiteral("105"));
        // For a raster of about 100 m, 100 / 250 gives 0.4, which is lifted to the minimum text
        // height of 0.5.
        EXPECT_DOUBLE_EQ(t.altura, 0.5); // max(W, H) / 250 below the minimum
        EXPECT_EQ(t.cor, QColor(QStringLiteral("#6d4c41")));
        EXPECT_EQ(t.alinhamentoH, 1);
        EXPECT_EQ(t.alinhamentoV, 2);
    }

    // Stored state, one batch, report.
    const QJsonObject guardado = desenho->readData(QStringLiteral("vindraMdtMaquina"));
    EXPECT_EQ(guardado.value("camada").toString(), kCamadaPontos);
    // The drawing stores the path with Qt's forward slashes, while the field and the messages show
    // native separators. Mixing the two forms would break this comparison on Windows.
    EXPECT_EQ(guardado.value("arquivo").toString(), tif);
    EXPECT_DOUBLE_EQ(guardado.value("pixel").toDouble(), 5.0);
    // The run used the rectangle, so no plot layer is recorded.
    EXPECT_EQ(guardado.value("talhoes").toString(), QString());
    // One commit and one batch for layers, images, contours and the stored object are what make
    // the single undo at the end sufficient.
    EXPECT_EQ(host.commits(), 1);
    EXPECT_EQ(desenho->lotes(), 1);
    const QString resumo = w<QLabel>(dlg, "mdtResumo")->text();
    EXPECT_TRUE(resumo.startsWith(
        QStringLiteral("<b>MDT:</b> %1 × %2 pixels de 5,0 m · <b>").arg(colunas).arg(linhas)))
        << resumo.toStdString();
    EXPECT_TRUE(resumo.contains(QStringLiteral(" · declividade até 10,0%"))) << resumo.toStdString();
    EXPECT_TRUE(resumo.contains(QStringLiteral(" curvas<br>Gravado: ") + QDir::toNativeSeparators(tif)
        + QStringLiteral(" · ") + QDir::toNativeSeparators(tifDecl)))
        << resumo.toStdString();
    const QString status = host.ultimaMensagem();
    EXPECT_TRUE(status.startsWith(
        QStringLiteral("MDT das Cotas da Máquina — %1 × %2 pixels (5,0 m), cotas ").arg(colunas).arg(linhas)))
        << status.toStdString();
    // The status line ends with the files and then the layers in the order they are reported, so
    // the check on its ending fixes that order as well.
    EXPECT_TRUE(status.endsWith(QStringLiteral("; GeoTIFF: ") + QDir::toNativeSeparators(tif)
        + QStringLiteral(", ") + QDir::toNativeSeparators(tifDecl)
        + QStringLiteral("; camadas: MDT - ALTITUDE, MDT - LEGENDA, MDT - DECLIVIDADE, "
                         "MDT - CURVAS")))
        << status.toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Settings written at the run.
    EXPECT_TRUE(vindraSettings().value(QStringLiteral("VINDRA/mdtDecl")).toBool());
    // The value was switched off by abrirSimples and never saved by closing, so finding it here
    // shows that the run itself saves the options.
    EXPECT_FALSE(vindraSettings().value(QStringLiteral("VINDRA/mdtSuavizar")).toBool());

    // One undo restores the drawing.
    ASSERT_TRUE(host.desfazer());
    EXPECT_EQ(desenho->layers(), camadasAntes);
    EXPECT_TRUE(desenho->readData(QStringLiteral("vindraMdtMaquina")).isEmpty());
    EXPECT_EQ(desenho->conteudo().imagens.size(), 0u);
}

// The slope file sits in the elevation file's folder, named after everything before its last dot.
TEST_F(MdtMaquinaToolTest, NomeDoArquivoDaDeclividade)
{
    struct Caso {
        const char* campo;
        QStringList arquivos; // written, in the order of the status line
    };
    // An accepted extension keeps its spelling in the elevation file, but the slope file ends in
    // .tif in each case. "campo.norte.TIFF" shows that just the last dot is cut: the result is
    // campo.norte_declividade.tif.
    const Caso casos[] = {
        {"campo.norte.TIFF",
            {QStringLiteral("campo.norte.TIFF"), QStringLiteral("campo.norte_declividade.tif")}},
        {"sul", {QStringLiteral("sul.tif"), QStringLiteral("sul_declividade.tif")}},
        {"leste.tiff", {QStringLiteral("leste.tiff"), QStringLiteral("leste_declividade.tif")}},
    };
    fazenda();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        QDialog* dlg = abrirSimples();
        ASSERT_NE(dlg, nullptr);
        w<QCheckBox>(dlg, "mdtDeclividade")->setChecked(true);
        // Maps and contours are switched off, yet the slope layer still appears in the status
        // line: the slope option draws its own map without depending on mdtMostrar.
        w<QCheckBox>(dlg, "mdtMostrar")->setChecked(false);
        w<QCheckBox>(dlg, "mdtCurvas")->setChecked(false);
        w<QLineEdit>(dlg, "mdtArquivo")->setText(QDir::toNativeSeparators(caminho(QString::fromUtf8(c.campo))));
        gerar(dlg);
        ASSERT_TRUE(host.caixas().empty()) << ultimoAviso().toStdString();
        QStringList nativos;
        for (const QString& a : c.arquivos) {
            EXPECT_EQ(lerTif(caminho(a)).value("epsg").toInt(), 31982) << a.toStdString();
            nativos << QDir::toNativeSeparators(caminho(a));
        }
        EXPECT_TRUE(host.ultimaMensagem().endsWith(
            QStringLiteral("; GeoTIFF: ") + nativos.join(QStringLiteral(", "))
            + QStringLiteral("; camadas: MDT - DECLIVIDADE")))
            << host.ultimaMensagem().toStdString();
        // The stored object names the elevation file alone; the slope file's name can be derived
        // from it.
        EXPECT_EQ(desenho->readData(QStringLiteral("vindraMdtMaquina")).value("arquivo").toString(),
            caminho(c.arquivos[0]));
        delete dlg;
    }
}

// Repeats the run on the same drawing to show that a layer being written again is replaced, while
// a layer not written this time keeps its content.
TEST_F(MdtMaquinaToolTest, SegundaGeracaoSubstituiAsCamadasQueEscreve)
{
    fazenda();
    QDialog* dlg = abrirSimples();
    ASSERT_NE(dlg, nullptr);
    gerar(dlg);
    ASSERT_TRUE(host.caixas().empty()) << ultimoAviso().toStdString();
    const size_t curvas = desenho->polilinhasDaCamada(QStringLiteral("MDT - CURVAS")).size();
    w<QCheckBox>(dlg, "mdtMostrar")->setChecked(false);
    gerar(dlg);
    // An equal count means the old contours were removed first. Appending to them would have
    // doubled it.
    EXPECT_EQ(desenho->polilinhasDaCamada(QStringLiteral("MDT - CURVAS")).size(), curvas);
    EXPECT_EQ(desenho->imagensDaCamada(QStringLiteral("MDT - ALTITUDE")).size(), 1u); // left as it was
    EXPECT_TRUE(host.ultimaMensagem().endsWith(QStringLiteral("; camadas: MDT - CURVAS")));

    // Nothing to draw and no file: no layer touched, yet the object is stored and the batch closed.
    w<QCheckBox>(dlg, "mdtCurvas")->setChecked(false);
    w<QCheckBox>(dlg, "mdtGeoTiff")->setChecked(false);
    // The pixel size changes from 5 to 10 so that the stored object differs from the one left by
    // the previous run, and a skipped write would show.
    w<QDoubleSpinBox>(dlg, "mdtPixel")->setValue(10);
    const QStringList camadas = desenho->layers();
    gerar(dlg);
    EXPECT_EQ(desenho->layers(), camadas);
    // The third run draws nothing but still closes a batch, because the stored object is itself a
    // change to the drawing.
    EXPECT_EQ(host.commits(), 3);
    EXPECT_DOUBLE_EQ(desenho->readData(QStringLiteral("vindraMdtMaquina")).value("pixel").toDouble(), 10.0);
    EXPECT_FALSE(host.ultimaMensagem().contains(QStringLiteral("; camadas: ")));
    EXPECT_FALSE(host.ultimaMensagem().contains(QStringLiteral("; GeoTIFF: ")));
    EXPECT_FALSE(host.ultimaMensagem().endsWith(QStringLiteral("Ctrl+Z desfaz.")));
}

// Restricts the run to the plot and checks its effect on the raster size, the contours, the stored
// layer and the summary.
TEST_F(MdtMaquinaToolTest, DentroDosTalhoesGuardaACamadaENaoContaSemDado)
{
    fazenda();
    QDialog* dlg = abrirSimples();
    ASSERT_NE(dlg, nullptr);
    w<QRadioButton>(dlg, "mdtDentroTalhoes")->setChecked(true);
    w<QDoubleSpinBox>(dlg, "mdtEquidistancia")->setValue(0.5);
    gerar(dlg);
    ASSERT_TRUE(host.caixas().empty()) << ultimoAviso().toStdString();
    EXPECT_EQ(
        desenho->readData(QStringLiteral("vindraMdtMaquina")).value("talhoes").toString(), kCamadaTalhoes);
    // Pixels outside the plots are empty by choice, so the summary does not report a share without
    // data in this mode.
    EXPECT_FALSE(w<QLabel>(dlg, "mdtResumo")->text().contains(QStringLiteral("sem dado")));
    // The raster covers the plot only; contours stay on triangles inside it.
    const QJsonObject alt = lerTif(caminho(QStringLiteral("mdt.tif")));
    // The plot is 50 m wide, so 10 pixels of 5 m plus one for alignment. The whole plane would
    // need at least 20.
    EXPECT_LE(alt.value("width").toInt(), 11);
    // The limit is the plot's east edge at 50 m plus one 5 m point spacing, with a tiny allowance
    // for rounding.
    for (const auto& c : desenho->polilinhasDaCamada(QStringLiteral("MDT - CURVAS")))
        for (const QPointF& p : c.pontos)
            EXPECT_LE(p.x(), kX0 + 50 + 5 + 1e-6);
    // Half-metre interval: index contours every 2.5 m carry one decimal.
    const auto rotulos = desenho->textosDaCamada(QStringLiteral("MDT - CURVAS"));
    ASSERT_FALSE(rotulos.empty());
    // Levels at multiples of 2.5 inside the plot are 100, 102.5 and 105. Since the step is not
    // whole, whole levels carry a decimal too, as in "100,0".
    for (const KorvTexto& t : rotulos)
        EXPECT_TRUE(t.texto == QStringLiteral("102,5") || t.texto == QStringLiteral("100,0")
            || t.texto == QStringLiteral("105,0"))
            << t.texto.toStdString();
}

// Index contours fall every five intervals: whole metres are labelled without decimals, the rest with one.
TEST_F(MdtMaquinaToolTest, DecimaisDosRotulosSeguemAsCurvasMestras)
{
    struct Caso {
        double equidistancia;
        QString padrao; // every label matches; empty: no label at all
    };
    // The step between index contours decides the format, not the level itself. At 7.5 m the one
    // multiple inside the plane is 105, written 105,0. At 1 m the levels 101 to 109 need no
    // decimal.
    const Caso casos[] = {
        {1.5, QStringLiteral("^105,0$")},   // index every 7.5 m
        {0.2, QStringLiteral("^10[1-9]$")}, // index every metre
        {2.0, QString()},                   // index every 10 m: none strictly inside 100..110
    };
    fazenda();
    QDialog* dlg = abrirSimples();
    ASSERT_NE(dlg, nullptr);
    w<QCheckBox>(dlg, "mdtGeoTiff")->setChecked(false);
    w<QCheckBox>(dlg, "mdtMostrar")->setChecked(false);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.equidistancia);
        w<QDoubleSpinBox>(dlg, "mdtEquidistancia")->setValue(c.equidistancia);
        // The three runs share one drawing, so the last row also shows that labels from the
        // earlier runs are removed when the new run has none to put in their place.
        gerar(dlg);
        ASSERT_TRUE(host.caixas().empty()) << ultimoAviso().toStdString();
        const auto rotulos = desenho->textosDaCamada(QStringLiteral("MDT - CURVAS"));
        if (c.padrao.isEmpty()) {
            EXPECT_TRUE(rotulos.empty());
            continue;
        }
        ASSERT_FALSE(rotulos.empty());
        for (const KorvTexto& t : rotulos)
            EXPECT_TRUE(QRegularExpression(c.padrao).match(t.texto).hasMatch()) << t.texto.toStdString();
    }
}

// Leaves a real gap inside the rectangle and expects the summary to state its share as a
// percentage.
TEST_F(MdtMaquinaToolTest, RetanguloComBuracoMostraParteSemDado)
{
    // Two separate blocks of points: the gap between them has no triangle under a 20 m maximum side.
    for (const KorvPonto& p : plano(kCamadaPontos, 40, 5))
        desenho->adicionarPonto(p);
    // The points are copied because they are moved before being added. The second block starts 80
    // m east while the first ends at 40 m, which leaves 40 m empty.
    for (KorvPonto p : plano(kCamadaPontos, 40, 5)) {
        p.posicao += QPointF(80, 0);
        desenho->adicionarPonto(p);
    }
    desenho->definirFuso(22);
    QDialog* dlg = abrirSimples();
    ASSERT_NE(dlg, nullptr);
    // 20 m keeps the triangles inside a block, whose sides are about 5 to 7 m, and drops those
    // spanning the 40 m gap.
    w<QDoubleSpinBox>(dlg, "mdtLadoMaximo")->setValue(20);
    w<QCheckBox>(dlg, "mdtGeoTiff")->setChecked(false);
    gerar(dlg);
    ASSERT_TRUE(host.caixas().empty()) << ultimoAviso().toStdString();
    EXPECT_TRUE(w<QLabel>(dlg, "mdtResumo")
                    ->text()
                    .contains(QRegularExpression(QStringLiteral(" · \\d+,\\d% sem dado"))))
        << w<QLabel>(dlg, "mdtResumo")->text().toStdString();
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(host.pedidosDeFuso().empty());
}

// Without a zone in the drawing the run has to ask for one. The test follows what the window does
// with a refused answer, an accepted one and a second window.
TEST_F(MdtMaquinaToolTest, FusoPedidoUmaVezPorJanelaESoDe17a25)
{
    desenho->adicionarPontos(plano(kCamadaPontos, 100, 5)); // no zone
    QDialog* dlg = abrirSimples();
    ASSERT_NE(dlg, nullptr);
    w<QCheckBox>(dlg, "mdtCurvas")->setChecked(false);

    // A zone outside SIRGAS 2000 / UTM south: warned, nothing written, asked again next time.
    host.responderFuso(30);
    gerar(dlg);
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].tipo, TipoCaixa::Aviso);
    EXPECT_TRUE(host.caixas()[0].texto.contains(QStringLiteral("17 a 25")))
        << host.caixas()[0].texto.toStdString();
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(host.commits(), 0);

    // One answer serves two runs. The refused 30 was not kept, so the first run asks again; the
    // accepted 23 is kept, so the second does not, and the total stays at two requests.
    host.responderFuso(23);
    gerar(dlg);
    gerar(dlg);
    const auto pedidos = host.pedidosDeFuso();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[1].titulo, kTitulo);
    EXPECT_EQ(pedidos[1].mensagem,
        QStringLiteral("O desenho ainda não tem fuso. Escolha o fuso UTM (SIRGAS 2000) das "
                       "coordenadas para gravar o GeoTIFF."));
    // The proposal is still 22 after the earlier answer of 30, so a refused zone does not become
    // the next suggestion.
    EXPECT_EQ(pedidos[1].proposto, 22);
    EXPECT_EQ(pedidos[1].pai, dlg);
    EXPECT_EQ(host.commits(), 2);
    // The format line follows the accepted zone at once, although the drawing itself still has
    // none.
    EXPECT_EQ(w<QLabel>(dlg, "mdtSistema")->text(),
        QStringLiteral("Float32 · 1 banda · SIRGAS 2000 / UTM 23S · sem dado = -9999"));
    EXPECT_EQ(lerTif(caminho(QStringLiteral("mdt.tif"))).value("epsg").toInt(), 31983);

    // A new dialog starts again from the drawing's (missing) zone.
    QDialog* outro = abrirSimples();
    ASSERT_NE(outro, nullptr);
    EXPECT_EQ(w<QLabel>(outro, "mdtSistema")->text(),
        QStringLiteral("Float32 · 1 banda · SIRGAS 2000 / UTM (o fuso do desenho será pedido ao gerar) · sem "
                       "dado = -9999"));
    // abrirSimples names "mdt" without extension, and mdt.tif exists by now. Another full name
    // avoids an overwrite question that has nothing to do with this check.
    w<QLineEdit>(outro, "mdtArquivo")->setText(caminho(QStringLiteral("outro.tif")));
    host.responderFuso(23);
    gerar(outro);
    // A third request shows that the answer lives in the window and was not written into the
    // drawing.
    EXPECT_EQ(host.pedidosDeFuso().size(), 3u);
}

// Covers the case where the run itself completes the name and finds a file the user never named.
// Refusing must keep both the file and the drawing.
TEST_F(MdtMaquinaToolTest, NomeCompletadoQueJaExisteSoESubstituidoComConfirmacao)
{
    fazenda();
    const QString tif = caminho(QStringLiteral("mdt.tif"));
    {
        QFile f(tif);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Known content, so the test can tell an untouched file from one that was emptied or
        // rewritten.
        f.write("antigo");
    }
    QDialog* dlg = abrirSimples(); // field: tmp/mdt, no extension
    ASSERT_NE(dlg, nullptr);
    host.responderPergunta(false);
    gerar(dlg);
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].tipo, TipoCaixa::Pergunta);
    EXPECT_EQ(host.caixas()[0].titulo, kTitulo);
    EXPECT_TRUE(host.caixas()[0].texto.contains(QDir::toNativeSeparators(tif)));
    QFile f(tif);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("antigo"));
    // Closed before the next run, because some systems do not let an open file be replaced.
    f.close();
    EXPECT_EQ(host.commits(), 0);

    host.responderPergunta(true);
    gerar(dlg);
    EXPECT_EQ(host.commits(), 1);
    EXPECT_EQ(lerTif(tif).value("epsg").toInt(), 31982);
    // The field now names the .tif: later runs overwrite it without asking.
    gerar(dlg);
    // Two boxes in total, one for each of the first two runs. The third added none, as the field
    // holds the full name by then.
    EXPECT_EQ(host.caixas().size(), 2u);
    EXPECT_EQ(host.commits(), 2);
}

// The summary label is rich text, so a path with markup characters would be read as tags and
// vanish from view unless it is escaped.
TEST_F(MdtMaquinaToolTest, CaminhosNoResumoSaoEscapados)
{
    fazenda();
    const QString pasta = caminho(QStringLiteral("a&b<c>"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    QDialog* dlg = abrirSimples();
    ASSERT_NE(dlg, nullptr);
    w<QLineEdit>(dlg, "mdtArquivo")->setText(pasta + QStringLiteral("/mdt.tif"));
    gerar(dlg);
    ASSERT_TRUE(host.caixas().empty()) << ultimoAviso().toStdString();
    const QString resumo = w<QLabel>(dlg, "mdtResumo")->text();
    EXPECT_TRUE(resumo.contains(QStringLiteral("a&amp;b&lt;c&gt;/mdt.tif"))) << resumo.toStdString();
    EXPECT_FALSE(resumo.contains(QStringLiteral("a&b<c>")));
    // Escaping belongs to the label alone; the file must be written to the folder with its real
    // name.
    EXPECT_TRUE(QFile::exists(pasta + QStringLiteral("/mdt.tif")));
}

// Imports points while the dialog is open and checks that the list grows without moving the user's
// selection.
TEST_F(MdtMaquinaToolTest, ImportaShpEMantemACamadaEscolhida)
{
    if (!TestSupport::existePrograma(QStringLiteral("ogr2ogr")))
        GTEST_SKIP() << "ogr2ogr ausente";
    // A PointZ shapefile made by GDAL from GeoJSON.
    QJsonArray feicoes;
    for (int i = 0; i < 6; ++i) {
        // The third coordinate makes the shapefile carry elevations, from 600.5 to 605.5.
        // Alternating the northing between 0 and 3 m keeps the points off a single line.
        feicoes.append(QJsonObject {{"type", "Feature"}, {"properties", QJsonObject {{"id", i}}},
            {"geometry",
                QJsonObject {{"type", "Point"},
                    {"coordinates", QJsonArray {kX0 + 10 * i, kY0 + 3 * (i % 2), 600.5 + i}}}}});
    }
    const QString json = caminho(QStringLiteral("cotas.geojson"));
    {
        // The inner scope closes the file and flushes it to disk before the external program reads
        // it.
        QFile f(json);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject {{"type", "FeatureCollection"}, {"features", feicoes}}).toJson());
    }
    const QString shp = caminho(QStringLiteral("cotas.shp"));
    const auto r = TestSupport::rodar(
        QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("ESRI Shapefile"), shp, json});
    ASSERT_EQ(r.codigo, 0) << r.err.toStdString();

    KorvPonto p;
    p.camada = QStringLiteral("ANTIGA");
    for (int i = 0; i < 3; ++i) {
        p.posicao = QPointF(kX0 + i, kY0 + i * i);
        p.cota = 1 + i;
        desenho->adicionarPonto(p);
    }
    QDialog* dlg = abrir();
    ASSERT_NE(dlg, nullptr);
    host.responderImportacaoShp({shp, QStringLiteral("COTAS SHP"), QString()});
    w<QPushButton>(dlg, "mdtImportarShp")->click();
    QComboBox* camada = w<QComboBox>(dlg, "mdtCamada");
    EXPECT_EQ(camada->count(), 2);
    // The new layer has six points against three, so opening the dialog afresh would prefer it. An
    // import must keep the current choice instead.
    EXPECT_EQ(camada->currentText(), QStringLiteral("ANTIGA"));
    camada->setCurrentText(QStringLiteral("COTAS SHP"));
    // The summary confirms that the elevations survived the import, not just the layer name.
    EXPECT_EQ(
        w<QLabel>(dlg, "mdtInfoPontos")->text(), QStringLiteral("6 pontos com cota · cotas 600,5 a 605,5 m"));
}

// Records whether the wait cursor is up whenever the tool calls the host.
class HostQueVeOCursor : public SimHost {
public:
    // Names of the calls made while a wait cursor was up. A list rather than a flag, so a failure
    // says which call was made too early.
    QStringList comCursor;
    // Counts the watched calls. Without it, a run that stopped early and called nothing would pass
    // with an empty list.
    int chamadas = 0;
    void anotar(const char* o)
    {
        ++chamadas;
        // An override cursor stays up over the host's windows too, so the tool has to take it down
        // before asking or telling the user something.
        if (QApplication::overrideCursor())
            comCursor << QString::fromLatin1(o);
    }
    // The overrides note the cursor first and then pass the call on unchanged, so given answers,
    // recorded boxes and commit counts work as in the plain host.
    QString saveFileName(QWidget* p, const QString& c, const QString& n, const QString& f) override
    {
        anotar("saveFileName");
        return SimHost::saveFileName(p, c, n, f);
    }
    int askUtmZone(QWidget* p, const QString& t, const QString& m, int z) override
    {
        anotar("askUtmZone");
        return SimHost::askUtmZone(p, t, m, z);
    }
    void warning(QWidget* p, const QString& t, const QString& m) override
    {
        anotar("warning");
        SimHost::warning(p, t, m);
    }
    int epsgForZone(int z) override
    {
        anotar("epsgForZone");
        return SimHost::epsgForZone(z);
    }
    void commitChanges() override
    {
        anotar("commitChanges");
        SimHost::commitChanges();
    }
    void showMessage(const QString& m) override
    {
        anotar("showMessage");
        SimHost::showMessage(m);
    }
};

// Runs one job that succeeds and one that fails late, and requires the wait cursor to be down at
// each watched call.
TEST_F(MdtMaquinaToolTest, CursorDeEsperaSoNosPassosDemorados)
{
    // The test needs its own host, so it fills the drawing and opens the dialog itself instead of
    // using the fixture's helpers, which work on the fixture's host.
    HostQueVeOCursor h;
    SimNoTeste::ligar(h);
    SimDesenho* d = h.novoDesenho(); // no zone
    d->adicionarPontos(plano(kCamadaPontos, 100, 5));
    vindraMdtMaquina(&h);
    ASSERT_FALSE(h.janelasDeFerramenta().isEmpty());
    auto* dlg = qobject_cast<QDialog*>(h.janelasDeFerramenta().last().data());
    ASSERT_NE(dlg, nullptr);
    w<QDoubleSpinBox>(dlg, "mdtPixel")->setValue(5);
    w<QCheckBox>(dlg, "mdtDeclividade")->setChecked(true);
    // The file field is empty and the drawing has no zone, so the run has to ask for both. That
    // brings two more host calls under observation.
    h.responderArquivoSalvar(caminho(QStringLiteral("cursor.tif")));
    h.responderFuso(22);
    w<QPushButton>(dlg, "mdtGerar")->click();
    EXPECT_EQ(h.commits(), 1);
    // A run that ends in a warning after the costly steps.
    w<QDoubleSpinBox>(dlg, "mdtLadoMaximo")->setValue(1);
    w<QPushButton>(dlg, "mdtGerar")->click();
    ASSERT_EQ(h.caixas().size(), 1u);
    // Five calls come from the first run and one from the second, which already has its file and
    // zone and stops before the EPSG step.
    EXPECT_EQ(h.chamadas, 6); // file, zone, EPSG, commit, status; then the warning
    EXPECT_TRUE(h.comCursor.isEmpty()) << h.comCursor.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The dialog was opened on the local host h, so it is deleted while h still exists.
    delete dlg;
}

// A window may outlive the drawing it was opened on. A run must notice this and stop, rather than
// write to the new drawing or to the old one.
TEST_F(MdtMaquinaToolTest, DesenhoFechadoComAJanelaAbertaNaoEscreve)
{
    fazenda();
    QDialog* dlg = abrirSimples();
    ASSERT_NE(dlg, nullptr);
    QPointer<QDialog> vivo(dlg);
    host.novoDesenho(); // replaces the drawing the window was opened on
    gerar(dlg);
    ASSERT_EQ(host.caixas().size(), 1u);
    // The same message as when no drawing is open; a different drawing in its place does not count
    // as the window's own.
    EXPECT_EQ(host.caixas()[0].texto, QStringLiteral("Abra um desenho primeiro."));
    EXPECT_EQ(host.caixas()[0].titulo, kTitulo);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Either outcome is accepted, deleted or just hidden. What matters is that the user cannot run
    // the orphaned window again.
    EXPECT_TRUE(vivo.isNull() || !vivo->isVisible());
    EXPECT_EQ(host.commits(), 0);
    EXPECT_EQ(desenho->lotes(), 0);
    EXPECT_TRUE(desenho->readData(QStringLiteral("vindraMdtMaquina")).isEmpty());
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files).isEmpty());
}

// Points that no model can hold (an elevation or a position that is not a number) are counted as the
// layer's points but never shown in its range nor measured in the grid's size: the run draws from the
// others.
TEST_F(MdtMaquinaToolTest, PontosSemNumeroNaoEntramNaFaixaNemNaGrade)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Caso {
        const char* nome;
        QPointF posicao;
        double cota;
        const char* faixa; // of the point summary
    };
    // The summary judges the elevation alone. A NaN or infinite elevation leaves the range at 100
    // to 110, while a finite 120 at an unusable position still raises its upper end to 120.
    const Caso casos[] = {
        {"cota NaN", QPointF(kX0 + 3, kY0 + 3), nan, "cotas 100,0 a 110,0 m"},
        {"cota infinita", QPointF(kX0 + 3, kY0 + 3), -inf, "cotas 100,0 a 110,0 m"},
        {"posição NaN", QPointF(nan, kY0), 120, "cotas 100,0 a 120,0 m"},
        {"posição infinita", QPointF(inf, -inf), 120, "cotas 100,0 a 120,0 m"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Gives each case a new drawing. The temporary folder stays, which is why each case writes
        // to a file named after itself.
        TearDown();
        SetUp();
        KorvPonto p;
        p.camada = kCamadaPontos;
        p.posicao = c.posicao;
        p.cota = c.cota;
        // Added before the plane on purpose: a minimum or maximum that starts from the first value
        // would stay NaN, because comparisons with NaN are false.
        desenho->adicionarPonto(p); // the first of the layer
        fazenda();
        QDialog* dlg = abrirSimples();
        ASSERT_NE(dlg, nullptr);
        // The plane's 441 points plus the odd one make 442, so the count includes the point even
        // when the model cannot use it.
        EXPECT_EQ(w<QLabel>(dlg, "mdtInfoPontos")->text(),
            QStringLiteral("442 pontos com cota · ") + QString::fromUtf8(c.faixa));
        w<QLineEdit>(dlg, "mdtArquivo")->setText(caminho(QString::fromUtf8(c.nome) + QStringLiteral(".tif")));
        const int commits = host.commits();
        gerar(dlg);
        EXPECT_TRUE(host.caixas().empty()) << ultimoAviso().toStdString();
        EXPECT_EQ(host.commits(), commits + 1);
        const QJsonObject alt = lerTif(caminho(QString::fromUtf8(c.nome) + QStringLiteral(".tif")));
        // An infinite position taken into the extent would make the grid unbounded; the width must
        // stay that of the plane alone.
        EXPECT_LE(alt.value("width").toInt(), 21);
        // The maximum stays near 110, so the 120 m elevation of a point without a usable position
        // does not reach the raster although the summary shows it.
        EXPECT_NEAR(alt.value("max").toDouble(), 110, 0.6);
        delete dlg;
    }
}

} // namespace

// A drawing whose zone the GeoTIFF writer refuses says so in the format line before any run.
TEST_F(MdtMaquinaToolTest, SistemaDizQuandoOFusoDoDesenhoSeraRecusado)
{
    desenho->adicionarPontos(plano(kCamadaPontos, 100, 5));
    // The drawing does have a zone, so the run will not ask for one. The format line is the one
    // place that can tell the user beforehand.
    desenho->definirFuso(30);
    QDialog* dlg = abrirSimples();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(w<QLabel>(dlg, "mdtSistema")->text(),
        QStringLiteral("Float32 · 1 banda · o fuso 30 do desenho não é um fuso UTM sul do SIRGAS 2000 (de 17 a "
                       "25): o GeoTIFF será recusado · sem dado = -9999"));
    w<QCheckBox>(dlg, "mdtCurvas")->setChecked(false);
    gerar(dlg);
    // The run refuses with the same sentence, now starting a box of its own, so the early notice
    // and the later refusal agree.
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_TRUE(host.caixas()[0].texto.startsWith(QStringLiteral("O fuso 30 do desenho")));
}
