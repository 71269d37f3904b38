#pragma once
// The uncovered-area scan as first written (every active edge sorted again at every height), kept as the
// oracle of the incremental one.

#include <QPointF>

#include <vector>

#include <algorithm>
#include <cmath>
#include <utility>

namespace VarreduraAntiga {

namespace detalhe {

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

inline double xEm(const Aresta& a, double y)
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

inline bool porX(const Cruzamento& p, const Cruzamento& q)
{
    return p.x < q.x;
}

} // namespace detalhe

using namespace detalhe;

inline double uncoveredArea(const std::vector<std::vector<QPointF>>& regioes,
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
    std::vector<const Aresta*> ativas;
    std::vector<Cruzamento> c;
    std::vector<double> xFim;
    std::vector<double> cortes;
    size_t proxima = 0;
    double total = 0;
    for (size_t h = 0; h + 1 < alturas.size(); ++h) {
        const double l = std::max(alturas[h], yMin);
        const double m = std::min(alturas[h + 1], yMax);
        if (l >= m)
            continue;
        while (proxima < arestas.size() && arestas[proxima].yBaixo <= l)
            ativas.push_back(&arestas[proxima++]);
        ativas.erase(std::remove_if(ativas.begin(), ativas.end(), [l](const Aresta* a) { return a->yAlto <= l; }),
                     ativas.end());

        // Trapezoid rule over 8 sub-intervals, ends nudged inward so no evaluation falls on a vertex height.
        const double w = (m - l) / 8.0;
        const double t = (m - l) * 1e-9;
        const double base = std::max(l + t, std::nextafter(l, m));
        const double topo = std::min(m - t, std::nextafter(m, l));
        bool inteiras = true; // every active edge spans the slab (not so for a ring left open)
        c.clear();
        for (const Aresta* a : ativas) {
            inteiras = inteiras && a->yAlto >= m;
            if (a->yBaixo <= base && base < a->yAlto)
                c.push_back({xEm(*a, base), a});
        }
        std::sort(c.begin(), c.end(), porX);
        const double inicio = v.comprimento(c);

        // When the same edges cross the whole slab and no two of them swap places, the length is linear
        // in y and the 8-interval rule reduces to the mean of its ends.
        bool linear = inteiras;
        xFim.clear();
        for (size_t i = 0; i < c.size() && inteiras; ++i) {
            xFim.push_back(xEm(*c[i].aresta, topo));
            linear = linear && (i == 0 || xFim[i - 1] <= xFim[i]);
        }
        if (linear) {
            for (size_t i = 0; i < c.size(); ++i)
                c[i].x = xFim[i];
            total += (inicio + v.comprimento(c)) / 2.0 * (m - l);
            continue;
        }
        if (inteiras) {
            // Every edge spans the slab but some swap places: between the heights where two of them
            // cross, the order holds and the length is linear again.
            cortes.clear();
            for (size_t i = 0; i < c.size(); ++i)
                for (size_t j = i + 1; j < c.size(); ++j) {
                    const double fi = c[j].x - c[i].x, ff = xFim[j] - xFim[i];
                    if (!(fi >= 0 && ff < 0))
                        continue;
                    const double s = fi / (fi - ff); // fraction of base..topo where they meet
                    const double y = base + s * (topo - base);
                    if (y > base && y < topo)
                        cortes.push_back(y);
                }
            std::sort(cortes.begin(), cortes.end());
            cortes.erase(std::unique(cortes.begin(), cortes.end()), cortes.end());
            cortes.push_back(topo);
            double y0 = l, anterior = inicio;
            for (double y : cortes) {
                c.clear();
                for (const Aresta* a : ativas)
                    c.push_back({xEm(*a, y), a});
                std::sort(c.begin(), c.end(), porX);
                const double atual = v.comprimento(c);
                const double y1 = (y == topo) ? m : y;
                total += (anterior + atual) / 2.0 * (y1 - y0);
                anterior = atual;
                y0 = y1;
            }
            continue;
        }
        double anterior = inicio;
        for (int k = 1; k <= 8; ++k) {
            const double y = (k == 8) ? topo : l + k * w;
            c.clear();
            for (const Aresta* a : ativas)
                if (a->yBaixo <= y && y < a->yAlto)
                    c.push_back({xEm(*a, y), a});
            std::sort(c.begin(), c.end(), porX);
            const double atual = v.comprimento(c);
            total += (anterior + atual) / 2.0 * w;
            anterior = atual;
        }
    }
    return total;
}

} // namespace VarreduraAntiga
