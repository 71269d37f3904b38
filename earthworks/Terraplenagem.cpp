#include "earthworks/Terraplenagem.h"

#include "earthworks/TerraplenagemInterno.h"
#include "spatial/Espacial.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Terraplenagem {

using Interno::poligono;

namespace {

constexpr float kSemValor = std::numeric_limits<float>::quiet_NaN();

QPointF centro(const QPolygonF& p)
{
    if (p.isEmpty())
        return {0.0, 0.0};
    double sx = 0, sy = 0;
    for (const QPointF& q : p) {
        sx += q.x();
        sy += q.y();
    }
    return {sx / p.size(), sy / p.size()};
}

double cotaNoPlano(const Plataforma& pl, const QPointF& c, const QPointF& p)
{
    if (pl.slopePercent == 0.0)
        return pl.elevation;
    const double th = pl.directionDeg * M_PI / 180.0;
    return pl.elevation - ((p.x() - c.x()) * std::cos(th) + (p.y() - c.y()) * std::sin(th)) * pl.slopePercent / 100.0;
}

// Nearest boundary point of the outline to m among the edges near it; the first edge wins ties, as in a
// scan of every edge in order.
class Borda {
public:
    Borda(const QPolygonF& p, double alcance)
        : m_p(p)
    {
        Espacial::Caixa tudo;
        for (const QPointF& q : p)
            tudo.incluir(q);
        const int n = p.size();
        m_grade = Espacial::GradeBaldes(tudo.ampliada(alcance), std::max(16, n));
        for (int k = 1; k <= n; ++k) {
            Espacial::Caixa c;
            c.incluir(p[k - 1]);
            c.incluir(p[k % n]);
            m_grade.adicionar(k, c);
        }
    }

    // Distance to the nearest boundary point q within `alcance`; false when none is that close.
    bool maisProximo(const QPointF& m, double alcance, QPointF* q, double* d) const
    {
        Espacial::Caixa busca;
        busca.incluir(m);
        busca = busca.ampliada(alcance);
        const int n = m_p.size();
        int melhorK = std::numeric_limits<int>::max();
        double melhorD = std::numeric_limits<double>::infinity();
        QPointF melhorQ;
        m_grade.paraCada(busca, [&](int k) {
            const QPointF& a = m_p[k - 1];
            const QPointF& b = m_p[k % n];
            const double dx = b.x() - a.x(), dy = b.y() - a.y();
            const double l2 = dx * dx + dy * dy;
            QPointF r = a;
            if (l2 > 0) {
                const double t = std::clamp(((m.x() - a.x()) * dx + (m.y() - a.y()) * dy) / l2, 0.0, 1.0);
                r = QPointF(a.x() + t * dx, a.y() + t * dy);
            }
            const double dist = std::hypot(m.x() - r.x(), m.y() - r.y());
            if (dist < melhorD || (dist == melhorD && k < melhorK)) {
                melhorD = dist;
                melhorK = k;
                melhorQ = r;
            }
        });
        if (!(melhorD <= alcance))
            return false;
        *q = melhorQ;
        *d = melhorD;
        return true;
    }

private:
    QPolygonF m_p;
    Espacial::GradeBaldes m_grade;
};

} // namespace

double cotaProjeto(const Plataforma& plataforma, const QPointF& p)
{
    return cotaNoPlano(plataforma, centro(poligono(plataforma.outline)), p);
}

double celulaAutomatica(const std::vector<QPointF>& outline)
{
    const QPolygonF p = poligono(outline);
    if (p.size() < 3)
        return 0.25;
    return std::clamp(std::sqrt(Interno::area(p)) / 120.0, 0.25, 10.0);
}

