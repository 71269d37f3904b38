/*
 * Answers geometric questions on plain vectors of points: what lies near a box, whether a ring
 * crosses itself, how far a point is from a line, what the convex hull is, whether two rings
 * match, and which cell centres of a row fall inside outlines. The bucket grid is built over a
 * box, then filled, then queried, and items reaching past its border are filed in the border
 * cells. The row scanner sorts its edges into horizontal bands once, in its constructor, and later
 * reads a single band per row. The remaining functions keep no state between calls.
 */
#include "spatial/Espacial.h"

#include <algorithm>
#include <limits>
#include <set>

namespace Espacial {

namespace {

// Drops at most one vertex, and leaves a lone point in place although its front and back are the
// same element.
std::vector<QPointF> semRepeticaoFinal(const std::vector<QPointF>& anel, double tol)
{
    std::vector<QPointF> r = anel;
    if (r.size() > 1 && std::abs(r.front().x() - r.back().x()) <= tol
        && std::abs(r.front().y() - r.back().y()) <= tol)
        r.pop_back();
    return r;
}

bool perto(const QPointF& a, const QPointF& b, double tol)
{
    return std::abs(a.x() - b.x()) <= tol && std::abs(a.y() - b.y()) <= tol;
}

} // namespace

// No points leave the inverted infinite bounds, which vazia() reports as empty.
Caixa caixaDe(const std::vector<QPointF>& pontos)
{
    Caixa c;
    for (const QPointF& p : pontos)
        c.incluir(p);
    return c;
}

GradeBaldes::GradeBaldes(const Caixa& caixa, long long alvo, long long maxCelulas)
{
    // An empty box has infinite bounds, so it stops here too; the grid keeps zero columns, and
    // filing and querying then return at once.
    if (!caixa.finita())
        return;
    m_x0 = caixa.minX;
    m_y0 = caixa.minY;
    const double w = std::max(caixa.largura(), 1e-9), h = std::max(caixa.altura(), 1e-9);
    alvo = std::max(1LL, std::min(alvo, maxCelulas));
    // Square cells whose area is the box's area divided by alvo: a box of 100 by 50 with alvo 50
    // gives a side of 10, hence 10 columns and 5 rows. The minimum of 1e-9 above keeps a flat box
    // from having zero area.
    m_passo = std::sqrt(w * h / static_cast<double>(alvo));
    if (!(m_passo > 0) || !std::isfinite(m_passo))
        m_passo = std::max(w, h);
    // Thin boxes: keep each side's count within the cap.
    auto contar = [&](double lado) { return std::max(1.0, std::ceil(lado / m_passo)); };
    // The short side still counts as one cell, so a thin box can need far more cells than alvo.
    // With w = 1000, h = 1e-9 and both limits 100, the side starts at 0.0001 (10 million columns)
    // and doubles 17 times to about 13.1, giving 77 columns and one row.
    while (contar(w) * contar(h) > static_cast<double>(maxCelulas))
        m_passo *= 2;
    m_colunas = static_cast<int>(contar(w));
    m_linhas = static_cast<int>(contar(h));
    m_baldes.assign(static_cast<size_t>(m_colunas) * m_linhas, {});
}

// The cell range is clamped, so an item outside the grid lands in the nearest border cells, where
// a box query clamped the same way still meets it.
void GradeBaldes::adicionar(int id, const Caixa& c)
{
    if (m_colunas == 0 || c.vazia())
        return;
    const int c0 = coluna(c.minX), c1 = coluna(c.maxX);
    const int l0 = linha(c.minY), l1 = linha(c.maxY);
    for (int l = l0; l <= l1; ++l)
        for (int k = c0; k <= c1; ++k)
            m_baldes[static_cast<size_t>(l) * m_colunas + k].push_back(id);
}

namespace {

// Cross product of b - a and c - a: positive when c lies to the left of a–b with y upwards, zero
// when on its line. For (0,0), (1,0), (0,1) it is 1.
double orientacao(const QPointF& a, const QPointF& b, const QPointF& c)
{
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

// p lies in the box of a–b (p on the line of a–b: p lies on the segment).
bool naCaixaDoSegmento(const QPointF& a, const QPointF& b, const QPointF& p)
{
    return std::min(a.x(), b.x()) <= p.x() && p.x() <= std::max(a.x(), b.x()) && std::min(a.y(), b.y()) <= p.y()
           && p.y() <= std::max(a.y(), b.y());
}

// The closed segments a–b and c–d share a point.
bool segmentosTocam(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
{
    const double o1 = orientacao(a, b, c), o2 = orientacao(a, b, d);
    const double o3 = orientacao(c, d, a), o4 = orientacao(c, d, b);
    // Strictly opposite signs on both sides mean the segments cross in their interiors. Ends that
    // merely touch, and collinear overlaps, give a zero and are settled by the box tests below.
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0)))
        return true;
    return (o1 == 0 && naCaixaDoSegmento(a, b, c)) || (o2 == 0 && naCaixaDoSegmento(a, b, d))
           || (o3 == 0 && naCaixaDoSegmento(c, d, a)) || (o4 == 0 && naCaixaDoSegmento(c, d, b));
}

bool antes(const QPointF& p, const QPointF& q)
{
    return p.x() < q.x() || (p.x() == q.x() && p.y() < q.y());
}

} // namespace

