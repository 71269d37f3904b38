// Slope analysis at farm sizes: the slope grid of a large survey model over detailed plots (at the
// automatic cell size, and at a fine one that grows to the cap of about three million cells), and the
// outlines of its steep patches.
#include "terrain/Declividade.h"
#include "terrain/Terraplenagem.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

struct Cenario {
    Terreno::Mdt mdt;
    std::vector<std::vector<QPointF>> talhoes;
};

// A rolling 6 km square surveyed by n random points, with 12 plots of 1500 vertices each.
const Cenario& cenario()
{
    static Cenario c = [] {
        Cenario r;
        std::mt19937 g(11);
        std::uniform_real_distribution<double> u(0.0, 6000.0);
        std::vector<Terreno::Ponto3> p(300000);
        for (auto& q : p) {
            q.x = 300000 + u(g);
            q.y = 7100000 + u(g);
            q.z = 700 + 90 * std::sin(q.x / 450.0) * std::cos(q.y / 700.0) + 0.002 * (q.y - 7100000);
        }
        r.mdt = Terreno::gerarMdt(p, {});
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 4; ++j) {
                const QPointF centro(300000 + (j + 0.5) * 1500, 7100000 + (i + 0.5) * 2000);
                std::vector<QPointF> anel;
                for (int k = 0; k < 1500; ++k) {
                    const double a = 2 * M_PI * k / 1500;
                    const double raio = 680 * (1 + 0.1 * std::sin(9 * a));
                    anel.emplace_back(centro.x() + raio * std::cos(a), centro.y() + 1.3 * raio * std::sin(a));
                }
                r.talhoes.push_back(anel);
            }
        }
        return r;
    }();
    return c;
}

void BM_CalcularMaquina(benchmark::State& state)
{
    const Cenario& c = cenario();
    const double celula = state.range(0) / 10.0;
    for (auto _ : state) {
        const Declividade::Resultado r = Declividade::calcular(c.mdt, c.talhoes, Declividade::Tema::Maquina,
                                                               celula, 12, QStringLiteral("Colhedora de cana"));
        benchmark::DoNotOptimize(r.areaTotal);
        state.counters["celulas"] = double(r.colunas) * r.linhas;
    }
}
BENCHMARK(BM_CalcularMaquina)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ManchasAcimaDoLimite(benchmark::State& state)
{
    const Cenario& c = cenario();
    const Declividade::Resultado r =
        Declividade::calcular(c.mdt, c.talhoes, Declividade::Tema::Maquina, 1.0, 12, QString());
    for (auto _ : state) {
        const auto m = Declividade::manchas(r, Declividade::paraGraus(12), 0, 5000);
        benchmark::DoNotOptimize(m.size());
        state.counters["contornos"] = double(m.size());
    }
}
BENCHMARK(BM_ManchasAcimaDoLimite)->Unit(benchmark::kMillisecond);

// The tracer alone on a 3000 x 3000 random mask (the worst case: many small outlines).
void BM_ContornoMascaraAleatoria(benchmark::State& state)
{
    const int n = 3000;
    std::mt19937 g(5);
    std::vector<char> m(static_cast<std::size_t>(n) * n);
    for (char& v : m)
        v = (g() & 3) == 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Terraplenagem::contornoDeMascara(m, n, n, QRectF(0, 0, 1, 1), 1.0).size());
}
BENCHMARK(BM_ContornoMascaraAleatoria)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
