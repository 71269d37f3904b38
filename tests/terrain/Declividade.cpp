// Slope class schemes, slope analysis over plots, its map and legend, and the slope patches.
#include "terrain/Declividade.h"

#include "RasterApoio.h"

#include "spatial/Espacial.h"

#include <gtest/gtest.h>

#include <QPolygonF>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using Declividade::Resultado;
using Declividade::Tema;
using Terreno::Ponto3;

using RasterApoio::plano;

// The first corner is repeated at the end, so the ring is closed.
std::vector<QPointF> quadrado(double x0, double y0, double lado)
{
    return {{x0, y0}, {x0 + lado, y0}, {x0 + lado, y0 + lado}, {x0, y0 + lado}, {x0, y0}};
}

// ---- schemes ------------------------------------------------------------------------------------

TEST(DeclividadeTemas, ListasDeClasses)
{
    struct Esperado {
        const char* nome;
        double limite;
        QRgb cor;
    };
    // The bound is in the scheme's own unit: degrees for Legislacao, percent for the other two.
    // The last class has 1e9 as its bound, which leaves it open at the top.
    struct Caso {
        Tema tema;
        double limiteMaquina;
        std::vector<Esperado> classes;
    };
    // For machines, the name rounds the limit to one decimal and drops a zero decimal, while the
    // bound keeps the given value: 12.34 is shown as 12,3% but still compared as 12.34. The
    // degrees keep their decimal, as in 7,0°.
    const Caso casos[] = {
        {Tema::Relevo, 0,
         {{"Plano (0–3%)", 3, 0x1a9850}, {"Suave ondulado (3–8%)", 8, 0x91cf60},
          {"Ondulado (8–20%)", 20, 0xd9ef8b}, {"Forte ondulado (20–45%)", 45, 0xfee08b},
          {"Montanhoso (45–75%)", 75, 0xfc8d59}, {"Escarpado (> 75%)", 1e9, 0xd73027}}},
        {Tema::Legislacao, 0,
         {{"Até 25°", 25, 0x9ccc65}, {"25° a 45° — uso restrito", 45, 0xffb300},
          {"Acima de 45° — APP", 1e9, 0xe53935}}},
        {Tema::Maquina, 12, {{"Aceita — até 12% (6,8°)", 12, 0x43a047}, {"Acima do limite — mais de 12%", 1e9, 0xe53935}}},
        {Tema::Maquina, 12.5, {{"Aceita — até 12,5% (7,1°)", 12.5, 0x43a047}, {"Acima do limite — mais de 12,5%", 1e9, 0xe53935}}},
        {Tema::Maquina, 15, {{"Aceita — até 15% (8,5°)", 15, 0x43a047}, {"Acima do limite — mais de 15%", 1e9, 0xe53935}}},
        {Tema::Maquina, 12.34, {{"Aceita — até 12,3% (7,0°)", 12.34, 0x43a047}, {"Acima do limite — mais de 12,3%", 1e9, 0xe53935}}},
    };
    for (const Caso& c : casos) {
        const auto cls = Declividade::classes(c.tema, c.limiteMaquina);
        ASSERT_EQ(cls.size(), c.classes.size());
        for (std::size_t i = 0; i < cls.size(); ++i) {
            SCOPED_TRACE(c.classes[i].nome);
            EXPECT_EQ(cls[i].nome, QString::fromUtf8(c.classes[i].nome));
            EXPECT_EQ(cls[i].limiteSuperior, c.classes[i].limite);
            EXPECT_EQ(cls[i].cor, QColor::fromRgb(c.classes[i].cor));
            EXPECT_EQ(cls[i].cor.alpha(), 255);
        }
    }
}

TEST(DeclividadeTemas, ClasseDeUmaDeclividade)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Caso {
        Tema tema;
        double pct, limite;
        int classe;
    };
    // In Relevo a bound belongs to the class above, so 3 gives class 1. Legislacao turns the
    // percentage into degrees first: tan 25° is 0.46631, so 46.63 stays below 25° and 46.64 does
    // not. Maquina includes its limit, with a relative margin between 0.9e-9 and 1.1e-9 so that
    // rounding does not reject a slope equal to it. NaN and values past 1e9 go to the last class.
    const Caso casos[] = {
        {Tema::Relevo, 2.999999, 0, 0},  {Tema::Relevo, 3, 0, 1},     {Tema::Relevo, 75, 0, 5},
        {Tema::Relevo, 5e9, 0, 5},       {Tema::Relevo, nan, 0, 5},   {Tema::Relevo, 0, 0, 0},
        {Tema::Legislacao, 100, 0, 2},   {Tema::Legislacao, 46.63, 0, 0},
        {Tema::Legislacao, 46.64, 0, 1}, {Tema::Legislacao, nan, 0, 2},
        {Tema::Maquina, 12, 12, 0},      {Tema::Maquina, std::nextafter(12.0, 13.0), 12, 0},
        {Tema::Maquina, 12 * (1 + 0.9e-9), 12, 0}, {Tema::Maquina, 12 * (1 + 1.1e-9), 12, 1},
        {Tema::Maquina, nan, 12, 1},     {Tema::Maquina, 0, 12, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << int(c.tema) << " " << c.pct);
        EXPECT_EQ(Declividade::classeDe(c.tema, c.pct, c.limite), c.classe);
    }
}

