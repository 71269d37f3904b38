// The region layer against Qt's own path operations on small shapes: band strokes of open polylines,
// round offsets, Boolean operations with either fill rule, and the point-in-region test.
#include "passes/LimiteTrabalho.h"
#include "passes/Regioes.h"
#include "passes/Tiros.h"

#include "PassesApoio.h"

#include <gtest/gtest.h>

using namespace PassesApoio;

namespace {

QPainterPath tracoQt(const QPainterPath& p, double d, Qt::PenJoinStyle juncao, Qt::PenCapStyle ponta)
{
    QPainterPathStroker s;
    s.setWidth(2 * d);
    s.setJoinStyle(juncao);
    s.setMiterLimit(4);
    s.setCapStyle(ponta);
    return s.createStroke(p).simplified();
}

QPainterPath aberto(const Anel& a)
{
    QPainterPath p;
    p.moveTo(a[0]);
    for (size_t k = 1; k < a.size(); ++k)
        p.lineTo(a[k]);
    return p;
}

} // namespace

TEST(RegioesQt, FaixaDePolilinhaAberta)
{
    const std::vector<Anel> linhas = {
        {{0, 0}, {100, 0}},
        {{0, 0}, {50, 0}, {50, 40}, {90, 45}},
        {{0, 0}, {60, 0}, {2, 6}},   // a hairpin: the mitre is cut at the limit
        {{0, 0}, {30, 10}, {60, -5}, {90, 12}, {120, 0}},
    };
    for (size_t k = 0; k < linhas.size(); ++k) {
        for (double d : {2.0, 5.0}) {
            const double qt = Tiros::area(tracoQt(aberto(linhas[k]), d, Qt::MiterJoin, Qt::FlatCap));
            const double nosso = Tiros::area(Regioes::paraCaminho(Regioes::faixa(linhas[k], false, d)));
            EXPECT_NEAR(nosso, qt, 0.001 * qt) << k << " " << d;
        }
    }
}

TEST(RegioesQt, DeslocamentoRedondo)
{
    const std::vector<Anel> formas = {retangulo(0, 0, 100, 50),
                                      {{0, 0}, {100, 0}, {100, 50}, {60, 50}, {50, 10}, {40, 50}, {0, 50}, {0, 0}}};
    for (const Anel& f : formas) {
        for (double d : {-6.0, 4.0}) {
            const QPainterPath p = caminho(f);
            const QPainterPath faixa = tracoQt(p, std::abs(d), Qt::RoundJoin, Qt::RoundCap);
            const QPainterPath qt = (d > 0 ? p.subtracted(faixa) : p.united(faixa)).simplified();
            const double aq = Tiros::area(qt);
            EXPECT_NEAR(Tiros::area(LimiteTrabalho::deslocarRedondo(p, d)), aq, 0.001 * aq) << d;
        }
    }
}

TEST(RegioesQt, OperacoesERegraDePreenchimento)
{
    // Two overlapping squares as one path: odd-even leaves the overlap out, winding keeps it.
    QPainterPath dois = caminho(retangulo(0, 0, 20, 20));
    dois.addPath(caminho(retangulo(10, 10, 20, 20)));
    const QPainterPath faixa = caminho(retangulo(-5, 5, 40, 10));
    for (Qt::FillRule regra : {Qt::OddEvenFill, Qt::WindingFill}) {
        dois.setFillRule(regra);
        const Regioes::Regiao a = Regioes::deCaminho(dois), b = Regioes::deCaminho(faixa);
        struct Caso {
            Regioes::Operacao op;
            QPainterPath qt;
        };
        const Caso casos[] = {{Regioes::Operacao::Uniao, dois.united(faixa)},
                              {Regioes::Operacao::Diferenca, dois.subtracted(faixa)},
                              {Regioes::Operacao::Intersecao, dois.intersected(faixa)}};
        for (const Caso& c : casos)
            EXPECT_NEAR(Tiros::area(Regioes::paraCaminho(Regioes::operar(a, b, c.op))), Tiros::area(c.qt.simplified()), 1e-6)
                << regra << " " << static_cast<int>(c.op);
        const Regioes::Localizador loc(a);
        for (const QPointF& q : {QPointF(15, 15), QPointF(5, 5), QPointF(25, 25), QPointF(40, 40), QPointF(5, 25)})
            EXPECT_EQ(loc.contem(q), dois.contains(q)) << regra << " " << q.x();
    }
}
