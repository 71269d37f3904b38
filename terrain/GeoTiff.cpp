// GeoTIFF of a machine-elevation grid: classic little-endian TIFF, Float32, DEFLATE strips of 16 rows,
// SIRGAS 2000 / UTM south keys and the GDAL no-data tag.
#include "terrain/MdtMaquina.h"
#include "terrain/MdtMaquinaInterno.h"

#include "formats/Gravacao.h"
#include "formats/Inflate.h"
#include "spatial/Paralelo.h"

#include <libdeflate.h>

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace MdtMaquina {

namespace {

// These numbers are written into the file and compared when reading, so they are fixed by the TIFF
// format.
enum TipoCampo : quint16 { kAscii = 2, kShort = 3, kLong = 4, kDouble = 12 };

enum NumeroTag : quint16 {
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kPlanarConfiguration = 284,
    kPredictor = 317,
    kSampleFormat = 339,
    kModelPixelScale = 33550,
    kModelTiepoint = 33922,
    kGeoKeyDirectory = 34735,
    kGeoAsciiParams = 34737,
    kGdalNoData = 42113,
};

// Rows in each written strip; the last may have fewer. The reader takes the height from the file
// instead.
constexpr int kLinhasPorFaixa = 16;
constexpr int kTamanhoCabecalho = 8;
constexpr int kOffsetDoIfd = 4;       // where the header keeps the directory offset
constexpr int kTamanhoEntrada = 12;
constexpr quint16 kChaveProjecao = 3072;   // ProjectedCSTypeGeoKey
// Offsets and sizes in the file are 32 bits wide, so nothing may lie beyond this position.
constexpr qint64 kLimiteTiffClassico = 0xFFFFFFFFll;
constexpr int kNivelDeflate = 6;
constexpr double kMaiorCoordenada = 1e12;   // metres
// One byte of DEFLATE data decodes to at most this many bytes (the decoder's own bound): a strip whose
// compressed size times this is below its cells cannot hold them.
constexpr qint64 kMaiorExpansao = 1032;

// A directory entry before it is placed in the file. contagem counts values, not bytes: three
// doubles have contagem 3 and 24 bytes in valor.
struct Tag {
    quint16 numero = 0;
    quint16 tipo = 0;
    quint32 contagem = 0;
    QByteArray valor;   // little-endian bytes of the values
};

QByteArray le(const std::vector<quint32>& v)
{
    QByteArray b(static_cast<qsizetype>(v.size()) * 4, Qt::Uninitialized);
    for (std::size_t i = 0; i < v.size(); ++i)
        qToLittleEndian<quint32>(v[i], b.data() + i * 4);
    return b;
}

QByteArray le(const std::vector<double>& v)
{
    QByteArray b(static_cast<qsizetype>(v.size()) * 8, Qt::Uninitialized);
    for (std::size_t i = 0; i < v.size(); ++i) {
        // The double's bits are moved through an integer of the same size so that the byte order
        // can be set without altering the value.
        quint64 bits;
        std::memcpy(&bits, &v[i], 8);
        qToLittleEndian<quint64>(bits, b.data() + i * 8);
    }
    return b;
}

QByteArray leShort(const std::vector<quint16>& v)
{
    QByteArray b(static_cast<qsizetype>(v.size()) * 2, Qt::Uninitialized);
    for (std::size_t i = 0; i < v.size(); ++i)
        qToLittleEndian<quint16>(v[i], b.data() + i * 2);
    return b;
}

Tag tagShort(quint16 numero, const std::vector<quint16>& v)
{
    return {numero, kShort, static_cast<quint32>(v.size()), leShort(v)};
}

Tag tagLong(quint16 numero, const std::vector<quint32>& v)
{
    return {numero, kLong, static_cast<quint32>(v.size()), le(v)};
}

Tag tagDouble(quint16 numero, const std::vector<double>& v)
{
    return {numero, kDouble, static_cast<quint32>(v.size()), le(v)};
}

// The text must already end in a zero byte, which the entry's count includes.
Tag tagAscii(quint16 numero, const QByteArray& textoComZero)
{
    return {numero, kAscii, static_cast<quint32>(textoComZero.size()), textoComZero};
}

void acrescentar16(QByteArray& b, quint16 v)
{
    char c[2];
    qToLittleEndian<quint16>(v, c);
    b.append(c, 2);
}

void acrescentar32(QByteArray& b, quint32 v)
{
    char c[4];
    qToLittleEndian<quint32>(v, c);
    b.append(c, 4);
}

// Keeps the next block at an even offset, as TIFF asks. The padding byte belongs to no block, so
// sizes have to be recorded without it.
void alinharPar(QByteArray& b)
{
    if (b.size() % 2 != 0)
        b.append('\0');
}

using Compressor = std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>;

// A strip's rows as little-endian Float32, compressed as a zlib stream (RFC 1950).
QByteArray faixaComprimida(libdeflate_compressor* c, const Grade& g, int linhaInicial, int nLinhas)
{
    const qsizetype n = static_cast<qsizetype>(nLinhas) * g.colunas;
    const float* origem = g.valores.data() + static_cast<std::size_t>(linhaInicial) * g.colunas;
    // On a little-endian machine the grid's memory already has the file's layout and is compressed
    // in place; otherwise a swapped copy is made in bruto, declared outside the branch so that it
    // lives until the compression.
    const void* entrada = origem;
    QByteArray bruto;
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
        bruto.resize(n * 4);
        for (qsizetype i = 0; i < n; ++i) {
            quint32 bits;
            std::memcpy(&bits, origem + i, 4);
            qToLittleEndian<quint32>(bits, bruto.data() + i * 4);
        }
        entrada = bruto.constData();
    }
    const std::size_t tamanho = static_cast<std::size_t>(n) * 4;
    // The bound covers the worst case for this input size, so the stream fits; a result of 0 would
    // leave an empty array, which geoTiff treats as failure.
    QByteArray z(static_cast<qsizetype>(libdeflate_zlib_compress_bound(c, tamanho)), Qt::Uninitialized);
    const std::size_t feito = libdeflate_zlib_compress(c, entrada, tamanho, z.data(), z.size());
    z.truncate(static_cast<qsizetype>(feito));
    return z;
}

// ---- reading -------------------------------------------------------------------------------------

int tamanhoDoTipo(quint16 tipo)
{
    switch (tipo) {
    case 1: case 2: case 6: case 7: return 1;     // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                      // SHORT, SSHORT
    case 4: case 9: case 11: return 4;             // LONG, SLONG, FLOAT
    case 5: case 10: case 12: return 8;            // RATIONAL, SRATIONAL, DOUBLE
    // An unknown type counts as zero bytes, so its entry passes the range check in lerGeoTiff;
    // inteiros and doubles then refuse it by type.
    default: return 0;
    }
}

// Reads at byte positions without checking them: cabe has to approve the range first. It holds a
// reference, so the data must outlive it.
struct Leitor {
    const QByteArray& dados;

    // The subtraction avoids overflow of pos + n, and an n beyond the size makes the right side
    // negative, which no valid pos satisfies. In 100 bytes, 4 bytes fit at 96 but not at 97.
    bool cabe(qint64 pos, qint64 n) const { return pos >= 0 && n >= 0 && pos <= dados.size() - n; }
    quint16 u16(qint64 pos) const { return qFromLittleEndian<quint16>(dados.constData() + pos); }
    quint32 u32(qint64 pos) const { return qFromLittleEndian<quint32>(dados.constData() + pos); }
    double f64(qint64 pos) const
    {
        const quint64 bits = qFromLittleEndian<quint64>(dados.constData() + pos);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
};

// A type of 0 means that the tag was not in the directory.
struct Entrada {
    quint16 tipo = 0;
    quint32 contagem = 0;
    qint64 inicio = -1;   // where the values are; -1 when they lie outside the data
};

// Values of a SHORT or LONG entry; false when it has another type or its values are out of the data.
bool inteiros(const Leitor& l, const Entrada& e, std::vector<quint32>* v)
{
    // An entry with inicio set has all its values inside the data, so the count used for the
    // resize below is bounded by the file's size.
    if ((e.tipo != kShort && e.tipo != kLong) || e.inicio < 0)
        return false;
    v->resize(e.contagem);
    for (quint32 i = 0; i < e.contagem; ++i)
        (*v)[i] = e.tipo == kShort ? l.u16(e.inicio + 2ll * i) : l.u32(e.inicio + 4ll * i);
    return true;
}

bool doubles(const Leitor& l, const Entrada& e, std::vector<double>* v)
{
    if (e.tipo != kDouble || e.inicio < 0)
        return false;
    v->resize(e.contagem);
    for (quint32 i = 0; i < e.contagem; ++i)
        (*v)[i] = l.f64(e.inicio + 8ll * i);
    return true;
}

quint32 adler32(const QByteArray& b)
{
    quint32 a = 1, s = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    qsizetype n = b.size();
    while (n > 0) {
        // The remainders are taken only once per block; 5552 bytes is the longest run for which s
        // cannot overflow 32 bits, even when every byte is 255.
        const qsizetype bloco = std::min<qsizetype>(n, 5552);
        for (qsizetype i = 0; i < bloco; ++i) {
            a += p[i];
            s += a;
        }
        a %= 65521;
        s %= 65521;
        p += bloco;
        n -= bloco;
    }
    return (s << 16) | a;
}

// A zlib stream (RFC 1950) that must inflate to exactly `esperado` bytes and match its checksum.
bool inflarZlib(const QByteArray& z, int esperado, QByteArray* saida)
{
    // Two header bytes and four checksum bytes are the least a stream can have.
    if (z.size() < 6)
        return false;
    const auto cmf = static_cast<unsigned char>(z[0]);
    const auto flg = static_cast<unsigned char>(z[1]);
    // Requires the DEFLATE method, a header divisible by 31 and no preset dictionary. The common
    // header 78 9C is 30876 = 31 × 996 and passes.
    if ((cmf & 0x0F) != 8 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20) != 0)
        return false;
    *saida = Inflate::rawDeflate(z.mid(2), esperado, esperado);
    if (saida->size() != esperado)
        return false;
    // The checksum is the last four bytes of z, most significant first, so z must end exactly
    // where the stream ends, without the strip's padding byte.
    return qFromBigEndian<quint32>(z.constData() + z.size() - 4) == adler32(*saida);
}

bool falhar(QString* erro, const QString& mensagem)
{
    if (erro)
        *erro = mensagem;
    return false;
}

} // namespace

