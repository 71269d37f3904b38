/*
 * Opens the passes dialog and connects its controls to the functions that do the work. The entry
 * function checks the drawing and its plot layers, builds one shared Estado, loads settings and
 * boundaries into it, and connects the handlers in two steps with the requested profile applied
 * between them. The handlers hold the shared pointer, so the state outlives the entry function,
 * which returns while the dialog is still open. Most changes of a control end in a full recompute.
 */
#include "passes_tool/TirosTool.h"

#include "frame/Formulario.h"
#include "host_sdk/KorvHost.h"
#include "machines/ui/PerfisMaquina.h"
#include "passes_tool/TirosComparacao.h"
#include "passes_tool/TirosDeclividade.h"
#include "passes_tool/TirosDesenho.h"
#include "passes_tool/TirosDialogo.h"
#include "passes_tool/TirosEditor.h"
#include "passes_tool/TirosLimites.h"
#include "passes_tool/TirosPerfis.h"
#include "passes_tool/TirosPicks.h"
#include "passes_tool/TirosRecalculo.h"
#include "passes_tool/TirosTabela.h"
#include "plots/Talhoes.h"
#include "plots/ui/DesenhoTalhoes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

using namespace FerramentaTiros;

namespace {

// A handler that runs `f` only while the dialog still belongs to the open drawing.
template <class F> auto vivo(const EstadoPtr& s, F f)
{
    // The generic parameter pack swallows whatever the signal sends, so one handler fits signals
    // with an int, a double, a bool or a string. The captured pointer is a copy that keeps the
    // state alive.
    return [s, f](auto&&...) {
        if (janelaAtiva(s->janela))
            f(s);
    };
}

void ligar(const EstadoPtr& s, QPushButton* b, void (*f)(const EstadoPtr&))
{
    // There is no lifetime check at this point, so a function passed here has to make its own, as
    // inserirTabelaTiros does. With the dialog as context the connection ends when the dialog is
    // destroyed.
    QObject::connect(b, &QPushButton::clicked, s->dialogo, [s, f] { f(s); });
}

void conectar(const EstadoPtr& s)
{
    // These handlers are connected before the requested profile is applied, so a control which
    // that profile changes already triggers its recompute.
    Controles& c = s->c;
    QDialog* dlg = s->dialogo;
    const auto rec = vivo(s, recalcular);
    // 1-15.
    QObject::connect(c.camada, &QComboBox::currentIndexChanged, dlg, [s] { conferirDeclividade(s); });
    for (QDoubleSpinBox* b : {c.largura, c.velocidade, c.manobra, c.consumo, c.angulo})
        QObject::connect(b, &QDoubleSpinBox::valueChanged, dlg, rec);
    QObject::connect(c.voltas, &QSpinBox::valueChanged, dlg, rec);
    for (QRadioButton* b : {c.melhor, c.desnivel, c.predefinido})
        QObject::connect(b, &QRadioButton::toggled, dlg, rec);
    QObject::connect(c.camadaLinhas, &QComboBox::currentIndexChanged, dlg, vivo(s, recalcularSeLinhasDaCamada));
    ligar(s, c.linhaBase, pegarLinhaBase);
    ligar(s, c.inicioPegar, pegarInicio);
    ligar(s, c.inicioAuto, inicioAutomatico);
    ligar(s, c.comparar, compararDesnivel);
    // The implement's name appears in the summary, which is rewritten by a recompute.
    QObject::connect(c.implemento, &QLineEdit::textChanged, dlg, rec);
    for (QDoubleSpinBox* b : {c.raioGiro, c.velManobra})
        QObject::connect(b, &QDoubleSpinBox::valueChanged, dlg, rec);
    QObject::connect(c.pularLinhas, &QSpinBox::valueChanged, dlg, rec);
    QObject::connect(c.tipoManobra, &QComboBox::currentIndexChanged, dlg, rec);
    // 16-18.
    QObject::connect(c.perfil, &QComboBox::activated, dlg, [s](int i) {
        if (janelaAtiva(s->janela))
            aplicarPerfil(s, i);
    });
    ligar(s, c.salvarPerfil, salvarNoPerfil);
    ligar(s, c.perfis, abrirPerfis);
}

void conectarResto(const EstadoPtr& s)
{
    Controles& c = s->c;
    QDialog* dlg = s->dialogo;
    const auto rec = vivo(s, recalcular);
    // 19-21.
    QObject::connect(c.limTalhao, &QComboBox::currentIndexChanged, dlg, vivo(s, [](const EstadoPtr& e) {
        // The rows show what is stored now, also what another window stored.
        if (seguirLimitesGuardados(*e))
            recalcular(e);
        // The editor and the highlight follow each change of plot, even when the stored boundaries
        // were unchanged and no recompute was needed.
        atualizarEditor(e);
        destacarLado(e);
    }));
    QObject::connect(c.limTabela, &QTableWidget::itemSelectionChanged, dlg, [s] { destacarLado(s); });
    // Qt calls slots in the order they were connected, so this runs after the slope check that
    // conectar attached to the same signal. The boundaries of the new layer are loaded first
    // because the recompute depends on them.
    QObject::connect(c.camada, &QComboBox::currentIndexChanged, dlg, vivo(s, [](const EstadoPtr& e) {
        carregarLimites(*e);
        recalcular(e);
        listarTalhoesDoEditor(e);
    }));
    // 22-23: each choice recomputes once, when its button becomes checked.
    for (QRadioButton* b : {c.cabDentro, c.cabFora, c.linGuias, c.linGuiasPlantio, c.linPlantio})
        QObject::connect(b, &QRadioButton::toggled, dlg, [s](bool marcado) {
            if (marcado && janelaAtiva(s->janela))
                recalcular(s);
        });
    QObject::connect(c.plantioQtd, &QSpinBox::valueChanged, dlg, rec);
    // 24-28.
    ligar(s, c.limClicarLado, clicarLado);
    ligar(s, c.limDividir, dividirLado);
    ligar(s, c.limJuntar, juntarLado);
    ligar(s, c.limRecorte, adicionarRecorte);
    ligar(s, c.limRemoverRecorte, removerRecorte);
    // 29: the highlight ends with the dialog, on the drawing it was shown in; boundaries that an undo
    // took back since the last action are stored again.
    QObject::connect(dlg, &QDialog::finished, dlg, [s] {
        // If the host has moved to another drawing, the stored pointer is only compared and never
        // followed.
        if (s->janela.host->drawing() != s->janela.desenho)
            return;
        s->janela.desenho->clearPreview();
        seguirLimitesGuardados(*s);
    });
    // 30-34.
    ligar(s, c.ladoTalhao, pegarLado);
    ligar(s, c.pegar, pegarDoisPontos);
    ligar(s, c.gerar, desenharTiros);
    ligar(s, c.tabelaDesenho, inserirTabelaTiros);
    // accept() emits finished, so closing by this button goes through the same clean-up as the
    // other ways of ending the dialog.
    QObject::connect(c.fechar, &QPushButton::clicked, dlg, &QDialog::accept);
}

} // namespace

