// Machine-elevation rasters: smoothing, the inside test of cell centres, sampling, slope grid, classes,
// map and legend.
#include "terrain/MdtMaquina.h"
#include "terrain/MdtMaquinaInterno.h"

#include "RasterApoio.h"
#include "TerrenoApoio.h"

#include <gtest/gtest.h>

#include <QPolygonF>

#include <cmath>
#include <cstring>
#include <random>

namespace {

using MdtMaquina::Grade;
using MdtMaquina::kSemDado;
using Terreno::Ponto3;

using RasterApoio::dentroDoAnel;

// ---- smoothing ----------------------------------------------------------------------------------

TEST(MdtMaquinaSuavizar, CasosPequenos)
{
    // The two points are exactly 1 m apart, so a radius of 1.0 tests the border itself. A zero or
    // negative radius must hand the heights back unchanged.
    const std::vector<Ponto3> dois = {{10, 10, 100}, {11, 10, 102}};
    EXPECT_EQ(MdtMaquina::suavizar(dois, 0.0)[0].z, 100.0);
    EXPECT_EQ(MdtMaquina::suavizar(dois, -1.0)[1].z, 102.0);
    const auto media = MdtMaquina::suavizar(dois, 1.0);   // distance equals the radius
    EXPECT_EQ(media[0].z, 101.0);
    EXPECT_EQ(media[1].z, 101.0);
    EXPECT_EQ(media[0].x, 10.0);

    // The third point has no neighbour within 2 m, and since a point counts in its own mean it
    // keeps 42 instead of dividing by zero.
    const std::vector<Ponto3> isolado = {{0, 0, 5}, {0.5, 0, 7}, {1000, 1000, 42}};
    EXPECT_EQ(MdtMaquina::suavizar(isolado, 2.0)[2].z, 42.0);
    const std::vector<Ponto3> um = {{0, 0, 5}};
    EXPECT_EQ(MdtMaquina::suavizar(um, 2.0)[0].z, 5.0);
}

TEST(MdtMaquinaSuavizar, IgualABuscaExaustiva)
{
    // The fixed seed gives the same points on each run with the same library, so a failing index
    // can be looked up again.
    std::mt19937 g(77);
    std::uniform_real_distribution<double> u(0.0, 60.0), z(500.0, 520.0);
    std::vector<Ponto3> p(1500);
    for (auto& q : p)
        q = {-30.0 + u(g), 7400000.0 + u(g), z(g)};   // negative x crosses cell column 0
    p[7] = p[3];   // coincident points both count
    // With 1500 points on 60 by 60 m, about 0.42 per square metre, the radii take in on average
    // less than one other point, about 12 and about 200, so both sparse and crowded searches are
    // compared.
    for (double raio : {0.7, 3.0, 12.5}) {
        SCOPED_TRACE(raio);
        const auto s = MdtMaquina::suavizar(p, raio);
        ASSERT_EQ(s.size(), p.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            double soma = 0.0;
            int n = 0;
            for (const Ponto3& q : p) {
                const double dx = q.x - p[i].x, dy = q.y - p[i].y;
                // Squared distances with the border included, the same rule as in the small cases.
                // The point itself passes at distance zero, so n is at least 1 in the division
                // below.
                if (dx * dx + dy * dy <= raio * raio) {
                    soma += q.z;
                    ++n;
                }
            }
            // Heights get a tolerance because the two sums may add the same points in another
            // order; positions must come through untouched.
            ASSERT_NEAR(s[i].z, soma / n, 1e-9) << i;
            ASSERT_EQ(s[i].x, p[i].x);
            ASSERT_EQ(s[i].y, p[i].y);
        }
    }
}

TEST(MdtMaquinaSuavizar, PontoNaoFinitoNaoContaminaVizinhos)
{
    const double nan = std::nan("");
    // Points 0 and 2 lie within 1 m of each other and of the point with no height. Their mean must
    // be (10 + 20) / 2 = 15, since one NaN in the sum would turn both into NaN. A point with a bad
    // height or position keeps its own height.
    const std::vector<Ponto3> p = {{0, 0, 10}, {0.5, 0, nan}, {0.2, 0.1, 20}, {nan, 0, 3}};
    const auto s = MdtMaquina::suavizar(p, 1.0);
    EXPECT_EQ(s[0].z, 15.0);
    EXPECT_EQ(s[2].z, 15.0);
    EXPECT_TRUE(std::isnan(s[1].z));
    EXPECT_EQ(s[3].z, 3.0);
}

// ---- inside test --------------------------------------------------------------------------------

TEST(MdtMaquinaVarredura, IgualAoTestePontoAPonto)
{
    // Compares whole rows from the scan with a ring-by-ring test of each cell centre, over 30
    // rounds of random outlines.
    std::mt19937 g(4242);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int rodada = 0; rodada < 30; ++rodada) {
        std::vector<std::vector<QPointF>> contornos;
        // The rounds cycle through 1 to 4 rings. Their centres fall between 20 and 80 and radii go
        // up to 35, so rings often overlap.
        const int nContornos = 1 + rodada % 4;
        for (int c = 0; c < nContornos; ++c) {
            // Star-shaped rings, some self-intersecting, some repeating their first point.
            const double cx = 20 + 60 * u(g), cy = 20 + 60 * u(g);
            const int n = 3 + static_cast<int>(u(g) * 40);
            std::vector<QPointF> anel;
            for (int k = 0; k < n; ++k) {
                // In every third round the angle runs 3.7 times round the centre, which makes the
                // ring cross itself; in the others it goes round once.
                const double ang = (rodada % 3 == 0 ? 3.7 : 1.0) * 2 * M_PI * k / n;
                const double r = 5 + 30 * u(g);
                anel.emplace_back(cx + r * std::cos(ang), cy + r * std::sin(ang));
            }
            // Odd-numbered rings are closed by repeating the first point and even ones left open;
            // both forms must hold the same cells.
            if (c % 2 == 1)
                anel.push_back(anel.front());
            contornos.push_back(anel);
        }
        contornos.push_back({{0, 0}, {100, 100}});   // fewer than 3 points: never holds a point
        const MdtMaquina::Varredura v(contornos);
        // The row covers x from -3 to 114 while rings can reach from -15 to 115, so a crossing
        // left of the first cell still has to count for the cells after it.
        const double x0 = -3.0, passo = 0.9;
        const int n = 130;
        std::vector<char> dentro;
        for (int i = 0; i < 120; ++i) {
            const double y = -5.0 + i * 0.93;
            // The same vector serves all rows, so linha must size it to n and leave nothing of the
            // row before.
            v.linha(y, x0, passo, n, dentro);
            ASSERT_EQ(dentro.size(), std::size_t(n));
            for (int k = 0; k < n; ++k) {
                const QPointF p(x0 + (k + 0.5) * passo, y);
                // A cell is inside when at least one ring holds it. Where two rings overlap it
                // stays inside; they do not cancel out as they would under a parity count over all
                // rings together.
                bool esperado = false;
                for (const auto& a : contornos)
                    esperado = esperado || (a.size() >= 3 && dentroDoAnel(a, p));
                ASSERT_EQ(dentro[k] != 0, esperado) << "rodada " << rodada << " linha " << i << " col " << k;
            }
        }
    }
}

