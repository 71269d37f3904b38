// Vegetation indices at farm size: the grid over 50 plots of 500 vertices at 5 million positions (row
// scan beside testing every cell centre), filling 1000 × 1000 cells from 4000 × 4000 bands, zones of
// 1 and 5 million cells with smoothing, and the prescription of 250 000 cells in degrees.
#include "formats/Zip.h"
#include "sampling/Indices.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QPolygonF>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <random>
#include <algorithm>

namespace {

// 50 star-shaped plots of 500 vertices, 10 × 5 of them in about 4.5 × 2.2 km.
std::vector<Talhoes::Talhao> cinquentaTalhoes()
{
    // The fixed seed makes each call return the same plots, so BM_GradeVarredura and
    // BM_GradePorCentroDeCelula work on equal input.
    std::mt19937 rng(50);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<Talhoes::Talhao> t;
    for (int p = 0; p < 50; ++p) {
        // p % 10 is the column and p / 10 the row: plot 37 sits in column 7, row 3, centred on
        // (603150, 7401350).
        const double cx = 600000 + 450.0 * (p % 10), cy = 7400000 + 450.0 * (p / 10);
        Talhoes::Talhao k;
        for (int i = 0; i < 500; ++i) {
            const double a = 2 * M_PI * i / 500;
            // The radius stays between 130 and 220 m, so two neighbours reach at most 440 m of the
            // 450 m between their centres. Plots therefore never overlap, and no cell centre can
            // belong to two of them.
            const double r = 170 + 40 * std::sin(5 * a + p) + 10 * u(rng);
            k.anel.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        // Repeats the first vertex to close the ring, which leaves 501 points.
        k.anel.push_back(k.anel.front());
        t.push_back(k);
    }
    return t;
}

// The cell size that gives about `posicoes` positions over the plots.
double celulaPara(const std::vector<Talhoes::Talhao>& t, double posicoes)
{
    // With 1 m cells, k × l is also the area of the grid in square metres. Were it 4400 × 2200,
    // 9.68 million over 5 million positions would give 1.936 m² each, a cell of about 1.39 m.
    long long k = 0, l = 0;
    Indices::dimensoesDaGrade(t, 1.0, &k, &l);
    return std::sqrt(double(k) * double(l) / posicoes);
}

// Every position's centre tested against the plots whose box holds it, first plot wins.
size_t celulasPorCentro(const std::vector<Talhoes::Talhao>& t, const Indices::Grade& g)
{
    std::vector<QPolygonF> pol;
    std::vector<QRectF> caixas;
    for (const auto& k : t) {
        pol.push_back(QPolygonF(QList<QPointF>(k.anel.begin(), k.anel.end())));
        caixas.push_back(pol.back().boundingRect());
    }
    // Rounded rather than truncated, because a quotient such as 2999.9999 would otherwise lose a
    // whole column or row.
    const int K = int(std::lround(g.largura / g.celula)), L = int(std::lround(g.altura / g.celula));
    size_t n = 0, i = 0;
    bool iguais = true;
    for (int r = 0; r < L; ++r)
        for (int c = 0; c < K; ++c) {
            // Row 0 is the top one, so y is counted down from the upper edge: with a height of 10
            // and cells of 1, row 0 starts at y0 + 9 and its centre lies at y0 + 9.5.
            const double x = g.x0 + c * g.celula, y = g.y0 + g.altura - (r + 1) * g.celula;
            const QPointF centro(x + g.celula / 2, y + g.celula / 2);
            for (size_t p = 0; p < pol.size(); ++p)
                if (caixas[p].contains(centro) && pol[p].containsPoint(centro, Qt::OddEvenFill)) {
                    // i walks g.celulas in step with the hits, so the grid must list its cells row
                    // by row from the top and left to right. The pointer is null once this test
                    // finds more cells than the grid has.
                    const Indices::Celula* k = i < g.celulas.size() ? &g.celulas[i] : nullptr;
                    iguais = iguais && k && k->coluna == c && k->linha == r && k->talhao == int(p);
                    ++i;
                    ++n;
                    break;
                }
        }
    // Any difference in position, plot or order gives 0. The size comparison catches extra cells
    // at the end of the grid, which the loop would never have looked at.
    return iguais && n == g.celulas.size() ? n : 0;
}

void BM_GradeVarredura(benchmark::State& state)
{
    const auto t = cinquentaTalhoes();
    const double celula = celulaPara(t, 5e6);
    Indices::Grade g;
    for (auto _ : state) {
        g = Indices::gradeDosTalhoes(t, celula);
        benchmark::DoNotOptimize(g.celulas.data());
    }
    // Recomputes the real number of positions, since celulaPara only aims at 5 million.
    const double posicoes = std::round(g.largura / celula) * std::round(g.altura / celula);
    state.counters["posicoes"] = posicoes;
    state.counters["celulas"] = double(g.celulas.size());
    // Kept per cell, and the position table held while building.
    state.counters["bytes_por_celula"] = double(sizeof(Indices::Celula));
    state.counters["bytes_tabela_por_posicao"] = double(sizeof(int));
}
BENCHMARK(BM_GradeVarredura)->Unit(benchmark::kMillisecond);

void BM_GradePorCentroDeCelula(benchmark::State& state)
{
    const auto t = cinquentaTalhoes();
    // The grid is built before the timed loop, so the time is that of the centre test, including
    // the making of its polygons and boxes.
    const Indices::Grade g = Indices::gradeDosTalhoes(t, celulaPara(t, 5e6));
    size_t n = 0;
    for (auto _ : state)
        n = celulasPorCentro(t, g);
    if (n == 0)
        state.SkipWithError("a varredura e o teste por centro deram células diferentes");
    state.counters["celulas_iguais"] = double(n);
}
BENCHMARK(BM_GradePorCentroDeCelula)->Unit(benchmark::kMillisecond)->Iterations(1);

// A square plot of n × n cells of 1 m.
Indices::Grade gradeQuadrada(int n)
{
    Talhoes::Talhao t;
    t.anel = {{0, 0}, {double(n), 0}, {double(n), double(n)}, {0, double(n)}, {0, 0}};
    return Indices::gradeDosTalhoes({t}, 1.0);
}

// The n x n grid with seeded values in [0.2, 0.9], split into four plots side by side.
Indices::Grade gradeDeQuatroTalhoes(int n)
{
    Indices::Grade g = gradeQuadrada(n);
    std::mt19937 rng(n);
    std::uniform_real_distribution<double> u(0.2, 0.9);
    for (auto& c : g.celulas) {
        c.valor = u(rng);
        c.valido = true;
        // Multiplying before the integer division gives four equal strips: for n = 1000, columns 0
        // to 249 go to plot 0, column 250 to plot 1 and column 999 to plot 3. Dividing first would
        // put every cell in plot 0.
        c.talhao = c.coluna * 4 / n;
    }
    return g;
}

void BM_Preencher4000(benchmark::State& state)
{
    Indices::Grade g = gradeQuadrada(1000);
    const int K = 4000;
    std::mt19937 rng(4000);
    // Both bands stay positive, so the sum NDVI divides by cannot be zero.
    std::uniform_real_distribution<float> u(100, 4000);
    std::vector<std::vector<float>> bandas(2, std::vector<float>(size_t(K) * K));
    for (auto& b : bandas)
        for (float& v : b)
            v = u(rng);
    for (auto _ : state) {
        Indices::preencher(g, Indices::NDVI, bandas, K, K);
        benchmark::DoNotOptimize(g.celulas.data());
    }
    state.counters["amostras"] = double(K) * K;
}
BENCHMARK(BM_Preencher4000)->Unit(benchmark::kMillisecond);

void BM_ZonasSuavizadas(benchmark::State& state)
{
    const int n = int(state.range(0));
    Indices::Grade g = gradeDeQuatroTalhoes(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(Indices::zonear(g, 5, true, true));
    state.counters["celulas"] = double(g.celulas.size());
}
// 2236 squared is 4,999,696, the 5 million cell case, and 2236 divides evenly into four strips of
// 559 columns.
BENCHMARK(BM_ZonasSuavizadas)->Arg(1000)->Arg(2236)->Unit(benchmark::kMillisecond);

// The smoothing pass alone with its neighbours looked up in an ordered map of (column, row), for
// comparison with the dense index zonear uses.
void BM_SuavizacaoComMapaOrdenado(benchmark::State& state)
{
    const int n = int(state.range(0));
    Indices::Grade g = gradeDeQuatroTalhoes(n);
    // Gives the cells their unsmoothed zones before the timing starts; the loop below reads them
    // as its input.
    Indices::zonear(g, 5, true, false);
    for (auto _ : state) {
        std::map<std::pair<int, int>, int> indice;
        for (size_t i = 0; i < g.celulas.size(); ++i)
            indice.emplace(std::make_pair(g.celulas[i].coluna, g.celulas[i].linha), int(i));
        std::vector<int> novas(g.celulas.size());
        for (size_t i = 0; i < g.celulas.size(); ++i) {
            const Indices::Celula& c = g.celulas[i];
            // conta is indexed by the zone number itself, so zones must stay within 0 to 9. m
            // counts the neighbours found in the same plot, up to eight, and three at a plot's
            // corner.
            int conta[10] = {0}, m = 0;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    const auto it = indice.find({c.coluna + dc, c.linha + dr});
                    if ((dr || dc) && it != indice.end() && g.celulas[size_t(it->second)].talhao == c.talhao) {
                        ++m;
                        ++conta[g.celulas[size_t(it->second)].zona];
                    }
                }
            int melhor = c.zona;
            // A cell changes only with at least three neighbours of which fewer than two share its
            // zone. A cell of zone 2 beside five of zone 4, two of zone 3 and one of zone 2
            // becomes 4. The strict comparison below gives a tie to the lowest zone.
            if (m > 2 && conta[c.zona] < 2) {
                melhor = 1;
                for (int z = 1; z <= 9; ++z)
                    if (conta[z] > conta[melhor])
                        melhor = z;
            }
            // Results go to a separate array, so later cells still see the old zones and every
            // iteration starts from the same input.
            novas[i] = melhor;
        }
        benchmark::DoNotOptimize(novas.data());
    }
    state.counters["celulas"] = double(g.celulas.size());
}
BENCHMARK(BM_SuavizacaoComMapaOrdenado)->Arg(1000)->Arg(2236)->Unit(benchmark::kMillisecond);

// zonear's grouping and breaks alone (no smoothing), to set the smoothing's share apart.
void BM_ZonasSemSuavizar(benchmark::State& state)
{
    // Uses the same grid as BM_ZonasSuavizadas for the same argument, so subtracting the two times
    // leaves the smoothing.
    const int n = int(state.range(0));
    Indices::Grade g = gradeDeQuatroTalhoes(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(Indices::zonear(g, 5, true, false));
}
BENCHMARK(BM_ZonasSemSuavizar)->Arg(1000)->Arg(2236)->Unit(benchmark::kMillisecond);

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // For "VmRSS:" and a line with a tab, padding and "123456 kB", mid skips the name and the tab,
    // trimmed drops the padding and the split keeps 123456. A field that is not found gives 0.
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(campo))
            return l.mid(int(qstrlen(campo)) + 1).trimmed().split(' ').front().toLong();
    return 0;
}

// Resets the process's peak resident size to its current size.
void zerarPico()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void BM_PrescricaoGraus250k(benchmark::State& state)
{
    Indices::Grade g = gradeQuadrada(500);
    for (auto& c : g.celulas) {
        // Moves the cells from the origin to metre coordinates that suit UTM zone 22, the zone
        // passed to the writer for the conversion to degrees.
        c.x += 600000;
        c.y += 7400000;
        // Zones 1 to 3 run in diagonal stripes, one for each of the three rates, so cells that
        // share a side never share a zone.
        c.zona = 1 + (c.coluna + c.linha) % 3;
    }
    QTemporaryDir dir;
    const QString caminho = dir.filePath("p.zip");
    long acrescimo = 0;
    for (auto _ : state) {
        // The order matters: the peak is reset, the current size is read, and after the writing
        // the new peak is compared with it. Without the reset, an earlier and higher peak would be
        // counted again.
        zerarPico();
        const long antes = statusKb("VmRSS:");
        QString erro;
        if (!Indices::escreverPrescricaoShp(caminho, g, {120, 100, 80}, "prescricao", true, 22, &erro))
            state.SkipWithError(erro.toStdString().c_str());
        acrescimo = std::max(acrescimo, statusKb("VmHWM:") - antes);
    }
    // Builds the members once more outside the timing, just to add up their sizes.
    const auto membros = Indices::prescricaoShp(g, {120, 100, 80}, "prescricao", true, 22);
    double bytes = 0;
    for (const auto& m : membros)
        bytes += double(m.second.size());
    state.counters["celulas"] = double(g.celulas.size());
    state.counters["membros_MB"] = bytes / 1e6;
    state.counters["pico_MB"] = double(acrescimo) / 1024.0;
}
BENCHMARK(BM_PrescricaoGraus250k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
