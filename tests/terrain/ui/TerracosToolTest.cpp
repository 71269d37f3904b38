// The terraces dialog driven through the simulated host: inputs, recompute on every change, the missing
// inputs, the drawn layers as one undoable batch, the placed table and the drawing-lifetime check.
#include "common/Ferramentas.h"
#include "common/TestSupport.h"

#include "host_sim/SimHost.h"
#include "plots/Talhoes.h"
#include "frame/Settings.h"
#include "terrain/Terraceamento.h"
#include "terrain/ui/TerracosTool.h"
#include "terrain/Terreno.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>

#include <cmath>
#include <limits>
#include <random>

using HostSim::SimDesenho;
using HostSim::SimHost;
using HostSim::TipoCaixa;

namespace {

// Every message box checked below must carry this exact title. The dialog's own window title is
// the same text followed by " — Vindra".
const QString kTitulo = QStringLiteral("Terraços e Plantio em Nível");
const QString kPontos = QStringLiteral("LEVANTAMENTO");
const QString kTalhoes = QStringLiteral("TALHÕES");
// Local origin of the test geometry, with the size of projected metre coordinates. At 7.5 million
// a double still resolves about a nanometre, so the tolerances of 1e-6 and 1e-4 used further down
// lie well above the rounding noise.
constexpr double kX0 = 600000.0;
constexpr double kY0 = 7500000.0;

using Ferramentas::retangulo;

// A plane rising 10 % eastwards over a square of side `lado`, 11 × 11 points.
std::vector<KorvPonto> plano(double lado, const QString& camada = kPontos)
{
    // The elevation depends on i alone, so level lines of this surface run north-south. With lado
    // = 100 the points stand 10 m apart and climb from 500 to 510 m, which gives 121 points to the
    // layer.
    std::vector<KorvPonto> v;
    for (int i = 0; i <= 10; ++i) {
        for (int j = 0; j <= 10; ++j) {
            KorvPonto p;
            p.posicao = QPointF(kX0 + lado * i / 10, kY0 + lado * j / 10);
            p.cota = 500 + 0.1 * lado * i / 10;
            p.camada = camada;
            v.push_back(p);
        }
    }
    return v;
}

// Shared ground of the tests. host, desenho and the widget lookup w<T>(dlg, name) come from the
// base class; the methods here add the standard farm and the dialog in a ready state. Widgets are
// found by object name, so renaming one in the dialog breaks these tests.
class TerracosToolTest : public Ferramentas::TesteDeJanela {
public:
    // The plane under one plot named by a text.
    void fazenda(double lado = 100)
    {
        // With lado = 100 the plot covers 10 to 90 m both ways, so its ground runs from 501 to 509
        // m: 8 m of relief at 10 %. The expected terrace counts and lengths below all follow from
        // these figures. Other sides scale the plan and the relief together and keep the slope.
        desenho->adicionarPontos(plano(lado));
        desenho->adicionarPolilinha(
            retangulo(kX0 + lado * 0.1, kY0 + lado * 0.1, lado * 0.8, lado * 0.8), kTalhoes);
        // The text sits at the centre of the plot, which is what makes the plot's row read T-07
        // instead of the automatic T-01.
        KorvTexto t;
        t.texto = QStringLiteral("T-07");
        t.posicao = QPointF(kX0 + lado / 2, kY0 + lado / 2);
        desenho->adicionarTexto(t);
    }

    // May give back null when the tool refuses to open, so each test asserts on the pointer before
    // it uses the dialog.
    QDialog* abrir() { return Ferramentas::abrirJanela(host, vindraTerracos); }

    // Opens with the IAC factors at 1 and guide lines every 20 m.
    QDialog* abrirPronto()
    {
        // The null is handed on to the caller because gtest's fatal assertions work only in
        // functions that return void.
        QDialog* dlg = abrir();
        if (!dlg)
            return nullptr;
        // With the three factors at 1 the spacing depends on the slope alone, so the expected EV
        // can be worked out by hand. Filling in these four boxes is enough for a result, since
        // formula, guide lines and smoothing are ticked by default.
        w<QDoubleSpinBox>(dlg, "terK")->setValue(1);
        w<QDoubleSpinBox>(dlg, "terU")->setValue(1);
        w<QDoubleSpinBox>(dlg, "terM")->setValue(1);
        w<QDoubleSpinBox>(dlg, "terPlantioACada")->setValue(20);
        return dlg;
    }

    QString resumo(QDialog* dlg) { return w<QLabel>(dlg, "terResumo")->text(); }

    QString celula(QDialog* dlg, int linha, int coluna)
    {
        // A cell that was never created reads "<nulo>", so an expected empty string passes only
        // when the item exists and is blank.
        QTableWidgetItem* it = w<QTableWidget>(dlg, "terTabela")->item(linha, coluna);
        return it ? it->text() : QStringLiteral("<nulo>");
    }
};

TEST_F(TerracosToolTest, SemDesenhoOuSemDadosNaoAbre)
{
    // The drawing check comes before the data check: with no drawing there is one warning box, and
    // it has no parent because no dialog was created.
    host.fecharDesenho();
    vindraTerracos(&host);
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].tipo, TipoCaixa::Aviso);
    EXPECT_EQ(host.caixas()[0].titulo, kTitulo);
    EXPECT_EQ(host.caixas()[0].texto, QStringLiteral("Abra um desenho primeiro."));
    EXPECT_EQ(host.caixas()[0].pai, nullptr);

    // One text covers a missing plot and missing elevations alike, so the three cases below expect
    // the same message.
    const QString falta
        = QStringLiteral("Precisa dos talhões (polígonos fechados) e dos pontos do levantamento com "
                         "cota.\n\nImporte os pontos em Ferramentas > Importar Pontos e desenhe os "
                         "talhões numa camada TALHÕES.");
    struct Caso {
        const char* nome;
        bool talhao;
        double cota; // of every point; 0 = none has an elevation
    };
    // The first case has good points but no polygon, the second a polygon whose points are all at
    // 0, the third neither. An elevation of 0 counts as no elevation, so the second must be
    // refused like the others.
    const Caso casos[] = {{"sem talhão", false, 510}, {"só cota zero", true, 0}, {"vazio", false, 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SimDesenho* d = host.novoDesenho();
        auto pts = plano(100);
        for (auto& p : pts)
            p.cota = c.cota;
        d->adicionarPontos(pts);
        if (c.talhao)
            d->adicionarPolilinha(retangulo(kX0, kY0, 50, 50), kTalhoes);
        // The host keeps the boxes of earlier cases, and the warning from the start of the test,
        // so each case checks that exactly one was added.
        const size_t antes = host.caixas().size();
        vindraTerracos(&host);
        ASSERT_EQ(host.caixas().size(), antes + 1);
        EXPECT_EQ(host.caixas().back().tipo, TipoCaixa::Informacao);
        EXPECT_EQ(host.caixas().back().titulo, kTitulo);
        EXPECT_EQ(host.caixas().back().texto, falta);
        EXPECT_EQ(host.caixas().back().pai, nullptr);
    }
    // Checked once after the loop: none of the four attempts may leave a tool window behind.
    EXPECT_TRUE(host.janelasDeFerramenta().isEmpty());
}