TEST(DeclividadeTemas, ConversoesEMaquinasPadrao)
{
    EXPECT_NEAR(Declividade::paraGraus(100), 45.0, 1e-12);
    EXPECT_NEAR(Declividade::paraPct(45), 100.0, 1e-12);
    EXPECT_NEAR(Declividade::paraPct(Declividade::paraGraus(37.5)), 37.5, 1e-12);
    EXPECT_EQ(Declividade::paraGraus(0), 0.0);

    const auto m = Declividade::maquinasPadrao();
    const std::pair<const char*, double> esperado[] = {
        {"Colhedora de cana", 12}, {"Colhedora de grãos", 15}, {"Pulverizador autopropelido", 15},
        {"Trator com plantadora / implemento", 20}, {"Harvester (sem guincho)", 35},
        {"Forwarder (sem guincho)", 35}, {"Skidder", 40}, {"Harvester / forwarder com guincho (TAW)", 75},
    };
    // Must stop the test on a mismatch, because the loop indexes the expected table by the size of
    // the returned list.
    ASSERT_EQ(m.size(), std::size(esperado));
    for (std::size_t i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m[i].nome, QString::fromUtf8(esperado[i].first));
        EXPECT_EQ(m[i].limite, esperado[i].second);
    }
}

// ---- analysis -----------------------------------------------------------------------------------

TEST(DeclividadeCalcular, ModeloSemTriangulosDaResultadoSemGrade)
{
    for (Tema tema : {Tema::Relevo, Tema::Legislacao, Tema::Maquina}) {
        const Resultado r = Declividade::calcular(Terreno::Mdt{}, {quadrado(0, 0, 10)}, tema, 0, 12,
                                                  QStringLiteral("Skidder"));
        // The request is copied into the result even without a grid, and the areas still get one
        // zero per class, so code that walks the classes can index them. The map becomes a single
        // transparent pixel instead of a null image.
        EXPECT_EQ(r.tema, tema);
        EXPECT_EQ(r.limite, 12.0);
        EXPECT_EQ(r.maquina, QStringLiteral("Skidder"));
        EXPECT_EQ(r.colunas, 0);
        EXPECT_EQ(r.celula, 0.0);
        EXPECT_TRUE(r.valores.empty());
        EXPECT_EQ(r.areaPorClasse, std::vector<double>(Declividade::classes(tema, 12).size(), 0.0));
        const QImage m = Declividade::mapa(r);
        EXPECT_EQ(m.size(), QSize(1, 1));
        EXPECT_EQ(qAlpha(m.pixel(0, 0)), 0);
    }
    // A flat extent (a filter polygon with all its points on a line) has no grid either.
    const Resultado r = Declividade::calcular(plano(0, 0, 10, 2, 0.1, 0), {{{0, 5}, {10, 5}, {4, 5}}},
                                              Tema::Relevo, 0, 0, {});
    EXPECT_EQ(r.colunas, 0);
    EXPECT_EQ(r.areaPorClasse.size(), 6u);
}

TEST(DeclividadeCalcular, TamanhoDaCelula)
{
    struct Caso {
        double lado, celulaDada;
        double celula;
        int colunas;
    };
    // A given size of 0 asks for an automatic one, and these cases fit the side divided by 250,
    // held between 0.5 and 25: 100 / 250 = 0.4 becomes 0.5 and 20000 / 250 = 80 becomes 25. A
    // given 0.1 would need 10000 by 10000 cells, so it grows by 1.5 five times to 0.759, leaving
    // 1317 by 1317. Counts round up: 1000 / 7 = 142.9 gives 143.
    const Caso casos[] = {
        {1000, 0, 4, 250},
        {100, 0, 0.5, 200},
        {20000, 0, 25, 800},
        {1000, 0.1, 0.1 * 1.5 * 1.5 * 1.5 * 1.5 * 1.5, 1317},
        {1000, 7, 7, 143},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.lado << " " << c.celulaDada);
        const Terreno::Mdt mdt = plano(100000, 200000, c.lado, 1, 0.05, 0);
        const Resultado r = Declividade::calcular(mdt, {quadrado(100000, 200000, c.lado)}, Tema::Relevo,
                                                  c.celulaDada, 0, {});
        EXPECT_DOUBLE_EQ(r.celula, c.celula);
        EXPECT_EQ(r.colunas, c.colunas);
        EXPECT_EQ(r.linhas, c.colunas);
        EXPECT_EQ(r.x0, 100000.0);
        // The width is that of the extent, not of the grid: with cells of 7, the 143 columns reach
        // 1001 while largura stays 1000.
        EXPECT_EQ(r.largura, c.lado);
    }
}

