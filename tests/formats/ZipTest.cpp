// ZIP writer and reader: byte layout, format limits, atomic writing, real readers both ways, damaged and
// hostile archives, and extraction into a folder.
#include "formats/Zip.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using OdsWriter::ZipEntries;

namespace {

// Reads little-endian, as ZIP stores its numbers. The uchar casts matter where char is signed: a
// byte such as 0xA6 would otherwise widen to a negative int and set the high bits of the result.
quint16 u16(const QByteArray& b, int p)
{
    return quint16(uchar(b[p]) | (uchar(b[p + 1]) << 8));
}

// The low half comes first: the bytes 86 A6 10 36 give 0xA686 | 0x3610 << 16 = 0x3610A686.
quint32 u32(const QByteArray& b, int p)
{
    return quint32(u16(b, p)) | (quint32(u16(b, p + 2)) << 16);
}

// Overwrites two bytes in place, so the array keeps its length and all later offsets stay valid.
// The position must lie inside the array.
void poe16(QByteArray& b, int p, quint16 v)
{
    b[p] = char(v & 0xff);
    b[p + 1] = char(v >> 8);
}

void poe32(QByteArray& b, int p, quint32 v)
{
    poe16(b, p, quint16(v & 0xffff));
    poe16(b, p + 2, quint16(v >> 16));
}

// Gives an empty array both for a missing file and for an empty one; tests that need to tell them
// apart ask QFileInfo::exists.
QByteArray ler(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. That ends only this
// helper, and the calling test goes on. The data reaches the file when the QFile is destroyed.
void gravar(const QString& path, const QByteArray& b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

// Raw DEFLATE from Qt's zlib.
QByteArray deflate(const QByteArray& dados)
{
    // qCompress puts a 4-byte length and the 2-byte zlib header before the stream and a 4-byte
    // Adler-32 after it. Skipping 6 bytes and dropping 10 in all leaves the bare DEFLATE data that
    // a ZIP entry holds.
    const QByteArray z = qCompress(dados, 9);
    return z.mid(6, z.size() - 10);
}

// An archive made field by field, for entries the writer never makes.
struct Bruta {
    QString nome;
    // 0 is stored and 8 is DEFLATE; the tests also set 12 and 14 to get a method the reader
    // refuses.
    quint16 metodo = 0;
    QByteArray dados;   // as stored in the archive
    // Kept apart from the data so that a test can declare a false size; montar writes it unchecked
    // into both headers.
    quint32 descomprimido = 0;
    quint32 crc = 0;
    // Bit 0 marks an encrypted entry. Setting it alone is enough for the refusal tests, and the
    // data stays plain.
    quint16 flags = 0;
};

// Local headers and data go straight into z while the central directory grows beside it, to be
// appended at the end. With repetirCentral above 1, each entry gets that many central headers
// pointing at the same local header, so a small archive can claim a large total.
QByteArray montar(const std::vector<Bruta>& entradas, int repetirCentral = 1)
{
    QByteArray z, central;
    auto h16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto h32 = [&](QByteArray& b, quint32 v) { h16(b, quint16(v & 0xffff)); h16(b, quint16(v >> 16)); };
    int n = 0;
    for (const Bruta& e : entradas) {
        const QByteArray nome = e.nome.toUtf8();
        // Taken before the signature is appended, because the central header must point at the
        // first byte of the local one.
        const quint32 offset = quint32(z.size());
        z.append("PK\x03\x04", 4);
        // Version needed, flags, method, time and date. The date 0x21 is 1 * 32 + 1, that is 1
        // January 1980, the earliest the format can express.
        h16(z, 20), h16(z, e.flags), h16(z, e.metodo), h16(z, 0), h16(z, 0x21);
        h32(z, e.crc), h32(z, quint32(e.dados.size())), h32(z, e.descomprimido);
        h16(z, quint16(nome.size())), h16(z, 0);
        z.append(nome).append(e.dados);
        // n counts central headers, not entries, because the end record must state how many
        // headers a reader will find.
        for (int r = 0; r < repetirCentral; ++r, ++n) {
            central.append("PK\x01\x02", 4);
            h16(central, 20), h16(central, 20), h16(central, e.flags), h16(central, e.metodo);
            h16(central, 0), h16(central, 0x21);
            h32(central, e.crc), h32(central, quint32(e.dados.size())), h32(central, e.descomprimido);
            // Name length, then zero for the extra length, comment length, disk number and
            // internal attributes. The external attributes and the local offset follow as 32-bit
            // values.
            h16(central, quint16(nome.size())), h16(central, 0), h16(central, 0), h16(central, 0), h16(central, 0);
            h32(central, 0), h32(central, offset);
            central.append(nome);
        }
    }
    // Has to be read before the directory is appended, since it is the directory's own offset.
    const quint32 inicio = quint32(z.size());
    z.append(central);
    z.append("PK\x05\x06", 4);
    // Both disk numbers are zero, then the header count is given twice: for this disk and in
    // total. The final zero of the record is the length of the archive comment.
    h16(z, 0), h16(z, 0), h16(z, quint16(n)), h16(z, quint16(n));
    h32(z, quint32(central.size())), h32(z, inicio), h16(z, 0);
    return z;
}

// The size and CRC are those of the plain data, as the format asks, while only dados holds the
// compressed stream.
Bruta deflateBruta(const QString& nome, const QByteArray& dados)
{
    return {nome, 8, deflate(dados), quint32(dados.size()), OdsWriter::crc32(dados.constData(), dados.size()), 0};
}

Bruta guardadaBruta(const QString& nome, const QByteArray& dados)
{
    return {nome, 0, dados, quint32(dados.size()), OdsWriter::crc32(dados.constData(), dados.size()), 0};
}

// The second is odd on purpose: DOS time counts in steps of two seconds, so 31 must be stored as
// 15.
const QDateTime kQuando(QDate(2024, 5, 17), QTime(13, 45, 31));

using TestSupport::comArquivosCurtos;

} // namespace

// Header fields of the writer, entry by entry, and the end record.
TEST(ZipWriter, LayoutDosCabecalhos)
{
    const ZipEntries entradas = {{"b.txt", "hello"}, {"vazia", QByteArray()}, {"Prescrição.shp", "xyz"}};
    const QByteArray z = OdsWriter::buildZip(entradas, kQuando);
    // DOS packing: hour in the top 5 bits, minute in 6, half-seconds in 5; then years since 1980
    // in 7, month in 4, day in 5. Here that gives 28079 and 22705.
    const quint16 hora = 13 * 2048 + 45 * 32 + 15, data = (2024 - 1980) * 512 + 5 * 32 + 17;

    struct Esperado {
        QByteArray nome;
        QByteArray dados;
        quint32 crc;
        quint16 flags;
    };
    // Bit 11 (0x0800) declares a UTF-8 name. It is expected only for the name with non-ASCII
    // letters; the plain ones keep flags 0.
    const Esperado esperados[] = {{"b.txt", "hello", 0x3610a686u, 0},
                                  {"vazia", "", 0, 0},
                                  {QString("Prescrição.shp").toUtf8(), "xyz", 0xeb8eba67u, 0x0800}};
    // Walks the archive by the sizes expected, so one wrong length shifts every later check. The
    // first entry takes 30 + 5 + 5 = 40 bytes and the second 30 + 5 + 0, so the offsets are 0, 40
    // and 75.
    int p = 0;
    std::vector<int> offsets;
    for (const Esperado& e : esperados) {
        SCOPED_TRACE(e.nome.constData());
        offsets.push_back(p);
        EXPECT_EQ(z.mid(p, 4), QByteArray("PK\x03\x04", 4));
        EXPECT_EQ(u16(z, p + 4), 20);
        EXPECT_EQ(u16(z, p + 6), e.flags);
        EXPECT_EQ(u16(z, p + 8), 0);
        EXPECT_EQ(u16(z, p + 10), hora);
        EXPECT_EQ(u16(z, p + 12), data);
        EXPECT_EQ(u32(z, p + 14), e.crc);
        EXPECT_EQ(u32(z, p + 18), quint32(e.dados.size()));
        EXPECT_EQ(u32(z, p + 22), quint32(e.dados.size()));
        EXPECT_EQ(u16(z, p + 26), e.nome.size());
        EXPECT_EQ(u16(z, p + 28), 0);
        EXPECT_EQ(z.mid(p + 30, e.nome.size()), e.nome);
        EXPECT_EQ(z.mid(p + 30 + e.nome.size(), e.dados.size()), e.dados);
        p += 30 + e.nome.size() + e.dados.size();
    }
    const int inicioCentral = p;
    for (size_t i = 0; i < 3; ++i) {
        const Esperado& e = esperados[i];
        EXPECT_EQ(z.mid(p, 4), QByteArray("PK\x01\x02", 4));
        EXPECT_EQ(u16(z, p + 4), 20);
        EXPECT_EQ(u16(z, p + 6), 20);
        EXPECT_EQ(u16(z, p + 8), e.flags);
        EXPECT_EQ(u16(z, p + 12), hora);
        EXPECT_EQ(u32(z, p + 16), e.crc);
        // The offset recorded in the first pass must lead back to this entry's local header.
        EXPECT_EQ(u32(z, p + 42), quint32(offsets[i]));
        EXPECT_EQ(z.mid(p + 46, e.nome.size()), e.nome);
        // Extra length, comment length, disk number and internal attributes.
        for (int campo : {30, 32, 34, 36})
            EXPECT_EQ(u16(z, p + campo), 0);
        EXPECT_EQ(u32(z, p + 38), 0u);
        p += 46 + e.nome.size();
    }
    EXPECT_EQ(z.mid(p, 4), QByteArray("PK\x05\x06", 4));
    EXPECT_EQ(u16(z, p + 8), 3);
    EXPECT_EQ(u16(z, p + 10), 3);
    // Directory size first, then its offset. At this point p stands on the end record, so the
    // difference covers exactly the three central headers.
    EXPECT_EQ(u32(z, p + 12), quint32(p - inicioCentral));
    EXPECT_EQ(u32(z, p + 16), quint32(inicioCentral));
    // The end record is 22 bytes when there is no comment, and nothing may follow it.
    EXPECT_EQ(z.size(), p + 22);

    // An empty list still gives a valid archive: only the end record, with all its counts and
    // offsets zero.
    const QByteArray vazio = OdsWriter::buildZip({}, kQuando);
    EXPECT_EQ(vazio, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
}

// Known CRC-32 values, every length around the eight-byte steps, and continuation across pieces.
TEST(ZipWriter, Crc32)
{
    struct Caso {
        QByteArray dados;
        quint32 crc;
    };
    const Caso casos[] = {{"", 0}, {"a", 0xe8b7be43u}, {"123456789", 0xcbf43926u},
                          {"The quick brown fox jumps over the lazy dog", 0x414fa339u}};
    for (const Caso& c : casos)
        EXPECT_EQ(OdsWriter::crc32(c.dados.constData(), c.dados.size()), c.crc) << c.dados.constData();

    QByteArray dados(100, '\0');
    // 37 is odd, so the 100 bytes are all different modulo 256 and a swapped or skipped byte
    // changes the sum.
    for (int i = 0; i < dados.size(); ++i)
        dados[i] = char(i * 37 + 11);
    const quint32 inteiro = OdsWriter::crc32(dados.constData(), dados.size());
    // Cuts at 0 and at 100 are included, so an empty piece on either side must leave the running
    // value unchanged.
    for (int corte = 0; corte <= dados.size(); ++corte) {
        const quint32 parte = OdsWriter::crc32(dados.constData(), corte);
        EXPECT_EQ(OdsWriter::crc32(dados.constData() + corte, dados.size() - corte, parte), inteiro) << corte;
        // Bit by bit, the definition.
        quint32 ref = 0xffffffffu;
        for (int i = 0; i < corte; ++i) {
            ref ^= uchar(dados[i]);
            for (int k = 0; k < 8; ++k)
                ref = (ref & 1) ? (ref >> 1) ^ 0xedb88320u : ref >> 1;
        }
        // The register is inverted at the end. For no bytes ~0xffffffff is 0, which is also the
        // value a continued sum starts from.
        EXPECT_EQ(parte, ~ref) << corte;
    }
}

TEST(ZipWriter, OrdemDataEReproducibilidade)
{
    // Only the exact name "mimetype" moves to the front, and both copies move in their own order.
    // "MimeType" and "/mimetype" stay where they were among the rest, and the duplicate "a" is
    // kept.
    const ZipEntries entradas = {{"a", "1"}, {"mimetype", "2"}, {"MimeType", "3"}, {"/mimetype", "4"},
                                 {"mimetype", "5"}, {"a", "6"}};
    EXPECT_EQ(OdsWriter::zipEntryNames(OdsWriter::buildZip(entradas, kQuando)),
              QStringList({"mimetype", "mimetype", "a", "MimeType", "/mimetype", "a"}));
    const ZipEntries lidas = OdsWriter::readZip(OdsWriter::buildZip(entradas, kQuando));
    ASSERT_EQ(lidas.size(), 6u);
    // The contents show that the duplicates were not swapped or merged: "2" was given before "5".
    EXPECT_EQ(lidas[0].second, "2");
    EXPECT_EQ(lidas[1].second, "5");

    // The bytes depend only on the entries and the date passed in, not on the clock.
    EXPECT_EQ(OdsWriter::buildZip(entradas, kQuando), OdsWriter::buildZip(entradas, kQuando));

    struct Caso {
        QDateTime quando;
        quint16 hora, data;
    };
    // Dates outside the DOS range are clamped. Anything before 1980 becomes 1 January 1980 at
    // midnight (0 and 32 + 1 = 33); 2150 becomes the last moment that fits, year 1980 + 127 =
    // 2107, 31 December, 23:59:58. Second 59 is halved to 29.
    const Caso casos[] = {
        {QDateTime(QDate(1975, 6, 1), QTime(10, 0, 0)), 0, 33},
        {QDateTime(QDate(1980, 1, 1), QTime(0, 0, 1)), 0, 33},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), 23 * 2048 + 59 * 32 + 29, 46 * 512 + 12 * 32 + 31},
        {QDateTime(QDate(2150, 1, 1), QTime(1, 0, 0)), 23 * 2048 + 59 * 32 + 29, 127 * 512 + 12 * 32 + 31},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.quando.toString(Qt::ISODate).toStdString());
        const QByteArray z = OdsWriter::buildZip({{"x", "y"}}, c.quando);
        // The first local header starts at byte 0, so its time and date are at 10 and 12.
        EXPECT_EQ(u16(z, 10), c.hora);
        EXPECT_EQ(u16(z, 12), c.data);
    }
}

