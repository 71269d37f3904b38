// Terrain model speed at farm sizes: building the model (uniform and machine-pass point sets, beside
// CGAL when available), elevation lookups, contours over a large model and a terraces recompute.
#include "plots/Talhoes.h"
#include "terrain/MdtMaquina.h"
#include "terrain/Terraceamento.h"
#include "terrain/Terreno.h"

#include "Peer.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <random>
#include <vector>

#ifdef VINDRA_COM_CGAL
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#endif

namespace {

const double X0 = 612000.0, Y0 = 7480000.0;

double relevo(double x, double y)
{
    // About 100 m of relief over a few kilometres.
    return 700 + 30 * std::sin(x / 500.0) * std::cos(y / 600.0) + 0.02 * x + 0.01 * y;
}

// Uniform random points over a square with one point per ~4 m².
std::vector<Terreno::Ponto3> uniformes(int n, unsigned semente)
{
    const double lado = std::sqrt(4.0 * n);
    std::mt19937 g(semente);
    std::uniform_real_distribution<double> u(0.0, lado);
    std::vector<Terreno::Ponto3> p(static_cast<size_t>(n));
    for (auto& q : p) {
        const double x = u(g), y = u(g);
        q = {X0 + x, Y0 + y, relevo(x, y)};
    }
    return p;
}

// Machine passes: lines 12 m apart, a point every 0.5 to 2 m, with a few centimetres of jitter.
std::vector<Terreno::Ponto3> passadas(int n, unsigned semente)
{
    const int linhas = std::max(1, static_cast<int>(std::sqrt(n * 1.25 / 12.0)));
    const int porLinha = n / linhas + 1;
    std::mt19937 g(semente);
    std::uniform_real_distribution<double> passo(0.5, 2.0), tremor(-0.05, 0.05);
    std::vector<Terreno::Ponto3> p;
    p.reserve(static_cast<size_t>(n));
    for (int l = 0; l < linhas && static_cast<int>(p.size()) < n; ++l) {
        double x = 0;
        for (int k = 0; k < porLinha && static_cast<int>(p.size()) < n; ++k, x += passo(g)) {
            const double xx = x + tremor(g), yy = l * 12.0 + tremor(g);
            p.push_back({X0 + xx, Y0 + yy, relevo(xx, yy)});
        }
    }
    return p;
}

std::vector<Terreno::Ponto3> conjunto(int tipo, int n)
{
    return tipo == 0 ? uniformes(n, 1) : passadas(n, 2);
}

void BM_GerarMdt(benchmark::State& st)
{
    const auto pts = conjunto(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    for (auto _ : st) {
        Terreno::Mdt m = Terreno::gerarMdt(pts, Terreno::OpcoesMdt());
        benchmark::DoNotOptimize(m.triangulos.data());
    }
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(pts.size()));
}
BENCHMARK(BM_GerarMdt)
    ->ArgNames({"passadas", "n"})
    ->ArgsProduct({{0, 1}, {100000, 1000000, 5000000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef VINDRA_COM_CGAL
void BM_CgalDelaunay(benchmark::State& st)
{
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Dt = CGAL::Delaunay_triangulation_2<K>;
    const auto pts = conjunto(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    std::vector<K::Point_2> cg;
    cg.reserve(pts.size());
    for (const auto& p : pts)
        cg.emplace_back(p.x - pts[0].x, p.y - pts[0].y);
    for (auto _ : st) {
        Dt dt;
        dt.insert(cg.begin(), cg.end());
        benchmark::DoNotOptimize(dt.number_of_faces());
    }
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(pts.size()));
}
BENCHMARK(BM_CgalDelaunay)
    ->ArgNames({"passadas", "n"})
    ->ArgsProduct({{0, 1}, {100000, 1000000, 5000000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

#ifdef VINDRA_COM_CGAL
// Our model beside CGAL's Delaunay triangulation of the same points, in one run: the iteration time is
// ours (the whole build: cleaning, triangulation, filters), the counters give the fastest run of each
// side, their ratio and
// whether both give the same triangles (as point triples; the sets must agree where no four points are
// cocircular, as here).
void BM_MdtContraCgal(benchmark::State& st)
{
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Vb = CGAL::Triangulation_vertex_base_with_info_2<int, K>;
    using Tds = CGAL::Triangulation_data_structure_2<Vb>;
    using Dt = CGAL::Delaunay_triangulation_2<K, Tds>;
    const auto pts = conjunto(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    std::vector<std::pair<K::Point_2, int>> cg;
    cg.reserve(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        cg.emplace_back(K::Point_2(pts[i].x - pts[0].x, pts[i].y - pts[0].y), static_cast<int>(i));
    // The fastest of the runs of each side: the machine is shared.
    double sNosso = 1e300, sCgal = 1e300;
    Terreno::Mdt m;
    Dt dt;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        m = Terreno::gerarMdt(pts, Terreno::OpcoesMdt());
        const double nosso = t.nsecsElapsed() / 1e9;
        dt.clear();
        t.restart();
        dt.insert(cg.begin(), cg.end());
        sCgal = std::min(sCgal, t.nsecsElapsed() / 1e9);
        sNosso = std::min(sNosso, nosso);
        st.SetIterationTime(nosso);
    }
    // Our points are the input without duplicates, in input order; map them back to input numbers.
    bool mesmos = m.duplicados == 0 && m.pontos.size() == pts.size()
        && static_cast<size_t>(dt.number_of_faces()) == m.triangulos.size() / 3;
    if (mesmos) {
        std::vector<std::array<int, 3>> nossos, deles;
        for (size_t t = 0; t < m.triangulos.size(); t += 3) {
            std::array<int, 3> a{m.triangulos[t], m.triangulos[t + 1], m.triangulos[t + 2]};
            std::sort(a.begin(), a.end());
            nossos.push_back(a);
        }
        for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f) {
            std::array<int, 3> a{f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()};
            std::sort(a.begin(), a.end());
            deles.push_back(a);
        }
        std::sort(nossos.begin(), nossos.end());
        std::sort(deles.begin(), deles.end());
        mesmos = nossos == deles;
    }
    st.counters["nosso_s"] = sNosso;
    st.counters["cgal_s"] = sCgal;
    st.counters["razao"] = sCgal > 0 ? sNosso / sCgal : 0.0;
    st.counters["mesmos_triangulos"] = mesmos ? 1 : 0;
}
BENCHMARK(BM_MdtContraCgal)
    ->ArgNames({"passadas", "n"})
    ->ArgsProduct({{0, 1}, {1000000}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
#endif

void BM_CotaEm(benchmark::State& st)
{
    const Terreno::Mdt m = Terreno::gerarMdt(uniformes(1000000, 3), Terreno::OpcoesMdt());
    const double lado = std::sqrt(4.0e6);
    std::mt19937 g(4);
    std::uniform_real_distribution<double> u(0.0, lado);
    std::vector<QPointF> consultas(1 << 16);
    for (auto& q : consultas)
        q = QPointF(X0 + u(g), Y0 + u(g));
    double z = 0;
    Terreno::cotaEm(m, consultas[0], &z);   // builds the index outside the timing
    size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(Terreno::cotaEm(m, consultas[i++ & (consultas.size() - 1)], &z));
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_CotaEm)->Unit(benchmark::kNanosecond);

// Row-by-row lookups (as a raster is sampled) on a 10^6-point machine-pass model, 1 m apart.
void BM_CotaEmVarredura(benchmark::State& st)
{
    const Terreno::Mdt m = Terreno::gerarMdt(passadas(1000000, 7), Terreno::OpcoesMdt());
    double x1 = X0, y1 = Y0;
    for (const auto& p : m.pontos) {
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    double z = 0;
    Terreno::cotaEm(m, QPointF(X0 + 1, Y0 + 1), &z);
    const int colunas = static_cast<int>(x1 - X0);
    long long k = 0;
    for (auto _ : st) {
        const long long linha = (k / colunas) % static_cast<long long>(y1 - Y0), coluna = k % colunas;
        benchmark::DoNotOptimize(Terreno::cotaEm(m, QPointF(X0 + coluna + 0.5, Y0 + linha + 0.5), &z));
        ++k;
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_CotaEmVarredura)->Unit(benchmark::kNanosecond);

void BM_IndiceMdt(benchmark::State& st)
{
    const Terreno::Mdt base = Terreno::gerarMdt(uniformes(1000000, 3), Terreno::OpcoesMdt());
    double z = 0;
    for (auto _ : st) {
        Terreno::Mdt m = base;
        m.indice.reset();
        benchmark::DoNotOptimize(Terreno::cotaEm(m, QPointF(X0 + 10, Y0 + 10), &z));
    }
}
BENCHMARK(BM_IndiceMdt)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GerarCurvas(benchmark::State& st)
{
    const Terreno::Mdt m = Terreno::gerarMdt(uniformes(1000000, 5), Terreno::OpcoesMdt());
    Terreno::OpcoesCurvas op;
    op.equidistancia = 0.5;
    op.suavizacao = static_cast<int>(st.range(0));
    size_t curvas = 0;
    for (auto _ : st) {
        const auto c = Terreno::gerarCurvas(m, op);
        curvas = c.size();
        benchmark::DoNotOptimize(c.data());
    }
    st.counters["curvas"] = static_cast<double>(curvas);
    st.counters["relevo_m"] = m.cotaMax - m.cotaMin;
}
BENCHMARK(BM_GerarCurvas)->ArgName("suavizacao")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// gdal_contour at the same interval on the model sampled at 2 m (a grid of about the model's point
// spacing), as an external process writing a shapefile: its input is a raster, ours the model.
void BM_GdalContour(benchmark::State& st)
{
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("gdal_contour"));
    if (programa.isEmpty()) {
        st.SkipWithError("gdal_contour ausente");
        return;
    }
    const Terreno::Mdt m = Terreno::gerarMdt(uniformes(1000000, 5), Terreno::OpcoesMdt());
    const MdtMaquina::Grade g = MdtMaquina::amostrar(m, {}, 2.0);
    QTemporaryDir dir;
    QFile raw(dir.filePath(QStringLiteral("mdt.bin")));
    QFile hdr(dir.filePath(QStringLiteral("mdt.hdr")));
    raw.open(QIODevice::WriteOnly);
    hdr.open(QIODevice::WriteOnly);
    raw.write(reinterpret_cast<const char*>(g.valores.data()), qint64(g.valores.size()) * 4);
    hdr.write(QStringLiteral("ENVI\nsamples = %1\nlines = %2\nbands = 1\nheader offset = 0\nfile type = ENVI "
                             "Standard\ndata type = 4\ninterleave = bsq\nbyte order = 0\ndata ignore value = -9999\n"
                             "map info = {Arbitrary, 1, 1, %3, %4, 2, 2, 0}\n")
                  .arg(g.colunas)
                  .arg(g.linhas)
                  .arg(g.x0, 0, 'f', 3)
                  .arg(g.y0 + g.altura, 0, 'f', 3)
                  .toLatin1());
    raw.close();
    hdr.close();
    for (auto _ : st) {
        for (const char* ext : {".shp", ".shx", ".dbf"})
            QFile::remove(dir.filePath(QStringLiteral("curvas")) + QLatin1String(ext));
        rodarPeer(st, programa, {"-q", "-i", "0.5", "-a", "cota", raw.fileName(), dir.filePath(QStringLiteral("curvas.shp"))}, "gdal_contour falhou");
    }
    st.counters["celulas"] = double(g.valores.size());
}
BENCHMARK(BM_GdalContour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// n wavy round plots of 200 vertices in a square grid over the extent of `pontos` uniform points, named
// "T-" with `digitos` digits.
std::vector<Talhoes::Talhao> talhoesEmGrade(int n, int pontos, int digitos)
{
    const double lado = std::sqrt(4.0 * pontos);
    std::vector<Talhoes::Talhao> talhoes;
    const int porLado = static_cast<int>(std::ceil(std::sqrt(n * 1.2)));
    const double passo = lado / porLado;
    for (int i = 0; i < n; ++i) {
        const double cx = X0 + (i % porLado + 0.5) * passo, cy = Y0 + (i / porLado + 0.5) * passo;
        Talhoes::Talhao t;
        t.nome = QString("T-%1").arg(i + 1, digitos, 10, QChar('0'));
        for (int k = 0; k <= 200; ++k) {
            const double a = 2 * M_PI * (k % 200) / 200.0;
            const double r = passo * (0.38 + 0.06 * std::sin(5 * a));
            t.anel.push_back(QPointF(cx + r * std::cos(a), cy + r * std::sin(a)));
        }
        talhoes.push_back(t);
    }
    return talhoes;
}

// A terraces plan as the dialog runs it: range(0) plots over range(1) survey points (one point per
// 4 m²), planned over the whole model (range(2) = 0) or on the prepared model (1, preparation
// outside the timing, as the tool keeps it while the points are unchanged).
void BM_Terraceamento(benchmark::State& st)
{
    const int nTalhoes = static_cast<int>(st.range(0));
    const int nPontos = static_cast<int>(st.range(1));
    const auto pts = uniformes(nPontos, 6);
    const Terreno::Mdt m = Terreno::gerarMdt(pts, Terreno::OpcoesMdt());
    const std::vector<Talhoes::Talhao> talhoes = talhoesEmGrade(nTalhoes, nPontos, 2);
    Terraceamento::Opcoes op;
    const Terraceamento::ModeloPreparado preparado(m);
    size_t linhas = 0;
    for (auto _ : st) {
        const auto r = st.range(2) ? Terraceamento::calcular(preparado, talhoes, op)
                                   : Terraceamento::calcular(m, talhoes, op);
        linhas = 0;
        for (const auto& t : r)
            linhas += t.terracos.size() + t.linhasGuia.size();
        benchmark::DoNotOptimize(r.data());
    }
    st.counters["linhas"] = static_cast<double>(linhas);
}
BENCHMARK(BM_Terraceamento)
    ->ArgNames({"talhoes", "pontos", "preparado"})
    ->Args({30, 50000, 0})
    ->Args({30, 50000, 1})
    ->Args({480, 800000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The tool's first computation on 480 plots over 800,000 survey points: the model, its preparation and
// the plan, as one timing (the counters split it).
void BM_TerraceamentoPrimeiroCalculo(benchmark::State& st)
{
    const auto pts = uniformes(800000, 6);
    const std::vector<Talhoes::Talhao> talhoes = talhoesEmGrade(480, 800000, 3);
    double sModelo = 0, sPreparo = 0, sPlano = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        Terreno::Mdt m = Terreno::gerarMdt(pts, Terreno::OpcoesMdt());
        sModelo = t.nsecsElapsed() / 1e9;
        const Terraceamento::ModeloPreparado preparado(std::move(m));
        sPreparo = t.nsecsElapsed() / 1e9 - sModelo;
        const auto r = Terraceamento::calcular(preparado, talhoes, Terraceamento::Opcoes());
        sPlano = t.nsecsElapsed() / 1e9 - sModelo - sPreparo;
        benchmark::DoNotOptimize(r.data());
        st.SetIterationTime(sModelo + sPreparo + sPlano);   // the model's release is not part of it
    }
    st.counters["modelo_s"] = sModelo;
    st.counters["preparo_s"] = sPreparo;
    st.counters["plano_s"] = sPlano;
}
BENCHMARK(BM_TerraceamentoPrimeiroCalculo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Preparing a model for the plan: the edge neighbours and the walking layout of the triangles.
void BM_PrepararTerraceamento(benchmark::State& st)
{
    const Terreno::Mdt m = Terreno::gerarMdt(uniformes(static_cast<int>(st.range(0)), 6), Terreno::OpcoesMdt());
    for (auto _ : st) {
        const Terraceamento::ModeloPreparado p(m);
        benchmark::DoNotOptimize(&p);
    }
}
BENCHMARK(BM_PrepararTerraceamento)->Arg(50000)->Arg(800000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
