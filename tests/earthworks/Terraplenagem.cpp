// Platform earthworks on analytic terrains: planes whose cut and fill are known wedge volumes.
#include "earthworks/Terraplenagem.h"
#include "earthworks/TerraplenagemInterno.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using Terraplenagem::Plataforma;
using Terraplenagem::Taludes;

// A plane z = z0 + gx * x + gy * y sampled on a square lattice from (x0, y0), n x n points `passo` apart.
Terreno::Mdt plano(double x0, double y0, double lado, double z0, double gx, double gy, int n = 21)
{
    std::vector<Terreno::Ponto3> pts;
    const double passo = lado / (n - 1);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = x0 + i * passo, y = y0 + j * passo;
            pts.push_back({x, y, z0 + gx * (x - x0) + gy * (y - y0)});
        }
    return Terreno::gerarMdt(pts, {});
}

std::vector<QPointF> quadrado(double x, double y, double l)
{
    return {{x, y}, {x + l, y}, {x + l, y + l}, {x, y + l}};
}

} // namespace

TEST(Terraplenagem, PlataformaEmNivelSobrePlanoCortaEAterraAsCunhas)
{
    // Terrain rising 10 % eastwards across a 100 m platform at the elevation of its centre line:
    // half the platform is cut and half is fill, each a wedge of 100 * 50 * 5 / 2 m³.
    const Terreno::Mdt mdt = plano(599800, 7399800, 500, 100, 0.1, 0);
    Plataforma pl;
    pl.outline = quadrado(600000, 7400000, 100);
    pl.elevation = 100 + 0.1 * (600050 - 599800);
    const auto r = Terraplenagem::calcular(mdt, pl, {}, 1.0, true);
    EXPECT_NEAR(r.platformArea, 10000, 1e-6);
    EXPECT_NEAR(r.cutVolume, 12500, 12500 * 0.01);
    EXPECT_NEAR(r.fillVolume, 12500, 12500 * 0.01);
    EXPECT_NEAR(r.cutArea, 5000, 100);
    EXPECT_NEAR(r.maxCut, 5, 0.1);
    EXPECT_NEAR(r.maxFill, 5, 0.1);
    EXPECT_NEAR(r.terrainMean, pl.elevation, 0.01);
    EXPECT_DOUBLE_EQ(r.areaWithoutTerrain, 0.0);
    EXPECT_EQ(r.differences.size(), static_cast<size_t>(r.columns) * r.rows);
    ASSERT_EQ(r.outlines.size(), 1u);
    // A repeated closing point changes nothing.
    Plataforma fechada = pl;
    fechada.outline.push_back(fechada.outline.front());
    const auto r2 = Terraplenagem::calcular(mdt, fechada, {}, 1.0, false);
    EXPECT_DOUBLE_EQ(r2.cutVolume, r.cutVolume);
    EXPECT_TRUE(r2.outlines.empty());

    double z = 0;
    ASSERT_TRUE(Terraplenagem::cotaEquilibrio(mdt, pl, {}, 1.0, &z, 1.0));
    EXPECT_NEAR(z, pl.elevation, 0.05);
    // Compaction: more cut is needed per m³ of fill, so the balance moves down.
    ASSERT_TRUE(Terraplenagem::cotaEquilibrio(mdt, pl, {}, 1.3, &z, 1.0));
    EXPECT_LT(z, pl.elevation);
}

TEST(Terraplenagem, PlataformaInclinadaSegueOPlanoDoTerreno)
{
    // A platform sloped exactly like the terrain, one metre below it, is all cut of 1 m.
    const Terreno::Mdt mdt = plano(599800, 7399800, 500, 100, 0.05, 0);
    Plataforma pl;
    pl.outline = quadrado(600000, 7400000, 100);
    pl.elevation = 100 + 0.05 * 250 - 1;
    pl.slopePercent = 5;
    pl.directionDeg = 180;   // descending westwards: rising east, as the terrain
    EXPECT_NEAR(Terraplenagem::cotaProjeto(pl, {600100, 7400050}), pl.elevation + 2.5, 1e-9);
    const auto r = Terraplenagem::calcular(mdt, pl, {}, 2.0, false);
    EXPECT_NEAR(r.cutVolume, 10000, 1);
    EXPECT_NEAR(r.fillVolume, 0, 1e-9);
    EXPECT_NEAR(r.maxCut, 1, 1e-3);
}

