// GeoTIFF of machine-elevation grids: the byte layout, GDAL reading our files, our reader reading
// GDAL's files, round trips, and broken or hostile files refused without reading past the data.
#include "terrain/MdtMaquina.h"
#include "terrain/MdtMaquinaInterno.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>

namespace {

using MdtMaquina::Grade;
using MdtMaquina::kSemDado;

// The zone whose citation the tests below expect as "SIRGAS 2000 / UTM zone 22S".
constexpr int kEpsg22 = 31982;

// Builds a repeatable grid: the same size and seed give the same values. Cells 3, 10, 17 and so on
// (i % 7 == 3) are no data, the others lie between 580 and 640. The statistics nComDado, zMin and
// zMax are not filled in, so tests that need the count work it out from the values.
Grade grade(int colunas, int linhas, unsigned semente)
{
    Grade g;
    g.x0 = 512340.0;
    g.y0 = 7412000.0;
    g.pixel = 0.5;
    g.colunas = colunas;
    g.linhas = linhas;
    g.largura = colunas * g.pixel;
    g.altura = linhas * g.pixel;
    std::mt19937 r(semente);
    std::uniform_real_distribution<float> u(580.0f, 640.0f);
    for (int i = 0; i < colunas * linhas; ++i)
        g.valores.push_back(i % 7 == 3 ? kSemDado : u(r));
    return g;
}

// ---- an independent reading of the directory, for layout checks and for breaking files ----------

struct EntradaTiff {
    // An entry holds its tag at byte 0, this type at 2, the count at 4 and the field at 8. Those
    // are the offsets that gravarCampo and the damage cases below write to.
    quint16 tipo;
    quint32 contagem;
    quint32 campo;       // value or offset field
    qsizetype posicao;   // where the 12-byte entry starts
};

// Maps tag to entry, without bounds checks, so the buffer must still have a readable directory.
// The map sorts by tag, which the offset order check relies on, and a repeated tag would collapse
// into one entry and show up as a wrong size.
std::map<int, EntradaTiff> diretorio(const QByteArray& b)
{
    std::map<int, EntradaTiff> d;
    const quint32 ifd = qFromLittleEndian<quint32>(b.constData() + 4);
    const int n = qFromLittleEndian<quint16>(b.constData() + ifd);
    for (int i = 0; i < n; ++i) {
        // The 2-byte entry count comes before the first entry.
        const qsizetype p = ifd + 2 + 12 * i;
        // The field is read as 32 bits even for a SHORT. In little-endian order the value sits in
        // the low half, so the comparison with campo works as long as the two spare bytes are
        // zero.
        d[qFromLittleEndian<quint16>(b.constData() + p)] = {qFromLittleEndian<quint16>(b.constData() + p + 2),
                                                            qFromLittleEndian<quint32>(b.constData() + p + 4),
                                                            qFromLittleEndian<quint32>(b.constData() + p + 8), p};
    }
    return d;
}

// Reads a list of LONG values from wherever TIFF puts it: a single value fits in the entry's own
// 4-byte field, while two or more (8 bytes and up) are stored at the offset that the field gives.
std::vector<quint32> valoresLong(const QByteArray& b, const EntradaTiff& e)
{
    std::vector<quint32> v;
    const char* base = e.contagem * 4 <= 4 ? b.constData() + e.posicao + 8 : b.constData() + e.campo;
    for (quint32 i = 0; i < e.contagem; ++i)
        v.push_back(qFromLittleEndian<quint32>(base + 4 * i));
    return v;
}

// Overwrites 32 bits inside the entry of a tag: offset 4 changes its count, offset 8 its value or
// offset. The directory is parsed again on each call, so it has to be intact enough to find the
// tag; a missing tag throws from at().
void gravarCampo(QByteArray& b, int tag, int deslocamento, quint32 valor)
{
    qToLittleEndian<quint32>(valor, b.data() + diretorio(b).at(tag).posicao + deslocamento);
}

QByteArray lerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares bytes instead of floats because NaN is unequal to itself, so a grid holding a NaN cell
// would never compare equal with ==.
bool mesmosBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// ---- layout -------------------------------------------------------------------------------------

TEST(GeoTiffLayout, EstruturaDoArquivo)
{
    // Strips hold 16 rows, so the count is the height divided by 16, rounded up: 20 rows give 2, 7
    // give 1 and 33 give 3, the last strip having a single row.
    struct Caso {
        int colunas, linhas;
        int faixas;
    };
    for (const Caso& c : {Caso{3, 20, 2}, Caso{5, 7, 1}, Caso{17, 33, 3}}) {
        SCOPED_TRACE(testing::Message() << c.colunas << "x" << c.linhas);
        const Grade g = grade(c.colunas, c.linhas, 1);
        const QByteArray b = MdtMaquina::geoTiff(g, kEpsg22);
        ASSERT_GT(b.size(), 8);
        // "II" announces little-endian and 0x2a is TIFF's 42. The length is passed because the
        // literal contains a zero byte.
        EXPECT_EQ(b.left(4), QByteArray("II\x2a\x00", 4));
        const quint32 ifd = qFromLittleEndian<quint32>(b.constData() + 4);
        EXPECT_EQ(ifd % 2, 0u);
        EXPECT_EQ(qFromLittleEndian<quint16>(b.constData() + ifd), 16);
        // A 2-byte count, 16 entries of 12 bytes and a 4-byte link make 198 bytes.
        EXPECT_EQ(ifd + 2 + 16 * 12 + 4, quint32(b.size()));   // the directory ends the file
        // A zero link means that no further directory follows.
        EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + b.size() - 4), 0u);