// python's zipfile and unzip -t accept the archive and show the UTF-8 names as written.
TEST(ZipWriter, LeitoresReaisAceitam)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("saida.zip");
    ZipEntries entradas = {{"mimetype", "application/x-teste"}, {"pasta/Prescrição.shp", QByteArray(5000, 'p')},
                           {"vazia.txt", QByteArray()}, {"TALHÕES - RÓTULOS.dbf", "çãé"}};
    // Larger than 65,535 bytes, so its size needs more than the low half of the 32-bit size
    // fields.
    QByteArray binario(70000, '\0');
    for (int i = 0; i < binario.size(); ++i)
        binario[i] = char((i * 7919) % 251);
    entradas.push_back({"dados.bin", binario});
    QString err;
    ASSERT_TRUE(OdsWriter::writeZip(path, entradas, &err)) << qPrintable(err);

    const auto s = TestSupport::rodarOraculo("zip_oracle.py", {"check", path});
    ASSERT_EQ(s.codigo, 0) << qPrintable(s.err);
    const QJsonArray lista = QJsonDocument::fromJson(s.out.toUtf8()).array();
    ASSERT_EQ(lista.size(), int(entradas.size()));
    for (int i = 0; i < lista.size(); ++i) {
        const QJsonObject o = lista[i].toObject();
        // The index can be shared because "mimetype" is already first in the input, so the writer
        // has nothing to reorder.
        EXPECT_EQ(o["name"].toString(), entradas[size_t(i)].first);
        EXPECT_EQ(o["size"].toInt(), entradas[size_t(i)].second.size());
        EXPECT_EQ(o["method"].toInt(), 0);
    }
    // unzip is a second opinion: its absence must not fail the test.
    if (TestSupport::existePrograma("unzip")) {
        const auto u = TestSupport::rodar("unzip", {"-t", path});
        EXPECT_EQ(u.codigo, 0) << qPrintable(u.out + u.err);
    }
}

