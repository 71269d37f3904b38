#pragma once
// Even-odd point-in-ring test for many points against one ring (private to the terrain source).
// Edges are bucketed in horizontal bands, so a test looks only at the edges that span its band;
// the answer is the same as the crossing test over every edge.

#include "spatial/Espacial.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Terreno {

class AnelParImpar {
public:
    explicit AnelParImpar(const std::vector<QPointF>& anel)
        : m_pontos(anel)
    {
        const int n = static_cast<int>(m_pontos.size());
        if (n < 3)
            return;
        m_y0 = m_pontos[0].y();
        double y1 = m_y0;
        m_x0 = m_x1 = m_pontos[0].x();
        for (const QPointF& p : m_pontos) {
            m_y0 = std::min(m_y0, p.y());
            y1 = std::max(y1, p.y());
            m_x0 = std::min(m_x0, p.x());
            m_x1 = std::max(m_x1, p.x());
        }
        m_y1 = y1;
        m_faixas = std::max(1, std::min(n, 4096));
        const double altura = y1 - m_y0;
        m_passo = altura > 0 ? altura / m_faixas : 1.0;
        m_inicio.assign(static_cast<size_t>(m_faixas) + 1, 0);
        auto faixasDe = [&](int i, int* f0, int* f1) {
            const QPointF& a = m_pontos[i];
            const QPointF& b = m_pontos[(i + 1) % n];
            *f0 = faixa(std::min(a.y(), b.y()));
            *f1 = faixa(std::max(a.y(), b.y()));
        };
        for (int i = 0; i < n; ++i) {
            int f0, f1;
            faixasDe(i, &f0, &f1);
            for (int f = f0; f <= f1; ++f)
                ++m_inicio[f + 1];
        }
        for (int f = 0; f < m_faixas; ++f)
            m_inicio[f + 1] += m_inicio[f];
        m_arestas.resize(static_cast<size_t>(m_inicio[m_faixas]));
        std::vector<int> livre(m_inicio.begin(), m_inicio.end() - 1);
        for (int i = 0; i < n; ++i) {
            int f0, f1;
            faixasDe(i, &f0, &f1);
            for (int f = f0; f <= f1; ++f)
                m_arestas[livre[f]++] = i;
        }
    }

    bool contem(const QPointF& p) const
    {
        if (m_faixas == 0 || !(p.y() >= m_y0 && p.y() <= m_y1 && p.x() >= m_x0 && p.x() <= m_x1))
            return false;
        const int n = static_cast<int>(m_pontos.size());
        const int f = faixa(p.y());
        bool dentro = false;
        for (int k = m_inicio[f]; k < m_inicio[f + 1]; ++k) {
            const int i = m_arestas[k];
            const QPointF& a = m_pontos[i];
            const QPointF& b = m_pontos[(i + 1) % n];
            if ((a.y() > p.y()) != (b.y() > p.y())
                && p.x() < (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y()) + a.x())
                dentro = !dentro;
        }
        return dentro;
    }

    // Calls f(i) for every edge i (from vertex i to the next) that may reach a height in [ya, yb];
    // an edge spanning several bands may be reported more than once.
    template <class F>
    void paraArestasEntre(double ya, double yb, F f) const
    {
        if (m_faixas == 0 || yb < m_y0 || ya > m_y1)
            return;
        const int f1 = faixa(yb);
        for (int b = faixa(ya); b <= f1; ++b)
            for (int k = m_inicio[b]; k < m_inicio[b + 1]; ++k)
                f(m_arestas[k]);
    }

    int vertices() const { return static_cast<int>(m_pontos.size()); }
    const QPointF& vertice(int i) const { return m_pontos[i]; }

private:
    int faixa(double y) const
    {
        return Espacial::celulaLimitada(y, m_y0, m_passo, m_faixas);
    }

    std::vector<QPointF> m_pontos;
    double m_x0 = 0, m_x1 = 0, m_y0 = 0, m_y1 = 0, m_passo = 1.0;
    int m_faixas = 0;
    std::vector<int> m_inicio;
    std::vector<int> m_arestas;
};

} // namespace Terreno