TEST_F(TerracosToolTest, PrimeiraAberturaPedeOsFatores)
{
    fazenda();
    QDialog* dlg = abrir();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->objectName(), QStringLiteral("vindraTerracosDialog"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Terraços e Plantio em Nível — Vindra"));
    EXPECT_FALSE(dlg->isModal());
    // An input not yet filled in shows a dash instead of a number, so nobody mistakes a zero for a
    // chosen value.
    for (const char* nome : {"terK", "terU", "terM", "terEvFixo", "terPlantioACada"})
        EXPECT_EQ(w<QDoubleSpinBox>(dlg, nome)->text(), QStringLiteral("—")) << nome;
    EXPECT_TRUE(w<QRadioButton>(dlg, "terFormula")->isChecked());
    EXPECT_TRUE(w<QCheckBox>(dlg, "terPlantio")->isChecked());
    EXPECT_TRUE(w<QCheckBox>(dlg, "terSuavizar")->isChecked());
    // The fixed EV also shows a dash but is not asked for, because only the inputs of the selected
    // mode count as missing.
    EXPECT_EQ(resumo(dlg), QStringLiteral("Informe: K, u, m, espaçamento das linhas-guia."));
    EXPECT_FALSE(w<QPushButton>(dlg, "terGerar")->isEnabled());
    EXPECT_EQ(w<QTableWidget>(dlg, "terTabela")->rowCount(), 0);
    EXPECT_EQ(w<QTableWidget>(dlg, "terTabela")->columnCount(), 7);

    // Changing the mode swaps which boxes are enabled and which are required: K, u and m drop out
    // and EV comes in. Once the guide lines are off as well, their spacing is no longer asked for,
    // which leaves EV alone in the message.
    w<QRadioButton>(dlg, "terFixo")->setChecked(true);
    EXPECT_FALSE(w<QDoubleSpinBox>(dlg, "terK")->isEnabled());
    EXPECT_FALSE(w<QDoubleSpinBox>(dlg, "terU")->isEnabled());
    EXPECT_FALSE(w<QDoubleSpinBox>(dlg, "terM")->isEnabled());
    EXPECT_TRUE(w<QDoubleSpinBox>(dlg, "terEvFixo")->isEnabled());
    w<QCheckBox>(dlg, "terPlantio")->setChecked(false);
    EXPECT_FALSE(w<QDoubleSpinBox>(dlg, "terPlantioACada")->isEnabled());
    EXPECT_EQ(resumo(dlg), QStringLiteral("Informe: EV."));
}

TEST_F(TerracosToolTest, EntradasQueFaltam)
{
    fazenda();
    // One combination of inputs and the message it must give. A value of 0 stands for a box left
    // empty.
    struct Caso {
        bool formula;
        double k, u, m, ev;
        bool plantio;
        double aCada;
        QString esperado; // empty: computed
    };
    // Inputs of the mode not in use must be ignored both ways. The second case has EV = 5 but
    // still asks for K and m, as the formula is selected; the fifth has all three factors at 0 and
    // still computes, as EV = 1.5 is all the fixed mode needs.
    const Caso casos[] = {
        {true, 1, 0, 1, 0, false, 0, QStringLiteral("Informe: u.")},
        {true, 0, 1, 0, 5, true, 10, QStringLiteral("Informe: K, m.")},
        {true, 1, 1, 1, 0, true, 0, QStringLiteral("Informe: espaçamento das linhas-guia.")},
        {false, 0, 0, 0, 0, true, 0, QStringLiteral("Informe: EV, espaçamento das linhas-guia.")},
        {false, 0, 0, 0, 1.5, false, 0, QString()},
        {true, 1, 1, 1, 0, false, 0, QString()},
    };
    // One dialog goes through all the cases, so the test also covers the way from an incomplete
    // state to a computed one and not just a fresh start.
    QDialog* dlg = abrir();
    ASSERT_NE(dlg, nullptr);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.esperado.toStdString());
        (c.formula ? w<QRadioButton>(dlg, "terFormula") : w<QRadioButton>(dlg, "terFixo"))->setChecked(true);
        // setValue also works on a disabled box, so each case sets every input whatever the mode,
        // and nothing is left over from the case before.
        w<QDoubleSpinBox>(dlg, "terK")->setValue(c.k);
        w<QDoubleSpinBox>(dlg, "terU")->setValue(c.u);
        w<QDoubleSpinBox>(dlg, "terM")->setValue(c.m);
        w<QDoubleSpinBox>(dlg, "terEvFixo")->setValue(c.ev);
        w<QCheckBox>(dlg, "terPlantio")->setChecked(c.plantio);
        w<QDoubleSpinBox>(dlg, "terPlantioACada")->setValue(c.aCada);
        // A computed summary is told by its opening bold tag, and the farm's single plot gives one
        // row. When something is missing the table must be empty, so no rows of an earlier result
        // stay on show.
        if (c.esperado.isEmpty()) {
            EXPECT_TRUE(resumo(dlg).startsWith(QStringLiteral("<b>"))) << resumo(dlg).toStdString();
            EXPECT_EQ(w<QTableWidget>(dlg, "terTabela")->rowCount(), 1);
            EXPECT_TRUE(w<QPushButton>(dlg, "terGerar")->isEnabled());
        } else {
            EXPECT_EQ(resumo(dlg), c.esperado);
            EXPECT_EQ(w<QTableWidget>(dlg, "terTabela")->rowCount(), 0);
            EXPECT_FALSE(w<QPushButton>(dlg, "terGerar")->isEnabled());
        }
    }
    // Recomputing alone neither touches the drawing nor stores the inputs.
    EXPECT_EQ(host.commits(), 0);
    EXPECT_FALSE(vindraSettings().contains(QStringLiteral("VINDRA/terK")));
}

