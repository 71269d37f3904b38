#include "spatial/Espacial.h"

namespace Espacial {

namespace {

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

Caixa caixaDe(const std::vector<QPointF>& pontos)
{
    Caixa c;
    for (const QPointF& p : pontos)
        c.incluir(p);
    return c;
}

GradeBaldes::GradeBaldes(const Caixa& caixa, long long alvo, long long maxCelulas)
{
    if (!caixa.finita())
        return;
    m_x0 = caixa.minX;
    m_y0 = caixa.minY;
    const double w = std::max(caixa.largura(), 1e-9), h = std::max(caixa.altura(), 1e-9);
    alvo = std::max(1LL, std::min(alvo, maxCelulas));
    m_passo = std::sqrt(w * h / static_cast<double>(alvo));
    if (!(m_passo > 0) || !std::isfinite(m_passo))
        m_passo = std::max(w, h);
    // Thin boxes: keep each side's count within the cap.
    auto contar = [&](double lado) { return std::max(1.0, std::ceil(lado / m_passo)); };
    while (contar(w) * contar(h) > static_cast<double>(maxCelulas))
        m_passo *= 2;
    m_colunas = static_cast<int>(contar(w));
    m_linhas = static_cast<int>(contar(h));
    m_baldes.assign(static_cast<size_t>(m_colunas) * m_linhas, {});
}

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

double distanciaPontoSegmento(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double l2 = dx * dx + dy * dy;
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
    double d = std::numeric_limits<double>::infinity();
    for (size_t i = 1; i < linha.size(); ++i)
        d = std::min(d, distanciaPontoSegmento(p, linha[i - 1], linha[i]));
    return d;
}

bool aneisIguais(const std::vector<QPointF>& a0, const std::vector<QPointF>& b0, double tol)
{
    const std::vector<QPointF> a = semRepeticaoFinal(a0, tol), b = semRepeticaoFinal(b0, tol);
    const size_t n = a.size();
    if (n != b.size())
        return false;
    if (n == 0)
        return true;
    for (size_t s = 0; s < n; ++s) {
        if (!perto(a[0], b[s], tol))
            continue;
        bool frente = true, tras = true;
        for (size_t i = 0; i < n && (frente || tras); ++i) {
            frente = frente && perto(a[i], b[(s + i) % n], tol);
            tras = tras && perto(a[i], b[(s + n - i) % n], tol);
        }
        if (frente || tras)
            return true;
    }
    return false;
}

} // namespace Espacial
