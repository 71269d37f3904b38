// Path offsets, rings and headland lines; working-boundary sides; the working-boundary path; plans
// inside a working boundary.
#include "passes/LimiteTrabalho.h"
#include "passes/Tiros.h"

#include "PassesApoio.h"

#include <gtest/gtest.h>

#include <random>

using namespace PassesApoio;
using LimiteTrabalho::Lado;
using LimiteTrabalho::Recorte;

namespace {

// The ring is closed: (0,0), (100,0), (100,100), (0,100) and (0,0) again. Side and vertex numbers
// in the tests below count the four distinct points from 0.
const Anel kQuadrado = retangulo(0, 0, 100, 100);

// Gives each automatically found side the same band. In the tests below manobra 1 takes the band
// of width d out of the plot and manobra 2 adds it outside.
std::vector<Lado> ladosComFaixa(const Anel& anel, int manobra, double d)
{
    auto lados = LimiteTrabalho::ladosAutomaticos(anel, 35);
    for (Lado& l : lados) {
        l.manobra = manobra;
        l.dist = d;
    }
    return lados;
}

QRectF caixa(const QPainterPath& p) { return p.boundingRect(); }

} // namespace

TEST(LimiteTrabalho, DeslocamentosAneisELinhasDeCabeceira)
{
    const QPainterPath q = caminho(kQuadrado);
    // An offset this close to zero must hand back the very same path, compared exactly and not by
    // area.
    EXPECT_EQ(LimiteTrabalho::deslocar(q, 5e-10), q);
    // A positive distance goes inwards from both sides: 100 − 2·10 = 80. A negative one goes
    // outwards.
    EXPECT_NEAR(Tiros::area(LimiteTrabalho::deslocar(q, 10)), 80 * 80, 1e-6);
    EXPECT_NEAR(Tiros::area(LimiteTrabalho::deslocar(q, -10)), 120 * 120, 1e-6); // mitred corners

    const auto dentro = LimiteTrabalho::linhasDeCabeceira(q, 12, 2, false);
    ASSERT_EQ(dentro.size(), 2u);
    // Each line runs down the middle of its round, at (k + 0.5)·12 from the edge: 6 m in gives 100
    // − 12 = 88, and 18 m in gives 100 − 36 = 64. Outside, the second line is 18 m out, hence 136.
    EXPECT_NEAR(caixa(caminho(dentro[0])).width(), 88, 1e-6);
    EXPECT_NEAR(caixa(caminho(dentro[1])).width(), 64, 1e-6);
    EXPECT_EQ(dentro[0].front(), dentro[0].back());
    const auto fora = LimiteTrabalho::linhasDeCabeceira(q, 12, 2, true);
    ASSERT_EQ(fora.size(), 2u);
    EXPECT_NEAR(caixa(caminho(fora[1])).width(), 136, 1e-6);
    // A 30 m strip: the second round (18 m in) has nothing.
    EXPECT_EQ(LimiteTrabalho::linhasDeCabeceira(caminho(retangulo(0, 0, 200, 30)), 12, 2, false).size(), 1u);
    EXPECT_TRUE(LimiteTrabalho::linhasDeCabeceira(q, 0, 2, false).empty());

    QPainterPath furo = q;
    // The hole is added as an open polygon of four points, so the check that its ring ends where
    // it starts shows that aneis closes the rings it returns.
    furo.addPolygon(QPolygonF(QList<QPointF>{{40, 40}, {60, 40}, {60, 60}, {40, 60}}));
    const auto aneis = LimiteTrabalho::aneis(furo);
    ASSERT_EQ(aneis.size(), 2u);
    EXPECT_EQ(aneis[1].front(), aneis[1].back());
    EXPECT_EQ(LimiteTrabalho::anelExterno(furo), aneis[0]);
    // Two squares of equal area: on a tie the first one in the path is taken as the outer ring.
    QPainterPath gemeos = caminho(retangulo(0, 0, 10, 10));
    gemeos.addPath(caminho(retangulo(20, 0, 10, 10)));
    EXPECT_EQ(LimiteTrabalho::anelExterno(gemeos).front(), QPointF(0, 0));
    EXPECT_TRUE(LimiteTrabalho::anelExterno(QPainterPath()).empty());
}

