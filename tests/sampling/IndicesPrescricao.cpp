// Prescription shapefile set: the bytes of each member, the records kept, and the ZIP as the real readers
// see it (python's zipfile, ogrinfo, gdalsrsinfo, OGR's fields and rings, PROJ for the degrees).
#include "sampling/Indices.h"

#include "common/TestSupport.h"
#include "formats/Zip.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Indices;

namespace {

// Reads four bytes at offset p with the most significant first, the order used by the file code,
// lengths and record headers of shp and shx. Each byte goes through uchar, since a plain char of
// 0x80 or more could sign-extend and spoil the higher bits. The caller must keep p + 3 inside the
// array.
qint32 be32(const QByteArray& b, int p)
{
    return qint32((quint32(uchar(b[p])) << 24) | (quint32(uchar(b[p + 1])) << 16) | (quint32(uchar(b[p + 2])) << 8) |
                  quint32(uchar(b[p + 3])));
}

// Reads the shapefile fields stored least significant byte first. The copy takes the bytes in host
// order, so the result matches the file on a little-endian machine.
qint32 le32(const QByteArray& b, int p)
{
    qint32 v;
    // memcpy accepts offsets that are not multiples of 4, which a cast pointer would not allow
    // portably.
    std::memcpy(&v, b.constData() + p, 4);
    return v;
}

// Same host-order copy as le32, for the 8-byte IEEE doubles that hold coordinates and bounding
// boxes.
double leD(const QByteArray& b, int p)
{
    double d;
    std::memcpy(&d, b.constData() + p, 8);
    return d;
}

// Builds a square cell from its lower-left corner. Validity follows from the zone: a zone above 0
// makes the cell valid, -1 leaves it invalid. Plot and value keep their defaults.
Celula celula(double x, double y, double lado, int zona, int coluna = 0, int linha = 0)
{
    Celula c;
    c.x = x;
    c.y = y;
    c.largura = c.altura = lado;
    c.zona = zona;
    c.coluna = coluna;
    c.linha = linha;
    c.valido = zona > 0;
    return c;
}

// A 3 × 2 grid of 25 m cells in zone 22, zones 1 … 3 and one cell without a zone.
Grade gradeDaFazenda()
{
    Grade g;
    g.celula = 25;
    g.x0 = 600000;
    g.y0 = 7400000;
    g.largura = 75;
    g.altura = 50;
    // Index 3, the first cell of the bottom row, is the one without a zone, so a full export has
    // five records with zones 1, 2, 3, 3, 2.
    const int zonas[6] = {1, 2, 3, -1, 3, 2};
    for (int k = 0; k < 6; ++k) {
        const int c = k % 3, r = k / 3;
        // Row 0 is the top row: its lower edge is y0 + 25 = 7400025, and row 1 starts at y0
        // itself.
        g.celulas.push_back(celula(g.x0 + 25 * c, g.y0 + 25 - 25 * r, 25, zonas[k], c, r));
    }
    return g;
}

} // namespace

