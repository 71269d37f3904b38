// The ODS writer: package order, the content part's exact text, escaping, and GDAL reading it.
#include "formats/OdsWriter.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using OdsWriter::Sheet;

namespace {

// Gives an empty array when the file can't be opened, so a missing package shows up in the caller
// as failed byte comparisons.
QByteArray ler(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Ods, PacoteComMimetypePrimeiroEGuardado)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ods");
    QString err;
    ASSERT_TRUE(OdsWriter::writeSpreadsheet(path, {Sheet{"S", {{"a"}}}}, &err)) << qPrintable(err);
    const QByteArray z = ler(path);
    // The first local header: stored, name "mimetype", the 46 bytes right after it.
    EXPECT_EQ(z.mid(0, 4), QByteArray("PK\x03\x04", 4));
    // Bytes 8 and 9 of a local header hold the compression method, and 0 means stored. A reader
    // can then recognise the type from plain bytes at a fixed place.
    EXPECT_EQ(z.mid(8, 2), QByteArray(2, '\0'));
    // The fixed part of the header takes 30 bytes and the name 8, so the data can start at 38 only
    // when the extra field is empty. An extra field on this entry would shift the type text and
    // fail the next check.
    EXPECT_EQ(z.mid(30, 8), "mimetype");
    EXPECT_EQ(z.mid(38, 46), "application/vnd.oasis.opendocument.spreadsheet");
    EXPECT_EQ(OdsWriter::zipEntryNames(z),
              QStringList({"mimetype", "META-INF/manifest.xml", "content.xml", "meta.xml", "styles.xml"}));

    const auto s = TestSupport::rodarOraculo("zip_oracle.py", {"check", path});
    ASSERT_EQ(s.codigo, 0) << qPrintable(s.err);

    // The entries come back as name and content pairs in package order, so the indexes below
    // follow the list just checked: 1 is the manifest, 3 meta.xml and 4 styles.xml. The size is
    // asserted first because those indexes would otherwise run past the end.
    const OdsWriter::ZipEntries e = OdsWriter::readZip(z);
    ASSERT_EQ(e.size(), 5u);
    // The manifest lists the package itself as "/" and the three XML parts, but neither mimetype
    // nor its own entry.
    EXPECT_EQ(e[1].second,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
              "manifest:version=\"1.2\">\n"
              "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
              "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>\n"
              "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
              "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>\n"
              "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n"
              "</manifest:manifest>\n");
    EXPECT_EQ(e[3].second, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta "
                           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" office:version=\"1.2\">"
                           "<office:meta/></office:document-meta>\n");
    EXPECT_EQ(e[4].second, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles "
                           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" office:version=\"1.2\">"
                           "<office:styles/></office:document-styles>\n");
}

