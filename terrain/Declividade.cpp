/*
 * Lays a square grid over plots or a whole terrain model, computes the slope of each cell and sums
 * areas by slope class. calcular fixes the extent and cell size, has declividades fill the slopes
 * in parallel bands, then totals them in one serial pass. The Resultado it returns feeds the map,
 * legend, patch outlines and workbook, which rebuild the class list from its tema and limite, so
 * class order must agree with areaPorClasse. Slopes are carried in percent; degrees appear in the
 * Legislacao class test, the angles given to manchas and displayed text.
 */
#include "terrain/Declividade.h"

#include "formats/Numeros.h"
#include "formats/XlsxSimples.h"
#include "spatial/Espacial.h"
#include "spatial/Paralelo.h"
#include "terrain/Terraplenagem.h"
#include "terrain/TerrenoInterno.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace Declividade {

namespace {

// Finite bound of the last class, so the bounds stay ascending numbers. A slope that reaches it,
// or NaN, passes no bound test and falls to the last class in indiceDaClasse.
constexpr double kSemLimite = 1e9;
// Relative tolerance of a slope at the machine limit: rounding noise of the gradient stays accepted.
constexpr double kTolerancia = 1e-9;
constexpr double kPi = 3.14159265358979323846;

// cor is written as 0xRRGGBB without alpha; QColor::fromRgb ignores the alpha byte and gives an
// opaque colour.
Classe classe(const QString& nome, double limite, QRgb cor)
{
    return Classe{nome, limite, QColor::fromRgb(cor)};
}

QString pctMaquina(double limite)
{
    return Numeros::br(limite, limite == std::round(limite) ? 0 : 1);
}

// Class index of a slope against the bounds of a scheme, as classeDe but with the bounds built once.
int indiceDaClasse(Tema tema, const std::vector<double>& limites, double pct, double limite)
{
    // The machine scheme skips the bounds because its limit carries a tolerance and includes the
    // limit itself, whereas the bounds below are exclusive.
    if (tema == Tema::Maquina)
        return acimaDoLimite(pct, limite) ? 1 : 0;
    // Legislacao bounds are in degrees, so the slope is converted first: 50% becomes about 26.6°
    // and lands in class 1 (25° to 45°).
    const double v = tema == Tema::Legislacao ? paraGraus(pct) : pct;
    // The first bound strictly above the slope wins, so a slope equal to a bound belongs to the
    // next class: in Relevo, 8% passes the bounds 3 and 8, stops at 20 and gives index 2.
    for (std::size_t i = 0; i < limites.size(); ++i) {
        if (limites[i] > v)
            return static_cast<int>(i);
    }
    // Reached when no bound is above v: slopes of 1e9 or more, infinity, and NaN, for which every
    // comparison is false.
    return static_cast<int>(limites.size()) - 1;
}

// The slope kept in the grid: as a float, on the same side of a machine limit as the double it rounds.
float valorDaCelula(Tema tema, double pct, double limite)
{
    // The areas are classed from the double, while mapa and manchasAcimaDoLimite class the stored
    // float. With limit 15, a slope of 15.0000001 is above, yet rounds to the float 15.0, which is
    // accepted; one nextafter step upwards gives about 15.00000095, above again.
    float v = static_cast<float>(pct);
    if (tema != Tema::Maquina || !std::isfinite(pct))
        return v;
    const bool acima = acimaDoLimite(pct, limite);
    // Stepping towards the side the double lies on moves v by the smallest float increments, so
    // the stored value changes no more than needed to agree.
    const float passo = acima ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    while (acimaDoLimite(v, limite) != acima)
        v = std::nextafter(v, passo);
    return v;
}

std::vector<double> limitesDe(const std::vector<Classe>& cls)
{
    std::vector<double> l;
    for (const Classe& c : cls)
        l.push_back(c.limiteSuperior);
    return l;
}

// Gradient along one axis from the samples before and after the centre.
double gradiente(bool temAntes, double antes, bool temDepois, double depois, double z0, double h)
{
    // With both neighbours this is the central difference over 2h, one whole cell since h is half
    // a cell: elevations 10.0 and 10.4 with h = 1 give 0.2. At the edge of the model only one
    // neighbour exists and the difference runs from the centre over h.
    if (temAntes && temDepois)
        return (depois - antes) / (2.0 * h);
    if (temAntes)
        return (z0 - antes) / h;
    if (temDepois)
        return (depois - z0) / h;
    // With no neighbour on this axis it adds nothing, and the slope comes from the other axis
    // alone.
    return 0.0;
}

// The distinct values of some ascending lists, ascending, and where each entry of each list landed.
struct Eixo {
    // Strictly ascending, as equal values are merged.
    std::vector<double> valores;
    // posicoes[i][k] is the index in valores of entry k of the i-th list, in the order the lists
    // were passed.
    std::vector<std::vector<int>> posicoes;

