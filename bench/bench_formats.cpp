// Formats at the sizes a farm produces: DEFLATE decoding against zlib's inflate on the same streams,
// reading a 100 MB export of many entries, and writing a 100,000 x 20 workbook, alone and as a whole
// process beside openpyxl and libxlsxwriter.
#include "formats/Inflate.h"
#include "formats/ShpExport.h"
#include "formats/XlsxSimples.h"
#include "formats/Zip.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/resource.h>

namespace {

// The uncompressed size of each inflate sample. It is a multiple of 4, so rasterFloat32 fills it
// exactly with 8,388,608 floats: 4,194 full rows of 2,000 and one of 608.
constexpr int kTamanho = 32 * 1024 * 1024;

// Compresses to a bare DEFLATE stream: the negative window size (-15) leaves out zlib's header and
// checksum. ZIP entries hold this form, and BM_InflateZlib must pass the same -15 to read it back.
QByteArray deflateBruto(const QByteArray& dados, int nivel = 6)
{
    z_stream z{};
    deflateInit2(&z, nivel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is asked after deflateInit2 because it depends on the level and window chosen
    // there. With that much room, the single deflate call with Z_FINISH can end the stream, and
    // resize then cuts the buffer to the bytes really written.
    QByteArray saida(int(deflateBound(&z, uLong(dados.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = uInt(saida.size());
    deflate(&z, Z_FINISH);
    saida.resize(int(z.total_out));
    deflateEnd(&z);
    return saida;
}

// Worksheet-like XML, repetitive in its tags and varied in its numbers. The seed is fixed, so
// every run compresses the same bytes.
QByteArray planilhaXml(int bytes)
{
    std::mt19937 rng(1);
    QByteArray t;
    t.reserve(bytes + 256);
    for (int r = 2; t.size() < bytes; ++r) {
        t += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
             "\" t=\"inlineStr\" s=\"0\"><is><t xml:space=\"preserve\">Talhão " + QByteArray::number(int(rng() % 400)) +
             "</t></is></c>";
        // Six numeric cells, columns B to G. A draw of 12345678 becomes 12345.678 and is written
        // as 12345.678000, so the values always end in three zeros.
        for (int c = 0; c < 6; ++c)
            t += "<c r=\"" + QByteArray(1, char('B' + c)) + QByteArray::number(r) + "\" s=\"2\"><v>" +
                 QByteArray::number(double(rng() % 100000000) / 1000.0, 'f', 6) + "</v></c>";
        t += "</row>";
    }
    // Cuts to the exact size, most likely in the middle of a tag. That does no harm here, since
    // the text is only compressed and compared as bytes and never parsed.
    t.truncate(bytes);
    return t;
}

// GeoJSON lines of 40 vertices each, built as a random walk so that neighbouring coordinates share
// their leading digits. Like planilhaXml, it is cut at the exact size and need not end as valid
// JSON.
QByteArray geoJson(int bytes)
{
    std::mt19937 rng(2);
    QByteArray t = "{\"type\":\"FeatureCollection\",\"features\":[";
    t.reserve(bytes + 256);
    while (t.size() < bytes) {
        t += "{\"type\":\"Feature\",\"properties\":{\"Name\":\"Linha " + QByteArray::number(int(rng() % 9999)) +
             "\"},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
        double lon = -51.0 - double(rng() % 100000) / 1e6, lat = -23.5 - double(rng() % 100000) / 1e6;
        for (int k = 0; k < 40; ++k) {
            // The cast to int comes before the subtraction because rng() is unsigned: a remainder
            // of 30 must give -70, not a huge positive number. Each step therefore lies between
            // -0.00001 and 0.0000099 degrees.
            lon += double(int(rng() % 200) - 100) * 1e-7;
            lat += double(int(rng() % 200) - 100) * 1e-7;
            t += "[" + QByteArray::number(lon, 'f', 9) + "," + QByteArray::number(lat, 'f', 9) + "],";
        }
        // Drops the comma left after the last vertex, before the coordinate array is closed.
        t.chop(1);
        t += "]}},";
    }
    t.truncate(bytes);
    return t;
}

// Binary floats, the sample with no text in it: a sloping plane with slight noise, broken by runs
// and diagonals of one constant value.
QByteArray rasterFloat32(int bytes)
{
    std::mt19937 rng(3);
    QByteArray t(bytes, '\0');
    float* v = reinterpret_cast<float*>(t.data());
    const int n = bytes / 4, largura = 2000;
    for (int i = 0; i < n; ++i) {
        const int x = i % largura, y = i / largura;
        // The first 50 columns and every cell with x + y a multiple of 997 take the constant.
        // Elsewhere, i = 4100 gives x = 100 and y = 2, so 550 + 2 - 0.03 = 551.97 plus 0 to 0.07
        // of noise.
        v[i] = (x < 50 || (x + y) % 997 == 0) ? -9999.0f
                                              : 550.0f + 0.02f * float(x) - 0.015f * float(y) + float(rng() % 8) * 0.01f;
    }
    return t;
}

struct Amostra {
    QByteArray original;
    QByteArray comprimido;
};

// Builds each sample on first use and keeps it for the life of the process, so the three inflate
// benchmarks decode the very same stream and the returned reference stays valid. `tipo` must be 0,
// 1 or 2; callers fetch the sample before their timed loop.
const Amostra& amostra(int tipo)
{
    static Amostra amostras[3];
    Amostra& a = amostras[tipo];
    if (a.original.isEmpty()) {
        a.original = tipo == 0 ? planilhaXml(kTamanho) : tipo == 1 ? geoJson(kTamanho) : rasterFloat32(kTamanho);
        a.comprimido = deflateBruto(a.original);
    }
    return a;
}

// Indexed by the same number as amostra(), so the order here must follow the choice of generator
// there.
const char* kNomes[] = {"planilha_xml", "geojson", "raster_float32"};

void BM_InflateVindra(benchmark::State& state)
{
    const Amostra& a = amostra(int(state.range(0)));
    QByteArray r;
    for (auto _ : state) {
        r = Inflate::rawDeflate(a.comprimido, a.original.size(), a.original.size());
        benchmark::DoNotOptimize(r.constData());
    }
    // Checked after the loop, so the comparison costs no measured time; it covers the result of
    // the last iteration.
    if (r != a.original)
        state.SkipWithError("saída errada");
    state.SetLabel(kNomes[state.range(0)]);
    // Counts decompressed bytes, as the other two inflate benchmarks do, so the three rates can be
    // compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * a.original.size());
}

void BM_InflateZlib(benchmark::State& state)
{
    const Amostra& a = amostra(int(state.range(0)));
    QByteArray r;
    for (auto _ : state) {
        // Allocated inside the loop, so the cost of a fresh output buffer is part of the time;
        // Uninitialized spares filling 32 MiB that inflate overwrites anyway.
        r = QByteArray(a.original.size(), Qt::Uninitialized);
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(a.comprimido.constData()));
        z.avail_in = uInt(a.comprimido.size());
        z.next_out = reinterpret_cast<Bytef*>(r.data());
        z.avail_out = uInt(r.size());
        // The output buffer has exactly the original size, so one call can finish. Any result but
        // Z_STREAM_END means the stream did not decode completely into it.
        if (inflate(&z, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("zlib falhou");
        inflateEnd(&z);
        benchmark::DoNotOptimize(r.constData());
    }
    if (r != a.original)
        state.SkipWithError("saída errada");
    state.SetLabel(kNomes[state.range(0)]);
    state.SetBytesProcessed(int64_t(state.iterations()) * a.original.size());
}

void BM_InflateVindraFluxo(benchmark::State& state)
{
    const Amostra& a = amostra(int(state.range(0)));
    // The chunks are kept in one array, as zlib's output is, so that both pay for writing the bytes.
    QByteArray r;
    for (auto _ : state) {
        r = QByteArray(a.original.size(), Qt::Uninitialized);
        qint64 total = 0;
        Inflate::rawDeflateToSink(
            a.comprimido,
            [&](const char* p, qint64 n) {
                // Refuses a chunk that would run past the buffer, which keeps the memcpy below
                // within r.
                if (total + n > r.size())
                    return false;
                std::memcpy(r.data() + total, p, size_t(n));
                total += n;
                return true;
            },
            qint64(1) << 33);
        benchmark::DoNotOptimize(r.constData());
    }
    if (r != a.original)
        state.SkipWithError("saída errada");
    state.SetLabel(kNomes[state.range(0)]);
    state.SetBytesProcessed(int64_t(state.iterations()) * a.original.size());
}

// An export-like archive of about 100 MB: many GeoJSON and XML entries, DEFLATE, with their central
// directory (written by zlib's deflate, patched into the stored layout of our writer).
QByteArray exportacao100MB()
{
    const QByteArray json = geoJson(2 * 1024 * 1024), xml = planilhaXml(2 * 1024 * 1024);
    QByteArray z, central;
    // ZIP stores numbers with the low byte first: 20 is written as the bytes 20, 0. h32 writes its
    // low half first through h16 for the same reason.
    auto h16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto h32 = [&](QByteArray& b, quint32 v) { h16(b, quint16(v & 0xffff)); h16(b, quint16(v >> 16)); };
    int n = 0;
    std::mt19937 rng(4);
    while (z.size() < 100 * 1024 * 1024) {
        const QByteArray& fonte = n % 2 ? json : xml;
        const int tamanho = 200000 + int(rng() % 1500000);
        // The slice always fits: `tamanho` is at most 1,699,999 and each source has 2,097,152
        // bytes, so the modulus for the start stays positive.
        const QByteArray dados = fonte.mid(int(rng() % (fonte.size() - tamanho)), tamanho);
        // Incompressible tails keep the archive large, as rasters inside exports are.
        QByteArray cauda(tamanho / 2, '\0');
        for (char& c : cauda)
            c = char(rng());
        const QByteArray entrada = dados + cauda;
        // Level 1 shortens the set-up. The stream is made before the header is written because the
        // header carries its compressed size.
        const QByteArray comp = deflateBruto(entrada, 1);
        const QByteArray nome = "Fields/Campo" + QByteArray::number(n) + (n % 2 ? ".json" : ".xml");
        const quint32 crc = OdsWriter::crc32(entrada.constData(), entrada.size());
        // Taken before the local header is appended, since the directory entry must point at the
        // header's first byte.
        const quint32 off = quint32(z.size());
        z.append("PK\x03\x04", 4);
        h16(z, 20), h16(z, 0), h16(z, 8), h16(z, 0), h16(z, 0x21);
        // The CRC and second size describe the uncompressed bytes. The central directory repeats
        // these three values, and both copies must stay equal.
        h32(z, crc), h32(z, quint32(comp.size())), h32(z, quint32(entrada.size()));
        h16(z, quint16(nome.size())), h16(z, 0);
        z.append(nome).append(comp);
        central.append("PK\x01\x02", 4);
        h16(central, 20), h16(central, 20), h16(central, 0), h16(central, 8), h16(central, 0), h16(central, 0x21);
        h32(central, crc), h32(central, quint32(comp.size())), h32(central, quint32(entrada.size()));
        h16(central, quint16(nome.size())), h16(central, 0), h16(central, 0), h16(central, 0), h16(central, 0);
        h32(central, 0), h32(central, off);
        central.append(nome);
        ++n;
    }
    // The end record needs the directory's start and size, so the start is noted before the
    // directory is appended. The 16-bit entry count is ample: each entry carries at least 100,000
    // random bytes, so 100 MiB is reached within about 1,050 entries.
    const quint32 inicio = quint32(z.size());
    z.append(central);
    z.append("PK\x05\x06", 4);
    h16(z, 0), h16(z, 0), h16(z, quint16(n)), h16(z, quint16(n));
    h32(z, quint32(central.size())), h32(z, inicio), h16(z, 0);
    return z;
}

// The highest resident memory of the process so far, which Linux reports in KiB. It never goes
// down, so a difference of two calls shows only growth beyond every earlier peak, including those
// of benchmarks run before.
long picoKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_LerZip100MB(benchmark::State& state)
{
    static const QByteArray z = exportacao100MB();
    // Read once the archive exists, so that `pico_acima_MiB` leaves out the memory spent on
    // building it.
    const long antes = picoKiB();
    qint64 bytes = 0;
    for (auto _ : state) {
        QString err;
        const OdsWriter::ZipEntries e = OdsWriter::readZip(z, &err);
        if (e.empty())
            state.SkipWithError(qPrintable(err));
        for (const auto& p : e)
            bytes += p.second.size();
    }
    state.counters["entradas"] = double(OdsWriter::zipEntryNames(z).size());
    state.counters["pico_MiB"] = double(picoKiB()) / 1024.0;
    state.counters["pico_acima_MiB"] = double(picoKiB() - antes) / 1024.0;
    // The rate here is over the archive's compressed size, unlike the inflate benchmarks, which
    // count the bytes that come out.
    state.SetBytesProcessed(int64_t(z.size()) * int64_t(state.iterations()));
    benchmark::DoNotOptimize(bytes);
}

constexpr int kLinhasPlanilha = 100000;

// The workbook every writer of the comparison writes: a header row, then rows of a text, a date, an
// integer and 17 reals, each value a formula of its row and column that the peers repeat exactly.
XlsxSimples::Aba abaDaComparacao(int linhas)
{
    XlsxSimples::Aba aba;
    aba.nome = "Talhoes";
    for (int c = 0; c < 20; ++c)
        aba.cabecalho << QString("Coluna %1").arg(c + 1);
    aba.linhas.reserve(size_t(linhas));
    for (int r = 0; r < linhas; ++r) {
        QList<QVariant> linha;
        linha.reserve(20);
        // The date runs through the 365 days of 2026 and starts again. Row 1 holds "Talhao 1", 2
        // January 2026 and 919.
        linha << QString("Talhao %1").arg(r) << QDate(2026, 1, 1).addDays(r % 365) << int((qint64(r) * 7919) % 1000);
        // Row 0, column 3 gives 2931 * 2654435761 = 7780151215491, whose last seven digits make
        // 1215.491. At 100,000 rows the product stays near 3.5e16, so 64 bits never wrap and
        // Python's unbounded integers give the same value. A change to this formula must be
        // repeated in the peers.
        for (int c = 3; c < 20; ++c)
            linha << double((quint64(r * 131 + c * 977) * 2654435761ull) % 10000000ull) / 1000.0;
        aba.linhas.push_back(linha);
    }
    return aba;
}

void BM_EscreverPlanilha100milX20(benchmark::State& state)
{
    const std::vector<XlsxSimples::Aba> abas{abaDaComparacao(kLinhasPlanilha)};
    QTemporaryDir dir;
    const QString path = dir.filePath("planilha.xlsx");
    // Read after the rows are in memory, so the counter derived from it shows what writing adds
    // above them.
    const long comOsDados = picoKiB();
    for (auto _ : state) {
        QString err;
        if (!XlsxSimples::escrever(path, abas, &err))
            state.SkipWithError(qPrintable(err));
    }
    state.counters["pico_MiB"] = double(picoKiB()) / 1024.0;
    state.counters["pico_acima_dos_dados_MiB"] = double(picoKiB() - comOsDados) / 1024.0;
    state.counters["arquivo_MiB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

// openpyxl in write-only mode, the same rows.
const char* const kOpenpyxl = R"(
import datetime, sys
import openpyxl
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Talhoes")
ws.append(["Coluna %d" % (c + 1) for c in range(20)])
d0 = datetime.date(2026, 1, 1)
for r in range(int(sys.argv[2])):
    ws.append(["Talhao %d" % r, d0 + datetime.timedelta(days=r % 365), (r * 7919) % 1000]
              + [((r * 131 + c * 977) * 2654435761 % 10000000) / 1000.0 for c in range(3, 20)])
wb.save(sys.argv[1])
)";

// Every workbook read back by openpyxl, row by row against the first one (dates as dates, numbers as
// floats).
const char* const kComparar = R"(
import datetime, itertools, sys
import openpyxl
def normal(v):
    if isinstance(v, datetime.datetime):
        return v.date()
    if isinstance(v, (int, float)) and not isinstance(v, bool):
        return float(v)
    return v
def linhas(p):
    ws = openpyxl.load_workbook(p, read_only=True).worksheets[0]
    for row in ws.iter_rows(values_only=True):
        yield tuple(normal(v) for v in row)
for outro in sys.argv[2:]:
    for i, (a, b) in enumerate(itertools.zip_longest(linhas(sys.argv[1]), linhas(outro))):
        if a != b:
            print("%s, linha %d: %r != %r" % (outro, i + 1, a, b))
            sys.exit(1)
)";

// Seconds of one run of the program; negative when it fails.
double segundos(const QString& programa, const QStringList& args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(programa, args);
    // waitForFinished also returns false when the program could not be started, so a missing peer
    // yields -1 just as a crash or a non-zero exit code does.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e9;
}

// Writing the same rows as whole processes, start-up included: this program (`--escrever-xlsx`), openpyxl
// write-only and, when it was built, libxlsxwriter in constant-memory mode; the workbooks must agree.
void BM_PlanilhaComoProcessos(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString linhas = QString::number(kLinhasPlanilha);
    // Resolves to the running executable, which is started again with `--escrever-xlsx` and takes
    // the early branch of main.
    const QString eu = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString nossa = dir.filePath("nossa.xlsx"), py = dir.filePath("openpyxl.xlsx"), c = dir.filePath("xlsxwriter.xlsx");
#ifdef VINDRA_PEER_XLSXWRITER
    const QString xlsxwriter = QStringLiteral(VINDRA_PEER_XLSXWRITER);
#else
    const QString xlsxwriter;
#endif
    // The libxlsxwriter time stays 0 when that peer was not built, so the test for negative times
    // below lets it pass.
    double nosso = 0, openpyxl = 0, libxlsxwriter = 0;
    for (auto _ : state) {
        nosso = segundos(eu, {QStringLiteral("--escrever-xlsx"), nossa, linhas});
        openpyxl = segundos(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kOpenpyxl), py, linhas});
        if (!xlsxwriter.isEmpty())
            libxlsxwriter = segundos(xlsxwriter, {c, linhas});
        // Only our own time becomes the benchmark's; the peers' appear as counters. The -1 of a
        // failed run is raised to 0 here and reported after the loop.
        state.SetIterationTime(std::max(nosso, 0.0));
    }
    if (nosso < 0 || openpyxl < 0 || libxlsxwriter < 0) {
        state.SkipWithError("um dos escritores falhou (openpyxl ausente?)");
        return;
    }
    // Our workbook comes first because the script takes its first argument as the reference for
    // all the others.
    QStringList comparar{QStringLiteral("-c"), QString::fromLatin1(kComparar), nossa, py};
    if (!xlsxwriter.isEmpty())
        comparar << c;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), comparar);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        // The script prints the first differing row and exits with 1. Its output is the message,
        // so if Python itself fails, the details on its standard error are not shown.
        state.SkipWithError(qPrintable(QStringLiteral("as planilhas diferem: ") + QString::fromUtf8(p.readAllStandardOutput())));
        return;
    }
    const auto mib = [](const QString& f) { return double(QFileInfo(f).size()) / (1024.0 * 1024.0); };
    state.counters["nosso_MiB"] = mib(nossa);
    state.counters["openpyxl_MiB"] = mib(py);
    state.counters["nosso_s"] = nosso;
    state.counters["openpyxl_s"] = openpyxl;
    // Below 1 means that ours was faster.
    state.counters["razao_openpyxl"] = nosso / openpyxl;
    if (!xlsxwriter.isEmpty()) {
        state.counters["xlsxwriter_s"] = libxlsxwriter;
        state.counters["xlsxwriter_MiB"] = mib(c);
        state.counters["razao_xlsxwriter"] = nosso / libxlsxwriter;
    } else {
        state.SetLabel("libxlsxwriter ausente (libxlsxwriter-dev): só openpyxl");
    }
}

// The checks of a plots shapefile: 300 plots of 2 000 vertices in a grid of 20 × 15, 500 m squares whose
// shared borders are logged by both neighbours with 2 cm of noise.
void BM_AvisosDoShapefile(benchmark::State& state)
{
    std::mt19937 g(3);
    std::normal_distribution<double> ruido(0.0, 0.02);
    std::vector<std::vector<QPointF>> aneis;
    for (int k = 0; k < 300; ++k) {
        // Plots are numbered along rows of 20: k = 45 is column 5, row 2, with its corner at
        // (602500, 7401000).
        const QPointF o(600000 + 500.0 * (k % 20), 7400000 + 500.0 * (k / 20));
        const QPointF cantos[] = {o, o + QPointF(500, 0), o + QPointF(500, 500), o + QPointF(0, 500)};
        std::vector<QPointF> a;
        for (int lado = 0; lado < 4; ++lado)
            for (int j = 0; j < 500; ++j) {
                // Walks each side in 1 m steps and stops short of the next corner, which the next
                // side supplies at j = 0. Four sides of 500 points make the 2,000 vertices without
                // repeating a corner.
                const QPointF p = cantos[lado] + (cantos[(lado + 1) % 4] - cantos[lado]) * (j / 500.0);
                a.push_back(p + QPointF(ruido(g), ruido(g)));
            }
        // Copies the first point with its noise already applied, so the ring closes exactly; fresh
        // noise would leave a gap.
        a.push_back(a.front());
        aneis.push_back(std::move(a));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ShpExport::check(aneis));
}

} // namespace

BENCHMARK(BM_AvisosDoShapefile)->Unit(benchmark::kMillisecond);
// DenseRange includes both ends: one run for each of the samples 0, 1 and 2.
BENCHMARK(BM_InflateVindra)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateZlib)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateVindraFluxo)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LerZip100MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EscreverPlanilha100milX20)->Unit(benchmark::kMillisecond)->Iterations(2);
// UseManualTime makes the library report the value given to SetIterationTime instead of the whole
// loop, which also spans the peers.
BENCHMARK(BM_PlanilhaComoProcessos)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

int main(int argc, char** argv)
{
    // The comparison's own process: writes the rows and ends.
    if (argc == 4 && std::strcmp(argv[1], "--escrever-xlsx") == 0) {
        // Handled before benchmark::Initialize, as the flag is not one of the library's. The exit
        // code matters: segundos() in the parent turns a 1 into a failed run.
        QString err;
        const bool ok = XlsxSimples::escrever(QString::fromLocal8Bit(argv[2]), {abaDaComparacao(std::atoi(argv[3]))}, &err);
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(err));
        return ok ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
