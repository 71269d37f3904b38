// The region layer against Qt's own path operations on small shapes: band strokes of open polylines,
// round offsets, Boolean operations with either fill rule, and the point-in-region test.
#include "passes/LimiteTrabalho.h"
#include "passes/Regioes.h"
#include "passes/Tiros.h"

#include "PassesApoio.h"

#include <gtest/gtest.h>

using namespace PassesApoio;

namespace {

// Strokes the path with a band reaching d to either side, hence the width of 2 * d. The final
// simplification merges places where the band overlaps itself, so an area taken from the result
// counts them once. The mitre limit matters for mitre joins alone.
QPainterPath tracoQt(const QPainterPath& p, double d, Qt::PenJoinStyle juncao, Qt::PenCapStyle ponta)
{
    QPainterPathStroker s;
    s.setWidth(2 * d);
    s.setJoinStyle(juncao);
    s.setMiterLimit(4);
    s.setCapStyle(ponta);
    return s.createStroke(p).simplified();
}

// Leaves the subpath unclosed, so the stroker puts caps on both ends instead of joining last point
// to first. The line needs at least one point, because a[0] is read unconditionally.
QPainterPath aberto(const Anel& a)
{
    QPainterPath p;
    p.moveTo(a[0]);
    for (size_t k = 1; k < a.size(); ++k)
        p.lineTo(a[k]);
    return p;
}

// The working-boundary path through Qt's path operations, step by step (bands, joint discs, the
// joined outline and cut-outs; no rounded corners).
QPainterPath limiteQt(const Anel& anelFechado, const std::vector<LimiteTrabalho::Lado>& lados,
                      const std::vector<LimiteTrabalho::Recorte>& recortes)
{
    // The repeated closing point is dropped so that indices can wrap modulo n without meeting a
    // zero-length edge.
    const Anel v = LimiteTrabalho::anelAberto(anelFechado);
    const int n = static_cast<int>(v.size());
    QPolygonF pol(QList<QPointF>(v.begin(), v.end()));
    const QPointF c = pol.boundingRect().center();
    // Working around the origin keeps the products of coordinates small; at UTM magnitudes they
    // would lose digits. The last line of the function moves the result back.
    pol.translate(-c);
    QPainterPath b0;
    b0.addPolygon(pol);
    b0.closeSubpath();
    b0.setFillRule(Qt::OddEvenFill);
    QPainterPath remover, adicionar;
    // Winding fill makes overlapping bands and discs add up; with odd-even fill their overlaps
    // would turn into holes.
    remover.setFillRule(Qt::WindingFill);
    adicionar.setFillRule(Qt::WindingFill);
    auto arestas = [n](const LimiteTrabalho::Lado& l) {
        // Counts the edges from ini to fim, wrapping past the ring's end. With n = 6, ini = 5 and
        // fim = 1, the remainder -4 becomes 2. A result of 0 means the side starts and ends at the
        // same vertex, so it is the whole ring.
        const int e = ((l.fim - l.ini) % n + n) % n;
        return e == 0 ? n : e;
    };
    for (const auto& l : lados) {
        if (l.manobra == 0 || l.dist <= 0)
            continue;
        const int e = arestas(l);
        QPainterPath linha;
        linha.moveTo(pol[l.ini]);
        for (int k = 1; k <= e; ++k)
            linha.lineTo(pol[(l.ini + k) % n]);
        // A side that goes all the way round is closed, so its start gets a mitre like the other
        // corners instead of two flat caps.
        if (e == n)
            linha.closeSubpath();
        (l.manobra == 1 ? remover : adicionar).addPath(tracoQt(linha, l.dist, Qt::MiterJoin, Qt::FlatCap));
    }
    // Flat caps leave a wedge open where two bands meet at a corner. When neighbouring sides have
    // the same manobra, a disc with the smaller of the two distances fills it. The modulo pairs
    // the last side with the first.
    for (size_t i = 0; lados.size() >= 2 && i < lados.size(); ++i) {
        const auto& a = lados[i];
        const auto& b = lados[(i + 1) % lados.size()];
        if (a.manobra != 0 && a.dist > 0 && b.manobra != 0 && b.dist > 0 && a.manobra == b.manobra) {
            const double r = std::min(a.dist, b.dist);
            (a.manobra == 1 ? remover : adicionar).addEllipse(pol[a.fim % n], r, r);
        }
    }
    QPainterPath r = b0;
    if (!adicionar.isEmpty())
        r = r.united(adicionar.simplified());
    // Removal is clipped to the original region, so it cannot eat into a band added outside by a
    // neighbouring side. This is why the additions are united first.
    if (!remover.isEmpty())
        r = r.subtracted(remover.simplified().intersected(b0));
    if (!adicionar.isEmpty() || !remover.isEmpty()) {
        // Signed shift of each edge along its outward normal: negative for manobra 1, positive for
        // the other active sides, 0 where nothing moves.
        std::vector<double> desl(n, 0.0);
        for (const auto& l : lados)
            if (l.manobra != 0 && l.dist > 0)
                for (int k = 0; k < arestas(l); ++k)
                    desl[(l.ini + k) % n] = l.manobra == 1 ? -l.dist : l.dist;
        double area2 = 0;
        for (int k = 0; k < n; ++k) {
            const QPointF a = pol[(k - 1 + n) % n] - pol[0], b = pol[k] - pol[0];
            area2 += a.x() * b.y() - a.y() * b.x();
        }
        // The sign of twice the ring's area gives its direction. The normals below need it to
        // point outwards: on a counter-clockwise ring an eastward edge gets (0, -1).
        const double sinal = area2 > 0 ? 1 : -1;
        std::vector<QPointF> D(n), N(n);
        for (int k = 0; k < n; ++k) {
            const QPointF e = pol[(k + 1) % n] - pol[k];
            const double L = std::hypot(e.x(), e.y());
            D[k] = e / L;
            N[k] = sinal * QPointF(D[k].y(), -D[k].x());
        }
        QPolygonF contorno;
        for (int k = 0; k < n; ++k) {
            const int p = (k - 1 + n) % n;
            const QPointF A = pol[k] + desl[p] * N[p], B = pol[k] + desl[k] * N[k];
            const double cr = D[p].x() * D[k].y() - D[p].y() * D[k].x();
            const QPointF BA = B - A;
            // Finds where the two shifted edge lines meet. Take a corner at (0, 0) with the
            // previous edge heading (0, -1) and the next (1, 0), moved by -8 and -12: A = (8, 0),
            // B = (0, 12), cr = 1 and t = -12, so the new corner is (8, 12).
            const double t = (BA.x() * D[k].y() - BA.y() * D[k].x()) / cr;
            contorno << A + t * D[p]; // the shapes below have no parallel or very sharp corners
        }
        QPainterPath j;
        j.addPolygon(contorno);
        j.closeSubpath();
        j.setFillRule(Qt::WindingFill);
        // The joined outline trims what the bands and discs leave beyond the shifted edges.
        r = r.intersected(j.simplified());
    }
    for (const auto& rc : recortes) {
        const Anel pts = LimiteTrabalho::anelAberto(rc.pts);
        QPolygonF q(QList<QPointF>(pts.begin(), pts.end()));
        q.translate(-c);
        QPainterPath corte;
        corte.addPolygon(q);
        corte.closeSubpath();
        // The cut-out grows by uniting it with a band around its own edge; a distance of 0 uses
        // the shape as drawn. Cut-outs come last, so they also apply to ground added by the bands.
        if (rc.dist > 0)
            corte = corte.united(tracoQt(corte, rc.dist, Qt::MiterJoin, Qt::FlatCap)).simplified();
        r = r.subtracted(corte);
    }
    return r.simplified().translated(c);
}

} // namespace