TEST(Terraplenagem, MeiaPlataformaForaDoTerreno)
{
    const Terreno::Mdt mdt = plano(600000, 7400000, 200, 100, 0, 0);
    Plataforma pl;
    pl.outline = quadrado(600150, 7400050, 100);   // the eastern half lies past the model
    pl.elevation = 99;
    const auto r = Terraplenagem::calcular(mdt, pl, {}, 1.0, false);
    EXPECT_NEAR(r.areaWithoutTerrain, 5000, 100);
    EXPECT_NEAR(r.cutVolume, 5000, 100);
    EXPECT_DOUBLE_EQ(r.terrainMin, 100);
    EXPECT_DOUBLE_EQ(r.terrainMax, 100);
    // Entirely outside: no terrain statistics.
    pl.outline = quadrado(601000, 7401000, 10);
    const auto fora = Terraplenagem::calcular(mdt, pl, {}, 1.0, false);
    EXPECT_DOUBLE_EQ(fora.terrainMean, 0);
    EXPECT_NEAR(fora.areaWithoutTerrain, 100, 1e-6);
    // Degenerate input: the all-zero result.
    pl.outline = {{0, 0}, {1, 1}};
    const auto vazio = Terraplenagem::calcular(mdt, pl, {}, 1.0, true);
    EXPECT_EQ(vazio.columns, 0);
    EXPECT_TRUE(vazio.differences.empty());
    EXPECT_TRUE(Terraplenagem::calcular(Terreno::Mdt{}, Plataforma{quadrado(0, 0, 10), 0, 0, 0}, {}, 1, false)
                    .differences.empty());
}

TEST(Terraplenagem, TaludesSomamVolumeForaDaPlataforma)
{
    const Terreno::Mdt mdt = plano(599800, 7399800, 500, 100, 0, 0);
    Plataforma pl;
    pl.outline = quadrado(600000, 7400000, 100);
    pl.elevation = 98;   // 2 m of cut everywhere
    Taludes t;
    t.enabled = true;
    t.cutHV = 1.0;
    t.fillHV = 2.0;
    const auto sem = Terraplenagem::calcular(mdt, pl, {}, 1.0, false);
    const auto com = Terraplenagem::calcular(mdt, pl, t, 1.0, false);
    EXPECT_NEAR(sem.cutVolume, 20000, 1);
    // A 1:1 cut batter of 2 m: a band 2 m wide with a triangular section (2 m² per metre of edge),
    // plus the corners: about 4 * 100 * 2 + 4 * (pi * 4 / 3 ... ) m³.
    EXPECT_GT(com.cutVolume - sem.cutVolume, 780);
    EXPECT_LT(com.cutVolume - sem.cutVolume, 860);
    EXPECT_DOUBLE_EQ(com.maxCut, sem.maxCut);
    EXPECT_NEAR(com.fillVolume, 0, 1e-9);
    // No cut batter: nothing outside the platform.
    t.cutHV = 0;
    EXPECT_NEAR(Terraplenagem::calcular(mdt, pl, t, 1.0, false).cutVolume, sem.cutVolume, 1e-6);
}

TEST(Terraplenagem, CelulaCresceAteCaberNoLimite)
{
    const Terreno::Mdt mdt = plano(0, 0, 5000, 100, 0, 0, 11);
    Plataforma pl;
    pl.outline = quadrado(0, 0, 5000);
    const auto r = Terraplenagem::calcular(mdt, pl, {}, 0.5, false);
    EXPECT_LE(static_cast<double>(r.columns) * r.rows, 4.0e6 * 1.01);
    EXPECT_NEAR(r.cellSize / 0.5, std::pow(1.5, std::round(std::log(r.cellSize / 0.5) / std::log(1.5))), 1e-9);
    EXPECT_DOUBLE_EQ(Terraplenagem::celulaAutomatica({{0, 0}, {1, 0}}), 0.25);
    EXPECT_DOUBLE_EQ(Terraplenagem::celulaAutomatica(quadrado(0, 0, 1200)), 10.0);
    EXPECT_DOUBLE_EQ(Terraplenagem::celulaAutomatica(quadrado(0, 0, 600)), 5.0);
}

