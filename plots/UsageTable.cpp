#include "plots/UsageTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace UsageTable {

namespace {

struct Aresta {
    double yBaixo = 0;
    double yAlto = 0;
    double xBaixo = 0;
    double xAlto = 0;
    double inclinacao = 0; // dx/dy, taken once
    int anel = 0;
    bool regiao = true;
    bool anelFechado = true; // its ring closes, every point a number: it crosses each height an even number of times
};

// One active edge in the current slab: its crossing x at the heights being evaluated.
struct Cruzamento {
    double x = 0;
    const Aresta* aresta = nullptr;
};

double xEm(const Aresta& a, double y)
{
    return a.xBaixo + (y - a.yBaixo) * a.inclinacao;
}

// The uncovered length at one height, the crossings given in x order. Each ring fills by the even-odd
// rule (its crossings paired in x order, an odd last one ignored); the length is that of the x where
// some region ring is filled and no cover ring is.
struct Varredura {
    std::vector<int> contagem; // crossings per ring
    std::vector<int> vistos;

    double comprimento(const std::vector<Cruzamento>& c)
    {
        for (const Cruzamento& k : c)
            contagem[k.aresta->anel] = vistos[k.aresta->anel] = 0;
        for (const Cruzamento& k : c)
            ++contagem[k.aresta->anel];
        int regioesDentro = 0, coberturasDentro = 0;
        double total = 0;
        for (size_t i = 0; i < c.size(); ++i) {
            if (i > 0 && regioesDentro > 0 && coberturasDentro == 0)
                total += c[i].x - c[i - 1].x;
            const Aresta& a = *c[i].aresta;
            const int n = contagem[a.anel];
            const int v = vistos[a.anel]++;
            if (n % 2 == 1 && v == n - 1)
                continue;
            (a.regiao ? regioesDentro : coberturasDentro) += (v % 2 == 0) ? 1 : -1;
        }
        return total;
    }
};

bool porX(const Cruzamento& p, const Cruzamento& q)
{
    return p.x < q.x;
}

// Insertion sort, cheap on a nearly ordered list; `aoTrocar` sees each pair it exchanges (left, right),
// which are exactly the pairs the given order had inverted.
template<typename T, typename Menor, typename AoTrocar>
void ordenarQuaseOrdenado(std::vector<T>& k, Menor menor, AoTrocar aoTrocar)
{
    for (size_t i = 1; i < k.size(); ++i)
        for (size_t j = i; j > 0 && menor(k[j], k[j - 1]); --j) {
            aoTrocar(k[j - 1], k[j]);
            std::swap(k[j - 1], k[j]);
        }
}

// Where two edges of a slab meet: the height, and the two edges by their place in the slab's order at its
// foot (left one first).
struct Encontro {
    double y = 0;
    size_t esquerda = 0;
    size_t direita = 0;
};

// The edges of one slab in x order, with the uncovered length as a line in y kept up to date while
// neighbouring edges swap places: a swap changes only the three gaps around the pair.
class Faixa {
public:
    Faixa(std::vector<int>& contagem, std::vector<int>& vistos) : contagem_(contagem), vistos_(vistos) {}

    // Takes the edges in their x order at height `base` (where the line is evaluated from); `topo` is the
    // top of the slab.
    void comecar(const std::vector<Cruzamento>& c, double base, double topo)
    {
        base_ = base;
        const size_t n = c.size();
        e_.resize(n);
        for (size_t k = 0; k < n; ++k)
            e_[k] = elemento(c[k].aresta, c[k].x);
        refazerEstados();
        medirTopo(topo);
        valida_ = true;
    }

