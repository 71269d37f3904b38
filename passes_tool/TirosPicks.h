#pragma once
// Values taken from the drawing: the pass direction from two points or from a plot side, the start
// point, the base line; and the return of the start to automatic.

#include "passes_tool/TirosEstado.h"

#include <functional>

namespace FerramentaTiros {

// Shows the dialog again after a pick (raised when asked).
void mostrarDialogo(Estado& s, bool levantar);
// Common start of a pick: hides the dialog and puts the prompt on the status line; false (nothing done)
// when the dialog's drawing is gone.
bool comecarPick(const EstadoPtr& s, const QString& prompt);
// The cancel callback of a pick: shows the dialog again when it still belongs to the open drawing.
std::function<void()> aoCancelar(const EstadoPtr& s, bool levantar);

void pegarDoisPontos(const EstadoPtr& s);
void pegarLado(const EstadoPtr& s);
void pegarInicio(const EstadoPtr& s);
void inicioAutomatico(const EstadoPtr& s);
void pegarLinhaBase(const EstadoPtr& s);

} // namespace FerramentaTiros
