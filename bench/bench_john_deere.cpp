// John Deere display data at farm-cooperative scale: a Gen4 export of 3,000 fields with 3,000
// boundaries of 2,000 vertices and 1,000 adaptive curves of 20,000 points, read from memory (a folder's
// files) and from a DEFLATE ZIP (the decoder's share timed on its own), then imported through the import
// window into the simulated drawing; and the splice of 500 plots with 2 lines each into an existing
// MasterData.xml of 5,000 fields (about 20 MB). VINDRA_BENCH_ESCALA (default 1) scales the export.
#include "formats/Zip.h"
#include "host_sim/SimHost.h"
#include "john_deere/JohnDeereGen4.h"
#include "john_deere/ui/JohnDeereJanela.h"
#include "frame/Settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>

namespace {

using namespace JohnDeereGen4;

// QFile does not create missing folders, so the folder of caminho must exist already;
// pastaDe2000Talhoes makes it first.
void escrever(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// atof gives 0 for text that is not a number, and the lower bound turns that into 0.001, which
// still leaves 3 fields and 1 curve. Only exportacao uses the scale; the other inputs have fixed
// sizes.
double escala()
{
    const char* e = std::getenv("VINDRA_BENCH_ESCALA");
    return e ? std::max(0.001, std::atof(e)) : 1.0;
}

// VmHWM is the highest resident size of the whole process, not of one benchmark. Only lerTexto
// resets it here, so the figure the others report can come from whatever ran before them. The 6
// skips the label, and atol skips the blanks after it.
long picoDeMemoriaMb()
{
    std::ifstream f("/proc/self/status");
    std::string linha;
    while (std::getline(f, linha))
        if (linha.rfind("VmHWM:", 0) == 0)
            return std::atol(linha.c_str() + 6) / 1024;
    return 0;
}

// Pads n to twelve digits, so guid(10007) ends in 000000010007. Equal numbers give equal ids,
// which is how the generators link records, so each kind of record needs its own range of numbers.
QByteArray guid(int n)
{
    return QByteArray("0b5e1c2a-7d3f-4e21-8a6b-") + QByteArray::number(n).rightJustified(12, '0');
}

QByteArray coord(double v)
{
    return QByteArray::number(v, 'f', 9);
}

// An export's files: MasterData.xml, one boundary per field and one curve per `cadaCurva`-th field.
Arquivos gerarExportacao(int nTalhoes, int pontosLimite, int cadaCurva, int nCurvas, int pontosCurva)
{
    // The seed is fixed, so the same arguments generate the same files in every run.
    std::mt19937 g(14);
    std::uniform_real_distribution<double> ruido(-0.00002, 0.00002);
    Arquivos r;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><SetupFile><Setup>";
    for (int c = 0; c < 20; ++c)
        xml += "<Client Archived=\"false\" StringGuid=\"" + guid(c) + "\" Name=\"Cliente " + QByteArray::number(c) + "\" />";
    // Farm f belongs to client f % 20, and field t below to farm t % 150, so field 155 is in farm
    // 5 of client 5.
    for (int f = 0; f < 150; ++f)
        xml += "<Farm Archived=\"false\" StringGuid=\"" + guid(1000 + f) + "\" Name=\"Fazenda " + QByteArray::number(f)
               + "\" Client=\"" + guid(f % 20) + "\" />";
    QByteArray limites, trilhas;
    for (int t = 0; t < nTalhoes; ++t) {
        // Fields lie 60 to a row, 0.03 degrees apart: field 125 is in column 5, row 2, at (-51.85,
        // -23.94). The radius of 0.01 plus the noise keeps the boundaries clear of each other.
        const double lon = -52 + (t % 60) * 0.03, lat = -24 + (t / 60) * 0.03;
        xml += "<Field Archived=\"false\" StringGuid=\"" + guid(10000 + t) + "\" Name=\"T-" + QByteArray::number(t)
               + "\"><Farm>" + guid(1000 + t % 150) + "</Farm></Field>";
        QByteArray anel = "[";
        for (int i = 0; i < pontosLimite; ++i) {
            const double a = 2 * M_PI * i / pontosLimite;
            anel += (i ? ",[" : "[") + coord(lon + 0.01 * std::cos(a) + ruido(g)) + "," + coord(lat + 0.01 * std::sin(a) + ruido(g)) + "]";
        }
        anel += "]";
        // The same name goes into the file list and into the XML element below, since that text is
        // the link from a boundary to its geometry. TaggedEntity links the boundary to its field.
        const QByteArray nome = "Boundary" + guid(20000 + t) + ".gjson";
        r.emplace_back(QStringLiteral("Gen4/SpatialFiles/") + QString::fromLatin1(nome),
                       "{\"features\":[{\"geometry\":{\"coordinates\":[" + anel
                           + "],\"type\":\"Polygon\"},\"properties\":{\"boundarytype\":\"Exterior\"},\"type\":\"Feature\"}],"
                             "\"type\":\"FeatureCollection\"}");
        limites += "<OperationalBoundary Archived=\"false\" StringGuid=\"" + guid(20000 + t) + "\" TaggedEntity=\""
                   + guid(10000 + t) + "\" Name=\"L\"><Geometry><FilenameWithExtension>" + nome
                   + "</FilenameWithExtension></Geometry></OperationalBoundary>";
        // With 3,000 fields, cadaCurva 3 and nCurvas 1,000, fields 0, 3, 6 and so on up to 2997
        // get a curve. The second condition caps the number of curves when there are more
        // candidates.
        if (t % cadaCurva == 0 && t / cadaCurva < nCurvas) {
            QByteArray linha = "[";
            // Each point has four numbers, the longitude and latitude followed by 0 and 1. The
            // curve spans 0.018 degrees, so it stays inside the boundary, which is about 0.02
            // wide.
            for (int i = 0; i < pontosCurva; ++i)
                linha += (i ? ",[" : "[") + coord(lon - 0.009 + 0.018 * i / double(pontosCurva)) + ","
                         + coord(lat + 0.002 * std::sin(i / 800.0)) + ",0,1]";
            linha += "]";
            const QByteArray nc = "AdaptiveCurve" + guid(30000 + t) + ".gjson";
            r.emplace_back(QStringLiteral("Gen4/SpatialFiles/") + QString::fromLatin1(nc),
                           "{\"geometry\":{\"coordinates\":[" + linha + "],\"type\":\"MultiLineString\"},\"type\":\"Feature\"}");
            trilhas += "<AdaptiveCurve Archived=\"false\" StringGuid=\"" + guid(30000 + t) + "\" Name=\"C\" TaggedEntity=\""
                       + guid(10000 + t) + "\"><Geometry><FilenameWithExtension>" + nc
                       + "</FilenameWithExtension></Geometry></AdaptiveCurve>";
        }
    }
    xml += "<Guidance><Tracks>" + trilhas + "</Tracks></Guidance>" + limites + "</Setup></SetupFile>";
    // The XML is complete only after the last field, so it is put in front afterwards to make it
    // the first entry.
    r.insert(r.begin(), {QStringLiteral("Gen4/MasterData.xml"), xml});
    return r;
}


// 3,000 fields of 2,000-vertex boundaries, a 20,000-point curve on every third (scaled).
const Arquivos& exportacao()
{
    // Built on the first call and kept until the process ends. At about 30 bytes per boundary
    // point and 34 per curve point, the default scale comes to some 860 MB, which then counts in
    // every later memory peak.
    static const Arquivos a = gerarExportacao(int(3000 * escala()), 2000, 3, int(1000 * escala()), 20000);
    return a;
}

// The template argument fixes how many bytes are written, so callers name it rather than let a
// literal become an int: poe<quint16>(b, 20) appends the bytes 14 00.
template <class T>
void poe(QByteArray& b, T v)
{
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// A ZIP with every entry DEFLATE-compressed (the module's writer stores only).
QByteArray zipDeflate(const Arquivos& arquivos)
{
    // One pass fills both buffers: zip takes the local headers and the data, central the directory
    // that is appended once all offsets are known.
    QByteArray zip, central;
    for (const auto& [nome, bytes] : arquivos) {
        const QByteArray z = qCompress(bytes, 6);
        // qCompress puts a 4-byte length before a zlib stream, which has a 2-byte header and a
        // 4-byte checksum at its end. ZIP wants the bare DEFLATE data, so 6 bytes go from the
        // front and 4 from the back: 110 bytes leave 100.
        const QByteArray raw = z.mid(6, z.size() - 10);
        const QByteArray n = nome.toUtf8();
        // The checksum covers the uncompressed bytes, as ZIP requires, not raw.
        const quint32 crc = OdsWriter::crc32(bytes.constData(), bytes.size());
        // Taken before the header is appended, because the directory must point to the start of
        // the entry's local header.
        const quint32 local = quint32(zip.size());
        // Both kinds of header share the middle fields. The directory's version has one more field
        // in front and five more before the name, the last of which is the offset of the local
        // header.
        const auto cabecalho = [&](QByteArray& b, bool central_) {
            poe<quint32>(b, central_ ? 0x02014b50 : 0x04034b50);
            if (central_)
                poe<quint16>(b, 20);
            poe<quint16>(b, 20);
            // Marks the name as UTF-8, matching the toUtf8 above; the 8 that follows is the
            // DEFLATE method.
            poe<quint16>(b, 0x0800);
            poe<quint16>(b, 8);
            poe<quint32>(b, 0);
            poe<quint32>(b, crc);
            poe<quint32>(b, quint32(raw.size()));
            poe<quint32>(b, quint32(bytes.size()));
            poe<quint16>(b, quint16(n.size()));
            poe<quint16>(b, 0);
            if (central_) {
                poe<quint16>(b, 0);
                poe<quint16>(b, 0);
                poe<quint16>(b, 0);
                poe<quint32>(b, 0);
                poe<quint32>(b, local);
            }
            b += n;
        };
        cabecalho(zip, false);
        zip += raw;
        cabecalho(central, true);
    }
    // The closing record needs the offset and size of the directory, so the offset is noted before
    // the directory is appended.
    const quint32 inicio = quint32(zip.size());
    zip += central;
    poe<quint32>(zip, 0x06054b50);
    poe<quint16>(zip, 0);
    poe<quint16>(zip, 0);
    // The count is written twice, for this disk and for the whole archive. It has 16 bits and the
    // offsets have 32, so this layout holds up to 65,535 entries and 4 GB; the default export has
    // 4,001 entries.
    poe<quint16>(zip, quint16(arquivos.size()));
    poe<quint16>(zip, quint16(arquivos.size()));
    poe<quint32>(zip, quint32(central.size()));
    poe<quint32>(zip, inicio);
    poe<quint16>(zip, 0);
    return zip;
}

// The first call also generates the export and compresses it. The benchmarks call it ahead of
// their timed loops, so that work is not measured.
const QByteArray& zip()
{
    static const QByteArray z = zipDeflate(exportacao());
    return z;
}

void BM_LerGen4DaPasta(benchmark::State& state)
{
    const Arquivos& a = exportacao();
    size_t talhoes = 0;
    for (auto _ : state) {
        // r is destroyed inside the loop, so freeing the result is part of the measured time.
        const Leitura r = ler(a);
        talhoes = r.talhoes.size();
        benchmark::DoNotOptimize(talhoes);
    }
    state.counters["talhoes"] = double(talhoes);
    state.counters["picoMB"] = double(picoDeMemoriaMb());
}

// Decodes the same archive as BM_LerGen4DoZip without parsing it, so the difference between the
// two times is the reader's share.
void BM_DescompactarZip(benchmark::State& state)
{
    const QByteArray& z = zip();
    for (auto _ : state) {
        const OdsWriter::ZipEntries e = OdsWriter::readZip(z);
        benchmark::DoNotOptimize(e.size());
    }
    state.counters["zipMB"] = double(z.size()) / (1024 * 1024);
    state.counters["picoMB"] = double(picoDeMemoriaMb());
}

void BM_LerGen4DoZip(benchmark::State& state)
{
    const QByteArray& z = zip();
    for (auto _ : state) {
        const Leitura r = ler(OdsWriter::readZip(z));
        benchmark::DoNotOptimize(r.talhoes.size());
    }
    state.counters["picoMB"] = double(picoDeMemoriaMb());
}

// The whole import through the window: reading the ZIP from disk, the tree, the conversion of every point
// through the host and the drawing batch.
void BM_ImportarNoDesenho(benchmark::State& state)
{
    QTemporaryDir tmp;
    const QString caminho = tmp.filePath(QStringLiteral("export.zip"));
    escrever(caminho, zip());
    for (auto _ : state) {
        HostSim::SimHost host;
        host.definirTratadorDeFalha([](const QString& m) { std::fprintf(stderr, "%s\n", qPrintable(m)); });
        // The fields lie between longitudes -52 and about -50.2, which is inside UTM zone 22.
        host.novoDesenho()->definirFuso(22);
        vindraJohnDeere(&host);
        QWidget* j = host.janelasDeFerramenta().last().data();
        // The answer to the file dialog has to be in place before jdAbrir is clicked, since the
        // click asks for the path before it returns.
        host.responderArquivoAbrir(caminho);
        QElapsedTimer relogio;
        relogio.start();
        j->findChild<QPushButton*>(QStringLiteral("jdAbrir"))->click();
        // restart returns the time so far and starts again from zero, so one timer measures the
        // reading and then the import. The benchmark's own time also includes creating the host
        // and the window.
        state.counters["leituraMs"] = double(relogio.restart());
        j->findChild<QPushButton*>(QStringLiteral("jdImportar"))->click();
        state.counters["importacaoMs"] = double(relogio.elapsed());
        benchmark::DoNotOptimize(host.desenho()->polylineCount());
        state.counters["polilinhas"] = double(host.desenho()->polylineCount());
    }
    state.counters["picoMB"] = double(picoDeMemoriaMb());
}

// 2,000 fields of 1,000-vertex boundaries, each with a 1,000-point curve, written as a Gen4 folder.
QString pastaDe2000Talhoes(QTemporaryDir& tmp)
{
    // With cadaCurva at 1 every field gets a curve. The export is generated once and shared by the
    // two benchmarks that write it out, each into its own temporary folder.
    static const Arquivos a = gerarExportacao(2000, 1000, 1, 2000, 1000);
    for (const auto& [nome, bytes] : a) {
        const QString caminho = tmp.filePath(nome);
        // The names carry the subfolder Gen4/SpatialFiles, so the parent is created before each
        // write; mkpath also succeeds when it exists.
        QDir().mkpath(QFileInfo(caminho).path());
        escrever(caminho, bytes);
    }
    // The path lies inside tmp, which deletes its contents when destroyed, so the caller must keep
    // tmp alive while using it.
    return tmp.filePath(QStringLiteral("Gen4"));
}

// Counts nanoseconds and divides, which keeps fractions of a millisecond; elapsed() would show a
// fast click as 0.
double msDe(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The clicks of the import window on 2,000 fields, each timed on its own (the goal is under 100 ms each).
void BM_CliquesNaJanela2000(benchmark::State& state)
{
    QTemporaryDir tmp;
    const QString pasta = pastaDe2000Talhoes(tmp);
    for (auto _ : state) {
        HostSim::SimHost host;
        host.novoDesenho()->definirFuso(22);
        vindraJohnDeere(&host);
        QWidget* j = host.janelasDeFerramenta().last().data();
        host.responderArquivoAbrir(pasta);
        state.counters["leituraMs"] = msDe([&] { j->findChild<QPushButton*>(QStringLiteral("jdAbrir"))->click(); });
        auto* linhas = j->findChild<QCheckBox*>(QStringLiteral("jdLinhas"));
        auto* arvore = j->findChild<QTreeWidget*>(QStringLiteral("jdArvore"));
        // The tree is filled by the click on jdAbrir, so its items can be fetched only after it.
        // Each level takes the first child: client, farm, then field.
        QTreeWidgetItem* cliente = arvore->topLevelItem(0);
        QTreeWidgetItem* fazenda = cliente->child(0);
        QTreeWidgetItem* talhao = fazenda->child(0);
        // Toggled twice, so both directions are timed and the checkbox ends as it began.
        state.counters["linhasMs"] = msDe([&] { linhas->setChecked(!linhas->isChecked()); });
        state.counters["linhasDeNovoMs"] = msDe([&] { linhas->setChecked(!linhas->isChecked()); });
        state.counters["desmarcarTodosMs"] = msDe([&] { j->findChild<QPushButton*>(QStringLiteral("jdNenhum"))->click(); });
        // Checking everything again after jdNenhum means that unchecking a single field below is a
        // real change; setting a state an item already has would do no work.
        state.counters["marcarTodosMs"] = msDe([&] { j->findChild<QPushButton*>(QStringLiteral("jdTodos"))->click(); });
        state.counters["talhaoMs"] = msDe([&] { talhao->setCheckState(0, Qt::Unchecked); });
        state.counters["linhaMs"] = msDe([&] { talhao->child(0)->setCheckState(0, Qt::Unchecked); });
        state.counters["fazendaMs"] = msDe([&] { fazenda->setCheckState(0, Qt::Unchecked); });
        state.counters["clienteMs"] = msDe([&] { cliente->setCheckState(0, Qt::Unchecked); });
        benchmark::DoNotOptimize(j->findChild<QLabel*>(QStringLiteral("jdSelecao"))->text().size());
    }
}

// The import of those 2,000 fields into the drawing (the goal is under 5 s), most of it once the
// storage text of every plot.
void BM_Importar2000(benchmark::State& state)
{
    QTemporaryDir tmp;
    const QString pasta = pastaDe2000Talhoes(tmp);
    for (auto _ : state) {
        HostSim::SimHost host;
        host.novoDesenho()->definirFuso(22);
        {
            // The setting is written before the window is created, so that the window can find it.
            // The braces destroy cfg, which makes QSettings write out its changes.
            QSettings cfg = vindraSettings();
            cfg.setValue(QStringLiteral("VINDRA/jdLinhas"), true);
        }
        vindraJohnDeere(&host);
        QWidget* j = host.janelasDeFerramenta().last().data();
        host.responderArquivoAbrir(pasta);
        j->findChild<QPushButton*>(QStringLiteral("jdAbrir"))->click();
        // This counter holds the import alone, while the benchmark's own time also covers writing
        // the setting, opening the window and reading the folder.
        state.counters["importacaoMs"] = msDe([&] { j->findChild<QPushButton*>(QStringLiteral("jdImportar"))->click(); });
        state.counters["polilinhas"] = double(host.desenho()->polylineCount());
    }
}

// The storage text of one large plot (a boundary of 2,000 vertices and a curve of 20,000 points), which the
// import makes for every plot it stores in the drawing.
void BM_GuardarTalhaoGrande(benchmark::State& state)
{
    Talhao t;
    t.id = QString::fromLatin1(guid(1));
    Anel anel, curva;
    // 2,000 steps of 0.00314 radians add up to 6.28, so the points go round the circle almost
    // exactly once.
    for (int i = 0; i < 2000; ++i)
        anel.emplace_back(-51 + 0.01 * std::cos(i * 0.00314), -23 + 0.01 * std::sin(i * 0.00314));
    for (int i = 0; i < 20000; ++i)
        curva.emplace_back(-51.009 + 0.018 * i / 20000.0, -23 + 0.002 * std::sin(i / 800.0));
    t.exteriores = {anel};
    // The flag is false for this curve and true for the two-point AB lines of plotsParaEmendar.
    t.linhas = {Linha{QStringLiteral("C"), QString::fromLatin1(guid(2)), false, {curva}}};
    qsizetype tamanho = 0;
    for (auto _ : state)
        tamanho = guardarTalhao(t).size();
    state.counters["textoKB"] = double(tamanho) / 1024;
}

// ---- a large MasterData.xml beside xmllint ----

// A display's MasterData.xml of 24,000 fields (about 41 MB), indented as display software writes it:
// each field with its farm, a boundary, an AB line and an adaptive curve with their attributes.
QByteArray masterData24000()
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SetupFile xmlns=\"urn:schemas-johndeere-com:Setup\">\n"
                   "  <Setup>\n";
    for (int c = 0; c < 40; ++c)
        x += "    <Client LastModifiedDate=\"2026-01-01T00:00:00.000-03:00\" Archived=\"false\" StringGuid=\"" + guid(c)
             + "\" Name=\"Cliente " + QByteArray::number(c) + "\" />\n";
    for (int f = 0; f < 800; ++f)
        x += "    <Farm LastModifiedDate=\"2026-01-01T00:00:00.000-03:00\" Archived=\"false\" StringGuid=\"" + guid(1000 + f)
             + "\" Name=\"Fazenda S\u00e3o " + QByteArray::number(f) + "\" Client=\"" + guid(f % 40) + "\" />\n";
    // Repeated in the field, the boundary and the curve, so the reader meets long attributes with
    // accented letters three times per field.
    const QByteArray nota = " Description=\"Talh\u00e3o de soja e milho safrinha, medido com RTK pela equipe de campo em 2025\"";
    QByteArray limites, trilhas;
    for (int t = 0; t < 24000; ++t) {
        // Fields, boundaries, AB lines and curves start at 100000, 200000, 300000 and 400000; with
        // 24,000 of each, the ranges cannot meet.
        const QByteArray id = guid(100000 + t);
        const double lon = -52 + (t % 150) * 0.02, lat = -24 + (t / 150) * 0.02;
        x += "    <Field LastModifiedDate=\"2026-01-01T00:00:00.000-03:00\" Archived=\"false\" StringGuid=\"" + id
             + "\" Name=\"Talh\u00e3o " + QByteArray::number(t) + "\"" + nota + ">\n      <Farm>" + guid(1000 + t % 800)
             + "</Farm>\n      <Area Value=\"" + QByteArray::number(10 + t % 90) + ".25\" Unit=\"ha\" />\n    </Field>\n";
        limites += "    <OperationalBoundary LastModifiedDate=\"2026-01-01T00:00:00.000-03:00\" Archived=\"false\" StringGuid=\""
                   + guid(200000 + t) + "\" TaggedEntity=\"" + id + "\" Name=\"Limite " + QByteArray::number(t)
                   + "\" SourceType=\"Drawn\"" + nota + ">\n      <Geometry>\n        <FilenameWithExtension>Boundary" + guid(200000 + t)
                   + ".gjson</FilenameWithExtension>\n        <Area Value=\"12.5\" Unit=\"ha\" />\n      </Geometry>\n"
                     "    </OperationalBoundary>\n";
        trilhas += "      <ABLine LastModifiedDate=\"2026-01-01T00:00:00.000-03:00\" Archived=\"false\" StringGuid=\"" + guid(300000 + t)
                   + "\" Name=\"AB " + QByteArray::number(t) + "\" TaggedEntity=\"" + id + "\" Heading=\"87.125\">\n"
                     "        <APoint Latitude=\"" + coord(lat) + "\" Longitude=\"" + coord(lon) + "\" />\n"
                     "        <BPoint Latitude=\"" + coord(lat + 0.01) + "\" Longitude=\"" + coord(lon + 0.001) + "\" />\n"
                     "      </ABLine>\n"
                     "      <AdaptiveCurve LastModifiedDate=\"2026-01-01T00:00:00.000-03:00\" Archived=\"false\" StringGuid=\""
                   + guid(400000 + t) + "\" Name=\"Curva " + QByteArray::number(t) + "\" TaggedEntity=\"" + id
                   + "\"" + nota + ">\n        <Geometry>\n          <FilenameWithExtension>AdaptiveCurve" + guid(400000 + t)
                   + ".gjson</FilenameWithExtension>\n        </Geometry>\n      </AdaptiveCurve>\n";
    }
    // The elements were collected in separate buffers during one loop over the fields and are
    // joined here, tracks before boundaries.
    return x + "    <Guidance>\n      <Tracks>\n" + trilhas + "      </Tracks>\n    </Guidance>\n" + limites
           + "  </Setup>\n</SetupFile>\n";
}

// Our reading of the file (from disk, as the window reads it) beside the whole xmllint process on the
// same file, in the same run; both must accept it, ours with every field and its AB line.
void BM_LerMasterDataAoLadoDoXmllint(benchmark::State& state)
{
    QTemporaryDir tmp;
    const QString caminho = tmp.filePath(QStringLiteral("MasterData.xml"));
    escrever(caminho, masterData24000());
    double nosso = 0, peer = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Opening and reading the file are inside the timed part because xmllint also has to read
        // it from disk.
        QFile f(caminho);
        f.open(QIODevice::ReadOnly);
        const Leitura r = ler({{QStringLiteral("MasterData.xml"), f.readAll()}});
        nosso += t.nsecsElapsed() / 1e6;
        // The AB line has its end points in the XML itself, so it counts without other files; the
        // curve names a .gjson and does not, hence one line. Only the first field's lines are
        // checked, but the number of fields is checked in full.
        if (r.talhoes.size() != 24000 || r.talhoes.front().linhas.size() != 1) // the geometry files are not there
            state.SkipWithError("a leitura não deu os 24 000 talhões");
        t.restart();
        QProcess p;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), caminho});
        // -1 waits without a time limit, since the default of 30 seconds could cut off a slow run.
        // The time for starting the process is included in peer.
        p.waitForFinished(-1);
        peer += t.nsecsElapsed() / 1e6;
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            state.SkipWithError("xmllint recusou o arquivo");
    }
    const double n = double(state.iterations());
    state.counters["arquivoMB"] = double(QFileInfo(caminho).size()) / 1e6;
    state.counters["nossoMs"] = nosso / n;
    state.counters["xmllintMs"] = peer / n;
    // Below 1 means that our reading took less time than the xmllint process.
    state.counters["razao"] = nosso / peer;
}