TEST(LimiteTrabalho, Lados)
{
    const Anel aberto(kQuadrado.begin(), kQuadrado.end() - 1);
    Anel repetido = kQuadrado;
    // Vertex 1 now appears twice in a row. anelAberto has to drop that repeat as well as the
    // closing point, or the vertex indices kept in the sides would shift.
    repetido.insert(repetido.begin() + 1, repetido[1]);
    EXPECT_EQ(LimiteTrabalho::anelAberto(repetido), aberto);
    const auto lados = LimiteTrabalho::ladosAutomaticos(kQuadrado, 35);
    ASSERT_EQ(lados.size(), 4u);
    // A side holds the indices of its first and last vertex in the open ring, so the last side
    // wraps round from vertex 3 to vertex 0.
    EXPECT_EQ(lados[3].ini, 3);
    EXPECT_EQ(lados[3].fim, 0);
    EXPECT_EQ(LimiteTrabalho::ladosAutomaticos(aberto, 35).size(), 4u);
    EXPECT_EQ(LimiteTrabalho::ladosAutomaticos(kQuadrado, 90).size(), 1u); // exactly the threshold: no corner
    Anel poligono;
    // Each vertex of this 24-sided ring turns by 360 / 24 = 15°, under the 35° threshold. With no
    // corner found, the whole ring is one side, written with ini equal to fim.
    for (int k = 0; k < 24; ++k)
        poligono.push_back({100 * std::cos(k * M_PI / 12), 100 * std::sin(k * M_PI / 12)});
    const auto um = LimiteTrabalho::ladosAutomaticos(poligono, 35);
    ASSERT_EQ(um.size(), 1u);
    EXPECT_EQ(um[0].ini, 0);
    EXPECT_EQ(um[0].fim, 0);

    auto l = um;
    l[0].canto = 1;
    l[0].raio = 7;
    // Splitting the whole-ring side at vertex 5 gives 0→5 and 5→0. The rounded corner stays with
    // the second part, which still ends where the undivided side ended, and the first part gets a
    // sharp one.
    EXPECT_TRUE(LimiteTrabalho::dividir(l, 24, 5));
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].fim, 5);
    EXPECT_EQ(l[0].canto, 0);
    EXPECT_EQ(l[1].ini, 5);
    EXPECT_EQ(l[1].fim, 0);
    EXPECT_EQ(l[1].raio, 7);
    // Vertex 5 is already an end of a side, and vertex 24 is past the last index, 23; both splits
    // are refused.
    EXPECT_FALSE(LimiteTrabalho::dividir(l, 24, 5));
    EXPECT_FALSE(LimiteTrabalho::dividir(l, 24, 24));
    // Joining 0→5 with 5→0 restores the whole ring. A lone side has no other to join, so the next
    // call is refused.
    EXPECT_TRUE(LimiteTrabalho::juntarComSeguinte(l, 0));
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].ini, l[0].fim);
    EXPECT_FALSE(LimiteTrabalho::juntarComSeguinte(l, 0));
    // Three sides, 0→1, 1→2 and 2→0. The side after the last one is the first, so joining at index
    // 2 makes 2→1 and removes the old side 0, which moves the joined side down to index 1.
    auto tres = lados;
    tres.pop_back();
    tres[2].fim = 0;
    EXPECT_TRUE(LimiteTrabalho::juntarComSeguinte(tres, 2));
    ASSERT_EQ(tres.size(), 2u);
    EXPECT_EQ(tres[1].ini, 2);
    EXPECT_EQ(tres[1].fim, 1);

    // A side changes the boundary only when its values work together: a distance without a manobra
    // does nothing, nor does a rounded corner that was given no radius. A cut-out counts from
    // three points up, so two points are ignored even with a margin of 3.
    std::vector<Lado> s = lados;
    EXPECT_FALSE(LimiteTrabalho::alteraLimite(s, {}));
    s[0].dist = 5;
    EXPECT_FALSE(LimiteTrabalho::alteraLimite(s, {}));
    s[0].canto = 1;
    EXPECT_FALSE(LimiteTrabalho::alteraLimite(s, {}));
    EXPECT_FALSE(LimiteTrabalho::alteraLimite(s, {Recorte{{{1, 1}, {2, 2}}, 3}}));
    EXPECT_TRUE(LimiteTrabalho::alteraLimite(s, {Recorte{{{1, 1}, {2, 2}, {1, 2}}, 0}}));
    s[0].manobra = 2;
    EXPECT_TRUE(LimiteTrabalho::alteraLimite(s, {}));

    EXPECT_EQ(LimiteTrabalho::verticeMaisPerto(kQuadrado, {90, 95}), 2);
    EXPECT_EQ(LimiteTrabalho::verticeMaisPerto({}, {0, 0}), -1);
    EXPECT_EQ(LimiteTrabalho::pontosDoLado(kQuadrado, Lado{3, 1}), (Anel{{0, 100}, {0, 0}, {100, 0}}));
    // A side with ini equal to fim goes all the way round: vertices 1, 2, 3, 0 and 1 again, five
    // points.
    EXPECT_EQ(LimiteTrabalho::pontosDoLado(kQuadrado, Lado{1, 1}).size(), 5u);
    EXPECT_NEAR(LimiteTrabalho::comprimentoDoLado(kQuadrado, Lado{3, 1}), 200, 1e-12);
    EXPECT_EQ(LimiteTrabalho::ladoMaisPerto(kQuadrado, lados, {50, 10}), 0);
    EXPECT_EQ(LimiteTrabalho::ladoMaisPerto(kQuadrado, lados, {10, 10}), 0); // tie with side 3: first
    EXPECT_EQ(LimiteTrabalho::ladoMaisPerto(kQuadrado, {}, {10, 10}), -1);
}

