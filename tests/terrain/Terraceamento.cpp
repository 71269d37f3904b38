// Terraces: mean slope, spacing, terrace and guide levels, level lines and clipping to plots.
#include "terrain/Terraceamento.h"

#include "terrain/Terreno.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using Terraceamento::Opcoes;
using Terraceamento::ResultadoTalhao;
using Terreno::Mdt;
using Terreno::Ponto3;

namespace {

// Offsets of UTM size, so the tests meet realistic rounding: near 7.4 million a double steps by
// about 1e-9, which is why checks on coordinates here allow 1e-6 rather than exact equality.
const double X0 = 640000.0, Y0 = 7420000.0;

// A plane z = 100 + declive·(x − X0) over [0, lado]², corners plus jittered interior points.
Mdt plano(double declive, double lado = 200.0, int n = 1500, unsigned semente = 3)
{
    std::vector<Ponto3> p;
    for (auto [dx, dy] : {std::pair{0.0, 0.0}, {lado, 0.0}, {lado, lado}, {0.0, lado}})
        p.push_back({X0 + dx, Y0 + dy, 100 + declive * dx});
    // A fixed seed repeats the same point set on each run, so a failure can be reproduced.
    std::mt19937 g(semente);
    std::uniform_real_distribution<double> u(0.0, lado);
    for (int i = 0; i < n; ++i) {
        const double dx = u(g), dy = u(g);
        // The height depends on dx alone, so each level line is a straight line of constant x.
        // With n = 0 the model has only the four corners.
        p.push_back({X0 + dx, Y0 + dy, 100 + declive * dx});
    }
    return Terreno::gerarMdt(p, Terreno::OpcoesMdt());
}

// Takes offsets from X0 and Y0, not absolute coordinates, and returns five points: the first
// corner is repeated to close the ring.
std::vector<QPointF> retangulo(double x0, double y0, double x1, double y1)
{
    return {QPointF(X0 + x0, Y0 + y0), QPointF(X0 + x1, Y0 + y0), QPointF(X0 + x1, Y0 + y1),
            QPointF(X0 + x0, Y0 + y1), QPointF(X0 + x0, Y0 + y0)};
}

Talhoes::Talhao talhao(const QString& nome, const std::vector<QPointF>& anel)
{
    Talhoes::Talhao t;
    t.nome = nome;
    t.anel = anel;
    return t;
}

QPolygonF poligono(const std::vector<QPointF>& p)
{
    return QPolygonF(QList<QPointF>(p.begin(), p.end()));
}

// Elevation of a straight level line of plano(declive): read back from its x.
double cotaDaLinha(const std::vector<QPointF>& linha, double declive)
{
    // Inverts the plane's formula from the first point only, so it holds just for lines of
    // constant x. With declive 0.1, a line at X0 + 120 reads as 100 + 0.1·120 = 112.
    return 100 + declive * (linha.front().x() - X0);
}

} // namespace

TEST(Terraceamento, EspacamentoVertical)
{
    // The expected value is 0.4518·k·d^0.58·(u + m)/2, with d in percent. In the last case (1 +
    // 0.5)/2 gives the factor 0.75. Slopes of zero or less must give 0; a negative base with a
    // fractional exponent would otherwise yield NaN.
    struct Caso {
        double d, k, u, m, ev;
    };
    const Caso casos[] = {
        {0, 1, 1, 1, 0},
        {-3, 1, 1, 1, 0},
        {10, 1, 1, 1, 0.4518 * std::pow(10, 0.58)},
        {10, 1.25, 0.5, 1.5, 0.4518 * 1.25 * std::pow(10, 0.58)},
        {4, 0.8, 1, 0.5, 0.4518 * 0.8 * std::pow(4, 0.58) * 0.75},
    };
    for (const Caso& c : casos)
        EXPECT_NEAR(Terraceamento::espacamentoVertical(c.d, c.k, c.u, c.m), c.ev, 1e-12) << c.d;
    // Anchors the formula to a rounded figure: 10^0.58 is about 3.802, and times 0.4518 that is
    // about 1.718.
    EXPECT_NEAR(Terraceamento::espacamentoVertical(10, 1, 1, 1), 1.72, 0.005);
}

