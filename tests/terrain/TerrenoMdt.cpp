// Building the terrain model: cleaning, triangulation against an independent one, hard point sets,
// and the side and clip filters.
#include "TerrenoApoio.h"

#include "common/TestSupport.h"
#include "terrain/Terreno.h"
#include "terrain/TerrenoDelaunay.h"
#include "terrain/TerrenoInterno.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <tuple>

using Terreno::gerarMdt;
using Terreno::Mdt;
using Terreno::OpcoesMdt;
using Terreno::Ponto3;

namespace {

// The index list is flat, three point numbers per triangle. The division drops a remainder, so
// esperaInvariantes tests the multiple of three on its own.
int nTri(const Mdt& m)
{
    return static_cast<int>(m.triangulos.size() / 3);
}

// Geometric checks that hold for any correct triangulation, used where no single list of triangles
// can be expected. A failed ASSERT leaves only this helper; the calling test goes on with its next
// line.
void esperaInvariantes(const Mdt& m, double tolIntrusao)
{
    // Must come first: the loop below reads t + 1 and t + 2 without a bounds test.
    ASSERT_EQ(m.triangulos.size() % 3, 0u);
    for (size_t t = 0; t < m.triangulos.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            // Range before use: these numbers subscript pontos in the orientation check just
            // below.
            ASSERT_GE(m.triangulos[t + k], 0);
            ASSERT_LT(m.triangulos[t + k], static_cast<int>(m.pontos.size()));
        }
        // Strictly positive, so a triangle with three collinear corners fails as well as one wound
        // the other way.
        EXPECT_GT(TerrenoApoio::volta(m.pontos[m.triangulos[t]], m.pontos[m.triangulos[t + 1]],
                                      m.pontos[m.triangulos[t + 2]]),
                  0.0)
            << "triangle " << t / 3 << " not clockwise";
    }
    // No overlap and no gap: the triangles tile the hull exactly.
    const double casco = TerrenoApoio::areaCasco(m.pontos);
    // An overlap pushes the sum above the hull area and a gap pulls it below. The tolerance is
    // relative plus absolute: a hull of 1e6 m2 allows about 1e-3 m2, while a tiny hull still gets
    // 1e-9.
    EXPECT_NEAR(TerrenoApoio::somaAreas(m), casco, 1e-9 * casco + 1e-9);
    // The caller picks the bound: 1e-12 for the hand-written small cases, 1e-9 for the large or
    // degenerate sets.
    EXPECT_LE(TerrenoApoio::piorIntrusao(m), tolIntrusao);
}

} // namespace

// No row leaves more than two points, so no triangle can exist. The height range then stays at 0
// even where the kept point has z = 7, and no index is built.
TEST(TerrenoLimpeza, PontosInvalidosEDuplicados)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Caso {
        const char* nome;
        std::vector<Ponto3> entrada;
        int pontos;
        int duplicados;
        // Tells which of the coincident points survived; not read when no point is expected.
        double zPrimeiro;
    };
    // Two points are duplicates when x and y round to the same millimetre. 10.0010 and 10.0014
    // both give 10001, so the first (z = 7) stays; 10.0004 and 10.0006 are closer together yet
    // give 10000 and 10001, so both stay. On the negative side -0.5 mm rounds to -1, as does -1.4
    // mm. Points with a NaN or infinite value are dropped without adding to duplicados.
    const Caso casos[] = {
        {"vazio", {}, 0, 0, 0},
        {"um ponto", {{1, 2, 3}}, 1, 0, 3},
        {"0,4 mm, mesma chave", {{10.0010, 5, 7}, {10.0014, 5, 9}}, 1, 1, 7},
        {"0,2 mm dos dois lados do meio milimetro", {{10.0004, 5, 7}, {10.0006, 5, 9}}, 2, 0, 7},
        {"chave em y", {{3, 8.00049, 1}, {3, 7.9996, 2}}, 1, 1, 1},
        {"meio milimetro arredonda para longe de zero", {{-0.0005, 0, 1}, {-0.0014, 0, 2}}, 1, 1, 1},
        {"cota NaN nao conta", {{0, 0, nan}, {0, 0, 4}}, 1, 0, 4},
        {"coordenada infinita nao conta", {{inf, 0, 1}, {0, -inf, 1}, {0, 0, 2}}, 1, 0, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Mdt m = gerarMdt(c.entrada, OpcoesMdt());
        EXPECT_EQ(static_cast<int>(m.pontos.size()), c.pontos);
        EXPECT_EQ(m.duplicados, c.duplicados);
        EXPECT_TRUE(m.triangulos.empty());
        EXPECT_EQ(m.cotaMin, 0.0);
        EXPECT_EQ(m.cotaMax, 0.0);
        EXPECT_FALSE(m.indice);
        // The empty input has no first point to read.
        if (c.pontos > 0) {
            EXPECT_EQ(m.pontos[0].z, c.zPrimeiro);
        }
    }
}

