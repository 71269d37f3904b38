// The class map: extent and cell cap, ownership of overlapping plots, classes and colours, per-plot
// means and areas, a sample on a cell centre, absurd values; the legend picture and liming.
#include "sampling/Amostragem.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Builds a plot from its lower left corner, with y growing upwards. The ring repeats its first
// point to close, and the centre is set by hand to the middle of the rectangle. The other fields
// keep their defaults.
Talhoes::Talhao retangulo(const QString& nome, double x, double y, double w, double h)
{
    Talhoes::Talhao t;
    t.nome = nome;
    t.anel = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
    t.centro = QPointF(x + w / 2, y + h / 2);
    return t;
}

using Pares = std::vector<std::pair<QPointF, double>>;

// No usable sample, no plot, or a cell size of zero or NaN gives a null picture rather than an
// error, so callers test imagem.isNull(). The cell size then stays 0 and the class list is empty.
TEST(MapaFertilidade, SemValoresOuSemTalhoesNaoHaMapa)
{
    const auto t = retangulo("A", 0, 0, 100, 100);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(Amostragem::gerarMapa({t}, {{{10, 10}, nan}}, 10, 3, false).imagem.isNull());
    EXPECT_TRUE(Amostragem::gerarMapa({}, {{{10, 10}, 1}}, 10, 3, false).imagem.isNull());
    EXPECT_TRUE(Amostragem::gerarMapa({t}, {{{10, 10}, 1}}, 0, 3, false).imagem.isNull());
    EXPECT_TRUE(Amostragem::gerarMapa({t}, {{{10, 10}, 1}}, nan, 3, false).imagem.isNull());
    const auto m = Amostragem::gerarMapa({t}, {{{10, 10}, nan}}, 10, 3, false);
    EXPECT_EQ(m.celula, 0.0);
    EXPECT_TRUE(m.classes.empty());
}

// One sample, or several with the same value, leaves no range to divide. The class limits then
// collapse onto that value, and the whole area goes to class 0. The plot of 100 × 50 gives 10 × 5
// cells of 100 m² each, which add up to 5000.
TEST(MapaFertilidade, UmaAmostraEValoresIguais)
{
    const auto t = retangulo("A", 0, 0, 100, 50);
    auto m = Amostragem::gerarMapa({t}, {{{10, 10}, 7.5}}, 10, 4, false);
    ASSERT_FALSE(m.imagem.isNull());
    EXPECT_EQ(m.imagem.size(), QSize(10, 5));
    EXPECT_EQ(m.largura, 100);
    EXPECT_EQ(m.altura, 50);
    EXPECT_DOUBLE_EQ(m.mediaPorTalhao[0], 7.5);
    EXPECT_DOUBLE_EQ(m.areaPorTalhao[0], 5000);
    EXPECT_DOUBLE_EQ(m.classes[0].area, 5000);
    for (const auto& c : m.classes) {
        EXPECT_EQ(c.minimo, 7.5);
        EXPECT_EQ(c.maximo, 7.5);
    }
    // Two samples of equal value must behave like one: the area still lands in the first class.
    m = Amostragem::gerarMapa({t}, {{{10, 10}, 3}, {{90, 40}, 3}}, 10, 4, false);
    EXPECT_DOUBLE_EQ(m.classes[0].area, 5000);
}