// Checks the binary layout at fixed offsets. With one cell each size can be worked out by hand, so
// a field that is shifted, missing or in the wrong byte order shows up as a wrong number.
TEST(IndicesPrescricao, BytesDeUmaCelula)
{
    Grade g;
    g.celula = 10;
    g.celulas = {celula(500, 700, 10, 1)};
    // Doses are listed by zone, with zone 1 at index 0. The false flag keeps the coordinates in
    // metres, and 22 is the UTM zone named in the prj member.
    const OdsWriter::ZipEntries e = prescricaoShp(g, {120}, QStringLiteral("ureia"), false, 22);
    ASSERT_EQ(e.size(), 5u);
    const QStringList nomes = {"ureia.shp", "ureia.shx", "ureia.dbf", "ureia.prj", "ureia.cpg"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(e[size_t(i)].first, nomes[i]);
    const QByteArray shp = e[0].second, shx = e[1].second, dbf = e[2].second;
    // 100 bytes of file header, 8 of record header and 128 of content: 4 for the type, 32 for the
    // box, 12 for the part count, point count and part start, and 5 points of 16 bytes.
    ASSERT_EQ(shp.size(), 236);
    EXPECT_EQ(be32(shp, 0), 9994);
    // Lengths in shp and shx count 16-bit words: 236 / 2 = 118 here, and 128 / 2 = 64 for the
    // record content.
    EXPECT_EQ(be32(shp, 24), 118);
    EXPECT_EQ(le32(shp, 28), 1000);
    EXPECT_EQ(le32(shp, 32), 5);
    EXPECT_EQ(leD(shp, 36), 500);
    // The header box starts at byte 36 as xmin, ymin, xmax, ymax, so byte 60 is ymax = 700 + 10.
    EXPECT_EQ(leD(shp, 60), 710);
    EXPECT_EQ(be32(shp, 100), 1);
    EXPECT_EQ(be32(shp, 104), 64);
    // The content starts at byte 108. After the type and the box, 36 bytes on, come one part and
    // five points, the first corner being repeated to close the ring.
    EXPECT_EQ(le32(shp, 144), 1);
    EXPECT_EQ(le32(shp, 148), 5);
    // Clockwise: lower-left, upper-left, upper-right, lower-right, lower-left.
    const double anel[10] = {500, 700, 500, 710, 510, 710, 510, 700, 500, 700};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(leD(shp, 156 + 8 * k), anel[k]) << k;
    ASSERT_EQ(shx.size(), 108);
    EXPECT_EQ(be32(shx, 24), 54);
    // The index entry holds the record's offset in words: 50 words is byte 100, right after the
    // shp header.
    EXPECT_EQ(be32(shx, 100), 50);
    EXPECT_EQ(be32(shx, 104), 64);
    // Version, shape type and bounding box must agree in both headers; only the file length before
    // them differs.
    EXPECT_EQ(shx.mid(28, 72), shp.mid(28, 72));
    // 32 bytes of header, three 32-byte field descriptors and a terminator make 129; one record of
    // 28 bytes and the end mark give 158.
    ASSERT_EQ(dbf.size(), 158);
    const QDate hoje = QDate::currentDate();
    // The year is one byte counted from 1900. It is read as unsigned because values from 128 on,
    // reached in 2028, would be negative in a signed char.
    EXPECT_EQ(uchar(dbf[1]), hoje.year() - 1900);
    EXPECT_EQ(dbf[2], hoje.month());
    EXPECT_EQ(le32(dbf, 4), 1);
    EXPECT_EQ(dbf.mid(32, 4), "ZONA");
    // Descriptors start at bytes 32, 64 and 96. Within each, byte 11 is the type, 16 the width and
    // 17 the number of decimals.
    EXPECT_EQ(dbf[32 + 11], 'N');
    EXPECT_EQ(dbf[64 + 16], 12);
    EXPECT_EQ(dbf[64 + 17], 3);
    // The explicit length keeps the padding NUL in the comparison; without it the expected text
    // would end at seven characters.
    EXPECT_EQ(dbf.mid(96, 8), QByteArray("AREA_HA\0", 8));
    EXPECT_EQ(dbf[128], 0x0D);
    // A blank deletion flag, then zone (3), dose (12) and area (12), all right-justified. The area
    // is 10 m × 10 m = 100 m² = 0.01 ha.
    EXPECT_EQ(dbf.mid(129, 28), QByteArray(" ") + "  1" + "     120.000" + "      0.0100");
    EXPECT_EQ(dbf[157], 0x1A);
    EXPECT_EQ(e[4].second, "UTF-8");
    EXPECT_TRUE(QString::fromUtf8(e[3].second).contains("UTM_Zone_22S")) << e[3].second.constData();
}

TEST(IndicesPrescricao, RegistrosMantidosENomes)
{
    Grade g = gradeDaFazenda();
    // Zone 3 has no dose: only zones 1 and 2 remain, in grid order; a long dose widens its field.
    const auto e = prescricaoShp(g, {1234567890.5, 85.5}, QString(), false, 22);
    ASSERT_EQ(e.size(), 5u);
    // An empty base name falls back to "prescricao" for the members.
    EXPECT_EQ(e[0].first, "prescricao.shp");
    EXPECT_EQ(e[4].first, "prescricao.cpg");
    const QByteArray dbf = e[2].second;
    EXPECT_EQ(le32(dbf, 4), 3);
    EXPECT_EQ(dbf[64 + 16], 14);
    EXPECT_EQ(dbf.mid(129 + 4, 14), "1234567890.500");
    // The wider dose makes each record 1 + 3 + 14 + 12 = 30 bytes, so the second starts 30 bytes
    // after the first. Its short dose is padded to the same 14 characters.
    EXPECT_EQ(dbf.mid(129 + 30 + 4, 14), "        85.500");
    EXPECT_EQ(dbf.mid(129 + 60 + 1, 3), "  2");

    QString erro;
    Grade semZona = gradeDaFazenda();
    for (Celula& c : semZona.celulas)
        c.zona = -1;
    EXPECT_TRUE(prescricaoShp(semZona, {1, 2, 3}, "x", false, 22, &erro).empty());
    EXPECT_EQ(erro, QStringLiteral("Nenhuma célula com zona."));
    QTemporaryDir dir;
    const QString zip = dir.filePath("p.zip");
    erro.clear();
    // An empty dose list leaves no zone with a dose, so it ends in the same message as a grid
    // without zones, and no file is created.
    EXPECT_FALSE(escreverPrescricaoShp(zip, g, {}, "x", false, 22, &erro));
    EXPECT_EQ(erro, QStringLiteral("Nenhuma célula com zona."));
    EXPECT_FALSE(QFile::exists(zip));
    EXPECT_FALSE(escreverPrescricaoShp(zip, Grade{}, {1}, "x", false, 22));
}

// A dose wider than its field widens it, up to 19 characters, then loses decimals (rounded); one that
// does not fit even without decimals is refused.
TEST(IndicesPrescricao, DosesLargasCabemNoCampo)
{
    struct Caso {
        double dose;
        int largura, decimais;
        const char* texto;
    };
    // The width is shared between digits and decimals. 12345678901234567 has 17 digits, so 19
    // characters leave room for the point and one decimal; the nearest double ends in 68, which is
    // the text written. The last case fills all 19 characters with digits and drops the point.
    const Caso casos[] = {
        {120, 12, 3, "     120.000"},
        {1234567890.5, 14, 3, "1234567890.500"},
        {123456789012345.0, 19, 3, "123456789012345.000"},
        {12345678901234567.0, 19, 1, "12345678901234568.0"},
        {1234567890123.375e6, 19, 0, "1234567890123375104"},
    };
    Grade g;
    g.celula = 10;
    g.celulas = {celula(500, 700, 10, 1), celula(510, 700, 10, 2)};
    for (const Caso& c : casos) {
        QString erro;
        const auto e = prescricaoShp(g, {c.dose, 85.375}, "p", false, 22, &erro);
        ASSERT_EQ(e.size(), 5u) << c.texto << erro.toStdString();
        const QByteArray dbf = e[2].second;
        EXPECT_EQ(dbf[64 + 16], c.largura) << c.texto;
        EXPECT_EQ(dbf[64 + 17], c.decimais) << c.texto;
        const int registro = 1 + 3 + c.largura + 12;
        // Bytes 10 and 11 of the header hold the record length, low byte first. It has to follow
        // the widened field, or readers would lose their place from the second record on.
        EXPECT_EQ(uchar(dbf[10]) | uchar(dbf[11]) << 8, registro) << c.texto;
        EXPECT_EQ(dbf.mid(129 + 4, c.largura), c.texto);
        // The other record's dose has the field's decimals, rounded.
        const QByteArray outra = QByteArray::number(85.375, 'f', c.decimais).rightJustified(c.largura, ' ');
        // 85.375 becomes 85.4 in a field with one decimal and 85 in one with none, since the
        // widest dose sets the format for the whole column.
        EXPECT_EQ(dbf.mid(129 + registro + 4, c.largura), outra) << c.texto;
        EXPECT_EQ(dbf.size(), 129 + 2 * registro + 1) << c.texto;
    }
    // A zone number of 4 digits widens the zone field too.
    Grade muitas;
    muitas.celula = 10;
    muitas.celulas = {celula(500, 700, 10, 1000)};
    // Zone 1000 takes its dose from index 999, so the list needs 1000 entries although only one
    // cell exists.
    const auto e = prescricaoShp(muitas, std::vector<double>(1000, 5.0), "p", false, 22);
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[2].second[32 + 16], 4);
    EXPECT_EQ(e[2].second.mid(129, 1 + 4 + 12), " 1000       5.000");

    QTemporaryDir dir;
    const QString zip = dir.filePath("p.zip");
    QString erro;
    // 1e25 has 26 digits, more than the 19 characters allowed. The message counts records from 1.
    EXPECT_FALSE(escreverPrescricaoShp(zip, g, {1e25, 1}, "p", false, 22, &erro));
    EXPECT_EQ(erro, QStringLiteral("O valor do registro 1 não cabe no campo DOSE do DBF."));
    EXPECT_FALSE(QFile::exists(zip));
}

