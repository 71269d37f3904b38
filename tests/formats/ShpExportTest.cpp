// Shapefile sets: the UTM-south conversion against PROJ, the projection texts against GDAL, ring
// cleaning and warnings, the bytes of the four files, and the set inside its ZIP as OGR reads it.
#include "formats/ShpExport.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

using Anel = std::vector<QPointF>;

namespace {

// Shapefiles mix byte orders: the file code, lengths, record numbers and index offsets are
// big-endian, the rest little-endian. The cast to uchar stops a byte of 0x80 or more from
// spreading its sign over the higher bytes.
qint32 be32(const QByteArray& b, int p)
{
    return qint32((quint32(uchar(b[p])) << 24) | (quint32(uchar(b[p + 1])) << 16) | (quint32(uchar(b[p + 2])) << 8) |
                  quint32(uchar(b[p + 3])));
}

qint32 le32(const QByteArray& b, int p)
{
    return qint32(quint32(uchar(b[p])) | (quint32(uchar(b[p + 1])) << 8) | (quint32(uchar(b[p + 2])) << 16) |
                  (quint32(uchar(b[p + 3])) << 24));
}

// Copies the bytes because doubles in these files start at offsets such as 36, which are not
// multiples of 8. They are taken in the host's order, so a little-endian host is assumed.
double leD(const QByteArray& b, int p)
{
    double d;
    std::memcpy(&d, b.constData() + p, 8);
    return d;
}

// Goes up, right, down and back to the start, which is clockwise with y pointing north, and
// repeats the first corner as the fifth point. Reversing keeps the same start corner and changes
// just the direction.
Anel quadrado(double x, double y, double lado, bool antiHorario = false)
{
    Anel r = {{x, y}, {x, y + lado}, {x + lado, y + lado}, {x + lado, y}, {x, y}};
    if (antiHorario)
        std::reverse(r.begin(), r.end());
    return r;
}

// Uses EXPECT because ASSERT needs a function that returns void. After a failed run, output that
// is no JSON array parses to an empty array, so callers check the size before they index.
QJsonArray ogr(const QString& path)
{
    const auto s = TestSupport::rodarOraculo("ogr_oracle.py", {path});
    EXPECT_EQ(s.codigo, 0) << qPrintable(s.err);
    return QJsonDocument::fromJson(s.out.toUtf8()).array();
}

} // namespace

TEST(Utm, PontosConhecidos)
{
    // A tol of 0 asks for exact equality; other values are a tolerance in degrees.
    struct Caso {
        QPointF p;
        int zona;
        double lon, lat, tol;
    };
    // The first point is the false origin itself, easting 500000 and northing 10000000, so it must
    // land on the equator and the central meridian. That meridian is 6 * zone - 183: -51 for zone
    // 22, -45 for zone 23.
    const Caso casos[] = {
        {{500000, 10000000}, 22, -51.0, 0.0, 0.0},
        {{500000, 7400000}, 23, -45.0, -23.510, 0.001},
        {{600000, 7400000}, 22, -50.021, -23.507, 0.001},
    };
    for (const Caso& c : casos) {
        const QPointF g = ShpExport::utmSouthToLonLat(c.p, c.zona);
        if (c.tol == 0.0) {
            EXPECT_EQ(g.x(), c.lon);
            EXPECT_EQ(g.y(), c.lat);
        } else {
            EXPECT_NEAR(g.x(), c.lon, c.tol);
            EXPECT_NEAR(g.y(), c.lat, c.tol);
        }
    }
    // On the central meridian the longitude must be exact at other latitudes too; the table row
    // for this same point allows 0.001.
    EXPECT_EQ(ShpExport::utmSouthToLonLat({500000, 7400000}, 23).x(), -45.0);
}

