/*
 * Plans field passes that follow the terrain and compares them with straight ones. comparar cuts
 * the workable region, takes the given base line or derives one from the elevation model, lays
 * both sets of passes and measures them with the same functions. The parallel passes are level
 * lines of a signed distance grid around the base line: campoDeDistancias fills the grid,
 * cruzamento finds where a level crosses cell edges, ligar chains the crossings and cortar keeps
 * the parts inside the region. Coordinates in those steps are relative to the centre of the
 * region's box until cortar moves them back.
 */
#include "passes/Desnivel.h"

#include "passes/Plantio.h"
#include "passes/Regioes.h"
#include "passes/Tiros.h"
#include "terrain/Terraceamento.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Desnivel {

namespace {

using Linhas = std::vector<std::vector<QPointF>>;

double dist(const QPointF& a, const QPointF& b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }

QPointF unidade(const QPointF& v)
{
    const double l = std::hypot(v.x(), v.y());
    return l > 0 ? v / l : QPointF(1, 0);
}

// Mean of the points k - 3 ... k + 3 (clipped to the line), ends kept; one pass.
std::vector<QPointF> suavizar(const std::vector<QPointF>& l)
{
    const int m = static_cast<int>(l.size());
    if (m <= 2)
        return l;
    // Sums read l while results go to out, so no mean builds on an already smoothed point. Near an
    // end the window is lopsided: with ten points, k = 1 averages points 0 to 4.
    std::vector<QPointF> out = l;
    for (int k = 1; k < m - 1; ++k) {
        QPointF s(0, 0);
        int c = 0;
        for (int j = std::max(0, k - 3); j <= std::min(m - 1, k + 3); ++j, ++c)
            s += l[j];
        out[k] = s / c;
    }
    return out;
}

// Signed distance grid of the extended base line (row-major, row 0 at the smallest y).
struct Grade {
    int cols = 0, rows = 0;
    double x0 = 0, y0 = 0, cell = 1;
    std::vector<float> v;
    QPointF ponto(int c, int r) const { return QPointF(x0 + c * cell, y0 + r * cell); }
    float valor(int c, int r) const { return v[static_cast<size_t>(r) * cols + c]; }
};

Grade campoDeDistancias(const QRectF& caixa, const std::vector<QPointF>& base, double largura)
{
    Grade g;
    const double W = caixa.width(), H = caixa.height();
    g.cell = 0.5 * largura;
    // Half a width per cell, coarsened by a quarter at a time until the grid has about 600000
    // nodes at most. A 1000 by 1000 box at width 2 starts at cell 1 with 1004 · 1004 = 1008016 and
    // stops at 1.5625 with about 412900.
    while (((W + 2 * largura) / g.cell) * ((H + 2 * largura) / g.cell) > 600000.0)
        g.cell *= 1.25;
    g.cols = static_cast<int>(std::ceil((W + 2 * largura) / g.cell)) + 1;
    g.rows = static_cast<int>(std::ceil((H + 2 * largura) / g.cell)) + 1;
    g.x0 = caixa.left() - largura;
    g.y0 = caixa.top() - largura;
    g.v.resize(static_cast<size_t>(g.cols) * g.rows);
    struct Seg {
        double ax, ay, dx, dy, l2;
    };
    std::vector<Seg> segs;
    for (size_t k = 1; k < base.size(); ++k) {
        const QPointF d = base[k] - base[k - 1];
        segs.push_back({base[k - 1].x(), base[k - 1].y(), d.x(), d.y(), d.x() * d.x() + d.y() * d.y()});
    }
    for (int r = 0; r < g.rows; ++r) {
        const double gy = g.y0 + r * g.cell;
        for (int c = 0; c < g.cols; ++c) {
            const double gx = g.x0 + c * g.cell;
            double melhor = 1e300;
            const Seg* ganhador = nullptr;
            for (const Seg& s : segs) {
                const double px = gx - s.ax, py = gy - s.ay;
                double t = s.l2 > 0 ? (px * s.dx + py * s.dy) / s.l2 : 0.0;
                t = std::clamp(t, 0.0, 1.0);
                const double ex = px - t * s.dx, ey = py - t * s.dy;
                const double d2 = ex * ex + ey * ey;
                if (d2 < melhor) {
                    melhor = d2;
                    ganhador = &s;
                }
            }
            double val = std::sqrt(melhor);
            // The cross product with the nearest segment gives the side: for a segment running
            // towards +x, a node with smaller y gets a negative distance. The sign is what
            // separates level -5 from level 5.
            if (ganhador && ganhador->dx * (gy - ganhador->ay) - ganhador->dy * (gx - ganhador->ax) < 0)
                val = -val;
            g.v[static_cast<size_t>(r) * g.cols + c] = static_cast<float>(val);
        }
    }
    return g;
}

// Segments of the cells with the case table: (first edge, second edge), edges 0 bottom, 1 right,
// 2 top, 3 left.
const int kCasos[16][4] = {
    {-1, -1, -1, -1}, {3, 0, -1, -1}, {0, 1, -1, -1}, {3, 1, -1, -1}, {1, 2, -1, -1}, {3, 0, 1, 2},
    {0, 2, -1, -1},   {3, 2, -1, -1}, {2, 3, -1, -1}, {0, 2, -1, -1}, {0, 1, 2, 3},   {1, 2, -1, -1},
    {1, 3, -1, -1},   {0, 1, -1, -1}, {3, 0, -1, -1}, {-1, -1, -1, -1},
};

struct Segmento {
    long long e[2];
    QPointF p[2];
};

// Identifier and crossing point of edge `aresta` of cell (c, r) at the level.
std::pair<long long, QPointF> cruzamento(const Grade& g, int c, int r, int aresta, double nivel)
{
    // An edge is numbered from its node with the smaller column and row: even for horizontal, odd
    // for vertical. With 10 columns, the bottom of cell (2, 1) is 2 · 12 = 24, the same as the top
    // of cell (2, 0). Both cells also interpolate between the same two nodes in the same order, so
    // they get the identical point.
    int c0 = c, r0 = r, c1 = c, r1 = r;
    long long id = 0;
    switch (aresta) {
    case 0: c1 = c + 1; id = 2LL * (static_cast<long long>(r) * g.cols + c); break;
    case 1: c0 = c1 = c + 1; r1 = r + 1; id = 2LL * (static_cast<long long>(r) * g.cols + c + 1) + 1; break;
    case 2: r0 = r1 = r + 1; c1 = c + 1; id = 2LL * (static_cast<long long>(r + 1) * g.cols + c); break;
    default: r1 = r + 1; id = 2LL * (static_cast<long long>(r) * g.cols + c) + 1; break;
    }
    const double v0 = g.valor(c0, r0), v1 = g.valor(c1, r1);
    const double t = v1 != v0 ? (nivel - v0) / (v1 - v0) : 0.5;
    const QPointF a = g.ponto(c0, r0), b = g.ponto(c1, r1);
    return {id, a + t * (b - a)};
}

// Links the segments of one level into polylines.
Linhas ligar(const std::vector<Segmento>& segs)
{
    // Segments at each edge number, -1 for a free place. Two places are enough, as an edge borders
    // at most two cells and a cell uses an edge for one segment at most.
    std::unordered_map<long long, std::pair<int, int>> porAresta;
    porAresta.reserve(segs.size() * 2);
    for (int i = 0; i < static_cast<int>(segs.size()); ++i) {
        for (long long e : segs[i].e) {
            auto it = porAresta.try_emplace(e, -1, -1).first;
            (it->second.first < 0 ? it->second.first : it->second.second) = i;
        }
    }
    std::vector<char> visto(segs.size(), 0);
    auto proximo = [&](long long e) {
        const auto it = porAresta.find(e);
        if (it == porAresta.end())
            return -1;
        for (int s : {it->second.first, it->second.second})
            if (s >= 0 && !visto[s])
                return s;
        return -1;
    };
    Linhas out;
    for (int i = 0; i < static_cast<int>(segs.size()); ++i) {
        if (visto[i])
            continue;
        visto[i] = 1;
        std::vector<QPointF> frente = {segs[i].p[0], segs[i].p[1]};
        // Walks on from the second end until no unvisited segment shares the edge, then back from
        // the first end. A closed level is used up by the first walk and ends on the point it
        // started from.
        long long e = segs[i].e[1];
        for (int s; (s = proximo(e)) >= 0;) {
            visto[s] = 1;
            const int outro = segs[s].e[0] == e ? 1 : 0;
            frente.push_back(segs[s].p[outro]);
            e = segs[s].e[outro];
        }
        std::vector<QPointF> tras;
        e = segs[i].e[0];
        for (int s; (s = proximo(e)) >= 0;) {
            visto[s] = 1;
            const int outro = segs[s].e[0] == e ? 1 : 0;
            tras.push_back(segs[s].p[outro]);
            e = segs[s].e[outro];
        }
        std::reverse(tras.begin(), tras.end());
        tras.insert(tras.end(), frente.begin(), frente.end());
        out.push_back(std::move(tras));
    }
    return out;
}

// The pieces of the polylines whose segments' midpoints lie in the region, moved back by c.
void cortar(const Linhas& linhas, const Regioes::Localizador& dentro, const QPointF& c, Linhas& out)
{
    for (const auto& linha : linhas) {
        std::vector<QPointF> peca;
        double l = 0;
        auto fechar = [&] {
            if (peca.size() >= 2 && l >= 0.5) {
                for (QPointF& p : peca)
                    p += c;
                out.push_back(std::move(peca));
            }
            peca.clear();
            l = 0;
        };
        for (size_t k = 1; k < linha.size(); ++k) {
            // A segment is kept or left out whole by its midpoint, so a piece can end slightly
            // inside or outside the outline.
            if (dentro.contem((linha[k - 1] + linha[k]) / 2)) {
                if (peca.empty())
                    peca.push_back(linha[k - 1]);
                peca.push_back(linha[k]);
                l += dist(linha[k - 1], linha[k]);
            } else {
                fechar();
            }
        }
        fechar();
    }
}

} // namespace

