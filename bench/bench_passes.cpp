// The pass engine at farm sizes: the plan of a 100 ha plot with a 2,000-vertex GPS-like outline (one and
// thirty plots), controlled-gradient passes over a 10^5-point terrain model, plantable area and planting
// rows at 0.5 m; beside them, the region steps of the plan done with Qt's path operations on smaller
// outlines.
#include "passes/Desnivel.h"
#include "passes/LimiteTrabalho.h"
#include "passes/Plantio.h"
#include "passes/Tiros.h"
#include "tests/passes/PassesApoio.h"

#include <benchmark/benchmark.h>

#include <QPainterPath>

#include <cmath>
#include <random>

namespace {

using PassesApoio::Anel;
using PassesApoio::caminho;
using PassesApoio::deslocarQt;

// A GPS-like outline of about `ha` hectares around the centre: an irregular oval with 5 cm
// zig-zags (a GPS receiver's noise) and near-collinear runs, n vertices, closed.
Anel contorno(unsigned semente, int n, QPointF centro, double ha = 100, double ruidoM = 0.05)
{
    std::mt19937 g(semente);
    std::normal_distribution<double> ruido(0.0, ruidoM);
    std::uniform_real_distribution<double> u(-1, 1);
    const double f1 = 0.12 * u(g), f2 = 0.08 * u(g), f3 = 0.05 * u(g);
    const double r = std::sqrt(ha * 10000 / (M_PI * 0.8));
    Anel a;
    for (int k = 0; k < n; ++k) {
        const double t = 2 * M_PI * k / n;
        const double rr = r * (1 + f1 * std::cos(2 * t + 0.3) + f2 * std::sin(3 * t) + f3 * std::cos(5 * t));
        a.emplace_back(centro.x() + rr * std::cos(t) + ruido(g), centro.y() + 0.8 * rr * std::sin(t) + ruido(g));
    }
    a.push_back(a.front());
    return a;
}

const QPointF kCentro(612000, 7398000);

Tiros::Parametros parametros()
{
    Tiros::Parametros p;
    p.largura = 12;
    p.voltas = 2;
    p.melhor = true;
    p.raioGiro = 6;
    return p;
}

void BM_PlanoDeUmTalhao(benchmark::State& st)
{
    const Anel anel = contorno(1, static_cast<int>(st.range(0)), kCentro);
    const Tiros::Parametros p = parametros();
    for (auto _ : st)
        benchmark::DoNotOptimize(Tiros::calcular(anel, p));
}
BENCHMARK(BM_PlanoDeUmTalhao)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MelhorDirecao(benchmark::State& st)
{
    const QPainterPath area = Tiros::areaInterna(contorno(1, 2000, kCentro), 24);
    for (auto _ : st)
        benchmark::DoNotOptimize(Tiros::melhorDirecao(area, 12));
}
BENCHMARK(BM_MelhorDirecao)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlanoDeTrintaTalhoes(benchmark::State& st)
{
    std::vector<Anel> aneis;
    for (int k = 0; k < 30; ++k)
        aneis.push_back(contorno(100 + k, 2000, kCentro + QPointF(2500.0 * (k % 6), 2500.0 * (k / 6))));
    const Tiros::Parametros p = parametros();
    for (auto _ : st)
        for (const Anel& a : aneis)
            benchmark::DoNotOptimize(Tiros::calcular(a, p));
}
BENCHMARK(BM_PlanoDeTrintaTalhoes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The region steps of the plan as Qt's path operations do them: the inner area, the headland, the two
// headland lines and the two laps of the route.
void BM_RegioesDoPlanoQt(benchmark::State& st)
{
    const QPainterPath t = caminho(contorno(1, static_cast<int>(st.range(0)), kCentro, 100, st.range(1) / 100.0));
    for (auto _ : st) {
        const QPainterPath interior = deslocarQt(t, 24);
        benchmark::DoNotOptimize(t.subtracted(interior));
        for (double d : {6.0, 18.0, 6.0, 18.0})
            benchmark::DoNotOptimize(deslocarQt(t, d));
    }
}
// Args: vertices, GPS noise in centimetres.
BENCHMARK(BM_RegioesDoPlanoQt)->Args({250, 5})->Args({500, 5})->Args({1000, 5})->Args({2000, 5})->Args({500, 40})->Args({1000, 40})->Args({2000, 40})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_RegioesDoPlanoClipper(benchmark::State& st)
{
    const Anel anel = contorno(1, static_cast<int>(st.range(0)), kCentro, 100, st.range(1) / 100.0);
    const QPainterPath t = caminho(anel);
    for (auto _ : st) {
        const QPainterPath interior = Tiros::areaInterna(anel, 24);
        benchmark::DoNotOptimize(Tiros::area(interior));
        for (double d : {6.0, 18.0, 6.0, 18.0})
            benchmark::DoNotOptimize(LimiteTrabalho::deslocar(t, d));
    }
}
BENCHMARK(BM_RegioesDoPlanoClipper)->Args({250, 5})->Args({500, 5})->Args({1000, 5})->Args({2000, 5})->Args({5000, 5})->Args({500, 40})->Args({1000, 40})->Args({2000, 40})->Args({5000, 40})->Unit(benchmark::kMillisecond)->UseRealTime();

// A rolling survey of 10^5 points over the plot.
const Terreno::Mdt& terreno()
{
    static const Terreno::Mdt m = [] {
        std::mt19937 g(7);
        std::uniform_real_distribution<double> u(-900.0, 900.0);
        std::vector<Terreno::Ponto3> p(100000);
        for (auto& q : p) {
            q.x = kCentro.x() + u(g);
            q.y = kCentro.y() + u(g);
            q.z = 650 + 25 * std::sin((q.x - kCentro.x()) / 400.0) + 0.03 * (q.y - kCentro.y());
        }
        return Terreno::gerarMdt(p, {});
    }();
    return m;
}

void BM_DesnivelControlado(benchmark::State& st)
{
    const Anel anel = contorno(1, 2000, kCentro);
    const Terreno::Mdt& m = terreno();
    const QPainterPath area = Tiros::areaInterna(anel, 24);
    Tiros::Parametros p = parametros();
    size_t n = 0;
    for (auto _ : st) {
        const auto base = Desnivel::linhaBaseAutomatica(m, anel);
        const auto passes = Desnivel::passadasParalelas(area, base, 12);
        n = passes.size();
        benchmark::DoNotOptimize(Tiros::calcularComPassadas(anel, p, passes));
    }
    st.counters["passadas"] = static_cast<double>(n);
}
BENCHMARK(BM_DesnivelControlado)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Comparacao(benchmark::State& st)
{
    const Anel anel = contorno(1, 2000, kCentro);
    const Terreno::Mdt& m = terreno();
    const Desnivel::Parametros p{12, 2, 0.5};
    for (auto _ : st)
        benchmark::DoNotOptimize(Desnivel::comparar(m, anel, {}, {}, p));
}
BENCHMARK(BM_Comparacao)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlantioMeioMetro(benchmark::State& st)
{
    const Anel anel = contorno(1, 2000, kCentro);
    std::vector<Anel> obstaculos;
    for (int k = 0; k < 5; ++k)
        obstaculos.push_back(contorno(50 + k, 200, kCentro + QPointF(120.0 * (k - 2), 40.0 * k), 0.5));
    size_t n = 0;
    for (auto _ : st) {
        const QPainterPath area = Plantio::areaPlantavel(anel, obstaculos);
        const auto linhas = Plantio::linhasParalelas(area, 0.5, true, 0);
        n = linhas.size();
        benchmark::DoNotOptimize(Plantio::comprimento(linhas));
    }
    st.counters["linhas"] = static_cast<double>(n);
}
BENCHMARK(BM_PlantioMeioMetro)->Unit(benchmark::kMillisecond)->UseRealTime();

// Planting lines 0.5 m apart parallel to the base line, as the passes tool lays them in the
// controlled-gradient mode.
void BM_PlantioParaleloMeioMetro(benchmark::State& st)
{
    const Anel anel = contorno(1, 2000, kCentro);
    const QPainterPath area = Tiros::areaInterna(anel, 24);
    const auto base = Desnivel::linhaBaseAutomatica(terreno(), anel);
    size_t n = 0;
    for (auto _ : st) {
        const auto linhas = Desnivel::passadasParalelas(area, base, 0.5, 0.25);
        n = linhas.size();
    }
    st.counters["linhas"] = static_cast<double>(n);
}
BENCHMARK(BM_PlantioParaleloMeioMetro)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plantable area with Qt's path operations (union of the obstacles, subtraction, simplification),
// and the region test of the gradient passes' cutting with QPainterPath::contains, on the same inputs.
void BM_AreaPlantavelQt(benchmark::State& st)
{
    const QPainterPath t = caminho(contorno(1, static_cast<int>(st.range(0)), kCentro));
    std::vector<Anel> obstaculos;
    for (int k = 0; k < 5; ++k)
        obstaculos.push_back(contorno(50 + k, 200, kCentro + QPointF(120.0 * (k - 2), 40.0 * k), 0.5));
    for (auto _ : st) {
        QPainterPath u;
        for (const Anel& o : obstaculos)
            u = u.united(caminho(o));
        benchmark::DoNotOptimize(t.subtracted(u).simplified());
    }
}
BENCHMARK(BM_AreaPlantavelQt)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_AreaPlantavel(benchmark::State& st)
{
    const Anel anel = contorno(1, static_cast<int>(st.range(0)), kCentro);
    std::vector<Anel> obstaculos;
    for (int k = 0; k < 5; ++k)
        obstaculos.push_back(contorno(50 + k, 200, kCentro + QPointF(120.0 * (k - 2), 40.0 * k), 0.5));
    for (auto _ : st)
        benchmark::DoNotOptimize(Plantio::areaPlantavel(anel, obstaculos));
}
BENCHMARK(BM_AreaPlantavel)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CorteDasCurvasQt(benchmark::State& st)
{
    const Anel anel = contorno(1, 2000, kCentro);
    const QPainterPath area = Tiros::areaInterna(anel, 24);
    const auto passes = Desnivel::passadasParalelas(area, Desnivel::linhaBaseAutomatica(terreno(), anel), 12);
    size_t n = 0;
    for (auto _ : st) {
        n = 0;
        for (const auto& l : passes)
            for (size_t k = 1; k < l.size(); ++k)
                n += area.contains((l[k - 1] + l[k]) / 2);
    }
    st.counters["testes"] = static_cast<double>(n);
}
BENCHMARK(BM_CorteDasCurvasQt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
