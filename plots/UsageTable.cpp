#include "plots/UsageTable.h"

#include <algorithm>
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

using Intervalo = std::pair<double, double>;

// Sorts by start (then end) and merges overlapping or touching intervals, in place.
void juntar(std::vector<Intervalo>& v)
{
    std::sort(v.begin(), v.end());
    size_t k = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        if (k > 0 && v[i].first <= v[k - 1].second)
            v[k - 1].second = std::max(v[k - 1].second, v[i].second);
        else
            v[k++] = v[i];
    }
    v.resize(k);
}

// Scratch buffers reused across heights so the scan allocates once.
struct Varredura {
    std::vector<std::pair<int, double>> cruzamentos; // (ring, x)
    std::vector<Intervalo> regioes;
    std::vector<Intervalo> coberturas;
    std::vector<char> ehRegiao;

    double descoberto(const std::vector<const Aresta*>& ativas, double y)
    {
        cruzamentos.clear();
        for (const Aresta* a : ativas) {
            if (a->yBaixo <= y && y < a->yAlto) {
                const double x = a->xBaixo + (y - a->yBaixo) / (a->yAlto - a->yBaixo) * (a->xAlto - a->xBaixo);
                cruzamentos.emplace_back(a->anel, x);
            }
        }
        std::sort(cruzamentos.begin(), cruzamentos.end());
        regioes.clear();
        coberturas.clear();
        // Even-odd fill per ring: crossings paired in order; an odd last one is ignored.
        for (size_t i = 0; i < cruzamentos.size();) {
            size_t j = i;
            while (j < cruzamentos.size() && cruzamentos[j].first == cruzamentos[i].first)
                ++j;
            auto& destino = ehRegiao[cruzamentos[i].first] ? regioes : coberturas;
            for (size_t k = i; k + 1 < j; k += 2)
                destino.emplace_back(cruzamentos[k].second, cruzamentos[k + 1].second);
            i = j;
        }
        juntar(regioes);
        juntar(coberturas);
        double total = 0;
        size_t c = 0;
        for (const Intervalo& r : regioes) {
            total += r.second - r.first;
            while (c < coberturas.size() && coberturas[c].second <= r.first)
                ++c;
            for (size_t k = c; k < coberturas.size() && coberturas[k].first < r.second; ++k)
                total -= std::max(0.0, std::min(r.second, coberturas[k].second) - std::max(r.first, coberturas[k].first));
        }
        return total;
    }
};

} // namespace

double uncoveredArea(const std::vector<std::vector<QPointF>>& regioes,
                     const std::vector<std::vector<QPointF>>& coberturas)
{
    std::vector<Aresta> arestas;
    std::vector<double> alturas;
    std::vector<char> ehRegiao;
    auto juntarAnel = [&](const std::vector<QPointF>& anel, bool regiao) {
        const int numero = static_cast<int>(ehRegiao.size());
        ehRegiao.push_back(regiao);
        for (size_t i = 1; i < anel.size(); ++i) {
            const QPointF& p = anel[i - 1];
            const QPointF& q = anel[i];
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
    v.ehRegiao = std::move(ehRegiao);
    std::vector<const Aresta*> ativas;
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
        double anterior = v.descoberto(ativas, l + t);
        for (int k = 1; k <= 8; ++k) {
            const double y = (k == 8) ? m - t : l + k * w;
            const double atual = v.descoberto(ativas, y);
            total += (anterior + atual) / 2.0 * w;
            anterior = atual;
        }
    }
    return total;
}

} // namespace UsageTable
