// Machine profiles: a planter profile created and filled in the profiles window, all profiles exported
// to a .kperfil exchange file and imported back (the copies get free names).
#include "Demo.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTreeWidget>

// Drives one profile through its whole life: the stored list is cleared, a profile is created by
// name, its form is filled and saved, and the list goes out to a file that is read straight back.
// Clearing comes before the window opens, and saving before the export, so that the file carries
// the typed values. File dialogs are answered in advance, just before the click that opens them.
// The closing walk over the tree logs what the list holds after the round trip.
void demoPerfis(DemoContexto& ctx)
{
    // A demo run again into the same folder starts from an empty list, so that creating asks nothing.
    QSettings(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Korvendo"), QStringLiteral("Korvendo"))
        .remove(QStringLiteral("VINDRA/perfisImplemento"));
    ctx.rodarComando(QStringLiteral("PERFIS"));
    QWidget* j = ctx.janela(QStringLiteral("vindraPerfisDialog"));
    ctx.clicar(j, QStringLiteral("perfisNovo"));
    // The naming dialog is looked up as a child of the window while it is still open, so the click
    // on the button above has to return without waiting for it to close.
    auto* novo = ctx.widget<QDialog>(j, QStringLiteral("perfisNovoDialog"));
    ctx.widget<QLineEdit>(novo, QStringLiteral("perfisNovoNome"))
        ->setText(QStringLiteral("Plantadeira soja 18 linhas"));
    ctx.clicar(novo, QStringLiteral("perfisNovoCriar"));
    ctx.processarEventos();
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));

    ctx.widget<QComboBox>(j, QStringLiteral("perfilTipo"))->setCurrentText(QStringLiteral("Plantadeira"));
    ctx.widget<QLineEdit>(j, QStringLiteral("perfilCultura"))->setText(QStringLiteral("Soja"));
    // Width is given here by rows, so the row count and spacing below define it: 18 rows at 0.5
    // span 9.
    ctx.widget<QRadioButton>(j, QStringLiteral("perfilPorLinhas"))->setChecked(true);
    ctx.widget<QSpinBox>(j, QStringLiteral("perfilLinhas"))->setValue(18);
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("perfilEspacamento"))->setValue(0.5);
    ctx.widget<QSpinBox>(j, QStringLiteral("perfilBordaduras"))->setValue(2);
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("perfilVelocidade"))->setValue(7);
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("perfilConsumo"))->setValue(18);
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("perfilRaioGiro"))->setValue(7.5);
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("perfilTempoManobra"))->setValue(40);
    ctx.clicar(j, QStringLiteral("perfisSalvar"));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));

    ctx.responderSalvar(QStringLiteral("perfis-de-maquina.kperfil"));
    ctx.clicar(j, QStringLiteral("perfisExportar"));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    // Reads the file just exported while its profiles are still in the list, so the imported names
    // meet existing ones.
    ctx.responderAbrir(ctx.arquivoDeSaida(QStringLiteral("perfis-de-maquina.kperfil")));
    ctx.clicar(j, QStringLiteral("perfisImportar"));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));

    auto* lista = ctx.widget<QTreeWidget>(j, QStringLiteral("perfisLista"));
    // The tree has two levels, a heading with its profiles beneath it; a heading without children
    // logs nothing.
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* h = lista->topLevelItem(i);
        for (int k = 0; k < h->childCount(); ++k)
            ctx.log(QStringLiteral("perfil: %1 › %2 (%3)")
                        .arg(h->text(0), h->child(k)->text(0), h->child(k)->text(1)));
    }
    ctx.clicar(j, QStringLiteral("perfisFechar"));
    ctx.processarEventos();
}
