// Plantable area, planting rows straight and on contour, spacing text, inputs and the planting-plan
// workbook (read back by python's zipfile and openpyxl).
#include "passes/Plantio.h"
#include "passes/Tiros.h"

#include "PassesApoio.h"
#include "common/PlanilhaOraculo.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace PassesApoio;

namespace {

// Builds the terrain model the contour-row tests rest on: a grid of points 20 m apart, 500 m high
// at y0 and rising g metres per metre northwards, level along x. With side 200 that is 11 x 11
// points, and level lines run east-west.
Terreno::Mdt rampa(double x0, double y0, double lado, double g)
{
    std::vector<Terreno::Ponto3> pts;
    // The 1e-9 margin keeps the last column and row on the far edge; losing them would leave a
    // strip of the field with no terrain under it.
    for (double x = 0; x <= lado + 1e-9; x += 20)
        for (double y = 0; y <= lado + 1e-9; y += 20)
            pts.push_back({x0 + x, y0 + y, 500 + g * y});
    return Terreno::gerarMdt(pts, Terreno::OpcoesMdt());
}

} // namespace

TEST(Plantio, AreaPlantavel)
{
    const Anel t = retangulo(600000, 7400000, 100, 100);
    // Neither obstacle may change the field: the first has two points and encloses nothing, the
    // second lies far away near the origin. One subpath of 10000 m² must remain.
    const QPainterPath semObst = Plantio::areaPlantavel(t, {{{1, 1}, {2, 2}}, retangulo(0, 0, 10, 10)});
    EXPECT_EQ(semObst.toSubpathPolygons().size(), 1);
    EXPECT_EQ(semObst.fillRule(), Qt::OddEvenFill);
    EXPECT_NEAR(Tiros::area(semObst), 10000, 1e-6);
    // Partly outside, and two overlapping obstacles removed once.
    const QPainterPath r = Plantio::areaPlantavel(
        t, {retangulo(600090, 7400000, 20, 10), retangulo(600020, 7400020, 20, 20), retangulo(600030, 7400030, 20, 20)});
    // The first obstacle is 20 x 10 m but half of it lies east of the field, so it takes 100 m².
    // The other two cover 400 m² each and share 10 x 10 m, so together they take 400 + 400 - 100 =
    // 700.
    EXPECT_NEAR(Tiros::area(r), 10000 - 100 - 700, 1e-3);
    // An obstacle that covers the whole field leaves an empty path, and so does an empty ring.
    EXPECT_TRUE(Plantio::areaPlantavel(t, {retangulo(599990, 7399990, 200, 200)}).isEmpty());
    EXPECT_TRUE(Plantio::areaPlantavel({}, {}).isEmpty());
}

