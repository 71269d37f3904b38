// Elevation lookup: exact on planes, false outside, equal to a search over every triangle, and the
// lifetime of the lookup index.
#include "TerrenoApoio.h"

#include "terrain/Terreno.h"
#include "terrain/TerrenoInterno.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using Terreno::cotaEm;
using Terreno::gerarMdt;
using Terreno::Mdt;
using Terreno::OpcoesMdt;
using Terreno::Ponto3;

namespace {

// The lowest-numbered triangle that holds p within the lookup's tolerance, by brute force.
bool cotaPorForcaBruta(const Mdt& m, double px, double py, double* cota)
{
    for (size_t t = 0; t < m.triangulos.size(); t += 3) {
        const Ponto3& a = m.pontos[m.triangulos[t]];
        const Ponto3& b = m.pontos[m.triangulos[t + 1]];
        const Ponto3& c = m.pontos[m.triangulos[t + 2]];
        const double det = (a.y - c.y) * (c.x - b.x) + (b.y - c.y) * (a.x - c.x);
        if (std::abs(det) < 1e-15)
            continue;
        const double l0 = ((b.y - c.y) * (px - c.x) + (c.x - b.x) * (py - c.y)) / det;
        const double l1 = ((c.y - a.y) * (px - c.x) + (a.x - c.x) * (py - c.y)) / det;
        const double l2 = 1 - l0 - l1;
        if (l0 >= -1e-9 && l1 >= -1e-9 && l2 >= -1e-9) {
            *cota = l0 * a.z + l1 * b.z + l2 * c.z;
            return true;
        }
    }
    return false;
}

} // namespace

TEST(TerrenoCota, ExataEmPlanos)
{
    struct Caso {
        double a, bx, by;
    };
    const Caso planos[] = {{600, 0.1, 0}, {812.5, -0.03, 0.07}, {0, 0, 0}, {-20, 1.5, -2.25}};
    const double x0 = 731000.0, y0 = 7650000.0;
    for (const Caso& c : planos) {
        auto pts = TerrenoApoio::aleatorios(500, 3, x0, y0, 400);
        TerrenoApoio::plano(&pts, c.a, c.bx, c.by, x0, y0);
        const Mdt m = gerarMdt(pts, OpcoesMdt());
        std::mt19937 g(5);
        std::uniform_real_distribution<double> u(100, 300);
        for (int i = 0; i < 300; ++i) {
            const double x = x0 + u(g), y = y0 + u(g);
            double z = -1;
            ASSERT_TRUE(cotaEm(m, QPointF(x, y), &z));
            EXPECT_NEAR(z, c.a + c.bx * (x - x0) + c.by * (y - y0), 1e-9);
        }
    }
}

TEST(TerrenoCota, IgualABuscaEmTodosOsTriangulos)
{
    auto pts = TerrenoApoio::aleatorios(3000, 9, 500000, 7000000, 2000);
    std::mt19937 g(17);
    std::normal_distribution<double> ruido(0, 3);
    for (auto& p : pts)
        p.z = 700 + ruido(g);
    OpcoesMdt op;
    op.ladoMaximo = 90;   // holes in the model
    const Mdt m = gerarMdt(pts, op);
    ASSERT_GT(m.triangulos.size(), 0u);
    std::uniform_real_distribution<double> u(-100, 2100);
    int dentro = 0, fora = 0;
    for (int i = 0; i < 20000; ++i) {
        const double x = 500000 + u(g), y = 7000000 + u(g);
        double z1 = 12345, z2 = 12345;
        const bool r1 = cotaEm(m, QPointF(x, y), &z1);
        const bool r2 = cotaPorForcaBruta(m, x, y, &z2);
        ASSERT_EQ(r1, r2) << x << ' ' << y;
        if (r1) {
            ++dentro;
            EXPECT_NEAR(z1, z2, 1e-9);
        } else {
            ++fora;
            EXPECT_EQ(z1, 12345);
        }
    }
    EXPECT_GT(dentro, 1000);
    EXPECT_GT(fora, 1000);
}

