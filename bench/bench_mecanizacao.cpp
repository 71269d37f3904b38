// Slope for mechanization at farm sizes: the analysis (one slope grid per plot and one over all plots)
// and the dialog's recompute on the simulated host, on the sample farm with the machine's elevations and
// on 30 plots over 10^6 elevation points; and the opening of the dialog, which builds the terrain model.
#include "host_sim/ShpPontos.h"
#include "host_sim/SimHost.h"
#include "machines/Mecanizacao.h"
#include "machines/ui/MecanizacaoTool.h"
#include "plots/Talhoes.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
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

// The samples folder: $VINDRA_SAMPLES, else beside the build folder's parent (build/bench/..).
QString amostra(const QString& nome)
{
    const QString pasta = qEnvironmentVariableIsSet("VINDRA_SAMPLES")
        ? qEnvironmentVariable("VINDRA_SAMPLES")
        : QCoreApplication::applicationDirPath() + QStringLiteral("/../../samples");
    return QDir(pasta).filePath(nome);
}

// A drawing with its plots and elevation points.
struct Fazenda {
    std::vector<std::vector<QPointF>> talhoes;
    std::vector<KorvPonto> pontos;
    QString camada;
};

// The sample farm: its plots and survey points, with the machine's RTK elevations brought in or not.
const Fazenda& exemplo(bool comMaquina)
{
    static const Fazenda f = [] {
        Fazenda r;
        r.camada = QStringLiteral("TALHÕES");
        HostSim::SimHost host;
        host.definirTratadorDeFalha(falha);
        QString erro;
        HostSim::SimDesenho* d = host.abrirDesenho(amostra(QStringLiteral("fazenda.json")), &erro);
        if (!d) {
            falha(erro);
            return r;
        }
        for (int i = 0; i < d->polylineCount(); ++i) {
            if (d->polylineLayer(i) == r.camada && Talhoes::poliFechada(d->polylinePoints(i)))
                r.talhoes.push_back(d->polylinePoints(i));
        }
        r.pontos = d->points();
        std::vector<KorvPonto> maquina;
        if (!HostSim::lerPontosShp(
                amostra(QStringLiteral("cotas_maquina.shp")), QStringLiteral("COTA"), &maquina, &erro))
            falha(erro);
        for (KorvPonto& p : maquina)
            p.camada = QStringLiteral("COTAS DA MÁQUINA");
        r.pontos.insert(r.pontos.end(), maquina.begin(), maquina.end());
        return r;
    }();
    static const Fazenda levantamento = [] {
        Fazenda r = f;
        r.pontos.erase(std::remove_if(r.pontos.begin(), r.pontos.end(),
                           [](const KorvPonto& p) { return p.camada == QStringLiteral("COTAS DA MÁQUINA"); }),
            r.pontos.end());
        return r;
    }();
    return comMaquina ? f : levantamento;
}

// Argument of the benchmarks: 0 the sample farm's survey points, 1 with the machine's elevations too,
// 2 the farm of 30 plots.
// 30 plots of about 25 ha in 5 rows of 6 on rolling ground surveyed by 10^6 random points.
const Fazenda& grande()
{
    static const Fazenda f = [] {
        Fazenda r;
        r.camada = QStringLiteral("TALHÕES");
        std::mt19937 g(17);
        std::uniform_real_distribution<double> ux(0, 6000), uy(0, 5000);
        r.pontos.reserve(1000000);
        for (int i = 0; i < 1000000; ++i) {
            const double x = ux(g), y = uy(g);
            KorvPonto p;
            p.posicao = QPointF(kX0 + x, kY0 + y);
            p.cota = 650 + 0.04 * x + 0.015 * y + 12 * std::sin(x / 310.0) * std::cos(y / 270.0);
            p.camada = QStringLiteral("COTAS");
            r.pontos.push_back(p);
        }
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 6; ++j) {
                const double x = kX0 + 250 + j * 950, y = kY0 + 250 + i * 950;
                r.talhoes.push_back(
                    { { x, y }, { x + 500, y }, { x + 500, y + 500 }, { x, y + 500 }, { x, y } });
            }
        }
        return r;
    }();
    return f;
}

const Fazenda& fazenda(int64_t qual)
{
    return qual == 2 ? grande() : exemplo(qual == 1);
}

Terreno::Mdt terreno(const Fazenda& f)
{
    std::vector<Terreno::Ponto3> pts;
    for (const KorvPonto& p : f.pontos) {
        if (Mecanizacao::pontoEntraNoTerreno(p.cota, p.camada))
            pts.push_back({ p.posicao.x(), p.posicao.y(), p.cota });
    }
    return Terreno::gerarMdt(pts, Terreno::OpcoesMdt());
}

void BM_Analise(benchmark::State& state)
{
    const Fazenda& f = fazenda(state.range(0));
    const Terreno::Mdt mdt = terreno(f);
    const std::vector<Talhoes::Talhao> talhoes = Talhoes::montar(f.talhoes, {});
    for (auto _ : state) {
        const Mecanizacao::Analise a = Mecanizacao::analisar(mdt, talhoes, 8, QStringLiteral("Trator"));
        benchmark::DoNotOptimize(a.geral.areaTotal);
        state.counters["celulas"] = double(a.geral.colunas) * a.geral.linhas;
    }
    state.counters["pontos"] = double(mdt.pontos.size());
    state.counters["talhoes"] = double(talhoes.size());
}
BENCHMARK(BM_Analise)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

struct Dialogo {
    HostSim::SimHost host;
    QDialog* janela = nullptr;
};

// The tool opened on the farm with a machine chosen; opening builds the terrain model.
void abrir(Dialogo& d, const Fazenda& f)
{
    d.host.definirTratadorDeFalha(falha);
    HostSim::SimDesenho* desenho = d.host.novoDesenho();
    for (const auto& t : f.talhoes)
        desenho->adicionarPolilinha(t, f.camada);
    desenho->adicionarPontos(f.pontos);
    vindraMecanizacao(&d.host);
    const auto janelas = d.host.janelasDeFerramenta();
    d.janela = janelas.isEmpty() ? nullptr : qobject_cast<QDialog*>(janelas.last().data());
}

void BM_AberturaDoDialogo(benchmark::State& state)
{
    const Fazenda& f = fazenda(state.range(0));
    for (auto _ : state) {
        Dialogo d;
        abrir(d, f);
        benchmark::DoNotOptimize(d.janela);
        state.PauseTiming();
        delete d.janela;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AberturaDoDialogo)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);

// One recompute per iteration: the limit changes and editing finishes, as when the user types it.
void BM_RecalculoDoDialogo(benchmark::State& state)
{
    Dialogo d;
    abrir(d, fazenda(state.range(0)));
    if (!d.janela) {
        state.SkipWithError("o diálogo não abriu");
        return;
    }
    d.janela->findChild<QComboBox*>(QStringLiteral("mecMaquina"))->setEditText(QStringLiteral("Trator"));
    auto* limite = d.janela->findChild<QDoubleSpinBox*>(QStringLiteral("mecLimite"));
    double v = 8;
    for (auto _ : state) {
        v = v == 8 ? 12 : 8;
        limite->setValue(v);
        emit limite->editingFinished();
    }
    delete d.janela;
}
BENCHMARK(BM_RecalculoDoDialogo)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