TEST(Ods, TextoDoConteudo)
{
    // corpo holds just the text between the spreadsheet tags; the loop adds the fixed envelope
    // around it.
    struct Caso {
        const char* nome;
        std::vector<Sheet> planilhas;
        QString corpo;
    };
    // An empty cell still writes an element, so "x" stays in the second column. "1,5" is written
    // as a string, not as a number. U+0001, U+000B and U+FFFF disappear because XML 1.0 does not
    // allow them, even as escapes.
    const Caso casos[] = {
        {"sem planilhas", {}, ""},
        {"planilha sem linhas", {Sheet{"Vazia", {}}}, "<table:table table:name=\"Vazia\">\n</table:table>\n"},
        {"linha sem células e células vazias",
         {Sheet{"S", {{}, {"", "x", ""}, {"1,5"}}}},
         "<table:table table:name=\"S\">\n<table:table-row></table:table-row>\n"
         "<table:table-row><table:table-cell/><table:table-cell office:value-type=\"string\"><text:p>x</text:p>"
         "</table:table-cell><table:table-cell/></table:table-row>\n"
         "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>1,5</text:p></table:table-cell>"
         "</table:table-row>\n</table:table>\n"},
        {"escapes e proibidos",
         {Sheet{"a'b\"<&>", {{QString("T&1 <x> \"y\" 'z'\x01\x0b") + QChar(0xFFFF)}}}},
         "<table:table table:name=\"a&apos;b&quot;&lt;&amp;&gt;\">\n<table:table-row><table:table-cell "
         "office:value-type=\"string\"><text:p>T&amp;1 &lt;x&gt; &quot;y&quot; &apos;z&apos;</text:p>"
         "</table:table-cell></table:table-row>\n</table:table>\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Builds the parts in memory, without a ZIP. The name at index 2 is asserted so that a
        // change of part order fails there and not as a confusing text difference.
        const OdsWriter::ZipEntries e = OdsWriter::spreadsheetEntries(c.planilhas);
        ASSERT_EQ(e[2].first, "content.xml");
        const QString esperado =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">\n"
            "<office:body><office:spreadsheet>\n" +
            c.corpo + "</office:spreadsheet></office:body></office:document-content>\n";
        EXPECT_EQ(QString::fromUtf8(e[2].second), esperado);
    }
}

// GDAL's spreadsheet driver opens the file and reads the tables.
TEST(Ods, LeitorReal)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("talhoes.ods");
    ASSERT_TRUE(OdsWriter::writeSpreadsheet(
        path, {Sheet{"Talhões", {{"Nome", "Cultura"}, {"T1 & T2", "Soja"}, {"Área \"norte\"", ""}}},
               Sheet{"Resumo", {{"Total"}, {"12,5"}}}}));
    const auto g = TestSupport::rodarOraculo("ogr_oracle.py", {path});
    ASSERT_EQ(g.codigo, 0) << qPrintable(g.err);
    const QJsonArray camadas = QJsonDocument::fromJson(g.out.toUtf8()).array();
    ASSERT_EQ(camadas.size(), 2);
    const QJsonObject t = camadas[0].toObject();
    EXPECT_EQ(t["name"].toString(), "Talhões");
    // Three rows were written but two are counted: the reader takes the first one, Nome and
    // Cultura, as field names.
    EXPECT_EQ(t["count"].toInt(), 2);
    EXPECT_EQ(t["fields"].toArray()[0].toString(), "Nome");
    EXPECT_EQ(t["rows"].toArray()[0].toArray()[0].toString(), "T1 & T2");
    EXPECT_EQ(t["rows"].toArray()[1].toArray()[0].toString(), "Área \"norte\"");
    EXPECT_EQ(camadas[1].toObject()["name"].toString(), "Resumo");

    // Table names: tab, CR and LF as blanks, then repeated names numbered, as in the XLSX writer.
    const QString nomes = dir.filePath("nomes.ods");
    // After the blanks are put in, the names are "A B" and "a b". They differ in case alone and
    // still count as repeated, so the second gets " (2)".
    ASSERT_TRUE(OdsWriter::writeSpreadsheet(nomes, {Sheet{"A\tB", {{"x"}}}, Sheet{"a\nb", {{"y"}}}}));
    const auto n = TestSupport::rodarOraculo("ogr_oracle.py", {nomes});
    ASSERT_EQ(n.codigo, 0) << qPrintable(n.err);
    const QJsonArray tabelas = QJsonDocument::fromJson(n.out.toUtf8()).array();
    ASSERT_EQ(tabelas.size(), 2);
    EXPECT_EQ(tabelas[0].toObject()["name"].toString(), "A B");
    EXPECT_EQ(tabelas[1].toObject()["name"].toString(), "a b (2)");

    QString err;
    // The folder "nao" does not exist, so the file can't be created. An empty sheet list is valid
    // content, as the case "sem planilhas" shows, which leaves the path as the cause. The text
    // after the prefix is left free.
    EXPECT_FALSE(OdsWriter::writeSpreadsheet(dir.filePath("nao/existe.ods"), {}, &err));
    EXPECT_TRUE(err.startsWith("Não foi possível criar o arquivo: "));
}