// Every failure leaves the earlier file as it was and says why.
TEST(ZipWriter, FalhasDeGravacao)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("antigo.zip");
    const QByteArray antigo = "conteúdo anterior";
    // The earlier content is not a ZIP at all, so any write that touches the file shows in the
    // comparisons below.
    gravar(path, antigo);
    QString err;

    EXPECT_FALSE(OdsWriter::writeZip(dir.filePath("nao/existe/x.zip"), {{"a", "b"}}, &err));
    EXPECT_TRUE(err.startsWith("Não foi possível criar o arquivo: ")) << qPrintable(err);
    // Something must follow the fixed prefix, so the user also gets the cause.
    EXPECT_GT(err.size(), QString("Não foi possível criar o arquivo: ").size());
    // The error pointer is optional, also on the failing path.
    EXPECT_FALSE(OdsWriter::writeZip(dir.filePath("nao/existe/x.zip"), {{"a", "b"}}, nullptr));

    // Opening /dev/full works but writing reports a full disk, so this reaches the write failure
    // and not the open failure tested above.
    if (QFileInfo::exists("/dev/full")) {
        err.clear();
        EXPECT_FALSE(OdsWriter::writeZip("/dev/full", {{"a", QByteArray(100000, 'x')}}, &err));
        EXPECT_EQ(err, "Falha ao gravar o conteúdo do arquivo.");
        // A save that renames a temporary file over its target would turn the device into a
        // regular file.
        EXPECT_TRUE(QFileInfo("/dev/full").exists() && !QFileInfo("/dev/full").isFile());
    }

    // A short write to a regular file: the file-size limit cuts the write half-way.
    {
        err.clear();
        bool ok = false;
        // The assertion is on the helper's own result; the writer's result comes out through ok.
        ASSERT_TRUE(comArquivosCurtos(
            [&] { ok = OdsWriter::writeZip(path, {{"grande.bin", QByteArray(100000, 'g')}}, &err); }));
        EXPECT_FALSE(ok);
        EXPECT_EQ(err, "Falha ao gravar o conteúdo do arquivo.");
        EXPECT_EQ(ler(path), antigo);
        // The listing shows that no temporary file is left beside the old one.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"antigo.zip"});
    }

    // What the format cannot hold without ZIP64 is refused before anything is written.
    ZipEntries muitas(65536, {QString("e"), QByteArray()});
    err.clear();
    // The end record counts entries in 16 bits, so 65,536 is the first number that does not fit.
    EXPECT_FALSE(OdsWriter::writeZip(path, muitas, &err));
    EXPECT_TRUE(err.contains("65.535")) << qPrintable(err);
    EXPECT_EQ(ler(path), antigo);
    // With one entry fewer the count is 65,535, which must still be accepted and read back in
    // full.
    muitas.pop_back();
    EXPECT_TRUE(OdsWriter::writeZip(dir.filePath("limite.zip"), muitas, &err)) << qPrintable(err);
    EXPECT_EQ(OdsWriter::zipEntryNames(ler(dir.filePath("limite.zip"))).size(), 65535);

    err.clear();
    // The name length is also a 16-bit field, and 70,000 ASCII letters need as many bytes in
    // UTF-8.
    EXPECT_FALSE(OdsWriter::writeZip(path, {{QString(70000, 'n'), "x"}}, &err));
    EXPECT_FALSE(err.isEmpty());

    // 4 GiB of untouched anonymous memory: never read, since the size alone is refused.
    const size_t quatroGiB = size_t(1) << 32;
    void* mem = mmap(nullptr, quatroGiB, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mem != MAP_FAILED) {
        // fromRawData neither copies nor owns the bytes, so the mapping has to outlive every use
        // of these arrays; munmap comes only after the last call.
        const QByteArray enorme = QByteArray::fromRawData(static_cast<const char*>(mem), qsizetype(quatroGiB));
        err.clear();
        EXPECT_FALSE(OdsWriter::writeZip(path, {{"enorme.bin", enorme}}, &err));
        EXPECT_TRUE(err.contains("4 GiB")) << qPrintable(err);
        // Each half is 2 GiB + 1 byte and fits by itself, but two of them come to 4 GiB + 2. The
        // limit must therefore hold for the archive as a whole and not just for single entries.
        const QByteArray metade =
            QByteArray::fromRawData(static_cast<const char*>(mem), qsizetype(quatroGiB / 2 + 1));
        err.clear();
        EXPECT_FALSE(OdsWriter::writeZip(path, {{"a.bin", metade}, {"b.bin", metade}}, &err));
        EXPECT_TRUE(err.contains("4 GiB")) << qPrintable(err);
        munmap(mem, quatroGiB);
        EXPECT_EQ(ler(path), antigo);
    }
}

