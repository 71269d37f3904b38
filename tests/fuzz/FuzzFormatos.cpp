// Mutation harness for the ZIP reader and the DEFLATE decoder under the sanitizers: every mutated input
// must end in a result or a message, never in a crash, a hang or unbounded memory; the decoder must also
// keep agreeing with the bit-by-bit reference.
#include "formats/Inflate.h"
#include "formats/Zip.h"

#include "formats/DeflateRef.h"
#include "fuzz/Mutacoes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <random>

namespace {

// Each phase stops early if it ever runs this long, so the whole program stays under a minute.
constexpr qint64 kOrcamentoMs = 20000;

// qCompress puts a 4-byte length before a zlib stream, whose 2-byte header and 4-byte checksum
// enclose the DEFLATE data. Dropping 6 bytes in front and 4 behind leaves the bare stream: a
// 110-byte result gives 100 bytes.
QByteArray rawDeflate(const QByteArray& dados, int nivel)
{
    const QByteArray z = qCompress(dados, nivel);
    return z.mid(6, z.size() - 10);
}

QByteArray texto(std::mt19937& rng, int bytes)
{
    static const char* palavras[] = {"talhão", "<row r=\"", "\"/>", "soja", "milho", "0.500000", "\n", "Área"};
    QByteArray t;
    while (t.size() < bytes)
        t += palavras[rng() % 8] + QByteArray::number(int(rng() % 50));
    return t.left(bytes);
}

// Works on its own copy, so the corpus entry stays intact for later rounds. One call applies one
// mutation; the tests chain one to three, so a call may receive what an earlier one emptied.
QByteArray mutar(QByteArray s, std::mt19937& rng)
{
    // The cases below take a remainder by s.size(), which is undefined for zero.
    if (s.isEmpty())
        return s;
    switch (rng() % 6) {
    case 0:
        Mutacoes::truncar(s, rng);
        break;
    case 1:
        Mutacoes::virarBits(s, rng);
        break;
    case 2: {
        // A 16- or 32-bit field set to an extreme value.
        static const quint32 extremos[] = {0, 1, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF, 0x8000, 46, 30};
        const quint32 v = rng() % 2 ? extremos[rng() % 8] : quint32(rng());
        // With width 2 only the low half is kept: 0x7FFFFFFF is written as FF FF, while 0x8000
        // with width 4 becomes 00 80 00 00.
        const int largura = rng() % 2 ? 2 : 4;
        Mutacoes::gravarCampo(s, int(rng() % s.size()), v, largura);
        break;
    }
    case 3:
        s[int(rng() % s.size())] = char(rng());
        break;
    case 4: {
        const int i = int(rng() % s.size());
        s.insert(i, QByteArray(int(rng() % 64), char(rng())));
        break;
    }
    default:
        // QByteArray clips the count at the end of the data, so a short input can come out empty.
        s.remove(int(rng() % s.size()), int(1 + rng() % 64));
        break;
    }
    return s;
}

} // namespace

TEST(Fuzz, DecodificadorDeflate)
{
    std::mt19937 rng(424242);
    std::vector<QByteArray> bases;
    for (int nivel : {0, 1, 4, 6, 9}) {
        bases.push_back(rawDeflate(texto(rng, 20000), nivel));
        QByteArray bin(3000, '\0');
        for (char& c : bin)
            c = char(rng() % 4 == 0 ? rng() : 0);
        bases.push_back(rawDeflate(bin, nivel));
    }
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 6000 && t.elapsed() < kOrcamentoMs; ++i) {
        QByteArray s = bases[size_t(rng() % bases.size())];
        for (int k = 0, n = 1 + int(rng() % 3); k < n; ++k)
            s = mutar(s, rng);
        // Every seventh round drops the mutated stream for 0 to 299 bytes of noise, which also
        // covers empty input.
        if (i % 7 == 0) {
            s.resize(int(rng() % 300));
            for (char& c : s)
                c = char(rng());
        }
        // A third of the rounds draw a limit from 0 to 99999, which can fall below the 20000 bytes
        // a text base expands to and so stop a valid stream midway; the others allow 64 MiB.
        const int limite = int(rng() % 3 == 0 ? rng() % 100000 : 1 << 26);
        // The second argument is an arbitrary int, negatives included. The reference is not given
        // it, so the output must not depend on it.
        const QByteArray r = Inflate::rawDeflate(s, int(rng()), limite);
        ASSERT_EQ(r, DeflateRef::decodificar(s, limite, false).memoria) << "caso " << i;
        qint64 total = 0;
        // The sink refuses about one chunk in fifty to exercise an interrupted decode. It draws
        // from the same generator, so a change in how the decoder splits its output shifts the
        // inputs of all later rounds.
        const bool ok = Inflate::rawDeflateToSink(
            s, [&](const char*, qint64 n) { total += n; return rng() % 50 != 0; }, limite);
        if (ok) {
            ASSERT_LE(total, limite);
        }
    }
}

