/*
 * Loads georeferenced rasters as float bands and samples them at the cell centres of a requested
 * area. A TIFF without a world file is parsed here and passed to GDAL when its layout is refused;
 * everything else is decoded by Qt and needs a world file. The readers here put the northern row
 * first, mark no data as NaN and give an extent whose QRectF top() is the southern edge. Sampling
 * converts each centre to the raster's system and fetches pixels through a LerBloco, so memory and
 * file sources share one loop.
 */
#include "host_sim/Rasters.h"

#include "host_sim/RasterGdal.h"
#include "host_sim/Utm.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace HostSim {
namespace {

void falha(QString* erro, const QString& m)
{
    if (erro)
        *erro = m;
}

// ---- coordinate systems: SIRGAS 2000 geographic and UTM south (WGS 84 taken as equal) ----

bool geografico(int epsg)
{
    return epsg == 4674 || epsg == 4326;
}

// The UTM zone is the code's distance from the base of its series: 31983 and 32723 both give 23.
// Zero means neither range, which suportado relies on.
int fusoSul(int epsg)
{
    if (epsg > 31960 && epsg <= 31960 + 60)
        return epsg - 31960;
    if (epsg > 32700 && epsg <= 32760)
        return epsg - 32700;
    return 0;
}

bool suportado(int epsg)
{
    return geografico(epsg) || fusoSul(epsg) > 0;
}

// Goes through longitude and latitude, so 31982 to 31983 takes two steps: zone 22 to degrees,
// degrees to zone 23. Equal codes return the point untouched, which lets a raster in an
// unsupported system be sampled in that same system. Otherwise both codes must have passed
// suportado, as no zone is checked here.
QPointF converter(const QPointF& p, int de, int para)
{
    if (de == para || (geografico(de) && geografico(para)))
        return p;
    const QPointF lonLat = geografico(de) ? p : utmSulParaGeografico(p, fusoSul(de));
    return geografico(para) ? lonLat : geograficoParaUtmSul(lonLat, fusoSul(para));
}

// ---- world files ----

bool lerWorldFile(const QString& caminho, double v[6])
{
    // For foto.png the names are foto.pgw, foto.pngw and foto.wld, in that order. The first one
    // that opens decides: with fewer than six non-empty lines, or a line that is not a number, the
    // result is false and no later name is tried.
    const QFileInfo fi(caminho);
    const QString suf = fi.suffix();
    const QString base = fi.path() + '/' + fi.completeBaseName() + '.';
    QStringList candidatos;
    if (suf.size() >= 2)
        candidatos << base + suf.left(1) + suf.right(1) + 'w';
    candidatos << base + suf + 'w' << base + "wld";
    for (const QString& c : candidatos) {
        for (const QString& nome : {c, c.toUpper()}) {
            QFile f(nome);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QStringList linhas = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
            if (linhas.size() < 6)
                return false;
            for (int i = 0; i < 6; ++i) {
                bool ok = false;
                v[i] = linhas[i].trimmed().toDouble(&ok);
                if (!ok)
                    return false;
            }
            return true;
        }
    }
    return false;
}

// ---- plain GeoTIFF: uncompressed strips, one IFD ----

struct Tiff {
    // A reference, not a copy: the byte array must outlive the reader.
    const QByteArray& b;
    bool le = true;
    // Turns false at the first read outside the file and is not set back, so a run of reads can be
    // checked once at its end; the failed reads give 0.
    bool ok = true;
    quint16 u16(qint64 o)
    {
        if (o < 0 || o + 2 > b.size()) {
            ok = false;
            return 0;
        }
        const auto* p = reinterpret_cast<const uchar*>(b.constData() + o);
        return le ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    }
    quint32 u32(qint64 o)
    {
        if (o < 0 || o + 4 > b.size()) {
            ok = false;
            return 0;
        }
        const auto* p = reinterpret_cast<const uchar*>(b.constData() + o);
        return le ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
    }
    double f64(qint64 o)
    {
        // Two 32-bit halves, so that the bounds check of u32 serves here too: the high half is at
        // o + 4 in a little-endian file and at o in a big-endian one.
        quint64 bits = (quint64(u32(o + (le ? 4 : 0))) << 32) | u32(o + (le ? 0 : 4));
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
};

struct Campo {
    quint16 tipo = 0;
    quint32 n = 0;
    qint64 pos = 0; // of the values (inline or at the offset)
};

// Bytes per value of each TIFF type code. An unknown code gives 0, so no offset is followed for
// it, and `valor` answers with the default.
int tamanhoDoTipo(quint16 t)
{
    switch (t) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

// `outroArranjo` is set when the file is a TIFF whose layout this reader does not handle (compression,
// tiles, sample type, georeference tags), so that GDAL may read it.
bool lerGeoTiff(const QByteArray& b, int epsgPadrao, RasterMemoria* r, QString* erro, bool* outroArranjo)
{
    const QString inval = QStringLiteral("GeoTIFF inválido ou não suportado: ");
    if (b.size() < 8 || !(b.startsWith("II") || b.startsWith("MM"))) {
        falha(erro, inval + QStringLiteral("cabeçalho TIFF ausente"));
        return false;
    }
    Tiff t{b, b.startsWith("II")};
    if (t.u16(2) != 42) {
        falha(erro, inval + QStringLiteral("cabeçalho TIFF ausente"));
        return false;
    }
    // The directory is a 16-bit count followed by 12-byte entries: tag at 0, type at 2, count at
    // 4, and at 8 the values or their offset.
    const qint64 ifd = t.u32(4);
    const int n = t.u16(ifd);
    QHash<int, Campo> campos;
    for (int i = 0; i < n && t.ok; ++i) {
        const qint64 e = ifd + 2 + 12 * i;
        Campo c{t.u16(e + 2), t.u32(e + 4), 0};
        const qint64 bytes = qint64(tamanhoDoTipo(c.tipo)) * c.n;
        // Values of up to four bytes sit in the entry itself: two SHORTs (4 bytes) are read at e +
        // 8, while three (6 bytes) are found at the offset stored there.
        c.pos = bytes <= 4 ? e + 8 : qint64(t.u32(e + 8));
        campos.insert(t.u16(e), c);
    }
    // Value `i` of a tag as a double. An absent tag, an index past the count or a type other than
    // SHORT, LONG and DOUBLE gives `padrao`; a position outside the file clears t.ok instead.
    auto valor = [&](int tag, quint32 i, double padrao) -> double {
        if (!campos.contains(tag) || i >= campos[tag].n)
            return padrao;
        const Campo c = campos[tag];
        switch (c.tipo) {
        case 3: return t.u16(c.pos + 2 * i);
        case 4: return t.u32(c.pos + 4 * i);
        case 12: return t.f64(c.pos + 8 * i);
        default: return padrao;
        }
    };
    const int largura = int(valor(256, 0, 0));
    const int altura = int(valor(257, 0, 0));
    const int bits = int(valor(258, 0, 1));
    const int amostras = int(valor(277, 0, 1));
    const int formato = int(valor(339, 0, 1));
    const int planar = int(valor(284, 0, 1));
    if (!t.ok || largura <= 0 || altura <= 0 || amostras <= 0 || largura > 100000 || altura > 100000) {
        falha(erro, inval + QStringLiteral("tamanho da imagem"));
        return false;
    }
    // Alpha samples (ExtraSamples 1 or 2) are a mask, which GDAL applies to the colour bands.
    bool alfa = false;
    for (quint32 i = 0; campos.contains(338) && i < campos[338].n; ++i)
        alfa = alfa || valor(338, i, 0) == 1 || valor(338, i, 0) == 2;
    if (alfa) {
        *outroArranjo = true;
        falha(erro, inval + QStringLiteral("banda alfa"));
        return false;
    }
    if (valor(259, 0, 1) != 1 || campos.contains(322)) {
        *outroArranjo = true;
        falha(erro, inval + QStringLiteral("só imagens sem compressão, em faixas"));
        return false;
    }
    // Format 3 is floating point, 1 unsigned and 2 signed integers. The depth and format of the
    // first sample are applied to all bands.
    const bool tipoOk = (formato == 3 && (bits == 32 || bits == 64)) || ((formato == 1 || formato == 2) &&
                                                                       (bits == 8 || bits == 16 || bits == 32));
    if (!tipoOk || !campos.contains(273) || !campos.contains(33550) || !campos.contains(33922)) {
        *outroArranjo = true;
        falha(erro, inval + QStringLiteral("tipo de amostra ou georreferência"));
        return false;
    }
    const int bytesAmostra = bits / 8;
    // Uncompressed: a header whose samples do not fit in the file is refused before anything is allocated.
    if (qint64(largura) * altura * amostras * bytesAmostra > b.size()) {
        falha(erro, inval + QStringLiteral("dados truncados"));
        return false;
    }
    // RowsPerStrip 0 or past the height (2^32 - 1 means one strip) is read as one strip.
    const double linhasPorFaixa = valor(278, 0, altura);
    const int porFaixa = linhasPorFaixa >= 1 && linhasPorFaixa < altura ? int(linhasPorFaixa) : altura;
    // Reads one sample at a byte offset. An offset outside the file clears t.ok, which stops the
    // pixel loops. Values needing more than the 24 significant bits of a float are rounded:
    // 16777217 becomes 16777216.
    auto ler = [&](qint64 o) -> float {
        if (o < 0 || o + bytesAmostra > b.size()) {
            t.ok = false;
            return 0;
        }
        switch (bits) {
        case 8: return formato == 2 ? float(qint8(b[o])) : float(quint8(b[o]));
        case 16: return formato == 2 ? float(qint16(t.u16(o))) : float(t.u16(o));
        case 64: return float(t.f64(o));
        default: {
            const quint32 v = t.u32(o);
            if (formato == 3) {
                float f;
                std::memcpy(&f, &v, 4);
                return f;
            }
            return formato == 2 ? float(qint32(v)) : float(v);
        }
        }
    };
    r->largura = largura;
    r->altura = altura;
    r->bandas.assign(size_t(amostras), std::vector<float>(size_t(largura) * size_t(altura)));
    // Rounds up for a short last strip: 1000 rows in strips of 300 make (1000 + 299) / 300 = 4.
    // Row 650 is then row 50 of strip 2.
    const int faixasPorPlano = (altura + porFaixa - 1) / std::max(1, porFaixa);
    for (int y = 0; y < altura && t.ok; ++y) {
        const int faixa = y / porFaixa;
        const int linhaNaFaixa = y % porFaixa;
        for (int banda = 0; banda < amostras; ++banda) {
            // With separate planes the strips of band 0 come first, then those of band 1: with 4
            // strips per plane, strip 2 of band 1 is number 6.
            const int indiceFaixa = planar == 2 ? banda * faixasPorPlano + faixa : faixa;
            // A strip missing from the table gets -1, so the first sample read from it falls
            // before the file and ends the reading as truncated data.
            const qint64 inicio = qint64(valor(273, quint32(indiceFaixa), -1));
            for (int x = 0; x < largura && t.ok; ++x) {
                // Index of the sample within its strip. With 3 interleaved bands and width 100,
                // row 2, x 5, band 1 is (200 + 5) × 3 + 1 = 616.
                const qint64 k = planar == 2 ? qint64(linhaNaFaixa) * largura + x
                                             : (qint64(linhaNaFaixa) * largura + x) * amostras + banda;
                r->bandas[size_t(banda)][size_t(y) * largura + x] = ler(inicio + k * bytesAmostra);
            }
        }
    }
    if (!t.ok) {
        falha(erro, inval + QStringLiteral("dados truncados"));
        return false;
    }
    if (campos.contains(42113)) {
        const Campo c = campos[42113];
        bool ok = false;
        // GDAL writes the no-data value as text, so the terminating zero has to go before the
        // number is parsed.
        const double semDado = QString::fromLatin1(b.mid(c.pos, c.n)).trimmed().remove(QChar(0)).toDouble(&ok);
        // The value is narrowed to float because the pixels already are: as a double, 0.1 would
        // differ from the 0.1f stored in the band.
        if (ok)
            for (auto& banda : r->bandas)
                for (float& v : banda)
                    if (v == float(semDado))
                        v = std::numeric_limits<float>::quiet_NaN();
    }
    // The tie point puts pixel (i0, j0) at (x0, y0); stepping back i0 columns and j0 rows gives
    // the north-western corner. With scale 0.5 and pixel (10, 20) at (500, 900), the left edge is
    // 495 and the northern edge 910.
    const double sx = valor(33550, 0, 1), sy = valor(33550, 1, 1);
    const double i0 = valor(33922, 0, 0), j0 = valor(33922, 1, 0);
    const double x0 = valor(33922, 3, 0), y0 = valor(33922, 4, 0);
    const double esquerda = x0 - i0 * sx, topo = y0 + j0 * sy;
    r->extensao = QRectF(esquerda, topo - sy * altura, sx * largura, sy * altura);
    r->epsg = epsgPadrao;
    if (campos.contains(34735)) {
        // The key directory starts with four SHORTs, the last being the number of keys, then has
        // four per key: id, location, count, value. Key 0 has its id at 4 and its value at 7.
        const int chaves = int(valor(34735, 3, 0));
        for (int k = 0; k < chaves; ++k) {
            const int id = int(valor(34735, quint32(4 + 4 * k), 0));
            const int loc = int(valor(34735, quint32(5 + 4 * k), 1));
            const int v = int(valor(34735, quint32(7 + 4 * k), 0));
            // Location 0 means that the value is in the key itself. 3072 is the projected system
            // and 2048 the geographic one; the later key wins, which is the projected one in the
            // ascending order GeoTIFF uses. 32767, user-defined, leaves `epsgPadrao` in place.
            if (loc == 0 && (id == 3072 || id == 2048) && v > 0 && v < 32767)
                r->epsg = v;
        }
    }
    r->descricao = QStringLiteral("GeoTIFF %1 × %2, %3 banda(s)").arg(largura).arg(altura).arg(amostras);
    return true;
}

} // namespace

bool rasterConsistente(const RasterMemoria& r, QString* erro)
{
    if (r.largura <= 0 || r.altura <= 0 || r.bandas.empty()) {
        falha(erro, QStringLiteral("Raster sem pixels ou sem bandas."));
        return false;
    }
    for (const auto& b : r.bandas)
        if (b.size() != size_t(r.largura) * size_t(r.altura)) {
            falha(erro, QStringLiteral("Banda com %1 valores para %2 × %3 pixels.")
                            .arg(b.size()).arg(r.largura).arg(r.altura));
            return false;
        }
    // Negated comparisons, so that a NaN size is refused along with zero and negative ones.
    if (!(r.extensao.width() > 0) || !(r.extensao.height() > 0)) {
        falha(erro, QStringLiteral("Raster sem extensão georreferenciada."));
        return false;
    }
    return true;
}

namespace {

// lerRasterDeArquivo, telling whether GDAL read the file.
bool lerArquivo(const QString& caminho, int epsgPadrao, RasterMemoria* r, QString* erro,
                const std::vector<int>* bandas, bool* viaGdal)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        falha(erro, QStringLiteral("Raster não encontrado: %1").arg(caminho));
        return false;
    }
    const QByteArray bytes = f.readAll();
    const QString suf = QFileInfo(caminho).suffix().toLower();
    double w[6];
    // A world file takes precedence over the georeference inside a TIFF: with one beside it, the
    // TIFF is decoded by Qt like any other image.
    const bool temWorld = lerWorldFile(caminho, w);
    if ((suf == "tif" || suf == "tiff") && !temWorld) {
        bool outroArranjo = false;
        if (lerGeoTiff(bytes, epsgPadrao, r, erro, &outroArranjo))
            return rasterConsistente(*r, erro);
        if (viaGdal)
            *viaGdal = outroArranjo;
        // rasterConsistente is not applied to GDAL's result: with a band list, the bands left out
        // are empty arrays, which it would refuse.
        return outroArranjo && lerGeoTiffGdal(caminho, epsgPadrao, bandas, r, erro);
    }

