/*
 * Turns the point records of a shapefile into KorvPonto values, loading each file whole and
 * decoding it by byte offset. The header is checked first, then the elevation column is read from
 * the DBF if one was asked for, and last the records are walked in order. The zero-based record
 * count ties the two files together: record n of the shapes takes value n of the column. The
 * output vector is replaced only at the end, so a failure at any step leaves the caller's points
 * as they were.
 */
#include "host_sim/ShpPontos.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace HostSim {
namespace {

constexpr int kCabecalhoShp = 100;
// The format mixes byte orders: the file code and lengths are big-endian, while the shape type and
// coordinates are little-endian. Lengths count 16-bit words, hence the doubling wherever one is
// read.
constexpr int kOffsetTamanhoArquivo = 24;
constexpr int kOffsetTipo = 32;
constexpr int kCodigoShp = 9994;
constexpr int kPonto = 1, kPontoZ = 11, kPontoM = 21, kNulo = 0;

constexpr int kDbfNumeroRegistros = 4;
constexpr int kDbfTamanhoCabecalho = 8;
constexpr int kDbfTamanhoRegistro = 10;
constexpr int kDbfPrimeiroCampo = 32;
constexpr int kDbfDescritor = 32;

// Gives back false so a caller can report and leave in one return statement; a null `erro` drops
// the message.
bool falha(QString* erro, const QString& m)
{
    if (erro)
        *erro = m;
    return false;
}

// Like the readers below, this does no bounds check: the caller must have proved that the bytes
// from `o` on exist.
qint32 be32(const QByteArray& b, qint64 o)
{
    return qFromBigEndian<qint32>(reinterpret_cast<const uchar*>(b.constData() + o));
}
qint32 le32(const QByteArray& b, qint64 o)
{
    return qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(b.constData() + o));
}
quint16 le16(const QByteArray& b, qint64 o)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(b.constData() + o));
}
double leF64(const QByteArray& b, qint64 o)
{
    const quint64 v = qFromLittleEndian<quint64>(reinterpret_cast<const uchar*>(b.constData() + o));
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

// Values of one numeric field, one per record.
bool lerCampoDbf(const QString& caminho, const QString& campo, std::vector<double>* valores, QString* erro)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return falha(erro, QStringLiteral("Arquivo DBF não encontrado: %1").arg(caminho));
    const QByteArray b = f.readAll();
    if (b.size() < kDbfPrimeiroCampo + 1)
        return falha(erro, QStringLiteral("Arquivo DBF truncado: %1").arg(caminho));
    // The cast through quint32 keeps a count above 2^31 from turning negative once widened.
    const qint64 registros = quint32(le32(b, kDbfNumeroRegistros));
    const qint64 cabecalho = le16(b, kDbfTamanhoCabecalho);
    const qint64 tamRegistro = le16(b, kDbfTamanhoRegistro);
    qint64 deslocamento = 1; // deletion flag
    int largura = -1;
    qint64 inicioCampo = 0;
    // The descriptor array ends at a carriage return, but the header size and the real size also
    // stop the walk, so a missing terminator cannot lead past the data.
    for (qint64 o = kDbfPrimeiroCampo; o + kDbfDescritor <= cabecalho && o + kDbfDescritor <= b.size() && b[o] != '\r';
         o += kDbfDescritor) {
        // The name fills 11 bytes padded with NULs; passing the raw pointer makes the conversion
        // stop at the first one.
        const QString nome = QString::fromLatin1(b.mid(o, 11).constData()).trimmed();
        const int tam = quint8(b[o + 16]);
        // Testing `largura` makes the first of two fields with the same name win.
        if (nome.compare(campo, Qt::CaseInsensitive) == 0 && largura < 0) {
            largura = tam;
            inicioCampo = deslocamento;
            if (b[o + 11] != 'N' && b[o + 11] != 'F')
                return falha(erro, QStringLiteral("O campo %1 do DBF não é numérico.").arg(campo));
        }
        // Descriptors of other fields still count: with widths 10 and 8, the second field starts
        // at byte 1 + 10 = 11 of each record.
        deslocamento += tam;
    }
    if (largura < 0)
        return falha(erro, QStringLiteral("O campo %1 não existe no DBF %2.").arg(campo, caminho));
    if (cabecalho + registros * tamRegistro > b.size())
        return falha(erro, QStringLiteral("Arquivo DBF truncado: %1").arg(caminho));
    valores->clear();
    valores->reserve(size_t(registros));
    for (qint64 r = 0; r < registros; ++r) {
        const QByteArray texto = b.mid(cabecalho + r * tamRegistro + inicioCampo, largura).trimmed();
        bool ok = false;
        const double v = QString::fromLatin1(texto).replace(',', '.').toDouble(&ok);
        // Blank or unreadable text becomes 0 instead of being skipped, because the position in
        // this vector is the record number.
        valores->push_back(ok ? v : 0.0);
    }
    return true;
}

} // namespace