TEST(Terraplenagem, EquilibrioImpossivelDentroDoTerreno)
{
    // A platform far steeper than the terrain: with its centre at the model's highest elevation its
    // lower half still cuts, and with a compaction factor of 0 nothing can offset that.
    const Terreno::Mdt mdt = plano(0, 0, 200, 100, 0.01, 0);
    Plataforma pl;
    pl.outline = quadrado(50, 50, 100);
    pl.slopePercent = 50;
    double z = -1;
    EXPECT_FALSE(Terraplenagem::cotaEquilibrio(mdt, pl, {}, 0.0, &z, 2.0));
    EXPECT_DOUBLE_EQ(z, -1);
}

TEST(Terraplenagem, TabelaCotaAreaVolume)
{
    // Plane from 100.2 to 101.1 m: rows 100.0, 100.5, 101.0 and 101.5.
    const Terreno::Mdt mdt = plano(0, 0, 90, 100.2, 0.01, 0, 10);
    const auto t = Terraplenagem::cotaAreaVolume(mdt, quadrado(0, 0, 90), 0.5, 1.0);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_DOUBLE_EQ(t[0].elevation, 100.0);
    EXPECT_DOUBLE_EQ(t[0].area, 0);
    EXPECT_DOUBLE_EQ(t[0].volume, 0);
    EXPECT_DOUBLE_EQ(t[3].elevation, 101.5);
    EXPECT_NEAR(t[3].area, 8100, 1e-6);
    // Below 101.5 the plane lies on average 101.5 - 100.65 m down.
    EXPECT_NEAR(t[3].volume, 8100 * (101.5 - 100.65), 10);
    for (size_t i = 1; i < t.size(); ++i)
        EXPECT_GE(t[i].volume, t[i - 1].volume);
    // The whole model without an outline; nothing without triangles or with a step of 0.
    EXPECT_EQ(Terraplenagem::cotaAreaVolume(mdt, {}, 0.5, 1.0).size(), 4u);
    EXPECT_TRUE(Terraplenagem::cotaAreaVolume(mdt, {}, 0, 1.0).empty());
    EXPECT_TRUE(Terraplenagem::cotaAreaVolume(Terreno::Mdt{}, {}, 1, 1.0).empty());
    EXPECT_LE(Terraplenagem::cotaAreaVolume(mdt, {}, 1e-6, 1.0).size(), 5000u);
}

namespace {

// A rolling terrain of seeded points over 600 × 600 m from (600000, 7400000).
const Terreno::Mdt& terrenoOndulado()
{
    static const Terreno::Mdt mdt = [] {
        std::mt19937 g(7);
        std::uniform_real_distribution<double> u(0, 600);
        std::vector<Terreno::Ponto3> p;
        for (int i = 0; i < 3000; ++i) {
            const double x = u(g), y = u(g);
            p.push_back({600000 + x, 7400000 + y, 500 + 15 * std::sin(x / 80) * std::cos(y / 110) + 0.02 * x});
        }
        return Terreno::gerarMdt(p, {});
    }();
    return mdt;
}

// A receiver-logged outline: n vertices around the terrain's centre, radius 120 m with ±5 % jitter.
std::vector<QPointF> contornoRuidoso(int n, unsigned semente)
{
    std::mt19937 g(semente);
    std::uniform_real_distribution<double> u(-0.05, 0.05);
    std::vector<QPointF> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = 120 * (1 + 0.2 * std::sin(3 * a) + u(g));
        p.emplace_back(600300 + r * std::cos(a), 7400300 + r * std::sin(a));
    }
    return p;
}

} // namespace

TEST(Terraplenagem, TaludesLargosDaoOsMesmosVolumes)
{
    // Volumes of jagged outlines with narrow and very wide batter bands, exactly as the scan of every edge
    // per cell gave them.
    struct Caso {
        int vertices;
        double corte, aterro;
        double cutVolume, fillVolume, cutArea, fillArea;
    };
    const Caso casos[] = {
        {400, 1.5, 2.0, 359872.356410017, 149169.3393581954, 39088, 24956},
        {400, 40, 60, 802558.71282758343, 995690.80991026165, 133832, 148952},
        {1500, 1000, 1000, 1214078.3213303487, 1247355.4370501314, 180087.9169921875, 179568.931640625},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.corte);
        Plataforma pl;
        pl.outline = contornoRuidoso(c.vertices, 5);
        pl.elevation = 506;
        pl.slopePercent = 1;
        pl.directionDeg = 30;
        const auto r = Terraplenagem::calcular(terrenoOndulado(), pl, {true, c.corte, c.aterro}, 2.0, false);
        EXPECT_DOUBLE_EQ(r.cutVolume, c.cutVolume);
        EXPECT_DOUBLE_EQ(r.fillVolume, c.fillVolume);
        EXPECT_DOUBLE_EQ(r.cutArea, c.cutArea);
        EXPECT_DOUBLE_EQ(r.fillArea, c.fillArea);
    }
}