TEST(Terraceamento, PlanoDeDezPorCento)
{
    const double declive = 0.1;
    const Mdt m = plano(declive);
    Opcoes op;
    op.suavizacao = 2;
    const auto r = Terraceamento::calcular(m, {talhao("T-01", retangulo(50, 50, 150, 150))}, op);
    ASSERT_EQ(r.size(), 1u);
    const ResultadoTalhao& t = r[0];
    EXPECT_EQ(t.nome, QString("T-01"));
    EXPECT_TRUE(t.observacao.isEmpty());
    EXPECT_NEAR(t.declividade, 10.0, 1e-9);
    const double ev = 0.4518 * std::pow(10.0, 0.58);
    EXPECT_NEAR(t.ev, ev, 1e-9);
    // The horizontal spacing is the vertical one divided by the slope as a fraction, so about
    // 1.718 / 0.1 = 17.18 m.
    EXPECT_NEAR(t.eh, ev / 0.1, 1e-7);
    EXPECT_NEAR(t.ev, 1.72, 0.005);
    EXPECT_NEAR(t.eh, 17.2, 0.05);
    // The plot's triangles reach a little past its sides.
    EXPECT_GT(t.cotaMin, 100 + 0.1 * 40);
    EXPECT_LT(t.cotaMin, 100 + 0.1 * 50);
    EXPECT_GT(t.cotaMax, 100 + 0.1 * 150);
    EXPECT_LT(t.cotaMax, 100 + 0.1 * 160);

    // Rebuilds the expected levels: the first lies one spacing below the highest point, not on it,
    // and the last stays strictly above the lowest. The count matches only if each of these levels
    // leaves exactly one line in the plot.
    std::vector<double> niveis;
    for (double n = t.cotaMax - t.ev; n > t.cotaMin; n -= t.ev)
        niveis.push_back(n);
    ASSERT_EQ(t.terracos.size(), niveis.size());   // descending, one straight line per level
    for (size_t i = 0; i < niveis.size(); ++i) {
        const auto& l = t.terracos[i];
        ASSERT_GE(l.size(), 2u);
        EXPECT_NEAR(cotaDaLinha(l, declive), niveis[i], 1e-6);
        for (const QPointF& q : l) {
            EXPECT_NEAR(q.x(), l.front().x(), 1e-6);
            EXPECT_GE(q.y(), Y0 + 50 - 1e-9);
            EXPECT_LE(q.y(), Y0 + 150 + 1e-9);
        }
        // Each terrace must run from the south side to the north side of the 100 m plot. The
        // direction of the line is left open, hence the absolute value.
        EXPECT_NEAR(std::abs(l.back().y() - l.front().y()), 100, 1e-6);
    }
    EXPECT_NEAR(t.comprimentoTerracos, 100.0 * niveis.size(), 1e-5);

    // Guides every 20 m at 10 %: G = 2 m, none within 0.7 m of a terrace.
    ASSERT_FALSE(t.linhasGuia.empty());
    // The 0.7 m limit is 0.35·G. Measured from the top, terraces lie at about -1.72, -3.44, -5.15
    // and -6.87: the candidate at -2 is 0.28 away and dropped, -4 is 0.56 away and dropped, and -6
    // is 0.85 away and counted.
    size_t esperadas = 0;
    for (int k = 1; t.cotaMax - k * 2.0 > t.cotaMin; ++k) {
        bool perto = false;
        for (double n : niveis)
            perto = perto || std::abs(t.cotaMax - k * 2.0 - n) < 0.7;
        esperadas += !perto;
    }
    EXPECT_EQ(t.linhasGuia.size(), esperadas);
    for (const auto& l : t.linhasGuia)
        for (double n : niveis)
            EXPECT_GE(std::abs(cotaDaLinha(l, declive) - n), 0.7 - 1e-6);
    EXPECT_NEAR(t.comprimentoGuias, 100.0 * esperadas, 1e-5);

    // Without guides asked for, none.
    op.plantio = false;
    EXPECT_TRUE(Terraceamento::calcular(m, {talhao("T-01", retangulo(50, 50, 150, 150))}, op)[0].linhasGuia.empty());
}

