// Straight passes, best direction, parallel side and the plan of a plot ring.
#include "passes/LimiteTrabalho.h"
#include "passes/Tiros.h"

#include "PassesApoio.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTransform>
#include <QtMath>

using namespace PassesApoio;

namespace {

const QPainterPath kRet = caminho(retangulo(0, 0, 100, 40));

std::vector<double> alturas(const std::vector<std::vector<QPointF>>& t)
{
    std::vector<double> y;
    for (const auto& s : t)
        y.push_back(s.front().y());
    return y;
}

} // namespace

TEST(TirosPassadas, RetanguloNasDirecoesDaConta)
{
    const auto t0 = Tiros::passadas(kRet, 0, 10);
    ASSERT_EQ(t0.size(), 4u);
    const std::vector<double> y = alturas(t0);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(y[k], 5 + 10.0 * k, 1e-9);
        EXPECT_NEAR(Tiros::comprimento(t0[k]), 100, 1e-9);
        EXPECT_LT(t0[k][0].x(), t0[k][1].x());
    }
    EXPECT_EQ(Tiros::passadas(kRet, 90, 10).size(), 10u);
    const auto t1 = Tiros::passadas(kRet, 1, 10), t2 = Tiros::passadas(kRet, 2, 10);
    ASSERT_EQ(t1.size(), 4u);
    ASSERT_EQ(t2.size(), 4u);
    EXPECT_NEAR(Tiros::comprimento(t1[1]), 100.02, 0.01);
    EXPECT_NEAR(Tiros::comprimento(t2[1]), 100.06, 0.01);
    EXPECT_EQ(Tiros::passadas(kRet, 3, 10).size(), 5u);
    EXPECT_EQ(Tiros::melhorDirecao(kRet, 10), 2.0); // 178 gives the same total and comes later
}

TEST(TirosPassadas, FaseEPedacosCurtos)
{
    // Phase on the bottom edge: offset w/2 lays the lines where they fall without phase; offset 0
    // moves the bottom line in and drops the top one.
    EXPECT_EQ(alturas(Tiros::passadas(kRet, 0, 10, QPointF(50, 0), 5)), alturas(Tiros::passadas(kRet, 0, 10)));
    const auto y = alturas(Tiros::passadas(kRet, 0, 10, QPointF(50, 0), 0));
    ASSERT_EQ(y.size(), 3u);
    EXPECT_NEAR(y[0], 10, 1e-9);
    EXPECT_NEAR(y[2], 30, 1e-9);
    // A piece shorter than 0.5 m is dropped; exactly 0.5 m stays.
    EXPECT_TRUE(Tiros::passadas(caminho(retangulo(0, 0, 0.4999, 10)), 0, 2).empty());
    EXPECT_EQ(Tiros::passadas(caminho(retangulo(0, 0, 0.5, 10)), 0, 2).size(), 5u);
    EXPECT_TRUE(Tiros::passadas(kRet, 0, 0).empty());
    EXPECT_TRUE(Tiros::passadas(QPainterPath(), 0, 10).empty());
}

TEST(TirosPassadas, MelhorDirecaoIgnoraAngulosSemPassadas)
{
    // A strip 4 m across, spacing 10: at 0 degrees there is no line, at 90 there are ten passes of 4 m.
    // An angle with passes wins over one without.
    const QPainterPath faixa = caminho(retangulo(600000, 7400000, 100, 4));
    EXPECT_TRUE(Tiros::passadas(faixa, 0, 10).empty());
    const double a = Tiros::melhorDirecao(faixa, 10);
    EXPECT_FALSE(Tiros::passadas(faixa, a, 10).empty());
    // Nothing anywhere: the first angle.
    EXPECT_EQ(Tiros::melhorDirecao(caminho(retangulo(0, 0, 0.3, 0.3)), 10), 0.0);
    // Same count: the larger total wins (a long thin plot turned 30 degrees).
    const QPainterPath girado = QTransform().rotate(30).map(caminho(retangulo(0, 0, 200, 19)));
    const double b = Tiros::melhorDirecao(girado, 10);
    EXPECT_NEAR(b, 30, 2.5);
}

TEST(TirosPassadas, LadoParalelo)
{
    struct Caso {
        double graus, comprimento;
        bool acha;
    };
    const Caso casos[] = {{1.2, 50, true}, {1.6, 50, false}, {0, 0.9, false}, {0, 1.0, true}};
    for (const Caso& c : casos) {
        const double r = qDegreesToRadians(c.graus);
        const Anel tri = {{0, 0}, {c.comprimento * std::cos(r), c.comprimento * std::sin(r)}, {0, -30}, {0, 0}};
        QPointF m(-1, -1);
        EXPECT_EQ(Tiros::ladoParalelo(caminho(tri), 0, &m), c.acha) << c.graus << " " << c.comprimento;
        if (c.acha)
            EXPECT_NEAR(m.x(), c.comprimento * std::cos(r) / 2, 1e-9);
        else
            EXPECT_EQ(m, QPointF(-1, -1));
    }
}

