// Gross and net areas, discount layers and the uncovered area, by hand and against shapely.
#include "plots/Talhoes.h"
#include "plots/UsageTable.h"

#include "TalhoesApoio.h"
#include "VarreduraAntiga.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cmath>
#include <random>

using Aneis = std::vector<std::vector<QPointF>>;

namespace {

std::vector<QPointF> retangulo(double x, double y, double w, double h)
{
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
}

double liquida(const std::vector<QPointF>& talhao, const Aneis& descontos)
{
    std::vector<Talhoes::Talhao> t(1);
    t[0].anel = talhao;
    Talhoes::calcularAreas(t, descontos);
    return t[0].areaUtil;
}

// A simple star-shaped polygon around (cx, cy): sorted angles, random radii.
std::vector<QPointF> estrela(std::mt19937& g, double cx, double cy, double raio, int n)
{
    std::uniform_real_distribution<double> ang(0, 2 * M_PI), r(0.3, 1.0);
    std::vector<double> angulos(n);
    for (double& a : angulos)
        a = ang(g);
    std::sort(angulos.begin(), angulos.end());
    std::vector<QPointF> anel;
    for (double a : angulos) {
        const double k = raio * r(g);
        anel.push_back({cx + k * std::cos(a), cy + k * std::sin(a)});
    }
    anel.push_back(anel.front());
    return anel;
}

QJsonArray aneisJson(const Aneis& aneis)
{
    QJsonArray lista;
    for (const auto& a : aneis)
        lista.append(TalhoesApoio::pontosJson(a));
    return lista;
}

} // namespace

TEST(TalhoesAreas, AreaDoAnel)
{
    const std::vector<QPointF> aberto{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const std::vector<QPointF> horario{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}};
    EXPECT_DOUBLE_EQ(Talhoes::areaAnel(aberto), 10000.0);
    EXPECT_DOUBLE_EQ(Talhoes::areaAnel(retangulo(0, 0, 100, 100)), 10000.0);
    EXPECT_DOUBLE_EQ(Talhoes::areaAnel(horario), 10000.0);
    EXPECT_EQ(Talhoes::areaAnel({}), 0.0);
    EXPECT_EQ(Talhoes::areaAnel({{1, 1}}), 0.0);
    EXPECT_EQ(Talhoes::areaAnel({{1, 1}, {5, 7}}), 0.0);
    EXPECT_DOUBLE_EQ(Talhoes::areaAnel({{0, 0}, {4, 0}, {0, 3}}), 6.0);
}

TEST(TalhoesAreas, AreaUtilCasosExatos)
{
    const auto talhao = retangulo(0, 0, 100, 100);
    const auto dez = retangulo(20, 20, 10, 10);
    struct Caso {
        const char* nome;
        Aneis descontos;
        double util;
    };
    const Caso casos[] = {
        {"sem descontos", {}, 10000},
        {"um quadrado de 10 dentro", {dez}, 9900},
        {"o mesmo desconto duas vezes", {dez, dez}, 9900},
        {"descontos sobrepostos", {retangulo(20, 20, 10, 10), retangulo(25, 20, 10, 10)}, 9850},
        {"desconto cobre o talhão", {retangulo(-10, -10, 200, 200)}, 0},
        {"desconto meio para fora", {retangulo(90, 40, 20, 10)}, 9900},
        {"caixa só encosta", {retangulo(100, 0, 50, 50)}, 10000},
        {"caixa só encosta num canto", {retangulo(100, 100, 5, 5)}, 10000},
        {"desconto dentro de desconto não faz furo", {retangulo(10, 10, 40, 40), retangulo(20, 20, 10, 10)}, 8400},
        {"três pontos são ignorados", {{{10, 10}, {50, 10}, {10, 50}}}, 10000},
        {"quatro pontos sem fechar são fechados", {{{10, 10}, {20, 10}, {20, 20}, {10, 20}}}, 9900},
        {"desconto fora do talhão", {retangulo(300, 300, 10, 10)}, 10000},
        {"triângulo cortando a borda", {{{50, 90}, {60, 110}, {40, 110}, {50, 90}}}, 10000 - 50},
    };
    for (const Caso& c : casos) {
        std::vector<Talhoes::Talhao> t(1);
        t[0].anel = talhao;
        Talhoes::calcularAreas(t, c.descontos);
        EXPECT_DOUBLE_EQ(t[0].areaTotal, 10000.0) << c.nome;
        EXPECT_NEAR(t[0].areaUtil, c.util, 1e-6) << c.nome;
    }
}

