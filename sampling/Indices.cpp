/*
 * Computes vegetation indices for square cells laid over the plots, groups the cells into
 * management zones, draws them as class maps and exports a dose prescription as a shapefile set. A
 * `Grade` carries the state between steps: gradeDosTalhoes creates the cells, preencher gives them
 * values, zonear turns values into zones, and the maps and the prescription read the result. That
 * order matters, because zonear and mapaDoIndice skip cells without a valid value, while
 * mapaDasZonas and prescricaoShp skip cells without a zone. Row 0 is the northernmost row
 * throughout, although y grows to the north.
 */
#include "sampling/Indices.h"

#include "formats/ShpExport.h"

#include <QPolygonF>
#include <QRectF>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

namespace Indices {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// `erro` is optional for callers, so a null pointer simply drops the message.
void falha(QString* erro, const QString& m)
{
    if (erro)
        *erro = m;
}

// ---- index formulas ----

// The index of one sample whose band values are v[0..2] in the order of bandasNecessarias.
inline double formula(Indice indice, const double* v)
{
    double num, den;
    switch (indice) {
    // These three share one shape, with near infrared second: red 0.1 and infrared 0.5 give 0.4 /
    // 0.6 = 0.667.
    case NDVI:
    case NDRE:
    case GNDVI:
        if (std::isnan(v[0]) || std::isnan(v[1]))
            return kNaN;
        num = v[1] - v[0];
        den = v[0] + v[1];
        break;
    case VARI:
        if (std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]))
            return kNaN;
        // The order here is blue, green, red, so this is (green − red) / (green + red − blue).
        num = v[1] - v[2];
        den = v[1] + v[2] - v[0];
        break;
    case GLI:
        if (std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]))
            return kNaN;
        num = 2 * v[1] - v[2] - v[0];
        den = 2 * v[1] + v[2] + v[0];
        break;
    default:
        return kNaN;
    }
    // A black pixel would divide 0 by 0 and a tiny denominator would give a huge index that spoils
    // a cell's mean; NaN lets preencher skip the sample.
    if (std::abs(den) < 1e-12)
        return kNaN;
    return num / den;
}

// Must agree with the number of bands bandasNecessarias lists for the same index. Zero marks an
// unknown index, which calcular and preencher turn into NaN.
int bandasDaFormula(Indice indice)
{
    switch (indice) {
    case NDVI:
    case NDRE:
    case GNDVI:
        return 2;
    case VARI:
    case GLI:
        return 3;
    default:
        return 0;
    }
}

// ---- grid geometry ----

// A double clamped to [lo, hi] before it becomes an int (NaN gives lo).
int inteiroLimitado(double v, int lo, int hi)
{
    // The negated test is what catches NaN, since any comparison with NaN is false. Clamping comes
    // before the cast because converting an out-of-range double to int is undefined.
    if (!(v > lo))
        return lo;
    return v >= hi ? hi : int(v);
}

// The union of the rings' bounding rectangles, as QRectF::united builds it.
QRectF extensao(const std::vector<Talhoes::Talhao>& talhoes)
{
    // The null rectangle is neutral in united, so the first real ring sets the extent and an empty
    // ring does not pull it towards the origin.
    QRectF r;
    for (const Talhoes::Talhao& t : talhoes)
        r = r.united(QPolygonF(QList<QPointF>(t.anel.begin(), t.anel.end())).boundingRect());
    return r;
}

// Whether two ordinates are equal for the scan rule of Qt's polygon test (horizontal edges are skipped).
inline bool ordenadasIguais(double a, double b)
{
    // The tolerance is relative: at an ordinate of 7,500,000 m, differences up to 0.0000075 m
    // count as equal. Against exactly 0, nothing but 0 is equal.
    return std::abs(a - b) * 1000000000000. <= std::min(std::abs(a), std::abs(b));
}

// Geometry of the grid positions: a cell's left and bottom edges and centre, computed in one place.
struct Posicoes {
    // With `topo` 100 and `celula` 10, row 0 has its base at 90 and its centre at 95. Marking and
    // cell creation both use these formulas, so rounding cannot make them disagree.
    double x0, topo, celula;
    int colunas, linhas;
    double x(int c) const { return x0 + c * celula; }
    double yBase(int r) const { return topo - (r + 1) * celula; }
    double cx(int c) const { return x(c) + celula / 2; }
    double cy(int r) const { return yBase(r) + celula / 2; }
};

