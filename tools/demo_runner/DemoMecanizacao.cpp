// Slope for mechanization on the survey points of the sample farm: a tractor registered with its limit,
// the table of accepted and steep areas, the green/red map with its legend, the patches above the limit
// and the "Por talhão" workbook.
#include "Demo.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTableWidget>

void demoMecanizacao(DemoContexto& ctx)
{
    ctx.detalhe(ctx.areaDoTalhao(QStringLiteral("T-05")));
    ctx.rodarComando(QStringLiteral("MECANIZACAO"));
    QWidget* j = ctx.janela(QStringLiteral("vindraMecDialog"));
    ctx.log(QStringLiteral("talhões: %1")
                .arg(ctx.widget<QComboBox>(j, QStringLiteral("mecCamada"))->currentText()));
    ctx.widget<QComboBox>(j, QStringLiteral("mecMaquina"))->setEditText(QStringLiteral("Trator 4x4"));
    auto* limite = ctx.widget<QDoubleSpinBox>(j, QStringLiteral("mecLimite"));
    limite->setValue(8);
    emit limite->editingFinished();
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("mecMinimo"))->setValue(400);
    ctx.processarEventos();
    auto* tabela = ctx.widget<QTableWidget>(j, QStringLiteral("mecTabela"));
    for (int i = 0; i < tabela->rowCount(); ++i) {
        QStringList celulas;
        for (int c = 0; c < tabela->columnCount(); ++c)
            celulas << (tabela->item(i, c) ? tabela->item(i, c)->text() : QString());
        ctx.log(QStringLiteral("talhão: %1").arg(celulas.join(QStringLiteral(" | "))));
    }
    ctx.log(QStringLiteral("resumo: %1").arg(ctx.widget<QLabel>(j, QStringLiteral("mecResumo"))->text()));
    ctx.clicar(j, QStringLiteral("mecDesenharMapa"));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    ctx.clicar(j, QStringLiteral("mecDesenharAreas"));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    ctx.responderSalvar(QStringLiteral("declividade_mecanizacao.xlsx"));
    ctx.clicar(j, QStringLiteral("mecExcel"));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    j->close();
    ctx.processarEventos();
}