// ---- sampling -----------------------------------------------------------------------------------

TEST(MdtMaquinaAmostrar, EncaixeNoPixel)
{
    struct Caso {
        double minX, maxX;
        double x0Esperado;
        int colunas;
    };
    // The west edge goes down and the east edge up to a multiple of the pixel. For -3.5 to 2.5
    // that is -4 to 3, 7 columns; truncating towards zero would give -3 and lose the first half
    // metre.
    const Caso casos[] = {
        {10.2, 19.7, 10.0, 10},
        {10.0, 20.0, 10.0, 10},   // exact multiples add no column
        {-3.5, 2.5, -4.0, 7},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.minX);
        // A rectangle of four points from y = 0 to 5, so only the columns vary between cases and
        // the rows stay at 5.
        const std::vector<Ponto3> p = {{c.minX, 0, 1}, {c.maxX, 0, 2}, {c.maxX, 5, 3}, {c.minX, 5, 4}};
        const Grade g = MdtMaquina::amostrar(Terreno::gerarMdt(p, {}), {}, 1.0);
        EXPECT_EQ(g.x0, c.x0Esperado);
        EXPECT_EQ(g.colunas, c.colunas);
        EXPECT_EQ(g.linhas, 5);
        EXPECT_EQ(g.largura, c.colunas * 1.0);
        EXPECT_EQ(g.valores.size(), std::size_t(g.colunas) * g.linhas);
    }
}