        const auto d = diretorio(b);
        // Pairs of tag and field type, where 2 is ASCII, 3 is SHORT, 4 is LONG and 12 is DOUBLE.
        // Together with the size check, the list allows no extra tag and no missing one.
        const std::pair<int, int> tipos[] = {{256, 4}, {257, 4}, {258, 3}, {259, 3}, {262, 3}, {273, 4},
                                             {277, 3}, {278, 4}, {279, 4}, {284, 3}, {339, 3}, {33550, 12},
                                             {33922, 12}, {34735, 3}, {34737, 2}, {42113, 2}};
        ASSERT_EQ(d.size(), std::size(tipos));
        for (const auto& [tag, tipo] : tipos)
            EXPECT_EQ(d.at(tag).tipo, tipo) << tag;
        EXPECT_EQ(d.at(256).campo, quint32(c.colunas));
        EXPECT_EQ(d.at(257).campo, quint32(c.linhas));
        // Compression 8 is Deflate, and sample format 3 in the next check is floating point; tag
        // 278 is the number of rows per strip.
        EXPECT_EQ(d.at(259).campo, 8u);
        EXPECT_EQ(d.at(339).campo, 3u);
        EXPECT_EQ(d.at(278).campo, 16u);
        EXPECT_EQ(d.at(273).contagem, quint32(c.faixas));

        // Out-of-line values: even offsets, in tag order, the strip lists first.
        quint32 anterior = 0;
        for (const auto& [tag, e] : d) {
            // Bytes per element for each type. Values of up to 4 bytes in total live in the field
            // itself and have no offset to check, which is why they are skipped.
            const int tamanho = e.tipo == 12 ? 8 : e.tipo == 4 ? 4 : e.tipo == 3 ? 2 : 1;
            if (e.contagem * tamanho <= 4)
                continue;
            EXPECT_EQ(e.campo % 2, 0u) << tag;
            EXPECT_GT(e.campo, anterior) << tag;
            EXPECT_LT(e.campo, ifd);
            anterior = e.campo;
        }
        EXPECT_EQ(c.faixas == 1, d.at(273).contagem * 4 <= 4);

        // Each strip inflates (by the toolkit, independently of our reader) to its rows.
        const auto inicios = valoresLong(b, d.at(273));
        const auto tamanhos = valoresLong(b, d.at(279));
        for (int k = 0; k < c.faixas; ++k) {
            EXPECT_EQ(inicios[k] % 2, 0u);
            // The last strip holds what is left: with 20 rows, strip 1 has min(16, 20 - 16) = 4.
            const int linhas = std::min(16, c.linhas - 16 * k);
            // qUncompress wants the uncompressed length as 4 big-endian bytes ahead of the zlib
            // stream, and a strip in the file has no such prefix. For 3 columns and 16 rows that
            // length is 192.
            QByteArray z(4, '\0');
            qToBigEndian<quint32>(linhas * c.colunas * 4, z.data());
            z += b.mid(inicios[k], tamanhos[k]);
            const QByteArray bruto = qUncompress(z);
            ASSERT_EQ(bruto.size(), linhas * c.colunas * 4);
            // Strip k starts at cell 16 * k * colunas, so the file keeps the rows in the same
            // order as valores, without flipping them.
            EXPECT_EQ(std::memcmp(bruto.constData(), g.valores.data() + 16 * k * c.colunas, bruto.size()), 0);
        }
    }
}

// Strips compressed on several threads, a round at a time, give the bytes of one thread.
TEST(GeoTiffLayout, FaixasEmParaleloDaoOsBytesDeUmaLinha)
{
    struct Caso {
        int colunas, linhas, threads;
    };
    // The sizes give 63, 21, 2 and 16 strips, so the work is sometimes shared unevenly between the
    // threads.
    for (const Caso& c : {Caso{300, 1000, 0}, Caso{7, 333, 3}, Caso{2001, 17, 2}, Caso{64, 250, 5}}) {
        SCOPED_TRACE(testing::Message() << c.colunas << "x" << c.linhas << " em " << c.threads);
        Grade g = grade(c.colunas, c.linhas, 11);
        // Integer division turns i into its row, so each third cell of row 100 becomes about 601.
        // Some no-data cells are overwritten as well, which does not matter because only the two
        // outputs are compared.
        for (int i = 0; i < c.colunas * c.linhas; i += 3)
            g.valores[i] = 600.0f + 0.01f * (i / c.colunas);   // runs that compress, so strip lengths vary
        // The single-thread file is the reference. Equality of the whole buffer also covers the
        // strip offsets and lengths, which would shift if strips were stored in the order they
        // finish.
        const QByteArray umaLinha = MdtMaquina::geoTiff(g, kEpsg22, 1);
        ASSERT_FALSE(umaLinha.isEmpty());
        EXPECT_EQ(MdtMaquina::geoTiff(g, kEpsg22, c.threads), umaLinha);
    }
}

