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

// Records are keyed by plot name and hold text attributes only, so what comes back must be matched
// by name.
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
    // QJsonObject returns its keys sorted, hence the alphabetical list. The area 123 set above is
    // not among them, which is why areaTotal is still 0 after the record is applied below.
    EXPECT_EQ(fa.keys(), (QStringList{"cultura", "espacamento", "safra", "uso", "variedade"}));
    EXPECT_EQ(fa.value("variedade").toString(), QString("M 6410"));

    // Through JSON text and back, as the drawing stores it; plots keep unmatched fields.
    const QJsonObject lido = QJsonDocument::fromJson(QJsonDocument(obj).toJson()).object();
    // Listed in another order than they were stored, so only a match by name gives each plot its
    // own record; T-02 has none and must come through untouched.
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
    // Two plots called X share one slot: Soja is written, then replaced by Milho.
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
    // Every plot starts with an old value, so a field that was emptied (A) can be told from one
    // that was left alone (D, which has no record).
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
    // A recognised crop keeps its colour whatever indice says: Milho with 0 and "  MILHO " with 3
    // both give #f08a24, so case and outer blanks do not count. Other names take a colour by
    // indice: Aveia is #5c9ded with 8 and #c76bd6 with 9. Milheto starts like Milho but must not
    // be taken for it.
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
    // Names are trimmed before grouping but keep their case: "Soja" and " Soja " join as 100 + 50
    // = 150 gross and 90 + 40 = 130 net, while "soja" stays a row of its own. The empty and the
    // blank name join as 300 + 1 = 301.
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
    // Square metres divided by 10,000, with a decimal comma, a dot between thousands and four
    // decimals: 12345 gives 1,2345. One square metre is 0,0001 ha, so whole square metres show
    // without rounding, and a negative area keeps its sign.
    const Caso casos[] = {
        {0, "0,0000"},           {10000, "1,0000"},           {12345, "1,2345"},
        {5, "0,0005"},           {9999999, "999,9999"},       {10000000, "1.000,0000"},
        {123456789012, "12.345.678,9012"}, {-25000, "-2,5000"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Talhoes::ha(c.m2), QString(c.texto)) << c.m2;
}