TEST(ZipReader, IdaEVoltaENomes)
{
    ZipEntries entradas = {{"pasta/", QByteArray()}, {"pasta/a.txt", "alfa"}, {"Ção.bin", QByteArray(3000, 'c')},
                           {"vazia", QByteArray()}};
    const QByteArray z = OdsWriter::buildZip(entradas, kQuando);
    // Filled beforehand to show that a successful read leaves the caller's string alone.
    QString err = "intocada";
    // The folder entry "pasta/" must come back too, as an entry with no data.
    EXPECT_EQ(OdsWriter::readZip(z, &err), entradas);
    EXPECT_EQ(err, "intocada");
    EXPECT_EQ(OdsWriter::zipEntryNames(z), QStringList({"pasta/", "pasta/a.txt", "Ção.bin", "vazia"}));
}

// Archives made by python's zipfile (stored, deflated, data descriptors, a longest comment) and by zip.
TEST(ZipReader, LeArquivosDeOutrosEscritores)
{
    QTemporaryDir dir;
    for (const char* modo : {"stored", "deflated", "descriptor", "comment"}) {
        SCOPED_TRACE(modo);
        const QString path = dir.filePath(QString(modo) + ".zip");
        ASSERT_EQ(TestSupport::rodarOraculo("zip_oracle.py", {"make", path, modo}).codigo, 0);
        const QString saida = dir.filePath(modo);
        QDir().mkpath(saida);
        // The script unpacks the same archive into files named by entry index, which gives
        // reference contents independent of the reader tested here.
        ASSERT_EQ(TestSupport::rodarOraculo("zip_oracle.py", {"dump", path, saida}).codigo, 0);
        QString err;
        const ZipEntries lidas = OdsWriter::readZip(ler(path), &err);
        ASSERT_EQ(lidas.size(), 4u) << qPrintable(err);
        EXPECT_EQ(lidas[3].first, "Prescrição.shp");
        for (size_t i = 0; i < lidas.size(); ++i)
            EXPECT_EQ(lidas[i].second, ler(saida + "/" + QString::number(i))) << i;
    }

    // GTEST_SKIP returns from the test, so the part that needs the zip program has to stay after
    // the checks that do not.
    if (!TestSupport::existePrograma("zip"))
        GTEST_SKIP() << "zip ausente";
    QDir().mkpath(dir.filePath("origem"));
    QByteArray texto;
    for (int i = 0; i < 20000; ++i)
        texto += "linha " + QByteArray::number(i) + " do talhão\n";
    gravar(dir.filePath("origem/texto.txt"), texto);
    gravar(dir.filePath("origem/vazio.txt"), QByteArray());
    for (const char* nivel : {"-0", "-9"}) {
        SCOPED_TRACE(nivel);
        const QString path = dir.filePath(QString("zip") + nivel + ".zip");
        QProcess p;
        // Run inside the folder so that the archive holds bare file names, which the comparisons
        // below expect.
        p.setWorkingDirectory(dir.filePath("origem"));
        p.start("zip", {"-q", "-X", nivel, path, "texto.txt", "vazio.txt"});
        ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0);
        QString err;
        const ZipEntries lidas = OdsWriter::readZip(ler(path), &err);
        ASSERT_EQ(lidas.size(), 2u) << qPrintable(err);
        EXPECT_EQ(lidas[0], std::make_pair(QString("texto.txt"), texto));
        EXPECT_EQ(lidas[1], std::make_pair(QString("vazio.txt"), QByteArray()));
    }
}