bool anelSeCruza(const std::vector<QPointF>& anel)
{
    std::vector<QPointF> v;
    v.reserve(anel.size());
    // Repeated points would make edges without direction and would separate true neighbours in the
    // edge numbering. QPointF's comparison allows a tiny difference, so nearly equal neighbours
    // merge as well.
    for (const QPointF& p : anel)
        if (v.empty() || p != v.back())
            v.push_back(p);
    while (v.size() > 1 && v.front() == v.back())
        v.pop_back();
    const int n = static_cast<int>(v.size());
    if (n < 3)
        return false;
    // Neighbours meet at their shared vertex; they overlap only when the ring turns straight back there.
    for (int i = 0; i < n; ++i) {
        const QPointF& a = v[(i + n - 1) % n];
        const QPointF& b = v[i];
        const QPointF& c = v[(i + 1) % n];
        const QPointF u = b - a, w = c - b;
        // A zero cross product means parallel, a negative dot product means reversed. For (0,0),
        // (2,0), (1,0) they are 0 and -2, a fold; going on to (3,0) instead gives a dot product of
        // 2 and passes.
        if (u.x() * w.y() - u.y() * w.x() == 0 && u.x() * w.x() + u.y() * w.y() < 0)
            return true;
    }

    // Shamos–Hoey: edges ordered along a vertical line swept west to east; only edges that become
    // neighbours in that order are tested. Each edge runs from its west (then south) end.
    struct Aresta {
        QPointF a, b;
    };
    // Edge i joins vertex i to the next one. Swapping its ends leaves its number alone, so cruzam
    // can still tell neighbours by number.
    std::vector<Aresta> arestas(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const QPointF& p = v[i];
        const QPointF& q = v[(i + 1) % n];
        arestas[i] = antes(p, q) ? Aresta{p, q} : Aresta{q, p};
    }
    struct Evento {
        QPointF p;
        int sai;   // 0: the edge enters the sweep, 1: it leaves
        int aresta;
    };
    std::vector<Evento> eventos;
    eventos.reserve(static_cast<size_t>(2 * n));
    for (int i = 0; i < n; ++i) {
        eventos.push_back({arestas[i].a, 0, i});
        eventos.push_back({arestas[i].b, 1, i});
    }
    // At one point, edges enter before others leave, so two edges that meet only there are in the
    // sweep together and can be compared.
    std::sort(eventos.begin(), eventos.end(), [](const Evento& e, const Evento& f) {
        if (e.p != f.p)
            return antes(e.p, f.p);
        return e.sai < f.sai;
    });
    // The set's comparator reads this variable, so it must be updated before each insertion. The
    // order of edges already in the set stays valid while none of them cross, which is why the
    // search ends at the first contact.
    QPointF linha;   // the current event
    // Height of an edge at the sweep line, held to its end values outside its x range. The edge
    // (0,0)–(4,2) at x = 1 gives 0.5; a vertical edge takes the event's own height, limited to its
    // span.
    auto yEm = [&](const Aresta& e) {
        if (e.a.x() == e.b.x())
            return std::clamp(linha.y(), e.a.y(), e.b.y());
        if (linha.x() <= e.a.x())
            return e.a.y();
        if (linha.x() >= e.b.x())
            return e.b.y();
        return e.a.y() + (e.b.y() - e.a.y()) * (linha.x() - e.a.x()) / (e.b.x() - e.a.x());
    };
    // Breaks ties between edges at equal height: just east of a shared point the smaller slope
    // lies lower, and a vertical edge sorts above the rest.
    auto inclinacao = [](const Aresta& e) {
        return e.a.x() == e.b.x() ? std::numeric_limits<double>::infinity()
                                  : (e.b.y() - e.a.y()) / (e.b.x() - e.a.x());
    };
    auto abaixo = [&](int i, int j) {
        if (i == j)
            return false;
        const double yi = yEm(arestas[i]), yj = yEm(arestas[j]);
        if (yi != yj)
            return yi < yj;
        const double si = inclinacao(arestas[i]), sj = inclinacao(arestas[j]);
        if (si != sj)
            return si < sj;
        // Without this last tie-break the set would take two overlapping edges for one and refuse
        // the second, leaving its saved position on the other edge.
        return i < j;
    };
    std::set<int, decltype(abaixo)> varrida(abaixo);
    // Set iterators survive other insertions and removals, so an edge can leave without being
    // searched for again at a later sweep position.
    std::vector<std::set<int, decltype(abaixo)>::iterator> posicao(static_cast<size_t>(n), varrida.end());
    auto cruzam = [&](int i, int j) {
        const int d = std::abs(i - j);
        // Neighbours always share a vertex, which would count as a touch. The difference n - 1
        // pairs the last edge with the first.
        if (d == 1 || d == n - 1)
            return false;
        return segmentosTocam(arestas[i].a, arestas[i].b, arestas[j].a, arestas[j].b);
    };
    for (const Evento& e : eventos) {
        linha = e.p;
        if (e.sai == 0) {
            const auto it = varrida.insert(e.aresta).first;
            posicao[e.aresta] = it;
            // In the ring (0,0), (2,2), (2,0), (0,2), edge 2 enters at (0,2) directly above edge
            // 0, and their crossing at (1,1) is found here.
            if (it != varrida.begin() && cruzam(*std::prev(it), e.aresta))
                return true;
            if (std::next(it) != varrida.end() && cruzam(*std::next(it), e.aresta))
                return true;
        } else {
            const auto it = posicao[e.aresta];
            // The edges below and above the leaving one become neighbours, so they are tested now,
            // before the erase invalidates the iterator.
            if (it != varrida.begin() && std::next(it) != varrida.end() && cruzam(*std::prev(it), *std::next(it)))
                return true;
            varrida.erase(it);
        }
    }
    return false;
}

