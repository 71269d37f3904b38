// The ZIP writer (every entry stored) and the ODS writer, which hands it entries already in order.
#include "formats/OdsWriter.h"

#include "formats/Bytes.h"
#include "formats/Gravacao.h"
#include "formats/Xml.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <memory>

namespace OdsWriter {

namespace {

// One file of the archive. The caller supplies name and data; montar fills crc and offset while it
// writes the local headers, and its second pass copies them into the central directory.
struct ZipEntry {
    QString name;
    QByteArray data;
    quint32 crc = 0;
    quint32 offset = 0;
};

constexpr quint16 kVersao = 20;
// Bit 11 of the flags, which tells a reader that the entry name is UTF-8.
constexpr quint16 kFlagNomeUtf8 = 0x0800;
// The end record stores the entry count, and the headers the name length, in 16 bits.
constexpr qint64 kMaxEntradas = 65535;
constexpr qint64 kMaxNome = 65535;
// 0xFFFFFFFF is the marker of a ZIP64 field: sizes and offsets must stay below it.
constexpr qint64 kMaxTamanho = 0xFFFFFFFFLL;
// Sizes of the three records without their variable parts. The local header, for example, is 4
// bytes of signature, 2 of version and 24 of common fields, 30 in all; the size sums rely on these
// matching what the poe functions append.
constexpr int kCabecalhoLocal = 30;
constexpr int kCabecalhoCentral = 46;
constexpr int kRegistroFinal = 22;

// Eight tables: the CRC advances eight bytes per step ("slicing by eight"), with the same result as
// the byte-by-byte table.
using TabelasCrc = std::array<std::array<quint32, 256>, 8>;

// Table 0 is the usual reflected CRC-32 table, and entry n of table k is the CRC step of byte n
// followed by k zero bytes. For n = 128 the single set bit reaches the bottom after seven shifts,
// so the eighth gives t[0][128] = 0xEDB88320.
constexpr TabelasCrc gerarTabelasCrc()
{
    TabelasCrc t{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    // This needs table 0 complete, since the low byte of the previous value can index any of its
    // entries, and k must rise because each table is derived from the one before.
    for (quint32 n = 0; n < 256; ++n)
        for (int k = 1; k < 8; ++k)
            t[size_t(k)][n] = (t[size_t(k - 1)][n] >> 8) ^ t[0][t[size_t(k - 1)][n] & 0xff];
    return t;
}
constexpr TabelasCrc kCrc32Tables = gerarTabelasCrc();

using Bytes::poeLe16;
using Bytes::poeLe32;

// Time and date as the two packed 16-bit fields of a ZIP header.
struct CarimboDos {
    quint16 hora = 0;
    quint16 data = 0;
};

// The DOS date holds the years 1980 to 2107 with even seconds; outside them the nearest end.
CarimboDos carimbo(const QDateTime& quando)
{
    QDate d = quando.date();
    QTime t = quando.time();
    // An invalid date-time also falls back to the first representable moment, so a header always
    // gets a real date.
    if (!quando.isValid() || d.year() < 1980) {
        d = QDate(1980, 1, 1);
        t = QTime(0, 0, 0);
    } else if (d.year() > 2107) {
        d = QDate(2107, 12, 31);
        t = QTime(23, 59, 58);
    }
    CarimboDos c;
    // Hours start at bit 11, minutes at bit 5, and seconds are halved to fit five bits: 13:45:31
    // gives 26624 + 1440 + 15 = 28079, which reads back as 13:45:30.
    c.hora = quint16(t.hour() * 2048 + t.minute() * 32 + t.second() / 2);
    // Years count from 1980 above bit 9, months start at bit 5: 2024-03-15 gives 22528 + 96 + 15 =
    // 22639. The clamping above keeps the year within its seven bits.
    c.data = quint16((d.year() - 1980) * 512 + d.month() * 32 + d.day());
    return c;
}

// Decides whether the UTF-8 flag is needed: pure ASCII names have the same bytes either way. The
// cast to uchar matters because plain char may be signed, and bytes from 0x80 up would then
// compare as negative.
bool soAscii(const QByteArray& nome)
{
    for (char ch : nome)
        if (uchar(ch) >= 0x80)
            return false;
    return true;
}

// Refuses what the format cannot hold without ZIP64, before anything is built.
bool cabeNoFormato(const std::vector<ZipEntry>& entries, const std::vector<QByteArray>& nomes, QString* err)
{
    auto falha = [err](const QString& m) {
        if (err)
            *err = m;
        return false;
    };
    if (qint64(entries.size()) > kMaxEntradas)
        return falha(QStringLiteral("O arquivo .zip teria %1 entradas; o formato aceita no máximo 65.535.")
                         .arg(entries.size()));
    // The same sum as in montar. Each name counts twice, once per header: a single entry "a.txt"
    // with 10 bytes of data gives 22 + 30 + 46 + 10 + 10 = 118.
    qint64 total = kRegistroFinal;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (nomes[i].size() > kMaxNome)
            return falha(QStringLiteral("Nome de entrada longo demais para o formato .zip: %1")
                             .arg(entries[i].name.left(80)));
        if (entries[i].data.size() >= kMaxTamanho)
            return falha(QStringLiteral("A entrada %1 tem 4 GiB ou mais; o formato .zip sem ZIP64 não a comporta.")
                             .arg(entries[i].name));
        total += kCabecalhoLocal + kCabecalhoCentral + 2 * nomes[i].size() + entries[i].data.size();
    }
    // Keeping the whole archive below the limit also keeps every offset and the directory size
    // below it, so the quint32 casts in montar lose nothing.
    if (total >= kMaxTamanho)
        return falha(QStringLiteral("O arquivo .zip chegaria a 4 GiB ou mais; o formato sem ZIP64 não o comporta."));
    return true;
}

// The fields the local and the central headers share, from the flags to the extra-field length.
void poeCamposComuns(QByteArray& buf, quint32 crc, quint32 tamanho, const QByteArray& nome, const CarimboDos& c)
{
    poeLe16(buf, soAscii(nome) ? 0 : kFlagNomeUtf8);
    poeLe16(buf, 0); // method: stored
    poeLe16(buf, c.hora);
    poeLe16(buf, c.data);
    poeLe32(buf, crc);
    // Compressed size, then uncompressed size; they are equal because the data is stored as it is.
    poeLe32(buf, tamanho);
    poeLe32(buf, tamanho);
    poeLe16(buf, quint16(nome.size()));
    poeLe16(buf, 0); // extra field
}

// Offset of the CRC-32 in the local header; the two sizes follow it.
constexpr int kCrcNoCabecalhoLocal = 14;

// ZipEmFluxo calls this with zero CRC and sizes and overwrites them later, so the fields before
// the CRC must keep their total of 14 bytes, the value of kCrcNoCabecalhoLocal.
void poeCabecalhoLocal(QByteArray& buf, quint32 crc, quint32 tamanho, const QByteArray& nome, const CarimboDos& c)
{
    buf.append("PK\x03\x04", 4);
    poeLe16(buf, kVersao);
    poeCamposComuns(buf, crc, tamanho, nome, c);
    buf.append(nome);
}

// Repeats the local header's fields and adds the offset where that header begins, which is how a
// reader finds the entry. CRC, size, name and stamp must be the ones given to the local header.
void poeCabecalhoCentral(QByteArray& buf, quint32 crc, quint32 tamanho, quint32 offset, const QByteArray& nome,
                         const CarimboDos& c)
{
    buf.append("PK\x01\x02", 4);
    poeLe16(buf, kVersao);
    poeLe16(buf, kVersao);
    poeCamposComuns(buf, crc, tamanho, nome, c);
    poeLe16(buf, 0); // comment
    poeLe16(buf, 0); // disk number start
    poeLe16(buf, 0); // internal attributes
    poeLe32(buf, 0); // external attributes
    poeLe32(buf, offset);
    buf.append(nome);
}

// Closes the archive. The two zeros are disk numbers, and the count appears twice, for this disk
// and for the whole archive, because there is only one disk. The last field is the length of an
// empty comment.
void poeRegistroFinal(QByteArray& buf, qint64 entradas, quint32 tamanhoCentral, quint32 inicioCentral)
{
    buf.append("PK\x05\x06", 4);
    poeLe16(buf, 0);
    poeLe16(buf, 0);
    poeLe16(buf, quint16(entradas));
    poeLe16(buf, quint16(entradas));
    poeLe32(buf, tamanhoCentral);
    poeLe32(buf, inicioCentral);
    poeLe16(buf, 0);
}

// Builds the archive in memory: each local header followed by its data, then the central
// directory, then the end record. An empty result means failure, since even an archive without
// entries has the 22 bytes of the end record.
QByteArray montar(std::vector<ZipEntry>& entries, const QDateTime& quando, QString* err)
{
    std::vector<QByteArray> nomes;
    nomes.reserve(entries.size());
    for (const ZipEntry& e : entries)
        nomes.push_back(e.name.toUtf8());
    if (!cabeNoFormato(entries, nomes, err))
        return {};
    const CarimboDos c = carimbo(quando);

    // The exact final size, reserved at once so that the appends need not reallocate and copy a
    // large buffer.
    qint64 total = kRegistroFinal;
    for (size_t i = 0; i < entries.size(); ++i)
        total += kCabecalhoLocal + kCabecalhoCentral + 2 * nomes[i].size() + entries[i].data.size();
    QByteArray buf;
    buf.reserve(total);

    for (size_t i = 0; i < entries.size(); ++i) {
        ZipEntry& e = entries[i];
        e.crc = e.data.isEmpty() ? 0 : crc32(e.data.constData(), e.data.size());
        // Taken before the header is appended, because the central directory must point at the
        // header and not at the data.
        e.offset = quint32(buf.size());
        poeCabecalhoLocal(buf, e.crc, quint32(e.data.size()), nomes[i], c);
        buf.append(e.data);
    }
    // The directory starts right after the last entry's data; its size is the growth of the buffer
    // from here.
    const quint32 inicioCentral = quint32(buf.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& e = entries[i];
        poeCabecalhoCentral(buf, e.crc, quint32(e.data.size()), e.offset, nomes[i], c);
    }
    const quint32 tamanhoCentral = quint32(buf.size()) - inicioCentral;
    poeRegistroFinal(buf, qint64(entries.size()), tamanhoCentral, inicioCentral);
    return buf;
}

// Writes the whole buffer: through an atomic save for a regular file, so that a failure leaves an
// earlier file untouched; devices and pipes, which cannot be replaced, directly.
bool gravarInteiro(const QString& path, const QByteArray& buf, QString* err)
{
    const QFileInfo info(path);
    // A path that does not exist yet, or names a directory, takes the same route as a regular
    // file.
    if (!info.exists() || info.isFile() || info.isDir())
        return Gravacao::gravar(path, buf, err);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (err)
            *err = Gravacao::erroAoCriar(f);
        return false;
    }
    // A short write counts as failure, as does a flush that fails.
    const bool ok = f.write(buf) == buf.size() && f.flush();
    f.close();
    if (!ok && err)
        *err = Gravacao::erroAoGravar();
    return ok;
}

// Writes the entries in exactly the given order and fills their crc and offset.
bool writeEntries(const QString& path, std::vector<ZipEntry>& entries, QString* err)
{
    const QByteArray buf = montar(entries, QDateTime::currentDateTime(), err);
    if (buf.isEmpty())
        return false;
    return gravarInteiro(path, buf, err);
}

// Puts "mimetype" first, as OpenDocument requires: with no extra field, its content then starts at
// byte 30 + 8 = 38, where tools can recognise the type without reading the directory. The other
// entries keep their relative order.
std::vector<ZipEntry> emOrdem(const ZipEntries& entries)
{
    std::vector<ZipEntry> lista;
    lista.reserve(entries.size());
    for (const auto& [nome, dados] : entries)
        if (nome == QLatin1String("mimetype"))
            lista.push_back({nome, dados});
    for (const auto& [nome, dados] : entries)
        if (nome != QLatin1String("mimetype"))
            lista.push_back({nome, dados});
    return lista;
}

} // namespace

