// Formats at the sizes a farm produces: DEFLATE decoding against zlib's inflate on the same streams,
// reading a 100 MB export of many entries, and writing a 100,000 x 20 workbook.
#include "formats/Inflate.h"
#include "formats/XlsxSimples.h"
#include "formats/Zip.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QDate>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <random>
#include <sys/resource.h>

namespace {

constexpr int kTamanho = 32 * 1024 * 1024;

QByteArray deflateBruto(const QByteArray& dados, int nivel = 6)
{
    z_stream z{};
    deflateInit2(&z, nivel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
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

QByteArray planilhaXml(int bytes)
{
    std::mt19937 rng(1);
    QByteArray t;
    t.reserve(bytes + 256);
    for (int r = 2; t.size() < bytes; ++r) {
        t += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
             "\" t=\"inlineStr\" s=\"0\"><is><t xml:space=\"preserve\">Talhão " + QByteArray::number(int(rng() % 400)) +
             "</t></is></c>";
        for (int c = 0; c < 6; ++c)
            t += "<c r=\"" + QByteArray(1, char('B' + c)) + QByteArray::number(r) + "\" s=\"2\"><v>" +
                 QByteArray::number(double(rng() % 100000000) / 1000.0, 'f', 6) + "</v></c>";
        t += "</row>";
    }
    t.truncate(bytes);
    return t;
}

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
            lon += double(int(rng() % 200) - 100) * 1e-7;
            lat += double(int(rng() % 200) - 100) * 1e-7;
            t += "[" + QByteArray::number(lon, 'f', 9) + "," + QByteArray::number(lat, 'f', 9) + "],";
        }
        t.chop(1);
        t += "]}},";
    }
    t.truncate(bytes);
    return t;
}

QByteArray rasterFloat32(int bytes)
{
    std::mt19937 rng(3);
    QByteArray t(bytes, '\0');
    float* v = reinterpret_cast<float*>(t.data());
    const int n = bytes / 4, largura = 2000;
    for (int i = 0; i < n; ++i) {
        const int x = i % largura, y = i / largura;
        v[i] = (x < 50 || (x + y) % 997 == 0) ? -9999.0f
                                              : 550.0f + 0.02f * float(x) - 0.015f * float(y) + float(rng() % 8) * 0.01f;
    }
    return t;
}

struct Amostra {
    QByteArray original;
    QByteArray comprimido;
};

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

const char* kNomes[] = {"planilha_xml", "geojson", "raster_float32"};

void BM_InflateVindra(benchmark::State& state)
{
    const Amostra& a = amostra(int(state.range(0)));
    QByteArray r;
    for (auto _ : state) {
        r = Inflate::rawDeflate(a.comprimido, a.original.size(), a.original.size());
        benchmark::DoNotOptimize(r.constData());
    }
    if (r != a.original)
        state.SkipWithError("saída errada");
    state.SetLabel(kNomes[state.range(0)]);
    state.SetBytesProcessed(int64_t(state.iterations()) * a.original.size());
}

