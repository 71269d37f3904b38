// The two terrain tools at the sizes of a real farm, driven through their dialogs on the simulated host:
// the terraces recompute (30 plots, 50,000 survey points) and a machine-elevation run on 10^6 points.
#include "host_sim/SimHost.h"
#include "terrain/ui/MdtMaquinaTool.h"
#include "terrain/ui/TerracosTool.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr double kX0 = 600000.0;
constexpr double kY0 = 7500000.0;

// Rolling ground: a regional slope with hills of a few hundred metres.
double relevo(double x, double y)
{
    return 650 + 0.04 * x + 0.015 * y + 12 * std::sin(x / 310.0) * std::cos(y / 270.0)
        + 4 * std::sin((x + y) / 90.0);
}

QDialog* ultimaJanela(HostSim::SimHost& host)
{
    const auto janelas = host.janelasDeFerramenta();
    return janelas.isEmpty() ? nullptr : qobject_cast<QDialog*>(janelas.last().data());
}

void falha(const QString& m)
{
    std::fprintf(stderr, "%s\n", m.toLocal8Bit().constData());
}

// 30 plots of about 25 ha on a 6 km × 5 km survey of 50,000 points.
void BM_TerracosRecalculo(benchmark::State& state)
{
    HostSim::SimHost host;
    host.definirTratadorDeFalha(falha);
    HostSim::SimDesenho* d = host.novoDesenho();
    std::mt19937 gerador(7);
    std::uniform_real_distribution<double> ux(0, 6000), uy(0, 5000);
    std::vector<KorvPonto> pts;
    pts.reserve(50000);
    for (int i = 0; i < 50000; ++i) {
        KorvPonto p;
        const double x = ux(gerador), y = uy(gerador);
        p.posicao = QPointF(kX0 + x, kY0 + y);
        p.cota = relevo(x, y);
        p.camada = QStringLiteral("LEVANTAMENTO");
        pts.push_back(p);
    }
    d->adicionarPontos(pts);
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 5; ++j) {
            const double x = kX0 + 200 + i * 950, y = kY0 + 150 + j * 960;
            d->adicionarPolilinha({QPointF(x, y), QPointF(x + 520, y + 40), QPointF(x + 500, y + 510),
                                      QPointF(x - 10, y + 480), QPointF(x, y)},
                QStringLiteral("TALHÕES"));
        }
    }
    vindraTerracos(&host);
    QDialog* dlg = ultimaJanela(host);
    if (!dlg) {
        state.SkipWithError("sem janela");
        return;
    }
    auto* k = dlg->findChild<QDoubleSpinBox*>(QStringLiteral("terK"));
    dlg->findChild<QDoubleSpinBox*>(QStringLiteral("terU"))->setValue(1.25);
    dlg->findChild<QDoubleSpinBox*>(QStringLiteral("terM"))->setValue(1.0);
    dlg->findChild<QDoubleSpinBox*>(QStringLiteral("terPlantioACada"))->setValue(20);
    bool alterna = false;
    for (auto _ : state) {
        k->setValue(alterna ? 1.0 : 1.1); // every change recomputes
        alterna = !alterna;
    }
    delete dlg;
}
BENCHMARK(BM_TerracosRecalculo)->Unit(benchmark::kMillisecond);

// A harvest log of 10^6 points: passes 9 m apart, a point every metre, over 3 km × 3 km; 1 m pixels,
// smoothing, slope map, contours and both GeoTIFF files.
void BM_MdtMaquinaGerar(benchmark::State& state)
{
    HostSim::SimHost host;
    host.definirTratadorDeFalha(falha);
    HostSim::SimDesenho* d = host.novoDesenho();
    d->definirFuso(22);
    std::mt19937 gerador(11);
    std::normal_distribution<double> ruido(0, 0.03);
    std::vector<KorvPonto> pts;
    pts.reserve(1000000);
    for (int passada = 0; passada < 334 && int(pts.size()) < 1000000; ++passada) {
        const double x = 4.5 + 9.0 * passada;
        const double desnivel = passada % 2 ? 0.05 : -0.05; // the saw-tooth between passes
        for (int i = 0; i < 3000 && int(pts.size()) < 1000000; ++i) {
            KorvPonto p;
            p.posicao = QPointF(kX0 + x, kY0 + i + 0.5);
            p.cota = relevo(x, i) + desnivel + ruido(gerador);
            p.camada = QStringLiteral("COLHEITA");
            pts.push_back(p);
        }
    }
    d->adicionarPontos(pts);
    QTemporaryDir tmp;
    for (auto _ : state) {
        vindraMdtMaquina(&host);
        QDialog* dlg = ultimaJanela(host);
        if (!dlg) {
            state.SkipWithError("sem janela");
            return;
        }
        dlg->findChild<QRadioButton*>(QStringLiteral("mdtRetangulo"))->setChecked(true);
        dlg->findChild<QCheckBox*>(QStringLiteral("mdtDeclividade"))->setChecked(true);
        dlg->findChild<QLineEdit*>(QStringLiteral("mdtArquivo"))
            ->setText(tmp.path() + QStringLiteral("/mdt.tif"));
        dlg->findChild<QPushButton*>(QStringLiteral("mdtGerar"))->click();
        delete dlg;
    }
}
BENCHMARK(BM_MdtMaquinaGerar)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config; // the tools save their settings: keep them out of the user's store
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
