// Manoeuvre choice, the continuous route and its turns, headland rounds and the statistics.
#include "passes/Tiros.h"

#include "PassesApoio.h"

#include <gtest/gtest.h>

using namespace PassesApoio;

namespace {

using Linhas = std::vector<std::vector<QPointF>>;

// Parallel passes along x at y = 0, w, 2w, ... of the given lengths starting at x0.
Linhas faixas(int n, double w, double comprimento = 100, double x0 = 0)
{
    Linhas t;
    for (int k = 0; k < n; ++k)
        t.push_back({{x0, k * w}, {x0 + comprimento, k * w}});
    return t;
}

// Order of the lanes as the route enters them (the y of each pass's entry).
std::vector<int> ordemDasFaixas(const std::vector<QPointF>& rota, const Linhas& t, double w)
{
    std::vector<int> ordem;
    for (size_t k = 1; k < rota.size(); ++k)
        for (const auto& s : t)
            if ((dist(rota[k - 1], s[0]) < 1e-9 && dist(rota[k], s[1]) < 1e-9) ||
                (dist(rota[k - 1], s[1]) < 1e-9 && dist(rota[k], s[0]) < 1e-9))
                ordem.push_back(static_cast<int>(std::lround(s[0].y() / w)));
    return ordem;
}

} // namespace

TEST(TirosPercurso, ManobraEfetiva)
{
    struct Caso {
        double raio;
        int voltas, tipo, pular, esperado, linhas;
    };
    const Caso casos[] = {
        {5, 2, 0, 1, 1, 0},  {6, 2, 0, 1, 1, 0},  {10, 2, 0, 1, 2, 0}, {20, 2, 0, 1, 3, 3},
        {20, 0, 0, 1, 2, 0}, {20, 2, 3, 0, 3, 1}, {20, 2, 1, 4, 1, 0}, {20, 2, 2, 4, 2, 0},
    };
    for (const Caso& c : casos) {
        Tiros::Parametros p;
        p.largura = 12;
        p.raioGiro = c.raio;
        p.voltas = c.voltas;
        p.tipoManobra = c.tipo;
        p.pularLinhas = c.pular;
        int linhas = -1;
        EXPECT_EQ(Tiros::manobraEfetiva(p, &linhas), c.esperado) << c.raio << " " << c.voltas;
        EXPECT_EQ(linhas, c.linhas) << c.raio << " " << c.voltas;
    }
    EXPECT_EQ(Tiros::nomeManobra(3, 1), QStringLiteral("pular 1 linha"));
    EXPECT_EQ(Tiros::nomeManobra(3, 2), QStringLiteral("pular 2 linhas"));
    EXPECT_EQ(Tiros::nomeManobra(2, 7), QStringLiteral("bulbo"));
    EXPECT_EQ(Tiros::nomeManobra(0, 3), QStringLiteral("U"));
    EXPECT_EQ(Tiros::nomeManobra(1, 3), QStringLiteral("U"));
}

TEST(TirosPercurso, SerpentinaComMeiosCirculos)
{
    const Linhas t = faixas(4, 10);
    const auto rota = Tiros::percursoContinuo({}, t, 10, 0, 1, 0, 0, nullptr);
    // 4 passes of 2 points and 3 half circles of 15 points plus their end.
    ASSERT_EQ(rota.size(), 8u + 3 * 15);
    EXPECT_EQ(ordemDasFaixas(rota, t, 10), (std::vector<int>{0, 1, 2, 3}));
    // First turn: centred on (100, 5), radius 5, bulging forward.
    for (int j = 2; j < 17; ++j)
        EXPECT_NEAR(dist(rota[j], QPointF(100, 5)), 5, 1e-9);
    EXPECT_NEAR(rota[9].x(), 105, 1e-9);
}

TEST(TirosPercurso, PontasDesencontradasEFuro)
{
    // The second pass ends earlier on the turn side: the first is extended to the turn line, the second
    // entered by a straight piece from it.
    Linhas t = {{{0, 0}, {100, 0}}, {{0, 10}, {90, 10}}};
    auto rota = Tiros::percursoContinuo({}, t, 10, 0, 1, 0, 0, nullptr);
    ASSERT_GE(rota.size(), 4u);
    EXPECT_EQ(rota[1], QPointF(100, 0));
    EXPECT_EQ(rota[rota.size() - 2], QPointF(90, 10));
    EXPECT_NEAR(rota[rota.size() - 3].x(), 100, 1e-9);
    // A lane split by a hole: its two passes are joined straight, without a turn.
    t = {{{0, 0}, {40, 0}}, {{60, 0}, {100, 0}}};
    rota = Tiros::percursoContinuo({}, t, 10, 0, 1, 0, 0, nullptr);
    EXPECT_EQ(rota, (std::vector<QPointF>{{0, 0}, {40, 0}, {60, 0}, {100, 0}}));
}

TEST(TirosPercurso, PularLinhas)
{
    const Linhas t = faixas(6, 10);
    const auto rota = Tiros::percursoContinuo({}, t, 10, 0, 3, 0, 1, nullptr);
    EXPECT_EQ(ordemDasFaixas(rota, t, 10), (std::vector<int>{0, 2, 4, 5, 3, 1}));
    // Lane 0 to 2: two quarter circles of radius 5 joined by a straight run 5 m beyond the turn line.
    EXPECT_NEAR(rota[2 + 8].x(), 105, 1e-9);
    EXPECT_NEAR(rota[2 + 7].y(), 5, 1e-9);
    const Linhas t9 = faixas(9, 10);
    EXPECT_EQ(ordemDasFaixas(Tiros::percursoContinuo({}, t9, 10, 0, 3, 0, 2, nullptr), t9, 10),
              (std::vector<int>{0, 3, 6, 7, 4, 1, 2, 5, 8}));
}