void GradeBaldes::adicionarTodas(const std::vector<Caixa>& caixas)
{
    if (m_colunas == 0)
        return;
    // Counts the ids each cell will receive, using the same cell range as adicionar, so that the
    // lists need not grow while being filled.
    std::vector<int> conta(m_baldes.size(), 0);
    for (const Caixa& c : caixas) {
        if (c.vazia())
            continue;
        const int c0 = coluna(c.minX), c1 = coluna(c.maxX);
        for (int l = linha(c.minY), l1 = linha(c.maxY); l <= l1; ++l)
            for (int k = c0; k <= c1; ++k)
                ++conta[static_cast<size_t>(l) * m_colunas + k];
    }
    for (size_t b = 0; b < m_baldes.size(); ++b)
        m_baldes[b].reserve(m_baldes[b].size() + static_cast<size_t>(conta[b]));
    for (size_t i = 0; i < caixas.size(); ++i)
        adicionar(static_cast<int>(i), caixas[i]);
}

double distanciaPontoSegmento(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double l2 = dx * dx + dy * dy;
    // Position of the projection along a–b, then clamped to the ends. For p = (5,4), a = (0,0), b
    // = (2,0), t is 2.5 and becomes 1, so the distance is measured to b: 5.
    double t = l2 > 0 ? ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

double distanciaPontoPolilinha(const QPointF& p, const std::vector<QPointF>& linha)
{
    if (linha.empty())
        return std::numeric_limits<double>::infinity();
    if (linha.size() == 1)
        return std::hypot(p.x() - linha[0].x(), p.y() - linha[0].y());
    // The line is not closed: the stretch from last to first point counts only if the first is
    // repeated.
    double d = std::numeric_limits<double>::infinity();
    for (size_t i = 1; i < linha.size(); ++i)
        d = std::min(d, distanciaPontoSegmento(p, linha[i - 1], linha[i]));
    return d;
}

std::vector<QPointF> fechoConvexo(std::vector<QPointF> p)
{
    std::sort(p.begin(), p.end(), [](const QPointF& a, const QPointF& b) {
        return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y();
    });
    p.erase(std::unique(p.begin(), p.end(), [](const QPointF& a, const QPointF& b) {
        return a.x() == b.x() && a.y() == b.y();
    }), p.end());
    if (p.size() < 3)
        return p;
    auto giro = [](const QPointF& o, const QPointF& a, const QPointF& b) {
        return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
    };
    // Andrew's monotone chain: the lower hull left to right, then the upper hull back.
    std::vector<QPointF> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        // Popping on zero as well as on right turns is what removes collinear points.
        while (k >= 2 && giro(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // Starts at the second-last point, and t keeps the finished lower hull from being popped. The
    // walk ends on the first point again, so the resize drops that repeat. The points (0,0),
    // (1,1), (2,2) leave just the two ends.
    for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && giro(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    h.resize(k - 1);
    return h;
}

bool aneisIguais(const std::vector<QPointF>& a0, const std::vector<QPointF>& b0, double tol)
{
    const std::vector<QPointF> a = semRepeticaoFinal(a0, tol), b = semRepeticaoFinal(b0, tol);
    const size_t n = a.size();
    if (n != b.size())
        return false;
    if (n == 0)
        return true;
    // Close or repeated vertices can match a[0] at several starts, so a failed start moves on to
    // the next one.
    for (size_t s = 0; s < n; ++s) {
        if (!perto(a[0], b[s], tol))
            continue;
        bool frente = true, tras = true;
        for (size_t i = 0; i < n && (frente || tras); ++i) {
            frente = frente && perto(a[i], b[(s + i) % n], tol);
            // Adding n before subtracting keeps the unsigned index from wrapping: with n = 4 and s
            // = 1 it visits 1, 0, 3, 2.
            tras = tras && perto(a[i], b[(s + n - i) % n], tol);
        }
        if (frente || tras)
            return true;
    }
    return false;
}

namespace {

// Smallest k in [0, n] whose centre x0 + (k + 0.5) * passo is >= x.
int primeiroCentroAPartir(double x, double x0, double passo, int n)
{
    if (x == -std::numeric_limits<double>::infinity())
        return 0;
    if (x == std::numeric_limits<double>::infinity())
        return n;
    // For x = 2.3, x0 = 0 and passo = 1 this gives 2, whose centre is 2.5. Rounding can put the
    // guess one off, so the loops below correct it against the centre formula itself.
    const double guess = std::ceil((x - x0) / passo - 0.5);
    int k = static_cast<int>(std::clamp(guess, 0.0, static_cast<double>(n)));
    while (k > 0 && x0 + (k - 1 + 0.5) * passo >= x)
        --k;
    while (k < n && x0 + (k + 0.5) * passo < x)
        ++k;
    return k;
}

} // namespace

Varredura::Varredura(const std::vector<std::vector<QPointF>>& contornos)
{
    double yMin = std::numeric_limits<double>::infinity();
    double yMax = -std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < contornos.size(); ++c) {
        const std::vector<QPointF>& anel = contornos[c];
        if (anel.size() < 3)
            continue;   // such an outline never holds a point under the even-odd rule
        for (std::size_t i = 0; i < anel.size(); ++i) {
            const QPointF& a = anel[i];
            // The first vertex pairs with the last, which closes the ring; if the ring already
            // repeats its first point, that pair has equal heights and is skipped.
            const QPointF& b = anel[i == 0 ? anel.size() - 1 : i - 1];
            if (a.y() == b.y() || !std::isfinite(a.y()) || !std::isfinite(b.y()))
                continue;   // crosses no row, or only at a NaN abscissa
            arestas_.push_back({a.x(), a.y(), b.x(), b.y(), static_cast<int>(c)});
            yMin = std::min({yMin, a.y(), b.y()});
            yMax = std::max({yMax, a.y(), b.y()});
        }
    }
    if (arestas_.empty())
        return;

    // Buckets over y: about one per edge, fewer when long edges would make the lists too large.
    const double altura = std::max(yMax - yMin, 1e-12);
    double somaVaos = 0.0;
    for (const Aresta& e : arestas_)
        somaVaos += std::abs(e.yi - e.yj);
    const double e = static_cast<double>(arestas_.size());
    // Limits the band lists to roughly 32 entries per edge: 1000 edges that all span the full
    // height get 32 bands instead of 1000.
    const double porOcupacao = 32.0 * e * altura / std::max(somaVaos, 1e-300);
    const int baldes = static_cast<int>(std::clamp(std::min(e, porOcupacao), 1.0, 1048576.0));
    yMin_ = yMin;
    alturaBalde_ = altura / baldes;

    auto faixaDe = [&](const Aresta& a, int* b0, int* b1) {
        const double lo = std::min(a.yi, a.yj);
        const double hi = std::max(a.yi, a.yj);
        *b0 = celulaLimitada(lo, yMin_, alturaBalde_, baldes);
        *b1 = celulaLimitada(hi, yMin_, alturaBalde_, baldes);
    };
    // Counts are stored one place ahead so that the running sum yields each band's start: counts
    // 2, 0, 3 become 0, 2, 2, 5. Both passes must use faixaDe, or the filling would spill into
    // another band.
    std::vector<int> conta(baldes + 1, 0);
    for (const Aresta& a : arestas_) {
        int b0, b1;
        faixaDe(a, &b0, &b1);
        for (int b = b0; b <= b1; ++b)
            ++conta[b + 1];
    }
    for (int b = 0; b < baldes; ++b)
        conta[b + 1] += conta[b];
    inicio_ = conta;
    balde_.assign(inicio_.back(), 0);
    std::vector<int> livre(inicio_.begin(), inicio_.end() - 1);
    // Going through the edges in order keeps each outline's edges together within a band, which
    // linha needs to close one outline before the next.
    for (int i = 0; i < static_cast<int>(arestas_.size()); ++i) {
        int b0, b1;
        faixaDe(arestas_[i], &b0, &b1);
        for (int b = b0; b <= b1; ++b)
            balde_[livre[b]++] = i;
    }
}

void Varredura::linha(double y, double x0, double passo, int n, std::vector<char>& dentro) const
{
    dentro.assign(std::max(n, 0), 0);
    if (arestas_.empty() || n <= 0 || std::isnan(y))
        return;
    const int baldes = static_cast<int>(inicio_.size()) - 1;
    const double fb = std::floor((y - yMin_) / alturaBalde_);
    // A row at the very top can give exactly baldes and belongs to the last band; rows beyond
    // either end stay all 0.
    if (fb < 0.0 || fb > baldes)
        return;
    const int b = std::min(static_cast<int>(fb), baldes - 1);

    std::vector<double> cruz;
    int contorno = -1;
    auto fecharContorno = [&]() {
        std::sort(cruz.begin(), cruz.end());
        // A centre x is inside when an odd number of crossings lie beyond it: [c0, c1), [c2, c3), ...
        for (std::size_t t = 0; t + 1 < cruz.size(); t += 2) {
            // Crossings at 1.2 and 4.5 with x0 = 0 and passo = 1 give k0 = 1 and k1 = 4, so cells
            // 1 to 3 are set. Outlines only ever add cells: one drawn inside another does not cut
            // a hole.
            const int k0 = primeiroCentroAPartir(cruz[t], x0, passo, n);
            const int k1 = primeiroCentroAPartir(cruz[t + 1], x0, passo, n);
            std::fill(dentro.begin() + k0, dentro.begin() + std::max(k0, k1), 1);
        }
        cruz.clear();
    };
    cruz.clear();
    for (int t = inicio_[b]; t < inicio_[b + 1]; ++t) {
        const Aresta& a = arestas_[balde_[t]];
        // A vertex exactly on the row counts as not above it, so edges from 0 to 5 and 5 to 9
        // cross y = 5 once in total. This also rules out a zero divisor below.
        if ((a.yi > y) == (a.yj > y))
            continue;
        if (a.contorno != contorno) {
            fecharContorno();
            contorno = a.contorno;
        }
        const double x = (a.xj - a.xi) * (y - a.yi) / (a.yj - a.yi) + a.xi;
        // A NaN would break the ordering that the sort relies on.
        if (!std::isnan(x))
            cruz.push_back(x);
    }
    // The last outline has no successor in the loop to close it.
    fecharContorno();
}

} // namespace Espacial
