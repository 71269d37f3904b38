// Contours: levels, chaining, smoothing, agreement with a pass over every triangle, and labels.
#include "TerrenoApoio.h"

#include "terrain/Terreno.h"
#include "terrain/TerrenoInterno.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <iomanip>
#include <map>
#include <random>

using Terreno::Curva;
using Terreno::gerarCurvas;
using Terreno::gerarMdt;
using Terreno::Mdt;
using Terreno::OpcoesCurvas;
using Terreno::OpcoesMdt;
using Terreno::Ponto3;

namespace {

// The contours of one level as a pass over every triangle with ordered maps finds them (no smoothing).
std::vector<Curva> curvasDeReferencia(const Mdt& m, double e, bool mestra)
{
    using Chave = std::pair<int, int>;
    // Each cut edge is a node, keyed by its two vertex numbers with the lower first, so both
    // triangles sharing an edge reach the same entry. The map's order also fixes which edge starts
    // each line, and the comparison with gerarCurvas depends on that order.
    std::map<Chave, std::vector<Chave>> viz;
    for (size_t t = 0; t < m.triangulos.size(); t += 3) {
        std::vector<Chave> cruz;
        for (int k = 0; k < 3; ++k) {
            const int a = m.triangulos[t + k], b = m.triangulos[t + (k + 1) % 3];
            // A vertex exactly on the level counts as above it. With e = 5, elevations 5, 5, 3 cut
            // two sides and 5, 5, 7 cut none, so a contour never has to pass through a vertex as a
            // special case.
            if ((m.pontos[a].z >= e) != (m.pontos[b].z >= e))
                cruz.push_back({std::min(a, b), std::max(a, b)});
        }
        // Going round three vertices changes side an even number of times, so a triangle has
        // either no cut sides or two.
        if (cruz.size() == 2) {
            // The link is stored both ways. An edge between two triangles ends up with two
            // neighbours, and an edge on the hull or on a hole with one, which is how line ends
            // are recognised below.
            viz[cruz[0]].push_back(cruz[1]);
            viz[cruz[1]].push_back(cruz[0]);
        }
    }
    std::map<Chave, bool> usada;
    auto vertice = [&](const Chave& c) {
        const Ponto3& a = m.pontos[c.first];
        const Ponto3& b = m.pontos[c.second];
        // The ends lie on opposite sides of the level, so the divisor is not zero. For a.z = 4,
        // b.z = 8 and e = 5, f is 0.25, a quarter of the way from the lower-numbered vertex.
        const double f = (e - a.z) / (b.z - a.z);
        return QPointF(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f);
    };
    // Walks from c to the first unused neighbour until none is left, marking edges as it goes. The
    // key is taken by value because the walk overwrites it.
    auto cadeia = [&](Chave c) {
        std::vector<QPointF> p{vertice(c)};
        usada[c] = true;
        for (;;) {
            bool achou = false;
            // Neighbours stand in triangle order, so a ring sets off through its lowest-numbered
            // triangle at the starting edge. That settles the ring's direction.
            for (const Chave& v : viz[c])
                if (!usada[v]) {
                    c = v;
                    achou = true;
                    break;
                }
            if (!achou)
                break;
            usada[c] = true;
            p.push_back(vertice(c));
        }
        return p;
    };
    std::vector<Curva> r;
    // Open lines come first, each started from an end that has a single neighbour. The walk marks
    // the far end too, so the line is not found again backwards. Were rings taken first, a walk
    // could start in the middle of an open line and split it.
    for (auto& [c, v] : viz)
        if (!usada[c] && v.size() == 1) {
            auto p = cadeia(c);
            if (p.size() >= 2)
                r.push_back({e, mestra, false, p});
        }
    // Every edge still unused belongs to a ring, so any of them can serve as the start.
    for (auto& kv : viz)
        if (!usada[kv.first]) {
            auto p = cadeia(kv.first);
            if (p.size() < 2)
                continue;
            // Two points enclose nothing, so such a chain stays open; a real ring gets its first
            // point repeated at the end.
            const bool fechada = p.size() > 2;
            if (fechada)
                p.push_back(p.front());
            r.push_back({e, mestra, fechada, p});
        }
    return r;
}

// Random points whose elevation stays within 20 m of the gentle slope 800 + 0.01x. The waves give
// both closed rings and lines that end at the edge of the model.
Mdt terrenoOndulado(int n, unsigned semente, double ladoMaximo)
{
    auto p = TerrenoApoio::aleatorios(n, semente, 620000, 7350000, 1000);
    for (auto& q : p) {
        const double x = q.x - 620000, y = q.y - 7350000;
        q.z = 800 + 20 * std::sin(x / 90.0) * std::cos(y / 130.0) + 0.01 * x;
    }
    OpcoesMdt op;
    op.ladoMaximo = ladoMaximo;
    return gerarMdt(p, op);
}

// A cone with its apex of 100 at the origin and z = 100 - radius, so the contour at level e should
// follow a circle of radius 100 - e.
Mdt cone(int n, unsigned semente)
{
    std::mt19937 g(semente);
    std::uniform_real_distribution<double> r(0, 1), a(0, 2 * M_PI);
    std::vector<Ponto3> p{{0, 0, 100}};
    for (int i = 0; i < n; ++i) {
        // The square root spreads the points evenly by area: a draw of 0.25 gives radius 50, the
        // circle that holds a quarter of the disc. Without it they would crowd around the apex.
        const double rr = 100 * std::sqrt(r(g)), aa = a(g);
        p.push_back({rr * std::cos(aa), rr * std::sin(aa), 100 - rr});
    }
    return gerarMdt(p, OpcoesMdt());
}

} // namespace

