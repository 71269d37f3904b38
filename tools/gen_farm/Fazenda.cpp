/*
 * Builds a made-up farm from formulas and fixed random seeds, then writes it as a drawing and as a
 * shapefile of machine elevations. Geometry is laid out in a local metric frame, moved to UTM and
 * rounded to the millimetre before it is stored. talhoes() supplies the plot rings both to the
 * drawing and to pontosDaMaquina(), which walks parallel passes inside each ring; survey and
 * machine points read the same relief through cota(), so the two sets agree to within the noise
 * added to the machine's. gerar() creates the folder, saves the drawing and only then writes the
 * shapefile set, stopping at the first failure.
 */
#include "Fazenda.h"

#include "formats/Gravacao.h"

#include <QByteArray>
#include <QDir>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace Fazenda {

// These hold UTF-8 bytes, some with accents, so the drawing code passes them through u() rather
// than relying on an implicit conversion to QString.
const char* const kCamadaTalhoes = "TALHÕES";
const char* const kCamadaApp = "APP";
const char* const kCamadaEstradas = "ESTRADAS";
const char* const kCamadaReserva = "RESERVA LEGAL";
const char* const kCamadaCorrego = "CÓRREGO";
const char* const kCamadaEixo = "EIXO VIÁRIO";
const char* const kCamadaPontos = "PONTOS COTADOS";

