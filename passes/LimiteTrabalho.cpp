/*
 * Works out the boundary a field is worked within: from the outer ring, limite takes away or adds
 * a band along the sides that have one, rounds the chosen corners and subtracts the cut-outs, in
 * that order. A side holds two vertex indices into the ring as anelAberto returns it, plus its
 * band and the corner at its end. The sides should follow each other once round the ring:
 * ladosBemFormados checks this, ladosAutomaticos builds such a list, and dividir and
 * juntarComSeguinte keep it so. The Boolean work is left to Regioes, where positive offsets go
 * inwards.
 */
#include "passes/LimiteTrabalho.h"

#include "passes/Regioes.h"
#include "passes/Tiros.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace LimiteTrabalho {

namespace {

using Regioes::Operacao;
using Regioes::Regiao;

double dist(const QPointF& a, const QPointF& b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }
double cruz(const QPointF& a, const QPointF& b) { return a.x() * b.y() - a.y() * b.x(); }
double dot(const QPointF& a, const QPointF& b) { return a.x() * b.x() + a.y() * b.y(); }

// Wraps past vertex 0: with n = 10, a side from 8 to 2 has ((2 - 8) % 10 + 10) % 10 = 4 edges.
// Equal ends give 0, which arestasDoLado reads as the whole ring.
int contarArestas(const Lado& l, int n) { return ((l.fim - l.ini) % n + n) % n; }
// manobra 0 means no band whatever dist says; in limite, 1 takes the band off the field and other
// values add it.
bool temFaixa(const Lado& l) { return l.manobra != 0 && l.dist > 0; }
// The edges a side runs along; a side that starts where it ends runs round the whole ring.
int arestasDoLado(const Lado& l, int n)
{
    const int e = contarArestas(l, n);
    return e == 0 ? n : e;
}

Regiao unirTodas(const std::vector<Regiao>& partes)
{
    // Only gathers the rings. Under the odd-even rule two overlapping bands would cancel each
    // other where they overlap; the winding rule lets a later Boolean operation read them as one.
    Regiao r;
    r.parImpar = false;
    for (const Regiao& p : partes)
        r.aneis.insert(r.aneis.end(), p.aneis.begin(), p.aneis.end());
    return r;
}

// Sides and cut-outs with their numbers in range: a band, radius or margin that is not finite counts as
// 0, one beyond a field's extent takes that extent.
double medida(double v)
{
    return std::isfinite(v) ? std::clamp(v, -Regioes::extensaoMaxima, Regioes::extensaoMaxima) : 0.0;
}
std::vector<Lado> limitados(std::vector<Lado> lados)
{
    for (Lado& l : lados) {
        l.dist = medida(l.dist);
        l.raio = medida(l.raio);
    }
    return lados;
}
std::vector<Recorte> limitados(std::vector<Recorte> recortes)
{
    for (Recorte& c : recortes)
        c.dist = medida(c.dist);
    return recortes;
}

double areaAssinada(const std::vector<QPointF>& a)
{
    double s = 0;
    for (size_t k = 0; k < a.size(); ++k)
        s += cruz(a[k], a[(k + 1) % a.size()]);
    return s / 2;
}

// How far apart, m, the two edges of a spur the Boolean steps leave may lie: a few of their millimetres.
constexpr double kToleranciaEspora = 0.002;

// Douglas–Peucker tolerance of the cut-outs' outlines, m: far below any working width.
constexpr double kToleranciaRecorte = 0.02;

// The cut-outs near the region, each simplified and grown by its margin, as one region under the winding
// rule (the Boolean operation that takes them out joins them); false when one or all of them keep more
// vertices than the caps once simplified.
bool uniaoDosRecortes(const std::vector<Recorte>& recortes, const QRectF& caixaRegiao, Regiao* uniao)
{
    std::vector<std::pair<Regiao, double>> cortes;
    size_t total = 0;
    for (const Recorte& c : recortes) {
        const std::vector<QPointF> pts = anelAberto(c.pts);
        if (pts.size() < 3)
            continue;
        const QRectF cx = Regioes::caixa(pts).adjusted(-c.dist, -c.dist, c.dist, c.dist);
        // A cut-out whose grown box misses the region cannot change it, so it is skipped before it
        // costs more work or counts towards the caps.
        if (!cx.intersects(caixaRegiao) && !caixaRegiao.contains(cx))
            continue;
        Regiao corte = Regioes::aplainar(Regioes::deAnel(pts), kToleranciaRecorte);
        size_t n = 0;
        for (const auto& a : corte.aneis)
            n += a.size();
        total += n;
        if (n > static_cast<size_t>(maxVerticesRecorte) || total > static_cast<size_t>(maxVerticesRecortes))
            return false;
        cortes.push_back({std::move(corte), c.dist});
    }
    Regiao todos;
    todos.parImpar = false;
    for (auto& [corte, margem] : cortes) {
        // Each ring by the odd-even rule, as a cut-out is drawn, then all of them by the winding rule. A
        // triangle or quadrilateral winds at most once each way: turned counter-clockwise, it needs no
        // Boolean operation of its own.
        if (corte.aneis.size() == 1 && corte.aneis[0].size() <= 4 && !(margem > 0)) {
            if (areaAssinada(corte.aneis[0]) < 0)
                std::reverse(corte.aneis[0].begin(), corte.aneis[0].end());
        } else {
            // Crossings within one cut-out are resolved by its own odd-even rule before it meets
            // the others. The minus sign makes the offset grow the shape.
            corte = Regioes::simplificar(corte);
            if (margem > 0)
                corte = Regioes::deslocar(corte, -margem);
        }
        todos.aneis.insert(todos.aneis.end(), std::make_move_iterator(corte.aneis.begin()),
                           std::make_move_iterator(corte.aneis.end()));
    }
    *uniao = std::move(todos);
    return true;
}

bool mesmaFaixa(const Lado& a, const Lado& b)
{
    return temFaixa(a) == temFaixa(b) && (!temFaixa(a) || (a.manobra == b.manobra && a.dist == b.dist));
}

// A ring and its sides as the bands are built on them; redondo: the side's band has round joins.
struct ParaFaixas {
    std::vector<QPointF> anel;
    std::vector<Lado> lados;
    std::vector<char> redondo;
};

// The ring and sides ready for their bands. A ring dense compared with its bands, or whose jitter is
// large beside its vertex spacing (Regioes::toleranciaFaixas of their widths), has a band per vertex of
// jitter and a disc at every corner ladosAutomaticos finds in it: the sides that follow each other with
// the same band and no rounded corner between them go as one, its polyline simplified within that
// tolerance and its band with round joins where it joins several sides (as their discs made it).
// Otherwise, or for sides that do not follow each other once around the ring, the ring and sides as
// they are.
ParaFaixas paraFaixas(std::vector<QPointF> v, std::vector<Lado> lados)
{
    const int n = static_cast<int>(v.size());
    const size_t m = lados.size();
    ParaFaixas como{std::move(v), std::move(lados), std::vector<char>(m, 0)};
    if (!ladosBemFormados(como.lados, n))
        return como;
    std::vector<double> larguras;
    for (const Lado& l : como.lados)
        if (temFaixa(l))
            larguras.push_back(l.dist);
    const double tol = Regioes::toleranciaFaixas(Regioes::deAnel(como.anel), larguras);
    if (!(tol > 0))
        return como;
    auto junta = [&](size_t i) { // side i goes on with side i + 1
        const Lado& a = como.lados[i];
        return m > 1 && mesmaFaixa(a, como.lados[(i + 1) % m]) && !(a.canto == 1 && a.raio > 0);
    };
    // Looks for a side that the one before it does not run into, so that a run over the end of the
    // list is not cut in two. With five sides where 4 joins 0 and 0 joins 1 but 1 does not join 2,
    // the runs are taken from side 2.
    size_t inicio = 0;
    while (inicio < m && junta((inicio + m - 1) % m))
        ++inicio;
    ParaFaixas out;
    if (inicio == m) // one run round the whole ring
        inicio = 0;
    for (size_t k = 0; k < m;) {
        const Lado& primeiro = como.lados[(inicio + k) % m];
        size_t j = k;
        while (j + 1 < m && junta((inicio + j) % m))
            ++j;
        const Lado& ultimo = como.lados[(inicio + j) % m];
        int arestas = 0;
        for (size_t e = k; e <= j; ++e)
            arestas += arestasDoLado(como.lados[(inicio + e) % m], n);
        std::vector<QPointF> linha;
        for (int a = 0; a <= arestas; ++a)
            linha.push_back(como.anel[(primeiro.ini + a) % n]);
        linha = Regioes::aplainarLinha(linha, tol, temFaixa(primeiro) ? primeiro.dist / 2 : 0.0);
        Lado lado = primeiro;
        // The merged side starts where its first point lands in the new ring. Its corner comes
        // from the last side of the run, since canto and raio describe the end of a side.
        lado.ini = static_cast<int>(out.anel.size());
        lado.canto = ultimo.canto;
        lado.raio = ultimo.raio;
        // The last point is left out because the next run, or the first one, starts with it.
        out.anel.insert(out.anel.end(), linha.begin(), linha.end() - 1);
        out.lados.push_back(lado);
        out.redondo.push_back(j > k && temFaixa(primeiro) && primeiro.manobra == 2);
        k = j + 1;
    }
    if (out.anel.size() < 3)
        return como;
    // Ends can only be set once all starts are known; a single side gets its own start and so
    // still means the whole ring.
    for (size_t i = 0; i < out.lados.size(); ++i)
        out.lados[i].fim = out.lados[(i + 1) % out.lados.size()].ini;
    return out;
}

Regiao arredondar(const Regiao& path, const QPointF& ponto, double raio, double alcance, bool* mudou = nullptr)
{
    if (mudou)
        *mudou = false;
    if (path.vazia() || !(raio > 0))
        return path;
    // Only the area within c1 is changed. The offsets work on the wider disc c2, so that the false
    // corners at its rim stay out of c1: raio 6 and alcance 20 give discs of 20 and 35.
    const Regiao c1 = Regioes::disco(ponto, alcance);
    // The two pieces meet along c1's arc: cut on one millimetre grid, their arcs coincide and join
    // without a sliver.
    const QPointF o = ponto;
    if (Regioes::operar(path, c1, Operacao::Intersecao, &o).vazia())
        return path;
    if (mudou)
        *mudou = true;
    const Regiao c2 = Regioes::disco(ponto, 2.5 * raio + alcance);
    Regiao w = Regioes::operar(path, c2, Operacao::Intersecao, &o);
    // Inwards then outwards rounds the corners that stick out; outwards then inwards on the next
    // line rounds those that cut in. Parts narrower than 2 · raio do not come back from the first
    // pair.
    w = Regioes::deslocar(Regioes::deslocar(w, raio, true), -raio, true);
    w = Regioes::deslocar(Regioes::deslocar(w, -raio, true), raio, true);
    const Regiao dentro = Regioes::operar(Regioes::operar(w, c1, Operacao::Intersecao, &o), c2,
                                          Operacao::Intersecao, &o);
    return Regioes::operar(Regioes::operar(path, c1, Operacao::Diferenca, &o), dentro, Operacao::Uniao, &o);
}

} // namespace

