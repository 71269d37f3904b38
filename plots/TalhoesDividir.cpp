// Splitting a plot outline by a cut line with path boolean operations.

#include "plots/Talhoes.h"

#include "spatial/Espacial.h"

#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Talhoes {

namespace {

const char* const kNaoFechado = "O talhão precisa ser um polígono fechado.";
const char* const kPoucosPontos = "A linha de corte precisa de 2 pontos ou mais.";
const char* const kNaoCorta = "A linha não corta o talhão de lado a lado.";
// Largest coordinate taken, in metres (UTM values stay below 1e7).
constexpr double kLimite = 1e9;

std::vector<std::vector<QPointF>> falha(QString* erro, const char* mensagem)
{
    if (erro)
        *erro = QString::fromUtf8(mensagem);
    return {};
}

using Espacial::Caixa;
using Espacial::caixaDe;

double diagonal(const Caixa& c)
{
    return std::hypot(c.largura(), c.altura());
}

// Points in order, each dropped when within `tol` of the last one kept.
std::vector<QPointF> semRepetidos(const std::vector<QPointF>& pts, double tol)
{
    std::vector<QPointF> r;
    for (const QPointF& p : pts)
        if (r.empty() || QLineF(r.back(), p).length() > tol)
            r.push_back(p);
    return r;
}

// Liang-Barsky: the parameters [t0, t1] of segment a-b inside the box; false when it misses.
bool recortar(const QPointF& a, const QPointF& b, const Caixa& c, double& t0, double& t1)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - c.minX, c.maxX - a.x(), a.y() - c.minY, c.maxY - a.y()};
    t0 = 0;
    t1 = 1;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    return t0 <= t1;
}

// The stretch of the line from where it first comes near the plot to where it last leaves it, so that a
// long road picked as the cut line cuts only where it crosses the plot. Unchanged when no segment comes near.
std::vector<QPointF> trechoPerto(const std::vector<QPointF>& linha, const Caixa& perto)
{
    int primeiro = -1, ultimo = -1;
    double tPrimeiro = 0, tUltimo = 1;
    for (size_t i = 0; i + 1 < linha.size(); ++i) {
        double t0, t1;
        if (!recortar(linha[i], linha[i + 1], perto, t0, t1))
            continue;
        if (primeiro < 0) {
            primeiro = static_cast<int>(i);
            tPrimeiro = t0;
        }
        ultimo = static_cast<int>(i);
        tUltimo = t1;
    }
    if (primeiro < 0)
        return linha;
    auto ponto = [&](int i, double t) { return linha[i] + (linha[i + 1] - linha[i]) * t; };
    std::vector<QPointF> r;
    r.push_back(ponto(primeiro, tPrimeiro));
    for (int i = primeiro + 1; i <= ultimo; ++i)
        r.push_back(linha[i]);
    r.push_back(ponto(ultimo, tUltimo));
    r = semRepetidos(r, 1e-6);
    return r.size() >= 2 ? r : linha;
}

// Where the ray from p (inside the box) along d leaves the box.
QPointF saida(const QPointF& p, const QPointF& d, const Caixa& c)
{
    double t = 1e300;
    if (d.x() > 0)
        t = std::min(t, (c.maxX - p.x()) / d.x());
    if (d.x() < 0)
        t = std::min(t, (c.minX - p.x()) / d.x());
    if (d.y() > 0)
        t = std::min(t, (c.maxY - p.y()) / d.y());
    if (d.y() < 0)
        t = std::min(t, (c.minY - p.y()) / d.y());
    QPointF q = p + d * t;
    q.setX(std::clamp(q.x(), c.minX, c.maxX));
    q.setY(std::clamp(q.y(), c.minY, c.maxY));
    return q;
}

// Position along the box boundary, counter-clockwise from (x0, y0): 0-1 bottom, 1-2 right, 2-3 top, 3-4 left.
double posicaoNaBorda(const QPointF& p, const Caixa& c)
{
    const double w = c.maxX - c.minX, h = c.maxY - c.minY;
    const double eps = 1e-9 * (w + h);
    if (std::abs(p.y() - c.minY) <= eps && p.x() < c.maxX - eps)
        return (p.x() - c.minX) / w;
    if (std::abs(p.x() - c.maxX) <= eps && p.y() < c.maxY - eps)
        return 1 + (p.y() - c.minY) / h;
    if (std::abs(p.y() - c.maxY) <= eps && p.x() > c.minX + eps)
        return 2 + (c.maxX - p.x()) / w;
    return 3 + (c.maxY - p.y()) / h;
}