// Lays the file out as header, strips, values too long for their entries, then the directory,
// whose offset is patched into the header once known. linhas limits the threads; an empty array
// means failure.
QByteArray geoTiff(const Grade& g, int epsg, int linhas)
{
    if (g.colunas <= 0 || g.linhas <= 0
        || g.valores.size() != static_cast<std::size_t>(g.colunas) * static_cast<std::size_t>(g.linhas))
        return {};

    // Rounded up: 100 rows make 7 strips, the last with 4 rows.
    const int nFaixas = (g.linhas + kLinhasPorFaixa - 1) / kLinhasPorFaixa;
    QByteArray arquivo(kTamanhoCabecalho, '\0');
    arquivo[0] = 'I';
    arquivo[1] = 'I';
    qToLittleEndian<quint16>(42, arquivo.data() + 2);

    // Room for incompressible strips up front: pages never written are never resident, and the file
    // is not copied while it grows.
    const qint64 bruto64 = static_cast<qint64>(g.colunas) * g.linhas * 4;
    // The raw size plus 0.2%, 16 bytes per strip and 4096 bytes for the rest, capped at the
    // largest file allowed.
    arquivo.reserve(static_cast<qsizetype>(std::min(bruto64 + bruto64 / 500 + 16ll * nFaixas + 4096,
                                                    kLimiteTiffClassico)));

    std::vector<quint32> inicios, tamanhos;
    inicios.reserve(nFaixas);
    tamanhos.reserve(nFaixas);
    // Strips are compressed on all cores a round at a time and appended in order, so the bytes are
    // those of a single thread and at most one round of compressed strips waits beside the file.
    const int porRodada = 4 * Espacial::linhasParaItens(nFaixas, linhas);
    // Sized before the threads start; item j writes only slot j, so the slots need no lock.
    std::vector<QByteArray> rodada(static_cast<std::size_t>(porRodada));
    // With 8 threads a round has 32 strips, so 100 strips go in rounds of 32, 32, 32 and 4.
    for (int primeira = 0; primeira < nFaixas; primeira += porRodada) {
        const int nestaRodada = std::min(porRodada, nFaixas - primeira);
        // Atomic because several items of the round may set it at the same time.
        std::atomic<bool> semMemoria{false};
        Espacial::emParalelo(
            nestaRodada,
            [&](int j) {
                // One compressor per item, as a libdeflate compressor holds working state that two
                // threads cannot use at once.
                const Compressor compressor(libdeflate_alloc_compressor(kNivelDeflate),
                                            &libdeflate_free_compressor);
                const int linha0 = (primeira + j) * kLinhasPorFaixa;
                const int nLinhas = std::min(kLinhasPorFaixa, g.linhas - linha0);
                if (compressor)
                    rodada[j] = faixaComprimida(compressor.get(), g, linha0, nLinhas);
                else
                    semMemoria = true;
            },
            linhas);
        if (semMemoria)
            return {};
        for (int j = 0; j < nestaRodada; ++j) {
            QByteArray& z = rodada[j];
            if (z.isEmpty())
                return {};
            // The extra 1 leaves room for the padding byte, so the offset narrowed to 32 bits
            // below is exact.
            if (arquivo.size() + z.size() + 1 > kLimiteTiffClassico)
                return {};
            // The offset is taken before the append, and the size recorded is that of the stream
            // alone; inflarZlib finds the checksum by that size.
            inicios.push_back(static_cast<quint32>(arquivo.size()));
            tamanhos.push_back(static_cast<quint32>(z.size()));
            arquivo.append(z);
            alinharPar(arquivo);
            // Frees the strip as soon as it is copied, which keeps memory to the file and the rest
            // of the round.
            z = QByteArray();
        }
    }

    // The UTM zone follows from the code: 31982 gives zone 22S. The bar ends the text within the
    // GeoTIFF string tag, and the zero byte ends the tag.
    const QByteArray citacao =
        QStringLiteral("SIRGAS 2000 / UTM zone %1S|").arg(epsg - 31960).toLatin1() + QByteArray(1, '\0');
    // Rows of four numbers. The first is a header whose last number, 4, must equal the count of
    // key rows below it; each of those gives key, location, count and value, a location of 0
    // meaning that the value stands in the row itself.
    const std::vector<quint16> chaves = {
        1, 1, 0, 4,
        1024, 0, 1, 1,
        1025, 0, 1, 1,
        1026, kGeoAsciiParams, static_cast<quint16>(citacao.size()), 0,
        kChaveProjecao, 0, 1, static_cast<quint16>(epsg),
    };
    // The tie point joins the raster's corner (0, 0) to the grid's north-west corner, x0 and y0 +
    // altura, so the first row of valores is the northernmost.
    std::vector<Tag> tags = {
        tagLong(kImageWidth, {static_cast<quint32>(g.colunas)}),
        tagLong(kImageLength, {static_cast<quint32>(g.linhas)}),
        tagShort(kBitsPerSample, {32}),
        tagShort(kCompression, {8}),
        tagShort(kPhotometric, {1}),
        tagLong(kStripOffsets, inicios),
        tagShort(kSamplesPerPixel, {1}),
        tagLong(kRowsPerStrip, {kLinhasPorFaixa}),
        tagLong(kStripByteCounts, tamanhos),
        tagShort(kPlanarConfiguration, {1}),
        tagShort(kSampleFormat, {3}),
        tagDouble(kModelPixelScale, {g.pixel, g.pixel, 0.0}),
        tagDouble(kModelTiepoint, {0.0, 0.0, 0.0, g.x0, g.y0 + g.altura, 0.0}),
        tagShort(kGeoKeyDirectory, chaves),
        tagAscii(kGeoAsciiParams, citacao),
        tagAscii(kGdalNoData, QByteArray("-9999", 6)),
    };
    // TIFF wants the entries in ascending tag order; sorting here lets the list above be edited in
    // any order. It has to precede foraDaEntrada, which is matched to tags by index.
    std::sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) { return a.numero < b.numero; });

    std::vector<quint32> foraDaEntrada(tags.size(), 0);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        // Values of up to four bytes go inside the entry itself, so their offset stays 0 and is
        // not used.
        if (tags[i].valor.size() <= 4)
            continue;
        foraDaEntrada[i] = static_cast<quint32>(arquivo.size());
        arquivo.append(tags[i].valor);
        alinharPar(arquivo);
    }
    // The directory takes 2 bytes for the count, 12 per entry and 4 for the next offset: 198 bytes
    // for 16 tags. As the file only grows, this test also discards one whose value offsets were
    // cut to 32 bits above.
    if (arquivo.size() + 2 + kTamanhoEntrada * static_cast<qint64>(tags.size()) + 4 > kLimiteTiffClassico)
        return {};

    // Must precede the appends below, since the directory starts at the current end. That position
    // is even because each block before it was padded.
    qToLittleEndian<quint32>(static_cast<quint32>(arquivo.size()), arquivo.data() + kOffsetDoIfd);
    acrescentar16(arquivo, static_cast<quint16>(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        acrescentar16(arquivo, t.numero);
        acrescentar16(arquivo, t.tipo);
        acrescentar32(arquivo, t.contagem);
        if (t.valor.size() <= 4) {
            // A short value sits at the start of the four-byte field with zeros after it: the
            // SHORT 32 is written as 20 00 00 00.
            QByteArray campo = t.valor;
            campo.append(4 - campo.size(), '\0');
            arquivo.append(campo);
        } else {
            acrescentar32(arquivo, foraDaEntrada[i]);
        }
    }
    // A next-directory offset of 0 marks this directory as the last.
    acrescentar32(arquivo, 0);
    return arquivo;
}

