// The laboratory report reader on realistic files: separators, quoting, Brazilian numbers, detection
// limits, name columns, accents in UTF-8 and Windows-1252, and its error texts; the key-column finder.
#include "sampling/Amostragem.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

#include <cmath>

namespace {

using Amostragem::lerLaudoCsv;

// A semicolon file with CRLF line ends, where the comma can only be the decimal mark and the dot
// groups thousands: "1.234,5" becomes 1234.5. A detection limit such as "<0,5" keeps its number,
// 0.5, without the sign. The values of a sample stand in the order of the titles in atributos, so
// index 2 is K.
TEST(LaudoLaboratorio, LaudoTipicoComPontoEVirgula)
{
    const auto l = lerLaudoCsv("Amostra;pH;P;K;V%;CTC\r\nT-01-01;5,4;12,3;0,25;48;7,2\r\nT-01-02;5,9;<0,5;1.234,5;61;8\r\n");
    EXPECT_TRUE(l.erro.isEmpty());
    EXPECT_EQ(l.atributos, QStringList({"pH", "P", "K", "V%", "CTC"}));
    // The ASSERT ends the test before at(), which would throw if the key were not there.
    ASSERT_EQ(l.valores.count("T-01-01"), 1u);
    EXPECT_EQ(l.valores.at("T-01-01"), std::vector<double>({5.4, 12.3, 0.25, 48, 7.2}));
    EXPECT_EQ(l.valores.at("T-01-02"), std::vector<double>({5.9, 0.5, 1234.5, 61, 8}));
}

// The cells go through a whole report rather than a number parser, so the test also depends on the
// rule that picks columns. In X, 9 of the 15 cells are numbers, enough for the column to count as
// an analysis. Adding many more NaN cases could push it below half, and X would then vanish from
// the result.
TEST(LaudoLaboratorio, NumerosDoLaboratorio)
{
    struct Caso {
        const char* celula;
        double valor; // NaN: not a number
    };
    // The two large powers mark the edge of a double, whose maximum is about 1.8e308: "1e308" fits
    // and is kept, "1e400" overflows and counts as no number instead of infinity. The words "nan"
    // and "inf" are refused too, although common number parsers accept them. The "≤" takes several
    // bytes, which is why the cells go through fromUtf8.
    const Caso casos[] = {{"0,75", 0.75}, {"1.234,5", 1234.5}, {"<0,5", 0.5}, {"> 10", 10}, {"≤ 2,5", 2.5},
        {"1 234", 1234}, {"-3", -3}, {"1e3", 1000}, {"", NAN}, {"n.d.", NAN}, {"-", NAN}, {"nan", NAN},
        {"inf", NAN}, {"1e400", NAN}, {"1e308", 1e308}};
    QString texto = "Amostra;X;Y\n";
    // The counter makes the sample names A0, A1 and so on, which tie a row to its case. Both loops
    // must walk the cases in the same order, and the counter has to start again at zero before the
    // second.
    int i = 0;
    for (const Caso& c : casos)
        texto += QStringLiteral("A%1;%2;1\n").arg(i++).arg(QString::fromUtf8(c.celula));
    const auto l = lerLaudoCsv(texto);
    ASSERT_EQ(l.atributos, QStringList({"X", "Y"}));
    i = 0;
    for (const Caso& c : casos) {
        // Index 0 is X, as the assertion on atributos has just established.
        const double v = l.valores.at(QStringLiteral("A%1").arg(i++))[0];
        // NaN compares unequal even to itself, so the cases without a number need isnan instead of
        // an equality check.
        if (std::isnan(c.valor))
            EXPECT_TRUE(std::isnan(v)) << c.celula << " -> " << v;
        else
            EXPECT_DOUBLE_EQ(v, c.valor) << c.celula;
    }
}

// The Obs column disappears because its cells hold no numbers, but its text must still be parsed
// correctly: a wrong split at the quoted semicolon would shift P to another position and lose the
// 3.
TEST(LaudoLaboratorio, AspasSeguemARfc4180)
{
    // A separator inside quotes does not split, "" is one quote, a line break inside quotes stays.
    const auto l = lerLaudoCsv("\"Amostra\";\"Cálcio; Ca\";\"Obs \"\"lab\"\"\";P\n"
                               "\"T-01-01\";\"2,5\";\"ok; sem \"\"pedra\"\"\nsegunda\";3\n"
                               "T-01-02;\"1.234,5\";x;4\n");
    ASSERT_TRUE(l.erro.isEmpty()) << qPrintable(l.erro);
    EXPECT_EQ(l.atributos, QStringList({"Cálcio; Ca", "P"}));
    // The data covers three physical lines but only two records, since the first record has a
    // quoted line break. A reader that cut at each newline would find an extra sample made from
    // the tail of that cell.
    EXPECT_EQ(l.valores.size(), 2u);
    EXPECT_EQ(l.valores.at("T-01-01"), std::vector<double>({2.5, 3}));
    EXPECT_EQ(l.valores.at("T-01-02"), std::vector<double>({1234.5, 4}));
}

// With no semicolon in the title line the comma separates the cells, so a decimal comma survives
// only inside quotes. Without them "5,4" would become two cells.
TEST(LaudoLaboratorio, VirgulaComAspasNoSeparadorVirgula)
{
    const auto l = lerLaudoCsv("Amostra,pH,K\nT-01,\"5,4\",\"0,25\"\n");
    EXPECT_EQ(l.atributos, QStringList({"pH", "K"}));
    EXPECT_EQ(l.valores.at("T-01"), std::vector<double>({5.4, 0.25}));
}

TEST(LaudoLaboratorio, TabulacaoQuandoNaoHaPontoEVirgula)
{
    // The title line has both a tab and a comma, and the tab must win. Splitting at the comma
    // would cut "Obs, lab" in two and join the sample name to its pH.
    const auto l = lerLaudoCsv("Amostra\tpH\tObs, lab\nT-01\t5,4\tx\n");
    EXPECT_EQ(l.atributos, QStringList({"pH"}));
    EXPECT_EQ(l.valores.at("T-01"), std::vector<double>({5.4}));
}

// The sample name column is found by its title, wherever it stands, and its cells are put in upper
// case as keys: "t-02-03" is looked up as "T-02-03".
TEST(LaudoLaboratorio, ColunaDoNome)
{
    struct Caso {
        const char* cabecalho;
        const char* linha;
        const char* chave;
    };
    // In the rows with a Lab column, falling back to the first column would give the key L1, so a
    // count of 1 for the expected key proves that the title was recognised. The first two titles
    // differ in one sign, the ordinal º and the degree °, and both must match. Protocolo holds a
    // number and comes first, yet Ponto is taken.
    const Caso casos[] = {
        {"Lab;Nº Amostra;pH", "L1;t-02-03;5", "T-02-03"},
        {"Lab;N° amostra;pH", "L1;A;5", "A"},
        {"Lab;Identificação;pH", "L1;B;5", "B"},
        {"Lab;Código;pH", "L1;C;5", "C"},
        {"Protocolo;Ponto;pH", "99;D;5", "D"},
        {"Talhão;pH", "E;5", "E"}, // no name title: the first column
    };
    for (const Caso& c : casos) {
        const auto l = lerLaudoCsv(QString::fromUtf8(c.cabecalho) + "\n" + QString::fromUtf8(c.linha) + "\n");
        EXPECT_EQ(l.valores.count(c.chave), 1u) << c.cabecalho;
        EXPECT_TRUE(l.atributos.contains("pH")) << c.cabecalho;
    }
}

// A column counts as an analysis when at least half of its filled cells are numbers. Meio reaches
// exactly half and stays. Menos has 2 numbers in 5 filled cells, with the empty one not counted,
// and is left out.
TEST(LaudoLaboratorio, MetadeNumericaEAnalise)
{
    const auto l = lerLaudoCsv("Amostra;Meio;Menos\nA;1;1\nB;2;2\nC;3;x\nD;x;y\nE;y;z\nF;z;\n");
    EXPECT_EQ(l.atributos, QStringList({"Meio"})); // 3 of 6 numeric; the other 2 of 5
}

// Names are trimmed and put in upper case before they are compared, so " t-01 " and "T-01" are one
// sample and the later row replaces the earlier value, 6 over 5. The last row has no name and adds
// no sample, which is why the size is 1.
TEST(LaudoLaboratorio, UltimaLinhaDoNomeVence)
{
    const auto l = lerLaudoCsv("Amostra;pH\n t-01 ;5\nT-01;6\n;7\n");
    ASSERT_EQ(l.valores.size(), 1u);
    EXPECT_EQ(l.valores.at("T-01"), std::vector<double>({6}));
}

// A missing cell and an empty one both read as NaN, so a short row still has a value slot for each
// analysis. P has one number in three rows and is kept because the blanks do not count against it;
// if they did, index 1 would not exist here.
TEST(LaudoLaboratorio, LinhaCurtaECelulaVaziaDaoNaN)
{
    const auto l = lerLaudoCsv("Amostra;pH;P\nA;5;\nB\nC;6;2\n");
    EXPECT_TRUE(std::isnan(l.valores.at("A")[1]));
    EXPECT_TRUE(std::isnan(l.valores.at("B")[0]));
    EXPECT_EQ(l.valores.at("C"), std::vector<double>({6, 2}));
}

// Two different failures: a file without a title line plus a sample gives nothing back, while a
// report without numeric columns gives an error but keeps its sample names.
TEST(LaudoLaboratorio, Erros)
{
    const QString precisa = QString::fromUtf8("O arquivo precisa de uma linha de títulos e pelo menos uma amostra.");
    // Lines that are empty or hold only blanks do not count as titles or samples. In the last text
    // the title line comes after two such lines and is followed by another, so there is still no
    // sample.
    for (const char* t : {"", "\n\n  \n", "Amostra;pH\n", "\r\n \r\nAmostra;pH\r\n\r\n"}) {
        const auto l = lerLaudoCsv(t);
        EXPECT_EQ(l.erro, precisa) << t;
        EXPECT_TRUE(l.atributos.isEmpty());
        EXPECT_TRUE(l.valores.empty());
    }
    const auto l = lerLaudoCsv("Amostra;Obs\nA;boa\nB;ruim\n");
    EXPECT_EQ(l.erro, QString::fromUtf8("Não achei colunas com números no laudo."));
    EXPECT_TRUE(l.atributos.isEmpty());
    // Both names stay as keys even though no column qualified.
    EXPECT_EQ(l.valores.size(), 2u);
}

// One text in three encodings must decode to the same string. The byte-order mark has to
// disappear, or it would stick to the first title and the comparison with the original text would
// fail.
TEST(LaudoLaboratorio, AcentosEmUtf8EWindows1252)
{
    const QString texto = QString::fromUtf8("Nº Amostra;Saturação por bases;Alumínio – Al\r\nT-01-01;48;0,2\r\n");
    const QByteArray utf8 = texto.toUtf8();
    QByteArray bom = QByteArray("\xEF\xBB\xBF") + utf8;
    // Windows-1252 by hand: º ç ã í are Latin-1, the en dash is 0x96.
    QByteArray ansi;
    // The cast to one byte works because the other characters of this text lie below 256, where
    // their code equals the Windows-1252 byte. The en dash, U+2013, is the one that needs its own
    // value. The º becomes a lone 0xBA byte after the N, which is not valid UTF-8, so the decoder
    // has grounds to choose the other encoding.
    for (QChar c : texto)
        ansi += c.unicode() == 0x2013 ? char(0x96) : char(c.unicode());
    for (const QByteArray& b : {utf8, bom, ansi}) {
        const QString t = Amostragem::decodificarTexto(b);
        EXPECT_EQ(t, texto);
        const auto l = lerLaudoCsv(t);
        EXPECT_EQ(l.atributos, QStringList({QString::fromUtf8("Saturação por bases"), QString::fromUtf8("Alumínio – Al")}));
        EXPECT_EQ(l.valores.at("T-01-01"), std::vector<double>({48, 0.2}));
    }
}

TEST(LaudoLaboratorio, TextoUnicodeDePlanilhaEmUtf16)
{
    // A spreadsheet's "Unicode text": UTF-16 with its byte-order mark, tab-separated.
    const QString texto = QString::fromUtf8("Nº Amostra\tSaturação por bases\tpH\r\nT-01-01\t48\t5,4\r\n");
    for (const auto codificacao : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        // The encoder is created anew on each pass because it keeps state and writes the mark only
        // at the start of its output.
        QStringEncoder cod(codificacao, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = cod(texto);
        EXPECT_EQ(Amostragem::decodificarTexto(bytes), texto);
        const auto l = lerLaudoCsv(Amostragem::decodificarTexto(bytes));
        EXPECT_TRUE(l.erro.isEmpty()) << l.erro.toStdString();
        EXPECT_EQ(l.valores.at("T-01-01"), std::vector<double>({48, 5.4}));
    }
}

TEST(LaudoLaboratorio, MotivoRealDaFalha)
{
    // UTF-16 without its mark, and quotes that never close, are named as such rather than as a report
    // without numbers; the rows read so far are kept as for any other failure.
    QStringEncoder semMarca(QStringConverter::Utf16LE);
    // Without the mark, the ASCII letters turn into byte pairs with a zero in each. Those zeros
    // survive decoding as null characters, and the reader reports them.
    const QByteArray utf16 = semMarca(QStringLiteral("Amostra;pH\nT-01;5\n"));
    const QString semMarcaMsg = QString::fromUtf8("O laudo tem caracteres nulos: parece texto Unicode (UTF-16) sem a "
                                                  "marca de início. Salve-o de novo como CSV.");
    struct Caso {
        QString texto;
        QString erro;
    };
    const Caso casos[] = {
        {Amostragem::decodificarTexto(utf16), semMarcaMsg},
        {QStringLiteral("Amostra;pH\nT-01;\"5\nT-02;6\n"),
         QString::fromUtf8("As aspas abertas na linha 2 do laudo não se fecham.")},
        {QStringLiteral("\n\n\"Amostra;pH\nT-01;5\n"),
         QString::fromUtf8("As aspas abertas na linha 3 do laudo não se fecham.")},
        {QStringLiteral("Amostra;pH;Obs\nT-01;5;boa\nT-02;6;\"ruim\n"),
         QString::fromUtf8("As aspas abertas na linha 3 do laudo não se fecham.")},
    };
    for (const Caso& c : casos) {
        const auto l = lerLaudoCsv(c.texto);
        EXPECT_EQ(l.erro, c.erro) << c.texto.toStdString();
    }
    // Closed quotes across a line break are a cell, not a failure.
    EXPECT_TRUE(lerLaudoCsv(QStringLiteral("Amostra;pH;Obs\nT-01;5;\"boa\nterra\"\n")).erro.isEmpty());
}

TEST(LaudoLaboratorio, MilharesDeLinhas)
{
    // The 20000 names are distinct, so a smaller count would mean lost or merged rows.
    QString texto = "Amostra;pH;V%\n";
    for (int i = 0; i < 20000; ++i)
        texto += QStringLiteral("T-%1;%2;%3\n").arg(i).arg(i % 7).arg(i % 100);
    const auto l = lerLaudoCsv(texto);
    EXPECT_EQ(l.valores.size(), 20000u);
    // An unterminated quote swallows the rest as one cell, never more.
    const auto q = lerLaudoCsv("Amostra;pH\nA;5\nB;\"6\nC;7\n");
    // The samples are A and B. The row of C lies inside the quoted cell that B opened, so it does
    // not become a sample.
    EXPECT_EQ(q.valores.size(), 2u);
}

// The finder returns the position of the title that matches a key, or -1. Short keys must not
// match by first letter alone: "T" is found for ctc, "Tipo" is not. The key "V" finds a title V,
// but "p" does not find P.
TEST(LaudoLaboratorio, ColunaDaChave)
{
    struct Caso {
        const char* titulo;
        const char* chave;
        bool acha;
    };
    const Caso casos[] = {{"V%", "v", true}, {"V (%)", "v", true}, {"Saturação por bases", "v", true},
        {"Sat. bases", "v", false}, {"V", "V", true}, {"CTC pH 7,0", "ctc", true}, {"T", "ctc", true},
        {"T (cmolc/dm³)", "ctc", true}, {"Tipo", "ctc", false}, {"SB", "sb", true}, {"Soma de bases", "sb", true},
        {"SB (cmolc)", "sb", true}, {"Argila (g/kg)", "argila", true}, {"P", "p", false}};
    // The title under test stands second, after pH, so a hit must give 1; a 0 would mean that pH
    // had matched by mistake.
    for (const Caso& c : casos)
        EXPECT_EQ(Amostragem::coluna({"pH", QString::fromUtf8(c.titulo)}, c.chave), c.acha ? 1 : -1) << c.titulo;
    EXPECT_EQ(Amostragem::coluna({}, "v"), -1);
    // When two titles match the same key, the first one wins.
    EXPECT_EQ(Amostragem::coluna({"V%", "V (%)"}, "v"), 0);
}

} // namespace
