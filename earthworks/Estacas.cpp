/*
 * Produces the stakes of an earthwork platform, each with its terrain level, its design level and
 * the difference between them. Stakes come either from a grid laid over the outline and sampled on
 * the terrain model, or from surveyed points filtered by their distance to the outline. Both
 * routes refuse an outline that fails the shared check and build their stakes through the same
 * helper, so the sign of the difference means the same in both. The remaining functions write a
 * difference as text and choose or recover a grid spacing.
 */
#include "earthworks/Terraplenagem.h"

#include "earthworks/TerraplenagemInterno.h"
#include "formats/Numeros.h"
#include "spatial/Espacial.h"

#include <algorithm>
#include <cmath>

namespace Terraplenagem {

using Interno::poligono;

namespace {

// A grid position that has terrain under it; borda marks those on the outline or at the edge of
// the model, which later get a "B" in their name.
struct Candidato {
    QPointF posicao;
    double cota = 0.0;
    bool borda = false;
};

Estaca estacaDe(const Plataforma& pl, const QString& nome, const QPointF& pos, double terreno)
{
    Estaca e;
    e.name = nome;
    e.position = pos;
    e.terrain = terreno;
    e.design = cotaProjeto(pl, pos);
    // Positive where the terrain lies above the design level; textoEstaca relies on this sign to
    // choose its letter.
    e.difference = terreno - e.design;
    return e;
}

// A name split into its prefix (lower-cased) and its trailing decimal digits.
struct NomeNatural {
    QString prefixo;
    QString digitos;   // digit values '0'..'9', leading zeros removed; empty with algum = false: none
    bool algum = false;
};

// "P007" gives prefix "p" and digits "7". "P000" gives empty digits with algum true, so it sorts
// as zero, after a plain "P".
NomeNatural separar(const QString& nome)
{
    int i = nome.size();
    while (i > 0 && nome.at(i - 1).isDigit())
        --i;
    NomeNatural n;
    n.prefixo = nome.left(i).toLower();
    n.algum = i < nome.size();
    for (int k = i; k < nome.size(); ++k) {
        const int v = nome.at(k).digitValue();
        if (n.digitos.isEmpty() && v == 0)
            continue;
        // Rebuilding the digit from its value turns decimal digits of other scripts into '0'..'9',
        // so the digit strings compare correctly.
        n.digitos += QChar('0' + v);
    }
    return n;
}

// Natural order: prefixes code unit by code unit, then the trailing numbers as integers (none = -1).
bool antesNatural(const NomeNatural& a, const NomeNatural& b)
{
    const int c = QString::compare(a.prefixo, b.prefixo, Qt::CaseSensitive);
    if (c != 0)
        return c < 0;
    if (a.algum != b.algum)
        return !a.algum;
    // Without leading zeros the longer string is the larger number, so "9" precedes "10" and no
    // length of number can overflow.
    if (a.digitos.size() != b.digitos.size())
        return a.digitos.size() < b.digitos.size();
    return a.digitos < b.digitos;
}

} // namespace

// Scans the outline with horizontal lines from top to bottom, thins the stations found and numbers
// them along a winding path. The result is empty for a spacing that is not positive (NaN
// included), a model without triangles, or an outline that is too short or refused.
std::vector<Estaca> gradeEstacas(const Terreno::Mdt& mdt, const Plataforma& plataforma, double spacing,
                                 QString* erro)
{
    std::vector<Estaca> saida;
    const QPolygonF p = poligono(plataforma.outline);
    const double s = spacing;
    if (p.size() < 3 || !(s > 0) || mdt.triangulos.empty() || !Interno::contornoAceito(p, erro))
        return saida;
    const QRectF caixa = p.boundingRect();
    // Each side counts as at least one cell, so a thin platform cannot ask for endless stations.
    if (std::max(1.0, caixa.width() / s) * std::max(1.0, caixa.height() / s) > kMaxCelulasEstacas)
        return saida;
    // Minimum distance between thinned stakes: 6 m for a spacing of 10 m.
    const double t = 0.6 * s;

    std::vector<Candidato> lista;      // the border list, later with the interior candidates
    std::vector<Candidato> interiores;
    Interno::Vizinhanca perto(t);
    // The first stake kept in a neighbourhood wins, so the order in which candidates are offered
    // decides which ones survive.
    auto guardarBorda = [&](const QPointF& q, double z, double distancia) {
        if (perto.temPerto(q, distancia))
            return;
        lista.push_back({q, z, true});
        perto.guardar(q);
    };

    // Vertices go first and with a tiny tolerance: corners closer together than t all stay, and
    // only repeated points, such as a closing vertex, are dropped.
    for (const QPointF& v : p) {
        double z = 0.0;
        if (Terreno::cotaEm(mdt, v, &z))
            guardarBorda(v, z, 1e-6);
    }

    // Lines lie on multiples of s in drawing coordinates. With s = 10 and a box from y = 103 to
    // 128, they are 120 and 110.
    const double yTopo = std::floor((caixa.top() + caixa.height()) / s) * s;
    std::vector<double> xs;
    for (long long k = 0;; ++k) {
        const double y = yTopo - static_cast<double>(k) * s;
        if (!(y >= caixa.top() - 1e-9))
            break;
        auto cruzar = [&](double yy) {
            xs.clear();
            const int n = p.size();
            for (int e = 1; e <= n; ++e) {
                const QPointF& a = p[e - 1];
                const QPointF& b = p[e % n];
                // The half-open test counts a vertex lying on the line for only one of two edges
                // that pass through it, and skips horizontal edges, which would divide by zero.
                if ((yy < a.y()) != (yy < b.y()))
                    xs.push_back(a.x() + (b.x() - a.x()) * (yy - a.y()) / (b.y() - a.y()));
            }
        };
        // A line exactly on the topmost edge crosses nothing under the half-open test, so it is
        // tried again slightly lower, then slightly higher for a line that rounding put just under
        // the bottom.
        cruzar(y);
        if (xs.size() < 2)
            cruzar(y - 1e-6);
        if (xs.size() < 2)
            cruzar(y + 1e-6);
        if (xs.size() < 2)
            continue;
        std::sort(xs.begin(), xs.end());
        // Sorted crossings pair up as entry and exit, so a concave outline gives several separate
        // spans on one line.
        for (size_t par = 0; par + 1 < xs.size(); par += 2) {
            const double a = xs[par], b = xs[par + 1];
            std::vector<double> estacoes{a};
            // Stations are both ends of the span plus the multiples of s strictly between them: a
            // span from 12 to 37 with s = 10 gives 12, 20, 30 and 37.
            for (double m = std::floor(a / s) + 1; m * s < b; m += 1)
                if (m * s > a)
                    estacoes.push_back(m * s);
            estacoes.push_back(b);
            bool anteriorTem = false;
            double xAnterior = 0.0;
            for (size_t i = 0; i < estacoes.size(); ++i) {
                const double x = estacoes[i];
                double z = 0.0;
                const bool tem = Terreno::cotaEm(mdt, QPointF(x, y), &z);
                // Terrain starts or stops between these two stations. Bisection closes in on the
                // edge: sx keeps the state of the previous station and qx that of the current one,
                // until they are 0.1 mm apart.
                if (i > 0 && tem != anteriorTem) {
                    double sx = xAnterior, qx = x;
                    for (int it = 0; it < 40 && std::abs(qx - sx) > 1e-4; ++it) {
                        const double mx = (sx + qx) / 2;
                        double zm = 0.0;
                        if (Terreno::cotaEm(mdt, QPointF(mx, y), &zm) == anteriorTem)
                            sx = mx;
                        else
                            qx = mx;
                    }
                    // Of the two ends, the one known to have terrain is taken, so a level can be
                    // read there.
                    const QPointF beira(anteriorTem ? sx : qx, y);
                    double zb = 0.0;
                    if (Terreno::cotaEm(mdt, beira, &zb))
                        guardarBorda(beira, zb, t);
                }
                if (tem) {
                    if (i == 0 || i + 1 == estacoes.size())
                        guardarBorda(QPointF(x, y), z, t);
                    else
                        interiores.push_back({QPointF(x, y), z, false});
                }
                anteriorTem = tem;
                xAnterior = x;
            }
        }
    }
    // Interior candidates wait until the border stakes of every line are stored; otherwise an
    // interior stake from an upper line could displace a border stake lower down.
    for (const Candidato& c : interiores) {
        if (perto.temPerto(c.posicao, t))
            continue;
        lista.push_back(c);
        perto.guardar(c.posicao);
    }

    // Stakes are assigned to the nearest line, counted from the top. Even lines run left to right
    // and odd ones right to left, so consecutive numbers can be walked without crossing back.
    auto linhaDe = [&](const Candidato& c) { return std::lround((yTopo - c.posicao.y()) / s); };
    std::stable_sort(lista.begin(), lista.end(), [&](const Candidato& a, const Candidato& b) {
        const long la = linhaDe(a), lb = linhaDe(b);
        if (la != lb)
            return la < lb;
        return la % 2 == 0 ? a.posicao.x() < b.posicao.x() : a.posicao.x() > b.posicao.x();
    });
    saida.reserve(lista.size());
    for (size_t i = 0; i < lista.size(); ++i) {
        const Candidato& c = lista[i];
        const QString nome = QStringLiteral("E%1%2").arg(i + 1).arg(c.borda ? QStringLiteral("B") : QString());
        saida.push_back(estacaDe(plataforma, nome, c.posicao, c.cota));
    }
    return saida;
}

// Keeps the surveyed points inside the outline or within distance of an edge, in natural name
// order. An elevation of exactly 0 counts as no level and is skipped.
std::vector<Estaca> estacas(const Plataforma& plataforma, const std::vector<PontoCota>& pontos,
                            double distance, QString* erro)
{
    std::vector<Estaca> saida;
    const QPolygonF p = poligono(plataforma.outline);
    if (p.size() < 3 || !Interno::contornoAceito(p, erro))
        return saida;
    const int n = p.size();
    for (const PontoCota& q : pontos) {
        if (q.elevation == 0.0)
            continue;
        bool aceito = Interno::dentro(p, q.position);
        for (int k = 1; k <= n && !aceito; ++k)
            aceito = Espacial::distanciaPontoSegmento(q.position, p[k - 1], p[k % n]) <= distance;
        if (aceito)
            saida.push_back(estacaDe(plataforma, q.name, q.position, q.elevation));
    }
    // Names are split once per stake and indices are sorted, so comparisons need no new parsing;
    // the stable sort leaves equal names in input order.
    std::vector<NomeNatural> chaves;
    chaves.reserve(saida.size());
    for (const Estaca& e : saida)
        chaves.push_back(separar(e.name));
    std::vector<size_t> ordem(saida.size());
    for (size_t i = 0; i < ordem.size(); ++i)
        ordem[i] = i;
    std::stable_sort(ordem.begin(), ordem.end(),
                     [&](size_t a, size_t b) { return antesNatural(chaves[a], chaves[b]); });
    std::vector<Estaca> ordenadas;
    ordenadas.reserve(saida.size());
    for (size_t i : ordem)
        ordenadas.push_back(saida[i]);
    return ordenadas;
}

// A difference under half a centimetre would round to zero at two decimals, so it is written
// without a letter.
QString textoEstaca(double difference)
{
    if (std::abs(difference) < 0.005)
        return QStringLiteral("0,00");
    return (difference > 0 ? QStringLiteral("C ") : QStringLiteral("A ")) + Numeros::br(std::abs(difference), 2);
}

// Picks the smallest step that gives at most 40 cells. For 12 000 m², 5 gives 480, 10 gives 120
// and 20 gives 30, so 20 is returned; above 400 000 m² the answer is 200.
double espacamentoSugerido(const std::vector<QPointF>& outline)
{
    const QPolygonF p = poligono(outline);
    const double a = p.size() >= 3 ? Interno::area(p) : 0.0;
    if (!(a > 0))
        return 5.0;
    for (double s : {5.0, 10.0, 20.0, 25.0, 50.0, 100.0})
        if (a / (s * s) <= 40.0)
            return s;
    return 200.0;
}

// Takes the middle value of the nearest-neighbour distances, so a few crowded border stakes barely
// affect it. Coincident stakes are ignored, and 5 is returned when no distance remains. Every pair
// is compared, so the cost grows with the square of the count.
double espacamentoEstacas(const std::vector<Estaca>& stakes)
{
    if (stakes.size() < 2)
        return 5.0;
    std::vector<double> distancias;
    for (size_t i = 0; i < stakes.size(); ++i) {
        double melhor = std::numeric_limits<double>::infinity();
        for (size_t j = 0; j < stakes.size(); ++j) {
            if (i == j)
                continue;
            const QPointF d = stakes[i].position - stakes[j].position;
            const double dist = std::hypot(d.x(), d.y());
            if (dist > 1e-6)
                melhor = std::min(melhor, dist);
        }
        if (std::isfinite(melhor))
            distancias.push_back(melhor);
    }
    if (distancias.empty())
        return 5.0;
    std::sort(distancias.begin(), distancias.end());
    return distancias[distancias.size() / 2];
}

} // namespace Terraplenagem
