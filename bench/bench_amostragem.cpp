// Soil sampling at farm size: the sampling grid (run on every change of density or plots layer) and the
// fertility map's inverse-distance interpolation at its cell cap.
#include "sampling/Amostragem.h"

#include <benchmark/benchmark.h>

#include <QPolygonF>

#include <chrono>
#include <cmath>
#include <random>

namespace {

const QPointF kOrigem(650000, 7400000);

// 200 irregular plots of 1000 vertices, about 25 ha each (5000 ha), on a 20 × 10 grid of 700 m cells.
std::vector<Talhoes::Talhao> fazenda()
{
    std::mt19937 g(11);
    std::uniform_real_distribution<double> ruido(-1.0, 1.0), fase(0, 2 * M_PI);
    std::vector<Talhoes::Talhao> ts;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 10; ++j) {
            const QPointF c = kOrigem + QPointF(i * 700.0, j * 700.0);
            const double f1 = fase(g), f2 = fase(g);
            Talhoes::Talhao t;
            t.nome = QStringLiteral("T-%1").arg(ts.size() + 1, 3, 10, QLatin1Char('0'));
            for (int k = 0; k < 1000; ++k) {
                const double a = 2 * M_PI * k / 1000;
                const double r = 282 * (1 + 0.2 * std::sin(3 * a + f1) + 0.08 * std::sin(11 * a + f2)) + ruido(g);
                t.anel.push_back(c + QPointF(r * std::cos(a), r * std::sin(a)));
            }
            t.anel.push_back(t.anel.front());
            t.centro = c;
            ts.push_back(t);
        }
    return ts;
}

void BM_GradeAmostragem(benchmark::State& st)
{
    static const auto ts = fazenda();
    const double ha = st.range(0) / 100.0;
    size_t n = 0;
    for (auto _ : st) {
        const auto r = Amostragem::gerarGrade(ts, ha);
        n = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    st.counters["pontos"] = double(n);
}
BENCHMARK(BM_GradeAmostragem)->Arg(500)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

// The same 72 grids per plot with every candidate tested against the polygon one by one (the test
// oracle's way), for comparison.
void BM_GradeUmAUm(benchmark::State& st)
{
    static const auto ts = fazenda();
    const double s = std::sqrt(st.range(0) / 100.0 * 10000);
    for (auto _ : st) {
        long long dentro = 0;
        for (const auto& t : ts) {
            QPolygonF p;
            for (const QPointF& q : t.anel)
                p.append(q);
            const QRectF r = p.boundingRect();
            for (int i = 0; i < 72; ++i) {
                const double d = s * (i == 0 ? 1.0 : 0.69 + 0.01 * i);
                const int nx = std::max(1, int(std::ceil(r.width() / d))), ny = std::max(1, int(std::ceil(r.height() / d)));
                const double x0 = r.center().x() - (nx - 1) * d / 2, y0 = r.center().y() + (ny - 1) * d / 2;
                for (int jj = 0; jj < ny; ++jj)
                    for (int k = 0; k < nx; ++k)
                        dentro += p.containsPoint(QPointF(x0 + k * d, y0 - jj * d), Qt::OddEvenFill);
            }
        }
        benchmark::DoNotOptimize(dentro);
    }
}
BENCHMARK(BM_GradeUmAUm)->Arg(500)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

// A 10 km square plot asked at 1 m cells: capped to about 3,000,000 cells, all inside the plot.
void BM_MapaIdwNoLimite(benchmark::State& st)
{
    Talhoes::Talhao t;
    t.nome = "G";
    t.anel = {kOrigem, kOrigem + QPointF(10000, 0), kOrigem + QPointF(10000, 10000), kOrigem + QPointF(0, 10000), kOrigem};
    t.centro = kOrigem + QPointF(5000, 5000);
    std::mt19937 g(5);
    std::uniform_real_distribution<double> pos(0, 10000), val(4, 7);
    std::vector<std::pair<QPointF, double>> amostras;
    for (int i = 0; i < st.range(0); ++i)
        amostras.push_back({kOrigem + QPointF(pos(g), pos(g)), val(g)});
    double celulas = 0, ns = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto m = Amostragem::gerarMapa({t}, amostras, 1.0, 5, false);
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        celulas = double(m.imagem.width()) * m.imagem.height();
        benchmark::DoNotOptimize(m.imagem.constBits());
    }
    st.counters["celulas"] = celulas;
    st.counters["ns_por_celula_x_amostra"] = ns / double(st.iterations()) / (celulas * double(st.range(0)));
}
BENCHMARK(BM_MapaIdwNoLimite)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
