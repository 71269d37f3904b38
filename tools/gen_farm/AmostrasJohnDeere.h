#pragma once
// Sample display exports for the John Deere import: a Gen4 export (MasterData.xml and SpatialFiles
// GeoJSON) and a GS3 2630 export (.SpatialCatalog and .fdShape), written deterministically from the
// display layouts: two clients, three farms, holes, AB lines and adaptive curves, accents in names.

#include <QString>
#include <QStringList>

namespace AmostrasJohnDeere {

// Folders under the samples folder.
extern const char* const kPastaGen4; // "jd_gen4/Gen4"
extern const char* const kPastaGs3;  // "jd_gs3/GS3_2630/RCD/EIC"

// The files written, relative to the samples folder, in order.
QStringList arquivos();

// Writes both exports under `pasta` (folders created as needed).
bool gerar(const QString& pasta, QString* erro = nullptr);

} // namespace AmostrasJohnDeere
