// Dense receiver outlines: the offsets and the side bands of the working boundary work on the ring
// simplified within a tolerance that follows the receiver's jitter, so that they cost about the vertex
// count; the areas, boundaries and passes move by no more than that tolerance allows, and outlines whose
// vertices lie far apart are offset and banded as they are.
#include "passes/LimiteTrabalho.h"
#include "passes/Regioes.h"
#include "passes/Tiros.h"
#include "spatial/Espacial.h"

#include "PassesApoio.h"

#include <gtest/gtest.h>

#include <QtMath>

#include <QtGlobal>

#include <cstdint>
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

namespace {

using LimiteTrabalho::Lado;

// Side bands of the boundary tests, on a ring of n vertices: a 25 m band inside on the first of four
// sides (the corners a quarter of the ring apart, at the same places for any n), the same with a 30 m
// rounded corner at its end, or a 25 m band on every side ladosAutomaticos finds, inside or out on the
// road.
enum class Faixas { UmLado, CantoArredondado, TodosPorDentro, TodosNaEstrada };

std::vector<Lado> ladosDoCaso(const Anel& anel, Faixas f)
{
    if (f == Faixas::TodosPorDentro || f == Faixas::TodosNaEstrada) {
        std::vector<Lado> lados = LimiteTrabalho::ladosAutomaticos(anel, 35);
        for (Lado& l : lados) {
            l.manobra = f == Faixas::TodosPorDentro ? 1 : 2;
            l.dist = 25;
        }
        return lados;
    }
    const int n = static_cast<int>(LimiteTrabalho::anelAberto(anel).size());
    std::vector<Lado> lados;
    for (int k = 0; k < 4; ++k)
        lados.push_back({k * n / 4, (k + 1) % 4 * n / 4});
    lados[0].manobra = 1;
    lados[0].dist = 25;
    if (f == Faixas::CantoArredondado) {
        lados[0].canto = 1;
        lados[0].raio = 30;
    }
    return lados;
}

// Rings, vertices and a hash of the vertices in millimetres, in path order: equal for the same boundary.
struct Impressao {
    int aneis = 0, vertices = 0;
    quint64 hash = 1469598103934665603ull;
    bool operator==(const Impressao& o) const
    {
        return aneis == o.aneis && vertices == o.vertices && hash == o.hash;
    }
};

Impressao impressao(const QPainterPath& p)
{
    Impressao i;
    auto misturar = [&](double v) {
        i.hash = (i.hash ^ static_cast<quint64>(std::llround(v * 1000))) * 1099511628211ull;
    };
    for (const QPolygonF& pol : p.toSubpathPolygons()) {
        ++i.aneis;
        for (const QPointF& q : pol) {
            ++i.vertices;
            misturar(q.x());
            misturar(q.y());
        }
    }
    return i;
}

// Largest distance from a vertex of a to the edges of b.
double afastamento(const QPainterPath& a, const QPainterPath& b)
{
    double m = 0;
    for (const QPolygonF& pol : a.toSubpathPolygons())
        for (const QPointF& q : pol)
            m = std::max(m, distanciaABorda(q, b));
    return m;
}

} // namespace

