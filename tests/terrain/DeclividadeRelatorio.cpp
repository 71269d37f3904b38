// The slope report workbook, opened by openpyxl.
#include "terrain/Declividade.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

using Declividade::Resultado;
using Declividade::Tema;

// Runs the script on the workbook and parses its standard output as a JSON array with one object
// per sheet, holding "nome" and "linhas". A nonzero exit code is recorded without stopping the
// test, and output that does not parse gives an empty array.
QJsonArray abrir(const QString& caminho)
{
    const TestSupport::Saida s = TestSupport::rodarOraculo(QStringLiteral("declividade_xlsx.py"), {caminho});
    EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
    return QJsonDocument::fromJson(s.out.toUtf8()).array();
}

// Two filled classes give round figures: 30000 of 40000 m² is 3 ha and 75 %, 10000 m² is 1 ha and
// 25 %. The area vector takes one entry per class of the theme, and the theme needs at least two
// because indexes 0 and 1 are written.
Resultado resultado(Tema tema)
{
    Resultado r;
    r.tema = tema;
    r.limite = 12;
    r.maquina = QStringLiteral("Colhedora de cana");
    r.areaPorClasse.assign(Declividade::classes(tema, 12).size(), 0.0);
    r.areaPorClasse[0] = 30000;
    r.areaPorClasse[1] = 10000;
    r.areaTotal = 40000;
    r.media = 7.5;
    r.maxima = 31.25;
    r.celula = 4;
    return r;
}

class DeclividadeRelatorio : public testing::Test {
protected:
    void SetUp() override
    {
        if (!TestSupport::pythonTemModulo(QStringLiteral("openpyxl")))
            GTEST_SKIP() << "python3-openpyxl ausente";
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

TEST_F(DeclividadeRelatorio, LinhasDeCadaTema)
{
    // Header, n classes, TOTAL, a separator and four statistics make n + 7 rows, so 6 classes give
    // 13 and 3 give 10. The machine theme adds three rows and a second separator, n + 11, so its
    // 13 rows mean 2 classes.
    struct Caso {
        Tema tema;
        const char* aba;
        int linhas;   // header included
    };
    for (const Caso& c : {Caso{Tema::Relevo, "Relevo (Embrapa)", 13}, Caso{Tema::Legislacao, "Código Florestal", 10},
                          Caso{Tema::Maquina, "Mecanização", 13}}) {
        SCOPED_TRACE(c.aba);
        const QString caminho = dir.filePath(QStringLiteral("relatorio%1.xlsx").arg(int(c.tema)));
        QString erro;
        ASSERT_TRUE(Declividade::escreverXlsx(caminho, resultado(c.tema), &erro)) << erro.toStdString();
        const QJsonArray abas = abrir(caminho);
        ASSERT_EQ(abas.size(), 1);
        EXPECT_EQ(abas[0]["nome"].toString(), QString::fromUtf8(c.aba));
        const QJsonArray l = abas[0]["linhas"].toArray();
        ASSERT_EQ(l.size(), c.linhas);
        EXPECT_EQ(l[0].toArray(), QJsonArray({"Classe", "Área (m²)", "Área (ha)", "%"}));

        const auto cls = Declividade::classes(c.tema, 12);
        const int n = static_cast<int>(cls.size());
        EXPECT_EQ(l[1].toArray(), QJsonArray({cls[0].nome, 30000.0, 3.0, 75.0}));
        EXPECT_EQ(l[2].toArray(), QJsonArray({cls[1].nome, 10000.0, 1.0, 25.0}));
        EXPECT_EQ(l[n + 1].toArray(), QJsonArray({"TOTAL", 40000.0, 4.0, 100.0}));
        // Row n + 2 is the separator, passed over unchecked; from here i walks the remaining rows
        // in order.
        int i = n + 3;
        if (c.tema == Tema::Maquina) {
            EXPECT_EQ(l[i++].toArray(), QJsonArray({"Máquina", "Colhedora de cana"}));
            EXPECT_EQ(l[i++].toArray(), QJsonArray({"Declividade máxima aceita (%)", 12.0}));
            EXPECT_EQ(l[i][0].toString(), QStringLiteral("Declividade máxima aceita (graus)"));
            EXPECT_NEAR(l[i++][1].toDouble(), Declividade::paraGraus(12), 1e-6);
            ++i;
        }
        EXPECT_EQ(l[i++].toArray(), QJsonArray({"Declividade média (%)", 7.5}));
        EXPECT_NEAR(l[i++][1].toDouble(), Declividade::paraGraus(7.5), 1e-6);
        EXPECT_EQ(l[i++].toArray(), QJsonArray({"Declividade máxima (%)", 31.25}));
        EXPECT_EQ(l[i++].toArray(), QJsonArray({"Célula da grade (m)", 4.0}));
        // The cursor must land exactly on the row count, which ties the two theme layouts to the
        // table above.
        EXPECT_EQ(i, c.linhas);
    }
}

TEST_F(DeclividadeRelatorio, ResultadoSemGradeEscreveZeros)
{
    Resultado r;
    r.areaPorClasse.assign(6, 0.0);
    const QString caminho = dir.filePath(QStringLiteral("vazio.xlsx"));
    ASSERT_TRUE(Declividade::escreverXlsx(caminho, r));
    const QJsonArray l = abrir(caminho)[0].toObject()["linhas"].toArray();
    ASSERT_EQ(l.size(), 13);
    // The default of -1 tells a real zero from a cell that is empty or holds text, which would
    // otherwise read as 0 too.
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(l[i][3].toDouble(-1), 0.0);
    // With no area the classes show 0 %, yet the TOTAL row still shows 100 %.
    EXPECT_EQ(l[7].toArray(), QJsonArray({"TOTAL", 0.0, 0.0, 100.0}));
    EXPECT_EQ(l[9][1].toDouble(-1), 0.0);
    EXPECT_EQ(l[12][1].toDouble(-1), 0.0);
}

TEST_F(DeclividadeRelatorio, PastaInexistenteFalhaComMensagem)
{
    QString erro;
    EXPECT_FALSE(Declividade::escreverXlsx(dir.filePath(QStringLiteral("nao/existe/r.xlsx")),
                                           resultado(Tema::Relevo), &erro));
    EXPECT_FALSE(erro.isEmpty());
}

} // namespace
