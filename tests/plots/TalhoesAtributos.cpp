// Stored attributes, crop colours, the per-crop summary and the hectare text.
#include "plots/Talhoes.h"

#include "TalhoesApoio.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using Talhoes::Talhao;
using TalhoesApoio::talhao;

TEST(TalhoesAtributos, UsosOferecidos)
{
    EXPECT_EQ(Talhoes::usos(),
              (QStringList{"Agricultura", "Floresta plantada", "Pastagem", "Fruticultura", "Outro"}));
}

TEST(TalhoesAtributos, FichasGuardadasPorNomeVoltamAosTalhoes)
{
    const QJsonObject vazio = Talhoes::paraJson({});
    EXPECT_EQ(vazio.value("v"), QJsonValue(1));
    EXPECT_TRUE(vazio.value("fichas").isObject());
    EXPECT_TRUE(vazio.value("fichas").toObject().isEmpty());

    Talhao a = talhao("T-01", "Soja");
    a.uso = "Agricultura";
    a.variedade = "M 6410";
    a.safra = "2025/26";
    a.espacamento = "0,45 m";
    a.areaTotal = 123;
    Talhao b = talhao(QStringLiteral("Várzea"), "Arroz");
    const QJsonObject obj = Talhoes::paraJson({a, b});
    const QJsonObject fichas = obj.value("fichas").toObject();
    ASSERT_EQ(fichas.size(), 2);
    const QJsonObject fa = fichas.value("T-01").toObject();
    EXPECT_EQ(fa.keys(), (QStringList{"cultura", "espacamento", "safra", "uso", "variedade"}));
    EXPECT_EQ(fa.value("variedade").toString(), QString("M 6410"));

    // Through JSON text and back, as the drawing stores it; plots keep unmatched fields.
    const QJsonObject lido = QJsonDocument::fromJson(QJsonDocument(obj).toJson()).object();
    std::vector<Talhao> novos{talhao(QStringLiteral("Várzea")), talhao("T-01"), talhao("T-02", "Milho")};
    novos[2].safra = "guardada";
    Talhoes::aplicarJson(novos, lido);
    EXPECT_EQ(novos[0].cultura, QString("Arroz"));
    EXPECT_EQ(novos[1].uso, QString("Agricultura"));
    EXPECT_EQ(novos[1].safra, QString("2025/26"));
    EXPECT_EQ(novos[1].espacamento, QString("0,45 m"));
    EXPECT_EQ(novos[1].areaTotal, 0.0);
    EXPECT_EQ(novos[2].cultura, QString("Milho"));
    EXPECT_EQ(novos[2].safra, QString("guardada"));

    // Later plot of the same name wins in the stored object.
    const QJsonObject dup = Talhoes::paraJson({talhao("X", "Soja"), talhao("X", "Milho")});
    EXPECT_EQ(dup.value("fichas").toObject().value("X").toObject().value("cultura").toString(), QString("Milho"));
}

TEST(TalhoesAtributos, FichasIncompletasOuMalFormadas)
{
    const QJsonObject obj = QJsonDocument::fromJson(R"({"fichas": {
        "A": {"uso": "Pastagem", "cultura": 5, "variedade": "V"},
        "B": "texto",
        "C": {"uso": "Outro", "cultura": "Eucalipto", "variedade": "", "safra": "2019", "espacamento": "3x2"}}})")
                                .object();
    std::vector<Talhao> t{talhao("A", "Soja"), talhao("B", "Soja"), talhao("C"), talhao("D", "Cana")};
    for (Talhao& x : t)
        x.safra = "velha";
    Talhoes::aplicarJson(t, obj);
    // A: missing "safra" and non-string "cultura" become empty.
    EXPECT_EQ(t[0].uso, QString("Pastagem"));
    EXPECT_EQ(t[0].cultura, QString());
    EXPECT_EQ(t[0].safra, QString());
    // B: a record that is not an object empties every field.
    EXPECT_EQ(t[1].cultura, QString());
    EXPECT_EQ(t[2].espacamento, QString("3x2"));
    EXPECT_EQ(t[3].cultura, QString("Cana"));
    EXPECT_EQ(t[3].safra, QString("velha"));

    // "fichas" absent or of another type: nothing changes.
    for (const char* texto : {R"({})", R"({"fichas": [1, 2]})", R"({"fichas": "x"})"}) {
        std::vector<Talhao> u{talhao("A", "Soja")};
        Talhoes::aplicarJson(u, QJsonDocument::fromJson(texto).object());
        EXPECT_EQ(u[0].cultura, QString("Soja")) << texto;
    }
}

TEST(TalhoesAtributos, CorDaCultura)
{
    struct Caso {
        const char* cultura;
        int indice;
        const char* cor;
    };
    const Caso casos[] = {
        {"Milho", 0, "#f08a24"},       {"  MILHO ", 3, "#f08a24"},    {"Soja safrinha", 0, "#e6c229"},
        {"Café arábica", 0, "#8d5a3b"}, {"Cana-de-açúcar", 0, "#9ccc65"}, {"Pastagem", 0, "#b5d36b"},
        {"Pasto sujo", 0, "#b5d36b"},  {"FEIJÃO", 0, "#c0623e"},      {"Algodão", 0, "#e8e8e8"},
        {"Citros", 0, "#ff9800"},      {"Mogno africano", 0, "#7b4a2e"}, {"Aveia", 9, "#c76bd6"},
        {"Aveia", 8, "#5c9ded"},       {"", 7, "#7986cb"},            {"Milheto", 2, "#4fb3a9"},
        {"Sorgo", 4, "#ffd54f"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Talhoes::corDaCultura(QString::fromUtf8(c.cultura), c.indice).name(), QString(c.cor))
            << c.cultura;
}

TEST(TalhoesAtributos, ResumoPorCultura)
{
    const std::vector<Talhao> t{talhao("A", "Soja", 100, 90), talhao("B", " Soja ", 50, 40),
                                talhao("C", "", 300, 300), talhao("D", "soja", 10, 10),
                                talhao("E", "   ", 1, 1)};
    const auto r = Talhoes::resumoPorCultura(t);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].cultura, QString("(sem cultura)"));
    EXPECT_EQ(r[0].quantidade, 2);
    EXPECT_DOUBLE_EQ(r[0].areaTotal, 301);
    EXPECT_EQ(r[1].cultura, QString("Soja"));
    EXPECT_EQ(r[1].quantidade, 2);
    EXPECT_DOUBLE_EQ(r[1].areaTotal, 150);
    EXPECT_DOUBLE_EQ(r[1].areaUtil, 130);
    EXPECT_EQ(r[2].cultura, QString("soja"));
    EXPECT_TRUE(Talhoes::resumoPorCultura({}).empty());
}

TEST(TalhoesAtributos, HectaresEmPortugues)
{
    struct Caso {
        double m2;
        const char* texto;
    };
    const Caso casos[] = {
        {0, "0,0000"},           {10000, "1,0000"},           {12345, "1,2345"},
        {5, "0,0005"},           {9999999, "999,9999"},       {10000000, "1.000,0000"},
        {123456789012, "12.345.678,9012"}, {-25000, "-2,5000"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Talhoes::ha(c.m2), QString(c.texto)) << c.m2;
}