void vindraTiros(KorvHost* host)
{
    const QString titulo = QString::fromUtf8(kTitulo);
    KorvDesenho* d = desenhoParaFerramenta(host, titulo);
    // Leaves before any state or window has been created, so there is nothing to undo.
    if (!d)
        return;
    const QStringList camadas = camadasDeTalhoesOuAviso(host, d, titulo, QStringLiteral("Não há talhões (polígonos fechados) no desenho.\n\nDesenhe os talhões numa camada "
                           "TALHÕES."));
    if (camadas.isEmpty())
        return;

    // Shared ownership is needed because the dialog is not modal: this function returns at once
    // and the handlers go on using the state through their own copies.
    auto s = std::make_shared<Estado>();
    s->janela.host = host;
    s->janela.desenho = d;
    s->janela.titulo = titulo;
    s->listaPerfis = vindraPerfisMaquina();
    QDialog* dlg = construirDialogo(*s, host->mainWindow(), camadas, camadasDeLinhasAbertas(d));
    s->janela.janela = dlg;
    // Settings and boundaries are loaded before the first connect, so setting the controls starts
    // no recompute on half-filled state.
    lerAjustesDoDialogo(*s, d);

    carregarLimites(*s);
    conectar(s);
    aplicarPerfilPedido(s);
    conectarResto(s);
    // The first plan is made once all the inputs are in place; the editor's list and the slope
    // check follow it, and the window is shown last, already filled.
    recalcular(s);
    listarTalhoesDoEditor(s);
    conferirDeclividade(s);
    Formulario::abrirNaTela(host, dlg);
}
