// Plot assembly: rings, centroids, names from texts, reading order, automatic names, reading rules.
#include "plots/Talhoes.h"
#include "plots/UsageTable.h"

#include <gtest/gtest.h>

#include <cmath>

using Talhoes::Talhao;
using Talhoes::Texto;
using Aneis = std::vector<std::vector<QPointF>>;

namespace {

std::vector<QPointF> quadrado(double x, double y, double lado)
{
    return {{x, y}, {x + lado, y}, {x + lado, y + lado}, {x, y + lado}, {x, y}};
}

QPointF meio(double x, double y, double lado)
{
    return {x + lado / 2, y + lado / 2};
}

QString nomeDe(const std::vector<Texto>& textos)
{
    const auto t = Talhoes::montar({quadrado(0, 0, 100)}, textos);
    return t.size() == 1 && t[0].nomeDoDesenho ? t[0].nome : QString();
}

} // namespace

TEST(TalhoesMontagem, NomeDeTalhaoSegueOPadrao)
{
    struct Caso {
        const char* texto;
        bool parece;
    };
    const Caso casos[] = {
        {"T1", true},          {"T-01", true},      {"Talhão 3", true},  {"tl.12a", true},
        {"Gleba nº 4", true},  {"Área 7 B", true},  {"QUADRA:15", true}, {"  lote   22 ", true},
        {"TH 5°", false},      {"T° 5", true},      {"Sede", false},     {"T-1-A", false},
        {"Talhão Norte", false}, {"12,5 ha", false}, {"", false},        {"T-12ab", false},
        {"Talhão 3\nSede", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Talhoes::pareceNomeDeTalhao(QString::fromUtf8(c.texto)), c.parece) << c.texto;
}

TEST(TalhoesMontagem, AneisFechadosECentroides)
{
    // Three points: not a plot. Four points with ends 0.005 apart: a plot closed with a fifth point.
    const std::vector<QPointF> tres{{0, 0}, {10, 0}, {10, 10}};
    const std::vector<QPointF> quase{{0, 0}, {10, 0}, {10, 10}, {0.005, 0}};
    const auto t = Talhoes::montar({tres, quase}, {});
    ASSERT_EQ(t.size(), 1u);
    ASSERT_EQ(t[0].anel.size(), 5u);
    EXPECT_EQ(t[0].anel.back(), QPointF(0, 0));
    EXPECT_EQ(t[0].areaTotal, 0.0);
    EXPECT_EQ(t[0].areaUtil, 0.0);
    EXPECT_TRUE(t[0].uso.isEmpty() && t[0].cultura.isEmpty() && t[0].espacamento.isEmpty());

    // Centroid of an L shape (a 2x2 square less its 1x1 corner) in UTM coordinates: (5/6, 5/6).
    const double x0 = 650000, y0 = 7400000;
    const std::vector<QPointF> ele{{x0, y0}, {x0 + 2, y0}, {x0 + 2, y0 + 1}, {x0 + 1, y0 + 1},
                                   {x0 + 1, y0 + 2}, {x0, y0 + 2}, {x0, y0}};
    const auto l = Talhoes::montar({ele}, {});
    ASSERT_EQ(l.size(), 1u);
    EXPECT_NEAR(l[0].centro.x() - x0, 5.0 / 6.0, 1e-9);
    EXPECT_NEAR(l[0].centro.y() - y0, 5.0 / 6.0, 1e-9);

    // A collinear outline has its first vertex as centroid.
    const auto reta = Talhoes::montar({{{5, 5}, {6, 6}, {7, 7}, {8, 8}}}, {});
    ASSERT_EQ(reta.size(), 1u);
    EXPECT_EQ(reta[0].centro, QPointF(5, 5));
}

TEST(TalhoesMontagem, CoordenadasInvalidasNaoDerrubam)
{
    const double nan = std::nan("");
    const auto t = Talhoes::montar({quadrado(0, 0, 10), {{nan, nan}, {1, 0}, {1, 1}, {0, 1}}, quadrado(20, 0, 10)},
                                   {{"T-1", {5, 5}}, {"Sede", {nan, 0}}});
    ASSERT_EQ(t.size(), 3u);
    int nomeados = 0;
    for (const Talhao& x : t)
        nomeados += x.nome == "T-1";
    EXPECT_EQ(nomeados, 1);
}

TEST(TalhoesMontagem, PrioridadeDosTextos)
{
    struct Caso {
        std::vector<const char*> textos;
        const char* nome; // empty: automatic name
    };
    const Caso casos[] = {
        {{"Sede", "12,5 ha", "T-3"}, "T-3"},
        {{"T-3", "12,5 ha", "Sede"}, "T-3"},
        {{"12,5 ha", "T-3", "Sede"}, "T-3"},
        {{"Sede", "12,5 ha"}, "Sede"},
        {{"12,5 ha", "Sede"}, "Sede"},
        {{"12,5 ha"}, ""},
        {{"3.5 m²"}, ""},
        {{"Sede", "Curral"}, "Sede"},
        {{"T-1", "T-1 A"}, "T-1 A"},
        {{"T-1 A", "T-1"}, "T-1 A"},
        {{"T-1", "T-2"}, "T-1"},
        {{"T-1", "T-10"}, "T-10"},
        {{"   "}, ""},
        {{"  Casa   do   caseiro  "}, "Casa do caseiro"},
        {{"123456789012345678901234567890"}, "123456789012345678901234567890"},
        {{"1234567890123456789012345678901"}, ""},
        {{"1234567890123456789012345678901", "Sede"}, "Sede"},
        // A free-text name extended by a longer one (the pieces of a split plot) takes the longer.
        {{"Pivô Norte", "Pivô Norte A"}, "Pivô Norte A"},
        {{"Pivô Norte A", "Pivô Norte"}, "Pivô Norte A"},
        {{"Pivô Norte", "Pivô Sul"}, "Pivô Norte"},
        {{"Pivô Norte", "T-1"}, "T-1"},
    };
    for (const Caso& c : casos) {
        std::vector<Texto> textos;
        for (const char* s : c.textos)
            textos.push_back({QString::fromUtf8(s), {50, 50}});
        EXPECT_EQ(nomeDe(textos), QString::fromUtf8(c.nome)) << c.textos.front();
    }
    // Texts outside the plot do not count.
    EXPECT_EQ(nomeDe({{"T-9", {150, 50}}, {"Sede", {50, 50}}}), QString("Sede"));
}

// Texts are found through a bucket grid: a 40 × 40 farm of 25 m plots sharing their sides, each named by
// a text just inside its corner or at its middle, gets its own name.
TEST(TalhoesMontagem, TextosAchadosPelaGradeComoPelaRegra)
{
    Aneis aneis;
    std::vector<Texto> textos;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j) {
            const double x = 600000 + 25.0 * i, y = 7400000 + 25.0 * j;
            aneis.push_back(quadrado(x, y, 25));
            const QPointF p = (i + j) % 3 == 0 ? QPointF(x + 0.001, y + 0.001) : meio(x, y, 25);
            textos.push_back({QStringLiteral("Q%1-%2").arg(i).arg(j), p});
        }
    textos.push_back({QStringLiteral("nan"), QPointF(std::nan(""), 7400010)});
    const auto t = Talhoes::montar(aneis, textos);
    ASSERT_EQ(t.size(), aneis.size());
    int nomeados = 0;
    for (const Talhao& p : t) {
        ASSERT_TRUE(p.nomeDoDesenho) << p.nome.toStdString();
        const int i = int(std::floor((p.centro.x() - 600000) / 25)), j = int(std::floor((p.centro.y() - 7400000) / 25));
        EXPECT_EQ(p.nome, QStringLiteral("Q%1-%2").arg(i).arg(j));
        ++nomeados;
    }
    EXPECT_EQ(nomeados, 1600);
    // A text infinitely far out leaves no cell to file it in; the others still name their plots.
    textos.push_back({QStringLiteral("longe"), QPointF(INFINITY, 0)});
    EXPECT_EQ(Talhoes::montar(aneis, textos)[0].nome, t[0].nome);
}