Resultado calcular(const Terreno::Mdt& mdt, const Plataforma& plataforma, const Taludes& taludes,
                   double cellSize, bool withOutlines)
{
    Resultado r;
    const QPolygonF p = poligono(plataforma.outline);
    if (p.size() < 3 || mdt.triangulos.empty())
        return r;
    r.platformArea = Interno::area(p);
    double c = cellSize > 0 ? cellSize : celulaAutomatica(plataforma.outline);
    const QPointF cc = centro(p);

    double projMin = std::numeric_limits<double>::infinity(), projMax = -projMin;
    for (const QPointF& q : p) {
        const double e = cotaNoPlano(plataforma, cc, q);
        projMin = std::min(projMin, e);
        projMax = std::max(projMax, e);
    }
    double banda = 0.0;
    if (taludes.enabled) {
        const double h = std::max(projMax - mdt.cotaMin, mdt.cotaMax - projMin);
        banda = std::max(taludes.cutHV, taludes.fillHV) * std::max(0.0, h) + 2 * c;
    }
    const QRectF caixa = p.boundingRect();
    const double borda0 = banda + c;
    const double x0 = caixa.left() - borda0, y0 = caixa.top() - borda0;
    const double largura = caixa.width() + 2 * borda0, altura = caixa.height() + 2 * borda0;
    while ((largura / c) * (altura / c) > kMaxCelulas)
        c *= 1.5;
    // The band was sized with the first cell; the grid keeps its rectangle.
    r.grid = QRectF(x0, y0, largura, altura);
    r.columns = std::max(1, static_cast<int>(std::ceil(largura / c)));
    r.rows = std::max(1, static_cast<int>(std::ceil(altura / c)));
    r.cellSize = c;
    const size_t total = static_cast<size_t>(r.columns) * r.rows;
    r.differences.assign(total, kSemValor);
    std::vector<char> mascara(total, 0);

    const bool comTaludes = taludes.enabled;
    const Borda borda(p, banda);
    const double a = c * c;
    double soma = 0.0;
    long long contagem = 0;
    double tMin = std::numeric_limits<double>::infinity(), tMax = -tMin;
    std::vector<double> xs;
    for (int row = 0; row < r.rows; ++row) {
        const double my = y0 + (row + 0.5) * c;
        const bool linhaNaCaixa = my >= caixa.top() && my <= caixa.bottom();
        if (linhaNaCaixa)
            Interno::cruzamentos(p, my, xs);
        else
            xs.clear();
        size_t acima = 0;   // crossings at or left of the current centre
        for (int col = 0; col < r.columns; ++col) {
            const double mx = x0 + (col + 0.5) * c;
            const QPointF m(mx, my);
            while (acima < xs.size() && !(mx < xs[acima]))
                ++acima;
            const bool naPlataforma = linhaNaCaixa && mx >= caixa.left() && mx <= caixa.right()
                && ((xs.size() - acima) % 2 == 1);
            const size_t i = static_cast<size_t>(row) * r.columns + col;
            if (naPlataforma) {
                double z = 0.0;
                if (!Terreno::cotaEm(mdt, m, &z)) {
                    r.areaWithoutTerrain += a;
                    continue;
                }
                const double d = z - cotaNoPlano(plataforma, cc, m);
                r.differences[i] = static_cast<float>(d);
                mascara[i] = 1;
                soma += z;
                ++contagem;
                tMin = std::min(tMin, z);
                tMax = std::max(tMax, z);
                if (d > 0) {
                    r.cutVolume += d * a;
                    r.cutArea += a;
                    r.maxCut = std::max(r.maxCut, d);
                } else if (d < 0) {
                    r.fillVolume += -d * a;
                    r.fillArea += a;
                    r.maxFill = std::max(r.maxFill, -d);
                }
                continue;
            }
            if (!comTaludes)
                continue;
            QPointF q;
            double dist = 0.0;
            if (!borda.maisProximo(m, banda, &q, &dist))
                continue;
            double z = 0.0;
            if (!Terreno::cotaEm(mdt, m, &z))
                continue;
            const double e = cotaNoPlano(plataforma, cc, q);
            double d = 0.0;
            if (z > e && taludes.cutHV > 0) {
                const double s = e + dist / taludes.cutHV;
                if (z > s)
                    d = z - s;
            } else if (z < e && taludes.fillHV > 0) {
                const double s = e - dist / taludes.fillHV;
                if (z < s)
                    d = z - s;
            }
            if (d == 0.0)
                continue;
            r.differences[i] = static_cast<float>(d);
            mascara[i] = 1;
            if (d > 0) {
                r.cutVolume += d * a;
                r.cutArea += a;
            } else {
                r.fillVolume += -d * a;
                r.fillArea += a;
            }
        }
    }
    if (contagem > 0) {
        r.terrainMin = tMin;
        r.terrainMax = tMax;
        r.terrainMean = soma / static_cast<double>(contagem);
    }
    if (withOutlines)
        r.outlines = contornoDeMascara(mascara, r.columns, r.rows, r.grid, c);
    return r;
}