// Marks in `dono` (columns × rows, -1 = free) the positions whose centre lies in the ring under the
// odd-even rule and that no earlier plot took. One pass over the ring's edges collects, per row, the
// abscissas where the row's centre line crosses them, with the half-open rule of QPolygonF::containsPoint;
// a centre is inside when an odd number of crossings lie at or left of it.
void marcarAnel(const std::vector<QPointF>& anel, int indice, const Posicoes& g, std::vector<int>& dono,
                std::vector<std::pair<int, double>>& cortes)
{
    // The caller lends this buffer so that its capacity is reused from plot to plot.
    cortes.clear();
    const size_t n = anel.size();
    if (n == 0)
        return;
    auto aresta = [&](QPointF a, QPointF b) {
        double x1 = a.x(), y1 = a.y(), x2 = b.x(), y2 = b.y();
        if (!std::isfinite(y1) || !std::isfinite(y2) || ordenadasIguais(y1, y2))
            return;
        // Orienting the edge upwards lets one half-open test serve both directions. A vertex lying
        // exactly on a centre line is then counted once where the outline passes through it, not
        // twice.
        if (y2 < y1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        // Rows whose centre line satisfies y1 <= cy < y2; cy falls as the row grows.
        const double estimativa = (g.topo - g.celula / 2 - y2) / g.celula - 2;
        // The estimate starts two rows early to absorb rounding, and the exact test below moves to
        // the true first row. With `topo` 100, `celula` 10 and y2 72 it starts at row 0 and stops
        // at row 3, whose centre is 65.
        int r = inteiroLimitado(std::floor(estimativa), 0, g.linhas);
        while (r < g.linhas && !(g.cy(r) < y2))
            ++r;
        for (; r < g.linhas; ++r) {
            const double y = g.cy(r);
            // Centres fall as the row grows, so the first one below the edge's lower end finishes
            // the edge.
            if (!(y >= y1))
                break;
            const double x = x1 + ((x2 - x1) / (y2 - y1)) * (y - y1);
            // A NaN would break the ordering that std::sort depends on.
            if (!std::isnan(x))
                cortes.emplace_back(r, x);
        }
    };
    for (size_t i = 1; i < n; ++i)
        aresta(anel[i - 1], anel[i]);
    // Rings may arrive open or already closed; the closing edge is added just when the end points
    // differ.
    if (anel.back() != anel.front())
        aresta(anel.back(), anel.front());
    // Sorting by row and then by abscissa puts the crossings of a row side by side, so they can be
    // taken in pairs from left to right.
    std::sort(cortes.begin(), cortes.end());
    for (size_t k = 0; k < cortes.size();) {
        const int r = cortes[k].first;
        size_t fim = k;
        while (fim < cortes.size() && cortes[fim].first == r)
            ++fim;
        int* linha = dono.data() + size_t(r) * size_t(g.colunas);
        // Each pair bounds a stretch of interior. Crossings at 12 and 38 with x0 0 and `celula` 10
        // take the centres 15, 25 and 35, columns 1 to 3. An unpaired last crossing runs to the
        // right edge of the grid.
        for (size_t a = k; a < fim; a += 2) {
            const double de = cortes[a].second;
            const double ate = a + 1 < fim ? cortes[a + 1].second : std::numeric_limits<double>::infinity();
            // Starting two columns early guards against rounding in the division; the loop below
            // then settles the exact column.
            int c = inteiroLimitado(std::floor((de - g.x0) / g.celula - 2), 0, g.colunas);
            while (c < g.colunas && g.cx(c) < de)
                ++c;
            for (; c < g.colunas && g.cx(c) < ate; ++c)
                if (linha[c] < 0)
                    linha[c] = indice;
        }
        k = fim;
    }
}

// ---- zones and maps ----

const std::array<QColor, 5>& rampa()
{
    // Five stops from red for the lowest class to green for the highest, built once on first use.
    static const std::array<QColor, 5> stops = {QColor("#d73027"), QColor("#fc8d59"), QColor("#fee08b"),
                                                QColor("#91cf60"), QColor("#1a9850")};
    return stops;
}

// Needs n of at least 2, which the callers ensure by clamping, because n − 1 is a divisor. For i 1
// of 3, t is 2 and the colour is exactly the middle stop.
QColor corZona(int i, int n)
{
    const double t = double(i) / double(n - 1) * 4;
    // The last class has t = 4; capping the segment at 3 makes u 1 and reaches the final stop
    // without reading past the array.
    const int s = std::min(int(t), 3);
    const double u = t - s;
    const QColor& a = rampa()[size_t(s)];
    const QColor& b = rampa()[size_t(s) + 1];
    auto canal = [u](int x, int y) { return int((y - x) * u + x); };
    return QColor(canal(a.red(), b.red()), canal(a.green(), b.green()), canal(a.blue(), b.blue()), 255);
}

// Rounds because columns × celula divided by celula may come out just under a whole number. A zero
// or NaN quotient still gives one pixel.
int pixels(double comprimento, double celula)
{
    const double n = std::round(comprimento / celula);
    return n >= 1 ? inteiroLimitado(n, 1, std::numeric_limits<int>::max()) : 1;
}

Amostragem::Mapa imagemBase(const Grade& g)
{
    Amostragem::Mapa m;
    m.imagem = QImage(pixels(g.largura, g.celula), pixels(g.altura, g.celula), QImage::Format_ARGB32);
    // QImage does not initialise its pixels; positions that no cell paints must stay transparent.
    m.imagem.fill(Qt::transparent);
    m.x0 = g.x0;
    m.y0 = g.y0;
    m.largura = g.largura;
    m.altura = g.altura;
    m.celula = g.celula;
    return m;
}

// Cells outside the picture are ignored. The cast relies on the ARGB32 format set in imagemBase,
// where one pixel is one QRgb.
void pintar(QImage& img, const Celula& c, QRgb cor)
{
    if (c.coluna >= 0 && c.linha >= 0 && c.coluna < img.width() && c.linha < img.height())
        reinterpret_cast<QRgb*>(img.scanLine(c.linha))[c.coluna] = cor;
}

// Cells by (column, row): the first cell of each pair in grid order. Dense when the columns × rows of
// the cells stay near the cell count, a hash otherwise.
class IndicePosicoes {
public:
    explicit IndicePosicoes(const std::vector<Celula>& celulas)
    {
        int maxC = -1, maxR = -1;
        bool negativo = false;
        for (const Celula& c : celulas) {
            maxC = std::max(maxC, c.coluna);
            maxR = std::max(maxR, c.linha);
            negativo = negativo || c.coluna < 0 || c.linha < 0;
        }
        colunas_ = maxC + 1;
        const long long posicoes = (long long)(maxC + 1) * (maxR + 1);
        // The dense table is allowed up to 1,048,576 positions, or four per cell if that is more:
        // 1,000,000 cells allow 4,000,000. Negative positions force the hash, as they cannot index
        // a table.
        denso_ = !negativo && posicoes <= std::max<long long>(4 * (long long)celulas.size(), 1 << 20);
        if (denso_)
            tabela_.assign(size_t(posicoes), -1);
        for (size_t i = 0; i < celulas.size(); ++i) {
            const Celula& c = celulas[i];
            if (denso_) {
                int& v = tabela_[size_t(c.linha) * size_t(colunas_) + size_t(c.coluna)];
                // Keeps the first cell on a duplicate position, matching emplace in the hash
                // branch.
                if (v < 0)
                    v = int(i);
            } else {
                hash_.emplace(chave(c.coluna, c.linha), int(i));
            }
        }
        linhas_ = maxR + 1;
    }
    // Gives an index into the cell vector, or -1 when there is no cell. The bounds check matters
    // for neighbours: column -1 would otherwise read the end of the previous row.
    int achar(int coluna, int linha) const
    {
        if (denso_) {
            if (coluna < 0 || linha < 0 || coluna >= colunas_ || linha >= linhas_)
                return -1;
            return tabela_[size_t(linha) * size_t(colunas_) + size_t(coluna)];
        }
        const auto it = hash_.find(chave(coluna, linha));
        return it == hash_.end() ? -1 : it->second;
    }

private:
    // Packs the column into the high 32 bits and the row into the low ones. The unsigned casts
    // stop a negative row from spreading its sign over the column.
    static long long chave(int c, int r) { return (long long)(unsigned(c)) << 32 | unsigned(r); }
    bool denso_ = true;
    int colunas_ = 0, linhas_ = 0;
    std::vector<int> tabela_;
    std::unordered_map<long long, int> hash_;
};

// ---- shapefile bytes ----

void u32be(QByteArray& b, int off, quint32 v)
{
    qToBigEndian<quint32>(v, reinterpret_cast<uchar*>(b.data() + off));
}
void u32le(QByteArray& b, int off, quint32 v)
{
    qToLittleEndian<quint32>(v, reinterpret_cast<uchar*>(b.data() + off));
}
void f64le(QByteArray& b, int off, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    qToLittleEndian<quint64>(bits, reinterpret_cast<uchar*>(b.data() + off));
}

struct Caixa {
    // Starting inverted, from plus to minus infinity, lets the first point set all four sides.
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -std::numeric_limits<double>::infinity(), y1 = x1;
    void incluir(const QPointF& p)
    {
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
};

// Header shared by .shp and .shx (100 bytes): file code, length in words, version, type, box.
void cabecalhoShp(QByteArray& b, quint32 palavras, const Caixa& c)
{
    // The header bytes not written here must be zero, so the caller passes a zero-filled array.
    constexpr quint32 kCodigo = 9994, kVersao = 1000, kPoligono = 5;
    u32be(b, 0, kCodigo);
    u32be(b, 24, palavras);
    u32le(b, 28, kVersao);
    u32le(b, 32, kPoligono);
    f64le(b, 36, c.x0);
    f64le(b, 44, c.y0);
    f64le(b, 52, c.x1);
    f64le(b, 60, c.y1);
}

} // namespace

// ---- index core ----

QString nome(Indice indice)
{
    switch (indice) {
    case NDVI: return QStringLiteral("NDVI");
    case NDRE: return QStringLiteral("NDRE");
    case GNDVI: return QStringLiteral("GNDVI");
    case VARI: return QStringLiteral("VARI");
    case GLI: return QStringLiteral("GLI");
    }
    return {};
}

QString descricao(Indice indice)
{
    switch (indice) {
    case NDVI: return QStringLiteral("NDVI — vigor da vegetação (vermelho e infravermelho)");
    case NDRE: return QStringLiteral("NDRE — vigor em lavoura fechada (red edge e infravermelho)");
    case GNDVI: return QStringLiteral("GNDVI — clorofila (verde e infravermelho)");
    case VARI: return QStringLiteral("VARI — foto comum RGB do drone");
    case GLI: return QStringLiteral("GLI — foto comum RGB do drone (folhas verdes)");
    }
    return {};
}

std::vector<Predefinicao> predefinicoes()
{
    // The band numbers stand in the order blue, green, red, red edge, near infrared, counted from
    // 1; 0 means the image lacks that band. An RGB photo therefore reads 3, 2, 1.
    return {
        {QStringLiteral("Foto RGB do drone (bandas 1-2-3)"), {3, 2, 1, 0, 0}},
        {QStringLiteral("Multiespectral 5 bandas (B, G, R, RE, NIR)"), {1, 2, 3, 4, 5}},
        {QStringLiteral("DJI Phantom 4 / Mavic 3M multiespectral (B, G, R, RE, NIR)"), {1, 2, 3, 4, 5}},
        {QStringLiteral("Satélite 4 bandas (B, G, R, NIR)"), {1, 2, 3, 0, 4}},
        {QStringLiteral("R, G, B, NIR"), {3, 2, 1, 0, 4}},
    };
}

// Lists the band numbers in the order `formula` expects, so this order and the formulas must
// change together. On failure `lista` may already hold the bands that passed, so use it only after
// true.
bool bandasNecessarias(Indice indice, const Bandas& b, std::vector<int>* lista, QString* erro)
{
    struct Necessaria {
        int banda;
        const char* nome;
    };
    const Necessaria vermelho{b.vermelho, "vermelho"}, nir{b.nir, "infravermelho (NIR)"},
        rededge{b.rededge, "red edge"}, verde{b.verde, "verde"}, azul{b.azul, "azul"};
    Necessaria necessarias[3] = {};
    int n = 0;
    auto exigir = [&](std::initializer_list<Necessaria> l) {
        for (const Necessaria& x : l)
            necessarias[n++] = x;
    };
    switch (indice) {
    case NDVI: exigir({vermelho, nir}); break;
    case NDRE: exigir({rededge, nir}); break;
    case GNDVI: exigir({verde, nir}); break;
    case VARI:
    case GLI: exigir({azul, verde, vermelho}); break;
    }
    if (lista)
        lista->clear();
    for (int i = 0; i < n; ++i) {
        if (necessarias[i].banda < 1) {
            falha(erro, QStringLiteral("o %1 precisa da banda %2")
                            .arg(nome(indice), QString::fromUtf8(necessarias[i].nome)));
            return false;
        }
        if (lista)
            lista->push_back(necessarias[i].banda);
    }
    return true;
}

double calcular(Indice indice, const std::vector<double>& valores)
{
    // Surplus values are ignored, while too few give NaN instead of reading past the vector.
    const int n = bandasDaFormula(indice);
    if (n == 0 || int(valores.size()) < n)
        return kNaN;
    return formula(indice, valores.data());
}

bool dimensoesDaGrade(const std::vector<Talhoes::Talhao>& talhoes, double celula, long long* colunas,
                      long long* linhas)
{
    *colunas = *linhas = 0;
    // Written as a negation so that a NaN cell size is refused along with zero and negative ones;
    // both counts then stay 0.
    if (!(celula > 0) || talhoes.empty())
        return false;
    const QRectF r = extensao(talhoes);
    // Rounding up covers the whole extent: 105 m in cells of 10 m needs 11 columns. A flat extent
    // still gets one.
    const double k = std::max(1.0, std::ceil(r.width() / celula));
    const double l = std::max(1.0, std::ceil(r.height() / celula));
    // Past 2^31 either way no grid can be made; the caller's cap refuses it with its message.
    constexpr double kTeto = 2147483647.0;
    *colunas = std::isfinite(k) && k < kTeto ? (long long)k : (long long)kTeto;
    *linhas = std::isfinite(l) && l < kTeto ? (long long)l : (long long)kTeto;
    return true;
}

// Lays the grid over the extent of the plots and keeps the positions whose centre falls in a plot.
// Invalid input returns a grid without cells.
Grade gradeDosTalhoes(const std::vector<Talhoes::Talhao>& talhoes, double celula)
{
    Grade g;
    g.celula = celula;
    // Each count is capped at 2^31 − 1, so their product, about 4.6e18 at most, fits in a long
    // long and each count fits in an int.
    long long kk = 0, ll = 0;
    if (!dimensoesDaGrade(talhoes, celula, &kk, &ll))
        return g;
    const QRectF r = extensao(talhoes);
    g.x0 = r.left();
    // QRectF calls its smallest y the top; as y grows north here, that is the southern edge. Any
    // excess from rounding up the counts thus falls to the north and east.
    g.y0 = r.top();
    g.largura = double(kk) * celula;
    g.altura = double(ll) * celula;
    // The position table must fit in memory: a grid past the cap keeps its extent and no cells.
    if (kk * ll > kMaxPosicoes)
        return g;
    const int K = int(kk), L = int(ll);
    const Posicoes pos{g.x0, g.y0 + g.altura, celula, K, L};
    // Holds the index of the owning plot per position, or -1. Plots are marked in list order, so
    // where they overlap the earlier one keeps the cell.
    std::vector<int> dono(size_t(K) * size_t(L), -1);
    std::vector<std::pair<int, double>> cortes;
    for (size_t p = 0; p < talhoes.size(); ++p)
        marcarAnel(talhoes[p].anel, int(p), pos, dono, cortes);
    size_t n = 0;
    for (int v : dono)
        n += v >= 0;
    g.celulas.reserve(n);
    // Cells come out from north to south and west to east, which is the grid order IndicePosicoes
    // refers to.
    for (int lin = 0; lin < L; ++lin) {
        const int* linha = dono.data() + size_t(lin) * size_t(K);
        for (int col = 0; col < K; ++col) {
            if (linha[col] < 0)
                continue;
            Celula c;
            c.talhao = linha[col];
            c.coluna = col;
            c.linha = lin;
            c.x = pos.x(col);
            c.y = pos.yBase(lin);
            c.largura = c.altura = celula;
            g.celulas.push_back(c);
        }
    }
    return g;
}

// Gives each cell the mean index of the raster samples it touches. Bands must come in
// bandasNecessarias order, row 0 north, and the raster must span exactly the grid's extent.
// Unusable input leaves the cells untouched.
void preencher(Grade& grade, Indice indice, const std::vector<std::vector<float>>& bandas, int colunas,
               int linhas)
{
    const int K = colunas, L = linhas;
    if (K <= 0 || L <= 0 || bandas.empty() || !(grade.largura > 0) || !(grade.altura > 0))
        return;
    const size_t amostras = size_t(K) * size_t(L);
    // Checked before any cell changes, because a short band would be read past its end below.
    for (const auto& b : bandas)
        if (b.size() < amostras)
            return;
    const int nf = bandasDaFormula(indice);
    const size_t nb = bandas.size();
    const double sw = grade.largura / K, sh = grade.altura / L;
    const double T = grade.y0 + grade.altura;
    // Room for at least three values, since `formula` may read v[2].
    std::vector<double> v(std::max<size_t>(nb, 3), kNaN);
    for (Celula& c : grade.celulas) {
        // Sample rows run from i0 up to but not including i1. With samples 5 m high, a cell from
        // 20 to 30 m below the top takes rows 4 and 5. The clamps keep at least one row inside the
        // raster; columns work alike.
        const int i0 = inteiroLimitado(std::floor((T - (c.y + c.altura)) / sh), 0, L - 1);
        const int i1 = std::min(L, std::max(i0 + 1, inteiroLimitado(std::ceil((T - c.y) / sh), 0, L)));
        const int j0 = inteiroLimitado(std::floor((c.x - grade.x0) / sw), 0, K - 1);
        const int j1 = std::min(K, std::max(j0 + 1, inteiroLimitado(std::ceil((c.x + c.largura - grade.x0) / sw), 0, K)));
        double soma = 0;
        long long conta = 0;
        for (int i = i0; i < i1; ++i) {
            for (int j = j0; j < j1; ++j) {
                const size_t k = size_t(i) * size_t(K) + size_t(j);
                for (size_t b = 0; b < nb; ++b)
                    v[b] = double(bandas[b][k]);
                // The index is computed per sample and then averaged, which differs from the index
                // of averaged bands. Samples without a finite index do not count.
                const double r = nf > 0 && int(nb) >= nf ? formula(indice, v.data()) : kNaN;
                if (std::isfinite(r)) {
                    soma += r;
                    ++conta;
                }
            }
        }
        c.valido = conta > 0;
        // An invalid cell gets 0 rather than NaN, so readers must test `valido` before using the
        // value.
        c.valor = conta > 0 ? soma / double(conta) : 0.0;
    }
}

// ---- zones and maps ----

std::vector<double> zonear(Grade& grade, int zonas, bool porTalhao, bool suavizar)
{
    const int Z = std::clamp(zonas, 2, 9);
    std::map<int, std::vector<double>> grupos;
    for (const Celula& c : grade.celulas)
        if (c.valido)
            grupos[porTalhao ? c.talhao : 0].push_back(c.valor);
    std::map<int, std::vector<double>> quebras;
    for (auto& [chave, valores] : grupos) {
        std::sort(valores.begin(), valores.end());
        const size_t n = valores.size();
        std::vector<double>& q = quebras[chave];
        for (int k = 1; k < Z; ++k) {
            const double f = double(k) / double(Z);
            // With 10 values and 3 zones the breaks are the sorted values at indices 3 and 6.
            q.push_back(valores[std::min(n - 1, size_t(double(n) * f))]);
        }
    }
    for (Celula& c : grade.celulas) {
        c.zona = -1;
        if (!c.valido)
            continue;
        const std::vector<double>& q = quebras[porTalhao ? c.talhao : 0];
        // A value equal to a break goes to the zone above it. With the breaks at 3 and 6, ten
        // distinct values split into 3, 3 and 4 cells; if all values are equal, they all land in
        // the highest zone.
        c.zona = 1 + int(std::upper_bound(q.begin(), q.end(), c.valor) - q.begin());
    }
    if (suavizar) {
        const IndicePosicoes indice(grade.celulas);
        // New zones are kept apart until the pass ends, so each cell is judged by its neighbours'
        // original zones and the scan order has no influence.
        std::vector<int> novas(grade.celulas.size());
        for (size_t i = 0; i < grade.celulas.size(); ++i) {
            const Celula& c = grade.celulas[i];
            novas[i] = c.zona;
            if (c.zona < 0)
                continue;
            int conta[10] = {0};
            int m = 0;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    if (!dr && !dc)
                        continue;
                    const int k = indice.achar(c.coluna + dc, c.linha + dr);
                    if (k < 0)
                        continue;
                    const Celula& v = grade.celulas[size_t(k)];
                    // Cells of another plot or without a zone have no vote, so smoothing does not
                    // leak across plot limits.
                    if (v.zona < 0 || v.talhao != c.talhao)
                        continue;
                    ++m;
                    ++conta[std::clamp(v.zona, 0, 9)];
                }
            // Replaces a cell that has at least three voting neighbours but at most one in its own
            // zone. A zone 3 cell among 1, 1, 2, 2, 3 becomes 1, as a tie goes to the lowest zone.
            if (m > 2 && conta[c.zona] < 2) {
                int melhor = 1;
                for (int z = 1; z <= 9; ++z)
                    if (conta[z] > conta[melhor])
                        melhor = z;
                novas[i] = melhor;
            }
        }
        for (size_t i = 0; i < grade.celulas.size(); ++i)
            grade.celulas[i].zona = novas[i];
    }
    // Returns one set of breaks: the whole area's, or with `porTalhao` that of the lowest-numbered
    // plot with valid cells. Empty when no cell is valid.
    return quebras.empty() ? std::vector<double>() : quebras.begin()->second;
}