namespace {

// Local frame: metres east and north of this corner.
constexpr double kE0 = 599000.0;
constexpr double kN0 = 7399000.0;
constexpr double kPi = 3.14159265358979323846;

constexpr double kEspacamentoPassadas = 12.0;
constexpr double kPassoRegistro = 1.0;
// Half the width of the protection strip: it is handed to faixaDoCorrego() as the distance to each
// side of the axis, so the strip is 60 m across.
constexpr double kLarguraApp = 30.0;

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

QPointF utm(double x, double y)
{
    return QPointF(kE0 + x, kN0 + y);
}

// Rounds to the nearest thousandth, so 1.23456 becomes 1.235.
double mm(double v)
{
    return std::round(v * 1000.0) / 1000.0;
}

QPointF mm(const QPointF& p)
{
    return QPointF(mm(p.x()), mm(p.y()));
}

// mt19937 is specified bit for bit; the distributions of the standard library are not, so the few
// needed are written here to keep the samples identical everywhere.
class Sorteio {
public:
    explicit Sorteio(uint32_t semente) : m_g(semente) { }
    // Uniform in (0, 1).
    double uniforme() { return (double(m_g()) + 0.5) / 4294967296.0; }
    double entre(double a, double b) { return a + (b - a) * uniforme(); }
    double normal(double desvio)
    {
        // Box-Muller transform. The half step added in uniforme() keeps u1 above zero, so the
        // logarithm stays finite. The two draws are separate statements because their order
        // decides the result, and each normal value uses up two numbers of the sequence.
        const double u1 = uniforme();
        const double u2 = uniforme();
        return desvio * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
    }

private:
    std::mt19937 m_g;
};

// The stream's axis: x (local) as a function of y (local).
double xCorrego(double y)
{
    // Swings between 1200 and 1400 m east, with a full meander about every 2200 m.
    return 1300.0 + 100.0 * std::sin(y / 350.0);
}

// Must stay the exact derivative of xCorrego(): faixaDoCorrego() takes its normals from it, and a
// change to one alone would skew the strip.
double derivadaCorrego(double y)
{
    return 100.0 / 350.0 * std::cos(y / 350.0);
}

// Elevation in the local frame: a valley along the stream falling to the south, its sides rising at
// 4 to 12 %, with a gentle undulation.
double cotaLocal(double x, double y)
{
    // Signed east-west offset from the axis, negative to the west; it is not the perpendicular
    // distance.
    const double d = x - xCorrego(y);
    // The slope is 0.04 to 0.07 west of the stream and 0.09 to 0.12 east of it. The jump between
    // the two at d = 0 makes no step in the terrain, because subida is zero there.
    const double lado = d < 0 ? 0.055 + 0.015 * std::sin(y / 600.0) : 0.105 - 0.015 * std::cos(y / 700.0);
    // At d = 30 this gives 50 - 40 = 10, while far from the stream it grows almost metre for metre
    // with the offset. The rounding avoids a crease along the valley floor.
    const double subida = std::sqrt(d * d + 40.0 * 40.0) - 40.0; // smooth |d|
    return 680.0 + 0.004 * y + lado * subida + 3.5 * std::sin(x / 260.0 + 0.7) * std::cos(y / 330.0);
}

std::vector<QPointF> fechar(std::vector<QPointF> anel)
{
    // An empty ring stays empty, since front() needs at least one vertex. Otherwise the first
    // vertex is repeated at the end, which lets intervalos() visit the closing edge like the
    // others.
    if (!anel.empty())
        anel.push_back(anel.front());
    return anel;
}

std::vector<QPointF> anelUtm(std::initializer_list<QPointF> locais)
{
    // Rounding comes before closing, so the last vertex is an exact copy of the first.
    std::vector<QPointF> r;
    for (const QPointF& p : locais)
        r.push_back(mm(utm(p.x(), p.y())));
    return fechar(r);
}

// Vertices every `passo` metres along a local segment, its end excluded.
void segmento(std::vector<QPointF>& r, QPointF a, QPointF b, double passo)
{
    const double comprimento = std::hypot(b.x() - a.x(), b.y() - a.y());
    // Rounding up keeps the spacing at or below `passo`: 20 m with a step of 8 gives three pieces
    // of 6.67 m. The minimum of one avoids dividing by zero and still emits the start of a
    // zero-length segment.
    const int n = std::max(1, int(std::ceil(comprimento / passo)));
    for (int i = 0; i < n; ++i)
        r.push_back(a + (b - a) * (double(i) / n));
}

// A receiver's outline walked around the plot: hundreds of vertices with centimetric noise.
std::vector<QPointF> contornoGps()
{
    // The four sides run clockwise from the south-west corner. Each leaves out its end point,
    // which the next side supplies, so corners are not doubled.
    constexpr double y0 = 300.0, y1 = 1450.0, xLeste = 1950.0, passo = 8.0;
    std::vector<QPointF> locais;
    // West side: 15 m off the stream, so that its protection strip takes a slice of the plot.
    for (double y = y0; y < y1; y += passo)
        locais.push_back({xCorrego(y) + 15.0, y});
    // North side, slightly bowed.
    segmento(locais, {xCorrego(y1) + 15.0, y1}, {xLeste, y1 + 20.0}, passo);
    // East side with a gentle bulge.
    for (double y = y1 + 20.0; y > y0 - 10.0; y -= passo)
        locais.push_back({xLeste + 25.0 * std::sin((y - y0) / (y1 - y0) * kPi), y});
    // The excluded end is the very first point of the west side; fechar() adds it back below.
    segmento(locais, {xLeste, y0 - 10.0}, {xCorrego(y0) + 15.0, y0}, passo);

    // Noise is added while the ring is still open. Closing it afterwards repeats the first vertex
    // with its noise, where a separately drawn end point would leave a gap.
    Sorteio s(2201);
    std::vector<QPointF> r;
    for (const QPointF& p : locais)
        r.push_back(mm(utm(p.x() + s.normal(0.25), p.y() + s.normal(0.25))));
    return fechar(r);
}

// A strip of width 2·meia around a local polyline given as y → x.
std::vector<QPointF> faixaDoCorrego(double y0, double y1, double meia)
{
    std::vector<QPointF> esquerda, direita;
    // The small tolerance keeps the station at y1 itself. The span should be a multiple of 20 m,
    // or the strip ends short of y1.
    for (double y = y0; y <= y1 + 1e-9; y += 20.0) {
        const double dx = derivadaCorrego(y);
        const double n = std::hypot(dx, 1.0);
        // Normal to the tangent (dx, 1), pointing east.
        const QPointF normal(1.0 / n, -dx / n);
        const QPointF c(xCorrego(y), y);
        direita.push_back(c + normal * meia);
        esquerda.push_back(c - normal * meia);
    }
    std::vector<QPointF> r;
    for (const QPointF& p : direita)
        r.push_back(mm(utm(p.x(), p.y())));
    // The west bank is appended backwards, so the ring goes up one side and down the other instead
    // of crossing itself.
    for (auto it = esquerda.rbegin(); it != esquerda.rend(); ++it)
        r.push_back(mm(utm(it->x(), it->y())));
    return fechar(r);
}

// Intervals of the line y = c (in a frame rotated by the pass direction) inside the ring, even-odd.
std::vector<std::pair<double, double>> intervalos(const std::vector<QPointF>& anel, double c)
{
    // Expects a closed ring, as only edges between consecutive vertices are visited. For a square
    // from 0 to 10 and c = 5 the result is the single interval 0 to 10; a concave plot can give
    // several.
    std::vector<double> xs;
    for (size_t i = 0; i + 1 < anel.size(); ++i) {
        const QPointF a = anel[i], b = anel[i + 1];
        // A vertex exactly on the line counts as below it, so a boundary passing through that
        // vertex yields one crossing, not two. Edges parallel to the line are skipped as well,
        // which keeps the division below away from zero.
        if ((a.y() <= c) == (b.y() <= c))
            continue;
        xs.push_back(a.x() + (c - a.y()) / (b.y() - a.y()) * (b.x() - a.x()));
    }
    std::sort(xs.begin(), xs.end());
    std::vector<std::pair<double, double>> r;
    // A closed ring crosses the line an even number of times, so the sorted crossings pair up as
    // entry and exit.
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
        r.push_back({xs[i], xs[i + 1]});
    return r;
}

// Same conversion as anelUtm(), but the line is left open.
void polilinhaLocal(HostSim::SimDesenho& d, std::initializer_list<QPointF> locais, const QString& camada)
{
    std::vector<QPointF> r;
    for (const QPointF& p : locais)
        r.push_back(mm(utm(p.x(), p.y())));
    d.adicionarPolilinha(r, camada);
}

// ---- little-endian and big-endian writers for the shapefile set ----

void be32(QByteArray& b, int32_t v)
{
    // In a shapefile the file code, the lengths and the record headers are big-endian, while the
    // version, shape type and coordinates are little-endian; hence both families of writers.
    uchar t[4];
    qToBigEndian<int32_t>(v, t);
    b.append(reinterpret_cast<const char*>(t), 4);
}

void le32(QByteArray& b, int32_t v)
{
    uchar t[4];
    qToLittleEndian<int32_t>(v, t);
    b.append(reinterpret_cast<const char*>(t), 4);
}

void le16(QByteArray& b, uint16_t v)
{
    uchar t[2];
    qToLittleEndian<uint16_t>(v, t);
    b.append(reinterpret_cast<const char*>(t), 2);
}

void leF64(QByteArray& b, double v)
{
    // The bits are copied into an integer because the byte-order conversion must work on the
    // representation, not on the numeric value.
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    uchar t[8];
    qToLittleEndian<uint64_t>(bits, t);
    b.append(reinterpret_cast<const char*>(t), 8);
}

constexpr int32_t kCodigoShp = 9994;
constexpr int32_t kVersaoShp = 1000;
constexpr int32_t kTipoPontoZ = 11;
constexpr int kTamanhoCabecalho = 100;
// A 4-byte type and four 8-byte doubles: 4 + 32 = 36.
constexpr int kConteudoPontoZ = 36; // type, X, Y, Z, M

// The .shp and .shx files share this header and differ only in the length passed in. It must come
// to kTamanhoCabecalho bytes: 4 + 20 + 4 + 4 + 4 + 8 · 8 = 100.
QByteArray cabecalhoShp(int64_t bytesDoArquivo, const std::vector<PontoMaquina>& pontos)
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, z0 = 0, z1 = 0;
    // The box starts from the first point; starting from zero would leave the minimum at 0 with
    // coordinates this large. With no points the box stays all zeros.
    if (!pontos.empty()) {
        x0 = x1 = pontos[0].posicao.x();
        y0 = y1 = pontos[0].posicao.y();
        z0 = z1 = pontos[0].cota;
    }
    for (const PontoMaquina& p : pontos) {
        x0 = std::min(x0, p.posicao.x());
        x1 = std::max(x1, p.posicao.x());
        y0 = std::min(y0, p.posicao.y());
        y1 = std::max(y1, p.posicao.y());
        z0 = std::min(z0, p.cota);
        z1 = std::max(z1, p.cota);
    }
    QByteArray h;
    be32(h, kCodigoShp);
    for (int i = 0; i < 5; ++i)
        be32(h, 0);
    // The format counts lengths in 16-bit words, hence the half.
    be32(h, int32_t(bytesDoArquivo / 2));
    le32(h, kVersaoShp);
    le32(h, kTipoPontoZ);
    for (double v : {x0, y0, x1, y1, z0, z1, 0.0, 0.0})
        leF64(h, v);
    return h;
}

} // namespace

