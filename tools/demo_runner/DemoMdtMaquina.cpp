// The terrain model from the machine's elevations: the harvest log brought in by the host's shapefile
// import, smoothed, triangulated and written as elevation and slope GeoTIFF files, with the maps,
// legends and contours in the drawing.
#include "Demo.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

void demoMdtMaquina(DemoContexto& ctx)
{
    ctx.detalhe(ctx.areaDoTalhao(QStringLiteral("T-06")));
    ctx.rodarComando(QStringLiteral("MDTMAQUINA"));
    QWidget* j = ctx.janela(QStringLiteral("vindraMdtDialog"));
    const QString camada = QStringLiteral("COTAS DA MÁQUINA");
    ctx.host.responderImportacaoShp(
        {ctx.amostra(QStringLiteral("cotas_maquina.shp")), camada, QStringLiteral("COTA")});
    ctx.clicar(j, QStringLiteral("mdtImportarShp"));
    auto* combo = ctx.widget<QComboBox>(j, QStringLiteral("mdtCamada"));
    combo->setCurrentText(camada);
    if (combo->currentText() != camada)
        ctx.falhar(QStringLiteral("a importação não trouxe a camada %1").arg(camada));
    ctx.log(QStringLiteral("pontos: %1").arg(ctx.widget<QLabel>(j, QStringLiteral("mdtInfoPontos"))->text()));
    ctx.widget<QRadioButton>(j, QStringLiteral("mdtDentroTalhoes"))->setChecked(true);
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("mdtPixel"))->setValue(2);
    ctx.widget<QCheckBox>(j, QStringLiteral("mdtDeclividade"))->setChecked(true);
    ctx.widget<QLineEdit>(j, QStringLiteral("mdtArquivo"))
        ->setText(ctx.arquivoDeSaida(QStringLiteral("mdt_maquina.tif")));
    ctx.clicar(j, QStringLiteral("mdtGerar"));
    ctx.log(QStringLiteral("resumo: %1").arg(ctx.widget<QLabel>(j, QStringLiteral("mdtResumo"))->text()));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    // The user switches the machine points off to see the maps under them.
    ctx.desenho().definirVisivel(camada, false);
    for (QAbstractButton* b : j->findChildren<QAbstractButton*>())
        if (b->text() == QStringLiteral("Fechar")) {
            b->click();
            break;
        }
    ctx.processarEventos();
}