TEST(TalhoesAreas, CoordenadasUtmGrandes)
{
    // Far from the origin the relative formula and the scan keep centimetre-level accuracy.
    const double x = 712345.678, y = 7456789.012;
    std::vector<Talhoes::Talhao> t(2);
    t[0].anel = retangulo(x, y, 250, 400);
    t[1].anel = retangulo(x + 1000, y, 10, 10);
    Talhoes::calcularAreas(t, {retangulo(x + 50, y + 50, 30, 20), retangulo(x + 240, y - 5, 20, 10)});
    EXPECT_NEAR(t[0].areaTotal, 100000.0, 1e-4);
    EXPECT_NEAR(t[0].areaUtil, 100000.0 - 600 - 50, 1e-3);
    EXPECT_NEAR(t[1].areaUtil, 100.0, 1e-6);
    std::vector<Talhoes::Talhao> vazio(1);
    Talhoes::calcularAreas(vazio, {retangulo(0, 0, 1, 1)});
    EXPECT_EQ(vazio[0].areaTotal, 0.0);
    EXPECT_EQ(vazio[0].areaUtil, 0.0);
}

TEST(TalhoesAreas, AnelDoTalhaoSemFecharEPontosInvalidos)
{
    // A plot record whose ring was not closed still loses exactly its discount.
    std::vector<Talhoes::Talhao> t(1);
    t[0].anel = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    Talhoes::calcularAreas(t, {retangulo(10, 10, 10, 10)});
    EXPECT_DOUBLE_EQ(t[0].areaTotal, 10000.0);
    EXPECT_NEAR(t[0].areaUtil, 9900.0, 1e-6);

    // A point that is not a number never breaks the scan.
    const double nan = std::nan("");
    const std::vector<QPointF> ruim{{0, 0}, {10, 0}, {nan, 5}, {10, 10}, {0, 10}, {0, 0}};
    const double a = UsageTable::uncoveredArea({ruim}, {retangulo(2, 2, 2, 2), {{nan, nan}, {1, 1}}});
    EXPECT_TRUE(std::isfinite(a));
    EXPECT_GE(a, 0.0);
}

TEST(TalhoesAreas, FatiasFinasEmCoordenadasUtm)
{
    // A finely drawn round plot at UTM northings makes slabs a few centimetres high; every side that ends
    // at a slab's top must still count there.
    auto poligono = [](QPointF c, double r, int n, double fase) {
        std::vector<QPointF> a;
        for (int i = 0; i < n; ++i)
            a.push_back(c + QPointF(r * std::cos(2 * M_PI * i / n + fase), r * std::sin(2 * M_PI * i / n + fase)));
        a.push_back(a.front());
        return a;
    };
    // The same plot and overlapping discounts (one across the boundary) far out and near the origin: the
    // scan must not depend on where the farm lies.
    auto area = [&](QPointF centro) {
        const auto talhao = poligono(centro, 100, 2000, 0.001);
        const Aneis descontos{poligono(centro + QPointF(30, -20), 25, 1500, 0.3),
                              poligono(centro + QPointF(45, -5), 20, 1200, 0.7),
                              poligono(centro + QPointF(-95, 10), 15, 900, 0.2)};
        return UsageTable::uncoveredArea({talhao}, descontos);
    };
    const double perto = area({0.25, 0.75});
    const double longe = area({712345.25, 7456789.75});
    EXPECT_NEAR(longe, perto, 1e-7 * perto);
    const auto talhao = poligono({0, 0}, 100, 2000, 0.001);
    EXPECT_NEAR(UsageTable::uncoveredArea({talhao}, {}), Talhoes::areaAnel(talhao), 1e-9 * perto);
    EXPECT_LT(perto, Talhoes::areaAnel(talhao) - M_PI * 25 * 25);
}