TEST(TalhoesMontagem, OrdemDeLeituraENomesAutomaticos)
{
    // Two rows: the northern row first, each row west to east; input order is scrambled.
    const Aneis aneis{quadrado(200, 0, 50), quadrado(0, 100, 50), quadrado(0, 0, 50), quadrado(100, 100, 50),
                      quadrado(100, 0, 50)};
    const auto t = Talhoes::montar(aneis, {{"Sede", meio(100, 0, 50)}});
    ASSERT_EQ(t.size(), 5u);
    const QPointF esperados[] = {meio(0, 100, 50), meio(100, 100, 50), meio(0, 0, 50), meio(100, 0, 50),
                                 meio(200, 0, 50)};
    const char* nomes[] = {"T-01", "T-02", "T-03", "Sede", "T-04"};
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].centro, esperados[i]) << i;
        EXPECT_EQ(t[i].nome, QString(nomes[i])) << i;
        EXPECT_EQ(t[i].nomeDoDesenho, i == 3) << i;
    }
}

TEST(TalhoesMontagem, FaixasToleramPequenasDiferencasDeAltura)
{
    // Centroids 1 m apart in y over a 200 m spread fall into one band (h = 10) and sort by x.
    const Aneis aneis{quadrado(100, 1, 10), quadrado(0, 0, 10), quadrado(50, -200, 10)};
    const auto t = Talhoes::montar(aneis, {});
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].centro.x(), 5.0);
    EXPECT_EQ(t[1].centro.x(), 105.0);
    EXPECT_EQ(t[2].centro.x(), 55.0);

    // Same y everywhere: one band, ordered by x; equal x keeps input order.
    const auto mesma = Talhoes::montar({quadrado(30, 0, 10), quadrado(10, 0, 10), quadrado(10, 0, 10)},
                                       {{"A", {15, 5}}, {"Z", {35, 5}}});
    ASSERT_EQ(mesma.size(), 3u);
    EXPECT_EQ(mesma[0].centro.x(), 15.0);
    EXPECT_EQ(mesma[2].nome, QString("Z"));
}

