#include "formats/Zip.h"

namespace OdsWriter {

bool writeZip(const QString&, const ZipEntries&, QString*) { return false; }
QByteArray buildZip(const ZipEntries&, const QDateTime&, QString*) { return {}; }
quint32 crc32(const char*, qint64, quint32 crc) { return crc; }
ZipEntries readZip(const QByteArray&, QString*) { return {}; }
QStringList zipEntryNames(const QByteArray&) { return {}; }
bool extractZipToDir(const QByteArray&, const QString&, const std::function<bool(const QString&)>&,
                     QStringList*, QString*)
{
    return false;
}

} // namespace OdsWriter