TEST(RegioesQt, CaminhoDoLimiteIgualAoDoQt)
{
    // Six distinct vertices with a reentrant corner at (600090, 7400080), so the comparison covers
    // both corner directions.
    const Anel anel = {{600000, 7400000}, {600180, 7399990}, {600200, 7400090}, {600120, 7400140},
                       {600090, 7400080}, {600010, 7400110}, {600000, 7400000}};
    auto lados = LimiteTrabalho::ladosAutomaticos(anel, 35);
    // The tables below have six entries and are indexed by side, so another number of sides must
    // stop the test here.
    ASSERT_EQ(lados.size(), 6u);
    // The mix covers equal neighbours, a removal next to an addition and a side left alone. Discs
    // appear at two corners: between sides 0 and 1 with radius 8, and between sides 5 and 0 with
    // radius 5.
    const int manobras[] = {1, 1, 2, 0, 2, 1};
    const double dists[] = {8, 12, 6, 0, 10, 5};
    for (size_t k = 0; k < lados.size(); ++k) {
        lados[k].manobra = manobras[k];
        lados[k].dist = dists[k];
    }
    const std::vector<LimiteTrabalho::Recorte> recortes = {
        {retangulo(600060, 7400030, 20, 15), 3}, {{{600140, 7400040}, {600160, 7400050}, {600145, 7400065}}, 0}};
    const double qt = Tiros::area(limiteQt(anel, lados, recortes));
    const double nosso = Tiros::area(LimiteTrabalho::limite(anel, lados, recortes));
    // Guards against both results being empty, which would satisfy the relative tolerance below.
    EXPECT_GT(qt, 1000);
    EXPECT_NEAR(nosso, qt, 0.001 * qt);
    EXPECT_LT(qt, 0.95 * Tiros::area(caminho(anel))); // the bands and cut-outs do change the region
}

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
            // Flat caps add no length, so the first line at d = 2 gives 100 x 4 = 400 m².
            const double qt = Tiros::area(tracoQt(aberto(linhas[k]), d, Qt::MiterJoin, Qt::FlatCap));
            const double nosso = Tiros::area(Regioes::paraCaminho(Regioes::faixa(linhas[k], false, d)));
            EXPECT_NEAR(nosso, qt, 0.001 * qt) << k << " " << d;
        }
    }
}

