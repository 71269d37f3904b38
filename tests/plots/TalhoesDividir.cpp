// Splitting a plot by a cut line: pieces, their order and areas, failures, and long curving roads.
#include "plots/Talhoes.h"

#include "TalhoesApoio.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineF>
#include <QTemporaryDir>

#include <cmath>
#include <random>

using Anel = std::vector<QPointF>;
using Pecas = std::vector<Anel>;

namespace {

// Plots sit at UTM-sized coordinates to expose lost precision. Multiplying raw coordinates gives
// about 4.8e12, where neighbouring doubles lie about 0.001 apart, far coarser than the 1e-6
// allowed for the areas below; the code under test must work relative to a nearby point.
const QPointF kUtm(645000, 7420000);

// Closed and counter-clockwise, with o as the lower left corner.
Anel quadrado(double lado, QPointF o = kUtm)
{
    return {o, o + QPointF(lado, 0), o + QPointF(lado, lado), o + QPointF(0, lado), o};
}

// Lets the cases be written in metres from the plot's corner. NaN and infinite coordinates stay so
// after the shift, which the invalid-point cases rely on.
Anel deslocar(std::vector<QPointF> pts, QPointF o = kUtm)
{
    for (QPointF& p : pts)
        p += o;
    return pts;
}

double distanciaAoSegmento(const QPointF& p, const QPointF& a, const QPointF& b)
{
    // Projects p onto the line through a and b and clamps the foot to the segment. With a = (0,
    // 0), b = (10, 0) and p = (14, 3), t is 1.4, clamped to 1, and the distance to b is 5.
    // Repeated points make l2 zero; t = 0 then measures to a instead of dividing by zero.
    const QPointF d = b - a;
    const double l2 = QPointF::dotProduct(d, d);
    const double t = l2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / l2, 0.0, 1.0) : 0.0;
    return QLineF(p, a + d * t).length();
}

double distanciaALinha(const QPointF& p, const Anel& linha)
{
    // Fewer than two points leave 1e300, so no vertex can count as near such a line. The closing
    // side of a ring is measured only if the ring repeats its first point.
    double m = 1e300;
    for (size_t i = 0; i + 1 < linha.size(); ++i)
        m = std::min(m, distanciaAoSegmento(p, linha[i], linha[i + 1]));
    return m;
}

double soma(const Pecas& pecas)
{
    double s = 0;
    for (const Anel& p : pecas)
        s += Talhoes::areaAnel(p);
    return s;
}

// Every piece closed, largest first, areas adding up to the plot's, and every vertex on the plot's
// outline or on the cut line (extended along its end segments: pass the extended line).
void conferirPecas(const Pecas& pecas, const Anel& anel, const Anel& linha, double tol = 1e-4)
{
    // Larger than the area of the plots used here, so the first piece passes the order check. The
    // ASSERT below leaves only this helper, not the test that called it; it needs four points
    // because a closed triangle has that many.
    double anterior = 1e300;
    for (const Anel& p : pecas) {
        ASSERT_GE(p.size(), 4u);
        EXPECT_EQ(p.front(), p.back());
        const double a = Talhoes::areaAnel(p);
        // The slack lets equal pieces stand in either order when rounding makes them differ
        // slightly.
        EXPECT_LE(a, anterior + 1e-9);
        anterior = a;
        for (const QPointF& v : p)
            EXPECT_LT(std::min(distanciaALinha(v, anel), distanciaALinha(v, linha)), tol)
                << std::fixed << v.x() << " " << v.y();
    }
    EXPECT_NEAR(soma(pecas), Talhoes::areaAnel(anel), 1e-6 * Talhoes::areaAnel(anel) + 1e-3);
}

} // namespace

TEST(TalhoesDividir, CorteRetoPeloMeio)
{
    const Anel anel = quadrado(100);
    const Anel linha = deslocar({{-10, 50}, {110, 50}});
    QString erro;
    const Pecas p = Talhoes::dividir(anel, linha, &erro);
    ASSERT_EQ(p.size(), 2u) << qPrintable(erro);
    EXPECT_NEAR(Talhoes::areaAnel(p[0]), 5000, 1e-6);
    EXPECT_NEAR(Talhoes::areaAnel(p[1]), 5000, 1e-6);
    conferirPecas(p, anel, linha);
    // In drawing coordinates: one piece north of the line, one south.
    double yMin0 = 1e300, yMin1 = 1e300;
    for (const QPointF& v : p[0])
        yMin0 = std::min(yMin0, v.y());
    for (const QPointF& v : p[1])
        yMin1 = std::min(yMin1, v.y());
    // Both pieces have 5000 m², so which one comes first is left open; comparing the lower and the
    // higher of the two minima works for either order.
    EXPECT_NEAR(std::min(yMin0, yMin1), kUtm.y(), 1e-6);
    EXPECT_NEAR(std::max(yMin0, yMin1), kUtm.y() + 50, 1e-6);
}