TEST(MdtMaquinaAmostrar, EntradasSemCelulas)
{
    const Terreno::Mdt plano = RasterApoio::plano(0, 0, 4, 4, 0.1, 0);
    const Terreno::Mdt colinear = Terreno::gerarMdt({{0, 0, 1}, {1, 1, 1}, {2, 2, 1}}, {});
    struct Caso {
        const char* nome;
        const Terreno::Mdt* mdt;
        double pixel;
    };
    // Each case must be turned down before cells are allocated, whether the pixel, the model or
    // the resulting number of cells is at fault.
    const Caso casos[] = {
        {"pixel zero", &plano, 0.0},
        {"pixel negativo", &plano, -1.0},
        {"pixel infinito", &plano, std::numeric_limits<double>::infinity()},
        {"modelo vazio", nullptr, 1.0},
        {"sem triangulos", &colinear, 1.0},
        {"grade grande demais", &plano, 1e-5},
    };
    const Terreno::Mdt vazio;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A null pointer in the table stands for the model with no points.
        const Grade g = MdtMaquina::amostrar(c.mdt ? *c.mdt : vazio, {}, c.pixel);
        EXPECT_EQ(g.colunas, 0);
        EXPECT_EQ(g.linhas, 0);
        EXPECT_TRUE(g.valores.empty());
        EXPECT_EQ(g.nComDado, 0);
        // The pixel comes back as asked for even when no grid is made.
        EXPECT_EQ(g.pixel, c.pixel);
    }
}

TEST(MdtMaquinaAmostrar, ValoresDoModeloSoDentroDosContornos)
{
    const Terreno::Mdt mdt = RasterApoio::plano(500000, 7400000, 100, 20, 0.1, -0.03);
    // A triangle over part of the model and a square that reaches past its east edge.
    const std::vector<std::vector<QPointF>> contornos = {
        {{500010, 7400010}, {500060, 7400010}, {500010, 7400070}},
        {{500080, 7400040}, {500130, 7400040}, {500130, 7400090}, {500080, 7400090}, {500080, 7400040}},
    };
    // The outlines frame the grid, not the model: x from 500010 to 500130 gives 120 / 2 = 60
    // columns, y from 7400010 to 7400090 gives 40 rows.
    const Grade g = MdtMaquina::amostrar(mdt, contornos, 2.0);
    EXPECT_EQ(g.x0, 500010.0);
    EXPECT_EQ(g.y0, 7400010.0);
    EXPECT_EQ(g.colunas, 60);
    EXPECT_EQ(g.linhas, 40);
    int comDado = 0;
    double zMin = 1e300, zMax = -1e300;
    for (int i = 0; i < g.linhas; ++i) {
        for (int j = 0; j < g.colunas; ++j) {
            // Rows run from north to south, so row 0 has its centres at 7400090 - 1 = 7400089.
            // Counting i from the south would mirror the grid.
            const QPointF c(g.x0 + (j + 0.5) * g.pixel, g.y0 + g.altura - (i + 0.5) * g.pixel);
            const bool dentro = dentroDoAnel(contornos[0], c) || dentroDoAnel(contornos[1], c);
            double z = 0.0;
            const bool noModelo = Terreno::cotaEm(mdt, c, &z);
            const float v = g.valores[i * g.colunas + j];
            if (dentro && noModelo) {
                // Exact equality holds because both sides are the same double rounded once to
                // float. The extremes checked after the loop are the doubles from before that
                // rounding.
                ASSERT_EQ(v, static_cast<float>(z));
                ++comDado;
                zMin = std::min(zMin, z);
                zMax = std::max(zMax, z);
            } else {
                ASSERT_EQ(v, kSemDado) << i << "," << j;
            }
        }
    }
    EXPECT_EQ(g.nComDado, comDado);
    EXPECT_EQ(g.zMin, zMin);
    EXPECT_EQ(g.zMax, zMax);
}

