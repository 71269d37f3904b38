// The generic XLSX writer: cell XML by value type, sheet names, characters XML forbids, format limits,
// and the workbook as openpyxl and GDAL read it.
#include "formats/XlsxSimples.h"

#include "formats/Zip.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <limits>

using XlsxSimples::Aba;

namespace {

// Gives an empty list when the file cannot be opened, so a failed write shows up in the callers as
// missing parts and not as a crash.
OdsWriter::ZipEntries lerPacote(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return OdsWriter::readZip(f.readAll());
}

// Scans the entries for an exact name and decodes the bytes as UTF-8. A missing part gives a null
// string, on which every later contains, startsWith or endsWith check for a non-empty text fails.
QString parte(const OdsWriter::ZipEntries& pacote, const QString& nome)
{
    for (const auto& [n, dados] : pacote)
        if (n == nome)
            return QString::fromUtf8(dados);
    return {};
}

// Writes the workbook to a temporary folder and returns the XML of sheet k, counted from 1. The
// folder goes away on return, which is fine because the text is already a copy in memory.
QString planilhaDe(const std::vector<Aba>& abas, int k = 1)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.xlsx");
    QString err;
    // EXPECT and not ASSERT: the fatal macros return without a value, so they do not compile in a
    // function that returns a string.
    EXPECT_TRUE(XlsxSimples::escrever(path, abas, &err)) << qPrintable(err);
    return parte(lerPacote(path), QString("xl/worksheets/sheet%1.xml").arg(k));
}

} // namespace