// falta is the length still to go before the next point and is carried over the vertices. With
// points at 0, 3 and 7 on a straight line and step 2, the result is 0, 2, 4, 6 and 7. A step that
// is zero, negative or NaN returns the line unchanged.
std::vector<QPointF> reamostrar(const std::vector<QPointF>& linha, double passo)
{
    if (linha.size() < 2 || !(passo > 0))
        return linha;
    std::vector<QPointF> out = {linha.front()};
    double falta = passo;
    for (size_t k = 1; k < linha.size(); ++k) {
        const QPointF P = linha[k - 1], Q = linha[k];
        const double L = dist(P, Q);
        double s = 0;
        while (L - s >= falta) {
            s += falta;
            out.push_back(P + (s / L) * (Q - P));
            falta = passo;
        }
        falta -= L - s;
    }
    // A remainder of up to a fifth of the step is left off, so the result may stop short of the
    // line's last point.
    if (dist(linha.back(), out.back()) > 0.2 * passo)
        out.push_back(linha.back());
    return out;
}

double comprimento(const std::vector<QPointF>& linha) { return Tiros::comprimento(linha); }

std::vector<QPointF> linhaBaseAutomatica(const Terreno::Mdt& mdt, const std::vector<QPointF>& anel)
{
    if (mdt.triangulos.empty() || anel.size() < 4)
        return {};
    const QPolygonF pol(QList<QPointF>(anel.begin(), anel.end()));
    double zMin = 0, zMax = 0;
    const double decl = Terraceamento::declividadeMedia(mdt, pol, &zMin, &zMax);
    if (decl < 0.3 || !(zMin < zMax))
        return {};
    const QRectF b = pol.boundingRect();
    const Regioes::Localizador dentro(Regioes::deAnel(anel));
    std::vector<double> cotas;
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 40; ++j) {
            const QPointF p(b.x() + (j + 0.5) * b.width() / 40, b.y() + (i + 0.5) * b.height() / 40);
            double z = 0;
            if (dentro.contem(p) && Terreno::cotaEm(mdt, p, &z))
                cotas.push_back(z);
        }
    }
    if (cotas.size() < 10)
        return {};
    std::sort(cotas.begin(), cotas.end());
    // The median splits the sampled ground into equal halves above and below, so its contour tends
    // to run through the middle of the plot; a few extreme heights do not shift it.
    const double mediana = cotas[cotas.size() / 2];
    const auto linhas = Terraceamento::linhasEmNivel(mdt, pol, {mediana}, 3);
    const std::vector<QPointF>* maior = nullptr;
    double lMaior = -1;
    for (const auto& l : linhas) {
        const double c = comprimento(l);
        if (c > lMaior) {
            lMaior = c;
            maior = &l;
        }
    }
    if (!maior || maior->size() < 2)
        return {};
    // A contour of 1000 is resampled every 5, one of 300 every 2, so about 200 steps remain at
    // most. Four smoothing passes then let each point draw on up to 12 neighbours on either side.
    std::vector<QPointF> linha = reamostrar(*maior, std::max(lMaior / 200, 2.0));
    for (int k = 0; k < 4; ++k)
        linha = suavizar(linha);
    return linha;
}

