#pragma once
// Helpers shared by the tool tests on the simulated host: outlines and texts for a drawing, a fixture
// with a drawing open and the settings cleared, opening a tool's window, finding its widgets by object
// name or text, and running the deletes that closed windows posted.

#include "host_sim/SimHost.h"
#include "frame/Settings.h"
#include "tests/host_sim/SimNoTeste.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QSettings>

#include <vector>

namespace Ferramentas {

// A closed rectangle from (x, y), w wide and h high: five points, the first repeated at the end.
inline std::vector<QPointF> retangulo(double x, double y, double w, double h)
{
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
}

// A text entity at `p` on `camada`, other fields at their defaults.
inline KorvTexto texto(const QString& t, QPointF p, const QString& camada)
{
    KorvTexto k;
    k.texto = t;
    k.posicao = p;
    k.camada = camada;
    return k;
}

// Runs the deletes that closed windows (WA_DeleteOnClose) have posted.
inline void processarExclusoes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs `ferramenta` on `host`: the window it opened, or nullptr when it opened none.
inline QDialog* abrirJanela(HostSim::SimHost& host, void (*ferramenta)(KorvHost*))
{
    const auto antes = host.janelasDeFerramenta().size();
    ferramenta(&host);
    const auto janelas = host.janelasDeFerramenta();
    return janelas.size() > antes ? qobject_cast<QDialog*>(janelas.last().data()) : nullptr;
}

// The child of `janela` of type T named `nome`; a test failure when there is none.
template <class T> T* achar(const QWidget* janela, const char* nome)
{
    T* x = janela->findChild<T*>(QString::fromLatin1(nome));
    EXPECT_NE(x, nullptr) << nome;
    return x;
}

// Clicks the push button of `janela` that shows `texto`; a test failure when there is none.
inline void clicarBotao(const QWidget* janela, const QString& texto)
{
    for (QPushButton* b : janela->findChildren<QPushButton*>()) {
        if (b->text() == texto) {
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "sem botão " << texto.toStdString();
}

// Base of the tool-window tests: a host whose contract violations fail the test, a drawing open and the
// module's settings cleared; at the end every tool window is deleted and no scripted answer is left over.
class TesteDeJanela : public ::testing::Test {
public:
    void SetUp() override
    {
        {
            QSettings cfg = vindraSettings();
            cfg.remove(QStringLiteral("VINDRA"));
        }
        SimNoTeste::ligar(host);
        desenho = host.novoDesenho();
    }

    void TearDown() override
    {
        for (const QPointer<QWidget>& j : host.janelasDeFerramenta())
            delete j.data();
        EXPECT_EQ(host.respostasRestantes(), 0);
    }

    template <class T> T* w(const QWidget* janela, const char* nome) { return achar<T>(janela, nome); }

    HostSim::SimHost host;
    HostSim::SimDesenho* desenho = nullptr;
};

} // namespace Ferramentas
