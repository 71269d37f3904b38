#pragma once
// OpenDocument spreadsheet (.ods) of text cells, one table per sheet; and the ZIP archives under it.

#include "formats/Zip.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace OdsWriter {

struct Sheet {
    QString name;
    std::vector<QStringList> rows;
};

// Writes the package at path; false with the ZIP writer's message in *err.
bool writeSpreadsheet(const QString& path, const std::vector<Sheet>& sheets, QString* err = nullptr);

// The five entries of the package, in package order ("mimetype" first).
ZipEntries spreadsheetEntries(const std::vector<Sheet>& sheets);

} // namespace OdsWriter