TEST(TalhoesAreas, AreaDescobertaSemRegioesOuSemCoberturas)
{
    EXPECT_EQ(UsageTable::uncoveredArea({}, {retangulo(0, 0, 10, 10)}), 0.0);
    EXPECT_EQ(UsageTable::uncoveredArea({}, {}), 0.0);
    // Regions overlapping each other count once.
    EXPECT_NEAR(UsageTable::uncoveredArea({retangulo(0, 0, 10, 10), retangulo(5, 0, 10, 10)}, {}), 150.0, 1e-9);
    // A cover ring left open: its closing side does not count and its last side covers only up to its
    // end (here y = 5), which the 8-interval rule over the one slab 0..10 gives as 83.75.
    const std::vector<QPointF> aberto{{1, 10}, {1, 0}, {6, 0}, {3, 5}};
    EXPECT_NEAR(UsageTable::uncoveredArea({retangulo(0, 0, 10, 10)}, {aberto}), 83.75, 1e-6);
    // A cover that only touches the region takes nothing.
    EXPECT_NEAR(UsageTable::uncoveredArea({retangulo(0, 0, 10, 10)}, {retangulo(10, 0, 10, 10)}), 100.0, 1e-9);
}

TEST(TalhoesAreas, BordasQueSeCruzamDentroDaFaixa)
{
    // A 1000 m square crossed diagonally by a road 80 m wide (|x - y| <= 40): the road's sides cross the
    // plot's sides inside the one slab 0..1000, at y = 40 and y = 960. Uncovered: 1000² - 78,400.
    const auto talhao = retangulo(0, 0, 1000, 1000);
    const std::vector<QPointF> estrada{{-100, -60}, {-60, -100}, {1100, 1060}, {1060, 1100}, {-100, -60}};
    EXPECT_NEAR(UsageTable::uncoveredArea({talhao}, {estrada}), 921600.0, 1e-4);
    EXPECT_NEAR(liquida(talhao, {estrada}), 921600.0, 1e-4);
    // The same far out in UTM.
    const QPointF o(612345.5, 7401234.25);
    auto mover = [&](std::vector<QPointF> a) {
        for (QPointF& p : a)
            p += o;
        return a;
    };
    EXPECT_NEAR(UsageTable::uncoveredArea({mover(talhao)}, {mover(estrada)}), 921600.0, 1e-2);
}

TEST(TalhoesAreas, AreaUtilConfereComShapely)
{
    if (!TestSupport::pythonTemModulo("shapely"))
        GTEST_SKIP() << "shapely ausente";
    std::mt19937 g(20261221);
    std::uniform_real_distribution<double> desloc(-400, 400);
    struct Caso {
        Aneis regioes;
        Aneis coberturas;
    };
    std::vector<Caso> casos;
    for (int i = 0; i < 12; ++i) {
        Caso c;
        const double cx = 600000 + 1000 * i, cy = 7500000;
        c.regioes.push_back(estrela(g, cx, cy, 500, 40 + 10 * i));
        if (i % 4 == 3) // a second, overlapping region
            c.regioes.push_back(estrela(g, cx + 200, cy + 100, 300, 30));
        for (int k = 0; k < 3 + i; ++k)
            c.coberturas.push_back(estrela(g, cx + desloc(g), cy + desloc(g), 80 + 20 * k, 12 + k));
        casos.push_back(std::move(c));
    }
    QJsonArray entrada;
    for (const Caso& c : casos)
        entrada.append(QJsonObject{{"regioes", aneisJson(c.regioes)}, {"coberturas", aneisJson(c.coberturas)}});
    const QStringList linhas = TalhoesApoio::rodarCasos("talhoes_areas.py", entrada);
    ASSERT_EQ(linhas.size(), static_cast<int>(casos.size()));
    for (size_t i = 0; i < casos.size(); ++i) {
        const double esperado = linhas[static_cast<int>(i)].toDouble();
        const double obtido = UsageTable::uncoveredArea(casos[i].regioes, casos[i].coberturas);
        EXPECT_NEAR(obtido, esperado, 1e-4 * esperado + 1e-3) << "caso " << i;
        if (casos[i].regioes.size() == 1) {
            const double u = liquida(casos[i].regioes[0], casos[i].coberturas);
            EXPECT_NEAR(u, esperado, 1e-4 * esperado + 1e-3) << "caso " << i;
        }
    }
}