// ---- reading storage texts ----

QString textoGuardado(const QByteArray& json)
{
    // Packs JSON in the form lerTalhaoGuardado reads, without going through guardarTalhao, so that
    // a test can store JSON the writer would not produce.
    return QString::fromLatin1(qCompress(json, 1).toBase64());
}

// A storage text of about `mb` MB of JSON: a plot whose rings hold that many numbers.
QString textoHonesto(int mb)
{
    Talhao t;
    t.id = QStringLiteral("x");
    // Takes about 28 bytes of JSON per point, so 32 MB becomes 1,198,372 points. The product is an
    // int, so mb must stay below 2048.
    const int pontos = mb * 1024 * 1024 / 28;
    Anel anel;
    anel.reserve(size_t(pontos));
    for (int i = 0; i < pontos; ++i)
        anel.emplace_back(-51 + 0.01 * std::cos(i * 1e-4), -23 + 0.01 * std::sin(i * 1e-4));
    t.exteriores = {anel};
    return guardarTalhao(t);
}

void lerTexto(benchmark::State& state, const QString& texto)
{
    {
        // The braces close the stream, which flushes the 5 to the kernel before the loop starts.
        // The text already exists by then, so its size is part of the peak's starting level.
        std::ofstream limpar("/proc/self/clear_refs"); // the peak from here on
        limpar << "5";
    }
    // Keeps the result of the last iteration; the counter shows 1 for an accepted text and 0 for a
    // refused one.
    bool ok = false;
    for (auto _ : state) {
        Talhao t;
        ok = lerTalhaoGuardado(texto, &t);
        benchmark::DoNotOptimize(t.exteriores.size());
    }
    state.counters["ok"] = ok;
    state.counters["textoKB"] = double(texto.size()) / 1024;
    state.counters["picoMB"] = double(picoDeMemoriaMb());
}

