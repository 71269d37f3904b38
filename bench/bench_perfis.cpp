// Importing a machine-profiles exchange file: reading it and giving every profile a free name, with many
// clashing names and with many distinct ones.
#include "machines/Perfis.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

// `n` profiles with `nomes` distinct names (each repeated n / nomes times), as an exchange file.
QByteArray arquivo(int n, int nomes)
{
    QJsonArray perfis;
    for (int i = 0; i < n; ++i) {
        perfis.append(QJsonObject { { "nome", QStringLiteral("Plantadeira %1").arg(i % nomes) },
            { "tipo", "Plantadeira" }, { "largura", 9.0 }, { "bordaduras", 2 }, { "velocidade", 7.5 } });
    }
    return Perfis::documentoDeTroca(perfis);
}

// Args: profiles in the file, distinct names among them, profiles already in the list (a copy of the
// file's first ones, so that every name clashes).
void BM_ImportarPerfis(benchmark::State& st)
{
    const int n = int(st.range(0)), nomes = int(st.range(1)), existentes = int(st.range(2));
    const QByteArray bytes = arquivo(n, nomes);
    const QJsonArray lista = Perfis::lerTroca(arquivo(existentes, std::max(1, std::min(nomes, existentes)))).perfis;
    for (auto _ : st) {
        const Perfis::Importacao imp = Perfis::lerTroca(bytes);
        QJsonArray l = lista;
        benchmark::DoNotOptimize(Perfis::juntar(l, imp.perfis));
    }
    st.counters["perfis"] = n;
}
BENCHMARK(BM_ImportarPerfis)
    ->Args({ 1000, 1, 0 })
    ->Args({ 10000, 10000, 0 })
    ->Args({ 30000, 30000, 0 })
    ->Args({ 30000, 1, 0 })
    ->Args({ 30000, 300, 6000 })
    ->Args({ 300, 300, 6000 })
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