// An extent thinner than one cell must not round up into a runaway grid.
TEST(DeclividadeCalcular, ExtensaoFinaNaoExplodeAGrade)
{
    const Terreno::Mdt mdt = plano(0, 0, 1000, 2, 0.05, 0);
    const Resultado r = Declividade::calcular(mdt, {{{0, 500}, {1000, 500}, {1000, 500.000001}}},
                                              Tema::Relevo, 1e-6, 0, {});
    EXPECT_GT(r.colunas, 0);
    // There is at least one row however thin the extent, so limiting area over cell area is not
    // enough. With cells of 3e-5 that ratio is about 1.1 million, yet the single row would hold 33
    // million columns. The product is taken in double because it could overflow int.
    EXPECT_LE(double(r.colunas) * r.linhas, 6.1e6);
}

TEST(DeclividadeCalcular, PlanoDeDezPorCentoEmTodaCelula)
{
    // 10 % along a diagonal direction; no polygon: the grid covers the terrain's box.
    const double bx = 0.06, by = 0.08;
    // hypot(0.06, 0.08) = 0.1, so the slope is 10 % although neither axis alone shows it; leaving
    // out one direction would give 6 or 8.
    const Terreno::Mdt mdt = plano(300000, 7000000, 200, 8, bx, by);
    struct Caso {
        double celula;
        int colunas;
        int calculadas;
    };
    const Caso casos[] = {
        {3.0, 67, 67 * 67},   // the last centres lie 0.5 m from the edge: their outer samples miss
        {3.5, 58, 57 * 57},   // the last column and row lie past the terrain
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.celula);
        const Resultado r = Declividade::calcular(mdt, {}, Tema::Relevo, c.celula, 0, {});
        ASSERT_EQ(r.colunas, c.colunas);
        ASSERT_EQ(r.linhas, c.colunas);
        int calculadas = 0;
        for (int lin = 0; lin < r.linhas; ++lin) {
            for (int k = 0; k < r.colunas; ++k) {
                const float v = r.valores[lin * r.colunas + k];
                const QPointF centro(r.x0 + (k + 0.5) * r.celula, r.y0 + (lin + 0.5) * r.celula);
                // The height lookup decides which cells must be NaN. It gets a null output because
                // only being on or off the terrain matters here.
                if (!Terreno::cotaEm(mdt, centro, nullptr)) {
                    EXPECT_TRUE(std::isnan(v));
                    continue;
                }
                ++calculadas;
                ASSERT_NEAR(v, 10.0, 1e-5) << lin << "," << k;
            }
        }
        EXPECT_EQ(calculadas, c.calculadas);
        EXPECT_NEAR(r.media, 10.0, 1e-6);
        EXPECT_NEAR(r.maxima, 10.0, 1e-5);
        // Each computed cell counts in full, even where it hangs over the edge: 67 * 67 * 9 =
        // 40401 for a terrain of 40000.
        EXPECT_DOUBLE_EQ(r.areaTotal, calculadas * c.celula * c.celula);
        EXPECT_DOUBLE_EQ(r.areaPorClasse[2], r.areaTotal);   // "Ondulado (8–20%)"
    }
}