// Row 0 of the picture is the top edge of the extent, so y falls as the row number grows: cell (3,
// 3) has its centre at (35, 5), on the sample of value 9. That is the maximum, and it must fall in
// the last class, 8, not one past it.
TEST(MapaFertilidade, AmostraNoCentroDaCelulaDaSeuValor)
{
    const auto t = retangulo("A", 0, 0, 40, 40);
    const Pares p = {{{5, 35}, 1.0}, {{35, 5}, 9.0}, {{25, 25}, 4.0}};
    const auto m = Amostragem::gerarMapa({t}, p, 10, 9, false);
    // The centre of cell (row 0, column 0) is (5, 35): exactly the first sample, value 1 -> class 0.
    EXPECT_EQ(m.imagem.pixel(0, 0), m.classes[0].cor.rgba());
    EXPECT_EQ(m.imagem.pixel(3, 3), m.classes[8].cor.rgba());
    // At a sample the distance is zero and the weight 1/d² would be infinite, so the value of the
    // sample itself is returned, exactly.
    EXPECT_EQ(Amostragem::idw(p, {5, 35}, 2), 1.0);
    // Between samples: the power-2 mean.
    const QPointF q(15, 15);
    // From (15, 15) the squared distances are 500, 500 and 200. The weights add up to 0.009 and
    // the weighted values to 0.002 + 0.018 + 0.02 = 0.04, which gives about 4.44.
    double sw = 0, swv = 0;
    for (const auto& s : p) {
        const double dd = std::pow(s.first.x() - q.x(), 2) + std::pow(s.first.y() - q.y(), 2);
        sw += 1 / dd;
        swv += s.second / dd;
    }
    EXPECT_NEAR(Amostragem::idw(p, q, 2), swv / sw, 1e-12);
    // Without samples there is no weight to divide by, and the answer is NaN.
    EXPECT_TRUE(std::isnan(Amostragem::idw({}, q, 2)));
}

TEST(MapaFertilidade, ClassesMediasEAreas)
{
    // Two plots side by side; west values 0, east 10 at many points near each plot's cells.
    const auto a = retangulo("A", 0, 0, 100, 100);
    const auto b = retangulo("B", 100, 0, 100, 100);
    Pares p;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            // The samples fall exactly on the cell centres, so a cell takes its own sample and
            // nothing leaks in from the other plot. That is what lets the means be 0 and 10 to the
            // last digit.
            p.push_back({{5.0 + 10 * i, 5.0 + 10 * j}, 0.0});
            p.push_back({{105.0 + 10 * i, 5.0 + 10 * j}, 10.0});
        }
    const auto m = Amostragem::gerarMapa({a, b}, p, 10, 5, false);
    ASSERT_EQ(m.classes.size(), 5u);
    EXPECT_EQ(m.minimo, 0);
    EXPECT_EQ(m.maximo, 10);
    // The range 0 to 10 in five classes gives steps of 2, so class 2 runs from 4 to 6.
    EXPECT_DOUBLE_EQ(m.classes[2].minimo, 4);
    EXPECT_DOUBLE_EQ(m.classes[2].maximo, 6);
    EXPECT_DOUBLE_EQ(m.mediaPorTalhao[0], 0);
    EXPECT_DOUBLE_EQ(m.mediaPorTalhao[1], 10);
    EXPECT_DOUBLE_EQ(m.areaPorTalhao[0], 10000);
    EXPECT_DOUBLE_EQ(m.classes[0].area, 10000);
    EXPECT_DOUBLE_EQ(m.classes[4].area, 10000);
    // Five classes: exactly the five stops.
    const char* stops[] = {"#d73027", "#fc8d59", "#fee08b", "#91cf60", "#1a9850"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m.classes[size_t(i)].cor.name(), stops[i]);
    const auto inv = Amostragem::gerarMapa({a, b}, p, 10, 5, true);
    // Inverting reverses the colours only: class 0 is still the lowest range, now in green.
    EXPECT_EQ(inv.classes[0].cor.name(), "#1a9850");
    EXPECT_EQ(inv.classes[4].cor.name(), "#d73027");
    // Class count clamped to 2 … 9.
    EXPECT_EQ(Amostragem::gerarMapa({a}, p, 10, 1, false).classes.size(), 2u);
    EXPECT_EQ(Amostragem::gerarMapa({a}, p, 10, 12, false).classes.size(), 9u);
}

// A cell belongs to one plot, and where plots overlap the one later in the list takes it. The
// inner plot comes first and loses its four cells, so its area is 0 and its mean is NaN, as there
// is nothing to average. Swapping the list would change both results.
TEST(MapaFertilidade, TalhaoDentroDeOutroListadoDepoisNaoTemCelula)
{
    const auto dentro = retangulo("D", 20, 20, 20, 20);
    const auto fora = retangulo("F", 0, 0, 100, 100);
    const auto m = Amostragem::gerarMapa({dentro, fora}, {{{10, 10}, 1}, {{90, 90}, 2}}, 10, 3, false);
    EXPECT_EQ(m.areaPorTalhao[0], 0);
    EXPECT_TRUE(std::isnan(m.mediaPorTalhao[0]));
    EXPECT_DOUBLE_EQ(m.areaPorTalhao[1], 10000);
}