TEST(TalhoesMontagem, NomesRepetidosViramAutomaticos)
{
    // Two overlapping plots both contain "T-5": both get automatic names, which skip the drawing's "T-02".
    const Aneis aneis{quadrado(0, 0, 10), quadrado(5, 0, 10), quadrado(40, 0, 10), quadrado(60, 0, 10)};
    const auto t = Talhoes::montar(aneis, {{"T-02", meio(40, 0, 10)}, {"T-5", {8, 5}}});
    ASSERT_EQ(t.size(), 4u);
    const char* nomes[] = {"T-01", "T-03", "T-02", "T-04"};
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].nome, QString(nomes[i])) << i;
        EXPECT_EQ(t[i].nomeDoDesenho, i == 2) << i;
    }
}

TEST(TalhoesMontagem, NomeAutomaticoCentesimoEDesenhoComNomeAutomatico)
{
    Aneis aneis;
    for (int i = 0; i < 100; ++i)
        aneis.push_back(quadrado(i * 20.0, 0, 10));
    // A drawing text "T-01" on the last plot pushes every automatic name one further.
    const auto t = Talhoes::montar(aneis, {{"T-01", meio(99 * 20.0, 0, 10)}});
    ASSERT_EQ(t.size(), 100u);
    EXPECT_EQ(t[0].nome, QString("T-02"));
    EXPECT_EQ(t[8].nome, QString("T-10"));
    EXPECT_EQ(t[98].nome, QString("T-100"));
    EXPECT_EQ(t[99].nome, QString("T-01"));
    EXPECT_EQ(Talhoes::montar(aneis, {}).back().nome, QString("T-100"));
}

TEST(TalhoesMontagem, TextoNomeiaContornosAninhados)
{
    const auto t = Talhoes::montar({quadrado(0, 0, 100), quadrado(40, 40, 20)}, {{"Pivô", {50, 50}}});
    ASSERT_EQ(t.size(), 2u);
    // Both contain the text, so the shared name is automatic for both.
    EXPECT_FALSE(t[0].nomeDoDesenho);
    EXPECT_FALSE(t[1].nomeDoDesenho);
    // With a plot name for the outer one, each keeps its own: "T-7" outer, "Pivô" inner (input order).
    const auto um = Talhoes::montar({quadrado(0, 0, 100), quadrado(40, 40, 20)},
                                    {{"Pivô", {50, 50}}, {"T-7", {10, 10}}});
    ASSERT_EQ(um.size(), 2u);
    EXPECT_EQ(um[0].nome, QString("T-7"));
    EXPECT_EQ(um[1].nome, QStringLiteral("Pivô"));
    EXPECT_TRUE(um[0].nomeDoDesenho && um[1].nomeDoDesenho);
}