TEST(TalhoesDividir, LinhaEstendidaPelosSegmentosDasPontas)
{
    const Anel anel = quadrado(100);
    struct Caso {
        const char* nome;
        Anel linha;
        std::vector<double> areas;
    };
    // The line is prolonged at both ends by up to 4 diagonals + 100 m, here 4 × 141.42 + 100 =
    // 665.7 m. Lines ending at x = -660 or at y = 760, 660 m from the plot, therefore still cut
    // it. In the corner case the line cuts at y = 50 and then clips the corner along x + y = 199,
    // a triangle of 1 × 1 / 2 = 0.5 m², too small to stand as a piece, so its area goes back to a
    // neighbour and both pieces keep 5000.
    const Caso casos[] = {
        {"só até a metade", deslocar({{-10, 30}, {40, 30}}), {7000, 3000}},
        {"toda dentro do talhão", deslocar({{40, 20}, {60, 20}}), {8000, 2000}},
        {"toda fora, prolongamento cruza", deslocar({{-300, 70}, {-200, 70}}), {7000, 3000}},
        {"fora, ao alcance do prolongamento", deslocar({{-2000, 30}, {-660, 30}}), {7000, 3000}},
        {"fora, ao alcance do prolongamento de trás", deslocar({{30, 760}, {30, 2000}}), {7000, 3000}},
        {"pontos repetidos", deslocar({{-10, 50}, {-10, 50}, {50, 50}, {50, 50.0000001}, {110, 50}}), {5000, 5000}},
        {"diagonal", deslocar({{0, 0}, {100, 100}}), {5000, 5000}},
        {"pontos inválidos descartados", deslocar({{std::nan(""), 0}, {-10, 50}, {50, INFINITY}, {110, 50}}),
         {5000, 5000}},
        {"pontos absurdamente longe descartados", deslocar({{-1e200, 50}, {-10, 50}, {110, 50}, {3e15, 50}}),
         {5000, 5000}},
        {"U com os braços de lado a lado", deslocar({{20, 120}, {20, -20}, {70, -20}, {70, 120}}),
         {5000, 3000, 2000}},
        {"U de boca para baixo", deslocar({{20, -20}, {20, 120}, {70, 120}, {70, -20}}), {5000, 3000, 2000}},
        {"lasca de canto volta à peça vizinha", deslocar({{-10, 50}, {105, 50}, {102, 97}, {97, 102}, {97, 120}}),
         {5000, 5000}},
        {"U curto dentro do talhão", deslocar({{20, 60}, {20, 10}, {70, 10}, {70, 60}}), {5500, 4500}},
    };
    for (const Caso& c : casos) {
        QString erro;
        const Pecas p = Talhoes::dividir(anel, c.linha, &erro);
        // Expected areas are listed largest first because they are compared by index with the
        // sorted pieces; the counts must agree before that.
        ASSERT_EQ(p.size(), c.areas.size()) << c.nome << " " << qPrintable(erro);
        for (size_t i = 0; i < p.size(); ++i)
            EXPECT_NEAR(Talhoes::areaAnel(p[i]), c.areas[i], 1e-6) << c.nome << " " << i;
        EXPECT_NEAR(soma(p), 10000, 1e-6) << c.nome;
    }
}