TEST(Terraceamento, TalhoesQueNaoSePlanejam)
{
    // A square of two triangles: a small plot in its middle holds neither centroid.
    const Mdt dois = Terreno::gerarMdt({{X0, Y0, 100}, {X0 + 100, Y0, 110}, {X0 + 100, Y0 + 100, 110},
                                        {X0, Y0 + 100, 100}},
                                       Terreno::OpcoesMdt());
    const auto semPontos = Terraceamento::calcular(dois, {talhao("A", retangulo(49, 49, 51, 51))}, Opcoes())[0];
    EXPECT_EQ(semPontos.observacao, QString::fromUtf8("sem pontos com cota dentro do talhão"));
    EXPECT_EQ(semPontos.declividade, 0.0);
    // With no triangle taken, the lowest and highest elevations keep their opposite starting
    // values, so cotaMin is greater than cotaMax. Look at observacao before using either of them.
    EXPECT_EQ(semPontos.cotaMin, 1e300);
    EXPECT_EQ(semPontos.cotaMax, -1e300);
    EXPECT_EQ(semPontos.ev, 0.0);
    EXPECT_EQ(semPontos.eh, 0.0);
    EXPECT_TRUE(semPontos.terracos.empty());
    EXPECT_TRUE(semPontos.linhasGuia.empty());

    // The cases sit on both sides of the 0.5 % limit and on it: 0.49 % is refused, while exactly
    // 0.5 % is still planned.
    struct Caso {
        const char* nome;
        double declive;
        bool planejado;
    };
    const Caso casos[] = {{"plano", 0.0, false}, {"0,49%", 0.0049, false}, {"0,5%", 0.005, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Four corners alone are enough for a plane, and with so few triangles the mean slope can
        // be held to 1e-12. The plot ring reaches 1 m past the model on each side, so no triangle
        // is left out.
        const Mdt m = plano(c.declive, 200, 0);
        const auto r = Terraceamento::calcular(m, {talhao("B", retangulo(-1, -1, 201, 201))}, Opcoes())[0];
        EXPECT_NEAR(r.declividade, c.declive * 100, 1e-12);
        if (c.planejado) {
            EXPECT_TRUE(r.observacao.isEmpty());
            EXPECT_GT(r.ev, 0);
        } else {
            EXPECT_EQ(r.observacao, QString::fromUtf8("terreno quase plano (declividade < 0,5%)"));
            EXPECT_EQ(r.ev, 0.0);
            EXPECT_EQ(r.eh, 0.0);
            EXPECT_TRUE(r.terracos.empty());
        }
    }

    // Fixed spacing of 0: slope and elevations, nothing else, no remark.
    Opcoes fixo;
    // A step of 0 would never bring a level down to cotaMin, so the plan has to stop before any
    // levels are made. Guides are left out too, although their own step comes from the slope and
    // not from the terrace spacing.
    fixo.usarFormula = false;
    fixo.evFixo = 0;
    const auto zero = Terraceamento::calcular(plano(0.1), {talhao("C", retangulo(50, 50, 150, 150))}, fixo)[0];
    EXPECT_NEAR(zero.declividade, 10, 1e-9);
    EXPECT_EQ(zero.ev, 0.0);
    EXPECT_EQ(zero.eh, 0.0);
    EXPECT_LT(zero.cotaMin, zero.cotaMax);
    EXPECT_TRUE(zero.terracos.empty());
    EXPECT_TRUE(zero.linhasGuia.empty());
    EXPECT_TRUE(zero.observacao.isEmpty());
}

TEST(Terraceamento, GuiasPertoDosTerracos)
{
    // 5 % slope, guides every 20 m: G = 1 m. Terraces every 2.3 m put a candidate 0.3 m from the first
    // terrace (passed over) and others 0.4 m or more away (taken).
    const double declive = 0.05;
    const Mdt m = plano(declive);
    Opcoes op;
    op.usarFormula = false;
    op.evFixo = 2.3;
    op.suavizacao = 0;
    const auto r = Terraceamento::calcular(m, {talhao("D", retangulo(20, 20, 180, 180))}, op)[0];
    ASSERT_NEAR(r.declividade, 5, 1e-9);
    ASSERT_FALSE(r.terracos.empty());
    // Heights are kept relative to cotaMax because the exact top depends on which triangles the
    // plot takes in. Relative to it, the guide candidates fall on whole metres: -1, -2, -3 and so
    // on.
    std::vector<double> guias;
    for (const auto& l : r.linhasGuia)
        guias.push_back(cotaDaLinha(l, declive) - r.cotaMax);
    // The limit here is 0.35·G = 0.35 m. That is why 0.3 m from a terrace is too close while 0.4 m
    // is accepted; the pair of checks at -2 and -5 brackets the limit.
    auto tem = [&](double rel) {
        return std::any_of(guias.begin(), guias.end(), [&](double g) { return std::abs(g - rel) < 1e-6; });
    };
    EXPECT_TRUE(tem(-1));
    EXPECT_FALSE(tem(-2));   // 0.3 from -2.3
    EXPECT_TRUE(tem(-3));    // 0.7 from -2.3
    EXPECT_TRUE(tem(-4));    // 0.6 from -4.6
    EXPECT_TRUE(tem(-5));    // 0.4 from -4.6
    // Guides come out from the highest level to the lowest, and no level appears twice.
    for (size_t i = 1; i < guias.size(); ++i)
        EXPECT_LT(guias[i], guias[i - 1]);
}

TEST(Terraceamento, ReleveMenorQueOEspacamento)
{
    // A plot 10 m wide on a 10 % plane: about 2 m of relief with the triangles reaching past its
    // sides, less than a fixed EV of 3 m.
    const auto r = Terraceamento::calcular(plano(0.1), {talhao("E", retangulo(95, 20, 105, 180))}, [] {
        Opcoes o;
        o.usarFormula = false;
        o.evFixo = 3;
        // The step is the planting distance times the slope: 3·10/100 = 0.3 m, small enough for
        // several guides to fit in relief that holds no terrace.
        o.plantioACada = 3;   // G = 0.3 m
        return o;
    }())[0];
    // The spacing is still reported when no terrace fits: the first level, cotaMax - 3, is already
    // below cotaMin. Guides do not depend on there being terraces.
    EXPECT_LT(r.cotaMax - r.cotaMin, r.ev);
    EXPECT_TRUE(r.terracos.empty());
    EXPECT_EQ(r.comprimentoTerracos, 0.0);
    EXPECT_FALSE(r.linhasGuia.empty());
    EXPECT_GT(r.comprimentoGuias, 0.0);
}

TEST(Terraceamento, LimitesDeNiveis)
{
    // 20 m of relief; the plot covers the whole model, so the top levels lie inside it.
    const Mdt m = plano(0.1);
    Opcoes op;
    op.usarFormula = false;
    // Without a limit, 20 m of relief at 0.001 m would mean about 20000 levels.
    op.evFixo = 0.001;
    op.plantioACada = 0.01;   // G = 0.001 m
    op.suavizacao = 0;
    const auto r = Terraceamento::calcular(m, {talhao("F", retangulo(-1, -1, 201, 201))}, op)[0];
    EXPECT_EQ(r.terracos.size(), 500u);
    // The 500 terraces fill the top 0.5 m, and the first 500 guide candidates fall on them and are
    // dropped. Getting 2000 guides therefore means the limit counts the guides kept, not the
    // candidates tried.
    EXPECT_EQ(r.linhasGuia.size(), 2000u);
}

TEST(Terraceamento, LinhasEmNivel)
{
    const Mdt m = plano(0.1);
    const QPolygonF area = poligono(retangulo(50, 50, 150, 150));
    EXPECT_TRUE(Terraceamento::linhasEmNivel(m, area, {}, 2).empty());   // no levels, no interval
    // Both levels lie outside the model's range of 100 to 120 m, one below and one above.
    EXPECT_TRUE(Terraceamento::linhasEmNivel(m, area, {50.0, 500.0}, 2).empty());
    EXPECT_TRUE(Terraceamento::linhasEmNivel(Mdt(), area, {110.0}, 2).empty());
    // 130 m is above the model's 120 m and gives nothing; the others keep the list order.
    const auto l = Terraceamento::linhasEmNivel(m, area, {112.0, 130.0, 108.0}, 0);
    ASSERT_EQ(l.size(), 2u);
    // On this plane a level z lies at x = (z - 100)/0.1, so 112 gives 120 and 108 gives 80. The
    // higher level comes first because the list has it first, not because of any sorting.
    EXPECT_NEAR(l[0].front().x(), X0 + 120, 1e-6);
    EXPECT_NEAR(l[1].front().x(), X0 + 80, 1e-6);
}

TEST(Terraceamento, DeclividadeMedia)
{
    const Mdt m = plano(0.1);
    double zMin = 0, zMax = 0;
    EXPECT_NEAR(Terraceamento::declividadeMedia(m, poligono(retangulo(0, 0, 200, 200)), &zMin, &zMax), 10, 1e-9);
    EXPECT_DOUBLE_EQ(zMin, 100);
    EXPECT_DOUBLE_EQ(zMax, 120);
    // Callers that want only the slope may pass null for both elevations.
    EXPECT_NEAR(Terraceamento::declividadeMedia(m, poligono(retangulo(10, 10, 50, 50)), nullptr, nullptr), 10, 1e-9);
    // The 7 is a marker: both outputs must be overwritten even for an empty polygon, so no value
    // from an earlier call can survive.
    zMin = zMax = 7;
    EXPECT_EQ(Terraceamento::declividadeMedia(m, QPolygonF(), &zMin, &zMax), 0.0);
    EXPECT_EQ(zMin, 1e300);
    EXPECT_EQ(zMax, -1e300);

    // Two halves of different slope: area-weighted mean.
    std::vector<Ponto3> p{{0, 0, 0}, {100, 0, 10}, {100, 100, 10}, {0, 100, 0},
                          {200, 0, 30}, {200, 100, 30}};
    const Mdt quebrado = Terreno::gerarMdt(p, Terreno::OpcoesMdt());
    const QPolygonF tudo(QList<QPointF>{{-1, -1}, {201, -1}, {201, 101}, {-1, 101}});
    EXPECT_NEAR(Terraceamento::declividadeMedia(quebrado, tudo, nullptr, nullptr), 15, 1e-9);
}

namespace {

// The clipping rule with every polygon edge tried for every segment.
std::vector<std::vector<QPointF>> recorteDeReferencia(const std::vector<QPointF>& linha, const QPolygonF& pol)
{
    std::vector<std::vector<QPointF>> r;
    // The piece being built. It moves to the result when the line leaves the polygon, when the
    // next part does not join on, or at the end of the line; anything under two points is dropped.
    std::vector<QPointF> atual;
    const int N = pol.size();
    if (N == 0)
        return r;
    auto x = [](QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); };
    // Even-odd test by a ray towards larger x. The strict comparison on both ends counts a vertex
    // shared by two edges consistently and skips horizontal edges, so the division never meets a
    // zero height.
    auto dentro = [&](QPointF q) {
        bool d = false;
        for (int i = 0, j = N - 1; i < N; j = i++) {
            const QPointF a = pol[i], b = pol[j];
            if ((a.y() > q.y()) != (b.y() > q.y()) && q.x() < (b.x() - a.x()) * (q.y() - a.y()) / (b.y() - a.y()) + a.x())
                d = !d;
        }
        return d;
    };
    for (size_t i = 1; i < linha.size(); ++i) {
        const QPointF A = linha[i - 1], B = linha[i];
        // Positions along the segment, 0 at A and 1 at B. Both ends are there from the start, so a
        // segment without crossings is still judged once as a whole.
        std::vector<double> ts{0, 1};
        for (int j = 0; j < N; ++j) {
            // The modulo joins the last vertex to the first, so open rings work. In a ring that
            // repeats its first point this edge has zero length, den is 0 and the edge is skipped
            // below, as are edges parallel to the segment.
            const QPointF P = pol[j], E = pol[(j + 1) % N] - P;
            const double den = x(B - A, E);
            if (std::abs(den) < 1e-15)
                continue;
            // Solves A + s·(B - A) = P + rr·E with cross products: s is the position on the
            // segment and rr the position on the edge.
            const double s = x(P - A, E) / den, rr = x(P - A, B - A) / den;
            // The ends of the segment are already in ts, so s is strict. The ends of the edge
            // count, so a crossing at a vertex may be found by both edges there; the length check
            // after the sort removes the repeat.
            if (s > 0 && s < 1 && rr >= 0 && rr <= 1)
                ts.push_back(s);
        }
        std::sort(ts.begin(), ts.end());
        for (size_t k = 1; k < ts.size(); ++k) {
            if (ts[k] - ts[k - 1] < 1e-12)
                continue;
            const QPointF P0 = A + (B - A) * ts[k - 1], P1 = A + (B - A) * ts[k];
            // No edge is crossed between two neighbouring cuts, so the midpoint decides for the
            // whole stretch. Testing the ends instead would put the point on the border, where the
            // answer depends on rounding.
            if (dentro((P0 + P1) / 2)) {
                // A stretch that starts where the last one ended extends it with P1 alone, so a
                // shared point is not stored twice. This also carries a piece across the vertices
                // of the line.
                if (!atual.empty() && std::hypot(atual.back().x() - P0.x(), atual.back().y() - P0.y()) <= 1e-6) {
                    atual.push_back(P1);
                } else {
                    if (atual.size() >= 2)
                        r.push_back(atual);
                    atual = {P0, P1};
                }
            } else {
                if (atual.size() >= 2)
                    r.push_back(atual);
                atual.clear();
            }
        }
    }
    // A line that ends inside the polygon never reaches the branch that stores a finished piece,
    // so the last one is stored here.
    if (atual.size() >= 2)
        r.push_back(atual);
    return r;
}

} // namespace

