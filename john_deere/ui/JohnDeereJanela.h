#pragma once
// The machine data import window: reads a Gen4 or GS3 2630 display export (folder or ZIP), lists its
// clients, farms, plots and guidance lines, and imports the ticked ones into the open drawing.

#include <QPointF>
#include <QString>

#include <utility>
#include <vector>

class KorvHost;

// The command: opens the window (no drawing needed until the import).
void vindraJohnDeere(KorvHost* host);

namespace JohnDeereJanela {

// The export's files (names relative to its root, "/" between folders): a ZIP's entries, or the
// matching files of the folder (or of the chosen file's folder) and its subfolders. The walk is
// bounded in files, depth and bytes; empty with the reason in *erro when there is one.
std::vector<std::pair<QString, QByteArray>> lerExportacao(const QString& caminho, QString* erro);

// A point for the plot's name inside the ring (drawing coordinates, at least three points).
QPointF pontoDentro(const std::vector<QPointF>& anel);

} // namespace JohnDeereJanela
