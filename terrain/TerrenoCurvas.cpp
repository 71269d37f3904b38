// Contours of the terrain model, their smoothing and their labels.

#include "terrain/Terreno.h"

#include "terrain/TerrenoInterno.h"

#include "formats/Numeros.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Terreno {

namespace {

// Cuts a terrain model into contour lines, smooths them and places elevation labels along the
// index contours. gerarCurvas picks the levels, sorts the triangles into one list per level from
// their elevation ranges, then cuts one level at a time: crossed triangle edges become vertices,
// linked through the triangles they share and chained into open lines or rings. Each chain passes
// through chaikin when smoothing is on. rotularCurvas works later on the finished curves, needing
// their index flag and level. Nothing is kept between calls, and oversized requests are cut short
// or give an empty result.
constexpr std::int64_t kMaxVaoNiveis = 20000;
constexpr size_t kMaxRotulos = 4000000;   // labels of all contours together

struct Nivel {
    double cota;
    bool mestra;
};

// The levels to cut, in output order; empty when none is valid or there would be too many.
std::vector<Nivel> niveisDe(const Mdt& mdt, const OpcoesCurvas& op)
{
    std::vector<Nivel> niveis;
    if (!op.cotas.empty()) {
        if (static_cast<std::int64_t>(op.cotas.size()) - 1 > kMaxVaoNiveis)
            return niveis;
        // Explicit levels keep the caller's order and repeats. Those at or beyond the model's
        // extremes are dropped, as is NaN, which fails both comparisons. None is marked as an
        // index contour, so rotularCurvas gives them no labels.
        for (double e : op.cotas)
            if (mdt.cotaMin < e && e < mdt.cotaMax)
                niveis.push_back({e, false});
        return niveis;
    }
    const double d = op.equidistancia;
    if (!(d > 0) || !std::isfinite(d))
        return niveis;
    // With elevations 10.2 to 13 and interval 1, the level numbers run from 11 to 12: the small
    // offset keeps a level equal to the maximum out. A level at the minimum stays in but crosses
    // no triangle. A flat model on a level gets ultimo below primeiro, hence no levels.
    const double primeiro = std::ceil(mdt.cotaMin / d - 1e-9);
    const double ultimo = std::floor(mdt.cotaMax / d - 1e-9);
    // Checked in floating point first: a tiny interval must not overflow the level numbers.
    if (!std::isfinite(primeiro) || !std::isfinite(ultimo) || ultimo < primeiro
        || ultimo - primeiro > static_cast<double>(kMaxVaoNiveis))
        return niveis;
    const std::int64_t k0 = static_cast<std::int64_t>(primeiro);
    const std::int64_t k1 = static_cast<std::int64_t>(ultimo);
    // Multiplying the level number by the interval, instead of adding the interval repeatedly,
    // keeps rounding errors from building up over many levels.
    for (std::int64_t k = k0; k <= k1; ++k)
        niveis.push_back({static_cast<double>(k) * d, op.mestraACada > 0 && k % op.mestraACada == 0});
    return niveis;
}

// Triangles whose elevation range holds each level (lowest vertex < level <= highest), in model
// order: exactly those that a pass over all triangles would find crossed.
std::vector<std::vector<int>> triangulosPorNivel(const std::vector<FaixaZ>& faixasZ, const std::vector<Nivel>& niveis)
{
    struct Ordenado {
        double cota;
        int nivel;
    };
    // Explicit levels may come unsorted, so the search runs on a sorted copy that remembers each
    // level's original number; the result is indexed by that number. niveis must not be empty,
    // because front() and back() are read below.
    std::vector<Ordenado> ordem(niveis.size());
    for (size_t i = 0; i < niveis.size(); ++i)
        ordem[i] = {niveis[i].cota, static_cast<int>(i)};
    std::sort(ordem.begin(), ordem.end(), [](const Ordenado& a, const Ordenado& b) {
        return a.cota < b.cota || (a.cota == b.cota && a.nivel < b.nivel);
    });
    const double menor = ordem.front().cota, maior = ordem.back().cota;
    // Number of sorted levels at or below z. For levels 10, 11, 12 and a triangle from 10 to 11.5,
    // the two calls give 1 and 2, so only sorted level 1, elevation 11, is cut.
    auto depoisDe = [&](double z) {
        return static_cast<int>(std::upper_bound(ordem.begin(), ordem.end(), z,
                                                 [](double v, const Ordenado& o) { return v < o.cota; })
                                - ordem.begin());
    };
    const int nTri = static_cast<int>(faixasZ.size());
    // Range of sorted levels of every triangle, found once; most triangles cross one level or none,
    // and those wholly above or below every level are passed over at once.
    std::vector<std::pair<int, int>> faixas(static_cast<size_t>(nTri), {0, 0});
    std::vector<size_t> conta(niveis.size(), 0);
    for (int k = 0; k < nTri; ++k) {
        const FaixaZ& f = faixasZ[k];
        if (f.zMax < menor || f.zMin >= maior)
            continue;
        const int ini = depoisDe(f.zMin), fim = depoisDe(f.zMax);
        faixas[k] = {ini, fim};
        for (int i = ini; i < fim; ++i)
            ++conta[ordem[i].nivel];
    }
    std::vector<std::vector<int>> porNivel(niveis.size());
    for (size_t i = 0; i < niveis.size(); ++i)
        porNivel[i].reserve(conta[i]);
    for (int k = 0; k < nTri; ++k)
        for (int i = faixas[k].first; i < faixas[k].second; ++i)
            porNivel[ordem[i].nivel].push_back(k);
    return porNivel;
}

// Puts the smaller index in the high half, so both triangles sharing an edge get the same key
// whichever way they run along it: (7, 3) and (3, 7) match.
inline std::uint64_t chaveAresta(int a, int b)
{
    const std::uint32_t lo = static_cast<std::uint32_t>(std::min(a, b));
    const std::uint32_t hi = static_cast<std::uint32_t>(std::max(a, b));
    return (static_cast<std::uint64_t>(lo) << 32) | hi;
}

// The contours of one level from the triangles that it crosses.
void cortarNivel(const Mdt& mdt, const std::vector<int>& tris, const Nivel& nivel, int suavizacao,
                 std::vector<Curva>* saida)
{
    const double e = nivel.cota;
    const std::vector<Ponto3>& p = mdt.pontos;
    const std::vector<int>& t = mdt.triangulos;

    struct Entrada {
        std::uint64_t chave;
        std::uint64_t vizinha;
        std::uint32_t ordem;
    };
    // Each crossed triangle adds two entries, one per crossed edge, naming the other edge as
    // neighbour. A key therefore appears once for an edge on the model's border and twice for one
    // shared by two triangles.
    std::vector<Entrada> entradas;
    entradas.reserve(2 * tris.size());
    std::uint32_t ordem = 0;
    for (int k : tris) {
        const int v[3] = {t[3 * k], t[3 * k + 1], t[3 * k + 2]};
        std::uint64_t cruzadas[2];
        int n = 0;
        for (int a = 0; a < 3 && n < 2; ++a) {
            const int i = v[a], j = v[(a + 1) % 3];
            // A vertex exactly at the level counts as above it. Going round the triangle the side
            // changes zero or two times, so a contour through a vertex cannot leave a triangle
            // with a single crossing. It also matches the level ranges of triangulosPorNivel.
            if ((p[i].z >= e) != (p[j].z >= e))
                cruzadas[n++] = chaveAresta(i, j);
        }
        if (n != 2)
            continue;
        entradas.push_back({cruzadas[0], cruzadas[1], ordem++});
        entradas.push_back({cruzadas[1], cruzadas[0], ordem++});
    }
    if (entradas.empty())
        return;
    // Sorted by key, each key's neighbours in the order the triangles met them.
    std::sort(entradas.begin(), entradas.end(), [](const Entrada& a, const Entrada& b) {
        return a.chave < b.chave || (a.chave == b.chave && a.ordem < b.ordem);
    });
    std::vector<std::uint64_t> chaves;
    std::vector<int> inicio;
    for (size_t i = 0; i < entradas.size(); ++i)
        if (i == 0 || entradas[i].chave != entradas[i - 1].chave) {
            // Neighbours of chaves[c] occupy positions inicio[c] up to, not including, inicio[c +
            // 1]; the extra final offset closes the last run.
            chaves.push_back(entradas[i].chave);
            inicio.push_back(static_cast<int>(i));
        }
    inicio.push_back(static_cast<int>(entradas.size()));
    std::vector<int> vizinha(entradas.size());
    // The search finds an exact match, since every neighbour key also heads the twin entry of its
    // triangle.
    for (size_t i = 0; i < entradas.size(); ++i)
        vizinha[i] = static_cast<int>(std::lower_bound(chaves.begin(), chaves.end(), entradas[i].vizinha)
                                      - chaves.begin());

    const int nChaves = static_cast<int>(chaves.size());
    std::vector<char> usada(static_cast<size_t>(nChaves), 0);
    auto vertice = [&](int c) {
        const Ponto3& a = p[static_cast<int>(chaves[c] >> 32)];
        const Ponto3& b = p[static_cast<int>(chaves[c] & 0xffffffffu)];
        // The divisor is not zero: an edge is a key only if its ends lie on different sides of the
        // level. For ends at 10 and 14 and level 11, the fraction is 0.25.
        const double f = (e - a.z) / (b.z - a.z);
        return QPointF(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f);
    };
    // Walks from c0 to the first unused neighbour until none is left, marking vertices as it goes.
    // It runs in one direction only, so the starting vertex decides whether a line comes out
    // whole.
    auto encadear = [&](int c0, std::vector<QPointF>* pts) {
        int c = c0;
        usada[c] = 1;
        pts->push_back(vertice(c));
        for (;;) {
            int prox = -1;
            for (int k = inicio[c]; k < inicio[c + 1]; ++k)
                if (!usada[vizinha[k]]) {
                    prox = vizinha[k];
                    break;
                }
            if (prox < 0)
                break;
            c = prox;
            usada[c] = 1;
            pts->push_back(vertice(c));
        }
    };
    auto emitir = [&](std::vector<QPointF>&& pts, bool fechada) {
        Curva curva;
        curva.cota = e;
        curva.mestra = nivel.mestra;
        curva.fechada = fechada;
        curva.pontos = suavizacao > 0 ? chaikin(pts, fechada, suavizacao) : std::move(pts);
        saida->push_back(std::move(curva));
    };
    // Open lines go first, from vertices with one neighbour. Starting in the middle of such a line
    // would split it. The far end is marked used by the walk, so the line is not emitted again
    // backwards.
    for (int c = 0; c < nChaves; ++c) {
        if (usada[c] || inicio[c + 1] - inicio[c] != 1)
            continue;
        std::vector<QPointF> pts;
        encadear(c, &pts);
        if (pts.size() >= 2)
            emitir(std::move(pts), false);
    }
    // What remains has no loose end, so any start will do for a ring. The first vertex is repeated
    // to close it.
    for (int c = 0; c < nChaves; ++c) {
        if (usada[c])
            continue;
        std::vector<QPointF> pts;
        encadear(c, &pts);
        if (pts.size() < 2)
            continue;
        const bool fechada = pts.size() > 2;
        if (fechada)
            pts.push_back(pts.front());
        emitir(std::move(pts), fechada);
    }
}

} // namespace

