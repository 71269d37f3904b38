/*
 * Checks the spatial helpers against results worked out by hand or by slower direct methods. In
 * the grid tests, boxes are filed first under integer ids; a query by box or by disc then hands
 * ids to a callback, and the collected ids are compared with the expected ones. The self-crossing
 * test runs in two stages: a hand-made table ties both the library and a local pair-by-pair check
 * to known answers, and the local check then supplies the expected answer for random rings.
 * Generators have fixed seeds, so the index printed on failure leads back to the same input.
 */
#include "spatial/Espacial.h"

#include <gtest/gtest.h>

#include <cmath>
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
    // The call uses origin 0, cell size 10 and 10 cells. A value on a border belongs to the upper
    // cell (10 / 10 = 1), but 100 / 10 = 10 is one past the last index and is held at 9. 1e300 and
    // infinity do not fit in an int, so the limit has to apply before the conversion, and NaN
    // still has to give a valid index.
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
    // The extent is 1000 by 1000 and the second argument is 100, which gives 10 by 10 square cells
    // about 100 wide.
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
    // The query covers 0 to 50 on both axes, inside the south-west cell. Box 1 (10 to 20) is filed
    // there, while box 2 (900 to 990) is at the opposite corner, so its id must not turn up.
    q.incluir(600000, 7400000);
    q.incluir(600050, 7400050);
    g.paraCada(q, [&](int id) { vistos.insert(id); });
    EXPECT_EQ(vistos, std::set<int>{1});
    // A very thin box still gets a bounded grid.
    Caixa fina;
    fina.incluir(0, 0);
    fina.incluir(1e6, 1e-6);
    // A cell side taken from area per item alone would be sqrt(1e6 * 1e-6 / 1e6) = 0.001, or 1e9
    // columns along the long side. The third argument caps the cell count, and the product below
    // is taken in long long so that a failed cap shows up instead of overflowing int.
    Espacial::GradeBaldes g2(fina, 1000000, 1000);
    EXPECT_LE(static_cast<long long>(g2.colunas()) * g2.linhas(), 1000);
}