// PROJ's exact transverse Mercator over a grid of each southern zone of Brazil.
TEST(Utm, ConcordaComProj)
{
    for (int zona = 18; zona <= 25; ++zona) {
        SCOPED_TRACE(zona);
        QStringList args{QString::number(zona)};
        std::vector<QPointF> pontos;
        for (double e = 200000; e <= 800000; e += 100000)
            for (double n = 6200000; n <= 9990000; n += 630000) {
                // Each zone gets 49 points, 7 eastings by 7 northings. The point and its argument
                // are added together, since the reply is matched to the points by position alone.
                pontos.push_back({e, n});
                args << QString("%1,%2").arg(e, 0, 'f', 3).arg(n, 0, 'f', 3);
            }
        const auto s = TestSupport::rodarOraculo("proj_oracle.py", args);
        ASSERT_EQ(s.codigo, 0) << qPrintable(s.err);
        const QJsonArray ref = QJsonDocument::fromJson(s.out.toUtf8()).array();
        ASSERT_EQ(ref.size(), int(pontos.size()));
        for (size_t i = 0; i < pontos.size(); ++i) {
            const QPointF g = ShpExport::utmSouthToLonLat(pontos[i], zona);
            // 1e-8 degree is about 1 mm on the ground.
            EXPECT_NEAR(g.x(), ref[int(i)].toArray()[0].toDouble(), 1e-8) << pontos[i].x() << " " << pontos[i].y();
            EXPECT_NEAR(g.y(), ref[int(i)].toArray()[1].toDouble(), 1e-8) << pontos[i].x() << " " << pontos[i].y();
        }
    }
}

TEST(Prj, TextosEReconhecimentoPeloGdal)
{
    const QString geo = "GEOGCS[\"GCS_SIRGAS_2000\",DATUM[\"D_SIRGAS_2000\",SPHEROID[\"GRS_1980\",6378137.0,"
                        "298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
    // Pins the expected text itself, which the projected text below embeds whole.
    EXPECT_EQ(geo.size(), 151);
    EXPECT_EQ(ShpExport::prjText(true, 22), geo);
    // The geographic text does not depend on the zone, so 18 and 22 must give the same string.
    EXPECT_EQ(ShpExport::prjText(true, 18), geo);
    EXPECT_EQ(ShpExport::prjText(false, 22),
              "PROJCS[\"SIRGAS_2000_UTM_Zone_22S\"," + geo +
                  ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],"
                  "PARAMETER[\"False_Northing\",10000000.0],PARAMETER[\"Central_Meridian\",-51.0],"
                  "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]");
    // 6 * 18 - 183 = -75.
    EXPECT_TRUE(ShpExport::prjText(false, 18).contains("PARAMETER[\"Central_Meridian\",-75.0]"));

    // Placed after the text comparisons, so those still run on a machine without the GDAL tool.
    if (!TestSupport::existePrograma("gdalsrsinfo"))
        GTEST_SKIP() << "gdalsrsinfo ausente";
    QTemporaryDir dir;
    struct Caso {
        bool geo;
        int zona;
        const char* epsg;
    };
    // The projected codes are 31960 plus the zone: 18 gives 31978, 22 gives 31982 and 25 gives
    // 31985.
    for (const Caso& c : {Caso{true, 22, "4674"}, Caso{false, 18, "31978"}, Caso{false, 22, "31982"},
                          Caso{false, 25, "31985"}}) {
        SCOPED_TRACE(c.epsg);
        const QString path = dir.filePath(QString("%1.prj").arg(c.epsg));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ShpExport::prjText(c.geo, c.zona).toLatin1());
        // Closing flushes the buffered text; the external program would otherwise find an empty or
        // partial file.
        f.close();
        const auto s = TestSupport::rodar("gdalsrsinfo", {"-e", "-o", "epsg", path});
        EXPECT_EQ(s.codigo, 0) << qPrintable(s.err);
        EXPECT_TRUE(s.out.contains(QString("EPSG:%1").arg(c.epsg))) << qPrintable(s.out);
    }
}