TEST(TerrenoLimpeza, MesmosSobreviventesQueOConjuntoOrdenado)
{
    // Many coincident and near-coincident points: the survivors must be, in input order, the first
    // point of each millimetre key, as an ordered set filled in input order keeps them. Small and
    // large sets, and one spread over thousands of kilometres (keys too far apart for one word).
    struct Caso {
        int n;
        double passo;   // metres between grid nodes
    };
    // With a 100 km step the 60 intervals span 6,000 km, or 6e9 mm, which is more than 32 bits can
    // hold for one axis. The 1 mm step packs the points so tightly that neighbouring nodes share
    // keys too.
    const Caso casos[] = {{300, 0.001}, {20000, 0.001}, {20000, 100000.0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.passo);
        std::mt19937 g(7);
        std::uniform_int_distribution<int> grade(0, 60);
        // Up to 0.6 mm either way passes the half-millimetre mark, so points of one node can fall
        // under neighbouring keys as well as under the same one.
        std::uniform_real_distribution<double> ruido(-0.0006, 0.0006);
        std::vector<Ponto3> entrada;
        // The height is the input position, which makes it a label: comparing z later shows
        // exactly which point was kept.
        for (int i = 0; i < c.n; ++i)
            entrada.push_back({712000.0 + grade(g) * c.passo + ruido(g), 8100000.0 + grade(g) * c.passo + ruido(g),
                               static_cast<double>(i)});
        std::set<std::pair<long long, long long>> vistos;
        std::vector<Ponto3> esperado;
        int duplicados = 0;
        for (const Ponto3& p : entrada) {
            // The insertion succeeds only for the first point of a key; later ones count as
            // duplicates.
            if (vistos.insert({std::llround(p.x * 1000), std::llround(p.y * 1000)}).second)
                esperado.push_back(p);
            else
                ++duplicados;
        }
        const Mdt m = gerarMdt(entrada, OpcoesMdt());
        ASSERT_EQ(m.pontos.size(), esperado.size());
        EXPECT_EQ(m.duplicados, duplicados);
        // Since z is the input position, equal heights prove both the same survivors and the same
        // order.
        for (size_t i = 0; i < esperado.size(); ++i)
            ASSERT_EQ(m.pontos[i].z, esperado[i].z) << i;
        // Keeps the case meaningful: without a single duplicate the comparison would show nothing
        // about their removal.
        EXPECT_GT(duplicados, 0);
    }
}

// The counts follow from 2n - 2 - h, with h the points on the hull, those along its sides
// included. The rectangle with a centre has n = 5 and h = 4, hence 4 triangles. Both windings of
// the same three points are given, since the output must be clockwise either way.
TEST(TerrenoTriangulacao, CasosPequenos)
{
    struct Caso {
        const char* nome;
        std::vector<Ponto3> pontos;
        int triangulos;
    };
    const Caso casos[] = {
        {"tres pontos", {{0, 0, 5}, {10, 0, 2}, {0, 10, 9}}, 1},
        {"tres pontos em ordem anti-horaria", {{0, 0, 5}, {0, 10, 9}, {10, 0, 2}}, 1},
        {"quadrado", {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}}, 2},
        {"retangulo com centro", {{0, 0, 1}, {20, 0, 1}, {20, 10, 1}, {0, 10, 1}, {10, 5, 3}}, 4},
        {"colineares", {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {7, 7, 1}}, 0},
        {"colineares em UTM", {{500000, 7000000, 1}, {500001, 7000000, 2}, {500002.5, 7000000, 3}}, 0},
        {"dois pontos", {{0, 0, 1}, {5, 0, 1}}, 0},
        {"colineares e um fora da reta", [] {
             // Fifty points on one line and one off it: each of the 49 gaps between neighbours
             // forms a triangle with the outlying point, all of them in a fan.
             std::vector<Ponto3> p;
             for (int i = 0; i < 50; ++i)
                 p.push_back({700000.0 + i * 0.7, 7300000.0, 1});
             p.push_back({700010.0, 7300003.0, 2});
             return p;
         }(), 49},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Mdt m = gerarMdt(c.pontos, OpcoesMdt());
        EXPECT_EQ(m.pontos.size(), c.pontos.size());
        EXPECT_EQ(nTri(m), c.triangulos);
        // Collinear sets and pairs keep their points but have no triangles to check.
        if (c.triangulos > 0)
            esperaInvariantes(m, 1e-12);
    }
    // The height range is taken over the corners, here 2 to 9, and not from the order in which the
    // points came.
    const Mdt tres = gerarMdt({{0, 0, 5}, {10, 0, 2}, {0, 10, 9}}, OpcoesMdt());
    EXPECT_EQ(tres.cotaMin, 2.0);
    EXPECT_EQ(tres.cotaMax, 9.0);
}

