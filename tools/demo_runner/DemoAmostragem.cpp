// Soil sampling on the sample farm: a grid of one sample per 5 ha over the plots, the three field files,
// the laboratory's report of those samples imported, a fertility map and the liming map with its table.
#include "Demo.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>

namespace {



void escolher(DemoContexto& ctx, QComboBox* c, const QString& texto)
{
    const int i = c->findText(texto);
    if (i < 0)
        ctx.falhar(QStringLiteral("\"%1\" não está em %2").arg(texto, c->objectName()));
    c->setCurrentIndex(i);
}

} // namespace

void demoAmostragem(DemoContexto& ctx)
{
    ctx.detalhe(ctx.areaDoTalhao(QStringLiteral("T-03")));
    ctx.rodarComando(QStringLiteral("AMOSTRAGEM"));
    QWidget* j = ctx.janela(QStringLiteral("vindraAmostragemDialog"));
    ctx.log(QStringLiteral("camada dos talhões: %1")
                .arg(ctx.widget<QComboBox>(j, QStringLiteral("amoCamadaTalhoes"))->currentText()));

    // 1. The grid and the field files.
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("amoDensidade"))->setValue(5);
    ctx.log(QStringLiteral("grade: %1").arg(semHtml(ctx.widget<QLabel>(j, QStringLiteral("amoInfoGrade"))->text())));
    ctx.clicar(j, QStringLiteral("amoGerarPontos"));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    ctx.figura(QStringLiteral("amostragem-1-grade.png"));
    ctx.responderSalvar(QStringLiteral("Amostras de solo.csv"));
    ctx.clicar(j, QStringLiteral("amoCsv"));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    for (const char* f : {"gpx", "kml"}) {
        ctx.responderFuso(22);
        ctx.responderSalvar(QStringLiteral("Amostras de solo.%1").arg(QLatin1String(f)));
        ctx.clicar(j, QStringLiteral("amo%1").arg(QString::fromLatin1(f).left(1).toUpper() + QLatin1String(f + 1)));
        ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    }

    // 2. The laboratory's report of those samples.
    ctx.responderAbrir(ctx.amostra(QStringLiteral("laudo_amostras.csv")));
    ctx.clicar(j, QStringLiteral("amoImportar"));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    const QString info = semHtml(ctx.widget<QLabel>(j, QStringLiteral("amoInfoLaudo"))->text());
    ctx.log(QStringLiteral("laudo: %1").arg(info));
    // Every sample of the report has its point; one point's sample never reached the laboratory.
    if (info.contains(QStringLiteral("Sem ponto no desenho")))
        ctx.falhar(QStringLiteral("o laudo não corresponde aos pontos: %1").arg(info));
    auto* tabela = ctx.widget<QTableWidget>(j, QStringLiteral("amoTabelaLaudo"));
    ctx.log(QStringLiteral("tabela do laudo: %1 amostras × %2 colunas").arg(tabela->rowCount()).arg(tabela->columnCount()));
    ctx.figura(QStringLiteral("amostragem-2-laudo.png"));

    // 3. A fertility map of phosphorus.
    auto* atributo = ctx.widget<QComboBox>(j, QStringLiteral("amoAtributo"));
    escolher(ctx, atributo, QString::fromUtf8("P meh (mg/dm³)"));
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("amoResolucao"))->setValue(10);
    ctx.widget<QSpinBox>(j, QStringLiteral("amoClasses"))->setValue(5);
    ctx.clicar(j, QStringLiteral("amoGerarMapa"));
    ctx.log(QStringLiteral("mapa: %1").arg(semHtml(ctx.widget<QLabel>(j, QStringLiteral("amoResultado"))->text())));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    ctx.figura(QStringLiteral("amostragem-3-mapa-fosforo.png"));

    // 4. Liming to 70 % base saturation with a lime of PRNT 85 %, and its table beside the plots.
    escolher(ctx, atributo, QString::fromUtf8("Calcário — necessidade de calagem (t/ha)"));
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("amoV2"))->setValue(70);
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("amoPrnt"))->setValue(85);
    ctx.clicar(j, QStringLiteral("amoGerarMapa"));
    ctx.log(QStringLiteral("calagem: %1").arg(semHtml(ctx.widget<QLabel>(j, QStringLiteral("amoResultado"))->text())));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    ctx.clicar(j, QStringLiteral("amoTabelaTalhao"));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    HostSim::SimDesenho& d = ctx.desenho();
    double xMin = 1e300, yMin = 1e300;
    for (int i = 0; i < d.polylineCount(); ++i)
        for (const QPointF& p : d.polylinePoints(i)) {
            xMin = std::min(xMin, p.x());
            yMin = std::min(yMin, p.y());
        }
    if (!d.posicionarTabela(QPointF(xMin, yMin - 150)))
        ctx.falhar(QStringLiteral("a tabela de calagem não ficou pendente"));
    ctx.processarEventos();
}