// A strip of terrain narrower than a cell: no east or west sample, so that gradient counts as 0.
TEST(DeclividadeCalcular, SemAmostraLesteNemOesteOGradienteEZero)
{
    // The strip runs from x = 1.5 to 2.5. The single column has its centre at x = 2 and its side
    // samples at 0 and 4, both off the terrain. The true slope is about 51 %, but with the x part
    // counted as 0 the result is the 10 % of the y part.
    const std::vector<Ponto3> p = {{1.5, 0, 0.75}, {2.5, 0, 1.25}, {2.5, 100, 11.25}, {1.5, 100, 10.75}};
    const Terreno::Mdt mdt = Terreno::gerarMdt(p, {});   // z = 0.5·x + 0.1·y
    // The two plots lie at opposite ends, so together they stretch the extent to 4 by 100, one
    // column by 25 rows, with 23 rows between them that belong to no plot.
    const Resultado r = Declividade::calcular(mdt, {quadrado(0, 0, 4), quadrado(0, 96, 4)}, Tema::Relevo, 4, 0, {});
    ASSERT_EQ(r.colunas, 1);
    ASSERT_EQ(r.linhas, 25);
    for (int lin = 0; lin < 25; ++lin) {
        const float v = r.valores[lin];
        if (lin == 0 || lin == 24)
            EXPECT_NEAR(v, 10.0, 1e-4) << lin;
        else
            EXPECT_TRUE(std::isnan(v)) << lin;   // outside both plots
    }
}

TEST(DeclividadeCalcular, SoCelulasDentroDosTalhoesEAreasSomam)
{
    // Slope grows northwards: z = 0.002·y², so the classes split by rows.
    std::vector<Ponto3> p;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j)
            p.push_back({5.0 * j, 5.0 * i, 0.002 * (5.0 * i) * (5.0 * i)});
    // The derivative of 0.002·y² is 0.004·y, so the class bounds 3, 8, 20, 45 and 75 % fall at y =
    // 7.5, 20, 50, 112.5 and 187.5.
    const Terreno::Mdt mdt = Terreno::gerarMdt(p, {});
    const std::vector<QPointF> triangulo = {{10, 10}, {190, 10}, {10, 190}};
    const std::vector<QPointF> fora = {{150, 150}, {250, 150}, {250, 250}};   // half off the terrain
    const Resultado r = Declividade::calcular(mdt, {triangulo, fora, {{0, 0}}}, Tema::Relevo, 2.0, 0, {});
    EXPECT_EQ(r.x0, 0.0);   // a one-point polygon filters nothing but still widens the extent
    EXPECT_EQ(r.largura, 250.0);
    double soma = 0.0;
    for (double a : r.areaPorClasse)
        soma += a;
    // Cells of 2 by 2 add exactly 4 each, so the sums carry no rounding and do not depend on the
    // order of addition.
    EXPECT_DOUBLE_EQ(soma, r.areaTotal);
    int calculadas = 0;
    for (int lin = 0; lin < r.linhas; ++lin) {
        for (int k = 0; k < r.colunas; ++k) {
            const QPointF c(r.x0 + (k + 0.5) * r.celula, r.y0 + (lin + 0.5) * r.celula);
            const bool dentro = QPolygonF(QList<QPointF>(triangulo.begin(), triangulo.end()))
                                    .containsPoint(c, Qt::OddEvenFill)
                                || QPolygonF(QList<QPointF>(fora.begin(), fora.end())).containsPoint(c, Qt::OddEvenFill);
            const bool calculada = !std::isnan(r.valores[lin * r.colunas + k]);
            if (calculada)
                ++calculadas;
            // Checked in one direction: a computed cell must be inside a plot and on the terrain.
            // The minimum count below covers the other direction, since an empty result would pass
            // this loop. The plots cover about 17450 of the terrain, near 4360 cells of area 4.
            if (!dentro || !Terreno::cotaEm(mdt, c, nullptr)) {
                ASSERT_FALSE(calculada) << lin << "," << k;
            }
        }
    }
    EXPECT_GT(calculadas, 3000);
    EXPECT_DOUBLE_EQ(r.areaTotal, calculadas * 4.0);
    EXPECT_GT(r.areaPorClasse[1], 0.0);   // 0.4·y %: from 4 % in the south to beyond 45 % in the north
    EXPECT_GT(r.areaPorClasse[4], 0.0);
    EXPECT_GT(r.maxima, r.media);
}

TEST(DeclividadeCalcular, MaquinaAceitaODeclivioIgualAoLimite)
{
    const Terreno::Mdt mdt = plano(0, 0, 100, 4, 0.12, 0);
    const Resultado base = Declividade::calcular(mdt, {quadrado(0, 0, 100)}, Tema::Maquina, 5, 12, {});
    ASSERT_GT(base.areaTotal, 0.0);
    // The plane is built at 12 %, but the computed slopes may differ from it in the last digits.
    // The largest computed value therefore becomes the limit, which makes the equality exact.
    // Lowering it by 2e-9 goes past the tolerance of the comparison, so at least the steepest cell
    // must change class.
    const Resultado igual = Declividade::calcular(mdt, {quadrado(0, 0, 100)}, Tema::Maquina, 5, base.maxima, {});
    EXPECT_DOUBLE_EQ(igual.areaPorClasse[0], igual.areaTotal);
    const Resultado abaixo = Declividade::calcular(mdt, {quadrado(0, 0, 100)}, Tema::Maquina, 5,
                                                   base.maxima * (1 - 2e-9), {});
    EXPECT_GT(abaixo.areaPorClasse[1], 0.0);
}