namespace {

// Puts triangles in a form that can be compared across programs: corners are sorted, so (4, 1, 3)
// becomes (1, 3, 4), and the set discards list order. Winding is lost on the way and has to be
// tested apart.
std::set<std::tuple<int, int, int>> triangulosOrdenados(const Mdt& m)
{
    std::set<std::tuple<int, int, int>> s;
    for (size_t t = 0; t < m.triangulos.size(); t += 3) {
        int v[3] = {m.triangulos[t], m.triangulos[t + 1], m.triangulos[t + 2]};
        std::sort(v, v + 3);
        s.insert({v[0], v[1], v[2]});
    }
    return s;
}

} // namespace

// The model's points go to a text file, the Python script triangulates them, and the two sets of
// triangles must be equal. That needs a unique answer, which a Delaunay triangulation has only
// without ties between cocircular points; hence random or jittered points here, while lattices and
// circles are checked by invariants in ConjuntosDificeis.
TEST(TerrenoTriangulacao, IgualAoDelaunayDoScipy)
{
    if (!TestSupport::pythonTemModulo("scipy.spatial"))
        GTEST_SKIP() << "scipy ausente";
    struct Caso {
        int n;
        unsigned semente;
        double lado;   // 0: machine passes with jitter instead of uniform points
    };
    const Caso casos[] = {{3, 1, 10}, {10, 2, 10}, {200, 3, 1000}, {3000, 4, 5000}, {20000, 5, 20000}, {20000, 6, 0}};
    QTemporaryDir dir;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.n);
        std::vector<Ponto3> pts;
        if (c.lado > 0) {
            pts = TerrenoApoio::aleatorios(c.n, c.semente, 650000.0, 7500000.0, c.lado);
        } else {
            std::mt19937 g(c.semente);
            std::uniform_real_distribution<double> passo(0.5, 2.0), tremor(-0.05, 0.05);
            for (int linha = 0; static_cast<int>(pts.size()) < c.n; ++linha)
                for (double x = 0; x < 200 && static_cast<int>(pts.size()) < c.n; x += passo(g))
                    pts.push_back({650000.0 + x + tremor(g), 7500000.0 + 12.0 * linha + tremor(g), 0});
        }
        const Mdt m = gerarMdt(pts, OpcoesMdt());
        // These sets must come through cleaning whole, so that the comparison covers the full n
        // points.
        ASSERT_EQ(m.pontos.size(), pts.size());
        // The seed is part of the name because two cases have the same n of 20000.
        const QString arq = dir.filePath(QString("p%1-%2.txt").arg(c.n).arg(c.semente));
        {
            // The inner block matters: leaving it flushes the stream and closes the file before
            // the script reads it.
            QFile f(arq);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            QTextStream s(&f);
            // Seventeen significant digits bring a double back unchanged from text, so both sides
            // triangulate the same coordinates.
            s.setRealNumberPrecision(17);
            // Written in the order of m.pontos, so the line number is the point number that the
            // script's triangles refer to. Coordinates are taken relative to the first point.
            for (const Ponto3& p : m.pontos)
                s << (p.x - m.pontos[0].x) << ' ' << (p.y - m.pontos[0].y) << '\n';
        }
        const auto r = TestSupport::rodarOraculo("delaunay_scipy.py", {arq});
        ASSERT_EQ(r.codigo, 0) << r.err.toStdString();
        std::set<std::tuple<int, int, int>> oraculo;
        for (const QString& l : r.out.split('\n', Qt::SkipEmptyParts)) {
            const QStringList v = l.split(' ');
            ASSERT_EQ(v.size(), 3);
            oraculo.insert({v[0].toInt(), v[1].toInt(), v[2].toInt()});
        }
        EXPECT_EQ(triangulosOrdenados(m), oraculo);
        // The sorted sets cannot show orientation, so the clockwise rule is checked here on the
        // original list.
        for (size_t t = 0; t < m.triangulos.size(); t += 3)
            ASSERT_GT(TerrenoApoio::volta(m.pontos[m.triangulos[t]], m.pontos[m.triangulos[t + 1]],
                                          m.pontos[m.triangulos[t + 2]]),
                      0.0);
    }
}

