// Stakes: the serpentine grid, surveyed points by name, markings and spacings.
#include "earthworks/Terraplenagem.h"
#include "earthworks/TerraplenagemInterno.h"

#include <gtest/gtest.h>

#include <random>

namespace {

Terreno::Mdt plano(double x0, double y0, double lado, double z0)
{
    std::vector<Terreno::Ponto3> pts;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j)
            pts.push_back({x0 + i * lado / 10, y0 + j * lado / 10, z0 + i * 0.1});
    return Terreno::gerarMdt(pts, {});
}

Terraplenagem::Plataforma retangulo(double x, double y, double w, double h, double cota)
{
    Terraplenagem::Plataforma p;
    p.outline = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    p.elevation = cota;
    return p;
}

} // namespace

TEST(Estacas, GradeEmSerpentina)
{
    const Terreno::Mdt mdt = plano(-10, -10, 60, 100);
    const auto e = Terraplenagem::gradeEstacas(mdt, retangulo(0, 0, 40, 30, 100), 10);
    // Rows at y = 30, 20, 10, 0; five stations a row; ends and corners are border stakes.
    ASSERT_EQ(e.size(), 20u);
    const double ys[] = {30, 20, 10, 0};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 5; ++k) {
            const auto& s = e[static_cast<size_t>(r * 5 + k)];
            const double x = r % 2 == 0 ? k * 10 : 40 - k * 10;
            EXPECT_NEAR(s.position.x(), x, 1e-9) << r << " " << k;
            EXPECT_NEAR(s.position.y(), ys[r], 1e-9);
            const bool borda = k == 0 || k == 4;
            EXPECT_EQ(s.name, QStringLiteral("E%1%2").arg(r * 5 + k + 1).arg(borda ? "B" : "")) << s.name.toStdString();
            EXPECT_NEAR(s.difference, s.terrain - 100, 1e-9);
        }
}

TEST(Estacas, GradeRecusada)
{
    const Terreno::Mdt mdt = plano(-10, -10, 1100, 100);
    EXPECT_TRUE(Terraplenagem::gradeEstacas(mdt, retangulo(0, 0, 40, 30, 100), 0).empty());
    EXPECT_TRUE(Terraplenagem::gradeEstacas(Terreno::Mdt{}, retangulo(0, 0, 40, 30, 100), 10).empty());
    Terraplenagem::Plataforma dois;
    dois.outline = {{0, 0}, {10, 0}};
    EXPECT_TRUE(Terraplenagem::gradeEstacas(mdt, dois, 10).empty());
    EXPECT_TRUE(Terraplenagem::gradeEstacas(mdt, retangulo(0, 0, 1000, 1000, 100), 2).empty());
    EXPECT_FALSE(Terraplenagem::gradeEstacas(mdt, retangulo(0, 0, 1000, 1000, 100), 3).empty());
    // A sliver thinner than a spacing, a million spacings long, is refused instead of walked.
    EXPECT_TRUE(Terraplenagem::gradeEstacas(mdt, retangulo(0, 0, 1e6, 1e-6, 100), 1).empty());
}

TEST(Estacas, BordaDoTerrenoViraEstacaDeBorda)
{
    // The terrain ends at x = 50 while the platform goes on to 80: the edge point becomes a border stake
    // and the stations past it give none.
    const Terreno::Mdt mdt = plano(-10, -10, 60, 100);
    const auto e = Terraplenagem::gradeEstacas(mdt, retangulo(0, 0, 80, 20, 100), 10);
    for (const auto& s : e)
        EXPECT_LE(s.position.x(), 50 + 1e-3);
    int naBeira = 0;
    for (const auto& s : e)
        if (std::abs(s.position.x() - 50) < 1e-3 && s.name.endsWith('B'))
            ++naBeira;
    EXPECT_EQ(naBeira, 3);   // rows 20, 10 and 0
}

TEST(Estacas, VizinhancaIgualAVarreduraLinear)
{
    // The hash answers as a scan of every kept point would, on points of a farm's size.
    std::mt19937 g(7);
    std::uniform_real_distribution<double> u(0, 400);
    const double t = 6.0;
    Terraplenagem::Interno::Vizinhanca viz(t);
    std::vector<QPointF> linear;
    for (int i = 0; i < 4000; ++i) {
        const QPointF p(600000 + u(g), 7400000 + u(g));
        const double d = i % 3 == 0 ? 1e-6 : t;
        bool perto = false;
        for (const QPointF& q : linear)
            perto = perto || std::hypot(q.x() - p.x(), q.y() - p.y()) < d;
        ASSERT_EQ(viz.temPerto(p, d), perto) << i;
        if (!perto) {
            viz.guardar(p);
            linear.push_back(p);
        }
    }
}

TEST(Estacas, PontosCotadosPorNome)
{
    auto pl = retangulo(0, 0, 100, 100, 50);
    const std::vector<Terraplenagem::PontoCota> pontos = {
        {"F1", {10, 10}, 51},  {"e11", {20, 10}, 51}, {"E10", {30, 10}, 49}, {"E2", {40, 10}, 50.5},
        {"P0", {50, 50}, 0},   // no elevation
        {"Fora", {105, 50}, 50}, {"Perto", {100.5, 50}, 50},
    };
    const auto e = Terraplenagem::estacas(pl, pontos, 1.0);
    QStringList nomes;
    for (const auto& s : e)
        nomes << s.name;
    EXPECT_EQ(nomes, (QStringList{"E2", "E10", "e11", "F1", "Perto"}));
    EXPECT_NEAR(e[1].difference, -1, 1e-9);
    // Equal up to case keeps input order; Arabic-Indic digits count as digits.
    const auto f = Terraplenagem::estacas(pl, {{"p3", {1, 1}, 1}, {"P3", {2, 2}, 1}, {QString::fromUtf8("P\u0662"), {3, 3}, 1}}, 0);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].name, QString::fromUtf8("P\u0662"));
    EXPECT_EQ(f[1].name, "p3");
    EXPECT_EQ(f[2].name, "P3");
}

TEST(Estacas, TextosEEspacamentos)
{
    struct Caso {
        double d;
        const char* texto;
    };
    const Caso casos[] = {{0.004, "0,00"}, {-0.004, "0,00"}, {1.234, "C 1,23"}, {-0.5, "A 0,50"}, {1.25, "C 1,25"}};
    for (const Caso& c : casos)
        EXPECT_EQ(Terraplenagem::textoEstaca(c.d), QString::fromUtf8(c.texto)) << c.d;
    struct Area {
        double m2;
        double s;
    };
    const Area areas[] = {{1000, 5}, {4000, 10}, {16000, 20}, {25000, 25}, {100000, 50}, {400000, 100}, {400100, 200}};
    for (const Area& a : areas) {
        const double w = a.m2 / 100;   // rectangles 100 m high: exact areas
        EXPECT_DOUBLE_EQ(Terraplenagem::espacamentoSugerido({{0, 0}, {w, 0}, {w, 100}, {0, 100}}), a.s) << a.m2;
    }
    EXPECT_DOUBLE_EQ(Terraplenagem::espacamentoSugerido({{0, 0}, {1, 1}}), 5);
    Terraplenagem::Estaca a, b, c;
    b.position = {10, 0};
    c.position = {30, 0};
    EXPECT_DOUBLE_EQ(Terraplenagem::espacamentoEstacas({a}), 5);
    EXPECT_DOUBLE_EQ(Terraplenagem::espacamentoEstacas({a, a, a}), 5);
    EXPECT_DOUBLE_EQ(Terraplenagem::espacamentoEstacas({a, b, c}), 10);   // 10, 10, 20: the middle one
}