    // Every entry is itself in valores, so lower_bound finds its exact place. Two cells of side 1
    // from 0 give befores {0, 1}, centres {0.5, 1.5} and afters {1, 2}: valores is {0, 0.5, 1,
    // 1.5, 2} and the positions are {0, 2}, {1, 3}, {2, 4}. Edges that differ by rounding simply
    // stay as two values.
    explicit Eixo(const std::vector<const std::vector<double>*>& listas)
    {
        for (const std::vector<double>* l : listas)
            valores.insert(valores.end(), l->begin(), l->end());
        std::sort(valores.begin(), valores.end());
        valores.erase(std::unique(valores.begin(), valores.end()), valores.end());
        for (const std::vector<double>* l : listas) {
            std::vector<int> p(l->size());
            for (std::size_t k = 0; k < l->size(); ++k)
                p[k] = static_cast<int>(std::lower_bound(valores.begin(), valores.end(), (*l)[k])
                                        - valores.begin());
            posicoes.push_back(std::move(p));
        }
    }
};

// Cell centres and the points half a cell before and after them along one axis.
struct Amostras {
    std::vector<double> antes, centro, depois;

    Amostras(double origem, double celula, int n)
    {
        const double h = celula / 2.0;
        for (int k = 0; k < n; ++k) {
            // Multiplied out from the origin rather than accumulated, so rounding error does not
            // build up along the axis.
            const double c = origem + (k + 0.5) * celula;
            centro.push_back(c);
            antes.push_back(c - h);
            depois.push_back(c + h);
        }
    }
};

// The slope in percent of every cell of r's grid whose centre lies inside the filters (all cells
// without filters) and on the model, row by row; NaN elsewhere. The five elevations of each cell are
// the lookup's, found band by band by scanning the model's triangles over the band's sample points;
// the bands run on all cores and each writes only its own rows.
std::vector<double> declividades(const Terreno::Mdt& mdt, const std::vector<std::vector<QPointF>>& filtros,
                                 const Resultado& r)
{
    // r must already hold its origin, cell side and at least one row and column; calcular sets
    // them before the call.
    const int nc = r.colunas, nl = r.linhas;
    const double cel = r.celula, h = cel / 2.0;
    const Amostras ax(r.x0, cel, nc), ay(r.y0, cel, nl);
    std::vector<double> pcts(static_cast<std::size_t>(nc) * nl, std::numeric_limits<double>::quiet_NaN());
    // One lattice holds the five samples of every cell: the centres and the points half a cell west,
    // east, south and north of them.
    const Eixo xs({&ax.antes, &ax.centro, &ax.depois});
    const Eixo ys({&ay.antes, &ay.centro, &ay.depois});
    // The positions follow the order of the lists given to Eixo: 0 before (west, south), 1 centre,
    // 2 after (east, north). They refer into xs and ys, which must outlive the bands.
    const std::vector<int>& iO = xs.posicoes[0];
    const std::vector<int>& iC = xs.posicoes[1];
    const std::vector<int>& iL = xs.posicoes[2];
    const std::vector<int>& jS = ys.posicoes[0];
    const std::vector<int>& jC = ys.posicoes[1];
    const std::vector<int>& jN = ys.posicoes[2];
    const int nx = static_cast<int>(xs.valores.size());

    const Espacial::Varredura varredura(filtros);
    const Terreno::IndiceMdt& ix = Terreno::indiceDe(mdt);   // built here, read by every band
    // Bounds the lattice a band holds in memory. With 500 columns whose shared edges coincide, nx
    // is 1001, so a band takes 16 rows and 1000 rows make 63 bands. Very wide grids still get one
    // row per band.
    const int linhasPorFaixa = std::max(1, 16384 / std::max(1, nx));
    const int nFaixas = (nl + linhasPorFaixa - 1) / linhasPorFaixa;
    Espacial::emParalelo(nFaixas, [&](int f) {
        const int l0 = f * linhasPorFaixa, l1 = std::min(nl, l0 + linhasPorFaixa);
        // Without filters these row vectors stay empty, so each later use of dentro must test
        // filtros.empty() first.
        std::vector<std::vector<char>> dentro(static_cast<std::size_t>(l1 - l0));
        bool alguma = filtros.empty();
        for (int lin = l0; lin < l1 && !filtros.empty(); ++lin) {
            std::vector<char>& d = dentro[lin - l0];
            varredura.linha(ay.centro[lin], r.x0, cel, nc, d);
            alguma = alguma || std::find(d.begin(), d.end(), 1) != d.end();
        }
        // A band with no cell inside a plot leaves its rows at the initial NaN and saves the
        // elevation work.
        if (!alguma)
            return;
        // Where the band holds more triangles than lookups (cells larger than the triangles, or few
        // cells inside the plots) the samples are looked up one by one, which gives the same elevations.
        long long consultas = 0;
        for (int lin = l0; lin < l1; ++lin)
            consultas += filtros.empty() ? nc
                                         : std::count(dentro[lin - l0].begin(), dentro[lin - l0].end(), 1);
        consultas *= 5;
        const double areaFaixa = (ax.depois.back() - ax.antes.front()) * (l1 - l0) * cel;
        const bool umaAUma = Terreno::umaAUmaCompensa(ix, areaFaixa, static_cast<double>(consultas));
        std::vector<double> z;
        // The lattice rows of the band run from the south edge of its first row to the north edge
        // of its last, s1 being one past the end. Neighbouring bands each compute the edge they
        // share, so neither waits for the other.
        const int s0 = jS[l0], s1 = jN[l1 - 1] + 1;
        if (!umaAUma) {
            z.resize(static_cast<std::size_t>(nx) * (s1 - s0));
            Terreno::cotasNaGrade(mdt, xs.valores.data(), nx, ys.valores.data() + s0, s1 - s0, z.data());
        }
        // Returns NaN off the model, so the loop below tests missing elevations the same way for
        // both lookup routes.
        auto cota = [&](double x, double y) {
            double zz;
            return Terreno::cotaEm(mdt, QPointF(x, y), &zz) ? zz : std::numeric_limits<double>::quiet_NaN();
        };
        // z is empty in the one-by-one route; the null pointers returned then are never read,
        // because each use below is chosen by the same umaAUma.
        auto linhaDe = [&](int j) {
            return umaAUma ? nullptr : z.data() + static_cast<std::size_t>(j - s0) * nx;
        };
        for (int lin = l0; lin < l1; ++lin) {
            const double* c = linhaDe(jC[lin]);
            const double* s = linhaDe(jS[lin]);
            const double* n = linhaDe(jN[lin]);
            const double cy = ay.centro[lin];
            double* saida = pcts.data() + static_cast<std::size_t>(lin) * nc;
            for (int k = 0; k < nc; ++k) {
                if (!filtros.empty() && !dentro[lin - l0][k])
                    continue;
                const double cx = ax.centro[k];
                const double z0 = umaAUma ? cota(cx, cy) : c[iC[k]];
                // A cell whose centre is off the model stays NaN even if some of its neighbours
                // have elevations.
                if (std::isnan(z0))
                    continue;
                const double zo = umaAUma ? cota(ax.antes[k], cy) : c[iO[k]];
                const double zl = umaAUma ? cota(ax.depois[k], cy) : c[iL[k]];
                // The south and north samples share the centre's x, hence iC in other lattice
                // rows; the west and east ones share its row and differ in the column index.
                const double zs = umaAUma ? cota(cx, ay.antes[lin]) : s[iC[k]];
                const double zn = umaAUma ? cota(cx, ay.depois[lin]) : n[iC[k]];
                const double gx = gradiente(!std::isnan(zo), zo, !std::isnan(zl), zl, z0, h);
                const double gy = gradiente(!std::isnan(zs), zs, !std::isnan(zn), zn, z0, h);
                // The steepest slope is the length of the gradient vector: gx 0.03 and gy 0.04
                // give 5%.
                saida[k] = 100.0 * std::hypot(gx, gy);
            }
        }
    });
    return pcts;
}

} // namespace