TEST(TirosPassadas, PlanoDoTalhao)
{
    Tiros::Parametros p;
    EXPECT_EQ(Tiros::calcular({{0, 0}, {1, 0}, {0, 1}}, p).tipoManobra, 1);
    p.largura = 0;
    const Tiros::Resultado zero = Tiros::calcular(retangulo(0, 0, 100, 40), p);
    EXPECT_TRUE(zero.tiros.empty());
    EXPECT_EQ(zero.areaTalhao, 0);

    p = Tiros::Parametros();
    p.melhor = false;
    p.angulo = -30;
    EXPECT_EQ(Tiros::calcular(retangulo(0, 0, 100, 40), p).direcao, 150);

    // 30 m strip with two 12 m rounds: nothing inside, all headland.
    p = Tiros::Parametros();
    const Tiros::Resultado faixa = Tiros::calcular(retangulo(600000, 7400000, 300, 30), p);
    EXPECT_TRUE(faixa.tiros.empty());
    EXPECT_TRUE(faixa.percurso.empty());
    EXPECT_NEAR(faixa.areaCabeceira, faixa.areaTalhao, 1e-6);

    // The phase goes through the long side at half a width: the passes lie flush with it.
    p.voltas = 0;
    p.largura = 10;
    p.melhor = false;
    const Tiros::Resultado ret = Tiros::calcular(retangulo(0, 0, 100, 45), p);
    ASSERT_TRUE(ret.temFase);
    EXPECT_NEAR(ret.deslocamentoFase, 5, 1e-12);
    EXPECT_NEAR(std::fmod(ret.tiros.front().front().y(), 10.0), 5, 1e-9);
}

TEST(TirosPassadas, FuroSubtraiAreaEPartePassadas)
{
    QPainterPath p = caminho(retangulo(0, 0, 100, 40));
    p.addPolygon(QPolygonF(QList<QPointF>{{40, 10}, {60, 10}, {60, 30}, {40, 30}, {40, 10}}));
    EXPECT_NEAR(Tiros::area(p), 4000 - 400, 1e-9);
    // Two parts that touch at a vertex, the first starting on it: neither is a hole of the other.
    QPainterPath tocam = caminho({{20, 10}, {10, 10}, {10, 15}, {0, 15}, {0, 5}, {20, 5}, {20, 10}});
    tocam.addPath(caminho({{30, 15}, {20, 15}, {20, 10}, {30, 10}, {30, 15}}));
    EXPECT_NEAR(Tiros::area(tocam), 200, 1e-9);
    const auto t = Tiros::passadas(p, 0, 10);
    ASSERT_EQ(t.size(), 6u); // lines at 15 and 25 split by the hole
    EXPECT_NEAR(t[1][1].x(), 40, 1e-9);
    EXPECT_NEAR(t[2][0].x(), 60, 1e-9);
}

TEST(TirosPassadas, IgualAosCaminhosDoQt)
{
    // Small shapes with sharp and reflex corners, shrunk and grown: the same areas and passes as Qt's
    // stroke and path subtraction.
    const std::vector<Anel> formas = {
        {{0, 0}, {100, 0}, {100, 50}, {52, 50}, {50, 5}, {48, 50}, {0, 50}, {0, 0}},
        {{0, 0}, {100, 0}, {0, 8}, {0, 0}},
        ruidoso(7, 120, 600000, 7400000, 90),
        ruidoso(8, 200, 600000, 7400000, 150, 1.0),
    };
    for (size_t f = 0; f < formas.size(); ++f) {
        for (double d : {-8.0, -3.0, 3.0, 8.0}) {
            const QPainterPath qt = deslocarQt(caminho(formas[f]), d);
            const QPainterPath nosso = d > 0 ? Tiros::areaInterna(formas[f], d)
                                             : LimiteTrabalho::deslocar(caminho(formas[f]), d);
            const double aq = Tiros::area(qt), an = Tiros::area(nosso);
            EXPECT_NEAR(an, aq, std::max(0.001 * aq, 0.05)) << f << " " << d;
            if (f < 2 || aq < 1)
                continue;
            for (double ang : {0.0, 37.0}) {
                const auto tq = Tiros::passadas(qt, ang, 12), tn = Tiros::passadas(nosso, ang, 12);
                ASSERT_EQ(tq.size(), tn.size()) << f << " " << d << " " << ang;
                for (size_t k = 0; k < tq.size(); ++k)
                    for (int e = 0; e < 2; ++e)
                        EXPECT_LT(dist(tq[k][e], tn[k][e]), 0.05) << f << " " << d << " " << k;
            }
        }
    }
}