TEST(TalhoesMontagem, RegrasDeLeituraDosTextos)
{
    const QString rotulos = Talhoes::camadaRotulos();
    EXPECT_EQ(rotulos, QStringLiteral("TALHÕES - RÓTULOS"));
    struct Caso {
        QString camada;
        const char* texto;
        bool entra;
    };
    const Caso casos[] = {
        {"TALHÕES", "Sede", true},
        {rotulos, "T-01", true},
        {rotulos, "Soja", false},
        {rotulos, "12,5000 ha", false},
        {"SOLO - MAPA", "T-01", false},
        {"solo - mapa", "Sede", true},
        {"MDT - CURVAS", "850", false},
        {"MDT - CURVAS", "T-3", false},
        {"CURVAS MDT - X", "850", true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Talhoes::textoEntraNaMontagem(c.camada, QString::fromUtf8(c.texto)), c.entra)
            << qPrintable(c.camada) << " " << c.texto;
}

TEST(TalhoesMontagem, PoliFechada)
{
    EXPECT_FALSE(Talhoes::poliFechada({{0, 0}, {1, 0}, {0, 0}}));
    EXPECT_TRUE(Talhoes::poliFechada({{0, 0}, {1, 0}, {1, 1}, {0.01, 0}}));
    EXPECT_FALSE(Talhoes::poliFechada({{0, 0}, {1, 0}, {1, 1}, {0.0101, 0}}));
}

TEST(TalhoesMontagem, CamadaPadraoDosTalhoes)
{
    const QStringList vistas{"Zeta", "Área", "MDT - CURVAS", "estradas", "Zeta", "TALHÕES FAZ 2"};
    // Each once, terrain result layers left out, in a Brazilian user's order (tests run with LANG=pt_BR.UTF-8).
    const QStringList lista{"Área", "estradas", "TALHÕES FAZ 2", "Zeta"};
    EXPECT_EQ(Talhoes::camadasDeTalhoes(vistas), lista);

    struct Caso {
        QStringList camadas;
        QString guardada;
        int indice;
    };
    const Caso casos[] = {
        {lista, "zeta", 3},
        {lista, "ZETA 2", 2},
        {lista, "", 2},
        {{"A", "B"}, "talh", 0},
        {{"A", "Minha talhonagem"}, "", 1},
        {{}, "A", -1},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Talhoes::camadaPadrao(c.camadas, c.guardada), c.indice) << qPrintable(c.guardada);
}

TEST(TalhoesMontagem, AnelQueAMontagemFechouAindaSeAcha)
{
    // A plot whose polyline ends 0.005 from its start: the drawing's points still find the assembled plot.
    const std::vector<QPointF> desenhado{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0.005, 0}};
    const std::vector<QPointF> outro = quadrado(20, 0, 10);
    const auto t = Talhoes::montar({outro, desenhado}, {{"T-8", {5, 5}}});
    const int i = Talhoes::indiceDoAnel(t, desenhado);
    ASSERT_GE(i, 0);
    EXPECT_EQ(t[i].nome, QString("T-8"));
    EXPECT_EQ(Talhoes::indiceDoAnel(t, outro), 1 - i);
    EXPECT_EQ(Talhoes::indiceDoAnel(t, quadrado(40, 0, 10)), -1);
}

// The odd-even test of Qt's polygon decides a text lying on a boundary: the west and south sides and the
// south-west corner are inside, the east and north sides outside. So a text on a side or corner that
// plots share names exactly one of them. Four 100 m plots around (100, 100).
TEST(TalhoesMontagem, TextoNaBordaNomeiaUmSoTalhao)
{
    const Aneis aneis{quadrado(0, 0, 100), quadrado(100, 0, 100), quadrado(0, 100, 100), quadrado(100, 100, 100)};
    struct Caso {
        QPointF pos;
        int dono; // index in `aneis` of the plot it names; -1 none
    };
    const Caso casos[] = {
        {{100, 50}, 1},  {{50, 100}, 2},  {{100, 100}, 3}, {{0, 50}, 0},    {{50, 0}, 0},
        {{0, 0}, 0},     {{200, 50}, -1}, {{50, 200}, -1}, {{200, 200}, -1}, {{100, 150}, 3},
    };
    for (const Caso& c : casos) {
        const auto t = Talhoes::montar(aneis, {{QStringLiteral("Gleba 9"), c.pos}});
        int nomeados = 0, dono = -1;
        for (const Talhao& p : t)
            if (p.nomeDoDesenho) {
                ++nomeados;
                for (size_t i = 0; i < aneis.size(); ++i)
                    if (p.anel == aneis[i])
                        dono = int(i);
            }
        EXPECT_EQ(nomeados, c.dono < 0 ? 0 : 1) << c.pos.x() << ", " << c.pos.y();
        EXPECT_EQ(dono, c.dono) << c.pos.x() << ", " << c.pos.y();
    }
}

// Two plots sharing a side: a discount across it takes its part out of each; the union of both counts
// the shared side once.
TEST(TalhoesMontagem, TalhoesComLadoEmComum)
{
    std::vector<Talhao> t(2);
    t[0].anel = quadrado(600000, 7400000, 100);
    t[1].anel = quadrado(600100, 7400000, 100);
    Talhoes::calcularAreas(t, {quadrado(600090, 7400040, 20)});
    EXPECT_NEAR(t[0].areaUtil, 10000 - 200, 1e-6);
    EXPECT_NEAR(t[1].areaUtil, 10000 - 200, 1e-6);
    EXPECT_NEAR(UsageTable::uncoveredArea({t[0].anel, t[1].anel}, {quadrado(600090, 7400040, 20)}), 20000 - 400,
                1e-6);
    EXPECT_NEAR(UsageTable::uncoveredArea({t[0].anel, t[1].anel}, {}), 20000, 1e-6);
}
