#pragma once
// The machine-profile link of the passes dialog: applying a profile to nine fields, saving the fields as
// a profile, the profiles window opened from the dialog, and the one-shot request of the profiles command.

#include "passes_tool/TirosEstado.h"

namespace FerramentaTiros {

// Applies list element `indice` to the fields and recomputes; nothing for an index outside the list.
void aplicarPerfil(const EstadoPtr& s, int indice);
// "Salvar no perfil": the fields into the profile of the typed name, created when there is none.
void salvarNoPerfil(const EstadoPtr& s);
// Reloads the list and the combo box (no item current, the typed text kept).
void recarregarPerfis(const EstadoPtr& s);
// "Perfis...": the profiles window as the dialog's child, with the typed profile selected.
void abrirPerfis(const EstadoPtr& s);
// The one-shot "VINDRA/tirosAplicarPerfil" request, read and cleared while the dialog is built.
void aplicarPerfilPedido(const EstadoPtr& s);

} // namespace FerramentaTiros
