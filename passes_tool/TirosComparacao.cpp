/*
 * Compares straight passes with controlled-gradient passes for each plot held in the dialog state
 * and shows the result as an HTML table in the comparison label. One terrain model and one set of
 * parameters serve all the plots. Each plot adds a row, and the sums gathered on the way feed the
 * closing total line.
 */
#include "passes_tool/TirosComparacao.h"

#include "passes/Desnivel.h"
#include "passes_tool/TirosRecalculo.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>

#include <cmath>

namespace FerramentaTiros {

QString totalDaComparacao(const QLocale& locale, int totalReto, int totalDesnivel)
{
    // A zero straight total would divide by zero below; with an empty result the caller's table
    // simply has no total line.
    if (totalReto <= 0 || totalDesnivel <= 0)
        return {};
    // Positive means fewer manoeuvres with controlled gradient: 40 against 30 gives 25 and reads
    // "menos", while 40 against 50 gives -25 and reads "mais", with the sign dropped by abs.
    const double v = double(totalReto - totalDesnivel) * 100.0 / totalReto;
    return QStringLiteral("Total: tiro reto <b>%1</b> manobras · desnível controlado <b>%2</b> · <b>%3% %4 "
                          "manobras</b> no desnível controlado.")
        .arg(QString::number(totalReto), QString::number(totalDesnivel), locale.toString(std::abs(v), 'f', 1),
            v < 0 ? QStringLiteral("mais") : QStringLiteral("menos"));
}

void compararDesnivel(const EstadoPtr& sp)
{
    if (!janelaAtiva(sp->janela))
        return;
    // Must run before tirosPorTalhao is read, since the rows are built from whatever plots it
    // leaves there.
    recalcularSeContornosMudaram(sp);
    Estado& s = *sp;
    if (s.tirosPorTalhao.empty())
        return;
    CursorDeEspera espera;
    const Terreno::Mdt mdt = mdtDoDesenho(s.janela.desenho, false);
    Desnivel::Parametros p;
    p.largura = s.c.largura->value();
    p.voltas = s.c.voltas->value();
    p.fracaoArremate = 0.5;
    auto pct = [&](double v) { return s.locale.toString(v, 'f', 1) + QStringLiteral("%"); };

    QString html = QStringLiteral(
        "<b>Tiro reto × desnível controlado</b><table cellspacing='0' cellpadding='3' border='1' "
        "style='border-collapse:collapse'><tr><th>Talhão</th><th>Reto: manobras</th><th>arremates</th>"
        "<th>desnível</th><th>Desnível: manobras</th><th>arremates</th><th>desnível</th><th>Redução de "
        "manobras</th></tr>");
    // The percentage compares the plots that have both alternatives.
    int totalReto = 0, totalDesnivel = 0, semLinha = 0;
    for (const Linha& l : s.tirosPorTalhao) {
        // Both alternatives are computed here from the ring, not taken from l.resultado, and of
        // the dialog's fields only width and rounds enter p.
        const Desnivel::Resultado r = Desnivel::comparar(mdt, l.anel, {}, s.linhaBaseEscolhida, p);
        const bool temParalela = !r.paralela.linhas.empty();
        const QString traco = QStringLiteral("—");
        // The single arg call replaces all the markers in one pass, so a plot name containing "%2"
        // stays literal; escaping keeps markup in the name as plain text.
        html += QStringLiteral("<tr><td>%1</td><td align='center'>%2</td><td align='center'>%3</td>"
                               "<td align='center'>%4</td><td align='center'>%5</td><td align='center'>%6</td>"
                               "<td align='center'>%7</td><td align='center'><b>%8</b></td></tr>")
                    .arg(l.nome.toHtmlEscaped(), QString::number(r.reta.manobras), QString::number(r.reta.arremates),
                        pct(r.reta.desnivelMedio),
                        temParalela ? QString::number(r.paralela.manobras) : traco,
                        temParalela ? QString::number(r.paralela.arremates) : traco,
                        temParalela ? pct(r.paralela.desnivelMedio) : traco,
                        temParalela ? pct(r.reducaoManobras) : QStringLiteral("sem linha-base"));
        if (temParalela) {
            totalReto += r.reta.manobras;
            totalDesnivel += r.paralela.manobras;
        } else {
            ++semLinha;
        }
    }
    html += QStringLiteral("</table>");
    html += totalDaComparacao(s.locale, totalReto, totalDesnivel);
    if (semLinha > 0)
        html += QStringLiteral("<br>%1 talhão(ões) sem linha-base ficaram fora do total.").arg(semLinha);
    s.c.comparacao->setText(html);
    // Setting the text does not make a hidden label visible.
    s.c.comparacao->show();
}

} // namespace FerramentaTiros