TEST(TalhoesDividir, FalhasComMensagem)
{
    const QString naoFechado = QStringLiteral("O talhão precisa ser um polígono fechado.");
    const QString poucos = QStringLiteral("A linha de corte precisa de 2 pontos ou mais.");
    const QString naoCorta = QStringLiteral("A linha não corta o talhão de lado a lado.");
    const Anel anel = quadrado(100);
    // A line that does cut the square, so the ring cases that use it can fail only because of the
    // ring.
    const Anel boa = deslocar({{-10, 50}, {110, 50}});
    struct Caso {
        const char* nome;
        Anel anel;
        Anel linha;
        QString mensagem;
    };
    // Invalid or absurd points are dropped and repeated ones merged before the points are counted,
    // so those lines report too few points. The cut at y = 0.005 leaves a strip of 100 × 0.005 =
    // 0.5 m², below the 1 m² a piece needs. In the last case the final segment runs on from (90,
    // 60) in steps of (-20, -10) and meets the first segment at (70, 50), so the prolonged line
    // crosses itself.
    const Caso casos[] = {
        {"anel de três pontos", {kUtm, kUtm + QPointF(10, 0), kUtm}, boa, naoFechado},
        {"anel vazio", {}, boa, naoFechado},
        {"anel com ponto inválido", deslocar({{0, 0}, {100, 0}, {100, std::nan("")}, {0, 100}, {0, 0}}), boa,
         naoFechado},
        {"anel absurdamente grande", {{0, 0}, {1e200, 0}, {1e200, 1e200}, {0, 1e200}, {0, 0}},
         {{-1, 5e199}, {2e200, 5e199}}, naoFechado},
        {"linha só de pontos absurdos", anel, deslocar({{-1e100, 50}, {1e100, 50}}), poucos},
        {"linha só de pontos inválidos", anel, {{std::nan(""), 1}, {INFINITY, 2}, {3, -INFINITY}}, poucos},
        {"linha vazia", anel, {}, poucos},
        {"dois pontos iguais", anel, deslocar({{5, 5}, {5, 5}}), poucos},
        {"um ponto", anel, deslocar({{5, 5}}), poucos},
        {"prolongamento fica fora", anel, deslocar({{-50, -10}, {150, -10}}), naoCorta},
        {"paralela longe", anel, deslocar({{200, 0}, {200, 100}}), naoCorta},
        // Aimed at the plot but farther than 4 diagonals + 100 m (665.7 m) from it.
        {"aponta para o talhão de longe", anel, deslocar({{-2000, 50}, {-700, 50}}), naoCorta},
        {"aponta para o talhão de longe, de trás", anel, deslocar({{50, 900}, {50, 2000}}), naoCorta},
        {"só encosta na borda", anel, deslocar({{-10, 100}, {110, 100}}), naoCorta},
        {"lasca de menos de 1 m²", anel, deslocar({{-10, 0.005}, {110, 0.005}}), naoCorta},
        {"linha que se cruza", anel, deslocar({{-10, 50}, {60, 50}, {60, 80}, {40, 80}, {40, 20}, {110, 20}}),
         naoCorta},
        {"linha que volta sobre si", anel, deslocar({{-10, 50}, {110, 50}, {50, 50}}), naoCorta},
        {"linha que encosta em si", anel,
         deslocar({{-10, 50}, {60, 50}, {60, 80}, {30, 80}, {30, 50}, {30, -10}}), naoCorta},
        {"prolongamento que corta a linha", anel, deslocar({{-10, 50}, {110, 50}, {110, 70}, {90, 60}}),
         naoCorta},
    };
    for (const Caso& c : casos) {
        // A fresh string for each case, so a message left by the previous one cannot pass the
        // check. The second call shows that the message pointer is optional.
        QString erro;
        EXPECT_TRUE(Talhoes::dividir(c.anel, c.linha, &erro).empty()) << c.nome;
        EXPECT_EQ(erro, c.mensagem) << c.nome;
        EXPECT_TRUE(Talhoes::dividir(c.anel, c.linha, nullptr).empty()) << c.nome;
    }
}

TEST(TalhoesDividir, EstradaLongaECurvaCortaSoOndeCruza)
{
    // A 200 m plot crossed by a road that runs along a 3 km arc for kilometres on both sides, with
    // a hairpin far away: only the stretch near the plot cuts it, along the road itself.
    const Anel anel = deslocar({{0, 0}, {200, 0}, {230, 150}, {100, 210}, {-20, 160}, {0, 0}});
    Anel estrada;
    // With radius 3000 and the centre 2900 m below the base, the arc's top vertex (i = 300) is at
    // (100, 100), inside the plot. Each step is 0.2°, about 10.5 m, so the cut follows many short
    // segments.
    const QPointF centro = kUtm + QPointF(100, -2900);
    for (int i = 0; i <= 600; ++i) {
        const double a = M_PI / 2 + (i - 300) * (M_PI / 900); // from 30° to 150° around the centre
        estrada.push_back(centro + QPointF(3000 * std::cos(a), 3000 * std::sin(a)));
    }
    // Far end: a hairpin back east, 4 km away from the plot.
    estrada.push_back(estrada.back() + QPointF(0, -800));
    estrada.push_back(estrada.back() + QPointF(2500, -300));
    QString erro;
    const Pecas p = Talhoes::dividir(anel, estrada, &erro);
    ASSERT_EQ(p.size(), 2u) << qPrintable(erro);
    conferirPecas(p, anel, estrada, 1e-3);
    // The road passes 100 m above the plot's base at x = 100: the northern piece is the smaller one.
    double yMax = -1e300;
    for (const QPointF& v : p[1])
        yMax = std::max(yMax, v.y());
    // 210 is the plot's highest vertex, so the smaller piece p[1] must be the one north of the
    // road.
    EXPECT_NEAR(yMax, kUtm.y() + 210, 1e-6);
}