TEST(TerrenoCota, CasosDeBorda)
{
    // Two triangles of the unit square (scaled), z = x + 2y.
    const std::vector<Ponto3> quadrado{{0, 0, 0}, {10, 0, 10}, {10, 10, 30}, {0, 10, 20}};
    const Mdt m = gerarMdt(quadrado, OpcoesMdt());
    ASSERT_EQ(m.triangulos.size(), 6u);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Caso {
        const char* nome;
        QPointF p;
        bool dentro;
        double z;
    };
    const Caso casos[] = {
        {"vertice", {10, 10}, true, 30},
        {"vertice sudoeste", {0, 0}, true, 0},
        {"canto nordeste da extensao", {10, 10}, true, 30},
        {"diagonal partilhada", {5, 5}, true, 15},
        {"aresta do casco", {10, 4}, true, 18},
        {"um pouco antes da borda oeste", {-5e-10, 5}, true, 10 - 5e-10},
        {"fora a oeste", {-1e-6, 5}, false, 0},
        {"fora ao norte", {5, 10.001}, false, 0},
        {"NaN", {nan, 5}, false, 0},
        {"infinito", {std::numeric_limits<double>::infinity(), 5}, false, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        double z = -777;
        EXPECT_EQ(cotaEm(m, c.p, &z), c.dentro);
        if (c.dentro)
            EXPECT_NEAR(z, c.z, 1e-9);
        else
            EXPECT_EQ(z, -777);
        EXPECT_EQ(cotaEm(m, c.p, nullptr), c.dentro);
    }

    // Outside the hull but inside the grid's extent.
    const Mdt tri = gerarMdt({{0, 0, 1}, {10, 0, 1}, {0, 10, 1}}, OpcoesMdt());
    double z = -1;
    EXPECT_FALSE(cotaEm(tri, QPointF(9, 9), &z));
    EXPECT_EQ(z, -1);

    // No triangles: false, no index built.
    const Mdt linha = gerarMdt({{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}, OpcoesMdt());
    EXPECT_FALSE(cotaEm(linha, QPointF(1, 0), &z));
    EXPECT_EQ(z, -1);
    EXPECT_FALSE(linha.indice);
}

TEST(TerrenoCota, TrianguloSemAreaNaoResponde)
{
    // A sliver of zero area kept by hand next to a good triangle: only the good one answers.
    Mdt m;
    m.pontos = {{0, 0, 0}, {10, 0, 10}, {0, 10, 0}, {5, 0, 99}};
    m.triangulos = {0, 3, 1, 0, 2, 1};
    m.cotaMin = 0;
    m.cotaMax = 10;
    double z = -1;
    ASSERT_TRUE(cotaEm(m, QPointF(5, 0), &z));
    EXPECT_NEAR(z, 5, 1e-12);
}

TEST(TerrenoCota, IndiceCompartilhadoEReconstruido)
{
    const auto pts = TerrenoApoio::aleatorios(200, 4, 0, 0, 100);
    const Mdt m = gerarMdt(pts, OpcoesMdt());
    EXPECT_FALSE(m.indice);
    double z;
    ASSERT_TRUE(cotaEm(m, QPointF(50, 50), &z));
    ASSERT_TRUE(m.indice);
    const auto primeiro = m.indice;
    EXPECT_EQ(primeiro->nPontos, 200);
    EXPECT_EQ(primeiro->nTriangulos, static_cast<long long>(m.triangulos.size() / 3));
    EXPECT_EQ(primeiro->inicio.size(), static_cast<size_t>(primeiro->colunas) * primeiro->linhas + 1);
    EXPECT_EQ(primeiro->inicio.back(), static_cast<int>(primeiro->lista.size()));
    for (size_t c = 0; c + 1 < primeiro->inicio.size(); ++c)
        for (int k = primeiro->inicio[c] + 1; k < primeiro->inicio[c + 1]; ++k)
            ASSERT_LT(primeiro->lista[k - 1], primeiro->lista[k]);

    // The grid: about one cell per two triangles over the vertices in use, and every triangle listed
    // in exactly the cells that its bounding box touches.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int v : m.triangulos) {
        x0 = std::min(x0, m.pontos[v].x);
        x1 = std::max(x1, m.pontos[v].x);
        y0 = std::min(y0, m.pontos[v].y);
        y1 = std::max(y1, m.pontos[v].y);
    }
    const int nt = static_cast<int>(m.triangulos.size() / 3);
    EXPECT_EQ(primeiro->x0, x0);
    EXPECT_EQ(primeiro->y0, y0);
    EXPECT_DOUBLE_EQ(primeiro->celula, std::sqrt((x1 - x0) * (y1 - y0) / (nt * 0.5)));
    EXPECT_EQ(primeiro->colunas, static_cast<int>(std::ceil((x1 - x0) / primeiro->celula)));
    EXPECT_EQ(primeiro->linhas, static_cast<int>(std::ceil((y1 - y0) / primeiro->celula)));
    std::vector<std::vector<int>> esperado(primeiro->inicio.size() - 1);
    for (int k = 0; k < nt; ++k) {
        double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
        for (int j = 0; j < 3; ++j) {
            const Ponto3& q = m.pontos[m.triangulos[3 * k + j]];
            bx0 = std::min(bx0, q.x);
            bx1 = std::max(bx1, q.x);
            by0 = std::min(by0, q.y);
            by1 = std::max(by1, q.y);
        }
        auto celula = [&](double v, double origem, int n) {
            return std::clamp(static_cast<int>((v - origem) / primeiro->celula), 0, n - 1);
        };
        for (int l = celula(by0, y0, primeiro->linhas); l <= celula(by1, y0, primeiro->linhas); ++l)
            for (int c = celula(bx0, x0, primeiro->colunas); c <= celula(bx1, x0, primeiro->colunas); ++c)
                esperado[static_cast<size_t>(l) * primeiro->colunas + c].push_back(k);
    }
    for (size_t c = 0; c < esperado.size(); ++c)
        ASSERT_EQ(std::vector<int>(primeiro->lista.begin() + primeiro->inicio[c],
                                   primeiro->lista.begin() + primeiro->inicio[c + 1]),
                  esperado[c])
            << c;

    Mdt copia = m;
    ASSERT_TRUE(cotaEm(copia, QPointF(40, 40), &z));
    EXPECT_EQ(copia.indice, primeiro);   // same index object

    copia.triangulos.resize(copia.triangulos.size() - 3);
    cotaEm(copia, QPointF(40, 40), &z);
    EXPECT_NE(copia.indice, primeiro);
    EXPECT_EQ(copia.indice->nTriangulos, static_cast<long long>(copia.triangulos.size() / 3));
    EXPECT_EQ(m.indice, primeiro);   // the original keeps its own
}

// Copies and moves carry the attached index: a copy shares it, a move takes it, and the model then
// answers as before.
TEST(TerrenoCota, IndiceSegueCopiasEMovimentos)
{
    Mdt m = gerarMdt(TerrenoApoio::aleatorios(300, 6), OpcoesMdt());
    double z0 = 0, z = 0;
    ASSERT_TRUE(cotaEm(m, QPointF(500500, 7400500), &z0));
    const Terreno::IndiceMdt* ix = m.indice.get();
    ASSERT_TRUE(ix);

    Mdt atribuido;
    atribuido = m;
    EXPECT_EQ(atribuido.indice.get(), ix);
    const Mdt& mesmo = atribuido;
    atribuido = mesmo;
    EXPECT_EQ(atribuido.indice.get(), ix);

    Mdt movido(std::move(atribuido));
    EXPECT_EQ(movido.indice.get(), ix);
    EXPECT_FALSE(atribuido.indice);
    Mdt destino = gerarMdt(TerrenoApoio::aleatorios(50, 7), OpcoesMdt());
    cotaEm(destino, QPointF(500500, 7400500), nullptr);
    destino = std::move(movido);
    EXPECT_EQ(destino.indice.get(), ix);
    EXPECT_FALSE(movido.indice);

    m = Mdt();   // the index lives on in the copies
    EXPECT_FALSE(m.indice);
    ASSERT_TRUE(cotaEm(destino, QPointF(500500, 7400500), &z));
    EXPECT_EQ(z, z0);
    EXPECT_EQ(destino.indice.get(), ix);

    destino.indice.reset();
    EXPECT_FALSE(destino.indice);
    ASSERT_TRUE(cotaEm(destino, QPointF(500500, 7400500), &z));
    EXPECT_EQ(z, z0);
}

// Threads that make the first lookups of one model at the same moment get one thread's answers, bit for
// bit: on a fresh model, and on a copy whose shared index no longer fits its triangles.
TEST(TerrenoCota, PrimeiroUsoSimultaneoIgualAUmaThread)
{
    const Mdt base = gerarMdt(TerrenoApoio::aleatorios(20000, 51), OpcoesMdt());
    std::mt19937 g(52);
    std::uniform_real_distribution<double> u(-10.0, 1010.0);
    std::vector<QPointF> consultas(3000);
    for (QPointF& q : consultas)
        q = QPointF(500000.0 + u(g), 7400000.0 + u(g));
    // A copy shares the index of its model: halving its triangles leaves it one that no longer fits.
    Mdt vencido = base;
    cotaEm(vencido, QPointF(500500.0, 7400500.0), nullptr);
    vencido.triangulos.resize(vencido.triangulos.size() / 6 * 3);
    struct Caso {
        const char* nome;
        const Mdt* modelo;   // copied afresh for every round
    };
    const Caso casos[] = {{"modelo novo", &base}, {"indice compartilhado que nao serve mais", &vencido}};
    // One answer per query: NaN bits where there is none.
    auto responder = [&](const Mdt& m, size_t deslocamento, std::vector<double>* z) {
        z->assign(consultas.size(), std::numeric_limits<double>::quiet_NaN());
        for (size_t k = 0; k < consultas.size(); ++k) {
            const size_t i = (k + deslocamento) % consultas.size();
            double c;
            if (cotaEm(m, consultas[i], &c))
                (*z)[i] = c;
        }
    };
    constexpr int kThreads = 8;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<double> esperado;
        responder(Mdt(*c.modelo), 0, &esperado);
        ASSERT_GT(std::count_if(esperado.begin(), esperado.end(), [](double z) { return !std::isnan(z); }), 500);
        for (int rodada = 0; rodada < 20; ++rodada) {
            const Mdt m = *c.modelo;
            std::vector<std::vector<double>> obtido(kThreads);
            std::atomic<int> prontas{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] {
                    prontas.fetch_add(1);
                    while (prontas.load() < kThreads)
                        std::this_thread::yield();
                    responder(m, static_cast<size_t>(t) * 97, &obtido[t]);
                });
            for (std::thread& th : threads)
                th.join();
            for (int t = 0; t < kThreads; ++t)
                ASSERT_EQ(std::memcmp(obtido[t].data(), esperado.data(), esperado.size() * sizeof(double)), 0)
                    << "rodada " << rodada << ", thread " << t;
        }
    }
}