// The grid amostrar gives, every cell looked up on its own, on the grid's own geometry.
Grade celulaACelula(const Terreno::Mdt& mdt, const std::vector<std::vector<QPointF>>& contornos,
                    const Grade& forma)
{
    // Only the geometry is taken from the given grid; values, count and extremes are worked out
    // afresh. A wrong frame would therefore go unnoticed here, and EncaixeNoPixel is what checks
    // it.
    Grade g = forma;
    g.valores.assign(g.valores.size(), kSemDado);
    g.nComDado = 0;
    g.zMin = g.zMax = 0.0;
    double zMin = 1e300, zMax = -1e300;
    const MdtMaquina::Varredura varredura(contornos);
    std::vector<char> dentro;
    for (int i = 0; i < g.linhas; ++i) {
        const double cy = g.y0 + g.altura - (i + 0.5) * g.pixel;
        varredura.linha(cy, g.x0, g.pixel, g.colunas, dentro);
        for (int j = 0; j < g.colunas; ++j) {
            double z = 0.0;
            // No outlines means no limit, so the scan result counts only when there are some.
            if (!contornos.empty() && !dentro[j])
                continue;
            if (!Terreno::cotaEm(mdt, QPointF(g.x0 + (j + 0.5) * g.pixel, cy), &z))
                continue;
            // The index is widened before multiplying, so a large grid cannot overflow int.
            g.valores[static_cast<std::size_t>(i) * g.colunas + j] = static_cast<float>(z);
            ++g.nComDado;
            zMin = std::min(zMin, z);
            zMax = std::max(zMax, z);
        }
    }
    // The sentinels of 1e300 must not leak out: a grid without data keeps both extremes at zero.
    if (g.nComDado > 0) {
        g.zMin = zMin;
        g.zMax = zMax;
    }
    return g;
}

// Whether two grids are the same, bit for bit.
void mesmaGrade(const Grade& a, const Grade& b)
{
    EXPECT_EQ(a.x0, b.x0);
    EXPECT_EQ(a.y0, b.y0);
    EXPECT_EQ(a.largura, b.largura);
    EXPECT_EQ(a.altura, b.altura);
    EXPECT_EQ(a.colunas, b.colunas);
    EXPECT_EQ(a.linhas, b.linhas);
    EXPECT_EQ(a.pixel, b.pixel);
    EXPECT_EQ(a.nComDado, b.nComDado);
    EXPECT_EQ(a.zMin, b.zMin);
    EXPECT_EQ(a.zMax, b.zMax);
    // A size mismatch has to stop here, because the loop below indexes both vectors by the length
    // of the first.
    ASSERT_EQ(a.valores.size(), b.valores.size());
    int diferentes = 0;
    // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 as equal and NaN as different
    // from itself. Differences are counted so that a bad grid gives one failure, not one per cell.
    for (std::size_t k = 0; k < a.valores.size(); ++k)
        diferentes += std::memcmp(&a.valores[k], &b.valores[k], sizeof(float)) != 0;
    EXPECT_EQ(diferentes, 0);
}