TEST_F(TerracosToolTest, ListaDePontosSoComCotaECamadaDesligadaDesmarcada)
{
    fazenda();
    // Moved by 0.3 m both ways so that no point falls on one of the first layer, where duplicates
    // could blur the count. One elevation is then zeroed, which leaves 120 of the 121 points to
    // count.
    auto extra = plano(100, QStringLiteral("Zeta"));
    for (auto& p : extra)
        p.posicao += QPointF(0.3, 0.3);
    extra[0].cota = 0; // not counted
    desenho->adicionarPontos(extra);
    desenho->adicionarPontos(plano(100, QStringLiteral("alfa")));
    // A layer that is switched off is still listed with its full count but starts unticked, so its
    // points stay out of the model until the user ticks it.
    desenho->definirVisivel(QStringLiteral("alfa"), false);
    auto zeros = plano(100, QStringLiteral("ZEROS"));
    for (auto& p : zeros)
        p.cota = 0;
    desenho->adicionarPontos(zeros);

    QDialog* dlg = abrirPronto();
    ASSERT_NE(dlg, nullptr);
    QListWidget* lista = w<QListWidget>(dlg, "terPontos");
    // Four layers hold points but three are listed: ZEROS has no point with an elevation.
    ASSERT_EQ(lista->count(), 3);
    const QStringList esperados = {QStringLiteral("LEVANTAMENTO  (121 pontos)"),
        QStringLiteral("Zeta  (120 pontos)"), QStringLiteral("alfa  (121 pontos)")};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lista->item(i)->text(), esperados[i]);
    EXPECT_EQ(lista->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(lista->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(lista->item(2)->checkState(), Qt::Unchecked);
    // 121 points of LEVANTAMENTO and 120 of Zeta make 241. The 121 of alfa are left out because
    // its box is not ticked.
    EXPECT_TRUE(resumo(dlg).endsWith(QStringLiteral("MDT com 241 pontos."))) << resumo(dlg).toStdString();

    // Each untick recomputes, down to a model of no points. That is a result and not a missing
    // input: the plot keeps its row, with a remark, dashes and a count of 0, and only Generate is
    // disabled.
    for (int i = 0; i < lista->count(); ++i)
        lista->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(celula(dlg, 0, 6), QStringLiteral("sem pontos com cota dentro do talhão"));
    EXPECT_EQ(celula(dlg, 0, 1), QStringLiteral("—"));
    EXPECT_EQ(celula(dlg, 0, 4), QStringLiteral("0"));
    EXPECT_TRUE(resumo(dlg).endsWith(QStringLiteral("MDT com 0 pontos."))) << resumo(dlg).toStdString();
    EXPECT_TRUE(resumo(dlg).startsWith(
        QStringLiteral("<b>0 terraço(s)</b>, 0 m no total · linhas-guia de plantio: 0 m")));
    EXPECT_FALSE(w<QPushButton>(dlg, "terGerar")->isEnabled());
}

TEST_F(TerracosToolTest, CamadaDeTalhoesPadraoEOrdem)
{
    desenho->adicionarPontos(plano(100));
    // Added in an order that is neither sorted nor the expected one, so the list checked below
    // shows that the dialog sorts, and without regard to case: alfa comes before GLEBAS.
    for (const QString& c : {QStringLiteral("Zeta"), QStringLiteral("alfa"), QStringLiteral("Talhões novos"),
             QStringLiteral("GLEBAS")})
        desenho->adicionarPolilinha(retangulo(kX0 + 10, kY0 + 10, 50, 50), c);
    QDialog* dlg = abrirPronto();
    ASSERT_NE(dlg, nullptr);
    QComboBox* combo = w<QComboBox>(dlg, "terCamadaTalhoes");
    QStringList itens;
    for (int i = 0; i < combo->count(); ++i)
        itens << combo->itemText(i);
    EXPECT_EQ(itens,
        (QStringList {QStringLiteral("alfa"), QStringLiteral("GLEBAS"), QStringLiteral("Talhões novos"),
            QStringLiteral("Zeta")}));
    // The preselected layer is the one named like a plots layer, not the first of the list, which
    // is alfa.
    EXPECT_EQ(combo->currentText(), QStringLiteral("Talhões novos"));
    delete dlg;

    // The layer stored in the drawing goes before the choice by name, and it is matched without
    // regard to case: "glebas" selects GLEBAS although Talhões novos is there too.
    desenho->writeData(
        QStringLiteral("vindraTalhoes"), QJsonObject {{QStringLiteral("camada"), QStringLiteral("glebas")}});
    dlg = abrirPronto();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(w<QComboBox>(dlg, "terCamadaTalhoes")->currentText(), QStringLiteral("GLEBAS"));
}

TEST_F(TerracosToolTest, CamadasMdtNaoSaoTalhoesNemNomeiamTalhoes)
{
    // A closed contour of the machine-elevation tool is not offered as a plots layer, and its label
    // inside a plot does not name the plot; the other text rules of plot assembly hold as well.
    desenho->adicionarPontos(plano(100));
    desenho->adicionarPolilinha(retangulo(kX0 + 10, kY0 + 10, 80, 80), kTalhoes);
    desenho->adicionarPolilinha(retangulo(kX0 + 20, kY0 + 20, 30, 30), QStringLiteral("MDT - CURVAS"));
    QDialog* dlg = abrirPronto();
    ASSERT_NE(dlg, nullptr);
    QComboBox* combo = w<QComboBox>(dlg, "terCamadaTalhoes");
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), kTalhoes);
    ASSERT_EQ(w<QTableWidget>(dlg, "terTabela")->rowCount(), 1);
    EXPECT_EQ(celula(dlg, 0, 0), QStringLiteral("T-01"));
    delete dlg;

    struct Caso {
        const char* texto;
        const char* camada;
        const char* nome;
    };
    // Whether a text names the plot depends on its layer and its wording together. "Gleba 3"
    // counts on GLEBAS but not on an MDT layer. On the plot label layer "T-07" is taken while
    // "Soja" is not, and on the plot map layer even "T-07" is ignored. A text that is not taken
    // leaves the automatic T-01.
    const Caso casos[] = {
        {"512", "MDT - CURVAS", "T-01"},
        {"Gleba 3", "MDT - ALTITUDE", "T-01"},
        {"Gleba 3", "GLEBAS", "Gleba 3"},
        {"Soja", "TALHÕES - RÓTULOS", "T-01"},
        {"T-07", "TALHÕES - RÓTULOS", "T-07"},
        {"T-07", "TALHÕES - MAPA", "T-01"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.camada);
        // Each case needs its own drawing, since a text left from the case before could name the
        // plot in its place.
        SimDesenho* d = host.novoDesenho();
        d->adicionarPontos(plano(100));
        d->adicionarPolilinha(retangulo(kX0 + 10, kY0 + 10, 80, 80), kTalhoes);
        KorvTexto t;
        t.texto = QString::fromUtf8(c.texto);
        t.posicao = QPointF(kX0 + 50, kY0 + 50);
        t.camada = QString::fromUtf8(c.camada);
        d->adicionarTexto(t);
        dlg = abrirPronto();
        ASSERT_NE(dlg, nullptr);
        ASSERT_EQ(w<QTableWidget>(dlg, "terTabela")->rowCount(), 1);
        EXPECT_EQ(celula(dlg, 0, 0), QString::fromUtf8(c.nome));
        delete dlg;
    }
}