bool cotaEquilibrio(const Terreno::Mdt& mdt, const Plataforma& plataforma, const Taludes& taludes,
                    double compactionFactor, double* elevationOut, double cellSize)
{
    Plataforma tentativa = plataforma;
    const double c = 1.5 * (cellSize > 0 ? cellSize : celulaAutomatica(plataforma.outline));
    auto saldo = [&](double z) {
        tentativa.elevation = z;
        const Resultado r = calcular(mdt, tentativa, taludes, c, false);
        return r.cutVolume - compactionFactor * r.fillVolume;
    };
    double lo = mdt.cotaMin, hi = mdt.cotaMax;
    if (saldo(lo) < 0 || saldo(hi) > 0)
        return false;
    for (int i = 0; i < 40 && hi - lo > 0.001; ++i) {
        const double mid = (lo + hi) / 2;
        if (saldo(mid) > 0)
            lo = mid;
        else
            hi = mid;
    }
    if (elevationOut)
        *elevationOut = (lo + hi) / 2;
    return true;
}

std::vector<LinhaCAV> cotaAreaVolume(const Terreno::Mdt& mdt, const std::vector<QPointF>& outline, double step,
                                     double cellSize)
{
    std::vector<LinhaCAV> tabela;
    if (mdt.triangulos.empty() || !(step > 0))
        return tabela;
    const QPolygonF p = poligono(outline);
    const bool comContorno = p.size() >= 3;
    QRectF caixa;
    if (comContorno) {
        caixa = p.boundingRect();
    } else {
        if (mdt.pontos.empty())
            return tabela;
        Espacial::Caixa cx;
        for (const Terreno::Ponto3& q : mdt.pontos)
            cx.incluir(q.x, q.y);
        caixa = QRectF(cx.minX, cx.minY, cx.largura(), cx.altura());
    }
    const double w = caixa.width(), h = caixa.height();
    double c = cellSize > 0 ? cellSize : std::clamp(std::sqrt(w * h) / 200.0, 0.25, 10.0);
    while ((w / c) * (h / c) > kMaxCelulas)
        c *= 1.5;

    std::vector<double> cotas;
    std::vector<double> xs;
    for (long long j = 0;; ++j) {
        const double y = caixa.top() + (j + 0.5) * c;
        if (!(y < caixa.top() + h))
            break;
        if (comContorno)
            Interno::cruzamentos(p, y, xs);
        size_t acima = 0;
        for (long long i = 0;; ++i) {
            const double x = caixa.left() + (i + 0.5) * c;
            if (!(x < caixa.left() + w))
                break;
            if (comContorno) {
                while (acima < xs.size() && !(x < xs[acima]))
                    ++acima;
                if ((xs.size() - acima) % 2 == 0)
                    continue;
            }
            double z = 0.0;
            if (Terreno::cotaEm(mdt, QPointF(x, y), &z))
                cotas.push_back(z);
        }
    }
    if (cotas.empty())
        return tabela;
    std::sort(cotas.begin(), cotas.end());
    const double a = c * c;
    const double topo = cotas.back() + 0.999 * step;
    size_t n = 0;
    double soma = 0.0;
    for (double z = std::floor(cotas.front() / step) * step; z <= topo && tabela.size() < 5000; z += step) {
        while (n < cotas.size() && cotas[n] < z)
            soma += cotas[n++];
        tabela.push_back({z, static_cast<double>(n) * a, (static_cast<double>(n) * z - soma) * a});
    }
    return tabela;
}

} // namespace Terraplenagem