// The grid on one thread equals the one of a lookup per cell, and on all cores the one of one thread:
// cell centres on the vertices and edges of a survey lattice, cells outside the model (past its hull,
// in the holes of the side limit, outlines reaching past it), pixels coarse next to the triangles
// (looked up one by one) and fine (as lattices), a grid of many blocks of rows, rows longer than one
// block, and outlines whose rows are tested in two rounds.
TEST(MdtMaquinaAmostrar, IgualAUmaConsultaPorCelula)
{
    std::vector<Ponto3> levantamento;   // 2 m lattice, vertices on cell centres of a 1 m grid
    // The grid starts at 600000, so its centres at .5 hit each vertex, and the cells between them
    // fall on lattice edges or on the middle of a lattice square. The i * j % 7 term keeps the
    // surface from being one plane, where any triangle would give nearly the same height.
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j)
            levantamento.push_back(
                {600000.5 + 2 * j, 7500000.5 + 2 * i, 500 + 0.3 * i + 0.7 * j + (i * j % 7) * 0.1137});
    std::mt19937 g(61);
    std::uniform_real_distribution<double> passo(0.5, 2.0), tremor(-0.05, 0.05);
    std::vector<Ponto3> passadas;
    for (int l = 0; l < 12; ++l)
        for (double x = 0; x < 300; x += passo(g))
            passadas.push_back(
                {612000 + x + tremor(g), 7480000 + 12.0 * l + tremor(g), 700 + 0.02 * x + 0.1 * l});
    Terreno::OpcoesMdt lado;
    // Passes lie 12 m apart, so an edge joining two of them may shift only about 3.5 m along them,
    // as 12² + 3.5² = 12.5². Longer edges are cut, which is what opens the holes.
    lado.ladoMaximo = 12.5;
    const Terreno::Mdt mLevantamento = Terreno::gerarMdt(levantamento, {});
    const Terreno::Mdt mPassadas = Terreno::gerarMdt(passadas, lado);
    const Terreno::Mdt mDenso = Terreno::gerarMdt(TerrenoApoio::aleatorios(4000, 62, 0.0, 0.0, 100.0), {});
    const Terreno::Mdt mAlto = Terreno::gerarMdt(TerrenoApoio::aleatorios(3000, 63, 0.0, 0.0, 1.0), {});
    Terreno::Mdt mAltoEsticado = mAlto;   // 30 m by 3 km
    Terreno::Mdt mLongo = mAlto;          // 70 km by 3 m
    // Only the points are stretched, after triangulation. Positive factors on each axis neither
    // flip triangles nor make them overlap, so the triangle list remains valid for the long thin
    // shapes.
    for (Ponto3& q : mAltoEsticado.pontos) {
        q.x *= 30;
        q.y *= 3000;
    }
    for (Ponto3& q : mLongo.pontos) {
        q.x *= 70000;
        q.y *= 3;
    }
    const Terreno::Mdt mFazenda =
        Terreno::gerarMdt(TerrenoApoio::aleatorios(20000, 64, 0.0, 0.0, 5000.0), {});
    // The first outline starts 10 m west of the passes; the second runs past their east end at
    // about 612300 and their last line at about 7480132. Cells there are inside an outline but
    // have no model under them.
    const std::vector<std::vector<QPointF>> sobrando = {
        {{611990, 7480005}, {612100, 7480005}, {612100, 7480030}, {611990, 7480030}},
        {{612150, 7480070}, {612320, 7480070}, {612320, 7480200}, {612150, 7480200}},
    };
    // 5000 by 3400 cells: more than one round of rows; a strip runs across the rounds' border.
    const std::vector<std::vector<QPointF>> duasRodadas = {
        {{100, 1}, {400, 10}, {300, 3401}, {120, 3390}},
        {{4990, 2000}, {5000, 2000}, {5000, 2010}},
    };
    struct Caso {
        const char* nome;
        const Terreno::Mdt* mdt;
        std::vector<std::vector<QPointF>> contornos;
        double pixel;
    };
    // The cases pair a model with the pixel that brings out one way of working. At 7 m the dense
    // model gets about 15 × 15 cells for nearly 8000 triangles, while the tall one at 0.5 m has
    // some 6000 rows and the long one at 1 m some 70000 columns.
    const Caso casos[] = {
        {"vertices e arestas", &mLevantamento, {}, 1.0},
        {"vertices e arestas, contorno", &mLevantamento,
         {{{600003, 7500004}, {600070, 7500010}, {600030, 7500078}}}, 1.0},
        {"buracos do lado maximo", &mPassadas, {}, 0.7},
        {"contornos alem do modelo", &mPassadas, sobrando, 0.5},
        {"pixel grosso", &mDenso, {}, 7.0},
        {"pixel grosso, contorno", &mDenso, {{{10, 10}, {90, 20}, {50, 95}}}, 3.0},
        {"muitos blocos de linhas", &mAltoEsticado, {}, 0.5},
        {"linha mais longa que um bloco", &mLongo, {}, 1.0},
        {"contornos em duas rodadas", &mFazenda, duasRodadas, 1.0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The last argument limits the run to one thread. The reference is compared with this grid
        // and this grid with the one from all cores, so a failure tells a wrong lookup from a
        // wrong split of the work.
        const Grade umaLinha = MdtMaquina::amostrar(*c.mdt, c.contornos, c.pixel, 1);
        const Grade esperada = celulaACelula(*c.mdt, c.contornos, umaLinha);
        // Two empty grids would match trivially; this and the next check make sure that there is
        // something to compare.
        ASSERT_GT(umaLinha.valores.size(), 0u);
        EXPECT_GT(esperada.nComDado, 0);
        mesmaGrade(umaLinha, esperada);
        mesmaGrade(MdtMaquina::amostrar(*c.mdt, c.contornos, c.pixel), umaLinha);
    }
}