TEST(Fuzz, LeitorZip)
{
    std::mt19937 rng(777);
    std::vector<QByteArray> bases;
    for (int k = 0; k < 6; ++k) {
        OdsWriter::ZipEntries e;
        for (int j = 0, n = 1 + int(rng() % 5); j < n; ++j)
            e.push_back({QString("pasta%1/arq%2.txt").arg(k).arg(j), texto(rng, int(rng() % 3000))});
        QByteArray z = OdsWriter::buildZip(e, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        bases.push_back(z);
    }
    // An archive with DEFLATE entries: the stored ones rewritten with method 8 and the compressed data.
    {
        const QByteArray dados = texto(rng, 50000);
        const QByteArray comprimido = rawDeflate(dados, 6);
        QByteArray z = OdsWriter::buildZip({{"d.xml", comprimido}, {"e.xml", comprimido}}, QDateTime::currentDateTime());
        const quint32 crc = OdsWriter::crc32(dados.constData(), dados.size());
        // The archive ends with a 22-byte end record, preceded by two central headers of 46 bytes
        // plus a 5-letter name. The first therefore starts at size - 124 and the second 51 bytes
        // later.
        const int central = z.size() - 22 - 2 * (46 + 5);
        for (int c : {central, central + 46 + 5}) {
            // Offsets 10, 16 and 24 of a central header hold the method, the CRC and the
            // uncompressed size. The last two must describe the expanded data, while the
            // compressed size from buildZip already fits. Local headers are left as written.
            z[c + 10] = 8;
            for (int b = 0; b < 4; ++b) {
                z[c + 16 + b] = char((crc >> (8 * b)) & 0xff);
                z[c + 24 + b] = char((quint32(dados.size()) >> (8 * b)) & 0xff);
            }
        }
        // Checked before any mutation: if the reader refused this base, its mutants would hardly
        // reach the decoder.
        ASSERT_EQ(OdsWriter::readZip(z).size(), 2u);
        bases.push_back(z);
    }
    // One folder serves all rounds, so later extractions also meet files and folders left by
    // earlier ones.
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 6000 && t.elapsed() < kOrcamentoMs; ++i) {
        QByteArray z = bases[size_t(rng() % bases.size())];
        for (int k = 0, n = 1 + int(rng() % 3); k < n; ++k)
            z = mutar(z, rng);
        QString err;
        const OdsWriter::ZipEntries e = OdsWriter::readZip(z, &err);
        qint64 total = 0;
        for (const auto& p : e)
            total += p.second.size();
        ASSERT_LE(total, qint64(1) << 30);
        // Entries and a message exclude each other: a damaged archive may not return part of its
        // entries along with an error.
        if (!e.empty()) {
            ASSERT_TRUE(err.isEmpty()) << qPrintable(err);
        }
        const QStringList nomes = OdsWriter::zipEntryNames(z);
        ASSERT_LE(nomes.size(), 65535);
        if (i % 10 == 0) {
            QStringList escritos;
            OdsWriter::extractZipToDir(z, dir.path(), {}, &escritos, &err);
            for (const QString& p : escritos)
                ASSERT_TRUE(p.startsWith(dir.path() + "/")) << qPrintable(p);
            // The prefix test above accepts a path such as dir/../arq0.txt, so the parent folder
            // is also searched for extracted names.
            ASSERT_TRUE(QDir(dir.path() + "/..").entryList({"arq*"}).isEmpty());
        }
    }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
