#pragma once
// Working boundaries of the passes tool: each plot's configuration while the dialog is open, and its
// storage in the drawing under "vindraLimiteTrabalho", one member per plots layer.

#include "passes_tool/TirosEstado.h"

#include <QJsonObject>

namespace FerramentaTiros {

extern const char* const kChaveLimites; // "vindraLimiteTrabalho"

// ---- Pure parts (no host) ----

// A stored plot entry as read: sides and cut-outs with their values clamped to the editor's ranges, kinds
// folded to those the engine knows, cut-out points that are not finite dropped.
CfgTalhao cfgDeJson(const QJsonObject& o);
// The stored form of an entry ("nVert", "lados", "recortes", and the plot's fingerprint "centro" and
// "area" only when it has one).
QJsonObject cfgParaJson(const CfgTalhao& c);
// Fingerprint of a ring: area centroid and area.
void marcaDoAnel(const std::vector<QPointF>& anel, QPointF* centro, double* area);
// Whether an entry with a fingerprint was made for this ring (centroid and area within a tolerance).
bool confereComAnel(const CfgTalhao& c, const std::vector<QPointF>& anel);

// ---- On the dialog's state ----

// The plot's configuration, made or refreshed: automatic sides for a plot seen the first time, for an
// outline whose vertex count changed and for a side list that is not well formed. Under an automatic
// name an entry made for another plot (its fingerprint does not match) is left aside and the plot
// starts afresh; its stored entry stays until the plot is edited.
CfgTalhao& cfgDoTalhao(Estado& s, const QString& nome, const std::vector<QPointF>& anel);
// Empties the table and reads the current plots layer's stored configurations.
void carregarLimites(Estado& s);
// Writes one plot's configuration into the current plots layer's stored member, re-read first so that
// what other windows stored stays (no commit).
void gravarLimites(Estado& s, const QString& nome);
// Follows the stored member of the current plots layer: entries another window changed replace this
// window's; entries this window wrote that the host's undo took back are written again. True when a
// configuration changed.
bool seguirLimitesGuardados(Estado& s);

} // namespace FerramentaTiros