TEST(Espacial, GradeVisitaOsItensAoAlcanceDeUmDisco)
{
    // Small boxes over 1 km²; discs of every size centred inside, beside and far from the grid: every box
    // within the radius is visited, and a box beyond the radius by more than a cell's diagonal never is.
    std::mt19937 g(5);
    std::uniform_real_distribution<double> u(0, 1000), lado(0, 15);
    Caixa tudo;
    tudo.incluir(600000, 7400000);
    tudo.incluir(601000, 7401000);
    Espacial::GradeBaldes grade(tudo, 400);
    std::vector<Caixa> caixas(300);
    for (size_t i = 0; i < caixas.size(); ++i) {
        const double x = 600000 + u(g), y = 7400000 + u(g);
        caixas[i].incluir(x, y);
        // The far corner is held at the grid's edge, so the boxes here stay inside the extent;
        // boxes past it are covered by the next test.
        caixas[i].incluir(std::min(x + lado(g), 601000.0), std::min(y + lado(g), 7401000.0));
        grade.adicionar(int(i), caixas[i]);
    }
    // Distance from a point to a box: the gap on an axis is 0 when the point is within the box's
    // range there. For a box from 0 to 10 on both axes and the point (13, 14), the gaps are 3 and
    // 4 and the distance is 5.
    auto distancia = [](const Caixa& c, const QPointF& p) {
        return std::hypot(std::max({0.0, c.minX - p.x(), p.x() - c.maxX}), std::max({0.0, c.minY - p.y(), p.y() - c.maxY}));
    };
    std::uniform_real_distribution<double> longe(-30000, 31000);
    for (int k = 0; k < 300; ++k) {
        // One disc in three is centred up to about 30 km away; the others fall in a window
        // reaching 200 m past the grid on each side. The radius below alternates on k % 2, so near
        // and far centres both meet small and large radii.
        const QPointF c = k % 3 == 0 ? QPointF(600000 + longe(g), 7400000 + longe(g))
                                     : QPointF(599800 + 1.4 * u(g), 7399800 + 1.4 * u(g));
        const double raio = k % 2 ? 40000 * u(g) / 1000 : 300 * u(g) / 1000;
        std::set<int> vistos;
        grade.paraCadaNoDisco(c, raio, [&](int id) { vistos.insert(id); });
        for (size_t i = 0; i < caixas.size(); ++i) {
            const double d = distancia(caixas[i], c);
            // Items are found through whole cells, so a cell that barely touches the disc may
            // bring in a box up to one cell diagonal further out. Between the two limits either
            // answer passes, and the 1e-6 absorbs rounding at coordinates in the millions.
            if (d <= raio) {
                ASSERT_TRUE(vistos.count(int(i))) << k << " " << i;
            } else if (d > raio + grade.passo() * std::sqrt(2.0) + 1e-6) {
                ASSERT_FALSE(vistos.count(int(i))) << k << " " << i;
            }
        }
    }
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
        // The box stays default-constructed but keeps its place in the vector, because the
        // position doubles as the id in both ways of filing.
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
            // A query of a single point at a cell's centre visits that one cell. The ids go into
            // vectors, not sets, so a changed order or a repeated id also fails the comparison.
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
    // The three cases are a foot inside the segment, a foot before its start (so the distance is
    // to the end point, 3-4-5), and a segment of zero length, where projecting would divide by
    // zero.
    EXPECT_DOUBLE_EQ(Espacial::distanciaPontoSegmento({5, 3}, {0, 0}, {10, 0}), 3.0);
    EXPECT_DOUBLE_EQ(Espacial::distanciaPontoSegmento({-3, 4}, {0, 0}, {10, 0}), 5.0);
    EXPECT_DOUBLE_EQ(Espacial::distanciaPontoSegmento({3, 4}, {0, 0}, {0, 0}), 5.0);
    // The first ring repeats its starting point and the others do not. Equality has to ignore that
    // closing point, the starting vertex and the direction, yet notice one moved vertex, (1, 2) in
    // place of (1, 1).
    const std::vector<QPointF> q = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    const std::vector<QPointF> girado = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    const std::vector<QPointF> invertido = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const std::vector<QPointF> outro = {{0, 0}, {1, 0}, {1, 2}, {0, 1}};
    EXPECT_TRUE(Espacial::aneisIguais(q, girado));
    EXPECT_TRUE(Espacial::aneisIguais(q, invertido));
    EXPECT_FALSE(Espacial::aneisIguais(q, outro));
}

namespace {

// Twice the signed area of the triangle a, b, c: positive when c lies to the left of a to b, zero
// when the three are in line.
double orient(const QPointF& a, const QPointF& b, const QPointF& c)
{
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

// Tests the bounding box alone, so it is right only for a p already known to be in line with a and
// b. For (0, 0) to (10, 10) it would accept (2, 9).
bool noSegmento(const QPointF& a, const QPointF& b, const QPointF& p)
{
    return std::min(a.x(), b.x()) <= p.x() && p.x() <= std::max(a.x(), b.x()) && std::min(a.y(), b.y()) <= p.y()
           && p.y() <= std::max(a.y(), b.y());
}

// Every pair of edges, one by one.
bool seCruzaUmAUm(std::vector<QPointF> r)
{
    // Repeated neighbours and the closing point are dropped, since an edge of zero length has zero
    // orientation with everything and would be reported as a touch.
    std::vector<QPointF> v;
    for (const QPointF& p : r)
        if (v.empty() || p != v.back())
            v.push_back(p);
    while (v.size() > 1 && v.front() == v.back())
        v.pop_back();
    const size_t n = v.size();
    if (n < 3)
        return false;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const QPointF &a = v[i], &b = v[(i + 1) % n], &c = v[j], &d = v[(j + 1) % n];
            // Edges that share a vertex would always count as touching in the general test. The
            // pair 0 and n - 1 also shares one, v[0], through the closing edge.
            if (j == i + 1 || (i == 0 && j == n - 1)) {
                // Neighbours: only folding back over each other counts.
                const QPointF& meio = j == i + 1 ? b : a;
                const QPointF& x = j == i + 1 ? a : b;
                const QPointF& y = j == i + 1 ? d : c;
                // u arrives at the shared vertex and w leaves it. In line and pointing opposite
                // ways means folding back: for (0, 0), (1, 1), (2, 2) the turn at (2, 2) has u =
                // (1, 1), w = (-2, -2) and a dot product of -4. A vertex in the middle of a
                // straight side gives a positive product and passes.
                const QPointF u = meio - x, w = y - meio;
                if (u.x() * w.y() - u.y() * w.x() == 0 && u.x() * w.x() + u.y() * w.y() < 0)
                    return true;
                continue;
            }
            // Strictly opposite signs on both edges mean a proper crossing. Touches and overlaps
            // in line have a zero among the four and are left to the next condition.
            const double o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
            if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0)))
                return true;
            if ((o1 == 0 && noSegmento(a, b, c)) || (o2 == 0 && noSegmento(a, b, d)) ||
                (o3 == 0 && noSegmento(c, d, a)) || (o4 == 0 && noSegmento(c, d, b)))
                return true;
        }
    return false;
}

} // namespace