// ---- slope grid ---------------------------------------------------------------------------------

Grade gradeDe(int colunas, int linhas, double pixel, const std::function<float(int, int)>& f)
{
    // Values are laid down row by row, so cell (i, j) is at i * colunas + j. The count and the
    // extremes are not filled in; a test that relies on them must set them itself.
    Grade g;
    g.x0 = 1000;
    g.y0 = 2000;
    g.colunas = colunas;
    g.linhas = linhas;
    g.pixel = pixel;
    g.largura = colunas * pixel;
    g.altura = linhas * pixel;
    for (int i = 0; i < linhas; ++i)
        for (int j = 0; j < colunas; ++j)
            g.valores.push_back(f(i, j));
    return g;
}

TEST(MdtMaquinaDeclividade, PlanoDeDezPorCentoInclusiveNasBordas)
{
    // 1 m up per 10 m eastwards, with a hole and a no-data corner.
    Grade g = gradeDe(12, 9, 2.0, [](int i, int j) {
        // Each column adds 0.2 m over a 2 m pixel, which is 10 %. The no-data cells sit in the
        // middle and at a corner, so their neighbours lack a value on one side.
        if ((i == 4 && j == 5) || (i == 0 && j == 0))
            return kSemDado;
        return static_cast<float>(300.0 + 0.2 * j);
    });
    // Row 3, column 7 becomes NaN, which must be treated as no data too, both in its own cell and
    // as a neighbour.
    g.valores[3 * 12 + 7] = std::nanf("");
    const Grade s = MdtMaquina::declividade(g);
    EXPECT_EQ(s.colunas, 12);
    EXPECT_EQ(s.x0, g.x0);
    int n = 0;
    for (int i = 0; i < 9; ++i) {
        for (int j = 0; j < 12; ++j) {
            const float v = s.valores[i * 12 + j];
            const float e = g.valores[i * 12 + j];
            if (e == kSemDado || std::isnan(e)) {
                EXPECT_EQ(v, kSemDado);
                continue;
            }
            // Borders and cells next to a hole must give 10 as well. With both neighbours the
            // slope is 0.4 / 4, with one it is 0.2 / 2; dividing a one-sided difference by two
            // pixels would halve it to 5.
            EXPECT_NEAR(v, 10.0, 1e-3) << i << "," << j;
            ++n;
        }
    }
    // Of the 12 × 9 = 108 cells three hold no data, so 105 must be counted.
    EXPECT_EQ(s.nComDado, n);
    EXPECT_NEAR(s.zMin, 10.0, 1e-3);
    EXPECT_NEAR(s.zMax, 10.0, 1e-3);
}

TEST(MdtMaquinaDeclividade, SemVizinhoNumaDirecaoNaoHaDeclividade)
{
    struct Caso {
        const char* nome;
        int colunas, linhas;
    };
    // A slope needs a neighbour along the row and another along the column. A single row or column
    // lacks one of them throughout, even though its values do vary.
    for (const Caso& c : {Caso{"uma linha", 8, 1}, Caso{"uma coluna", 1, 8}, Caso{"vazia", 0, 0}}) {
        SCOPED_TRACE(c.nome);
        Grade g = gradeDe(c.colunas, c.linhas, 1.0, [](int i, int j) { return float(i + j); });
        g.zMin = 3;
        g.zMax = 4;
        const Grade s = MdtMaquina::declividade(g);
        EXPECT_EQ(s.nComDado, 0);
        EXPECT_EQ(s.zMin, 3.0);   // kept from the input when no slope exists
        for (float v : s.valores)
            EXPECT_EQ(v, kSemDado);
    }
    // An isolated value amid no-data has no slope; a grid whose values don't fill it gives none either.
    Grade ilha = gradeDe(3, 3, 1.0, [](int i, int j) { return i == 1 && j == 1 ? 5.0f : kSemDado; });
    EXPECT_EQ(MdtMaquina::declividade(ilha).nComDado, 0);
    // Four values for 3 × 3 cells: the size has to be compared with columns times rows before
    // cells are read, or the read would run past the end.
    ilha.valores.resize(4);
    EXPECT_EQ(MdtMaquina::declividade(ilha).nComDado, 0);
}