// Corner cutting: each pass replaces a corner by points a quarter of the way in from it along its
// two sides. A ring loses its repeated last vertex first, so the seam is rounded like other
// corners, and gets it back at the end.
std::vector<QPointF> chaikin(const std::vector<QPointF>& pontos, bool fechada, int passadas)
{
    std::vector<QPointF> p = pontos;
    if (fechada && p.size() > 1) {
        const QPointF d = p.back() - p.front();
        if (std::hypot(d.x(), d.y()) <= 1e-9)
            p.pop_back();
    }
    // Every pass doubles the points: an absurd pass count stops once a line is this long instead of
    // exhausting memory.
    constexpr size_t kMaxPontos = size_t(1) << 22;
    std::vector<QPointF> q;
    for (int passo = 0; passo < passadas && p.size() > 2 && p.size() <= kMaxPontos; ++passo) {
        const size_t n = p.size();
        q.clear();
        if (fechada) {
            q.reserve(2 * n);
            for (size_t j = 0; j < n; ++j) {
                const QPointF& a = p[j];
                const QPointF& b = p[(j + 1) % n];
                q.push_back(0.75 * a + 0.25 * b);
                q.push_back(0.25 * a + 0.75 * b);
            }
        } else {
            // Open lines keep both ends, so the end segments give one cut point each. (0,0),
            // (4,0), (4,4) becomes (0,0), (3,0), (4,1), (4,4): 2 * 3 - 2 points.
            q.reserve(2 * n - 2);
            q.push_back(p[0]);
            for (size_t j = 0; j + 1 < n; ++j) {
                const QPointF& a = p[j];
                const QPointF& b = p[j + 1];
                if (j > 0)
                    q.push_back(0.75 * a + 0.25 * b);
                if (j + 2 < n)
                    q.push_back(0.25 * a + 0.75 * b);
            }
            q.push_back(p[n - 1]);
        }
        p.swap(q);
    }
    if (fechada && !p.empty())
        p.push_back(p.front());
    return p;
}

