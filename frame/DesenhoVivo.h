#pragma once
// Tool windows outlive drawings: the host can close or replace the open drawing while a window is open.
// Every handler and pick callback first checks that its drawing and its window are still there.

#include <QPointer>
#include <QString>
#include <QWidget>

class KorvHost;
class KorvDesenho;
class QDialog;

struct JanelaDeDesenho {
    KorvHost* host = nullptr;
    KorvDesenho* desenho = nullptr; // the drawing the window was opened on
    QPointer<QWidget> janela;       // the tool's own dialog
    QString titulo;                 // title of the warning box (the tool's name)
    bool encerrado = false;         // the check failed or the tool is closing the window itself
};

// True when the host still shows the window's drawing and the window exists. When the drawing was closed
// or replaced, warns "Abra um desenho primeiro.", closes the window and returns false; when only the
// window is gone, returns false quietly.
bool desenhoAindaAberto(const JanelaDeDesenho& j);
// The check of a tool's handlers: false once `encerrado` is set, with no second warning, so that the
// handlers still queued when the window closes do nothing; otherwise desenhoAindaAberto, setting
// `encerrado` when it fails.
bool janelaAtiva(JanelaDeDesenho& j);

// The check of a tool without a window (its pick callbacks): true when the host still shows drawing `d`;
// otherwise warns "Abra um desenho primeiro." (title `titulo`, parent the main window) and returns false.
bool desenhoDaFerramenta(KorvHost* host, const KorvDesenho* d, const QString& titulo);

// The drawing a tool opens on: the host's open drawing, or nullptr after the warning "Abra um desenho
// primeiro." titled `titulo`.
KorvDesenho* desenhoParaFerramenta(KorvHost* host, const QString& titulo);

// The tool window on j's drawing: a dialog of the host's main window that deletes itself on close, with
// the object name and the window title given; j.janela points at it.
QDialog* novaJanela(JanelaDeDesenho& j, const QString& objeto, const QString& tituloDaJanela);
