// The plots window's recompute on farms of 300 and 4,800 plots: ticking a discount layer re-reads the
// drawing, assembles the plots (naming texts found through a bucket grid), computes the net areas,
// refills the table and saves the stored data.
#include "host_sim/SimHost.h"
#include "plots/ui/TalhoesJanela.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTableWidget>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr double kX0 = 600000.0;
constexpr double kY0 = 7400000.0;

void falha(const QString& m)
{
    std::fprintf(stderr, "%s\n", m.toLocal8Bit().constData());
}

// A wobbly ring of `n` vertices around a centre, closed.
std::vector<QPointF> anel(QPointF c, double raio, int n, std::mt19937& g)
{
    std::uniform_real_distribution<double> u(0.85, 1.0);
    std::vector<QPointF> r;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n;
        r.emplace_back(c.x() + raio * u(g) * std::cos(a), c.y() + raio * u(g) * std::sin(a));
    }
    r.push_back(r.front());
    return r;
}

// Plots of about 10 ha (`colunas` × `linhas`, 60 vertices each) with their names, about 17 loose texts
// per plot (5,000 for 300 plots), APP strips along each column and a road polygon in every plot.
void montarFazenda(HostSim::SimDesenho* d, int colunas, int linhas)
{
    std::mt19937 g(11);
    std::uniform_real_distribution<double> ux(0, colunas * 400), uy(0, linhas * 400);
    for (int i = 0; i < colunas; ++i) {
        for (int j = 0; j < linhas; ++j) {
            const QPointF c(kX0 + 200 + i * 400, kY0 + 200 + j * 400);
            d->adicionarPolilinha(anel(c, 185, 60, g), QStringLiteral("TALHÕES"));
            KorvTexto nome;
            nome.texto = QStringLiteral("T-%1").arg(i * linhas + j + 1, 4, 10, QLatin1Char('0'));
            nome.posicao = c;
            nome.camada = QStringLiteral("TALHÕES");
            d->adicionarTexto(nome);
            const QPointF e(c.x() - 200, c.y() - 10);
            d->adicionarPolilinha({e, e + QPointF(400, 0), e + QPointF(400, 8), e + QPointF(0, 8), e},
                                  QStringLiteral("ESTRADAS"));
        }
        d->adicionarPolilinha(anel(QPointF(kX0 + i * 400, kY0 + 3000), 60, 120, g), QStringLiteral("APP"));
    }
    const int soltos = 5000 * colunas * linhas / 300;
    for (int k = 0; k < soltos; ++k) {
        KorvTexto t;
        t.texto = QStringLiteral("cota %1").arg(k);
        t.posicao = QPointF(kX0 + ux(g), kY0 + uy(g));
        t.camada = QStringLiteral("ANOTAÇÕES");
        d->adicionarTexto(t);
    }
}

void BM_TalhoesJanelaDescontoMarcado(benchmark::State& state)
{
    HostSim::SimHost host;
    host.definirTratadorDeFalha(falha);
    const int colunas = int(state.range(0)), linhas = int(state.range(1));
    montarFazenda(host.novoDesenho(), colunas, linhas);
    vindraTalhoes(&host);
    const auto janelas = host.janelasDeFerramenta();
    QDialog* dlg = janelas.isEmpty() ? nullptr : qobject_cast<QDialog*>(janelas.last().data());
    auto* descontos = dlg ? dlg->findChild<QListWidget*>(QStringLiteral("vindraDescontos")) : nullptr;
    auto* tabela = dlg ? dlg->findChild<QTableWidget*>(QStringLiteral("vindraTabela")) : nullptr;
    if (!descontos || !tabela || tabela->rowCount() != colunas * linhas) {
        state.SkipWithError("janela dos talhões não abriu com todos os talhões");
        return;
    }
    QListWidgetItem* estradas = descontos->findItems(QStringLiteral("ESTRADAS"), Qt::MatchExactly).value(0);
    if (!estradas) {
        state.SkipWithError("camada ESTRADAS fora da lista de descontos");
        return;
    }
    bool marcar = estradas->checkState() != Qt::Checked;
    for (auto _ : state) {
        estradas->setCheckState(marcar ? Qt::Checked : Qt::Unchecked);
        marcar = !marcar;
        QCoreApplication::processEvents(); // as the event loop does between two clicks
    }
    state.counters["talhoes"] = colunas * linhas;
    delete dlg;
}
BENCHMARK(BM_TalhoesJanelaDescontoMarcado)->Args({20, 15})->Args({80, 60})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
