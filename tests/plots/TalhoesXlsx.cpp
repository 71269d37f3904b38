// The plots workbook, read back by python's zipfile and openpyxl and by unzip.
#include "plots/Talhoes.h"

#include "TalhoesApoio.h"
#include "common/PlanilhaOraculo.h"


#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>

using Talhoes::Talhao;
using TalhoesApoio::talhao;

namespace {

// Checks each saved workbook in two ways. ler() gives the parsed cells as JSON, which shows what a
// reader of the file gets, and parte() gives the raw XML, for details that parsing hides: style
// indexes, the number of decimals, escapes and rows that were left out.
class TalhoesXlsx : public PlanilhaOraculo {
protected:
    QString parte(const QString& caminho, const QString& nome)
    {
        // With -p, unzip writes only the entry's content to standard output, so the result is the
        // XML as stored in the archive.
        return TestSupport::rodar("unzip", {"-p", caminho, nome}).out;
    }
};

} // namespace

TEST_F(TalhoesXlsx, TalhoesTotalEResumoPorCultura)
{
    // Areas go in as square metres and come out as hectares: 125000 and 120000 become 12.5 and
    // 12.0, and their difference, 0.5, fills the discount column.
    Talhao a = talhao("T-01", "Soja", 125000, 120000);
    a.uso = "Agricultura";
    a.variedade = "M 6410";
    a.safra = "2025/26";
    a.espacamento = "0,45 m";
    const std::vector<Talhao> t{a, talhao("A&B <1> \"x\"", "Milho", 300000, 300000),
                                talhao(QStringLiteral("Várzea"), "Soja", 50000, 45000)};
    const QString caminho = dir.filePath("talhoes.xlsx");
    QString erro;
    ASSERT_TRUE(Talhoes::escreverXlsx(caminho, t, &erro)) << qPrintable(erro);

    const QJsonObject livro = ler(caminho);
    EXPECT_TRUE(livro.value("ruins").isNull());
    const QJsonArray entradas = livro.value("entradas").toArray();
    // Compared by position, so the order of the archive's entries is part of what is tested. In a
    // zip, compression method 0 means stored.
    const char* nomes[] = {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                           "xl/worksheets/sheet1.xml", "xl/styles.xml"};
    ASSERT_EQ(entradas.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(entradas[i].toArray()[0].toString(), QString(nomes[i]));
        EXPECT_EQ(entradas[i].toArray()[1].toInt(), 0) << "entrada guardada sem compressão";
    }
    EXPECT_EQ(livro.value("folhas").toArray(), QJsonArray{QStringLiteral("Talhões")});
    // A pane frozen at A2 keeps row 1, the headings, in view while the plots scroll.
    EXPECT_EQ(livro.value("congelada").toString(), QString("A2"));
    const QJsonObject larguras = livro.value("larguras").toObject();
    EXPECT_EQ(larguras.value("A").toDouble(), 20.0);
    EXPECT_EQ(larguras.value("B").toDouble(), 18.0);
    EXPECT_EQ(larguras.value("G").toDouble(), 16.0);

    struct Caso {
        const char* ref;
        QJsonValue valor;
        bool negrito;
    };
    // Row 1 holds the headings, rows 2 to 4 the plots in input order, row 5 the total, row 6
    // nothing, row 7 the summary headings and rows 8 and 9 one crop each. One more plot moves
    // everything from the total down by a row. Total: 12.5 + 30 + 5 = 47.5. Soja joins the first
    // and third plots: 12.5 + 5 = 17.5 gross, 12 + 4.5 = 16.5 usable. Milho precedes Soja here
    // although the input starts with Soja.
    const Caso casos[] = {
        {"A1", QStringLiteral("Talhão"), true},
        {"C1", QStringLiteral("Cultura / espécie"), true},
        {"I1", QStringLiteral("Descontado (ha)"), true},
        {"A2", "T-01", false},
        {"B2", "Agricultura", false},
        {"F2", "0,45 m", false},
        {"G2", 12.5, false},
        {"H2", 12.0, false},
        {"I2", 0.5, false},
        {"A3", "A&B <1> \"x\"", false},
        {"A4", QStringLiteral("Várzea"), false},
        {"A5", "TOTAL", true},
        {"G5", 47.5, true},
        {"H5", 46.5, true},
        {"I5", 1.0, true},
        {"A7", "Resumo por cultura", true},
        {"B7", QStringLiteral("Talhões"), true},
        {"H7", QStringLiteral("Área útil (ha)"), true},
        {"A8", "Milho", false},
        {"B8", 1, false},
        {"H8", 30.0, false},
        {"A9", "Soja", false},
        {"B9", 2, false},
        {"G9", 17.5, false},
        {"H9", 16.5, false},
    };
    for (const Caso& c : casos) {
        const QJsonObject cel = celula(livro, c.ref);
        // JSON has a single number type, so the integer plot counts in B8 and B9 also take this
        // branch.
        if (c.valor.isDouble())
            EXPECT_NEAR(cel.value("valor").toDouble(), c.valor.toDouble(), 1e-9) << c.ref;
        else
            EXPECT_EQ(cel.value("valor"), c.valor) << c.ref;
        EXPECT_EQ(cel.value("negrito").toBool(), c.negrito) << c.ref;
    }
    EXPECT_EQ(celula(livro, "G2").value("formato").toString(), QString("#,##0.0000"));
    EXPECT_EQ(celula(livro, "G5").value("formato").toString(), QString("#,##0.0000"));
    EXPECT_EQ(celula(livro, "B9").value("formato").toString(), QString("General"));
    EXPECT_EQ(celula(livro, "C3").value("valor").toString(), QString("Milho"));
    // Empty attributes are written as empty text cells; row 6 has no cells at all.
    EXPECT_EQ(livro.value("maxLinha").toInt(), 9);
    // A6 lies in the blank row, C5 shows that the total row has no crop cell, and I8 that the
    // summary has no discount column.
    for (const char* vazio : {"A6", "C5", "I8"})
        EXPECT_FALSE(livro.value("celulas").toObject().contains(vazio)) << vazio;

    const QString xml = parte(caminho, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet "));
    // Numbers are written with six decimals, counts included; the style index alone makes 2.000000
    // display as a plain 2.
    EXPECT_TRUE(xml.contains("<c r=\"G2\" s=\"2\"><v>12.500000</v></c>")) << qPrintable(xml.left(400));
    EXPECT_TRUE(xml.contains("<c r=\"B9\" s=\"0\"><v>2.000000</v></c>"));
    EXPECT_TRUE(xml.contains("<c r=\"B3\" s=\"0\" t=\"inlineStr\"><is><t xml:space=\"preserve\"></t></is></c>"));
    EXPECT_TRUE(xml.contains("A&amp;B &lt;1&gt; &quot;x&quot;"));
    EXPECT_FALSE(xml.contains("<row r=\"6\""));
}

TEST_F(TalhoesXlsx, SemTalhoes)
{
    const QString caminho = dir.filePath("vazio.xlsx");
    ASSERT_TRUE(Talhoes::escreverXlsx(caminho, {}));
    const QJsonObject livro = ler(caminho);
    EXPECT_EQ(celula(livro, "A2").value("valor").toString(), QString("TOTAL"));
    // The -1 default makes a missing or non-numeric cell fail, where the usual default of 0 would
    // pass for a zero total.
    for (const char* ref : {"G2", "H2", "I2"})
        EXPECT_EQ(celula(livro, ref).value("valor").toDouble(-1), 0.0) << ref;
    EXPECT_EQ(celula(livro, "A4").value("valor").toString(), QString("Resumo por cultura"));
    // With no plots the total moves up to row 2, row 3 stays blank and the summary heading in row
    // 4 is the last row.
    EXPECT_EQ(livro.value("maxLinha").toInt(), 4);
    const QString xml = parte(caminho, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(xml.contains("<c r=\"G2\" s=\"3\"><v>0.000000</v></c>"));
}

TEST_F(TalhoesXlsx, TextosComCaracteresQueOXmlNaoAceita)
{
    // A control character pasted into an attribute must not make the workbook unreadable.
    Talhao t = talhao(QString("T-01") + QChar(0x01), QString("Soja") + QChar(0x0B) + "\tsafrinha", 10000, 10000);
    // 0xD800 is half of a surrogate pair; alone it is no valid character, so it is dropped and "V"
    // stays.
    t.variedade = QString(QChar(0xD800)) + "V";
    const QString caminho = dir.filePath("controle.xlsx");
    ASSERT_TRUE(Talhoes::escreverXlsx(caminho, {t}));
    const QJsonObject livro = ler(caminho);
    EXPECT_EQ(celula(livro, "A2").value("valor").toString(), QString("T-01"));
    // XML 1.0 allows the tab but not 0x0B, so only the latter disappears.
    EXPECT_EQ(celula(livro, "C2").value("valor").toString(), QString("Soja\tsafrinha"));
    EXPECT_EQ(celula(livro, "D2").value("valor").toString(), QString("V"));
}

// The cells go through the workbook writer's text filter: a text past a cell's 32,767 characters is cut
// there (a longer one makes spreadsheet programs refuse the file), and a CR is kept as "_x000D_".
TEST_F(TalhoesXlsx, TextoLongoCortadoComoNoEscritorDePlanilhas)
{
    Talhao t = talhao("T-01", QString(40000, 'c'), 10000, 10000);
    t.safra = "2025\r2026";
    const QString caminho = dir.filePath("longo.xlsx");
    ASSERT_TRUE(Talhoes::escreverXlsx(caminho, {t}));
    const QJsonObject livro = ler(caminho);
    EXPECT_EQ(celula(livro, "C2").value("valor").toString(), QString(32767, 'c'));
    // Looks at the raw part because a reader may turn the escape back into a CR. A bare CR would
    // not survive, since XML parsers normalise it to a line feed.
    EXPECT_TRUE(parte(caminho, "xl/worksheets/sheet1.xml").contains("2025_x000D_2026"));
}

TEST_F(TalhoesXlsx, AreaQueNaoEhNumeroDeixaACelulaVazia)
{
    // An outline with a bad point has no area: its cells stay empty instead of holding "nan".
    const std::vector<Talhao> t{talhao("T-01", "Soja", std::nan(""), std::nan("")),
                                talhao("T-02", "Soja", 20000, HUGE_VAL)};
    const QString caminho = dir.filePath("nan.xlsx");
    ASSERT_TRUE(Talhoes::escreverXlsx(caminho, t));
    const QString xml = parte(caminho, "xl/worksheets/sheet1.xml");
    // Searching the whole sheet also covers the discount, total and summary cells, which are
    // computed from the bad areas.
    EXPECT_FALSE(xml.contains("nan", Qt::CaseInsensitive));
    EXPECT_FALSE(xml.contains("inf", Qt::CaseInsensitive));
    const QJsonObject livro = ler(caminho);
    EXPECT_EQ(celula(livro, "A2").value("valor").toString(), QString("T-01"));
    EXPECT_FALSE(livro.value("celulas").toObject().contains("G2"));
    // Each cell is judged by itself: the second plot keeps its valid gross area, 20000 m² as 2.0,
    // while its infinite usable area leaves H3 out.
    EXPECT_EQ(celula(livro, "G3").value("valor").toDouble(), 2.0);
    EXPECT_FALSE(livro.value("celulas").toObject().contains("H3"));
}

TEST_F(TalhoesXlsx, FalhaAoGravarVoltaComMensagem)
{
    QString erro;
    // The parent folders do not exist, so the file cannot be created.
    EXPECT_FALSE(Talhoes::escreverXlsx(dir.filePath("nao/existe/talhoes.xlsx"), {}, &erro));
    EXPECT_FALSE(erro.isEmpty());
    // The error pointer is optional: a failure must still return false when there is nowhere to
    // put the message.
    EXPECT_FALSE(Talhoes::escreverXlsx(dir.filePath("nao/existe/talhoes.xlsx"), {}, nullptr));
}
