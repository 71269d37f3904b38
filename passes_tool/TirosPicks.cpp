/*
 * Turns clicks in the drawing into pass settings. Each pick hides the dialog through comecarPick,
 * hands the drawing a callback and returns; the result arrives later in that callback, which
 * checks janelaAtiva again before it touches the controls and shows the dialog. recalcular then
 * reads the new values from the shared Estado and the controls. Cancelling writes no setting, so
 * the earlier values stay.
 */
#include "passes_tool/TirosPicks.h"

#include "host_sdk/KorvHost.h"
#include "passes/Desnivel.h"
#include "passes_tool/TirosCalculo.h"
#include "passes_tool/TirosRecalculo.h"
#include "spatial/Espacial.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace FerramentaTiros {

void mostrarDialogo(Estado& s, bool levantar)
{
    QWidget* w = s.janela.janela.data();
    if (!w)
        return;
    w->show();
    if (levantar) {
        w->raise();
        w->activateWindow();
    }
}

bool comecarPick(const EstadoPtr& s, const QString& prompt)
{
    // Tested before hiding, so a false return leaves the dialog as it was and the callers start no
    // pick.
    if (!janelaAtiva(s->janela))
        return false;
    if (QWidget* w = s->janela.janela.data())
        w->hide();
    s->janela.host->showMessage(prompt);
    return true;
}

std::function<void()> aoCancelar(const EstadoPtr& s, bool levantar)
{
    return [s, levantar] {
        if (janelaAtiva(s->janela))
            mostrarDialogo(*s, levantar);
    };
}

namespace {

// Sets the fixed angle from a picked reference and recomputes.
void usarReferencia(const EstadoPtr& s, const RefTiros& ref)
{
    // recalcular takes the reference's point as the pass phase only while the fixed angle is
    // checked and the field is within 0.051 of ref.angulo, so all three are set before it runs.
    s->refTiros = ref;
    s->c.fixa->setChecked(true);
    s->c.angulo->setValue(anguloDoCampo(ref.angulo));
    recalcular(s);
}

} // namespace

void pegarDoisPontos(const EstadoPtr& s)
{
    if (!comecarPick(s, QStringLiteral("Tiros — clique no 1º ponto da direção dos tiros; Esc cancela")))
        return;
    s->janela.desenho->pickPoint(
        [s](QPointF p1) {
            if (!janelaAtiva(s->janela))
                return;
            s->janela.host->showMessage(QStringLiteral("Tiros — clique no 2º ponto da direção; Esc cancela"));
            // The second pick starts inside the first one's callback, with the dialog still
            // hidden. p1 travels in the capture, not in Estado, so Esc here leaves the previous
            // reference in force.
            s->janela.desenho->pickPoint(
                [s, p1](QPointF p2) {
                    if (!janelaAtiva(s->janela))
                        return;
                    // Factor 0 gives a phase offset of 0 whatever the width, measured from p1.
                    usarReferencia(s, {p1, 0.0, anguloDaReta(p1, p2)});
                    mostrarDialogo(*s, true);
                },
                aoCancelar(s, false));
        },
        aoCancelar(s, false));
}

void pegarLado(const EstadoPtr& s)
{
    if (!comecarPick(s, QStringLiteral("Tiros — clique no lado do talhão que dá a direção dos tiros; Esc cancela")))
        return;
    s->janela.desenho->pickPoint(
        [s](QPointF p) {
            if (!janelaAtiva(s->janela))
                return;
            // Shown before the search, so the dialog returns even when no side is found.
            mostrarDialogo(*s, true);
            double melhor = 1e300;
            bool achou = false;
            QPointF a, b;
            // No distance limit applies: a far click still takes the nearest side of any plot. On
            // a tie, as with a side shared by two plots, the first one met stays.
            for (const auto& [nome, anel] : s->anelPorTalhao) {
                for (size_t i = 1; i < anel.size(); ++i) {
                    const QPointF d = anel[i] - anel[i - 1];
                    // A repeated point makes a side of zero length, which has no direction.
                    if (d.x() * d.x() + d.y() * d.y() <= 0)
                        continue;
                    const double dist = Espacial::distanciaPontoSegmento(p, anel[i - 1], anel[i]);
                    if (dist < melhor) {
                        melhor = dist;
                        achou = true;
                        a = anel[i - 1];
                        b = anel[i];
                    }
                }
            }
            // Factor 0.5 sets the phase half a width off the side: 15 for a width of 30.
            if (achou)
                usarReferencia(s, {(a + b) / 2, 0.5, anguloDaReta(a, b)});
        },
        aoCancelar(s, false));
}

void pegarInicio(const EstadoPtr& s)
{
    if (!comecarPick(s,
            QStringLiteral("Tiros — clique perto de onde a máquina começa (a ponta do 1º tiro); Esc cancela")))
        return;
    s->janela.desenho->pickPoint(
        [s](QPointF p) {
            if (!janelaAtiva(s->janela))
                return;
            // Stays in force for later recomputes until inicioAutomatico resets it.
            s->inicioEscolhido = p;
            s->c.inicioInfo->setText(QStringLiteral("Início: ponto escolhido"));
            s->c.inicioAuto->setEnabled(true);
            mostrarDialogo(*s, true);
            recalcular(s);
        },
        aoCancelar(s, true));
}

void inicioAutomatico(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    s->inicioEscolhido.reset();
    s->c.inicioInfo->setText(QStringLiteral("Início: automático"));
    s->c.inicioAuto->setEnabled(false);
    recalcular(s);
}

void pegarLinhaBase(const EstadoPtr& s)
{
    if (!comecarPick(s, QStringLiteral("Tiros — clique na polilinha da linha-base (linha-mestra, terraço ou curva "
                                       "de nível); Esc cancela")))
        return;
    s->janela.desenho->pickPolyline(
        [s](std::vector<QPointF> pts) {
            if (!janelaAtiva(s->janela))
                return;
            // With two points or more, this line replaces the automatic base line of every plot.
            s->linhaBaseEscolhida = pts;
            s->c.linhaBaseInfo->setText(QStringLiteral("polilinha escolhida (%1 m)")
                                            .arg(s->locale.toString(Desnivel::comprimento(pts), 'f', 0)));
            mostrarDialogo(*s, true);
            // Checking an already checked button emits no toggled signal, so that case recomputes
            // directly.
            if (s->c.desnivel->isChecked())
                recalcular(s);
            else
                s->c.desnivel->setChecked(true);
        },
        aoCancelar(s, false));
}

} // namespace FerramentaTiros