QByteArray geoTiff(const Grade& g, int epsg)
{
    return geoTiff(g, epsg, 0);
}

bool gravarGeoTiff(const QString& caminho, const Grade& g, int epsg, QString* erro)
{
    // geoTiff answers an unusable grid with an empty array and no reason, so these cases are told
    // apart here first.
    if (g.colunas <= 0 || g.linhas <= 0)
        return falhar(erro, QStringLiteral("Grade vazia."));
    if (g.valores.size() != static_cast<std::size_t>(g.colunas) * static_cast<std::size_t>(g.linhas))
        return falhar(erro, QStringLiteral("Grade inconsistente: %1 valores para %2 × %3 pixels.")
                                .arg(g.valores.size())
                                .arg(g.colunas)
                                .arg(g.linhas));
    const QByteArray bytes = geoTiff(g, epsg);
    if (bytes.isEmpty())
        return falhar(erro, QStringLiteral("A grade passa do limite de 4 GiB de um TIFF."));
    return Gravacao::gravar(caminho, bytes, erro);
}

// Parses and checks the directory, then the georeference, then the strips, and assigns *g and
// *epsg only at the very end, so a failed read leaves both as they were.
bool lerGeoTiff(const QByteArray& dados, Grade* g, int* epsg, QString* erro)
{
    const QString naoTiff = QStringLiteral("não é TIFF little-endian");
    const QString incompleto = QStringLiteral("TIFF incompleto");
    const QString corrompida = QStringLiteral("faixa corrompida");

    const Leitor l{dados};
    if (!g)
        return falhar(erro, incompleto);
    // The size test comes first, since the byte reads after it rely on the eight header bytes
    // being there.
    if (dados.size() < kTamanhoCabecalho || dados[0] != 'I' || dados[1] != 'I' || l.u16(2) != 42)
        return falhar(erro, naoTiff);

    const qint64 ifd = l.u32(kOffsetDoIfd);
    if (!l.cabe(ifd, 2))
        return falhar(erro, incompleto);
    const int nEntradas = l.u16(ifd);
    // Once the whole directory is known to lie inside the data, the loop can read each entry
    // without further checks.
    if (nEntradas == 0 || !l.cabe(ifd + 2, static_cast<qint64>(nEntradas) * kTamanhoEntrada))
        return falhar(erro, incompleto);

    Entrada largura, altura, linhasPorFaixa, inicios, tamanhos, escala, amarracao, chaves;
    Entrada bits, compressao, amostras, formato, preditor, semDado;
    for (int i = 0; i < nEntradas; ++i) {
        const qint64 pos = ifd + 2 + static_cast<qint64>(i) * kTamanhoEntrada;
        Entrada e;
        e.tipo = l.u16(pos + 2);
        e.contagem = l.u32(pos + 4);
        // Computed in 64 bits: a count near 2^32 times 8 would overflow 32.
        const qint64 bytes = static_cast<qint64>(e.contagem) * tamanhoDoTipo(e.tipo);
        // Up to four bytes are stored in the entry's own field; more make that field an offset,
        // accepted only if all the values lie inside the data. Otherwise inicio stays -1 and the
        // readers refuse the entry.
        if (bytes <= 4)
            e.inicio = pos + 8;
        else if (l.cabe(l.u32(pos + 8), bytes))
            e.inicio = l.u32(pos + 8);
        switch (l.u16(pos)) {
        case kImageWidth: largura = e; break;
        case kImageLength: altura = e; break;
        case kRowsPerStrip: linhasPorFaixa = e; break;
        case kStripOffsets: inicios = e; break;
        case kStripByteCounts: tamanhos = e; break;
        case kModelPixelScale: escala = e; break;
        case kModelTiepoint: amarracao = e; break;
        case kGeoKeyDirectory: chaves = e; break;
        case kBitsPerSample: bits = e; break;
        case kCompression: compressao = e; break;
        case kSamplesPerPixel: amostras = e; break;
        case kSampleFormat: formato = e; break;
        case kPredictor: preditor = e; break;
        case kGdalNoData: semDado = e; break;
        default: break;
        }
    }

    std::vector<quint32> vLargura, vAltura, vLinhas, vInicios, vTamanhos, vChaves;
    std::vector<double> vEscala, vAmarracao;
    if (!inteiros(l, largura, &vLargura) || !inteiros(l, altura, &vAltura)
        || !inteiros(l, linhasPorFaixa, &vLinhas) || !inteiros(l, inicios, &vInicios)
        || !inteiros(l, tamanhos, &vTamanhos) || !doubles(l, escala, &vEscala)
        || !doubles(l, amarracao, &vAmarracao))
        return falhar(erro, incompleto);
    // The later code reads the first value of each size tag, two scales and tie point values up to
    // index 4, and divides by the height and the strip height, so all of these must exist and be
    // at least 1 where they are sizes.
    if (vLargura.empty() || vAltura.empty() || vLinhas.empty() || vLargura[0] < 1 || vAltura[0] < 1
        || vLinhas[0] < 1 || vInicios.size() != vTamanhos.size() || vEscala.size() < 2
        || vAmarracao.size() < 6)
        return falhar(erro, incompleto);

    // Other sample layouts would inflate to the right size and still be read as garbage.
    auto fora = [&](const Entrada& e, std::initializer_list<quint32> aceitos) {
        std::vector<quint32> v;
        if (e.tipo == 0)
            return false;   // absent
        // A tag that is present but has another type or no value is refused; an absent one passes.
        if (!inteiros(l, e, &v) || v.empty())
            return true;
        return std::find(aceitos.begin(), aceitos.end(), v[0]) == aceitos.end();
    };
    if (fora(bits, {32}) || fora(compressao, {8, 32946}) || fora(amostras, {1}) || fora(formato, {3})
        || fora(preditor, {1}))
        return falhar(erro, QStringLiteral("TIFF não suportado: só Float32 de uma banda com DEFLATE"));

    const qint64 colunas = vLargura[0];
    const qint64 linhas = vAltura[0];
    // A file may declare more rows per strip than the image has; the cap makes that a single strip
    // of the image's height.
    const qint64 porFaixa = std::min<qint64>(vLinhas[0], linhas);
    // Divides instead of multiplying, as two 32-bit sizes can overflow the 64-bit product. After
    // this test colunas * linhas is at most kMaxCelulas.
    if (colunas > kMaxCelulas / linhas)
        return falhar(erro, QStringLiteral("imagem grande demais: %1 × %2 pixels").arg(colunas).arg(linhas));
    const double sx = vEscala[0];
    const double sy = vEscala[1];
    if (!(sx > 0.0) || !(sy > 0.0) || !std::isfinite(sx) || !std::isfinite(sy))
        return falhar(erro, incompleto);
    // The raster position of the tie point and its model position, then the extent they give: all finite.
    const double larguraM = colunas * sx;
    const double alturaM = linhas * sy;
    // The tie point may be any raster position. Column 10, row 20 at x 500100, y 7000000 with 2 m
    // pixels puts the west edge at 500080 and the top at 7000040, since rows count southwards.
    const double x0 = vAmarracao[3] - vAmarracao[0] * sx;
    const double yTopo = vAmarracao[4] + vAmarracao[1] * sy;
    const double y0 = yTopo - alturaM;
    // Corners beyond kMaiorCoordenada lie outside any projected system, and their cells could not be
    // told apart in double precision.
    for (double v : {vAmarracao[0], vAmarracao[1], larguraM, alturaM})
        if (!std::isfinite(v))
            return falhar(erro, incompleto);
    for (double v : {x0, yTopo, y0, x0 + larguraM})
        if (!(std::abs(v) <= kMaiorCoordenada))
            return falhar(erro, incompleto);
    const qint64 faixasNecessarias = (linhas + porFaixa - 1) / porFaixa;
    if (static_cast<qint64>(vInicios.size()) != faixasNecessarias)
        return falhar(erro, incompleto);
    // Strips that could never inflate to their rows are refused before the grid is allocated.
    for (qint64 k = 0; k < faixasNecessarias; ++k) {
        const qint64 esperado = std::min(porFaixa, linhas - k * porFaixa) * colunas * 4;
        // Besides the expansion bound, this checks the range that the inflating loop later reads
        // without copying. Sixteen rows of 1000 cells are 64000 bytes, so a strip needs at least
        // 62 compressed bytes.
        if (!l.cabe(vInicios[k], vTamanhos[k]) || qint64(vTamanhos[k]) * kMaiorExpansao + 258 < esperado)
            return falhar(erro, corrompida);
    }

    // GDAL's no-data text: cells holding it become kSemDado. Another value is honoured unless a cell
    // holds -9999 as a real value, which the grid could not tell from no data.
    bool temSemDado = false;
    float semDadoArquivo = kSemDado;
    if (semDado.tipo != 0) {
        // Stays empty when the tag is not ASCII or lies outside the data; the conversion then
        // fails and the file is refused.
        QByteArray texto;
        if (semDado.tipo == kAscii && semDado.inicio >= 0)
            texto = QByteArray(dados.constData() + semDado.inicio, semDado.contagem);
        const int zero = texto.indexOf('\0');
        if (zero >= 0)
            texto.truncate(zero);
        bool ok = false;
        const double v = texto.trimmed().toDouble(&ok);
        const QByteArray minusculo = texto.trimmed().toLower();
        if (minusculo == "nan") {
            // NaN is recognised by its text, because the range test in the next branch is false
            // for it.
            semDadoArquivo = std::numeric_limits<float>::quiet_NaN();
        } else if (ok && (std::isinf(v) || std::abs(v) <= std::numeric_limits<float>::max())) {
            semDadoArquivo = static_cast<float>(v);
        } else {
            return falhar(erro, QStringLiteral("valor sem dado ilegível: \"%1\"")
                                    .arg(QString::fromLatin1(texto.left(40))));
        }
        // True for NaN too, since NaN differs from every value.
        temSemDado = semDadoArquivo != kSemDado;
    }

    int codigo = 0;
    // More than seven numbers means the four-number header and at least one key; without a
    // projection key the code stays 0.
    if (chaves.inicio >= 0 && chaves.contagem > 7 && inteiros(l, chaves, &vChaves)) {
        for (std::size_t i = 4; i + 3 < vChaves.size(); i += 4) {
            if (vChaves[i] == kChaveProjecao)
                codigo = static_cast<int>(vChaves[i + 3]);
        }
    }

    std::vector<float> valores(static_cast<std::size_t>(colunas * linhas), kSemDado);
    QByteArray inflado;
    for (qint64 k = 0; k < faixasNecessarias; ++k) {
        const qint64 linha0 = k * porFaixa;
        const qint64 nLinhas = std::min(porFaixa, linhas - linha0);
        const qint64 esperado = nLinhas * colunas * 4;
        // Wraps the bytes without copying them, which holds because dados outlives z.
        const QByteArray z = QByteArray::fromRawData(dados.constData() + vInicios[k], vTamanhos[k]);
        if (!inflarZlib(z, static_cast<int>(esperado), &inflado))
            return falhar(erro, corrompida);
        float* destino = valores.data() + linha0 * colunas;
        for (qint64 i = 0; i < nLinhas * colunas; ++i) {
            const quint32 bits = qFromLittleEndian<quint32>(inflado.constData() + i * 4);
            std::memcpy(destino + i, &bits, 4);
        }
    }
    if (temSemDado) {
        // NaN equals nothing, itself included, so it needs its own test in the loop.
        const bool nan = std::isnan(semDadoArquivo);
        for (float& v : valores) {
            // Tested before the replacement below: each cell is judged by its value in the file,
            // not by a kSemDado just put there.
            if (v == kSemDado)
                return falhar(erro, QStringLiteral("o arquivo usa %1 como sem dado e tem células com -9999")
                                        .arg(double(semDadoArquivo)));
            if (nan ? std::isnan(v) : v == semDadoArquivo)
                v = kSemDado;
        }
    }

    Grade r;
    r.colunas = static_cast<int>(colunas);
    r.linhas = static_cast<int>(linhas);
    r.pixel = sx;
    r.largura = larguraM;
    r.altura = alturaM;
    r.x0 = x0;
    r.y0 = y0;
    // The range over the cells that hold a number, infinities included.
    double zMin = std::numeric_limits<double>::infinity();
    double zMax = -zMin;
    bool algum = false;
    for (float v : valores) {
        if (v == kSemDado)
            continue;
        // A NaN cell that is not the file's no-data value counts as having data but is kept out of
        // the range.
        ++r.nComDado;
        if (std::isnan(v))
            continue;
        algum = true;
        zMin = std::min(zMin, double(v));
        zMax = std::max(zMax, double(v));
    }
    // Without any number the range keeps Grade's defaults instead of the infinities used as
    // starting values.
    if (algum) {
        r.zMin = zMin;
        r.zMax = zMax;
    }
    r.valores = std::move(valores);
    *g = std::move(r);
    if (epsg)
        *epsg = codigo;
    return true;
}

} // namespace MdtMaquina
