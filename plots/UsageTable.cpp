#include "plots/UsageTable.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace UsageTable {

namespace {

struct Aresta {
    double yBaixo = 0;
    double yAlto = 0;
    double xBaixo = 0;
    double xAlto = 0;
    int anel = 0;
    bool regiao = true;
};

// One active edge in the current slab: its crossing x at the heights being evaluated.
struct Cruzamento {
    double x = 0;
    const Aresta* aresta = nullptr;
};

double xEm(const Aresta& a, double y)
{
    return a.xBaixo + (y - a.yBaixo) / (a.yAlto - a.yBaixo) * (a.xAlto - a.xBaixo);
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
            if (p.y() < q.y()) {
                a.yBaixo = p.y(); a.xBaixo = p.x(); a.yAlto = q.y(); a.xAlto = q.x();
            } else {
                a.yBaixo = q.y(); a.xBaixo = q.x(); a.yAlto = p.y(); a.xAlto = p.x();
            }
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
    std::vector<double> xFim;
    std::vector<size_t> ordemNoTopo;
    std::vector<double> cortes;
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
        while (proxima < arestas.size() && arestas[proxima].yBaixo <= l)
            c.push_back({0, &arestas[proxima++]});
        c.erase(std::remove_if(c.begin(), c.end(), [l](const Cruzamento& k) { return k.aresta->yAlto <= l; }),
                c.end());

        // Ends nudged inward so no evaluation falls on a vertex height.
        const double w = (m - l) / 8.0;
        const double t = (m - l) * 1e-9;
        const double base = std::max(l + t, std::nextafter(l, m));
        const double topo = std::min(m - t, std::nextafter(m, l));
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
            continue;
        }
        reordenar(c, base);
        const double inicio = v.comprimento(c);

        // While no two edges swap places the length is linear in y: the mean of its ends. Where some
        // do, the slab is cut at the heights where they meet; the pairs that swap are those an
        // insertion sort by the top crossings exchanges.
        xFim.resize(c.size());
        ordemNoTopo.resize(c.size());
        for (size_t i = 0; i < c.size(); ++i) {
            xFim[i] = xEm(*c[i].aresta, topo);
            ordemNoTopo[i] = i;
        }
        cortes.clear();
        ordenarQuaseOrdenado(
            ordemNoTopo, [&](size_t p, size_t q) { return xFim[p] < xFim[q]; },
            [&](size_t i, size_t j) {
                const double fi = c[j].x - c[i].x, ff = xFim[j] - xFim[i];
                if (!(fi >= 0 && ff < 0))
                    return;
                const double s = fi / (fi - ff); // fraction of base..topo where they meet
                const double y = base + s * (topo - base);
                if (y > base && y < topo)
                    cortes.push_back(y);
            });
        std::sort(cortes.begin(), cortes.end());
        cortes.erase(std::unique(cortes.begin(), cortes.end()), cortes.end());
        cortes.push_back(topo);
        double y0 = l, anterior = inicio;
        for (double y : cortes) {
            reordenar(c, y);
            const double atual = v.comprimento(c);
            const double y1 = (y == topo) ? m : y;
            total += (anterior + atual) / 2.0 * (y1 - y0);
            anterior = atual;
            y0 = y1;
        }
    }
    return total;
}

} // namespace UsageTable