TEST(Terraplenagem, BordaMaisProximaIgualAVarrerTodasAsArestas)
{
    // Seeded points near and far (up to 50 km) from jagged outlines, a rectangle of four long edges and
    // a lattice outline whose edges tie, visited row by row with the hint of the previous point: the
    // same nearest point and distance as scanning every edge, within every reach.
    std::vector<std::vector<QPointF>> contornos = {contornoRuidoso(2000, 3), contornoRuidoso(37, 4),
                                                   quadrado(600200, 7400250, 180)};
    std::vector<QPointF> escada;
    for (int i = 0; i < 10; ++i)
        escada.insert(escada.end(), {{600000.0 + 10 * i, 7400000.0 + 10 * i}, {600010.0 + 10 * i, 7400000.0 + 10 * i}});
    escada.push_back({600000, 7400100});
    contornos.push_back(escada);
    std::mt19937 g(19);
    for (const auto& c : contornos) {
        const QPolygonF p = Terraplenagem::Interno::poligono(c);
        const Terraplenagem::Interno::Borda borda(p);
        for (double escala : {5.0, 300.0, 50000.0}) {
            std::uniform_real_distribution<double> u(-escala, escala);
            int dica = 0;
            QPointF inicio;
            for (int i = 0; i < 2000; ++i) {
                // Rows of 20 points a step apart, lattice-aligned in every other row so that distances tie.
                if (i % 20 == 0)
                    inicio = QPointF(600300 + u(g), 7400300 + u(g));
                QPointF m = inicio + QPointF(escala / 200 * (i % 20), 0);
                if ((i / 20) % 2)
                    m = QPointF(std::round(m.x()), std::round(m.y()));
                const double alcance = i % 5 == 0 ? escala / 3 : 1e9;
                QPointF q1, q2;
                double d1 = -1, d2 = -1;
                const bool a1 = borda.maisProximo(m, alcance, &dica, &q1, &d1);
                const bool a2 = borda.maisProximoPorTodas(m, alcance, &q2, &d2);
                ASSERT_EQ(a1, a2) << escala << " " << i;
                if (a1) {
                    ASSERT_EQ(d1, d2) << escala << " " << i;
                    ASSERT_EQ(q1, q2) << escala << " " << i;
                }
            }
        }
    }
}