TEST(TerrenoCurvas, PlanoDaRetasNasCotasInteiras)
{
    // z rises 1 m per 10 m east, from 0 at x = 0 to 10 at x = 100.
    std::vector<Ponto3> p{{0, 0, 0}, {100, 0, 10}, {100, 100, 10}, {0, 100, 0}};
    // The random points stay strictly inside the square, so the four corners alone form the hull
    // and each contour runs its full 100 m height.
    std::mt19937 g(3);
    std::uniform_real_distribution<double> u(1, 99);
    for (int i = 0; i < 300; ++i) {
        const double x = u(g);
        p.push_back({x, u(g), x / 10});
    }
    const Mdt m = gerarMdt(p, OpcoesMdt());
    OpcoesCurvas op;
    op.suavizacao = 0;
    const auto curvas = gerarCurvas(m, op);
    ASSERT_EQ(curvas.size(), 9u);   // 0 = cotaMin cuts nothing, 10 = cotaMax is outside
    for (size_t i = 0; i < curvas.size(); ++i) {
        const Curva& c = curvas[i];
        EXPECT_DOUBLE_EQ(c.cota, i + 1.0);
        // Only the fifth line, at level 5, is an index contour under the default options.
        EXPECT_EQ(c.mestra, i + 1 == 5);
        EXPECT_FALSE(c.fechada);
        ASSERT_GE(c.pontos.size(), 2u);
        for (const QPointF& q : c.pontos)
            EXPECT_NEAR(q.x(), 10.0 * (i + 1), 1e-9);
        // The absolute value is needed because a line may run north or south.
        EXPECT_NEAR(std::abs(c.pontos.back().y() - c.pontos.front().y()), 100.0, 1e-9);
    }
    // Smoothing keeps the lines straight and their end points on the model's edge.
    op.suavizacao = 3;
    for (const Curva& c : gerarCurvas(m, op)) {
        for (const QPointF& q : c.pontos)
            EXPECT_NEAR(q.x(), 10.0 * c.cota, 1e-9);
        EXPECT_NEAR(std::abs(c.pontos.back().y() - c.pontos.front().y()), 100.0, 1e-9);
    }
}

