// Plot assembly, net areas and splitting at the sizes of a large farm.
#include "plots/Talhoes.h"
#include "plots/UsageTable.h"

#include "Peer.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <cmath>
#include <random>

namespace {

const QPointF kOrigem(650000, 7400000);

// A ring of n vertices around c shaped like a drawn outline: a wavy radius near r with survey noise of
// half a metre.
std::vector<QPointF> contorno(std::mt19937& g, QPointF c, double r, int n)
{
    std::uniform_real_distribution<double> ruido(-0.5, 0.5), fase(0, 2 * M_PI);
    const double f1 = fase(g), f2 = fase(g);
    std::vector<QPointF> anel;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double rr = r * (1 + 0.15 * std::sin(3 * a + f1) + 0.05 * std::sin(7 * a + f2)) + ruido(g);
        anel.push_back(c + QPointF(rr * std::cos(a), rr * std::sin(a)));
    }
    anel.push_back(anel.front());
    return anel;
}

// 300 plots of 40 vertices on a 20 x 15 grid of 500 m cells, 5000 texts over the farm.
void BM_Montar300Talhoes5000Textos(benchmark::State& st)
{
    std::mt19937 g(7);
    std::vector<std::vector<QPointF>> aneis;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 15; ++j)
            aneis.push_back(contorno(g, kOrigem + QPointF(i * 500.0, j * 500.0), 240, 40));
    std::uniform_real_distribution<double> x(-250, 9750), y(-250, 7250);
    std::vector<Talhoes::Texto> textos;
    const char* amostras[] = {"T-", "Sede ", "12,50 ha ", "Talhão ", "Soja ", "Pivô "};
    for (int i = 0; i < 5000; ++i)
        textos.push_back({QString::fromUtf8(amostras[i % 6]) + QString::number(i), kOrigem + QPointF(x(g), y(g))});
    for (auto _ : st)
        benchmark::DoNotOptimize(Talhoes::montar(aneis, textos));
}
BENCHMARK(BM_Montar300Talhoes5000Textos)->Unit(benchmark::kMillisecond);

// A 5000-vertex plot with 200 discount polygons of 500 vertices inside and across its edge.
void BM_AreaDescoberta5000Vertices200Descontos(benchmark::State& st)
{
    std::mt19937 g(11);
    const std::vector<std::vector<QPointF>> regiao{contorno(g, kOrigem, 2000, 5000)};
    std::uniform_real_distribution<double> p(-1900, 1900);
    std::vector<std::vector<QPointF>> descontos;
    for (int i = 0; i < 200; ++i)
        descontos.push_back(contorno(g, kOrigem + QPointF(p(g), p(g)), 120, 500));
    for (auto _ : st)
        benchmark::DoNotOptimize(UsageTable::uncoveredArea(regiao, descontos));
}
BENCHMARK(BM_AreaDescoberta5000Vertices200Descontos)->Unit(benchmark::kMillisecond);

// Net areas of 300 plots with 400 discount polygons spread over the farm (a discount layer ticked).
void BM_CalcularAreas300Talhoes(benchmark::State& st)
{
    std::mt19937 g(13);
    std::vector<Talhoes::Talhao> talhoes;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 15; ++j) {
            Talhoes::Talhao t;
            t.anel = contorno(g, kOrigem + QPointF(i * 500.0, j * 500.0), 240, 200);
            talhoes.push_back(t);
        }
    std::uniform_real_distribution<double> x(-250, 9750), y(-250, 7250);
    std::vector<std::vector<QPointF>> descontos;
    for (int i = 0; i < 400; ++i)
        descontos.push_back(contorno(g, kOrigem + QPointF(x(g), y(g)), 60, 80));
    for (auto _ : st) {
        Talhoes::calcularAreas(talhoes, descontos);
        benchmark::DoNotOptimize(talhoes.front().areaUtil);
    }
}
BENCHMARK(BM_CalcularAreas300Talhoes)->Unit(benchmark::kMillisecond);

