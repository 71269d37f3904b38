// Management zones (breaks, per plot, smoothing) and the index and zone maps of a grid.
#include "sampling/Indices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Indices;

namespace {

// A grid of K × L cells of 10 m, all of plot `talhao` and valid, values row by row.
Grade grade(int K, int L, const std::vector<double>& valores, int talhao = 0)
{
    Grade g;
    g.celula = 10;
    g.x0 = 1000;
    g.y0 = 2000;
    g.largura = 10.0 * K;
    g.altura = 10.0 * L;
    for (int r = 0; r < L; ++r)
        for (int c = 0; c < K; ++c) {
            Celula k;
            k.talhao = talhao;
            k.coluna = c;
            k.linha = r;
            k.x = g.x0 + 10 * c;
            k.y = g.y0 + g.altura - 10 * (r + 1);
            k.largura = k.altura = 10;
            k.valor = valores[size_t(r * K + c)];
            k.valido = true;
            g.celulas.push_back(k);
        }
    return g;
}

std::vector<int> zonasDe(const Grade& g)
{
    std::vector<int> z;
    for (const Celula& c : g.celulas)
        z.push_back(c.zona);
    return z;
}

} // namespace

TEST(IndicesZonas, QuebrasPorContagemIgual)
{
    Grade g = grade(10, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    g.celulas.push_back(g.celulas[0]);
    g.celulas.back().valido = false; // an invalid cell gets no zone
    g.celulas.back().zona = 4;
    EXPECT_EQ(zonear(g, 3, false, false), (std::vector<double>{4, 7}));
    EXPECT_EQ(zonasDe(g), (std::vector<int>{1, 1, 1, 2, 2, 2, 3, 3, 3, 3, -1}));

    // Every value equal: every break equals it and every cell takes the highest zone.
    Grade igual = grade(3, 2, std::vector<double>(6, 0.42));
    EXPECT_EQ(zonear(igual, 4, false, false), (std::vector<double>(3, 0.42)));
    EXPECT_EQ(zonasDe(igual), std::vector<int>(6, 4));
    const Amostragem::Mapa m = mapaDasZonas(igual, 4);
    ASSERT_EQ(m.classes.size(), 4u);
    EXPECT_EQ(m.classes[0].area, 0);
    EXPECT_EQ(m.classes[3].area, 600);
    EXPECT_EQ(m.classes[3].cor, QColor("#1a9850"));
    EXPECT_EQ(m.classes[0].cor, QColor("#d73027"));
    EXPECT_EQ(m.maximo, 0.42);

    // The count is clamped to 2 … 9; no valid cell gives no breaks.
    Grade d = grade(4, 1, {1, 2, 3, 4});
    EXPECT_EQ(zonear(d, 1, false, false).size(), 1u);
    EXPECT_EQ(zonear(d, 0, false, false).size(), 1u);
    EXPECT_EQ(zonear(d, 12, false, false).size(), 8u);
    for (Celula& c : d.celulas)
        c.valido = false;
    EXPECT_TRUE(zonear(d, 3, false, false).empty());
    EXPECT_EQ(zonasDe(d), std::vector<int>(4, -1));
}

TEST(IndicesZonas, PorTalhaoQuebrasIndependentes)
{
    Grade g = grade(4, 1, {1, 2, 3, 4});
    Grade b = grade(4, 1, {100, 200, 300, 400}, 1);
    for (Celula& c : g.celulas)
        c.linha = 1;
    g.celulas.insert(g.celulas.begin(), b.celulas.begin(), b.celulas.end()); // plot 1 first in grid order
    EXPECT_EQ(zonear(g, 2, true, false), std::vector<double>{3}); // the breaks of plot 0
    EXPECT_EQ(zonasDe(g), (std::vector<int>{1, 1, 2, 2, 1, 1, 2, 2}));
    EXPECT_EQ(zonear(g, 2, false, false), std::vector<double>{100});
    EXPECT_EQ(zonasDe(g), (std::vector<int>{2, 2, 2, 2, 1, 1, 1, 1}));
}

TEST(IndicesZonas, SuavizacaoDeCelulasIsoladas)
{
    // 3 × 3 of high values with a low centre: three zones put the centre alone in zone 1.
    std::vector<double> v(9, 9.0);
    v[4] = 0;
    Grade g = grade(3, 3, v);
    zonear(g, 3, false, false);
    ASSERT_EQ(g.celulas[4].zona, 1);
    Grade s = grade(3, 3, v);
    zonear(s, 3, false, true);
    EXPECT_EQ(s.celulas[4].zona, 3);

    // The same low cell on an edge (two zoned neighbours) stays.
    Grade borda = grade(3, 1, {9, 0, 9});
    zonear(borda, 2, false, true);
    EXPECT_EQ(borda.celulas[1].zona, 1);

    // Neighbours of another plot never count.
    Grade outro = grade(3, 3, v);
    for (Celula& c : outro.celulas)
        if (c.linha == 0)
            c.talhao = 1;
    zonear(outro, 3, false, true);
    EXPECT_EQ(outro.celulas[4].zona, 3); // five neighbours of its plot, none in zone 1
    for (Celula& c : outro.celulas)
        if (c.linha != 1)
            c.talhao = 1;
    zonear(outro, 3, false, true);
    EXPECT_EQ(outro.celulas[4].zona, 1); // only two neighbours in its plot

    // Four neighbours in zone 2 and four in zone 3, none in its own zone 1: the lower zone wins.
    Grade empate = grade(3, 3, {1, 1, 1, 1, 0, 2, 2, 2, 2});
    zonear(empate, 3, false, false);
    ASSERT_EQ(zonasDe(empate), (std::vector<int>{2, 2, 2, 2, 1, 3, 3, 3, 3}));
    zonear(empate, 3, false, true);
    EXPECT_EQ(empate.celulas[4].zona, 2);
}

TEST(IndicesZonas, SuavizacaoComIndiceDensoIgualAoOrdenado)
{
    // A grid with holes and cells of two plots: the smoothing against a plain search over all cells.
    std::mt19937 rng(8110);
    std::uniform_real_distribution<double> u(0, 1);
    const int K = 40, L = 30;
    std::vector<double> v(size_t(K * L));
    for (double& x : v)
        x = u(rng);
    Grade g = grade(K, L, v);
    std::vector<Celula> mantidas;
    for (Celula c : g.celulas) {
        if (u(rng) < 0.1)
            continue;
        c.talhao = c.coluna < 20 ? 0 : 1;
        mantidas.push_back(c);
    }
    g.celulas = mantidas;
    Grade bruto = g;
    zonear(bruto, 4, true, false);
    zonear(g, 4, true, true);
    for (size_t i = 0; i < g.celulas.size(); ++i) {
        const Celula& c = bruto.celulas[i];
        int conta[10] = {0}, m = 0;
        for (const Celula& o : bruto.celulas)
            if (&o != &c && std::abs(o.coluna - c.coluna) <= 1 && std::abs(o.linha - c.linha) <= 1 &&
                o.talhao == c.talhao && o.zona >= 0) {
                ++m;
                ++conta[o.zona];
            }
        int esperado = c.zona;
        if (m > 2 && conta[c.zona] < 2) {
            esperado = 1;
            for (int z = 1; z <= 4; ++z)
                if (conta[z] > conta[esperado])
                    esperado = z;
        }
        ASSERT_EQ(g.celulas[i].zona, esperado) << i;
    }
}

TEST(IndicesMapas, MapaDoIndiceEntrePercentis)
{
    std::vector<double> v;
    for (int i = 0; i < 100; ++i)
        v.push_back(i);
    v[99] = 1000; // an outlier joins the last class
    Grade g = grade(10, 10, v);
    g.celulas[5].valido = false;
    const Amostragem::Mapa m = mapaDoIndice(g, 5);
    ASSERT_EQ(m.imagem.size(), QSize(10, 10));
    EXPECT_EQ(m.x0, 1000);
    EXPECT_EQ(m.altura, 100);
    // 99 values: lo at position 1 (value 1), hi at position 96 (value 97).
    EXPECT_EQ(m.minimo, 1);
    EXPECT_EQ(m.maximo, 97);
    ASSERT_EQ(m.classes.size(), 5u);
    EXPECT_DOUBLE_EQ(m.classes[1].minimo, 1 + 96.0 / 5);
    EXPECT_EQ(m.classes[2].cor, QColor("#fee08b"));
    EXPECT_EQ(m.imagem.pixelColor(9, 9), QColor("#1a9850"));
    EXPECT_EQ(m.imagem.pixelColor(0, 0), QColor("#d73027"));
    EXPECT_EQ(m.imagem.pixelColor(5, 0).alpha(), 0); // invalid: transparent
    double area = 0;
    for (const auto& c : m.classes)
        area += c.area;
    EXPECT_EQ(area, 99 * 100.0);
    EXPECT_TRUE(m.mediaPorTalhao.empty());
    EXPECT_EQ(mapaDoIndice(g, 1).classes.size(), 2u);
    EXPECT_EQ(mapaDoIndice(g, 12).classes.size(), 9u);
}

TEST(IndicesMapas, FaixaNulaFicaNumaClasse)
{
    struct Caso {
        double valor;
    };
    // All equal: hi = value + 1e-9. So large that 1e-9 adds nothing: hi equals lo, still one class.
    for (double valor : {0.37, 1e12, -3e15}) {
        SCOPED_TRACE(valor);
        const Amostragem::Mapa m = mapaDoIndice(grade(3, 3, std::vector<double>(9, valor)), 5);
        ASSERT_EQ(m.classes.size(), 5u);
        EXPECT_EQ(m.minimo, valor);
        EXPECT_EQ(m.classes[0].area, 900);
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(m.classes[size_t(i)].area, 0);
        EXPECT_EQ(m.imagem.pixelColor(2, 2), QColor("#d73027"));
    }
    Grade vazia = grade(2, 2, {1, 2, 3, 4});
    for (Celula& c : vazia.celulas)
        c.valido = false;
    const Amostragem::Mapa m = mapaDoIndice(vazia, 5);
    EXPECT_TRUE(m.imagem.isNull());
    EXPECT_TRUE(m.classes.empty());
}

TEST(IndicesMapas, MapaDasZonas)
{
    Grade g = grade(5, 1, {1, 2, 3, 4, 5});
    zonear(g, 3, false, false);
    const Amostragem::Mapa m = mapaDasZonas(g, 3);
    ASSERT_EQ(m.classes.size(), 3u);
    EXPECT_EQ(m.classes[0].minimo, 1);
    EXPECT_EQ(m.classes[0].maximo, 1);
    EXPECT_EQ(m.classes[2].maximo, 5);
    EXPECT_EQ(m.classes[1].area, 200);
    EXPECT_EQ(m.classes[1].cor, QColor("#fee08b"));
    EXPECT_EQ(m.minimo, 1);
    EXPECT_EQ(m.maximo, 5);
    EXPECT_EQ(m.imagem.pixelColor(4, 0), QColor("#1a9850"));
    // Ramp between stops: 4 zones, zone 2 at t = 4/3.
    Grade q = grade(4, 1, {1, 2, 3, 4});
    zonear(q, 4, false, false);
    const QColor c = mapaDasZonas(q, 4).classes[1].cor;
    EXPECT_EQ(c, QColor(int((0xfe - 0xfc) / 3.0 + 0xfc), int((0xe0 - 0x8d) / 3.0 + 0x8d),
                        int((0x8b - 0x59) / 3.0 + 0x59)));
}