double paraGraus(double pct)
{
    return std::atan(pct / 100.0) * 180.0 / kPi;
}

// Meant for angles below 90°: the percentage grows without bound towards it (89° is about 5729%)
// and turns negative beyond.
double paraPct(double graus)
{
    return std::tan(graus * kPi / 180.0) * 100.0;
}

std::vector<Classe> classes(Tema tema, double limiteMaquina)
{
    // The position in each list is the class index used by areaPorClasse and the map colours, and
    // the search in indiceDaClasse needs ascending bounds. The names repeat the bounds as text, so
    // both change together.
    switch (tema) {
    case Tema::Relevo:
        return {
            classe(QStringLiteral("Plano (0–3%)"), 3, 0x1a9850),
            classe(QStringLiteral("Suave ondulado (3–8%)"), 8, 0x91cf60),
            classe(QStringLiteral("Ondulado (8–20%)"), 20, 0xd9ef8b),
            classe(QStringLiteral("Forte ondulado (20–45%)"), 45, 0xfee08b),
            classe(QStringLiteral("Montanhoso (45–75%)"), 75, 0xfc8d59),
            classe(QStringLiteral("Escarpado (> 75%)"), kSemLimite, 0xd73027),
        };
    case Tema::Legislacao:
        return {
            classe(QStringLiteral("Até 25°"), 25, 0x9ccc65),
            classe(QStringLiteral("25° a 45° — uso restrito"), 45, 0xffb300),
            classe(QStringLiteral("Acima de 45° — APP"), kSemLimite, 0xe53935),
        };
    case Tema::Maquina:
        break;
    }
    const QString pct = pctMaquina(limiteMaquina);
    return {
        classe(QStringLiteral("Aceita — até %1% (%2°)").arg(pct, Numeros::br(paraGraus(limiteMaquina), 1)),
               limiteMaquina, 0x43a047),
        classe(QStringLiteral("Acima do limite — mais de %1%").arg(pct), kSemLimite, 0xe53935),
    };
}

