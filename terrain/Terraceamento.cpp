#include "terrain/Terraceamento.h"

#include "terrain/TerrenoInterno.h"
#include "terrain/TerrenoPoligono.h"

#include <algorithm>
#include <cmath>

namespace Terraceamento {

namespace {

constexpr int kMaxTerracos = 500;
constexpr int kMaxGuias = 2000;

double comprimento(const std::vector<std::vector<QPointF>>& linhas)
{
    double total = 0.0;
    for (const auto& l : linhas)
        for (size_t i = 1; i < l.size(); ++i)
            total += std::hypot(l[i].x() - l[i - 1].x(), l[i].y() - l[i - 1].y());
    return total;
}

inline double cruz(const QPointF& a, const QPointF& b)
{
    return a.x() * b.y() - a.y() * b.x();
}

// Clips one polyline against a prepared polygon; the edges tried for a segment are those whose box
// meets the segment's box, which are the only ones that can cut it.
void recortarEm(const std::vector<QPointF>& linha, const Terreno::AnelParImpar& pol,
                std::vector<int>* marca, int* geracao, std::vector<std::vector<QPointF>>* saida)
{
    const int N = pol.vertices();
    if (N == 0)
        return;
    std::vector<QPointF> atual;
    auto fecharAtual = [&]() {
        if (atual.size() >= 2)
            saida->push_back(atual);
        atual.clear();
    };
    std::vector<double> ts;
    for (size_t i = 1; i < linha.size(); ++i) {
        const QPointF A = linha[i - 1];
        const QPointF B = linha[i];
        const QPointF AB = B - A;
        ts.assign({0.0, 1.0});
        const double folga = 1e-7 + 1e-12 * (std::abs(A.x()) + std::abs(A.y()) + std::abs(AB.x()) + std::abs(AB.y()));
        const double xMin = std::min(A.x(), B.x()) - folga, xMax = std::max(A.x(), B.x()) + folga;
        const double yMin = std::min(A.y(), B.y()) - folga, yMax = std::max(A.y(), B.y()) + folga;
        const int g = ++*geracao;
        pol.paraArestasEntre(yMin, yMax, [&](int j) {
            if ((*marca)[j] == g)
                return;
            (*marca)[j] = g;
            const QPointF& P = pol.vertice(j);
            const QPointF& Q = pol.vertice((j + 1) % N);
            if (std::max(P.x(), Q.x()) < xMin || std::min(P.x(), Q.x()) > xMax)
                return;
            const QPointF E = Q - P;
            const double den = cruz(AB, E);
            if (std::abs(den) < 1e-15)
                return;
            const QPointF PA = P - A;
            const double s = cruz(PA, E) / den;
            const double r = cruz(PA, AB) / den;
            if (s > 0 && s < 1 && r >= 0 && r <= 1)
                ts.push_back(s);
        });
        std::sort(ts.begin(), ts.end());
        for (size_t k = 1; k < ts.size(); ++k) {
            const double t0 = ts[k - 1], t1 = ts[k];
            if (t1 - t0 < 1e-12)
                continue;
            const QPointF P0 = A + AB * t0;
            const QPointF P1 = A + AB * t1;
            if (pol.contem((P0 + P1) / 2)) {
                if (!atual.empty() && std::hypot(atual.back().x() - P0.x(), atual.back().y() - P0.y()) <= 1e-6) {
                    atual.push_back(P1);
                } else {
                    fecharAtual();
                    atual = {P0, P1};
                }
            } else {
                fecharAtual();
            }
        }
    }
    fecharAtual();
}

std::vector<QPointF> pontosDe(const QPolygonF& p)
{
    return std::vector<QPointF>(p.begin(), p.end());
}

// Level lines clipped to the area; those of the first `nPrimeiros` levels go to `primeiros`, the
// others to `demais`.
void linhasEmNivelSeparadas(const Terreno::Mdt& mdt, const std::vector<Terreno::FaixaZ>& faixas,
                            const QPolygonF& area, const std::vector<double>& cotas, size_t nPrimeiros,
                            int suavizacao, std::vector<std::vector<QPointF>>* primeiros,
                            std::vector<std::vector<QPointF>>* demais)
{
    if (mdt.triangulos.size() < 3 || cotas.empty())
        return;
    Terreno::OpcoesCurvas op;
    op.equidistancia = 1.0;
    op.mestraACada = 5;
    op.suavizacao = suavizacao;
    op.cotas = cotas;
    const std::vector<Terreno::Curva> curvas = Terreno::gerarCurvas(mdt, op, faixas);
    const Terreno::AnelParImpar pol(pontosDe(area));
    std::vector<int> marca(static_cast<size_t>(pol.vertices()), 0);
    int geracao = 0;
    // Contours come level by level in list order; a level outside the model gives none.
    size_t nivel = 0;
    for (const Terreno::Curva& c : curvas) {
        while (nivel < cotas.size() && cotas[nivel] != c.cota)
            ++nivel;
        recortarEm(c.pontos, pol, &marca, &geracao, nivel < nPrimeiros ? primeiros : demais);
    }
}

// The triangles of a model by the cell of their centroid, ascending within a cell, so that a plot
// visits only the triangles whose centroid can lie in its box, in model order.
class GradeDeCentroides {
public:
    explicit GradeDeCentroides(const Terreno::Mdt& mdt)
    {
        const std::vector<Terreno::Ponto3>& p = mdt.pontos;
        const std::vector<int>& t = mdt.triangulos;
        const int n = static_cast<int>(t.size() / 3);
        if (n == 0)
            return;
        std::vector<QPointF> c(static_cast<size_t>(n));
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (int k = 0; k < n; ++k) {
            c[k] = centroide(p[t[3 * k]], p[t[3 * k + 1]], p[t[3 * k + 2]]);
            x0 = std::min(x0, c[k].x());
            x1 = std::max(x1, c[k].x());
            y0 = std::min(y0, c[k].y());
            y1 = std::max(y1, c[k].y());
        }
        m_x0 = x0;
        m_y0 = y0;
        const double w = std::max(x1 - x0, 1e-6), h = std::max(y1 - y0, 1e-6);
        m_celula = std::max(1e-6, std::sqrt(w * h / std::max(1.0, n / 4.0)));
        m_colunas = static_cast<int>(std::min(4096.0, std::floor(w / m_celula) + 1));
        m_linhas = static_cast<int>(std::min(4096.0, std::floor(h / m_celula) + 1));
        m_inicio.assign(static_cast<size_t>(m_colunas) * m_linhas + 1, 0);
        std::vector<int> celula(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            celula[k] = linha(c[k].y()) * m_colunas + coluna(c[k].x());
            ++m_inicio[celula[k] + 1];
        }
        for (size_t i = 1; i < m_inicio.size(); ++i)
            m_inicio[i] += m_inicio[i - 1];
        m_lista.resize(static_cast<size_t>(n));
        std::vector<int> livre(m_inicio.begin(), m_inicio.end() - 1);
        for (int k = 0; k < n; ++k)
            m_lista[livre[celula[k]]++] = k;
    }