// A 348 KB text whose zlib stream really holds 256 MiB (of blanks): refused; the peak memory shows what
// the refusal cost.
void BM_LerTextoDe256MiBEmBranco(benchmark::State& state)
{
    // The 256 MiB of blanks are a temporary freed at the end of this statement, before lerTexto
    // resets the peak, so they do not pass for the reader's own use. DEFLATE shrinks them about a
    // thousandfold, and base64 adds a third.
    const QString texto = QString::fromLatin1(qCompress(QByteArray(256 * 1024 * 1024, ' '), 9).toBase64());
    lerTexto(state, texto);
}

void BM_LerTexto300MilLinhasVazias(benchmark::State& state)
{
    // The array starts with one empty object and the loop adds 300,000, so it holds 300,001 in
    // about 900 KB of JSON.
    QByteArray json = "{\"l\":[{}";
    for (int i = 0; i < 300000; ++i)
        json += ",{}";
    lerTexto(state, textoGuardado(json + "]}"));
}

void BM_LerTextoHonesto(benchmark::State& state)
{
    lerTexto(state, textoHonesto(int(state.range(0))));
}

// ---- the splice ----

QString masterDataGrande()
{
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><SetupFile><Setup>");
    for (int c = 0; c < 50; ++c)
        s += QStringLiteral("<Client Archived=\"false\" StringGuid=\"%1\" Name=\"Cliente %2\" />").arg(QString::fromLatin1(guid(c))).arg(c);
    for (int f = 0; f < 500; ++f)
        s += QStringLiteral("<Farm LastModifiedDate=\"2026-01-01T00:00:00.000Z\" Archived=\"false\" StringGuid=\"%1\" Name=\"F%2\" Client=\"%3\" />")
                 .arg(QString::fromLatin1(guid(1000 + f))).arg(f).arg(QString::fromLatin1(guid(f % 50)));
    QString trilhas, limites;
    // Padding that brings the file to size: 2,400 blanks in each boundary and 600 in each of the
    // two lines make 3,600 per field, or 18 MB over 5,000 fields.
    const QString enchimento(2400, QLatin1Char(' '));
    for (int t = 0; t < 5000; ++t) {
        const QString id = QString::fromLatin1(guid(10000 + t));
        s += QStringLiteral("<Field LastModifiedDate=\"2026-01-01T00:00:00.000Z\" Archived=\"false\" StringGuid=\"%1\" Name=\"T%2\"><Farm>%3</Farm></Field>")
                 .arg(id).arg(t).arg(QString::fromLatin1(guid(1000 + t % 500)));
        for (int k = 0; k < 2; ++k)
            trilhas += QStringLiteral("<ABLine Archived=\"false\" StringGuid=\"%1\" Name=\"AB\" TaggedEntity=\"%2\"><APoint Latitude=\"-23.5\" "
                                      "Longitude=\"-51\" /><BPoint Latitude=\"-23.4\" Longitude=\"-51\" /><Nota>%3</Nota></ABLine>")
                           .arg(QString::fromLatin1(guid(40000 + 2 * t + k)), id, enchimento.left(600));
        // %1 appears twice, so one argument gives both the boundary's id and the name of its file.
        limites += QStringLiteral("<OperationalBoundary Archived=\"false\" StringGuid=\"%1\" TaggedEntity=\"%2\" Name=\"L\"><Geometry>"
                                  "<FilenameWithExtension>Boundary%1.gjson</FilenameWithExtension></Geometry><Nota>%3</Nota></OperationalBoundary>")
                       .arg(QString::fromLatin1(guid(20000 + t)), id, enchimento);
    }
    return s + QStringLiteral("<Guidance><Tracks>") + trilhas + QStringLiteral("</Tracks></Guidance>") + limites
           + QStringLiteral("</Setup></SetupFile>");
}