Amostragem::Mapa mapaDoIndice(const Grade& grade, int classes)
{
    Amostragem::Mapa m = imagemBase(grade);
    std::vector<double> v;
    for (const Celula& c : grade.celulas)
        if (c.valido)
            v.push_back(c.valor);
    // The null picture tells the caller there is nothing to draw; the extent stays filled.
    if (v.empty()) {
        m.imagem = QImage();
        return m;
    }
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // The scale runs from the 2% to the 98% position, so a few outliers do not squeeze the rest
    // into one colour. With 101 values these are the sorted indices 2 and 98.
    double lo = v[size_t(std::floor(0.02 * double(n - 1)))];
    double hi = v[size_t(std::floor(double(n - 1) * 0.98))];
    // When the trimmed range is empty, the full range is used, widened slightly because r is a
    // divisor below.
    if (lo >= hi) {
        lo = v.front();
        hi = v.back() + 1e-9;
    }
    m.minimo = lo;
    m.maximo = hi;
    const int N = std::clamp(classes, 2, 9);
    const double r = hi - lo;
    // Classes have equal width, unlike the equal counts of zonear. From 0.2 to 0.8 in 3 classes,
    // the value 0.5 gives 1.5 and falls in class 1. Trimmed outliers are clamped into the first or
    // last class.
    for (int i = 0; i < N; ++i)
        m.classes.push_back({lo + i * r / N, lo + (i + 1) * r / N, corZona(i, N), 0.0});
    std::vector<QRgb> cores;
    for (const Amostragem::Classe& c : m.classes)
        cores.push_back(c.cor.rgba());
    const double area = grade.celula * grade.celula;
    for (const Celula& c : grade.celulas) {
        if (!c.valido)
            continue;
        // A range that spans nothing (every value equal, or too large for 1e-9 to widen it) is one class.
        const int k = r > 0 ? inteiroLimitado(std::trunc((c.valor - lo) / r * N), 0, N - 1) : 0;
        m.classes[size_t(k)].area += area;
        pintar(m.imagem, c, cores[size_t(k)]);
    }
    return m;
}

