#pragma once
// ZIP archives assembled in memory: the writer (every entry stored) and the reader (stored and DEFLATE).
// An archive entry list is the ordered list of (name inside the archive, bytes) both sides exchange.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace OdsWriter {

using ZipEntries = std::vector<std::pair<QString, QByteArray>>;

// Writes the archive at path in one piece (entries named "mimetype" first, the rest in list order).
// False with a message in *err when the file cannot be created or written, or when the archive would
// exceed what the format holds without ZIP64 (65,535 entries, 4 GiB). An earlier file is left untouched
// on failure.
bool writeZip(const QString& path, const ZipEntries& entries, QString* err = nullptr);

// A ZIP archive written entry by entry straight into its file, every entry stored: the same bytes as
// writeZip for the same entries in the same order, without holding them in memory. Each call returns
// false once anything failed; fechar reports the first failure in *err, and an archive that is not
// closed leaves an earlier file untouched.
class ZipEmFluxo {
public:
    explicit ZipEmFluxo(const QString& path);
    ~ZipEmFluxo();
    ZipEmFluxo(const ZipEmFluxo&) = delete;
    ZipEmFluxo& operator=(const ZipEmFluxo&) = delete;

    // Creates the file; false with writeZip's message when it cannot.
    bool abrir(QString* err = nullptr);
    // Starts an entry; its bytes follow through escrever, and terminar ends it.
    bool comecar(const QString& nome);
    bool escrever(const char* dados, qint64 n);
    bool escrever(const QByteArray& dados);
    bool terminar();
    // A whole entry at once.
    bool entrada(const QString& nome, const QByteArray& dados);
    // Writes the central directory and commits the file.
    bool fechar(QString* err = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The bytes writeZip writes, with every header stamped with `quando` (local time; before 1980 it
// becomes 1980-01-01 00:00:00, after 2107 the last DOS moment). Empty with a message on a format limit.
QByteArray buildZip(const ZipEntries& entries, const QDateTime& quando, QString* err = nullptr);

// CRC-32 of the ZIP format (the polynomial 0xEDB88320, initial and final complement).
quint32 crc32(const char* data, qint64 size, quint32 crc = 0);

// Every entry of the archive, in central directory order, with its decoded bytes; empty with a message
// in *err on any failure (an archive without entries also gives an empty list, without message).
ZipEntries readZip(const QByteArray& zip, QString* err = nullptr);

// The names of the central directory, in order; the names found so far when the directory is damaged.
QStringList zipEntryNames(const QByteArray& zip);

// Writes the selected entries as files directly into dir (which must exist), each under its file name
// only; filter may be empty (every entry); *written receives the paths written, in order. All entries
// together decode to at most the reader's budget (1 GiB); a file that cannot be written is reported as
// "não foi possível gravar <caminho>".
bool extractZipToDir(const QByteArray& zip, const QString& dir,
                     const std::function<bool(const QString&)>& filter, QStringList* written = nullptr,
                     QString* err = nullptr);
// The same with a total budget of limiteTotal bytes.
bool extractZipToDir(const QByteArray& zip, const QString& dir,
                     const std::function<bool(const QString&)>& filter, QStringList* written, QString* err,
                     qint64 limiteTotal);

} // namespace OdsWriter
