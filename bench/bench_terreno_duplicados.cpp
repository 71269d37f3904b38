// Millimetre de-duplication in building the terrain model: machine logs that pass over the same spots
// again and again, so almost every point repeats a millimetre key and the triangulation itself is
// small. Beside it, the ordered set of keys filled in input order that gives the same survivors.
#include "terrain/Terreno.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

const double X0 = 612000.0, Y0 = 7480000.0;

// n points on n / repeticoes nodes of a 1 m lattice, each within 0.4 mm of its node, in random order.
std::vector<Terreno::Ponto3> revisitados(int n, int repeticoes)
{
    const int nos = std::max(1, n / repeticoes);
    const int lado = std::max(1, static_cast<int>(std::sqrt(double(nos))));
    std::mt19937 g(17);
    std::uniform_int_distribution<int> no(0, lado * lado - 1);
    std::uniform_real_distribution<double> tremor(-0.0004, 0.0004);
    std::vector<Terreno::Ponto3> p(static_cast<size_t>(n));
    for (auto& q : p) {
        const int k = no(g);
        const double x = k % lado, y = k / lado;
        q = {X0 + x + tremor(g), Y0 + y + tremor(g), 700 + 0.05 * x + 0.03 * y};
    }
    return p;
}

void BM_GerarMdtQuaseTudoRepetido(benchmark::State& st)
{
    const auto pts = revisitados(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    int duplicados = 0;
    for (auto _ : st) {
        Terreno::Mdt m = Terreno::gerarMdt(pts, Terreno::OpcoesMdt());
        duplicados = m.duplicados;
        benchmark::DoNotOptimize(m.triangulos.data());
    }
    st.counters["duplicados"] = duplicados;
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(pts.size()));
}
BENCHMARK(BM_GerarMdtQuaseTudoRepetido)
    ->ArgNames({"n", "repeticoes"})
    ->ArgsProduct({{1000000, 5000000}, {10, 100}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ConjuntoOrdenadoDasChaves(benchmark::State& st)
{
    const auto pts = revisitados(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    int duplicados = 0;
    for (auto _ : st) {
        std::set<std::pair<long long, long long>> vistos;
        std::vector<Terreno::Ponto3> sobreviventes;
        duplicados = 0;
        for (const Terreno::Ponto3& p : pts) {
            if (vistos.insert({std::llround(p.x * 1000), std::llround(p.y * 1000)}).second)
                sobreviventes.push_back(p);
            else
                ++duplicados;
        }
        benchmark::DoNotOptimize(sobreviventes.data());
    }
    st.counters["duplicados"] = duplicados;
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(pts.size()));
}
BENCHMARK(BM_ConjuntoOrdenadoDasChaves)
    ->ArgNames({"n", "repeticoes"})
    ->ArgsProduct({{1000000, 5000000}, {10, 100}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