TEST(Terraplenagem, EquilibrioSemCalculoPossivelFalhaComMensagem)
{
    // Nothing can be computed: false, the elevation untouched and the reason, never the terrain's lowest
    // elevation as if it balanced.
    const Terreno::Mdt mdt = plano(600000, 7400000, 200, 100, 0.05, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Caso {
        const char* nome;
        std::vector<QPointF> contorno;
        double fator;
        QString erro;
    };
    const Caso casos[] = {
        {"dois pontos", {{600050, 7400050}, {600150, 7400150}, {600050, 7400050}}, 1.0,
         QStringLiteral("O contorno da plataforma precisa de pelo menos 3 pontos.")},
        {"alinhados", {{600050, 7400050}, {600100, 7400100}, {600150, 7400150}}, 1.0,
         QStringLiteral("O contorno da plataforma não tem área (pontos alinhados).")},
        {"vértice NaN", {{600050, 7400050}, {600150, 7400050}, {nan, 7400150}}, 1.0,
         QStringLiteral("O contorno da plataforma tem coordenadas que não são números.")},
        {"fora do terreno", quadrado(601000, 7401000, 50), 1.0,
         QStringLiteral("Nenhuma célula da plataforma tem terreno embaixo.")},
        {"gravata", {{600050, 7400050}, {600150, 7400150}, {600150, 7400050}, {600050, 7400150}}, 1.0,
         QStringLiteral("O contorno da plataforma se cruza: corrija-o antes de calcular.")},
        {"fator NaN", quadrado(600050, 7400050, 100), nan,
         QStringLiteral("O fator de compactação precisa ser um número de 0 ou mais.")},
    };
    for (const Caso& c : casos) {
        for (const bool taludes : {false, true}) {
            Plataforma pl;
            pl.outline = c.contorno;
            double z = -1;
            QString erro;
            EXPECT_FALSE(Terraplenagem::cotaEquilibrio(mdt, pl, {taludes, 2, 2}, c.fator, &z, 2.0, &erro)) << c.nome;
            EXPECT_DOUBLE_EQ(z, -1) << c.nome;
            EXPECT_EQ(erro, c.erro) << c.nome;
        }
    }
    Plataforma pl;
    pl.outline = quadrado(50, 50, 100);
    QString erro;
    EXPECT_FALSE(Terraplenagem::cotaEquilibrio(Terreno::Mdt{}, pl, {}, 1.0, nullptr, 2.0, &erro));
    EXPECT_EQ(erro, QStringLiteral("O modelo do terreno não tem triângulos."));
}

TEST(Terraplenagem, ContornoQueSeCruzaERecusado)
{
    // A bowtie's shoelace area is 0 while its cells are cut: no figures at all, and the reason.
    const Terreno::Mdt mdt = plano(599800, 7399800, 500, 100, 0.1, 0);
    Plataforma pl;
    pl.outline = {{600000, 7400000}, {600100, 7400100}, {600100, 7400000}, {600000, 7400100}};
    pl.elevation = 90;
    QString erro;
    const auto r = Terraplenagem::calcular(mdt, pl, {true, 1, 1}, 1.0, true, &erro);
    EXPECT_EQ(erro, QStringLiteral("O contorno da plataforma se cruza: corrija-o antes de calcular."));
    EXPECT_EQ(r.columns, 0);
    EXPECT_DOUBLE_EQ(r.cutVolume, 0);
    EXPECT_TRUE(r.differences.empty());
    // The same four corners in order are a square.
    std::swap(pl.outline[1], pl.outline[2]);
    erro.clear();
    const auto q = Terraplenagem::calcular(mdt, pl, {true, 1, 1}, 1.0, false, &erro);
    EXPECT_TRUE(erro.isEmpty());
    EXPECT_NEAR(q.platformArea, 10000, 1e-6);
    EXPECT_GT(q.cutVolume, 0);
}

TEST(Terraplenagem, TabelaEEstacasRecusamContornoQueSeCruza)
{
    // The bowtie of the platform above: no table rows and no stakes, with the platform's reason.
    const Terreno::Mdt mdt = plano(599800, 7399800, 500, 100, 0.1, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Plataforma pl;
    pl.outline = {{600000, 7400000}, {600100, 7400100}, {600100, 7400000}, {600000, 7400100}};
    pl.elevation = 90;
    const std::vector<Terraplenagem::PontoCota> pontos = {{"P1", {600020, 7400050}, 101}};
    struct Caso {
        const char* nome;
        std::vector<QPointF> contorno;
        QString erro;
    };
    const Caso casos[] = {
        {"gravata", pl.outline,
         QStringLiteral("O contorno da plataforma se cruza: corrija-o antes de calcular.")},
        {"vértice NaN", {{600000, 7400000}, {600100, 7400000}, {nan, 7400100}},
         QStringLiteral("O contorno da plataforma tem coordenadas que não são números.")},
    };
    for (const Caso& c : casos) {
        pl.outline = c.contorno;
        QString erro;
        EXPECT_TRUE(Terraplenagem::cotaAreaVolume(mdt, pl.outline, 0.5, 1.0, &erro).empty()) << c.nome;
        EXPECT_EQ(erro, c.erro) << c.nome;
        erro.clear();
        EXPECT_TRUE(Terraplenagem::gradeEstacas(mdt, pl, 10, &erro).empty()) << c.nome;
        EXPECT_EQ(erro, c.erro) << c.nome;
        erro.clear();
        EXPECT_TRUE(Terraplenagem::estacas(pl, pontos, 1.0, &erro).empty()) << c.nome;
        EXPECT_EQ(erro, c.erro) << c.nome;
    }
    // The same corners in order give all three, without a message.
    pl.outline = {{600000, 7400000}, {600100, 7400000}, {600100, 7400100}, {600000, 7400100}};
    QString erro;
    EXPECT_FALSE(Terraplenagem::cotaAreaVolume(mdt, pl.outline, 0.5, 1.0, &erro).empty());
    EXPECT_FALSE(Terraplenagem::gradeEstacas(mdt, pl, 10, &erro).empty());
    EXPECT_EQ(Terraplenagem::estacas(pl, pontos, 1.0, &erro).size(), 1u);
    EXPECT_TRUE(erro.isEmpty());
}