bool gravarArquivo(const QString& caminho, const QByteArray& bytes, QString* erro)
{
    QString motivo;
    if (Gravacao::gravar(caminho, bytes, &motivo))
        return true;
    // The reason is gathered in a local string, so callers may pass no erro. The two-argument
    // arg() substitutes both at once, so a "%2" inside the path is not taken for a placeholder.
    if (erro)
        *erro = u("Não foi possível gravar %1: %2").arg(caminho, motivo);
    return false;
}

double cota(const QPointF& p)
{
    return cotaLocal(p.x() - kE0, p.y() - kN0);
}

std::vector<Talhao> talhoes()
{
    // The list is rebuilt on each call but comes out the same, as T-03's noise restarts from its
    // own seed; the drawing and the machine points therefore describe identical plots.
    std::vector<Talhao> r;
    r.push_back({"T-01",
                 anelUtm({{120, 1310}, {520, 1296}, {990, 1280}, {1010, 1880}, {560, 1912}, {150, 1930}}),
                 utm(560, 1600), 0.0});
    // Concave: an L whose inner corner points north-east.
    r.push_back({"T-02",
                 anelUtm({{100, 600}, {1000, 620}, {1000, 1230}, {650, 1230}, {640, 900}, {110, 880}}),
                 utm(560, 740), 90.0});
    r.push_back({"T-03", contornoGps(), utm(1700, 880), 90.0});
    r.push_back({"T-04", anelUtm({{1450, 1560}, {1860, 1575}, {2250, 1580}, {2300, 2080}, {1900, 2090},
                                  {1480, 2100}}),
                 utm(2050, 1830), 15.0});
    r.push_back({"T-05", anelUtm({{300, 200}, {560, 190}, {580, 430}, {310, 440}}), utm(440, 315), 0.0});
    r.push_back({"T-06", anelUtm({{1500, -150}, {2100, -100}, {2080, 240}, {1480, 230}}), utm(1790, 45),
                 30.0});
    return r;
}