// At 5 m this plot would need 2000 × 2000 = 4 million cells. The cell grows until the area holds 3
// million: the square root of 1e8 / 3e6 is 5.7735. The side is then 1732.05 cells, rounded up to
// 1733, so the product may pass the cap slightly.
TEST(MapaFertilidade, LimiteDeCelulas)
{
    const auto t = retangulo("G", 0, 0, 10000, 10000);
    const auto m = Amostragem::gerarMapa({t}, {{{10, 10}, 1}}, 5, 3, false);
    EXPECT_NEAR(m.celula, 5.7735, 1e-4);
    EXPECT_EQ(m.imagem.size(), QSize(1733, 1733));
    // A sliver extent does not become millions of columns.
    const auto fino = retangulo("S", 0, 0, 1e9, 1e-3);
    // Growing the cell by area alone does not help here: 1e6 m² over 3 million cells gives 0.577
    // m, still more than a billion columns along the length. The cap has to hold for columns times
    // rows as well.
    const auto f = Amostragem::gerarMapa({fino}, {{{10, 0}, 1}}, 0.001, 3, false);
    // The product is taken in 64 bits because two int sizes multiplied could overflow.
    EXPECT_LE(qint64(f.imagem.width()) * f.imagem.height(), 3000001);
}

// The range from -1e308 to 1e308 is wider than a double can hold, so a plain maximum minus minimum
// would give infinity and spoil the class limits. The infinite and NaN values take no part in the
// minimum and maximum.
TEST(MapaFertilidade, ValoresAbsurdosNaoQuebram)
{
    const auto t = retangulo("A", 0, 0, 100, 100);
    const double inf = std::numeric_limits<double>::infinity();
    const Pares p = {{{10, 10}, 1e308}, {{90, 90}, -1e308}, {{50, 50}, inf}, {{40, 40}, std::nan("")},
        {{QPointF(inf, 0)}, 3}};
    const auto m = Amostragem::gerarMapa({t}, p, 10, 5, false);
    ASSERT_FALSE(m.imagem.isNull());
    EXPECT_EQ(m.minimo, -1e308);
    EXPECT_EQ(m.maximo, 1e308);
    EXPECT_TRUE(std::isfinite(m.mediaPorTalhao[0]));
    EXPECT_DOUBLE_EQ(m.areaPorTalhao[0], 10000);
    // The class areas must add up to the plot area, so a cell whose class cannot be worked out
    // would show up here as missing area.
    double soma = 0;
    for (const auto& c : m.classes) {
        EXPECT_TRUE(std::isfinite(c.minimo) && std::isfinite(c.maximo));
        soma += c.area;
    }
    EXPECT_DOUBLE_EQ(soma, 10000);
    EXPECT_GT(m.classes[0].area, 0);
    EXPECT_GT(m.classes[4].area, 0);
}

// The legend is 640 pixels wide and grows by 44 pixels per class: 90 + 5 × 44 = 310. The rows
// start at y = 70 with the highest class on top, so the last row is read at 70 + 176 + 20 = 266.
TEST(MapaFertilidade, Legenda)
{
    const auto t = retangulo("A", 0, 0, 100, 100);
    const auto m = Amostragem::gerarMapa({t}, {{{10, 10}, 1}, {{90, 90}, 2}}, 10, 5, false);
    const QImage l = Amostragem::legenda(m, "pH", 1, {});
    EXPECT_EQ(l.size(), QSize(640, 310));
    EXPECT_EQ(l.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(l.pixel(600, 60)), 235);
    // The swatch of the top row is the highest class.
    EXPECT_EQ(QColor(l.pixel(40, 90)).name(), "#1a9850");
    EXPECT_EQ(QColor(l.pixel(40, 70 + 44 * 4 + 20)).name(), "#d73027");
    // With the class areas at zero there is no total to take shares of, and the picture still
    // comes out at the same size.
    Amostragem::Mapa vazio = m;
    for (auto& c : vazio.classes)
        c.area = 0;
    EXPECT_EQ(Amostragem::legenda(vazio, "x", 0, {"a"}).size(), QSize(640, 310));
}

