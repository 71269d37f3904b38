// Earthworks and land-use table at farm sizes: the cut-and-fill grid at its cell cap with batters, the
// balanced elevation, very wide batters around a dense outline, the stake grid near its cap, and the
// land-use areas of 300 detailed features.
#include "earthworks/LandUse.h"
#include "earthworks/Terraplenagem.h"

#include "Peer.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <cmath>
#include <random>

namespace {

const double X0 = 600000.0, Y0 = 7400000.0;

// A rolling terrain of 250,000 points over 2 x 2 km.
const Terreno::Mdt& terreno()
{
    static const Terreno::Mdt mdt = [] {
        std::vector<Terreno::Ponto3> p;
        std::mt19937 g(3);
        std::uniform_real_distribution<double> u(0, 2000);
        for (int i = 0; i < 250000; ++i) {
            const double x = u(g), y = u(g);
            p.push_back({X0 + x, Y0 + y, 500 + 20 * std::sin(x / 300) * std::cos(y / 400) + 0.03 * x});
        }
        return Terreno::gerarMdt(p, {});
    }();
    return mdt;
}

// A noisy outline of n vertices around (cx, cy) with mean radius r.
std::vector<QPointF> contorno(double cx, double cy, double r, int n, unsigned semente)
{
    std::mt19937 g(semente);
    std::uniform_real_distribution<double> u(-0.05, 0.05);
    std::vector<QPointF> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double rr = r * (1 + 0.2 * std::sin(3 * a) + u(g));
        p.emplace_back(cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    p.push_back(p.front());
    return p;
}

Terraplenagem::Plataforma plataforma()
{
    Terraplenagem::Plataforma pl;
    pl.outline = contorno(X0 + 1000, Y0 + 1000, 400, 2000, 5);
    pl.elevation = 530;
    pl.slopePercent = 1;
    pl.directionDeg = 30;
    return pl;
}

void BM_CalcularNoLimiteComTaludes(benchmark::State& st)
{
    const auto pl = plataforma();
    const Terraplenagem::Taludes t{true, 1.5, 2.0};
    for (auto _ : st) {
        const auto r = Terraplenagem::calcular(terreno(), pl, t, 0.3, true);
        benchmark::DoNotOptimize(r.cutVolume);
        st.counters["celulas"] = static_cast<double>(r.columns) * r.rows;
    }
}
BENCHMARK(BM_CalcularNoLimiteComTaludes)->Unit(benchmark::kMillisecond);

void BM_CotaEquilibrio(benchmark::State& st)
{
    const auto pl = plataforma();
    const Terraplenagem::Taludes t{true, 1.5, 2.0};
    for (auto _ : st) {
        double z = 0;
        benchmark::DoNotOptimize(Terraplenagem::cotaEquilibrio(terreno(), pl, t, 1.25, &z, 0));
    }
}
BENCHMARK(BM_CotaEquilibrio)->Unit(benchmark::kMillisecond);

// A 20,000-vertex outline with batters of 1000:1: a band some 50 km wide around the platform.
void BM_TaludesDeMilPorUm(benchmark::State& st)
{
    auto pl = plataforma();
    pl.outline = contorno(X0 + 1000, Y0 + 1000, 400, 20000, 5);
    const Terraplenagem::Taludes t{true, 1000, 1000};
    const bool equilibrio = st.range(0) == 1;
    for (auto _ : st) {
        double z = 0;
        if (equilibrio)
            benchmark::DoNotOptimize(Terraplenagem::cotaEquilibrio(terreno(), pl, t, 1.25, &z, 0));
        else
            benchmark::DoNotOptimize(Terraplenagem::calcular(terreno(), pl, t, 0.3, false).cutVolume);
    }
}
BENCHMARK(BM_TaludesDeMilPorUm)->Arg(0)->Arg(1)->ArgNames({"equilibrio"})->Unit(benchmark::kMillisecond);

void BM_GradeEstacasPertoDoLimite(benchmark::State& st)
{
    auto pl = plataforma();
    // About 190,000 spacing cells over the platform's box.
    const double s = 2.0;
    for (auto _ : st) {
        const auto e = Terraplenagem::gradeEstacas(terreno(), pl, s);
        benchmark::DoNotOptimize(e.data());
        st.counters["estacas"] = static_cast<double>(e.size());
    }
}
BENCHMARK(BM_GradeEstacasPertoDoLimite)->Unit(benchmark::kMillisecond);

void BM_UsoDoSolo300Feicoes(benchmark::State& st)
{
    UsageTable::Input in;
    const auto& f = UsageTable::features();
    for (const auto& x : f) {
        in.layers << x.name;
        in.layersOn << x.name;
    }
    in.polylines.push_back({contorno(X0 + 5000, Y0 + 5000, 4500, 5000, 1), f[0].name});
    std::mt19937 g(9);
    std::uniform_real_distribution<double> u(-3000, 3000);
    for (int i = 0; i < 300; ++i)
        in.polylines.push_back({contorno(X0 + 5000 + u(g), Y0 + 5000 + u(g), 150, 1000, 10 + i),
                                f[1 + i % 10].name});
    UsageTable::Result r;
    for (auto _ : st) {
        r = UsageTable::compute(in, f);
        benchmark::DoNotOptimize(r.remainingArea);
    }
    st.counters["restante_m2"] = r.remainingArea;
    st.counters["perimetros_que_se_cruzam"] = r.rows.empty() ? 0 : r.rows.front().crossingPolygons;
}
BENCHMARK(BM_UsoDoSolo300Feicoes)->Unit(benchmark::kMillisecond);

// The same table over outlines without self-crossings (receiver noise of 0.2 m, well below the vertex
// spacing), so that shapely reads them as we do: the remaining area against shapely's perimeter less
// the union of the features (its time taken inside python); the areas must agree.
void BM_UsoDoSolo300FeicoesEShapely(benchmark::State& st)
{
    auto suave = [](double cx, double cy, double r, int n, unsigned semente) {
        std::mt19937 g(semente);
        std::uniform_real_distribution<double> u(-0.2, 0.2);
        std::vector<QPointF> p;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            const double rr = r * (1 + 0.2 * std::sin(3 * a)) + u(g);
            p.emplace_back(cx + rr * std::cos(a), cy + rr * std::sin(a));
        }
        p.push_back(p.front());
        return p;
    };
    UsageTable::Input in;
    const auto& f = UsageTable::features();
    for (const auto& x : f) {
        in.layers << x.name;
        in.layersOn << x.name;
    }
    in.polylines.push_back({suave(X0 + 5000, Y0 + 5000, 4500, 5000, 1), f[0].name});
    std::mt19937 g(9);
    std::uniform_real_distribution<double> u(-3000, 3000);
    std::vector<std::vector<QPointF>> feicoes;
    for (int i = 0; i < 300; ++i) {
        feicoes.push_back(suave(X0 + 5000 + u(g), Y0 + 5000 + u(g), 150, 1000, 10 + i));
        in.polylines.push_back({feicoes.back(), f[1 + i % 10].name});
    }
    double nossa = 0, segundos = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        nossa = UsageTable::compute(in, f).remainingArea;
        segundos += t.nsecsElapsed() / 1e9;
    }
    double deles = 0, tempoDeles = 0;
    if (!areaPeloShapely({in.polylines[0].points}, feicoes, &deles, &tempoDeles)) {
        st.SkipWithError("shapely falhou");
        return;
    }
    if (std::abs(nossa - deles) > 1e-6 * deles + 1e-3)
        st.SkipWithError("área restante diferente da do shapely");
    st.counters["restante_m2"] = nossa;
    st.counters["shapely_ms"] = tempoDeles * 1000;
    st.counters["razao"] = segundos / double(st.iterations()) / tempoDeles;
}
BENCHMARK(BM_UsoDoSolo300FeicoesEShapely)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
