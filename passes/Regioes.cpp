#include "passes/Regioes.h"

#include <polyclipping/clipper.hpp>

#include <QPolygonF>

#include <cmath>
#include <map>
#include <memory>

namespace Regioes {

namespace {

namespace CL = ClipperLib;

constexpr double kEscala = 1000.0;         // millimetres
constexpr double kLimiteMitra = 4.0;       // of the stroke width 2·d, as Qt's stroker measures it
constexpr double kToleranciaArco = 0.002;  // m, chord error of round joins and discs

// Integer millimetres around a local origin; the origin keeps the doubles exact on the way back.
struct Escala {
    QPointF origem;
    CL::IntPoint paraInt(const QPointF& p) const
    {
        return CL::IntPoint(static_cast<CL::cInt>(std::llround((p.x() - origem.x()) * kEscala)),
                            static_cast<CL::cInt>(std::llround((p.y() - origem.y()) * kEscala)));
    }
    QPointF paraPonto(const CL::IntPoint& p) const
    {
        return QPointF(origem.x() + p.X / kEscala, origem.y() + p.Y / kEscala);
    }
};

QPointF centro(const QRectF& r) { return r.isNull() ? QPointF() : r.center(); }

CL::Paths paraPaths(const Regiao& r, const Escala& e)
{
    CL::Paths out;
    out.reserve(r.aneis.size());
    for (const Anel& anel : r.aneis) {
        CL::Path p;
        p.reserve(anel.size());
        for (const QPointF& q : anel) {
            const CL::IntPoint ip = e.paraInt(q);
            if (p.empty() || !(p.back() == ip))
                p.push_back(ip);
        }
        while (p.size() > 1 && p.back() == p.front())
            p.pop_back();
        if (p.size() >= 3)
            out.push_back(std::move(p));
    }
    return out;
}

Regiao deli(const CL::Paths& paths, const Escala& e)
{
    Regiao r;
    r.parImpar = true;
    for (const CL::Path& p : paths) {
        if (p.size() < 3)
            continue;
        Anel anel;
        anel.reserve(p.size());
        for (const CL::IntPoint& ip : p)
            anel.push_back(e.paraPonto(ip));
        r.aneis.push_back(std::move(anel));
    }
    return r;
}

CL::PolyFillType preenchimento(const Regiao& r) { return r.parImpar ? CL::pftEvenOdd : CL::pftNonZero; }

// Length of (x, y); the coordinates are far from overflowing, so without std::hypot's care (and cost).
double raiz(double x, double y) { return std::sqrt(x * x + y * y); }

bool finito(const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }
bool cabe(const QRectF& c, double fator = 1)
{
    return c.width() <= fator * extensaoMaxima && c.height() <= fator * extensaoMaxima;
}
// A distance the offsets take: finite and within the extent of a field.
bool distanciaUtilizavel(double d) { return std::isfinite(d) && std::abs(d) <= extensaoMaxima; }

// The operation's result, or an empty region when Clipper throws (a range it refuses, memory).
template <class F>
Regiao protegido(F f)
{
    try {
        return f();
    } catch (...) {
        return {};
    }
}

double distanciaAoSegmento(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return raiz(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

double areaComSinal(const Anel& a)
{
    double s = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        const QPointF& p = a[k];
        const QPointF& q = a[k + 1 == a.size() ? 0 : k + 1];
        s += (p.x() - a[0].x()) * (q.y() - a[0].y()) - (q.x() - a[0].x()) * (p.y() - a[0].y());
    }
    return s / 2;
}

// Mean thickness of a ring: twice its area over its perimeter (a sliver's is about 0).
double espessura(const Anel& a)
{
    double perimetro = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        const QPointF& p = a[k];
        const QPointF& q = a[k + 1 == a.size() ? 0 : k + 1];
        perimetro += raiz(q.x() - p.x(), q.y() - p.y());
    }
    return perimetro > 0 ? 2 * std::abs(areaComSinal(a)) / perimetro : 0.0;
}

// The ring (or the open polyline, its ends kept) with vertices taken out one by one while tirar(p, q, r)
// holds for a vertex q between its current neighbours p and r; the neighbours of a vertex taken out are
// looked at again. At least three vertices of a ring, two of a polyline, stay.
template <class F>
Anel tirarVertices(const Anel& a, bool fechado, F tirar)
{
    const size_t n = a.size();
    if (n < (fechado ? 4u : 3u))
        return a;
    std::vector<size_t> ant(n), prox(n);
    for (size_t k = 0; k < n; ++k) {
        ant[k] = (k + n - 1) % n;
        prox[k] = (k + 1) % n;
    }
    auto ponta = [&](size_t k) { return !fechado && (k == 0 || k + 1 == n); };
    std::vector<char> fora(n, 0);
    size_t restam = n;
    std::vector<size_t> pilha(n);
    for (size_t k = 0; k < n; ++k)
        pilha[k] = k;
    while (!pilha.empty() && restam > (fechado ? 3u : 2u)) {
        const size_t k = pilha.back();
        pilha.pop_back();
        if (fora[k] || ponta(k) || !tirar(a[ant[k]], a[k], a[prox[k]]))
            continue;
        fora[k] = 1;
        --restam;
        prox[ant[k]] = prox[k];
        ant[prox[k]] = ant[k];
        pilha.push_back(ant[k]);
        pilha.push_back(prox[k]);
    }
    Anel out;
    out.reserve(restam);
    for (size_t k = 0; k < n; ++k)
        if (!fora[k])
            out.push_back(a[k]);
    return out;
}

// The ring (or the open polyline, its ends kept) without the spikes of a jitter: vertices where it turns
// by more than 15 degrees while they lie within the tolerance of the chord of their neighbours (a real
// corner lies far from it), taken out one by one until none is left.
Anel semEspinhos(const Anel& a, double tol, bool fechado)
{
    const double cosLimite = std::cos(M_PI / 12);
    return tirarVertices(a, fechado, [&](const QPointF& p, const QPointF& q, const QPointF& r) {
        const double ux = q.x() - p.x(), uy = q.y() - p.y(), vx = r.x() - q.x(), vy = r.y() - q.y();
        const double lu = raiz(ux, uy), lv = raiz(vx, vy);
        if (lu == 0 || lv == 0)
            return true;
        return (ux * vx + uy * vy) / (lu * lv) < cosLimite && distanciaAoSegmento(q, p, r) <= tol;
    });
}

// Marks the vertices Douglas–Peucker keeps strictly between a[i] and a[j % n] (index n: vertex 0).
void douglasPeucker(const Anel& a, size_t i0, size_t j0, double tol, std::vector<char>& manter)
{
    const size_t n = a.size();
    std::vector<std::pair<size_t, size_t>> pilha = {{i0, j0}};
    while (!pilha.empty()) {
        const auto [i, j] = pilha.back();
        pilha.pop_back();
        if (j - i < 2)
            continue;
        const QPointF& pa = a[i];
        const QPointF& pb = a[j % n];
        size_t melhor = i;
        double dMax = -1;
        for (size_t k = i + 1; k < j; ++k) {
            const double d = distanciaAoSegmento(a[k], pa, pb);
            if (d > dMax) {
                dMax = d;
                melhor = k;
            }
        }
        if (dMax > tol) {
            manter[melhor] = 1;
            pilha.push_back({i, melhor});
            pilha.push_back({melhor, j});
        }
    }
}

Anel mantidos(const Anel& a, const std::vector<char>& manter)
{
    Anel out;
    for (size_t k = 0; k < a.size(); ++k)
        if (manter[k])
            out.push_back(a[k]);
    return out;
}

bool perto(const QPointF& p, const QPointF& q, double d) { return raiz(p.x() - q.x(), p.y() - q.y()) < d; }

// Douglas–Peucker on a closed ring: split at vertex 0 and the vertex farthest from it, then each
// run keeps its farthest vertex while that lies beyond the tolerance. Douglas–Peucker keeps the
// outliers of a jitter as spikes (whose mitres cut deep into an offset); vertices closer than four
// times the tolerance to the last one kept go first, which leaves neighbours far apart compared
// with the jitter.
Anel aplainarAnel(const Anel& anel, double tol)
{
    if (anel.size() < 4)
        return anel;
    Anel a;
    a.reserve(anel.size());
    for (const QPointF& p : anel)
        if (a.empty() || !perto(p, a.back(), 4 * tol))
            a.push_back(p);
    while (a.size() > 1 && perto(a.back(), a[0], 4 * tol))
        a.pop_back();
    const size_t n = a.size();
    if (n < 4)
        return a;
    size_t longe = 0;
    double dLonge = -1;
    for (size_t k = 1; k < n; ++k) {
        const double d = raiz(a[k].x() - a[0].x(), a[k].y() - a[0].y());
        if (d > dLonge) {
            dLonge = d;
            longe = k;
        }
    }
    std::vector<char> manter(n, 0);
    manter[0] = manter[longe] = 1;
    douglasPeucker(a, 0, longe, tol, manter);
    douglasPeucker(a, longe, n, tol, manter);
    return semEspinhos(mantidos(a, manter), 3 * tol, true);
}

// Raw offset outline of one closed ring (points in millimetres as doubles), each vertex along the right
// normal of its edges by delta: miter joins bevelled past the limit, or round joins, on the outer side
// of a turn; on the inner side the vertex itself, so that the positive winding keeps what is left.
void contornoBruto(const std::vector<QPointF>& v, double delta, bool redondo, bool fechado, CL::Path& out)
{
    const size_t n = v.size();
    if (n < 2)
        return;
    auto normal = [&](size_t i, size_t j) {
        const double dx = v[j].x() - v[i].x(), dy = v[j].y() - v[i].y();
        const double l = raiz(dx, dy);
        return QPointF(dy / l, -dx / l);
    };
    auto emitir = [&](const QPointF& p) {
        out.push_back(CL::IntPoint(static_cast<CL::cInt>(std::llround(p.x())),
                                   static_cast<CL::cInt>(std::llround(p.y()))));
    };
    const double passosPorRad = [&] {
        const double tol = kToleranciaArco * kEscala;
        const double a = std::abs(delta) > tol ? std::acos(1.0 - tol / std::abs(delta)) : M_PI / 4;
        return 1.0 / std::max(a, 1e-3);
    }();
    // lAnt and lProx: lengths of the edges before and after the vertex.
    auto juntar = [&](const QPointF& p, const QPointF& n1, const QPointF& n2, double lAnt, double lProx) {
        const double seno = n1.x() * n2.y() - n1.y() * n2.x();
        const double cosseno = n1.x() * n2.x() + n1.y() * n2.y();
        if (seno * delta < 0 || (seno == 0 && cosseno > 0)) {
            // Inner side of the turn (or straight on).
            if (std::abs(seno * delta) < 1.0 && cosseno > 0) {
                emitir(p + n1 * delta);
                return;
            }
            // When both offset lines meet within half of each edge, their meeting point is the
            // offset's corner; otherwise the vertex itself keeps the loop's winding right.
            if (cosseno > 0) {
                const double recuo = std::abs(delta) * std::abs(seno) / (1.0 + cosseno);
                if (recuo <= 0.5 * std::min(lAnt, lProx)) {
                    emitir(p + (n1 + n2) * (delta / (1.0 + cosseno)));
                    return;
                }
            }
            emitir(p + n1 * delta);
            emitir(p);
            emitir(p + n2 * delta);
            return;
        }
        if (redondo) {
            const double a0 = std::atan2(n1.y(), n1.x());
            const double varredura = std::atan2(seno, cosseno);
            const int passos = std::max(1, static_cast<int>(std::ceil(std::abs(varredura) * passosPorRad)));
            for (int k = 0; k <= passos; ++k) {
                const double a = a0 + varredura * k / passos;
                emitir(p + QPointF(std::cos(a), std::sin(a)) * delta);
            }
            return;
        }
        // The miter point lies tan(turn / 2)·|delta| along each offset line past its end; beyond the
        // limit (times the stroke width) both lines are cut there and joined straight.
        const double alem = std::abs(seno) / std::max(1.0 + cosseno, 1e-300);
        const double limite = 2 * kLimiteMitra;
        if (1.0 + cosseno > 0 && alem <= limite) {
            emitir(p + (n1 + n2) * (delta / (1.0 + cosseno)));
            return;
        }
        const QPointF d1(-n1.y(), n1.x()), d2(-n2.y(), n2.x());
        const double l = limite * std::abs(delta);
        emitir(p + n1 * delta + d1 * l);
        emitir(p + n2 * delta - d2 * l);
    };
    auto comp = [&](size_t i, size_t j) { return raiz(v[j].x() - v[i].x(), v[j].y() - v[i].y()); };
    if (fechado) {
        for (size_t k = 0; k < n; ++k) {
            const size_t a = (k + n - 1) % n, b = (k + 1) % n;
            juntar(v[k], normal(a, k), normal(k, b), comp(a, k), comp(k, b));
        }
        return;
    }
    // Open polyline: forward along one side, flat cap, back along the other, flat cap.
    for (size_t k = 0; k < n; ++k) {
        if (k == 0) {
            emitir(v[0] + normal(0, 1) * delta);
        } else if (k == n - 1) {
            const QPointF nn = normal(n - 2, n - 1);
            emitir(v[k] + nn * delta);
            emitir(v[k] - nn * delta);
        } else {
            juntar(v[k], normal(k - 1, k), normal(k, k + 1), comp(k - 1, k), comp(k, k + 1));
        }
    }
    for (size_t k = n - 1; k-- > 1;)
        juntar(v[k], normal(k + 1, k), normal(k, k - 1), comp(k + 1, k), comp(k, k - 1));
    emitir(v[0] - normal(0, 1) * delta);
}

// Miter joins of the other side of a ring's band stroke (offset -delta) that reach past the band's
// half-width: a stroke subtracted or united takes them along, and a long one can reach beyond the
// region's far side, so the offset keeps them as separate wedges.
void cunhas(const std::vector<QPointF>& v, double delta, CL::Paths& out)
{
    const size_t n = v.size();
    if (n < 3)
        return;
    const double d = -delta, ad = std::abs(delta);
    const double limite = 2 * kLimiteMitra;
    auto normal = [&](size_t i, size_t j) {
        const double dx = v[j].x() - v[i].x(), dy = v[j].y() - v[i].y();
        const double l = raiz(dx, dy);
        return QPointF(dy / l, -dx / l);
    };
    auto ip = [](const QPointF& p) {
        return CL::IntPoint(static_cast<CL::cInt>(std::llround(p.x())), static_cast<CL::cInt>(std::llround(p.y())));
    };
    for (size_t k = 0; k < n; ++k) {
        const QPointF n1 = normal((k + n - 1) % n, k), n2 = normal(k, (k + 1) % n);
        const double seno = n1.x() * n2.y() - n1.y() * n2.x();
        const double cosseno = n1.x() * n2.x() + n1.y() * n2.y();
        if (!(seno * d > 0))
            continue;
        const double alem = std::abs(seno) / std::max(1.0 + cosseno, 1e-300);
        if (alem * ad < 1.0 || alem <= 1.0) // within a millimetre of the band, or a turn of 90 degrees or less
            continue;
        const QPointF& p = v[k];
        CL::Path w;
        w.push_back(ip(p));
        w.push_back(ip(p + n1 * d));
        if (1.0 + cosseno > 0 && alem <= limite) {
            w.push_back(ip(p + (n1 + n2) * (d / (1.0 + cosseno))));
        } else {
            const QPointF d1(-n1.y(), n1.x()), d2(-n2.y(), n2.x());
            w.push_back(ip(p + n1 * d + d1 * (limite * ad)));
            w.push_back(ip(p + n2 * d - d2 * (limite * ad)));
        }
        w.push_back(ip(p + n2 * d));
        out.push_back(std::move(w));
    }
}

std::vector<QPointF> emMilimetros(const CL::Path& p)
{
    std::vector<QPointF> v;
    v.reserve(p.size());
    for (const CL::IntPoint& ip : p)
        v.push_back(QPointF(static_cast<double>(ip.X), static_cast<double>(ip.Y)));
    return v;
}

CL::Paths unir(const CL::Paths& paths, CL::PolyFillType tipo)
{
    CL::Clipper c;
    c.AddPaths(paths, CL::ptSubject, true);
    CL::Paths out;
    c.Execute(CL::ctUnion, out, tipo, tipo);
    return out;
}

// Adds the ring without its closing repeats, when at least three vertices remain.
void adicionarAnel(Regiao& r, Anel a)
{
    while (a.size() > 1 && a.back() == a.front())
        a.pop_back();
    if (a.size() >= 3)
        r.aneis.push_back(std::move(a));
}

} // namespace

bool utilizavel(const Anel& anel)
{
    for (const QPointF& p : anel)
        if (!finito(p))
            return false;
    return cabe(caixa(anel));
}

bool utilizavel(const Regiao& regiao)
{
    for (const Anel& a : regiao.aneis)
        for (const QPointF& p : a)
            if (!finito(p))
                return false;
    return cabe(caixa(regiao));
}

double ruido(const Regiao& regiao)
{
    std::vector<double> d;
    for (const Anel& a : regiao.aneis) {
        const size_t n = a.size();
        if (n < 3)
            continue;
        for (size_t k = 0; k < n; ++k)
            d.push_back(distanciaAoSegmento(a[k], a[(k + n - 1) % n], a[(k + 1) % n]));
    }
    if (d.empty())
        return 0;
    std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
    return d[d.size() / 2];
}

Regiao aplainar(const Regiao& regiao, double tolerancia)
{
    if (!(tolerancia > 0))
        return regiao;
    Regiao r;
    r.parImpar = regiao.parImpar;
    for (const Anel& a : regiao.aneis) {
        Anel s = aplainarAnel(a, tolerancia);
        if (s.size() >= 3 && std::abs(areaComSinal(s)) > tolerancia * tolerancia)
            r.aneis.push_back(std::move(s));
    }
    return r;
}

Anel aplainarLinha(const Anel& linha, double tolerancia, double pontas)
{
    if (!(tolerancia > 0) || linha.size() < 3)
        return linha;
    Anel a;
    a.reserve(linha.size());
    for (size_t k = 0; k + 1 < linha.size(); ++k)
        if (a.empty() || !perto(linha[k], a.back(), 4 * tolerancia))
            a.push_back(linha[k]);
    while (a.size() > 1 && perto(a.back(), linha.back(), 4 * tolerancia))
        a.pop_back();
    a.push_back(linha.back());
    std::vector<char> manter(a.size(), 0);
    manter.front() = manter.back() = 1;
    douglasPeucker(a, 0, a.size() - 1, tolerancia, manter);
    const Anel s = semEspinhos(mantidos(a, manter), 3 * tolerancia, false);
    // The end segments set the direction of a band's flat caps, and a short one takes it from the
    // jitter: up to the length asked, the vertices beside an end go while those gone stay within the
    // spikes' reach of the chord from the end to the next one kept.
    auto dentro = [&](size_t ponta, size_t de, size_t ate, size_t outro) {
        for (size_t k = de; k <= ate; ++k)
            if (distanciaAoSegmento(s[k], s[ponta], s[outro]) > 3 * tolerancia)
                return false;
        return true;
    };
    const size_t u = s.size() - 1;
    size_t i = 1, j = u - 1;
    while (i < j && perto(s[0], s[i], pontas) && dentro(0, 1, i, i + 1))
        ++i;
    while (j > i && perto(s[u], s[j], pontas) && dentro(u, j, u - 1, j - 1))
        --j;
    Anel out = {s.front()};
    out.insert(out.end(), s.begin() + static_cast<long>(i), s.begin() + static_cast<long>(j) + 1);
    out.push_back(s.back());
    return out;
}

Regiao semDegenerados(const Regiao& regiao)
{
    constexpr double kEspessura = 0.01; // m
    Regiao r;
    r.parImpar = regiao.parImpar;
    for (const Anel& a : regiao.aneis)
        if (espessura(a) >= kEspessura)
            r.aneis.push_back(a);
    return r;
}


Regiao semEsporas(const Regiao& regiao, double tolerancia)
{
    Regiao r;
    r.parImpar = regiao.parImpar;
    // A spur's tip: the ring turns back, the far end of the shorter edge within the tolerance of the
    // longer edge's line.
    auto espora = [tolerancia](const QPointF& p, const QPointF& q, const QPointF& r) {
        const QPointF u = q - p, w = r - q;
        const double lu = raiz(u.x(), u.y()), lw = raiz(w.x(), w.y());
        if (lu == 0 || lw == 0)
            return true;
        return u.x() * w.x() + u.y() * w.y() < 0
            && std::abs(u.x() * w.y() - u.y() * w.x()) <= tolerancia * std::max(lu, lw);
    };
    for (const Anel& a : regiao.aneis)
        adicionarAnel(r, tirarVertices(a, true, espora));
    return r;
}

double toleranciaRuido(const Regiao& regiao)
{
    // Three times the median scatter drops nearly all of a jitter's zig-zags.
    constexpr double kMinima = 0.02, kMaxima = 1.0; // m
    return std::clamp(3 * ruido(regiao), kMinima, kMaxima);
}

double toleranciaDeslocamento(const Regiao& regiao, const std::vector<double>& distancias)
{
    // Offsets cost about the vertices times the vertices an offset edge crosses (the distance over the
    // spacing); below this ratio that stays small and the ring is offset as it is.
    constexpr double kVerticesPorDistancia = 40;
    double dMin = 0, dMax = 0;
    for (double d : distancias) {
        const double a = std::abs(d);
        if (!(a >= 1e-9) || !std::isfinite(a))
            continue;
        dMin = dMin > 0 ? std::min(dMin, a) : a;
        dMax = std::max(dMax, a);
    }
    double perimetro = 0;
    size_t arestas = 0;
    for (const Anel& a : regiao.aneis) {
        for (size_t k = 0; k < a.size(); ++k) {
            const QPointF& p = a[k];
            const QPointF& q = a[k + 1 == a.size() ? 0 : k + 1];
            perimetro += raiz(q.x() - p.x(), q.y() - p.y());
        }
        arestas += a.size();
    }
    if (dMax <= 0 || arestas == 0 || perimetro / static_cast<double>(arestas) * kVerticesPorDistancia >= dMax)
        return 0;
    return std::min(toleranciaRuido(regiao), dMin / 6);
}

double toleranciaFaixas(const Regiao& regiao, const std::vector<double>& larguras)
{
    constexpr double kTremorRelativo = 0.05;
    const double tol = toleranciaDeslocamento(regiao, larguras);
    if (tol > 0)
        return tol;
    double dMin = 0;
    for (double d : larguras)
        if (std::isfinite(d) && d >= 1e-9)
            dMin = dMin > 0 ? std::min(dMin, d) : d;
    std::vector<double> arestas;
    for (const Anel& a : regiao.aneis)
        for (size_t k = 0; k < a.size(); ++k) {
            const QPointF& p = a[k];
            const QPointF& q = a[k + 1 == a.size() ? 0 : k + 1];
            arestas.push_back(raiz(q.x() - p.x(), q.y() - p.y()));
        }
    if (!(dMin > 0) || arestas.empty())
        return 0;
    std::nth_element(arestas.begin(), arestas.begin() + arestas.size() / 2, arestas.end());
    // A drawn ring's corners lie far from their neighbours' chords too, but far beside its bands.
    const double r = ruido(regiao);
    if (!(r > kTremorRelativo * arestas[arestas.size() / 2]) || !(6 * r <= dMin))
        return 0;
    return std::min(toleranciaRuido(regiao), dMin / 6);
}

Regiao deCaminho(const QPainterPath& caminho)
{
    const bool parImpar = caminho.fillRule() == Qt::OddEvenFill;
    return caminho.isEmpty() ? dePoligonos({}, parImpar) : dePoligonos(caminho.toSubpathPolygons(), parImpar);
}

Regiao dePoligonos(const QList<QPolygonF>& poligonos, bool parImpar)
{
    Regiao r;
    r.parImpar = parImpar;
    for (const QPolygonF& pol : poligonos)
        adicionarAnel(r, Anel(pol.begin(), pol.end()));
    return r;
}

Regiao deAnel(const Anel& anel)
{
    Regiao r;
    adicionarAnel(r, anel);
    return r;
}

QPainterPath paraCaminho(const Regiao& regiao)
{
    QPainterPath p;
    p.setFillRule(regiao.parImpar ? Qt::OddEvenFill : Qt::WindingFill);
    for (const Anel& a : regiao.aneis) {
        if (a.size() < 3)
            continue;
        p.moveTo(a[0]);
        for (size_t k = 1; k < a.size(); ++k)
            p.lineTo(a[k]);
        p.closeSubpath();
    }
    return p;
}

QRectF caixa(const Anel& anel)
{
    if (anel.empty())
        return {};
    double x0 = anel[0].x(), x1 = x0, y0 = anel[0].y(), y1 = y0;
    for (const QPointF& p : anel) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

QRectF caixa(const Regiao& regiao)
{
    QRectF c;
    bool tem = false;
    for (const Anel& a : regiao.aneis) {
        if (a.empty())
            continue;
        const QRectF r = caixa(a);
        c = tem ? QRectF(QPointF(std::min(c.left(), r.left()), std::min(c.top(), r.top())),
                         QPointF(std::max(c.right(), r.right()), std::max(c.bottom(), r.bottom())))
                : r;
        tem = true;
    }
    return c;
}

Regiao operar(const Regiao& a, const Regiao& b, Operacao op, const QPointF* origem)
{
    if (!utilizavel(a) || !utilizavel(b))
        return {};
    QRectF cx = caixa(a);
    const QRectF cb = caixa(b);
    if (cx.isNull())
        cx = cb;
    else if (!cb.isNull())
        cx = cx.united(cb);
    if (!cabe(cx, 4))
        return {};
    // An origin given far from the operands would leave Clipper's range: the centre is taken instead.
    const bool daOrigem = origem && finito(*origem) && cabe(cx.united(QRectF(*origem, QSizeF(0, 0))), 4);
    return protegido([&] {
        const Escala e{daOrigem ? *origem : centro(cx)};
        CL::Clipper c;
        c.AddPaths(paraPaths(a, e), CL::ptSubject, true);
        c.AddPaths(paraPaths(b, e), CL::ptClip, true);
        const CL::ClipType tipo = op == Operacao::Uniao       ? CL::ctUnion
                                  : op == Operacao::Diferenca ? CL::ctDifference
                                                              : CL::ctIntersection;
        CL::Paths out;
        c.Execute(tipo, out, preenchimento(a), preenchimento(b));
        return deli(out, e);
    });
}

Regiao simplificar(const Regiao& regiao)
{
    if (!utilizavel(regiao))
        return {};
    return protegido([&] {
        const Escala e{centro(caixa(regiao))};
        return deli(unir(paraPaths(regiao, e), preenchimento(regiao)), e);
    });
}

namespace {

// Union of many paths: groups of neighbours (by the left of their boxes) first, each by the fill rule
// given, then the merged groups pairwise, so that no Boolean operation meets more than its neighbours'
// merged outlines.
CL::Paths unirEmArvore(CL::Paths paths, CL::PolyFillType folhas)
{
    constexpr size_t kGrupo = 32;
    auto esquerda = [](const CL::Path& p) {
        CL::cInt x = p.empty() ? 0 : p[0].X;
        for (const CL::IntPoint& q : p)
            x = std::min(x, q.X);
        return x;
    };
    std::vector<std::pair<CL::cInt, size_t>> ordem;
    for (size_t k = 0; k < paths.size(); ++k)
        ordem.push_back({esquerda(paths[k]), k});
    std::sort(ordem.begin(), ordem.end());
    std::vector<CL::Paths> grupos;
    for (size_t k = 0; k < ordem.size(); k += kGrupo) {
        CL::Paths g;
        for (size_t j = k; j < std::min(ordem.size(), k + kGrupo); ++j)
            g.push_back(std::move(paths[ordem[j].second]));
        grupos.push_back(unir(g, folhas));
    }
    while (grupos.size() > 1) {
        std::vector<CL::Paths> proximos;
        for (size_t k = 0; k + 1 < grupos.size(); k += 2) {
            CL::Paths g = std::move(grupos[k]);
            g.insert(g.end(), grupos[k + 1].begin(), grupos[k + 1].end());
            proximos.push_back(unir(g, CL::pftNonZero));
        }
        if (grupos.size() % 2)
            proximos.push_back(std::move(grupos.back()));
        grupos = std::move(proximos);
    }
    return grupos.empty() ? CL::Paths() : grupos.front();
}

// Above this many rings a shrink takes its holes' growth apart (unirEmArvore).
constexpr size_t kMuitosAneis = 64;

// The mitred shrink (delta < 0) of normalised rings with many holes, as the positive winding of all the
// raw outlines keeps it (a grown hole winds -1 over its outer ring's +1), one outer ring at a time: the
// outer ring shrunk minus the union of its grown holes, united by neighbours, and of the wedges. Each hole
// belongs to the smallest outer ring around it; a point closer to another part's boundary than the
// distance is closer to its own, so the parts shrink apart.
CL::Paths encolherComFuros(const std::vector<std::vector<QPointF>>& vertices, double delta)
{
    struct Parte {
        size_t anel;
        double area;
        QRectF caixa;
        CL::Paths furos, extras;
    };
    std::vector<Parte> partes;
    std::vector<size_t> furos;
    for (size_t k = 0; k < vertices.size(); ++k) {
        const double a = areaComSinal(vertices[k]);
        if (a > 0)
            partes.push_back({k, a, caixa(vertices[k]), {}, {}});
        else
            furos.push_back(k);
    }
    std::sort(partes.begin(), partes.end(), [](const Parte& x, const Parte& y) { return x.area < y.area; });
    std::vector<std::unique_ptr<Localizador>> dentro(partes.size());
    if (partes.empty())
        return {};
    for (size_t h : furos) {
        const std::vector<QPointF>& v = vertices[h];
        size_t j = 0;
        for (; j + 1 < partes.size(); ++j) {
            if (!partes[j].caixa.contains(v[0]))
                continue;
            if (!dentro[j])
                dentro[j] = std::make_unique<Localizador>(deAnel(vertices[partes[j].anel]));
            if (dentro[j]->contem(v[0]))
                break;
        }
        CL::Path bruto;
        contornoBruto(v, delta, false, true, bruto);
        partes[j].furos.push_back(std::move(bruto));
        cunhas(v, delta, partes[j].extras);
    }
    CL::Paths res;
    for (Parte& parte : partes) {
        const std::vector<QPointF>& v = vertices[parte.anel];
        CL::Path externo;
        contornoBruto(v, delta, false, true, externo);
        cunhas(v, delta, parte.extras);
        CL::Paths tirar = unirEmArvore(std::move(parte.furos), CL::pftNegative);
        tirar.insert(tirar.end(), parte.extras.begin(), parte.extras.end());
        CL::Clipper c;
        c.AddPath(externo, CL::ptSubject, true);
        c.AddPaths(tirar, CL::ptClip, true);
        CL::Paths r;
        c.Execute(CL::ctDifference, r, CL::pftPositive, CL::pftNonZero);
        res.insert(res.end(), r.begin(), r.end());
    }
    return res;
}

std::vector<Regiao> deslocarTodas(const Regiao& regiao, const std::vector<double>& distancias, bool redondo,
                                  double tolerancia)
{
    std::vector<Regiao> out(distancias.size(), regiao);
    if (regiao.vazia())
        return out;
    const double tol = tolerancia < 0 ? toleranciaDeslocamento(regiao, distancias) : tolerancia;
    const Regiao base = aplainar(regiao, tol);
    const Escala e{centro(caixa(base))};
    // Normalised once: outer rings counter-clockwise, holes clockwise, so that the right normal points
    // out of the region everywhere and a positive delta grows it. Where a jittered ring crossed itself
    // this leaves slivers no thicker than the jitter, whose sharp mitres would cut deep into the
    // offset: with a tolerance they go.
    const CL::Paths normais = unir(paraPaths(base, e), preenchimento(base));
    std::vector<std::vector<QPointF>> vertices;
    for (const CL::Path& p : normais) {
        std::vector<QPointF> v = emMilimetros(p);
        if (tol > 0 && espessura(v) < tol * kEscala)
            continue;
        vertices.push_back(std::move(v));
    }
    for (size_t i = 0; i < distancias.size(); ++i) {
        const double d = distancias[i];
        if (std::abs(d) < 1e-9)
            continue;
        if (!distanciaUtilizavel(d)) {
            out[i] = {};
            continue;
        }
        const double delta = -d * kEscala;
        if (d > 0 && !redondo && vertices.size() > kMuitosAneis) {
            out[i] = deli(encolherComFuros(vertices, delta), e);
            continue;
        }
        CL::Paths brutos, extras;
        brutos.reserve(vertices.size());
        for (const std::vector<QPointF>& v : vertices) {
            CL::Path bruto;
            bruto.reserve(v.size() + 8);
            contornoBruto(v, delta, redondo, true, bruto);
            brutos.push_back(std::move(bruto));
            if (!redondo)
                cunhas(v, delta, extras);
        }
        if (extras.empty()) {
            out[i] = deli(unir(brutos, CL::pftPositive), e);
            continue;
        }
        CL::Clipper c;
        c.AddPaths(brutos, CL::ptSubject, true);
        c.AddPaths(extras, CL::ptClip, true);
        CL::Paths res;
        c.Execute(delta > 0 ? CL::ctUnion : CL::ctDifference, res, CL::pftPositive, CL::pftNonZero);
        out[i] = deli(res, e);
    }
    return out;
}

} // namespace

std::vector<Regiao> deslocarVarios(const Regiao& regiao, const std::vector<double>& distancias, bool redondo,
                                   double tolerancia)
{
    if (!utilizavel(regiao))
        return std::vector<Regiao>(distancias.size());
    try {
        return deslocarTodas(regiao, distancias, redondo, tolerancia);
    } catch (...) {
        return std::vector<Regiao>(distancias.size());
    }
}

std::vector<Regiao> deslocarCada(const Regiao& regiao, const std::vector<double>& distancias)
{
    std::vector<Regiao> out(distancias.size());
    std::map<double, std::vector<size_t>> porTolerancia;
    for (size_t i = 0; i < distancias.size(); ++i) {
        if (regiao.vazia() || std::abs(distancias[i]) < 1e-9)
            out[i] = regiao;
        else
            porTolerancia[toleranciaDeslocamento(regiao, {distancias[i]})].push_back(i);
    }
    for (const auto& [tolerancia, indices] : porTolerancia) {
        std::vector<double> grupo;
        for (size_t i : indices)
            grupo.push_back(distancias[i]);
        std::vector<Regiao> feitas = deslocarVarios(regiao, grupo, false, tolerancia);
        for (size_t k = 0; k < indices.size(); ++k)
            out[indices[k]] = std::move(feitas[k]);
    }
    return out;
}

Regiao deslocar(const Regiao& regiao, double d, bool redondo)
{
    if (regiao.vazia() || std::abs(d) < 1e-9)
        return regiao;
    return deslocarVarios(regiao, {d}, redondo).front();
}

Regiao faixa(const Anel& linha, bool fechada, double d, bool redondo)
{
    if (!(d > 0) || !distanciaUtilizavel(d) || linha.size() < 2 || !utilizavel(linha))
        return {};
    if (fechada) {
        const Regiao r = deAnel(linha);
        return operar(deslocar(r, -d, redondo), deslocar(r, d, redondo), Operacao::Diferenca);
    }
    const Escala e{centro(caixa(linha))};
    std::vector<QPointF> v;
    for (const QPointF& p : linha) {
        const CL::IntPoint ip = e.paraInt(p);
        const QPointF q(static_cast<double>(ip.X), static_cast<double>(ip.Y));
        if (v.empty() || v.back() != q)
            v.push_back(q);
    }
    if (v.size() < 2)
        return {};
    return protegido([&] {
        CL::Path bruto;
        contornoBruto(v, d * kEscala, redondo, false, bruto);
        return deli(unir({bruto}, CL::pftNonZero), e);
    });
}

Regiao disco(const QPointF& centroDisco, double raio)
{
    Regiao r;
    if (!(raio > 0) || !distanciaUtilizavel(raio) || !finito(centroDisco))
        return r;
    const double a = raio > kToleranciaArco ? std::acos(1.0 - kToleranciaArco / raio) : M_PI / 4;
    const int n = std::clamp(static_cast<int>(std::ceil(M_PI / a)), 16, 4096);
    Anel anel;
    anel.reserve(n);
    for (int k = 0; k < n; ++k) {
        const double t = 2 * M_PI * k / n;
        anel.push_back(centroDisco + QPointF(raio * std::cos(t), raio * std::sin(t)));
    }
    r.aneis.push_back(std::move(anel));
    return r;
}

Localizador::Localizador(const Regiao& regiao) : m_parImpar(regiao.parImpar)
{
    const QRectF c = caixa(regiao);
    size_t total = 0;
    for (const Anel& a : regiao.aneis)
        total += a.size();
    if (c.isNull() || total == 0 || !utilizavel(regiao))
        return;
    const int faixas = static_cast<int>(std::clamp<size_t>(total / 4, 1, 4096));
    m_y0 = c.top();
    m_passo = std::max(c.height() / faixas, 1e-9);
    m_faixas.assign(faixas, {});
    for (const Anel& a : regiao.aneis) {
        const size_t n = a.size();
        for (size_t i = 0; i < n; ++i) {
            const QPointF& p = a[i];
            const QPointF& q = a[(i + 1) % n];
            if (p.y() == q.y())
                continue;
            const int f0 = std::clamp(static_cast<int>((std::min(p.y(), q.y()) - m_y0) / m_passo), 0, faixas - 1);
            const int f1 = std::clamp(static_cast<int>((std::max(p.y(), q.y()) - m_y0) / m_passo), 0, faixas - 1);
            for (int f = f0; f <= f1; ++f)
                m_faixas[f].push_back({p.x(), p.y(), q.x(), q.y()});
        }
    }
}

bool Localizador::contem(const QPointF& p) const
{
    if (m_faixas.empty())
        return false;
    const double t = (p.y() - m_y0) / m_passo;
    if (!(t >= 0) || t > static_cast<double>(m_faixas.size()))
        return false;
    const int f = std::min(static_cast<int>(t), static_cast<int>(m_faixas.size()) - 1);
    int enrolamento = 0;
    for (const Aresta& e : m_faixas[f]) {
        if ((p.y() >= e.y1) == (p.y() >= e.y2))
            continue;
        const double x = e.x1 + (p.y() - e.y1) / (e.y2 - e.y1) * (e.x2 - e.x1);
        if (x > p.x())
            enrolamento += e.y2 > e.y1 ? 1 : -1;
    }
    return m_parImpar ? (enrolamento % 2 != 0) : enrolamento != 0;
}

} // namespace Regioes
