// Direction, start-point and base-line picks of the passes dialog, Esc at each prompt, and the
// straight-versus-gradient comparison shown in the dialog.
#include "TirosApoio.h"

#include "host_sim/SimHost.h"
#include "passes_tool/TirosComparacao.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>

#include <cmath>

using namespace TirosApoio;

namespace {

class TirosPicks : public TesteTiros {
public:
    QDialog* abrirPronto()
    {
        ajuste("VINDRA/tirosContinuo", false);
        return abrirCom(10, 0);
    }
    // Passes of the plot drawn on TIROS after "Desenhar".
    std::vector<HostSim::Polilinha> tirosDesenhados()
    {
        clicar("tirosGerar");
        return desenho->polilinhasDaCamada(QStringLiteral("TIROS"));
    }
    // Whether one of the passes lies on the line through p (within 1 cm).
    static bool algumPassaPor(const std::vector<HostSim::Polilinha>& tiros, const QPointF& p)
    {
        for (const auto& t : tiros) {
            const QPointF a = t.pontos.front(), d = t.pontos.back() - a, v = p - a;
            const double l = std::hypot(d.x(), d.y());
            if (l > 0 && std::abs(d.x() * v.y() - d.y() * v.x()) / l < 0.01)
                return true;
        }
        return false;
    }
};

TEST_F(TirosPicks, DoisPontosDaoAnguloEFase)
{
    duasGlebas();
    ASSERT_NE(abrirPronto(), nullptr);
    struct Caso {
        QPointF p1, p2;
        double angulo;
    };
    // 179.97° is the direction of 0° and shows as 0.
    const Caso casos[] = {{{0, 0}, {10, 0}, 0}, {{0, 0}, {0, 10}, 90}, {{10, 0}, {0, 0}, 0},
        {{5, 5}, {5, 5}, 0}, {{100, 0}, {0, 0.05}, 0}};
    for (const Caso& c : casos) {
        clicar("tirosPegar");
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Tiros — clique no 1º ponto da direção dos tiros; Esc cancela"));
        ASSERT_TRUE(desenho->responderPonto(c.p1 + QPointF(kX0, kY0)));
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Tiros — clique no 2º ponto da direção; Esc cancela"));
        ASSERT_TRUE(desenho->responderPonto(c.p2 + QPointF(kX0, kY0)));
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(radio("tirosFixa")->isChecked());
        EXPECT_DOUBLE_EQ(dspin("tirosAngulo")->value(), c.angulo);
    }

    // 37.46° shows as 37.5 and still phases the passes through the first point; 37.4 does not.
    const QPointF p1(kX0 + 53.3, kY0 + 41.7);
    const double a = 37.46 * M_PI / 180;
    clicar("tirosPegar");
    ASSERT_TRUE(desenho->responderPonto(p1));
    ASSERT_TRUE(desenho->responderPonto(p1 + QPointF(50 * std::cos(a), 50 * std::sin(a))));
    EXPECT_DOUBLE_EQ(dspin("tirosAngulo")->value(), 37.5);
    EXPECT_TRUE(algumPassaPor(tirosDesenhados(), p1));
    dspin("tirosAngulo")->setValue(37.4);
    EXPECT_FALSE(algumPassaPor(tirosDesenhados(), p1));
    dspin("tirosAngulo")->setValue(37.5);
    EXPECT_TRUE(algumPassaPor(tirosDesenhados(), p1));

    // Esc at the second point drops the first; the angle stays.
    clicar("tirosPegar");
    ASSERT_TRUE(desenho->responderPonto({kX0, kY0}));
    ASSERT_TRUE(desenho->cancelarPick());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_DOUBLE_EQ(dspin("tirosAngulo")->value(), 37.5);

    // A reference just below 180° phases the passes shown at 0°.
    clicar("tirosPegar");
    ASSERT_TRUE(desenho->responderPonto(p1));
    ASSERT_TRUE(desenho->responderPonto(p1 + QPointF(-80, 0.04)));
    EXPECT_DOUBLE_EQ(dspin("tirosAngulo")->value(), 0);
    EXPECT_TRUE(algumPassaPor(tirosDesenhados(), p1));
}

TEST_F(TirosPicks, LadoDoTalhao)
{
    duasGlebas();
    ASSERT_NE(abrirPronto(), nullptr);
    radio("tirosMelhor")->setChecked(true);
    // Inside T-B, nearest to its west side: passes north-south, the first swath along that side.
    clicar("tirosLadoTalhao");
    ASSERT_TRUE(desenho->responderPonto({kX0 + 403, kY0 + 150}));
    EXPECT_TRUE(radio("tirosFixa")->isChecked());
    EXPECT_DOUBLE_EQ(dspin("tirosAngulo")->value(), 90);
    EXPECT_TRUE(algumPassaPor(tirosDesenhados(), {kX0 + 405, kY0 + 1}));
    EXPECT_EQ(celula(linhaDe("T-B"), 3), QStringLiteral("10"));
    // Esc: nothing changes.
    clicar("tirosLadoTalhao");
    ASSERT_TRUE(desenho->cancelarPick());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_DOUBLE_EQ(dspin("tirosAngulo")->value(), 90);
}

TEST_F(TirosPicks, InicioEAutomatico)
{
    duasGlebas();
    ASSERT_NE(abrirPronto(), nullptr);
    w<QCheckBox>(dlg, "tirosContinuo")->setChecked(true);
    clicar("tirosInicioPegar");
    ASSERT_TRUE(desenho->cancelarPick());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(rotulo("tirosInicioInfo"), QStringLiteral("Início: automático"));

    clicar("tirosInicioPegar");
    const QPointF ne(kX0 + 199, kY0 + 99);
    ASSERT_TRUE(desenho->responderPonto(ne));
    EXPECT_EQ(rotulo("tirosInicioInfo"), QStringLiteral("Início: ponto escolhido"));
    EXPECT_TRUE(w<QPushButton>(dlg, "tirosInicioAuto")->isEnabled());
    clicar("tirosGerar");
    // The route of T-A leaves from the pass end nearest the click.
    bool achou = false;
    for (const auto& p : desenho->polilinhasDaCamada(QStringLiteral("TIROS"))) {
        const QPointF d = p.pontos.front() - ne;
        if (std::hypot(d.x(), d.y()) < 15)
            achou = true;
    }
    EXPECT_TRUE(achou);
    clicar("tirosInicioAuto");
    EXPECT_EQ(rotulo("tirosInicioInfo"), QStringLiteral("Início: automático"));
    EXPECT_FALSE(w<QPushButton>(dlg, "tirosInicioAuto")->isEnabled());
}

TEST_F(TirosPicks, LinhaBaseMudaParaDesnivel)
{
    duasGlebas();
    const int base = desenho->adicionarPolilinha({{kX0, kY0 + 50}, {kX0 + 60, kY0 + 50}, {kX0 + 100, kY0 + 80}},
        QStringLiteral("TERRAÇO"));
    ASSERT_NE(abrirPronto(), nullptr);
    ASSERT_TRUE(radio("tirosMelhor")->isChecked());
    clicar("tirosLinhaBase");
    ASSERT_TRUE(desenho->cancelarPick());
    EXPECT_EQ(rotulo("tirosLinhaBaseInfo"), QStringLiteral("automática"));
    contador->zerar();
    clicar("tirosLinhaBase");
    ASSERT_TRUE(desenho->clicarPolilinha(base));
    EXPECT_EQ(rotulo("tirosLinhaBaseInfo"), QStringLiteral("polilinha escolhida (110 m)"));
    EXPECT_TRUE(radio("tirosDesnivel")->isChecked());
    EXPECT_EQ(contador->n(), 2); // the mode change: one button unchecked, one checked
    EXPECT_FALSE(rotulo("tirosResumo").contains(QStringLiteral("sem linha-base")));
    EXPECT_EQ(celula(0, 2), QStringLiteral("curvas"));
}

TEST_F(TirosPicks, ComparacaoNoDialogo)
{
    duasGlebas();
    ASSERT_NE(abrirPronto(), nullptr);
    auto* rotuloComparacao = w<QLabel>(dlg, "tirosComparacao");
    clicar("tirosComparar");
    EXPECT_TRUE(rotuloComparacao->isVisibleTo(dlg));
    const QString html = rotuloComparacao->text();
    EXPECT_TRUE(html.startsWith(QStringLiteral("<b>Tiro reto × desnível controlado</b><table cellspacing='0' "
                                               "cellpadding='3' border='1' style='border-collapse:collapse'>")));
    // No elevations and no picked base line: no plot has the gradient alternative, no total line.
    EXPECT_EQ(html.count(QStringLiteral("<b>sem linha-base</b>")), 2);
    EXPECT_FALSE(html.contains(QStringLiteral("Total:")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("2 talhão(ões) sem linha-base ficaram fora do total.")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Any field change recomputes and hides the comparison.
    dspin("tirosLargura")->setValue(12);
    EXPECT_FALSE(rotuloComparacao->isVisibleTo(dlg));

    // With a picked base line both plots compare; the total adds both over those plots.
    desenho->adicionarPolilinha({{kX0 - 100, kY0 + 1}, {kX0 + 600, kY0 + 1}}, QStringLiteral("BASE"));
    clicar("tirosLinhaBase");
    ASSERT_TRUE(desenho->clicarPolilinha(desenho->polylineCount() - 1));
    clicar("tirosComparar");
    const QString comBase = rotuloComparacao->text();
    EXPECT_EQ(comBase.count(QStringLiteral("<b>sem linha-base</b>")), 0) << comBase.toStdString();
    EXPECT_TRUE(comBase.contains(QStringLiteral("Total: tiro reto <b>"))) << comBase.toStdString();
}

TEST(TirosComparacaoTotal, PercentagemDosDoisTotais)
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    EXPECT_EQ(FerramentaTiros::totalDaComparacao(br, 40, 30),
        QStringLiteral("Total: tiro reto <b>40</b> manobras · desnível controlado <b>30</b> · <b>25,0% menos "
                       "manobras</b> no desnível controlado."));
    EXPECT_TRUE(FerramentaTiros::totalDaComparacao(br, 40, 50).contains(QStringLiteral("<b>25,0% mais manobras</b>")));
    EXPECT_TRUE(FerramentaTiros::totalDaComparacao(br, 40, 0).isEmpty());
    EXPECT_TRUE(FerramentaTiros::totalDaComparacao(br, 0, 5).isEmpty());
}

} // namespace