QString avisoRecorte() { return QStringLiteral("recorte com coordenada inválida"); }
QString avisoRecortesDemais() { return QStringLiteral("recortes detalhados demais para planejar"); }

QPainterPath deslocar(const QPainterPath& path, double distancia)
{
    // Positive distances shrink the path, negative ones grow it; next to nothing returns it as it
    // is, without the round trip through Regioes.
    if (path.isEmpty() || std::abs(distancia) < 1e-9)
        return path;
    return Regioes::paraCaminho(Regioes::deslocar(Regioes::deCaminho(path), distancia));
}

QPainterPath deslocarRedondo(const QPainterPath& path, double distancia)
{
    if (path.isEmpty() || std::abs(distancia) < 1e-9)
        return path;
    return Regioes::paraCaminho(Regioes::deslocar(Regioes::deCaminho(path), distancia, true));
}

std::vector<std::vector<QPointF>> aneis(const QPainterPath& path) { return aneis(path.toSubpathPolygons()); }

std::vector<std::vector<QPointF>> aneis(const QList<QPolygonF>& poligonos)
{
    std::vector<std::vector<QPointF>> out;
    for (const QPolygonF& pol : poligonos) {
        if (pol.size() <= 2)
            continue;
        std::vector<QPointF> a(pol.begin(), pol.end());
        if (dist(a.front(), a.back()) > 1e-9)
            a.push_back(a.front());
        out.push_back(std::move(a));
    }
    return out;
}

