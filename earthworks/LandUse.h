#pragma once
// The land-use area table of a rural property: features matched to layers by name, the area of each
// inside the perimeter, the area left without a feature, check lines, the table, its workbook and its
// picture. Pure functions; the uncovered-area scan lives with the plot areas.

#include "plots/UsageTable.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace UsageTable {

// A land-use feature; the first of a list is the property's perimeter.
struct Feature {
    QString name;
    QColor color;
    bool builtIn = false;
    bool enabled = true;
};

// One polyline of the drawing.
struct Polyline {
    std::vector<QPointF> points;
    QString layer;
};

// What the computation reads of the drawing.
struct Input {
    std::vector<Polyline> polylines;
    QStringList layers;       // every layer of the drawing
    QStringList layersOn;     // the layers switched on
};

// One feature's result.
struct Row {
    QString name;
    QColor color;
    QStringList layers;       // the layers whose normalised name equals the feature's
    bool found = false;
    bool layerOff = false;    // matched layers all switched off: nothing counted
    int polygons = 0;
    double area = 0.0;        // m², overlaps not merged
    int openPolylines = 0;
    int outsidePolygons = 0;
    int crossingPolygons = 0;  // perimeter polygons that cross themselves: not counted
};

// The computation: one row per computed feature, the perimeter first.
struct Result {
    std::vector<Row> rows;
    double perimeterArea = 0.0;
    double remainingArea = -1.0;   // -1: no perimeter polygon
};

// How the table is shown.
struct Options {
    QString title;
    QString subtitle;
    int areaUnits = 0;        // 0: m² and ha; 1: ha only; 2: m² only
    bool showCount = false;
    bool showPercent = false;
    bool showEmpty = false;
};

// The table drawn by the workbook and the picture. Each row's source is a shared copy of its result
// row (null for the remaining-area row), so a table stays valid however long it is kept.
struct Table {
    QStringList header;
    std::vector<QStringList> rows;
    std::vector<QColor> colors;                      // invalid for the remaining-area row
    std::vector<std::shared_ptr<const Row>> sources;
    int perimeterRow = -1;                           // the row of the result's first row; -1: none
};

// ---- features ----

// The eleven built-in features, the perimeter first.
const std::vector<Feature>& features();
// "Área Restante (sem feição)".
const QString& remainingName();
// Comparison key of a name: accents dropped, "-" and "_" as blanks, lower case, blanks collapsed.
QString normalize(const QString& name);
// One "name\t#rrggbb\tenabled\tbuiltIn" line per feature.
QStringList toSettings(const std::vector<Feature>& list);
// The list read back, completed with the built-in features, the perimeter first and enabled.
std::vector<Feature> fromSettings(const QStringList& lines);

// ---- computation ----

// Areas of the features (the list must not be empty; its first feature is the perimeter).
Result compute(const Input& input, const std::vector<Feature>& list);
// The check lines for the user.
QStringList summary(const Result& result);
// The table to draw.
Table build(const Result& result, const Options& options);

// ---- output ----

// The workbook with the sheet "Uso e Ocupação"; false with the archive writer's message.
bool writeXlsx(const QString& path, const Result& result, const Options& options, QString* error = nullptr);
// The table as a 300 dpi picture.
QImage renderPng(const Result& result, const Options& options);

} // namespace UsageTable