// Undoing the final inversion on entry lets a result be passed back in to continue over the next
// block, with 0 as the start. "123456789" takes one round of eight bytes and one single step and
// gives 0xCBF43926.
quint32 crc32(const char* data, qint64 size, quint32 crc)
{
    const auto& t = kCrc32Tables;
    crc = ~crc;
    const auto* p = reinterpret_cast<const uchar*>(data);
    qint64 i = 0;
    for (; i + 8 <= size; i += 8) {
        // The running CRC folds into the first four bytes, assembled by shifts so that the host's
        // byte order does not matter. A byte with k bytes after it in the group uses table k,
        // hence t[7] for the first and t[0] for the last.
        const quint32 a = crc ^ (quint32(p[i]) | (quint32(p[i + 1]) << 8) | (quint32(p[i + 2]) << 16) |
                                 (quint32(p[i + 3]) << 24));
        crc = t[7][a & 0xff] ^ t[6][(a >> 8) & 0xff] ^ t[5][(a >> 16) & 0xff] ^ t[4][a >> 24] ^ t[3][p[i + 4]] ^
              t[2][p[i + 5]] ^ t[1][p[i + 6]] ^ t[0][p[i + 7]];
    }
    // The up to seven bytes left over, one at a time.
    for (; i < size; ++i)
        crc = t[0][(crc ^ p[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// The caller gives the time stamp, so the same entries and time produce the same bytes. Returns an
// empty array on failure.
QByteArray buildZip(const ZipEntries& entries, const QDateTime& quando, QString* err)
{
    std::vector<ZipEntry> lista = emOrdem(entries);
    return montar(lista, quando, err);
}

// Like buildZip, but stamped with the current time and saved to path.
bool writeZip(const QString& path, const ZipEntries& entries, QString* err)
{
    std::vector<ZipEntry> lista = emOrdem(entries);
    return writeEntries(path, lista, err);
}

// ---------------------------------------------------------------------------------------------------
// The archive written entry by entry

struct ZipEmFluxo::Impl {
    // What the central directory needs to know of a finished entry. The data itself is not kept
    // here, so for a regular file memory grows with the number of entries and not with their size.
    struct Feita {
        QByteArray nome;
        quint32 crc = 0;
        quint32 tamanho = 0;
        quint32 offset = 0;
    };
    QString caminho;
    std::unique_ptr<Gravacao::Arquivo> arquivo; // regular files: headers completed by seeking
    QByteArray memoria;                 // devices and pipes, which cannot seek: the whole archive
    bool especial = false;
    bool aberto = false;
    // Between comecar and terminar; entries cannot nest, and escrever works only while this is
    // set.
    bool naEntrada = false;
    // Stays set after the first failure: comecar, escrever and terminar then refuse to go on, and
    // fechar discards the archive.
    bool falhou = false;
    QString erro;
    // Taken once in abrir, so that the local and central headers of all entries agree.
    CarimboDos carimbo;
    std::vector<Feita> feitas;
    Feita atual;
    qint64 posicao = 0;   // bytes of the archive so far
    qint64 tamanho = 0;   // of the current entry

    // Keeps the message of the first failure, as later ones tend to be mere consequences. Returns
    // false so that callers can return its result directly.
    bool falha(const QString& m)
    {
        if (!falhou)
            erro = m;
        falhou = true;
        return false;
    }
    // Appends to the archive and advances posicao, from which the offsets are taken. The
    // correction in terminar bypasses it because it replaces bytes already counted.
    bool gravar(const char* p, qint64 n)
    {
        if (especial) {
            memoria.append(p, n);
        } else if (arquivo->dispositivo().write(p, n) != n) {
            return falha(Gravacao::erroAoGravar());
        }
        posicao += n;
        return true;
    }
};

// Only remembers the path; the target is opened in abrir, which must succeed before any entry is
// begun.
ZipEmFluxo::ZipEmFluxo(const QString& path) : d(std::make_unique<Impl>())
{
    d->caminho = path;
}

// Defined here because std::unique_ptr needs the complete Impl to delete it.
ZipEmFluxo::~ZipEmFluxo() = default;

bool ZipEmFluxo::abrir(QString* err)
{
    const QFileInfo info(d->caminho);
    // The same split as in gravarInteiro: whatever exists and is neither file nor directory is
    // collected in memory and written by fechar.
    d->especial = info.exists() && !info.isFile() && !info.isDir();
    d->carimbo = carimbo(QDateTime::currentDateTime());
    if (!d->especial) {
        d->arquivo = std::make_unique<Gravacao::Arquivo>(d->caminho);
        if (!d->arquivo->abrir(err)) {
            d->falhou = true;
            return false;
        }
    }
    d->aberto = true;
    return true;
}

// Starts an entry. Calling it before abrir, or with another entry open, returns false without
// marking the archive as failed.
bool ZipEmFluxo::comecar(const QString& nome)
{
    if (!d->aberto || d->falhou || d->naEntrada)
        return false;
    if (qint64(d->feitas.size()) >= kMaxEntradas)
        return d->falha(QStringLiteral("O arquivo .zip teria %1 entradas; o formato aceita no máximo 65.535.")
                            .arg(d->feitas.size() + 1));
    const QByteArray n = nome.toUtf8();
    if (n.size() > kMaxNome)
        return d->falha(QStringLiteral("Nome de entrada longo demais para o formato .zip: %1").arg(nome.left(80)));
    d->atual = {n, 0, 0, quint32(d->posicao)};
    d->tamanho = 0;
    QByteArray cabecalho;
    // CRC and sizes are unknown until the data has passed through, so zeros hold their place until
    // terminar.
    poeCabecalhoLocal(cabecalho, 0, 0, n, d->carimbo);
    d->naEntrada = true;
    return d->gravar(cabecalho.constData(), cabecalho.size());
}

// Can be called repeatedly for one entry. Both limits are checked before anything is written, and
// the CRC continues from the previous block.
bool ZipEmFluxo::escrever(const char* dados, qint64 n)
{
    if (!d->naEntrada || d->falhou)
        return false;
    if (d->tamanho + n >= kMaxTamanho)
        return d->falha(QStringLiteral("A entrada %1 tem 4 GiB ou mais; o formato .zip sem ZIP64 não a comporta.")
                            .arg(QString::fromUtf8(d->atual.nome)));
    if (d->posicao + n >= kMaxTamanho)
        return d->falha(QStringLiteral("O arquivo .zip chegaria a 4 GiB ou mais; o formato sem ZIP64 não o comporta."));
    d->atual.crc = crc32(dados, n, d->atual.crc);
    d->tamanho += n;
    return d->gravar(dados, n);
}

bool ZipEmFluxo::escrever(const QByteArray& dados)
{
    return escrever(dados.constData(), dados.size());
}

// Completes the entry by writing its CRC and sizes into the local header already emitted, then
// records it for the central directory.
bool ZipEmFluxo::terminar()
{
    if (!d->naEntrada || d->falhou)
        return false;
    d->naEntrada = false;
    d->atual.tamanho = quint32(d->tamanho);
    QByteArray campos;
    poeLe32(campos, d->atual.crc);
    poeLe32(campos, d->atual.tamanho);
    poeLe32(campos, d->atual.tamanho);
    // For the first entry, at offset 0, the twelve bytes replaced are 14 to 25. The file route
    // must then seek back to posicao, or the next entry would overwrite this one's data.
    const qint64 onde = qint64(d->atual.offset) + kCrcNoCabecalhoLocal;
    if (d->especial) {
        std::copy(campos.cbegin(), campos.cend(), d->memoria.begin() + onde);
    } else if (QIODevice& f = d->arquivo->dispositivo();
               !f.seek(onde) || f.write(campos) != campos.size() || !f.seek(d->posicao)) {
        return d->falha(Gravacao::erroAoGravar());
    }
    d->feitas.push_back(d->atual);
    return true;
}

// A whole entry in one call. The chain stops at the first step that fails.
bool ZipEmFluxo::entrada(const QString& nome, const QByteArray& dados)
{
    return comecar(nome) && escrever(dados) && terminar();
}

// Writes the central directory and the end record, then commits the archive. Any failure before
// that point cancels the pending file.
bool ZipEmFluxo::fechar(QString* err)
{
    auto falhar = [&](const QString& m) {
        d->falha(m);
        if (err)
            *err = d->erro;
        if (d->arquivo)
            d->arquivo->cancelar();
        d->aberto = false;
        return false;
    };
    if (!d->aberto)
        return falhar(d->erro.isEmpty() ? Gravacao::erroAoGravar() : d->erro);
    // An entry still open counts as a failure, because its header still holds zeros and it is not
    // in feitas.
    if (d->falhou || d->naEntrada)
        return falhar(d->erro.isEmpty() ? Gravacao::erroAoGravar() : d->erro);
    QByteArray fim;
    // Must be read before the directory is written, since gravar advances posicao.
    const quint32 inicioCentral = quint32(d->posicao);
    for (const Impl::Feita& f : d->feitas)
        poeCabecalhoCentral(fim, f.crc, f.tamanho, f.offset, f.nome, d->carimbo);
    const quint32 tamanhoCentral = quint32(fim.size());
    poeRegistroFinal(fim, qint64(d->feitas.size()), tamanhoCentral, inicioCentral);
    // Checks the complete size, including the headers and names that comecar added without a check
    // of its own.
    if (d->posicao + fim.size() >= kMaxTamanho)
        return falhar(QStringLiteral("O arquivo .zip chegaria a 4 GiB ou mais; o formato sem ZIP64 não o comporta."));
    if (!d->gravar(fim.constData(), fim.size()))
        return falhar(d->erro);
    d->aberto = false;
    // The archive collected in memory goes out in one piece; a regular file only needs its pending
    // save concluded.
    if (d->especial)
        return gravarInteiro(d->caminho, d->memoria, err);
    return d->arquivo->concluir(err);
}

// ---------------------------------------------------------------------------------------------------
// OpenDocument spreadsheet

namespace {

const char kDeclaracao[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char kNsOffice[] = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
const char kNsTable[] = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
const char kNsText[] = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
const char kNsManifest[] = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
// Used both as the content of the mimetype entry and as the type of the root in the manifest,
// which have to agree.
const char kMimeOds[] = "application/vnd.oasis.opendocument.spreadsheet";

// The five references; characters XML 1.0 forbids are dropped, since no reader accepts them.
QString xmlEscape(const QString& text)
{
    return Xml::escapar(text, true);
}

// Table names with tab, CR and LF as blanks (as a reader sees the attribute), duplicates without
// regard to case numbered " (2)", " (3)".
QStringList nomesDasTabelas(const std::vector<Sheet>& sheets)
{
    QStringList nomes;
    for (const Sheet& sheet : sheets) {
        QString nome = sheet.name;
        for (const QChar branco : {u'\t', u'\r', u'\n'})
            nome.replace(branco, QLatin1Char(' '));
        const QString base = nome;
        // Each attempt starts again from base, so suffixes do not pile up: "A", "a", "A" become
        // "A", "a (2)", "A (3)".
        for (int n = 2; nomes.contains(nome, Qt::CaseInsensitive); ++n)
            nome = base + QStringLiteral(" (%1)").arg(n);
        nomes << nome;
    }
    return nomes;
}

// Builds content.xml, one table per sheet. Every filled cell is written as a string, so text that
// looks like a number stays text.
QString conteudo(const std::vector<Sheet>& sheets)
{
    QString x = QLatin1String(kDeclaracao);
    x += QStringLiteral("<office:document-content xmlns:office=\"%1\" xmlns:table=\"%2\" xmlns:text=\"%3\" "
                        "office:version=\"1.2\">\n")
             .arg(QLatin1String(kNsOffice), QLatin1String(kNsTable), QLatin1String(kNsText));
    x += QLatin1String("<office:body><office:spreadsheet>\n");
    // Resolved for all sheets at once, because a name's suffix depends on the ones before it; the
    // index matches that of sheets.
    const QStringList nomes = nomesDasTabelas(sheets);
    for (size_t k = 0; k < sheets.size(); ++k) {
        const Sheet& sheet = sheets[k];
        x += QStringLiteral("<table:table table:name=\"%1\">\n").arg(xmlEscape(nomes.at(qsizetype(k))));
        for (const QStringList& row : sheet.rows) {
            x += QLatin1String("<table:table-row>");
            for (const QString& cell : row) {
                // An empty cell still gets its element, otherwise the cells after it would shift
                // one column to the left.
                if (cell.isEmpty())
                    x += QLatin1String("<table:table-cell/>");
                else
                    x += QLatin1String("<table:table-cell office:value-type=\"string\"><text:p>") +
                         xmlEscape(cell) + QLatin1String("</text:p></table:table-cell>");
            }
            x += QLatin1String("</table:table-row>\n");
        }
        x += QLatin1String("</table:table>\n");
    }
    x += QLatin1String("</office:spreadsheet></office:body></office:document-content>\n");
    return x;
}

// A minimal part: an office root named by elemento holding one empty child named by filho. The %1
// marker serves both the opening and the closing tag.
QString parteVazia(const char* elemento, const char* filho)
{
    return QLatin1String(kDeclaracao) +
           QStringLiteral("<office:%1 xmlns:office=\"%2\" office:version=\"1.2\"><office:%3/></office:%1>\n")
               .arg(QLatin1String(elemento), QLatin1String(kNsOffice), QLatin1String(filho));
}

// Lists the root and the three XML parts. The names must match those in spreadsheetEntries, so a
// part added there needs a line here too.
QString manifesto()
{
    QString x = QLatin1String(kDeclaracao);
    x += QStringLiteral("<manifest:manifest xmlns:manifest=\"%1\" manifest:version=\"1.2\">\n")
             .arg(QLatin1String(kNsManifest));
    x += QStringLiteral("<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
                        "manifest:media-type=\"%1\"/>\n")
             .arg(QLatin1String(kMimeOds));
    for (const char* parte : {"content.xml", "meta.xml", "styles.xml"})
        x += QStringLiteral("<manifest:file-entry manifest:full-path=\"%1\" manifest:media-type=\"text/xml\"/>\n")
                 .arg(QLatin1String(parte));
    x += QLatin1String("</manifest:manifest>\n");
    return x;
}

} // namespace

// The order matters: writeSpreadsheet does not pass through emOrdem, so mimetype has to be first
// already.
ZipEntries spreadsheetEntries(const std::vector<Sheet>& sheets)
{
    return {
        {QStringLiteral("mimetype"), QByteArray(kMimeOds)},
        {QStringLiteral("META-INF/manifest.xml"), manifesto().toUtf8()},
        {QStringLiteral("content.xml"), conteudo(sheets).toUtf8()},
        {QStringLiteral("meta.xml"), parteVazia("document-meta", "meta").toUtf8()},
        {QStringLiteral("styles.xml"), parteVazia("document-styles", "styles").toUtf8()},
    };
}

// Copies the entries as they come into the form writeEntries takes, which adds the time stamp and
// saves the archive.
bool writeSpreadsheet(const QString& path, const std::vector<Sheet>& sheets, QString* err)
{
    std::vector<ZipEntry> lista;
    for (const auto& [nome, dados] : spreadsheetEntries(sheets))
        lista.push_back({nome, dados});
    return writeEntries(path, lista, err);
}

} // namespace OdsWriter