std::vector<QPointF> anelExterno(const QPainterPath& path) { return anelExterno(path.toSubpathPolygons()); }

std::vector<QPointF> anelExterno(const QList<QPolygonF>& poligonos)
{
    std::vector<QPointF> melhor;
    double maior = -1;
    for (auto& a : aneis(poligonos)) {
        // A fan of triangles from a[0] gives twice the area; taking differences keeps the products
        // small at large coordinates. The first of equal rings wins, and one without area still
        // beats none, as maior starts at -1.
        double s = 0;
        for (size_t k = 1; k + 1 < a.size(); ++k)
            s += cruz(a[k] - a[0], a[k + 1] - a[0]);
        const double ar = a.size() < 3 ? 0.0 : std::abs(s) / 2;
        if (ar > maior) {
            maior = ar;
            melhor = std::move(a);
        }
    }
    return melhor;
}

std::vector<double> distanciasDasLinhas(const Regiao& base, double largura, int voltas, bool fora)
{
    const QRectF c = Regioes::caixa(base);
    // No point of the region lies deeper than half its box's shorter side, so inward rounds stop
    // there, with 1 to spare. A box of 100 by 60 at width 10 gives 5, 15 and 25; 35 is past 31.
    // Outward rounds are limited by the count alone.
    const double alcance = 0.5 * std::min(c.width(), c.height()) + 1;
    std::vector<double> d;
    for (int i = 0; i < std::min(voltas, Tiros::maxVoltas); ++i) {
        const double a = (i + 0.5) * largura;
        if (!fora && !(a <= alcance))
            break;
        d.push_back(fora ? -a : a);
    }
    return d;
}