TEST(TalhoesDividir, ConfereComShapely)
{
    if (!TestSupport::pythonTemModulo("shapely"))
        GTEST_SKIP() << "shapely ausente";
    // Star-shaped plots cut by zigzags that run from far west to far east: simple lines crossing
    // the plot several times.
    std::mt19937 g(4242);
    std::uniform_real_distribution<double> u(0, 1);
    struct Caso {
        Anel anel;
        Anel linha;
    };
    std::vector<Caso> casos;
    for (int k = 0; k < 15; ++k) {
        Caso c;
        const int n = 8 + 3 * k;
        std::vector<double> angulos;
        for (int i = 0; i < n; ++i)
            angulos.push_back(u(g) * 2 * M_PI);
        // Sorted angles keep the outline from winding back over itself, so that it is a plausible
        // plot and not a tangle.
        std::sort(angulos.begin(), angulos.end());
        for (double a : angulos) {
            const double r = 200 + 300 * u(g);
            c.anel.push_back(kUtm + QPointF(r * std::cos(a), r * std::sin(a)));
        }
        c.anel.push_back(c.anel.front());
        // Between 2 and 7 segments whose x grows steadily from -700 to 700, so the line cannot
        // cross itself. Radii stay below 500 m, which puts both ends outside the plot.
        const int m = 2 + k % 6;
        for (int i = 0; i <= m; ++i)
            c.linha.push_back(kUtm + QPointF(-700 + 1400.0 * i / m, (u(g) - 0.5) * 500));
        casos.push_back(c);
    }
    QJsonArray entrada;
    for (const Caso& c : casos)
        entrada.append(QJsonObject{{"anel", TalhoesApoio::pontosJson(c.anel)},
                                   {"linha", TalhoesApoio::pontosJson(c.linha)}});
    const QStringList linhas = TalhoesApoio::rodarCasos("talhoes_dividir.py", entrada);
    ASSERT_EQ(linhas.size(), static_cast<int>(casos.size()));

    int cortados = 0;
    for (size_t k = 0; k < casos.size(); ++k) {
        const QJsonArray esperado = QJsonDocument::fromJson(linhas[static_cast<int>(k)].toUtf8()).array();
        std::vector<double> areas;
        // Slivers under 1 m² are left out, as the split does not return them as pieces. The
        // oracle's order matters, since areas are compared by index with pieces sorted largest
        // first.
        for (const QJsonValue& v : esperado)
            if (v.toDouble() >= 1.0)
                areas.push_back(v.toDouble());
        QString erro;
        const Pecas p = Talhoes::dividir(casos[k].anel, casos[k].linha, &erro);
        // With fewer than two pieces left there is no cut, and the split must return nothing
        // rather than the whole plot.
        if (areas.size() < 2) {
            EXPECT_TRUE(p.empty()) << "caso " << k;
            continue;
        }
        ++cortados;
        ASSERT_EQ(p.size(), areas.size()) << "caso " << k << " " << qPrintable(erro);
        for (size_t i = 0; i < p.size(); ++i)
            EXPECT_NEAR(Talhoes::areaAnel(p[i]), areas[i], 1e-6 * areas[i] + 1e-3) << "caso " << k << " " << i;
        conferirPecas(p, casos[k].anel, casos[k].linha, 1e-3);
    }
    // Guards against passing with hardly any real comparison: at least 10 of the 15 cases must be
    // cut.
    EXPECT_GE(cortados, 10);
}