// Drawn plots and 2 000-vertex logged ones (1.8 m apart: sparse for their bands) give the boundary they
// gave before dense rings were simplified for their bands, to the millimetre, less the zero-width spurs
// the Boolean steps left (and with the arcs of rounded corners cut on one millimetre grid).
TEST(TirosContornosDensos, LimitesEsparsosComoAntes)
{
    const Anel ele = {{600000, 7400000}, {600300, 7400000}, {600300, 7400120}, {600140, 7400120},
                      {600140, 7400260}, {600000, 7400260}, {600000, 7400000}};
    const Anel hexagono = {{600000, 7400000}, {600180, 7399990}, {600200, 7400090}, {600120, 7400140},
                           {600090, 7400080}, {600010, 7400110}, {600000, 7400000}};
    auto todos = [](const Anel& a, int manobra, double d) {
        std::vector<Lado> lados = LimiteTrabalho::ladosAutomaticos(a, 35);
        for (Lado& l : lados) {
            l.manobra = manobra;
            l.dist = d;
        }
        return lados;
    };
    std::vector<Lado> eleArredondado = todos(ele, 1, 0);
    eleArredondado[1].dist = 12.5;
    for (int k : {1, 2, 4}) {
        eleArredondado[k].canto = 1;
        eleArredondado[k].raio = 15;
    }
    std::vector<Lado> mistos = LimiteTrabalho::ladosAutomaticos(hexagono, 35);
    const int manobras[] = {1, 1, 2, 0, 2, 1};
    const double dists[] = {8, 12, 6, 0, 10, 5};
    for (size_t k = 0; k < mistos.size(); ++k) {
        mistos[k].manobra = manobras[k];
        mistos[k].dist = dists[k];
    }
    const Anel logado = contorno(1, 2000, kCentro, 100, 0.05);
    struct Caso {
        const char* nome;
        Anel anel;
        std::vector<Lado> lados;
        Impressao antes;
    };
    const Anel quadrado = retangulo(0, 0, 100, 100);
    const Caso casos[] = {
        {"quadrado, por dentro", quadrado, todos(quadrado, 1, 10), {1, 5, 11980293442039454235ull}},
        {"quadrado, na estrada", quadrado, todos(quadrado, 2, 10), {1, 169, 12002571277989804529ull}},
        {"L com cantos arredondados", ele, eleArredondado, {1, 70, 8448540370793456171ull}},
        {"hexágono com faixas mistas", hexagono, mistos, {1, 10, 13143134480631897407ull}},
        {"2 000 vértices, um lado", logado, ladosDoCaso(logado, Faixas::UmLado),
         {1, 2124, 9146771148457445940ull}},
        {"2 000 vértices, canto arredondado", logado, ladosDoCaso(logado, Faixas::CantoArredondado),
         {1, 2293, 18123959118207602339ull}},
        {"2 000 vértices, todos por dentro", logado, todos(logado, 1, 25),
         {1, 2695, 3907033665947173991ull}},
        {"2 000 vértices, todos na estrada", logado, todos(logado, 2, 10),
         {1, 2510, 11486299866490868438ull}},
    };
    for (const Caso& k : casos) {
        const Impressao i = impressao(LimiteTrabalho::limite(k.anel, k.lados, {}));
        EXPECT_TRUE(i == k.antes) << k.nome << ": " << k.lados.size() << " lados, {" << i.aneis << ", "
                                  << i.vertices << ", " << i.hash << "ull}";
    }
}

// Dense logged plots with side bands: the boundary is that of the same plot logged every 1.8 m without
// jitter, within the tolerance the ring is simplified to, the jitter (three standard deviations) and the
// mitre of the turns the simplified ring keeps, along every edge both ways (no spike cut in, no band off
// its side, nothing left out), with as many rings (no slivers) and the area within that band.
TEST(TirosContornosDensos, LimitesDensosComoOTalhaoSemTremor)
{
    struct Contorno {
        int vertices;
        double ruido;
    };
    // Dense rings, and a sparse one logged with a jitter large beside its spacing (a band per jittered
    // side left islands of up to 37 m² and gaps).
    const Contorno contornos[] = {{20000, 0.02}, {20000, 0.3}, {100000, 0.02}, {2000, 0.4}};
    const Faixas faixas[] = {Faixas::UmLado, Faixas::CantoArredondado, Faixas::TodosPorDentro,
                             Faixas::TodosNaEstrada};
    const Anel limpo = contorno(5, 2000, kCentro, 100, 0);
    for (const Contorno& c : contornos) {
        const Anel anel = contorno(5, c.vertices, kCentro, 100, c.ruido);
        for (Faixas f : faixas) {
            SCOPED_TRACE(testing::Message() << c.vertices << " vértices, " << c.ruido << " m, caso "
                                            << static_cast<int>(f));
            const std::vector<Lado> lados = ladosDoCaso(anel, f);
            const std::vector<Lado> ladosLimpo = ladosDoCaso(limpo, f);
            const double d = lados.front().dist;
            const double tol = Regioes::toleranciaFaixas(Regioes::deAnel(anel), {d});
            ASSERT_GT(tol, 0);
            const double folga = tol + 3 * c.ruido + d * (1 / std::cos(qDegreesToRadians(7.5)) - 1);
            QString aviso;
            const QPainterPath r = LimiteTrabalho::limite(anel, lados, {}, &aviso);
            const QPainterPath e = LimiteTrabalho::limite(limpo, ladosLimpo, {});
            EXPECT_TRUE(aviso.isEmpty());
            EXPECT_EQ(r.toSubpathPolygons().size(), e.toSubpathPolygons().size());
            EXPECT_NEAR(Tiros::area(r), Tiros::area(e), folga * Tiros::comprimento(limpo));
            EXPECT_LE(afastamento(r, e), folga);
            EXPECT_LE(afastamento(e, r), folga);
        }
    }
}
