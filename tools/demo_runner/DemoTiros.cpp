// Machine passes on the sample farm with the planter profile: every plot in its best direction with two
// headland rounds, drawn; T-01 with an edited working boundary and a cut-out; straight against
// controlled-gradient passes; and a plot with a receiver-logged outline of a few thousand vertices on a
// layer of its own.
#include "Demo.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <cmath>
#include <random>

namespace {

const QString kGps = QStringLiteral("TALHÕES GPS");
const QString kBenfeitorias = QStringLiteral("BENFEITORIAS");

// A lobed outline logged by an RTK receiver about every metre, with its jitter: about 3 000 vertices, the same
// every run.
std::vector<QPointF> contornoGps()
{
    std::mt19937 gerador(20240917u);
    std::normal_distribution<double> ruido(0.0, 0.02); // RTK
    const QPointF centro(601950, 7399700);
    std::vector<QPointF> anel;
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        const double r = 380 + 45 * std::sin(3 * t) + 25 * std::cos(5 * t + 0.7) + 10 * std::sin(11 * t);
        anel.emplace_back(centro.x() + r * std::cos(t) * 1.25 + ruido(gerador), centro.y() + r * std::sin(t) + ruido(gerador));
    }
    anel.push_back(anel.front());
    return anel;
}

void logTabela(DemoContexto& ctx, QWidget* j)
{
    auto* tabela = ctx.widget<QTableWidget>(j, QStringLiteral("tirosTabela"));
    for (int i = 0; i < tabela->rowCount(); ++i) {
        QStringList celulas;
        for (int c = 0; c < tabela->columnCount(); ++c)
            celulas << (tabela->item(i, c) ? tabela->item(i, c)->text() : QString());
        ctx.log(QStringLiteral("talhão: %1").arg(celulas.join(QStringLiteral(" | "))));
    }
    ctx.log(QStringLiteral("resumo: %1").arg(ctx.widget<QLabel>(j, QStringLiteral("tirosResumo"))->text()));
}


} // namespace