// Records per plots layer: a layer's own first, name-keyed ones only when no layer holds the name;
// edits write single fields over what is stored now.
TEST(TalhoesAtributos, FichasPorCamada)
{
    Talhoes::Guardados g;
    // geral is the name-keyed store, tied to no layer; while no layer holds T-01, layer A reads it
    // from here.
    g.geral = QJsonObject{{"fichas", QJsonObject{{"T-01", QJsonObject{{"cultura", "Café"}}},
                                                 {"T-02", QJsonObject{{"cultura", "Soja"}}}}}};
    EXPECT_EQ(Talhoes::fichasDaCamada(g, "A").value("T-01").toObject().value("cultura").toString(), "Café");

    // An edit names the plot, the field and the new value. Layer A has no T-01 of its own yet, so
    // the Café record is copied from geral and "2026" is written into the copy; without the copy
    // the crop would be lost.
    g = Talhoes::comAlteracoes(g, "A", {{"T-01", "safra", "2026"}});
    const QJsonObject a = Talhoes::fichasDaCamada(g, "A").value("T-01").toObject();
    EXPECT_EQ(a.value("cultura").toString(), "Café"); // the old record carried over
    EXPECT_EQ(a.value("safra").toString(), "2026");
    EXPECT_EQ(a.keys(), (QStringList{"cultura", "espacamento", "safra", "uso", "variedade"}));
    // Layer A holds T-01 now: farm B's T-01 gets nothing, its T-02 still the name-keyed record.
    EXPECT_FALSE(Talhoes::fichasDaCamada(g, "B").contains("T-01"));
    EXPECT_EQ(Talhoes::fichasDaCamada(g, "B").value("T-02").toObject().value("cultura").toString(), "Soja");

    // B now gets a T-01 of its own, independent of A's, which stays Café. The same edit also
    // reaches geral, whose T-01 turns from Café to Milho.
    g = Talhoes::comAlteracoes(g, "B", {{"T-01", "cultura", "Milho"}});
    EXPECT_EQ(Talhoes::fichasDaCamada(g, "A").value("T-01").toObject().value("cultura").toString(), "Café");
    EXPECT_EQ(Talhoes::fichasDaCamada(g, "B").value("T-01").toObject().value("cultura").toString(), "Milho");
    EXPECT_EQ(g.geral.value("fichas").toObject().value("T-01").toObject().value("cultura").toString(), "Milho");

    // Records for plots without one: created from the current record, never over one held.
    g = Talhoes::comFichasDe(g, "A", {"T-01", "T-02", "T-03"});
    // T-02 is copied from geral, T-03 has nothing to copy and reads empty, and T-01 keeps the
    // "2026" it already held.
    EXPECT_EQ(Talhoes::fichasDaCamada(g, "A").value("T-02").toObject().value("cultura").toString(), "Soja");
    EXPECT_EQ(Talhoes::fichasDaCamada(g, "A").value("T-03").toObject().value("cultura").toString(), "");
    EXPECT_EQ(Talhoes::fichasDaCamada(g, "A").value("T-01").toObject().value("safra").toString(), "2026");

    // Starts true, so the false below can only come from the call, which reports through it
    // whether the layer has labels stored.
    bool gravados = true;
    EXPECT_TRUE(Talhoes::rotulosGravados(g, "A", &gravados).empty());
    EXPECT_FALSE(gravados);
    g = Talhoes::comRotulos(g, "A", {{"T-01", {1.5, 2.25}}});
    const auto r = Talhoes::rotulosGravados(g, "A", &gravados);
    EXPECT_TRUE(gravados);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(Talhoes::rotuloGravado(r, "T-01", {1.5, 2.25}));
    EXPECT_FALSE(Talhoes::rotuloGravado(r, "T-01", {1.5, 2.26}));
    EXPECT_FALSE(Talhoes::rotuloGravado(r, "T-02", {1.5, 2.25}));
    EXPECT_FALSE(Talhoes::rotulosGravados(g, "B", &gravados).size());
}

// What the plots window writes, without a window: label lines, map colours and table rows.
TEST(TalhoesAtributos, SaidasDaJanela)
{
    Talhoes::Talhao t;
    t.nome = "T-01";
    t.cultura = "Soja";
    t.areaTotal = t.areaUtil = 10000;
    t.centro = {50, 50};
    const auto r = Talhoes::rotulosDoTalhao(t);
    // 100 is the square root of the 10,000 m² area, so h is about 5.556: the name goes to y = 50 +
    // 6.667 = 56.667 and the third line is 3.889 high.
    const double h = 100.0 / 18;
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].texto, "T-01");
    EXPECT_NEAR(r[0].pos.y(), 50 + 1.2 * h, 1e-9);
    EXPECT_NEAR(r[2].altura, 0.7 * h, 1e-9);
    EXPECT_EQ(r[2].texto, "1,0000 ha");

    std::vector<Talhoes::Talhao> ts(3, t);
    ts[1].cultura = "";
    ts[2].cultura = "Aveia";
    int chaves = 0;
    const auto cores = Talhoes::coresDoMapa(ts, &chaves);
    // Soja, no crop and Aveia count as three keys. The plot without a crop is grey here, while
    // corDaCultura gave an empty name a colour by indice.
    EXPECT_EQ(chaves, 3);
    EXPECT_EQ(cores[0], QColor("#e6c229"));
    EXPECT_EQ(cores[1], QColor("#9e9e9e"));
    EXPECT_EQ(cores[2], QColor("#4fb3a9"));
    EXPECT_EQ(Talhoes::camadaDoMapa("TALHÕES"), "TALHÕES - MAPA");

    const auto linhas = Talhoes::linhasDoQuadro(ts);
    // One row for each of the three plots, then the total, whose two areas are 3 × 1,0000.
    ASSERT_EQ(linhas.size(), 4u);
    EXPECT_EQ(linhas.back(), (QStringList{"TOTAL", "", "", "", "", "", "3,0000", "3,0000"}));
    EXPECT_EQ(Talhoes::cabecalhosDoQuadro().size(), 8);
}
