#include "terrain/Terraceamento.h"

#include "spatial/Espacial.h"
#include "spatial/Paralelo.h"
#include "terrain/TerrenoInterno.h"
#include "terrain/TerrenoPoligono.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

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
    Espacial::Caixa caixa;
    for (int j = 0; j < N; ++j)
        caixa.incluir(pol.vertice(j));
    std::vector<double> ts;
    for (size_t i = 1; i < linha.size(); ++i) {
        const QPointF A = linha[i - 1];
        const QPointF B = linha[i];
        const QPointF AB = B - A;
        ts.assign({0.0, 1.0});
        const double folga = 1e-7 + 1e-12 * (std::abs(A.x()) + std::abs(A.y()) + std::abs(AB.x()) + std::abs(AB.y()));
        const double xMin = std::min(A.x(), B.x()) - folga, xMax = std::max(A.x(), B.x()) + folga;
        const double yMin = std::min(A.y(), B.y()) - folga, yMax = std::max(A.y(), B.y()) + folga;
        if (xMax < caixa.minX || xMin > caixa.maxX || yMax < caixa.minY || yMin > caixa.maxY) {
            fecharAtual();   // no edge can cut it and no part of it lies inside
            continue;
        }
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

QPointF centroide(const Terreno::Ponto3& a, const Terreno::Ponto3& b, const Terreno::Ponto3& c)
{
    return QPointF((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0);
}

// The triangles of a model by the cell of their centroid, so that a plot visits only the triangles
// whose centroid can lie in its box.
Espacial::GradeBaldes gradeDeCentroides(const Terreno::Mdt& mdt)
{
    const std::vector<Terreno::Ponto3>& p = mdt.pontos;
    const std::vector<int>& t = mdt.triangulos;
    const int n = static_cast<int>(t.size() / 3);
    std::vector<Espacial::Caixa> c(static_cast<size_t>(n));
    Espacial::Caixa tudo;
    for (int k = 0; k < n; ++k) {
        c[k].incluir(centroide(p[t[3 * k]], p[t[3 * k + 1]], p[t[3 * k + 2]]));
        tudo.incluir(c[k]);
    }
    Espacial::GradeBaldes g(tudo, std::max(1, n / 4));
    g.adicionarTodas(c);
    return g;
}

// The items filed under the cells that the box touches, ascending and each once.
std::vector<int> naCaixa(const Espacial::GradeBaldes& g, const Espacial::Caixa& caixa)
{
    std::vector<int> r;
    g.paraCada(caixa, [&](int id) { r.push_back(id); });
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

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
        if (!anel.contem(centroide(a, b, c)))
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

namespace {

// Slope, spacings and the terrace and guide levels of a plot whose slope and elevations are in r;
// false when the plot gets no lines (its remark, if any, is set).
bool planejarNiveis(ResultadoTalhao* r, const Opcoes& opcoes, std::vector<double>* niveis,
                    std::vector<double>* guias)
{
    if (r->cotaMax < r->cotaMin) {
        r->observacao = QStringLiteral("sem pontos com cota dentro do talhão");
        return false;
    }
    const double D = r->declividade;
    if (D < 0.5) {
        r->observacao = QStringLiteral("terreno quase plano (declividade < 0,5%)");
        return false;
    }
    r->ev = opcoes.usarFormula ? espacamentoVertical(D, opcoes.k, opcoes.u, opcoes.m) : opcoes.evFixo;
    r->eh = r->ev / (D / 100.0);
    if (!(r->ev > 0))
        return false;
    for (int k = 1; k <= kMaxTerracos; ++k) {
        const double nivel = r->cotaMax - k * r->ev;
        if (!(nivel > r->cotaMin))
            break;
        niveis->push_back(nivel);
    }
    if (opcoes.plantio && opcoes.plantioACada > 0) {
        const double G = opcoes.plantioACada * D / 100.0;
        // Each terrace level passes over at most one candidate, so this bound is never what stops.
        const long long maxCandidatos = kMaxGuias + static_cast<long long>(niveis->size()) + 2;
        for (long long k = 1; k <= maxCandidatos && static_cast<int>(guias->size()) < kMaxGuias; ++k) {
            const double candidato = r->cotaMax - k * G;
            if (!(candidato > r->cotaMin))
                break;
            bool pertoDeTerraco = false;
            for (double n : *niveis)
                if (std::abs(candidato - n) < 0.35 * G) {
                    pertoDeTerraco = true;
                    break;
                }
            if (!pertoDeTerraco)
                guias->push_back(candidato);
        }
    }
    return true;
}

} // namespace

std::vector<ResultadoTalhao> calcular(const Terreno::Mdt& mdt, const std::vector<Talhoes::Talhao>& talhoes,
                                      const Opcoes& opcoes)
{
    std::vector<ResultadoTalhao> resultados;
    resultados.reserve(talhoes.size());
    // Prepared once for all plots: each plot then visits only the triangles near it.
    const Espacial::GradeBaldes grade = gradeDeCentroides(mdt);
    const std::vector<Terreno::FaixaZ> faixas = Terreno::faixasZ(mdt);
    for (const Talhoes::Talhao& talhao : talhoes) {
        ResultadoTalhao r;
        r.nome = talhao.nome;
        r.declividade = declividadeEm(mdt, Terreno::AnelParImpar(talhao.anel),
                                      naCaixa(grade, Espacial::caixaDe(talhao.anel)), &r.cotaMin, &r.cotaMax);
        std::vector<double> niveis, guias;
        if (planejarNiveis(&r, opcoes, &niveis, &guias)) {
            // Terraces and guides in one pass over the model: each level is cut on its own, so the lines
            // are those of two separate calls.
            std::vector<double> todos = niveis;
            todos.insert(todos.end(), guias.begin(), guias.end());
            const QPolygonF area(QList<QPointF>(talhao.anel.begin(), talhao.anel.end()));
            linhasEmNivelSeparadas(mdt, faixas, area, todos, niveis.size(), opcoes.suavizacao, &r.terracos,
                                   &r.linhasGuia);
            r.comprimentoTerracos = comprimento(r.terracos);
            r.comprimentoGuias = comprimento(r.linhasGuia);
        }
        resultados.push_back(std::move(r));
    }
    return resultados;
}

// ---- planning on a prepared model ---------------------------------------------------------------

// What a walk along a level line reads of a triangle, in one place.
struct ModeloPreparado::Plano {
    double z[3];   // the corners' elevations
    int v[3];      // their point numbers
    int viz[3];    // the triangle across edge k (corner k to k + 1), -1 on the border
};

struct ModeloPreparado::Indices {
    Terreno::Mdt mdt;
    // The triangles laid out for walking along a level line; left uninitialised when allocated, so
    // that the threads filling them touch the memory first.
    struct Planos {
        std::unique_ptr<Plano[]> dados;
        size_t n = 0;
        size_t size() const { return n; }
        bool empty() const { return n == 0; }
        const Plano& operator[](size_t k) const { return dados[k]; }
        Plano& operator[](size_t k) { return dados[k]; }
    } planos;
    // The window of each triangle: the box of its vertices and of its neighbours' vertices.
    struct Janela {
        double minX, minY, maxX, maxY;
    };
    std::unique_ptr<Janela[]> janelas;   // left uninitialised when allocated, as the layout
    bool simples = true;         // no edge is shared by more than two triangles
};

namespace {

inline std::uint64_t chaveAresta(int a, int b)
{
    const std::uint32_t lo = static_cast<std::uint32_t>(std::min(a, b));
    const std::uint32_t hi = static_cast<std::uint32_t>(std::max(a, b));
    return (static_cast<std::uint64_t>(lo) << 32) | hi;
}

// One contour of a level as the whole-model cut makes it: open lines start at their end with the
// smaller edge key, rings at their smallest key and run first through the lower-numbered triangle.
struct Corte {
    int tri;   // a triangle with the crossed edge
    int k;     // the edge in it (corner k to k + 1)
};
struct Componente {
    std::uint64_t chave = 0;
    bool anel = false;      // traced round (comes after the open lines)
    bool fechada = false;   // a ring of more than two keys: closed and smoothed as such
    std::vector<Corte> cortes;   // the crossed edges in line order
    std::vector<int> trechos;    // the triangle of the raw segment after each crossing (rings: one per crossing)
};

class Tracador {
public:
    Tracador(const ModeloPreparado::Indices& ix, double e) : m_ix(ix), m_e(e) {}

    bool cruza(const ModeloPreparado::Plano& T, int k) const { return (T.z[k] >= m_e) != (T.z[(k + 1) % 3] >= m_e); }

    // The level's crossing on the edge, as the whole-model cut computes it (from the end with the
    // smaller point number).
    QPointF ponto(const Corte& c) const
    {
        const ModeloPreparado::Plano& T = m_ix.planos[c.tri];
        const int i = T.v[c.k], j = T.v[(c.k + 1) % 3];
        const Terreno::Ponto3& a = m_ix.mdt.pontos[std::min(i, j)];
        const Terreno::Ponto3& b = m_ix.mdt.pontos[std::max(i, j)];
        const double f = (m_e - a.z) / (b.z - a.z);
        return QPointF(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f);
    }

    struct Passo {
        std::uint64_t chave;
        Corte corte;
        int depois;   // the triangle entered across the edge, -1 at the border
    };

    // Walks from triangle t0 out through its edge k, one step per edge crossed. True when the walk came
    // back into t0.
    bool andar(int t0, int k, std::vector<int>* visto, int selo, std::vector<Passo>* passos) const
    {
        const auto& planos = m_ix.planos;
        int tri = t0;
        const size_t limite = planos.size() + 1;
        for (size_t n = 0; n < limite; ++n) {
            const ModeloPreparado::Plano& T = planos[tri];
            const int u = T.viz[k];
            passos->push_back({chaveAresta(T.v[k], T.v[(k + 1) % 3]), {tri, k}, u});
            if (u < 0)
                return false;
            if (u == t0)
                return true;
            (*visto)[u] = selo;
            const ModeloPreparado::Plano& U = planos[u];
            int entrada = -1;
            for (int a = 0; a < 3; ++a)
                if (U.viz[a] == tri)
                    entrada = a;
            int saida = -1;
            for (int a = 0; a < 3; ++a)
                if (a != entrada && cruza(U, a))
                    saida = a;
            if (entrada < 0 || saida < 0)
                return false;
            tri = u;
            k = saida;
        }
        return false;
    }

    // The contour through triangle t0 (which the level crosses), traced through the whole model.
    Componente componente(int t0, std::vector<int>* visto, int selo) const
    {
        (*visto)[t0] = selo;
        const ModeloPreparado::Plano& T0 = m_ix.planos[t0];
        int c0 = -1, c1 = -1;
        for (int a = 0; a < 3; ++a)
            if (cruza(T0, a))
                (c0 < 0 ? c0 : c1) = a;
        std::vector<Passo> frente, tras;
        Componente r;
        if (andar(t0, c1, visto, selo, &frente)) {
            // Edge i lies between triangle tri(i) and tri(i + 1) (cyclic), tri(0) = t0.
            const size_t n = frente.size();
            auto tri = [&](size_t i) { return i % n == 0 ? t0 : frente[i % n - 1].depois; };
            size_t m = 0;
            for (size_t i = 1; i < n; ++i)
                if (frente[i].chave < frente[m].chave)
                    m = i;
            const bool adiante = tri(m + 1) < tri(m);
            r.chave = frente[m].chave;
            r.anel = true;
            r.fechada = n > 2;
            r.cortes.reserve(n);
            r.trechos.reserve(n);
            for (size_t j = 0; j < n; ++j) {
                const size_t i = adiante ? (m + j) % n : (m + n - j) % n;
                r.cortes.push_back(frente[i].corte);
                // The segment from edge i to the next in line order.
                r.trechos.push_back(adiante ? tri(i + 1) : tri(i));
            }
            return r;
        }
        andar(t0, c0, visto, selo, &tras);
        r.cortes.reserve(frente.size() + tras.size());
        for (size_t i = tras.size(); i-- > 0;) {
            r.cortes.push_back(tras[i].corte);
            r.trechos.push_back(i > 0 ? tras[i - 1].depois : t0);
        }
        for (size_t i = 0; i < frente.size(); ++i) {
            r.cortes.push_back(frente[i].corte);
            if (i + 1 < frente.size())
                r.trechos.push_back(frente[i].depois);
        }
        if (frente.back().chave < tras.back().chave) {
            std::reverse(r.cortes.begin(), r.cortes.end());
            std::reverse(r.trechos.begin(), r.trechos.end());
        }
        r.chave = std::min(frente.back().chave, tras.back().chave);
        return r;
    }

    // The crossings of cortes[de .. ate], in order.
    std::vector<QPointF> pontos(const Componente& c, size_t de, size_t ate) const
    {
        std::vector<QPointF> p;
        p.reserve(ate - de + 2);
        for (size_t i = de; i <= ate; ++i)
            p.push_back(ponto(c.cortes[i]));
        return p;
    }

private:
    const ModeloPreparado::Indices& m_ix;
    double m_e;
};

// A line that reaches the plot only along segments whose triangle is a candidate: the smoothed line
// elsewhere lies outside the plot's box and adds no piece, so only the stretch around the candidate
// segments is smoothed and clipped, with three raw segments on each side so that the smoothing of its
// ends (which differs from the whole line's) stays outside the box too.
std::vector<QPointF> trechoParaRecortar(const Tracador& tr, const Componente& c, const std::vector<char>& perto,
                                        int suavizacao)
{
    const size_t n = c.cortes.size();
    size_t i0 = n, i1 = 0;
    for (size_t j = 0; j < c.trechos.size(); ++j)
        if (perto[c.trechos[j]]) {
            i0 = std::min(i0, j);
            i1 = std::max(i1, j);
        }
    if (i0 == n)
        return {};
    constexpr size_t kMargem = 3;
    constexpr size_t kMaiorTrecho = size_t(1) << 20;   // the smoothing's own point cap never reached
    const bool inteira = n > kMaiorTrecho || (c.fechada && (i0 < kMargem || i1 + kMargem + 1 > n - 1));
    if (inteira) {
        std::vector<QPointF> p = tr.pontos(c, 0, n - 1);
        if (c.fechada)
            p.push_back(p.front());
        return suavizacao > 0 ? Terreno::chaikin(p, c.fechada, suavizacao) : p;
    }
    const size_t de = i0 >= kMargem ? i0 - kMargem : 0;
    const size_t ate = std::min(n - 1, i1 + kMargem + 1);
    const std::vector<QPointF> p = tr.pontos(c, de, ate);
    return suavizacao > 0 ? Terreno::chaikin(p, false, suavizacao) : p;
}

// Scratch of one thread planning plots one after another: the walk's marks, which a new level tells
// apart by a new stamp instead of clearing them, and the candidate flags, cleared after each plot.
struct Rascunho {
    std::vector<int> visto;
    int selo = 0;
    std::vector<char> perto;

    void preparar(size_t nTriangulos, size_t nNiveis)
    {
        if (visto.size() != nTriangulos || selo > std::numeric_limits<int>::max() - static_cast<int>(nNiveis) - 1) {
            visto.assign(nTriangulos, 0);
            selo = 0;
        }
        if (perto.size() != nTriangulos)
            perto.assign(nTriangulos, 0);
    }
};

// The level lines of the levels clipped to the area, as linhasEmNivel over the whole model gives them,
// traced only from the candidate triangles (ascending); those of the first nPrimeiros levels go to
// primeiros.
void linhasPorCandidatos(const ModeloPreparado::Indices& ix, const std::vector<int>& candidatos,
                         const std::vector<QPointF>& anel, const std::vector<double>& cotas, size_t nPrimeiros,
                         int suavizacao, Rascunho* rascunho, std::vector<std::vector<QPointF>>* primeiros,
                         std::vector<std::vector<QPointF>>* demais)
{
    const Terreno::Mdt& mdt = ix.mdt;
    // Levels the whole-model cut takes: strictly inside the model's range, and not too many.
    if (mdt.triangulos.size() < 3 || cotas.empty() || cotas.size() - 1 > 20000)
        return;
    const Terreno::AnelParImpar pol(anel);
    std::vector<int> marca(static_cast<size_t>(pol.vertices()), 0);
    int geracao = 0;
    rascunho->preparar(ix.planos.size(), cotas.size());
    std::vector<int>& visto = rascunho->visto;
    int& selo = rascunho->selo;
    std::vector<char>& perto = rascunho->perto;
    for (int t : candidatos)
        perto[t] = 1;
    for (size_t i = 0; i < cotas.size(); ++i) {
        const double e = cotas[i];
        if (!(mdt.cotaMin < e && e < mdt.cotaMax))
            continue;
        ++selo;
        const Tracador tr(ix, e);
        std::vector<Componente> abertas, aneis;
        for (int t : candidatos) {
            const double* z = ix.planos[t].z;
            if (visto[t] == selo || !(std::min({z[0], z[1], z[2]}) < e && e <= std::max({z[0], z[1], z[2]})))
                continue;
            Componente c = tr.componente(t, &visto, selo);
            if (c.cortes.size() < 2)
                continue;
            (c.anel ? aneis : abertas).push_back(std::move(c));
        }
        auto porChave = [](const Componente& a, const Componente& b) { return a.chave < b.chave; };
        std::sort(abertas.begin(), abertas.end(), porChave);
        std::sort(aneis.begin(), aneis.end(), porChave);
        std::vector<std::vector<QPointF>>* saida = i < nPrimeiros ? primeiros : demais;
        for (std::vector<Componente>* grupo : {&abertas, &aneis})
            for (const Componente& c : *grupo)
                recortarEm(trechoParaRecortar(tr, c, perto, suavizacao), pol, &marca, &geracao, saida);
    }
    for (int t : candidatos)
        perto[t] = 0;
}

bool finito(const std::vector<QPointF>& anel)
{
    return std::all_of(anel.begin(), anel.end(),
                       [](const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); });
}

} // namespace

ModeloPreparado::ModeloPreparado(Terreno::Mdt mdt)
{
    auto ix = std::make_shared<Indices>();
    ix->mdt = std::move(mdt);
    const std::vector<Terreno::Ponto3>& p = ix->mdt.pontos;
    const std::vector<int>& t = ix->mdt.triangulos;
    const int n = static_cast<int>(t.size() / 3);
    const std::unique_ptr<int[]> vizinho(new int[t.size()]);
    ix->simples = Terreno::vizinhosPorAresta(ix->mdt, vizinho.get());
    ix->planos.dados.reset(new Plano[static_cast<size_t>(n)]);
    ix->planos.n = static_cast<size_t>(n);
    ix->janelas.reset(new Indices::Janela[static_cast<size_t>(n)]);
    const int nPartes = std::max(1, std::min(16, n / 65536));
    Espacial::emParalelo(nPartes, [&](int parte) {
        const int k1 = static_cast<int>(static_cast<std::int64_t>(n) * (parte + 1) / nPartes);
        for (int k = static_cast<int>(static_cast<std::int64_t>(n) * parte / nPartes); k < k1; ++k) {
            Plano& pl = ix->planos[k];
            for (int a = 0; a < 3; ++a) {
                pl.z[a] = p[t[3 * k + a]].z;
                pl.v[a] = t[3 * k + a];
                pl.viz[a] = vizinho[3 * k + a];
            }
            Espacial::Caixa c;
            for (int a = 0; a < 3; ++a) {
                c.incluir(p[pl.v[a]].x, p[pl.v[a]].y);
                const int u = pl.viz[a];
                if (u < 0)
                    continue;
                // The neighbour's corner off the shared edge.
                for (int b = 0; b < 3; ++b) {
                    const int w = t[3 * u + b];
                    if (w != pl.v[a] && w != pl.v[(a + 1) % 3])
                        c.incluir(p[w].x, p[w].y);
                }
            }
            ix->janelas[k] = {c.minX, c.minY, c.maxX, c.maxY};
        }
    });
    m_indices = std::move(ix);
}

const Terreno::Mdt& ModeloPreparado::mdt() const
{
    return m_indices->mdt;
}

namespace {

// Each plot's triangles, ascending: those whose window meets the plot's box. A level line smoothed up to twice runs,
// near each of its raw segments, inside the box of the segment's triangle and the next one, so a plot
// reached by a line is reached by the window of one of the line's triangles; and every triangle whose
// centroid lies in the plot is among them. One scan of the model on all cores; the plots' boxes are grown
// by a hair so that rounding in a centroid or a smoothed point never leaves out a triangle.
std::vector<std::vector<int>> triangulosPorCaixa(const ModeloPreparado::Indices& ix,
                                                 const std::vector<Espacial::Caixa>& caixas)
{
    const int nTalhoes = static_cast<int>(caixas.size());
    std::vector<std::vector<int>> porTalhao(caixas.size());
    Espacial::Caixa tudo;
    for (const Espacial::Caixa& c : caixas)
        tudo.incluir(c);
    if (tudo.vazia() || ix.planos.empty())
        return porTalhao;
    Espacial::GradeBaldes grade(tudo, nTalhoes);
    grade.adicionarTodas(caixas);
    const int n = static_cast<int>(ix.planos.size());
    const int nPartes = std::max(1, std::min(64, n / 16384));
    std::vector<std::vector<std::vector<int>>> partes(static_cast<size_t>(nPartes));
    Espacial::emParalelo(nPartes, [&](int parte) {
        std::vector<std::vector<int>>& listas = partes[static_cast<size_t>(parte)];
        listas.resize(caixas.size());
        const int k1 = static_cast<int>(static_cast<std::int64_t>(n) * (parte + 1) / nPartes);
        for (int k = static_cast<int>(static_cast<std::int64_t>(n) * parte / nPartes); k < k1; ++k) {
            const ModeloPreparado::Indices::Janela& j = ix.janelas[k];
            const Espacial::Caixa c{j.minX, j.minY, j.maxX, j.maxY};
            if (!tudo.cruza(c))
                continue;
            grade.paraCada(c, [&](int id) {
                std::vector<int>& l = listas[static_cast<size_t>(id)];
                if (caixas[id].cruza(c) && (l.empty() || l.back() != k))
                    l.push_back(k);
            });
        }
    });
    Espacial::emParalelo(nTalhoes, [&](int i) {
        size_t total = 0;
        for (const auto& listas : partes)
            total += listas[i].size();
        porTalhao[i].reserve(total);
        for (const auto& listas : partes)
            porTalhao[i].insert(porTalhao[i].end(), listas[i].begin(), listas[i].end());
    });
    return porTalhao;
}

} // namespace

std::vector<ResultadoTalhao> calcular(const ModeloPreparado& modelo, const std::vector<Talhoes::Talhao>& talhoes,
                                      const Opcoes& opcoes)
{
    const ModeloPreparado::Indices& ix = *modelo.m_indices;
    // The reach of the candidates holds for up to two smoothing passes; other models and options take
    // the whole-model cut.
    if (!ix.simples || opcoes.suavizacao > 2)
        return calcular(ix.mdt, talhoes, opcoes);
    const int nTalhoes = static_cast<int>(talhoes.size());
    std::vector<Espacial::Caixa> caixas(talhoes.size());
    for (size_t i = 0; i < talhoes.size(); ++i)
        if (finito(talhoes[i].anel)) {
            const Espacial::Caixa c = Espacial::caixaDe(talhoes[i].anel);
            const double folga = 1e-6 + 1e-12 * std::max({std::abs(c.minX), std::abs(c.minY), std::abs(c.maxX),
                                                          std::abs(c.maxY)});
            caixas[i] = c.ampliada(folga);
        }
    const std::vector<std::vector<int>> candidatos = triangulosPorCaixa(ix, caixas);
    // Each plot's result is its own: the plots run on all cores, each thread with its scratch.
    std::vector<ResultadoTalhao> resultados(talhoes.size());
    std::vector<Rascunho> rascunhos(static_cast<size_t>(Espacial::linhasParaItens(nTalhoes)));
    Espacial::emParaleloPorLinha(nTalhoes, [&](int i, int linha) {
        const Talhoes::Talhao& talhao = talhoes[i];
        if (!finito(talhao.anel)) {
            resultados[i] = std::move(calcular(ix.mdt, {talhao}, opcoes).front());
            return;
        }
        ResultadoTalhao& r = resultados[i];
        r.nome = talhao.nome;
        r.declividade =
            declividadeEm(ix.mdt, Terreno::AnelParImpar(talhao.anel), candidatos[i], &r.cotaMin, &r.cotaMax);
        std::vector<double> niveis, guias;
        if (planejarNiveis(&r, opcoes, &niveis, &guias)) {
            std::vector<double> todos = niveis;
            todos.insert(todos.end(), guias.begin(), guias.end());
            linhasPorCandidatos(ix, candidatos[i], talhao.anel, todos, niveis.size(), opcoes.suavizacao,
                                &rascunhos[linha], &r.terracos, &r.linhasGuia);
            r.comprimentoTerracos = comprimento(r.terracos);
            r.comprimentoGuias = comprimento(r.linhasGuia);
        }
    });
    return resultados;
}

} // namespace Terraceamento
