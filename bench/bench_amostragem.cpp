// Soil sampling at farm size: the sampling grid (run on every change of density or plots layer) and the
// fertility map's inverse-distance interpolation at its cell cap, beside gdal_grid's on the same grid.
#include "sampling/Amostragem.h"
#include "Peer.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QPolygonF>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <chrono>
#include <cmath>
#include <limits>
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

// A 10 km square plot: asked at 1 m cells it is capped to about 3,000,000 cells, all inside the plot.
Talhoes::Talhao quadradoDe10km()
{
    Talhoes::Talhao t;
    t.nome = "G";
    t.anel = {kOrigem, kOrigem + QPointF(10000, 0), kOrigem + QPointF(10000, 10000), kOrigem + QPointF(0, 10000), kOrigem};
    t.centro = kOrigem + QPointF(5000, 5000);
    return t;
}

std::vector<std::pair<QPointF, double>> amostrasAleatorias(int n)
{
    std::mt19937 g(5);
    std::uniform_real_distribution<double> pos(0, 10000), val(4, 7);
    std::vector<std::pair<QPointF, double>> amostras;
    for (int i = 0; i < n; ++i)
        amostras.push_back({kOrigem + QPointF(pos(g), pos(g)), val(g)});
    return amostras;
}

void BM_MapaIdwNoLimite(benchmark::State& st)
{
    const Talhoes::Talhao t = quadradoDe10km();
    const auto amostras = amostrasAleatorias(int(st.range(0)));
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
BENCHMARK(BM_MapaIdwNoLimite)->Arg(100)->Arg(500)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// gdal_grid's inverse distance (power 2, every sample) as a whole process on the map's own grid of
// 1733 × 1733 cells from 500 samples, on one core and on all (GDAL_NUM_THREADS=ALL_CPUS), against
// gerarMapa timed in the same run. A mapped cell agrees when the class GDAL's value falls in is the map's
// colour; `divergem` counts the cells that differ while GDAL's value lies off every class bound by more
// than 1e-4 of the range (its fast path sums in single precision), `afastamento` the farthest of those.
void BM_IdwContraGdalGrid(benchmark::State& st)
{
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("gdal_grid"));
    if (programa.isEmpty()) {
        st.SkipWithError("gdal_grid ausente");
        return;
    }
    const Talhoes::Talhao t = quadradoDe10km();
    const auto amostras = amostrasAleatorias(500);
    const auto t0 = std::chrono::steady_clock::now();
    const Amostragem::Mapa m = Amostragem::gerarMapa({t}, amostras, 1.0, 5, false);
    const double nosso = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int nx = m.imagem.width(), ny = m.imagem.height();

    // Coordinates from the grid's corner, as GDAL's own benchmarks feed it.
    QTemporaryDir dir;
    const QString vrt = pontosParaGdalGrid(dir.path(), amostras, 17, [&](const std::pair<QPointF, double>& a) {
        return std::array<double, 3>{a.first.x() - m.x0, a.first.y() - m.y0, a.second};
    });
    const QString saida = dir.filePath(QStringLiteral("gdal.bin"));
    QStringList args = {"-q", "-a", "invdist:power=2.0:smoothing=0.0:radius1=0:radius2=0:max_points=0:min_points=0",
                        "-ot", "Float64", "-of", "ENVI", "-txe", "0", QString::number(m.largura, 'f', 9), "-tye", "0",
                        QString::number(m.altura, 'f', 9), "-outsize", QString::number(nx), QString::number(ny),
                        "-l", "pontos", vrt, saida};
    args = QStringList{"--config", "GDAL_NUM_THREADS", st.range(0) == 1 ? "ALL_CPUS" : "1"} + args;
    double peer = 0;
    for (auto _ : st) {
        const auto p0 = std::chrono::steady_clock::now();
        rodarPeer(st, programa, args, "gdal_grid falhou");
        peer = std::chrono::duration<double>(std::chrono::steady_clock::now() - p0).count();
    }
    QFile bin(saida);
    if (!bin.open(QIODevice::ReadOnly) || bin.size() != qint64(nx) * ny * 8) {
        st.SkipWithError("saída do gdal_grid ilegível");
        return;
    }
    const QByteArray b = bin.readAll();
    const double* g = reinterpret_cast<const double*>(b.constData());
    const int n = int(m.classes.size());
    const double r = m.maximo - m.minimo;
    long long iguais = 0, divergem = 0, fora = 0;
    double maiorAfastamento = 0;
    for (int j = 0; j < ny; ++j)
        for (int k = 0; k < nx; ++k) {
            // The raster reaches past the plot to the east and north: those cells are not mapped.
            if (qAlpha(m.imagem.pixel(k, j)) == 0) {
                ++fora;
                continue;
            }
            const double v = g[size_t(j) * nx + k];
            const double tc = (v - m.minimo) / r * n;
            const int cls = !(tc > 0) ? 0 : (tc >= n - 1 ? n - 1 : int(tc));
            if (m.imagem.pixel(k, j) == m.classes[size_t(cls)].cor.rgba()) {
                ++iguais;
                continue;
            }
            double borda = std::numeric_limits<double>::infinity();
            for (const Amostragem::Classe& c : m.classes)
                borda = std::min(borda, std::abs(v - c.minimo));
            maiorAfastamento = std::max(maiorAfastamento, borda);
            divergem += borda > 1e-4 * r;
        }
    st.counters["celulas"] = double(nx) * ny;
    st.counters["concordam_pct"] = 100.0 * double(iguais) / (double(nx) * ny - double(fora));
    st.counters["divergem"] = double(divergem);
    st.counters["afastamento"] = maiorAfastamento;
    st.counters["nosso_s"] = nosso;
    st.counters["razao"] = nosso / peer;
}
BENCHMARK(BM_IdwContraGdalGrid)->Arg(0)->Arg(1)->ArgNames({"gdalTodosOsNucleos"})->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