// ---- classes, map, legend -----------------------------------------------------------------------

TEST(MdtMaquinaFaixas, ClassesIguaisEPaleta)
{
    const QRgb paleta[9] = {0x1a9641, 0x66bd63, 0xa6d96a, 0xd9ef8b, 0xffffbf,
                            0xfee08b, 0xfdae61, 0xf46d43, 0xd7191c};
    const auto f = MdtMaquina::faixas(100, 110, 5);
    ASSERT_EQ(f.size(), 5u);
    // The classes spread over the whole palette, from its first colour to its last. With 5 classes
    // the step is 8 / 4 = 2 entries; with 3, checked below, the middle class takes entry 4.
    const int entradas[5] = {0, 2, 4, 6, 8};
    for (int k = 0; k < 5; ++k) {
        EXPECT_DOUBLE_EQ(f[k].de, 100 + 2 * k);
        EXPECT_DOUBLE_EQ(f[k].ate, 102 + 2 * k);
        EXPECT_EQ(f[k].cor.rgb(), 0xff000000 | paleta[entradas[k]]);
    }
    // The inner limits may be off by rounding, but the last one must be the given maximum exactly.
    EXPECT_EQ(f[4].ate, 110.0);

    struct Caso {
        int pedidas, obtidas;
    };
    // The number of classes is held between 2 and 9, the size of the palette: 1 and -4 become 2,
    // and 20 becomes 9. The end colours stay the same whatever the number.
    for (const Caso& c : {Caso{1, 2}, Caso{-4, 2}, Caso{20, 9}, Caso{3, 3}}) {
        const auto fx = MdtMaquina::faixas(0, 1, c.pedidas);
        ASSERT_EQ(int(fx.size()), c.obtidas);
        EXPECT_EQ(fx.front().cor.rgb(), 0xff000000 | paleta[0]);
        EXPECT_EQ(fx.back().cor.rgb(), 0xff000000 | paleta[8]);
    }
    EXPECT_EQ(MdtMaquina::faixas(0, 1, 3)[1].cor.rgb(), 0xff000000 | paleta[4]);
    // A flat model has equal extremes. Its classes still get a width of 1e-6 each, so their limits
    // keep rising instead of collapsing into one value.
    const auto iguais = MdtMaquina::faixas(7, 7, 4);
    EXPECT_NEAR(iguais[1].de - iguais[0].de, 1e-6, 1e-12);
}

