#pragma once
// Drone images of the sample farm, written at demo and test time: a 5-band multispectral orthomosaic
// (blue, green, red, red edge, near infrared; UInt16 reflectance × 10 000, 0 = no data outside the
// plots) and an ordinary RGB photo (Byte), both 2 m pixels over the farm, DEFLATE strips with the
// horizontal predictor, SIRGAS 2000 / UTM 22S by EPSG code. The crop's vigour varies smoothly across
// each plot, with a weak patch, so that index maps and zones show a pattern.

#include <QByteArray>
#include <QPointF>
#include <QString>

namespace ImagemDrone {

extern const char* const kMultiespectral; // file names in the folder
extern const char* const kRgb;
constexpr double kPixel = 2.0;
constexpr int kEpsg = 31982;

// The crop's vigour (0 … 1) at a UTM point.
double vigor(const QPointF& p);

// The files' bytes; the same on every call.
QByteArray multiespectral();
QByteArray rgb();

// Writes both files into the folder.
bool gerar(const QString& pasta, QString* erro = nullptr);

} // namespace ImagemDrone