TEST(GeoTiffLayout, ChavesECitacaoDoFuso)
{
    const QByteArray b = MdtMaquina::geoTiff(grade(4, 4, 2), kEpsg22);
    const auto d = diretorio(b);
    // The name has 26 characters; the '|' that ends a GeoTIFF string and the closing zero byte
    // bring it to 28, a count that appears again in the keys below.
    const QByteArray citacao("SIRGAS 2000 / UTM zone 22S|\0", 28);
    EXPECT_EQ(d.at(34737).contagem, 28u);
    EXPECT_EQ(b.mid(d.at(34737).campo, 28), citacao);
    EXPECT_EQ(d.at(42113).contagem, 6u);
    // The no-data value is stored as text, five characters and a zero byte.
    EXPECT_EQ(b.mid(d.at(42113).campo, 6), QByteArray("-9999\0", 6));

    ASSERT_EQ(d.at(34735).contagem, 20u);
    std::vector<int> chaves;
    for (int i = 0; i < 20; ++i)
        chaves.push_back(qFromLittleEndian<quint16>(b.constData() + d.at(34735).campo + 2 * i));
    // Four header numbers, the last being the key count, are followed by four keys of four numbers
    // each: 4 + 4 * 4 = 20. Key 1026 points to tag 34737 with 28 characters from position 0, while
    // a location of 0, as in key 3072, means that the last number is the value itself.
    const std::vector<int> esperado = {1, 1, 0, 4, 1024, 0, 1, 1, 1025, 0, 1, 1,
                                       1026, 34737, 28, 0, 3072, 0, 1, kEpsg22};
    EXPECT_EQ(chaves, esperado);

    double escala[3], amarra[6];
    for (int i = 0; i < 3; ++i) {
        // The bytes are read as a 64-bit integer in little-endian order and then copied into the
        // double, which keeps the bit pattern exact.
        const quint64 bits = qFromLittleEndian<quint64>(b.constData() + d.at(33550).campo + 8 * i);
        std::memcpy(&escala[i], &bits, 8);
    }
    for (int i = 0; i < 6; ++i) {
        const quint64 bits = qFromLittleEndian<quint64>(b.constData() + d.at(33922).campo + 8 * i);
        std::memcpy(&amarra[i], &bits, 8);
    }
    EXPECT_EQ(escala[0], 0.5);
    EXPECT_EQ(escala[1], 0.5);
    EXPECT_EQ(escala[2], 0.0);
    EXPECT_EQ(amarra[3], 512340.0);
    // The grid's y0 is its south edge, whereas the tie point is at the top: 4 rows of 0.5 add 2.
    EXPECT_EQ(amarra[4], 7412000.0 + 2.0);   // north-west corner
}

TEST(GeoTiffLayout, GradeVaziaOuInconsistente)
{
    // A grid without cells yields an empty buffer, and the function that writes to disk turns that
    // into a message.
    Grade vazia;
    EXPECT_TRUE(MdtMaquina::geoTiff(vazia, kEpsg22).isEmpty());
    QString erro;
    QTemporaryDir dir;
    EXPECT_FALSE(MdtMaquina::gravarGeoTiff(dir.filePath("v.tif"), vazia, kEpsg22, &erro));
    EXPECT_EQ(erro, QStringLiteral("Grade vazia."));

    // A 4 x 4 grid needs 16 values and has 10. Both functions refuse it, and no file is left
    // behind at the target path.
    Grade curta = grade(4, 4, 3);
    curta.valores.resize(10);
    EXPECT_TRUE(MdtMaquina::geoTiff(curta, kEpsg22).isEmpty());
    EXPECT_FALSE(MdtMaquina::gravarGeoTiff(dir.filePath("c.tif"), curta, kEpsg22, &erro));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Grade inconsistente")));
    EXPECT_FALSE(QFile::exists(dir.filePath("c.tif")));
}

