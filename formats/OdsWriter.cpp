#include "formats/OdsWriter.h"

namespace OdsWriter {

bool writeSpreadsheet(const QString&, const std::vector<Sheet>&, QString*) { return false; }
ZipEntries spreadsheetEntries(const std::vector<Sheet>&) { return {}; }

} // namespace OdsWriter
