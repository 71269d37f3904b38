// Dense receiver outlines: the offsets work on the ring simplified within a tolerance that follows the
// receiver's jitter, so that they cost about the vertex count; the areas and passes move by no more than
// that tolerance allows, and outlines whose vertices lie far apart are offset as they are.
#include "passes/LimiteTrabalho.h"
#include "passes/Regioes.h"
#include "passes/Tiros.h"
#include "spatial/Espacial.h"

#include "PassesApoio.h"

#include <gtest/gtest.h>

#include <QtMath>

#include <limits>

using namespace PassesApoio;

namespace {

const QPointF kCentro(612000, 7398000);

// The plan of the ring with its inner area made without simplification: the passes as they were.
struct PlanoExato {
    QPainterPath interior;
    double direcao = 0;
    std::vector<std::vector<QPointF>> tiros;
};

PlanoExato planoExato(const Anel& anel, const Tiros::Parametros& p, const Tiros::Resultado& r)
{
    PlanoExato e;
    const double d = p.voltas * p.largura;
    e.interior = Regioes::paraCaminho(Regioes::deslocarVarios(Regioes::deAnel(anel), {d}, false, 0).front());
    e.direcao = Tiros::melhorDirecao(e.interior, p.largura);
    e.tiros = r.temFase ? Tiros::passadas(e.interior, r.direcao, p.largura, r.fase, r.deslocamentoFase)
                        : Tiros::passadas(e.interior, r.direcao, p.largura);
    return e;
}

double total(const std::vector<std::vector<QPointF>>& tiros)
{
    double l = 0;
    for (const auto& t : tiros)
        l += Tiros::comprimento(t);
    return l;
}

double distanciaABorda(const QPointF& q, const QPainterPath& regiao)
{
    double m = 1e300;
    for (const QPolygonF& pol : regiao.toSubpathPolygons())
        for (int k = 0; k < pol.size(); ++k)
            m = std::min(m, Espacial::distanciaPontoSegmento(q, pol[k], pol[(k + 1) % pol.size()]));
    return m;
}

} // namespace

TEST(TirosContornosDensos, ContornosDeDoisMilVerticesComoAntes)
{
    // 100 ha logged with 2 000 vertices (about 1.8 m apart), 5 or 40 cm of noise: the same passes as
    // the plan on the offsets of the ring as it is.
    Tiros::Parametros p;
    p.raioGiro = 6;
    for (unsigned s = 1; s <= 4; ++s) {
        const Anel anel = contorno(s, 2000, kCentro + QPointF(3000.0 * s, 0), 100, s % 2 ? 0.05 : 0.4);
        const Tiros::Resultado r = Tiros::calcular(anel, p);
        const PlanoExato e = planoExato(anel, p, r);
        EXPECT_EQ(r.direcao, e.direcao) << s;
        ASSERT_EQ(r.tiros, e.tiros) << s;
        EXPECT_EQ(r.areaCabeceira, r.areaTalhao - Tiros::area(e.interior)) << s;
    }
}

