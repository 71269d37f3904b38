// The sampling grid: counts and positions on known plots, the fallback point, numbering, and the row
// scan against the one-by-one polygon test on random plots.
#include "sampling/Amostragem.h"

#include <QPolygonF>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

Talhoes::Talhao talhao(const QString& nome, std::vector<QPointF> anel)
{
    Talhoes::Talhao t;
    t.nome = nome;
    if (!anel.empty() && anel.front() != anel.back())
        anel.push_back(anel.front());
    t.anel = anel;
    double sx = 0, sy = 0, a = 0;
    for (size_t i = 0; i + 1 < anel.size(); ++i) {
        const double c = anel[i].x() * anel[i + 1].y() - anel[i + 1].x() * anel[i].y();
        a += c;
        sx += (anel[i].x() + anel[i + 1].x()) * c;
        sy += (anel[i].y() + anel[i + 1].y()) * c;
    }
    t.centro = a != 0 ? QPointF(sx / (3 * a), sy / (3 * a)) : anel.empty() ? QPointF() : anel[0];
    return t;
}

Talhoes::Talhao retangulo(const QString& nome, double x, double y, double w, double h)
{
    return talhao(nome, {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

// The grid as the one-by-one test gives it: every candidate tested against the polygon.
std::vector<QPointF> gradeOraculo(const Talhoes::Talhao& t, double f, double s)
{
    QPolygonF p;
    for (const QPointF& q : t.anel)
        p.append(q);
    const QRectF r = p.boundingRect();
    const double d = s * f;
    const int nx = std::max(1, int(std::ceil(r.width() / d)));
    const int ny = std::max(1, int(std::ceil(r.height() / d)));
    const double cx = r.x() + r.width() / 2, cy = r.y() + r.height() / 2;
    const double x0 = cx - (nx - 1) * d / 2, y0 = cy + (ny - 1) * d / 2;
    std::vector<QPointF> pts;
    for (int j = 0; j < ny; ++j)
        for (int k = 0; k < nx; ++k) {
            const QPointF c(x0 + k * d, y0 - j * d);
            if (p.containsPoint(c, Qt::OddEvenFill))
                pts.push_back(c);
        }
    return pts;
}

// The whole of gerarGrade for one plot, with the one-by-one test.
std::vector<QPointF> gerarOraculo(const Talhoes::Talhao& t, double ha)
{
    const double A = ha * 10000, s = std::sqrt(A);
    double area = 0;
    for (size_t i = 0; i + 1 < t.anel.size(); ++i)
        area += t.anel[i].x() * t.anel[i + 1].y() - t.anel[i + 1].x() * t.anel[i].y();
    const double alvo = std::max(1.0, std::round(std::abs(area / 2) / A));
    std::vector<QPointF> melhor = gradeOraculo(t, 1.0, s);
    double bf = 1.0, bd = std::abs(double(melhor.size()) - alvo);
    double f = 0.70;
    for (int i = 0; i < 71; ++i, f += 0.01) {
        auto g = gradeOraculo(t, f, s);
        const double dd = std::abs(double(g.size()) - alvo);
        if (dd < bd || (dd == bd && std::abs(f - 1) < std::abs(bf - 1))) {
            bd = dd;
            bf = f;
            melhor = g;
        }
    }
    return melhor;
}

std::vector<QPointF> pontosDe(const std::vector<Amostragem::Amostra>& as)
{
    std::vector<QPointF> r;
    for (const auto& a : as)
        r.push_back(a.ponto);
    return r;
}

TEST(GradeAmostragem, SemDensidadeOuSemTalhoesNadaSai)
{
    const std::vector<Talhoes::Talhao> ts = {retangulo("T-01", 0, 0, 100, 100)};
    for (double ha : {0.0, -1.0, std::nan("")})
        EXPECT_TRUE(Amostragem::gerarGrade(ts, ha).empty()) << ha;
    EXPECT_TRUE(Amostragem::gerarGrade({}, 1.0).empty());
}

TEST(GradeAmostragem, QuadradoDeQuatroHectaresAUmPorHectare)
{
    // 200 m × 200 m at 1 ha: d = 100, 2 × 2 candidates at ±50 m from the centre, all inside.
    const auto r = Amostragem::gerarGrade({retangulo("T-01", 1000, 5000, 200, 200)}, 1.0);
    ASSERT_EQ(r.size(), 4u);
    const std::vector<QPointF> esperado = {{1050, 5150}, {1150, 5150}, {1050, 5050}, {1150, 5050}};
    EXPECT_EQ(pontosDe(r), esperado); // rows from the north, each from the west
    EXPECT_EQ(r[0].nome, "T-01-01");
    EXPECT_EQ(r[3].nome, "T-01-04");
    EXPECT_EQ(r[0].talhao, "T-01");
}

TEST(GradeAmostragem, NumeracaoPorTalhaoComDoisDigitosOuMais)
{
    // 1 km × 1 km at 1 ha gives exactly 100 points: the last is numbered 100.
    const auto r = Amostragem::gerarGrade(
        {retangulo("A", 0, 0, 1000, 1000), retangulo("B", 2000, 0, 200, 100)}, 1.0);
    ASSERT_EQ(r.size(), 102u);
    EXPECT_EQ(r[8].nome, "A-09");
    EXPECT_EQ(r[99].nome, "A-100");
    EXPECT_EQ(r[100].nome, "B-01");
    EXPECT_EQ(r[101].nome, "B-02");
}

TEST(GradeAmostragem, TalhaoPequenoFicaComUmPonto)
{
    // 10 m × 10 m at 1 ha: target 1, and the 1 × 1 grid lands on the centre.
    auto r = Amostragem::gerarGrade({retangulo("P", 0, 0, 10, 10)}, 1.0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].ponto, QPointF(5, 5));

    // A thin diagonal sliver: no grid point falls inside, the centroid does.
    Talhoes::Talhao fino = talhao("F", {{0, 0}, {100, 100.2}, {100.1, 100}, {0.1, -0.2}});
    fino.centro = QPointF(50.05, 50.0);
    r = Amostragem::gerarGrade({fino}, 10.0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].ponto, fino.centro);
}

TEST(GradeAmostragem, CrescenteSemPontoUsaAMediaDeTresVertices)
{
    // A thin "C" whose centroid lies in its mouth; the grid centre lies there too, so no grid is inside.
    const std::vector<QPointF> anel = {{0, 0}, {10, 0}, {10, 0.5}, {0.5, 0.5}, {0.5, 9.5}, {10, 9.5}, {10, 10},
        {0, 10}, {0, 0}};
    Talhoes::Talhao c = talhao("C", anel);
    c.centro = QPointF(5, 5);
    const auto r = Amostragem::gerarGrade({c}, 100.0);
    ASSERT_EQ(r.size(), 1u);
    const size_t n = anel.size();
    const QPointF media = (anel[0] + anel[n / 3] + anel[2 * n / 3]) / 3.0;
    EXPECT_DOUBLE_EQ(r[0].ponto.x(), media.x());
    EXPECT_DOUBLE_EQ(r[0].ponto.y(), media.y());
}

TEST(GradeAmostragem, FatorUmGanhaOEmpate)
{
    // 300 m × 100 m at 1 ha: f = 1 gives 3 × 1 = 3 = target; the result is the plain spacing.
    const auto r = Amostragem::gerarGrade({retangulo("T", 0, 0, 300, 100)}, 1.0);
    const std::vector<QPointF> esperado = {{50, 50}, {150, 50}, {250, 50}};
    EXPECT_EQ(pontosDe(r), esperado);
}

TEST(GradeAmostragem, VarreduraIgualAoTesteUmAUm)
{
    // Random star-shaped and jagged plots, some with vertices on grid rows and columns: the row scan must
    // give exactly the candidates that QPolygonF::containsPoint accepts.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> u(0, 1);
    for (int caso = 0; caso < 60; ++caso) {
        const int n = caso < 6 ? 1000 : 3 + int(u(rng) * 40); // long rings fill many bands
        const double raio = 100 + u(rng) * 900;
        const QPointF c(500000 + u(rng) * 1000, 7400000 + u(rng) * 1000);
        std::vector<QPointF> anel;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            double r = raio * (0.3 + 0.7 * u(rng));
            QPointF p = c + QPointF(r * std::cos(a), r * std::sin(a));
            if (caso % 3 == 0) // snap to a 50 m lattice: vertices and edges on candidate rows
                p = QPointF(std::round(p.x() / 50) * 50, std::round(p.y() / 50) * 50);
            anel.push_back(p);
        }
        const Talhoes::Talhao t = talhao(QStringLiteral("R%1").arg(caso), anel);
        const double ha = caso % 3 == 0 ? 0.25 : 0.5 + u(rng) * 4;
        const auto r = Amostragem::gerarGrade({t}, ha);
        const auto o = gerarOraculo(t, ha);
        if (o.empty())
            continue;
        EXPECT_EQ(pontosDe(r), o) << "caso " << caso;
    }
}