// Sets full of ties and near ties. Where four points share a circle either diagonal is valid, so
// the test asks for clockwise triangles that tile the hull instead of a fixed list.
TEST(TerrenoTriangulacao, ConjuntosDificeis)
{
    struct Caso {
        const char* nome;
        std::vector<Ponto3> pontos;
    };
    std::vector<Caso> casos;
    {
        // A regular lattice: every cell is cocircular.
        std::vector<Ponto3> p;
        for (int i = 0; i < 30; ++i)
            for (int j = 0; j < 25; ++j)
                p.push_back({300000.0 + i * 5.0, 7600000.0 + j * 5.0, 100.0 + i});
        casos.push_back({"grade regular", p});
    }
    {
        // Machine passes: lines 12 m apart, a point every 0.5 m, exactly collinear along each line.
        std::vector<Ponto3> p;
        for (int linha = 0; linha < 8; ++linha)
            for (int k = 0; k < 150; ++k)
                p.push_back({410000.0 + k * 0.5, 7200000.0 + linha * 12.0, 50.0 + 0.1 * k});
        casos.push_back({"passadas colineares", p});
    }
    {
        // Pass lines with jitter and a varying step, as a machine logs them.
        std::mt19937 g(11);
        std::uniform_real_distribution<double> passo(0.5, 2.0), tremor(-0.05, 0.05);
        std::vector<Ponto3> p;
        for (int linha = 0; linha < 10; ++linha) {
            double x = 0;
            // The step is added after each point, so every line begins within the jitter of x = 0.
            for (int k = 0; k < 120; ++k, x += passo(g))
                p.push_back({410000.0 + x + tremor(g), 7200000.0 + linha * 12.0 + tremor(g), 50.0});
        }
        casos.push_back({"passadas com tremor", p});
    }
    {
        // Pairs of points a few millimetres apart, and points within 1e-13 m of each other.
        std::mt19937 g(13);
        // An offset of 2 to 4 mm on each axis is more than one millimetre key, so cleaning does
        // not merge a pair and the triangulation has to deal with it.
        std::uniform_real_distribution<double> u(0, 200), perto(0.002, 0.004);
        std::vector<Ponto3> p;
        for (int i = 0; i < 500; ++i) {
            const double x = 560000.0 + u(g), y = 7800000.0 + u(g);
            p.push_back({x, y, 1});
            p.push_back({x + perto(g), y - perto(g), 2});
        }
        casos.push_back({"quase duplicados", p});
    }
    {
        // Points on a circle plus its centre: all cocircular.
        std::vector<Ponto3> p{{0, 0, 0}};
        // The cosines and sines are rounded, so these points lie on the circle only to within
        // rounding: near ties, not exact ones.
        for (int i = 0; i < 64; ++i)
            p.push_back({100 * std::cos(i * 2 * M_PI / 64), 100 * std::sin(i * 2 * M_PI / 64), 1});
        casos.push_back({"circulo", p});
    }
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Mdt m = gerarMdt(c.pontos, OpcoesMdt());
        // Fatal on purpose of the loop body's next step: the invariants are only worth testing on
        // a model that has triangles.
        ASSERT_GT(nTri(m), 0);
        esperaInvariantes(m, 1e-9);
    }
}