std::vector<PontoMaquina> pontosDaMaquina(const std::vector<Talhao>& lista)
{
    // One generator serves all plots in turn, so changing a ring or its pass direction also
    // changes the noise of the plots after it.
    Sorteio s(22074);
    std::vector<PontoMaquina> r;
    for (const Talhao& t : lista) {
        const double a = t.rumoPassadas * kPi / 180.0;
        const double c = std::cos(a), sn = std::sin(a);
        // Into the pass frame: x along the passes, y across them.
        std::vector<QPointF> girado;
        double yMin = 1e300, yMax = -1e300;
        for (const QPointF& p : t.anel) {
            // Turns the ring by minus the pass angle. At 90 degrees a point (x, y) becomes (y,
            // -x), so northing runs along the passes.
            const QPointF q(p.x() * c + p.y() * sn, -p.x() * sn + p.y() * c);
            girado.push_back(q);
            yMin = std::min(yMin, q.y());
            yMax = std::max(yMax, q.y());
        }
        bool ida = true;
        // The first pass lies half a spacing inside the edge: a plot 40 m across gets passes at 6,
        // 18 and 30 m. The direction flips on each pass, as a machine goes back and forth.
        for (double y = yMin + kEspacamentoPassadas / 2; y < yMax; y += kEspacamentoPassadas, ida = !ida) {
            std::vector<QPointF> passada;
            // Half a metre is left out at both ends of each interval, so one of 1 m or less gives
            // no points.
            for (const auto& [x0, x1] : intervalos(girado, y))
                for (double x = x0 + 0.5; x < x1 - 0.5; x += kPassoRegistro)
                    passada.push_back({x + s.normal(0.05), y + s.normal(0.08)});
            // Reversal comes after the noise is drawn, so it changes only the logging order.
            if (!ida)
                std::reverse(passada.begin(), passada.end());
            for (const QPointF& q : passada) {
                // The inverse of the rotation above, back to UTM axes.
                const QPointF p(q.x() * c - q.y() * sn, q.x() * sn + q.y() * c);
                // The elevation is read at the jittered position before rounding, then given its
                // own noise with a deviation of 1.5 cm.
                r.push_back({mm(p), mm(cota(p) + s.normal(0.015))});
            }
        }
    }
    return r;
}

