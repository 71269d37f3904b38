// The ZIP reader: follows the central directory and decodes stored and DEFLATE entries.
#include "formats/Zip.h"

#include "formats/Gravacao.h"
#include "formats/Inflate.h"

#include <QFileInfo>

#include <algorithm>

namespace OdsWriter {

namespace {

// Fixed sizes of the end record, the central header and the local header. Names, extra fields and
// comments come after the fixed part, and their lengths are 16-bit fields inside it.
constexpr qint64 kRegistroFinal = 22;
constexpr qint64 kCabecalhoCentral = 46;
constexpr qint64 kCabecalhoLocal = 30;
// The largest value the end record's 16-bit comment length can hold, which bounds how far back
// acharFinal searches.
constexpr qint64 kMaiorComentario = 65535;
// Limit for one entry in readZip, which keeps every entry in memory; extraction streams DEFLATE
// data to the file and is bound only by the total budget.
constexpr int kMaiorEntradaNaMemoria = 256 * 1024 * 1024;
constexpr qint64 kMaiorArquivoNaMemoria = qint64(1024) * 1024 * 1024;
constexpr quint16 kFlagCriptografada = 0x0001;

// Little-endian read without a bounds check: the caller makes sure that p and p + 1 lie inside z.
// The bytes 34 12 (hex) give 0x1234.
quint16 le16(const QByteArray& z, qint64 p)
{
    const auto* d = reinterpret_cast<const uchar*>(z.constData()) + p;
    return quint16(d[0] | (d[1] << 8));
}

quint32 le32(const QByteArray& z, qint64 p)
{
    const auto* d = reinterpret_cast<const uchar*>(z.constData()) + p;
    // Each byte is widened to quint32 before the shift; as an int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return quint32(d[0]) | (quint32(d[1]) << 8) | (quint32(d[2]) << 16) | (quint32(d[3]) << 24);
}

// Compares four bytes at p; callers first check that the whole fixed record fits in the archive.
bool assinatura(const QByteArray& z, qint64 p, const char* sig)
{
    return std::equal(sig, sig + 4, z.constData() + p);
}

// What the walk over the archive needs from the end record: the number of entries and the offset
// of the first central header.
struct Diretorio {
    quint32 total = 0;
    quint32 inicio = 0;
};

// The first end record from the end, at most a longest comment away.
bool acharFinal(const QByteArray& z, Diretorio& d)
{
    const qint64 n = z.size();
    if (n < kRegistroFinal)
        return false;
    // An archive of 100,000 bytes is searched down to offset 34,443 (100,000 - 22 - 65,535); a
    // small one down to 0, never below it.
    const qint64 limite = std::max<qint64>(0, n - kRegistroFinal - kMaiorComentario);
    for (qint64 p = n - kRegistroFinal; p >= limite; --p) {
        if (assinatura(z, p, "PK\x05\x06")) {
            d.total = le16(z, p + 10);
            d.inicio = le32(z, p + 16);
            return true;
        }
    }
    return false;
}

// One central directory header. Sizes, method, flags and CRC are taken from here; the local header
// serves only to find where the data begins.
struct Entrada {
    QString nome;
    quint16 flags = 0;
    quint16 metodo = 0;
    quint32 crc = 0;
    quint32 comprimido = 0;
    quint32 descomprimido = 0;
    quint32 local = 0;
};

// Reads the header at *p and moves *p to the next; false when it is not a whole header.
bool lerCentral(const QByteArray& z, qint64& p, Entrada& e)
{
    if (p < 0 || p + kCabecalhoCentral > z.size() || !assinatura(z, p, "PK\x01\x02"))
        return false;
    e.flags = le16(z, p + 8);
    e.metodo = le16(z, p + 10);
    e.crc = le32(z, p + 16);
    e.comprimido = le32(z, p + 20);
    e.descomprimido = le32(z, p + 24);
    const qint64 nome = le16(z, p + 28);
    const qint64 extra = le16(z, p + 30);
    const qint64 comentario = le16(z, p + 32);
    e.local = le32(z, p + 42);
    const qint64 inicioNome = p + kCabecalhoCentral;
    // The declared name length may run past the archive, so the read is cut at its end.
    const qint64 fimNome = std::min<qint64>(inicioNome + nome, z.size());
    e.nome = QString::fromUtf8(z.constData() + inicioNome, fimNome - inicioNome);
    // The step uses the declared lengths: a header at 1000 with an 8-byte name and no extra field
    // or comment puts the next one at 1054.
    p = inicioNome + nome + extra + comentario;
    return true;
}

// A view of the entry's data inside the archive, or a message.
bool localizar(const QByteArray& z, const Entrada& e, QByteArray& dados, QString& msg)
{
    // Held in 64 bits so that adding lengths to an offset near 4 GiB cannot wrap around and pass
    // the bounds checks.
    const qint64 o = e.local;
    if (o + kCabecalhoLocal > z.size() || !assinatura(z, o, "PK\x03\x04")) {
        msg = QStringLiteral("entrada do zip corrompida: ") + e.nome;
        return false;
    }
    // The local header has its own name and extra lengths, which may differ from the central ones,
    // so they are read again here. A header at 0 with an 8-byte name and 28 extra bytes has its
    // data at 66.
    const qint64 inicio = o + kCabecalhoLocal + le16(z, o + 26) + le16(z, o + 28);
    if (inicio + qint64(e.comprimido) > z.size()) {
        msg = QStringLiteral("entrada do zip truncada: ") + e.nome;
        return false;
    }
    // No bytes are copied: dados is valid only while z lives and stays unchanged.
    dados = QByteArray::fromRawData(z.constData() + inicio, qsizetype(e.comprimido));
    return true;
}

QString mensagemCrc(const Entrada& e)
{
    return QStringLiteral("CRC-32 não confere na entrada do zip: ") + e.nome;
}

QString mensagemCriptografada(const Entrada& e)
{
    return QStringLiteral("entrada do zip criptografada (não suportada): ") + e.nome;
}

// The part of the name after its last separator ('/' or '\'), or empty when it could name something
// other than a plain file inside the folder.
QString nomeDoArquivo(const QString& nome)
{
    // lastIndexOf gives -1 for a missing separator, so a bare name is kept whole from position 0.
    // A name ending in a separator gives an empty part.
    const qsizetype corte = std::max(nome.lastIndexOf(QLatin1Char('/')), nome.lastIndexOf(QLatin1Char('\\')));
    const QString parte = nome.mid(corte + 1);
    if (parte == QLatin1String(".") || parte == QLatin1String("..") || parte.contains(QChar(0)))
        return {};
    return parte;
}

} // namespace

ZipEntries readZip(const QByteArray& zip, QString* err)
{
    // Every failure leaves through here with an empty list, so the entries decoded before it are
    // dropped too.
    auto falha = [err](const QString& m) {
        if (err)
            *err = m;
        return ZipEntries{};
    };
    Diretorio d;
    if (!acharFinal(zip, d))
        return falha(QStringLiteral("arquivo .ods/.zip inválido (sem diretório central)"));
    ZipEntries saida;
    qint64 p = d.inicio;
    qint64 decodificados = 0;
    for (quint32 i = 0; i < d.total; ++i) {
        Entrada e;
        if (!lerCentral(zip, p, e))
            return falha(QStringLiteral("diretório central corrompido"));
        QByteArray dados;
        QString msg;
        if (!localizar(zip, e, dados, msg))
            return falha(msg);
        if (e.flags & kFlagCriptografada)
            return falha(mensagemCriptografada(e));
        // Every entry counts against one budget, so that many headers pointing at the same data
        // cannot multiply it.
        const qint64 resta = kMaiorArquivoNaMemoria - decodificados;
        QByteArray bytes;
        if (e.metodo == 0) {
            // Stored data is as long as its compressed size, so the budget can be checked before
            // anything is copied.
            if (dados.size() > resta)
                return falha(QStringLiteral("falha ao descomprimir: ") + e.nome);
            // A deep copy, since dados is only a view: the result must outlive the archive's
            // buffer.
            bytes = QByteArray(dados.constData(), dados.size());
        } else if (e.metodo == 8) {
            // An empty result from rawDeflate counts as failure below, so an entry declared empty
            // is not decoded at all; its empty bytes still go through the CRC check.
            if (e.descomprimido != 0) {
                // The tighter of the two limits: with 900 MiB already decoded, 124 MiB are left
                // and replace the 256 MiB per entry. The cap also keeps the value within int.
                const int limite = int(std::min<qint64>(kMaiorEntradaNaMemoria, resta));
                // The declared size comes from the archive, so it is capped before it is passed on
                // as the expected size.
                const int esperado = int(std::min<qint64>(e.descomprimido, limite));
                bytes = Inflate::rawDeflate(dados, esperado, limite);
                if (bytes.isEmpty())
                    return falha(QStringLiteral("falha ao descomprimir: ") + e.nome);
            }
        } else {
            return falha(QStringLiteral("método de compressão não suportado em ") + e.nome);
        }
        if (crc32(bytes.constData(), bytes.size()) != e.crc)
            return falha(mensagemCrc(e));
        decodificados += bytes.size();
        saida.emplace_back(e.nome, bytes);
    }
    return saida;
}

// Reads the directory alone: entry data is neither located nor decoded, so damaged contents do not
// affect the names.
QStringList zipEntryNames(const QByteArray& zip)
{
    QStringList nomes;
    Diretorio d;
    if (!acharFinal(zip, d))
        return nomes;
    qint64 p = d.inicio;
    for (quint32 i = 0; i < d.total; ++i) {
        Entrada e;
        if (!lerCentral(zip, p, e))
            break;
        nomes << e.nome;
    }
    return nomes;
}

bool extractZipToDir(const QByteArray& zip, const QString& dir, const std::function<bool(const QString&)>& filter,
                     QStringList* written, QString* err)
{
    return extractZipToDir(zip, dir, filter, written, err, kMaiorArquivoNaMemoria);
}

// Entries are handled one after the other, and each file is committed before the next begins. A
// failure therefore leaves the files already finished in dir, and *written lists them.
bool extractZipToDir(const QByteArray& zip, const QString& dir, const std::function<bool(const QString&)>& filter,
                     QStringList* written, QString* err, qint64 limiteTotal)
{
    auto falha = [err](const QString& m) {
        if (err)
            *err = m;
        return false;
    };
    Diretorio d;
    if (!acharFinal(zip, d))
        return falha(QStringLiteral("arquivo .zip inválido (sem diretório central)"));
    // An empty or missing folder must not turn "dir/name" into a path elsewhere, such as "/name".
    const bool pastaExiste = QFileInfo(dir).isDir();
    qint64 extraidos = 0;
    qint64 p = d.inicio;
    for (quint32 i = 0; i < d.total; ++i) {
        Entrada e;
        if (!lerCentral(zip, p, e))
            return falha(QStringLiteral("diretório central corrompido"));
        const QString arquivo = nomeDoArquivo(e.nome);
        // The filter sees the full name inside the archive, not the file name alone. Skipped
        // entries are passed over before their data is located, so an encrypted or damaged one
        // does not stop the extraction.
        if (arquivo.isEmpty() || e.nome.endsWith(QLatin1Char('/')) || (filter && !filter(e.nome)))
            continue;
        QByteArray dados;
        QString msg;
        if (!localizar(zip, e, dados, msg))
            return falha(msg);
        if (e.flags & kFlagCriptografada)
            return falha(mensagemCriptografada(e));
        const QString caminho = dir + QLatin1Char('/') + arquivo;
        const QString naoGravou = QStringLiteral("não foi possível gravar ") + caminho;
        // A file that fails half-way is dropped; an earlier file of that name stays as it was.
        Gravacao::Arquivo arq(caminho);
        // The folder is tested per selected entry, so an archive from which nothing is selected
        // succeeds even when dir does not exist.
        if (!pastaExiste || !arq.abrir())
            return falha(naoGravou);
        QIODevice& f = arq.dispositivo();
        // All entries share the reader's budget, so that many headers pointing at one stream cannot
        // multiply it on disk either.
        const qint64 resta = limiteTotal - extraidos;
        quint32 crc = 0;
        qint64 saida = 0;
        bool ok = false;
        bool gravou = true;
        if (e.metodo == 8) {
            ok = Inflate::rawDeflateToSink(
                dados,
                [&](const char* bytes, qint64 n) {
                    // Passing the previous value continues the CRC across pieces, giving the same
                    // result as one call over the whole data.
                    crc = crc32(bytes, n, crc);
                    saida += n;
                    gravou = f.write(bytes, n) == n;
                    return gravou;
                },
                resta);
        } else if (e.metodo == 0) {
            if (dados.size() > resta) {
                arq.cancelar();
                return falha(QStringLiteral("falha ao descomprimir: ") + e.nome);
            }
            crc = crc32(dados.constData(), dados.size());
            saida = dados.size();
            ok = gravou = f.write(dados) == dados.size();
        } else {
            arq.cancelar();
            return falha(QStringLiteral("método de compressão não suportado em ") + e.nome);
        }
        // Tested before the other outcomes because a failed write also clears ok for stored
        // entries, and would otherwise be reported as a decompression failure.
        if (!gravou) {
            arq.cancelar();
            return falha(naoGravou);
        }
        // Compared only after a complete decode: a partial stream has a partial CRC, and the
        // message would name the wrong cause.
        if (ok && crc != e.crc) {
            arq.cancelar();
            return falha(mensagemCrc(e));
        }
        if (!ok) {
            arq.cancelar();
            return falha(QStringLiteral("falha ao descomprimir: ") + e.nome);
        }
        // The commit can fail as well, so the budget and *written are updated only after it.
        if (!arq.concluir())
            return falha(naoGravou);
        extraidos += saida;
        if (written)
            written->append(caminho);
    }
    return true;
}

} // namespace OdsWriter
