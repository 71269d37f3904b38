#pragma once
// The controls every tool dialog builds the same way: named spin boxes with their range, decimals, suffix
// and the text shown at the minimum, named check boxes and buttons, notes and read-only tables.

#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace Formulario {

// The text a spin box shows at its minimum when that means "no value": "—".
QString semValor();

// `w` with the object name and, when given, the tool tip.
template <class W> W* nomeado(W* w, const QString& nome, const QString& dica = {})
{
    w->setObjectName(nome);
    if (!dica.isEmpty())
        w->setToolTip(dica);
    return w;
}

// A spin box over [0, maximo]; `especial` (none when empty) is shown at 0.
QDoubleSpinBox* decimal(const QString& nome, double maximo, int decimais, const QString& sufixo,
    const QString& especial = semValor(), const QString& dica = {});
// A spin box over [minimo, maximo]; `especial` (none when empty) is shown at the minimum.
QSpinBox* inteiro(const QString& nome, int minimo, int maximo, const QString& sufixo = {},
    const QString& especial = {}, const QString& dica = {});
QCheckBox* caixa(const QString& nome, const QString& texto, const QString& dica = {});
// A button that Enter never presses: Enter stays with the window's default button.
QPushButton* botao(const QString& nome, const QString& texto, const QString& dica = {});
// A word-wrapped note in the theme's note colour.
QLabel* nota(const QString& texto);
// A read-only table of those columns, without row numbers, its columns sharing the width.
QTableWidget* tabela(const QString& nome, const QStringList& cabecalhos);

} // namespace Formulario