std::vector<std::vector<QPointF>> passadasParalelas(const QPainterPath& regiao, const std::vector<QPointF>& base,
                                                    double largura, double fase, QString* aviso)
{
    Linhas out;
    if (regiao.isEmpty() || base.size() < 2 || !(largura > 0))
        return out;
    Regioes::Regiao r = Regioes::deCaminho(regiao);
    const QRectF caixa = regiao.boundingRect();
    const double D = std::hypot(caixa.width(), caixa.height());
    // Keeps the base line to about 160 segments, as each one is measured from every grid node: 800
    // long at width 3 gives a step of 5. A line shorter than a fifth of the step shrinks to one
    // point and yields no passes.
    std::vector<QPointF> b = reamostrar(base, std::max(comprimento(base) / 160, largura));
    if (b.size() < 2)
        return out;
    {
        // Runs the base line on by 1.5 box diagonals at both ends, since level lines would
        // otherwise curl round its ends. The direction is taken over up to five points, so that a
        // kink at the very end does not turn the extension.
        const size_t m = b.size();
        const size_t k = std::min<size_t>(m - 1, 5);
        const QPointF ini = b[0] + 1.5 * D * unidade(b[0] - b[k]);
        const QPointF fim = b[m - 1] + 1.5 * D * unidade(b[m - 1] - b[m - 1 - k]);
        b.insert(b.begin(), ini);
        b.push_back(fim);
    }
    // Base line and region move together, since dentro is asked about points in grid coordinates;
    // small coordinates keep the products in the distance sums accurate.
    const QPointF c = caixa.center();
    for (QPointF& p : b)
        p -= c;
    for (auto& anel : r.aneis)
        for (QPointF& p : anel)
            p -= c;
    const Grade g = campoDeDistancias(caixa.translated(-c), b, largura);
    const auto [fMinIt, fMaxIt] = std::minmax_element(g.v.begin(), g.v.end());
    const double fmin = *fMinIt, fmax = *fMaxIt;
    // Rounding outwards covers every level between the extremes: distances from -24 to 31, width
    // 10 and fase 5 give k from -3 to 3. The outermost levels may cross nothing.
    const long long k0 = static_cast<long long>(std::floor((fmin - fase) / largura));
    const long long k1 = static_cast<long long>(std::ceil((fmax - fase) / largura));
    if (k1 - k0 + 1 > maxNiveis) {
        if (aviso)
            *aviso = Tiros::avisoEspacamento();
        return out;
    }
    const Regioes::Localizador dentro(r);
    std::vector<Segmento> segs;
    // Levels in blocks: the cells a block's levels cross are filed once per block, in row-major order
    // within a level, so memory stays bounded whatever the number of levels.
    constexpr long long kBloco = 64;
    std::vector<std::vector<int>> celulas(kBloco); // per level of the block, its cells in row-major order
    // Per cell, the first and last level that can cross it.
    std::vector<std::pair<float, float>> faixa(static_cast<size_t>(g.cols) * g.rows);
    for (int rr = 0; rr + 1 < g.rows; ++rr) {
        for (int cc = 0; cc + 1 < g.cols; ++cc) {
            const float a = g.valor(cc, rr), bb = g.valor(cc + 1, rr), d = g.valor(cc + 1, rr + 1),
                        e = g.valor(cc, rr + 1);
            faixa[static_cast<size_t>(rr) * g.cols + cc] = {std::min({a, bb, d, e}), std::max({a, bb, d, e})};
        }
    }
    for (long long b0 = k0; b0 <= k1; b0 += kBloco) {
        const long long b1 = std::min(k1, b0 + kBloco - 1);
        const double nivel0 = b0 * largura + fase - largura, nivel1 = b1 * largura + fase + largura;
        for (auto& c : celulas)
            c.clear();
        for (int rr = 0; rr + 1 < g.rows; ++rr) {
            for (int cc = 0; cc + 1 < g.cols; ++cc) {
                const double lo = faixa[static_cast<size_t>(rr) * g.cols + cc].first;
                const double hi = faixa[static_cast<size_t>(rr) * g.cols + cc].second;
                if (hi <= nivel0 || lo > nivel1)
                    continue;
                // The range is one level wider than needed on both sides, within the block, so
                // that rounding in the division cannot lose one; the exact test below decides.
                const double ka = std::max<double>(b0, std::floor((lo - fase) / largura) - 1);
                const double kb = std::min<double>(b1, std::ceil((hi - fase) / largura) + 1);
                for (long long k = static_cast<long long>(ka); k <= static_cast<long long>(kb); ++k) {
                    const double nivel = k * largura + fase;
                    // Agrees with the strict comparison used for caso: a node exactly on the level
                    // counts as not above, so each filed cell has corners on both sides and caso
                    // is never 0 or 15.
                    if (lo <= nivel && hi > nivel)
                        celulas[static_cast<size_t>(k - b0)].push_back(rr * g.cols + cc);
                }
            }
        }
        for (long long nk = 0; nk <= b1 - b0; ++nk) {
            const double nivel = (b0 + nk) * largura + fase;
            segs.clear();
            for (const int celula : celulas[static_cast<size_t>(nk)]) {
                const int cc = celula % g.cols, rr = celula / g.cols;
                // Corners above the level set bits 1, 2, 4 and 8, going round from the smallest
                // node. Only that node above gives case 1, one segment from left edge to bottom
                // edge; two opposite ones give 5 or 10, whose two segments each cut off one high
                // corner.
                const int caso = (g.valor(cc, rr) > nivel ? 1 : 0) | (g.valor(cc + 1, rr) > nivel ? 2 : 0) |
                                 (g.valor(cc + 1, rr + 1) > nivel ? 4 : 0) | (g.valor(cc, rr + 1) > nivel ? 8 : 0);
                for (int s = 0; s < 4 && kCasos[caso][s] >= 0; s += 2) {
                    const auto a = cruzamento(g, cc, rr, kCasos[caso][s], nivel);
                    const auto bq = cruzamento(g, cc, rr, kCasos[caso][s + 1], nivel);
                    segs.push_back({{a.first, bq.first}, {a.second, bq.second}});
                }
            }
            cortar(ligar(segs), dentro, c, out);
        }
    }
    return out;
}