// Entry k belongs to triangle k; triangulosPorNivel relies on that to turn positions into triangle
// numbers.
std::vector<FaixaZ> faixasZ(const Mdt& mdt)
{
    const std::vector<Ponto3>& p = mdt.pontos;
    const std::vector<int>& t = mdt.triangulos;
    std::vector<FaixaZ> f(t.size() / 3);
    for (size_t k = 0; k < f.size(); ++k) {
        const double z0 = p[t[3 * k]].z, z1 = p[t[3 * k + 1]].z, z2 = p[t[3 * k + 2]].z;
        f[k] = {std::min({z0, z1, z2}), std::max({z0, z1, z2})};
    }
    return f;
}

// Takes ranges computed beforehand, so they can be reused across calls. Only their count is
// checked against the model; they must come from the same model.
std::vector<Curva> gerarCurvas(const Mdt& mdt, const OpcoesCurvas& opcoes, const std::vector<FaixaZ>& faixas)
{
    std::vector<Curva> curvas;
    if (mdt.triangulos.size() < 3 || faixas.size() != mdt.triangulos.size() / 3)
        return curvas;
    const std::vector<Nivel> niveis = niveisDe(mdt, opcoes);
    if (niveis.empty())
        return curvas;
    const std::vector<std::vector<int>> porNivel = triangulosPorNivel(faixas, niveis);
    for (size_t i = 0; i < niveis.size(); ++i)
        cortarNivel(mdt, porNivel[i], niveis[i], opcoes.suavizacao, &curvas);
    return curvas;
}

