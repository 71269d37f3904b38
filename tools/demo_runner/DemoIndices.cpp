// Vegetation indices on the sample farm: the drone's 5-band multispectral image (imported into the
// drawing) gives the NDVI map and three management zones per plot, with urea doses and the prescription
// ZIP; an ordinary RGB photo opened as a file gives the VARI map.
#include "Demo.h"
#include "ImagemDrone.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

namespace {



// The result label, which must not show an error.
void resultado(DemoContexto& ctx, QWidget* j, const QString& rotulo)
{
    const QString r = ctx.widget<QLabel>(j, QStringLiteral("ndviResultado"))->text();
    if (r.contains(QStringLiteral("<span style='color:")))
        ctx.falhar(QStringLiteral("%1: %2").arg(rotulo, semHtml(r)));
    ctx.log(QStringLiteral("%1: %2").arg(rotulo, semHtml(r)));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
}

} // namespace

void demoIndices(DemoContexto& ctx)
{
    ctx.detalhe(ctx.areaDoTalhao(QStringLiteral("T-02")));
    QString erro;
    if (!ImagemDrone::gerar(ctx.saida, &erro))
        ctx.falhar(erro);
    const QString multi = ctx.arquivoDeSaida(QString::fromLatin1(ImagemDrone::kMultiespectral));
    ctx.log(QStringLiteral("imagens do drone: %1, %2").arg(QString::fromLatin1(ImagemDrone::kMultiespectral),
                                                           QString::fromLatin1(ImagemDrone::kRgb)));
    // The user imported the orthomosaic into the drawing.
    ctx.desenho().adicionarRaster(
        KorvRaster{QStringLiteral("Drone multiespectral"), multi, ImagemDrone::kEpsg, {}, false});

    ctx.rodarComando(QStringLiteral("NDVI"));
    QWidget* j = ctx.janela(QStringLiteral("vindraIndicesDialog"));
    ctx.log(QStringLiteral("imagem: %1").arg(ctx.widget<QLabel>(j, QStringLiteral("ndviInfoImagem"))->text()));
    ctx.log(QStringLiteral("bandas: %1").arg(ctx.widget<QComboBox>(j, QStringLiteral("ndviPreset"))->currentText()));
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("ndviCelula"))->setValue(5);

    // 1. The NDVI map.
    ctx.clicar(j, QStringLiteral("ndviGerarIndice"));
    resultado(ctx, j, QStringLiteral("NDVI"));
    ctx.figura(QStringLiteral("indices-1-ndvi.png"));

    // 2. Three zones per plot, smoothed, with urea doses and the prescription for the controller.
    ctx.widget<QSpinBox>(j, QStringLiteral("ndviZonas"))->setValue(3);
    ctx.widget<QCheckBox>(j, QStringLiteral("ndviPorTalhao"))->setChecked(true);
    ctx.clicar(j, QStringLiteral("ndviGerarZonas"));
    resultado(ctx, j, QStringLiteral("zonas"));
    ctx.figura(QStringLiteral("indices-2-zonas.png"));
    ctx.widget<QLineEdit>(j, QStringLiteral("ndviProduto"))->setText(QStringLiteral("Ureia"));
    ctx.widget<QLineEdit>(j, QStringLiteral("ndviUnidade"))->setText(QStringLiteral("kg/ha"));
    auto* doses = ctx.widget<QTableWidget>(j, QStringLiteral("ndviDoses"));
    const QStringList valores = {QStringLiteral("140"), QStringLiteral("110"), QStringLiteral("82,5")};
    for (int r = 0; r < doses->rowCount() && r < valores.size(); ++r)
        doses->item(r, 2)->setText(valores[r]);
    ctx.log(QStringLiteral("doses: %1").arg(semHtml(ctx.widget<QLabel>(j, QStringLiteral("ndviTotal"))->text())));
    ctx.responderFuso(22);
    ctx.responderSalvar(QStringLiteral("prescricao_ureia.zip"));
    ctx.clicar(j, QStringLiteral("ndviExportar"));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));

    // 3. An ordinary RGB photo of the farm, opened as a file: the VARI map.
    ctx.responderAbrir(ctx.arquivoDeSaida(QString::fromLatin1(ImagemDrone::kRgb)));
    ctx.clicar(j, QStringLiteral("ndviAbrir"));
    ctx.log(QStringLiteral("imagem: %1").arg(ctx.widget<QLabel>(j, QStringLiteral("ndviInfoImagem"))->text()));
    ctx.log(QStringLiteral("bandas: %1").arg(ctx.widget<QComboBox>(j, QStringLiteral("ndviPreset"))->currentText()));
    auto* indice = ctx.widget<QComboBox>(j, QStringLiteral("ndviIndice"));
    indice->setCurrentIndex(indice->findData(3)); // VARI
    ctx.clicar(j, QStringLiteral("ndviGerarIndice"));
    resultado(ctx, j, QStringLiteral("VARI"));
    ctx.figura(QStringLiteral("indices-3-vari.png"));
    j->close();
    ctx.processarEventos();
}