TEST(ShpLimpeza, AneisDescartadosEAbertos)
{
    struct Caso {
        const char* nome;
        std::vector<Anel> aneis;
        int poligonos, abertos, descartados;
    };
    // The last point lies 0.005 from the first, near enough to count as closed. The next ring
    // misses by 0.02 and counts as open, so the limit lies between the two.
    const Anel quase = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0.005, 0}};
    const Anel aberto = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0.02, 0}};
    // Closed, but with just two distinct points it encloses nothing.
    const Anel aba = {{0, 0}, {5, 5}, {0, 0}};
    // The points are at most about 5e-7 apart and collapse into one, which leaves no ring.
    const Anel repetidos = {{1, 1}, {1, 1 + 1e-7}, {1 + 5e-7, 1}};
    // Two of the seven points are repeats, one exact and one 1e-7 away. Without them a closed
    // square of five points remains.
    const Anel comRepetidos = {{0, 0}, {0, 1e-7}, {0, 10}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    // In the last case the near-closed ring and the square are kept, one ring is open, and the
    // spike and the empty ring are discarded: 2, 1 and 2 for five rings. An empty ring counts as
    // discarded, not as open.
    const Caso casos[] = {
        {"fecha a 0,005", {quase}, 1, 0, 0},
        {"aberto a 0,02", {aberto}, 0, 1, 0},
        {"A, B, A", {aba}, 0, 0, 1},
        {"vazio", {Anel{}}, 0, 0, 1},
        {"só pontos repetidos", {repetidos}, 0, 0, 1},
        {"repetidos removidos antes de contar", {comRepetidos}, 1, 0, 0},
        {"mistura", {quase, aberto, aba, Anel{}, quadrado(50, 50, 5)}, 2, 1, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const ShpExport::Result r = ShpExport::check(c.aneis);
        EXPECT_EQ(r.polygons, c.poligonos);
        EXPECT_EQ(r.openRings, c.abertos);
        EXPECT_EQ(r.discarded, c.descartados);
    }
    // The kept ring is closed exactly and keeps its points after the repeats are gone.
    const OdsWriter::ZipEntries e = ShpExport::build({quase}, "q", false, 22);
    const QByteArray shp = e[0].second;
    // The first record starts at 100 with an 8-byte header, and the point count sits 40 bytes into
    // its content. Five points mean that the near-miss end was replaced by the start; adding a
    // closing point would give six.
    EXPECT_EQ(le32(shp, 100 + 8 + 40), 5);
    // The points start 56 bytes into the record, after the 8-byte header and 48 fixed content
    // bytes. Each takes 16 bytes, so 4 * 16 further on is the fifth, which must equal the first
    // bit for bit in value.
    EXPECT_EQ(leD(shp, 100 + 56), leD(shp, 100 + 56 + 4 * 16));
    EXPECT_EQ(leD(shp, 100 + 56 + 8), leD(shp, 100 + 56 + 4 * 16 + 8));
}

TEST(ShpLimpeza, Avisos)
{
    // The two diagonals cross at (5, 5). The lobes run in opposite directions, so the signed area
    // of the ring is 0.
    const Anel oito = {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}};
    // Two lobes joined at one shared corner, and a spike whose tip lies on the ring's own side.
    const Anel oitoNoCanto = {{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {5, 5}, {0, 0}};
    // The spike comes down to (5, 0), inside the side from (0, 0) to (10, 0). It touches that side
    // without passing through it, and this still counts as crossing.
    const Anel pontaNoLado = {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 0.0}, {4, 10}, {0, 10}, {0, 0}};
    // Neighbours along a border logged with 5 000 vertices, 1 cm apart; in the second one vertex of the
    // east plot reaches 1 m into the west one.
    auto vizinhos = [](bool invade) {
        Anel oeste = {{0, 0}}, leste = {{2000, 0}, {2000, 1000}};
        for (int k = 0; k <= 5000; ++k)
            oeste.push_back({1000, 0.2 * k});
        oeste.push_back({0, 1000});
        oeste.push_back({0, 0});
        // Runs downwards because the ring arrives from (2000, 1000). Counting up would make the
        // ring cross itself and add a warning of its own. The invading vertex is k = 2500, at y =
        // 500.
        for (int k = 5000; k >= 0; --k)
            leste.push_back({invade && k == 2500 ? 999 : 1000.01, 0.2 * k});
        leste.push_back({2000, 0});
        return std::vector<Anel> {oeste, leste};
    };
    struct Caso {
        const char* nome;
        std::vector<Anel> aneis;
        QStringList avisos;
    };
    // Touching along a side or at a corner is no overlap, while containment is one in either
    // order, even though no sides cross. In the numbered case the empty ring takes no number, so
    // the square is 1, the eight 2 and the small square 3. Warnings about single rings come before
    // those about pairs.
    const Caso casos[] = {
        {"vizinhos densos", vizinhos(false), {}},
        {"vizinho denso que invade", vizinhos(true), {"os polígonos 1 e 2 se sobrepõem"}},
        {"oito", {oito}, {"o polígono 1 se cruza (laço) — o CAR pode recusar"}},
        {"oito no canto", {oitoNoCanto}, {"o polígono 1 se cruza (laço) — o CAR pode recusar"}},
        {"ponta no lado", {pontaNoLado}, {"o polígono 1 se cruza (laço) — o CAR pode recusar"}},
        {"lado comum", {quadrado(0, 0, 10), quadrado(10, 0, 10)}, {}},
        {"canto comum", {quadrado(0, 0, 10), quadrado(10, 10, 10)}, {}},
        {"dentro de outro", {quadrado(0, 0, 100), quadrado(10, 10, 5)}, {"os polígonos 1 e 2 se sobrepõem"}},
        {"contém outro", {quadrado(10, 10, 5), quadrado(0, 0, 100)}, {"os polígonos 1 e 2 se sobrepõem"}},
        {"cruzados", {quadrado(0, 0, 10), quadrado(5, 5, 10)}, {"os polígonos 1 e 2 se sobrepõem"}},
        {"numerados entre os mantidos",
         {Anel{}, quadrado(0, 0, 10), oito, quadrado(2, 2, 3)},
         {"o polígono 2 se cruza (laço) — o CAR pode recusar", "os polígonos 1 e 2 se sobrepõem",
          "os polígonos 1 e 3 se sobrepõem", "os polígonos 2 e 3 se sobrepõem"}},
        {"separados", {quadrado(0, 0, 10), quadrado(20, 0, 10)}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Compares the whole list, so an extra warning or another order fails as well.
        EXPECT_EQ(ShpExport::check(c.aneis).warnings, c.avisos);
    }
    // The crossing ring is written all the same.
    EXPECT_EQ(ShpExport::check({oito}).polygons, 1);
}

// Header, records and index of the main file; the attribute table; orientation of the rings.
TEST(ShpArquivos, BytesDosQuatroArquivos)
{
    // This ring and the triangle are counterclockwise and must be reversed on writing; horario is
    // already clockwise.
    const Anel anti = quadrado(0, 0, 10, true);
    const Anel horario = quadrado(100, 200, 20);
    const Anel triangulo = {{300, 300}, {310, 300}, {305, 310}, {300, 300}};
    ShpExport::Result r;
    const OdsWriter::ZipEntries e = ShpExport::build({anti, horario, triangulo}, "talhoes", false, 22, &r);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].first, "talhoes.shp");
    EXPECT_EQ(e[1].first, "talhoes.shx");
    EXPECT_EQ(e[2].first, "talhoes.dbf");
    EXPECT_EQ(e[3].first, "talhoes.prj");
    EXPECT_EQ(r.polygons, 3);

    const QByteArray shp = e[0].second, shx = e[1].second;
    // A polygon's content has 48 fixed bytes: type 4, box 32, two counts 8 and one part index 4.
    // At 16 bytes a point, the three records hold 128, 128 and 112 bytes, and the file 492.
    const int conteudos[] = {48 + 16 * 5, 48 + 16 * 5, 48 + 16 * 4};
    EXPECT_EQ(shp.size(), 100 + 3 * 8 + conteudos[0] + conteudos[1] + conteudos[2]);
    // The main file and the index share the same 100-byte header except for the length, so one
    // loop checks both.
    for (const QByteArray& h : {shp, shx}) {
        EXPECT_EQ(be32(h, 0), 9994);
        for (int i = 4; i < 24; i += 4)
            EXPECT_EQ(be32(h, i), 0);
        // Lengths are counted in 16-bit words: 246 for the 492 bytes of the main file, 62 for the
        // 124 of the index.
        EXPECT_EQ(be32(h, 24), h.size() / 2);
        EXPECT_EQ(le32(h, 28), 1000);
        EXPECT_EQ(le32(h, 32), 5);
        // The box covers all three rings in the order xmin, ymin, xmax, ymax; the triangle sets
        // both maxima. The Z and M ranges after it are zero because the shapes are
        // two-dimensional.
        EXPECT_EQ(leD(h, 36), 0.0);
        EXPECT_EQ(leD(h, 44), 0.0);
        EXPECT_EQ(leD(h, 52), 310.0);
        EXPECT_EQ(leD(h, 60), 310.0);
        for (int i = 68; i < 100; i += 8)
            EXPECT_EQ(leD(h, i), 0.0);
    }
    EXPECT_EQ(shx.size(), 100 + 3 * 8);
    int p = 100;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(be32(shp, p), i + 1);
        // The content length leaves out the 8-byte record header: 64, 64 and 56 words.
        EXPECT_EQ(be32(shp, p + 4), conteudos[i] / 2);
        // The index stores where each record starts, also in words. The records start at bytes
        // 100, 236 and 372, so the entries are 50, 118 and 186.
        EXPECT_EQ(be32(shx, 100 + 8 * i), p / 2);
        EXPECT_EQ(be32(shx, 100 + 8 * i + 4), conteudos[i] / 2);
        EXPECT_EQ(le32(shp, p + 8), 5);
        EXPECT_EQ(le32(shp, p + 44), 1);
        EXPECT_EQ(le32(shp, p + 52), 0);
        // Clockwise: the signed area of the written ring is negative.
        const int n = le32(shp, p + 48);
        double area = 0;
        for (int k = 0; k + 1 < n; ++k) {
            const int q = p + 56 + 16 * k;
            // One shoelace term: q holds x and q + 8 y of this point, q + 16 and q + 24 those of
            // the next. The sum is twice the signed area, so a 10 by 10 square written clockwise
            // gives -200.
            area += leD(shp, q) * leD(shp, q + 24) - leD(shp, q + 16) * leD(shp, q + 8);
        }
        EXPECT_LT(area, 0.0);
        p += 8 + conteudos[i];
    }
    // The clockwise square keeps its order.
    EXPECT_EQ(leD(shp, 100 + 8 + conteudos[0] + 56), 100.0);
    // With the start at (100, 200), a second point whose y is 220 shows that the ring still goes
    // up first; reversed, it would go right and keep y at 200.
    EXPECT_EQ(leD(shp, 100 + 8 + conteudos[0] + 56 + 8), 200.0);
    EXPECT_EQ(leD(shp, 100 + 8 + conteudos[0] + 56 + 24), 220.0);

    const QByteArray dbf = e[2].second;
    const QDate hoje = QDate::currentDate();
    // The 65 bytes are a 32-byte header, one 32-byte field descriptor and the terminator 0x0D.
    // Each record takes 11, a deletion flag and 10 digits, and the end mark 0x1A closes the file
    // at 99 bytes.
    EXPECT_EQ(dbf.size(), 65 + 3 * 11 + 1);
    EXPECT_EQ(dbf[0], char(3));
    EXPECT_EQ(dbf[1], char(hoje.year() - 1900));
    EXPECT_EQ(dbf[2], char(hoje.month()));
    EXPECT_EQ(dbf[3], char(hoje.day()));
    EXPECT_EQ(le32(dbf, 4), 3);
    // Two little-endian 16-bit numbers: header length 0x41 = 65 and record length 0x0b = 11.
    EXPECT_EQ(dbf.mid(8, 4), QByteArray("\x41\x00\x0b\x00", 4));
    EXPECT_EQ(dbf.mid(32, 11), QByteArray("ID\0\0\0\0\0\0\0\0\0", 11));
    EXPECT_EQ(dbf[43], 'N');
    EXPECT_EQ(dbf[48], char(10));
    EXPECT_EQ(dbf[64], char(0x0D));
    // Each record opens with a blank, meaning not deleted, followed by the ID right-aligned in 10
    // characters.
    EXPECT_EQ(dbf.mid(65, 33), QByteArray("          1          2          3"));
    EXPECT_EQ(dbf.back(), char(0x1A));
    EXPECT_EQ(e[3].second, ShpExport::prjText(false, 22).toLatin1());
}

