// Ground profile along a segment: pieces per crossed triangle and their joining into lines.
#include "TerrenoApoio.h"

#include "terrain/Terreno.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Terreno::cortarLinha;
using Terreno::emendarTrechos;
using Terreno::gerarMdt;
using Terreno::Mdt;
using Terreno::OpcoesMdt;
using Terreno::Ponto3;
using Terreno::TrechoLinha;

namespace {

// Square 0..10 split along the diagonal (0,0)-(10,10); z = x + 2y.
Mdt quadrado()
{
    return gerarMdt({{0, 0, 0}, {10, 0, 10}, {10, 10, 30}, {0, 10, 20}}, OpcoesMdt());
}

// Two squares 0..10 and 25..35 along x, with nothing in between (long sides dropped); z = x.
Mdt doisQuadrados()
{
    std::vector<Ponto3> p;
    for (double x0 : {0.0, 25.0})
        for (auto [dx, dy] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
            p.push_back({x0 + dx, dy, x0 + dx});
    OpcoesMdt op;
    op.ladoMaximo = 14.5;
    return gerarMdt(p, op);
}

} // namespace

TEST(TerrenoPerfil, Trechos)
{
    const Mdt m = quadrado();
    EXPECT_TRUE(cortarLinha(m, QPointF(3, 3), QPointF(3, 3)).empty());
    EXPECT_TRUE(cortarLinha(Mdt(), QPointF(0, 0), QPointF(5, 5)).empty());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(cortarLinha(m, QPointF(nan, 0), QPointF(5, 5)).empty());
    EXPECT_TRUE(cortarLinha(m, QPointF(0, 0), QPointF(std::numeric_limits<double>::infinity(), 5)).empty());
    EXPECT_TRUE(cortarLinha(m, QPointF(50, 50), QPointF(60, 70)).empty());

    // Inside the south-east triangle only.
    const auto um = cortarLinha(m, QPointF(6, 1), QPointF(9, 2));
    ASSERT_EQ(um.size(), 1u);
    EXPECT_NEAR(um[0].distanciaInicio, 0, 1e-12);
    EXPECT_NEAR(um[0].distanciaFim, std::hypot(3, 1), 1e-12);
    EXPECT_NEAR(um[0].cotaInicio, 8, 1e-9);
    EXPECT_NEAR(um[0].cotaFim, 13, 1e-9);

    // Across the diagonal: two pieces meeting at (5, 5).
    const auto dois = cortarLinha(m, QPointF(0, 10), QPointF(10, 0));
    ASSERT_EQ(dois.size(), 2u);
    const double L = std::hypot(10, 10);
    EXPECT_NEAR(dois[0].distanciaInicio, 0, 1e-9);
    EXPECT_NEAR(dois[0].distanciaFim, L / 2, 1e-9);
    EXPECT_NEAR(dois[1].distanciaInicio, L / 2, 1e-9);
    EXPECT_NEAR(dois[1].distanciaFim, L, 1e-9);
    EXPECT_NEAR(dois[0].cotaFim, 15, 1e-9);
    EXPECT_NEAR(dois[1].cotaInicio, 15, 1e-9);
    EXPECT_NEAR(dois[1].cotaFim, 10, 1e-9);

    // Along the shared diagonal: each triangle gives the whole segment; joined, one line.
    const auto aresta = cortarLinha(m, QPointF(0, 0), QPointF(10, 10));
    ASSERT_EQ(aresta.size(), 2u);
    for (const TrechoLinha& t : aresta) {
        EXPECT_NEAR(t.distanciaInicio, 0, 1e-9);
        EXPECT_NEAR(t.distanciaFim, L, 1e-9);
        EXPECT_NEAR(t.cotaFim, 30, 1e-9);
    }
    const auto linhas = emendarTrechos(aresta, 0.01);
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].size(), 2u);

    // A segment starting and ending outside the model is cut at the model's edges.
    const auto atravessa = cortarLinha(m, QPointF(-5, 2), QPointF(15, 2));
    ASSERT_EQ(atravessa.size(), 2u);
    EXPECT_NEAR(atravessa.front().distanciaInicio, 5, 1e-9);
    EXPECT_NEAR(atravessa.back().distanciaFim, 15, 1e-9);
    EXPECT_NEAR(atravessa.front().cotaInicio, 4, 1e-9);
    EXPECT_NEAR(atravessa.back().cotaFim, 14, 1e-9);
}

