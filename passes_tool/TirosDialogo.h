#pragma once
// The machine passes dialog: its controls with their object names, ranges and texts, its layout, and
// the settings those controls carry.

#include "passes_tool/TirosEstado.h"

#include <QStringList>

class KorvDesenho;
class QWidget;

namespace FerramentaTiros {

extern const char* const kTitulo;           // "Tiros da Máquina"
extern const char* const kChaveAplicarPerfil; // "VINDRA/tirosAplicarPerfil"

// Builds the dialog and every control into s.c (plots layers in `camadas`, direction-line layers in
// `camadasLinhas`, both sorted); nothing is connected and no setting is read yet.
QDialog* construirDialogo(Estado& s, QWidget* pai, const QStringList& camadas, const QStringList& camadasLinhas);
// Sets the controls from the settings store and the drawing's stored plots layer (before any handler).
void lerAjustesDoDialogo(Estado& s, const KorvDesenho* d);
// Stores the eighteen settings of the dialog, in their order.
void gravarAjustesDoDialogo(const Estado& s);

// Layers holding open polylines (direction lines), each once, sorted.
QStringList camadasDeLinhasAbertas(const KorvDesenho* d);

} // namespace FerramentaTiros