// Damaged archives: each gives its message and no entries.
TEST(ZipReader, ArquivosDanificados)
{
    const QByteArray valido = montar({guardadaBruta("a.txt", "alfa"), deflateBruta("b.xml", QByteArray(500, 'b'))});
    // montar writes no comment, so the end record is exactly the last 22 bytes.
    const int fimCentral = valido.size() - 22;
    // The end record gives the directory's offset at +16. Skipping the first central header, 46
    // fixed bytes plus the 5 of "a.txt", reaches the one for b.xml, whose field at +42 leads to
    // its local header.
    const int centralB = int(u32(valido, fimCentral + 16)) + 46 + 5;
    const int localB = int(u32(valido, centralB + 42));

    struct Caso {
        const char* nome;
        // A function, so that each case damages its own fresh copy of the valid archive.
        std::function<QByteArray()> arquivo;
        QString mensagem;
    };
    // Central header fields changed here: flags at 8, method at 10, CRC at 16, compressed size at
    // 20. In the end record, 10 is the total count and 16 the directory offset. An entry's data
    // starts at 30 + 5, after the header and a five-letter name. The byte 0xff there opens a
    // DEFLATE block of the reserved type 3. With 65,536 bytes appended, the end record lies one
    // byte beyond the longest possible comment.
    const std::vector<Caso> casos = {
        {"curto demais", [] { return QByteArray("PK\x05\x06", 4); }, "arquivo .ods/.zip inválido (sem diretório central)"},
        {"sem registro final", [] { return QByteArray(70000, 'x'); }, "arquivo .ods/.zip inválido (sem diretório central)"},
        {"registro final longe demais",
         [&] { return valido + QByteArray(65536, 'c'); }, "arquivo .ods/.zip inválido (sem diretório central)"},
        {"diretório além dos dados", [&] { QByteArray z = valido; poe32(z, fimCentral + 16, 0x7fffffff); return z; },
         "diretório central corrompido"},
        {"mais entradas que cabeçalhos", [&] { QByteArray z = valido; poe16(z, fimCentral + 10, 3); return z; },
         "diretório central corrompido"},
        {"cabeçalho local estragado", [&] { QByteArray z = valido; z[localB] = 'X'; return z; },
         "entrada do zip corrompida: b.xml"},
        {"dados além do fim", [&] { QByteArray z = valido; poe32(z, centralB + 20, 100000); return z; },
         "entrada do zip truncada: b.xml"},
        {"método 12", [&] { QByteArray z = valido; poe16(z, centralB + 10, 12); return z; },
         "método de compressão não suportado em b.xml"},
        {"criptografada", [&] { QByteArray z = valido; poe16(z, centralB + 8, 1); return z; },
         "entrada do zip criptografada (não suportada): b.xml"},
        {"CRC que não confere", [&] { QByteArray z = valido; z[centralB + 16] = char(z[centralB + 16] ^ 1); return z; },
         "CRC-32 não confere na entrada do zip: b.xml"},
        {"guardada com byte trocado", [&] { QByteArray z = valido; z[30 + 5] = 'A'; return z; },
         "CRC-32 não confere na entrada do zip: a.txt"},
        {"DEFLATE inválido", [&] { QByteArray z = valido; z[localB + 30 + 5] = char(0xff); return z; },
         "falha ao descomprimir: b.xml"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QString err;
        // Reading is all or nothing: a fault in b.xml also discards a.txt, which was read before
        // it.
        EXPECT_TRUE(OdsWriter::readZip(c.arquivo(), &err).empty());
        EXPECT_EQ(err, c.mensagem);
    }

    QString err;
    QByteArray semEntradas = valido;
    // A count of zero is an empty archive, not a damaged one. The result looks like a failure, so
    // callers must look at the message to tell them apart.
    poe16(semEntradas, fimCentral + 10, 0);
    EXPECT_TRUE(OdsWriter::readZip(semEntradas, &err).empty());
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(OdsWriter::zipEntryNames(semEntradas), QStringList());
    QByteArray cortado = valido;
    poe16(cortado, fimCentral + 10, 3);
    // Listing names is more lenient than reading: with a count of 3 it returns the two names
    // found, where readZip refuses the same damage.
    EXPECT_EQ(OdsWriter::zipEntryNames(cortado), QStringList({"a.txt", "b.xml"}));

    // A comment of 65,535 bytes still lets the end record be found.
    QByteArray comentado = valido;
    // The comment length in the record has to agree with what is appended; 65,535 is the most its
    // 16 bits can say.
    poe16(comentado, fimCentral + 20, 65535);
    comentado += QByteArray(65535, 'c');
    EXPECT_EQ(OdsWriter::readZip(comentado).size(), 2u);

    // A DEFLATE entry declared empty comes back empty whatever its data; a huge declared size is
    // only a hint.
    Bruta vazia = deflateBruta("vazia", "qualquer coisa");
    vazia.descomprimido = 0;
    // Zero is the CRC of no data, so the entry also passes the checksum.
    vazia.crc = 0;
    Bruta exagerada = deflateBruta("exagerada", "pouco");
    // Claims almost 4 GiB for five bytes. The reader must neither refuse the entry nor trust the
    // number.
    exagerada.descomprimido = 0xFFFFFFF0u;
    const ZipEntries lidas = OdsWriter::readZip(montar({vazia, exagerada}), &err);
    ASSERT_EQ(lidas.size(), 2u) << qPrintable(err);
    EXPECT_TRUE(lidas[0].second.isEmpty());
    EXPECT_EQ(lidas[1].second, "pouco");
}

// Hostile archives: an entry beyond 256 MiB, and many headers sharing one entry's data beyond 1 GiB.
TEST(ZipReader, LimitesDeMemoria)
{
    // A fixed-code block: 'a', then length 258 at distance 1 repeated (codes 11000101 and 00000).
    QByteArray bomba;
    {
        // Bits collect in acc from the low end and leave as whole bytes, which is the order
        // DEFLATE packs them in.
        quint64 acc = 0;
        int n = 0;
        auto bits = [&](quint32 v, int k) {
            acc |= quint64(v) << n;
            n += k;
            while (n >= 8) {
                bomba.append(char(acc & 0xff));
                acc >>= 8;
                n -= 8;
            }
        };
        // Huffman codes go out with their highest bit first, unlike the other fields, so they are
        // fed one bit at a time.
        auto codigo = [&](quint32 c, int len) {
            for (int i = len - 1; i >= 0; --i)
                bits((c >> i) & 1, 1);
        };
        // The last-block flag, then block type 1 in two bits: the fixed code tables.
        bits(1, 1);
        bits(1, 2);
        // In the fixed table the literals 0 to 143 have 8-bit codes starting at 0x30, so 'a'
        // (0x61) becomes 0x91.
        codigo(0x30 + 'a', 8);
        // One byte past 256 MiB. The literal gives the first byte and each round adds 258 for 13
        // bits, so about 1.7 MB of input is enough.
        const qint64 alvo = 256LL * 1024 * 1024 + 1;
        for (qint64 feito = 1; feito < alvo; feito += 258) {
            codigo(0xC5, 8);
            codigo(0, 5);
        }
        // The end-of-block code is seven zero bits. Seven more push out the last partial byte,
        // which would otherwise stay in acc.
        codigo(0, 7);
        bits(0, 7);
    }
    // The CRC is wrong as well, but the message expected is the decoding one: the limit must stop
    // the entry before any checksum is compared.
    Bruta b{"bomba.bin", 8, bomba, 0x7fffffff, 0, 0};
    QString err;
    EXPECT_TRUE(OdsWriter::readZip(montar({b}), &err).empty());
    EXPECT_EQ(err, "falha ao descomprimir: bomba.bin");

    // The archive holds these 64 MiB once, while 17 headers claim them 17 times: 1,088 MiB, over
    // the 1 GiB total.
    const QByteArray bloco(64 * 1024 * 1024, 'm');
    const QByteArray z = montar({guardadaBruta("m.bin", bloco)}, 17);
    err.clear();
    // Listing the names decodes nothing, so the limit does not apply to it.
    EXPECT_EQ(OdsWriter::zipEntryNames(z).size(), 17);
    EXPECT_TRUE(OdsWriter::readZip(z, &err).empty());
    EXPECT_EQ(err, "falha ao descomprimir: m.bin");
    // 16 * 64 MiB is exactly 1 GiB, which is still allowed.
    EXPECT_EQ(OdsWriter::readZip(montar({guardadaBruta("m.bin", bloco)}, 16), &err).size(), 16u);
}

// Declared sizes are only hints: many entries that each claim almost 4 GiB reserve no more than their
// small data can decode to, here under an address-space limit far below what the claims add up to.
TEST(ZipReader, ReservaLimitadaPelosDadosComprimidos)
{
    std::vector<Bruta> entradas;
    for (int i = 0; i < 40; ++i) {
        Bruta b = deflateBruta(QString("e%1.txt").arg(i), QByteArray(1000, char('a' + i % 26)));
        b.descomprimido = 0xFFFFFFF0u;
        entradas.push_back(b);
    }
    const QByteArray z = montar(entradas);
    // The first field of statm is the process's total size in pages. It is read after the archive
    // is built, so the margin below is left for readZip alone.
    long paginas = 0;
    {
        QFile statm("/proc/self/statm");
        ASSERT_TRUE(statm.open(QIODevice::ReadOnly));
        paginas = statm.readAll().split(' ').value(0).toLong();
    }
    // The limit is set in a child process because it would otherwise stay in force for the tests
    // that follow.
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        rlimit limite{};
        // Present size plus 512 MiB, whereas the 40 claims add up to nearly 160 GiB.
        limite.rlim_cur = limite.rlim_max = rlim_t(paginas) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(512) << 20);
        setrlimit(RLIMIT_AS, &limite);
        const ZipEntries lidas = OdsWriter::readZip(z);
        // _exit ends the child without running the rest of the test program, so the verdict
        // travels as the exit code. Entry 39 holds 'a' + 39 % 26 = 'a' + 13 = 'n'.
        _exit(lidas.size() == 40 && lidas[39].second == QByteArray(1000, 'n') ? 0 : 1);
    }
    int estado = 0;
    ASSERT_EQ(waitpid(filho, &estado, 0), filho);
    // A child killed by a signal, as after a failed allocation, has not exited normally and counts
    // as a failure too.
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
}