QPainterPath caminho(const std::vector<QPointF>& pts)
{
    QPainterPath p;
    p.addPolygon(QPolygonF(QVector<QPointF>(pts.begin(), pts.end())));
    p.closeSubpath();
    p.setFillRule(Qt::WindingFill);
    return p;
}

// A result polygon as a ring: back in drawing coordinates, repeated points dropped, closed; empty when
// two points or fewer are left.
std::vector<QPointF> anelDaPeca(const QPolygonF& poligono, const QPointF& o)
{
    std::vector<QPointF> r;
    for (const QPointF& p : poligono)
        if (r.empty() || QLineF(r.back(), p + o).length() > 1e-6)
            r.push_back(p + o);
    if (r.size() <= 2)
        return {};
    if (QLineF(r.front(), r.back()).length() > 1e-6)
        r.push_back(r.front());
    return r;
}

double distanciaAoContorno(const QPointF& p, const std::vector<QPointF>& anel)
{
    return Espacial::distanciaPontoPolilinha(p, anel);
}

std::vector<QPointF> local(const std::vector<QPointF>& anel, const QPointF& o)
{
    std::vector<QPointF> r;
    r.reserve(anel.size());
    for (const QPointF& p : anel)
        r.push_back(p - o);
    return r;
}

// Slivers under 1 m² go back to the piece they share a side with, so that the pieces still cover the
// whole plot; a sliver that shares no side with a piece is dropped.
void devolverLascas(std::vector<std::vector<QPointF>>& pecas, const std::vector<std::vector<QPointF>>& lascas,
                    const QPointF& o, double tol)
{
    for (const auto& lasca : lascas) {
        int melhor = -1, maisVertices = 1;
        for (size_t i = 0; i < pecas.size(); ++i) {
            int n = 0;
            for (size_t k = 0; k + 1 < lasca.size(); ++k)
                n += distanciaAoContorno(lasca[k], pecas[i]) <= tol;
            if (n > maisVertices) {
                maisVertices = n;
                melhor = static_cast<int>(i);
            }
        }
        if (melhor < 0)
            continue;
        const QPainterPath uniao =
            caminho(local(pecas[melhor], o)).united(caminho(local(lasca, o))).simplified();
        const QList<QPolygonF> partes = uniao.toSubpathPolygons(QTransform());
        if (partes.size() != 1)
            continue;
        std::vector<QPointF> r = anelDaPeca(partes.front(), o);
        if (r.size() >= 4)
            pecas[melhor] = std::move(r);
    }
}

} // namespace

