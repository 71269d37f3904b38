// The field files of sample points: exact texts, quoting and XML escaping, and the files read back by
// real readers (GDAL/OGR for CSV with E/N columns, GPX and KML; python's csv module).
#include "sampling/Amostragem.h"

#include "common/TestSupport.h"
#include "formats/ShpExport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::vector<Amostragem::Amostra> amostras()
{
    // The first sample tests rounding to three decimals, the second quotes, separator, markup and
    // an empty plot, the third control characters and a line break. The literal is split before
    // "fim" because the hexadecimal escape would otherwise swallow the "f".
    return {{"T-01-01", "T-01", {500123.4567, 7400000.1}},
        {QString::fromUtf8("Ponto \"A\" & <B>; ação"), "", {500200, 7400100}},
        {QStringLiteral("Ctrl\x01\x1f" "fim"), QString::fromUtf8("Talhão\n2"), {500000.25, 7399999}}};
}

std::vector<QPointF> geograficas(const std::vector<Amostragem::Amostra>& as)
{
    std::vector<QPointF> r;
    // Converted as zone 23 south. The result keeps the order of the samples, because the writers
    // pair the two lists by index.
    for (const auto& a : as)
        r.push_back(ShpExport::utmSouthToLonLat(a.ponto, 23));
    return r;
}

QString gravar(const QTemporaryDir& dir, const QString& nome, const QString& texto)
{
    const QString caminho = dir.filePath(nome);
    // Opened without text mode, so line endings reach the disk unchanged. The file closes on
    // return, which flushes it before another process reads it.
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto.toUtf8());
    return caminho;
}

QJsonArray oraculo(const QString& modo, const QString& caminho)
{
    const auto s = TestSupport::rodarOraculo("campo_oracle.py", {modo, caminho});
    EXPECT_EQ(s.codigo, 0) << qPrintable(s.err);
    // Output that is not a JSON array gives an empty one, which the callers' size checks then
    // catch.
    return QJsonDocument::fromJson(s.out.toUtf8()).array();
}

TEST(ArquivosCampo, TextoCsv)
{
    const QString csv = Amostragem::csvParaCampo(amostras());
    // Matching from the very start also rules out a byte order mark. 500123.4567 is written as
    // 500123.457.
    EXPECT_TRUE(csv.startsWith("amostra;talhao;E;N\r\nT-01-01;T-01;500123.457;7400000.100\r\n"));
    // A field holding a quote or a semicolon is quoted and its inner quotes doubled, while the
    // empty plot stays bare between two separators.
    EXPECT_TRUE(csv.contains(QString::fromUtf8("\"Ponto \"\"A\"\" & <B>; ação\";;500200.000;7400100.000\r\n")));
    EXPECT_TRUE(csv.contains(QString::fromUtf8(";\"Talhão\n2\";500000.250;7399999.000\r\n")));
}

TEST(ArquivosCampo, TextoGpxEKml)
{
    const auto as = amostras();
    // Coordinates are given by hand so the expected text does not depend on the projection.
    const std::vector<QPointF> ll = {{-45.123456789, -23.5}, {-45, -23}, {1, 2}};
    const QString g = Amostragem::gpx(as, ll);
    EXPECT_TRUE(g.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"Korvendo\" "
                             "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"));
    // GPX carries eight decimals, so -45.123456789 becomes -45.12345679. The KML below keeps nine
    // and puts longitude first.
    EXPECT_TRUE(g.contains("<wpt lat=\"-23.50000000\" lon=\"-45.12345679\"><name>T-01-01</name><desc>T-01</desc></wpt>\n"));
    EXPECT_TRUE(g.contains(QString::fromUtf8("<name>Ponto &quot;A&quot; &amp; &lt;B&gt;; ação</name><desc></desc>")));
    // XML 1.0 does not allow these control characters even when escaped, so they are dropped from
    // the name.
    EXPECT_TRUE(g.contains("<name>Ctrlfim</name>"));
    EXPECT_TRUE(g.endsWith("</gpx>\n"));
    const QString k = Amostragem::kml(as, ll);
    EXPECT_TRUE(k.contains("<coordinates>-45.123456789,-23.500000000,0</coordinates>"));
    EXPECT_TRUE(k.contains("<description></description>"));
    EXPECT_TRUE(k.endsWith("</Document>\n</kml>\n"));
    // One waypoint per index present in both lists.
    EXPECT_EQ(Amostragem::gpx(as, {{1, 2}}).count("<wpt "), 1);
}