// Net area of one plot of st.range(0) vertices (1.5 km across) crossed by st.range(1) straight road strips
// 6 m wide in every direction, against shapely on the same rings (its time taken inside python); the
// areas must agree.
void BM_AreaLiquidaEstradasEShapely(benchmark::State& st)
{
    std::mt19937 g(19);
    std::vector<Talhoes::Talhao> talhoes(1);
    talhoes[0].anel = contorno(g, kOrigem, 1500, int(st.range(0)));
    std::uniform_real_distribution<double> p(-1000, 1000), ang(0, M_PI);
    std::vector<std::vector<QPointF>> estradas;
    for (int i = 0; i < st.range(1); ++i) {
        const QPointF c = kOrigem + QPointF(p(g), p(g));
        const double a = ang(g);
        const QPointF d(2500 * std::cos(a), 2500 * std::sin(a)), n(-3 * std::sin(a), 3 * std::cos(a));
        estradas.push_back({c - d + n, c + d + n, c + d - n, c - d - n, c - d + n});
    }
    double nossa = 0, segundos = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        Talhoes::calcularAreas(talhoes, estradas);
        nossa = talhoes[0].areaUtil;
        segundos += t.nsecsElapsed() / 1e9;
    }
    double deles = 0, tempoDeles = 0;
    if (!areaPeloShapely({talhoes[0].anel}, estradas, &deles, &tempoDeles)) {
        st.SkipWithError("shapely falhou");
        return;
    }
    if (std::abs(nossa - deles) > 1e-6 * deles + 1e-3)
        st.SkipWithError("áreas diferentes das do shapely");
    const double nosso = segundos / double(st.iterations());
    st.counters["area_m2"] = nossa;
    st.counters["shapely_ms"] = tempoDeles * 1000;
    st.counters["razao"] = nosso / tempoDeles;
}
BENCHMARK(BM_AreaLiquidaEstradasEShapely)->Args({3000, 500})->Args({450, 200})->Unit(benchmark::kMillisecond);

// A 2000-vertex plot split by a 3000-vertex road that curves for kilometres around it.
void BM_DividirPorEstradaLonga(benchmark::State& st)
{
    std::mt19937 g(17);
    const std::vector<QPointF> anel = contorno(g, kOrigem, 600, 2000);
    std::vector<QPointF> estrada;
    const QPointF centro = kOrigem + QPointF(0, -5000);
    for (int i = 0; i < 3000; ++i) {
        const double a = M_PI / 2 + (i - 1500) * (M_PI / 6000);
        estrada.push_back(centro + QPointF(5000 * std::cos(a), 5000 * std::sin(a)));
    }
    for (auto _ : st)
        benchmark::DoNotOptimize(Talhoes::dividir(anel, estrada));
}
BENCHMARK(BM_DividirPorEstradaLonga)->Unit(benchmark::kMillisecond);

// A 600 m plot split south to north by a logged track of n vertices that wanders ±0.5 m sideways: every
// segment spans about the same eastings, the worst case for a check that only sorts by easting.
void BM_DividirPorTrilhaLogada(benchmark::State& st)
{
    std::mt19937 g(23);
    const std::vector<QPointF> anel = contorno(g, kOrigem, 600, 2000);
    std::uniform_real_distribution<double> lado(-0.5, 0.5);
    const int n = int(st.range(0));
    std::vector<QPointF> trilha;
    for (int i = 0; i < n; ++i)
        trilha.push_back(kOrigem + QPointF(lado(g), -800 + 1600.0 * i / (n - 1)));
    size_t pecas = 0;
    for (auto _ : st)
        pecas = Talhoes::dividir(anel, trilha).size();
    if (pecas != 2)
        st.SkipWithError("a trilha não dividiu o talhão em dois");
}
BENCHMARK(BM_DividirPorTrilhaLogada)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
