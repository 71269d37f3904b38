// The machine passes dialog's recompute, driven through the simulated host as a field change does it:
// on the sample farm (run from the source tree, or with VINDRA_SAMPLES naming the samples folder) and on
// 30 and 300 plots with receiver-logged outlines of 2 000 vertices each.
#include "host_sim/SimHost.h"
#include "passes_tool/TirosTool.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr double kX0 = 600000.0;
constexpr double kY0 = 7500000.0;

void falha(const QString& m)
{
    std::fprintf(stderr, "%s\n", m.toLocal8Bit().constData());
}

QDialog* abrir(HostSim::SimHost& host)
{
    vindraTiros(&host);
    const auto janelas = host.janelasDeFerramenta();
    return janelas.isEmpty() ? nullptr : qobject_cast<QDialog*>(janelas.last().data());
}

// Width 12 m, two headland rounds, 7 km/h; `modo` (range 0) as stored by the dialog (0 best, 1 angle,
// 2 controlled gradient).
void ajustes(int modo)
{
    QSettings cfg(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Korvendo"), QStringLiteral("Korvendo"));
    cfg.setValue(QStringLiteral("VINDRA/tirosLargura"), 12.0);
    cfg.setValue(QStringLiteral("VINDRA/tirosVoltas"), 2);
    cfg.setValue(QStringLiteral("VINDRA/tirosVelocidade"), 7.0);
    cfg.setValue(QStringLiteral("VINDRA/tirosRaioGiro"), 6.0);
    cfg.setValue(QStringLiteral("VINDRA/tirosModo"), modo);
}

// The dialog opened on the host's drawing with the settings of `modo`; each iteration is one field
// change: the width alternates between 12 and 12.5 m (every plan is made again), or (mudanca = 1) a
// letter is typed into the implement name (every plan is reused), or (mudanca = 2) the speed alternates
// between 7 and 7.5 km/h (every plan's times change, its passes stay).
void recalcularPorMudanca(benchmark::State& state, HostSim::SimHost& host, int modo, int mudanca)
{
    ajustes(modo);
    QElapsedTimer relogio;
    relogio.start();
    QDialog* dlg = abrir(host);
    state.counters["abrir_ms"] = double(relogio.elapsed());
    if (!dlg) {
        state.SkipWithError("sem janela");
        return;
    }
    auto* largura = dlg->findChild<QDoubleSpinBox*>(QStringLiteral("tirosLargura"));
    auto* nome = dlg->findChild<QLineEdit*>(QStringLiteral("tirosImplemento"));
    auto* velocidade = dlg->findChild<QDoubleSpinBox*>(QStringLiteral("tirosVelocidade"));
    bool alterna = false;
    for (auto _ : state) {
        if (mudanca == 1)
            nome->setText(nome->text().size() > 40 ? QString() : nome->text() + QLatin1Char('a'));
        else if (mudanca == 2)
            velocidade->setValue(alterna ? 7.0 : 7.5);
        else
            largura->setValue(alterna ? 12.0 : 12.5);
        alterna = !alterna;
    }
    delete dlg;
}

void BM_TirosFazenda(benchmark::State& state)
{
    HostSim::SimHost host;
    host.definirTratadorDeFalha(falha);
    const QString pasta = qEnvironmentVariableIsEmpty("VINDRA_SAMPLES") ? QStringLiteral("samples")
                                                                         : qEnvironmentVariable("VINDRA_SAMPLES");
    QString erro;
    if (!host.abrirDesenho(QDir(pasta).filePath(QStringLiteral("fazenda.json")), &erro)) {
        state.SkipWithError(qPrintable(QStringLiteral("sem a fazenda de exemplo: ") + erro));
        return;
    }
    recalcularPorMudanca(state, host, int(state.range(0)), int(state.range(1)));
}
BENCHMARK(BM_TirosFazenda)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

// range(2) plots of 20-30 ha in rows of 6 (30) or 20 (300), each outline logged every 1-1.5 m with RTK
// jitter: 2 000 vertices; elevation points every 100 m over the farm (a valley across it) for the
// controlled gradient.
void BM_TirosTalhoesRtk(benchmark::State& state)
{
    HostSim::SimHost host;
    host.definirTratadorDeFalha(falha);
    HostSim::SimDesenho* d = host.novoDesenho();
    std::mt19937 gerador(11);
    std::normal_distribution<double> ruido(0.0, 0.02);
    const int total = int(state.range(2));
    const int colunas = total >= 300 ? 20 : 6;
    const int linhas = (total + colunas - 1) / colunas;
    for (int k = 0; k < total; ++k) {
        const int i = k % colunas, j = k / colunas;
        const QPointF c(kX0 + 300 + i * 800, kY0 + 300 + j * 800);
        std::vector<QPointF> anel;
        const int n = 2000;
        for (int v = 0; v < n; ++v) {
            const double t = 2 * M_PI * v / n;
            const double r = 280 + 30 * std::sin(3 * t + i) + 15 * std::cos(5 * t + j);
            anel.emplace_back(
                c.x() + r * std::cos(t) + ruido(gerador), c.y() + 0.9 * r * std::sin(t) + ruido(gerador));
        }
        anel.push_back(anel.front());
        d->adicionarPolilinha(anel, QStringLiteral("TALHÕES"));
    }
    for (double x = kX0; x <= kX0 + colunas * 800; x += 100) {
        for (double y = kY0; y <= kY0 + linhas * 800; y += 100) {
            KorvPonto p;
            p.posicao = QPointF(x, y);
            p.cota
                = 500 + 0.04 * std::abs(x - kX0 - colunas * 400) + 0.01 * (y - kY0) + 3 * std::sin(x / 170);
            p.camada = QStringLiteral("PONTOS COTADOS");
            d->adicionarPonto(p);
        }
    }
    recalcularPorMudanca(state, host, int(state.range(0)), int(state.range(1)));
}
BENCHMARK(BM_TirosTalhoesRtk)
    ->Args({0, 0, 30})
    ->Args({1, 0, 30})
    ->Args({2, 0, 30})
    ->Args({0, 1, 30})
    ->Args({2, 1, 30})
    ->Args({2, 2, 30})
    ->Args({0, 0, 300})
    ->Args({1, 0, 300})
    ->Args({2, 0, 300})
    ->Args({0, 1, 300})
    ->Args({2, 1, 300})
    ->Args({2, 2, 300})
    ->Unit(benchmark::kMillisecond);

// One plot of 100 ha logged with 2 000 vertices whose stored working boundary holds range(0) cut-outs of
// range(1) vertices each (2 m squares scattered over it, or one wavy ellipse of 10^6 points): the time to
// open the dialog (its boundary and plan made) and, per iteration, a width change that plans again.
void BM_TirosAbrirComRecortes(benchmark::State& state)
{
    HostSim::SimHost host;
    host.definirTratadorDeFalha(falha);
    HostSim::SimDesenho* d = host.novoDesenho();
    const QPointF c(kX0 + 1000, kY0 + 1000);
    std::mt19937 gerador(5);
    std::normal_distribution<double> ruido(0.0, 0.05);
    std::vector<QPointF> anel;
    for (int v = 0; v < 2000; ++v) {
        const double t = 2 * M_PI * v / 2000;
        anel.emplace_back(c.x() + 630 * std::cos(t) + ruido(gerador), c.y() + 500 * std::sin(t) + ruido(gerador));
    }
    anel.push_back(anel.front());
    const QString camada = QStringLiteral("TALHÕES");
    d->adicionarPolilinha(anel, camada);
    KorvTexto nome;
    nome.texto = QStringLiteral("T-A");
    nome.posicao = c;
    nome.camada = camada;
    d->adicionarTexto(nome);
    const int n = int(state.range(0)), pontos = int(state.range(1));
    std::uniform_real_distribution<double> u(-350, 350);
    QJsonArray recortes;
    for (int k = 0; k < n; ++k) {
        QJsonArray pts;
        if (pontos <= 4) {
            const QPointF q = c + QPointF(u(gerador), 0.7 * u(gerador));
            for (const QPointF& e : {q, q + QPointF(2, 0), q + QPointF(2, 2), q + QPointF(0, 2)})
                pts.append(QJsonArray {e.x(), e.y()});
        } else {
            for (int j = 0; j < pontos; ++j) {
                const double t = 2 * M_PI * j / pontos;
                pts.append(QJsonArray {c.x() + 60 * std::cos(t) + 0.01 * std::sin(97 * t), c.y() + 40 * std::sin(t)});
            }
        }
        recortes.append(QJsonObject {{QStringLiteral("pts"), pts}, {QStringLiteral("dist"), 0}});
    }
    const QJsonObject talhao {{QStringLiteral("nVert"), 2000}, {QStringLiteral("lados"), QJsonArray {}},
        {QStringLiteral("recortes"), recortes}};
    d->writeData(QStringLiteral("vindraLimiteTrabalho"),
                 QJsonObject {{camada, QJsonObject {{QStringLiteral("T-A"), talhao}}}});
    recalcularPorMudanca(state, host, 1, 0);
}
BENCHMARK(BM_TirosAbrirComRecortes)->Args({20000, 4})->Args({1, 1000000})->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config; // the tool reads its settings here, not from the user's store
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