TEST(TirosPassadas, PropriedadesEmContornosAleatorios)
{
    for (unsigned s = 1; s <= 6; ++s) {
        const Anel anel = ruidoso(s, 400 + 50 * s, 612345.0 + 997 * s, 7398765.0 - 513 * s, 150 + 20 * s, 1.0);
        Tiros::Parametros p;
        p.largura = 9 + s;
        p.voltas = s % 3;
        const Tiros::Resultado r = Tiros::calcular(anel, p);
        ASSERT_FALSE(r.tiros.empty()) << s;
        const QPainterPath interior = Tiros::areaInterna(anel, std::max(0, p.voltas) * p.largura);
        // Interior plus headland is the plot.
        EXPECT_NEAR(Tiros::area(interior) + r.areaCabeceira, r.areaTalhao, 1e-6 * r.areaTalhao);
        EXPECT_NEAR(Tiros::area(r.cabeceira), r.areaCabeceira, 1e-3 * r.areaTalhao) << s;
        // Every pass inside the region, on lines exactly one width apart.
        const double a = qDegreesToRadians(r.direcao);
        const QPointF nrm(-std::sin(a), std::cos(a));
        const double base = QPointF::dotProduct(r.tiros[0][0], nrm);
        for (const auto& t : r.tiros) {
            EXPECT_TRUE(interior.contains((t[0] + t[1]) / 2));
            const double k = (QPointF::dotProduct(t[0], nrm) - base) / p.largura;
            EXPECT_NEAR(k, std::round(k), 1e-6);
            EXPECT_NEAR(QPointF::dotProduct(t[1] - t[0], nrm), 0, 1e-6);
        }
        // The route drives every pass once, end to end.
        for (const auto& t : r.tiros) {
            int vezes = 0;
            for (size_t k = 1; k < r.percurso.size(); ++k) {
                const bool ida = dist(r.percurso[k - 1], t[0]) < 1e-9 && dist(r.percurso[k], t[1]) < 1e-9;
                const bool volta = dist(r.percurso[k - 1], t[1]) < 1e-9 && dist(r.percurso[k], t[0]) < 1e-9;
                vezes += ida || volta;
            }
            EXPECT_EQ(vezes, 1) << s;
        }
    }
}

TEST(TirosPassadas, EspacamentoMinusculoVoltaLogoComAviso)
{
    const Anel anel = ruidoso(3, 2000, 600000, 7400000, 600);
    Tiros::Parametros p;
    p.largura = 0.01;
    QElapsedTimer t;
    t.start();
    const Tiros::Resultado r = Tiros::calcular(anel, p);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_TRUE(r.tiros.empty());
    EXPECT_EQ(r.areaTalhao, 0);
    EXPECT_EQ(r.tipoManobra, 1);
    EXPECT_EQ(r.aviso, QStringLiteral("espaçamento pequeno demais"));
    QString aviso;
    EXPECT_TRUE(Tiros::passadas(Tiros::areaInterna(anel, 0), 0, 0.01, &aviso).empty());
    EXPECT_EQ(aviso, Tiros::avisoEspacamento());
    p.largura = 12;
    p.voltas = 100000;
    EXPECT_EQ(Tiros::calcular(anel, p).aviso, Tiros::avisoEspacamento());
}

TEST(TirosPassadas, MelhorDirecaoIgualAVarrerTodosOsAngulos)
{
    // The search scans only the angles whose extent allows the fewest passes: on noisy, concave, holed,
    // split and thin regions it picks what laying the passes at every whole angle picks.
    auto porForca = [](const QPainterPath& r, double w) {
        int melhor = -1;
        size_t n = 0;
        double total = 0;
        for (int a = 0; a < 180; ++a) {
            const auto t = Tiros::passadas(r, a, w);
            double s = 0;
            for (const auto& p : t)
                s += dist(p.front(), p.back());
            if (!t.empty() && (melhor < 0 || t.size() < n || (t.size() == n && s > total + 1e-6))) {
                melhor = a;
                n = t.size();
                total = s;
            }
        }
        return melhor < 0 ? 0.0 : melhor;
    };
    std::vector<QPainterPath> regioes;
    for (unsigned s = 1; s <= 6; ++s)
        regioes.push_back(Tiros::areaInterna(ruidoso(s, 300 + 100 * s, 612000, 7398000, 120 + 30 * s, 1.0), 24));
    QPainterPath ele = caminho({{0, 0}, {300, 0}, {300, 80}, {90, 80}, {90, 250}, {0, 250}, {0, 0}});
    regioes.push_back(ele);
    QPainterPath furado = caminho(retangulo(600000, 7400000, 260, 140));
    furado.addPath(caminho(retangulo(600060, 7400030, 90, 50)));
    regioes.push_back(furado);
    QPainterPath partes = caminho(retangulo(0, 0, 120, 40));
    partes.addPath(caminho(retangulo(200, 10, 30, 150)));
    regioes.push_back(partes);
    regioes.push_back(QTransform().rotate(17).map(caminho(retangulo(0, 0, 400, 7))));
    for (size_t k = 0; k < regioes.size(); ++k)
        for (double w : {6.0, 12.0, 36.0})
            EXPECT_EQ(Tiros::melhorDirecao(regioes[k], w), porForca(regioes[k], w)) << k << " " << w;
}
