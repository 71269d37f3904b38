/*
 * Reads GeoTIFF files through GDAL, either whole bands into memory or window by window.
 * lerGeoTiffGdal checks size, bands and georeference, fills in the raster's description and then
 * loads the bands asked for; leitorGdal returns a function that keeps the dataset open and reads
 * blocks on demand. Both number the bands through bandasDeCor and fetch pixels through lerJanela,
 * which turns missing data into NaN.
 */
#include "host_sim/RasterGdal.h"

#include <gdal.h>
#include <ogr_srs_api.h>
#include <cpl_error.h>

#include <QFileInfo>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace HostSim {
namespace {

// Closes the dataset for both the unique_ptr and the shared_ptr that hold one.
struct Fechar {
    void operator()(void* ds) const { GDALClose(ds); }
};
using Dataset = std::unique_ptr<void, Fechar>;

// GDAL's errors go to its last-error message, not to stderr, while the reader runs.
struct Silencio {
    // GDAL keeps a stack of handlers per thread, so push and pop must pair up on the same thread;
    // the object's scope sees to that. The reset keeps an older error out of mensagem().
    Silencio()
    {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~Silencio() { CPLPopErrorHandler(); }
    QString mensagem() const { return QString::fromUtf8(CPLGetLastErrorMsg()).trimmed(); }
};

void falha(QString* erro, const QString& m)
{
    if (erro)
        *erro = m;
}

// Gives 0 when the file has no reference system or no EPSG code is found for it.
int epsgDoArquivo(GDALDatasetH ds)
{
    OGRSpatialReferenceH srs = GDALGetSpatialRef(ds);
    if (!srs)
        return 0;
    // The reference system belongs to the dataset, and identifying the code writes into it, so
    // that is done on a clone.
    OGRSpatialReferenceH copia = OSRClone(srs);
    OSRAutoIdentifyEPSG(copia);
    const char* autoridade = OSRGetAuthorityName(copia, nullptr);
    const char* codigo = OSRGetAuthorityCode(copia, nullptr);
    // Both texts belong to the clone, so the number must be taken before it is destroyed.
    const int epsg = autoridade && codigo && QByteArray(autoridade) == "EPSG" ? QByteArray(codigo).toInt() : 0;
    OSRDestroySpatialReference(copia);
    return epsg;
}

// A window of the band as floats, NaN at its no-data value or where its mask is 0.
bool lerJanela(GDALRasterBandH banda, int c0, int l0, int w, int h, float* valores)
{
    if (GDALRasterIO(banda, GF_Read, c0, l0, w, h, valores, w, h, GDT_Float32, 0, 0) != CE_None)
        return false;
    const size_t n = size_t(w) * size_t(h);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int flags = GDALGetMaskFlags(banda);
    if (flags & GMF_ALL_VALID)
        return true;
    if (flags & GMF_NODATA) {
        int tem = 0;
        const double semDado = GDALGetRasterNoDataValue(banda, &tem);
        if (!tem)
            return true;
        const float f = float(semDado);
        // The buffer holds floats, so the no-data value is compared as a float: 0.1 as a double
        // would never equal a stored 0.1f. NaN equals nothing, hence its own test.
        for (size_t i = 0; i < n; ++i)
            if (valores[i] == f || (std::isnan(semDado) && std::isnan(valores[i])))
                valores[i] = nan;
        return true;
    }
    std::vector<unsigned char> mascara(n);
    if (GDALRasterIO(GDALGetMaskBand(banda), GF_Read, c0, l0, w, h, mascara.data(), w, h, GDT_Byte, 0, 0) != CE_None)
        return false;
    // Only a mask of exactly 0 drops a pixel; one with alpha 1 of 255 keeps its value.
    for (size_t i = 0; i < n; ++i)
        if (!mascara[i])
            valores[i] = nan;
    return true;
}

// The dataset's colour bands (GDAL numbers, in order): an alpha band masks them and is no band of its own.
std::vector<int> bandasDeCor(GDALDatasetH ds)
{
    // Red, green, blue, alpha gives {1, 2, 3}. Callers count bands within this list, so their band
    // n is entry n - 1.
    std::vector<int> r;
    for (int b = 1; b <= GDALGetRasterCount(ds); ++b)
        if (GDALGetRasterColorInterpretation(GDALGetRasterBand(ds, b)) != GCI_AlphaBand)
            r.push_back(b);
    return r;
}

Dataset abrir(const QString& caminho)
{
    // Drivers must be registered before the first open; the flag makes this happen once, even with
    // concurrent calls.
    static std::once_flag registro;
    std::call_once(registro, [] { GDALAllRegister(); });
    const char* const drivers[] = {"GTiff", nullptr};
    return Dataset(GDALOpenEx(caminho.toUtf8().constData(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr,
                              nullptr));
}

} // namespace

bool lerGeoTiffGdal(const QString& caminho, int epsgPadrao, const std::vector<int>* bandas, RasterMemoria* r,
                    QString* erro)
{
    const QString nome = QFileInfo(caminho).fileName();
    // Declared before ds and so destroyed after it, which keeps errors raised on closing quiet
    // too.
    Silencio silencio;
    Dataset ds = abrir(caminho);
    if (!ds) {
        falha(erro, QStringLiteral("GeoTIFF inválido ou não suportado: %1 (%2)").arg(nome, silencio.mensagem()));
        return false;
    }
    const int largura = GDALGetRasterXSize(ds.get()), altura = GDALGetRasterYSize(ds.get());
    const std::vector<int> cores = bandasDeCor(ds.get());
    const int nb = int(cores.size());
    double gt[6];
    if (largura <= 0 || altura <= 0 || nb <= 0) {
        falha(erro, QStringLiteral("GeoTIFF sem pixels ou sem bandas: %1").arg(nome));
        return false;
    }
    if (GDALGetGeoTransform(ds.get(), gt) != CE_None) {
        falha(erro, QStringLiteral("GeoTIFF sem georreferência: %1").arg(nome));
        return false;
    }
    // Terms 2 and 4 hold rotation or shear. The pixel width must be positive and the row step
    // negative, meaning north up; the negated tests also refuse NaN.
    if (gt[2] != 0.0 || gt[4] != 0.0 || !(gt[1] > 0) || !(gt[5] < 0)) {
        falha(erro, QStringLiteral("Imagem girada ou invertida não suportada: %1").arg(nome));
        return false;
    }
    // The geotransform gives the outer corner of the top-left pixel (GDAL shifts point-georeferenced
    // files by half a pixel); rows run from the north.
    r->largura = largura;
    r->altura = altura;
    // The rectangle starts at the southern edge: with a top of 1000, a row step of -2 and 100
    // rows, y is 800 and the height 200.
    r->extensao = QRectF(gt[0], gt[3] + gt[5] * altura, gt[1] * largura, -gt[5] * altura);
    const int epsg = epsgDoArquivo(ds.get());
    r->epsg = epsg > 0 ? epsg : epsgPadrao;
    GDALRasterBandH primeira = GDALGetRasterBand(ds.get(), cores[0]);
    const char* compressao = GDALGetMetadataItem(ds.get(), "COMPRESSION", "IMAGE_STRUCTURE");
    r->descricao = QStringLiteral("GeoTIFF %1 × %2, %3 banda(s), %4%5")
                       .arg(largura)
                       .arg(altura)
                       .arg(nb)
                       .arg(QString::fromLatin1(GDALGetDataTypeName(GDALGetRasterDataType(primeira))))
                       .arg(compressao ? QStringLiteral(", ") + QString::fromLatin1(compressao) : QString());
    // An empty entry marks a band that is not loaded, which the loop below relies on.
    r->bandas.assign(size_t(nb), {});
    // Past this many pixels a band does not fit the simulated host's memory.
    constexpr qint64 kMaxPixels = 400'000'000;
    std::vector<int> todas;
    // Null asks for all bands, while an empty list loads none and gives just the description, even
    // for a raster over the pixel limit.
    if (!bandas) {
        for (int b = 1; b <= nb; ++b)
            todas.push_back(b);
        bandas = &todas;
    }
    // Widened before multiplying: 50000 × 50000 would overflow an int.
    if (!bandas->empty() && qint64(largura) * altura > kMaxPixels) {
        falha(erro, QStringLiteral("GeoTIFF grande demais para o host simulado: %1 × %2").arg(largura).arg(altura));
        return false;
    }
    for (int b : *bandas) {
        // Numbers out of range are skipped without an error, and a repeated one is read once.
        if (b < 1 || b > nb || !r->bandas[size_t(b - 1)].empty())
            continue;
        std::vector<float>& v = r->bandas[size_t(b - 1)];
        v.resize(size_t(largura) * size_t(altura));
        if (!lerJanela(GDALGetRasterBand(ds.get(), cores[size_t(b - 1)]), 0, 0, largura, altura, v.data())) {
            falha(erro, QStringLiteral("Falha ao ler a banda %1 de %2: %3").arg(b).arg(nome, silencio.mensagem()));
            return false;
        }
    }
    return true;
}

LerBloco leitorGdal(const QString& caminho, QString* erro)
{
    Silencio silencio;
    // Copies of the returned function share the dataset, and the last one to go closes it.
    std::shared_ptr<void> ds(abrir(caminho).release(), Fechar());
    if (!ds) {
        falha(erro, QStringLiteral("GeoTIFF inválido ou não suportado: %1 (%2)")
                        .arg(QFileInfo(caminho).fileName(), silencio.mensagem()));
        return {};
    }
    const std::vector<int> cores = bandasDeCor(ds.get());
    // A GDAL dataset must not be used by two threads at once, so calls to this function and its
    // copies must not overlap.
    return [ds, cores](int banda, int c0, int l0, int w, int h, float* destino) {
        // The outer Silencio is gone by the time a block is read, so each call needs its own.
        Silencio quieto;
        if (banda < 1 || banda > int(cores.size()))
            return false;
        GDALRasterBandH b = GDALGetRasterBand(ds.get(), cores[size_t(banda - 1)]);
        return b && lerJanela(b, c0, l0, w, h, destino);
    };
}

} // namespace HostSim