void montarDesenho(HostSim::SimDesenho& d)
{
    d.definirFuso(kFuso);
    d.adicionarCamada(u(kCamadaTalhoes), QColor("#f9a825"));
    d.adicionarCamada(u(kCamadaApp), QColor("#2e7d32"));
    d.adicionarCamada(u(kCamadaEstradas), QColor("#8d6e63"));
    d.adicionarCamada(u(kCamadaReserva), QColor("#1b5e20"));
    d.adicionarCamada(u(kCamadaCorrego), QColor("#1e88e5"));
    d.adicionarCamada(u(kCamadaEixo), QColor("#616161"));
    d.adicionarCamada(u(kCamadaPontos), QColor("#ef6c00"));

    for (const Talhao& t : talhoes()) {
        d.adicionarPolilinha(t.anel, u(kCamadaTalhoes));
        KorvTexto texto;
        texto.texto = t.nome;
        texto.posicao = mm(t.rotulo);
        texto.altura = 18.0;
        texto.camada = u(kCamadaTalhoes);
        d.adicionarTexto(texto);
    }

    // The stream and its protection strip.
    std::vector<QPointF> corrego;
    // Uses the same 20 m stations as the strip drawn next, so each axis vertex sits midway between
    // a pair of bank vertices.
    for (double y = -300.0; y <= 2400.0 + 1e-9; y += 20.0)
        corrego.push_back(mm(utm(xCorrego(y), y)));
    d.adicionarPolilinha(corrego, u(kCamadaCorrego));
    d.adicionarPolilinha(faixaDoCorrego(-300.0, 2400.0, kLarguraApp), u(kCamadaApp));

    // Roads: one between T-02 and T-01 that eats a strip of T-02, one west of the stream.
    d.adicionarPolilinha(anelUtm({{90, 1226}, {1020, 1226}, {1020, 1234}, {90, 1234}}), u(kCamadaEstradas));
    d.adicionarPolilinha(anelUtm({{1050, 100}, {1058, 100}, {1058, 1950}, {1050, 1950}}), u(kCamadaEstradas));
    d.adicionarPolilinha(anelUtm({{-320, 200}, {40, 180}, {60, 1950}, {-300, 1980}}), u(kCamadaReserva));

    // A planned road axis across T-04, from its south side to beyond its north side.
    polilinhaLocal(d, {{1800, 1500}, {1830, 1700}, {1790, 1900}, {1850, 2160}}, u(kCamadaEixo));

    // Survey points: a jittered 50 m grid over the farm.
    Sorteio s(1982);
    // The grid has 53 rows of 55 points, 2915 in all, so four digits are enough for the names. A
    // jitter of at most 15 m each way keeps neighbours at least 20 m apart.
    std::vector<KorvPonto> pontos;
    int n = 0;
    for (double y = -300.0; y <= 2300.0; y += 50.0)
        for (double x = -300.0; x <= 2400.0; x += 50.0) {
            KorvPonto p;
            p.nome = QStringLiteral("P%1").arg(++n, 4, 10, QLatin1Char('0'));
            p.posicao = mm(utm(x + s.entre(-15, 15), y + s.entre(-15, 15)));
            // Read at the rounded position and without noise, so these points lie on the relief to
            // the millimetre.
            p.cota = mm(cota(p.posicao));
            p.camada = u(kCamadaPontos);
            pontos.push_back(p);
        }
    d.adicionarPontos(pontos);
    d.setCurrentLayer(QStringLiteral("0"));
}