    // Carries the order of the slab below into the next one, whose foot is at `base` above the vertex
    // height `l` and whose top is `topo`: each edge that ends at l gives its place to the edge of its ring
    // that goes on from the same vertex (`entram`, the edges that start at l); two neighbouring edges of a
    // closed ring that end at one vertex leave, two that start at one vertex come in side by side. False
    // unless that accounts for every edge ending and starting there, every edge reaches `m` and the order
    // holds at `base`: the numbers held are then spoilt and the slab is started again (comecar).
    bool continuar(const std::vector<const Aresta*>& entram, double l, double m, double base, double topo)
    {
        if (!valida_)
            return false;
        // In one pass: the plan (which edge goes on from which, which leave; seguem_ and saem_ come out in
        // place order), the crossings at the foot and the top with it applied, the order checked, and the
        // length line summed gap by gap as it stands when no pair comes in.
        usadas_.assign(entram.size(), 0);
        seguem_.clear();
        saem_.clear();
        a_ = b_ = 0;
        invertido_ = false;
        double anterior = -std::numeric_limits<double>::infinity();
        double inclinacaoAnterior = 0;
        double topoAnterior = -std::numeric_limits<double>::infinity();
        bool vaoDescoberto = false;
        for (size_t k = 0; k < e_.size(); ++k) {
            Elemento& x = e_[k];
            double xb, xt, yAlto, inclinacao;
            if (x.yAlto > l) {
                xb = xDe(x, base);
                xt = xDe(x, topo);
                yAlto = x.yAlto;
                inclinacao = x.inclinacao;
            } else {
                const Aresta* a = x.aresta;
                size_t j = 0;
                while (j < entram.size()
                       && (usadas_[j] || entram[j]->anel != a->anel || entram[j]->yBaixo != a->yAlto
                           || entram[j]->xBaixo != a->xAlto))
                    ++j;
                if (j >= entram.size()) {
                    saem_.push_back(k);
                    continue;
                }
                usadas_[j] = 1;
                seguem_.push_back({k, entram[j]});
                const Aresta& f = *entram[j];
                xb = xEm(f, base);
                xt = xEm(f, topo);
                yAlto = f.yAlto;
                inclinacao = f.inclinacao;
            }
            if (yAlto < m || xb < anterior)
                return false;
            if (vaoDescoberto) {
                a_ += xb - anterior;
                b_ += inclinacao - inclinacaoAnterior;
            }
            invertido_ = invertido_ || xt < topoAnterior;
            x.xBase = xb;
            x.xTopo = xt;
            vaoDescoberto = descoberto(estados_[k]);
            anterior = xb;
            inclinacaoAnterior = inclinacao;
            topoAnterior = xt;
        }
        for (size_t i = 0; i < saem_.size(); i += 2) {
            if (i + 1 >= saem_.size())
                return false;
            const Aresta& a = *e_[saem_[i]].aresta;
            const Aresta& b = *e_[saem_[i + 1]].aresta;
            if (saem_[i + 1] != saem_[i] + 1 || a.anel != b.anel || !a.anelFechado || a.xAlto != b.xAlto
                || a.yAlto != b.yAlto)
                return false;
        }
        novas_.clear();
        for (size_t j = 0; j < entram.size(); ++j) {
            if (usadas_[j])
                continue;
            size_t par = j + 1;
            while (par < entram.size()
                   && (usadas_[par] || entram[par]->anel != entram[j]->anel || entram[par]->xBaixo != entram[j]->xBaixo
                       || entram[par]->yBaixo != entram[j]->yBaixo))
                ++par;
            if (par >= entram.size() || !entram[j]->anelFechado || !novas_.empty())
                return false;
            usadas_[j] = usadas_[par] = 1;
            novas_.push_back({entram[j], entram[par]});
        }
        // A pair that comes in takes its place side by side: no edge held lies between the two. It goes
        // before the first edge held (those leaving skipped) that lies right of its left edge; `doAnel`
        // counts the edges of its ring held before that place.
        const Aresta* esquerda = nullptr;
        const Aresta* direita = nullptr;
        double xe = 0, xd = 0;
        size_t lugar = e_.size();
        int doAnel = 0;
        if (!novas_.empty()) {
            esquerda = novas_[0].first;
            direita = novas_[0].second;
            xe = xEm(*esquerda, base);
            xd = xEm(*direita, base);
            if (xd < xe || (xd == xe && direita->inclinacao < esquerda->inclinacao)) {
                std::swap(esquerda, direita);
                std::swap(xe, xd);
            }
            if (esquerda->yAlto < m || direita->yAlto < m)
                return false;
            size_t s = 0;
            for (size_t k = 0; k < e_.size(); ++k) {
                if (s < saem_.size() && saem_[s] == k) {
                    ++s;
                    continue;
                }
                if (e_[k].xBase > xe) {
                    if (e_[k].xBase < xd)
                        return false;
                    lugar = k;
                    break;
                }
                doAnel += e_[k].aresta->anel == esquerda->anel;
            }
        }

        // Applied: edges that go on, pairs that leave, the pair that comes in.
        for (const auto& [k, f] : seguem_) {
            const Elemento antes = e_[k];
            e_[k] = elemento(f, antes.xBase);
            e_[k].dRegiao = antes.dRegiao;
            e_[k].dCobertura = antes.dCobertura;
            e_[k].xTopo = antes.xTopo;
        }
        for (size_t i = saem_.size(); i > 0; i -= 2) {
            const size_t k = saem_[i - 2];
            e_.erase(e_.begin() + std::ptrdiff_t(k), e_.begin() + std::ptrdiff_t(k + 2));
            estados_.erase(estados_.begin() + std::ptrdiff_t(k), estados_.begin() + std::ptrdiff_t(k + 2));
            if (k < lugar)
                lugar -= 2;
        }
        base_ = base;
        if (!esquerda)
            return true;
        const size_t p = std::min(lugar, e_.size());
        // A closed ring: the pair's counts are the next two of its ring, and cancel out to its right.
        const int d = doAnel % 2 == 0 ? 1 : -1;
        const Estado antes = p == 0 ? Estado {} : estados_[p - 1];
        const Estado dd = esquerda->regiao ? Estado {d, 0} : Estado {0, d};
        Elemento ea = elemento(esquerda, xe);
        Elemento eb = elemento(direita, xd);
        ea.dRegiao = dd.regioes;
        ea.dCobertura = dd.coberturas;
        eb.dRegiao = -dd.regioes;
        eb.dCobertura = -dd.coberturas;
        ea.xTopo = xEm(*esquerda, topo);
        eb.xTopo = xEm(*direita, topo);
        // The pair against its neighbours at the top. The flag may stay set for the two the pair now
        // parts: that costs only a sort that finds nothing to swap.
        invertido_ = invertido_ || eb.xTopo < ea.xTopo || (p > 0 && ea.xTopo < e_[p - 1].xTopo)
                     || (p < e_.size() && e_[p].xTopo < eb.xTopo);
        e_.insert(e_.begin() + std::ptrdiff_t(p), {ea, eb});
        estados_.insert(estados_.begin() + std::ptrdiff_t(p), {antes + dd, antes});
        a_ = b_ = 0;
        for (size_t g = 0; g + 1 < e_.size(); ++g)
            somarVao(g, +1);
        return true;
    }