TEST(TerraceamentoRecorte, Casos)
{
    // One ring repeats its first point and the other does not, so both ways of closing a polygon
    // are covered.
    const QPolygonF quadrado(QList<QPointF>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    // A U open to the north: x 0..30, the notch x 10..20 from y 10 up.
    const QPolygonF u(QList<QPointF>{{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 20}, {0, 20}});
    using Linha = std::vector<QPointF>;
    struct Caso {
        const char* nome;
        QPolygonF pol;
        Linha linha;
        std::vector<Linha> esperado;
    };
    // In the U case x = -5 + 40·t, with cuts at t = 0.125, 0.375, 0.625 and 0.875. The midpoints
    // at x = 5 and 25 are inside and the one at 15 is in the notch, which leaves two pieces. The
    // line along the top edge gives nothing, since points at the greatest y count as outside.
    const Caso casos[] = {
        {"reta atravessa", quadrado, {{-5, 5}, {15, 5}}, {{{0, 5}, {10, 5}}}},
        {"poligonal por dentro continua", quadrado, {{-5, 5}, {5, 5}, {5, 15}}, {{{0, 5}, {5, 5}, {5, 10}}}},
        {"sai e volta no U", u, {{-5, 15}, {35, 15}}, {{{0, 15}, {10, 15}}, {{20, 15}, {30, 15}}}},
        {"ao longo de uma aresta", quadrado, {{-5, 10}, {15, 10}}, {}},
        {"paralela dentro", quadrado, {{2, -3}, {2, 4}, {2, 13}}, {{{2, 0}, {2, 4}, {2, 10}}}},
        {"toca um vertice", quadrado, {{-5, -5}, {5, 5}}, {{{0, 0}, {5, 5}}}},
        {"inteira dentro", quadrado, {{1, 1}, {9, 9}}, {{{1, 1}, {9, 9}}}},
        {"inteira fora", quadrado, {{11, 1}, {19, 9}}, {}},
        {"poligono vazio", QPolygonF(), {{1, 1}, {9, 9}}, {}},
        {"um ponto so", quadrado, {{1, 1}}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto r = Terraceamento::recortar(c.linha, c.pol);
        ASSERT_EQ(r.size(), c.esperado.size());
        for (size_t i = 0; i < r.size(); ++i) {
            // The number of points is checked before the coordinates, so a doubled point at a
            // crossing or a lost bend fails here, and the loop below stays within both lists.
            ASSERT_EQ(r[i].size(), c.esperado[i].size()) << i;
            for (size_t k = 0; k < r[i].size(); ++k) {
                EXPECT_NEAR(r[i][k].x(), c.esperado[i][k].x(), 1e-12);
                EXPECT_NEAR(r[i][k].y(), c.esperado[i][k].y(), 1e-12);
            }
        }
    }
}

TEST(TerraceamentoRecorte, IgualAoTesteDeTodasAsArestas)
{
    // Star-shaped plots of many vertices in UTM coordinates against wandering polylines.
    std::mt19937 g(41);
    std::uniform_real_distribution<double> raio(60, 100), passo(-8, 8), u01(0, 1);
    size_t pedacos = 0;
    for (int caso = 0; caso < 20; ++caso) {
        // From 50 to 810 vertices, so the clipping is tried on small rings as well as on rings
        // with many short edges.
        const int n = 50 + caso * 40;
        QPolygonF pol;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n, r = raio(g);
            pol << QPointF(X0 + r * std::cos(a), Y0 + r * std::sin(a));
        }
        // Odd cases repeat the first vertex and even ones do not; the result must not depend on
        // it.
        if (caso % 2)
            pol << pol.front();
        // Starts 120 m south of the centre, outside any radius up to 100. The absolute value on
        // the y step keeps the line heading north, so it passes the plot rather than wandering in
        // place.
        std::vector<QPointF> linha{QPointF(X0 - 120 + 240 * u01(g), Y0 - 120)};
        for (int i = 0; i < 300; ++i)
            linha.push_back(linha.back() + QPointF(passo(g), std::abs(passo(g))));
        const auto esperado = recorteDeReferencia(linha, pol);
        // The points are compared with QPointF's own equality, which is Qt's fuzzy one, but the
        // number of pieces, their points and their order must all agree.
        EXPECT_EQ(Terraceamento::recortar(linha, pol), esperado) << caso;
        pedacos += esperado.size();
    }
    // Guards against a test that passes because the lines miss the plots: 20 cases must give more
    // than two pieces each on average.
    EXPECT_GT(pedacos, 40u);
}

TEST(Terraceamento, CalcularIgualAsOperacoesSeparadas)
{
    // A wavy model and plots of several shapes, one half outside the model and one far from it: the
    // slope, elevations and lines of calcular are those of declividadeMedia and linhasEmNivel.
    std::mt19937 g(53);
    std::uniform_real_distribution<double> u(0, 600);
    std::vector<Ponto3> p;
    for (int i = 0; i < 6000; ++i) {
        const double x = u(g), y = u(g);
        p.push_back({X0 + x, Y0 + y, 300 + 15 * std::sin(x / 80) + 10 * std::cos(y / 55) + 0.03 * x});
    }
    const Mdt m = Terreno::gerarMdt(p, Terreno::OpcoesMdt());
    std::vector<Talhoes::Talhao> talhoes{talhao("quadrado", retangulo(20, 20, 200, 180)),
                                         talhao("metade fora", retangulo(450, 300, 700, 500)),
                                         talhao("longe", retangulo(2000, 2000, 2100, 2100))};
    Talhoes::Talhao estrela = talhao("estrela", {});
    // The modulo brings k = 60 back to the angle and radius of k = 0, so the ring closes on the
    // very same point. Alternating radii of 150 and 60 make 30 tips with deep bays between them.
    for (int k = 0; k <= 60; ++k) {
        const double a = 2 * M_PI * (k % 60) / 60.0, r = (k % 2 ? 60 : 150);
        estrela.anel.push_back(QPointF(X0 + 350 + r * std::cos(a), Y0 + 250 + r * std::sin(a)));
    }
    talhoes.push_back(estrela);
    Opcoes op;
    op.plantioACada = 15;
    const auto r = Terraceamento::calcular(m, talhoes, op);
    ASSERT_EQ(r.size(), talhoes.size());
    size_t linhas = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(talhoes[i].nome.toStdString());
        const QPolygonF area = poligono(talhoes[i].anel);
        double zMin, zMax;
        const double d = Terraceamento::declividadeMedia(m, area, &zMin, &zMax);
        // Compared without tolerance: adding up the triangles in another order could change the
        // last bits and fail here.
        EXPECT_EQ(r[i].declividade, d);
        EXPECT_EQ(r[i].cotaMin, zMin);
        EXPECT_EQ(r[i].cotaMax, zMax);
        if (!r[i].observacao.isEmpty())
            continue;
        std::vector<double> niveis, guias;
        for (int k = 1; r[i].cotaMax - k * r[i].ev > r[i].cotaMin && k <= 500; ++k)
            niveis.push_back(r[i].cotaMax - k * r[i].ev);
        // The guide step follows from the plot's own mean slope: at 20 %, for example, 15·20/100 =
        // 3 m, and candidates closer than 1.05 m to a terrace are dropped.
        const double G = 15 * d / 100;
        for (int k = 1; r[i].cotaMax - k * G > r[i].cotaMin; ++k) {
            const double c = r[i].cotaMax - k * G;
            if (std::none_of(niveis.begin(), niveis.end(), [&](double n) { return std::abs(c - n) < 0.35 * G; }))
                guias.push_back(c);
        }
        EXPECT_EQ(r[i].terracos, Terraceamento::linhasEmNivel(m, area, niveis, op.suavizacao));
        EXPECT_EQ(r[i].linhasGuia, Terraceamento::linhasEmNivel(m, area, guias, op.suavizacao));
        linhas += r[i].terracos.size() + r[i].linhasGuia.size();
    }
    // Index 2 is the plot far from the model, so new plots have to be added after it.
    EXPECT_EQ(r[2].observacao, QString::fromUtf8("sem pontos com cota dentro do talhão"));
    EXPECT_GT(linhas, 30u);
}