TEST(TalhoesDividir, CortesAleatoriosSomamOTalhao)
{
    // Random simple plots (star-shaped around their centre) and random polylines: every split that
    // succeeds gives closed pieces on the outline or the cut line whose areas add up to the plot's.
    std::mt19937 g(99);
    std::uniform_real_distribution<double> u(0, 1);
    int divididos = 0;
    for (int k = 0; k < 600; ++k) {
        const int n = 4 + k % 40;
        std::vector<double> angulos;
        for (int i = 0; i < n; ++i)
            angulos.push_back(u(g) * 2 * M_PI);
        std::sort(angulos.begin(), angulos.end());
        // The gap across the turn from the last angle back to the first. For 1, 2 and 4 rad it is
        // 1 + 6.283 - 4 = 3.283, above 0.95 π = 2.985, so such a plot is skipped. The loop then
        // looks at the inner gaps.
        double folga = angulos.front() + 2 * M_PI - angulos.back();
        for (size_t i = 1; i < angulos.size(); ++i)
            folga = std::max(folga, angulos[i] - angulos[i - 1]);
        if (folga > 0.95 * M_PI)
            continue; // not star-shaped around the centre: the ring could cross itself
        const QPointF c = kUtm + QPointF(u(g) * 1000, u(g) * 1000);
        Anel anel;
        for (double a : angulos) {
            const double r = 50 + 450 * u(g);
            anel.push_back(c + QPointF(r * std::cos(a), r * std::sin(a)));
        }
        anel.push_back(anel.front());
        Anel linha;
        // Two to eight points anywhere within 700 m of the centre in x and y; they may cross
        // themselves, in which case the split has to refuse them with a message.
        for (int i = 0; i < 2 + k % 7; ++i)
            linha.push_back(c + QPointF((u(g) - 0.5) * 1400, (u(g) - 0.5) * 1400));
        QString erro;
        const Pecas p = Talhoes::dividir(anel, linha, &erro);
        if (p.empty()) {
            EXPECT_FALSE(erro.isEmpty()) << k;
            continue;
        }
        ++divididos;
        // The cut line as the split extends it: far out along its end segments.
        Anel estendida = linha;
        // Unit vectors pointing outwards from the two ends. Plots here have a diagonal of at most
        // about 1414 m, so the prolongation reaches at most about 5757 m, well within the 1e5 m
        // added below.
        const QPointF d0 = (linha[0] - linha[1]) / QLineF(linha[1], linha[0]).length();
        const QPointF d1 = (linha.back() - linha[linha.size() - 2]) / QLineF(linha[linha.size() - 2], linha.back()).length();
        estendida.insert(estendida.begin(), linha[0] + d0 * 1e5);
        estendida.push_back(linha.back() + d1 * 1e5);
        SCOPED_TRACE(k);
        const double a = Talhoes::areaAnel(anel);
        double s = 0;
        for (const Anel& x : p)
            s += Talhoes::areaAnel(x);
        EXPECT_NEAR(s, a, 1e-6 * a);
        for (const Anel& x : p)
            for (const QPointF& v : x)
                ASSERT_LT(std::min(distanciaALinha(v, anel), distanciaALinha(v, estendida)), 1e-3);
    }
    // uniform_real_distribution may give other values in another standard library, so only a floor
    // is asked for, not an exact count.
    EXPECT_GT(divididos, 100);
}

TEST(TalhoesDividir, NomesDasPecasCabemNoLimiteEAMontagemOsLe)
{
    struct Caso {
        const char* nome;
        const char* base;
    };
    // A label adds a blank and a letter to the base, so a base of 28 characters fills the limit of
    // 30.
    const Caso casos[] = {
        {"T-01", "T-01"},
        {"Fazenda Boa Vista Gleba Nort", "Fazenda Boa Vista Gleba Nort"},   // 28: whole
        {"Fazenda Boa Vista Gleba Norte", "Fazenda Boa Vista Gleba Nort"},  // 29: cut to 28
        {"Fazenda Boa Vista Gleb Norte 1", "Fazenda Boa Vista Gleb Norte"}, // 30
        {"Fazenda da Serra Grande Alt 12", "Fazenda da Serra Grande Alt"},  // the cut ends on a blank: dropped
    };
    for (const Caso& c : casos) {
        const QString nome = QString::fromUtf8(c.nome);
        SCOPED_TRACE(c.nome);
        const QStringList nomes = Talhoes::nomesDasPecas(nome, 28);
        EXPECT_EQ(nomes.at(0), QString::fromUtf8(c.base) + " A");
        // Index 25 would already be the 26th letter, so names further on stay at Z.
        EXPECT_EQ(nomes.at(27), QString::fromUtf8(c.base) + " Z");
        for (const QString& n : nomes)
            EXPECT_LE(n.size(), 30);
        // The original text stays inside piece A beside its label; piece B has its label only.
        const std::vector<std::vector<QPointF>> pecas{{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}},
                                                      {{100, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 0}}};
        // Piece A holds two texts and must take its label, not the original name. For the
        // 30-character name both texts are equally long, so length alone cannot decide.
        const std::vector<Talhoes::Texto> textos{{nome, {20, 50}}, {nomes[0], {50, 50}}, {nomes[1], {150, 50}}};
        const std::vector<Talhoes::Talhao> t = Talhoes::montar(pecas, textos);
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].nome, nomes[0]);
        EXPECT_EQ(t[1].nome, nomes[1]);
    }
}
