/*
 * Moves machine settings between the dialog's controls and the shared list of profiles. Applying
 * copies a profile into the controls and recomputes the passes; saving merges the controls into
 * the stored profile and takes back the list the store returns. The combo box mirrors the list
 * held in the state, so whoever replaces that list must refill the box before using an index.
 * Selections made from code block the box's signals and call aplicarPerfil themselves where the
 * values should be loaded.
 */
#include "passes_tool/TirosPerfis.h"

#include "host_sdk/KorvHost.h"
#include "machines/Perfis.h"
#include "machines/ui/PerfisMaquina.h"
#include "passes_tool/TirosDialogo.h"
#include "passes_tool/TirosRecalculo.h"
#include "frame/Formulario.h"
#include "frame/Settings.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

namespace FerramentaTiros {

namespace {

double numero(const QJsonObject& o, const char* chave, double atual)
{
    const QJsonValue v = o.value(QLatin1String(chave));
    return v.isDouble() ? v.toDouble() : atual;
}

// Keeps the current value also for a number that is not whole, such as 2.5, because toInt then
// returns its default.
int inteiro(const QJsonObject& o, const char* chave, int atual)
{
    return o.value(QLatin1String(chave)).toInt(atual);
}

// The combo box's items from the shared list, with its signals blocked.
void preencherCombo(Estado& s)
{
    // Items follow the order of listaPerfis, so an index in the box is also an index into the
    // list.
    const QSignalBlocker bloqueio(s.c.perfil);
    s.c.perfil->clear();
    for (const QJsonValue& v : s.listaPerfis)
        s.c.perfil->addItem(v.toObject().value(QStringLiteral("nome")).toString());
}

// The combo box's item of the profile named so, by the store's rule: the exact name, else ignoring case.
int itemDoNome(const Estado& s, const QString& nome)
{
    return Perfis::indiceEscolhido(s.listaPerfis, nome);
}

} // namespace

void aplicarPerfil(const EstadoPtr& sp, int indice)
{
    Estado& s = *sp;
    if (indice < 0 || indice >= s.listaPerfis.size())
        return;
    const QJsonObject p = vindraPerfilNormalizado(s.listaPerfis.at(indice).toObject());
    Controles& c = s.c;
    c.largura->setValue(numero(p, "largura", c.largura->value()));
    c.voltas->setValue(inteiro(p, "bordaduras", c.voltas->value()));
    c.velocidade->setValue(numero(p, "velocidade", c.velocidade->value()));
    c.velManobra->setValue(numero(p, "velocidadeManobra", c.velManobra->value()));
    c.consumo->setValue(numero(p, "consumo", c.consumo->value()));
    c.raioGiro->setValue(numero(p, "raioGiro", c.raioGiro->value()));
    // A missing or unknown kind falls back to 0 and a missing skip to 1, whereas the other fields
    // keep what their control shows.
    const int tipo = inteiro(p, "manobra", 0);
    c.tipoManobra->setCurrentIndex(tipo >= 0 && tipo <= 3 ? tipo : 0);
    c.pularLinhas->setValue(inteiro(p, "pular", 1));
    c.manobra->setValue(numero(p, "tempoManobra", c.manobra->value()));
    recalcular(sp);
}

void salvarNoPerfil(const EstadoPtr& sp)
{
    if (!janelaAtiva(sp->janela))
        return;
    Estado& s = *sp;
    const Controles& c = s.c;
    const QString nome = c.implemento->text().trimmed();
    if (nome.isEmpty())
        return;
    // Against the list as stored now, so that what another window saved meanwhile is kept.
    const QJsonArray lista = vindraPerfisMaquina();
    const int i = Perfis::indiceEscolhido(lista, nome);
    QJsonObject p;
    // The name the profile is stored under, which may differ in case from the typed one: with
    // "Trator A" stored and "trator a" typed, the store receives the first as the old name and the
    // second inside the profile.
    QString anterior = nome;
    if (i >= 0) {
        // Starting from the stored object keeps the fields that are not overwritten below.
        p = Perfis::objeto(lista, i);
        anterior = Perfis::nome(p);
    } else {
        p.insert(QStringLiteral("tipo"), nome.contains(QStringLiteral("plantadeira"), Qt::CaseInsensitive)
                ? QStringLiteral("Plantadeira")
                : QStringLiteral("Outro"));
    }
    const QJsonValue larguraAntes = p.value(QStringLiteral("largura"));
    const double antes = larguraAntes.isDouble() ? larguraAntes.toDouble() : -1;
    p.insert(QStringLiteral("nome"), nome);
    p.insert(QStringLiteral("largura"), c.largura->value());
    p.insert(QStringLiteral("bordaduras"), c.voltas->value());
    p.insert(QStringLiteral("velocidade"), c.velocidade->value());
    p.insert(QStringLiteral("velocidadeManobra"), c.velManobra->value());
    p.insert(QStringLiteral("consumo"), c.consumo->value());
    p.insert(QStringLiteral("raioGiro"), c.raioGiro->value());
    p.insert(QStringLiteral("manobra"), c.tipoManobra->currentIndex());
    p.insert(QStringLiteral("pular"), c.pularLinhas->value());
    p.insert(QStringLiteral("tempoManobra"), c.manobra->value());
    // A missing width counts as -1, so a new profile with a width of 6 gets porLinhas false. A
    // stored 4.5 left at 4.5 keeps its flag, while changing it to 5 clears it.
    if (std::abs(antes - c.largura->value()) > 1e-6)
        p.insert(QStringLiteral("porLinhas"), false);

    QJsonArray guardada;
    QString erro;
    if (!vindraGravarPerfilMaquina(anterior, p, &guardada, &erro)) {
        s.janela.host->showMessage(QStringLiteral("Tiros — perfil \"%1\" não foi salvo: %2").arg(nome, erro));
        return;
    }
    s.listaPerfis = guardada;
    preencherCombo(s);
    {
        // Selected silently, since the controls already hold the values just saved.
        const QSignalBlocker bloqueio(c.perfil);
        c.perfil->setCurrentIndex(itemDoNome(s, nome));
    }
    c.implemento->setText(nome);
    s.janela.host->showMessage(QStringLiteral("Tiros — perfil \"%1\" salvo").arg(nome));
}

void recarregarPerfis(const EstadoPtr& sp)
{
    Estado& s = *sp;
    s.listaPerfis = vindraPerfisMaquina();
    const QString texto = s.c.implemento->text();
    preencherCombo(s);
    const QSignalBlocker bloqueio(s.c.perfil);
    // Refilling makes the first item current, which would show a profile nobody chose.
    s.c.perfil->setCurrentIndex(-1);
    s.c.implemento->setText(texto);
}

void abrirPerfis(const EstadoPtr& sp)
{
    if (!janelaAtiva(sp->janela))
        return;
    // The callbacks hold the state weakly, so the profiles window cannot keep it alive after the
    // dialog's own handlers are gone.
    const std::weak_ptr<Estado> fraco = sp;
    auto aoUsar = [fraco](const QString& nome) {
        const EstadoPtr s = fraco.lock();
        if (!s || !s->janela.janela || !janelaAtiva(s->janela))
            return;
        // Reloads first, because the name may belong to a profile saved in that window moments ago
        // and the index must fit the fresh list. With a negative index no item is selected and
        // aplicarPerfil leaves the controls alone.
        recarregarPerfis(s);
        const int i = itemDoNome(*s, nome);
        {
            const QSignalBlocker bloqueio(s->c.perfil);
            s->c.perfil->setCurrentIndex(i);
        }
        s->c.implemento->setText(nome);
        aplicarPerfil(s, i);
    };
    QDialog* janela = vindraPerfisMaquinaJanela(
        sp->janela.host, sp->dialogo, sp->c.implemento->text().trimmed(), aoUsar);
    if (!janela)
        return;
    // Profiles can be edited there without one being chosen for use, so closing the window reloads
    // the list too. With the dialog as context, the connection ends when the dialog is destroyed.
    QObject::connect(janela, &QDialog::finished, sp->dialogo, [fraco] {
        if (const EstadoPtr s = fraco.lock())
            recarregarPerfis(s);
    });
    Formulario::abrirNaTela(sp->janela.host, janela);
}

void aplicarPerfilPedido(const EstadoPtr& sp)
{
    QSettings cfg = vindraSettings();
    const QString chave = QString::fromLatin1(kChaveAplicarPerfil);
    if (!cfg.value(chave, false).toBool())
        return;
    // Cleared before the lookup, so a request is spent once even when no profile matches the name.
    cfg.setValue(chave, false);
    const int i = itemDoNome(*sp, sp->c.implemento->text().trimmed());
    if (i < 0)
        return;
    {
        const QSignalBlocker bloqueio(sp->c.perfil);
        sp->c.perfil->setCurrentIndex(i);
    }
    aplicarPerfil(sp, i);
}

} // namespace FerramentaTiros