TEST(Terraceamento, AnelComCoordenadaInvalidaNaoDerruba)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Mdt m = plano(0.1);
    auto anel = retangulo(50, 50, 150, 150);
    // Only one corner has a NaN, and only in x, so the rest of the ring still looks like an
    // ordinary plot. The checks ask that the calls return, with one result per plot; no values are
    // laid down for such a ring.
    anel[2] = QPointF(nan, Y0 + 150);
    const auto r = Terraceamento::calcular(m, {talhao("N", anel)}, Opcoes());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NO_FATAL_FAILURE(Terraceamento::recortar({QPointF(X0, Y0 + 100), QPointF(X0 + 200, Y0 + 100)},
                                                    poligono(anel)));
    Terreno::OpcoesMdt op;
    op.recorte = {anel};
    const Mdt recortado = Terreno::gerarMdt({{X0, Y0, 1}, {X0 + 10, Y0, 2}, {X0, Y0 + 10, 3}}, op);
    // Each triangle takes three entries in triangulos, and three points make at most one triangle.
    EXPECT_LE(recortado.triangulos.size(), 3u);
}

// The plan on a prepared model is the whole model's, line for line: hills give closed level rings that
// start inside plots or leave them, a side limit leaves holes and borders inside the model, and plots
// are concave, thin, half outside or far away.
TEST(Terraceamento, ModeloPreparadoIgualAoModeloInteiro)
{
    std::mt19937 g(71);
    std::uniform_real_distribution<double> u(0, 900);
    std::vector<Ponto3> p;
    for (int i = 0; i < 9000; ++i) {
        const double x = u(g), y = u(g);
        // Two hills and a valley on a regional slope: rings around the hilltops.
        const double z = 300 + 0.02 * x + 18 * std::exp(-(std::pow(x - 300, 2) + std::pow(y - 400, 2)) / 9000.0)
            + 12 * std::exp(-(std::pow(x - 650, 2) + std::pow(y - 250, 2)) / 5000.0) + 4 * std::sin(y / 70);
        // The skip comes after x and y are drawn, so the gap does not shift the random sequence
        // for the points outside it.
        if (x > 500 && x < 560 && y > 500 && y < 700)
            continue;   // a gap: long triangles the side limit removes
        p.push_back({X0 + x, Y0 + y, z});
    }
    // The first two plots surround the hilltop at (300, 400), the star further down is centred on
    // the one at (650, 250), and "na lacuna" lies wholly within the gap left in the points.
    std::vector<Talhoes::Talhao> talhoes{talhao("colina", retangulo(200, 300, 420, 520)),
                                         talhao("topo", retangulo(280, 380, 320, 420)),
                                         talhao("metade fora", retangulo(700, 600, 1100, 1000)),
                                         talhao("fino", retangulo(100, 100, 800, 112)),
                                         talhao("na lacuna", retangulo(505, 520, 555, 680)),
                                         talhao("longe", retangulo(3000, 3000, 3100, 3100))};
    Talhoes::Talhao ele = talhao("ele", {});
    for (auto [x, y] : {std::pair{560.0, 150.0}, {760.0, 150.0}, {760.0, 350.0}, {700.0, 350.0}, {700.0, 210.0},
                        {560.0, 210.0}, {560.0, 150.0}})
        ele.anel.push_back(QPointF(X0 + x, Y0 + y));
    talhoes.push_back(ele);
    Talhoes::Talhao estrela = talhao("estrela", {});
    for (int k = 0; k <= 40; ++k) {
        const double a = 2 * M_PI * (k % 40) / 40.0, r = (k % 2 ? 40 : 130);
        estrela.anel.push_back(QPointF(X0 + 650 + r * std::cos(a), Y0 + 250 + r * std::sin(a)));
    }
    talhoes.push_back(estrela);
    // Small plots scattered over the model: most level lines cross them only along a short stretch.
    std::uniform_real_distribution<double> canto(-50, 900), lado(8, 90);
    for (int i = 0; i < 24; ++i) {
        const double x = canto(g), y = canto(g), w = lado(g), h = lado(g);
        talhoes.push_back(talhao(QString("p%1").arg(i), {QPointF(X0 + x, Y0 + y), QPointF(X0 + x + w, Y0 + y + 0.3 * h),
                                                          QPointF(X0 + x + 0.6 * w, Y0 + y + h), QPointF(X0 + x, Y0 + y)}));
    }

    // The points average one per 90 m², about 9.5 m apart, so a side limit of 25 m keeps ordinary
    // triangles but removes those that bridge the 60 m gap. The fixed spacing of 0.8 m counts only
    // in the cases with formula false.
    struct Caso {
        double ladoMaximo;
        int suavizacao;
        bool formula;
    };
    size_t aneisComparados = 0, linhas = 0;
    for (const Caso& c : {Caso{0, 2, true}, Caso{25, 2, true}, Caso{25, 0, false}, Caso{0, 1, false},
                          Caso{0, 3, true}}) {
        SCOPED_TRACE(testing::Message() << "lado " << c.ladoMaximo << " suavizacao " << c.suavizacao);
        Terreno::OpcoesMdt om;
        om.ladoMaximo = c.ladoMaximo;
        const Mdt m = Terreno::gerarMdt(p, om);
        Opcoes op;
        op.usarFormula = c.formula;
        op.evFixo = 0.8;
        op.plantioACada = 12;
        op.suavizacao = c.suavizacao;
        const auto esperado = Terraceamento::calcular(m, talhoes, op);
        // Prepared once per model and then used for all the plots, so nothing left over from one
        // plot may alter the next.
        const Terraceamento::ModeloPreparado preparado(m);
        const auto obtido = Terraceamento::calcular(preparado, talhoes, op);
        ASSERT_EQ(obtido.size(), esperado.size());
        for (size_t i = 0; i < esperado.size(); ++i) {
            SCOPED_TRACE(talhoes[i].nome.toStdString());
            // Exact equality again: the prepared model has to visit a plot's triangles in an order
            // that gives the same sums to the last bit.
            EXPECT_EQ(obtido[i].declividade, esperado[i].declividade);
            EXPECT_EQ(obtido[i].cotaMin, esperado[i].cotaMin);
            EXPECT_EQ(obtido[i].cotaMax, esperado[i].cotaMax);
            EXPECT_EQ(obtido[i].ev, esperado[i].ev);
            EXPECT_EQ(obtido[i].observacao, esperado[i].observacao);
            EXPECT_EQ(obtido[i].terracos, esperado[i].terracos);
            EXPECT_EQ(obtido[i].linhasGuia, esperado[i].linhasGuia);
            EXPECT_EQ(obtido[i].comprimentoTerracos, esperado[i].comprimentoTerracos);
            EXPECT_EQ(obtido[i].comprimentoGuias, esperado[i].comprimentoGuias);
            linhas += esperado[i].terracos.size() + esperado[i].linhasGuia.size();
        }
        // Closed level rings round the hilltops start inside plots on the whole model.
        Terreno::OpcoesCurvas oc;
        // Traces the first two terrace levels of each plot over the whole model and counts the
        // closed rings whose first point lies in a plot. Such a ring is cut at its arbitrary start
        // point, so the check below makes sure this case really occurs.
        oc.suavizacao = 0;
        for (const ResultadoTalhao& r : esperado)
            oc.cotas.insert(oc.cotas.end(), {r.cotaMax - r.ev, r.cotaMax - 2 * r.ev});
        for (const Terreno::Curva& curva : Terreno::gerarCurvas(m, oc))
            for (const Talhoes::Talhao& t : talhoes)
                aneisComparados += curva.fechada && poligono(t.anel).containsPoint(curva.pontos.front(), Qt::OddEvenFill);
    }
    EXPECT_GT(linhas, 200u);
    EXPECT_GT(aneisComparados, 0u);
}