TEST(TerrenoFiltros, LadoMaximo)
{
    // Right triangle 3-4-5.
    const std::vector<Ponto3> p{{0, 0, 1}, {3, 0, 2}, {0, 4, 3}};
    struct Caso {
        double lado;
        int triangulos;
    };
    // Zero and negative limits turn the filter off. The longest side is exactly 5, and a side
    // equal to the limit stays: 5.0 keeps the triangle, 5.0 - 1e-9 drops it.
    const Caso casos[] = {{0, 1}, {-1, 1}, {5.0, 1}, {5.0 - 1e-9, 0}, {4.99, 0}, {100, 1}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.lado);
        OpcoesMdt op;
        op.ladoMaximo = c.lado;
        const Mdt m = gerarMdt(p, op);
        EXPECT_EQ(nTri(m), c.triangulos);
        // Dropping a triangle does not drop its points.
        EXPECT_EQ(m.pontos.size(), 3u);
        // The height range covers the remaining triangles only, so it falls back to 0 when none is
        // left, although the three points still have heights.
        EXPECT_EQ(m.cotaMin, c.triangulos ? 1.0 : 0.0);
        EXPECT_EQ(m.cotaMax, c.triangulos ? 3.0 : 0.0);
    }
}

TEST(TerrenoFiltros, Recorte)
{
    auto pts = TerrenoApoio::aleatorios(400, 21, 0, 0, 100);
    TerrenoApoio::plano(&pts, 10, 0.5, 0, 0, 0);   // z grows eastwards
    const Mdt todos = gerarMdt(pts, OpcoesMdt());

    OpcoesMdt curtos;
    // Outlines with no point or with two enclose nothing. They are ignored, and the result equals
    // the one without a clip instead of being empty.
    curtos.recorte = {{}, {QPointF(0, 0), QPointF(1, 1)}};
    EXPECT_EQ(gerarMdt(pts, curtos).triangulos, todos.triangulos);

    // West half, given without repeating the first point; a second outline far away changes nothing.
    OpcoesMdt metade;
    metade.recorte = {{QPointF(-1, -1), QPointF(50, -1), QPointF(50, 101), QPointF(-1, 101)},
                      {QPointF(1000, 1000), QPointF(1001, 1000), QPointF(1000, 1001)}};
    const Mdt m = gerarMdt(pts, metade);
    std::vector<int> esperado;
    // Start values beyond any height in the set, so the first kept corner replaces both.
    double zMin = 1e300, zMax = -1e300;
    for (size_t t = 0; t < todos.triangulos.size(); t += 3) {
        double cx = 0;
        // A triangle is kept or dropped whole, by its centroid. The outline reaches 1 m past the
        // points on the west, south and north, so only x = 50 decides and the y of the centroid is
        // not needed.
        for (int k = 0; k < 3; ++k)
            cx += todos.pontos[todos.triangulos[t + k]].x / 3.0;
        if (cx < 50) {
            for (int k = 0; k < 3; ++k) {
                esperado.push_back(todos.triangulos[t + k]);
                zMin = std::min(zMin, todos.pontos[todos.triangulos[t + k]].z);
                zMax = std::max(zMax, todos.pontos[todos.triangulos[t + k]].z);
            }
        }
    }
    // Compared as lists: the clip keeps the order of the remaining triangles and does not renumber
    // points, which is why the full point count is expected next.
    EXPECT_EQ(m.triangulos, esperado);
    EXPECT_EQ(m.pontos.size(), pts.size());
    EXPECT_EQ(m.cotaMin, zMin);
    EXPECT_EQ(m.cotaMax, zMax);
    // With z rising eastwards, losing the east half must lower the maximum; this shows the range
    // was taken after the clip.
    EXPECT_LT(m.cotaMax, todos.cotaMax);

    // An outline far from every centroid drops everything.
    OpcoesMdt longe;
    // This outline repeats its first point at the end, the other accepted form; the west half
    // above is left open.
    longe.recorte = {{QPointF(500, 500), QPointF(600, 500), QPointF(600, 600), QPointF(500, 600), QPointF(500, 500)}};
    const Mdt vazio = gerarMdt(pts, longe);
    EXPECT_TRUE(vazio.triangulos.empty());
    EXPECT_EQ(vazio.cotaMin, 0.0);
    EXPECT_EQ(vazio.cotaMax, 0.0);
}

TEST(TerrenoLimpeza, CoordenadasAbsurdasNaoDerrubam)
{
    // Magnitudes far past any map: keys saturate and the build returns a consistent model.
    const std::vector<Ponto3> p{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1e300, 1e300, 1}, {-1e300, 5, 1}, {1e19, -1e19, 1}};
    const Mdt m = gerarMdt(p, OpcoesMdt());
    // All inputs are finite, so each point is either kept or counted as a duplicate, and none may
    // vanish.
    EXPECT_EQ(m.pontos.size() + static_cast<size_t>(m.duplicados), p.size());
    // Only the index range is asked for; areas are not compared at these magnitudes.
    for (int v : m.triangulos) {
        ASSERT_GE(v, 0);
        ASSERT_LT(v, static_cast<int>(m.pontos.size()));
    }
    double z = 0;
    // The query has to return; neither its result nor the height is checked.
    Terreno::cotaEm(m, QPointF(0.2, 0.2), &z);
}