// The grid of r recomputed as the lookup sees it, cell by cell: five cotaEm calls per computed cell and
// the sums in cell order.
Resultado pontoAPonto(const Terreno::Mdt& mdt, const std::vector<std::vector<QPointF>>& filtros, const Resultado& r)
{
    // Copying r keeps the grid's shape, scheme and limit; the values, areas and statistics are
    // then cleared and computed again. The comparison therefore covers the contents of the cells,
    // not the choice of grid.
    Resultado e = r;
    e.valores.assign(e.valores.size(), std::numeric_limits<float>::quiet_NaN());
    e.areaPorClasse.assign(e.areaPorClasse.size(), 0.0);
    e.areaTotal = e.media = e.maxima = 0.0;
    const Espacial::Varredura varredura(filtros);
    std::vector<char> dentro;
    const double h = r.celula / 2.0;
    double soma = 0;
    long long n = 0;
    // With both neighbours, the difference is taken across the whole cell; with one, from the
    // centre to that side; with none it is 0. For h = 2, z0 = 10, a = 9 and d = 12 it gives 3 / 4
    // = 0.75, and without a it gives 2 / 2 = 1. The results are compared bit by bit, so even an
    // equivalent rearrangement of these expressions could break the match.
    auto gradiente = [h](bool ta, double a, bool td, double d, double z0) {
        return ta && td ? (d - a) / (2.0 * h) : ta ? (z0 - a) / h : td ? (d - z0) / h : 0.0;
    };
    for (int lin = 0; lin < r.linhas; ++lin) {
        const double cy = r.y0 + (lin + 0.5) * r.celula;
        varredura.linha(cy, r.x0, r.celula, r.colunas, dentro);
        for (int k = 0; k < r.colunas; ++k) {
            const double cx = r.x0 + (k + 0.5) * r.celula;
            // The four neighbour heights start at 0 because they are passed on even when their
            // lookup fails; the flags keep gradiente from using them.
            double z0, zo = 0, zl = 0, zs = 0, zn = 0;
            // The row flags are consulted only when there are plots; an empty list means the whole
            // terrain counts.
            if ((!filtros.empty() && !dentro[k]) || !Terreno::cotaEm(mdt, QPointF(cx, cy), &z0))
                continue;
            const bool to = Terreno::cotaEm(mdt, QPointF(cx - h, cy), &zo);
            const bool tl = Terreno::cotaEm(mdt, QPointF(cx + h, cy), &zl);
            const bool ts = Terreno::cotaEm(mdt, QPointF(cx, cy - h), &zs);
            const bool tn = Terreno::cotaEm(mdt, QPointF(cx, cy + h), &zn);
            // The class, the mean and the maximum use this double, while the grid stores it
            // rounded to float. Classifying the stored value instead could move a slope lying
            // right on a bound.
            const double pct = 100.0 * std::hypot(gradiente(to, zo, tl, zl, z0), gradiente(ts, zs, tn, zn, z0));
            e.valores[static_cast<std::size_t>(lin) * r.colunas + k] = static_cast<float>(pct);
            e.areaPorClasse[Declividade::classeDe(r.tema, pct, r.limite)] += r.celula * r.celula;
            e.areaTotal += r.celula * r.celula;
            // Floating-point addition depends on order, so the sum has to run row by row from the
            // south, and west to east within a row, to reproduce the same bits.
            soma += pct;
            ++n;
            e.maxima = std::max(e.maxima, pct);
        }
    }
    e.media = n > 0 ? soma / n : 0.0;
    return e;
}