    QImage img;
    if (!img.loadFromData(bytes)) {
        falha(erro, QStringLiteral("Formato de imagem não reconhecido: %1").arg(caminho));
        return false;
    }
    if (!temWorld) {
        falha(erro, QStringLiteral("Imagem sem georreferência (arquivo world): %1").arg(caminho));
        return false;
    }
    if (w[1] != 0.0 || w[2] != 0.0) {
        falha(erro, QStringLiteral("Imagem girada não suportada: %1").arg(caminho));
        return false;
    }
    // Both questions come before the conversion, after which the format always has an alpha
    // channel.
    const bool cinza = img.isGrayscale();
    const bool alfa = img.hasAlphaChannel();
    img = img.convertToFormat(QImage::Format_ARGB32);
    r->largura = img.width();
    r->altura = img.height();
    // The colour bands; a transparent pixel is no data in each of them.
    const int nb = cinza ? 1 : 3;
    r->bandas.assign(size_t(nb), std::vector<float>(size_t(r->largura) * size_t(r->altura)));
    for (int y = 0; y < r->altura; ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < r->largura; ++x) {
            const size_t k = size_t(y) * size_t(r->largura) + size_t(x);
            const QRgb c = linha[x];
            const bool semDado = alfa && qAlpha(c) == 0;
            const float cor[3] = {float(qRed(c)), float(qGreen(c)), float(qBlue(c))};
            for (int b = 0; b < nb; ++b)
                r->bandas[size_t(b)][k] = semDado ? std::numeric_limits<float>::quiet_NaN() : cor[b];
        }
    }
    // World file: pixel size x, rotation, rotation, pixel size y (negative), centre of the top-left pixel.
    const double sx = w[0], sy = -w[3];
    // Half a pixel leads from the centre of the first pixel to its corner. With w = 2, 0, 0, -2,
    // 1001, 4999 and 100 rows: left 1000, north 5000, south 5000 - 200 = 4800. A positive w[3]
    // makes the height negative, which rasterConsistente refuses.
    r->extensao = QRectF(w[4] - sx / 2.0, w[5] + sy / 2.0 - sy * r->altura, sx * r->largura, sy * r->altura);
    r->epsg = epsgPadrao;
    r->descricao = QStringLiteral("Imagem %1 × %2, %3 banda(s)").arg(r->largura).arg(r->altura).arg(nb);
    return rasterConsistente(*r, erro);
}