TEST(GeoTiffLayout, FalhaDeGravacaoDeixaOArquivoAnterior)
{
    QTemporaryDir dir;
    QString erro;
    EXPECT_FALSE(MdtMaquina::gravarGeoTiff(dir.filePath("nao/existe/a.tif"), grade(3, 3, 4), kEpsg22, &erro));
    EXPECT_FALSE(erro.isEmpty());

    // A path that is a folder cannot be replaced.
    QDir(dir.path()).mkdir("pasta.tif");
    erro.clear();
    EXPECT_FALSE(MdtMaquina::gravarGeoTiff(dir.filePath("pasta.tif"), grade(3, 3, 4), kEpsg22, &erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_TRUE(QFileInfo(dir.filePath("pasta.tif")).isDir());

    // A drive that fills up part-way: the earlier file stays whole.
    const QString antigo = dir.filePath("antigo.tif");
    ASSERT_TRUE(MdtMaquina::gravarGeoTiff(antigo, grade(3, 3, 4), kEpsg22, &erro));
    const QByteArray antes = lerArquivo(antigo);
    // Starts as true so that the false expected below can only come from the write inside the
    // lambda.
    bool ok = true;
    // The second grid is larger and has another seed, so even a partial overwrite would change the
    // bytes compared below.
    ASSERT_TRUE(TestSupport::comArquivosCurtos([&] { ok = MdtMaquina::gravarGeoTiff(antigo, grade(40, 40, 5), kEpsg22, &erro); }, 64));
    EXPECT_FALSE(ok);
    EXPECT_EQ(lerArquivo(antigo), antes);
}

// ---- round trip ---------------------------------------------------------------------------------

TEST(GeoTiffLeitura, IdaEVolta)
{
    QTemporaryDir dir;
    // The sizes cover a full strip plus a short one, a single cell, exactly one full strip (16
    // rows), and two full strips with 15 rows left over.
    for (const auto& [colunas, linhas] : {std::pair{3, 20}, std::pair{1, 1}, std::pair{40, 16}, std::pair{9, 47}}) {
        SCOPED_TRACE(testing::Message() << colunas << "x" << linhas);
        Grade g = grade(colunas, linhas, 5);
        // Index 5 is not a no-data cell (5 % 7 is 5), so the NaN replaces a real value. The size
        // test leaves out the 1 x 1 grid, which has no such index.
        if (g.valores.size() > 5)
            g.valores[5] = std::nanf("");
        const QString caminho = dir.filePath("ida.tif");
        QString erro;
        // Another code than kEpsg22 shows that the value written and read back is the one passed
        // in.
        ASSERT_TRUE(MdtMaquina::gravarGeoTiff(caminho, g, 31985, &erro)) << erro.toStdString();
        Grade lida;
        int epsg = -1;
        ASSERT_TRUE(MdtMaquina::lerGeoTiff(lerArquivo(caminho), &lida, &epsg, &erro)) << erro.toStdString();
        EXPECT_EQ(epsg, 31985);
        EXPECT_EQ(lida.colunas, colunas);
        EXPECT_EQ(lida.linhas, linhas);
        EXPECT_EQ(lida.pixel, g.pixel);
        EXPECT_DOUBLE_EQ(lida.x0, g.x0);
        EXPECT_DOUBLE_EQ(lida.y0, g.y0);
        EXPECT_DOUBLE_EQ(lida.largura, g.largura);
        EXPECT_DOUBLE_EQ(lida.altura, g.altura);
        EXPECT_TRUE(mesmosBits(lida.valores, g.valores));
        int comDado = 0;
        // NaN differs from kSemDado, so it counts as a cell with data, and the reader has to count
        // it in the same way.
        for (float v : g.valores)
            comDado += v != kSemDado;
        EXPECT_EQ(lida.nComDado, comDado);
        // These also fail if the NaN cell leaks into the range, since a comparison with NaN is
        // false.
        EXPECT_GE(lida.zMin, 580.0);
        EXPECT_LE(lida.zMax, 640.0);
    }
}

// ---- GDAL ---------------------------------------------------------------------------------------

class GeoTiffGdal : public testing::Test {
protected:
    void SetUp() override
    {
        // Both the Python binding and the command-line tool are needed: the script uses the first,
        // and several tests run the second to make their input.
        if (!TestSupport::pythonTemModulo(QStringLiteral("osgeo.gdal")) || !TestSupport::existePrograma("gdal_translate"))
            GTEST_SKIP() << "GDAL ausente";
        ASSERT_TRUE(dir.isValid());
    }
    // Runs the script on a TIFF and returns its report as a JSON object. When bruto is given, it
    // is passed as a second argument and names the file from which the caller then reads the raw
    // pixels. A nonzero exit code fails the test but does not stop it.
    QJsonObject gdal(const QString& tif, const QString& bruto = {})
    {
        QStringList args{tif};
        if (!bruto.isEmpty())
            args << bruto;
        const TestSupport::Saida s = TestSupport::rodarOraculo(QStringLiteral("geotiff_gdal.py"), args);
        EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
        return QJsonDocument::fromJson(s.out.toUtf8()).object();
    }
    QTemporaryDir dir;
};

TEST_F(GeoTiffGdal, GdalLeNossoArquivo)
{
    const Grade g = grade(37, 53, 6);
    const QString tif = dir.filePath("nosso.tif");
    ASSERT_TRUE(MdtMaquina::gravarGeoTiff(tif, g, kEpsg22));
    const QJsonObject o = gdal(tif, dir.filePath("nosso.raw"));
    EXPECT_EQ(o["width"].toInt(), 37);
    EXPECT_EQ(o["height"].toInt(), 53);
    EXPECT_EQ(o["bands"].toInt(), 1);
    EXPECT_EQ(o["type"].toString(), QStringLiteral("Float32"));
    EXPECT_EQ(o["compression"].toString(), QStringLiteral("DEFLATE"));
    EXPECT_EQ(o["epsg"].toInt(), kEpsg22);
    EXPECT_EQ(o["projcs"].toString(), QStringLiteral("SIRGAS 2000 / UTM zone 22S"));
    EXPECT_EQ(o["nodata"].toDouble(), -9999.0);
    // The origin is the north-west corner: 53 rows of 0.5 put it 26.5 above y0. The pixel height
    // is negative because rows run southwards.
    EXPECT_EQ(o["geotransform"].toArray(), QJsonArray({512340.0, 0.5, 0.0, 7412000.0 + 26.5, 0.0, -0.5}));
    const QByteArray bruto = lerArquivo(dir.filePath("nosso.raw"));
    ASSERT_EQ(bruto.size(), qsizetype(g.valores.size() * 4));
    // No-data cells are part of this comparison, so they have to come out of GDAL with the same
    // bits as kSemDado.
    EXPECT_EQ(std::memcmp(bruto.constData(), g.valores.data(), bruto.size()), 0);

    // gdalinfo's own report agrees.
    const TestSupport::Saida info = TestSupport::rodar("gdalinfo", {"-json", tif});
    ASSERT_EQ(info.codigo, 0) << info.err.toStdString();
    const QJsonObject j = QJsonDocument::fromJson(info.out.toUtf8()).object();
    EXPECT_EQ(j["size"].toArray(), QJsonArray({37, 53}));
    EXPECT_EQ(j["metadata"]["IMAGE_STRUCTURE"]["COMPRESSION"].toString(), QStringLiteral("DEFLATE"));
    const QJsonObject banda = j["bands"].toArray()[0].toObject();
    EXPECT_EQ(banda["type"].toString(), QStringLiteral("Float32"));
    EXPECT_EQ(banda["noDataValue"].toDouble(), -9999.0);
    EXPECT_TRUE(j["coordinateSystem"]["wkt"].toString().contains(QStringLiteral("ID[\"EPSG\",31982]")));
}

TEST_F(GeoTiffGdal, LemosArquivosDoGdalTranslate)
{
    const Grade g = grade(29, 41, 7);
    const QString nosso = dir.filePath("origem.tif");
    ASSERT_TRUE(MdtMaquina::gravarGeoTiff(nosso, g, kEpsg22));
    struct Caso {
        const char* nome;
        QStringList opcoes;
    };
    // The reader has to take the strip height from the file instead of assuming 16 rows: 41 rows
    // in strips of 5 give 9 strips, the last with one row, and a height of 41 puts everything in
    // one strip. The first case leaves the height to GDAL.
    const Caso casos[] = {
        {"padrao", {"-co", "COMPRESS=DEFLATE"}},
        {"faixas de 5 linhas", {"-co", "COMPRESS=DEFLATE", "-co", "BLOCKYSIZE=5", "-co", "ZLEVEL=9"}},
        {"uma faixa", {"-co", "COMPRESS=DEFLATE", "-co", "BLOCKYSIZE=41", "-co", "ZLEVEL=1"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString saida = dir.filePath(QStringLiteral("gdal.tif"));
        // Without this, the output of the previous case could be read in place of a new one.
        QFile::remove(saida);
        const TestSupport::Saida s = TestSupport::rodar("gdal_translate", QStringList{"-q"} + c.opcoes + QStringList{nosso, saida});
        ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
        Grade lida;
        int epsg = 0;
        QString erro;
        ASSERT_TRUE(MdtMaquina::lerGeoTiff(lerArquivo(saida), &lida, &epsg, &erro)) << erro.toStdString();
        // GDAL writes its own tags and keys, so the code, the corner and the pixel size have to
        // survive its layout too.
        EXPECT_EQ(epsg, kEpsg22);
        EXPECT_EQ(lida.colunas, 29);
        EXPECT_EQ(lida.linhas, 41);
        EXPECT_DOUBLE_EQ(lida.x0, g.x0);
        EXPECT_DOUBLE_EQ(lida.y0, g.y0);
        EXPECT_EQ(lida.pixel, g.pixel);
        EXPECT_TRUE(mesmosBits(lida.valores, g.valores));
    }
}

// A file GDAL marks with another no-data value reads with those cells as no data.
TEST_F(GeoTiffGdal, SemDadoDoGdalERespeitado)
{
    Grade g = grade(10, 10, 13);
    // Takes -9999 out of the cells, so that declaring 0 as no data does not clash with cells that
    // already hold kSemDado.
    for (float& v : g.valores)
        if (v == kSemDado)
            v = 0.0f;
    const QString nosso = dir.filePath("zeros.tif");
    ASSERT_TRUE(MdtMaquina::gravarGeoTiff(nosso, g, kEpsg22));
    const QString saida = dir.filePath("nd0.tif");
    // The -a_nodata option changes the declared value and leaves the pixels alone, so turning the
    // zeros into kSemDado is left to the reader.
    ASSERT_EQ(TestSupport::rodar("gdal_translate", {"-q", "-a_nodata", "0", "-co", "COMPRESS=DEFLATE", nosso, saida})
                  .codigo, 0);
    Grade lida;
    QString erro;
    ASSERT_TRUE(MdtMaquina::lerGeoTiff(lerArquivo(saida), &lida, nullptr, &erro)) << erro.toStdString();
    int zeros = 0;
    for (std::size_t i = 0; i < g.valores.size(); ++i) {
        zeros += g.valores[i] == 0.0f;
        EXPECT_EQ(lida.valores[i], g.valores[i] == 0.0f ? kSemDado : g.valores[i]);
    }
    // Makes sure the loop met cells to convert: in 100 cells, indexes 3 to 94 in steps of 7 give
    // 14, leaving 86 with data.
    EXPECT_GT(zeros, 0);
    EXPECT_EQ(lida.nComDado, int(g.valores.size()) - zeros);
}

// Files whose samples are not plain Float32 would be read as garbage: they are refused instead.
TEST_F(GeoTiffGdal, RecusaAmostrasQueNaoSaoFloat32Simples)
{
    const QString nosso = dir.filePath("origem.tif");
    ASSERT_TRUE(MdtMaquina::gravarGeoTiff(nosso, grade(12, 12, 8), kEpsg22));
    // Predictor 3 rearranges the float bytes before compression, Int32 has the same 4 bytes per
    // sample and differs only in the declared format, Float64 has 8 bytes, and LZW is a different
    // compression. Size alone would not catch the Int32 file.
    const QStringList casos[] = {
        {"-co", "COMPRESS=DEFLATE", "-co", "PREDICTOR=3"},
        {"-co", "COMPRESS=DEFLATE", "-ot", "Int32"},
        {"-co", "COMPRESS=DEFLATE", "-ot", "Float64"},
        {"-co", "COMPRESS=LZW"},
    };
    for (const QStringList& opcoes : casos) {
        SCOPED_TRACE(opcoes.join(' ').toStdString());
        const QString saida = dir.filePath(QStringLiteral("outro.tif"));
        QFile::remove(saida);
        ASSERT_EQ(TestSupport::rodar("gdal_translate", QStringList{"-q"} + opcoes + QStringList{nosso, saida}).codigo, 0);
        Grade lida;
        QString erro;
        EXPECT_FALSE(MdtMaquina::lerGeoTiff(lerArquivo(saida), &lida, nullptr, &erro));
        EXPECT_FALSE(erro.isEmpty());
        // A refused file leaves the caller's grid as it was.
        EXPECT_EQ(lida.colunas, 0);
    }
}

// ---- broken files -------------------------------------------------------------------------------

TEST(GeoTiffLeitura, ArquivosQuebradosSaoRecusados)
{
    // Strip 0 has 16 rows and strip 1 has 4. With two strips, the offset and length lists lie
    // outside their entries, so cases can change a single element through the list's offset.
    const QByteArray bom = MdtMaquina::geoTiff(grade(6, 20, 9), kEpsg22);   // two strips
    const auto d = diretorio(bom);
    const quint32 faixa0 = valoresLong(bom, d.at(273))[0];
    const quint32 tamanho0 = valoresLong(bom, d.at(279))[0];
    const QString naoTiff = QStringLiteral("não é TIFF little-endian");
    const QString incompleto = QStringLiteral("TIFF incompleto");
    const QString corrompida = QStringLiteral("faixa corrompida");

    struct Caso {
        const char* nome;
        std::function<void(QByteArray&)> quebrar;
        QString mensagem;
    };
    // Each case makes one kind of damage and names the message expected. A scale offset of
    // 0xFFFFFFF0 plus 24 bytes wraps to 8 in 32 bits, and a strip count of 0x40000000 times 4
    // wraps to 0, so bounds have to be worked out in a wider type. A height of 40 needs 3 strips
    // and a height of 10 needs 1, while the file lists 2.
    const Caso casos[] = {
        {"big-endian", [](QByteArray& b) { b[0] = 'M'; b[1] = 'M'; }, naoTiff},
        {"sete bytes", [](QByteArray& b) { b.truncate(7); }, naoTiff},
        {"numero magico", [](QByteArray& b) { b[2] = 43; }, naoTiff},
        {"diretorio fora", [](QByteArray& b) { qToLittleEndian<quint32>(b.size() - 1, b.data() + 4); }, incompleto},
        {"diretorio cortado", [](QByteArray& b) { b.chop(20); }, incompleto},
        {"zero entradas", [](QByteArray& b) {
             // The count is reached through the directory offset stored at byte 4.
             qToLittleEndian<quint16>(0, b.data() + qFromLittleEndian<quint32>(b.constData() + 4)); }, incompleto},
        {"largura zero", [](QByteArray& b) { gravarCampo(b, 256, 8, 0); }, incompleto},
        {"sem amarracao", [](QByteArray& b) {
             // Renaming the tag makes the tie point disappear while the entry count stays right.
             qToLittleEndian<quint16>(40000, b.data() + diretorio(b).at(33922).posicao); }, incompleto},
        {"escala com um valor", [](QByteArray& b) { gravarCampo(b, 33550, 4, 1); }, incompleto},
        {"escala fora dos dados", [](QByteArray& b) { gravarCampo(b, 33550, 8, 0xFFFFFFF0u); }, incompleto},
        {"escala zero", [&](QByteArray& b) { std::memset(b.data() + d.at(33550).campo, 0, 8); }, incompleto},
        {"listas de faixas desiguais", [](QByteArray& b) { gravarCampo(b, 273, 4, 1); }, incompleto},
        {"faixas de menos", [](QByteArray& b) { gravarCampo(b, 257, 8, 40); }, incompleto},
        {"faixas demais", [](QByteArray& b) { gravarCampo(b, 257, 8, 10); }, incompleto},
        {"lista de faixas enorme", [](QByteArray& b) { gravarCampo(b, 273, 4, 0x40000000u); }, incompleto},
        {"linhas por faixa zero", [](QByteArray& b) { gravarCampo(b, 278, 8, 0); }, incompleto},
        {"largura como texto", [](QByteArray& b) {
             // The type is 2 bytes wide at offset 2 of the entry, so it is written directly;
             // gravarCampo would overwrite 4 bytes and spoil the count.
             qToLittleEndian<quint16>(2, b.data() + diretorio(b).at(256).posicao + 2); }, incompleto},
        {"imagem gigante", [](QByteArray& b) { gravarCampo(b, 256, 8, 100000); gravarCampo(b, 257, 8, 100000); },
         QStringLiteral("imagem grande demais: 100000 × 100000 pixels")},
        {"faixa alem do fim", [&](QByteArray& b) {
             // The first strip's length becomes that of the whole file, and since the strip starts
             // after the header, it runs past the end.
             qToLittleEndian<quint32>(b.size(), b.data() + d.at(279).campo); }, corrompida},
        {"faixa encurtada", [&](QByteArray& b) {
             // Losing 3 bytes cuts into the 4-byte checksum that ends a zlib stream. The cases
             // after this one flip the last checksum byte, change a byte of compressed data, and
             // set the first header byte to 0x79, whose low four bits no longer name Deflate (8).
             qToLittleEndian<quint32>(tamanho0 - 3, b.data() + d.at(279).campo); }, corrompida},
        {"soma de verificacao", [&](QByteArray& b) { b[faixa0 + tamanho0 - 1] = ~b[faixa0 + tamanho0 - 1]; }, corrompida},
        {"dados trocados", [&](QByteArray& b) { b[faixa0 + 5] = ~b[faixa0 + 5]; }, corrompida},
        {"cabecalho zlib", [&](QByteArray& b) { b[faixa0] = 0x79; }, corrompida},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QByteArray b = bom;
        c.quebrar(b);
        Grade g;
        g.colunas = 77;   // must stay untouched
        // Like the grid, the code must keep its value when the read fails.
        int epsg = 5;
        QString erro;
        EXPECT_FALSE(MdtMaquina::lerGeoTiff(b, &g, &epsg, &erro));
        EXPECT_EQ(erro, c.mensagem);
        EXPECT_EQ(g.colunas, 77);
        EXPECT_EQ(epsg, 5);
    }
    Grade g;
    // Rules out that the cases above fail because the base file itself is unreadable; it also
    // reads without the code and message pointers.
    EXPECT_TRUE(MdtMaquina::lerGeoTiff(bom, &g));   // and the unbroken file still reads
    EXPECT_FALSE(MdtMaquina::lerGeoTiff(QByteArray(), &g));
}

// A tie point or pixel scale that is not finite, or that puts a corner out of the finite numbers, is
// refused instead of giving a grid with a NaN corner.
TEST(GeoTiffLeitura, AmarracaoEEscalaNaoFinitasSaoRecusadas)
{
    const QByteArray bom = MdtMaquina::geoTiff(grade(6, 20, 9), kEpsg22);
    const auto d = diretorio(bom);
    const double inf = std::numeric_limits<double>::infinity();
    struct Caso {
        int tag, indice;
        double valor;
    };
    // In tag 33922, indexes 0 and 1 are the tie point's pixel position and 3 and 4 its map
    // position; in 33550, 0 and 1 are the two pixel sizes. Besides infinity and NaN, the list has
    // huge but finite values such as 1e308, which must be refused with the same message.
    const Caso casos[] = {
        {33922, 0, std::nan("")}, {33922, 1, inf}, {33922, 0, 1e308}, {33922, 1, -1e308},
        {33922, 3, inf}, {33922, 4, std::nan("")}, {33922, 3, 1.7e308},
        {33550, 0, inf}, {33550, 1, std::nan("")}, {33550, 0, 1e305}, {33550, 1, 1e305},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.tag << "[" << c.indice << "] = " << c.valor);
        QByteArray b = bom;
        quint64 bits;
        std::memcpy(&bits, &c.valor, 8);
        // Each element takes 8 bytes, so index 4 starts 32 bytes into the list. The offsets from
        // the intact file hold because the damage never moves anything.
        qToLittleEndian<quint64>(bits, b.data() + d.at(c.tag).campo + 8 * c.indice);
        Grade g;
        QString erro;
        EXPECT_FALSE(MdtMaquina::lerGeoTiff(b, &g, nullptr, &erro));
        EXPECT_EQ(erro, QStringLiteral("TIFF incompleto"));
        EXPECT_EQ(g.colunas, 0);
    }
}

// Strips whose compressed size could never hold the grid's cells are refused before the grid is
// allocated: a tiny file claiming 200 million cells fails at once.
TEST(GeoTiffLeitura, FaixasPequenasDemaisParaAGrade)
{
    QByteArray b = MdtMaquina::geoTiff(grade(6, 20, 9), kEpsg22);   // two strips
    // 20000 x 10000 is 200 million cells, or 800 MB. Strips of 5000 rows keep the count at 2,
    // matching the lists, so the file gets past the structure checks. Each strip would then have
    // to inflate to 400 MB from data made for at most 384 bytes, far beyond what Deflate can
    // reach.
    gravarCampo(b, 256, 8, 20000);
    gravarCampo(b, 257, 8, 10000);
    gravarCampo(b, 278, 8, 5000);
    Grade g;
    QString erro;
    EXPECT_FALSE(MdtMaquina::lerGeoTiff(b, &g, nullptr, &erro));
    EXPECT_EQ(erro, QStringLiteral("faixa corrompida"));
}

// The value range covers infinite cells (and only the cells that hold a number).
TEST(GeoTiffLeitura, FaixaDeValoresComInfinitos)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Caso {
        std::vector<float> valores;
        double zMin, zMax;
        int comDado;
    };
    // Infinities count as data and widen the range. NaN counts as data but leaves the range alone:
    // in the third case all 4 cells count and the maximum is 12.5. With no data at all, both
    // limits are 0.
    const Caso casos[] = {
        {{inf, 600.f, -inf, kSemDado}, -inf, inf, 3},
        {{inf, inf, kSemDado, kSemDado}, inf, inf, 2},
        {{-inf, 12.5f, std::nanf(""), 3.f}, -inf, 12.5, 4},
        {{kSemDado, kSemDado, kSemDado, kSemDado}, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        // The helper supplies the position and sizes; its values are then replaced by the four of
        // the case.
        Grade g = grade(2, 2, 3);
        g.valores = c.valores;
        Grade lida;
        ASSERT_TRUE(MdtMaquina::lerGeoTiff(MdtMaquina::geoTiff(g, kEpsg22), &lida));
        EXPECT_EQ(lida.zMin, c.zMin);
        EXPECT_EQ(lida.zMax, c.zMax);
        EXPECT_EQ(lida.nComDado, c.comDado);
    }
}

// GDAL's no-data tag: another value than -9999 is honoured (its cells become kSemDado), unless cells
// also hold -9999; text that is not a number is refused.
TEST(GeoTiffLeitura, SemDadoDoArquivo)
{
    // Of the 20 cells, 3, 10 and 17 are no data. Indexes 0, 7 and 9 are none of these, so setting
    // them leaves 17 cells with data.
    Grade g = grade(4, 5, 12);
    g.valores[0] = 600.0f;
    g.valores[7] = 600.0f;
    g.valores[9] = std::nanf("");
    const QByteArray bom = MdtMaquina::geoTiff(g, kEpsg22);
    const quint32 texto = diretorio(bom).at(42113).campo;
    // Replaces the no-data text in place. The padding with zero bytes keeps the 6 bytes that
    // "-9999" occupied, so no offset or count changes; the text itself must be shorter than that
    // to stay terminated.
    auto comSemDado = [&](const QByteArray& t) {
        QByteArray b = bom;
        std::memcpy(b.data() + texto, QByteArray(t + QByteArray(6, '\0')).constData(), 6);
        return b;
    };
    int comDado = 0;
    for (float v : g.valores)
        comDado += v != kSemDado;

    Grade lida;
    QString erro;
    // A copy without -9999 cells, needed because another no-data value is accepted only when no
    // cell holds -9999.
    Grade semNegativo = g;
    for (float& v : semNegativo.valores)
        if (v == kSemDado)
            v = 1.0f;
    ASSERT_TRUE(MdtMaquina::lerGeoTiff(MdtMaquina::geoTiff(semNegativo, kEpsg22), &lida));
    // All 20 cells count here, the NaN included.
    const int base = lida.nComDado;

    struct Caso {
        const char* nome;
        QByteArray arquivo;
        bool ok;
        int comDado;
    };
    const QByteArray semNeg = MdtMaquina::geoTiff(semNegativo, kEpsg22);
    // Does the same as comSemDado for the file it is given, looking up the text's offset there.
    auto trocar = [&](QByteArray b, const QByteArray& t) {
        std::memcpy(b.data() + diretorio(b).at(42113).campo, QByteArray(t + QByteArray(6, '\0')).constData(), 6);
        return b;
    };
    // Declaring 600 removes the two cells set to it, 20 - 2 = 18, and declaring nan removes the
    // one NaN cell, leaving 19. With -9999 still in the cells, 600 is refused, since those cells
    // could not be told apart from converted ones.
    const Caso casos[] = {
        {"o nosso", bom, true, comDado},
        {"600 sem -9999 nas celulas", trocar(semNeg, "600"), true, base - 2},
        {"nan", trocar(semNeg, "nan"), true, base - 1},
        {"600 com -9999 nas celulas", comSemDado("600"), false, 0},
        {"texto", comSemDado("abc"), false, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Grade r;
        EXPECT_EQ(MdtMaquina::lerGeoTiff(c.arquivo, &r, nullptr, &erro), c.ok) << erro.toStdString();
        if (c.ok) {
            EXPECT_EQ(r.nComDado, c.comDado);
        } else {
            EXPECT_FALSE(erro.isEmpty());
            EXPECT_EQ(r.colunas, 0);
        }
    }
}

// Random damage never crashes the reader nor gives a grid whose values don't fill it.
TEST(GeoTiffLeitura, DanosAleatoriosNuncaQuebramOLeitor)
{
    const QByteArray bom = MdtMaquina::geoTiff(grade(9, 35, 10), kEpsg22);
    // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    std::mt19937 r(31337);
    for (int rodada = 0; rodada < 3000; ++rodada) {
        QByteArray b = bom;
        // The rounds rotate through cutting the file short, damage near its end, and damage
        // anywhere.
        const int tipo = rodada % 3;
        if (tipo == 0) {
            // The remainder is below the size, so at least one byte is cut and the file may end up
            // empty.
            b.truncate(static_cast<qsizetype>(r() % bom.size()));
        } else {
            // From 1 to 6 bytes are replaced. A new byte can equal the old one or fall where it
            // does no harm, so a successful read is a valid outcome as well.
            const int n = 1 + static_cast<int>(r() % 6);
            for (int k = 0; k < n; ++k) {
                // Mostly the directory and out-of-line values at the end, sometimes anywhere.
                const qsizetype p = tipo == 1 ? bom.size() - 1 - static_cast<qsizetype>(r() % 400)
                                              : static_cast<qsizetype>(r() % bom.size());
                b[p] = static_cast<char>(r());
            }
        }
        Grade g;
        QString erro;
        if (MdtMaquina::lerGeoTiff(b, &g, nullptr, &erro)) {
            // Widening colunas before the multiplication keeps the product from overflowing int if
            // damaged sizes are accepted.
            ASSERT_EQ(g.valores.size(), std::size_t(g.colunas) * g.linhas);
            ASSERT_GT(g.pixel, 0.0);
        } else {
            // A refusal has to explain itself, whatever the damage was.
            ASSERT_FALSE(erro.isEmpty());
        }
    }
}

} // namespace