// Draws the zones already stored in the cells. `zonas` should match the number given to zonear,
// since cells with a higher zone are left out.
Amostragem::Mapa mapaDasZonas(const Grade& grade, int zonas)
{
    Amostragem::Mapa m = imagemBase(grade);
    const int Z = std::clamp(zonas, 2, 9);
    std::vector<bool> tem(size_t(Z), false);
    for (int z = 1; z <= Z; ++z)
        m.classes.push_back({0.0, 0.0, corZona(z - 1, Z), 0.0});
    const double area = grade.celula * grade.celula;
    for (const Celula& c : grade.celulas) {
        if (c.zona < 1 || c.zona > Z)
            continue;
        Amostragem::Classe& k = m.classes[size_t(c.zona - 1)];
        // The first cell replaces the initial zeros; otherwise 0 would remain as the minimum of a
        // zone with positive values.
        if (!tem[size_t(c.zona - 1)]) {
            k.minimo = k.maximo = c.valor;
            tem[size_t(c.zona - 1)] = true;
        }
        k.minimo = std::min(k.minimo, c.valor);
        k.maximo = std::max(k.maximo, c.valor);
        k.area += area;
        pintar(m.imagem, c, k.cor.rgba());
    }
    m.minimo = m.classes.front().minimo;
    m.maximo = m.classes.back().maximo;
    return m;
}