TEST(Espacial, AnelQueSeCruza)
{
    struct Caso {
        const char* nome;
        std::vector<QPointF> anel;
        bool cruza;
    };
    const Caso casos[] = {
        {"quadrado", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
        {"fechado e com repetidos", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false},
        {"gravata", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, true},
        {"oito tocando num vértice", {{0, 0}, {5, 5}, {10, 0}, {10, 10}, {5, 5}, {0, 10}}, true},
        {"vértice sobre outra aresta", {{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}, true},
        {"espinho que volta", {{0, 0}, {10, 0}, {15, 0}, {12, 0}, {10, 10}}, true},
        {"arestas verticais sobrepostas", {{0, 0}, {0, 10}, {5, 10}, {5, 2}, {0, 2}, {0, 8}, {-5, 8}, {-5, 0}}, true},
        {"côncavo com verticais", {{0, 0}, {4, 0}, {4, 6}, {6, 6}, {6, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
        {"dois pontos", {{0, 0}, {1, 1}}, false},
        {"alinhados", {{0, 0}, {1, 1}, {2, 2}}, true},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(Espacial::anelSeCruza(c.anel), c.cruza) << c.nome;
        EXPECT_EQ(seCruzaUmAUm(c.anel), c.cruza) << c.nome;
    }
    // Seeded rings around a centre with random radii (simple), and the same with a few vertices swapped or
    // snapped onto a lattice (crossings, touches and shared vertices): the sweep agrees with every pair.
    std::mt19937 g(11);
    std::uniform_real_distribution<double> u(0.3, 1.0);
    int cruzam = 0;
    for (int k = 0; k < 400; ++k) {
        const int n = 3 + k % 60;
        std::vector<QPointF> anel;
        for (int i = 0; i < n; ++i) {
            // The angle grows steadily around the centre, so the ring cannot cross itself whatever
            // the radii, until vertices are snapped or swapped.
            const double a = 2 * M_PI * i / n, r = 100 * u(g);
            QPointF p(600000 + r * std::cos(a), 7400000 + r * std::sin(a));
            if (k % 3 == 2)
                p = QPointF(std::round(p.x() / 20) * 20, std::round(p.y() / 20) * 20);
            anel.push_back(p);
        }
        // k % 3 is 1 here, so two swaps are made. A swap may pick the same vertex twice and change
        // nothing, which is why the expected answer is computed and not assumed.
        if (k % 3 == 1)
            for (int t = 0; t < 1 + k % 3; ++t)
                std::swap(anel[size_t(g() % n)], anel[size_t(g() % n)]);
        const bool esperado = seCruzaUmAUm(anel);
        cruzam += esperado;
        ASSERT_EQ(Espacial::anelSeCruza(anel), esperado) << k;
    }
    // Agreement would prove little if nearly all rings gave the same answer, so both outcomes must
    // be well represented.
    EXPECT_GT(cruzam, 50);
    EXPECT_LT(cruzam, 350);
}
