#pragma once
// The controls every tool dialog builds the same way: named spin boxes with their range, decimals, suffix
// and the text shown at the minimum, named check boxes and buttons, notes, read-only tables and scroll
// areas; and the size a tool window opens at.

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class KorvHost;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTableView;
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
// The window's default button, the one Enter presses.
QPushButton* botaoPadrao(const QString& nome, const QString& texto);
// A word-wrapped note in the theme's note colour.
QLabel* nota(const QString& texto);
// A read-only table of those columns, without row numbers. Its columns share the width but are never
// narrower than their header text; it asks for the room of its rows (up to fifteen) and columns and
// needs at least the room of the headers and one row.
QTableWidget* tabela(const QString& nome, const QStringList& cabecalhos);
// The width `tabela` needs for no header text to be cut, its columns keeping their resize modes: the
// stretched ones share the width equally, the others keep their contents' size.
int larguraSemCortar(const QTableView* tabela);
// Makes the cell widgets of a table's rows as the rows come into view, for tables of tens of thousands of
// rows whose widgets would take seconds to make at once: fazer(linha) runs once per row, for the first
// rows at once and then for the rows shown and a screenful on either side. A later call on the same table
// replaces the former (the rows are built anew); an empty `fazer` only ends the former.
void widgetsAoAparecer(QTableWidget* tabela, std::function<void(int)> fazer);
// A frameless vertical scroll area around `conteudo`: it asks for the whole content and needs only its
// width, so the window shrinks by scrolling instead of squeezing the controls.
QScrollArea* rolagem(QWidget* conteudo);

// The height a window's title bar takes from the screen.
constexpr int kBarraDeTitulo = 40;
// The size a window opens at within `disponivel`: what its layout asks for, within the room, but never
// below what its layout needs.
QSize tamanhoNaTela(const QWidget* janela, const QSize& disponivel);
// Sizes the tool window to its screen (the available area less a title bar) and hands it to the host.
void abrirNaTela(KorvHost* host, QWidget* janela);

} // namespace Formulario