// Many plots on a prepared model, planned by threads that each take several of them in turn: every
// plot's plan is still the whole model's.
TEST(Terraceamento, MuitosTalhoesNoModeloPreparadoIgualAoModeloInteiro)
{
    std::mt19937 g(73);
    std::uniform_real_distribution<double> u(0, 1200);
    std::vector<Ponto3> p;
    for (int i = 0; i < 12000; ++i) {
        const double x = u(g), y = u(g);
        p.push_back({X0 + x, Y0 + y, 300 + 0.03 * x + 9 * std::sin(x / 140) * std::cos(y / 110)});
    }
    const Mdt m = Terreno::gerarMdt(p, {});
    std::vector<Talhoes::Talhao> talhoes;
    // Columns are 145 m apart but plots are 130 + 7·i wide: in row 0 neighbours stand 15 m apart,
    // from row 3 (151 m) they overlap and so share triangles. In the last two rows the last plot
    // reaches past the model's 1200 m, to 1207 and 1214.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            talhoes.push_back(talhao(QString("T-%1").arg(8 * i + j),
                                     retangulo(20 + 145 * j, 20 + 145 * i, 150 + 145 * j + 7 * i, 140 + 145 * i)));
    Opcoes op;
    op.plantio = true;
    op.plantioACada = 15;
    const auto esperado = Terraceamento::calcular(m, talhoes, op);
    const auto obtido = Terraceamento::calcular(Terraceamento::ModeloPreparado(m), talhoes, op);
    ASSERT_EQ(obtido.size(), esperado.size());
    size_t linhas = 0;
    for (size_t i = 0; i < esperado.size(); ++i) {
        SCOPED_TRACE(talhoes[i].nome.toStdString());
        // Results must come back in the order of the plots, whichever thread finishes first.
        EXPECT_EQ(obtido[i].nome, esperado[i].nome);
        EXPECT_EQ(obtido[i].declividade, esperado[i].declividade);
        EXPECT_EQ(obtido[i].terracos, esperado[i].terracos);
        EXPECT_EQ(obtido[i].linhasGuia, esperado[i].linhasGuia);
        linhas += esperado[i].terracos.size();
    }
    EXPECT_GT(linhas, 100u);
}