TEST(TerrenoCurvas, ConeDaAneisFechados)
{
    const Mdt m = cone(2000, 5);
    OpcoesCurvas op;
    op.equidistancia = 10;
    op.suavizacao = 0;
    const auto cruas = gerarCurvas(m, op);
    op.suavizacao = 2;
    const auto suaves = gerarCurvas(m, op);
    // Smoothing may change points but not the number or order of contours; the loop pairs the two
    // results by index.
    ASSERT_EQ(cruas.size(), suaves.size());
    ASSERT_GE(cruas.size(), 8u);
    for (size_t i = 0; i < cruas.size(); ++i) {
        const Curva& c = cruas[i];
        SCOPED_TRACE(c.cota);
        EXPECT_TRUE(c.fechada);
        EXPECT_EQ(c.pontos.front(), c.pontos.back());
        // Linear facets cut the cone's circles a little inside them.
        for (const QPointF& q : c.pontos)
            EXPECT_NEAR(std::hypot(q.x(), q.y()), 100 - c.cota, 0.05 * (100 - c.cota) + 0.5);
        EXPECT_TRUE(suaves[i].fechada);
        // Each pass turns every corner of a ring into two, so two passes give four times the
        // corners, plus the repeated point. A ring stored as 41 points has 40 corners and becomes
        // 161 points.
        EXPECT_EQ(suaves[i].pontos.size(), 4 * (c.pontos.size() - 1) + 1);
        EXPECT_EQ(suaves[i].pontos.front(), suaves[i].pontos.back());
        if (i > 0) {
            // Strictly rising levels also show that each level gives a single ring.
            EXPECT_LT(cruas[i - 1].cota, c.cota);
        }
    }
}