// The dose is (target - current) × CTC ÷ PRNT, here (70 - 45) × 8 ÷ 80 = 2.5. Soil already above
// the target needs 0, and so does a NaN target. A NaN soil value or a PRNT of 0 gives NaN instead,
// which keeps "unknown" apart from "no lime needed".
TEST(MapaFertilidade, Calagem)
{
    EXPECT_DOUBLE_EQ(Amostragem::necessidadeCalagem(45, 8, 70, 80), 2.5);
    EXPECT_EQ(Amostragem::necessidadeCalagem(75, 8, 70, 80), 0);
    EXPECT_EQ(Amostragem::necessidadeCalagem(45, 8, std::nan(""), 80), 0);
    EXPECT_TRUE(std::isnan(Amostragem::necessidadeCalagem(45, 8, 70, 0)));
    EXPECT_TRUE(std::isnan(Amostragem::necessidadeCalagem(std::nan(""), 8, 70, 80)));
    EXPECT_TRUE(std::isnan(Amostragem::necessidadeCalagem(45, std::nan(""), 70, 80)));
}

} // namespace

// A change in the order of the additions can alter the last bits of a sum, so this test guards
// against rewrites that look equivalent. The expected numbers also depend on the sequence the
// library's uniform_real_distribution draws from this seed.
TEST(MapaFertilidade, MapaIgualCelulaACelulaAoDeUmaVarreduraSo)
{
    // Three overlapping plots at UTM magnitudes and 333 seeded samples (some on cell centres): the
    // picture, the class areas and the per-plot means and areas bit for bit as a single pass over the
    // cells, row by row, gave them.
    std::mt19937 g(23);
    std::uniform_real_distribution<double> pos(0, 1), val(4, 7);
    // The list order decides the overlaps. B takes 200 × 300 m from A and C takes 200 × 200 m, so
    // A keeps 540000 - 60000 - 40000 = 440000 m², while B and C keep their full size.
    const std::vector<Talhoes::Talhao> ts = {retangulo("A", 600000, 7400000, 900, 600),
                                             retangulo("B", 600700, 7400300, 500, 500),
                                             retangulo("C", 600100, 7400100, 200, 200)};
    Pares p;
    // Braced lists are evaluated from left to right, so x, y and value are drawn in that order.
    // Moving the calls into plain function arguments could reorder the draws and change the
    // expected numbers.
    for (int i = 0; i < 333; ++i)
        p.push_back({{600000 + 1200 * pos(g), 7400000 + 800 * pos(g)}, val(g)});
    // This value of 9 lies above the drawn range of 4 to 7 and stretches the classes upwards,
    // which is why the top two end with no area. Its position is outside the three rectangles.
    p.push_back({{600000 + 2.5 * 5, 7400000 + 800 - 2.5 * 5}, 9.0}); // a cell centre
    const auto m = Amostragem::gerarMapa(ts, p, 5, 6, false);
    ASSERT_EQ(m.imagem.size(), QSize(240, 160));
    // The hash takes width × 4 bytes of a row, the pixels alone, so padding at the end of a scan
    // line could not affect it.
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (int j = 0; j < m.imagem.height(); ++j)
        h.addData(QByteArrayView(reinterpret_cast<const char*>(m.imagem.constScanLine(j)), m.imagem.width() * 4));
    EXPECT_EQ(h.result().toHex(), "a3e8962649470bfc002e3c8f3e734db0aa2f095c");
    // The areas are compared with EXPECT_EQ, without tolerance. Their sum, 730000, equals the sum
    // of the three plot areas below.
    const double areas[6] = {30850, 558050, 137050, 4050, 0, 0};
    ASSERT_EQ(m.classes.size(), 6u);
    for (size_t c = 0; c < 6; ++c)
        EXPECT_EQ(m.classes[c].area, areas[c]) << c;
    const double medias[3] = {5.4619131346424936, 5.3761495695658015, 5.6415316220654397};
    const double areasTalhao[3] = {440000, 250000, 40000};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(m.mediaPorTalhao[k], medias[k]) << k;
        EXPECT_EQ(m.areaPorTalhao[k], areasTalhao[k]) << k;
    }
}