// Samples the cell centres of `area` on the raster's pixel grid, reading through `ler` the block of
// pixels under each row of samples (one pixel row when the area is in the raster's own system).
bool amostrar(const RasterMemoria& r, int epsg, const QRectF& area, const QSize& amostras,
              const std::vector<int>& bandas, std::vector<std::vector<float>>* valores, QString* erro,
              const LerBloco& ler)
{
    if (!valores) {
        falha(erro, QStringLiteral("Nenhum destino para os valores do raster."));
        return false;
    }
    if (amostras.width() <= 0 || amostras.height() <= 0 || qint64(amostras.width()) * amostras.height() > 100000000) {
        falha(erro, QStringLiteral("Número de amostras inválido: %1 × %2.").arg(amostras.width()).arg(amostras.height()));
        return false;
    }
    if (bandas.empty()) {
        falha(erro, QStringLiteral("Nenhuma banda pedida."));
        return false;
    }
    for (int b : bandas)
        if (b < 1 || b > int(r.bandas.size())) {
            falha(erro, QStringLiteral("Banda %1 inexistente (o raster tem %2).").arg(b).arg(r.bandas.size()));
            return false;
        }
    // A raster without a system is taken to be in the area's, and an area without one in the
    // raster's, so no conversion is done in either case.
    const int epsgRaster = r.epsg > 0 ? r.epsg : epsg;
    const int epsgArea = epsg > 0 ? epsg : epsgRaster;
    if (epsgRaster != epsgArea && (!suportado(epsgRaster) || !suportado(epsgArea))) {
        falha(erro, QStringLiteral("Conversão de EPSG:%1 para EPSG:%2 não suportada.").arg(epsgArea).arg(epsgRaster));
        return false;
    }
    const QRectF a = area.normalized();
    const int nx = amostras.width(), ny = amostras.height();
    const double px = r.extensao.width() / r.largura;
    const double py = r.extensao.height() / r.altura;
    const double topo = r.extensao.top() + r.extensao.height(); // northern edge
    valores->assign(bandas.size(), std::vector<float>(size_t(nx) * size_t(ny), std::numeric_limits<float>::quiet_NaN()));
    std::vector<int> col(static_cast<size_t>(nx)), lin(static_cast<size_t>(nx));
    // The block read last, kept while the next rows of samples fall in it.
    int bc0 = 0, bl0 = 0, bw = 0, bh = 0;
    std::vector<std::vector<float>> bloco(bandas.size());
    // 16 million pixels are 64 MB of floats per requested band. A row of samples whose pixels span
    // a larger rectangle is read pixel by pixel instead.
    constexpr qint64 kMaxBloco = 16'000'000;
    for (int j = 0; j < ny; ++j) {
        // Cell centres from north to south: an area from y 0 to 10 with 5 rows is sampled at 9, 7,
        // 5, 3 and 1.
        const double y = a.top() + a.height() - (j + 0.5) * a.height() / ny;
        int c0 = r.largura, c1 = -1, l0 = r.altura, l1 = -1;
        for (int i = 0; i < nx; ++i) {
            const double x = a.left() + (i + 0.5) * a.width() / nx;
            const QPointF q = converter(QPointF(x, y), epsgArea, epsgRaster);
            // A plain cast would turn -0.3 into column 0 and accept a point west of the raster.
            // The range is tested in double because converting NaN or a huge value to int is
            // undefined.
            const double c = std::floor((q.x() - r.extensao.left()) / px);
            const double l = std::floor((topo - q.y()) / py);
            const bool dentro = c >= 0 && c < r.largura && l >= 0 && l < r.altura;
            col[size_t(i)] = dentro ? int(c) : -1;
            lin[size_t(i)] = dentro ? int(l) : -1;
            if (dentro) {
                c0 = std::min(c0, int(c));
                c1 = std::max(c1, int(c));
                l0 = std::min(l0, int(l));
                l1 = std::max(l1, int(l));
            }
        }
        if (c1 < 0)
            continue;
        // When samples are finer than pixels, several rows of samples fall in the same pixel row
        // and reuse the block without reading again.
        const bool noBloco = bw > 0 && c0 >= bc0 && c1 < bc0 + bw && l0 >= bl0 && l1 < bl0 + bh;
        const bool grandeDemais = qint64(c1 - c0 + 1) * (l1 - l0 + 1) > kMaxBloco;
        if (!noBloco && !grandeDemais) {
            bc0 = c0;
            bl0 = l0;
            bw = c1 - c0 + 1;
            bh = l1 - l0 + 1;
            for (size_t b = 0; b < bandas.size(); ++b) {
                bloco[b].resize(size_t(bw) * size_t(bh));
                if (!ler(bandas[b], bc0, bl0, bw, bh, bloco[b].data())) {
                    falha(erro, QStringLiteral("Falha ao ler a banda %1 do raster.").arg(bandas[b]));
                    return false;
                }
            }
        }
        for (int i = 0; i < nx; ++i) {
            if (col[size_t(i)] < 0)
                continue;
            for (size_t b = 0; b < bandas.size(); ++b) {
                float v;
                if (grandeDemais) {
                    if (!ler(bandas[b], col[size_t(i)], lin[size_t(i)], 1, 1, &v)) {
                        falha(erro, QStringLiteral("Falha ao ler a banda %1 do raster.").arg(bandas[b]));
                        return false;
                    }
                } else {
                    v = bloco[b][size_t(lin[size_t(i)] - bl0) * size_t(bw) + size_t(col[size_t(i)] - bc0)];
                }
                (*valores)[b][size_t(j) * nx + i] = v;
            }
        }
    }
    return true;
}