// Puts an earlier file at the target path and checks that refused exports leave its content as it
// was, while a valid one replaces it.
TEST(IndicesPrescricao, EscritaInteiraOuNada)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath("p.zip");
    QFile antigo(zip);
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write("anterior");
    antigo.close();
    QString erro;
    // A folder that does not exist: the message of the ZIP writer, nothing written.
    EXPECT_FALSE(escreverPrescricaoShp(dir.filePath("nao/existe.zip"), gradeDaFazenda(), {1, 2, 3}, "a", false,
                                       22, &erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_FALSE(escreverPrescricaoShp(zip, gradeDaFazenda(), {}, "a", false, 22, &erro));
    // A dose below 0 (or not a number) is no rate a controller can apply: refused, nothing written.
    for (double d : {-50.0, -1e-9, std::nan(""), std::numeric_limits<double>::infinity()}) {
        // The bad dose sits at index 1, hence zone 2 in the message. -1e-9 is refused too,
        // although three decimals would round it to zero.
        EXPECT_FALSE(escreverPrescricaoShp(zip, gradeDaFazenda(), {1, d, 3}, "a", false, 22, &erro)) << d;
        EXPECT_EQ(erro, QStringLiteral("A dose da zona 2 precisa ser um número de 0 ou mais.")) << d;
    }
    ASSERT_TRUE(antigo.open(QIODevice::ReadOnly));
    EXPECT_EQ(antigo.readAll(), "anterior");
    antigo.close();
    ASSERT_TRUE(escreverPrescricaoShp(zip, gradeDaFazenda(), {1, 2, 3}, "a", false, 22, &erro));
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto lidos = OdsWriter::readZip(f.readAll());
    ASSERT_EQ(lidos.size(), 5u);
    EXPECT_EQ(lidos[0].first, "a.shp");
}

TEST(IndicesPrescricao, LidoPelosLeitoresReais)
{
    if (!TestSupport::pythonTemModulo("osgeo") || !TestSupport::existePrograma("gdalsrsinfo") ||
        !TestSupport::existePrograma("ogrinfo"))
        GTEST_SKIP() << "GDAL ausente";
    QTemporaryDir dir;
    const Grade g = gradeDaFazenda();
    const QString geo = dir.filePath("geo.zip"), utm = dir.filePath("utm.zip");
    QString erro;
    ASSERT_TRUE(escreverPrescricaoShp(geo, g, {120, 85.5, 60}, "prescricao_ureia", true, 22, &erro))
        << erro.toStdString();
    ASSERT_TRUE(escreverPrescricaoShp(utm, g, {120, 85.5, 60}, "prescricao_ureia", false, 22, &erro));

    // This run gets both archives and the zone, so the degrees can be compared with the same grid
    // in metres; the later run reads the UTM archive alone.
    const auto s = TestSupport::rodarOraculo("prescricao_oracle.py", {geo, "prescricao_ureia", utm, "22"});
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(s.out.toUtf8()).object();
    EXPECT_EQ(o["nomes"].toArray().size(), 5);
    EXPECT_EQ(o["nomes"].toArray()[0].toString(), "prescricao_ureia.shp");
    EXPECT_TRUE(o["crcRuim"].isNull());
    EXPECT_EQ(o["cpg"].toString(), "UTF-8");
    EXPECT_EQ(o["ogrinfo"].toInt(), 0);
    // EPSG 4674 is SIRGAS 2000 in degrees; 31982, expected for the other archive, is SIRGAS 2000 /
    // UTM zone 22S.
    EXPECT_EQ(o["epsg"].toInt(), 4674);
    EXPECT_EQ(o["tipo"].toString(), "Polygon");
    EXPECT_EQ(o["count"].toInt(), 5);
    const QJsonArray campos = o["campos"].toArray();
    ASSERT_EQ(campos.size(), 3);
    EXPECT_EQ(campos[0].toArray()[0].toString(), "ZONA");
    // Each field entry is read as name, type, width and decimals, in that order.
    EXPECT_EQ(campos[0].toArray()[2].toInt(), 3);
    EXPECT_EQ(campos[1].toArray()[1].toString(), "Real");
    EXPECT_EQ(campos[1].toArray()[3].toInt(), 3);
    EXPECT_EQ(campos[2].toArray()[0].toString(), "AREA_HA");
    EXPECT_EQ(campos[2].toArray()[3].toInt(), 4);
    const QJsonArray linhas = o["linhas"].toArray();
    const int zonas[5] = {1, 2, 3, 3, 2};
    // Index 0 is a filler so that a zone number can index the doses directly.
    const double doses[4] = {0, 120, 85.5, 60};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(linhas[i].toArray()[0].toInt(), zonas[i]);
        EXPECT_DOUBLE_EQ(linhas[i].toArray()[1].toDouble(), doses[zonas[i]]);
        EXPECT_DOUBLE_EQ(linhas[i].toArray()[2].toDouble(), 0.0625);
    }
    // Degrees against PROJ, point by point, and still clockwise.
    EXPECT_LT(o["difGraus"].toDouble(), 1e-8);
    const QJsonArray anel = o["aneis"].toArray()[0].toArray();
    ASSERT_EQ(anel.size(), 5);
    // Shoelace sum over the four edges of the closed ring, giving twice the signed area. With
    // longitude as x and latitude as y, a negative sum means clockwise, the order shapefiles use
    // for outer rings.
    double area2 = 0;
    for (int k = 0; k < 4; ++k) {
        const QJsonArray a = anel[k].toArray(), b = anel[k + 1].toArray();
        area2 += a[0].toDouble() * b[1].toDouble() - b[0].toDouble() * a[1].toDouble();
    }
    EXPECT_LT(area2, 0) << s.out.left(600).toStdString();
    EXPECT_NEAR(anel[0].toArray()[0].toDouble(), -50.02, 0.01); // 100 km east of the meridian 51° W

    const auto u = TestSupport::rodarOraculo("prescricao_oracle.py", {utm, "prescricao_ureia"});
    ASSERT_EQ(u.codigo, 0) << u.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(u.out.toUtf8()).object()["epsg"].toInt(), 31982);
}