TEST(TerrenoTriangulacao, PequenosConjuntosDegenerados)
{
    // Integer points on a small grid: duplicates, collinear runs and cocircular quads everywhere.
    std::mt19937 g(61);
    int comTriangulos = 0;
    for (int tentativa = 0; tentativa < 300; ++tentativa) {
        SCOPED_TRACE(tentativa);
        std::uniform_int_distribution<int> quantos(3, 60), lado(1, 8);
        // L = 1 leaves just 4 grid nodes for as many as 60 points, while L = 8 gives 81, so the
        // trials run from mostly duplicates to fairly sparse.
        const int L = lado(g);
        std::uniform_int_distribution<int> u(0, L);
        std::vector<Ponto3> p;
        const int n = quantos(g);
        // Multiples of 2.5 are exact in binary at this size, which is what allows the comparison
        // with exactly 0.0 further down.
        for (int i = 0; i < n; ++i)
            p.push_back({480000.0 + u(g) * 2.5, 7700000.0 + u(g) * 2.5, static_cast<double>(i)});
        const Mdt m = gerarMdt(p, OpcoesMdt());
        if (m.triangulos.empty()) {
            // Only when every kept point lies on one line.
            for (size_t i = 2; i < m.pontos.size(); ++i) {
                // Cleaning has removed coincident points, so a and b differ and fix the line. A
                // zero cross product puts c on it; with fewer than three points the loop does not
                // run.
                const Ponto3 &a = m.pontos[0], &b = m.pontos[1], &c = m.pontos[i];
                ASSERT_EQ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0.0);
            }
            continue;
        }
        ++comTriangulos;
        esperaInvariantes(m, 1e-9);
    }
    // Guards against a build that returns nothing too often, since trials without triangles skip
    // the invariants.
    EXPECT_GT(comTriangulos, 200);
}

TEST(TerrenoTriangulacao, SemiArestasConsistentes)
{
    // Each inner half-edge and its opposite run between the same two points in opposite directions;
    // the hull's half-edges (-1) form one closed ring around the points.
    struct Caso {
        int n;
        unsigned semente;
    };
    const Caso casos[] = {{8, 2}, {12, 26}, {20, 10}, {200, 9}, {500, 2}, {2000, 10}, {20000, 3}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.n);
        const auto p = TerrenoApoio::aleatorios(c.n, c.semente, 0, 0, 100);
        std::vector<double> xy;
        for (const auto& q : p) {
            // The triangulator takes a flat x, y list, so point i sits at 2i and 2i + 1. It is
            // called directly here, without the cleaning step of gerarMdt.
            xy.push_back(q.x - p[0].x);
            xy.push_back(q.y - p[0].y);
        }
        Terreno::Delaunator d;
        d.update(xy);
        const auto& t = d.triangulos;
        const auto& h = d.semiArestas;
        ASSERT_EQ(t.size(), h.size());
        // Next half-edge inside the same triangle: 3 gives 4, 4 gives 5, and 5 wraps back to 3.
        auto proxima = [](int e) { return e - e % 3 + (e + 1) % 3; };
        std::map<int, int> cascoDe;   // hull edge: from point -> to point
        for (int e = 0; e < static_cast<int>(h.size()); ++e) {
            if (h[e] == -1) {
                // A second hull edge leaving the same point would make emplace fail, so each hull
                // point has one successor.
                ASSERT_TRUE(cascoDe.emplace(t[e], t[proxima(e)]).second);
                continue;
            }
            ASSERT_GE(h[e], 0);
            // Opposites must point at each other; the two lines after it check that the start of
            // one is the end of the other.
            ASSERT_EQ(h[h[e]], e);
            ASSERT_EQ(t[e], t[proxima(h[e])]);
            ASSERT_EQ(t[proxima(e)], t[h[e]]);
        }
        ASSERT_GE(cascoDe.size(), 3u);
        int ponto = cascoDe.begin()->first;
        for (size_t k = 0; k < cascoDe.size(); ++k) {
            // Tested before the subscript, because operator[] on a map would insert a missing
            // point with successor 0 and hide a broken ring.
            ASSERT_TRUE(cascoDe.count(ponto));
            ponto = cascoDe[ponto];
        }
        EXPECT_EQ(ponto, cascoDe.begin()->first);
        // Euler: 2n - 2 - hull triangles.
        EXPECT_EQ(t.size() / 3, 2 * p.size() - 2 - cascoDe.size());
    }
}