TEST_F(TerracosToolTest, PlanoDe10PorCentoGeraTerracosNumLote)
{
    fazenda();
    // Taken before the dialog writes, for the comparison after the undo.
    const QStringList camadasAntes = desenho->layers();
    const size_t linhasAntes = desenho->conteudo().polilinhas.size();
    QDialog* dlg = abrirPronto();
    ASSERT_NE(dlg, nullptr);

    // D = 10 %, EV = 0.4518 × 10^0.58 ≈ 1.72 m, EH ≈ 17.2 m over 8 m of relief: four terraces.
    EXPECT_EQ(celula(dlg, 0, 0), QStringLiteral("T-07"));
    // Decimal comma, as in Brazilian number format. EH is EV over the slope, 1.72 / 0.10 = 17.2 m,
    // and the four terraces cross the 80 m plot from side to side, so their length is 4 × 80 = 320
    // m.
    EXPECT_EQ(celula(dlg, 0, 1), QStringLiteral("10,00"));
    EXPECT_EQ(celula(dlg, 0, 2), QStringLiteral("1,72"));
    EXPECT_EQ(celula(dlg, 0, 3), QStringLiteral("17,2"));
    EXPECT_EQ(celula(dlg, 0, 4), QStringLiteral("4"));
    EXPECT_EQ(celula(dlg, 0, 5), QStringLiteral("320"));
    EXPECT_EQ(celula(dlg, 0, 6), QString());
    EXPECT_EQ(w<QTableWidget>(dlg, "terTabela")->item(0, 3)->textAlignment(),
        int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_TRUE(resumo(dlg).startsWith(
        QStringLiteral("<b>4 terraço(s)</b>, 320 m no total · linhas-guia de plantio: ")))
        << resumo(dlg).toStdString();
    EXPECT_TRUE(resumo(dlg).endsWith(QStringLiteral(" m. MDT com 121 pontos.")));
    ASSERT_TRUE(w<QPushButton>(dlg, "terGerar")->isEnabled());
    EXPECT_FALSE(vindraSettings().contains(QStringLiteral("VINDRA/terK")));

    w<QPushButton>(dlg, "terGerar")->click();
    // Both layers and all their lines go in as one batch, which is what lets a single undo take
    // them back.
    EXPECT_EQ(host.commits(), 1);
    EXPECT_EQ(desenho->lotes(), 1);
    EXPECT_EQ(desenho->corDaCamada(QStringLiteral("TERRAÇOS")), QColor(QStringLiteral("#ff7043")));
    EXPECT_EQ(desenho->corDaCamada(QStringLiteral("PLANTIO EM NÍVEL")), QColor(QStringLiteral("#c0ca33")));
    const auto terracos = desenho->polilinhasDaCamada(QStringLiteral("TERRAÇOS"));
    ASSERT_EQ(terracos.size(), 4u);
    for (const auto& l : terracos) {
        EXPECT_EQ(l.cor, QColor(QStringLiteral("#ff7043")));
        EXPECT_EQ(l.estilo, 1);
        // Level lines of the plane run north-south inside the plot.
        for (const QPointF& p : l.pontos) {
            // Each terrace must keep one x along its length and stay between 10 and 90 m north, so
            // this checks the levelling and the clipping to the plot at once.
            EXPECT_NEAR(p.x(), l.pontos.front().x(), 1e-6);
            EXPECT_GE(p.y(), kY0 + 10 - 1e-6);
            EXPECT_LE(p.y(), kY0 + 90 + 1e-6);
        }
    }
    const auto guias = desenho->polilinhasDaCamada(QStringLiteral("PLANTIO EM NÍVEL"));
    ASSERT_FALSE(guias.empty());
    for (const auto& l : guias) {
        EXPECT_EQ(l.cor, QColor(QStringLiteral("#c0ca33")));
        EXPECT_EQ(l.estilo, 2);
    }
    EXPECT_EQ(host.ultimaMensagem(),
        QStringLiteral("Terraços — 4 linha(s) de terraço na camada TERRAÇOS e linhas-guia "
                       "na camada PLANTIO EM NÍVEL. Ctrl+Z desfaz."));
    {
        // Generate stores all the inputs, also those of the mode not in use: EV is written as 0
        // although the formula was used. Its key is terEv, while the box is called terEvFixo.
        QSettings cfg = vindraSettings();
        EXPECT_TRUE(cfg.value(QStringLiteral("VINDRA/terFormula")).toBool());
        EXPECT_DOUBLE_EQ(cfg.value(QStringLiteral("VINDRA/terK")).toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(cfg.value(QStringLiteral("VINDRA/terU")).toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(cfg.value(QStringLiteral("VINDRA/terM")).toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(cfg.value(QStringLiteral("VINDRA/terEv")).toDouble(), 0.0);
        EXPECT_TRUE(cfg.value(QStringLiteral("VINDRA/terPlantio")).toBool());
        EXPECT_DOUBLE_EQ(cfg.value(QStringLiteral("VINDRA/terPlantioACada")).toDouble(), 20.0);
    }
    EXPECT_TRUE(dlg->isVisible());

    // One undo restores the drawing.
    ASSERT_TRUE(host.desfazer());
    EXPECT_EQ(desenho->layers(), camadasAntes);
    EXPECT_EQ(desenho->conteudo().polilinhas.size(), linhasAntes);

    // A second dialog reads the stored settings.
    QDialog* outro = abrir();
    // Generate is enabled at once, so the dialog computes from the stored inputs while opening and
    // does not wait for an edit.
    ASSERT_NE(outro, nullptr);
    EXPECT_DOUBLE_EQ(w<QDoubleSpinBox>(outro, "terK")->value(), 1.0);
    EXPECT_DOUBLE_EQ(w<QDoubleSpinBox>(outro, "terPlantioACada")->value(), 20.0);
    EXPECT_TRUE(w<QPushButton>(outro, "terGerar")->isEnabled());
    // The guarded pointer turns null when the dialog is destroyed. Destruction is posted as an
    // event, and with no event loop running here the test has to deliver it itself.
    QPointer<QDialog> vivo(outro);
    Ferramentas::clicarBotao(outro, QStringLiteral("Fechar"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vivo.isNull());
    EXPECT_EQ(host.commits(), 1);
}

TEST_F(TerracosToolTest, GerarDeNovoSubstituiEGuiasDesligadasRemovemACamada)
{
    fazenda();
    QDialog* dlg = abrirPronto();
    ASSERT_NE(dlg, nullptr);
    w<QPushButton>(dlg, "terGerar")->click();
    // Compared with the count after the second run: were the old lines kept, it would double.
    const size_t nTerracos = desenho->polilinhasDaCamada(QStringLiteral("TERRAÇOS")).size();
    w<QPushButton>(dlg, "terGerar")->click();
    EXPECT_EQ(desenho->polilinhasDaCamada(QStringLiteral("TERRAÇOS")).size(), nTerracos);
    ASSERT_TRUE(desenho->temCamada(QStringLiteral("PLANTIO EM NÍVEL")));

    w<QCheckBox>(dlg, "terPlantio")->setChecked(false);
    EXPECT_FALSE(resumo(dlg).contains(QStringLiteral("linhas-guia")));
    w<QPushButton>(dlg, "terGerar")->click();
    // With guide lines off, their layer from the earlier run must go, or the drawing would show
    // guides that no longer belong to the plan.
    EXPECT_FALSE(desenho->temCamada(QStringLiteral("PLANTIO EM NÍVEL")));
    EXPECT_EQ(desenho->polilinhasDaCamada(QStringLiteral("TERRAÇOS")).size(), nTerracos);
    EXPECT_EQ(host.ultimaMensagem(),
        QStringLiteral("Terraços — %1 linha(s) de terraço na camada TERRAÇOS. Ctrl+Z desfaz.")
            .arg(nTerracos));
    // Each of the three clicks is a commit of its own, also the ones that replace lines already
    // drawn.
    EXPECT_EQ(host.commits(), 3);
}

TEST_F(TerracosToolTest, TerrenoPlanoEEspacamentoFixo)
{
    // A flat plot and a sloping one: the flat one carries its remark and "—".
    fazenda();
    // A second survey 1000 m to the east, all at 300 m. It goes in the same layer, so both plots
    // are planned on one model of 242 points, yet the flat ground must not alter the numbers of
    // the sloping plot.
    auto planos = plano(100);
    for (auto& p : planos) {
        p.posicao += QPointF(1000, 0);
        p.cota = 300;
    }
    desenho->adicionarPontos(planos);
    desenho->adicionarPolilinha(retangulo(kX0 + 1010, kY0 + 10, 80, 80), kTalhoes);
    QDialog* dlg = abrir();
    ASSERT_NE(dlg, nullptr);
    w<QRadioButton>(dlg, "terFixo")->setChecked(true);
    w<QDoubleSpinBox>(dlg, "terEvFixo")->setValue(2);
    w<QCheckBox>(dlg, "terPlantio")->setChecked(false);
    ASSERT_EQ(w<QTableWidget>(dlg, "terTabela")->rowCount(), 2);
    // Within 501 to 509 m a 2 m spacing leaves three levels inside the plot, as a fourth would
    // fall on its edge. At 10 % they lie 20 m apart, and 3 × 80 m gives the 240 m of the summary.
    EXPECT_EQ(celula(dlg, 0, 2), QStringLiteral("2,00"));
    EXPECT_EQ(celula(dlg, 0, 3), QStringLiteral("20,0"));
    EXPECT_EQ(celula(dlg, 0, 4), QStringLiteral("3"));
    EXPECT_EQ(celula(dlg, 1, 1), QStringLiteral("—"));
    EXPECT_EQ(celula(dlg, 1, 2), QStringLiteral("—"));
    EXPECT_EQ(celula(dlg, 1, 3), QStringLiteral("—"));
    EXPECT_EQ(celula(dlg, 1, 4), QStringLiteral("0"));
    EXPECT_EQ(celula(dlg, 1, 6), QStringLiteral("terreno quase plano (declividade < 0,5%)"));
    EXPECT_TRUE(
        resumo(dlg).startsWith(QStringLiteral("<b>3 terraço(s)</b>, 240 m no total. MDT com 242 pontos.")))
        << resumo(dlg).toStdString();
}

TEST_F(TerracosToolTest, EspacamentoFixoGuardadoVoltaAoReabrir)
{
    // The radio pair has one stored key: a run with the fixed spacing reopens on "terFixo".
    fazenda();
    QDialog* dlg = abrir();
    ASSERT_NE(dlg, nullptr);
    w<QRadioButton>(dlg, "terFixo")->setChecked(true);
    w<QDoubleSpinBox>(dlg, "terEvFixo")->setValue(2);
    w<QCheckBox>(dlg, "terPlantio")->setChecked(false);
    w<QPushButton>(dlg, "terGerar")->click();
    EXPECT_FALSE(vindraSettings().value(QStringLiteral("VINDRA/terFormula")).toBool());
    // Closed before the second opening, so the state checked next can come only from the stored
    // settings.
    delete dlg;

    dlg = abrir();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(w<QRadioButton>(dlg, "terFixo")->isChecked());
    EXPECT_FALSE(w<QRadioButton>(dlg, "terFormula")->isChecked());
    EXPECT_FALSE(w<QDoubleSpinBox>(dlg, "terK")->isEnabled());
    EXPECT_DOUBLE_EQ(w<QDoubleSpinBox>(dlg, "terEvFixo")->value(), 2.0);
    EXPECT_FALSE(w<QCheckBox>(dlg, "terPlantio")->isChecked());
    EXPECT_FALSE(w<QDoubleSpinBox>(dlg, "terPlantioACada")->isEnabled());
    EXPECT_TRUE(w<QPushButton>(dlg, "terGerar")->isEnabled());
}

// The recompute plans each plot on the triangles near it: the numbers of every row and the drawn point
// sets must be those of the whole model.
TEST_F(TerracosToolTest, RecorteLocalDaOMesmoResultadoQueOModeloInteiro)
{
    // The seed is fixed, but the standard leaves the distribution's method to each library, so the
    // points may differ between platforms. That is why the test holds no fixed numbers and
    // compares with a plan computed from the same points.
    std::mt19937 gerador(20261221);
    std::uniform_real_distribution<double> u(0.0, 2000.0);
    std::vector<KorvPonto> pts;
    std::vector<Terreno::Ponto3> p3;
    for (int i = 0; i < 3000; ++i) {
        KorvPonto p;
        p.posicao = QPointF(kX0 + u(gerador), kY0 + u(gerador));
        const double x = p.posicao.x() - kX0, y = p.posicao.y() - kY0;
        // A slope of 6 % east and 2 % north with waves of up to 15 m on top, so level lines bend
        // and plots differ in slope.
        p.cota = 700 + 0.06 * x + 15 * std::sin(x / 170.0) * std::cos(y / 230.0) + 0.02 * y;
        p.camada = kPontos;
        pts.push_back(p);
        // Same values in the same order as the drawing's points, so that both models are built
        // from identical input.
        p3.push_back({p.posicao.x(), p.posicao.y(), p.cota});
    }
    desenho->adicionarPontos(pts);
    std::vector<std::vector<QPointF>> aneis;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Nine skewed four-sided plots, about 500 m wide and 620 to 640 m from each other, all
            // inside the 2000 m survey. Their tilted sides keep the plot from matching its
            // bounding box, and the first vertex is repeated to close the ring.
            const double x = kX0 + 100 + i * 620, y = kY0 + 80 + j * 640;
            aneis.push_back({QPointF(x, y), QPointF(x + 500, y + 30), QPointF(x + 470, y + 520),
                QPointF(x + 20, y + 480), QPointF(x, y)});
            desenho->adicionarPolilinha(aneis.back(), kTalhoes);
        }
    }
    // A plot reaching past the edge of the survey, where the hull has long thin triangles.
    aneis.push_back({QPointF(kX0 + 1700, kY0 - 150), QPointF(kX0 + 2300, kY0 - 150),
        QPointF(kX0 + 2300, kY0 + 400), QPointF(kX0 + 1700, kY0 + 400), QPointF(kX0 + 1700, kY0 - 150)});
    desenho->adicionarPolilinha(aneis.back(), kTalhoes);
    QDialog* dlg = abrirPronto();
    ASSERT_NE(dlg, nullptr);
    w<QPushButton>(dlg, "terGerar")->click();

    // These must mirror the inputs of the dialog, including the smoothing ticked by default, or
    // the comparison says nothing about the local cut.
    Terraceamento::Opcoes op;
    op.k = op.u = op.m = 1;
    op.plantio = true;
    op.plantioACada = 20;
    op.suavizacao = 2;
    // The reference plan: one model of all the points and all the plots at once. No texts are
    // passed, and the drawing has none, so both sides give the plots their automatic names.
    const auto esperado = Terraceamento::calcular(Terreno::gerarMdt(p3, {}), Talhoes::montar(aneis, {}), op);
    QTableWidget* tabela = w<QTableWidget>(dlg, "terTabela");
    ASSERT_EQ(tabela->rowCount(), int(esperado.size()));
    size_t linhas = 0, guias = 0;
    for (int i = 0; i < tabela->rowCount(); ++i) {
        SCOPED_TRACE(i);
        const auto& r = esperado[i];
        EXPECT_EQ(celula(dlg, i, 0), r.nome);
        EXPECT_EQ(
            celula(dlg, i, 1), QLocale(QLocale::Portuguese, QLocale::Brazil).toString(r.declividade, 'f', 2));
        EXPECT_EQ(celula(dlg, i, 4), QString::number(r.terracos.size()));
        EXPECT_EQ(celula(dlg, i, 5),
            QLocale(QLocale::Portuguese, QLocale::Brazil).toString(r.comprimentoTerracos, 'f', 0));
        linhas += r.terracos.size();
        guias += r.linhasGuia.size();
    }
    // Makes sure there is something to compare, as two empty plans would also agree.
    ASSERT_GT(linhas, 20u);
    // The drawn lines are the same point sets, whatever order a line was walked in.
    auto chaves = [](const std::vector<std::vector<QPointF>>& ls) {
        // Brings lines to a common form: coordinates rounded to 0.1 mm, each line turned so that
        // its smaller end comes first, then the lines sorted. A line from (5, 0) to (2, 0) and one
        // from (2, 0) to (5, 0) give the same key. A closed line has equal ends and keeps its
        // direction.
        std::vector<std::vector<std::pair<double, double>>> out;
        for (const auto& l : ls) {
            std::vector<std::pair<double, double>> v;
            for (const QPointF& p : l)
                v.emplace_back(std::round(p.x() * 1e4) / 1e4, std::round(p.y() * 1e4) / 1e4);
            // The size check comes first because front and back must not be called on an empty
            // line.
            if (v.size() > 1 && v.back() < v.front())
                std::reverse(v.begin(), v.end());
            out.push_back(v);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<std::vector<QPointF>> desenhadas, calculadas;
    for (const auto& l : desenho->polilinhasDaCamada(QStringLiteral("TERRAÇOS")))
        desenhadas.push_back(l.pontos);
    for (const auto& l : desenho->polilinhasDaCamada(QStringLiteral("PLANTIO EM NÍVEL")))
        desenhadas.push_back(l.pontos);
    for (const auto& r : esperado) {
        calculadas.insert(calculadas.end(), r.terracos.begin(), r.terracos.end());
        calculadas.insert(calculadas.end(), r.linhasGuia.begin(), r.linhasGuia.end());
    }
    EXPECT_EQ(desenhadas.size(), linhas + guias);
    // Compared inside EXPECT_TRUE, so a failure does not print the coordinate lists.
    EXPECT_TRUE(chaves(desenhadas) == chaves(calculadas));
}

TEST_F(TerracosToolTest, TabelaNoDesenhoEAlturaDoTexto)
{
    struct Caso {
        double lado; // side of the plane; its plot spans 0.8 × side both ways, and so do the terraces
        double ev; // fixed spacing
        double altura;
    };
    // The heights fit the span of the terraces over 150, held between 0.5 and 50. A side of 1500
    // spans 1200 m and gives 8, and 375 spans 300 m and gives 2. A side of 37.5 would give 0.2 and
    // is raised to 0.5; 12500 would give about 67 and is cut to 50.
    const Caso casos[] = {{1500, 2, 8}, {375, 2, 2}, {37.5, 0.5, 0.5}, {12500, 5, 50}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.lado);
        // Rebuilds host and drawing for each case, so that commits, pending tables and lines start
        // from nothing. The calls stay balanced: the first TearDown answers the framework's SetUp,
        // and the framework's TearDown answers the last SetUp here.
        TearDown();
        SetUp();
        fazenda(c.lado);
        QDialog* dlg = abrirPronto();
        ASSERT_NE(dlg, nullptr);
        QPointer<QDialog> vivo(dlg);
        w<QRadioButton>(dlg, "terFixo")->setChecked(true);
        w<QDoubleSpinBox>(dlg, "terEvFixo")->setValue(c.ev);
        ASSERT_TRUE(w<QPushButton>(dlg, "terGerar")->isEnabled());
        w<QPushButton>(dlg, "terTabelaDesenho")->click();
        ASSERT_TRUE(desenho->temTabelaPendente());
        // A reference into the pending tables, so the table is placed only at the end of the loop,
        // after every use of t.
        const HostSim::Tabela& t = desenho->tabelasPendentes().back();
        EXPECT_EQ(t.titulo, QStringLiteral("TERRAÇOS — ESPAÇAMENTO E COMPRIMENTO"));
        // Six columns against seven in the dialog: the remark is not carried to the drawing.
        EXPECT_EQ(t.cabecalhos,
            (QStringList {QStringLiteral("TALHÃO"), QStringLiteral("DECLIVIDADE (%)"),
                QStringLiteral("EV (m)"), QStringLiteral("EH (m)"), QStringLiteral("TERRAÇOS"),
                QStringLiteral("COMPRIMENTO (m)")}));
        ASSERT_EQ(t.linhas.size(), 2u);
        EXPECT_EQ(t.linhas[0][0], QStringLiteral("T-07"));
        EXPECT_EQ(t.linhas[0][1], QStringLiteral("10,00"));
        EXPECT_EQ(t.linhas[1][0], QStringLiteral("TOTAL"));
        // With a single plot the total must repeat that plot's terrace count.
        EXPECT_EQ(t.linhas[1][4], t.linhas[0][4]);
        EXPECT_DOUBLE_EQ(t.alturaTexto, c.altura);
        EXPECT_EQ(
            host.ultimaMensagem(), QStringLiteral("Terraços — clique no desenho para posicionar a tabela"));
        // A table waiting for its click is not yet a change to the drawing.
        EXPECT_EQ(host.commits(), 0);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The dialog gives way so that the user can click in the drawing; hidden or destroyed are
        // both accepted.
        EXPECT_TRUE(vivo.isNull() || !vivo->isVisible());
        desenho->posicionarTabela(QPointF(kX0, kY0));
    }
}

TEST_F(TerracosToolTest, TabelaSemResultadoSoTemOTotal)
{
    fazenda();
    QDialog* dlg = abrir(); // inputs missing: no result
    ASSERT_NE(dlg, nullptr);
    w<QPushButton>(dlg, "terTabelaDesenho")->click();
    ASSERT_TRUE(desenho->temTabelaPendente());
    const HostSim::Tabela& t = desenho->tabelasPendentes().back();
    ASSERT_EQ(t.linhas.size(), 1u);
    // Slope, EV and EH have no meaningful sum and stay blank in the total row, while count and
    // length read 0.
    EXPECT_EQ(t.linhas[0],
        (QStringList {QStringLiteral("TOTAL"), QString(), QString(), QString(), QStringLiteral("0"),
            QStringLiteral("0")}));
    // With no terraces there is no span to measure, and the height falls back to 2.
    EXPECT_DOUBLE_EQ(t.alturaTexto, 2.0);
    desenho->posicionarTabela(QPointF(kX0, kY0));
}

TEST_F(TerracosToolTest, DuasJanelasCadaUmaComSeuEstado)
{
    fazenda();
    // Both are opened before any input, so a value shared between them would show up in the
    // summary of b.
    QDialog* a = abrir();
    QDialog* b = abrir();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    w<QDoubleSpinBox>(a, "terK")->setValue(1);
    w<QDoubleSpinBox>(a, "terU")->setValue(1);
    w<QDoubleSpinBox>(a, "terM")->setValue(1);
    w<QCheckBox>(a, "terPlantio")->setChecked(false);
    EXPECT_TRUE(resumo(a).startsWith(QStringLiteral("<b>4 terraço(s)</b>")));
    EXPECT_EQ(resumo(b), QStringLiteral("Informe: K, u, m, espaçamento das linhas-guia."));
    w<QPushButton>(b, "terTabelaDesenho")->click(); // b has no result: only the total row
    ASSERT_TRUE(desenho->temTabelaPendente());
    EXPECT_EQ(desenho->tabelasPendentes().back().linhas.size(), 1u);
    desenho->posicionarTabela(QPointF(kX0, kY0));
    // By now b has placed a table from its empty state, and a must still hold its own result and
    // draw its four terraces.
    w<QPushButton>(a, "terGerar")->click();
    EXPECT_EQ(desenho->polilinhasDaCamada(QStringLiteral("TERRAÇOS")).size(), 4u);
}

TEST_F(TerracosToolTest, DesenhoFechadoComAJanelaAbertaNaoEscreve)
{
    fazenda();
    QDialog* dlg = abrirPronto();
    ASSERT_NE(dlg, nullptr);
    QPointer<QDialog> vivo(dlg);
    QPushButton* gerar = w<QPushButton>(dlg, "terGerar");
    // The new drawing takes the place of the one the dialog was opened on, while desenho still
    // refers to the old one and is read at the end to see that nothing was written to it.
    host.novoDesenho();
    w<QDoubleSpinBox>(dlg, "terK")->setValue(1.5); // recompute on a drawing that is gone
    gerar->click();
    // One box in all: the recompute stays silent, and only the click on Generate reports the lost
    // drawing.
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].texto, QStringLiteral("Abra um desenho primeiro."));
    EXPECT_EQ(host.caixas()[0].titulo, kTitulo);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vivo.isNull() || !vivo->isVisible());
    EXPECT_EQ(host.commits(), 0);
    EXPECT_EQ(desenho->lotes(), 0);
    EXPECT_FALSE(desenho->temCamada(QStringLiteral("TERRAÇOS")));
}

// A plot with a vertex that is not a number may reach across the whole model: its row is the whole
// model's.
TEST_F(TerracosToolTest, VerticeSemNumeroAlcancaOModeloInteiro)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The corners of the farm's own plot at side 100, so each ring below is that plot with one bad
    // vertex added.
    const QPointF a(kX0 + 10, kY0 + 10), b(kX0 + 90, kY0 + 10), c(kX0 + 90, kY0 + 90), d(kX0 + 10, kY0 + 90);
    struct Caso {
        std::vector<QPointF> anel;
        bool terracos; // the whole model plans terraces on it
    };
    // In the first ring the infinite vertex lies between good ones. In the second the NaN vertex
    // is both first and last, and as NaN never equals itself, comparing the ends cannot show that
    // the ring is closed.
    const Caso casos[] = {
        {{a, b, QPointF(inf, kY0 + 50), c, d, a}, true},
        {{QPointF(nan, nan), a, b, c, d, QPointF(nan, nan)}, false},
    };
    for (const Caso& caso : casos) {
        const std::vector<QPointF>& anel = caso.anel;
        SCOPED_TRACE(anel[0].x());
        TearDown();
        SetUp();
        fazenda();
        desenho->adicionarPolilinha(anel, kTalhoes);
        QDialog* dlg = abrirPronto();
        ASSERT_NE(dlg, nullptr);

        std::vector<Terreno::Ponto3> p3;
        // Points and rings are read back from the drawing, so the reference sees the same values
        // in the same order as the dialog, with the farm's plot first and the odd ring last.
        for (const KorvPonto& p : desenho->points())
            p3.push_back({p.posicao.x(), p.posicao.y(), p.cota});
        std::vector<std::vector<QPointF>> aneis;
        for (int i = 0; i < desenho->polylineCount(); ++i)
            aneis.push_back(desenho->polylinePoints(i));
        Terraceamento::Opcoes op;
        op.k = op.u = op.m = 1;
        op.plantioACada = 20;
        const auto esperado
            = Terraceamento::calcular(Terreno::gerarMdt(p3, {}), Talhoes::montar(aneis, {}), op);
        ASSERT_EQ(w<QTableWidget>(dlg, "terTabela")->rowCount(), int(esperado.size()));
        for (int i = 0; i < int(esperado.size()); ++i) {
            SCOPED_TRACE(i);
            // Names are left out of the comparison: the drawing holds the T-07 text, but the
            // reference gets no texts.
            EXPECT_EQ(celula(dlg, i, 4), QString::number(esperado[i].terracos.size()));
            EXPECT_EQ(celula(dlg, i, 5),
                QLocale(QLocale::Portuguese, QLocale::Brazil)
                    .toString(esperado[i].comprimentoTerracos, 'f', 0));
            EXPECT_EQ(celula(dlg, i, 6), esperado[i].observacao);
        }
        // Ties each case to its purpose: the infinite vertex must still give a real plan and the
        // NaN one must not, or the rows could agree without testing anything.
        EXPECT_EQ(esperado.back().terracos.size() > 2, caso.terracos);
        delete dlg;
    }
}

} // namespace

