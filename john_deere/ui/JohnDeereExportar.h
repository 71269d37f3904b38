#pragma once
// The display export window: the plots kept from the display in the drawing's record plus plots and
// lines picked in the drawing, written to the Gen4 folder of a pen drive under the display's identifiers.

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

class KorvHost;

// The command: needs an open drawing.
void vindraJohnDeereExportar(KorvHost* host);

namespace JohnDeereExportar {

// The Gen4 folder the export writes into: the chosen folder itself when it is named "Gen4" or already
// holds a MasterData.xml, else its subfolder "Gen4".
QString pastaGen4(const QString& escolhida);

// Writes the writer's files under the Gen4 folder: every SpatialFiles member first, then a copy of the
// previous MasterData.xml as MasterData.xml.bak, checked byte for byte, then MasterData.xml; these two
// only through a temporary file. The files replaced are kept aside until MasterData.xml is in place.
// False with a message naming the file at the first failure: every file is then put back as it was and
// the folders it made go once empty again; a file that could not be put back is named instead, an
// earlier one with the place it was kept in.
bool gravarGen4(const QString& pasta, const std::vector<std::pair<QString, QByteArray>>& arquivos, QString* erro);

} // namespace JohnDeereExportar