// Each field of a table takes its own width and decimals from its values; a value that is no number, or
// wider than 19 characters without decimals, leaves no table.
TEST(ShpArquivos, TabelaDbfDeCamposNumericos)
{
    // The declared width is a minimum: 12345 widens field A from 3 to 5, while "-1.00" fits in the
    // 6 of the second field. -1.005 becomes -1.00 because the nearest double is slightly closer to
    // zero than the decimal.
    const QByteArray t =
        ShpExport::tabelaDbf({{"A", 3, 0, {7, 12345}}, {"B_LONGO_DEMAIS", 6, 2, {-1.005, 2.5}}});
    ASSERT_EQ(t.size(), 32 + 64 + 1 + 2 * (1 + 5 + 6) + 1);
    EXPECT_EQ(le32(t, 4), 2);
    // The header takes 32 + 64 + 1 = 97 bytes (0x61) and a record 1 + 5 + 6 = 12 (0x0c).
    EXPECT_EQ(t.mid(8, 4), QByteArray("\x61\x00\x0c\x00", 4));
    // A field name has 11 bytes including the closing NUL, so the longer name is cut to 10
    // characters.
    EXPECT_EQ(t.mid(64, 11), QByteArray("B_LONGO_DE\0", 11));
    EXPECT_EQ(t[48], 5);
    EXPECT_EQ(t[80], 6);
    EXPECT_EQ(t[81], 2);
    EXPECT_EQ(t.mid(97, 24), QByteArray("     7 -1.00") + " 12345  2.50");
    EXPECT_EQ(t.back(), char(0x1A));

    QString erro;
    EXPECT_TRUE(ShpExport::tabelaDbf({{"A", 3, 0, {1, std::nan("")}}}, &erro).isEmpty());
    EXPECT_EQ(erro, QStringLiteral("O valor do registro 2 do campo A não é um número."));
    // Even without decimals -1e19 needs 21 characters, a sign and 20 digits. The message counts
    // records from 1.
    EXPECT_TRUE(ShpExport::tabelaDbf({{"A", 3, 2, {1, 2, -1e19}}}, &erro).isEmpty());
    EXPECT_EQ(erro, QStringLiteral("O valor do registro 3 não cabe no campo A do DBF."));
    // A sign and 18 digits fill the 19 characters exactly. Two decimals would need 22, so the
    // field drops them and the value is kept.
    const QByteArray semDecimais = ShpExport::tabelaDbf({{"A", 3, 2, {-1e17}}});
    ASSERT_EQ(semDecimais.size(), 32 + 32 + 1 + 1 + 19 + 1);
    EXPECT_EQ(semDecimais[48], 19);
    EXPECT_EQ(semDecimais[49], 0);
}

