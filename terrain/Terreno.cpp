#include "terrain/Terreno.h"

#include "spatial/Espacial.h"
#include "spatial/Paralelo.h"

#include "terrain/TerrenoDelaunay.h"
#include "terrain/TerrenoInterno.h"
#include "terrain/TerrenoOrdenacao.h"
#include "terrain/TerrenoPoligono.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

namespace Terreno {

namespace {

struct ChaveMm {
    std::int64_t x;
    std::int64_t y;
    int ponto;
};

// llround(v * 1000), saturated so that absurd magnitudes still give a defined key.
std::int64_t milimetros(double v)
{
    const double mm = v * 1000.0;
    constexpr double limite = 9.0e18;
    if (mm >= limite)
        return static_cast<std::int64_t>(limite);
    if (mm <= -limite)
        return -static_cast<std::int64_t>(limite);
    return std::llround(mm);
}

bool finito(const Ponto3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Marks in `fica` the first point of every run of equal keys; the keys are sorted with equal keys in
// input order. Returns the number of the others.
template <class Igual>
int marcarPrimeiros(size_t n, Igual igual, std::vector<char>* fica, const std::vector<int>& indices)
{
    int repetidos = 0;
    for (size_t k = 0; k < n; ++k) {
        if (k > 0 && igual(k))
            ++repetidos;
        else
            (*fica)[indices[k]] = 1;
    }
    return repetidos;
}

// First point of every millimetre key, in input order; the same survivors as an ordered set of keys
// filled in input order, found by one sort.
std::vector<Ponto3> semDuplicados(const std::vector<Ponto3>& entrada, int* duplicados)
{
    std::int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    size_t finitos = 0;
    for (const Ponto3& p : entrada) {
        if (!finito(p))
            continue;
        const std::int64_t kx = milimetros(p.x), ky = milimetros(p.y);
        if (finitos++ == 0) {
            x0 = x1 = kx;
            y0 = y1 = ky;
        } else {
            x0 = std::min(x0, kx);
            x1 = std::max(x1, kx);
            y0 = std::min(y0, ky);
            y1 = std::max(y1, ky);
        }
    }
    std::vector<char> fica(entrada.size(), 0);
    std::vector<int> indices(finitos);
    int repetidos = 0;
    // A farm spans far less than 2^31 mm each way: (x, y) then fits in one 64-bit key whose order is
    // the (x, then y) order, sorted by a stable radix sort.
    const std::uint64_t faixaX = static_cast<std::uint64_t>(x1) - static_cast<std::uint64_t>(x0);
    const std::uint64_t faixaY = static_cast<std::uint64_t>(y1) - static_cast<std::uint64_t>(y0);
    if (faixaX < (1ull << 31) && faixaY < (1ull << 31)) {
        std::vector<ChaveIndice> ordem;
        ordem.reserve(finitos);
        for (size_t i = 0; i < entrada.size(); ++i) {
            const Ponto3& p = entrada[i];
            if (!finito(p))
                continue;
            const std::uint64_t rx = static_cast<std::uint64_t>(milimetros(p.x) - x0);
            const std::uint64_t ry = static_cast<std::uint64_t>(milimetros(p.y) - y0);
            ordem.push_back({rx * (faixaY + 1) + ry, static_cast<int>(i)});
        }
        ordenarPorChave(ordem);
        for (size_t k = 0; k < ordem.size(); ++k)
            indices[k] = ordem[k].indice;
        repetidos = marcarPrimeiros(
            ordem.size(), [&](size_t k) { return ordem[k].chave == ordem[k - 1].chave; }, &fica, indices);
    } else {
        std::vector<ChaveMm> chaves;
        chaves.reserve(finitos);
        for (size_t i = 0; i < entrada.size(); ++i) {
            const Ponto3& p = entrada[i];
            if (finito(p))
                chaves.push_back({milimetros(p.x), milimetros(p.y), static_cast<int>(i)});
        }
        std::sort(chaves.begin(), chaves.end(), [](const ChaveMm& a, const ChaveMm& b) {
            if (a.x != b.x)
                return a.x < b.x;
            if (a.y != b.y)
                return a.y < b.y;
            return a.ponto < b.ponto;
        });
        for (size_t k = 0; k < chaves.size(); ++k)
            indices[k] = chaves[k].ponto;
        repetidos = marcarPrimeiros(
            chaves.size(),
            [&](size_t k) { return chaves[k].x == chaves[k - 1].x && chaves[k].y == chaves[k - 1].y; }, &fica,
            indices);
    }
    *duplicados = repetidos;
    std::vector<Ponto3> saida;
    saida.reserve(finitos - static_cast<size_t>(repetidos));
    for (size_t i = 0; i < entrada.size(); ++i)
        if (fica[i])
            saida.push_back(entrada[i]);
    return saida;
}

double quadrado(double v)
{
    return v * v;
}

} // namespace

Mdt gerarMdt(const std::vector<Ponto3>& pontos, const OpcoesMdt& opcoes)
{
    Mdt mdt;
    if (pontos.empty())
        return mdt;
    mdt.pontos = semDuplicados(pontos, &mdt.duplicados);
    const size_t n = mdt.pontos.size();
    if (n < 3)
        return mdt;

    std::vector<double> xy(2 * n);
    const double ox = mdt.pontos[0].x, oy = mdt.pontos[0].y;
    for (size_t i = 0; i < n; ++i) {
        xy[2 * i] = mdt.pontos[i].x - ox;
        xy[2 * i + 1] = mdt.pontos[i].y - oy;
    }
    Delaunator d;
    d.update(xy);
    std::vector<int> tri = std::move(d.triangulos);
    d.semiArestas = std::vector<int>();

    std::vector<AnelParImpar> recortes;
    for (const std::vector<QPointF>& anel : opcoes.recorte)
        if (anel.size() >= 3)
            recortes.emplace_back(anel);
    const bool limitaLado = opcoes.ladoMaximo > 0;
    const double lado2 = quadrado(opcoes.ladoMaximo);

    size_t ficam = 0;
    const std::vector<Ponto3>& p = mdt.pontos;
    for (size_t t = 0; t + 2 < tri.size(); t += 3) {
        const Ponto3& a = p[tri[t]];
        const Ponto3& b = p[tri[t + 1]];
        const Ponto3& c = p[tri[t + 2]];
        if (limitaLado
            && (quadrado(b.x - a.x) + quadrado(b.y - a.y) > lado2 || quadrado(c.x - b.x) + quadrado(c.y - b.y) > lado2
                || quadrado(a.x - c.x) + quadrado(a.y - c.y) > lado2))
            continue;
        if (!recortes.empty()) {
            const QPointF centro((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0);
            bool dentro = false;
            for (const AnelParImpar& r : recortes)
                if (r.contem(centro)) {
                    dentro = true;
                    break;
                }
            if (!dentro)
                continue;
        }
        tri[ficam] = tri[t];
        tri[ficam + 1] = tri[t + 1];
        tri[ficam + 2] = tri[t + 2];
        ficam += 3;
    }
    tri.resize(ficam);
    if (ficam < tri.capacity() / 4 * 3)
        tri.shrink_to_fit();   // only worth a copy when the filters dropped many triangles
    mdt.triangulos = std::move(tri);

    if (!mdt.triangulos.empty()) {
        double zMin = std::numeric_limits<double>::infinity();
        double zMax = -std::numeric_limits<double>::infinity();
        // The used points marked first (a small array that stays in cache), then read in order.
        std::vector<char> usado(n, 0);
        for (int v : mdt.triangulos)
            usado[v] = 1;
        for (size_t i = 0; i < n; ++i) {
            if (!usado[i])
                continue;
            zMin = std::min(zMin, p[i].z);
            zMax = std::max(zMax, p[i].z);
        }
        mdt.cotaMin = zMin;
        mdt.cotaMax = zMax;
    }
    return mdt;
}

namespace {

// The bucket grid of the model's triangles.
std::shared_ptr<const IndiceMdt> construirIndice(const Mdt& mdt)
{
    const std::int64_t nPontos = static_cast<std::int64_t>(mdt.pontos.size());
    const int nTriangulos = static_cast<int>(mdt.triangulos.size() / 3);
    auto novo = std::make_shared<IndiceMdt>();
    novo->nPontos = nPontos;
    novo->nTriangulos = nTriangulos;
    if (nTriangulos == 0)
        return novo;

    const std::vector<Ponto3>& p = mdt.pontos;
    const std::vector<int>& t = mdt.triangulos;
    // The triangles' boxes, read once from the scattered points on all cores (the bounds do not depend
    // on the order they are taken in).
    std::vector<Espacial::Caixa> caixasTri(static_cast<size_t>(nTriangulos));
    const int nPartes = std::max(1, std::min(64, nTriangulos / 65536));
    std::vector<Espacial::Caixa> caixasPartes(static_cast<size_t>(nPartes));
    Espacial::emParalelo(nPartes, [&](int parte) {
        const int k0 = static_cast<int>(static_cast<std::int64_t>(nTriangulos) * parte / nPartes);
        const int k1 = static_cast<int>(static_cast<std::int64_t>(nTriangulos) * (parte + 1) / nPartes);
        for (int k = k0; k < k1; ++k) {
            Espacial::Caixa& c = caixasTri[k];
            for (int a = 0; a < 3; ++a)
                c.incluir(p[t[3 * k + a]].x, p[t[3 * k + a]].y);
            caixasPartes[parte].incluir(c);
        }
    });
    Espacial::Caixa caixa;
    for (const Espacial::Caixa& c : caixasPartes)
        caixa.incluir(c);
    const double minX = caixa.minX, minY = caixa.minY;
    const double w = std::max(caixa.maxX - minX, 1e-6);
    const double h = std::max(caixa.maxY - minY, 1e-6);
    const double alvo = std::min(4000000.0, std::max(1.0, nTriangulos * 0.5));
    double celula = std::max(1e-6, std::sqrt(w * h / alvo));
    // A long, thin extent would otherwise ask for more cells than an int counts.
    constexpr double kMaxCelulas = 16000000.0;
    for (;;) {
        const double c = std::max(1.0, std::ceil(w / celula));
        const double l = std::max(1.0, std::ceil(h / celula));
        if (c * l <= kMaxCelulas)
            break;
        celula *= std::sqrt(c * l / kMaxCelulas) * 1.0001;
    }
    IndiceMdt& ix = *novo;
    ix.celula = celula;
    ix.colunas = std::max(1, static_cast<int>(std::ceil(w / celula)));
    ix.linhas = std::max(1, static_cast<int>(std::ceil(h / celula)));
    ix.x0 = minX;
    ix.y0 = minY;

    // Cells from trunc of the grid coordinate, clamped: for a clamped index trunc and floor agree.
    const auto faixa = Espacial::celulaLimitada;
    struct Celulas {
        int c0, c1, l0, l1;   // first and last column and row
    };
    std::vector<Celulas> caixas(static_cast<size_t>(nTriangulos));
    const size_t nCelulas = static_cast<size_t>(ix.colunas) * static_cast<size_t>(ix.linhas);
    std::vector<std::int64_t> conta(nCelulas + 1, 0);
    for (int k = 0; k < nTriangulos; ++k) {
        const Espacial::Caixa& b = caixasTri[k];
        Celulas& cx = caixas[k];
        cx.c0 = faixa(b.minX, ix.x0, celula, ix.colunas);
        cx.c1 = faixa(b.maxX, ix.x0, celula, ix.colunas);
        cx.l0 = faixa(b.minY, ix.y0, celula, ix.linhas);
        cx.l1 = faixa(b.maxY, ix.y0, celula, ix.linhas);
        for (int l = cx.l0; l <= cx.l1; ++l)
            for (int c2 = cx.c0; c2 <= cx.c1; ++c2)
                ++conta[static_cast<size_t>(l) * ix.colunas + c2 + 1];
    }
    std::vector<Espacial::Caixa>().swap(caixasTri);
    for (size_t c = 0; c < nCelulas; ++c)
        conta[c + 1] += conta[c];
    ix.inicio.resize(nCelulas + 1);
    for (size_t c = 0; c <= nCelulas; ++c)
        ix.inicio[c] = static_cast<int>(std::min<std::int64_t>(conta[c], std::numeric_limits<int>::max()));
    ix.lista.resize(static_cast<size_t>(ix.inicio[nCelulas]));
    std::vector<int> livre(ix.inicio.begin(), ix.inicio.end() - 1);
    for (int k = 0; k < nTriangulos; ++k) {
        const Celulas& cx = caixas[k];
        for (int l = cx.l0; l <= cx.l1; ++l)
            for (int c2 = cx.c0; c2 <= cx.c1; ++c2) {
                int& pos = livre[static_cast<size_t>(l) * ix.colunas + c2];
                if (pos < static_cast<int>(ix.lista.size()))
                    ix.lista[pos++] = k;
            }
    }
    return novo;
}

} // namespace

IndiceAnexado::IndiceAnexado(const IndiceAnexado& outro)
{
    const std::lock_guard<std::mutex> trava(outro.m_guarda);
    tomar(outro.m_dono);
}

IndiceAnexado::IndiceAnexado(IndiceAnexado&& outro) noexcept
    : m_dono(std::move(outro.m_dono))
{
    // A model being moved from has no other reader.
    m_pronto.store(m_dono.get(), std::memory_order_release);
    outro.reset();
}

IndiceAnexado& IndiceAnexado::operator=(const IndiceAnexado& outro)
{
    if (this != &outro) {
        std::shared_ptr<const IndiceMdt> dono;
        {
            const std::lock_guard<std::mutex> trava(outro.m_guarda);
            dono = outro.m_dono;
        }
        reset();
        tomar(std::move(dono));
    }
    return *this;
}

IndiceAnexado& IndiceAnexado::operator=(IndiceAnexado&& outro) noexcept
{
    if (this != &outro) {
        reset();
        tomar(std::move(outro.m_dono));
        outro.reset();
    }
    return *this;
}

void IndiceAnexado::reset()
{
    m_pronto.store(nullptr, std::memory_order_release);
    m_dono.reset();
    m_anterior.reset();
}

void IndiceAnexado::tomar(std::shared_ptr<const IndiceMdt> indice) const
{
    m_anterior = std::move(m_dono);
    m_dono = std::move(indice);
    m_pronto.store(m_dono.get(), std::memory_order_release);
}

const IndiceMdt& indiceDe(const Mdt& mdt)
{
    const std::int64_t nPontos = static_cast<std::int64_t>(mdt.pontos.size());
    const std::int64_t nTriangulos = static_cast<std::int64_t>(mdt.triangulos.size() / 3);
    auto serve = [&](const IndiceMdt* ix) {
        return ix && ix->nPontos == nPontos && ix->nTriangulos == nTriangulos;
    };
    if (const IndiceMdt* ix = mdt.indice.get(); serve(ix))
        return *ix;
    // The threads that miss it wait here while the first one builds it.
    const std::lock_guard<std::mutex> trava(mdt.indice.m_guarda);
    if (const IndiceMdt* ix = mdt.indice.get(); serve(ix))
        return *ix;
    mdt.indice.tomar(construirIndice(mdt));
    return *mdt.indice.get();
}

bool vizinhosPorAresta(const Mdt& mdt, int* vizinho)
{
    const std::vector<int>& t = mdt.triangulos;
    const int nPontos = static_cast<int>(mdt.pontos.size());
    const int nTriangulos = static_cast<int>(t.size() / 3);
    // Each edge is filed under its lower point, the points shared out in ranges: the blocks of
    // triangles count and then copy their edges into the ranges' shares, and each range groups its
    // edges by point, so that every edge is read once per step and written by one thread.
    const int nPartes = std::max(1, std::min(16, nPontos / 65536));
    const int nBlocos = std::max(1, std::min(64, nTriangulos / 16384));
    auto parteDe = [&](int ponto) {
        return static_cast<int>(static_cast<std::int64_t>(ponto) * nPartes / nPontos);
    };
    // The first point of a range: the least p with parteDe(p) == parte.
    auto inicioDe = [&](int parte) {
        return static_cast<int>((static_cast<std::int64_t>(nPontos) * parte + nPartes - 1) / nPartes);
    };
    struct Aresta {
        int menor, maior;   // its points
        int aresta;         // 3 * triangle + k
    };
    // For every edge of the block whose points are in the model: f(edge, lower point, higher point).
    auto paraCada = [&](int bloco, auto f) {
        const int k0 = static_cast<int>(static_cast<std::int64_t>(nTriangulos) * bloco / nBlocos);
        const int k1 = static_cast<int>(static_cast<std::int64_t>(nTriangulos) * (bloco + 1) / nBlocos);
        for (int e = 3 * k0; e < 3 * k1; ++e) {
            const int a = t[e], b = t[e % 3 == 2 ? e - 2 : e + 1];
            const int lo = std::min(a, b), hi = std::max(a, b);
            if (lo >= 0 && hi < nPontos)
                f(e, lo, hi);
            else
                vizinho[e] = -1;
        }
    };
    std::vector<std::int64_t> posicao(static_cast<size_t>(nBlocos) * nPartes, 0);
    Espacial::emParalelo(nBlocos, [&](int bloco) {
        std::int64_t* conta = posicao.data() + static_cast<size_t>(bloco) * nPartes;
        paraCada(bloco, [&](int, int lo, int) { ++conta[parteDe(lo)]; });
    });
    std::vector<std::int64_t> inicioParte(static_cast<size_t>(nPartes) + 1, 0);
    std::int64_t soma = 0;
    for (int parte = 0; parte < nPartes; ++parte) {
        inicioParte[parte] = soma;
        for (int bloco = 0; bloco < nBlocos; ++bloco) {
            std::int64_t& c = posicao[static_cast<size_t>(bloco) * nPartes + parte];
            const std::int64_t k = c;
            c = soma;
            soma += k;
        }
    }
    inicioParte[nPartes] = soma;
    const std::unique_ptr<Aresta[]> arestas(new Aresta[static_cast<size_t>(soma)]);
    Espacial::emParalelo(nBlocos, [&](int bloco) {
        std::int64_t* livre = posicao.data() + static_cast<size_t>(bloco) * nPartes;
        paraCada(bloco, [&](int e, int lo, int hi) { arestas[livre[parteDe(lo)]++] = {lo, hi, e}; });
    });
    std::vector<char> simples(static_cast<size_t>(nPartes), 1);
    Espacial::emParalelo(nPartes, [&](int parte) {
        const int v0 = inicioDe(parte), v1 = inicioDe(parte + 1);
        const Aresta* de = arestas.get() + inicioParte[parte];
        const Aresta* ate = arestas.get() + inicioParte[parte + 1];
        std::vector<int> inicio(static_cast<size_t>(v1 - v0) + 1, 0);
        for (const Aresta* x = de; x < ate; ++x)
            ++inicio[static_cast<size_t>(x->menor - v0) + 1];
        for (size_t i = 1; i < inicio.size(); ++i)
            inicio[i] += inicio[i - 1];
        std::vector<Aresta> porPonto(static_cast<size_t>(ate - de));
        {
            std::vector<int> livre(inicio.begin(), inicio.end() - 1);
            for (const Aresta* x = de; x < ate; ++x)
                porPonto[static_cast<size_t>(livre[static_cast<size_t>(x->menor - v0)]++)] = *x;
        }
        // A point has a handful of edges: sorted in place, equal higher points side by side.
        for (size_t i = 0; i + 1 < inicio.size(); ++i) {
            Aresta* a0 = porPonto.data() + inicio[i];
            Aresta* a1 = porPonto.data() + inicio[i + 1];
            for (Aresta* x = a0 + 1; x < a1; ++x)
                for (Aresta* y = x; y > a0 && y[-1].maior > y->maior; --y)
                    std::swap(y[-1], *y);
            for (Aresta* x = a0; x < a1;) {
                Aresta* y = x + 1;
                while (y < a1 && y->maior == x->maior)
                    ++y;
                if (y - x == 2) {
                    vizinho[x[0].aresta] = x[1].aresta / 3;
                    vizinho[x[1].aresta] = x[0].aresta / 3;
                } else {
                    simples[static_cast<size_t>(parte)] &= y - x < 2;
                    for (Aresta* z = x; z < y; ++z)
                        vizinho[z->aresta] = -1;
                }
                x = y;
            }
        }
    });
    return std::all_of(simples.begin(), simples.end(), [](char s) { return s != 0; });
}

namespace {

// Barycentric weights of p in the triangle; false for a triangle of (almost) no area.
inline bool baricentricas(const Ponto3& a, const Ponto3& b, const Ponto3& c, double px, double py, double* l0,
                          double* l1)
{
    const double det = (a.y - c.y) * (c.x - b.x) + (b.y - c.y) * (a.x - c.x);
    if (std::abs(det) < 1e-15)
        return false;
    *l0 = ((b.y - c.y) * (px - c.x) + (c.x - b.x) * (py - c.y)) / det;
    *l1 = ((c.y - a.y) * (px - c.x) + (a.x - c.x) * (py - c.y)) / det;
    return true;
}

// The elevation of p in the triangle when p lies in it (within the lookup's tolerance); cotaEm and the
// lattice scan share it so that both give the same bits.
inline bool cotaNoTriangulo(const Ponto3& a, const Ponto3& b, const Ponto3& c, double px, double py,
                            double* z)
{
    double l0, l1;
    if (!baricentricas(a, b, c, px, py, &l0, &l1))
        return false;
    if (l0 < -1e-9 || l1 < -1e-9)
        return false;
    const double l2 = 1.0 - l0 - l1;
    if (l2 < -1e-9)
        return false;
    *z = l0 * a.z + l1 * b.z + l2 * c.z;
    return true;
}

// Whether cotaEm looks the coordinate up at all: within the index grid but for its tolerance.
inline bool dentroDoIndice(double v, double origem, double celula, int n)
{
    const double g = (v - origem) / celula;
    return !(g < -1e-9 || g > n + 1e-9);
}

// First k in [0, n) with v[k] >= alvo (n when none), from a guess that assumes near-even spacing.
int primeiroNaoMenor(const double* v, int n, double alvo)
{
    int k = 0;
    if (n > 1) {
        const double passo = (v[n - 1] - v[0]) / (n - 1);
        const double f = passo > 0 ? std::floor((alvo - v[0]) / passo) : 0.0;
        k = !(f > 0) ? 0 : f >= n ? n : static_cast<int>(f);
    }
    while (k > 0 && v[k - 1] >= alvo)
        --k;
    while (k < n && v[k] < alvo)
        ++k;
    return k;
}

// Whether the index lists triangle tri in cell cel.
inline bool listado(const IndiceMdt& ix, size_t cel, int tri)
{
    const int* inicio = ix.lista.data() + ix.inicio[cel];
    const int* fim = ix.lista.data() + ix.inicio[cel + 1];
    return std::binary_search(inicio, fim, tri);
}

} // namespace

bool cotaEm(const Mdt& mdt, const QPointF& p, double* cota)
{
    if (mdt.triangulos.size() < 3)
        return false;
    const double px = p.x(), py = p.y();
    if (!std::isfinite(px) || !std::isfinite(py))
        return false;
    const IndiceMdt& ix = indiceDe(mdt);
    const double gx = (px - ix.x0) / ix.celula;
    const double gy = (py - ix.y0) / ix.celula;
    if (gx < -1e-9 || gy < -1e-9 || gx > ix.colunas + 1e-9 || gy > ix.linhas + 1e-9)
        return false;
    const int col = Espacial::celulaLimitada(px, ix.x0, ix.celula, ix.colunas);
    const int lin = Espacial::celulaLimitada(py, ix.y0, ix.celula, ix.linhas);
    const size_t celula = static_cast<size_t>(lin) * ix.colunas + col;
    const Ponto3* v = mdt.pontos.data();
    const int* t = mdt.triangulos.data();
    for (int k = ix.inicio[celula]; k < ix.inicio[celula + 1]; ++k) {
        const int tri = ix.lista[k];
        double z;
        if (!cotaNoTriangulo(v[t[3 * tri]], v[t[3 * tri + 1]], v[t[3 * tri + 2]], px, py, &z))
            continue;
        if (cota)
            *cota = z;
        return true;
    }
    return false;
}

void cotasNaGrade(const Mdt& mdt, const double* xs, int nx, const double* ys, int ny, double* z)
{
    if (nx <= 0 || ny <= 0)
        return;
    std::fill(z, z + static_cast<size_t>(nx) * ny, std::numeric_limits<double>::quiet_NaN());
    if (mdt.triangulos.size() < 3)
        return;
    const IndiceMdt& ix = indiceDe(mdt);
    const auto faixa = Espacial::celulaLimitada;

    // The index cell cotaEm reads for every lattice column and row, or -1 where it reads none.
    std::vector<int> colDe(static_cast<size_t>(nx)), linDe(static_cast<size_t>(ny));
    for (int j = 0; j < nx; ++j)
        colDe[j] = std::isfinite(xs[j]) && dentroDoIndice(xs[j], ix.x0, ix.celula, ix.colunas)
                       ? faixa(xs[j], ix.x0, ix.celula, ix.colunas)
                       : -1;
    for (int i = 0; i < ny; ++i)
        linDe[i] = std::isfinite(ys[i]) && dentroDoIndice(ys[i], ix.y0, ix.celula, ix.linhas)
                       ? faixa(ys[i], ix.y0, ix.celula, ix.linhas)
                       : -1;
    int cA = ix.colunas, cB = -1, lA = ix.linhas, lB = -1;
    for (int c : colDe)
        if (c >= 0) {
            cA = std::min(cA, c);
            cB = std::max(cB, c);
        }
    for (int l : linDe)
        if (l >= 0) {
            lA = std::min(lA, l);
            lB = std::max(lB, l);
        }
    if (cB < 0 || lB < 0)
        return;

    // cotaEm takes the first triangle of the point's cell list (ascending) that holds the point; here
    // every triangle listed in the lattice's cells is scanned once, in any order, over the points it
    // may hold, and the lowest triangle number that holds a point wins it.
    std::vector<int> dono(static_cast<size_t>(nx) * ny, std::numeric_limits<int>::max());
    const Ponto3* v = mdt.pontos.data();
    const int* t = mdt.triangulos.data();
    constexpr double u = 1.1102230246251565e-16;   // unit roundoff
    for (int l = lA; l <= lB; ++l) {
        for (int c = cA; c <= cB; ++c) {
            const size_t cel = static_cast<size_t>(l) * ix.colunas + c;
            for (int k = ix.inicio[cel]; k < ix.inicio[cel + 1]; ++k) {
                const int tri = ix.lista[k];
                // A triangle's cells form a rectangle: it is taken in the first of them that this scan
                // meets, told from the ascending lists of the cells west and south.
                if ((c > cA && listado(ix, cel - 1, tri)) || (l > lA && listado(ix, cel - ix.colunas, tri)))
                    continue;
                const Ponto3& a = v[t[3 * tri]];
                const Ponto3& b = v[t[3 * tri + 1]];
                const Ponto3& cc = v[t[3 * tri + 2]];
                const double minX = std::min({a.x, b.x, cc.x}), maxX = std::max({a.x, b.x, cc.x});
                const double minY = std::min({a.y, b.y, cc.y}), maxY = std::max({a.y, b.y, cc.y});
                const int c0 = faixa(minX, ix.x0, ix.celula, ix.colunas);
                const int c1 = faixa(maxX, ix.x0, ix.celula, ix.colunas);
                const int l0 = faixa(minY, ix.y0, ix.celula, ix.linhas);
                const int l1 = faixa(maxY, ix.y0, ix.celula, ix.linhas);
                const double det = (a.y - cc.y) * (cc.x - b.x) + (b.y - cc.y) * (a.x - cc.x);
                if (std::abs(det) < 1e-15)
                    continue;
                // A point the test accepts lies within 2·eps·s of the triangle's box, eps being the
                // tolerance plus the rounding of the weights (bounded from the triangle's shape); for
                // a triangle too thin for that bound, every point of its cells is tried.
                const double lado = std::max(maxX - minX, maxY - minY);
                const double forma = lado * lado / std::abs(det);
                const double erro = 16 * u * forma + 32 * u * forma * forma + 4 * u;
                const double folga = 1e-6 * ix.celula;
                double x0 = ix.x0 + c0 * ix.celula - folga, x1 = ix.x0 + (c1 + 1) * ix.celula + folga;
                double y0 = ix.y0 + l0 * ix.celula - folga, y1 = ix.y0 + (l1 + 1) * ix.celula + folga;
                if (erro < 1e-4) {
                    const double m = 4 * (1e-9 + 2 * erro) * lado + 1e-12 * lado;
                    x0 = minX - m;
                    x1 = maxX + m;
                    y0 = minY - m;
                    y1 = maxY + m;
                }
                const int j0 = primeiroNaoMenor(xs, nx, x0);
                const int i0 = primeiroNaoMenor(ys, ny, y0);
                for (int i = i0; i < ny && ys[i] <= y1; ++i) {
                    if (linDe[i] < l0 || linDe[i] > l1)
                        continue;
                    const double py = ys[i];
                    int* donoLinha = dono.data() + static_cast<size_t>(i) * nx;
                    double* zLinha = z + static_cast<size_t>(i) * nx;
                    for (int j = j0; j < nx && xs[j] <= x1; ++j) {
                        if (donoLinha[j] <= tri || colDe[j] < c0 || colDe[j] > c1)
                            continue;
                        double zz;
                        if (cotaNoTriangulo(a, b, cc, xs[j], py, &zz)) {
                            donoLinha[j] = tri;
                            zLinha[j] = zz;
                        }
                    }
                }
            }
        }
    }
}

bool umaAUmaCompensa(const IndiceMdt& ix, double area, double consultas)
{
    const double areaIndice = static_cast<double>(ix.colunas) * ix.linhas * ix.celula * ix.celula;
    const double densidade = ix.nTriangulos / std::max(1e-300, areaIndice);   // triangles per m²
    return area * densidade > consultas;
}

std::vector<TrechoLinha> cortarLinha(const Mdt& mdt, const QPointF& a, const QPointF& b)
{
    std::vector<TrechoLinha> trechos;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double L = std::hypot(dx, dy);
    if (mdt.triangulos.size() < 3 || !(L > 0) || !std::isfinite(L) || !std::isfinite(a.x()) || !std::isfinite(a.y()))
        return trechos;
    const IndiceMdt& ix = indiceDe(mdt);
    const double cel = ix.celula;

    // Only the stretch of the segment within one cell of the grid can meet a listed triangle; the
    // samples outside it would visit no cell, so they are not taken (a segment far longer than the
    // model stays cheap).
    double t0 = 0.0, t1 = 1.0;
    const double minX = ix.x0 - cel, maxX = ix.x0 + (ix.colunas + 1) * cel;
    const double minY = ix.y0 - cel, maxY = ix.y0 + (ix.linhas + 1) * cel;
    auto limitar = [&](double origem, double passo, double lo, double hi) {
        if (passo == 0.0)
            return origem >= lo && origem <= hi;
        double u0 = (lo - origem) / passo, u1 = (hi - origem) / passo;
        if (u0 > u1)
            std::swap(u0, u1);
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
        return t0 <= t1;
    };
    if (!limitar(a.x(), dx, minX, maxX) || !limitar(a.y(), dy, minY, maxY))
        return trechos;

    const double m = std::max(1.0, std::ceil(L / (0.25 * cel)));
    double sPrimeiro = std::floor(t0 * m), sUltimo = std::ceil(t1 * m);
    // Sample numbers past 2^52 no longer step by one: such a segment is sampled over its stretch
    // near the grid instead, as densely (the stretch spans only a few grid widths).
    const bool exato = std::isfinite(m) && sUltimo < 4503599627370496.0;
    const double ax = exato ? a.x() : a.x() + dx * t0, ay = exato ? a.y() : a.y() + dy * t0;
    const double ex = exato ? dx : dx * (t1 - t0), ey = exato ? dy : dy * (t1 - t0);
    double mm = m;
    if (!exato) {
        mm = std::max(1.0, std::ceil((t1 - t0) * L / (0.25 * cel)));
        sPrimeiro = 0.0;
        sUltimo = mm;
    }
    const int nTri = static_cast<int>(mdt.triangulos.size() / 3);
    std::vector<char> visto(static_cast<size_t>(nTri), 0);
    std::vector<int> candidatos;
    const std::int64_t nAmostras = static_cast<std::int64_t>(sUltimo - sPrimeiro);
    for (std::int64_t j = 0; j <= nAmostras; ++j) {
        const double s = sPrimeiro + static_cast<double>(j);
        const double x = ax + ex * (s / mm), y = ay + ey * (s / mm);
        const double fc = std::floor((x - ix.x0) / cel), fl = std::floor((y - ix.y0) / cel);
        if (fc < -1.0 || fl < -1.0 || fc > ix.colunas || fl > ix.linhas)
            continue;
        const int col = static_cast<int>(fc), lin = static_cast<int>(fl);
        for (int l = lin - 1; l <= lin + 1; ++l) {
            if (l < 0 || l >= ix.linhas)
                continue;
            for (int c = col - 1; c <= col + 1; ++c) {
                if (c < 0 || c >= ix.colunas)
                    continue;
                const size_t cc = static_cast<size_t>(l) * ix.colunas + c;
                for (int k = ix.inicio[cc]; k < ix.inicio[cc + 1]; ++k) {
                    const int tri = ix.lista[k];
                    if (!visto[tri]) {
                        visto[tri] = 1;
                        candidatos.push_back(tri);
                    }
                }
            }
        }
    }

    auto cruz = [](double ux, double uy, double wx, double wy) { return ux * wy - uy * wx; };
    const Ponto3* v = mdt.pontos.data();
    const int* t = mdt.triangulos.data();
    for (int tri : candidatos) {
        const Ponto3* P[3] = {&v[t[3 * tri]], &v[t[3 * tri + 1]], &v[t[3 * tri + 2]]};
        const double A = (P[1]->x - P[0]->x) * (P[2]->y - P[0]->y) - (P[2]->x - P[0]->x) * (P[1]->y - P[0]->y);
        if (std::abs(A) < 1e-15)
            continue;
        const double sigma = A > 0 ? 1.0 : -1.0;
        double tIn = 0.0, tOut = 1.0;
        bool fora = false;
        for (int k = 0; k < 3 && !fora; ++k) {
            const Ponto3& pi = *P[k];
            const Ponto3& pj = *P[(k + 1) % 3];
            const double ex = pj.x - pi.x, ey = pj.y - pi.y;
            const double num = sigma * cruz(ex, ey, a.x() - pi.x, a.y() - pi.y);
            const double den = sigma * cruz(ex, ey, dx, dy);
            if (std::abs(den) < 1e-15) {
                if (num < -1e-9)
                    fora = true;
            } else {
                const double tc = -num / den;
                if (den > 0)
                    tIn = std::max(tIn, tc);
                else
                    tOut = std::min(tOut, tc);
            }
            if (tIn > tOut + 1e-12)
                fora = true;
        }
        if (fora || !(tOut - tIn > 1e-12))
            continue;
        auto cotaNo = [&](double tt) {
            const double px = a.x() + dx * tt, py = a.y() + dy * tt;
            double l0 = 0, l1 = 0;
            baricentricas(*P[0], *P[1], *P[2], px, py, &l0, &l1);
            return l0 * P[0]->z + l1 * P[1]->z + (1.0 - l0 - l1) * P[2]->z;
        };
        trechos.push_back({L * tIn, cotaNo(tIn), L * tOut, cotaNo(tOut)});
    }
    std::sort(trechos.begin(), trechos.end(),
              [](const TrechoLinha& x, const TrechoLinha& y) { return x.distanciaInicio < y.distanciaInicio; });
    return trechos;
}

std::vector<std::vector<QPointF>> emendarTrechos(const std::vector<TrechoLinha>& trechos, double tolerancia)
{
    std::vector<std::vector<QPointF>> linhas;
    double fim = -1e300;
    for (const TrechoLinha& t : trechos) {
        if (t.distanciaFim <= fim + 1e-12)
            continue;
        if (linhas.empty() || t.distanciaInicio > fim + tolerancia)
            linhas.push_back({QPointF(t.distanciaInicio, t.cotaInicio), QPointF(t.distanciaFim, t.cotaFim)});
        else
            linhas.back().push_back(QPointF(t.distanciaFim, t.cotaFim));
        fim = t.distanciaFim;
    }
    return linhas;
}

} // namespace Terreno
