// Controlled-gradient base line, parallel passes, resampling and the straight-versus-gradient comparison.
#include "passes/Desnivel.h"
#include "passes/Tiros.h"

#include "PassesApoio.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

using namespace PassesApoio;

namespace {

// A terrain on a grid of points over [x0, x0 + lado] × [y0, y0 + lado], z = 500 + gx·(x − x0) + gy·(y − y0).
Terreno::Mdt plano(double x0, double y0, double lado, double gx, double gy, double passo = 20)
{
    std::vector<Terreno::Ponto3> pts;
    for (double x = 0; x <= lado + 1e-9; x += passo)
        for (double y = 0; y <= lado + 1e-9; y += passo)
            pts.push_back({x0 + x, y0 + y, 500 + gx * x + gy * y});
    return Terreno::gerarMdt(pts, Terreno::OpcoesMdt());
}

std::vector<double> xs(const std::vector<QPointF>& l)
{
    std::vector<double> v;
    for (const QPointF& p : l)
        v.push_back(p.x());
    return v;
}

void esperaPerto(const std::vector<double>& a, const std::vector<double>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k)
        EXPECT_NEAR(a[k], b[k], 1e-9) << k;
}

} // namespace

TEST(Desnivel, Reamostrar)
{
    const std::vector<QPointF> seg = {{0, 0}, {10, 0}};
    esperaPerto(xs(Desnivel::reamostrar(seg, 3)), {0, 3, 6, 9, 10});
    esperaPerto(xs(Desnivel::reamostrar(seg, 4)), {0, 4, 8, 10});
    esperaPerto(xs(Desnivel::reamostrar(seg, 4.9)), {0, 4.9, 9.8});
    // The step carries across vertices.
    const auto dobra = Desnivel::reamostrar({{0, 0}, {2, 0}, {2, 4}}, 3);
    ASSERT_EQ(dobra.size(), 3u);
    EXPECT_NEAR(dobra[1].y(), 1, 1e-12);
    EXPECT_EQ(Desnivel::reamostrar({{1, 1}}, 3).size(), 1u);
    EXPECT_NEAR(Desnivel::comprimento({{0, 0}, {3, 4}, {3, 5}}), 6, 1e-12);
}

TEST(Desnivel, PassadasParalelasAUmaLinhaReta)
{
    const QPainterPath ret = caminho(retangulo(600000, 7400000, 200, 100));
    // A short base line inside the region, along x at y = 50: passes at ±5, ±15 ... m, crossing the
    // whole region.
    const std::vector<QPointF> base = {{600080, 7400050}, {600120, 7400050}};
    const auto t = Desnivel::passadasParalelas(ret, base, 10);
    ASSERT_EQ(t.size(), 10u);
    for (size_t k = 0; k < t.size(); ++k) {
        const double y = t[k].front().y() - 7400000;
        EXPECT_NEAR(y, 5 + 10.0 * k, 1e-3) << k; // rising signed distance: left of travel is +y
        for (const QPointF& p : t[k])
            EXPECT_NEAR(p.y() - 7400000, y, 1e-3);
        EXPECT_NEAR(Tiros::comprimento(t[k]), 200, 5.1);
    }
    // Phase 0: one pass on the base line itself.
    const auto t0 = Desnivel::passadasParalelas(ret, base, 10, 0);
    bool naLinha = false;
    for (const auto& l : t0)
        naLinha = naLinha || std::abs(l.front().y() - 7400050) < 1e-3;
    EXPECT_TRUE(naLinha);
    EXPECT_TRUE(Desnivel::passadasParalelas(ret, {{600100, 7400050}, {600100, 7400050}}, 10).empty());
    EXPECT_TRUE(Desnivel::passadasParalelas(ret, {{600100, 7400050}}, 10).empty());
    EXPECT_TRUE(Desnivel::passadasParalelas(QPainterPath(), base, 10).empty());
    EXPECT_TRUE(Desnivel::passadasParalelas(ret, base, 0).empty());
}