std::vector<Curva> gerarCurvas(const Mdt& mdt, const OpcoesCurvas& opcoes)
{
    if (mdt.triangulos.size() < 3)
        return {};
    return gerarCurvas(mdt, opcoes, faixasZ(mdt));
}

std::vector<Rotulo> rotularCurvas(const std::vector<Curva>& curvas, double espacamento, int decimais)
{
    std::vector<Rotulo> rotulos;
    if (!(espacamento > 0))
        return rotulos;
    for (const Curva& c : curvas) {
        if (!c.mestra || c.pontos.size() < 2)
            continue;
        const std::vector<QPointF>& p = c.pontos;
        std::vector<double> acumulado(p.size(), 0.0);
        for (size_t i = 1; i < p.size(); ++i)
            acumulado[i] = acumulado[i - 1] + std::hypot(p[i].x() - p[i - 1].x(), p[i].y() - p[i - 1].y());
        const double L = acumulado.back();
        // Contours shorter than 0.4 of the spacing get no label; the negated test also skips a NaN
        // length.
        if (!(L >= 0.4 * espacamento))
            continue;
        const double porEspaco = std::trunc(L / espacamento);
        // A finite contour never asks for more labels than it has room for; the cap only guards
        // against absurd spacings.
        const int n = static_cast<int>(std::clamp(porEspaco, 1.0, 1.0e6));
        if (rotulos.size() + static_cast<size_t>(n) > kMaxRotulos)
            break;   // a model of absurd extent would otherwise exhaust memory in labels
        const QString texto = formatarCota(c.cota, decimais);
        size_t seg = 1;
        for (int j = 0; j < n; ++j) {
            // Labels sit at the middle of n equal parts. A 250 m contour at spacing 100 gets two,
            // at 62.5 and 187.5. Since s only grows, seg moves forward without restarting.
            const double s = (j + 0.5) * L / n;
            while (seg + 1 < p.size() && acumulado[seg] < s)
                ++seg;
            const QPointF& a = p[seg - 1];
            const QPointF& b = p[seg];
            const double comp = acumulado[seg] - acumulado[seg - 1];
            // Repeated vertices give a segment of zero length; its start is used instead of
            // dividing by zero.
            const double tt = comp > 0 ? std::clamp((s - acumulado[seg - 1]) / comp, 0.0, 1.0) : 0.0;
            double ang = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180.0 / 3.141592653589793;
            // Turns the text by half a circle where it would read upside down: 135 becomes -45,
            // and -90 becomes 90.
            if (ang > 90.0)
                ang -= 180.0;
            else if (ang <= -90.0)
                ang += 180.0;
            rotulos.push_back({a + (b - a) * tt, ang, texto});
        }
    }
    return rotulos;
}

QString formatarCota(double cota, int decimais)
{
    return Numeros::br(cota, std::max(0, decimais));
}

int decimaisDosRotulos(double equidistancia, int mestraACada)
{
    // An index step below 1 counts as 1. Interval 1 with step 5 gives 5 and no decimals; 0.5 gives
    // 2.5 and one decimal. The tolerance absorbs rounding in the product.
    const double passo = equidistancia * std::max(1, mestraACada);
    if (!std::isfinite(passo))
        return 0;
    return std::abs(passo - std::round(passo)) < 1e-9 ? 0 : 1;
}

} // namespace Terreno