TEST(RegioesQt, DeslocamentoRedondo)
{
    // The second shape has a V-shaped notch, so its reentrant tip is offset as well as its convex
    // corners.
    const std::vector<Anel> formas = {retangulo(0, 0, 100, 50),
                                      {{0, 0}, {100, 0}, {100, 50}, {60, 50}, {50, 10}, {40, 50}, {0, 50}, {0, 0}}};
    for (const Anel& f : formas) {
        // Negative grows and positive shrinks. The rectangle grown by 6 has about 5000 + 300 x 6 +
        // 36π = 6913 m²; shrunk by 4 it has 92 x 42 = 3864. Arcs are approximated by each side in
        // its own way, hence the relative tolerance.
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
        // The rule has to be set before the conversion, which takes it from the path. The squares
        // cover 600 under odd-even and 700 under winding.
        dois.setFillRule(regra);
        const Regioes::Regiao a = Regioes::deCaminho(dois), b = Regioes::deCaminho(faixa);
        struct Caso {
            Regioes::Operacao op;
            QPainterPath qt;
        };
        const Caso casos[] = {{Regioes::Operacao::Uniao, dois.united(faixa)},
                              {Regioes::Operacao::Diferenca, dois.subtracted(faixa)},
                              {Regioes::Operacao::Intersecao, dois.intersected(faixa)}};
        // The operand order matters for the difference, which is a minus b. Under winding the band
        // shares 250 with the squares, giving union 850, difference 450 and intersection 250. The
        // edges are straight, so the tolerance can be tiny.
        for (const Caso& c : casos)
            EXPECT_NEAR(Tiros::area(Regioes::paraCaminho(Regioes::operar(a, b, c.op))), Tiros::area(c.qt.simplified()), 1e-6)
                << regra << " " << static_cast<int>(c.op);
        const Regioes::Localizador loc(a);
        // (15, 15) lies in the overlap, so its answer flips with the fill rule. (5, 5) and (25,
        // 25) are in one square each, (40, 40) is far outside, and (5, 25) is outside but within
        // the bounding box.
        for (const QPointF& q : {QPointF(15, 15), QPointF(5, 5), QPointF(25, 25), QPointF(40, 40), QPointF(5, 25)})
            EXPECT_EQ(loc.contem(q), dois.contains(q)) << regra << " " << q.x();
    }
}