std::vector<std::vector<QPointF>> linhasDasVoltas(const std::vector<Regiao>& voltas, bool fora)
{
    std::vector<std::vector<QPointF>> out;
    for (const Regiao& r : voltas) {
        if (r.vazia() && !fora)
            break; // every further round inward is empty too
        for (const auto& anel : aneis(Regioes::paraCaminho(r)))
            out.push_back(anel);
    }
    return out;
}

std::vector<std::vector<QPointF>> linhasDeCabeceira(const QPainterPath& path, double largura, int voltas, bool fora)
{
    if (path.isEmpty() || !(largura > 0) || voltas <= 0)
        return {};
    const Regiao base = Regioes::deCaminho(path);
    return linhasDasVoltas(Regioes::deslocarCada(base, distanciasDasLinhas(base, largura, voltas, fora)), fora);
}

std::vector<QPointF> anelAberto(const std::vector<QPointF>& anel)
{
    // Vertex indices elsewhere refer to this form: no neighbours within 1e-9 of each other and no
    // closing point. (0,0), (0,0), (5,0), (5,5), (0,0) becomes three points.
    std::vector<QPointF> out;
    for (const QPointF& p : anel)
        if (out.empty() || dist(p, out.back()) > 1e-9)
            out.push_back(p);
    while (out.size() > 1 && dist(out.back(), out.front()) <= 1e-9)
        out.pop_back();
    return out;
}

bool ladosBemFormados(const std::vector<Lado>& lados, int n)
{
    if (lados.empty() || n < 3 || lados.size() > size_t(n))
        return false;
    if (lados.size() == 1)
        return lados[0].ini >= 0 && lados[0].ini < n && lados[0].fim == lados[0].ini;
    long arestas = 0;
    for (size_t i = 0; i < lados.size(); ++i) {
        const Lado& l = lados[i];
        if (l.ini < 0 || l.ini >= n || l.fim < 0 || l.fim >= n || l.fim != lados[(i + 1) % lados.size()].ini)
            return false;
        const int e = ((l.fim - l.ini) % n + n) % n;
        if (e == 0)
            return false;
        arestas += e;
    }
    // Chained ends alone could go round twice: with n = 4, the sides 0 to 3, 3 to 2 and 2 to 0
    // chain but cover 3 + 3 + 2 = 8 edges.
    return arestas == n;
}