TEST(TalhoesAreas, FormasGrossasConferemComShapelyExatamente)
{
    // Four-vertex plots and roads: few slabs, whose sides cross inside them. The scan must be exact here,
    // not within the approximation of a curved length.
    if (!TestSupport::pythonTemModulo("shapely"))
        GTEST_SKIP() << "shapely ausente";
    std::mt19937 g(20261226);
    std::uniform_real_distribution<double> u(-1, 1);
    auto quadrilatero = [&](double cx, double cy, double r) {
        std::vector<QPointF> a;
        for (int k = 0; k < 4; ++k) {
            const double ang = M_PI / 2 * k + 0.6 * u(g);
            const double raio = r * (1 + 0.3 * u(g));
            a.push_back({cx + raio * std::cos(ang), cy + raio * std::sin(ang)});
        }
        a.push_back(a.front());
        return a;
    };
    // A straight road of width w from p to q.
    auto estrada = [](QPointF p, QPointF q, double w) {
        const QPointF d = q - p;
        const double n = std::hypot(d.x(), d.y());
        const QPointF o(-d.y() / n * w / 2, d.x() / n * w / 2);
        return std::vector<QPointF>{p + o, q + o, q - o, p - o, p + o};
    };
    std::vector<std::pair<Aneis, Aneis>> casos;
    for (int i = 0; i < 16; ++i) {
        const double cx = 600000 + 3000 * i, cy = 7400000 + 500 * u(g);
        Aneis regioes{quadrilatero(cx, cy, 700)};
        Aneis coberturas;
        for (int k = 0; k < 1 + i % 3; ++k)
            coberturas.push_back(estrada({cx - 1200, cy + 900 * u(g)}, {cx + 1200, cy + 900 * u(g)}, 20 + 30 * k));
        if (i % 2)
            coberturas.push_back(quadrilatero(cx + 500 * u(g), cy + 500 * u(g), 200));
        casos.emplace_back(regioes, coberturas);
    }
    QJsonArray entrada;
    for (const auto& c : casos)
        entrada.append(QJsonObject{{"regioes", aneisJson(c.first)}, {"coberturas", aneisJson(c.second)}});
    const QStringList linhas = TalhoesApoio::rodarCasos("talhoes_areas.py", entrada);
    ASSERT_EQ(linhas.size(), static_cast<int>(casos.size()));
    for (size_t i = 0; i < casos.size(); ++i) {
        const double esperado = linhas[static_cast<int>(i)].toDouble();
        EXPECT_NEAR(UsageTable::uncoveredArea(casos[i].first, casos[i].second), esperado, 1e-7 * esperado + 1e-3)
            << "caso " << i;
        EXPECT_NEAR(liquida(casos[i].first[0], casos[i].second), esperado, 1e-7 * esperado + 1e-3) << "caso " << i;
    }
}

