// "Desenhar tiros e cabeceira" and "Inserir tabela": result layers with their colours and styles, route
// marks, one commit and its undo, the refusals, a second run, and plots changed after the last recompute.
#include "TirosApoio.h"

#include "host_sim/SimHost.h"
#include "passes/Desnivel.h"
#include "passes/Tiros.h"
#include "passes_tool/TirosRecalculo.h"
#include "plots/Talhoes.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <random>

using namespace TirosApoio;

namespace {

class TirosDesenho : public TesteTiros {
public:
    // Fixed angle 0, width 10, one headland round, passes drawn one by one.
    QDialog* abrirPronto(int voltas = 1)
    {
        // Mode 1 is the fixed angle. The angle itself is not written, so it comes from the fresh
        // settings as 0. With the continuous route off each pass is its own polyline, which lets
        // the tests compare polyline counts with pass counts.
        ajuste("VINDRA/tirosModo", 1);
        ajuste("VINDRA/tirosContinuo", false);
        return abrirCom(10, voltas);
    }
    int linhas(const char* camada) { return int(desenho->polilinhasDaCamada(QString::fromUtf8(camada)).size()); }
};

TEST_F(TirosDesenho, CamadasCoresEstilosEUmDesfazer)
{
    duasGlebas();
    ASSERT_NE(abrirPronto(), nullptr);
    // Column 3 holds the number of passes of a plot; the two rows are the two plots.
    const int tirosNaTabela = celula(0, 3).toInt() + celula(1, 3).toInt();
    clicar("tirosGerar");
    EXPECT_EQ(host.commits(), 1);
    EXPECT_EQ(linhas("TIROS"), tirosNaTabela);
    EXPECT_EQ(desenho->corDaCamada(QStringLiteral("TIROS")), QColor("#4fc3f7"));
    EXPECT_EQ(desenho->corDaCamada(QStringLiteral("CABECEIRA")), QColor("#ffb74d"));
    EXPECT_EQ(desenho->corDaCamada(QStringLiteral("LINHAS DE CABECEIRA")), QColor("#ffb74d"));
    for (const auto& p : desenho->polilinhasDaCamada(QStringLiteral("TIROS"))) {
        EXPECT_EQ(p.estilo, 1);
        EXPECT_EQ(p.cor, QColor("#4fc3f7"));
    }
    // One boundary per plot, closed by repeating its first point at the end.
    const auto cabeceira = desenho->polilinhasDaCamada(QStringLiteral("CABECEIRA"));
    ASSERT_EQ(cabeceira.size(), 2u);
    for (const auto& p : cabeceira) {
        EXPECT_EQ(p.estilo, 2);
        EXPECT_EQ(p.pontos.front(), p.pontos.back());
    }
    // One round in each of two plots gives two lines.
    EXPECT_EQ(linhas("LINHAS DE CABECEIRA"), 2);
    // These layers belong to other choices: a base line, the headland outside and planting lines.
    // None is active here, so not even an empty layer may appear.
    for (const char* ausente : {"LINHA-BASE", "LIMITE DE TRABALHO", "LINHAS DE PLANTIO"})
        EXPECT_FALSE(desenho->temCamada(QString::fromUtf8(ausente))) << ausente;
    EXPECT_EQ(host.ultimaMensagem(),
        QStringLiteral("Tiros — %1 tiro(s) na camada TIROS e o limite da cabeceira na camada CABECEIRA. Ctrl+Z "
                       "desfaz.")
            .arg(tirosNaTabela));

    // A second run replaces the layers; one undo takes that run back.
    clicar("tirosGerar");
    EXPECT_EQ(linhas("TIROS"), tirosNaTabela);
    EXPECT_EQ(host.commits(), 2);
    // The first undo must bring back the layers of the first run, not just remove those of the
    // second, so the count stays the same. Only the second undo leaves the drawing without result
    // layers.
    ASSERT_TRUE(host.desfazer());
    EXPECT_EQ(linhas("TIROS"), tirosNaTabela);
    ASSERT_TRUE(host.desfazer());
    EXPECT_FALSE(desenho->temCamada(QStringLiteral("TIROS")));
    EXPECT_FALSE(desenho->temCamada(QStringLiteral("CABECEIRA")));
}

TEST_F(TirosDesenho, PercursoContinuoComMarcas)
{
    duasGlebas();
    ASSERT_NE(abrirPronto(0), nullptr);
    // Set on the open dialog, since abrirPronto has just stored the option as off.
    w<QCheckBox>(dlg, "tirosContinuo")->setChecked(true);
    clicar("tirosGerar");
    // Each plot becomes one route, so two polylines stand for the 40 passes that the message below
    // still reports (100 / 10 + 300 / 10).
    EXPECT_EQ(linhas("TIROS"), 2);
    EXPECT_FALSE(desenho->temCamada(QStringLiteral("CABECEIRA")));
    const auto textos = desenho->textosDaCamada(QStringLiteral("TIROS"));
    // A start and an end mark for each of the two routes, in that order within a plot.
    ASSERT_EQ(textos.size(), 4u);
    EXPECT_EQ(textos[0].texto, QStringLiteral("INÍCIO"));
    EXPECT_EQ(textos[0].cor, QColor("#66ff66"));
    EXPECT_EQ(textos[1].texto, QStringLiteral("FIM"));
    EXPECT_EQ(textos[1].cor, QColor("#ff6b6b"));
    EXPECT_DOUBLE_EQ(textos[0].altura, 9.0);
    EXPECT_EQ(textos[0].alinhamentoH, 1);
    EXPECT_EQ(textos[0].alinhamentoV, 1);
    EXPECT_EQ(textos[0].posicao, desenho->polilinhasDaCamada(QStringLiteral("TIROS"))[0].pontos.front());
    EXPECT_EQ(host.ultimaMensagem(),
        QStringLiteral("Tiros — 40 tiro(s) na camada TIROS como uma linha contínua (percurso da plantadora, do "
                       "INÍCIO ao FIM). Ctrl+Z desfaz."));
}

TEST_F(TirosDesenho, PlantioLimiteDeTrabalhoERecusas)
{
    duasGlebas();
    ASSERT_NE(abrirPronto(0), nullptr);
    // Planting only: no passes layer, the planting message first, 0 passes reported.
    radio("linPlantio")->setChecked(true);
    spin("tirosPlantioQtd")->setValue(2);
    clicar("tirosGerar");
    EXPECT_FALSE(desenho->temCamada(QStringLiteral("TIROS")));
    // Two planting lines for each of the 40 passes: 20 in the 200 × 100 m plot and 60 in the 100 ×
    // 300 m plot.
    EXPECT_EQ(linhas("LINHAS DE PLANTIO"), 80);
    EXPECT_EQ(desenho->corDaCamada(QStringLiteral("LINHAS DE PLANTIO")), QColor("#e57373"));
    const QStringList m = host.mensagens();
    ASSERT_GE(m.size(), 2);
    EXPECT_EQ(m[m.size() - 2], QStringLiteral("Tiros — 80 linha(s) de plantio na camada LINHAS DE PLANTIO"));
    EXPECT_EQ(m.last(), QStringLiteral("Tiros — 0 tiro(s) na camada TIROS. Ctrl+Z desfaz."));

    // Guides only: no planting lines even though the plans carry none anyway.
    radio("linGuias")->setChecked(true);
    // Headland outside: every plot planned inside its working boundary, drawn dashed in yellow.
    radio("tirosCabFora")->setChecked(true);
    spin("tirosVoltas")->setValue(2);
    clicar("tirosGerar");
    // The earlier run left this layer in the drawing, so the new run has to remove it although it
    // draws no planting lines itself.
    EXPECT_FALSE(desenho->temCamada(QStringLiteral("LINHAS DE PLANTIO")));
    // With the headland outside, the limit goes to LIMITE DE TRABALHO, one per plot, and CABECEIRA
    // stays absent while the rounds are still drawn.
    EXPECT_FALSE(desenho->temCamada(QStringLiteral("CABECEIRA")));
    EXPECT_TRUE(desenho->temCamada(QStringLiteral("LINHAS DE CABECEIRA")));
    const auto limite = desenho->polilinhasDaCamada(QStringLiteral("LIMITE DE TRABALHO"));
    ASSERT_EQ(limite.size(), 2u);
    EXPECT_EQ(limite[0].estilo, 2);
    EXPECT_EQ(limite[0].cor, QColor("#fdd835"));
    EXPECT_TRUE(host.ultimaMensagem().endsWith(QStringLiteral("tiro(s) na camada TIROS. Ctrl+Z desfaz.")));

    // Width 0: only the message; nothing stored, drawn or committed.
    const int commits = host.commits();
    // A marker value put in the settings behind the open dialog. If the refused run stored its
    // controls, the 77 would be overwritten by 0; reading it back at the end shows that the width
    // is checked before anything is saved.
    ajuste("VINDRA/tirosLargura", 77.0);
    dspin("tirosLargura")->setValue(0);
    clicar("tirosGerar");
    EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Tiros — informe a largura de trabalho"));
    EXPECT_EQ(host.commits(), commits);
    EXPECT_EQ(lido("VINDRA/tirosLargura").toDouble(), 77.0);
}

TEST_F(TirosDesenho, ContornosNovosRecalculamAntesDeDesenhar)
{
    duasGlebas();
    ASSERT_NE(abrirPronto(0), nullptr);
    ASSERT_EQ(tabela()->rowCount(), 2);
    // A plot drawn while the dialog is open.
    desenho->adicionarPolilinha(retangulo(kX0, kY0 + 500, 100, 100), kTalhoes);
    clicar("tirosGerar");
    EXPECT_EQ(tabela()->rowCount(), 3);
    // The 40 passes of the two first plots plus 100 / 10 = 10 for the new one. The table had two
    // rows until the click, so the drawing step itself has to notice the new outline.
    EXPECT_EQ(linhas("TIROS"), 50);
}

TEST_F(TirosDesenho, TabelaNoDesenho)
{
    duasGlebas();
    ASSERT_NE(abrirPronto(0), nullptr);
    w<QLineEdit>(dlg, "tirosImplemento")->setText(QStringLiteral("Plantadeira"));
    dspin("tirosLargura")->setValue(10);
    // Placing the table closes the dialog, which is then deleted; the guarded pointer can be
    // tested afterwards, while dlg would be stale.
    const QPointer<QDialog> janela = dlg;
    clicar("tirosTabelaDesenho");
    // Deletion on close is deferred to the event loop, so it has to be run before the pointer
    // turns null.
    Ferramentas::processarExclusoes();
    EXPECT_TRUE(janela.isNull());
    ASSERT_TRUE(desenho->temTabelaPendente());
    const HostSim::Tabela& t = desenho->tabelasPendentes()[0];
    EXPECT_EQ(t.titulo, QStringLiteral("TIROS — PLANTADEIRA (10,0 m)"));
    EXPECT_EQ(t.cabecalhos,
        QStringList({"TALHÃO", "ÁREA (ha)", "RUMO", "TIROS", "TIRO MÉDIO (m)", "MANOBRAS", "HORAS"}));
    ASSERT_EQ(t.linhas.size(), 3u);
    // 2 + 3 ha and 10 + 30 passes. Turns are counted inside each plot, 9 + 29 = 38, not 39 as one
    // run of 40 passes would give. No speed is set, so the hours are 0; heading and mean length
    // have no total and stay blank.
    EXPECT_EQ(t.linhas.back(), QStringList({"TOTAL", "5,0000", "", "40", "", "38", "0,00"}));
    // Passes over 500 m × 290 m: 500 / 150 to the nearest half.
    EXPECT_DOUBLE_EQ(t.alturaTexto, 3.5);
    EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Tiros — clique no desenho para posicionar a tabela"));
    // Placing the table takes it off the pending list, so the second run below finds its own table
    // at index 0. The reference t is not to be used after this.
    EXPECT_TRUE(desenho->posicionarTabela({kX0 - 500, kY0 + 300}));

    // With fuel use the litres column joins every row.
    ajuste("VINDRA/tirosConsumo", 20.0);
    ajuste("VINDRA/tirosVelocidade", 6.0);
    ASSERT_NE(abrirPronto(0), nullptr);
    clicar("tirosTabelaDesenho");
    ASSERT_TRUE(desenho->temTabelaPendente());
    const HostSim::Tabela& t2 = desenho->tabelasPendentes()[0];
    EXPECT_EQ(t2.cabecalhos.size(), 8);
    EXPECT_EQ(t2.cabecalhos.last(), QStringLiteral("COMBUSTÍVEL (L)"));
    for (const QStringList& l : t2.linhas)
        EXPECT_EQ(l.size(), 8);
    EXPECT_TRUE(desenho->posicionarTabela({kX0 - 500, kY0 + 300}));
}

// The plans are made on several cores: what is drawn is, pass for pass, what the engine gives for each plot
// on its own, in the best direction, at a fixed angle and along the automatic base lines of the gradient.
TEST_F(TirosDesenho, PlanosDeMuitosTalhoesIguaisAosDoMotor)
{
    // A fixed seed, so every run of the test draws the same outlines.
    std::mt19937 gerador(5);
    std::normal_distribution<double> ruido(0.0, 0.02);
    std::vector<std::vector<QPointF>> aneis;
    for (int k = 0; k < 12; ++k) {
        // Twelve plots in four columns and three rows, 500 m apart. The radius stays within about
        // 185 m, so neighbours do not touch: k = 5 is centred 800 m east and 800 m north of the
        // base corner.
        const QPointF c(kX0 + 300 + (k % 4) * 500, kY0 + 300 + (k / 4) * 500);
        std::vector<QPointF> anel;
        for (int v = 0; v < 400; ++v) {
            // A wavy outline of 400 vertices, flattened in y. The k in the sine turns the lobes
            // from plot to plot, so the plots differ in shape and a plan assigned to the wrong
            // plot would show.
            const double t = 2 * M_PI * v / 400;
            const double r = 150 + 25 * std::sin(3 * t + k) + 10 * std::cos(5 * t);
            anel.emplace_back(c.x() + r * std::cos(t) + ruido(gerador), c.y() + 0.8 * r * std::sin(t) + ruido(gerador));
        }
        // Repeating the first vertex closes the outline; the same closed ring goes to the drawing
        // and to the engine, so both plan from equal input.
        anel.push_back(anel.front());
        desenho->adicionarPolilinha(anel, kTalhoes);
        aneis.push_back(anel);
    }
    // 23 × 17 points at 100 m cover 2200 × 1600 m, which encloses all twelve plots.
    for (int i = 0; i <= 22; ++i)
        for (int j = 0; j <= 16; ++j) {
            KorvPonto p;
            p.posicao = QPointF(kX0 + 100.0 * i, kY0 + 100.0 * j);
            // The ground rises 3 % to both sides of x = 1100 m and 1 % northwards, with a 2 m
            // ripple. Plots on either side of the valley therefore slope differently and need
            // different base lines.
            p.cota = 500 + 0.03 * std::abs(100.0 * i - 1100) + 0.01 * 100 * j + 2 * std::sin(i / 1.7);
            p.camada = QStringLiteral("PONTOS");
            desenho->adicionarPonto(p);
        }
    using Segmentos = std::vector<std::vector<QPointF>>;
    // Sorts the passes by their points, x first and then y, so that the order in which plots were
    // drawn does not matter. The points inside a pass keep their order, so a pass drawn in the
    // opposite direction still counts as a difference.
    auto ordenados = [](Segmentos v) {
        std::sort(v.begin(), v.end(), [](const std::vector<QPointF>& a, const std::vector<QPointF>& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                [](const QPointF& p, const QPointF& q) { return p.x() != q.x() ? p.x() < q.x() : p.y() < q.y(); });
        });
        return v;
    };
    // Built once, with the tool's own function, so the expected gradient plans rest on the same
    // terrain as the drawn ones.
    const Terreno::Mdt mdt = FerramentaTiros::mdtDoDesenho(desenho, false);
    struct Caso {
        int modo;
        double angulo;
    };
    // Mode 0 is the best direction, 1 the fixed angle, here 30 degrees, and 2 the gradient.
    for (const Caso k : {Caso {0, 0}, Caso {1, 30}, Caso {2, 0}}) {
        SCOPED_TRACE(k.modo);
        ajuste("VINDRA/tirosModo", k.modo);
        ajuste("VINDRA/tirosAngulo", k.angulo);
        ajuste("VINDRA/tirosContinuo", false);
        ASSERT_NE(abrirCom(12, 2), nullptr);
        clicar("tirosGerar");
        Segmentos desenhados;
        for (const auto& p : desenho->polilinhasDaCamada(QStringLiteral("TIROS")))
            desenhados.push_back(p.pontos);
        Tiros::Parametros p;
        p.largura = 12;
        p.voltas = 2;
        p.melhor = k.modo == 0;
        p.angulo = k.angulo;
        Segmentos esperados;
        // The names made here must match those of the table, because the pass counts are looked up
        // by name below.
        for (const Talhoes::Talhao& talhao : Talhoes::montar(aneis, {})) {
            const std::vector<QPointF>& anel = talhao.anel;
            Segmentos t;
            if (k.modo == 2) {
                const std::vector<QPointF> base = Desnivel::linhaBaseAutomatica(mdt, anel);
                ASSERT_GE(base.size(), 2u);
                // The gradient has its own route through the engine: the plot is first shrunk by
                // two rounds of 12 m, which is the 24, and the passes are then laid along the base
                // line.
                t = Desnivel::passadasParalelas(Tiros::areaInterna(anel, 24), base, 12, 6);
            } else {
                t = Tiros::calcular(anel, p).tiros;
            }
            // Checked per plot as well, so a mismatch names the plot; the comparison of all passes
            // below would not.
            EXPECT_EQ(celula(linhaDe(talhao.nome), 3), QString::number(t.size())) << talhao.nome.toStdString();
            esperados.insert(esperados.end(), t.begin(), t.end());
        }
        // Two empty lists would compare equal, so an engine that yields nothing must fail here.
        ASSERT_FALSE(esperados.empty());
        EXPECT_TRUE(ordenados(desenhados) == ordenados(esperados))
            << desenhados.size() << " desenhados, " << esperados.size() << " do motor";
        // Deleted at once instead of closed, so nothing of this dialog is left when the next mode
        // opens its own. The drawn layer stays and is replaced by the next run.
        delete dlg;
        dlg = nullptr;
    }
}

} // namespace