// Blocks of an in-memory raster.
LerBloco leitorDeMemoria(const RasterMemoria& r)
{
    // Captures the raster by reference, so the reader must not outlive it. The block's bounds are
    // not tested here: amostrar asks only for pixels inside the raster.
    return [&r](int banda, int c0, int l0, int w, int h, float* destino) {
        const std::vector<float>& v = r.bandas[size_t(banda - 1)];
        // Refuses a band left empty because its values were not read.
        if (v.size() != size_t(r.largura) * size_t(r.altura))
            return false;
        for (int l = 0; l < h; ++l)
            std::copy_n(v.begin() + qint64(l0 + l) * r.largura + c0, w, destino + qint64(l) * w);
        return true;
    };
}

} // namespace

bool lerRasterDeArquivo(const QString& caminho, int epsgPadrao, RasterMemoria* r, QString* erro,
                        const std::vector<int>* bandas)
{
    return lerArquivo(caminho, epsgPadrao, r, erro, bandas, nullptr);
}

bool amostrarRaster(const RasterMemoria& r, int epsg, const QRectF& area, const QSize& amostras,
                    const std::vector<int>& bandas, std::vector<std::vector<float>>* valores, QString* erro)
{
    return amostrar(r, epsg, area, amostras, bandas, valores, erro, leitorDeMemoria(r));
}

bool amostrarArquivo(const QString& caminho, int epsgPadrao, int epsg, const QRectF& area, const QSize& amostras,
                     const std::vector<int>& bandas, std::vector<std::vector<float>>* valores, QString* erro)
{
    RasterMemoria r;
    bool viaGdal = false;
    // An empty list, unlike null, asks GDAL for no band values, only size, georeference and band
    // count. The other readers ignore the list and load every band.
    const std::vector<int> nenhuma;
    if (!lerArquivo(caminho, epsgPadrao, &r, erro, &nenhuma, &viaGdal))
        return false;
    if (!viaGdal)
        return amostrarRaster(r, epsg, area, amostras, bandas, valores, erro);
    const LerBloco ler = leitorGdal(caminho, erro);
    return ler && amostrar(r, epsg, area, amostras, bandas, valores, erro, ler);
}

} // namespace HostSim