TEST(GradeAmostragem, BordasHorizontaisEVerticaisSobreACandidata)
{
    // Rectangles whose sides lie exactly on candidate rows and columns (the 1 × 1 grid on a 100 m square
    // is its centre; a 2 × 2 grid of a 100 m spacing on a 100 m square lies on its sides).
    for (double ha : {0.25, 1.0, 0.81, 1.21}) {
        const Talhoes::Talhao t = retangulo("Q", 0, 0, 100, 100);
        EXPECT_EQ(pontosDe(Amostragem::gerarGrade({t}, ha)), gerarOraculo(t, ha)) << ha;
    }
}

} // namespace

namespace {

TEST(GradeAmostragem, ContornoForaDoPlanoFicaComUmPonto)
{
    // A vertex that is not finite would give no grid: such a plot gets its single point at once.
    Talhoes::Talhao t = retangulo("X", 0, 0, 100, 100);
    t.anel[2] = QPointF(std::numeric_limits<double>::infinity(), 100);
    EXPECT_EQ(Amostragem::gerarGrade({t}, 1.0).size(), 1u);
}

TEST(GradeAmostragem, GradeFinaDemaisParaUmTalhaoEDita)
{
    // A plot of 100 000 km² at the finest density, or any plot at a vanishing one, would test billions of
    // candidates: no points at all, and the message names the plot.
    struct Caso {
        const char* nome;
        double largura, altura, ha;
    };
    const Caso casos[] = {{"G", 1e6, 1e5, 0.01}, {"N", 100, 100, 5e-324}};
    for (const Caso& c : casos) {
        QString erro;
        const auto r = Amostragem::gerarGrade(
            {retangulo(c.nome, 0, 0, c.largura, c.altura), retangulo("T-01", 2e6, 0, 200, 200)}, c.ha, &erro);
        EXPECT_TRUE(r.empty()) << c.nome;
        EXPECT_EQ(erro.toStdString(), QStringLiteral("A grade de amostragem é fina demais para o talhão %1 (mais de "
                                                     "200 milhões de pontos a testar). Aumente a área por amostra.")
                                          .arg(c.nome)
                                          .toStdString());
    }
    QString erro;
    EXPECT_EQ(Amostragem::gerarGrade({retangulo("T-01", 0, 0, 200, 200)}, 1.0, &erro).size(), 4u);
    EXPECT_TRUE(erro.isEmpty());
}

} // namespace