// OGR reads the set inside the ZIP: geometry type, count, extent and the coordinate system.
TEST(ShpArquivos, OgrLeOConjuntoNoZip)
{
    QTemporaryDir dir;
    const std::vector<Anel> aneis = {quadrado(600000, 7400000, 500, true), quadrado(601000, 7401000, 300)};
    struct Caso {
        bool geo;
        const char* epsg;
    };
    for (const Caso& c : {Caso{false, "31982"}, Caso{true, "4674"}}) {
        SCOPED_TRACE(c.epsg);
        const QString path = dir.filePath(QString("poligonos%1.zip").arg(c.epsg));
        ShpExport::Result r;
        QString err;
        ASSERT_TRUE(ShpExport::writeZip(path, aneis, "Prescrição", c.geo, 22, &r, &err)) << qPrintable(err);
        EXPECT_EQ(r.polygons, 2);
        // Reads the layer through GDAL's ZIP file system without unpacking. The accented name must
        // survive in the ZIP entry for this path to be found.
        const QJsonArray camadas = ogr("/vsizip/" + path + "/Prescrição.shp");
        ASSERT_EQ(camadas.size(), 1);
        const QJsonObject l = camadas[0].toObject();
        EXPECT_EQ(l["geom"].toString(), "Polygon");
        EXPECT_EQ(l["count"].toInt(), 2);
        EXPECT_EQ(l["epsg"].toString(), c.epsg);
        EXPECT_EQ(l["fields"].toArray(), QJsonArray({"ID"}));
        const QJsonArray ext = l["extent"].toArray();   // minx, maxx, miny, maxy
        if (TestSupport::existePrograma("ogrinfo")) {
            const auto o = TestSupport::rodar("ogrinfo", {"-ro", "-so", "-al", "/vsizip/" + path});
            EXPECT_EQ(o.codigo, 0) << qPrintable(o.err);
            EXPECT_TRUE(o.out.contains("Geometry: Polygon")) << qPrintable(o.out);
            EXPECT_TRUE(o.out.contains("Feature Count: 2")) << qPrintable(o.out);
            EXPECT_TRUE(o.out.contains(c.geo ? "SIRGAS 2000" : "SIRGAS 2000 / UTM zone 22S")) << qPrintable(o.out);
            if (!c.geo) {
                EXPECT_TRUE(o.out.contains("Extent: (600000.000000, 7400000.000000) - (601300.000000, 7401300.000000)"))
                    << qPrintable(o.out);
            }
        }
        if (c.geo) {
            // The start values lie outside any longitude or latitude, so the first point replaces
            // them. Every corner is converted because a square in UTM is no longer aligned with
            // the axes in degrees. Exact equality then asks that the file hold the same doubles
            // that utmSouthToLonLat gives here.
            double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
            for (const Anel& a : aneis)
                for (const QPointF& p : a) {
                    const QPointF g = ShpExport::utmSouthToLonLat(p, 22);
                    x0 = std::min(x0, g.x()), x1 = std::max(x1, g.x());
                    y0 = std::min(y0, g.y()), y1 = std::max(y1, g.y());
                }
            EXPECT_EQ(ext[0].toDouble(), x0);
            EXPECT_EQ(ext[1].toDouble(), x1);
            EXPECT_EQ(ext[2].toDouble(), y0);
            EXPECT_EQ(ext[3].toDouble(), y1);
            EXPECT_NEAR(ext[0].toDouble(), -50.021, 0.001);
        } else {
            // The union of both squares: the first starts at (600000, 7400000), the second ends at
            // (601000 + 300, 7401000 + 300).
            EXPECT_EQ(ext[0].toDouble(), 600000.0);
            EXPECT_EQ(ext[1].toDouble(), 601300.0);
            EXPECT_EQ(ext[2].toDouble(), 7400000.0);
            EXPECT_EQ(ext[3].toDouble(), 7401300.0);
        }
    }

    const QString linhas = dir.filePath("linhas.zip");
    int n = -1;
    QString err;
    // The second line collapses to a single point and is dropped, while the first keeps two points
    // after its repeated end is removed, so two of the three are written.
    ASSERT_TRUE(ShpExport::writeLinesZip(linhas,
                                         {{{600000, 7400000}, {600100, 7400050}, {600100, 7400050}},
                                          {{1, 1}, {1, 1 + 1e-7}},
                                          {{600200, 7400000}, {600300, 7400100}, {600400, 7400000}}},
                                         "linhas", false, 22, &n, &err))
        << qPrintable(err);
    EXPECT_EQ(n, 2);
    const QJsonArray camadas = ogr("/vsizip/" + linhas + "/linhas.shp");
    ASSERT_EQ(camadas.size(), 1);
    EXPECT_EQ(camadas[0].toObject()["geom"].toString(), "Line String");
    EXPECT_EQ(camadas[0].toObject()["count"].toInt(), 2);
    EXPECT_EQ(camadas[0].toObject()["extent"].toArray()[3].toDouble(), 7400100.0);
}