std::vector<Talhao> plotsParaEmendar()
{
    std::vector<Talhao> r;
    for (int t = 0; t < 500; ++t) {
        Talhao x;
        x.cliente = QStringLiteral("Cliente %1").arg(t % 50);
        x.clienteId = QString::fromLatin1(guid(t % 50));
        x.fazenda = QStringLiteral("F%1").arg(t % 500);
        x.fazendaId = QString::fromLatin1(guid(1000 + t % 500));
        x.id = QString::fromLatin1(guid(10000 + t * 10));
        x.nome = QStringLiteral("T%1").arg(t * 10);
        x.limiteIds = {QString::fromLatin1(guid(20000 + t * 10))};
        const double lon = -52 + (t % 30) * 0.03, lat = -24 + (t / 30) * 0.03;
        x.exteriores = {{{lon, lat}, {lon + 0.01, lat}, {lon + 0.01, lat + 0.01}, {lon, lat + 0.01}}};
        for (int k = 0; k < 2; ++k)
            x.linhas.push_back(Linha{QStringLiteral("AB"), QString::fromLatin1(guid(40000 + 20 * t + k)), true,
                                     {{{lon, lat}, {lon + 0.01, lat + 0.005}}}});
        r.push_back(std::move(x));
    }
    return r;
}