TEST(LimiteTrabalho, CaminhoDoLimite)
{
    const auto semFaixa = LimiteTrabalho::ladosAutomaticos(kQuadrado, 35);
    EXPECT_NEAR(Tiros::area(LimiteTrabalho::limite(kQuadrado, semFaixa, {})), 10000, 1e-9);
    EXPECT_TRUE(LimiteTrabalho::limite({{0, 0}, {1, 1}}, {}, {}).isEmpty());

    const QPainterPath dentro = LimiteTrabalho::limite(kQuadrado, ladosComFaixa(kQuadrado, 1, 10), {});
    EXPECT_NEAR(Tiros::area(dentro), 6400, 1e-6);
    EXPECT_NEAR(caixa(dentro).left(), 10, 1e-6);
    // Out on the road: 120 m square whose corners are quarter circles of radius 10 (the joint discs).
    const QPainterPath fora = LimiteTrabalho::limite(kQuadrado, ladosComFaixa(kQuadrado, 2, 10), {});
    // 10000 for the plot, four bands of 100 × 10 and four quarter discs that make one full circle
    // of radius 10. The tolerance of 2 leaves room for arcs drawn as curves or short segments.
    EXPECT_NEAR(Tiros::area(fora), 10000 + 4000 + M_PI * 100, 2);
    // Tells a round corner from a mitred one: (−9, −9) is 12.7 from the corner, beyond the radius
    // of 10, while (−6, −6) is 8.5 away. A mitred corner would contain both.
    EXPECT_FALSE(fora.contains(QPointF(-9, -9)));
    EXPECT_TRUE(fora.contains(QPointF(-6, -6)));

    const Anel ret = retangulo(0, 0, 100, 50);
    auto lados = LimiteTrabalho::ladosAutomaticos(ret, 35);
    // Side 2 is the 100 m top edge, so a 5 m band adds or removes exactly 500. The exact area also
    // shows that no disc is added at the free ends of a lone band.
    lados[2].manobra = 2;
    lados[2].dist = 5;
    EXPECT_NEAR(Tiros::area(LimiteTrabalho::limite(ret, lados, {})), 5500, 1e-6);
    lados[2].manobra = 1;
    EXPECT_NEAR(Tiros::area(LimiteTrabalho::limite(ret, lados, {})), 4500, 1e-6);

    // A whole-ring side with a band: the closed band around the whole ring is taken out.
    std::vector<Lado> inteiro = {Lado{0, 0, 1, 10}};
    EXPECT_NEAR(Tiros::area(LimiteTrabalho::limite(kQuadrado, inteiro, {})), 6400, 1e-6);

    // A rounded corner replaces the corner by an arc; radius 0 stays sharp.
    auto curva = semFaixa;
    curva[0].canto = 1;
    curva[0].raio = 10;
    // Rounding a right angle with radius 10 replaces a 10 × 10 square by a quarter disc, taking
    // off 100 − 78.5 = 21.5.
    EXPECT_NEAR(Tiros::area(LimiteTrabalho::limite(kQuadrado, curva, {})), 10000 - (100 - 25 * M_PI), 0.5);
    curva[0].raio = 0;
    EXPECT_NEAR(Tiros::area(LimiteTrabalho::limite(kQuadrado, curva, {})), 10000, 1e-9);

    // Cut-outs: exact, with a mitred margin, and outside the plot.
    const Anel furo = retangulo(40, 40, 20, 20);
    // With a margin of 2 the 20 m hole grows to 24 m a side, and 24² = 576 holds only if its
    // corners stay square.
    EXPECT_NEAR(Tiros::area(LimiteTrabalho::limite(kQuadrado, semFaixa, {Recorte{furo, 0}})), 9600, 1e-6);
    EXPECT_NEAR(Tiros::area(LimiteTrabalho::limite(kQuadrado, semFaixa, {Recorte{furo, 2}})), 10000 - 576, 1e-6);
    EXPECT_NEAR(Tiros::area(LimiteTrabalho::limite(kQuadrado, semFaixa, {Recorte{retangulo(300, 0, 5, 5), 0}})),
                10000, 1e-6);
}