// The sweep fixes every triangle and its place in the list: on seeded sets (uniform, machine passes
// with and without jitter, a lattice, near duplicates) the triangle and half-edge lists hash to the
// values the sweep gave when its order was first fixed.
TEST(TerrenoTriangulacao, MesmosTriangulosNaMesmaOrdem)
{
    // Each value is mixed in by xor and then multiplied, so the result depends on position as well
    // as content. The cast turns the hull's -1 into 0xFFFFFFFF, and the product wraps modulo 2^64.
    // A change to either constant invalidates every stored value.
    auto fnv = [](const std::vector<int>& v) {
        std::uint64_t h = 1469598103934665603ull;
        for (int x : v) {
            h ^= static_cast<std::uint32_t>(x);
            h *= 1099511628211ull;
        }
        return h;
    };
    // With tremor 0 the step is a fixed 1.0 and nothing is drawn from g, which gives exactly
    // collinear lines. Otherwise the draws run x jitter, y jitter, step; changing that sequence
    // changes the points and so the hashes.
    auto passadas = [](int linhas, int porLinha, double tremor, unsigned semente) {
        std::mt19937 g(semente);
        std::uniform_real_distribution<double> passo(0.5, 2.0), t(-tremor, tremor);
        std::vector<double> xy;
        for (int l = 0; l < linhas; ++l) {
            double x = 0;
            for (int k = 0; k < porLinha; ++k, x += tremor > 0 ? passo(g) : 1.0) {
                xy.push_back(x + (tremor > 0 ? t(g) : 0.0));
                xy.push_back(12.0 * l + (tremor > 0 ? t(g) : 0.0));
            }
        }
        return xy;
    };
    std::vector<double> uniformes, grade, quaseDuplicados;
    for (const Ponto3& q : TerrenoApoio::aleatorios(30000, 31, 0, 0, 350)) {
        uniformes.push_back(q.x);
        uniformes.push_back(q.y);
    }
    // The nesting of the loops numbers the points, and those numbers are what gets hashed.
    for (int i = 0; i < 90; ++i)
        for (int j = 0; j < 70; ++j) {
            grade.push_back(5.0 * i);
            grade.push_back(5.0 * j);
        }
    std::mt19937 g(37);
    std::uniform_real_distribution<double> u(0, 300), perto(0.002, 0.004);
    for (int i = 0; i < 4000; ++i) {
        const double x = u(g), y = u(g);
        // A braced list is evaluated left to right, so the two offsets are drawn in a fixed order.
        quaseDuplicados.insert(quaseDuplicados.end(), {x, y, x + perto(g), y - perto(g)});
    }
    struct Caso {
        const char* nome;
        std::vector<double> xy;
        // Expected hashes of the two lists. The same triangles in another order, or starting at
        // another corner, give different values.
        std::uint64_t triangulos, semiArestas;
    };
    const Caso casos[] = {
        {"uniformes", uniformes, 1427459921523875365ull, 4837692028482693724ull},
        {"passadas com tremor", passadas(60, 500, 0.05, 41), 18157659465213575461ull, 2002583346795098413ull},
        {"passadas colineares", passadas(40, 400, 0, 43), 10490649128618943104ull, 6143638388827592401ull},
        {"grade regular", grade, 9463703489489369928ull, 13406631303418105346ull},
        {"quase duplicados", quaseDuplicados, 9284300949960105437ull, 14469039935329385338ull},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Terreno::Delaunator d;
        d.update(c.xy);
        ASSERT_FALSE(d.triangulos.empty());
        EXPECT_EQ(fnv(d.triangulos), c.triangulos);
        EXPECT_EQ(fnv(d.semiArestas), c.semiArestas);
    }
}