TEST(ShpArquivos, NadaParaExportar)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nada.zip");
    ShpExport::Result r;
    QString err;
    // The first ring ends 1 unit from its start and stays open, and the second is empty. The call
    // fails before it creates a file, yet still fills in the counts that explain why.
    EXPECT_FALSE(ShpExport::writeZip(path, {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {1, 0}}, {}}, "x", false, 22, &r,
                                     &err));
    EXPECT_EQ(err, "Nenhum polígono fechado para exportar.");
    EXPECT_EQ(r.openRings, 1);
    EXPECT_EQ(r.discarded, 1);
    EXPECT_FALSE(QFileInfo::exists(path));

    int n = -1;
    EXPECT_FALSE(ShpExport::writeLinesZip(path, {{{1, 1}, {1, 1 + 1e-7}}, {}}, "x", false, 22, &n, &err));
    EXPECT_EQ(err, "Nenhuma linha para exportar.");
    // The count is set to 0 on failure as well, replacing the -1 it started with.
    EXPECT_EQ(n, 0);
    // Follows the same rule as the writer: the first line is a single point after the repeats go,
    // the second has two distinct points.
    EXPECT_EQ(ShpExport::countLines({{{1, 1}, {1, 1 + 1e-7}}, {{0, 0}, {1, 1}}}), 1);
    EXPECT_FALSE(QFileInfo::exists(path));

    // The ring is valid, so the missing folder is what fails. The result pointer may be null.
    EXPECT_FALSE(ShpExport::writeZip(dir.filePath("nao/existe.zip"), {quadrado(0, 0, 1)}, "x", false, 22, nullptr, &err));
    EXPECT_TRUE(err.startsWith("Não foi possível criar o arquivo: "));
}