bool lerPontosShp(const QString& caminhoShp, const QString& campoCota, std::vector<KorvPonto>* pontos,
                  QString* erro)
{
    QFile f(caminhoShp);
    if (!f.open(QIODevice::ReadOnly))
        return falha(erro, QStringLiteral("Shapefile não encontrado: %1").arg(caminhoShp));
    const QByteArray b = f.readAll();
    if (b.size() < kCabecalhoShp || be32(b, 0) != kCodigoShp)
        return falha(erro, QStringLiteral("Arquivo não é um shapefile: %1").arg(caminhoShp));
    const int tipo = le32(b, kOffsetTipo);
    if (tipo != kPonto && tipo != kPontoZ && tipo != kPontoM)
        return falha(erro, QStringLiteral("O shapefile não é de pontos (tipo %1).").arg(tipo));
    // Bytes past the declared length are ignored, and a declared length past the real end is cut
    // down to it.
    const qint64 fim = std::min<qint64>(b.size(), qint64(be32(b, kOffsetTamanhoArquivo)) * 2);

    std::vector<double> cotas;
    if (!campoCota.isEmpty()) {
        const QFileInfo fi(caminhoShp);
        QString dbf = fi.path() + '/' + fi.completeBaseName() + ".dbf";
        if (!QFile::exists(dbf))
            dbf = fi.path() + '/' + fi.completeBaseName() + ".DBF";
        if (!lerCampoDbf(dbf, campoCota, &cotas, erro))
            return false;
    }

    std::vector<KorvPonto> r;
    qint64 o = kCabecalhoShp;
    int registro = 0;
    while (o + 8 <= fim) {
        // A plain point declares 10 words, so 20 bytes; the first record then spans offsets 100 to
        // 128 with its 8-byte header.
        const qint64 tam = qint64(be32(b, o + 4)) * 2;
        const qint64 conteudo = o + 8;
        // The minimum of 4 covers the shape type read next and also rejects negative lengths, so
        // the offset must advance on each turn.
        if (tam < 4 || conteudo + tam > fim)
            return falha(erro, QStringLiteral("Shapefile truncado no registro %1.").arg(registro + 1));
        const int t = le32(b, conteudo);
        if (t != kNulo) {
            // Type and X, Y take 4 + 8 + 8 = 20 bytes; Z brings that to 28.
            if (t != tipo || tam < 20 || (t == kPontoZ && tam < 28))
                return falha(erro, QStringLiteral("Registro %1 do shapefile malformado.").arg(registro + 1));
            KorvPonto p;
            p.nome = QString::number(registro + 1);
            p.posicao = QPointF(leF64(b, conteudo + 4), leF64(b, conteudo + 12));
            if (!campoCota.isEmpty()) {
                if (size_t(registro) >= cotas.size())
                    return falha(erro, QStringLiteral("O DBF tem menos registros que o shapefile."));
                p.cota = cotas[size_t(registro)];
            } else if (t == kPontoZ) {
                p.cota = leF64(b, conteudo + 20);
            }
            r.push_back(std::move(p));
        }
        // Null shapes yield no point but still count, which keeps later names and DBF rows
        // aligned.
        ++registro;
        o = conteudo + tam;
    }
    *pontos = std::move(r);
    return true;
}

} // namespace HostSim
