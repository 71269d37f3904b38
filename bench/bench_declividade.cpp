// Slope analysis at farm sizes: the slope grid of a large survey model over detailed plots (at the
// automatic cell size, and at a fine one that grows to the cap of about three million cells), the
// machine slope grid of three million cells beside gdaldem on the same surface as a raster, and the
// outlines of its steep patches.
#include "terrain/Declividade.h"
#include "terrain/MdtMaquina.h"
#include "terrain/Terraplenagem.h"

#include "Peer.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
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

// The machine slope grid of one plot of 5,950 m by 6,174 m at 3.5 m cells (3.0 million cells) over a
// model of 10^6 random survey points, ours from the model (its lookup index built beforehand, as the
// tool keeps it), beside `gdaldem slope` on the model sampled at the same cell centres (an ENVI raster
// written before the timing), in one run. ZevenbergenThorne is gdaldem's central difference, as ours;
// ours takes its samples half a cell from the centre on the triangles and gdaldem the neighbouring
// cells of the raster, so the counters give the share of cells where both agree within 0.5 % and the
// ratio of the times.
void BM_DeclividadeMaquinaContraGdaldem(benchmark::State& state)
{
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("gdaldem"));
    if (programa.isEmpty()) {
        state.SkipWithError("gdaldem ausente");
        return;
    }
    constexpr double kCelula = 3.5, kX = 612003.0, kY = 7480000.5;   // corner on the 3.5 m lattice
    std::mt19937 g(19);
    std::uniform_real_distribution<double> ux(-10, 6000), uy(-10, 6200);
    std::vector<Terreno::Ponto3> p(1000000);
    for (auto& q : p) {
        const double x = ux(g), y = uy(g);
        q = {kX + x, kY + y, 650 + 0.04 * x + 0.015 * y + 12 * std::sin(x / 310.0) * std::cos(y / 270.0)};
    }
    const Terreno::Mdt mdt = Terreno::gerarMdt(p, {});
    const std::vector<QPointF> talhao = {{kX, kY}, {kX + 1700 * kCelula, kY}, {kX + 1700 * kCelula, kY + 1764 * kCelula},
                                         {kX, kY + 1764 * kCelula}, {kX, kY}};
    Terreno::cotaEm(mdt, QPointF(kX + 1, kY + 1), nullptr);

    const MdtMaquina::Grade raster = MdtMaquina::amostrar(mdt, {talhao}, kCelula);
    QTemporaryDir dir;
    {
        QFile raw(dir.filePath(QStringLiteral("mdt.bin"))), hdr(dir.filePath(QStringLiteral("mdt.hdr")));
        if (!raw.open(QIODevice::WriteOnly) || !hdr.open(QIODevice::WriteOnly)) {
            state.SkipWithError("sem arquivo de entrada");
            return;
        }
        raw.write(reinterpret_cast<const char*>(raster.valores.data()), qint64(raster.valores.size()) * 4);
        hdr.write(QStringLiteral("ENVI\nsamples = %1\nlines = %2\nbands = 1\nheader offset = 0\nfile type = ENVI "
                                 "Standard\ndata type = 4\ninterleave = bsq\nbyte order = 0\ndata ignore value = -9999\n"
                                 "map info = {Arbitrary, 1, 1, %3, %4, %5, %5, 0}\n")
                      .arg(raster.colunas)
                      .arg(raster.linhas)
                      .arg(raster.x0, 0, 'f', 3)
                      .arg(raster.y0 + raster.altura, 0, 'f', 3)
                      .arg(kCelula, 0, 'f', 3)
                      .toLatin1());
    }
    const QString saida = dir.filePath(QStringLiteral("decl.bin"));
    const QStringList args = {"slope", "-q", "-p", "-alg", "ZevenbergenThorne", "-of", "ENVI",
                              dir.filePath(QStringLiteral("mdt.bin")), saida};
    Declividade::Resultado r;
    double segNosso = 0, segGdal = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        r = Declividade::calcular(mdt, {talhao}, Declividade::Tema::Maquina, kCelula, 12, QStringLiteral("Trator"));
        segNosso = t.nsecsElapsed() / 1e9;
        bool ok = false;
        segGdal = segundosDoPeer(programa, args, &ok);
        if (!ok) {
            state.SkipWithError("gdaldem falhou");
            return;
        }
        state.SetIterationTime(segNosso);
    }
    QFile bin(saida);
    if (r.colunas != raster.colunas || r.linhas != raster.linhas || !bin.open(QIODevice::ReadOnly)
        || bin.size() != qint64(raster.valores.size()) * 4) {
        state.SkipWithError("as grades não se correspondem");
        return;
    }
    const QByteArray b = bin.readAll();
    const float* gd = reinterpret_cast<const float*>(b.constData());
    long long ambos = 0, iguais = 0;
    for (int lin = 0; lin < r.linhas; ++lin) {
        for (int k = 0; k < r.colunas; ++k) {
            const float nosso = r.valores[static_cast<std::size_t>(lin) * r.colunas + k];
            const float dele = gd[static_cast<std::size_t>(r.linhas - 1 - lin) * r.colunas + k];   // north first
            if (std::isnan(nosso) || !(dele >= 0.0f))
                continue;
            ++ambos;
            iguais += std::abs(double(nosso) - dele) <= 0.5;
        }
    }
    state.counters["celulas"] = double(r.colunas) * r.linhas;
    state.counters["concordam_pct"] = ambos ? 100.0 * iguais / ambos : 0.0;
    state.counters["nosso_s"] = segNosso;
    state.counters["gdal_s"] = segGdal;
    state.counters["razao"] = segGdal > 0 ? segNosso / segGdal : 0.0;
}
BENCHMARK(BM_DeclividadeMaquinaContraGdaldem)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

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