// The grid found by scanning triangles gives the bits of the cell-by-cell lookup: random and gridded
// surveys (cells whose samples fall on vertices and edges), plots, the whole model with cells off it,
// coarse and fine cells, every scheme.
TEST(DeclividadeCalcular, VarreduraDeTriangulosIgualACotaEmPorCelula)
{
    std::mt19937 g(23);
    std::uniform_real_distribution<double> u(0.0, 600.0);
    std::vector<Ponto3> aleatorios(20000);
    for (Ponto3& q : aleatorios) {
        q.x = 300000 + u(g);
        q.y = 7100000 + u(g);
        q.z = 700 + 25 * std::sin((q.x - 300000) / 45.0) * std::cos((q.y - 7100000) / 70.0);
    }
    std::vector<Ponto3> grade;
    // The extra term, a multiple of 0.173 that changes from point to point, keeps neighbouring
    // triangles out of a common plane. Picking the wrong triangle for a sample on a shared edge
    // can then show in the result.
    for (int i = 0; i <= 60; ++i)
        for (int j = 0; j <= 60; ++j)
            grade.push_back({5.0 * j, 5.0 * i, 0.002 * (5.0 * i) * (5.0 * i) + ((i * 7 + j * 3) % 5) * 0.173});
    const Terreno::Mdt mdtAleatorio = Terreno::gerarMdt(aleatorios, {});
    const Terreno::Mdt mdtGrade = Terreno::gerarMdt(grade, {});
    std::vector<QPointF> talhao;
    // An open ring of 300 points whose width wobbles by 10 %. It reaches at most 275 from its
    // centre in x and 200 in y, so it stays within the 600 by 600 survey.
    for (int k = 0; k < 300; ++k) {
        const double a = 2 * M_PI * k / 300;
        talhao.emplace_back(300300 + 250 * (1 + 0.1 * std::sin(7 * a)) * std::cos(a), 7100300 + 200 * std::sin(a));
    }
    // Overlaps the plot above, so both computations must treat cells covered by two plots alike.
    const std::vector<QPointF> meio = quadrado(300150, 7100100, 120);
    struct Caso {
        const char* nome;
        const Terreno::Mdt* mdt;
        std::vector<std::vector<QPointF>> poligonos;
        Tema tema;
        double celula;
    };
    // The gridded survey has a point every 5. Cells of 2.5 put samples at 0, 2.5 and 5, on the
    // survey's lines. Cells of 10 / 3 starting at -10 put every third centre at -5, 5, 15 and so
    // on, which within the terrain is on a survey point, up to rounding.
    const Caso casos[] = {
        {"talhao, celula automatica", &mdtAleatorio, {talhao}, Tema::Maquina, 0},
        {"dois talhoes, celula fina", &mdtAleatorio, {talhao, meio}, Tema::Maquina, 0.7},
        {"modelo inteiro, celulas fora dele", &mdtAleatorio, {}, Tema::Relevo, 3.3},
        {"celulas maiores que os triangulos", &mdtAleatorio, {talhao}, Tema::Legislacao, 40},
        {"levantamento em grade, vertices e arestas", &mdtGrade, {}, Tema::Relevo, 2.5},
        {"levantamento em grade, terco de celula", &mdtGrade, {quadrado(-10, -10, 320)}, Tema::Maquina, 10.0 / 3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Resultado r = Declividade::calcular(*c.mdt, c.poligonos, c.tema, c.celula, 12, {});
        // Without a computed cell both sides would be NaN throughout and agree without testing
        // anything.
        ASSERT_GT(r.areaTotal, 0.0);
        const Resultado e = pontoAPonto(*c.mdt, c.poligonos, r);
        ASSERT_EQ(r.valores.size(), e.valores.size());
        // The bytes are compared because NaN is not equal to itself, so comparing the vectors
        // would fail on cells outside the plots. The size check above keeps the read within both
        // buffers.
        EXPECT_EQ(std::memcmp(r.valores.data(), e.valores.data(), r.valores.size() * sizeof(float)), 0);
        EXPECT_EQ(r.areaPorClasse, e.areaPorClasse);
        EXPECT_EQ(r.areaTotal, e.areaTotal);
        EXPECT_EQ(r.media, e.media);
        EXPECT_EQ(r.maxima, e.maxima);
    }
}

// ---- map and legend -----------------------------------------------------------------------------

TEST(DeclividadeMapa, NorteNoTopoECoresDasClasses)
{
    Resultado r;
    r.tema = Tema::Maquina;
    r.limite = 12;
    r.colunas = 3;
    r.linhas = 2;
    r.celula = 10;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values are stored from the south row up, while image row 0 is the top, so the second row
    // here is expected at y = 0. A slope of 12 equals the limit and is accepted, 12.5 is not, and
    // NaN leaves the pixel transparent.
    r.valores = {5, 12, nan,      // south row
                 30, 12.5f, 0};   // north row
    const QImage m = Declividade::mapa(r);
    ASSERT_EQ(m.size(), QSize(3, 2));
    const QRgb aceita = qRgba(0x43, 0xa0, 0x47, 200), acima = qRgba(0xe5, 0x39, 0x35, 200);
    EXPECT_EQ(m.pixel(0, 0), acima);
    EXPECT_EQ(m.pixel(1, 0), acima);
    EXPECT_EQ(m.pixel(2, 0), aceita);
    EXPECT_EQ(m.pixel(0, 1), aceita);
    EXPECT_EQ(m.pixel(1, 1), aceita);
    EXPECT_EQ(qAlpha(m.pixel(2, 1)), 0);
}

// A grid wider than any image can be gives a null image instead of writing through a null scan line.
TEST(DeclividadeMapa, GradeLargaDemaisParaUmaImagem)
{
    Resultado r;
    // At 32 bits per pixel, 2^26 columns make a scan line of 2^31 bits, one more than a signed
    // 32-bit int can hold.
    r.colunas = 1 << 26;
    r.linhas = 1;
    r.celula = 1.0;
    r.valores.assign(std::size_t(r.colunas), 5.0f);
    EXPECT_TRUE(Declividade::mapa(r).isNull());
}

TEST(DeclividadeLegenda, TamanhosESwatches)
{
    struct Caso {
        Tema tema;
        QSize tamanho;
    };
    // Heights follow 70 + 44 per class: 6 classes give 334, 3 give 202 and 2 give 158. The machine
    // legend is wider than the others.
    for (const Caso& c : {Caso{Tema::Relevo, {620, 334}}, Caso{Tema::Legislacao, {620, 202}},
                          Caso{Tema::Maquina, {860, 158}}}) {
        Resultado r;
        r.tema = c.tema;
        r.limite = 12;
        r.maquina = QStringLiteral("Colhedora de cana");
        const auto cls = Declividade::classes(c.tema, 12);
        r.areaPorClasse.assign(cls.size(), 5000.0);
        r.areaTotal = 5000.0 * cls.size();
        const QImage img = Declividade::legenda(r);
        EXPECT_EQ(img.size(), c.tamanho);
        EXPECT_EQ(qAlpha(img.pixel(img.width() - 2, 2)), 235);
        // Class rows start at y = 58 and are 44 apart; the sampled point, 16 below the start of
        // its row, must fall inside the colour swatch.
        for (std::size_t i = 0; i < cls.size(); ++i)
            EXPECT_EQ(img.pixel(38, 58 + 44 * int(i) + 16), cls[i].cor.rgb());
        // Text pixels vary with the font, so dark ones are merely counted, in the first class row
        // and to the right of its swatch.
        int escuros = 0;   // the class texts were drawn
        for (int x = 74; x < img.width() - 6; ++x)
            for (int y = 58; y < 90; ++y)
                escuros += qGray(img.pixel(x, y)) < 100;
        EXPECT_GT(escuros, 50);
    }
}

TEST(DeclividadeLegenda, TitulosETextosDasClasses)
{
    struct Caso {
        Tema tema;
        const char* titulo;
        int largura;
    };
    for (const Caso& c : {Caso{Tema::Relevo, "DECLIVIDADE — RELEVO (EMBRAPA)", 620},
                          Caso{Tema::Legislacao, "DECLIVIDADE — CÓDIGO FLORESTAL", 620},
                          Caso{Tema::Maquina, "DECLIVIDADE — COLHEDORA DE GRÃOS", 860}}) {
        SCOPED_TRACE(c.titulo);
        Resultado r;
        r.tema = c.tema;
        r.limite = 15;
        // The title shows the machine's name in capitals, accented letters included. It is set for
        // the other two themes as well, whose titles must not use it.
        r.maquina = QStringLiteral("Colhedora de grãos");
        const auto cls = Declividade::classes(c.tema, 15);
        r.areaPorClasse.assign(cls.size(), 0.0);
        // Areas are divided by 10000 to give hectares: 12345678.9 becomes 1.234,5679 with a dot
        // for thousands and a comma for decimals. The second class holds about 0.035 % of the
        // total, so it reads 0,0% although its area is not zero, and the first rounds to 100,0%.
        r.areaPorClasse[0] = 12345678.9;
        r.areaPorClasse[1] = 4321.1;
        r.areaTotal = 12345678.9 + 4321.1;
        const QImage img = Declividade::legenda(r);
        // The reference text is given the same image size and the same box, so the two crops can
        // match pixel for pixel only while these numbers agree with the legend's layout.
        const QRectF titulo(16, 8, c.largura - 30, 40);
        EXPECT_EQ(img.copy(titulo.toRect()),
                  RasterApoio::textoDeReferencia(img.size(), titulo, 26, true, QString::fromUtf8(c.titulo)));
        // The machine scheme has two classes, so its third text is left empty, and the loop below
        // stops before reaching it.
        const QString esperado[3] = {
            cls[0].nome + QStringLiteral(" — 1.234,5679 ha (100,0%)"),
            cls[1].nome + QStringLiteral(" — 0,4321 ha (0,0%)"),
            cls.size() > 2 ? cls[2].nome + QStringLiteral(" — 0,0000 ha (0,0%)") : QString(),
        };
        for (std::size_t i = 0; i < std::min<std::size_t>(cls.size(), 3); ++i) {
            const QRectF caixa(74, 58 + 44 * i, c.largura - 80, 32);
            EXPECT_EQ(img.copy(caixa.toRect()),
                      RasterApoio::textoDeReferencia(img.size(), caixa, 22, false, esperado[i]))
                << esperado[i].toStdString();
        }
    }
}

// ---- patches ------------------------------------------------------------------------------------

Resultado gradeDeManchas(const std::vector<std::string>& linhasDoNorte, float valorMarcado)
{
    Resultado r;
    r.linhas = static_cast<int>(linhasDoNorte.size());
    r.colunas = static_cast<int>(linhasDoNorte.front().size());
    r.celula = 10;
    r.x0 = 1000;
    r.y0 = 2000;
    r.largura = r.colunas * 10.0;
    r.altura = r.linhas * 10.0;
    // Strings are written north first and stored south first. A '#' gets the marked value, a '?'
    // gets NaN, and other characters get a gentle 1 %.
    for (int lin = 0; lin < r.linhas; ++lin)
        for (char ch : linhasDoNorte[r.linhas - 1 - lin])
            r.valores.push_back(ch == '#' ? valorMarcado : ch == '?' ? std::nanf("") : 1.0f);
    return r;
}

TEST(DeclividadeManchas, AreaMinimaDescartaManchasPequenas)
{
    // An isolated cell, a pair, three single cells touching at corners (one outline) and a NaN cell.
    const Resultado r = gradeDeManchas({"#..##.", "......", "#.#..?", ".#...."}, 50.0f);
    struct Caso {
        double areaMinima;
        std::size_t contornos;
    };
    // A slope of 50 % is about 26.6°, above the 10° minimum, and a cell covers 100. The minimum
    // area is inclusive, so 100 keeps the lone cell. At 150 only the pair, with 200, remains: the
    // three cells touching at corners add up to 300 but are measured one by one, although they
    // share an outline. The NaN cell yields no outline.
    const Caso casos[] = {{0, 3}, {100, 3}, {150, 1}, {201, 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.areaMinima);
        EXPECT_EQ(Declividade::manchas(r, 10, 0, c.areaMinima).size(), c.contornos);
    }
    EXPECT_TRUE(Declividade::manchas(Resultado{}, 0, 0, 0).empty());
}

// The stored floats nearest the bounds on either side: the low bound is in the band, the high one not.
TEST(DeclividadeManchas, FaixaDeAngulos)
{
    // Finds the smallest float not below v. The cast rounds to the nearest float, which may land
    // on either side: the first loop climbs until it is no longer below, and the second steps back
    // while the previous float still qualifies. Comparing in double matters, since v rounded to
    // float would hide the difference. It works for positive v, as stepping towards 0 must mean
    // going down.
    auto primeiroFloatAPartir = [](double v) {
        float f = static_cast<float>(v);
        while (double(f) < v)
            f = std::nextafter(f, 1e30f);
        while (double(std::nextafter(f, 0.0f)) >= v)
            f = std::nextafter(f, 0.0f);
        return f;
    };
    const float baixo = primeiroFloatAPartir(Declividade::paraPct(10));
    const float alto = primeiroFloatAPartir(Declividade::paraPct(20));
    struct Caso {
        float valor;
        double grausMax;
        bool marcado;
    };
    // In percent the band runs from about 17.63 (10°) to 36.40 (20°). Each bound is tried with the
    // first float at or above it and with the float just below, so a mix-up between strict and
    // inclusive comparisons shows at once.
    const Caso casos[] = {
        {baixo, 20, true},
        {std::nextafter(baixo, 0.0f), 20, false},
        {alto, 20, false},
        {std::nextafter(alto, 0.0f), 20, true},
        {1e6f, 0, true},   // no upper limit
        {1e6f, -5, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        Resultado r = gradeDeManchas({"#"}, c.valor);
        const auto m = Declividade::manchas(r, 10, c.grausMax, 0);
        EXPECT_EQ(!m.empty(), c.marcado);
        if (!m.empty()) {
            // The outline starts at the middle of the cell's south side: x0 plus half a cell, 1000
            // + 5, and y0 itself. This shows that the grid's origin is carried into the outline.
            EXPECT_EQ(m[0].front(), QPointF(1005, 2000));
        }
    }
}

} // namespace