TEST(Plantio, LinhasRetasEEmNivel)
{
    const QPainterPath a = caminho(retangulo(600000, 7400000, 100, 40));
    double usada = -1;
    const auto l = Plantio::linhasParalelas(a, 10, false, 0, &usada);
    EXPECT_EQ(usada, 0);
    // Four rows 10 m apart fill the 40 m height, so they run along the 100 m side. Rows across it
    // would also add up to 400 m, which is why the count is checked as well as the length.
    EXPECT_EQ(l.size(), 4u);
    // The rows of this call are dropped; it is made for the value written to usada, which differs
    // from the 0 passed in once the third argument is true. The length below still belongs to the
    // first call.
    Plantio::linhasParalelas(a, 10, true, 0, &usada);
    EXPECT_EQ(usada, 2);
    EXPECT_NEAR(Plantio::comprimento(l), 400, 1e-9);
    EXPECT_EQ(Plantio::comprimento({}), 0);

    const Anel anel = retangulo(600000, 7400000, 200, 200);
    const Terreno::Mdt m = rampa(600000, 7400000, 200, 0.05);
    // 5 % slope, rows 3 m apart: level lines 0.15 m apart in height, i.e. 3 m apart on the ground.
    const auto nivel = Plantio::linhasEmNivel(m, anel, caminho(anel), 3);
    // A 200 m climb at 3 m per row gives about 66 rows. The assertion stops the test here if there
    // are too few, since nivel[0] and nivel[1] are read next.
    ASSERT_GT(nivel.size(), 50u);
    EXPECT_NEAR(std::abs(nivel[1].front().y() - nivel[0].front().y()), 3, 0.01);
    // At a slope of 0.4 % rows 3 m apart would differ by just 0.012 m in height, and the result
    // must be empty rather than a set of unreliable level lines.
    EXPECT_TRUE(Plantio::linhasEmNivel(rampa(600000, 7400000, 200, 0.004), anel, caminho(anel), 3).empty());
    // The ring lies far from the terrain model, so there is no height to follow and no row comes
    // back.
    EXPECT_TRUE(Plantio::linhasEmNivel(m, retangulo(0, 0, 50, 50), caminho(anel), 3).empty());
    // A line that leaves the area and comes back gives two rows.
    const QPainterPath u = caminho({{600000, 7400000}, {600200, 7400000}, {600200, 7400200}, {600120, 7400200},
                                    {600120, 7400100}, {600080, 7400100}, {600080, 7400200}, {600000, 7400200},
                                    {600000, 7400000}});
    const auto partidas = Plantio::linhasEmNivel(m, anel, u, 3);
    // The notch is 40 m wide and covers the upper 100 m of the field. About 33 level lines cross
    // it and split in two, so the count must rise by well over 20.
    EXPECT_GT(partidas.size(), nivel.size() + 20);
}

TEST(Plantio, Espacamento)
{
    // Accepted forms: x, X, × or * between the numbers, comma or point decimals, an optional metre
    // unit and text around the pair. When two pairs appear, the first one wins.
    for (const char* t : {"3 x 0,5", "3x0.5m", "3 m × 0,5 m", "3,0*0,50", "3 X 0,5", "espaço 3 x 0,5 ou 2 x 1"}) {
        double a = 0, b = 0;
        EXPECT_TRUE(Plantio::lerEspacamento(QString::fromUtf8(t), &a, &b)) << t;
        EXPECT_EQ(a, 3) << t;
        EXPECT_EQ(b, 0.5) << t;
    }
    // A zero distance, a dash as separator and an empty text are refused. The outputs start at -1
    // to prove that a failed read leaves them untouched.
    for (const char* t : {"3 x 0", "3 - 0,5", ""}) {
        double a = -1, b = -1;
        EXPECT_FALSE(Plantio::lerEspacamento(QString::fromUtf8(t), &a, &b)) << t;
        EXPECT_EQ(a, -1);
        EXPECT_EQ(b, -1);
    }
    EXPECT_EQ(Plantio::formatarEspacamento(3, 0.5), QStringLiteral("3 x 0,5 m"));
    EXPECT_EQ(Plantio::formatarEspacamento(2.8, 0.45), QStringLiteral("2,8 x 0,45 m"));
    // Rounding to two decimals comes before trailing zeros are dropped: 1.999 becomes 2.00 and is
    // shown as 2, while 0.45 keeps both digits.
    EXPECT_EQ(Plantio::formatarEspacamento(3.0000001, 0.5), QStringLiteral("3 x 0,5 m"));
    EXPECT_EQ(Plantio::formatarEspacamento(1.999, 1), QStringLiteral("2 x 1 m"));
}

