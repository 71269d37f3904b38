// Machine-elevation rasters at farm sizes: smoothing a machine log, sampling a terrain model on a large
// grid inside many detailed plots (with GDAL's linear gridder on the same points and grid for
// comparison), and writing a large GeoTIFF.
#include "terrain/MdtMaquina.h"

#include "Peer.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <cmath>
#include <random>

namespace {

// A machine log over a square: passes 12 m apart with jitter, the spacing along them (0.5 to 2 m when
// the count fits the square so) scaled for the n points to cover the whole square.
std::vector<Terreno::Ponto3> passadas(std::size_t n, double x0, double y0, double lado, unsigned semente)
{
    std::mt19937 g(semente);
    const double escala = lado * lado / (12.0 * n) / 1.25;
    std::uniform_real_distribution<double> passo(0.5 * escala, 2.0 * escala), tremor(-0.3, 0.3);
    std::vector<Terreno::Ponto3> p;
    p.reserve(n);
    double y = y0;
    while (p.size() < n) {
        for (double x = x0; x < x0 + lado && p.size() < n; x += passo(g)) {
            const double px = x + tremor(g), py = y + tremor(g);
            p.push_back({px, py, 600.0 + 20.0 * std::sin(px / 300.0) + 0.01 * (py - y0) + tremor(g)});
        }
        y += 12.0;
        if (y > y0 + lado)
            y = y0 + 6.0;   // any points left fill the gaps between passes
    }
    return p;
}

void BM_Suavizar(benchmark::State& state)
{
    const auto pontos = passadas(static_cast<std::size_t>(state.range(0)), 500000, 7400000, 4000, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(MdtMaquina::suavizar(pontos, 25.0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Suavizar)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// 20 plots of 2000 vertices each (wavy rings) in a 5 x 4 layout over a square of `lado` metres.
std::vector<std::vector<QPointF>> talhoes(double x0, double y0, double lado)
{
    std::vector<std::vector<QPointF>> t;
    const double w = lado / 5, h = lado / 4;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 5; ++j) {
            const QPointF c(x0 + (j + 0.5) * w, y0 + (i + 0.5) * h);
            std::vector<QPointF> anel;
            for (int k = 0; k < 2000; ++k) {
                const double a = 2 * M_PI * k / 2000;
                const double r = 0.45 * std::min(w, h) * (1.0 + 0.08 * std::sin(13 * a) + 0.03 * std::sin(71 * a));
                anel.emplace_back(c.x() + 1.1 * r * std::cos(a), c.y() + r * std::sin(a));
            }
            anel.push_back(anel.front());
            t.push_back(anel);
        }
    }
    return t;
}

struct Amostragem {
    std::vector<Terreno::Ponto3> pontos;
    Terreno::Mdt mdt;
    std::vector<std::vector<QPointF>> contornos;
};

const Amostragem& amostragem()
{
    static Amostragem a = [] {
        Amostragem r;
        r.pontos = passadas(1500000, 500000, 7400000, 5000, 2);
        r.mdt = Terreno::gerarMdt(r.pontos, {});
        r.contornos = talhoes(500000, 7400000, 5000);
        return r;
    }();
    return a;
}

void BM_AmostrarTalhoes(benchmark::State& state)
{
    const Amostragem& a = amostragem();
    for (auto _ : state) {
        const MdtMaquina::Grade g = MdtMaquina::amostrar(a.mdt, a.contornos, 1.0);
        benchmark::DoNotOptimize(g.nComDado);
        state.counters["celulas"] = double(g.colunas) * g.linhas;
        state.counters["comDado"] = g.nComDado;
    }
}
BENCHMARK(BM_AmostrarTalhoes)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AmostrarSemContornos(benchmark::State& state)
{
    const Amostragem& a = amostragem();
    for (auto _ : state)
        benchmark::DoNotOptimize(MdtMaquina::amostrar(a.mdt, {}, 1.0).nComDado);
}
BENCHMARK(BM_AmostrarSemContornos)->Unit(benchmark::kMillisecond)->Iterations(2);

// Our side of the comparison with gdal_grid: the model of the points and its 1 m grid, as the tool
// builds them.
void BM_MdtEAmostrar(benchmark::State& state)
{
    const Amostragem& a = amostragem();
    for (auto _ : state) {
        const Terreno::Mdt m = Terreno::gerarMdt(a.pontos, {});
        benchmark::DoNotOptimize(MdtMaquina::amostrar(m, {}, 1.0).nComDado);
    }
}
BENCHMARK(BM_MdtEAmostrar)->Unit(benchmark::kMillisecond)->Iterations(1);

// GDAL's linear (triangulation) gridder on the same points and the same grid, as an external process.
// The coordinates are shifted to the grid's corner (GDAL 3.6's linear gridding misses cells at UTM
// magnitudes otherwise); the counters give the share of cells where both grids agree within 1 mm.
void BM_GdalGridLinear(benchmark::State& state)
{
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("gdal_grid"));
    if (programa.isEmpty()) {
        state.SkipWithError("gdal_grid ausente");
        return;
    }
    const Amostragem& a = amostragem();
    const MdtMaquina::Grade nosso = MdtMaquina::amostrar(a.mdt, {}, 1.0);
    const double ox = nosso.x0, oy = nosso.y0;
    QTemporaryDir dir;
    const QString vrt = pontosParaGdalGrid(dir.path(), a.pontos, 12, [&](const Terreno::Ponto3& p) {
        return std::array<double, 3>{p.x - ox, p.y - oy, p.z};
    });
    const QString saida = dir.filePath(QStringLiteral("gdal.bin"));
    const QStringList args = {"-q", "-a", "linear:nodata=-9999", "-ot", "Float32", "-of", "ENVI",
                              "-txe", "0", QString::number(nosso.largura, 'f', 6), "-tye", "0",
                              QString::number(nosso.altura, 'f', 6), "-outsize", QString::number(nosso.colunas),
                              QString::number(nosso.linhas), "-l", "pontos", vrt, saida};
    for (auto _ : state) {
        rodarPeer(state, programa, args, "gdal_grid falhou");
    }
    QFile bin(saida);
    if (!bin.open(QIODevice::ReadOnly) || bin.size() != qint64(nosso.valores.size()) * 4) {
        state.SkipWithError("saída do gdal_grid ilegível");
        return;
    }
    const QByteArray b = bin.readAll();
    const float* g = reinterpret_cast<const float*>(b.constData());
    long long ambos = 0, iguais = 0, soNosso = 0, soGdal = 0;
    for (std::size_t i = 0; i < nosso.valores.size(); ++i) {
        const bool temN = nosso.valores[i] != MdtMaquina::kSemDado, temG = g[i] != -9999.0f;
        soNosso += temN && !temG;
        soGdal += temG && !temN;
        if (temN && temG) {
            ++ambos;
            iguais += std::abs(double(nosso.valores[i]) - g[i]) <= 1e-3;
        }
    }
    state.counters["celulas"] = double(nosso.valores.size());
    state.counters["concordam_pct"] = ambos ? 100.0 * iguais / ambos : 0.0;
    state.counters["soNosso"] = double(soNosso);
    state.counters["soGdal"] = double(soGdal);
}
BENCHMARK(BM_GdalGridLinear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// An ENVI raw copy of a grid (north row first, -9999 for no data) that GDAL's programs read.
// An n × n elevation grid of 1 m pixels with a no-data cell every 97 along the diagonals.
MdtMaquina::Grade gradeDeTeste(int n)
{
    MdtMaquina::Grade g;
    g.x0 = 500000;
    g.y0 = 7400000;
    g.colunas = g.linhas = n;
    g.pixel = 1.0;
    g.largura = g.altura = n;
    g.valores.resize(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            g.valores[static_cast<std::size_t>(i) * n + j] =
                (i + j) % 97 == 0 ? MdtMaquina::kSemDado : float(600.0 + 0.01 * i + 20.0 * std::sin(j / 300.0));
    return g;
}

bool gravarEnvi(const MdtMaquina::Grade& g, const QString& base)
{
    QFile raw(base + QStringLiteral(".bin"));
    QFile hdr(base + QStringLiteral(".hdr"));
    if (!raw.open(QIODevice::WriteOnly) || !hdr.open(QIODevice::WriteOnly))
        return false;
    raw.write(reinterpret_cast<const char*>(g.valores.data()), qint64(g.valores.size()) * 4);
    hdr.write(QStringLiteral("ENVI\nsamples = %1\nlines = %2\nbands = 1\nheader offset = 0\nfile type = ENVI "
                             "Standard\ndata type = 4\ninterleave = bsq\nbyte order = 0\ndata ignore value = -9999\n"
                             "map info = {Arbitrary, 1, 1, %3, %4, %5, %5, 0}\n")
                  .arg(g.colunas)
                  .arg(g.linhas)
                  .arg(g.x0, 0, 'f', 3)
                  .arg(g.y0 + g.altura, 0, 'f', 3)
                  .arg(g.pixel, 0, 'f', 6)
                  .toLatin1());
    return true;
}

// The slope grid (percent, central differences) of the 5000 x 5000 elevation grid.
void BM_DeclividadeGrade(benchmark::State& state)
{
    const MdtMaquina::Grade g = MdtMaquina::amostrar(amostragem().mdt, {}, 1.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(MdtMaquina::declividade(g).valores.data());
}
BENCHMARK(BM_DeclividadeGrade)->Unit(benchmark::kMillisecond)->Iterations(1);

// gdaldem on the same grid with the same method (ZevenbergenThorne: central differences), as an
// external process; the counters give the share of interior cells where both agree within 0.01 %.
void BM_GdaldemDeclividade(benchmark::State& state)
{
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("gdaldem"));
    if (programa.isEmpty()) {
        state.SkipWithError("gdaldem ausente");
        return;
    }
    const MdtMaquina::Grade g = MdtMaquina::amostrar(amostragem().mdt, {}, 1.0);
    QTemporaryDir dir;
    if (!gravarEnvi(g, dir.filePath(QStringLiteral("mdt")))) {
        state.SkipWithError("sem arquivo de entrada");
        return;
    }
    const QString saida = dir.filePath(QStringLiteral("decl.bin"));
    const QStringList args = {"slope", "-q", "-p", "-alg", "ZevenbergenThorne", "-of", "ENVI",
                              dir.filePath(QStringLiteral("mdt.bin")), saida};
    for (auto _ : state) {
        rodarPeer(state, programa, args, "gdaldem falhou");
    }
    QFile bin(saida);
    if (!bin.open(QIODevice::ReadOnly) || bin.size() != qint64(g.valores.size()) * 4) {
        state.SkipWithError("saída do gdaldem ilegível");
        return;
    }
    const QByteArray b = bin.readAll();
    const float* gd = reinterpret_cast<const float*>(b.constData());
    const MdtMaquina::Grade nosso = MdtMaquina::declividade(g);
    long long ambos = 0, iguais = 0;
    for (std::size_t k = 0; k < nosso.valores.size(); ++k) {
        if (nosso.valores[k] == MdtMaquina::kSemDado || !(gd[k] >= 0.0f))
            continue;
        ++ambos;
        iguais += std::abs(double(nosso.valores[k]) - gd[k]) <= 1e-2;
    }
    state.counters["comparadas"] = double(ambos);
    state.counters["concordam_pct"] = ambos ? 100.0 * iguais / ambos : 0.0;
}
BENCHMARK(BM_GdaldemDeclividade)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

long picoKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_GeoTiff(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const MdtMaquina::Grade g = gradeDeTeste(n);
    const long antes = picoKiB();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray b = MdtMaquina::geoTiff(g, 31982);
        bytes = b.size();
        benchmark::DoNotOptimize(b.constData());
    }
    state.counters["arquivo_MiB"] = bytes / 1048576.0;
    state.counters["grade_MiB"] = g.valores.size() * 4 / 1048576.0;
    state.counters["pico_MiB"] = picoKiB() / 1024.0;
    state.counters["picoAlemDaGrade_MiB"] = (picoKiB() - antes) / 1024.0;
}
BENCHMARK(BM_GeoTiff)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The toolkit's zlib (qCompress, level 6) over the same strips of 16 rows: what the compression alone
// cost before the strips went to libdeflate.
void BM_GeoTiffFaixasQCompress(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<float> valores(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            valores[static_cast<std::size_t>(i) * n + j] =
                (i + j) % 97 == 0 ? MdtMaquina::kSemDado : float(600.0 + 0.01 * i + 20.0 * std::sin(j / 300.0));
    for (auto _ : state) {
        qint64 total = 0;
        for (int l = 0; l < n; l += 16) {
            const int linhas = std::min(16, n - l);
            const QByteArray bruto = QByteArray::fromRawData(
                reinterpret_cast<const char*>(valores.data() + static_cast<std::size_t>(l) * n), qsizetype(linhas) * n * 4);
            total += qCompress(bruto, 6).size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_GeoTiffFaixasQCompress)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Writing the grid of BM_GeoTiff to a file, ours (all cores) beside gdal_translate with the same
// layout (DEFLATE level 6, strips of 16 rows) from an uncompressed copy, as an external process, in
// the same run. Both files are read back and must hold the grid's values; the ratio is ours / GDAL's.
void BM_GravarGeoTiffContraGdalTranslate(benchmark::State& state)
{
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("gdal_translate"));
    if (programa.isEmpty()) {
        state.SkipWithError("gdal_translate ausente");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const MdtMaquina::Grade g = gradeDeTeste(n);
    QTemporaryDir dir;
    if (!gravarEnvi(g, dir.filePath(QStringLiteral("grade")))) {
        state.SkipWithError("sem arquivo de entrada");
        return;
    }
    const QString nosso = dir.filePath(QStringLiteral("nosso.tif"));
    const QString gdal = dir.filePath(QStringLiteral("gdal.tif"));
    const QStringList args = {"-q", "-of", "GTiff", "-co", "COMPRESS=DEFLATE", "-co", "ZLEVEL=6", "-co",
                              "BLOCKYSIZE=16", "-a_nodata", "-9999", dir.filePath(QStringLiteral("grade.bin")), gdal};
    double segNosso = 0, segGdal = 0;
    for (auto _ : state) {
        QFile::remove(nosso);
        QElapsedTimer t;
        t.start();
        if (!MdtMaquina::gravarGeoTiff(nosso, g, 31982)) {
            state.SkipWithError("gravarGeoTiff falhou");
            return;
        }
        segNosso = t.nsecsElapsed() / 1e9;
        QFile::remove(gdal);
        bool ok = false;
        segGdal = segundosDoPeer(programa, args, &ok);
        if (!ok) {
            state.SkipWithError("gdal_translate falhou");
            return;
        }
        state.SetIterationTime(segNosso);
    }
    for (const QString& caminho : {nosso, gdal}) {
        QFile f(caminho);
        MdtMaquina::Grade lida;
        if (!f.open(QIODevice::ReadOnly) || !MdtMaquina::lerGeoTiff(f.readAll(), &lida)
            || lida.valores != g.valores) {
            state.SkipWithError("os arquivos não trazem os mesmos valores");
            return;
        }
    }
    state.counters["nosso_s"] = segNosso;
    state.counters["gdal_s"] = segGdal;
    state.counters["razao"] = segGdal > 0 ? segNosso / segGdal : 0.0;
    state.counters["nosso_MiB"] = QFileInfo(nosso).size() / 1048576.0;
    state.counters["gdal_MiB"] = QFileInfo(gdal).size() / 1048576.0;
}
BENCHMARK(BM_GravarGeoTiffContraGdalTranslate)->Arg(2000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