TEST(TerrenoCurvas, IgualAPassagemPorTodosOsTriangulos)
{
    // A wavy model with holes (long sides dropped), and one whose elevations are whole half metres so
    // that many vertices lie exactly on a level; interval and explicit levels, no smoothing.
    const Mdt ondulado = terrenoOndulado(4000, 23, 40);
    // Declared outside the block because the cases below keep pointers to both models.
    Mdt degraus;
    {
        auto p = TerrenoApoio::aleatorios(3000, 37, 620000, 7350000, 800);
        for (auto& q : p)
            q.z = std::round(2 * (800 + 12 * std::sin((q.x - 620000) / 70.0) + 0.01 * (q.y - 7350000))) / 2;
        degraus = gerarMdt(p, OpcoesMdt());
    }
    // The interval matters only when cotas is empty; otherwise the listed levels are used.
    struct Caso {
        const char* nome;
        const Mdt* m;
        double equidistancia;
        std::vector<double> cotas;
    };
    const Caso casos[] = {
        {"intervalo 2,5", &ondulado, 2.5, {}},
        {"intervalo 0,7", &ondulado, 0.7, {}},
        {"cotas fora de ordem e repetidas", &ondulado, 1, {815.3, 790.0, 815.3, 801.25, 500.0}},
        {"vertices na cota, intervalo 0,5", &degraus, 0.5, {}},
        {"vertices na cota, cotas explicitas", &degraus, 1, {805.5, 790.0, 810.0}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Mdt& m = *c.m;
        OpcoesCurvas op;
        op.equidistancia = c.equidistancia;
        op.cotas = c.cotas;
        op.suavizacao = 0;
        const auto curvas = gerarCurvas(m, op);
        std::vector<Curva> esperado;
        if (c.cotas.empty()) {
            // First multiple at or above the lowest elevation: for cotaMin = 781.2 and an interval
            // of 2.5, 312.48 rounds up to 313, level 782.5. The small term keeps rounding noise
            // from skipping a level that equals cotaMin.
            const long long k0 = static_cast<long long>(std::ceil(m.cotaMin / c.equidistancia - 1e-9));
            // Here the small term drops a level equal to the highest elevation: for cotaMax = 810
            // and an interval of 0.5, 1620 becomes 1619, level 809.5.
            const long long k1 = static_cast<long long>(std::floor(m.cotaMax / c.equidistancia - 1e-9));
            for (long long k = k0; k <= k1; ++k)
                for (auto& cv : curvasDeReferencia(m, k * c.equidistancia, k % 5 == 0))
                    esperado.push_back(cv);
        } else {
            // Explicit levels keep the caller's order and repeats, so 815.3 is expected twice,
            // while 500.0 lies below the relief and gives nothing.
            for (double e : c.cotas)
                if (m.cotaMin < e && e < m.cotaMax)
                    for (auto& cv : curvasDeReferencia(m, e, false))
                        esperado.push_back(cv);
        }
        ASSERT_EQ(curvas.size(), esperado.size());
        ASSERT_GT(curvas.size(), 3u);
        int fechadas = 0;
        for (size_t i = 0; i < curvas.size(); ++i) {
            EXPECT_EQ(curvas[i].cota, esperado[i].cota);
            EXPECT_EQ(curvas[i].mestra, esperado[i].mestra);
            EXPECT_EQ(curvas[i].fechada, esperado[i].fechada);
            // The order of the points counts as well, so both sides must start each line at the
            // same edge and walk it the same way.
            ASSERT_EQ(curvas[i].pontos, esperado[i].pontos) << i;
            fechadas += curvas[i].fechada;
        }
        EXPECT_GT(fechadas, 0);
    }
}

TEST(TerrenoCurvas, VerticesSemSuavizacaoFicamNaCota)
{
    const Mdt m = terrenoOndulado(3000, 29, 0);
    OpcoesCurvas op;
    op.equidistancia = 1.5;
    op.suavizacao = 0;
    const auto curvas = gerarCurvas(m, op);
    ASSERT_GT(curvas.size(), 20u);
    // Looked up with a tolerance that UTM-sized coordinates on thin hull triangles still meet.
    auto cotaProxima = [&](const QPointF& q, double* z) {
        for (size_t t = 0; t < m.triangulos.size(); t += 3) {
            const Ponto3& a = m.pontos[m.triangulos[t]];
            const Ponto3& b = m.pontos[m.triangulos[t + 1]];
            const Ponto3& c = m.pontos[m.triangulos[t + 2]];
            // A triangle without area makes this zero. Both divisions then give infinities or NaN,
            // and the three weight tests cannot all hold, so it is passed over.
            const double det = (a.y - c.y) * (c.x - b.x) + (b.y - c.y) * (a.x - c.x);
            const double l0 = ((b.y - c.y) * (q.x() - c.x) + (c.x - b.x) * (q.y() - c.y)) / det;
            const double l1 = ((c.y - a.y) * (q.x() - c.x) + (a.x - c.x) * (q.y() - c.y)) / det;
            if (l0 >= -1e-7 && l1 >= -1e-7 && 1 - l0 - l1 >= -1e-7) {
                *z = l0 * a.z + l1 * b.z + (1 - l0 - l1) * c.z;
                return true;
            }
        }
        return false;
    };
    size_t vertices = 0;
    for (const Curva& c : curvas)
        for (const QPointF& q : c.pontos) {
            double z = 0;
            ASSERT_TRUE(cotaProxima(q, &z)) << std::setprecision(17) << q.x() << ' ' << q.y();
            ASSERT_NEAR(z, c.cota, 1e-6);
            ++vertices;
        }
    // Guards against the loops above passing because they had hardly anything to check.
    EXPECT_GT(vertices, 1000u);
}

TEST(TerrenoCurvas, NiveisLimitadosEInvalidos)
{
    // Elevations run from about 0 to 100, so an interval of 0.005 gives at most 20,000 levels and
    // one of 0.001 about 100,000.
    const Mdt m = cone(300, 7);   // relief of about 100 m
    struct Caso {
        const char* nome;
        double equidistancia;
        std::vector<double> cotas;
        size_t minimo;   // at least this many contours (0: none at all)
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // At 1e-300 the relief divided by the interval is around 1e302, far beyond a long long, so the
    // limit has to hold before any conversion to an integer.
    const Caso casos[] = {
        {"intervalo 0,001 excede 20.000 niveis", 0.001, {}, 0},
        {"intervalo minusculo", 1e-300, {}, 0},
        {"intervalo zero sem cotas", 0, {}, 0},
        {"intervalo negativo", -1, {}, 0},
        {"intervalo NaN", nan, {}, 0},
        {"intervalo infinito", std::numeric_limits<double>::infinity(), {}, 0},
        {"intervalo 0,005 (20.000 niveis) ainda corta", 0.005, {}, 1},
        {"cotas NaN sao ignoradas", 1, {nan, 50}, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        OpcoesCurvas op;
        op.equidistancia = c.equidistancia;
        op.cotas = c.cotas;
        op.suavizacao = 0;
        const auto curvas = gerarCurvas(m, op);
        if (c.minimo == 0) {
            EXPECT_TRUE(curvas.empty());
        } else {
            EXPECT_GE(curvas.size(), c.minimo);
        }
    }
    EXPECT_TRUE(gerarCurvas(Mdt(), OpcoesCurvas()).empty());
}

TEST(TerrenoCurvas, CotasExplicitasEMestras)
{
    const Mdt m = cone(800, 9);
    OpcoesCurvas op;
    // The model's own extremes are left out, which leaves two contours, and in the order given.
    op.cotas = {10.0, m.cotaMax, m.cotaMin, 20.0};
    // Has no effect on explicit levels: 10 and 20 are multiples of five, yet neither becomes an
    // index contour.
    op.mestraACada = 5;
    op.suavizacao = 0;
    const auto curvas = gerarCurvas(m, op);
    ASSERT_EQ(curvas.size(), 2u);
    EXPECT_EQ(curvas[0].cota, 10.0);
    EXPECT_EQ(curvas[1].cota, 20.0);
    for (const Curva& c : curvas)
        EXPECT_FALSE(c.mestra);

    // Negative level numbers are index contours too.
    std::vector<Ponto3> p{{0, 0, -12}, {100, 0, 12}, {100, 100, 12}, {0, 100, -12}, {50, 50, 0}};
    const Mdt rampa = gerarMdt(p, OpcoesMdt());
    OpcoesCurvas porUm;
    porUm.suavizacao = 0;
    int mestras = 0;
    for (const Curva& c : gerarCurvas(rampa, porUm)) {
        // With the default interval of 1 the level is its own number. In C++ -10 % 5 is 0 and -7 %
        // 5 is -2, so comparing with zero works below zero too.
        const long long k = std::llround(c.cota);
        EXPECT_EQ(c.mestra, k % 5 == 0) << k;
        mestras += c.mestra;
    }
    EXPECT_EQ(mestras, 5);   // -10, -5, 0, 5, 10
    // Zero turns index contours off, and it must not be used as a divisor.
    porUm.mestraACada = 0;
    for (const Curva& c : gerarCurvas(rampa, porUm))
        EXPECT_FALSE(c.mestra);
}

TEST(TerrenoCurvas, Chaikin)
{
    using Terreno::chaikin;
    const std::vector<QPointF> tres{{0, 0}, {4, 0}, {4, 4}};
    // The ends stay and the inner corner (4, 0) gives way to points a quarter of the way along its
    // two sides, (3, 0) and (4, 1). An open line of n points becomes 2n - 2, so 3 grows to 4 and
    // then 6.
    const auto aberta = chaikin(tres, false, 1);
    ASSERT_EQ(aberta.size(), 4u);
    EXPECT_EQ(aberta.front(), QPointF(0, 0));
    EXPECT_EQ(aberta[1], QPointF(3, 0));
    EXPECT_EQ(aberta[2], QPointF(4, 1));
    EXPECT_EQ(aberta.back(), QPointF(4, 4));
    EXPECT_EQ(chaikin(tres, false, 2).size(), 6u);

    // Two points stop the passes at once.
    const std::vector<QPointF> dois{{0, 0}, {1, 1}};
    EXPECT_EQ(chaikin(dois, false, 5), dois);

    // A closed square with its repeat: 4 -> 8 corners, repeat appended.
    const std::vector<QPointF> quadrado{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    // A ring has no fixed ends, so the corner at (0, 0) is cut as well and the result starts at
    // (1, 0).
    const auto q = chaikin(quadrado, true, 1);
    ASSERT_EQ(q.size(), 9u);
    EXPECT_EQ(q[0], QPointF(1, 0));
    EXPECT_EQ(q[1], QPointF(3, 0));
    EXPECT_EQ(q.front(), q.back());
    // The same square without the repeat gives the same ring.
    EXPECT_EQ(chaikin({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true, 1), q);

    // An absurd pass count ends with a bounded line, ends kept.
    const auto longa = chaikin(tres, false, 1000);
    // After k passes three points would become 2^k + 2, so a thousand passes could never be
    // stored. The two limits show that the passes stop early, but only after the line has passed a
    // million points.
    EXPECT_LE(longa.size(), 2u * (1u << 22));
    EXPECT_GT(longa.size(), 1u << 20);
    EXPECT_EQ(longa.front(), tres.front());
    EXPECT_EQ(longa.back(), tres.back());
}

TEST(TerrenoRotulos, PosicoesEQuantidades)
{
    // The length comes out as comprimento only for a direction of length one. The middle point
    // makes the label walk cross a vertex.
    auto reta = [](double comprimento, double dx, double dy) {
        Curva c;
        c.cota = 1250;
        c.mestra = true;
        c.pontos = {QPointF(0, 0), QPointF(dx * comprimento * 0.5, dy * comprimento * 0.5),
                    QPointF(dx * comprimento, dy * comprimento)};
        return c;
    };
    struct Caso {
        const char* nome;
        double comprimento;   // in label spacings of 100 m
        std::vector<double> posicoes;   // fractions of the length
    };
    // The count is the length in spacings rounded down, with one label for a line somewhat shorter
    // than a spacing. Label i of n sits at (i + 0.5) / n of the length: 290 m holds two, at 72.5 m
    // and 217.5 m.
    const Caso casos[] = {
        {"0,3 espaco: nenhum", 0.3, {}},
        {"0,4 espaco: um", 0.4, {0.5}},
        {"0,5 espaco: um no meio", 0.5, {0.5}},
        {"2,9 espacos: dois", 2.9, {0.25, 0.75}},
        {"3 espacos: tres", 3.0, {1.0 / 6, 0.5, 5.0 / 6}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto r = Terreno::rotularCurvas({reta(c.comprimento * 100, 1, 0)}, 100, 0);
        ASSERT_EQ(r.size(), c.posicoes.size());
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_NEAR(r[i].posicao.x(), c.posicoes[i] * c.comprimento * 100, 1e-9);
            EXPECT_NEAR(r[i].posicao.y(), 0, 1e-12);
            EXPECT_EQ(r[i].texto, QString("1.250"));
        }
    }
    Curva comum = reta(500, 1, 0);
    comum.mestra = false;
    EXPECT_TRUE(Terreno::rotularCurvas({comum}, 100, 0).empty());
    EXPECT_TRUE(Terreno::rotularCurvas({reta(500, 1, 0)}, 0, 0).empty());
    EXPECT_TRUE(Terreno::rotularCurvas({reta(500, 1, 0)}, -5, 0).empty());

    // A zero-length segment in the middle of a line does not break the walk.
    Curva comParada;
    comParada.mestra = true;
    comParada.cota = 3;
    comParada.pontos = {QPointF(0, 0), QPointF(50, 0), QPointF(50, 0), QPointF(100, 0)};
    // Two labels fit in 100 m, at 25 and 75, one on each side of the repeated point.
    const auto rp = Terreno::rotularCurvas({comParada}, 50, 1);
    ASSERT_EQ(rp.size(), 2u);
    EXPECT_NEAR(rp[0].posicao.x(), 25, 1e-9);
    EXPECT_NEAR(rp[1].posicao.x(), 75, 1e-9);
    EXPECT_EQ(rp[0].texto, QString("3,0"));
}

TEST(TerrenoRotulos, ContornosImensosTemRotulosLimitados)
{
    // Index contours a million kilometres long at a 1 m spacing: a million labels each at most, and
    // labelling stops before the whole set passes four million instead of exhausting memory.
    std::vector<Curva> curvas;
    for (int i = 0; i < 6; ++i) {
        Curva c;
        // The level equals the contour's index, so a label's text tells which contour it came
        // from.
        c.cota = i;
        c.mestra = true;
        c.pontos = {QPointF(0, i), QPointF(1e12, i)};
        curvas.push_back(c);
    }
    const auto r = Terreno::rotularCurvas(curvas, 1, 0);
    // Four contours with a million labels each reach the total, so the last label belongs to
    // contour 3.
    ASSERT_EQ(r.size(), 4000000u);
    EXPECT_EQ(r.front().texto, QString("0"));
    EXPECT_EQ(r.back().texto, QString("3"));
}

TEST(TerrenoRotulos, AngulosNuncaDeCabecaParaBaixo)
{
    struct Caso {
        const char* nome;
        double dx, dy, angulo;
    };
    // Directions are folded into the range above -90 and up to 90: west turns from 180 to 0, south
    // from -90 to 90, and northwest from 135 to -45.
    const Caso casos[] = {
        {"leste", 1, 0, 0},      {"oeste", -1, 0, 0},      {"norte", 0, 1, 90},
        {"sul", 0, -1, 90},      {"nordeste", 1, 1, 45},   {"noroeste", -1, 1, -45},
        {"sudoeste", -1, -1, 45}, {"sudeste", 1, -1, -45},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Curva k;
        k.mestra = true;
        k.pontos = {QPointF(0, 0), QPointF(100 * c.dx, 100 * c.dy)};
        const auto r = Terreno::rotularCurvas({k}, 50, 0);
        ASSERT_FALSE(r.empty());
        EXPECT_NEAR(r[0].angulo, c.angulo, 1e-9);
    }
}

TEST(TerrenoRotulos, FormatarCotaEDecimais)
{
    struct Caso {
        double cota;
        int decimais;
        const char* texto;
    };
    // The point separates thousands and the comma decimals; digits beyond the requested decimals
    // are rounded away.
    const Caso casos[] = {
        {1234.5, 1, "1.234,5"}, {1234.44, 0, "1.234"}, {812.25, 2, "812,25"},
        {-3.5, 1, "-3,5"},      {12.0, 0, "12"},       {1000000, 0, "1.000.000"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Terreno::formatarCota(c.cota, c.decimais), QString::fromUtf8(c.texto)) << c.cota;

    // Index contours fall on multiples of five intervals: decimals only when those are not whole.
    struct Intervalo {
        double equidistancia;
        int decimais;
    };
    const Intervalo intervalos[] = {{1, 0}, {0.5, 1}, {1.5, 1}, {2.5, 1}, {0.2, 0},
                                    {2, 0}, {0.1, 1}, {0.3, 1}, {0.4, 0}, {10, 0}};
    // Five intervals of 1.5 make 7.5, which needs one decimal, while five of 0.4 make 2, which
    // needs none even though the interval itself is not whole.
    for (const Intervalo& i : intervalos)
        EXPECT_EQ(Terreno::decimaisDosRotulos(i.equidistancia), i.decimais) << i.equidistancia;
}