TEST(TalhoesAreas, VarreduraIncrementalDaAsAreasDaAntiga)
{
    // Receiver-noisy outlines whose sides cross one another within a slab, overlapping covers, covers
    // left open, squares whose sides share their heights, at UTM coordinates.
    std::mt19937 g(20261227);
    std::uniform_real_distribution<double> u(-1, 1);
    auto ruidoso = [&](double cx, double cy, double r, int n, double ruido) {
        std::vector<QPointF> a;
        for (int i = 0; i < n; ++i) {
            const double ang = 2 * M_PI * i / n;
            const double rr = r * (1 + 0.2 * std::sin(3 * ang) + ruido * u(g));
            a.push_back({cx + rr * std::cos(ang), cy + rr * std::sin(ang)});
        }
        a.push_back(a.front());
        return a;
    };
    struct Caso {
        Aneis regioes;
        Aneis coberturas;
    };
    std::vector<Caso> casos;
    for (int i = 0; i < 8; ++i) {
        const double cx = 600000 + 5000 * i, cy = 7400000;
        Caso c;
        c.regioes.push_back(ruidoso(cx, cy, 1500, 400 + 100 * i, i % 2 ? 0.05 : 0.002));
        if (i % 3 == 2)
            c.regioes.push_back(ruidoso(cx + 300, cy, 600, 200, 0.03));
        for (int k = 0; k < 20 + 5 * i; ++k)
            c.coberturas.push_back(ruidoso(cx + 1500 * u(g), cy + 1500 * u(g), 100 + 150 * std::abs(u(g)),
                                           50 + 10 * k, 0.05));
        if (i % 4 == 1) {
            std::vector<QPointF> aberto = c.coberturas.back();
            aberto.resize(aberto.size() / 2);
            c.coberturas.push_back(aberto);
        }
        casos.push_back(std::move(c));
    }
    Caso grade;
    grade.regioes.push_back(retangulo(600000, 7400000, 900, 900));
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            if ((i + j) % 2 == 0)
                grade.coberturas.push_back(retangulo(600000 + 100 * i - 50, 7400000 + 100 * j, 150, 100));
    // Covers reaching below the plot, with sides that end before its lowest point.
    for (double cx : {600000.0, 600450.0})
        grade.coberturas.push_back({{cx, 7399870}, {cx + 100, 7399970}, {cx, 7400070}, {cx - 100, 7399970}, {cx, 7399870}});
    casos.push_back(grade);
    // Outlines on a whole-metre lattice: many vertices at one height, sides that touch and overlap.
    for (int i = 0; i < 4; ++i) {
        Caso c;
        auto redondo = [&](std::vector<QPointF> a) {
            for (QPointF& p : a)
                p = QPointF(std::round(p.x()), std::round(p.y()));
            return a;
        };
        c.regioes.push_back(redondo(ruidoso(600000, 7400000, 200, 120, 0.1)));
        for (int k = 0; k < 30; ++k)
            c.coberturas.push_back(redondo(ruidoso(600000 + 200 * u(g), 7400000 + 200 * u(g), 10 + 30 * std::abs(u(g)),
                                                   6 + k % 9, 0.2)));
        casos.push_back(std::move(c));
    }
    for (size_t i = 0; i < casos.size(); ++i) {
        const double antiga = VarreduraAntiga::uncoveredArea(casos[i].regioes, casos[i].coberturas);
        EXPECT_NEAR(UsageTable::uncoveredArea(casos[i].regioes, casos[i].coberturas), antiga, 1e-9 * antiga + 1e-6)
            << "caso " << i;
    }
}

TEST(TalhoesAreas, CamadasDeDescontoPeloNome)
{
    const char* sim[] = {"APP", "Reserva Legal", "RL", "ESTRADAS", "Carreadores", "Aceiro", "Sede",
                         "Benfeitorias", "Construções", "Edificações", "Hidrografia", "Rio", "Lagoa",
                         "Represa", "Açude", "Barragem", "Curso d'água", "Vegetação nativa", "Mata ciliar",
                         "APP - rio", "área de  APP", "VEGETAÇÃO   NATIVA"};
    const char* nao[] = {"Talhões", "Rios", "Apple", "RLX", "TALHÕES - RÓTULOS", "Pivôs", ""};
    for (const char* s : sim)
        EXPECT_TRUE(Talhoes::descontarPorPadrao(QString::fromUtf8(s))) << s;
    for (const char* s : nao)
        EXPECT_FALSE(Talhoes::descontarPorPadrao(QString::fromUtf8(s))) << s;
}
