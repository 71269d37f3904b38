/*
 * Paints two georeferenced images of the sample farm, one with five reflectance bands and one in
 * natural colour, and encodes them as compressed TIFF in memory. quadro() lays the plots on a
 * pixel grid once, and the painters and the encoder share it, so the sample arrays and the image
 * size agree. For pixels inside a plot both painters derive their values from vigor() at the
 * pixel's centre, so the two images show the same patterns. gerar() writes the results through
 * Fazenda::gravarArquivo().
 */
#include "ImagemDrone.h"

#include "Fazenda.h"
#include "sampling/Indices.h"

#include <QtEndian>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace ImagemDrone {

const char* const kMultiespectral = "drone_multiespectral.tif";
const char* const kRgb = "drone_rgb.tif";

namespace {

constexpr double kMargem = 50.0;
constexpr int kLinhasPorFaixa = 16;

// The farm's pixels: which plot holds each one (-1 none), from the plots' grid of 2 m cells.
struct Quadro {
    // Outer corner of the north-west pixel, not its centre. The plot indices run row by row from
    // the north.
    double oeste = 0, norte = 0;
    int largura = 0, altura = 0;
    std::vector<int> talhao;
};

// Built on the first call and kept for the rest of the run, so later calls cost nothing.
const Quadro& quadro()
{
    static const Quadro q = [] {
        std::vector<Talhoes::Talhao> talhoes;
        for (const Fazenda::Talhao& f : Fazenda::talhoes()) {
            Talhoes::Talhao t;
            t.anel = f.anel;
            talhoes.push_back(t);
        }
        const Indices::Grade g = Indices::gradeDosTalhoes(talhoes, kPixel);
        Quadro r;
        const int m = int(kMargem / kPixel);
        // Rounded rather than cut, because a division landing just under a whole number would lose
        // a column or row.
        const int K = int(std::lround(g.largura / kPixel)), L = int(std::lround(g.altura / kPixel));
        r.largura = K + 2 * m;
        r.altura = L + 2 * m;
        r.oeste = g.x0 - kMargem;
        r.norte = g.y0 + g.altura + kMargem;
        // Everything starts as outside; only the grid's cells, shifted by the margin, receive a
        // plot index.
        r.talhao.assign(size_t(r.largura) * size_t(r.altura), -1);
        for (const Indices::Celula& c : g.celulas)
            r.talhao[size_t(c.linha + m) * size_t(r.largura) + size_t(c.coluna + m)] = c.talhao;
        return r;
    }();
    return q;
}

// A small deterministic texture in -1 … 1.
double ruido(int x, int y, int canal)
{
    // Unsigned arithmetic wraps by definition, so the hash is repeatable. The channel enters it to
    // give each band a different texture.
    quint32 h = quint32(x) * 73856093u ^ quint32(y) * 19349663u ^ quint32(canal) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The low 16 bits map 0 to -1 and 65535 to 1.
    return double(h & 0xffff) / 32767.5 - 1.0;
}

QPointF centro(const Quadro& q, int col, int lin)
{
    // Rows count downwards from the north, so northing is subtracted; the half moves from the
    // pixel's corner to its centre.
    return {q.oeste + (col + 0.5) * kPixel, q.norte - (lin + 0.5) * kPixel};
}

// ---- TIFF writing: little-endian, one IFD after the strips ----

struct Etiqueta {
    // The type decides which list holds the values: `duplos` for type 12, `valores` for the
    // others.
    quint16 id, tipo;
    std::vector<quint32> valores; // SHORT (3), LONG (4) or ASCII (2) bytes
    std::vector<double> duplos;   // DOUBLE (12)
};

void u16(QByteArray& b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

void u32(QByteArray& b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

int tamanho(quint16 tipo)
{
    return tipo == 3 ? 2 : tipo == 4 ? 4 : tipo == 12 ? 8 : 1;
}

// A chunky image of `spp` samples of `bytes` bytes per pixel, rows from the north, compressed by strips.
QByteArray tiff(const std::vector<quint16>& amostras, int spp, int bytes, quint16 fotometrica, bool semDado)
{
    // Expects one value per sample, interleaved by pixel, for exactly the size of quadro();
    // `bytes` is 1 or 2.
    const Quadro& q = quadro();
    // Rounded up so the last strip may be short: 40 rows make three strips, the last with 8 rows.
    const int faixas = (q.altura + kLinhasPorFaixa - 1) / kLinhasPorFaixa;
    // The last four bytes hold the place of the directory's offset, filled in at the end.
    QByteArray out("II*\0\0\0\0\0", 8);
    std::vector<quint32> inicios, tamanhos;
    for (int f = 0; f < faixas; ++f) {
        const int l0 = f * kLinhasPorFaixa, l1 = std::min(q.altura, l0 + kLinhasPorFaixa);
        QByteArray cru;
        cru.reserve((l1 - l0) * q.largura * spp * bytes);
        for (int l = l0; l < l1; ++l) {
            for (int c = 0; c < q.largura; ++c) {
                for (int s = 0; s < spp; ++s) {
                    const size_t k = (size_t(l) * size_t(q.largura) + size_t(c)) * size_t(spp) + size_t(s);
                    // Horizontal predictor: each sample less the same sample of the pixel to its left.
                    const quint16 v = quint16(amostras[k] - (c > 0 ? amostras[k - size_t(spp)] : 0));
                    if (bytes == 2)
                        u16(cru, v);
                    else
                        cru.append(char(v & 0xff));
                }
            }
        }
        // n enters compress2() as the room available, sized for the worst case, and comes out as
        // the length used, to which the buffer is cut.
        uLongf n = compressBound(uLong(cru.size()));
        QByteArray z(int(n), '\0');
        compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(cru.constData()),
                  uLong(cru.size()), 1);
        z.truncate(int(n));
        // Position and size are noted before the padding byte, which keeps the next block at an
        // even offset and is not part of the strip.
        inicios.push_back(quint32(out.size()));
        tamanhos.push_back(quint32(z.size()));
        out.append(z);
        if (out.size() % 2)
            out.append('\0');
    }
    // TIFF wants entries in ascending order of tag, so a new one must be placed by its number,
    // here or among those appended below.
    std::vector<Etiqueta> e = {
        {256, 4, {quint32(q.largura)}, {}},
        {257, 4, {quint32(q.altura)}, {}},
        {258, 3, std::vector<quint32>(size_t(spp), quint32(8 * bytes)), {}},
        {259, 3, {8}, {}},
        {262, 3, {fotometrica}, {}},
        {273, 4, inicios, {}},
        {277, 3, {quint32(spp)}, {}},
        {278, 4, {quint32(kLinhasPorFaixa)}, {}},
        {279, 4, tamanhos, {}},
        {284, 3, {1}, {}},
        {317, 3, {2}, {}},
    };
    // RGB accounts for three samples and the other case for one: the five-band image declares four
    // extras, the colour image none.
    const int extras = fotometrica == 2 ? spp - 3 : spp - 1;
    if (extras > 0)
        e.push_back({338, 3, std::vector<quint32>(size_t(extras), 0), {}});
    e.push_back({339, 3, std::vector<quint32>(size_t(spp), 1), {}});
    e.push_back({33550, 12, {}, {kPixel, kPixel, 0}});
    // Ties the corner of pixel (0, 0) to the frame's north-west corner.
    e.push_back({33922, 12, {}, {0, 0, 0, q.oeste, q.norte, 0}});
    // GeoKeys: projected model, pixel is area, EPSG code of the projected system.
    e.push_back({34735, 3, {1, 1, 0, 3, 1024, 0, 1, 1, 1025, 0, 1, 1, 3072, 0, 1, quint32(kEpsg)}, {}});
    // The text "0" with its terminator declares zero as no data.
    if (semDado)
        e.push_back({42113, 2, {'0', 0}, {}});

    // Values that do not fit in the entry go after the IFD.
    const quint32 ifd = quint32(out.size());
    // First byte after the directory: a 2-byte count, 12 bytes per entry and a 4-byte link. With
    // 17 entries that is 210 bytes past its start.
    quint32 extra = ifd + 2 + 12 * quint32(e.size()) + 4;
    QByteArray fora;
    u16(out, quint16(e.size()));
    for (const Etiqueta& t : e) {
        const quint32 n = quint32(t.tipo == 12 ? t.duplos.size() : t.valores.size());
        QByteArray dados;
        for (quint32 v : t.valores) {
            if (t.tipo == 3)
                u16(dados, quint16(v));
            else if (t.tipo == 4)
                u32(dados, v);
            else
                dados.append(char(v));
        }
        for (double d : t.duplos) {
            quint64 bits;
            std::memcpy(&bits, &d, 8);
            char c[8];
            qToLittleEndian(bits, c);
            dados.append(c, 8);
        }
        u16(out, t.id);
        u16(out, t.tipo);
        u32(out, n);
        // Values of up to four bytes sit in the entry itself; longer ones leave their offset
        // there. Three SHORTs take 6 bytes and so go outside.
        if (dados.size() <= 4) {
            out.append(dados.leftJustified(4, '\0'));
        } else {
            u32(out, extra + quint32(fora.size()));
            fora.append(dados);
            if (fora.size() % 2)
                fora.append('\0');
        }
        Q_ASSERT(n * quint32(tamanho(t.tipo)) == quint32(dados.size()));
    }
    u32(out, 0);
    // Must directly follow the link to the next directory, zero here for none, since the offsets
    // above were counted from this point.
    out.append(fora);
    qToLittleEndian(ifd, out.data() + 4);
    return out;
}

} // namespace

double vigor(const QPointF& p)
{
    // Measured from a point inside the farm, 1000 m east and north of the corner of its local
    // frame.
    const double x = p.x() - 600000, y = p.y() - 7400000;
    // The waves alone range from 0.38 to 0.86. The patch then takes off up to 0.35 around (-350,
    // 420), which falls in T-01, and the strip adds up to 0.12 along y = 0.2x - 300.
    double v = 0.62 + 0.16 * std::sin(x / 210.0) * std::cos(y / 260.0) + 0.08 * std::sin((x + y) / 95.0);
    // A weak patch (poor drainage) and a strong strip along the valley.
    v -= 0.35 * std::exp(-(std::pow(x + 350, 2) + std::pow(y - 420, 2)) / (2 * 110.0 * 110.0));
    v += 0.12 * std::exp(-std::pow(y + 300 - 0.2 * x, 2) / (2 * 70.0 * 70.0));
    return std::clamp(v, 0.05, 1.0);
}

QByteArray multiespectral()
{
    const Quadro& q = quadro();
    std::vector<quint16> a(size_t(q.largura) * size_t(q.altura) * 5, 0);
    for (int l = 0; l < q.altura; ++l)
        for (int c = 0; c < q.largura; ++c) {
            const size_t k = size_t(l) * size_t(q.largura) + size_t(c);
            // Pixels outside the plots keep the zero they were filled with, the value declared as
            // no data.
            if (q.talhao[k] < 0)
                continue;
            const double v = vigor(centro(q, c, l)) + 0.004 * ruido(c, l, 0);
            // Reflectances of blue, green, red, red edge and near infrared for that vigour.
            const double r[5] = {0.045 - 0.01 * v, 0.07 + 0.04 * v, 0.13 - 0.09 * v, 0.17 + 0.14 * v,
                                 0.22 + 0.34 * v};
            // Stored as reflectance times 10000 in steps of 4: 0.0841 gives 841 / 4 = 210.25,
            // rounded to 210 and stored as 840. The lower limit keeps plot pixels from becoming
            // zero and passing for no data.
            for (int b = 0; b < 5; ++b)
                a[k * 5 + size_t(b)] = quint16(std::lround(std::max(r[b], 0.001) * 10000.0 / 4) * 4);
        }
    return tiff(a, 5, 2, 1, true);
}

QByteArray rgb()
{
    const Quadro& q = quadro();
    std::vector<quint16> a(size_t(q.largura) * size_t(q.altura) * 3, 0);
    for (int l = 0; l < q.altura; ++l)
        for (int c = 0; c < q.largura; ++c) {
            const size_t k = size_t(l) * size_t(q.largura) + size_t(c);
            double cor[3];
            if (q.talhao[k] >= 0) {
                const double v = vigor(centro(q, c, l));
                // More vigour means less red and blue and more green: at 1.0 the colour is 55,
                // 165, 45.
                cor[0] = 150 - 95 * v;
                cor[1] = 120 + 45 * v;
                cor[2] = 80 - 35 * v;
            } else {
                // Bare soil and grass beside the plots.
                cor[0] = 168;
                cor[1] = 138;
                cor[2] = 104;
            }
            // Channels 1 to 3 keep this texture apart from channel 0, used for the vigour noise.
            // The limits hold the value within one byte.
            for (int b = 0; b < 3; ++b)
                a[k * 3 + size_t(b)] = quint16(std::clamp(std::lround(cor[b] + ruido(c, l, b + 1)), 1L, 255L));
        }
    return tiff(a, 3, 1, 2, false);
}

bool gerar(const QString& pasta, QString* erro)
{
    const QString base = pasta + QLatin1Char('/');
    // The colour image is built and written only if the first file succeeded.
    return Fazenda::gravarArquivo(base + QLatin1String(kMultiespectral), multiespectral(), erro) &&
           Fazenda::gravarArquivo(base + QLatin1String(kRgb), rgb(), erro);
}

} // namespace ImagemDrone