std::vector<std::vector<QPointF>> passadasParalelas(const QPainterPath& regiao, const std::vector<QPointF>& base,
                                                    double largura)
{
    // With half a width as phase, width 10 puts passes at -5, 5 and 15, so the first strips on
    // either side meet on the base line.
    return passadasParalelas(regiao, base, largura, 0.5 * largura);
}

int contarArremates(const std::vector<std::vector<QPointF>>& linhas, double fracao)
{
    if (linhas.size() < 3)
        return 0;
    std::vector<double> l;
    for (const auto& p : linhas)
        l.push_back(comprimento(p));
    std::vector<double> ord = l;
    std::sort(ord.begin(), ord.end());
    // For an even count this is the upper middle value. Lengths 100, 90, 20 and 110 with fraction
    // 0.3 have the median 100 and the limit 30, so one pass counts.
    const double mediana = ord[ord.size() / 2];
    return static_cast<int>(std::count_if(l.begin(), l.end(), [&](double v) { return v < fracao * mediana; }));
}

void desnivelDasLinhas(const Terreno::Mdt& mdt, const std::vector<std::vector<QPointF>>& linhas, double* media,
                       double* maximo)
{
    double soma = 0, total = 0, maior = 0;
    if (!mdt.triangulos.empty()) {
        for (const auto& l : linhas) {
            // Steps of 10 even out small bumps. A rise of 0.3 over one step is 3 %; with a level
            // step after it, the mean is 1.5 and the maximum 3.
            const std::vector<QPointF> r = reamostrar(l, 10);
            for (size_t k = 1; k < r.size(); ++k) {
                const double d = dist(r[k - 1], r[k]);
                double z0 = 0, z1 = 0;
                if (d < 1 || !Terreno::cotaEm(mdt, r[k - 1], &z0) || !Terreno::cotaEm(mdt, r[k], &z1))
                    continue;
                const double g = std::abs(z1 - z0) / d * 100;
                soma += g * d;
                total += d;
                maior = std::max(maior, g);
            }
        }
    }
    if (media)
        *media = total > 0 ? soma / total : 0;
    if (maximo)
        *maximo = maior;
}