bool acimaDoLimite(double pct, double limite)
{
    // The negated comparison makes NaN count as above. A limit of 12 accepts slopes up to
    // 12.000000012; fabs keeps the tolerance widening the accepted side for a negative limit too.
    return !(pct <= limite + kTolerancia * std::fabs(limite));
}

int classeDe(Tema tema, double pct, double limiteMaquina)
{
    if (tema == Tema::Maquina)
        return acimaDoLimite(pct, limiteMaquina) ? 1 : 0;
    return indiceDaClasse(tema, limitesDe(classes(tema, limiteMaquina)), pct, limiteMaquina);
}

std::vector<MaquinaPadrao> maquinasPadrao()
{
    return {
        {QStringLiteral("Colhedora de cana"), 12},
        {QStringLiteral("Colhedora de grãos"), 15},
        {QStringLiteral("Pulverizador autopropelido"), 15},
        {QStringLiteral("Trator com plantadora / implemento"), 20},
        {QStringLiteral("Harvester (sem guincho)"), 35},
        {QStringLiteral("Forwarder (sem guincho)"), 35},
        {QStringLiteral("Skidder"), 40},
        {QStringLiteral("Harvester / forwarder com guincho (TAW)"), 75},
    };
}

Resultado calcular(const Terreno::Mdt& mdt, const std::vector<std::vector<QPointF>>& poligonos, Tema tema,
                   double celula, double limite, const QString& maquina)
{
    Resultado r;
    r.tema = tema;
    r.limite = limite;
    r.maquina = maquina;
    const std::vector<double> limites = limitesDe(classes(tema, limite));
    // Sized before the early returns, so a result without a grid still has one zero area per
    // class.
    r.areaPorClasse.assign(limites.size(), 0.0);
    if (mdt.triangulos.size() < 3)
        return r;

    Espacial::Caixa caixa;
    std::vector<std::vector<QPointF>> filtros;
    for (const auto& pol : poligonos) {
        for (const QPointF& p : pol)
            caixa.incluir(p.x(), p.y());
        if (pol.size() >= 3)
            filtros.push_back(pol);
    }
    if (filtros.empty()) {
        for (const Terreno::Ponto3& p : mdt.pontos)
            caixa.incluir(p.x, p.y);
    }
    const double minX = caixa.minX, minY = caixa.minY;
    const double largura = caixa.maxX - caixa.minX;
    const double altura = caixa.maxY - caixa.minY;
    // The negated tests also reject a NaN extent; a zero width or height leaves no area to divide
    // into cells.
    if (!(largura > 0.0) || !(altura > 0.0) || !std::isfinite(largura) || !std::isfinite(altura))
        return r;

    double cel = celula;
    // The automatic size aims at about 250 cells along the side of a square of the same area: 1000
    // m by 1000 m gives 4 m cells, kept between 0.5 and 25 m.
    if (!(cel > 0.0) || !std::isfinite(cel))
        cel = std::clamp(std::sqrt(largura * altura) / 250.0, 0.5, 25.0);
    // The second test only matters for extents thinner than a cell, whose rounded-up counts would
    // otherwise run far past the intended size.
    while ((largura / cel) * (altura / cel) > 3000000.0
           || std::ceil(largura / cel) * std::ceil(altura / cel) > 6100000.0)
        cel *= 1.5;

    r.x0 = minX;
    r.y0 = minY;
    r.largura = largura;
    r.altura = altura;
    // May be coarser than asked: 10 km by 10 km at 1 m would be 100 million cells, so the side
    // grows in five steps of 1.5 to about 7.59 m.
    r.celula = cel;
    // Rounded up so the grid covers the whole extent; the last column and row may reach past it. A
    // width of 101 m with 2 m cells gives 51 columns, 102 m, while largura stays 101.
    r.colunas = std::max(1, static_cast<int>(std::ceil(largura / cel)));
    r.linhas = std::max(1, static_cast<int>(std::ceil(altura / cel)));
    r.valores.assign(static_cast<std::size_t>(r.colunas) * r.linhas, std::numeric_limits<float>::quiet_NaN());

    // Comes after the grid fields are set, since declividades reads them from r. The sums below
    // then run in cell order on one thread, so rounding does not depend on the number of cores.
    const std::vector<double> pcts = declividades(mdt, filtros, r);
    const double areaCelula = cel * cel;
    double soma = 0.0;
    long long contagem = 0;
    for (std::size_t i = 0; i < pcts.size(); ++i) {
        const double pct = pcts[i];
        if (std::isnan(pct))
            continue;
        r.valores[i] = valorDaCelula(tema, pct, limite);
        // Classed from the double; whole cells are counted, so a plot's area is approximated by
        // the cells whose centres it contains.
        r.areaPorClasse[indiceDaClasse(tema, limites, pct, limite)] += areaCelula;
        r.areaTotal += areaCelula;
        soma += pct;
        ++contagem;
        r.maxima = std::max(r.maxima, pct);
    }
    r.media = contagem > 0 ? soma / contagem : 0.0;
    return r;
}