std::vector<Lado> ladosAutomaticos(const std::vector<QPointF>& anel, double limiarGraus)
{
    const std::vector<QPointF> a = anelAberto(anel);
    const int n = static_cast<int>(a.size());
    if (n <= 2)
        return {};
    std::vector<int> cantos;
    for (int i = 0; i < n; ++i) {
        const QPointF ant = a[(i - 1 + n) % n], prox = a[(i + 1) % n];
        const double entra = std::atan2(a[i].y() - ant.y(), a[i].x() - ant.x());
        const double sai = std::atan2(prox.y() - a[i].y(), prox.x() - a[i].x());
        double giro = std::abs(sai - entra) * 180.0 / M_PI;
        // Headings jump at ±180°: from 170° to -170° the difference is 340, a real turn of 20.
        if (giro > 180)
            giro = 360 - giro;
        if (giro > limiarGraus)
            cantos.push_back(i);
    }
    if (cantos.empty())
        cantos.push_back(0);
    std::vector<Lado> lados;
    for (size_t j = 0; j < cantos.size(); ++j) {
        Lado l;
        l.ini = cantos[j];
        l.fim = cantos[(j + 1) % cantos.size()];
        lados.push_back(l);
    }
    return lados;
}

bool dividir(std::vector<Lado>& lados, int n, int v)
{
    if (n < 3 || v < 0 || v >= n)
        return false;
    for (size_t i = 0; i < lados.size(); ++i) {
        Lado& l = lados[i];
        if (l.ini == v)
            return false;
        const int e = contarArestas(l, n);
        // o counts edges from the side's start to v. With n = 10, side 8 to 2 and v = 1, e is 4
        // and o is 3, so it becomes 8 to 1 and 1 to 2. In a side round the whole ring, any vertex
        // but its start will do.
        const int o = ((v - l.ini) % n + n) % n;
        if ((e == 0 && o != 0) || (e != 0 && o > 0 && o < e)) {
            Lado novo = l;
            novo.ini = v;
            l.fim = v;
            // The old corner goes with the second half, which was copied before this; the cut
            // itself is no corner. The insertion may leave l dangling, so nothing may use it
            // afterwards.
            l.canto = 0;
            l.raio = 0;
            lados.insert(lados.begin() + static_cast<long>(i) + 1, novo);
            return true;
        }
    }
    return false;
}

bool juntarComSeguinte(std::vector<Lado>& lados, int i)
{
    const int count = static_cast<int>(lados.size());
    if (count < 2 || i < 0 || i >= count)
        return false;
    const int j = (i + 1) % count;
    // Side i keeps its own band and takes over the end and end corner of the next, whose band is
    // lost. Joining the only two sides leaves fim equal to ini, the whole ring.
    lados[i].fim = lados[j].fim;
    lados[i].canto = lados[j].canto;
    lados[i].raio = lados[j].raio;
    lados.erase(lados.begin() + j);
    return true;
}

bool alteraLimite(const std::vector<Lado>& lados, const std::vector<Recorte>& recortes)
{
    for (const Lado& l : lados)
        if (temFaixa(l) || (l.canto == 1 && l.raio > 0))
            return true;
    for (const Recorte& r : recortes)
        if (r.pts.size() > 2)
            return true;
    return false;
}

int verticeMaisPerto(const std::vector<QPointF>& anel, const QPointF& p)
{
    const std::vector<QPointF> a = anelAberto(anel);
    double melhor = 1e300;
    int idx = -1;
    for (size_t k = 0; k < a.size(); ++k) {
        const double d = dist(a[k], p);
        if (d < melhor) {
            melhor = d;
            idx = static_cast<int>(k);
        }
    }
    return idx;
}

std::vector<QPointF> pontosDoLado(const std::vector<QPointF>& anel, const Lado& lado)
{
    const std::vector<QPointF> a = anelAberto(anel);
    const int n = static_cast<int>(a.size());
    if (n <= 1)
        return {};
    const int e = arestasDoLado(lado, n);
    std::vector<QPointF> out;
    out.reserve(e + 1);
    for (int k = 0; k <= e; ++k)
        out.push_back(a[((lado.ini + k) % n + n) % n]);
    return out;
}

double comprimentoDoLado(const std::vector<QPointF>& anel, const Lado& lado)
{
    const std::vector<QPointF> pts = pontosDoLado(anel, lado);
    double s = 0;
    for (size_t k = 1; k < pts.size(); ++k)
        s += dist(pts[k - 1], pts[k]);
    return s;
}