TEST(Plantio, Insumos)
{
    const auto p = Plantio::insumosPadrao();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1].nome, QStringLiteral("Formicida (isca)"));
    EXPECT_EQ(p[2].base, 1);
    struct Caso {
        const char* unidade;
        int base;
        double dose, total;
        const char* unidadeTotal;
    };
    // Base 0 multiplies the dose by the number of holes, base 1 by the hectares. Grams and
    // millilitres are then divided by 1000 to give kg and L, as in 500 ml x 1000 holes = 500 L.
    // Case and outer spaces in the unit are ignored, and a unit such as sacos passes through
    // unchanged.
    const Caso casos[] = {
        {"g", 0, 200, 200, "kg"},      // 200 g per hole, 1000 holes
        {"L", 1, 2, 20, "L"},          // 2 L per ha on 10 ha
        {" ML ", 0, 500, 500, "L"},    // ml per hole: litres
        {"g", 1, 300, 3, "kg"},        // per hectare in grams: kilograms too
        {"Unidades", 0, 1, 1000, "unid."},
        {"sacos", 1, 2, 20, "sacos"},
    };
    for (const Caso& c : casos) {
        const Plantio::Insumo i{QStringLiteral("x"), c.dose, QString::fromUtf8(c.unidade), c.base};
        EXPECT_NEAR(Plantio::totalDoInsumo(i, 1000, 10), c.total, 1e-9) << c.unidade;
        EXPECT_EQ(Plantio::unidadeDoTotal(i), QString::fromUtf8(c.unidadeTotal)) << c.unidade;
    }
}

TEST(Plantio, EspacamentoMinusculoVoltaLogoComAviso)
{
    const QPainterPath a = caminho(ruidoso(5, 2000, 600000, 7400000, 600));
    QString aviso;
    QElapsedTimer t;
    t.start();
    // The outline is roughly 960 m high, so 0.01 m spacing would mean some 96,000 rows in a single
    // direction. The call has to give up before building them, hence the time limit, and report
    // the reason through aviso. The null argument shows that the used value need not be requested.
    EXPECT_TRUE(Plantio::linhasParalelas(a, 0.01, true, 0, nullptr, &aviso).empty());
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(aviso, QStringLiteral("espaçamento pequeno demais"));
}

class PlantioXlsx : public PlanilhaOraculo {};