// Each kind of value gives the cell the format asks for, or none.
TEST(Xlsx, CelulasPorTipo)
{
    struct Caso {
        const char* nome;
        QVariant valor;
        QString celula;   // empty: no cell
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The s attribute is a position in the style list: 0 text, 1 header, 2 decimal, 3 date, 4
    // integer. Dates count days from 1899-12-30, so 1900-01-01 is 2. Numbers pass through a
    // double: 2^53 + 1 has no exact double and comes out as 9007199254740992. The control
    // character literals are split in two because "\x01b" would read the b as one more hex digit.
    const Caso casos[] = {
        {"data 1900-01-01", QDate(1900, 1, 1), "<c r=\"A2\" s=\"3\"><v>2.000000</v></c>"},
        {"data inválida", QDate(), ""},
        {"int 7", 7, "<c r=\"A2\" s=\"4\"><v>7.000000</v></c>"},
        {"unsigned", 7u, "<c r=\"A2\" s=\"4\"><v>7.000000</v></c>"},
        {"64 bits acima de 2^53", qlonglong((1LL << 53) + 1), "<c r=\"A2\" s=\"4\"><v>9007199254740992.000000</v></c>"},
        {"double 0.5", 0.5, "<c r=\"A2\" s=\"2\"><v>0.500000</v></c>"},
        {"float", 1.25f, "<c r=\"A2\" s=\"2\"><v>1.250000</v></c>"},
        {"negativo", -1234567.25, "<c r=\"A2\" s=\"2\"><v>-1234567.250000</v></c>"},
        {"NaN", nan, ""},
        {"infinito", inf, ""},
        {"menos infinito", -inf, ""},
        {"texto com <", QString("a<b & \"c\" 'd'"),
         "<c r=\"A2\" t=\"inlineStr\" s=\"0\"><is><t xml:space=\"preserve\">a&lt;b &amp; &quot;c&quot; 'd'</t></is></c>"},
        {"texto vazio", QString(), ""},
        {"nulo", QVariant(), ""},
        {"bool vira texto", true, "<c r=\"A2\" t=\"inlineStr\" s=\"0\"><is><t xml:space=\"preserve\">true</t></is></c>"},
        {"controles caem", QString("a\x01" "b\x1f" "c\td\ne"),
         "<c r=\"A2\" t=\"inlineStr\" s=\"0\"><is><t xml:space=\"preserve\">abc\td\ne</t></is></c>"},
        {"não caracteres e surrogates sós",
         QString("x") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xD800) + "y" + QChar(0xDC00) + QString::fromUtf8("😀"),
         QString("<c r=\"A2\" t=\"inlineStr\" s=\"0\"><is><t xml:space=\"preserve\">xy") + QString::fromUtf8("😀") +
             "</t></is></c>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString xml = planilhaDe({Aba{"S", {}, {{c.valor}}}});
        // The whole row is compared, opening tag to closing tag, so an empty celula demands a row
        // with nothing in it. Data starts at row 2 because row 1 belongs to the header even when
        // there is none.
        const QString linha = "<row r=\"2\">" + c.celula + "</row>";
        EXPECT_TRUE(xml.contains(linha)) << qPrintable(xml);
    }
}

// A text longer than a cell holds is cut to 32,767 characters, never inside a surrogate pair.
TEST(Xlsx, TextoLongoDemais)
{
    // The emoji takes two UTF-16 units, at positions 32,767 and 32,768. A plain cut at 32,767
    // would keep only its first half, so the text must stop at 32,766; the row of b has no pair
    // there and keeps the full 32,767.
    const QString longo = QString(32766, 'a') + QString::fromUtf8("😀") + "fim";
    const QString xml = planilhaDe({Aba{"S", {}, {{longo}, {QString(40000, 'b')}}}});
    EXPECT_TRUE(xml.contains("preserve\">" + QString(32766, 'a') + "</t>"));
    EXPECT_TRUE(xml.contains("preserve\">" + QString(32767, 'b') + "</t>"));
}

TEST(Xlsx, LinhasColunasECabecalho)
{
    // Column i holds the value i, so each reference can be checked against its number: 26 is Z, 27
    // is AA, 702 (26 + 26 * 26) is ZZ and 703 is AAA.
    QList<QVariant> longa;
    for (int i = 1; i <= 703; ++i)
        longa << i;
    // An empty header still gives a cell (B1), while an empty row gives a bare row element and a
    // null value gives no cell, so the third row starts at B3. The width range stays at columns 1
    // to 30 although the longest row has 703.
    const QString xml = planilhaDe({Aba{"S", {"Talhão", ""}, {{}, {QVariant(), "b"}, longa}}});
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet "
                               "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><cols><col "
                               "min=\"1\" max=\"30\" width=\"18\" customWidth=\"1\"/></cols><sheetData>"));
    EXPECT_TRUE(xml.contains("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">Talhão"
                             "</t></is></c><c r=\"B1\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\"></t></is>"
                             "</c></row><row r=\"2\"></row><row r=\"3\"><c r=\"B3\" t=\"inlineStr\""));
    // The value is part of each fragment because the reference alone is ambiguous: "Z4" is also
    // the end of "ZZ4", and "AA4" of "AAA4".
    for (const char* ref : {"Z4\" s=\"4\"><v>26.", "AA4\" s=\"4\"><v>27.", "ZZ4\" s=\"4\"><v>702.", "AAA4\" s=\"4\"><v>703."})
        EXPECT_TRUE(xml.contains(ref)) << ref;
    EXPECT_TRUE(xml.endsWith("</row></sheetData></worksheet>"));

    const QString semCabecalho = planilhaDe({Aba{"S", {}, {{1.0}}}});
    EXPECT_TRUE(semCabecalho.contains("<sheetData><row r=\"1\"></row><row r=\"2\"><c r=\"A2\""));
}

