// Outlines of cell masks: shapes of the basic cases, orientation, holes, and on random masks every set
// cell centre inside the rings and every unset one outside.
#include "terrain/Terraplenagem.h"

#include "RasterApoio.h"

#include <gtest/gtest.h>

#include <QRectF>

#include <limits>
#include <random>

namespace {

using Aneis = std::vector<std::vector<QPointF>>;

// Twice the signed area (shoelace, x east, y north): negative for a clockwise ring.
double areaDupla(const std::vector<QPointF>& anel)
{
    // Relies on the last point repeating the first; an open ring would lose its closing term. The
    // outline of a unit cell, (0.5, 0), (0, 0.5), (0.5, 1), (1, 0.5) and back, sums to -1:
    // clockwise, with area 0.5.
    double s = 0.0;
    for (std::size_t i = 0; i + 1 < anel.size(); ++i)
        s += anel[i].x() * anel[i + 1].y() - anel[i + 1].x() * anel[i].y();
    return s;
}

Aneis tracar(const std::vector<std::string>& linhasDoNorte, double celula = 1.0, QPointF origem = {})
{
    // Rows are written north first so that they read like a map, but the mask is stored south
    // first: with three rows, r = 0 reads string 2. There must be at least one row, and the rows
    // must be as long as the first.
    const int linhas = static_cast<int>(linhasDoNorte.size());
    const int colunas = static_cast<int>(linhasDoNorte.front().size());
    std::vector<char> m(static_cast<std::size_t>(colunas) * linhas, 0);
    for (int r = 0; r < linhas; ++r)
        for (int k = 0; k < colunas; ++k)
            m[r * colunas + k] = linhasDoNorte[linhas - 1 - r][k] == '#';
    return Terraplenagem::contornoDeMascara(m, colunas, linhas, QRectF(origem, QSizeF(1, 1)), celula);
}

TEST(ContornoMascara, FormasBasicas)
{
    struct Caso {
        const char* nome;
        std::vector<std::string> mascara;
        std::vector<std::size_t> pontosPorAnel;   // in emission order
        std::vector<bool> horario;
    };
    // Each exposed cell side gives one point, plus the closing one: 4 + 1 for a lone cell, 8 + 1
    // for the block. Cells touching at a corner share one ring of 8 + 1. A hole is a ring of its
    // own, running the opposite way.
    const Caso casos[] = {
        {"celula isolada", {"#"}, {5}, {true}},
        {"bloco 2x2", {"##", "##"}, {9}, {true}},
        {"toque de canto", {"#.", ".#"}, {9}, {true}},
        {"anel com buraco", {"###", "#.#", "###"}, {13, 5}, {true, false}},
        {"duas manchas", {"#..#"}, {5, 5}, {true, true}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Aneis aneis = tracar(c.mascara);
        ASSERT_EQ(aneis.size(), c.pontosPorAnel.size());
        for (std::size_t i = 0; i < aneis.size(); ++i) {
            EXPECT_EQ(aneis[i].size(), c.pontosPorAnel[i]);
            EXPECT_EQ(aneis[i].front(), aneis[i].back());
            EXPECT_EQ(areaDupla(aneis[i]) < 0, c.horario[i]);
        }
    }
}

TEST(ContornoMascara, DiamanteNosMeiosDosLadosDaCelula)
{
    // With cells of 10 the points sit 5 from the corners, starting at the south side and going
    // west. These coordinates are exact in a double, so plain equality holds.
    const Aneis aneis = tracar({"#"}, 10.0, QPointF(500000, 7400000));
    ASSERT_EQ(aneis.size(), 1u);
    const std::vector<QPointF> esperado = {{500005, 7400000}, {500000, 7400005}, {500005, 7400010},
                                           {500010, 7400005}, {500005, 7400000}};
    EXPECT_EQ(aneis[0], esperado);
}

TEST(ContornoMascara, EntradasSemContorno)
{
    struct Caso {
        const char* nome;
        std::vector<char> mascara;
        int colunas, linhas;
    };
    // The huge column count comes with zero rows, so nothing may be sized by columns before the
    // rows are checked. The negative sizes come with a non-empty mask, so testing for an empty one
    // is not enough. The last mask has 3 cells where 2 by 2 needs 4.
    const Caso casos[] = {
        {"tudo zero", std::vector<char>(12, 0), 4, 3},
        {"zero colunas", {}, 0, 5},
        {"zero linhas, colunas sem fim", {}, std::numeric_limits<int>::max(), 0},
        {"linhas negativas", {1, 1}, 2, -1},
        {"colunas negativas", {1, 1}, -2, 1},
        {"mascara menor que a grade", {1, 1, 1}, 2, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_TRUE(Terraplenagem::contornoDeMascara(c.mascara, c.colunas, c.linhas, QRectF(), 1.0).empty());
    }
}

// Cells far smaller than a millimetre still join into closed rings.
TEST(ContornoMascara, CelulaMinusculaFechaOsAneis)
{
    const Aneis grande = tracar({"##.", "#.#", ".##"}, 1.0);
    // Near 7,400,000 a double resolves about 1e-9, so points 5e-6 apart stay distinct, while
    // joining ends by coordinates rounded to the millimetre would merge them.
    const Aneis pequeno = tracar({"##.", "#.#", ".##"}, 1e-5, QPointF(500000, 7400000));
    ASSERT_EQ(pequeno.size(), grande.size());
    for (std::size_t i = 0; i < grande.size(); ++i) {
        EXPECT_EQ(pequeno[i].size(), grande[i].size());
        EXPECT_EQ(pequeno[i].front(), pequeno[i].back());
    }
}

TEST(ContornoMascara, MascarasAleatoriasSeparamCelulasMarcadas)
{
    std::mt19937 gerador(20261221);
    for (int rodada = 0; rodada < 40; ++rodada) {
        const int colunas = 1 + static_cast<int>(gerador() % 30);
        const int linhas = 1 + static_cast<int>(gerador() % 30);
        const double densidade = 0.2 + 0.6 * (gerador() % 100) / 100.0;
        std::bernoulli_distribution marca(densidade);
        std::vector<char> m(static_cast<std::size_t>(colunas) * linhas);
        for (char& c : m)
            c = marca(gerador);
        // The origin moves with the round, so a position that ignored it would fail. The rectangle
        // has no size here: the corner, the counts and the cell size must be enough.
        const QPointF origem(320000.0 + rodada, 7000000.0);
        const double celula = 2.5;
        const Aneis aneis = Terraplenagem::contornoDeMascara(m, colunas, linhas, QRectF(origem, QSizeF()), celula);
        for (const auto& a : aneis) {
            ASSERT_GT(a.size(), 3u);
            EXPECT_EQ(a.front(), a.back());
        }
        for (int r = 0; r < linhas; ++r) {
            for (int k = 0; k < colunas; ++k) {
                const QPointF c(origem.x() + (k + 0.5) * celula, origem.y() + (r + 0.5) * celula);
                // One answer is taken over the whole set of rings, so a hole's ring has to turn
                // the inside of its outer ring back to outside. A mask with no marked cell has no
                // rings, and its centres must be outside.
                ASSERT_EQ(RasterApoio::paridade(aneis, c), m[r * colunas + k] != 0)
                    << "rodada " << rodada << " celula " << k << "," << r;
            }
        }
    }
}

} // namespace