TEST(TirosPercurso, Bulbo)
{
    const Linhas t = faixas(2, 10);
    const auto rota = Tiros::percursoContinuo({}, t, 10, 0, 2, 8, 0, nullptr);
    ASSERT_EQ(rota.size(), 4u + 31); // 31 arc points, then W, which is the next entry
    const QPointF K(100 + std::sqrt(64.0 - 25.0), 5);
    for (int j = 2; j < 33; ++j)
        EXPECT_NEAR(dist(rota[j], K), 8, 1e-9);
}

TEST(TirosPercurso, PontoDeInicioInverteOsEixos)
{
    const Linhas t = faixas(4, 10);
    const QPointF s(130, 40);
    const auto rota = Tiros::percursoContinuo({}, t, 10, 0, 1, 0, 0, &s);
    EXPECT_EQ(rota.front(), QPointF(100, 30));
    EXPECT_EQ(ordemDasFaixas(rota, t, 10), (std::vector<int>{3, 2, 1, 0}));
}

TEST(TirosPercurso, VoltasDaCabeceiraEEstatisticas)
{
    const Anel anel = retangulo(0, 0, 100, 60);
    const Linhas t = {{{24, 30}, {76, 30}}};
    const auto rota = Tiros::percursoContinuo(anel, t, 12, 2, 1, 0, 0, nullptr);
    // One pass, then the inner lap (6 + 12 = 18 m in) and the outer lap (6 m in), each closed on
    // the point nearest the route's end.
    ASSERT_EQ(rota.size(), 2u + 2 * 6);
    EXPECT_EQ(rota[2], QPointF(82, 30));
    EXPECT_EQ(rota[7], QPointF(82, 30));
    EXPECT_EQ(rota[8], QPointF(94, 30));

    Tiros::Parametros p;
    Tiros::Resultado r;
    r.tiros = faixas(9, 10);
    r.percurso = Tiros::percursoContinuo({}, r.tiros, 10, 0, 1, 0, 0, nullptr);
    r.areaTalhao = 9000;
    p.voltas = 0;
    p.largura = 10;
    p.velocidade = 6;
    const Tiros::Resultado f = Tiros::finalizar(r, p);
    EXPECT_EQ(f.manobras, 8);
    EXPECT_NEAR(f.horas, 900.0 / 6000 + 8 * 30.0 / 3600, 1e-12);
    EXPECT_NEAR(f.tiroMedio, 100, 1e-12);
    EXPECT_NEAR(f.distanciaManobras, 8 * M_PI * 5, 0.5);
    EXPECT_NEAR(r.horas, f.horas, 0); // written into the given result too
    p.velocidade = 0;
    const Tiros::Resultado z = Tiros::finalizar(r, p);
    EXPECT_EQ(z.horas, 0);
    EXPECT_EQ(z.litros, 0);
    EXPECT_EQ(z.haPorHora, 0);
    p.velocidade = 6;
    p.velocidadeManobra = 3;
    p.consumo = 10;
    const Tiros::Resultado v = Tiros::finalizar(r, p);
    EXPECT_NEAR(v.horas, 900.0 / 6000 + v.distanciaManobras / 3000, 1e-12);
    EXPECT_NEAR(v.litros, v.horas * 10, 1e-12);
}

TEST(TirosPercurso, PassadasDadas)
{
    Tiros::Parametros p;
    p.largura = 10;
    p.voltas = 0;
    // Curves handed in: driven in order, the second reversed, joined by a half circle.
    const Linhas t = {{{0, 0}, {50, 1}, {100, 0}}, {{0, 10}, {50, 11}, {100, 10}}};
    const Tiros::Resultado r = Tiros::calcularComPassadas(retangulo(0, -5, 100, 20), p, t);
    EXPECT_EQ(r.direcao, -1);
    EXPECT_EQ(r.tipoManobra, 1);
    EXPECT_EQ(r.pularLinhas, 0);
    EXPECT_EQ(r.manobras, 1);
    ASSERT_EQ(r.percurso.size(), 3u + 15 + 3);
    EXPECT_EQ(r.percurso[18], QPointF(100, 10));
    EXPECT_EQ(r.percurso.back(), QPointF(0, 10));
    // A start point at the far end reverses the list and the first pass.
    const QPointF s(0, 12);
    const auto rota = Tiros::percursoCurvas({}, t, 10, 0, &s);
    EXPECT_EQ(rota.front(), QPointF(0, 10));
    // A gap wider than 1.6 widths: half a width beyond the exit, half a width before the entry.
    const Linhas longe = {{{0, 0}, {100, 0}}, {{100, 30}, {0, 30}}};
    const auto r2 = Tiros::percursoCurvas({}, longe, 10, 0, nullptr);
    ASSERT_EQ(r2.size(), 6u);
    EXPECT_EQ(r2[2], QPointF(105, 0));
    EXPECT_EQ(r2[3], QPointF(105, 30));
}