TEST(MdtMaquinaMapa, CoresPorClasseETransparenteSemDado)
{
    const auto f = MdtMaquina::faixas(0, 10, 2);   // 0-5 green, 5-10 red
    // The values probe the class limits: -3 and 50 lie outside the range and take the nearest end
    // class, and 5.0, on the shared limit, belongs to the upper one. The no-data cells must come
    // out fully transparent.
    const Grade g = gradeDe(4, 2, 1.0, [](int i, int j) {
        const float v[2][4] = {{-3.0f, 4.9f, 5.0f, 50.0f}, {kSemDado, 7.0f, 0.0f, kSemDado}};
        return v[i][j];
    });
    const QImage img = MdtMaquina::mapa(g, f);
    ASSERT_EQ(img.size(), QSize(4, 2));
    const QRgb verde = f[0].cor.rgba(), vermelho = f[1].cor.rgba();
    const QRgb esperado[2][4] = {{verde, verde, vermelho, vermelho}, {0, vermelho, verde, 0}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(img.pixel(j, i), esperado[i][j]) << i << "," << j;
    // An empty grid gives a single pixel, not a null image. Without classes, even a cell that
    // holds data stays transparent.
    EXPECT_EQ(MdtMaquina::mapa(Grade{}, f).size(), QSize(1, 1));
    EXPECT_EQ(qAlpha(MdtMaquina::mapa(g, {}).pixel(1, 0)), 0);
}

// A grid wider than any image can be gives a null image instead of writing through a null scan line.
TEST(MdtMaquinaMapa, GradeLargaDemaisParaUmaImagem)
{
    Grade g;
    // At 32 bits a pixel, a row of 2^26 pixels takes 2^31 bits, one more than a 32-bit int can
    // hold. The values alone need 256 MiB of memory while this test runs.
    g.colunas = 1 << 26;
    g.linhas = 1;
    g.pixel = 1.0;
    g.valores.assign(std::size_t(g.colunas), 5.0f);
    EXPECT_TRUE(MdtMaquina::mapa(g, MdtMaquina::faixas(0, 10, 2)).isNull());
}

TEST(MdtMaquinaLegenda, TamanhoEOrdemDasClasses)
{
    auto f = MdtMaquina::faixas(100, 110, 5);
    const QImage img = MdtMaquina::legenda(f, QStringLiteral("Cota (m)"));
    // The height follows the classes: 58 pixels down to the first row, 44 for each of the 5 rows
    // and 12 below them make 290.
    EXPECT_EQ(img.size(), QSize(520, 290));
    // The highest class is drawn first, at the top.
    EXPECT_EQ(img.pixel(38, 58 + 16), f[4].cor.rgb());
    EXPECT_EQ(img.pixel(38, 58 + 44 * 4 + 16), f[0].cor.rgb());
    // A point near the top right corner, clear of title and rows, shows the background, which lets
    // a little of the map through.
    EXPECT_EQ(qAlpha(img.pixel(515, 5)), 235);

    // An open-ended top class reads differently from a bounded one.
    const QImage limitada = MdtMaquina::legenda(f, QString());
    // Only the upper limit of the top class changes, so the text box of the first row must differ
    // while that of the second, 44 pixels lower, stays identical.
    f[4].ate = std::numeric_limits<double>::infinity();
    const QImage aberta = MdtMaquina::legenda(f, QString());
    EXPECT_NE(limitada.copy(74, 58, 440, 32), aberta.copy(74, 58, 440, 32));
    EXPECT_EQ(limitada.copy(74, 102, 440, 32), aberta.copy(74, 102, 440, 32));
}

TEST(MdtMaquinaLegenda, TextosDasClasses)
{
    // Each class is 15.5 / 3 = 5.1667 m wide, so the inner limits 1239.667 and 1244.833 print as
    // 1.239,7 and 1.244,8. The infinite top limit turns the last range into "acima de" its lower
    // one.
    std::vector<MdtMaquina::Faixa> f = MdtMaquina::faixas(1234.5, 1250, 3);
    f[2].ate = std::numeric_limits<double>::infinity();
    const QImage img = MdtMaquina::legenda(f, QStringLiteral("ALTITUDE (m)"));
    const QRectF titulo(16, 8, 490, 40);
    // Text is checked by drawing the expected words apart, in an image of the same size and in the
    // same box, and comparing pixels. Moving a box or changing a font size in legenda means
    // changing the numbers here too.
    EXPECT_EQ(img.copy(titulo.toRect()),
              RasterApoio::textoDeReferencia(img.size(), titulo, 26, true, QStringLiteral("ALTITUDE (m)")));
    const QString esperado[3] = {QStringLiteral("acima de 1.244,8"), QStringLiteral("1.239,7 a 1.244,8"),
                                 QStringLiteral("1.234,5 a 1.239,7")};
    // Row r counts from the top, so the expected texts run from the highest class to the lowest.
    for (int r = 0; r < 3; ++r) {
        const QRectF caixa(74, 58 + 44 * r, 440, 32);
        EXPECT_EQ(img.copy(caixa.toRect()), RasterApoio::textoDeReferencia(img.size(), caixa, 22, false, esperado[r]))
            << esperado[r].toStdString();
    }
}

} // namespace
