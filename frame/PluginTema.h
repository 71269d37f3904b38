#pragma once
// Theme colours and style sheets shared by the tool dialogs. Every call asks the theme afresh, so a
// dialog opened after the host switched themes picks up the new colours.

#include <QColor>
#include <QString>

namespace PluginTema {

// True when the host runs its dark theme: the application property "korvendoEscuro" when set, else the
// host's setting "Aparencia/tema" (default "dark") is anything but "classic".
bool escuro();

// Colour names of notes, warnings and errors in result labels.
QString nota();
QString alerta();
QString erro();

// Style sheets.
QString estiloAviso();
QString estiloSecao();
QString estiloTabela();
// The panel rule for the widget of that object name only.
QString estiloPainel(const QString& objectName);
QString estiloComboDesativado();
QString estiloRolagemTransparente();

// A soft background made from a colour (dark theme; unchanged in the light one).
QColor fundoSuave(const QColor& cor);
// A strong text colour made from a colour (dark theme; unchanged in the light one).
QColor textoForte(const QColor& cor);

} // namespace PluginTema
