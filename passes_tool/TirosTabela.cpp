/*
 * Turns the plans in s.tirosPorTalhao into text by two routes: cells and a rich-text summary in
 * the dialog, and plain rows that are handed to the drawing for placement. Both routes add up
 * their totals from the unrounded plans and share the same number and direction formatting. The
 * display functions take the plans as the last recompute left them. The insertion function is
 * started by the user, so it first checks the window, brings the plans up to date, and then closes
 * the dialog before the table is placed.
 */
#include "passes_tool/TirosTabela.h"

#include "host_sdk/KorvHost.h"
#include "passes_tool/TirosCalculo.h"
#include "passes_tool/TirosRecalculo.h"
#include "plots/Talhoes.h"
#include "frame/PluginTema.h"
#include "frame/TabelaNoDesenho.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

namespace FerramentaTiros {

namespace {

// Fixed notation in the dialog's locale, so large values never turn into an exponent and the
// decimal sign follows the user's language.
QString num(const Estado& s, double v, int dec)
{
    return s.locale.toString(v, 'f', dec);
}

// Route length of a plan: the route when there is one, else passes and headland.
double distancia(const Tiros::Resultado& r)
{
    // A route of 0 counts as no route: 900 m of passes and 100 m of headland then give 1000 m.
    return r.comprimentoPercurso > 0 ? r.comprimentoPercurso : r.comprimentoTiros + r.comprimentoCabeceira;
}

} // namespace

QString textoDirecao(const Estado& s, double direcao)
{
    // A negative direction marks a plan without a single bearing, so it has to be caught before
    // azimute converts the value.
    if (direcao < 0)
        return QStringLiteral("curvas");
    return num(s, azimute(direcao), 0) + QStringLiteral("°");
}

void mostrarManobraInfo(Estado& s, const Tiros::Parametros& p)
{
    // manobraEfetiva returns the type in use and writes the skip count to k; the last reason below
    // needs it, since the manoeuvre then spans k + 1 working widths.
    int k = 0;
    const int t = Tiros::manobraEfetiva(p, &k);
    const QString raio = num(s, p.raioGiro, 1), meia = num(s, p.largura / 2, 1);
    const double cabeceira = p.voltas * p.largura;
    QString e;
    // The order of the tests matters. A type picked by hand needs no reason, and without a radius
    // the comparison with half the width means nothing. With width 8, radius 5 and 2 headland
    // laps, type 2 reports 5 > 4 and a headland of 16 m; with k = 1 the last branch reports a
    // manoeuvre of 16 m.
    if (p.tipoManobra != 0)
        e.clear();
    else if (p.raioGiro <= 0)
        e = QStringLiteral("sem raio de giro informado");
    else if (t == 1)
        e = QStringLiteral("raio %1 m ≤ meia largura %2 m").arg(raio, meia);
    else if (t == 2 && p.voltas < 1)
        e = QStringLiteral("raio %1 m > meia largura %2 m; sem cabeceira, vira fora do talhão (carreador)")
                .arg(raio, meia);
    else if (t == 2)
        e = QStringLiteral("raio %1 m > meia largura %2 m; o bulbo cabe na cabeceira de %3 m")
                .arg(raio, meia, num(s, cabeceira, 0));
    else
        e = QStringLiteral("o bulbo não cabe na cabeceira de %1 m: pula linhas para a manobra ter %2 m")
                .arg(num(s, cabeceira, 0), num(s, (k + 1) * p.largura, 0));
    // The name is escaped because the label shows rich text; the reason holds just fixed words and
    // formatted numbers, so it goes in as it is.
    s.c.manobraInfo->setText(QStringLiteral("Manobra: <b>%1</b>%2")
                                 .arg(Tiros::nomeManobra(t, k).toHtmlEscaped(),
                                     e.isEmpty() ? QString() : QStringLiteral(" (") + e + QStringLiteral(")")));
}

void mostrarEspacamentoPlantio(Estado& s)
{
    Controles& c = s.c;
    // The count is locked while linGuias is checked, but its spacing text is still written below.
    c.plantioQtd->setEnabled(!c.linGuias->isChecked());
    const int n = c.plantioQtd->value();
    const double l = c.largura->value();
    // The width is split into n equal shares, so the spacing carries on into the neighbouring
    // pass: 9 m with 18 lines gives 0.50 m. With fewer than 2 lines or no width the text is
    // cleared.
    c.plantioEsp->setText(n >= 2 && l > 0 ? QStringLiteral("= %1 m").arg(num(s, l / n, 2)) : QString());
}

void mostrarSemLargura(Estado& s)
{
    // Dropping the rows also deletes their items, so no figures of an earlier plan stay beside the
    // request.
    s.c.tabela->setRowCount(0);
    s.c.resumo->setText(QStringLiteral("Informe a largura de trabalho (ou escolha um perfil de máquina)."));
}

void mostrarTabelaEResumo(Estado& s, const QStringList& semLinha)
{
    Controles& c = s.c;
    // The rows must exist before setItem is called, as an item for a row outside the table is not
    // placed.
    c.tabela->setRowCount(int(s.tirosPorTalhao.size()));
    double area = 0, horas = 0, litros = 0, dist = 0;
    int tiros = 0, manobras = 0;
    QStringList recusados;
    QString motivo;
    for (int row = 0; row < int(s.tirosPorTalhao.size()); ++row) {
        const Linha& l = s.tirosPorTalhao[size_t(row)];
        const Tiros::Resultado& r = l.resultado;
        const QStringList celulas {l.nome, Talhoes::ha(r.areaTalhao), textoDirecao(s, r.direcao),
            QString::number(r.tiros.size()), num(s, r.tiroMedio, 0),
            num(s, r.tiroMenor, 0) + QStringLiteral(" / ") + num(s, r.tiroMaior, 0), QString::number(r.manobras),
            Talhoes::ha(r.areaCabeceira), num(s, r.horas, 2), num(s, r.haPorHora, 2)};
        // The order of the list is the order of the columns; the name in column 0 keeps its left
        // alignment and the figures go to the right.
        for (int col = 0; col < celulas.size(); ++col) {
            auto* it = new QTableWidgetItem(celulas[col]);
            if (col >= 1)
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it replaces, so nothing is
            // freed here.
            c.tabela->setItem(row, col, it);
        }
        area += r.areaTalhao;
        tiros += int(r.tiros.size());
        manobras += r.manobras;
        horas += r.horas;
        litros += r.litros;
        dist += distancia(r);
        // A plan counts as refused when it has no passes and also carries a reason; without a
        // reason there would be nothing to tell the user.
        if (r.tiros.empty() && !r.aviso.isEmpty()) {
            recusados << l.nome.toHtmlEscaped();
            motivo = r.aviso;
        }
    }

    // Plot names come from the drawing: escaped like every name in the dialog's rich texts.
    QStringList nomes;
    for (const QString& n : semLinha)
        nomes << n.toHtmlEscaped();
    QString aviso;
    if (!semLinha.isEmpty()) {
        // semLinha has two meanings, so the mode picks the text: with predefined lines these plots
        // fell back to the best bearing, otherwise to straight passes.
        if (c.predefinido->isChecked())
            aviso = QStringLiteral("<br><span style='color:%1'>Sem linha da camada %2 dentro de: %3 — ficou no "
                                   "melhor rumo.</span>")
                        .arg(PluginTema::alerta(), c.camadaLinhas->currentText().toHtmlEscaped(),
                            nomes.join(QStringLiteral(", ")));
        else
            aviso = QStringLiteral("<br><span style='color:%1'>Desnível controlado sem linha-base em %2 (terreno "
                                   "plano ou sem pontos com cota): ficou em tiro reto. Use <b>Linha-base...</b> "
                                   "para escolher uma polilinha.</span>")
                        .arg(PluginTema::alerta(), nomes.join(QStringLiteral(", ")));
    }
    // A plan the engine refused is said so with its reason, not shown as zero passes; a wider implement
    // helps only a spacing too small.
    if (!recusados.isEmpty())
        aviso += QStringLiteral("<br><span style='color:%1'>Nenhum tiro em %2: %3%4.</span>")
                     .arg(PluginTema::alerta(), recusados.join(QStringLiteral(", ")), motivo.toHtmlEscaped(),
                         motivo == Tiros::avisoEspacamento() ? QStringLiteral(" — aumente a largura de trabalho")
                                                             : QString());

    // Without a consumption figure the litres say nothing, so the fuel part is left out
    // altogether.
    const QString combustivel = c.consumo->value() > 0
        ? QStringLiteral(" · combustível: <b>%1 L</b>").arg(num(s, litros, 0))
        : QString();
    // The overall rate comes from the totals, not from the mean of the plot rates: 500000 m² in 4
    // h is 50 / 4 = 12.50 ha/h, and 0 hours gives 0 instead of a division by zero. All values go
    // into one arg call, so a percent sign in the implement's name is not taken for a placeholder.
    const QString resumo
        = QStringLiteral("<b>%1</b> — %2 talhão(ões), %3 ha: <b>%4 tiros</b>, %5 manobras, %6 km percorridos, "
                         "<b>%7 h</b> (%8 ha/h)%9.")
              .arg(c.implemento->text().toHtmlEscaped(), QString::number(s.tirosPorTalhao.size()),
                  Talhoes::ha(area), QString::number(tiros), QString::number(manobras), num(s, dist / 1000, 1),
                  num(s, horas, 1), num(s, horas > 0 ? (area / 10000) / horas : 0, 2), combustivel);
    c.resumo->setText(resumo + aviso);
}

void inserirTabelaTiros(const EstadoPtr& sp)
{
    if (!janelaAtiva(sp->janela))
        return;
    // This must run before anything is read from the plans, because it may replace them; rows,
    // totals and text height all come from the same set.
    recalcularSeContornosMudaram(sp);
    Estado& s = *sp;
    // Read once, so that the rows, the total and the headings all gain the fuel column together or
    // not at all.
    const bool combustivel = s.c.consumo->value() > 0;
    std::vector<QStringList> linhas;
    std::vector<QPointF> pontos;
    double area = 0, horas = 0, litros = 0;
    int tiros = 0, manobras = 0;
    for (const Linha& l : s.tirosPorTalhao) {
        const Tiros::Resultado& r = l.resultado;
        QStringList row {l.nome, Talhoes::ha(r.areaTalhao), textoDirecao(s, r.direcao),
            QString::number(r.tiros.size()), num(s, r.tiroMedio, 0), QString::number(r.manobras),
            num(s, r.horas, 2)};
        if (combustivel)
            row << num(s, r.litros, 0);
        linhas.push_back(row);
        area += r.areaTalhao;
        tiros += int(r.tiros.size());
        manobras += r.manobras;
        horas += r.horas;
        litros += r.litros;
        // The points of all passes are gathered just to derive the text height from them.
        for (const auto& t : r.tiros)
            pontos.insert(pontos.end(), t.begin(), t.end());
    }
    // The empty cells stand under the bearing and the mean pass length, which have no total, and
    // keep the later figures under their headings.
    QStringList total {QStringLiteral("TOTAL"), Talhoes::ha(area), QString(), QString::number(tiros), QString(),
        QString::number(manobras), num(s, horas, 2)};
    QStringList cabecalhos {QStringLiteral("TALHÃO"), QStringLiteral("ÁREA (ha)"), QStringLiteral("RUMO"),
        QStringLiteral("TIROS"), QStringLiteral("TIRO MÉDIO (m)"), QStringLiteral("MANOBRAS"),
        QStringLiteral("HORAS")};
    if (combustivel) {
        total << num(s, litros, 0);
        cabecalhos << QStringLiteral("COMBUSTÍVEL (L)");
    }
    linhas.push_back(total);
    const double altura = alturaDoTextoDaTabela(pontos);
    const QString titulo = QStringLiteral("TIROS — %1 (%2 m)")
                               .arg(s.c.implemento->text().toUpper(), num(s, s.c.largura->value(), 1));
    // Everything needed after closing is copied out first; the title and height above also had to
    // be made while the controls were still there.
    KorvDesenho* d = s.janela.desenho;
    KorvHost* host = s.janela.host;
    // Set before close(), so that code running during the closing already finds the dialog marked
    // as ended.
    s.janela.encerrado = true;
    if (QWidget* w = s.janela.janela.data())
        w->close();
    // Placement starts after close(), because the dialog's finished handler clears the drawing's
    // preview.
    d->placeTable(titulo, cabecalhos, linhas, altura);
    host->showMessage(QStringLiteral("Tiros — clique no desenho para posicionar a tabela"));
}

} // namespace FerramentaTiros