TEST(TerrenoPerfil, SegmentoMuitoMaiorQueOModelo)
{
    // Kilometres of segment past a 10 m model: same pieces, no sampling of the empty stretch.
    const Mdt m = quadrado();
    const auto t = cortarLinha(m, QPointF(-1e9, 2), QPointF(1e9, 2));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t.front().distanciaInicio, 1e9, 1e-3);
    EXPECT_NEAR(t.back().distanciaFim - t.front().distanciaInicio, 10, 1e-3);
    EXPECT_NEAR(t.front().cotaInicio, 4, 1e-6);

    // Segments so long that their sample numbers pass 2^52 still end, sorted; at such lengths a piece
    // of the model is below the resolution of a parameter and none needs to come out.
    const std::pair<QPointF, QPointF> absurdos[] = {
        {QPointF(-1e300, 2), QPointF(1e300, 2)},
        {QPointF(-1e14, 2), QPointF(1e14, 2)},
        {QPointF(5, -1e200), QPointF(5, 1e200)},
        {QPointF(-1e307, -1e307), QPointF(1e307, 1e307)},
    };
    for (const auto& [a, b] : absurdos) {
        SCOPED_TRACE(a.x());
        const auto r = cortarLinha(m, a, b);
        EXPECT_LE(r.size(), 2u);
        for (size_t i = 1; i < r.size(); ++i)
            EXPECT_LE(r[i - 1].distanciaInicio, r[i].distanciaInicio);
    }
}

TEST(TerrenoPerfil, EmendaComLacunas)
{
    const Mdt m = doisQuadrados();
    ASSERT_EQ(m.triangulos.size(), 12u);
    const auto t = cortarLinha(m, QPointF(-2, 5), QPointF(37, 5));
    ASSERT_EQ(t.size(), 4u);
    struct Caso {
        double tolerancia;
        size_t linhas;
    };
    const Caso casos[] = {{0.5, 2}, {14.99, 2}, {15.01, 1}, {100, 1}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tolerancia);
        const auto linhas = emendarTrechos(t, c.tolerancia);
        ASSERT_EQ(linhas.size(), c.linhas);
        EXPECT_NEAR(linhas.front().front().x(), 2, 1e-9);
        EXPECT_NEAR(linhas.front().front().y(), 0, 1e-9);
        EXPECT_NEAR(linhas.back().back().x(), 37, 1e-9);
        EXPECT_NEAR(linhas.back().back().y(), 35, 1e-9);
    }

    // A piece already covered adds nothing; an overlapping one continues from its end.
    const std::vector<TrechoLinha> sobrepostos{{0, 1, 10, 2}, {2, 5, 8, 6}, {9, 7, 12, 3}, {20, 0, 25, 1}};
    const auto linhas = emendarTrechos(sobrepostos, 1);
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0], (std::vector<QPointF>{{0, 1}, {10, 2}, {12, 3}}));
    EXPECT_EQ(linhas[1], (std::vector<QPointF>{{20, 0}, {25, 1}}));
    EXPECT_TRUE(emendarTrechos({}, 1).empty());
}

TEST(TerrenoPerfil, CoincideComACotaAoLongoDoSegmento)
{
    auto pts = TerrenoApoio::aleatorios(2000, 31, 400000, 7100000, 500);
    for (auto& p : pts)
        p.z = 500 + 10 * std::sin((p.x - 400000) / 40) + 5 * std::cos((p.y - 7100000) / 25);
    const Mdt m = gerarMdt(pts, OpcoesMdt());
    const QPointF a(400010, 7100030), b(400480, 7100470);
    const auto trechos = cortarLinha(m, a, b);
    const double L = std::hypot(b.x() - a.x(), b.y() - a.y());
    ASSERT_GT(trechos.size(), 20u);
    for (size_t i = 1; i < trechos.size(); ++i)
        ASSERT_LE(trechos[i - 1].distanciaInicio, trechos[i].distanciaInicio);
    for (const TrechoLinha& t : trechos) {
        for (auto [d, z] : {std::pair{t.distanciaInicio, t.cotaInicio}, {t.distanciaFim, t.cotaFim}}) {
            const QPointF p = a + (b - a) * (d / L);
            double esperado = 0;
            ASSERT_TRUE(Terreno::cotaEm(m, p, &esperado));
            EXPECT_NEAR(z, esperado, 1e-6);
        }
    }
    // Inside the hull the pieces cover the segment without gaps: one line.
    const auto linhas = emendarTrechos(trechos, 1e-6);
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_NEAR(linhas[0].front().x(), 0, 1e-9);
    EXPECT_NEAR(linhas[0].back().x(), L, 1e-6);
}