TEST(TirosContornosDensos, DeslocamentosEPassadasDentroDaTolerancia)
{
    // 20 ha logged every 20 cm with 2 cm of noise: the ring is simplified before its offsets. Against
    // the exact offsets of the same plot without noise, the areas move by no more than the tolerance and
    // the noise (three standard deviations) allow, the pass ends by no more than that and the mitre of
    // the turns the simplified ring keeps (up to 15 degrees: d·(1/cos 7.5° − 1) at the 24 m inner area).
    const double ruido = 0.02;
    Tiros::Parametros p;
    p.melhor = false;
    p.angulo = 35;
    for (unsigned s = 1; s <= 2; ++s) {
        const Anel anel = contorno(s, 8000, kCentro, 20, ruido);
        const Anel limpo = contorno(s, 8000, kCentro, 20, 0);
        const Regioes::Regiao base = Regioes::deAnel(anel);
        const std::vector<double> ds = {24, 6, 18};
        const double tol = Regioes::toleranciaDeslocamento(base, ds);
        ASSERT_GE(tol, 0.02) << s;
        ASSERT_LT(tol, 0.1) << s;
        const double folga = tol + 3 * ruido;
        const double perimetro = Tiros::comprimento(anel);
        const auto aprox = Regioes::deslocarVarios(base, ds);
        const auto exatos = Regioes::deslocarVarios(Regioes::deAnel(limpo), ds, false, 0);
        for (size_t k = 0; k < ds.size(); ++k) {
            const double a = Tiros::area(Regioes::paraCaminho(aprox[k]));
            const double b = Tiros::area(Regioes::paraCaminho(exatos[k]));
            EXPECT_LE(std::abs(a - b), folga * perimetro) << s << " " << ds[k];
        }
        const Tiros::Resultado r = Tiros::calcular(anel, p);
        ASSERT_TRUE(r.aviso.isEmpty());
        const PlanoExato e = planoExato(limpo, p, r);
        // A line that grazes the area's edge can gain or lose its one short piece.
        EXPECT_NEAR(static_cast<double>(r.tiros.size()), static_cast<double>(e.tiros.size()), 1) << s;
        EXPECT_NEAR(r.comprimentoTiros, total(e.tiros), 0.002 * r.comprimentoTiros) << s;
        const double mitra = p.voltas * p.largura * (1 / std::cos(qDegreesToRadians(7.5)) - 1);
        for (const auto& t : r.tiros)
            for (const QPointF& q : t)
                EXPECT_LE(distanciaABorda(q, e.interior), folga + mitra) << s;
    }
}

TEST(TirosContornosDensos, JitterQueCruzaOContornoNaoCortaOInterior)
{
    // 20 000 vertices 18 cm apart with 30 cm of jitter: the ring crosses itself at every zig-zag. The
    // plan is made, its inner area is the plot shrunk by the headland (no wedge cut in by a spike) and
    // the passes are those of the same plot logged without jitter.
    Tiros::Parametros p;
    const Anel limpo = contorno(3, 2000, kCentro, 100, 0.0);
    const Anel tremido = contorno(3, 20000, kCentro, 100, 0.3);
    const Tiros::Resultado a = Tiros::calcular(limpo, p), b = Tiros::calcular(tremido, p);
    ASSERT_TRUE(b.aviso.isEmpty());
    EXPECT_NEAR(b.areaTalhao, a.areaTalhao, 0.001 * a.areaTalhao);
    EXPECT_NEAR(b.areaCabeceira, a.areaCabeceira, 0.01 * a.areaCabeceira);
    EXPECT_NEAR(static_cast<double>(b.tiros.size()), static_cast<double>(a.tiros.size()), 2);
    EXPECT_NEAR(b.comprimentoTiros, a.comprimentoTiros, 0.01 * a.comprimentoTiros);
}

// Offsets made together give, ring for ring and point for point, what each distance gives alone: a drawn
// outline (no tolerance) and a dense logged one whose distances take different tolerances.
TEST(TirosContornosDensos, DeslocamentosJuntosIguaisAosSeparados)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> distancias {6, 0, 30, -6, 60, 0.5, nan};
    for (const Anel& anel : {contorno(3, 400, kCentro, 60, 0), contorno(4, 5000, kCentro, 100, 0.05)}) {
        const Regioes::Regiao r = Regioes::deAnel(anel);
        const std::vector<Regioes::Regiao> juntos = Regioes::deslocarCada(r, distancias);
        ASSERT_EQ(juntos.size(), distancias.size());
        for (size_t i = 0; i < distancias.size(); ++i) {
            SCOPED_TRACE(distancias[i]);
            const Regioes::Regiao so = Regioes::deslocar(r, distancias[i]);
            EXPECT_EQ(juntos[i].parImpar, so.parImpar);
            EXPECT_TRUE(juntos[i].aneis == so.aneis);
        }
        EXPECT_FALSE(juntos[4].vazia());
    }
}

