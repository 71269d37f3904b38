#include "spatial/Espacial.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

using Espacial::Caixa;

TEST(Espacial, CelulaLimitadaPrendeNasBordasENaN)
{
    struct Caso {
        double v;
        int esperado;
    };
    const Caso casos[] = {{-5, 0}, {0, 0}, {9.99, 0}, {10, 1}, {95, 9}, {100, 9}, {1e300, 9},
                          {std::numeric_limits<double>::quiet_NaN(), 0},
                          {std::numeric_limits<double>::infinity(), 9}};
    for (const Caso& c : casos)
        EXPECT_EQ(Espacial::celulaLimitada(c.v, 0.0, 10.0, 10), c.esperado) << c.v;
}

TEST(Espacial, GradeVisitaOsItensDasCelulasDaCaixa)
{
    Caixa tudo;
    tudo.incluir(600000, 7400000);
    tudo.incluir(601000, 7401000);
    Espacial::GradeBaldes g(tudo, 100);
    EXPECT_EQ(g.colunas(), 10);
    EXPECT_EQ(g.linhas(), 10);
    Caixa a, b;
    a.incluir(600010, 7400010);
    a.incluir(600020, 7400020);
    b.incluir(600900, 7400900);
    b.incluir(600990, 7400990);
    g.adicionar(1, a);
    g.adicionar(2, b);
    std::set<int> vistos;
    Caixa q;
    q.incluir(600000, 7400000);
    q.incluir(600050, 7400050);
    g.paraCada(q, [&](int id) { vistos.insert(id); });
    EXPECT_EQ(vistos, std::set<int>{1});
    // A very thin box still gets a bounded grid.
    Caixa fina;
    fina.incluir(0, 0);
    fina.incluir(1e6, 1e-6);
    Espacial::GradeBaldes g2(fina, 1000000, 1000);
    EXPECT_LE(static_cast<long long>(g2.colunas()) * g2.linhas(), 1000);
}

// Filing all boxes at once visits the same items in the same order, cell by cell, as filing them one
// by one (empty boxes and boxes past the grid included).
TEST(Espacial, GradeComTodasAsCaixasDeUmaVez)
{
    Caixa tudo;
    tudo.incluir(0, 0);
    tudo.incluir(100, 80);
    std::mt19937 g(3);
    std::uniform_real_distribution<double> u(-10, 110), lado(0, 25);
    std::vector<Caixa> caixas(500);
    for (size_t i = 0; i < caixas.size(); ++i) {
        if (i % 50 == 7)
            continue;   // empty
        const double x = u(g), y = u(g);
        caixas[i].incluir(x, y);
        caixas[i].incluir(x + lado(g), y + lado(g));
    }
    Espacial::GradeBaldes umaAUma(tudo, 60), todas(tudo, 60);
    for (size_t i = 0; i < caixas.size(); ++i)
        umaAUma.adicionar(static_cast<int>(i), caixas[i]);
    todas.adicionarTodas(caixas);
    for (int l = 0; l < todas.linhas(); ++l) {
        for (int k = 0; k < todas.colunas(); ++k) {
            Caixa q;
            q.incluir((k + 0.5) * todas.passo(), (l + 0.5) * todas.passo());
            std::vector<int> a, b;
            umaAUma.paraCada(q, [&](int id) { a.push_back(id); });
            todas.paraCada(q, [&](int id) { b.push_back(id); });
            EXPECT_EQ(a, b) << l << "," << k;
        }
    }
}

TEST(Espacial, DistanciaEAneis)
{
    EXPECT_DOUBLE_EQ(Espacial::distanciaPontoSegmento({5, 3}, {0, 0}, {10, 0}), 3.0);
    EXPECT_DOUBLE_EQ(Espacial::distanciaPontoSegmento({-3, 4}, {0, 0}, {10, 0}), 5.0);
    EXPECT_DOUBLE_EQ(Espacial::distanciaPontoSegmento({3, 4}, {0, 0}, {0, 0}), 5.0);
    const std::vector<QPointF> q = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    const std::vector<QPointF> girado = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    const std::vector<QPointF> invertido = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const std::vector<QPointF> outro = {{0, 0}, {1, 0}, {1, 2}, {0, 1}};
    EXPECT_TRUE(Espacial::aneisIguais(q, girado));
    EXPECT_TRUE(Espacial::aneisIguais(q, invertido));
    EXPECT_FALSE(Espacial::aneisIguais(q, outro));
}