QImage mapa(const Resultado& r)
{
    // At least one pixel, so a result without a grid gives a transparent picture instead of a null
    // one.
    QImage img(std::max(1, r.colunas), std::max(1, r.linhas), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const std::size_t total = static_cast<std::size_t>(std::max(0, r.colunas)) * std::max(0, r.linhas);
    if (img.isNull() || r.valores.size() < total)
        return img;
    const std::vector<Classe> cls = classes(r.tema, r.limite);
    const std::vector<double> limites = limitesDe(cls);
    std::vector<QRgb> cores;
    // Alpha 200 of 255 lets whatever lies under the map show through.
    for (const Classe& c : cls)
        cores.push_back(qRgba(c.cor.red(), c.cor.green(), c.cor.blue(), 200));
    for (int lin = 0; lin < r.linhas; ++lin) {
        QRgb* px = reinterpret_cast<QRgb*>(img.scanLine(r.linhas - 1 - lin));
        for (int k = 0; k < r.colunas; ++k) {
            const float v = r.valores[static_cast<std::size_t>(lin) * r.colunas + k];
            if (std::isnan(v))
                continue;
            px[k] = cores[indiceDaClasse(r.tema, limites, v, r.limite)];
        }
    }
    return img;
}

QImage legenda(const Resultado& r)
{
    const std::vector<Classe> cls = classes(r.tema, r.limite);
    const int largura = r.tema == Tema::Maquina ? 860 : 620;
    // 70 pixels for the title and margins plus 44 per class: six classes give 334, and the last
    // colour box, starting at 278, ends at 310.
    QImage img(largura, 70 + 44 * static_cast<int>(cls.size()), QImage::Format_ARGB32);
    img.fill(QColor(255, 255, 255, 235));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QString titulo;
    switch (r.tema) {
    case Tema::Relevo: titulo = QStringLiteral("DECLIVIDADE — RELEVO (EMBRAPA)"); break;
    case Tema::Legislacao: titulo = QStringLiteral("DECLIVIDADE — CÓDIGO FLORESTAL"); break;
    case Tema::Maquina: titulo = QStringLiteral("DECLIVIDADE — %1").arg(r.maquina.toUpper()); break;
    }
    QFont fonte(QStringLiteral("Sans"));
    fonte.setPixelSize(26);
    fonte.setWeight(QFont::Bold);
    p.setFont(fonte);
    p.setPen(Qt::black);
    p.drawText(QRectF(16, 8, largura - 30, 40), Qt::AlignLeft | Qt::AlignVCenter, titulo);

    fonte.setPixelSize(22);
    fonte.setWeight(QFont::Normal);
    // The painter keeps its own copy of the font, so the smaller size takes effect only when it is
    // set again.
    p.setFont(fonte);
    for (int i = 0; i < static_cast<int>(cls.size()); ++i) {
        const double topo = 58 + 44 * i;
        p.setPen(Qt::black);
        p.setBrush(cls[i].cor);
        p.drawRect(QRectF(16, topo, 44, 32));
        const double area = r.areaPorClasse.size() > std::size_t(i) ? r.areaPorClasse[i] : 0.0;
        const double parte = r.areaTotal > 0.0 ? 100.0 * area / r.areaTotal : 0.0;
        const QString texto = QStringLiteral("%1 — %2 ha (%3%)")
                                  .arg(cls[i].nome, Numeros::br(area / 10000.0, 4), Numeros::br(parte, 1));
        p.drawText(QRectF(74, topo, largura - 80, 32), Qt::AlignLeft | Qt::AlignVCenter, texto);
    }
    // Ended explicitly because the return value is formed before the local painter would be
    // destroyed.
    p.end();
    return img;
}

namespace {

// The cells of the grid that `dentro` takes, NaN cells never; empty when the result has no grid.
template<typename Regra>
std::vector<char> mascaraDe(const Resultado& r, Regra dentro)
{
    const std::size_t total = static_cast<std::size_t>(std::max(r.colunas, 0)) * std::max(r.linhas, 0);
    if (total == 0 || r.valores.size() < total)
        return {};
    std::vector<char> mascara(total, 0);
    for (std::size_t i = 0; i < total; ++i) {
        const double v = r.valores[i];
        // The NaN test comes first because the rules passed in may accept NaN, as acimaDoLimite
        // does.
        mascara[i] = !std::isnan(v) && dentro(v);
    }
    return mascara;
}

std::vector<std::vector<QPointF>> contornosDe(const Resultado& r, std::vector<char> mascara, double areaMinima);

} // namespace

std::vector<std::vector<QPointF>> manchas(const Resultado& r, double grausMin, double grausMax,
                                          double areaMinima)
{
    // The grid holds percent, so the angles are converted once: 25° to 45° becomes about 46.6% to
    // 100%. The lower end is included and the upper is not, so adjoining ranges share no cell.
    const double baixo = paraPct(grausMin);
    const double alto = grausMax > 0.0 ? paraPct(grausMax) : 1e18;
    return contornosDe(r, mascaraDe(r, [&](double v) { return baixo <= v && v < alto; }), areaMinima);
}

std::vector<std::vector<QPointF>> manchasAcimaDoLimite(const Resultado& r, double areaMinima)
{
    return contornosDe(r, mascaraDe(r, [&](double v) { return acimaDoLimite(v, r.limite); }), areaMinima);
}

namespace {

// Outlines of the patches of a mask, patches smaller than areaMinima (m²) dropped.
std::vector<std::vector<QPointF>> contornosDe(const Resultado& r, std::vector<char> mascara, double areaMinima)
{
    if (mascara.empty())
        return {};
    const std::size_t total = mascara.size();

    const double razao = areaMinima / (r.celula * r.celula);
    // The minimum in whole cells: 10 m² with 2 m cells is 2.5, so 3 cells. An infinite ratio
    // becomes a count no patch reaches, and NaN drops nothing.
    const double minimo = std::isfinite(razao) ? std::ceil(razao) : (razao > 0 ? 1e18 : 0.0);
    // Each patch has at least one cell, so a minimum below two needs no search.
    if (minimo >= 2.0) {
        // Patches by 4-neighbourhood, breadth first; those with fewer cells than the minimum are cleared.
        std::vector<int> rotulo(total, 0);
        // Serves as queue and record at once: t walks it while cells are appended and none is
        // removed, so in the end it lists the whole patch and its size is the cell count.
        std::vector<std::size_t> fila;
        int proximo = 0;
        for (std::size_t semente = 0; semente < total; ++semente) {
            if (!mascara[semente] || rotulo[semente] != 0)
                continue;
            ++proximo;
            fila.clear();
            fila.push_back(semente);
            rotulo[semente] = proximo;
            for (std::size_t t = 0; t < fila.size(); ++t) {
                const std::size_t c = fila[t];
                const int k = static_cast<int>(c % r.colunas);
                const int lin = static_cast<int>(c / r.colunas);
                // At the grid's border these indices wrap around or point into another row; existe
                // is tested first so that they are never used.
                const std::size_t viz[4] = {c - 1, c + 1, c - r.colunas, c + r.colunas};
                const bool existe[4] = {k > 0, k + 1 < r.colunas, lin > 0, lin + 1 < r.linhas};
                for (int v = 0; v < 4; ++v) {
                    if (existe[v] && mascara[viz[v]] && rotulo[viz[v]] == 0) {
                        // Labelled when queued, not when visited, so a cell reached from two
                        // neighbours enters the queue once.
                        rotulo[viz[v]] = proximo;
                        fila.push_back(viz[v]);
                    }
                }
            }
            // Cleared only after the whole patch is collected, since the search itself reads the
            // mask.
            if (static_cast<double>(fila.size()) < minimo) {
                for (std::size_t c : fila)
                    mascara[c] = 0;
            }
        }
    }
    return Terraplenagem::contornoDeMascara(mascara, r.colunas, r.linhas,
                                           QRectF(r.x0, r.y0, r.largura, r.altura), r.celula);
}

} // namespace

bool escreverXlsx(const QString& caminho, const Resultado& r, QString* erro)
{
    XlsxSimples::Aba aba;
    switch (r.tema) {
    case Tema::Relevo: aba.nome = QStringLiteral("Relevo (Embrapa)"); break;
    case Tema::Legislacao: aba.nome = QStringLiteral("Código Florestal"); break;
    case Tema::Maquina: aba.nome = QStringLiteral("Mecanização"); break;
    }
    aba.cabecalho = {QStringLiteral("Classe"), QStringLiteral("Área (m²)"), QStringLiteral("Área (ha)"),
                     QStringLiteral("%")};
    const std::vector<Classe> cls = classes(r.tema, r.limite);
    for (std::size_t i = 0; i < cls.size(); ++i) {
        const double area = i < r.areaPorClasse.size() ? r.areaPorClasse[i] : 0.0;
        const double parte = r.areaTotal > 0.0 ? 100.0 * area / r.areaTotal : 0.0;
        aba.linhas.push_back({cls[i].nome, area, area / 10000.0, parte});
    }
    aba.linhas.push_back({QStringLiteral("TOTAL"), r.areaTotal, r.areaTotal / 10000.0, 100.0});
    aba.linhas.push_back({});
    if (r.tema == Tema::Maquina) {
        aba.linhas.push_back({QStringLiteral("Máquina"), r.maquina});
        aba.linhas.push_back({QStringLiteral("Declividade máxima aceita (%)"), r.limite});
        aba.linhas.push_back({QStringLiteral("Declividade máxima aceita (graus)"), paraGraus(r.limite)});
        aba.linhas.push_back({});
    }
    aba.linhas.push_back({QStringLiteral("Declividade média (%)"), r.media});
    // Degrees of the mean percentage, not the mean of the angles: slopes of 0% and 100% average
    // 50%, shown as about 26.6°, not 22.5°.
    aba.linhas.push_back({QStringLiteral("Declividade média (graus)"), paraGraus(r.media)});
    aba.linhas.push_back({QStringLiteral("Declividade máxima (%)"), r.maxima});
    aba.linhas.push_back({QStringLiteral("Célula da grade (m)"), r.celula});
    return XlsxSimples::escrever(caminho, {aba}, erro);
}

} // namespace Declividade