TEST(ArquivosCampo, LidosPelosLeitoresReais)
{
    if (!TestSupport::pythonTemModulo("osgeo"))
        GTEST_SKIP() << "sem python3-gdal";
    QTemporaryDir dir;
    const auto as = amostras();
    const auto ll = geograficas(as);

    const QString csv = gravar(dir, "a.csv", Amostragem::csvParaCampo(as));
    const QJsonArray linhas = oraculo("csv", csv);
    // The csv reader returns the header as a row, giving four; OGR turns it into field names and
    // returns three.
    ASSERT_EQ(linhas.size(), 4);
    EXPECT_EQ(linhas[1].toArray()[0].toString(), "T-01-01");
    EXPECT_EQ(linhas[2].toArray()[0].toString(), as[1].nome);
    EXPECT_EQ(linhas[3].toArray()[1].toString(), as[2].talhao);
    const QJsonArray ogrCsv = oraculo("ogr", csv);
    ASSERT_EQ(ogrCsv.size(), 3);
    EXPECT_EQ(ogrCsv[1].toArray()[0].toString(), as[1].nome);
    // The expected value is the rounded one in the file, not the original 500123.4567.
    EXPECT_NEAR(ogrCsv[0].toArray()[2].toDouble(), 500123.457, 1e-9);
    EXPECT_NEAR(ogrCsv[0].toArray()[3].toDouble(), 7400000.1, 1e-9);

    for (const char* nome : {"a.gpx", "a.kml"}) {
        const bool ehGpx = QString(nome).endsWith("gpx");
        const QString texto = ehGpx ? Amostragem::gpx(as, ll) : Amostragem::kml(as, ll);
        const QJsonArray fs = oraculo("ogr", gravar(dir, nome, texto));
        ASSERT_EQ(fs.size(), 3) << nome;
        for (int i = 0; i < 3; ++i) {
            const QJsonArray f = fs[i].toArray();
            // Rounding to eight decimals moves a value by at most 0.5e-8, and to nine by 0.5e-9,
            // so each tolerance is twice the error its format can cause.
            EXPECT_NEAR(f[2].toDouble(), ll[size_t(i)].x(), ehGpx ? 1e-8 : 1e-9) << nome;
            EXPECT_NEAR(f[3].toDouble(), ll[size_t(i)].y(), ehGpx ? 1e-8 : 1e-9) << nome;
        }
        EXPECT_EQ(fs[0].toArray()[1].toString(), "T-01") << nome;
        EXPECT_EQ(fs[1].toArray()[0].toString(), as[1].nome) << nome;
        EXPECT_EQ(fs[2].toArray()[0].toString(), "Ctrlfim") << nome;
    }
}

TEST(ArquivosCampo, AssociacaoAoPrimeiroTalhaoDaLista)
{
    Talhoes::Talhao a, b;
    a.nome = "A";
    a.anel = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    b.nome = "B";
    b.anel = {{50, 0}, {200, 0}, {200, 100}, {50, 100}, {50, 0}};
    // The plots overlap between x 50 and 100. The point at 75 lies in both and takes A, the first
    // in the list; 150 lies only in B, and 500 in neither, so its plot stays empty.
    const auto r = Amostragem::associarTalhoes({{"1", "", {75, 50}}, {"2", "", {150, 50}}, {"3", "", {500, 50}}}, {a, b});
    EXPECT_EQ(r[0].talhao, "A");
    EXPECT_EQ(r[1].talhao, "B");
    EXPECT_EQ(r[2].talhao, "");
    // With no plots to search, a name already on the sample is kept.
    EXPECT_EQ(Amostragem::associarTalhoes({{"1", "x", {75, 50}}}, {})[0].talhao, "x");
}

} // namespace