std::vector<std::vector<QPointF>> dividir(const std::vector<QPointF>& anel, const std::vector<QPointF>& linha,
                                          QString* erro)
{
    // Points that are not numbers, or lie farther out than any drawing reaches (the path operations
    // overflow and crash on them), are not drawing data.
    auto valido = [](const QPointF& p) {
        return std::isfinite(p.x()) && std::isfinite(p.y()) && std::abs(p.x()) <= kLimite
            && std::abs(p.y()) <= kLimite;
    };
    if (anel.size() <= 3 || !std::all_of(anel.begin(), anel.end(), valido))
        return falha(erro, kNaoFechado);
    std::vector<QPointF> corte;
    std::copy_if(linha.begin(), linha.end(), std::back_inserter(corte), valido);
    corte = semRepetidos(corte, 1e-6);
    if (corte.size() < 2)
        return falha(erro, kPoucosPontos);

    // Local coordinates: UTM values are large, the path operations work better near the origin.
    const QPointF o = anel.front();
    const std::vector<QPointF> a = local(anel, o);
    corte = local(corte, o);

    const Caixa caixaTalhao = caixaDe(a);
    const double d = diagonal(caixaTalhao);
    const Caixa perto = caixaTalhao.ampliada(0.05 * d + 1.0);
    corte = trechoPerto(corte, perto);

    // A line that never comes near the plot cuts it only with the stretch of 4 diagonals + 100 m that
    // continues its end segments; beyond that reach it is some other line.
    auto chegaPerto = [&](const QPointF& a, const QPointF& b) {
        double t0, t1;
        return recortar(a, b, perto, t0, t1);
    };
    bool perta = false;
    for (size_t i = 0; i + 1 < corte.size() && !perta; ++i)
        perta = chegaPerto(corte[i], corte[i + 1]);
    if (!perta) {
        const double alcance = 4 * d + 100;
        const QPointF p0 = corte.front(), p1 = corte[1];
        const QPointF pn = corte.back(), pn1 = corte[corte.size() - 2];
        if (!chegaPerto(p0, p0 + (p0 - p1) / QLineF(p1, p0).length() * alcance)
            && !chegaPerto(pn, pn + (pn - pn1) / QLineF(pn1, pn).length() * alcance))
            return falha(erro, kNaoCorta);
    }

    // The knife reaches a frame around the plot and the kept line; both ends run straight out along the
    // line's end segments to the frame, and the frame's border closes the knife on one side.
    Caixa quadro = caixaTalhao;
    for (const QPointF& p : corte)
        quadro.incluir(p);
    quadro = quadro.ampliada(diagonal(quadro) + 100.0);

    const QPointF c0 = corte.front(), c1 = corte[1];
    const QPointF cn = corte.back(), cn1 = corte[corte.size() - 2];
    const QPointF s = saida(c0, (c0 - c1) / QLineF(c1, c0).length(), quadro);
    const QPointF e = saida(cn, (cn - cn1) / QLineF(cn1, cn).length(), quadro);

    std::vector<QPointF> faca;
    faca.reserve(corte.size() + 6);
    faca.push_back(s);
    faca.insert(faca.end(), corte.begin(), corte.end());
    faca.push_back(e);
    const double pe = posicaoNaBorda(e, quadro);
    double ps = posicaoNaBorda(s, quadro);
    if (ps <= pe)
        ps += 4;
    const QPointF cantos[4] = {{quadro.maxX, quadro.minY}, {quadro.maxX, quadro.maxY}, {quadro.minX, quadro.maxY},
                               {quadro.minX, quadro.minY}};
    for (int k = static_cast<int>(std::floor(pe)) + 1; k < ps; ++k)
        faca.push_back(cantos[(k - 1) % 4]);
    // The line lies inside the frame but for its two ends, which the frame's border joins: the knife
    // crosses or touches itself exactly when the extended line does.
    if (Espacial::anelSeCruza(faca))
        return falha(erro, kNaoCorta);

    const QPainterPath pa = caminho(a);
    const QPainterPath pb = caminho(faca);
    const QPainterPath esquerda = pa.intersected(pb).simplified();
    const QPainterPath direita = pa.subtracted(pb).simplified();

    std::vector<std::vector<QPointF>> pecas, lascas;
    for (const QPainterPath* lado : {&esquerda, &direita}) {
        for (const QPolygonF& poligono : lado->toSubpathPolygons(QTransform())) {
            std::vector<QPointF> r = anelDaPeca(poligono, o);
            if (r.empty())
                continue;
            (areaAnel(r) >= 1.0 ? pecas : lascas).push_back(std::move(r));
        }
    }
    if (pecas.size() >= 2)
        devolverLascas(pecas, lascas, o, 1e-6 * (1.0 + d));
    if (pecas.size() < 2)
        return falha(erro, kNaoCorta);
    std::sort(pecas.begin(), pecas.end(),
              [](const std::vector<QPointF>& x, const std::vector<QPointF>& y) { return areaAnel(x) > areaAnel(y); });
    return pecas;
}

QString baseDasPecas(const QString& nome)
{
    // A blank and a letter follow, and the whole must stay a name plot assembly accepts.
    constexpr int kLimite = 30 - 2;
    return nome.size() <= kLimite ? nome : nome.left(kLimite).trimmed();
}

QStringList nomesDasPecas(const QString& nome, int pecas)
{
    const QString base = baseDasPecas(nome);
    QStringList nomes;
    for (int k = 0; k < pecas; ++k)
        nomes << base + QLatin1Char(' ') + QChar(QLatin1Char('A').unicode() + std::min(k, 25));
    return nomes;
}

QPointF pontoDoRotulo(const std::vector<QPointF>& peca)
{
    const QPolygonF poligono(QVector<QPointF>(peca.begin(), peca.end()));
    const QRectF caixa = poligono.boundingRect();
    QPointF melhor = caixa.center();
    double folga = -1;
    for (int a = 1; a <= 23; ++a) {
        for (int b = 1; b <= 23; ++b) {
            const QPointF c(caixa.x() + a * caixa.width() / 24, caixa.y() + b * caixa.height() / 24);
            if (!poligono.containsPoint(c, Qt::OddEvenFill))
                continue;
            const double m = Espacial::distanciaPontoPolilinha(c, peca);
            if (m > folga) {
                folga = m;
                melhor = c;
            }
        }
    }
    return melhor;
}

} // namespace Talhoes