Resultado comparar(const Terreno::Mdt& mdt, const std::vector<QPointF>& anel,
                   const std::vector<std::vector<QPointF>>& obstaculos, const std::vector<QPointF>& linhaBase,
                   const Parametros& p)
{
    Resultado r;
    if (anel.size() < 4 || !(p.largura > 0))
        return r;
    QPainterPath regiao = Tiros::areaInterna(anel, std::max(0, p.voltas) * p.largura);
    if (!obstaculos.empty())
        regiao = Regioes::paraCaminho(Regioes::operar(Regioes::deCaminho(regiao),
                                                      Regioes::deCaminho(Plantio::areaPlantavel(anel, obstaculos)),
                                                      Regioes::Operacao::Intersecao));
    r.area = Tiros::area(regiao) / 10000;
    if (regiao.isEmpty() || r.area <= 0) {
        r.area = 0;
        r.aviso = QStringLiteral("talhão pequeno demais para a cabeceira");
        return r;
    }
    QString aviso;
    r.reta.angulo = Tiros::melhorDirecao(regiao, p.largura);
    r.reta.linhas = Tiros::passadas(regiao, r.reta.angulo, p.largura, &aviso);
    r.linhaBase = linhaBase.size() >= 2 ? linhaBase : linhaBaseAutomatica(mdt, anel);
    if (r.linhaBase.size() >= 2) {
        r.paralela.linhas = passadasParalelas(regiao, r.linhaBase, p.largura, 0.5 * p.largura, &aviso);
    } else {
        r.aviso = mdt.triangulos.empty() ? QStringLiteral("sem pontos com cota: escolha uma linha-base no desenho")
                                         : QStringLiteral("terreno plano: escolha uma linha-base no desenho");
    }
    // A spacing notice from either set of passes replaces the one about the missing base line.
    if (!aviso.isEmpty())
        r.aviso = aviso;
    for (Alternativa* a : {&r.reta, &r.paralela}) {
        a->manobras = std::max(0, static_cast<int>(a->linhas.size()) - 1);
        a->arremates = contarArremates(a->linhas, p.fracaoArremate);
        a->comprimento = 0;
        for (const auto& l : a->linhas)
            a->comprimento += comprimento(l);
        desnivelDasLinhas(mdt, a->linhas, &a->desnivelMedio, &a->desnivelMaximo);
    }
    // 40 turns against 30 give 25, and a negative figure means the parallel passes need more.
    // Without parallel passes it stays 0, where the formula would report 100.
    if (r.reta.manobras > 0 && !r.paralela.linhas.empty())
        r.reducaoManobras = static_cast<double>(r.reta.manobras - r.paralela.manobras) * 100.0 / r.reta.manobras;
    return r;
}

} // namespace Desnivel
