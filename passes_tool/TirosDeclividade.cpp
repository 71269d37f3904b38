/*
 * Checks the plots of the chosen layer against the machine's slope limit and writes the verdict
 * into one label. The conditions run from cheap to costly: elevation points, a machine with a
 * limit, closed contours, and only then the terrain model and slope calculation. When one of them
 * is not met, the label gets a notice or is cleared, so it does not keep an earlier verdict.
 */
#include "passes_tool/TirosDeclividade.h"

#include "host_sdk/KorvDesenho.h"
#include "machines/ui/MecanizacaoTool.h"
#include "passes_tool/TirosRecalculo.h"
#include "plots/ui/DesenhoTalhoes.h"
#include "frame/PluginTema.h"
#include "terrain/Declividade.h"

#include <QComboBox>
#include <QLabel>

namespace FerramentaTiros {

void conferirDeclividade(const EstadoPtr& sp)
{
    if (!janelaAtiva(sp->janela))
        return;
    Estado& s = *sp;
    QLabel* rotulo = s.c.declividade;
    const KorvDesenho* d = s.janela.desenho;
    // Three points are the fewest that define a plane, so counting stops at the third. A cota of
    // exactly 0 counts as no elevation.
    int pontos = 0;
    for (const KorvPonto& p : d->points())
        if (p.cota != 0 && p.camada != QStringLiteral("GRADE DE ESTAQUEAMENTO") && ++pontos >= 3)
            break;
    if (pontos < 3) {
        rotulo->setText(QStringLiteral("<span style='color:%1'>Sem pontos com cota: a declividade dos talhões não "
                                       "foi conferida (Vindra &gt; Declividade para Mecanização).</span>")
                            .arg(PluginTema::nota()));
        return;
    }
    const QString maquina = vindraMaquinaMecanizacao();
    const QJsonValue valor = vindraLimitesMaquinas().value(maquina);
    // A missing or non-numeric entry becomes 0, which the next test treats as having no limit.
    const double limite = valor.isDouble() ? valor.toDouble() : 0;
    if (maquina.isEmpty() || !(limite > 0)) {
        rotulo->clear();
        return;
    }
    const auto contornos = fechadasDaCamada(d, s.c.camada->currentText());
    if (contornos.empty()) {
        rotulo->clear();
        return;
    }
    Declividade::Resultado r;
    {
        // The inner block ends the wait cursor as soon as the calculation is done.
        CursorDeEspera espera;
        r = Declividade::calcular(mdtDoDesenho(d, true), contornos, Declividade::Tema::Maquina, 0, limite, maquina);
    }
    // Also protects the percentage below, which divides by areaTotal.
    if (r.areaTotal <= 0) {
        rotulo->clear();
        return;
    }
    auto n = [&](double v, int dec) { return s.locale.toString(v, 'f', dec); };
    // Index 1 holds the area above the limit, in m²; with fewer than two classes it counts as 0.
    // For example, 12500 of 50000 m² shows as 1.25 ha and 25.0%.
    const double acima = r.areaPorClasse.size() >= 2 ? r.areaPorClasse[1] : 0;
    // The machine name comes from the user: escaped in the rich text.
    const QString nome = maquina.toHtmlEscaped();
    if (acima <= 0)
        rotulo->setText(QStringLiteral("<span style='color:#43a047'>✓ Declividade: tudo dentro do limite de "
                                       "<b>%1</b> (até %2%) — máxima %3%.</span>")
                            .arg(nome, n(limite, 1), n(r.maxima, 1)));
    else
        rotulo->setText(QStringLiteral("<span style='color:%1'>⚠ <b>%2 ha</b> (%3% da área) acima do limite de "
                                       "<b>%4</b> (%5%) — declividade máxima %6%. Veja onde em Vindra &gt; "
                                       "Declividade para Mecanização.</span>")
                            .arg(PluginTema::alerta(), n(acima / 10000, 2), n(acima / r.areaTotal * 100, 1), nome,
                                n(limite, 1), n(r.maxima, 1)));
}

} // namespace FerramentaTiros