TEST(ZipExtract, ArquivosNaPasta)
{
    QTemporaryDir raiz;
    // Two levels deep, so that "../../fora.txt" would land in raiz if the path were followed; the
    // listings at the end look for it there.
    const QString dir = raiz.filePath("alvo/dentro");
    QDir().mkpath(dir);
    const QByteArray texto = QByteArray("conteúdo comprimido ").repeated(2000);
    // Only the last part of each name is used, with both '/' and '\' as separators. Names that end
    // in '/', or whose last part is "." or "..", yield no file. The two x.txt entries come from
    // different folders and so meet on one path.
    const QByteArray z = montar({
        guardadaBruta("a/x.txt", "primeiro"),
        deflateBruta("b/x.txt", texto),
        guardadaBruta("pasta/", ""),
        guardadaBruta("../../fora.txt", "1"),
        guardadaBruta("/etc/absoluto.txt", "2"),
        guardadaBruta("..\\..\\janelas.txt", "3"),
        guardadaBruta("..", "4"),
        guardadaBruta("sub/..", "5"),
        guardadaBruta("sub/.", "6"),
        guardadaBruta("pulada.csv", "7"),
    });
    QStringList escritos;
    QString err;
    const auto filtro = [](const QString& nome) { return !nome.endsWith(".csv"); };
    ASSERT_TRUE(OdsWriter::extractZipToDir(z, dir, filtro, &escritos, &err)) << qPrintable(err);
    // The list records each write, so x.txt appears twice, and the later entry's content is the
    // one that stays.
    EXPECT_EQ(escritos, QStringList({dir + "/x.txt", dir + "/x.txt", dir + "/fora.txt", dir + "/absoluto.txt",
                                     dir + "/janelas.txt"}));
    EXPECT_EQ(ler(dir + "/x.txt"), texto);
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"absoluto.txt", "fora.txt", "janelas.txt", "x.txt"}));
    EXPECT_EQ(QDir(raiz.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"alvo"}));
    EXPECT_EQ(QDir(raiz.filePath("alvo")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"dentro"}));

    // Without a filter every entry is taken.
    QTemporaryDir outro;
    // The list of written files is optional as well.
    ASSERT_TRUE(OdsWriter::extractZipToDir(z, outro.path(), {}, nullptr, &err));
    EXPECT_EQ(ler(outro.filePath("pulada.csv")), "7");
}