void demoTiros(DemoContexto& ctx)
{
    ctx.detalhe(ctx.areaDoTalhao(QStringLiteral("T-01")));
    HostSim::SimDesenho& d = ctx.desenho();
    d.adicionarPolilinha(contornoGps(), kGps, QColor("#8e24aa"));
    KorvTexto nome;
    nome.texto = QStringLiteral("GPS-01");
    nome.posicao = QPointF(601950, 7399700);
    nome.camada = kGps;
    d.adicionarTexto(nome);
    d.adicionarPolilinha({{599760, 7400420}, {599840, 7400420}, {599840, 7400480}, {599760, 7400480}, {599760, 7400420}},
        kBenfeitorias, QColor("#795548"));

    ctx.rodarComando(QStringLiteral("TIROS"));
    QWidget* j = ctx.janela(QStringLiteral("vindraTirosDialog"));
    auto* camada = ctx.widget<QComboBox>(j, QStringLiteral("tirosCamada"));
    ctx.log(QStringLiteral("camada dos talhões: %1").arg(camada->currentText()));
    // The planter of the profiles step when it is there (two headland rounds), else a 12 m one typed in.
    auto* perfil = ctx.widget<QComboBox>(j, QStringLiteral("tirosPerfil"));
    const int i = perfil->findText(QStringLiteral("Plantadeira soja 18 linhas"));
    if (i >= 0) {
        perfil->setCurrentIndex(i);
        emit perfil->activated(i);
        ctx.log(QStringLiteral("perfil aplicado: %1").arg(perfil->currentText()));
    } else {
        perfil->setEditText(QStringLiteral("Plantadeira 24 linhas"));
        ctx.widget<QDoubleSpinBox>(j, QStringLiteral("tirosLargura"))->setValue(12);
        ctx.widget<QSpinBox>(j, QStringLiteral("tirosVoltas"))->setValue(2);
        ctx.widget<QDoubleSpinBox>(j, QStringLiteral("tirosVelocidade"))->setValue(7);
        ctx.widget<QDoubleSpinBox>(j, QStringLiteral("tirosConsumo"))->setValue(20);
        ctx.widget<QDoubleSpinBox>(j, QStringLiteral("tirosRaioGiro"))->setValue(6);
        ctx.widget<QDoubleSpinBox>(j, QStringLiteral("tirosManobra"))->setValue(25);
    }
    ctx.processarEventos();
    ctx.log(QStringLiteral("manobra: %1").arg(ctx.widget<QLabel>(j, QStringLiteral("tirosManobraInfo"))->text()));
    ctx.log(QStringLiteral("declividade: %1").arg(ctx.widget<QLabel>(j, QStringLiteral("tirosDeclividade"))->text()));

    // The receiver-logged plot, timed.
    QElapsedTimer relogio;
    relogio.start();
    camada->setCurrentText(kGps);
    ctx.processarEventos();
    ctx.log(QStringLiteral("camada %1 (%2 vértices): %3 ms").arg(kGps).arg(contornoGps().size()).arg(relogio.elapsed()));
    ctx.log(QStringLiteral("GPS-01: %1 lado(s) automáticos")
                .arg(ctx.widget<QTableWidget>(j, QStringLiteral("limTabela"))->rowCount()));
    logTabela(ctx, j);
    camada->setCurrentText(QStringLiteral("TALHÕES"));
    ctx.processarEventos();

    // 1. Every plot in its best direction, drawn.
    logTabela(ctx, j);
    ctx.clicar(j, QStringLiteral("tirosGerar"));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    ctx.figura(QStringLiteral("tiros-1-melhor-rumo.png"));

    // 2. T-01: the first side manoeuvres inside on a 20 m band with a rounded corner, the yard cut out.
    ctx.widget<QComboBox>(j, QStringLiteral("limTalhao"))->setCurrentText(QStringLiteral("T-01"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the rows of the plot before
    ctx.processarEventos();
    ctx.widget<QComboBox>(j, QStringLiteral("limManobra0"))->setCurrentIndex(1);
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("limDist0"))->setValue(20);
    ctx.widget<QComboBox>(j, QStringLiteral("limCanto0"))->setCurrentIndex(1);
    ctx.clicar(j, QStringLiteral("limRecorte"));
    ctx.clicarDentro(QPointF(599800, 7400450), kBenfeitorias);
    ctx.widget<QDoubleSpinBox>(j, QStringLiteral("limRecorteDist0"))->setValue(5);
    ctx.processarEventos();
    auto* lados = ctx.widget<QTableWidget>(j, QStringLiteral("limTabela"));
    ctx.log(QStringLiteral("T-01: %1 lado(s), %2 recorte(s)")
                .arg(lados->rowCount())
                .arg(ctx.widget<QTableWidget>(j, QStringLiteral("limRecortes"))->rowCount()));
    logTabela(ctx, j);
    ctx.clicar(j, QStringLiteral("tirosGerar"));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    ctx.figura(QStringLiteral("tiros-2-limite-de-trabalho.png"));

    // 3. Straight against controlled gradient, on the survey points.
    ctx.clicar(j, QStringLiteral("tirosComparar"));
    auto* comparacao = ctx.widget<QLabel>(j, QStringLiteral("tirosComparacao"));
    ctx.log(QStringLiteral("comparação: %1").arg(comparacao->text()));
    QDialog* dlg = qobject_cast<QDialog*>(j);
    if (dlg) {
        dlg->ensurePolished();
        dlg->adjustSize();
        const QString arquivo = QStringLiteral("tiros-3-comparacao.png");
        ctx.gravarPng(arquivo, dlg->grab().toImage(), QStringLiteral("não foi possível gravar %1").arg(arquivo));
        ctx.log(QStringLiteral("imagem: %1").arg(arquivo));
    }
    ctx.clicar(j, QStringLiteral("tirosTabelaDesenho"));
    ctx.log(QStringLiteral("status: %1").arg(ctx.host.ultimaMensagem()));
    if (!d.posicionarTabela(QPointF(597500, 7401400)))
        ctx.falhar(QStringLiteral("a tabela dos tiros não ficou pendente"));
    ctx.processarEventos();
}