// The rounds' centre lines as each round's own offset gives them, up to the first empty one inward.
std::vector<std::vector<QPointF>> linhasUmaAUma(const QPainterPath& caminho, double largura, int voltas)
{
    std::vector<std::vector<QPointF>> out;
    const Regioes::Regiao base = Regioes::deCaminho(caminho);
    for (int i = 0; i < voltas; ++i) {
        const Regioes::Regiao r = Regioes::deslocar(base, (i + 0.5) * largura);
        if (r.vazia())
            break;
        for (const auto& a : LimiteTrabalho::aneis(Regioes::paraCaminho(r)))
            out.push_back(a);
    }
    return out;
}

// The plans that make their inner area and their rounds' lines together give what the offsets made one by
// one give: a drawn ring, a dense logged ring, a strip narrower than its rounds, and a boundary with a hole.
TEST(TirosContornosDensos, AreaInternaELinhasJuntasComoUmaAUma)
{
    const Anel faixa {{kCentro.x(), kCentro.y()}, {kCentro.x() + 600, kCentro.y() + 300},
        {kCentro.x() + 590, kCentro.y() + 330}, {kCentro.x() - 10, kCentro.y() + 30}, {kCentro.x(), kCentro.y()}};
    QPainterPath comFuro = caminho(contorno(6, 800, kCentro, 80, 0.02));
    comFuro.addEllipse(kCentro, 60, 40);
    struct Caso {
        QPainterPath limite;
        Anel anel;
        int voltas;
    };
    const Anel drawn = contorno(3, 400, kCentro, 60, 0), denso = contorno(4, 5000, kCentro, 100, 0.05);
    const Anel denso20000 = contorno(8, 20000, kCentro, 100, 0.05);
    const Caso casos[] = {{caminho(drawn), drawn, 2}, {caminho(denso), denso, 3}, {caminho(faixa), faixa, 8},
        {comFuro, {}, 2}, {caminho(denso20000), denso20000, 2}};
    for (const Caso& k : casos) {
        Tiros::Parametros p;
        p.largura = 12;
        p.voltas = k.voltas;
        p.melhor = false;
        const double d = k.voltas * p.largura;
        SCOPED_TRACE(k.voltas);
        QPainterPath regiao;
        const Tiros::Resultado r = Tiros::calcularNoLimite(k.limite, 0, p, false, &regiao);
        EXPECT_TRUE(r.percurso
            == Tiros::percursoContinuo(LimiteTrabalho::anelExterno(k.limite), r.tiros, p.largura, k.voltas,
                r.tipoManobra, p.raioGiro, r.pularLinhas, nullptr));
        EXPECT_TRUE(r.linhasCabeceira == linhasUmaAUma(k.limite, p.largura, k.voltas));
        EXPECT_TRUE(r.aneis == LimiteTrabalho::aneis(LimiteTrabalho::deslocar(k.limite, d)));
        EXPECT_TRUE(regiao == LimiteTrabalho::deslocar(k.limite, d));
        EXPECT_TRUE(LimiteTrabalho::linhasDeCabeceira(k.limite, p.largura, k.voltas, false)
            == linhasUmaAUma(k.limite, p.largura, k.voltas));
        if (k.anel.empty())
            continue;
        const QPainterPath interior = Tiros::areaInterna(k.anel, d);
        const std::vector<std::vector<QPointF>> dadas = Tiros::passadas(interior, 30, p.largura);
        const Tiros::Resultado c = Tiros::calcularComPassadas(k.anel, p, dadas);
        EXPECT_TRUE(c.linhasCabeceira == linhasUmaAUma(Tiros::areaInterna(k.anel, 0), p.largura, k.voltas));
        EXPECT_TRUE(c.percurso == Tiros::percursoCurvas(k.anel, dadas, p.largura, k.voltas, nullptr));
        EXPECT_EQ(c.areaCabeceira, std::max(0.0, c.areaTalhao - Tiros::area(interior)));
        const QList<QPolygonF> pols = interior.toSubpathPolygons();
        ASSERT_EQ(c.aneis.size(), static_cast<size_t>(pols.size()));
        for (size_t i = 0; i < c.aneis.size(); ++i)
            EXPECT_TRUE(c.aneis[i] == std::vector<QPointF>(pols[int(i)].begin(), pols[int(i)].end()));
    }
}