TEST(Desnivel, PassadaQueSaiEVoltaSeParte)
{
    // A U-shaped region: the passes across both arms are split in two.
    const QPainterPath u = caminho({{0, 0}, {100, 0}, {100, 100}, {70, 100}, {70, 30}, {30, 30}, {30, 100}, {0, 100}, {0, 0}});
    const auto t = Desnivel::passadasParalelas(u, {{0, 50}, {100, 50}}, 10);
    int braco = 0;
    for (const auto& l : t)
        if (l.front().y() > 30)
            ++braco;
    EXPECT_EQ(braco, 14); // 7 lines above y = 30, each cut into two pieces
}

TEST(Desnivel, CurvaFechadaLigadaNumaSoLinha)
{
    // Around a closed circular base line the levels inside it close on themselves: each is linked into
    // one polyline whose last point repeats its first.
    std::vector<QPointF> circulo;
    for (int k = 0; k <= 64; ++k)
        circulo.push_back({200 + 60 * std::cos(k * M_PI / 32), 200 + 60 * std::sin(k * M_PI / 32)});
    const auto t = Desnivel::passadasParalelas(caminho(retangulo(0, 0, 400, 400)), circulo, 10);
    int fechadas = 0;
    for (const auto& l : t)
        fechadas += l.size() > 3 && dist(l.front(), l.back()) < 1e-9;
    EXPECT_GE(fechadas, 3);
}

TEST(Desnivel, LinhaBaseAutomatica)
{
    const Anel anel = retangulo(600000, 7400000, 400, 300);
    // 2 % slope along y: the base line runs along x at the median elevation.
    const Terreno::Mdt rampa = plano(600000, 7400000, 400, 0, 0.02);
    const auto base = Desnivel::linhaBaseAutomatica(rampa, anel);
    ASSERT_GE(base.size(), 2u);
    double z0 = 0;
    ASSERT_TRUE(Terreno::cotaEm(rampa, base[base.size() / 2], &z0));
    for (const QPointF& p : base)
        EXPECT_NEAR(p.y(), base.front().y(), 0.01);
    // 40 × 40 samples, the median is the upper middle one: row 20 at y = 20.5 × 300 / 40.
    EXPECT_NEAR(base.front().y() - 7400000, 20.5 * 300 / 40, 0.01);
    // Flat (0.2 %), or no triangles, or too few samples: no line.
    EXPECT_TRUE(Desnivel::linhaBaseAutomatica(plano(600000, 7400000, 400, 0, 0.002), anel).empty());
    EXPECT_TRUE(Desnivel::linhaBaseAutomatica(Terreno::Mdt(), anel).empty());
    EXPECT_TRUE(Desnivel::linhaBaseAutomatica(rampa, retangulo(600000, 7400000, 0.5, 0.5)).empty());
}

TEST(Desnivel, ArrematesEDesnivelDasLinhas)
{
    using L = std::vector<std::vector<QPointF>>;
    auto reta = [](double l) { return std::vector<QPointF>{{0, 0}, {l, 0}}; };
    EXPECT_EQ(Desnivel::contarArremates(L{reta(100), reta(10)}, 0.5), 0);
    EXPECT_EQ(Desnivel::contarArremates(L{reta(100), reta(100), reta(40), reta(100)}, 0.5), 1);
    EXPECT_EQ(Desnivel::contarArremates(L{reta(100), reta(100), reta(50), reta(100)}, 0.5), 0);

    const Terreno::Mdt m = plano(0, -50, 200, 0.05, 0);
    double media = -1, maximo = -1;
    Desnivel::desnivelDasLinhas(m, L{{{10, 0}, {12, 0}}}, &media, &maximo);
    EXPECT_EQ(media, 0);
    EXPECT_EQ(maximo, 0);
    Desnivel::desnivelDasLinhas(m, L{{{10, 0}, {12.5, 0}}}, &media, &maximo);
    EXPECT_NEAR(media, 5, 1e-6);
    Desnivel::desnivelDasLinhas(m, L{{{10, 0}, {110, 0}}, {{10, 0}, {10, 100}}}, &media, &maximo);
    EXPECT_NEAR(media, 2.5, 1e-6);
    EXPECT_NEAR(maximo, 5, 1e-6);
    // Segments with an end outside the model do not count.
    Desnivel::desnivelDasLinhas(m, L{{{-100, 0}, {-50, 0}}}, &media, nullptr);
    EXPECT_EQ(media, 0);
    Desnivel::desnivelDasLinhas(Terreno::Mdt(), L{{{10, 0}, {110, 0}}}, &media, &maximo);
    EXPECT_EQ(maximo, 0);
}