TEST(ZipExtract, Falhas)
{
    QTemporaryDir raiz;
    const QString dir = raiz.path();
    QString err;
    QStringList escritos;

    const QString inexistente = raiz.filePath("nao-existe");
    EXPECT_FALSE(OdsWriter::extractZipToDir(montar({guardadaBruta("d/a.txt", "a")}), inexistente, {}, &escritos, &err));
    // The message gives the flattened path, without the "d/" of the entry name.
    EXPECT_EQ(err, "não foi possível gravar " + inexistente + "/a.txt");
    // Extraction does not create a missing target folder.
    EXPECT_FALSE(QFileInfo::exists(inexistente));

    // No folder at all, or a plain file in its place: nothing lands anywhere else (an empty folder
    // name would otherwise mean the root).
    const QString unico = QString("vindra-extracao-%1.txt").arg(QCoreApplication::applicationPid());
    const QString arquivoComum = raiz.filePath("comum");
    gravar(arquivoComum, "x");
    for (const QString& alvo : {QString(), arquivoComum}) {
        SCOPED_TRACE(qPrintable(alvo));
        err.clear();
        EXPECT_FALSE(OdsWriter::extractZipToDir(montar({guardadaBruta("d/" + unico, "a")}), alvo, {}, nullptr, &err));
        EXPECT_EQ(err, "não foi possível gravar " + alvo + "/" + unico);
        EXPECT_FALSE(QFileInfo::exists("/" + unico));
        // Cleans up in case the check above failed, so that the next round does not find a
        // leftover.
        QFile::remove("/" + unico);
    }
    EXPECT_EQ(ler(arquivoComum), "x");

    EXPECT_FALSE(OdsWriter::extractZipToDir(QByteArray(10, 'x'), dir, {}, nullptr, &err));
    EXPECT_EQ(err, "arquivo .zip inválido (sem diretório central)");

    QByteArray semEntradas = montar({});
    // An archive with no entries is extracted successfully and writes nothing.
    EXPECT_TRUE(OdsWriter::extractZipToDir(semEntradas, dir, {}, nullptr, &err));

    // The first file stays; the one that fails leaves nothing, not even an earlier file's loss.
    gravar(dir + "/b.bin", "anterior");
    Bruta estranha = guardadaBruta("b.bin", "novo");
    estranha.metodo = 14;
    // The list must hold only what the next call writes.
    escritos.clear();
    EXPECT_FALSE(OdsWriter::extractZipToDir(montar({guardadaBruta("a.txt", "a"), estranha}), dir, {}, &escritos, &err));
    EXPECT_EQ(err, "método de compressão não suportado em b.bin");
    // Extraction is not undone on failure: files finished before the bad entry stay, and the list
    // tells the caller which they are.
    EXPECT_EQ(escritos, QStringList({dir + "/a.txt"}));
    EXPECT_EQ(ler(dir + "/b.bin"), "anterior");

    Bruta errada = deflateBruta("c.txt", QByteArray(10000, 'c'));
    // The stream itself is intact, so the fault shows only when all the data has been decoded. The
    // file must still not appear under its final name.
    errada.crc ^= 0x10;
    EXPECT_FALSE(OdsWriter::extractZipToDir(montar({errada}), dir, {}, nullptr, &err));
    EXPECT_EQ(err, "CRC-32 não confere na entrada do zip: c.txt");
    EXPECT_FALSE(QFileInfo::exists(dir + "/c.txt"));

    Bruta quebrada = deflateBruta("d.txt", QByteArray(10000, 'd'));
    // Half the stream is cut off before montar runs, so the headers agree with the shortened data
    // and only decoding can notice.
    quebrada.dados.chop(quebrada.dados.size() / 2);
    EXPECT_FALSE(OdsWriter::extractZipToDir(montar({quebrada}), dir, {}, nullptr, &err));
    EXPECT_EQ(err, "falha ao descomprimir: d.txt");
    EXPECT_FALSE(QFileInfo::exists(dir + "/d.txt"));

    Bruta cifrada = guardadaBruta("e.txt", "e");
    cifrada.flags = 1;
    EXPECT_FALSE(OdsWriter::extractZipToDir(montar({cifrada}), dir, {}, nullptr, &err));
    EXPECT_EQ(err, "entrada do zip criptografada (não suportada): e.txt");
}