    static QPointF centroide(const Terreno::Ponto3& a, const Terreno::Ponto3& b, const Terreno::Ponto3& c)
    {
        return QPointF((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0);
    }

    // Triangles whose centroid may lie in the box, ascending.
    std::vector<int> naCaixa(double x0, double y0, double x1, double y1) const
    {
        std::vector<int> r;
        if (m_lista.empty() || !(x0 <= x1) || !(y0 <= y1))
            return r;
        const int c0 = coluna(x0), c1 = coluna(x1), l0 = linha(y0), l1 = linha(y1);
        for (int l = l0; l <= l1; ++l)
            for (int c = c0; c <= c1; ++c) {
                const size_t i = static_cast<size_t>(l) * m_colunas + c;
                r.insert(r.end(), m_lista.begin() + m_inicio[i], m_lista.begin() + m_inicio[i + 1]);
            }
        std::sort(r.begin(), r.end());
        return r;
    }

private:
    int coluna(double x) const { return faixa((x - m_x0) / m_celula, m_colunas); }
    int linha(double y) const { return faixa((y - m_y0) / m_celula, m_linhas); }
    static int faixa(double v, int n)
    {
        const double f = std::floor(v);
        return !(f > 0) ? 0 : (f >= n ? n - 1 : static_cast<int>(f));   // NaN too
    }

    double m_x0 = 0, m_y0 = 0, m_celula = 1;
    int m_colunas = 0, m_linhas = 0;
    std::vector<int> m_inicio;
    std::vector<int> m_lista;
};

// Mean slope over the given triangles (in model order) whose centroid lies in the ring.
double declividadeEm(const Terreno::Mdt& mdt, const Terreno::AnelParImpar& anel, const std::vector<int>& triangulos,
                     double* cotaMin, double* cotaMax)
{
    double soma = 0.0, areaSoma = 0.0, zMin = 1e300, zMax = -1e300;
    const std::vector<Terreno::Ponto3>& p = mdt.pontos;
    const std::vector<int>& t = mdt.triangulos;
    for (int k : triangulos) {
        const Terreno::Ponto3& a = p[t[3 * k]];
        const Terreno::Ponto3& b = p[t[3 * k + 1]];
        const Terreno::Ponto3& c = p[t[3 * k + 2]];
        if (!anel.contem(GradeDeCentroides::centroide(a, b, c)))
            continue;
        const double A = std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
        if (A < 1e-12)
            continue;
        const double nx = (b.y - a.y) * (c.z - a.z) - (c.y - a.y) * (b.z - a.z);
        const double ny = (c.x - a.x) * (b.z - a.z) - (b.x - a.x) * (c.z - a.z);
        const double gradiente = std::hypot(nx, ny) / A;
        soma += gradiente * A / 2.0;
        areaSoma += A / 2.0;
        zMin = std::min({zMin, a.z, b.z, c.z});
        zMax = std::max({zMax, a.z, b.z, c.z});
    }
    if (cotaMin)
        *cotaMin = zMin;
    if (cotaMax)
        *cotaMax = zMax;
    return areaSoma > 0 ? 100.0 * soma / areaSoma : 0.0;
}

} // namespace

double espacamentoVertical(double declividade, double k, double u, double m)
{
    if (!(declividade > 0))
        return 0.0;
    return 0.4518 * k * std::pow(declividade, 0.58) * (u + m) / 2.0;
}

double declividadeMedia(const Terreno::Mdt& mdt, const QPolygonF& area, double* cotaMin, double* cotaMax)
{
    std::vector<int> todos(mdt.triangulos.size() / 3);
    for (size_t k = 0; k < todos.size(); ++k)
        todos[k] = static_cast<int>(k);
    return declividadeEm(mdt, Terreno::AnelParImpar(pontosDe(area)), todos, cotaMin, cotaMax);
}

std::vector<std::vector<QPointF>> recortar(const std::vector<QPointF>& linha, const QPolygonF& poligono)
{
    std::vector<std::vector<QPointF>> pedacos;
    const Terreno::AnelParImpar pol(pontosDe(poligono));
    std::vector<int> marca(static_cast<size_t>(pol.vertices()), 0);
    int geracao = 0;
    recortarEm(linha, pol, &marca, &geracao, &pedacos);
    return pedacos;
}

std::vector<std::vector<QPointF>> linhasEmNivel(const Terreno::Mdt& mdt, const QPolygonF& area,
                                                const std::vector<double>& cotas, int suavizacao)
{
    std::vector<std::vector<QPointF>> linhas;
    if (mdt.triangulos.size() < 3 || cotas.empty())
        return linhas;
    linhasEmNivelSeparadas(mdt, Terreno::faixasZ(mdt), area, cotas, cotas.size(), suavizacao, &linhas, &linhas);
    return linhas;
}

std::vector<ResultadoTalhao> calcular(const Terreno::Mdt& mdt, const std::vector<Talhoes::Talhao>& talhoes,
                                      const Opcoes& opcoes)
{
    std::vector<ResultadoTalhao> resultados;
    resultados.reserve(talhoes.size());
    // Prepared once for all plots: each plot then visits only the triangles near it.
    const GradeDeCentroides grade(mdt);
    const std::vector<Terreno::FaixaZ> faixas = Terreno::faixasZ(mdt);
    for (const Talhoes::Talhao& talhao : talhoes) {
        ResultadoTalhao r;
        r.nome = talhao.nome;
        const QPolygonF area(QList<QPointF>(talhao.anel.begin(), talhao.anel.end()));
        const QRectF caixa = area.boundingRect();
        r.declividade = declividadeEm(mdt, Terreno::AnelParImpar(talhao.anel),
                                      grade.naCaixa(caixa.left(), caixa.top(), caixa.right(), caixa.bottom()),
                                      &r.cotaMin, &r.cotaMax);
        if (r.cotaMax < r.cotaMin) {
            r.observacao = QStringLiteral("sem pontos com cota dentro do talhão");
            resultados.push_back(std::move(r));
            continue;
        }
        const double D = r.declividade;
        if (D < 0.5) {
            r.observacao = QStringLiteral("terreno quase plano (declividade < 0,5%)");
            resultados.push_back(std::move(r));
            continue;
        }
        r.ev = opcoes.usarFormula ? espacamentoVertical(D, opcoes.k, opcoes.u, opcoes.m) : opcoes.evFixo;
        r.eh = r.ev / (D / 100.0);
        if (!(r.ev > 0)) {
            resultados.push_back(std::move(r));
            continue;
        }

        std::vector<double> niveis;
        for (int k = 1; k <= kMaxTerracos; ++k) {
            const double nivel = r.cotaMax - k * r.ev;
            if (!(nivel > r.cotaMin))
                break;
            niveis.push_back(nivel);
        }
        std::vector<double> guias;
        if (opcoes.plantio && opcoes.plantioACada > 0) {
            const double G = opcoes.plantioACada * D / 100.0;
            // Each terrace level passes over at most one candidate, so this bound is never what stops.
            const long long maxCandidatos = kMaxGuias + static_cast<long long>(niveis.size()) + 2;
            for (long long k = 1; k <= maxCandidatos && static_cast<int>(guias.size()) < kMaxGuias; ++k) {
                const double candidato = r.cotaMax - k * G;
                if (!(candidato > r.cotaMin))
                    break;
                bool pertoDeTerraco = false;
                for (double n : niveis)
                    if (std::abs(candidato - n) < 0.35 * G) {
                        pertoDeTerraco = true;
                        break;
                    }
                if (!pertoDeTerraco)
                    guias.push_back(candidato);
            }
        }
        // Terraces and guides in one pass over the model: each level is cut on its own, so the lines
        // are those of two separate calls.
        std::vector<double> todos = niveis;
        todos.insert(todos.end(), guias.begin(), guias.end());
        linhasEmNivelSeparadas(mdt, faixas, area, todos, niveis.size(), opcoes.suavizacao, &r.terracos,
                               &r.linhasGuia);
        r.comprimentoTerracos = comprimento(r.terracos);
        r.comprimentoGuias = comprimento(r.linhasGuia);
        resultados.push_back(std::move(r));
    }
    return resultados;
}

} // namespace Terraceamento
