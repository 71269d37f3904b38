#pragma once
// What a demo step gets: the simulated host with the plug-in installed and the sample farm open, the
// output and samples folders, and helpers to script the user's answers and to log what happened.
// Every helper that cannot do what it is asked stops the demo with a clear message.

#include "host_sim/SimHost.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;
class QImage;

struct DemoContexto {
    HostSim::SimHost& host;
    QString saida;    // output folder
    QString amostras; // samples folder

    // ---- paths ----
    QString arquivoDeSaida(const QString& nome) const;
    QString amostra(const QString& nome) const;

    // ---- scripted answers ----
    // The next save dialog answers with that name in the output folder; returns the full path.
    QString responderSalvar(const QString& nome);
    void cancelarSalvar();
    void responderAbrir(const QString& caminho);
    void responderPergunta(bool sim);
    void responderFuso(int fuso);
    // execDialog runs `f` on the modal dialog (1 = accepted).
    void responderDialogo(std::function<int(QDialog*)> f);

    // ---- commands and windows ----
    // Types the command as a user would; stops when no command has that name.
    void rodarComando(const QString& nome);
    // The open tool window of that object name; stops when there is none.
    QWidget* janela(const QString& objectName);
    // A child widget of that object name and type; stops when there is none.
    template <class W>
    W* widget(QWidget* raiz, const QString& objectName)
    {
        W* w = raiz ? raiz->findChild<W*>(objectName) : nullptr;
        if (!w)
            falhar(QStringLiteral("widget %1 não encontrado em %2")
                       .arg(objectName, raiz ? raiz->objectName() : QStringLiteral("<nulo>")));
        return w;
    }
    void clicar(QWidget* raiz, const QString& botao);
    void processarEventos();

    // ---- picks on the open drawing; each stops when no fitting pick is pending ----
    HostSim::SimDesenho& desenho();
    void clicarPonto(const QPointF& p);
    void clicarPolilinha(int indice);
    void clicarDentro(const QPointF& p, const QString& camada = {});
    void desenharLinha(const std::vector<QPointF>& pontos);
    void esc();

    // ---- pictures ----
    // A picture of the open drawing (1600 x 1200) into the output folder, of the whole drawing or of
    // `area`; stops when it cannot be saved.
    void figura(const QString& nome, const QRectF& area = {});
    // What the step changed, for its close-up ("NN-<step>-detalhe.png"), written after the step.
    QRectF areaDoDetalhe;
    void detalhe(const QRectF& area) { areaDoDetalhe = area; }
    // The extent of the closed polyline on `camada` that holds the text `nome` (a plot's name), with a
    // margin of a tenth of its size; stops when there is none.
    QRectF areaDoTalhao(const QString& nome, const QString& camada = QStringLiteral("TALHÕES"));
    // An image as PNG into the output folder, saved whole or not at all; stops with `falha` when it
    // cannot be saved.
    void gravarPng(const QString& nome, const QImage& imagem, const QString& falha);

    // ---- log ----
    void log(const QString& linha) const;
    [[noreturn]] void falhar(const QString& motivo) const;
};

// A rich-text label as plain text, its lines joined with " / ".
QString semHtml(const QString& rico);

// Stops the demo: the message on stderr, exit code 3.
[[noreturn]] void demoFalhar(const QString& motivo);