// The triangle across each edge, from the edges grouped under their lower point, is the one found by
// sorting every edge by its two points: on triangulated sets (uniform, large enough to be shared out
// among threads, machine passes, a lattice, holes left by the side limit) and on hand-made lists with
// an edge in three triangles or two triangles that run an edge the same way.
TEST(TerrenoVizinhos, IgualAsArestasOrdenadasPorChave)
{
    // Plain reference for vizinhosPorAresta: for each half-edge, the triangle on its other side or
    // -1. An edge used by more than two triangles clears *simples, and its half-edges stay at -1.
    auto porOrdenacao = [](const Mdt& m, bool* simples) {
        const std::vector<int>& t = m.triangulos;
        std::vector<std::pair<std::uint64_t, int>> arestas;
        for (size_t e = 0; e < t.size(); ++e) {
            // The edge runs to the next corner of its triangle; for e = 5 that is t[3].
            const int a = t[e], b = t[e % 3 == 2 ? e - 2 : e + 1];
            // Lower point in the high half, higher point in the low half, so 1 to 2 and 2 to 1
            // share one key. Direction plays no part in the match.
            arestas.push_back({(std::uint64_t(std::min(a, b)) << 32) | std::uint32_t(std::max(a, b)), int(e)});
        }
        std::sort(arestas.begin(), arestas.end());
        std::vector<int> viz(t.size(), -1);
        *simples = true;
        // After sorting, equal keys are adjacent; j stops past the run and becomes the next i.
        for (size_t i = 0, j; i < arestas.size(); i = j) {
            for (j = i; j < arestas.size() && arestas[j].first == arestas[i].first; ++j) {
            }
            if (j - i == 2) {
                // Half-edge number over 3 is the triangle number, so each of the pair receives the
                // other's triangle.
                viz[arestas[i].second] = arestas[i + 1].second / 3;
                viz[arestas[i + 1].second] = arestas[i].second / 3;
            } else if (j - i > 2) {
                *simples = false;
            }
        }
        return viz;
    };
    // Six points are enough for the indices used in the lists below; the triangles are set
    // directly and need not form a valid surface.
    auto aMao = [](std::vector<int> triangulos) {
        Mdt m;
        for (int i = 0; i < 6; ++i)
            m.pontos.push_back({double(i), double(i * i % 5), 0});
        m.triangulos = std::move(triangulos);
        return m;
    };
    std::vector<Ponto3> passadas, grade, comLacuna;
    for (int l = 0; l < 40; ++l)
        for (int k = 0; k < 300; ++k)
            passadas.push_back({410000.0 + k, 7200000.0 + 12.0 * l, 50.0 + 0.01 * k});
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 50; ++j)
            grade.push_back({300000.0 + 5.0 * i, 7600000.0 + 5.0 * j, 1.0});
    // Removes a strip 60 m wide; the 12 m side limit then drops the triangles that would bridge
    // it, leaving borders inside the hull.
    for (const Ponto3& q : TerrenoApoio::aleatorios(20000, 53, 500000, 7000000, 600))
        if (!(q.x > 500200 && q.x < 500260))
            comLacuna.push_back(q);
    OpcoesMdt lado;
    lado.ladoMaximo = 12;
    struct Caso {
        const char* nome;
        Mdt m;
        bool simples;
    };
    // In the first hand-made list edge 0-1 belongs to triangles 0, 1 and 2, so it has no
    // neighbours and the result is false, yet edge 1-2 still joins triangles 0 and 3. In the
    // second, triangles 0 and 1 both run 0 to 1; two users are still a pair, so the result stays
    // true.
    const Caso casos[] = {
        {"uniformes, em partes", gerarMdt(TerrenoApoio::aleatorios(200000, 51, 500000, 7000000, 2000), {}), true},
        {"passadas colineares", gerarMdt(passadas, {}), true},
        {"grade regular", gerarMdt(grade, {}), true},
        {"lacuna sem os lados longos", gerarMdt(comLacuna, lado), true},
        {"sem triangulos", Mdt(), true},
        {"aresta em tres triangulos", aMao({0, 1, 2, 1, 0, 3, 0, 1, 4, 2, 1, 5}), false},
        {"aresta no mesmo sentido", aMao({0, 1, 2, 0, 1, 3, 3, 1, 4}), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        bool simplesEsperado = false;
        const std::vector<int> esperado = porOrdenacao(c.m, &simplesEsperado);
        // Filled with 7 so that border entries must really be written as -1; in the hand-made
        // lists no triangle has that number.
        std::vector<int> obtido(c.m.triangulos.size(), 7);
        EXPECT_EQ(Terreno::vizinhosPorAresta(c.m, obtido.data()), c.simples);
        // Checks the reference against the table too, so a wrong expectation cannot pass
        // unnoticed.
        EXPECT_EQ(simplesEsperado, c.simples);
        EXPECT_EQ(obtido, esperado);
    }
}