// The drawn lines are the whole model's plan line for line, also for closed level rings round a hill
// that start inside a plot; a later change of the spacing keeps the model and stays the whole model's.
TEST_F(TerracosToolTest, LinhasDesenhadasSaoAsDoModeloInteiro)
{
    std::mt19937 gerador(20261226);
    std::uniform_real_distribution<double> u(0.0, 1500.0);
    std::vector<KorvPonto> pts;
    std::vector<Terreno::Ponto3> p3;
    for (int i = 0; i < 4000; ++i) {
        KorvPonto p;
        p.posicao = QPointF(kX0 + u(gerador), kY0 + u(gerador));
        const double x = p.posicao.x() - kX0, y = p.posicao.y() - kY0;
        // A 3 % slope with a 25 m hill at (700, 800), whose height falls to about 37 % at 200 m
        // from the top. Level lines near the top close into rings.
        p.cota = 600 + 0.03 * x + 25 * std::exp(-(std::pow(x - 700, 2) + std::pow(y - 800, 2)) / 40000.0);
        p.camada = kPontos;
        pts.push_back(p);
        p3.push_back({p.posicao.x(), p.posicao.y(), p.cota});
    }
    desenho->adicionarPontos(pts);
    std::vector<std::vector<QPointF>> aneis;
    // South-west corner and side of three square plots. The first is centred on the hilltop, 600 +
    // 100 and 700 + 100, and is small enough for rings to pass beyond its edge; the other two lie
    // mostly on the plain slope.
    for (const auto& [x, y, l] : {std::tuple{600.0, 700.0, 200.0}, {100.0, 100.0, 400.0}, {1000.0, 300.0, 450.0}}) {
        aneis.push_back({QPointF(kX0 + x, kY0 + y), QPointF(kX0 + x + l, kY0 + y), QPointF(kX0 + x + l, kY0 + y + l),
            QPointF(kX0 + x, kY0 + y + l), QPointF(kX0 + x, kY0 + y)});
        desenho->adicionarPolilinha(aneis.back(), kTalhoes);
    }
    QDialog* dlg = abrirPronto();
    ASSERT_NE(dlg, nullptr);
    const Terreno::Mdt mdt = Terreno::gerarMdt(p3, {});
    // The points do not change between the two rounds, so one reference model serves both. The
    // second Generate replaces the lines of the first, and the layers then hold only the plan for
    // 1.4.
    for (double k : {1.0, 1.4}) {
        SCOPED_TRACE(k);
        w<QDoubleSpinBox>(dlg, "terK")->setValue(k);
        w<QPushButton>(dlg, "terGerar")->click();
        Terraceamento::Opcoes op;
        op.k = k;
        op.u = op.m = 1;
        op.plantioACada = 20;
        std::vector<std::vector<QPointF>> terracos, guias;
        for (const auto& r : Terraceamento::calcular(mdt, Talhoes::montar(aneis, {}), op)) {
            terracos.insert(terracos.end(), r.terracos.begin(), r.terracos.end());
            guias.insert(guias.end(), r.linhasGuia.begin(), r.linhasGuia.end());
        }
        ASSERT_GT(terracos.size(), 10u);
        std::vector<std::vector<QPointF>> desenhadas, desenhadasGuias;
        for (const auto& l : desenho->polilinhasDaCamada(QStringLiteral("TERRAÇOS")))
            desenhadas.push_back(l.pontos);
        for (const auto& l : desenho->polilinhasDaCamada(QStringLiteral("PLANTIO EM NÍVEL")))
            desenhadasGuias.push_back(l.pontos);
        // Stricter than the sorted comparison used for the local cut: the order of the lines,
        // their direction and the starting point of each ring must agree too. Only tiny rounding
        // differences pass, as QPointF compares approximately.
        EXPECT_EQ(desenhadas, terracos);
        EXPECT_EQ(desenhadasGuias, guias);
    }
}