// Doses too wide for the usual field come back from GDAL as written: the field widened, decimals rounded.
TEST(IndicesPrescricao, DosesLargasLidasPeloGdal)
{
    if (!TestSupport::pythonTemModulo("osgeo") || !TestSupport::existePrograma("gdalsrsinfo") ||
        !TestSupport::existePrograma("ogrinfo"))
        GTEST_SKIP() << "GDAL ausente";
    QTemporaryDir dir;
    const QString zip = dir.filePath("p.zip");
    QString erro;
    // The second dose forces the whole field to 19 characters and one decimal. The first would fit
    // with three decimals on its own, yet it is stored as 1234567890123.4.
    const std::vector<double> doses = {1234567890123.375, 12345678901234567.0, 60};
    ASSERT_TRUE(escreverPrescricaoShp(zip, gradeDaFazenda(), doses, "largas", false, 22, &erro))
        << erro.toStdString();
    const auto s = TestSupport::rodarOraculo("prescricao_oracle.py", {zip, "largas"});
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(s.out.toUtf8()).object();
    EXPECT_EQ(o["ogrinfo"].toInt(), 0);
    const QJsonArray dose = o["campos"].toArray()[1].toArray();
    EXPECT_EQ(dose[0].toString(), "DOSE");
    EXPECT_EQ(dose[2].toInt(), 19);
    EXPECT_EQ(dose[3].toInt(), 1);
    const QJsonArray linhas = o["linhas"].toArray();
    ASSERT_EQ(linhas.size(), 5);
    const int zonas[5] = {1, 2, 3, 3, 2};
    // Values as stored, indexed by zone with a filler at 0: the first is rounded to one decimal,
    // the second is the nearest double to the literal.
    const double lidas[4] = {0, 1234567890123.4, 12345678901234568.0, 60};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(linhas[i].toArray()[0].toInt(), zonas[i]);
        EXPECT_DOUBLE_EQ(linhas[i].toArray()[1].toDouble(), lidas[zonas[i]]) << i;
        EXPECT_DOUBLE_EQ(linhas[i].toArray()[2].toDouble(), 0.0625);
    }
}