TEST(LimiteTrabalho, CantoMuitoAgudoEChanfrado)
{
    // A sliver triangle with a side "Por dentro": the joined outline bevels the sharp tip instead of
    // running far past it.
    const Anel fino = {{0, 0}, {200, 0}, {0, 20}, {0, 0}};
    auto lados = LimiteTrabalho::ladosAutomaticos(fino, 35);
    ASSERT_EQ(lados.size(), 3u);
    for (Lado& l : lados) {
        l.manobra = 1;
        l.dist = 2;
    }
    // The tip at (200, 0) closes at about 5.7°, so a mitre for a 2 m band would reach 2 /
    // sin(2.86°), about 40 m, from the corner. The checks keep the result non-empty and short of
    // the tip.
    const QPainterPath r = LimiteTrabalho::limite(fino, lados, {});
    EXPECT_GT(Tiros::area(r), 0);
    EXPECT_LT(caixa(r).right(), 200);
    EXPECT_TRUE(caminho(fino).contains(r.boundingRect().center()));
}

TEST(LimiteTrabalho, PlanosNoLimite)
{
    const QPainterPath limite = caminho(retangulo(600000, 7400000, 100, 60));
    Tiros::Parametros p;
    p.largura = 10;
    p.voltas = 2;
    p.melhor = false;
    // The last argument puts the headland outside. With 0 as the plot's area, the boundary's own
    // area is reported, 6000. Two rounds of 10 m widen the 100 × 60 rectangle to 140 × 100, and
    // the passes fill all of the boundary: 60 / 10 = 6.
    const Tiros::Resultado fora = Tiros::calcularNoLimite(limite, 0, p, true);
    EXPECT_NEAR(fora.areaTalhao, 6000, 1e-6);
    EXPECT_NEAR(fora.areaCabeceira, 140 * 100 - 6000, 1e-3);
    EXPECT_TRUE(fora.aneis.empty());
    EXPECT_EQ(fora.tiros.size(), 6u);
    // The route's headland laps run outside the boundary.
    double menorY = 1e300;
    for (const QPointF& q : fora.percurso)
        menorY = std::min(menorY, q.y());
    EXPECT_NEAR(menorY, 7400000 - 15, 1e-6); // the outer lap's centre line, 15 m out
    EXPECT_EQ(Tiros::areaDosTiros(limite, p, true), limite);

    // A non-zero plot area is reported as given, not measured. The two rounds now come off the
    // inside, leaving 60 × 20 for the passes, so two of them fit.
    const Tiros::Resultado dentro = Tiros::calcularNoLimite(limite, 5000, p, false);
    EXPECT_EQ(dentro.areaTalhao, 5000);
    EXPECT_EQ(dentro.tiros.size(), 2u);
    EXPECT_FALSE(dentro.aneis.empty());
    EXPECT_NEAR(Tiros::area(Tiros::areaDosTiros(limite, p, false)), 60 * 20, 1e-6);

    p.voltas = 0;
    for (bool f : {false, true}) {
        const Tiros::Resultado r = Tiros::calcularNoLimite(limite, 0, p, f);
        EXPECT_TRUE(r.cabeceira.isEmpty());
        EXPECT_TRUE(r.linhasCabeceira.empty());
        EXPECT_EQ(r.areaCabeceira, 0);
        // The first pass gives 2 points, and each of the 5 turns between the 6 passes gives 17
        // more.
        EXPECT_EQ(r.percurso.size(), 2u + 5 * 17); // each U turn: 15 arc points, its end, the exit
    }
    const std::vector<std::vector<QPointF>> dadas = {{{600000, 7400005}, {600100, 7400005}},
                                                     {{600000, 7400015}, {600100, 7400015}}};
    const Tiros::Resultado g = Tiros::calcularComPassadasNoLimite(limite, 0, p, false, dadas);
    EXPECT_EQ(g.direcao, -1);
    EXPECT_EQ(g.tipoManobra, 1);
    EXPECT_EQ(g.manobras, 1);
    EXPECT_TRUE(Tiros::calcularNoLimite(QPainterPath(), 0, p, false).tiros.empty());
    // A side of a cut-out parallel to the passes phases them.
    QPainterPath comFuro = caminho({{50, 0}, {100, 50}, {50, 100}, {0, 50}, {50, 0}});
    comFuro.addPath(caminho(retangulo(30, 45, 40, 10)));
    p.angulo = 0;
    const Tiros::Resultado fase = Tiros::calcularNoLimite(comFuro, 0, p, false);
    ASSERT_TRUE(fase.temFase);
    EXPECT_EQ(fase.fase, QPointF(50, 45));
    // The nearest centre lines lie half a width, 5 m, from the cut-out's side, so that a pass edge
    // falls on it. The abs is needed because fmod gives a negative remainder for passes below y =
    // 45.
    EXPECT_NEAR(std::abs(std::fmod(fase.tiros.front().front().y() - 45, 10.0)), 5, 1e-6);
}

