// The passes dialog's recompute in each mode, with the table, the summary and the manoeuvre line for
// known plans: two rectangles, a fixed angle, direction lines, the controlled gradient without
// elevations and with elevations, outlines and fields that change, a width the engine refuses, and plots
// added to the drawing after the last recompute.
#include "TirosApoio.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <ostream>

using namespace TirosApoio;

namespace {

class TirosRecalculo : public TesteTiros {
public:
    // Fixed angle 0 (east-west passes), width 10, no headland.
    QDialog* abrirNoAngulo(double angulo = 0)
    {
        ajuste("VINDRA/tirosModo", 1);
        ajuste("VINDRA/tirosAngulo", angulo);
        return abrirCom(10, 0);
    }
};

TEST_F(TirosRecalculo, AnguloFixoTabelaEResumo)
{
    duasGlebas();
    ASSERT_NE(abrirNoAngulo(), nullptr);
    ASSERT_EQ(tabela()->rowCount(), 2);
    const int a = linhaDe(QStringLiteral("T-A")), b = linhaDe(QStringLiteral("T-B"));
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const QStringList esperadoA {"T-A", "2,0000", "90°", "10", "200", "200 / 200", "9", "0,0000", "0,00", "0,00"};
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(celula(a, c), esperadoA[c]) << c;
    EXPECT_EQ(celula(b, 2), QStringLiteral("90°"));
    EXPECT_EQ(celula(b, 3), QStringLiteral("30"));
    EXPECT_EQ(tabela()->item(a, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_TRUE(rotulo("tirosResumo").startsWith(
        QStringLiteral("<b></b> — 2 talhão(ões), 5,0000 ha: <b>40 tiros</b>, 38 manobras, ")))
        << rotulo("tirosResumo").toStdString();
    EXPECT_TRUE(rotulo("tirosResumo").endsWith(QStringLiteral("<b>0,0 h</b> (0,00 ha/h).")));

    // North-south passes show 0°; a speed and fuel use add time and the fuel part.
    dspin("tirosAngulo")->setValue(90);
    EXPECT_EQ(celula(a, 2), QStringLiteral("0°"));
    EXPECT_EQ(celula(a, 3), QStringLiteral("20"));
    dspin("tirosVelocidade")->setValue(5);
    dspin("tirosConsumo")->setValue(10);
    EXPECT_NE(celula(a, 8), QStringLiteral("0,00"));
    EXPECT_TRUE(rotulo("tirosResumo").contains(QStringLiteral(" · combustível: <b>"))) << rotulo("tirosResumo").toStdString();
}

TEST_F(TirosRecalculo, MelhorRumoDeCadaTalhao)
{
    duasGlebas();
    ASSERT_NE(abrirCom(10, 0), nullptr);
    ASSERT_TRUE(radio("tirosMelhor")->isChecked());
    // Fewest passes: along the long side of each plot.
    const int a = linhaDe(QStringLiteral("T-A")), b = linhaDe(QStringLiteral("T-B"));
    EXPECT_EQ(celula(a, 3), QStringLiteral("10"));
    EXPECT_EQ(celula(b, 3), QStringLiteral("10"));
    const double rumoA = celula(a, 2).chopped(1).toDouble(), rumoB = celula(b, 2).chopped(1).toDouble();
    EXPECT_NEAR(rumoA, 90, 5) << celula(a, 2).toStdString();
    EXPECT_TRUE(rumoB <= 5 || rumoB >= 175) << celula(b, 2).toStdString();
}

TEST_F(TirosRecalculo, SemTalhaoNaCamadaOuSemLargura)
{
    duasGlebas();
    desenho->adicionarPolilinha(retangulo(kX0, kY0 + 1000, 50, 50), QStringLiteral("OUTRA"));
    ASSERT_NE(abrirNoAngulo(), nullptr);
    w<QLineEdit>(dlg, "tirosImplemento")->setText(QStringLiteral("A & B"));
    combo("tirosCamada")->setCurrentText(QStringLiteral("OUTRA"));
    EXPECT_EQ(tabela()->rowCount(), 1);
    dspin("tirosLargura")->setValue(0);
    EXPECT_EQ(tabela()->rowCount(), 0);
    EXPECT_EQ(rotulo("tirosResumo"),
        QStringLiteral("Informe a largura de trabalho (ou escolha um perfil de máquina)."));
    // Back on the plots layer, the implement name is escaped in the summary.
    dspin("tirosLargura")->setValue(10);
    combo("tirosCamada")->setCurrentText(QStringLiteral("TALHÕES"));
    EXPECT_TRUE(rotulo("tirosResumo").startsWith(QStringLiteral("<b>A &amp; B</b> — 2 talhão(ões)")));
}

TEST_F(TirosRecalculo, LinhasDaCamada)
{
    duasGlebas();
    const QString camada = QStringLiteral("GUIAS <JD>");
    // Straight at 30° inside T-A; a line that only touches T-B with a segment whose midpoint is outside.
    desenho->adicionarPolilinha({{kX0 + 50, kY0 + 20}, {kX0 + 50 + 80 * std::cos(M_PI / 6), kY0 + 20 + 80 * std::sin(M_PI / 6)}},
        camada);
    desenho->adicionarPolilinha({{kX0 + 300, kY0 + 150}, {kX0 + 410, kY0 + 150}}, camada);
    ajuste("VINDRA/tirosModo", 3);
    ajuste("VINDRA/tirosCamadaLinhas", camada);
    ASSERT_NE(abrirCom(), nullptr);
    ASSERT_TRUE(radio("tirosPredefinido")->isChecked());
    EXPECT_EQ(celula(linhaDe("T-A"), 2), QStringLiteral("60°"));
    EXPECT_TRUE(rotulo("tirosResumo").contains(QStringLiteral(
        "Sem linha da camada GUIAS &lt;JD&gt; dentro de: T-B — ficou no melhor rumo.</span>")))
        << rotulo("tirosResumo").toStdString();
}

TEST_F(TirosRecalculo, DesnivelSemCotasFicaReto)
{
    duasGlebas();
    desenho->adicionarPolilinha(retangulo(kX0, kY0 + 600, 100, 100), kTalhoes);
    desenho->adicionarTexto(Ferramentas::texto(QStringLiteral("Gleba <1>"), {kX0 + 50, kY0 + 650}, kTalhoes));
    ajuste("VINDRA/tirosModo", 2);
    ajuste("VINDRA/tirosAngulo", 90);
    ASSERT_NE(abrirCom(), nullptr);
    EXPECT_EQ(celula(linhaDe("T-A"), 2), QStringLiteral("0°")); // straight at the angle field
    EXPECT_TRUE(rotulo("tirosResumo").contains(QStringLiteral("Desnível controlado sem linha-base em ")));
    EXPECT_TRUE(rotulo("tirosResumo").contains(QStringLiteral("T-A")));
    EXPECT_TRUE(rotulo("tirosResumo").contains(QStringLiteral("T-B")));
    EXPECT_TRUE(rotulo("tirosResumo").contains(QStringLiteral("Gleba &lt;1&gt;"))) << rotulo("tirosResumo").toStdString();
}

TEST_F(TirosRecalculo, DesnivelSegueCotasEContornosQueMudam)
{
    duasGlebas();
    ajuste("VINDRA/tirosModo", 2);
    ASSERT_NE(abrirCom(), nullptr);
    ASSERT_EQ(celula(linhaDe("T-A"), 2), QStringLiteral("90°")); // no elevations yet: straight at 0°
    // Elevation points rising eastwards arrive: the next recompute makes the model and the base lines.
    for (int i = 0; i <= 24; ++i)
        for (int j = 0; j <= 12; ++j) {
            KorvPonto p;
            p.posicao = QPointF(kX0 - 100 + 50.0 * i, kY0 - 100 + 50.0 * j);
            p.cota = 500 + 2.5 * i;
            p.camada = QStringLiteral("PONTOS");
            desenho->adicionarPonto(p);
        }
    dspin("tirosLargura")->setValue(12);
    EXPECT_EQ(celula(linhaDe("T-A"), 2), QStringLiteral("curvas"));
    EXPECT_FALSE(rotulo("tirosResumo").contains(QStringLiteral("sem linha-base")));
    // A speed changes the hours only; headland rounds shorten the passes.
    const int a = linhaDe("T-A");
    const QString medio = celula(a, 4), horas = celula(a, 8);
    dspin("tirosVelocidade")->setValue(8);
    EXPECT_EQ(celula(a, 4), medio);
    EXPECT_NE(celula(a, 8), horas);
    spin("tirosVoltas")->setValue(2);
    EXPECT_LT(celula(a, 4).toInt(), medio.toInt());
    spin("tirosVoltas")->setValue(0);
    EXPECT_EQ(celula(a, 4), medio);
    // A wider implement lays fewer passes.
    const int tiros = celula(a, 3).toInt();
    dspin("tirosLargura")->setValue(20);
    EXPECT_LT(celula(a, 3).toInt(), tiros);
    dspin("tirosLargura")->setValue(12);
    EXPECT_EQ(celula(a, 3).toInt(), tiros);
    // T-A moves 250 m north: its base line is made again inside the new outline.
    desenho->replacePolyline(0, {retangulo(kX0, kY0 + 250, 200, 100)}, QStringLiteral("GUARDADO"));
    desenho->adicionarTexto(Ferramentas::texto(QStringLiteral("T-A"), {kX0 + 100, kY0 + 300}, kTalhoes));
    dspin("tirosLargura")->setValue(10);
    clicar("tirosGerar");
    int linhas = 0;
    for (int i = 0; i < desenho->polylineCount(); ++i) {
        if (desenho->polylineLayer(i) != QStringLiteral("LINHA-BASE"))
            continue;
        const std::vector<QPointF> pts = desenho->polylinePoints(i);
        const double y = pts[pts.size() / 2].y();
        if (pts[pts.size() / 2].x() < kX0 + 300) {
            ++linhas;
            EXPECT_GT(y, kY0 + 240); // T-A's line, beside its new place
        }
    }
    EXPECT_EQ(linhas, 1);
}

TEST_F(TirosRecalculo, LarguraMinusculaDizQueNaoHaTiros)
{
    duasGlebas();
    ASSERT_NE(abrirNoAngulo(), nullptr);
    dspin("tirosLargura")->setValue(0.01);
    EXPECT_EQ(celula(linhaDe("T-B"), 3), QStringLiteral("0"));
    EXPECT_TRUE(rotulo("tirosResumo").contains(QStringLiteral("Nenhum tiro em ")))
        << rotulo("tirosResumo").toStdString();
}

// A refused plan names its reason; only a spacing too small gets the advice of a wider implement. A ring
// that crosses itself is refused by the plan of the ring and by the working boundary (headland outside).
struct Recusa {
    bool cruzado;
    double largura;
    bool fora;
    const char* esperado;
};

void PrintTo(const Recusa& r, std::ostream* os)
{
    *os << (r.cruzado ? "cruzado" : "retangulos") << (r.fora ? "_fora" : "") << "_largura" << r.largura;
}

class TirosRecusa : public TirosRecalculo, public ::testing::WithParamInterface<Recusa> {};

TEST_P(TirosRecusa, MotivoDoPlanoRecusado)
{
    const Recusa& k = GetParam();
    if (k.cruzado) {
        desenho->adicionarPolilinha(
            {{kX0, kY0}, {kX0 + 200, kY0 + 100}, {kX0 + 200, kY0}, {kX0, kY0 + 100}, {kX0, kY0}}, kTalhoes);
        desenho->adicionarTexto(Ferramentas::texto(QStringLiteral("T-X"), {kX0 + 180, kY0 + 50}, kTalhoes));
    } else {
        duasGlebas();
    }
    ajuste("VINDRA/tirosModo", 1);
    ajuste("VINDRA/tirosCabFora", k.fora);
    ASSERT_NE(abrirCom(10, k.fora ? 1 : 0), nullptr);
    dspin("tirosLargura")->setValue(k.largura);
    const QString resumo = rotulo("tirosResumo");
    EXPECT_TRUE(resumo.contains(QString::fromUtf8(k.esperado))) << resumo.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Casos, TirosRecusa,
    ::testing::Values(Recusa {false, 0.01, false, ": espaçamento pequeno demais — aumente a largura de trabalho.</span>"},
        Recusa {true, 10, false, "Nenhum tiro em T-X: contorno cruza a si mesmo.</span>"},
        Recusa {true, 10, true, "Nenhum tiro em T-X: contorno cruza a si mesmo.</span>"}));

TEST_F(TirosRecalculo, ExplicacaoDaManobraEEspacamento)
{
    duasGlebas();
    ASSERT_NE(abrirCom(12), nullptr);
    struct Caso {
        double raio;
        int voltas;
        int tipo;
        const char* texto;
    };
    const Caso casos[] = {
        {6, 0, 0, "Manobra: <b>U</b> (raio 6,0 m ≤ meia largura 6,0 m)"},
        {0, 0, 0, "Manobra: <b>U</b> (sem raio de giro informado)"},
        {7, 2, 0, "Manobra: <b>bulbo</b> (raio 7,0 m &gt; meia largura 6,0 m; o bulbo cabe na cabeceira de 24 m)"},
        {7, 0, 0, "Manobra: <b>bulbo</b> (raio 7,0 m > meia largura 6,0 m; sem cabeceira, vira fora do talhão (carreador))"},
        {20, 1, 0, "Manobra: <b>pular 3 linhas</b> (o bulbo não cabe na cabeceira de 12 m: pula linhas para a manobra ter 48 m)"},
        {20, 1, 2, "Manobra: <b>bulbo</b>"},
    };
    for (const Caso& c : casos) {
        dspin("tirosRaioGiro")->setValue(c.raio);
        spin("tirosVoltas")->setValue(c.voltas);
        combo("tirosTipoManobra")->setCurrentIndex(c.tipo);
        QString esperado = QString::fromUtf8(c.texto);
        esperado.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        EXPECT_EQ(rotulo("tirosManobraInfo"), esperado);
    }
    radio("linGuiasPlantio")->setChecked(true);
    spin("tirosPlantioQtd")->setValue(4);
    EXPECT_EQ(rotulo("tirosPlantioEsp"), QStringLiteral("= 3,00 m"));
    spin("tirosPlantioQtd")->setValue(1);
    EXPECT_EQ(rotulo("tirosPlantioEsp"), QString());
}

} // namespace