TEST(Desnivel, Comparar)
{
    const Anel anel = retangulo(600000, 7400000, 400, 300);
    Desnivel::Parametros p{12, 1, 0.5};
    const Terreno::Mdt rampa = plano(600000, 7400000, 400, 0.01, 0.02);
    const Desnivel::Resultado r = Desnivel::comparar(rampa, anel, {}, {}, p);
    EXPECT_TRUE(r.aviso.isEmpty());
    EXPECT_NEAR(r.area, 376.0 * 276 / 10000, 1e-6);
    EXPECT_FALSE(r.reta.linhas.empty());
    EXPECT_FALSE(r.paralela.linhas.empty());
    EXPECT_EQ(r.reta.manobras, static_cast<int>(r.reta.linhas.size()) - 1);
    EXPECT_GT(r.reta.desnivelMaximo, 0);
    EXPECT_NEAR(r.reducaoManobras, (r.reta.manobras - r.paralela.manobras) * 100.0 / r.reta.manobras, 1e-12);
    EXPECT_LT(r.paralela.desnivelMedio, r.reta.desnivelMedio); // the parallel passes follow the contour

    const Desnivel::Resultado plano0 = Desnivel::comparar(plano(600000, 7400000, 400, 0, 0), anel, {}, {}, p);
    EXPECT_EQ(plano0.aviso, QStringLiteral("terreno plano: escolha uma linha-base no desenho"));
    EXPECT_FALSE(plano0.reta.linhas.empty());
    EXPECT_TRUE(plano0.paralela.linhas.empty());
    EXPECT_EQ(plano0.reducaoManobras, 0);
    EXPECT_EQ(Desnivel::comparar(Terreno::Mdt(), anel, {}, {}, p).aviso,
              QStringLiteral("sem pontos com cota: escolha uma linha-base no desenho"));
    const Desnivel::Resultado pequeno = Desnivel::comparar(rampa, retangulo(600000, 7400000, 20, 20), {}, {}, p);
    EXPECT_EQ(pequeno.aviso, QStringLiteral("talhão pequeno demais para a cabeceira"));
    EXPECT_EQ(pequeno.area, 0);
    EXPECT_TRUE(pequeno.linhaBase.empty());

    // A picked base line is used as given, even on flat ground; a diagonal one needs more manoeuvres.
    const std::vector<QPointF> diagonal = {{600000, 7400000}, {600400, 7400300}};
    const Desnivel::Resultado dado = Desnivel::comparar(plano(600000, 7400000, 400, 0, 0), anel, {}, diagonal, p);
    EXPECT_EQ(dado.linhaBase, diagonal);
    EXPECT_TRUE(dado.aviso.isEmpty());
    EXPECT_LT(dado.reducaoManobras, 0);

    // Obstacles are taken out of the worked region.
    const Desnivel::Resultado obst = Desnivel::comparar(rampa, anel, {retangulo(600100, 7400100, 100, 100)}, {}, p);
    EXPECT_NEAR(obst.area, (376.0 * 276 - 10000) / 10000, 1e-6);
    EXPECT_EQ(Desnivel::comparar(rampa, {{0, 0}, {1, 0}, {0, 0}}, {}, {}, p).aviso, QString());
}

TEST(Desnivel, LarguraMinusculaVoltaLogoComAviso)
{
    const QPainterPath ret = caminho(retangulo(600000, 7400000, 1000, 1000));
    QString aviso;
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(Desnivel::passadasParalelas(ret, {{600000, 7400500}, {601000, 7400500}}, 0.01, 0.005, &aviso).empty());
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(aviso, Tiros::avisoEspacamento());
}