TEST_F(PlantioXlsx, PlanoLidoPeloOpenpyxl)
{
    // This row gathers the awkward values: XML special characters, spaces at both ends, a control
    // character, counts with fractions and a NaN total. The second row has one total for three
    // inputs, so missing cells are covered too.
    Plantio::LinhaPlano a{QStringLiteral("  A&B <1> \"x\"  "), QStringLiteral("Clone\x01 1"), 3, 0.5, 12.3456,
                          12.5, 12.4, 7, 1234.4, {1.5, 2.25, std::nan("")}};
    Plantio::LinhaPlano b{QStringLiteral("T-02"), QStringLiteral("E. grandis"), 2.8, 0.45, 1, 10, 11, 3, 100, {1}};
    const auto insumos = Plantio::insumosPadrao();
    const QString caminho = dir.filePath("plano.xlsx");
    QString erro;
    ASSERT_TRUE(Plantio::escreverXlsx(caminho, {a, b}, insumos, 10, &erro)) << qPrintable(erro);
    const QJsonObject livro = ler(caminho);
    EXPECT_TRUE(livro.value("ruins").isNull());
    const QJsonArray entradas = livro.value("entradas").toArray();
    const char* nomes[] = {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                           "xl/worksheets/sheet1.xml", "xl/styles.xml"};
    ASSERT_EQ(entradas.size(), 6);
    // Names are compared by position, so the order in which the parts enter the zip is fixed by
    // this test as well.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(entradas[i].toArray()[0].toString(), QString(nomes[i]));
    EXPECT_EQ(livro.value("folhas").toArray(), QJsonArray{QStringLiteral("Plano de plantio")});
    EXPECT_EQ(livro.value("larguras").toObject().value("A").toDouble(), 18.0);
    EXPECT_EQ(livro.value("larguras").toObject().value("D").toDouble(), 16.0); // openpyxl keys a range by its first column

    EXPECT_EQ(celula(livro, "F1").value("valor").toString(), QStringLiteral("Mudas (+10,0% replantio)"));
    EXPECT_EQ(celula(livro, "I1").value("valor").toString(), QStringLiteral("Adubo de base (NPK) (kg)"));
    EXPECT_TRUE(celula(livro, "A1").value("negrito").toBool());
    EXPECT_EQ(celula(livro, "A2").value("valor").toString(), QStringLiteral("  A&B <1> \"x\"  "));
    EXPECT_EQ(celula(livro, "B2").value("valor").toString(), QStringLiteral("Clone 1")); // control dropped
    EXPECT_EQ(celula(livro, "C2").value("valor").toString(), QStringLiteral("3 x 0,5 m"));
    EXPECT_EQ(celula(livro, "D2").value("formato").toString(), QStringLiteral("#,##0.0000"));
    // Counts are written as whole numbers: 12.5 becomes 13 and 12.4 becomes 12.
    EXPECT_EQ(celula(livro, "E2").value("valor").toDouble(), 13);
    EXPECT_EQ(celula(livro, "F2").value("valor").toDouble(), 12);
    EXPECT_EQ(celula(livro, "F2").value("formato").toString(), QStringLiteral("#,##0"));
    EXPECT_EQ(celula(livro, "J2").value("formato").toString(), QStringLiteral("#,##0.00"));
    EXPECT_TRUE(celula(livro, "K2").isEmpty()); // not a finite number: no cell
    EXPECT_TRUE(celula(livro, "J3").isEmpty()); // the row has fewer totals than inputs
    EXPECT_EQ(celula(livro, "A4").value("valor").toString(), QStringLiteral("TOTAL"));
    EXPECT_EQ(celula(livro, "E4").value("valor").toDouble(), 23);
    EXPECT_EQ(celula(livro, "F4").value("valor").toDouble(), 23);
    // Totals add the values that exist: 1.5 + 1 in I, 2.25 alone in J. Column K has a NaN and a
    // missing value, so its total gets no cell at all.
    EXPECT_EQ(celula(livro, "I4").value("valor").toDouble(), 2.5);
    EXPECT_EQ(celula(livro, "J4").value("valor").toDouble(), 2.25);
    EXPECT_TRUE(celula(livro, "K4").isEmpty());
}

TEST_F(PlantioXlsx, SemLinhasEMuitosInsumos)
{
    std::vector<Plantio::Insumo> insumos(19, Plantio::Insumo{QStringLiteral("i"), 1, QStringLiteral("kg"), 1});
    const QString caminho = dir.filePath("vazio.xlsx");
    ASSERT_TRUE(Plantio::escreverXlsx(caminho, {}, insumos, 0, nullptr));
    const QJsonObject livro = ler(caminho);
    EXPECT_EQ(celula(livro, "F1").value("valor").toString(), QStringLiteral("Mudas (+0,0% replantio)"));
    EXPECT_EQ(celula(livro, "AA1").value("valor").toString(), QStringLiteral("i (kg)"));
    EXPECT_EQ(celula(livro, "A2").value("valor").toString(), QStringLiteral("TOTAL"));
    EXPECT_EQ(celula(livro, "D2").value("valor").toDouble(), 0);
    EXPECT_EQ(celula(livro, "AA2").value("valor").toDouble(), 0);
    // With no plan rows the total follows the header directly, so the sheet ends at row 2.
    EXPECT_EQ(livro.value("maxLinha").toInt(), 2);
    // Column U holds the thirteenth input, yet no width entry starts there.
    EXPECT_FALSE(livro.value("larguras").toObject().contains("U"));
    QString erro;
    // A folder that does not exist makes the write fail with a message; the earlier call passed a
    // null error pointer, so asking for the message is optional.
    EXPECT_FALSE(Plantio::escreverXlsx(dir.filePath("nao/existe/x.xlsx"), {}, {}, 0, &erro));
    EXPECT_FALSE(erro.isEmpty());
}