TEST(LimiteTrabalho, RecortesJuntosNumaOperacao)
{
    const Anel talhao = retangulo(600000, 7400000, 600, 600);
    const auto lados = LimiteTrabalho::ladosAutomaticos(talhao, 35);
    const QPointF c(600300, 7400300);
    // An open ring of n points with a ripple of amplitude onda. With 0.005 it stays within 5 mm of
    // a true circle, so its area can be compared with π·60² = 3600π.
    auto circulo = [&](int n, double r, double onda) {
        Anel a;
        for (int k = 0; k < n; ++k) {
            const double t = 2 * M_PI * k / n;
            const double rr = r + onda * std::sin(97 * t);
            a.push_back(c + QPointF(rr * std::cos(t), rr * std::sin(t)));
        }
        return a;
    };
    std::vector<Recorte> grade;
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j) {
            Anel q = retangulo(600050 + 10.0 * i, 7400050 + 10.0 * j, 2, 2);
            if ((i + j) % 2) // either way round
                std::reverse(q.begin(), q.end());
            grade.push_back({q, 0});
        }
    // The seed is fixed so that each run gets the same ring. Neighbouring points are only about 1
    // mm apart along the circle while the radius jumps by up to 2 m, so few points can be dropped
    // without changing the shape.
    std::mt19937 g(9);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Anel tremido;
    for (int k = 0; k < 300000; ++k) {
        const double t = 2 * M_PI * k / 300000;
        tremido.push_back(c + (50 + u(g)) * QPointF(std::cos(t), std::sin(t)));
    }
    const Anel cruzados1 = retangulo(600100, 7400100, 40, 40);
    Anel cruzados2 = retangulo(600120, 7400120, 40, 40);
    std::reverse(cruzados2.begin(), cruzados2.end());
    // The squares share 20 × 20, so the union is 1600 + 1600 − 400 = 2800. They run in opposite
    // directions, and counting them by winding would cancel the shared part and leave it in the
    // plot.
    const double uniao = Tiros::area(caminho(cruzados1).united(caminho(cruzados2)));
    struct Caso {
        const char* nome;
        std::vector<Recorte> recortes;
        double areaTirada; // < 0: refused
        QString aviso;
    };
    const Caso casos[] = {
        {"sobrepostos em sentidos opostos", {{cruzados1, 0}, {cruzados2, 0}}, uniao, {}},
        {"2 500 quadrados", grade, 2500 * 4, {}},
        {"um recorte de 10^6 pontos", {{circulo(1000000, 60, 0.005), 0}}, M_PI * 3600, {}},
        {"300 000 pontos que não se simplificam", {{tremido, 0}}, -1, LimiteTrabalho::avisoRecortesDemais()},
        {"recorte com NaN", {{{c, c + QPointF(5, 0), QPointF(std::nan(""), 7400305)}, 0}}, -1,
         LimiteTrabalho::avisoRecorte()},
    };
    for (const Caso& k : casos) {
        // Starting from a non-empty text proves that limite clears the message on success as well
        // as setting it on refusal.
        QString aviso = QStringLiteral("antes");
        const QPainterPath r = LimiteTrabalho::limite(talhao, lados, k.recortes, &aviso);
        EXPECT_EQ(aviso, k.aviso) << k.nome;
        if (k.areaTirada < 0) {
            EXPECT_TRUE(r.isEmpty()) << k.nome;
            continue;
        }
        EXPECT_NEAR(Tiros::area(r), 360000 - k.areaTirada, 1e-3 * k.areaTirada) << k.nome;
    }
    // The passes inside the boundary with the grid of cut-outs stop at every one of them: no pass runs
    // through a cut-out, and the lines that cross a row of them are cut 50 times.
    Tiros::Parametros p;
    p.largura = 2.4;
    p.voltas = 0;
    p.melhor = false;
    const Tiros::Resultado plano =
        Tiros::calcularNoLimite(LimiteTrabalho::limite(talhao, lados, grade), 0, p, false);
    ASSERT_FALSE(plano.tiros.empty());
    // True when v, measured from the grid's corner, falls within the span of a cut-out: the
    // squares fill the first 2 m of every 10 m. For example v = 21 gives f = 1, inside; v = 23
    // gives f = 3, in the gap. A point is in a cut-out only when both coordinates pass.
    auto noRecorte = [](double v) {
        const double f = v - 10 * std::floor(v / 10);
        return v > 0 && v < 500 && f > 0 && f < 2;
    };
    size_t cortadas = 0;
    for (const auto& t : plano.tiros) {
        const QPointF m = (t[0] + t[1]) / 2 - QPointF(600050, 7400050);
        EXPECT_FALSE(noRecorte(m.x()) && noRecorte(m.y()));
        cortadas += noRecorte(m.y());
    }
    // A line crossing a row of 50 cut-outs is left in 51 pieces, so the pieces counted on such
    // lines must come in whole groups of 51.
    EXPECT_EQ(cortadas % 51, 0u);
    EXPECT_GT(cortadas, 0u);

    // With a round the headland is the boundary less the pass region: along the plot's edge and around
    // every cut-out, not in a cut-out nor where the passes run.
    p.voltas = 1;
    const QPainterPath limite = LimiteTrabalho::limite(talhao, lados, grade);
    QPainterPath regiao;
    const Tiros::Resultado comVolta = Tiros::calcularNoLimite(limite, 0, p, false, &regiao);
    // The region filled in through the last argument is where the passes run; areaCabeceira must
    // equal what it leaves of the boundary, and the headland path must have that same area.
    EXPECT_NEAR(comVolta.areaCabeceira, Tiros::area(limite) - Tiros::area(regiao), 1e-9 * comVolta.areaTalhao);
    EXPECT_NEAR(Tiros::area(comVolta.cabeceira), comVolta.areaCabeceira, 1e-6 * comVolta.areaTalhao);
    // With one round of 2.4 m, these points lie 1 m from the plot's edge, 1.5 m from the first
    // cut-out and 1 m below another one.
    for (const QPointF& q : {QPointF(600001, 7400300), QPointF(600053.5, 7400051), QPointF(600441, 7400449)})
        EXPECT_TRUE(comVolta.cabeceira.contains(q)) << q.x() << " " << q.y();
    // In order: inside a cut-out; 4 m from the nearest ones, in the middle of a gap; and beyond
    // the grid, 20 m from the plot's edge. The last two belong to the passes.
    for (const QPointF& q : {QPointF(600051, 7400051), QPointF(600056, 7400056), QPointF(600300, 7400580)})
        EXPECT_FALSE(comVolta.cabeceira.contains(q)) << q.x() << " " << q.y();
}

