// Stored working boundaries: the stored form read and written, hostile stored data checked on load, the
// plot fingerprint that keeps an entry on its own plot, and the round trip through the dialog's editor.
#include "TirosApoio.h"

#include "passes_tool/TirosLimites.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace TirosApoio;
using namespace FerramentaTiros;

namespace {

// Text that fails to parse, or whose top level is not an object, gives an empty object, so a typo
// in a literal shows up as missing members, not as a parse error.
QJsonObject json(const char* texto)
{
    return QJsonDocument::fromJson(QByteArray(texto)).object();
}

TEST(TirosLimitesJson, LeituraComValoresHostis)
{
    const CfgTalhao c = cfgDeJson(json(R"({"nVert": 4,
        "lados": [[0, 2], [2, 0, 7, 1e9, 3, -5], "x", [1.5, 2, -1, "a", 1, 600]],
        "recortes": [{"pts": [[1, 2], [3], "z", [5, 6]], "dist": -2}, 7]})"));
    EXPECT_EQ(c.nVert, 4);
    // The string "x" keeps its place as a default side, so later entries keep their index.
    ASSERT_EQ(c.lados.size(), 4u);
    // A short array reads as missing members.
    EXPECT_EQ(c.lados[0].ini, 0);
    EXPECT_EQ(c.lados[0].fim, 2);
    EXPECT_EQ(c.lados[0].manobra, 0);
    EXPECT_EQ(c.lados[0].dist, 0);
    // Kinds folded to the engine's, distances and radii clamped to the editor's range.
    EXPECT_EQ(c.lados[1].manobra, 2);
    EXPECT_EQ(c.lados[1].dist, 500);
    // An unknown corner kind, here 3, falls back to 0.
    EXPECT_EQ(c.lados[1].canto, 0);
    EXPECT_EQ(c.lados[1].raio, 0);
    EXPECT_EQ(c.lados[2].ini, 0); // not an array
    EXPECT_EQ(c.lados[3].ini, 0); // 1.5 is not an integer
    // Both -1 here and 7 above read as 2, so an unknown kind is neither wrapped modulo 3 nor moved
    // to the nearest valid value.
    EXPECT_EQ(c.lados[3].manobra, 2);
    EXPECT_EQ(c.lados[3].canto, 1);
    EXPECT_EQ(c.lados[3].raio, 500);
    // The bare 7 still counts as a cut-out; likewise "z" below stays as a point, giving four.
    ASSERT_EQ(c.recortes.size(), 2u);
    EXPECT_EQ(c.recortes[0].dist, 0);
    ASSERT_EQ(c.recortes[0].pts.size(), 4u);
    EXPECT_EQ(c.recortes[0].pts[1], QPointF(3, 0));
    EXPECT_FALSE(c.temMarca);
    // Members of the wrong type read as empty lists.
    EXPECT_TRUE(cfgDeJson(json(R"({"nVert": "4", "lados": 3, "recortes": {}})")).lados.empty());
}

TEST(TirosLimitesJson, IdaEVolta)
{
    CfgTalhao c;
    c.nVert = 4;
    c.lados = {{0, 2, 1, 12.5, 1, 20}, {2, 0, 0, 0, 0, 0}};
    c.recortes = {{{{1, 1}, {2, 1}, {2, 2}, {1, 1}}, 3.5}};
    c.temMarca = true;
    c.centro = {600050.25, 7400050.5};
    c.area = 2500;
    const QJsonObject o = cfgParaJson(c);
    // A side is stored by position, as ini, fim, manobra, dist, canto, raio; changing that order
    // would misread drawings already saved.
    EXPECT_EQ(o.value("lados").toArray().at(0).toArray(), (QJsonArray {0, 2, 1, 12.5, 1, 20.0}));
    EXPECT_TRUE(o.value("nVert").isDouble());
    const CfgTalhao v = cfgDeJson(o);
    EXPECT_EQ(v.nVert, 4);
    ASSERT_EQ(v.lados.size(), 2u);
    EXPECT_EQ(v.lados[0].dist, 12.5);
    EXPECT_EQ(v.lados[0].raio, 20);
    ASSERT_EQ(v.recortes.size(), 1u);
    EXPECT_EQ(v.recortes[0].pts.size(), 4u);
    EXPECT_EQ(v.recortes[0].dist, 3.5);
    EXPECT_TRUE(v.temMarca);
    EXPECT_EQ(v.centro, c.centro);
}

TEST(TirosLimitesJson, LadosBemFormados)
{
    using L = LimiteTrabalho::Lado;
    struct Caso {
        std::vector<L> lados;
        int n;
        bool ok;
    };
    // Sides must chain, each fim being the next ini and the last closing on the first, and cover
    // the ring once. {3,1},{1,3} passes through index 0 and spans 2 + 2 = 4 edges;
    // {0,2},{2,1},{1,0} spans 2 + 3 + 3 = 8. Equal ends mean the whole ring, so such a side must
    // stand alone.
    const Caso casos[] = {
        {{{0, 0}}, 4, true},
        {{{1, 1}}, 4, true},
        {{{0, 2}, {2, 0}}, 4, true},
        {{{3, 1}, {1, 3}}, 4, true},
        {{{0, 1}, {1, 2}, {2, 3}, {3, 0}}, 4, true},
        {{}, 4, false},
        {{{0, 2}}, 4, false},
        {{{0, 2}, {2, 0}}, 2, false},
        {{{0, 5}, {5, 0}}, 4, false},
        {{{-1, 2}, {2, -1}}, 4, false},
        {{{0, 2}, {3, 0}}, 4, false},
        {{{0, 2}, {2, 1}, {1, 0}}, 4, false}, // twice around the ring
        {{{0, 0}, {0, 0}}, 4, false},
    };
    for (size_t i = 0; i < std::size(casos); ++i)
        EXPECT_EQ(LimiteTrabalho::ladosBemFormados(casos[i].lados, casos[i].n), casos[i].ok) << i;
}

TEST(TirosLimitesJson, MarcaDoTalhao)
{
    QPointF centro;
    double area = 0;
    marcaDoAnel(retangulo(kX0, kY0, 200, 100), &centro, &area);
    EXPECT_NEAR(area, 20000, 1e-6);
    EXPECT_NEAR(centro.x(), kX0 + 100, 1e-6);
    EXPECT_NEAR(centro.y(), kY0 + 50, 1e-6);
    CfgTalhao c;
    c.temMarca = true;
    c.centro = centro;
    c.area = area;
    // The area goes from 20000 to 20100 and the centre moves by (0.5, 0.25), which is within
    // tolerance.
    EXPECT_TRUE(confereComAnel(c, retangulo(kX0 + 0.5, kY0, 200, 100.5)));  // a vertex nudged
    EXPECT_FALSE(confereComAnel(c, retangulo(kX0 + 400, kY0, 200, 100))); // another plot
    // Same corner, but the area is 30000 and the centre lies 25 m further north.
    EXPECT_FALSE(confereComAnel(c, retangulo(kX0, kY0, 200, 150)));
    // Without a fingerprint there is nothing to compare, so the ring rejected above is now
    // accepted.
    c.temMarca = false;
    EXPECT_TRUE(confereComAnel(c, retangulo(kX0 + 400, kY0, 200, 100)));
}

} // namespace