TEST(Xlsx, NomesDasAbas)
{
    const QString quarenta(40, 'x');
    // 30 letters plus a two-unit emoji make 32, so the cut at 31 falls inside the pair and the
    // whole emoji goes.
    const QString comEmoji = QString(30, 'e') + QString::fromUtf8("😀");
    struct Caso {
        const char* nome;
        QStringList entrada;
        QStringList esperado;
    };
    // Each forbidden character becomes one space, so "a: b" gets two. An empty name takes its
    // position in the workbook, hence "Planilha 3" after "B". Repeats ignore case and the suffix
    // counts towards the 31: 27 letters plus " (2)". A suffix already in use is passed over, so
    // "a" after "A" and "A (2)" becomes "a (3)". Apostrophes must go after the cut: 29 letters,
    // four apostrophes and an x are cut to 31, which leaves two apostrophes at the end.
    const Caso casos[] = {
        {"dois pontos e barras", {"a: b/c\\d?e*f[g]h"}, {"a  b c d e f g h"}},
        {"fora do ASCII fica", {"Talhões — Safra"}, {"Talhões — Safra"}},
        {"corte em 31", {quarenta}, {QString(31, 'x')}},
        {"corte sem partir um par", {comEmoji}, {QString(30, 'e')}},
        {"vazio", {"", "B", "\x01"}, {"Planilha 1", "B", "Planilha 3"}},
        {"repetidos sem caixa", {"Dados", "dados", "DADOS"}, {"Dados", "dados (2)", "DADOS (3)"}},
        {"repetido longo", {quarenta, quarenta}, {QString(31, 'x'), QString(27, 'x') + " (2)"}},
        {"sufixo já usado", {"A", "A (2)", "a"}, {"A", "A (2)", "a (3)"}},
        {"apóstrofos das pontas", {"'Resumo'"}, {"Resumo"}},
        {"apóstrofos expostos pelo corte", {QString(29, 'a') + "''''x"}, {QString(29, 'a')}},
        {"tab, CR e LF viram branco antes da repetição", {"a b", "a\tb", "A\rB", "a\nb"},
         {"a b", "a b (2)", "A B (3)", "a b (4)"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<Aba> abas;
        for (const QString& n : c.entrada)
            abas.push_back(Aba{n, {}, {}});
        // Comparing whole lists also checks that there is one name per sheet, in the order given.
        EXPECT_EQ(XlsxSimples::nomesDasAbas(abas), c.esperado);
    }
}

// The package parts and the sheet list, with names escaped in the workbook.
TEST(Xlsx, Pacote)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.xlsx");
    ASSERT_TRUE(XlsxSimples::escrever(path, {Aba{"A&B", {}, {}}, Aba{"Z", {}, {}}}));
    const OdsWriter::ZipEntries pacote = lerPacote(path);
    QStringList nomes;
    for (const auto& e : pacote)
        nomes << e.first;
    // The list comparison fixes the order of the parts as well as their names, and fails on any
    // extra part.
    EXPECT_EQ(nomes, QStringList({"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                  "xl/styles.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}));
    // Sheet n uses relationship n + 1, because rId1 is taken by an entry written after the sheets.
    // These ids must match the ones in workbook.xml.rels, or a reader cannot find the sheets.
    EXPECT_TRUE(parte(pacote, "xl/workbook.xml")
                    .contains("<sheets><sheet name=\"A&amp;B\" sheetId=\"1\" r:id=\"rId2\"/><sheet name=\"Z\" "
                              "sheetId=\"2\" r:id=\"rId3\"/></sheets></workbook>"));
    EXPECT_TRUE(parte(pacote, "xl/_rels/workbook.xml.rels")
                    .contains("Target=\"worksheets/sheet2.xml\"/><Relationship Id=\"rId1\""));
    EXPECT_TRUE(parte(pacote, "[Content_Types].xml").contains("<Override PartName=\"/xl/worksheets/sheet2.xml\""));
    EXPECT_TRUE(parte(pacote, "xl/styles.xml").endsWith("</cellXfs></styleSheet>"));
}

// openpyxl reads values, types, number formats, boldness and widths; GDAL reads the same rows.
TEST(Xlsx, LeitoresReais)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("real.xlsx");
    // The first two names differ only in case, so the second needs a suffix after cleaning, and
    // the third is empty and gets its position. The second data row mixes a control character, a
    // NaN and a null, to show that the cells after a gap keep their columns.
    std::vector<Aba> abas = {
        Aba{"Talhões: safra/2026", {"Nome", "Área (ha)", "Plantio", "Linhas"},
            {{"T1 <norte>", 12.3456, QDate(2026, 3, 15), 42},
             {QString("com\x02" "controle"), std::numeric_limits<double>::quiet_NaN(), QVariant(), -3}}},
        Aba{"talhões: safra/2026", {"x"}, {{1.5}}},
        Aba{"", {}, {}},
    };
    QString err;
    ASSERT_TRUE(XlsxSimples::escrever(path, abas, &err)) << qPrintable(err);

    const auto s = TestSupport::rodarOraculo("xlsx_oracle.py", {path});
    // Fatal, since without a clean exit there is no JSON worth parsing and every later check would
    // fail for the same reason.
    ASSERT_EQ(s.codigo, 0) << qPrintable(s.err);
    const QJsonArray folhas = QJsonDocument::fromJson(s.out.toUtf8()).object()["sheets"].toArray();
    ASSERT_EQ(folhas.size(), 3);
    EXPECT_EQ(folhas[0].toObject()["name"].toString(), "Talhões  safra 2026");
    EXPECT_EQ(folhas[1].toObject()["name"].toString(), "talhões  safra 2026 (2)");
    EXPECT_EQ(folhas[2].toObject()["name"].toString(), "Planilha 3");
    EXPECT_EQ(folhas[0].toObject()["width_A"].toDouble(), 18.0);
    const QJsonObject c = folhas[0].toObject()["cells"].toObject();
    // Each cell is an array: value at 0, type name at 1, number format at 2, bold at 3. The object
    // is const, so looking up a missing reference does not insert it and the contains checks below
    // stay valid.
    auto celula = [&](const char* ref) { return c[ref].toArray(); };
    EXPECT_EQ(celula("A1")[0].toString(), "Nome");
    EXPECT_TRUE(celula("A1")[3].toBool());
    EXPECT_EQ(celula("A2")[0].toString(), "T1 <norte>");
    EXPECT_FALSE(celula("A2")[3].toBool());
    EXPECT_DOUBLE_EQ(celula("B2")[0].toDouble(), 12.3456);
    EXPECT_EQ(celula("B2")[2].toString(), "#,##0.0000");
    EXPECT_EQ(celula("C2")[0].toString(), "2026-03-15");
    EXPECT_EQ(celula("C2")[1].toString(), "datetime");
    EXPECT_EQ(celula("D2")[0].toDouble(), 42.0);
    EXPECT_EQ(celula("D2")[2].toString(), "0");
    EXPECT_EQ(celula("A3")[0].toString(), "comcontrole");
    // NaN and null must leave no cell at all, not one with an empty value.
    EXPECT_FALSE(c.contains("B3"));
    EXPECT_FALSE(c.contains("C3"));
    EXPECT_EQ(celula("D3")[0].toDouble(), -3.0);

    if (TestSupport::existePrograma("ogrinfo")) {
        // HEADERS=FORCE makes GDAL take the first row as field names instead of guessing from the
        // cell types.
        const auto o = TestSupport::rodar("ogrinfo", {"-ro", "-al", "-oo", "HEADERS=FORCE", path});
        EXPECT_EQ(o.codigo, 0) << qPrintable(o.err);
        EXPECT_TRUE(o.out.contains("Layer name: Talhões  safra 2026")) << qPrintable(o.out);
        EXPECT_TRUE(o.out.contains("Nome (String) = T1 <norte>")) << qPrintable(o.out);
        // Either type is accepted, since the point is the value and not the type GDAL infers.
        EXPECT_TRUE(o.out.contains("Linhas (Integer) = 42") || o.out.contains("Linhas (Real) = 42"))
            << qPrintable(o.out);
    }

    const auto g = TestSupport::rodarOraculo("ogr_oracle.py", {path});
    ASSERT_EQ(g.codigo, 0) << qPrintable(g.err);
    const QJsonArray camadas = QJsonDocument::fromJson(g.out.toUtf8()).array();
    // At least two, because the third sheet has no headers or rows and the test does not depend on
    // how GDAL lists it.
    ASSERT_GE(camadas.size(), 2);
    const QJsonObject primeira = camadas[0].toObject();
    EXPECT_EQ(primeira["name"].toString(), "Talhões  safra 2026");
    EXPECT_EQ(primeira["fields"].toArray()[0].toString(), "Nome");
    // Two data rows: the header row became field names and is not counted.
    EXPECT_EQ(primeira["count"].toInt(), 2);
    EXPECT_EQ(primeira["rows"].toArray()[0].toArray()[0].toString(), "T1 <norte>");
}