    // The edges held and those of `entram` that reach above `l`, in the order held, then the new ones.
    void ativas(double l, const std::vector<const Aresta*>& entram, std::vector<Cruzamento>& c) const
    {
        c.clear();
        for (const Elemento& x : e_)
            if (x.aresta->yAlto > l)
                c.push_back({x.xBase, x.aresta});
        for (const Aresta* f : entram)
            if (f->yAlto > l)
                c.push_back({0, f});
    }

    // Holds `c` as the set of edges only: the next slab starts again from it.
    void guardarSemOrdem(const std::vector<Cruzamento>& c)
    {
        comecar(c, base_, base_);
        valida_ = false;
    }

    size_t tamanho() const { return e_.size(); }
    double xNaBase(size_t k) const { return e_[k].xBase; }
    double xNoTopo(size_t k) const { return e_[k].xTopo; }
    // Some two edges change places below the top (the order there is not that at the foot).
    bool invertidoNoTopo() const { return invertido_; }

    // Numbers the places as they stand at the foot, for trocar and reordenar.
    void prepararTrocas()
    {
        onde_.resize(e_.size());
        for (size_t k = 0; k < e_.size(); ++k) {
            e_[k].origem = k;
            onde_[k] = k;
        }
    }

    // The uncovered length at `y`.
    double comprimento(double y) const { return a_ + b_ * (y - base_); }