// Many central headers pointing at one stream share one budget on disk as in memory; a file the disk
// refuses is a write failure, not a decoding one.
TEST(ZipExtract, OrcamentoTotalEFalhaDeGravacao)
{
    QTemporaryDir raiz;
    const QString dir = raiz.path();
    QString err;
    QStringList escritos;
    const QByteArray z = montar({deflateBruta("zeros.bin", QByteArray(4 * 1024 * 1024, '\0'))}, 6);
    // Each file takes 4 MiB of the 10 MiB budget: two make 8, and the third would reach 12. Hence
    // exactly two files are listed.
    EXPECT_FALSE(OdsWriter::extractZipToDir(z, dir, {}, &escritos, &err, 10 * 1024 * 1024));
    EXPECT_EQ(err, "falha ao descomprimir: zeros.bin");
    EXPECT_EQ(escritos.size(), 2);
    // Six times 4 MiB is exactly 24 MiB, so a budget used to the last byte still succeeds.
    EXPECT_TRUE(OdsWriter::extractZipToDir(z, dir, {}, &escritos, &err, 24 * 1024 * 1024)) << qPrintable(err);
    // The same rule for stored entries, which need no decoding: three times 3 MiB is 9, over the
    // budget of 8.
    const QByteArray guardada = montar({guardadaBruta("g.bin", QByteArray(3 * 1024 * 1024, 'g'))}, 3);
    EXPECT_FALSE(OdsWriter::extractZipToDir(guardada, dir, {}, nullptr, &err, 8 * 1024 * 1024));
    EXPECT_EQ(err, "falha ao descomprimir: g.bin");

    QString errDeflate, errGuardada;
    bool okDeflate = false, okGuardada = false;
    // Both ways of writing an entry are tried, decoded and stored, because each has to report a
    // short write as its own kind of failure.
    ASSERT_TRUE(comArquivosCurtos([&] {
        okDeflate = OdsWriter::extractZipToDir(montar({deflateBruta("d.bin", QByteArray(100000, 'd'))}), dir, {},
                                               nullptr, &errDeflate);
        okGuardada = OdsWriter::extractZipToDir(montar({guardadaBruta("s.bin", QByteArray(100000, 's'))}), dir, {},
                                                nullptr, &errGuardada);
    }));
    EXPECT_FALSE(okDeflate);
    EXPECT_EQ(errDeflate, "não foi possível gravar " + dir + "/d.bin");
    EXPECT_FALSE(okGuardada);
    EXPECT_EQ(errGuardada, "não foi possível gravar " + dir + "/s.bin");
    // The part written before the limit must not be left behind.
    EXPECT_FALSE(QFileInfo::exists(dir + "/d.bin"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/s.bin"));
}

// In a folder that refuses the atomic save's temporary file, an existing file is written in place; a new
// one cannot be, and the message names the folder. Root ignores permissions, so there the check runs in
// a child process as the user "nobody".
TEST(ZipWriter, PastaSemPermissaoDeCriar)
{
    QTemporaryDir raiz;
    const QString pasta = raiz.filePath("trancada");
    QDir().mkpath(pasta);
    const QString path = pasta + "/existe.zip";
    gravar(path, "antigo");
    // QTemporaryDir makes a folder only its owner can enter. Others need read and execute here, or
    // the child process could not reach the folder inside.
    QFile::setPermissions(raiz.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                           | QFile::ExeOther);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    // Without write permission no file can be created in the folder, but the existing one can
    // still be opened for writing.
    QFile::setPermissions(pasta, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const QString fimEsperado = "(pasta " + QDir::toNativeSeparators(pasta) + ")";
    // Returns a bit mask instead of using EXPECT, because in the child process a failed
    // expectation would be lost; only the exit code gets back to the parent.
    auto verificar = [&]() -> int {
        QString err;
        int falhas = 0;
        if (!OdsWriter::writeZip(path, {{"a.txt", "novo"}}, &err))
            falhas |= 1;
        const auto lidas = OdsWriter::readZip(ler(path));
        if (lidas.size() != 1 || lidas[0].second != "novo")
            falhas |= 2;
        if (OdsWriter::writeZip(pasta + "/novo.zip", {{"a.txt", "novo"}}, &err) || QFileInfo::exists(pasta + "/novo.zip"))
            falhas |= 4;
        // Looks at the message of the second write, the one that must fail.
        if (!err.startsWith("Não foi possível criar o arquivo: ") || !err.endsWith(fimEsperado))
            falhas |= 8;
        return falhas;
    };
    int falhas = 0;
    if (geteuid() != 0) {
        falhas = verificar();
    } else {
        const pid_t filho = fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            // The group has to change first: once the user id is given up, the process may no
            // longer change its group.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(100);
            _exit(verificar());
        }
        int estado = 0;
        waitpid(filho, &estado, 0);
        ASSERT_TRUE(WIFEXITED(estado));
        falhas = WEXITSTATUS(estado);
    }
    // Gives the owner write permission again, without which the temporary folder could not be
    // removed.
    QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(falhas & 1, 0) << "o arquivo existente não foi regravado no lugar";
    EXPECT_EQ(falhas & 2, 0) << "o conteúdo regravado não confere";
    EXPECT_EQ(falhas & 4, 0) << "um arquivo novo foi criado na pasta sem permissão";
    EXPECT_EQ(falhas & 8, 0) << "a mensagem não nomeia a pasta";
    // 100 is 64 + 32 + 4, so a failed change of user also trips the check for 4 above; this line
    // names the real cause.
    EXPECT_NE(falhas, 100) << "não foi possível trocar de usuário";
}

// The archive written entry by entry: the bytes of writeZip (its DOS stamps apart), real readers accept
// it, and a failure leaves the earlier file as it was.
TEST(ZipWriter, EmFluxoComoOEscritorInteiro)
{
    QTemporaryDir dir;
    const ZipEntries entradas{{"a.txt", "primeira"}, {"pasta/ç.xml", QByteArray(300000, 'x')}, {"vazia", {}}};
    const QString inteiro = dir.filePath("inteiro.zip"), fluxo = dir.filePath("fluxo.zip");
    ASSERT_TRUE(OdsWriter::writeZip(inteiro, entradas));
    {
        // The order of calls is abrir, then the entries, then fechar. An entry is either given
        // whole with entrada or in pieces between comecar and terminar.
        OdsWriter::ZipEmFluxo z(fluxo);
        ASSERT_TRUE(z.abrir());
        EXPECT_TRUE(z.entrada("a.txt", "primeira"));
        EXPECT_TRUE(z.comecar("pasta/ç.xml"));
        // Three pieces of 100,000 bytes make up the 300,000 that writeZip got at once, so size and
        // CRC have to be carried across calls.
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(z.escrever(QByteArray(100000, 'x')));
        EXPECT_TRUE(z.terminar());
        EXPECT_TRUE(z.entrada("vazia", {}));
        QString err;
        ASSERT_TRUE(z.fechar(&err)) << qPrintable(err);
    }
    QByteArray a = ler(inteiro), b = ler(fluxo);
    // Equal sizes also mean that the streamed entry has no additional bytes, such as a data
    // descriptor after its data.
    ASSERT_EQ(a.size(), b.size());
    // Blank the DOS time and date of every header, which may fall on either side of a second.
    for (QByteArray* z : {&a, &b})
        for (qsizetype p = 0; (p = z->indexOf("PK", p)) >= 0; p += 2) {
            const QByteArray sig = z->mid(p, 4);
            // The time is at 10 in a local header and at 12 in a central one, with the date right
            // after it, so one 32-bit zero clears both. The end record has no stamp and is left
            // alone.
            const int campo = sig == QByteArray("PK\x03\x04", 4) ? 10 : sig == QByteArray("PK\x01\x02", 4) ? 12 : -1;
            if (campo > 0)
                poe32(*z, int(p) + campo, 0);
        }
    EXPECT_EQ(a, b);
    if (TestSupport::existePrograma("unzip")) {
        const auto u = TestSupport::rodar("unzip", {"-t", fluxo});
        EXPECT_EQ(u.codigo, 0) << qPrintable(u.out + u.err);
    }

    // A write cut half-way: the earlier file stays.
    QString err;
    bool ok = false;
    ASSERT_TRUE(comArquivosCurtos([&] {
        OdsWriter::ZipEmFluxo z(fluxo);
        const bool aberto = z.abrir(&err);
        const bool escrito = z.entrada("g.bin", QByteArray(1 << 20, 'g'));
        // fechar stands first in the condition so that it runs even when an earlier step failed;
        // && would otherwise skip it.
        ok = z.fechar(&err) && aberto && escrito;
    }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(err, "Falha ao gravar o conteúdo do arquivo.");
    // The three entries are those of the archive written above, still in place.
    EXPECT_EQ(OdsWriter::readZip(ler(fluxo)).size(), 3u);
    // No temporary file remains either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"fluxo.zip", "inteiro.zip"}));

    // An archive never closed leaves no file.
    {
        OdsWriter::ZipEmFluxo z(dir.filePath("aberto.zip"));
        ASSERT_TRUE(z.abrir());
        z.entrada("x", "y");
    }
    // The writer went out of scope without fechar, so abandoning it must remove whatever it had
    // begun.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("aberto.zip")));
}