int ladoMaisPerto(const std::vector<QPointF>& anel, const std::vector<Lado>& lados, const QPointF& p)
{
    double melhor = 1e300;
    int idx = -1;
    for (size_t i = 0; i < lados.size(); ++i) {
        const std::vector<QPointF> pts = pontosDoLado(anel, lados[i]);
        for (size_t k = 1; k < pts.size(); ++k) {
            const QPointF A = pts[k - 1], d = pts[k] - A;
            const double l2 = dot(d, d);
            QPointF q = A;
            if (l2 > 0) {
                const double t = dot(p - A, d) / l2;
                // Nearest point of the segment, held to its ends; a zero-length one counts as A.
                // At a shared corner the earlier side wins, as only a strictly smaller distance
                // replaces it.
                q = t < 0 ? A : t > 1 ? pts[k] : A + t * d;
            }
            const double dd = dist(p, q);
            if (dd < melhor) {
                melhor = dd;
                idx = static_cast<int>(i);
            }
        }
    }
    return idx;
}

QPainterPath arredondarCanto(const QPainterPath& path, const QPointF& ponto, double raio, double alcance)
{
    if (path.isEmpty() || !(raio > 0))
        return path;
    const Regiao r = Regioes::deCaminho(path);
    bool mudou = false;
    const Regiao out = arredondar(r, ponto, raio, alcance, &mudou);
    if (!mudou)
        return path;
    return Regioes::paraCaminho(Regioes::simplificar(out));
}