// Text a reader decodes: a CR (which XML turns into LF) and literal "_xHHHH_" (which Office Open XML
// readers decode) come back as written. LibreOffice decodes them; openpyxl 3.0 and GDAL show the
// escapes as they are, so they only check that the file opens and the sheet names.
TEST(Xlsx, TextoComCrEEscapesOoxml)
{
    struct Caso {
        QString entrada;
        QString xml;
    };
    // Only an underscore, an x, exactly four hex digits and an underscore form an escape. A
    // literal one has its first underscore written as _x005F_, so a decoder gives back "_x0041_"
    // and not "A". "_x41_" is too short and "_xZZZZ_" is not hex, so both stay as they are.
    const Caso casos[] = {
        {"linha 1\rlinha 2", "linha 1_x000D_linha 2"},
        {"_x0041_ e _x00e9_", "_x005F_x0041_ e _x005F_x00e9_"},
        {"_x41_ _xZZZZ_ x_", "_x41_ _xZZZZ_ x_"},
        {"a<b & \"c\"\tfim", "a&lt;b &amp; &quot;c&quot;\tfim"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(XlsxSimples::textoDeCelula(c.entrada), c.xml) << qPrintable(c.entrada);
    EXPECT_EQ(XlsxSimples::textoDeCelula(QString(40000, 'a')).size(), 32767);

    QTemporaryDir dir;
    const QString path = dir.filePath("cr.xlsx");
    // The tab becomes a space before names are compared, so "A\tB" and "a b" collide and the
    // second gets the suffix.
    std::vector<Aba> abas{Aba{"A\tB", {"c"}, {}}, Aba{"a b", {"c"}, {}}};
    // The same cases go into the first sheet, so the file checked below holds exactly the texts
    // whose XML was compared above.
    for (const Caso& c : casos)
        abas[0].linhas.push_back({c.entrada});
    ASSERT_TRUE(XlsxSimples::escrever(path, abas));
    const auto s = TestSupport::rodarOraculo("xlsx_oracle.py", {path});
    ASSERT_EQ(s.codigo, 0) << qPrintable(s.err);
    const QJsonArray folhas = QJsonDocument::fromJson(s.out.toUtf8()).object()["sheets"].toArray();
    ASSERT_EQ(folhas.size(), 2);
    EXPECT_EQ(folhas[0].toObject()["name"].toString(), "A B");
    EXPECT_EQ(folhas[1].toObject()["name"].toString(), "a b (2)");
    // The skip comes after the openpyxl checks, so those run even where LibreOffice is not
    // installed.
    if (!TestSupport::existePrograma("soffice"))
        GTEST_SKIP() << "LibreOffice ausente";
    const auto lo = TestSupport::rodarLibreOffice({"--convert-to", "csv", "--outdir", dir.path(), path});
    ASSERT_EQ(lo.codigo, 0) << qPrintable(lo.err);
    // The converter keeps the base name, so cr.xlsx gives cr.csv in the same folder.
    QFile csv(dir.filePath("cr.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(csv.readAll());
    // CSV quotes a field that holds a line break and doubles the quotes inside a field. The two
    // escape cases need no quoting, so they are matched as whole lines between line feeds.
    EXPECT_TRUE(texto.contains("\"linha 1\rlinha 2\"")) << qPrintable(texto);
    EXPECT_TRUE(texto.contains("\n_x0041_ e _x00e9_\n")) << qPrintable(texto);
    EXPECT_TRUE(texto.contains("\n_x41_ _xZZZZ_ x_\n")) << qPrintable(texto);
    EXPECT_TRUE(texto.contains("\"a<b & \"\"c\"\"\tfim\"")) << qPrintable(texto);
}

TEST(Xlsx, Falhas)
{
    QTemporaryDir dir;
    QString err;
    // The parent folder does not exist, so the file cannot be created. Only the start of the
    // message is compared.
    EXPECT_FALSE(XlsxSimples::escrever(dir.filePath("nao/existe.xlsx"), {Aba{"S", {"a"}, {}}}, &err));
    EXPECT_TRUE(err.startsWith("Não foi possível criar o arquivo: "));

    const QString path = dir.filePath("grande.xlsx");
    // Row 1 is reserved for the header even when it is empty, so 1,048,576 data rows need
    // 1,048,577, one over the limit.
    Aba linhas{"Muitas", {}, std::vector<QList<QVariant>>(1048576)};
    EXPECT_FALSE(XlsxSimples::escrever(path, {linhas}, &err));
    EXPECT_EQ(err, "A planilha \"Muitas\" tem linhas demais (o limite do formato é 1.048.576).");
    // A refused workbook must leave no file behind. The same path serves the next cases too, so a
    // leftover from one would show in the others.
    EXPECT_FALSE(QFileInfo::exists(path));
    QList<QVariant> larga;
    // 16,385 values, one more than the format's last column.
    for (int i = 0; i < 16385; ++i)
        larga << i;
    EXPECT_FALSE(XlsxSimples::escrever(path, {Aba{"Larga", {}, {larga}}}, &err));
    EXPECT_EQ(err, "A planilha \"Larga\" tem colunas demais (o limite do formato é 16.384).");
    EXPECT_FALSE(QFileInfo::exists(path));
    // Spreadsheet programs refuse a workbook without sheets.
    EXPECT_FALSE(XlsxSimples::escrever(path, {}, &err));
    EXPECT_EQ(err, "A pasta de trabalho não tem nenhuma planilha.");
    EXPECT_FALSE(QFileInfo::exists(path));
}