    // Brings the two edges that meet next side by side in their new order; false when they are not
    // neighbours in the order held (edges meeting in one point, rounding): see reordenar.
    bool trocar(const Encontro& t)
    {
        const size_t p = onde_[t.esquerda];
        if (p + 1 >= e_.size() || onde_[t.direita] != p + 1)
            return false;
        for (size_t g = p == 0 ? 0 : p - 1; g <= p + 1; ++g)
            somarVao(g, -1);
        const bool mesmoAnel = e_[p].aresta->anel == e_[p + 1].aresta->anel;
        std::swap(e_[p], e_[p + 1]);
        // An edge's share of its ring's count stays with the place when the ring is the same.
        if (mesmoAnel) {
            std::swap(e_[p].dRegiao, e_[p + 1].dRegiao);
            std::swap(e_[p].dCobertura, e_[p + 1].dCobertura);
        }
        onde_[e_[p].origem] = p;
        onde_[e_[p + 1].origem] = p + 1;
        estados_[p] = (p == 0 ? Estado {} : estados_[p - 1]) + Estado { e_[p].dRegiao, e_[p].dCobertura };
        for (size_t g = p == 0 ? 0 : p - 1; g <= p + 1; ++g)
            somarVao(g, +1);
        return true;
    }

    // Puts the edges in their x order at `y` and counts everything again.
    void reordenar(double y)
    {
        for (Elemento& x : e_)
            x.xOrdem = x.xBase + x.inclinacao * (y - base_);
        ordenarQuaseOrdenado(e_, [](const Elemento& p, const Elemento& q) { return p.xOrdem < q.xOrdem; },
                             [](const Elemento&, const Elemento&) {});
        for (size_t k = 0; k < e_.size(); ++k)
            onde_[e_[k].origem] = k;
        refazerEstados();
    }

private:
    struct Estado {
        int regioes = 0;
        int coberturas = 0;
        Estado operator+(const Estado& o) const { return {regioes + o.regioes, coberturas + o.coberturas}; }
    };
    struct Elemento {
        const Aresta* aresta = nullptr;
        double xBase = 0;
        double inclinacao = 0; // dx/dy
        size_t origem = 0;     // place in the order at the foot
        int dRegiao = 0;       // what crossing it changes in the filled counts
        int dCobertura = 0;
        double xOrdem = 0;
        double xTopo = 0; // crossing at the top of the slab
        // The edge's own numbers, held here so the scans over a slab read one array.
        double xBaixo = 0;
        double yBaixo = 0;
        double yAlto = 0;
    };

    static Elemento elemento(const Aresta* a, double xBase)
    {
        Elemento e;
        e.aresta = a;
        e.xBase = xBase;
        e.inclinacao = a->inclinacao;
        e.xBaixo = a->xBaixo;
        e.yBaixo = a->yBaixo;
        e.yAlto = a->yAlto;
        return e;
    }

    // As UsageTable::xEm, from the numbers held.
    static double xDe(const Elemento& e, double y) { return e.xBaixo + (y - e.yBaixo) * e.inclinacao; }

    // The even-odd count of each ring by place (an odd last crossing of a ring ignored), the filled
    // counts after each place, and the length line.
    void refazerEstados()
    {
        for (const Elemento& x : e_)
            contagem_[x.aresta->anel] = vistos_[x.aresta->anel] = 0;
        for (const Elemento& x : e_)
            ++contagem_[x.aresta->anel];
        estados_.resize(e_.size());
        Estado dentro;
        for (size_t k = 0; k < e_.size(); ++k) {
            Elemento& x = e_[k];
            const int n = contagem_[x.aresta->anel];
            const int v = vistos_[x.aresta->anel]++;
            const int d = (n % 2 == 1 && v == n - 1) ? 0 : (v % 2 == 0) ? 1 : -1;
            x.dRegiao = x.aresta->regiao ? d : 0;
            x.dCobertura = x.aresta->regiao ? 0 : d;
            dentro = dentro + Estado {x.dRegiao, x.dCobertura};
            estados_[k] = dentro;
        }
        a_ = b_ = 0;
        for (size_t g = 0; g + 1 < e_.size(); ++g)
            somarVao(g, +1);
    }

    static bool descoberto(const Estado& e) { return e.regioes > 0 && e.coberturas == 0; }

    // Adds (sinal 1) or takes out (-1) the gap after place g when it is uncovered.
    void somarVao(size_t g, int sinal)
    {
        if (g + 1 >= e_.size() || !descoberto(estados_[g]))
            return;
        a_ += sinal * (e_[g + 1].xBase - e_[g].xBase);
        b_ += sinal * (e_[g + 1].inclinacao - e_[g].inclinacao);
    }