bool gravarShapefilePontosZ(const QString& base, const std::vector<PontoMaquina>& pontos, QString* erro)
{
    // An 8-byte record header plus the content, 44 bytes in all; an index entry takes 8. Ten
    // points make a .shp of 540 bytes and a .shx of 180.
    const int64_t registro = 8 + kConteudoPontoZ;
    const int64_t bytesShp = kTamanhoCabecalho + registro * int64_t(pontos.size());
    const int64_t bytesShx = kTamanhoCabecalho + 8 * int64_t(pontos.size());
    // The header stores the length in words as a signed 32-bit number, so a larger file cannot be
    // described.
    if (bytesShp / 2 > INT32_MAX) {
        if (erro)
            *erro = u("Pontos demais para um shapefile.");
        return false;
    }

    QByteArray shp = cabecalhoShp(bytesShp, pontos);
    QByteArray shx = cabecalhoShp(bytesShx, pontos);
    shp.reserve(int(bytesShp));
    shx.reserve(int(bytesShx));
    int64_t offset = kTamanhoCabecalho;
    int32_t numero = 0;
    for (const PontoMaquina& p : pontos) {
        // Record positions are also in words: the first is 50, the second 72. The offset advances
        // after each record and must match what is appended to shp.
        be32(shx, int32_t(offset / 2));
        be32(shx, kConteudoPontoZ / 2);
        be32(shp, ++numero);
        be32(shp, kConteudoPontoZ / 2);
        le32(shp, kTipoPontoZ);
        leF64(shp, p.posicao.x());
        leF64(shp, p.posicao.y());
        leF64(shp, p.cota);
        leF64(shp, 0.0);
        offset += registro;
    }

    // dBASE III table with one numeric field COTA N(9,3); a fixed date keeps the file reproducible.
    constexpr int kLargura = 9, kDecimais = 3;
    QByteArray dbf;
    dbf.append(char(0x03));
    dbf.append(char(126)).append(char(1)).append(char(1));
    le32(dbf, int32_t(pontos.size()));
    // Header size is 32 bytes of file header, 32 for the one field and 1 terminator; a record is a
    // deletion flag plus the 9 characters of the number.
    le16(dbf, uint16_t(32 + 32 + 1));
    le16(dbf, uint16_t(1 + kLargura));
    dbf.append(QByteArray(20, '\0'));
    QByteArray campo("COTA");
    // The name slot has a fixed 11 bytes; zero padding here brings the field descriptor to exactly
    // 32.
    campo.resize(11, '\0');
    dbf.append(campo).append('N').append(QByteArray(4, '\0'));
    dbf.append(char(kLargura)).append(char(kDecimais)).append(QByteArray(14, '\0'));
    dbf.append(char(0x0D));
    // Rows follow the point order, which is what ties them to the shapes. The leading space marks
    // a live record, and the value is padded to 9 characters: 683.412 gets two spaces before it.
    for (const PontoMaquina& p : pontos)
        dbf.append(' ').append(
            QByteArray::number(p.cota, 'f', kDecimais).rightJustified(kLargura, ' ', true));
    dbf.append(char(0x1A));

    // Stops at the first failure; files already written stay in place, and erro tells of the one
    // that failed.
    return gravarArquivo(base + ".shp", shp, erro) && gravarArquivo(base + ".shx", shx, erro)
        && gravarArquivo(base + ".dbf", dbf, erro);
}

bool gerar(const QString& pasta, QString* erro)
{
    if (!QDir().mkpath(pasta)) {
        if (erro)
            *erro = u("Não foi possível criar a pasta %1.").arg(pasta);
        return false;
    }
    HostSim::SimDesenho desenho;
    montarDesenho(desenho);
    if (!desenho.salvar(pasta + "/fazenda.json", erro))
        return false;
    return gravarShapefilePontosZ(pasta + "/cotas_maquina", pontosDaMaquina(talhoes()), erro);
}

} // namespace Fazenda