namespace {

// Vertices where a ring turns straight back along itself (within 2 mm), both edges 5 cm or longer: the
// tips of zero-width spurs.
int esporas(const std::vector<QPointF>& anel)
{
    // The closing point has to go first: it would give a zero-length edge at the seam and hide a
    // spur whose tip is there.
    std::vector<QPointF> a = anel;
    if (a.size() > 1 && a.front() == a.back())
        a.pop_back();
    int n = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        const QPointF u = a[k] - a[(k + a.size() - 1) % a.size()], w = a[(k + 1) % a.size()] - a[k];
        const double lu = std::hypot(u.x(), u.y()), lw = std::hypot(w.x(), w.y());
        // The negative dot product means the ring turns back. The cross product divided by the
        // longer edge is how far the shorter edge's end lies from the longer one's line, which is
        // what the 2 mm limit measures.
        if (std::min(lu, lw) >= 0.05 && u.x() * w.x() + u.y() * w.y() < 0
            && std::abs(u.x() * w.y() - u.y() * w.x()) <= 0.002 * std::max(lu, lw))
            ++n;
    }
    return n;
}

} // namespace

TEST(LimiteTrabalho, SemAneisDegenerados)
{
    // An L-shaped plot with a band, rounded corners and a cut-out: the boundary is its outer ring and the
    // cut-out's hole, without the slivers the Boolean steps leave along edges that nearly coincide.
    const Anel ele = {{600000, 7400000}, {600300, 7400000}, {600300, 7400120}, {600140, 7400120},
                      {600140, 7400260}, {600000, 7400260}, {600000, 7400000}};
    for (int manobra : {1, 2}) {
        auto lados = LimiteTrabalho::ladosAutomaticos(ele, 35);
        ASSERT_EQ(lados.size(), 6u);
        lados[1].manobra = manobra;
        lados[1].dist = 12.5;
        // Side 2 ends at the inner corner of the L, (600140, 7400120), so these sides meet a
        // concave corner as well as convex ones.
        for (int k : {1, 2, 4}) {
            lados[k].canto = 1;
            lados[k].raio = 15;
        }
        const Anel furo = retangulo(600050, 7400150, 30, 40);
        const QPainterPath r = LimiteTrabalho::limite(ele, lados, {Recorte{furo, 3}});
        const auto aneis = LimiteTrabalho::aneis(r);
        EXPECT_EQ(aneis.size(), 2u) << manobra;
        for (const auto& a : aneis) {
            EXPECT_GT(Tiros::area(caminho(a)), 100) << manobra;
            EXPECT_EQ(esporas(a), 0) << manobra;
        }
    }
    // A logged plot with a band and a rounded corner at its end: one ring, no spur where the arc joins.
    for (int n : {2000, 100000}) {
        const Anel logado = contorno(1, n, {600000, 7400000}, 100, 0.02);
        // Counted on the open ring, since sides index its vertices. Four sides of a quarter each
        // follow: with v = 2000 they are 0→500, 500→1000, 1000→1500 and 1500→0.
        const int v = static_cast<int>(LimiteTrabalho::anelAberto(logado).size());
        std::vector<LimiteTrabalho::Lado> lados;
        for (int k = 0; k < 4; ++k)
            lados.push_back({k * v / 4, (k + 1) % 4 * v / 4});
        lados[0].manobra = 1;
        lados[0].dist = 25;
        lados[0].canto = 1;
        lados[0].raio = 30;
        const auto aneis = LimiteTrabalho::aneis(LimiteTrabalho::limite(logado, lados, {}));
        ASSERT_EQ(aneis.size(), 1u) << n;
        EXPECT_EQ(esporas(aneis[0]), 0) << n;
    }
}