    void medirTopo(double topo)
    {
        invertido_ = false;
        for (size_t k = 0; k < e_.size(); ++k) {
            e_[k].xTopo = xDe(e_[k], topo);
            invertido_ = invertido_ || (k > 0 && e_[k].xTopo < e_[k - 1].xTopo);
        }
    }

    std::vector<int>& contagem_;
    std::vector<int>& vistos_;
    std::vector<Elemento> e_;
    std::vector<size_t> onde_;
    std::vector<Estado> estados_;
    // The plan of continuar.
    std::vector<char> usadas_;
    std::vector<std::pair<size_t, const Aresta*>> seguem_;
    std::vector<size_t> saem_;
    std::vector<std::pair<const Aresta*, const Aresta*>> novas_;
    bool invertido_ = false;
    bool valida_ = false; // e_ holds the order the slab below ended with
    double base_ = 0;
    double a_ = 0; // length at base_
    double b_ = 0; // its change per unit of y
};

} // namespace

double uncoveredArea(const std::vector<std::vector<QPointF>>& regioes,
                     const std::vector<std::vector<QPointF>>& coberturas)
{
    std::vector<Aresta> arestas;
    std::vector<double> alturas;
    // Coordinates relative to the first region point: at UTM northings the inward nudge of the slab
    // ends would be lost to rounding and the scan would drop the sides that end at a slab's top.
    QPointF origem;
    for (const auto& r : regioes)
        if (!r.empty() && std::isfinite(r.front().x()) && std::isfinite(r.front().y())) {
            origem = r.front();
            break;
        }
    int aneis = 0;
    auto juntarAnel = [&](const std::vector<QPointF>& anel, bool regiao) {
        const int numero = aneis++;
        const bool fechado = anel.size() >= 2 && anel.front() == anel.back()
                             && std::all_of(anel.begin(), anel.end(), [](const QPointF& p) {
                                    return std::isfinite(p.x()) && std::isfinite(p.y());
                                });
        for (size_t i = 1; i < anel.size(); ++i) {
            const QPointF p = anel[i - 1] - origem;
            const QPointF q = anel[i] - origem;
            // A side with a coordinate that is not a number is left out: it could only corrupt the sort.
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(q.x()) || !std::isfinite(q.y()))
                continue;
            alturas.push_back(p.y());
            if (p.y() == q.y())
                continue;
            Aresta a;
            a.anel = numero;
            a.regiao = regiao;
            a.anelFechado = fechado;
            if (p.y() < q.y()) {
                a.yBaixo = p.y(); a.xBaixo = p.x(); a.yAlto = q.y(); a.xAlto = q.x();
            } else {
                a.yBaixo = q.y(); a.xBaixo = q.x(); a.yAlto = p.y(); a.xAlto = p.x();
            }
            a.inclinacao = (a.xAlto - a.xBaixo) / (a.yAlto - a.yBaixo);
            arestas.push_back(a);
        }
    };
    for (const auto& r : regioes)
        juntarAnel(r, true);
    for (const auto& c : coberturas)
        juntarAnel(c, false);
    if (arestas.empty())
        return 0;

    double yMin = 1e300, yMax = -1e300;
    for (const Aresta& a : arestas) {
        if (!a.regiao)
            continue;
        yMin = std::min(yMin, a.yBaixo);
        yMax = std::max(yMax, a.yAlto);
    }
    std::sort(alturas.begin(), alturas.end());
    alturas.erase(std::unique(alturas.begin(), alturas.end()), alturas.end());
    std::stable_sort(arestas.begin(), arestas.end(),
                     [](const Aresta& a, const Aresta& b) { return a.yBaixo < b.yBaixo; });

    Varredura v;
    v.contagem.assign(aneis, 0);
    v.vistos.assign(aneis, 0);
    // The edges that cross the current slab, kept in x order from one height to the next: the order
    // changes little between heights, so an insertion sort restores it in about one pass.
    std::vector<Cruzamento> c;
    std::vector<Cruzamento> parcial;
    std::vector<const Aresta*> entram;
    using NoTopo = std::pair<double, size_t>; // crossing at the top, place at the foot
    std::vector<NoTopo> noTopo;
    std::vector<Encontro> encontros;
    Faixa faixa(v.contagem, v.vistos);
    size_t proxima = 0;
    double total = 0;
    auto reordenar = [](std::vector<Cruzamento>& k, double y) {
        for (Cruzamento& x : k)
            x.x = xEm(*x.aresta, y);
        ordenarQuaseOrdenado(k, porX, [](const Cruzamento&, const Cruzamento&) {});
    };
    for (size_t h = 0; h + 1 < alturas.size(); ++h) {
        const double l = std::max(alturas[h], yMin);
        const double m = std::min(alturas[h + 1], yMax);
        if (l >= m)
            continue;
        entram.clear();
        while (proxima < arestas.size() && arestas[proxima].yBaixo <= l)
            entram.push_back(&arestas[proxima++]);

        // Ends nudged inward so no evaluation falls on a vertex height.
        const double w = (m - l) / 8.0;
        const double t = (m - l) * 1e-9;
        const double base = std::max(l + t, std::nextafter(l, m));
        const double topo = std::min(m - t, std::nextafter(m, l));
        if (!faixa.continuar(entram, l, m, base, topo)) {
            faixa.ativas(l, entram, c);
            // Every active edge spans the slab (not so for a ring left open).
            const bool inteiras
                = std::all_of(c.begin(), c.end(), [m](const Cruzamento& k) { return k.aresta->yAlto >= m; });
            if (!inteiras) {
                // Trapezoid rule over 8 sub-intervals, each height with the edges that reach it.
                double anterior = 0;
                for (int k = 0; k <= 8; ++k) {
                    const double y = k == 0 ? base : (k == 8) ? topo : l + k * w;
                    parcial.clear();
                    for (const Cruzamento& a : c)
                        if (a.aresta->yBaixo <= y && y < a.aresta->yAlto)
                            parcial.push_back({xEm(*a.aresta, y), a.aresta});
                    std::sort(parcial.begin(), parcial.end(), porX);
                    const double atual = v.comprimento(parcial);
                    if (k > 0)
                        total += (anterior + atual) / 2.0 * w;
                    anterior = atual;
                }
                faixa.guardarSemOrdem(c);
                continue;
            }
            reordenar(c, base);
            faixa.comecar(c, base, topo);
        }

        // While no two edges swap places the length is linear in y. The pairs that swap within the slab
        // are those an insertion sort by the top crossings exchanges; at each meeting the pair swaps in
        // the order and the length line follows.
        encontros.clear();
        if (faixa.invertidoNoTopo()) {
            const size_t n = faixa.tamanho();
            noTopo.resize(n);
            for (size_t i = 0; i < n; ++i)
                noTopo[i] = {faixa.xNoTopo(i), i};
            ordenarQuaseOrdenado(
                noTopo, [](const NoTopo& p, const NoTopo& q) { return p.first < q.first; },
                [&](const NoTopo& pi, const NoTopo& pj) {
                    const size_t i = pi.second, j = pj.second;
                    const double fi = faixa.xNaBase(j) - faixa.xNaBase(i), ff = pj.first - pi.first;
                    if (!(fi >= 0 && ff < 0))
                        return;
                    const double s = fi / (fi - ff); // fraction of base..topo where they meet
                    const double y = base + s * (topo - base);
                    if (y > base && y < topo)
                        encontros.push_back({y, i, j});
                });
            std::sort(encontros.begin(), encontros.end(),
                      [](const Encontro& p, const Encontro& q) { return p.y < q.y; });
            if (!encontros.empty())
                faixa.prepararTrocas();
        }
        double y0 = l, anterior = faixa.comprimento(base);
        for (size_t k = 0; k < encontros.size();) {
            const double y = encontros[k].y;
            size_t fim = k;
            while (fim < encontros.size() && encontros[fim].y == y)
                ++fim;
            const double atual = faixa.comprimento(y);
            total += (anterior + atual) / 2.0 * (y - y0);
            bool trocados = true;
            for (size_t e = k; e < fim; ++e)
                trocados = faixa.trocar(encontros[e]) && trocados;
            // Pairs that were not neighbours: the order of the edges a little above this height.
            if (!trocados)
                faixa.reordenar((y + (fim < encontros.size() ? encontros[fim].y : topo)) / 2);
            anterior = faixa.comprimento(y);
            y0 = y;
            k = fim;
        }
        total += (anterior + faixa.comprimento(topo)) / 2.0 * (m - y0);
    }
    return total;
}

} // namespace UsageTable