QPainterPath limite(const std::vector<QPointF>& anel, const std::vector<Lado>& ladosDados,
                    const std::vector<Recorte>& recortesDados, QString* aviso)
{
    if (aviso)
        aviso->clear();
    // A ring of fewer than three distinct points gives an empty path with no notice; the refusals
    // further down set one.
    if (anelAberto(anel).size() < 3)
        return {};
    auto recusar = [&](const QString& motivo) {
        if (aviso)
            *aviso = motivo;
        return QPainterPath();
    };
    if (const QString problema = Tiros::problemaDoAnel(anel); !problema.isEmpty())
        return recusar(problema);
    std::vector<Recorte> recortes = limitados(recortesDados);
    for (const Recorte& c : recortes)
        if (!Regioes::utilizavel(c.pts))
            return recusar(avisoRecorte());
    // From here on v, n and the side indices belong to this possibly simplified ring, not to anel.
    const ParaFaixas base = paraFaixas(anelAberto(anel), limitados(ladosDados));
    const std::vector<QPointF>& v = base.anel;
    const std::vector<Lado>& lados = base.lados;
    const int n = static_cast<int>(v.size());
    const Regiao b0 = Regioes::deAnel(v);
    std::vector<Regiao> remover, adicionar;
    for (size_t i = 0; i < lados.size(); ++i) {
        const Lado& l = lados[i];
        if (!temFaixa(l))
            continue;
        const int e = arestasDoLado(l, n);
        std::vector<QPointF> linha;
        for (int k = 0; k <= e; ++k)
            linha.push_back(v[((l.ini + k) % n + n) % n]);
        const bool fechada = e == n;
        if (fechada)
            linha.pop_back();
        (l.manobra == 1 ? remover : adicionar)
            .push_back(Regioes::faixa(linha, fechada, l.dist, base.redondo[i]));
    }
    if (lados.size() >= 2) {
        for (size_t i = 0; i < lados.size(); ++i) {
            const Lado& a = lados[i];
            const Lado& b = lados[(i + 1) % lados.size()];
            // Fills the corner between two bands of the same kind. The smaller width keeps the
            // disc from reaching past the narrower band: 6 and 10 give a radius of 6.
            if (temFaixa(a) && temFaixa(b) && a.manobra == b.manobra) {
                const QPointF c = v[((a.fim % n) + n) % n];
                (a.manobra == 1 ? remover : adicionar).push_back(Regioes::disco(c, std::min(a.dist, b.dist)));
            }
        }
    }
    Regiao r = b0;
    if (!adicionar.empty())
        r = Regioes::operar(r, unirTodas(adicionar), Operacao::Uniao);
    // Removal comes after the additions and is confined to the original field, so it takes nothing
    // from ground that a neighbouring side has gained.
    if (!remover.empty())
        r = Regioes::operar(r, Regioes::operar(unirTodas(remover), b0, Operacao::Intersecao), Operacao::Diferenca);
    const Regiao r1 = r;
    if (!adicionar.empty() || !remover.empty()) {
        // Per edge, named by its first vertex, how far it moves outwards: negative for a removed
        // band, 0 without one.
        std::vector<double> desl(n, 0.0);
        for (const Lado& l : lados) {
            if (!temFaixa(l))
                continue;
            const int e = arestasDoLado(l, n);
            for (int k = 0; k < e; ++k)
                desl[((l.ini + k) % n + n) % n] = l.manobra == 1 ? -l.dist : l.dist;
        }
        double s = 0;
        for (int k = 0; k < n; ++k)
            s += cruz(v[(k - 1 + n) % n] - v[0], v[k] - v[0]);
        // N must point outwards for either ring direction. Counter-clockwise, an edge along +x
        // gets (0, -1); clockwise the sign turns it over.
        const double sinal = s / 2 > 0 ? 1.0 : -1.0;
        std::vector<QPointF> D(n), N(n);
        for (int k = 0; k < n; ++k) {
            const QPointF ed = v[(k + 1) % n] - v[k];
            const double L = std::hypot(ed.x(), ed.y());
            if (L > 0) {
                D[k] = ed / L;
                N[k] = sinal * QPointF(D[k].y(), -D[k].x());
            } else {
                D[k] = QPointF(1, 0);
                N[k] = QPointF(0, 0);
            }
        }
        double M = 0;
        for (double d : desl)
            M = std::max(M, std::abs(d));
        std::vector<QPointF> contorno;
        for (int k = 0; k < n; ++k) {
            const int p = (k - 1 + n) % n;
            // Moves both edges at the vertex and meets them in X. At corner (10, 0) of a
            // counter-clockwise square, with 2 taken off the bottom and 3 off the right side, A is
            // (10, 2), B is (7, 0), t is -3 and X is (7, 2).
            const QPointF A = v[k] + desl[p] * N[p];
            const QPointF B = v[k] + desl[k] * N[k];
            const double cr = cruz(D[p], D[k]);
            // Nearly parallel edges have no usable meeting point; where their bands differ in
            // width, A and B make the step.
            if (std::abs(cr) < 1e-6) {
                contorno.push_back(A);
                if (dist(A, B) > 1e-6)
                    contorno.push_back(B);
                continue;
            }
            const double t = cruz(B - A, D[k]) / cr;
            const QPointF X = A + t * D[p];
            // At a very sharp corner X shoots far out; beyond 1 + 10 · M, the two moved points cut
            // it off instead.
            if (dist(X, v[k]) > 1 + 10 * M) {
                contorno.push_back(A);
                contorno.push_back(B);
            } else {
                contorno.push_back(X);
            }
        }
        Regiao unido;
        unido.parImpar = false;
        unido.aneis.push_back(contorno);
        r = Regioes::operar(r, Regioes::simplificar(unido), Operacao::Intersecao);
    }
    for (const Lado& l : lados) {
        if (r.vazia())
            break;
        if (l.canto != 1 || !(l.raio > 0))
            continue;
        double dmax = 0;
        for (const Lado& o : lados)
            if (temFaixa(o))
                dmax = std::max(dmax, o.dist);
        const int f = ((l.fim % n) + n) % n;
        const QPointF V = v[f];
        const QPointF e1 = v[(f - 1 + n) % n] - V, e2 = v[(f + 1) % n] - V;
        const double q = std::clamp(dot(e1, e2) / std::max(std::hypot(e1.x(), e1.y()) * std::hypot(e2.x(), e2.y()), 1e-12),
                                    -1.0, 1.0);
        const double theta = std::acos(q);
        // The disc has to reach the corner after the bands have moved it. At 90°, dmax 6 and raio
        // 4 give 10 · 1.3 / 0.707, about 18.4; the floor of 0.2 holds it to 6.5 times their sum at
        // sharp corners.
        const double alcance = (dmax + l.raio) * 1.3 / std::max(std::sin(theta / 2), 0.2);
        // r1 is the area with its bands alone: rounding a corner that cuts in adds ground, and
        // this takes back whatever falls outside.
        r = Regioes::operar(arredondar(r, V, l.raio, alcance), r1, Operacao::Intersecao);
    }
    Regiao cortes;
    // Cut-outs come last, so corner rounding cannot blur them, and only those near what is left of
    // r count.
    if (!uniaoDosRecortes(recortes, Regioes::caixa(r), &cortes))
        return recusar(avisoRecortesDemais());
    // The difference leaves the rings normalised already.
    r = cortes.vazia() ? Regioes::simplificar(r) : Regioes::operar(r, cortes, Operacao::Diferenca);
    return Regioes::paraCaminho(Regioes::semDegenerados(Regioes::semEsporas(r, kToleranciaEspora)));
}

} // namespace LimiteTrabalho
