// One machine-elevation run without the host: smoothing, model, rasters, slope, the contour model and
// the report texts.
#include "terrain/MdtMaquina.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Eastings and northings of UTM size, so the run works on coordinates in the hundreds of thousands
// and millions of metres rather than near zero.
const double X0 = 600000.0, Y0 = 7400000.0;

// A plane rising 5 % to the east, with the saw-tooth of passes 10 m apart.
std::vector<Terreno::Ponto3> passadas(int n = 60)
{
    // Each pass i is a north-south line of points 2 m apart, 0.5 m higher than the one before it.
    // Odd passes sit 0.05 m high and even ones 0.05 m low, so raw neighbours differ by 0.6 or 0.4
    // m over 10 m, a slope of 6 % or 4 % around the true 5 %.
    std::vector<Terreno::Ponto3> p;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            p.push_back({X0 + 10.0 * i, Y0 + 2.0 * j, 500 + 0.5 * i + (i % 2 ? 0.05 : -0.05)});
    return p;
}

TEST(MdtMaquinaGeracao, RastersEDeclividadeComoOsPassosSeparados)
{
    MdtMaquina::OpcoesGeracao op;
    // The radius must exceed the 10 m between passes for the teeth to cancel. At 12 m an inner
    // point averages 13 points of its own pass and 7 of each neighbour, 13 against 14, which
    // leaves about 0.05 / 27 = 0.002 m of tooth.
    op.raio = 12;
    op.pixel = 2;
    op.declividade = true;
    const MdtMaquina::Geracao g = MdtMaquina::gerar(passadas(), op);
    const auto suaves = MdtMaquina::suavizar(passadas(), 12);
    ASSERT_EQ(g.pontos.size(), suaves.size());
    EXPECT_EQ(g.pontos.back().z, suaves.back().z);
    Terreno::OpcoesMdt om;
    // The options above set no side limit, so this equality also ties what gerar uses by default
    // to the result of a 50 m limit.
    om.ladoMaximo = 50;
    EXPECT_EQ(g.mdt.triangulos, Terreno::gerarMdt(suaves, om).triangulos);
    const MdtMaquina::Grade a = MdtMaquina::amostrar(g.mdt, {}, 2);
    EXPECT_EQ(g.altitude.valores, a.valores);
    ASSERT_TRUE(g.declividade);
    // Slope is in percent. The 0.3 margin separates the smoothed plane from the raw one, whose
    // steeper steps reach 6 %.
    EXPECT_NEAR(g.declividade->zMax, 5.0, 0.3);
    EXPECT_EQ(MdtMaquina::modeloDasCurvas(g, op).triangulos, g.mdt.triangulos);

    // Inside a plot: the contours come from a model clipped to it; no slope when not asked.
    op.talhoes = {{QPointF(X0 + 100, Y0 + 20), QPointF(X0 + 300, Y0 + 20), QPointF(X0 + 300, Y0 + 80),
                   QPointF(X0 + 100, Y0 + 80), QPointF(X0 + 100, Y0 + 20)}};
    op.declividade = false;
    // The radius stays at 12, so the raw last height checked below shows that this switch alone
    // turns smoothing off.
    op.suavizar = false;
    const MdtMaquina::Geracao t = MdtMaquina::gerar(passadas(), op);
    EXPECT_FALSE(t.declividade);
    EXPECT_EQ(t.pontos.back().z, passadas().back().z);
    // The plot covers 200 by 60 m of a model of 590 by 118 m, about 17 % of its area, hence the
    // bound of a quarter.
    EXPECT_LT(MdtMaquina::modeloDasCurvas(t, op).triangulos.size(), t.mdt.triangulos.size() / 4);
    // The grid is framed by the plot, 200 m / 2 m = 100 columns; the whole model would need 295.
    EXPECT_EQ(t.altitude.colunas, 100);
}

TEST(MdtMaquinaGeracao, TextosDoSistemaEDoRelato)
{
    // Zero and negative zones count as not chosen yet and promise a question, while a positive
    // zone outside 17 to 25 is announced as refused. Both kinds are not accepted; only the text
    // tells them apart.
    const struct {
        int fuso;
        bool aceito;
        const char* texto;
    } casos[] = {
        {0, false, "Float32 · 1 banda · SIRGAS 2000 / UTM (o fuso do desenho será pedido ao gerar) · sem dado = -9999"},
        {-3, false, "Float32 · 1 banda · SIRGAS 2000 / UTM (o fuso do desenho será pedido ao gerar) · sem dado = -9999"},
        {17, true, "Float32 · 1 banda · SIRGAS 2000 / UTM 17S · sem dado = -9999"},
        {25, true, "Float32 · 1 banda · SIRGAS 2000 / UTM 25S · sem dado = -9999"},
        {16, false, "Float32 · 1 banda · o fuso 16 do desenho não é um fuso UTM sul do SIRGAS 2000 (de 17 a 25): "
                    "o GeoTIFF será recusado · sem dado = -9999"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(MdtMaquina::fusoAceito(c.fuso), c.aceito) << c.fuso;
        EXPECT_EQ(MdtMaquina::textoSistema(c.fuso), QString::fromUtf8(c.texto));
    }

    // Filled by hand, so the texts depend on no model. Of 4 × 2 = 8 cells 6 hold data, hence 25,0%
    // without; 6 × 1.5² = 13.5 m² is 0.00135 ha, which prints as 0,00.
    MdtMaquina::Geracao g;
    g.altitude.colunas = 4;
    g.altitude.linhas = 2;
    g.altitude.pixel = 1.5;
    g.altitude.nComDado = 6;
    g.altitude.zMin = 1234.5;
    g.altitude.zMax = 1240.25;
    MdtMaquina::Relato r;
    r.retangulo = true;
    r.curvas = 3;
    // The ampersand shows which text is HTML: resumo must escape it, mensagem must leave it as it
    // is.
    r.gravados = {QStringLiteral("/d/a&b.tif")};
    r.camadas = {QStringLiteral("MDT - ALTITUDE"), QStringLiteral("MDT - LEGENDA")};
    EXPECT_EQ(MdtMaquina::resumo(g, r),
              QStringLiteral("<b>MDT:</b> 4 × 2 pixels de 1,5 m · <b>0,00 ha</b> com dado · cotas 1.234,50 a "
                             "1.240,25 m · 25,0% sem dado · 3 curvas<br>Gravado: /d/a&amp;b.tif"));
    EXPECT_EQ(MdtMaquina::mensagem(g, r),
              QStringLiteral("MDT das Cotas da Máquina — 4 × 2 pixels (1,5 m), cotas 1.234,50 a 1.240,25 m; "
                             "GeoTIFF: /d/a&b.tif; camadas: MDT - ALTITUDE, MDT - LEGENDA"));
    // With an empty report the file and layer parts vanish together with their separators.
    EXPECT_EQ(MdtMaquina::mensagem(g, MdtMaquina::Relato()),
              QStringLiteral("MDT das Cotas da Máquina — 4 × 2 pixels (1,5 m), cotas 1.234,50 a 1.240,25 m"));
}

} // namespace