void BM_EmendarMasterData20MB(benchmark::State& state)
{
    // Both inputs are built before the timed loop and are const, so each iteration splices into
    // the same unchanged file.
    static const QByteArray existente = masterDataGrande().toUtf8();
    static const std::vector<Talhao> plots = plotsParaEmendar();
    for (auto _ : state) {
        const Arquivos r = escreverGen4(plots, existente);
        benchmark::DoNotOptimize(r.size());
    }
    state.counters["existenteMB"] = double(existente.size()) / (1024 * 1024);
}

} // namespace

// Benchmarks run in the order they are registered. The storage-text ones come before those that
// call exportacao, so their memory peaks do not include the large export that then stays in
// memory.
BENCHMARK(BM_LerMasterDataAoLadoDoXmllint)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LerTextoDe256MiBEmBranco)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LerTexto300MilLinhasVazias)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LerTextoHonesto)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LerGen4DaPasta)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DescompactarZip)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LerGen4DoZip)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportarNoDesenho)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CliquesNaJanela2000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Importar2000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GuardarTalhaoGrande)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmendarMasterData20MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// Written out instead of BENCHMARK_MAIN because the windows need a QApplication that exists before
// any benchmark runs.
int main(int argc, char** argv)
{
    // Must be set before the QApplication is built, which is when Qt picks its platform. A value
    // that is already set is kept, so the windows can still be shown on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config; // the windows read and write their settings here, not in the user's store
    // The path has to be set before the first QSettings object is created, and config must outlive
    // the benchmarks because its destructor deletes the folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