void BM_InflateZlib(benchmark::State& state)
{
    const Amostra& a = amostra(int(state.range(0)));
    QByteArray r;
    for (auto _ : state) {
        r = QByteArray(a.original.size(), Qt::Uninitialized);
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(a.comprimido.constData()));
        z.avail_in = uInt(a.comprimido.size());
        z.next_out = reinterpret_cast<Bytef*>(r.data());
        z.avail_out = uInt(r.size());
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
    auto h16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto h32 = [&](QByteArray& b, quint32 v) { h16(b, quint16(v & 0xffff)); h16(b, quint16(v >> 16)); };
    int n = 0;
    std::mt19937 rng(4);
    while (z.size() < 100 * 1024 * 1024) {
        const QByteArray& fonte = n % 2 ? json : xml;
        const int tamanho = 200000 + int(rng() % 1500000);
        const QByteArray dados = fonte.mid(int(rng() % (fonte.size() - tamanho)), tamanho);
        // Incompressible tails keep the archive large, as rasters inside exports are.
        QByteArray cauda(tamanho / 2, '\0');
        for (char& c : cauda)
            c = char(rng());
        const QByteArray entrada = dados + cauda;
        const QByteArray comp = deflateBruto(entrada, 1);
        const QByteArray nome = "Fields/Campo" + QByteArray::number(n) + (n % 2 ? ".json" : ".xml");
        const quint32 crc = OdsWriter::crc32(entrada.constData(), entrada.size());
        const quint32 off = quint32(z.size());
        z.append("PK\x03\x04", 4);
        h16(z, 20), h16(z, 0), h16(z, 8), h16(z, 0), h16(z, 0x21);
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
    const quint32 inicio = quint32(z.size());
    z.append(central);
    z.append("PK\x05\x06", 4);
    h16(z, 0), h16(z, 0), h16(z, quint16(n)), h16(z, quint16(n));
    h32(z, quint32(central.size())), h32(z, inicio), h16(z, 0);
    return z;
}

long picoKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_LerZip100MB(benchmark::State& state)
{
    static const QByteArray z = exportacao100MB();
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
    state.SetBytesProcessed(int64_t(z.size()) * int64_t(state.iterations()));
    benchmark::DoNotOptimize(bytes);
}

void BM_EscreverPlanilha100milX20(benchmark::State& state)
{
    XlsxSimples::Aba aba;
    aba.nome = "Talhões";
    for (int c = 0; c < 20; ++c)
        aba.cabecalho << QString("Coluna %1").arg(c + 1);
    std::mt19937 rng(5);
    aba.linhas.reserve(100000);
    for (int r = 0; r < 100000; ++r) {
        QList<QVariant> linha;
        linha.reserve(20);
        linha << QString("Talhão %1").arg(r) << QDate(2026, 1, 1).addDays(r % 365) << int(rng() % 1000);
        for (int c = 3; c < 20; ++c)
            linha << double(rng() % 10000000) / 1000.0;
        aba.linhas.push_back(linha);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("planilha.xlsx");
    const long comOsDados = picoKiB();
    const std::vector<XlsxSimples::Aba> abas{std::move(aba)};
    for (auto _ : state) {
        QString err;
        if (!XlsxSimples::escrever(path, abas, &err))
            state.SkipWithError(qPrintable(err));
    }
    state.counters["pico_MiB"] = double(picoKiB()) / 1024.0;
    state.counters["pico_acima_dos_dados_MiB"] = double(picoKiB() - comOsDados) / 1024.0;
    state.counters["arquivo_MiB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

// The peer: openpyxl in write-only mode, the same shape of workbook (100,000 rows of a text, a date, an
// integer and 17 reals, with a header row), timed as a whole process, interpreter start included.
void BM_EscreverPlanilha100milX20Openpyxl(benchmark::State& state)
{
    static const char* const kScript = R"(
import datetime, random, sys, resource, time
import openpyxl
random.seed(5)
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Talhoes")
ws.append(["Coluna %d" % (c + 1) for c in range(20)])
d0 = datetime.date(2026, 1, 1)
for r in range(100000):
    ws.append(["Talhao %d" % r, d0 + datetime.timedelta(days=r % 365), random.randrange(1000)]
              + [random.randrange(10000000) / 1000.0 for _ in range(17)])
wb.save(sys.argv[1])
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
)";
    QTemporaryDir dir;
    const QString path = dir.filePath("openpyxl.xlsx");
    double pico = 0;
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kScript), path});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("openpyxl falhou ou está ausente");
            return;
        }
        const QStringList linhas = QString::fromLatin1(p.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
        pico = std::max(pico, linhas.last().trimmed().toDouble() / 1024.0);
    }
    state.counters["pico_MiB"] = pico;
    state.counters["arquivo_MiB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(BM_InflateVindra)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateZlib)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateVindraFluxo)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LerZip100MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EscreverPlanilha100milX20)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EscreverPlanilha100milX20Openpyxl)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