// ---- prescription ----

QString erroDaDose(int zona, double dose)
{
    // NaN fails the first comparison and infinity the second. An empty result means the dose is
    // accepted.
    if (dose >= 0 && std::isfinite(dose))
        return {};
    return QStringLiteral("A dose da zona %1 precisa ser um número de 0 ou mais.").arg(zona);
}

// Builds the shapefile set in memory, one square polygon per cell, with doses[0] belonging to zone
// 1. Failures return no entries and leave a message through `erro`.
OdsWriter::ZipEntries prescricaoShp(const Grade& grade, const std::vector<double>& doses, const QString& nome,
                                    bool geografico, int fuso, QString* erro)
{
    // Every dose is checked, including those of zones that have no cells.
    for (size_t z = 0; z < doses.size(); ++z) {
        const QString m = erroDaDose(int(z + 1), doses[z]);
        if (!m.isEmpty()) {
            falha(erro, m);
            return {};
        }
    }
    std::vector<const Celula*> celulas;
    // Cells without a zone, or with a zone beyond the dose list, get no record. The pointers stay
    // valid because the grid is not changed here.
    for (const Celula& c : grade.celulas)
        if (c.zona >= 1 && size_t(c.zona) <= doses.size())
            celulas.push_back(&c);
    if (celulas.empty()) {
        falha(erro, QStringLiteral("Nenhuma célula com zona."));
        return {};
    }
    const int n = int(celulas.size());
    // A record has 8 header bytes and 128 of content: type 4, box 32, two counts 8, part index 4
    // and five points 80. The format counts in 16-bit words, hence 64.
    constexpr int kCabecalho = 100, kRegistro = 136, kPalavrasRegistro = 64;
    QByteArray shp(kCabecalho + kRegistro * n, '\0');
    QByteArray shx(kCabecalho + 8 * n, '\0');
    Caixa total;
    for (int i = 0; i < n; ++i) {
        const Celula& c = *celulas[size_t(i)];
        // Clockwise from the south-west corner and back to it, as the format requires for an outer
        // ring.
        QPointF anel[5] = {{c.x, c.y}, {c.x, c.y + c.altura}, {c.x + c.largura, c.y + c.altura},
                           {c.x + c.largura, c.y}, {c.x, c.y}};
        if (geografico)
            for (QPointF& p : anel)
                p = ShpExport::utmSouthToLonLat(p, fuso);
        // The box is taken after the conversion to degrees, because the converted corners need no
        // longer form an upright rectangle.
        Caixa caixa;
        for (const QPointF& p : anel)
            caixa.incluir(p);
        total.incluir({caixa.x0, caixa.y0});
        total.incluir({caixa.x1, caixa.y1});
        const int o = kCabecalho + kRegistro * i;
        // Record numbers start at 1.
        u32be(shp, o, quint32(i + 1));
        u32be(shp, o + 4, kPalavrasRegistro);
        u32le(shp, o + 8, 5);
        f64le(shp, o + 12, caixa.x0);
        f64le(shp, o + 20, caixa.y0);
        f64le(shp, o + 28, caixa.x1);
        f64le(shp, o + 36, caixa.y1);
        // One part with five points, the part beginning at point 0.
        u32le(shp, o + 44, 1);
        u32le(shp, o + 48, 5);
        u32le(shp, o + 52, 0);
        for (int k = 0; k < 5; ++k) {
            f64le(shp, o + 56 + 16 * k, anel[k].x());
            f64le(shp, o + 64 + 16 * k, anel[k].y());
        }
        // Offset of the record in words, (100 + 136 i) / 2: record index 2 starts at word 186.
        u32be(shx, kCabecalho + 8 * i, quint32(50 + 68 * i));
        u32be(shx, kCabecalho + 8 * i + 4, kPalavrasRegistro);
    }
    // Headers come last because the overall box is known only after every record. The lengths are
    // again in words, for example (100 + 8 n) / 2 for the index file.
    cabecalhoShp(shp, quint32(50 + 68 * n), total);
    cabecalhoShp(shx, quint32(50 + 4 * n), total);

    // Zone, dose (3 decimals) and cell area in hectares (4 decimals) per record.
    std::vector<ShpExport::CampoDbf> campos = {
        {"ZONA", 3, 0, {}}, {"DOSE", 12, 3, {}}, {"AREA_HA", 12, 4, {}}};
    // Square metres to hectares: a 10 m cell has 0.01 ha.
    const double areaHa = grade.celula * grade.celula / 10000.0;
    // Table rows match shapes by position alone, so this loop must follow the same list and order
    // as the records above.
    for (const Celula* c : celulas) {
        campos[0].valores.push_back(c->zona);
        campos[1].valores.push_back(doses[size_t(c->zona - 1)]);
        campos[2].valores.push_back(areaHa);
    }
    // An empty table is treated as failure, so no incomplete set is returned.
    const QByteArray dbf = ShpExport::tabelaDbf(campos, erro);
    if (dbf.isEmpty())
        return {};

    // The members share one base name, which is how readers find the parts of a shapefile.
    const QString base = nome.isEmpty() ? QStringLiteral("prescricao") : nome;
    return {{base + QStringLiteral(".shp"), shp},
            {base + QStringLiteral(".shx"), shx},
            {base + QStringLiteral(".dbf"), dbf},
            {base + QStringLiteral(".prj"), ShpExport::prjText(geografico, fuso).toUtf8()},
            {base + QStringLiteral(".cpg"), QByteArray("UTF-8")}};
}

bool escreverPrescricaoShp(const QString& caminho, const Grade& grade, const std::vector<double>& doses,
                           const QString& nome, bool geografico, int fuso, QString* erro)
{
    const OdsWriter::ZipEntries membros = prescricaoShp(grade, doses, nome, geografico, fuso, erro);
    // Nothing is written at `caminho` when the prescription could not be built; `erro` already
    // holds the reason from prescricaoShp.
    if (membros.empty())
        return false;
    return OdsWriter::writeZip(caminho, membros, erro);
}

} // namespace Indices
