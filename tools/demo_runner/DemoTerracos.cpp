// Terraces and level planting on the survey points of the sample farm: IAC spacing, the lines drawn
// into the drawing and the table placed beside the plots.
#include "Demo.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

void demoTerracos(DemoContexto& ctx)
{
    ctx.detalhe(ctx.areaDoTalhao(QStringLiteral("T-03")));
    ctx.rodarComando(QStringLiteral("TERRACOS"));
    QWidget* j = ctx.janela(QStringLiteral("vindraTerracosDialog"));
    // The terrain model comes from the survey points only.
    auto* pontos = ctx.widget<QListWidget>(j, QStringLiteral("terPontos"));
    for (int i = 0; i < pontos->count(); ++i) {
        QListWidgetItem* it = pontos->item(i);
        it->setCheckState(it->data(Qt::UserRole).toString() == QStringLiteral("PONTOS COTADOS")
                ? Qt::Checked
                : Qt::Unchecked);
        ctx.log(
            QStringLiteral("pontos: %1 %2").arg(it->text(), it->checkState() == Qt::Checked ? "[x]" : "[ ]"));
    }
    ctx.log(QStringLiteral("resumo: %1").arg(ctx.widget<QLabel>(j, QStringLiteral("terResumo"))->text()));
    // A clay soil under annual crops with minimum tillage.
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("terK"))->setValue(1.1);
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("terU"))->setValue(1.25);
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("terM"))->setValue(1.0);
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("terPlantioACada"))->setValue(20);
    ctx.processarEventos();
    auto* tabela = ctx.widget<QTableWidget>(j, QStringLiteral("terTabela"));
    for (int i = 0; i < tabela->rowCount(); ++i) {
        QStringList celulas;
        for (int c = 0; c < tabela->columnCount(); ++c)
            celulas << (tabela->item(i, c) ? tabela->item(i, c)->text() : QString());
        ctx.log(QStringLiteral("talhão: %1").arg(celulas.join(QStringLiteral(" | "))));
    }
    ctx.log(QStringLiteral("resumo: %1").arg(ctx.widget<QLabel>(j, QStringLiteral("terResumo"))->text()));
    ctx.clicar(j, QStringLiteral("terGerar"));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    ctx.clicar(j, QStringLiteral("terTabelaDesenho"));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    // The user clicks west of the plots to place the table.
    HostSim::SimDesenho& d = ctx.desenho();
    double xMin = 1e300, yMax = -1e300;
    for (int i = 0; i < d.polylineCount(); ++i) {
        for (const QPointF& p : d.polylinePoints(i)) {
            xMin = std::min(xMin, p.x());
            yMax = std::max(yMax, p.y());
        }
    }
    if (!d.posicionarTabela(QPointF(xMin - 900, yMax)))
        ctx.falhar(QStringLiteral("a tabela dos terraços não ficou pendente"));
    ctx.processarEventos();
}