TEST(TerrenoCota, ModeloLongoEFinoTemIndiceLimitado)
{
    // 100 km of one pass line, two rows 1 mm apart: the grid must stay within an int's reach.
    std::vector<Ponto3> p;
    for (int i = 0; i < 20000; ++i) {
        p.push_back({i * 5.0, 0, 1});
        p.push_back({i * 5.0 + 2.5, 0.001, 2});
    }
    const Mdt m = gerarMdt(p, OpcoesMdt());
    ASSERT_GT(m.triangulos.size(), 0u);
    double z = 0;
    EXPECT_TRUE(cotaEm(m, QPointF(50000.0, 0.0004), &z));
    ASSERT_TRUE(m.indice);
    EXPECT_LE(static_cast<double>(m.indice->colunas) * m.indice->linhas, 16e6);
}

// The lattice scan gives cotaEm's bits at every lattice point, NaN exactly where cotaEm finds nothing:
// points on vertices and edges of a survey grid, nearly collinear machine passes with their thin hull
// triangles, holes left by the side limit, a lattice reaching past the model, and small coordinates
// around zero.
TEST(TerrenoCota, GradeIgualACotaEmPontoAPonto)
{
    struct Caso {
        const char* nome;
        std::vector<Ponto3> pontos;
        OpcoesMdt opcoes;
        double x0, y0, passo;   // lattice start and mean spacing
        int nx, ny;
        bool irregular;         // spacing jittered (a slope grid's centres and half-cell neighbours)
        double fio = 0;         // points moved alternately by this much off the lattice
    };
    std::vector<Caso> casos;
    casos.push_back({"aleatorios", TerrenoApoio::aleatorios(3000, 41), {}, 499990.3, 7399990.7, 3.3, 320, 320, true});
    {
        std::vector<Ponto3> grade;
        for (int i = 0; i <= 30; ++i)
            for (int j = 0; j <= 30; ++j)
                grade.push_back({600000.0 + 10 * j, 7500000.0 + 10 * i, 500 + 0.3 * i + 0.7 * j + (i * j % 7) * 0.1137});
        casos.push_back({"vertices e arestas", grade, {}, 599990.0, 7499990.0, 10.0 / 3, 100, 100, false});
        casos.push_back({"vertices e arestas, meio metro", grade, {}, 599990.0, 7499990.0, 0.5, 660, 660, false});
        // Just off the vertices and edges, outside a triangle's box but within the lookup's tolerance.
        casos.push_back({"a um fio das arestas", grade, {}, 599990.0, 7499990.0, 2.5, 133, 133, false, 3e-9});
    }
    {
        std::mt19937 g(43);
        std::uniform_real_distribution<double> passo(0.5, 2.0), tremor(-0.05, 0.05);
        std::vector<Ponto3> passadas;
        for (int l = 0; l < 12; ++l)
            for (double x = 0; x < 400; x += passo(g))
                passadas.push_back({612000 + x + tremor(g), 7480000 + 12.0 * l + tremor(g), 700 + 0.02 * x + 0.1 * l});
        casos.push_back({"passadas", passadas, {}, 611995.0, 7479995.0, 1.1, 380, 130, true});
        OpcoesMdt lado;
        lado.ladoMaximo = 12.5;
        casos.push_back({"buracos do lado maximo", passadas, lado, 611995.0, 7479995.0, 1.1, 380, 130, true});
    }
    casos.push_back({"perto de zero", TerrenoApoio::aleatorios(800, 47, -50.0, -30.0, 100.0), {}, -55.0, -35.0, 0.37, 300, 300, true});

    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Mdt m = gerarMdt(c.pontos, c.opcoes);
        ASSERT_FALSE(m.triangulos.empty());
        std::mt19937 g(5);
        std::uniform_real_distribution<double> tremor(-0.2, 0.2);
        std::vector<double> xs, ys;
        for (int j = 0; j < c.nx; ++j)
            xs.push_back(c.x0 + c.passo * (j + (c.irregular ? tremor(g) : 0.0)) + (j % 2 ? c.fio : -c.fio));
        for (int i = 0; i < c.ny; ++i)
            ys.push_back(c.y0 + c.passo * (i + (c.irregular ? tremor(g) : 0.0)) + (i % 2 ? -c.fio : c.fio));
        std::vector<double> z(xs.size() * ys.size());
        Terreno::cotasNaGrade(m, xs.data(), c.nx, ys.data(), c.ny, z.data());
        int comCota = 0, diferentes = 0;
        for (int i = 0; i < c.ny; ++i) {
            for (int j = 0; j < c.nx; ++j) {
                double esperado = 0;
                const bool tem = cotaEm(m, QPointF(xs[j], ys[i]), &esperado);
                const double obtido = z[static_cast<size_t>(i) * c.nx + j];
                comCota += tem;
                if (tem ? std::memcmp(&esperado, &obtido, sizeof(double)) != 0 : !std::isnan(obtido))
                    ++diferentes;
            }
        }
        EXPECT_EQ(diferentes, 0);
        EXPECT_GT(comCota, c.nx * c.ny / 3);
        EXPECT_LT(comCota, c.nx * c.ny);
    }
}
