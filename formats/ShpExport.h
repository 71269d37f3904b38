#pragma once
// ESRI shapefile sets (.shp, .shx, .dbf, .prj) packed in a ZIP, with their projection texts and the
// UTM-south to geographic conversion on SIRGAS 2000.

#include "formats/Zip.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <vector>

namespace ShpExport {

struct Result {
    int polygons = 0;    // rings kept and written
    int openRings = 0;   // rings dropped: ends more than 0.01 apart
    int discarded = 0;   // rings dropped: empty or too few points
    QStringList warnings;
};

// A numeric (N) field of a dBASE table: its name (up to 10 characters), the width and decimals the format
// gives it, and its value in each record.
struct CampoDbf {
    QByteArray nome;
    int largura = 10;
    int decimais = 0;
    std::vector<double> valores;
};

// Longitude and latitude in degrees (SIRGAS 2000) of a point in UTM south of the zone.
QPointF utmSouthToLonLat(const QPointF& p, int zone);

// One-line ESRI well-known text: geographic SIRGAS 2000, or SIRGAS 2000 / UTM zone <zone> south.
QString prjText(bool geographic, int zone);

// A polygon set in a ZIP archive; false with "Nenhum polígono fechado para exportar." or the ZIP
// writer's message.
bool writeZip(const QString& zipPath, const std::vector<std::vector<QPointF>>& rings, const QString& base,
              bool geographic, int zone, Result* result = nullptr, QString* err = nullptr);

// A polyline set in a ZIP archive; *count receives the number of lines written.
bool writeLinesZip(const QString& zipPath, const std::vector<std::vector<QPointF>>& lines,
                   const QString& base, bool geographic, int zone, int* count = nullptr,
                   QString* err = nullptr);

// The four entries of a polygon set after cleaning, conversion and orientation.
OdsWriter::ZipEntries build(const std::vector<std::vector<QPointF>>& rings, const QString& base,
                            bool geographic, int zone, Result* result = nullptr);

// The cleaning and the warnings of a polygon export, without a file.
Result check(const std::vector<std::vector<QPointF>>& rings);

// The number of lines that survive cleaning.
int countLines(const std::vector<std::vector<QPointF>>& lines);

// The lines without repeated points, those with at least two points left, in order.
std::vector<std::vector<QPointF>> linhasLimpas(const std::vector<std::vector<QPointF>>& lines);

// The four entries (.shp, .shx, .dbf, .prj) of the parts as given, one record per part.
OdsWriter::ZipEntries writeShapes(const std::vector<std::vector<QPointF>>& parts, int shapeType,
                                  const QString& base, bool geographic, int zone);

// The dBASE III table of the fields, one record per value. A field is widened to its longest value, up to
// 19 characters, and where one would be longer its decimals are lowered (values rounded) until it fits;
// empty with "O valor do registro %1 não cabe no campo %2 do DBF." when it does not fit without decimals,
// or with "O valor do registro %1 do campo %2 não é um número.".
QByteArray tabelaDbf(const std::vector<CampoDbf>& campos, QString* erro = nullptr);

} // namespace ShpExport
