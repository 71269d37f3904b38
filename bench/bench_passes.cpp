// The pass engine at farm sizes: the plan of a 100 ha plot with a 2,000-vertex GPS-like outline (one and
// thirty plots), controlled-gradient passes over a 10^5-point terrain model, plantable area and planting
// rows at 0.5 m; beside them, the region steps of the plan done with Qt's path operations on smaller
// outlines.
#include "passes/Desnivel.h"
#include "passes/LimiteTrabalho.h"
#include "passes/Plantio.h"
#include "spatial/Paralelo.h"
#include "passes/Tiros.h"
#include "tests/passes/PassesApoio.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QPainterPath>

#include <cmath>
#include <memory>
#include <random>

#ifdef VINDRA_COM_GEOS
#include <geos_c.h>
#endif

namespace {

using PassesApoio::Anel;
using PassesApoio::caminho;
using PassesApoio::contorno;
using PassesApoio::deslocarQt;

const QPointF kCentro(612000, 7398000);

Tiros::Parametros parametros()
{
    Tiros::Parametros p;
    p.largura = 12;
    p.voltas = 2;
    p.melhor = true;
    p.raioGiro = 6;
    return p;
}

void BM_PlanoDeUmTalhao(benchmark::State& st)
{
    const Anel anel = contorno(1, static_cast<int>(st.range(0)), kCentro);
    const Tiros::Parametros p = parametros();
    for (auto _ : st)
        benchmark::DoNotOptimize(Tiros::calcular(anel, p));
}
BENCHMARK(BM_PlanoDeUmTalhao)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MelhorDirecao(benchmark::State& st)
{
    const QPainterPath area = Tiros::areaInterna(contorno(1, 2000, kCentro), 24);
    for (auto _ : st)
        benchmark::DoNotOptimize(Tiros::melhorDirecao(area, 12));
}
BENCHMARK(BM_MelhorDirecao)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlanoDeTrintaTalhoes(benchmark::State& st)
{
    std::vector<Anel> aneis;
    for (int k = 0; k < 30; ++k)
        aneis.push_back(contorno(100 + k, 2000, kCentro + QPointF(2500.0 * (k % 6), 2500.0 * (k / 6))));
    const Tiros::Parametros p = parametros();
    for (auto _ : st)
        for (const Anel& a : aneis)
            benchmark::DoNotOptimize(Tiros::calcular(a, p));
}
BENCHMARK(BM_PlanoDeTrintaTalhoes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The region steps of the plan as Qt's path operations do them: the inner area, the headland, the two
// headland lines and the two laps of the route.
void BM_RegioesDoPlanoQt(benchmark::State& st)
{
    const QPainterPath t = caminho(contorno(1, static_cast<int>(st.range(0)), kCentro, 100, st.range(1) / 100.0));
    for (auto _ : st) {
        const QPainterPath interior = deslocarQt(t, 24);
        benchmark::DoNotOptimize(t.subtracted(interior));
        for (double d : {6.0, 18.0, 6.0, 18.0})
            benchmark::DoNotOptimize(deslocarQt(t, d));
    }
}
// Args: vertices, GPS noise in centimetres.
BENCHMARK(BM_RegioesDoPlanoQt)->Args({250, 5})->Args({500, 5})->Args({1000, 5})->Args({2000, 5})->Args({500, 40})->Args({1000, 40})->Args({2000, 40})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_RegioesDoPlanoClipper(benchmark::State& st)
{
    const Anel anel = contorno(1, static_cast<int>(st.range(0)), kCentro, 100, st.range(1) / 100.0);
    const QPainterPath t = caminho(anel);
    for (auto _ : st) {
        const QPainterPath interior = Tiros::areaInterna(anel, 24);
        benchmark::DoNotOptimize(Tiros::area(interior));
        for (double d : {6.0, 18.0, 6.0, 18.0})
            benchmark::DoNotOptimize(LimiteTrabalho::deslocar(t, d));
    }
}
BENCHMARK(BM_RegioesDoPlanoClipper)->Args({250, 5})->Args({500, 5})->Args({1000, 5})->Args({2000, 5})->Args({5000, 5})->Args({500, 40})->Args({1000, 40})->Args({2000, 40})->Args({5000, 40})->Unit(benchmark::kMillisecond)->UseRealTime();

// Dense receiver outlines: 100 ha, 20 000 to 100 000 vertices; args: vertices, receiver noise in
// centimetres (2 cm, or 30 cm of jitter: neighbouring points closer than their noise).
void BM_PlanoDenso(benchmark::State& st)
{
    const Anel anel = contorno(1, static_cast<int>(st.range(0)), kCentro, 100, st.range(1) / 100.0);
    const Tiros::Parametros p = parametros();
    size_t n = 0;
    for (auto _ : st) {
        const Tiros::Resultado r = Tiros::calcular(anel, p);
        n = r.tiros.size();
        if (!r.aviso.isEmpty())
            st.SkipWithError(r.aviso.toStdString().c_str());
    }
    st.counters["passadas"] = static_cast<double>(n);
}
BENCHMARK(BM_PlanoDenso)->Args({20000, 2})->Args({20000, 30})->Args({50000, 2})->Args({100000, 2})->Unit(benchmark::kMillisecond)->UseRealTime();

// The plans of 300 plots of 2 000 vertices at a fixed angle (range 0 = 0) or in the best direction.
std::vector<Anel> trezentosTalhoes()
{
    std::vector<Anel> aneis;
    for (int k = 0; k < 300; ++k)
        aneis.push_back(contorno(100 + k, 2000, kCentro + QPointF(2500.0 * (k % 20), 2500.0 * (k / 20))));
    return aneis;
}

void BM_PlanoDeTrezentosTalhoes(benchmark::State& st)
{
    const std::vector<Anel> aneis = trezentosTalhoes();
    Tiros::Parametros p = parametros();
    p.melhor = st.range(0) != 0;
    p.angulo = 30;
    for (auto _ : st)
        for (const Anel& a : aneis)
            benchmark::DoNotOptimize(Tiros::calcular(a, p));
}
BENCHMARK(BM_PlanoDeTrezentosTalhoes)->ArgName("melhor")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A plot's working boundary with stored cut-outs and its plan, as the passes dialog makes them:
// args: cut-outs, vertices of each (small squares of 4 vertices, or one cut-out of 10^6 points).
void BM_LimiteComRecortes(benchmark::State& st)
{
    const Anel anel = contorno(1, 2000, kCentro);
    const int n = static_cast<int>(st.range(0)), pontos = static_cast<int>(st.range(1));
    std::vector<LimiteTrabalho::Recorte> recortes;
    std::mt19937 g(5);
    std::uniform_real_distribution<double> u(-350, 350);
    for (int k = 0; k < n; ++k) {
        const QPointF c = kCentro + QPointF(u(g), 0.7 * u(g));
        if (pontos <= 4) {
            recortes.push_back({{c, c + QPointF(2, 0), c + QPointF(2, 2), c + QPointF(0, 2)}, 0});
            continue;
        }
        LimiteTrabalho::Recorte r;
        for (int j = 0; j < pontos; ++j) {
            const double t = 2 * M_PI * j / pontos;
            r.pts.push_back(kCentro + QPointF(60 * std::cos(t) + 0.01 * std::sin(97 * t), 40 * std::sin(t)));
        }
        recortes.push_back(std::move(r));
    }
    const auto lados = LimiteTrabalho::ladosAutomaticos(anel, 35);
    const Tiros::Parametros p = parametros();
    const double areaTalhao = Tiros::area(Tiros::areaInterna(anel, 0));
    QString aviso;
    for (auto _ : st) {
        const QPainterPath limite = LimiteTrabalho::limite(anel, lados, recortes, &aviso);
        benchmark::DoNotOptimize(Tiros::calcularNoLimite(limite, areaTalhao, p, false));
    }
    if (!aviso.isEmpty())
        st.SetLabel(aviso.toStdString());
}
BENCHMARK(BM_LimiteComRecortes)->Args({4000, 4})->Args({20000, 4})->Args({1, 1000000})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The working boundary of a dense receiver outline (100 ha) with side bands and its plan; args:
// vertices, receiver noise in centimetres, case: 0 an inward 25 m band on one of four sides, 1 inward
// 25 m bands on every side ladosAutomaticos finds, 2 the one band and a 30 m rounded corner at its end.
void BM_LimiteDensoComFaixas(benchmark::State& st)
{
    const int n = static_cast<int>(st.range(0));
    const Anel anel = contorno(1, n, kCentro, 100, st.range(1) / 100.0);
    const int caso = static_cast<int>(st.range(2));
    std::vector<LimiteTrabalho::Lado> lados;
    if (caso == 1) {
        lados = LimiteTrabalho::ladosAutomaticos(anel, 35);
        for (LimiteTrabalho::Lado& l : lados) {
            l.manobra = 1;
            l.dist = 25;
        }
    } else {
        for (int k = 0; k < 4; ++k)
            lados.push_back({k * n / 4, (k + 1) % 4 * n / 4});
        lados[0].manobra = 1;
        lados[0].dist = 25;
        if (caso == 2) {
            lados[0].canto = 1;
            lados[0].raio = 30;
        }
    }
    const Tiros::Parametros p = parametros();
    const double areaTalhao = Tiros::area(Tiros::areaInterna(anel, 0));
    QString aviso;
    size_t aneis = 0, passadas = 0;
    double soLimite = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        const QPainterPath limite = LimiteTrabalho::limite(anel, lados, {}, &aviso);
        soLimite += t.nsecsElapsed() / 1e6;
        aneis = LimiteTrabalho::aneis(limite).size();
        passadas = Tiros::calcularNoLimite(limite, areaTalhao, p, false).tiros.size();
    }
    st.counters["limite_ms"] = benchmark::Counter(soLimite, benchmark::Counter::kAvgIterations);
    st.counters["lados"] = static_cast<double>(lados.size());
    st.counters["aneis"] = static_cast<double>(aneis);
    st.counters["passadas"] = static_cast<double>(passadas);
    if (!aviso.isEmpty())
        st.SetLabel(aviso.toStdString());
}
BENCHMARK(BM_LimiteDensoComFaixas)
    ->ArgNames({"vertices", "ruido_cm", "caso"})
    ->ArgsProduct({{20000, 100000}, {2, 30}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

#ifdef VINDRA_COM_GEOS
// GEOS beside ours on the same outlines: each iteration times both, the counters give GEOS's time and
// the ratio ours / GEOS, and a run whose results disagree is marked with an error.
struct Geos {
    GEOSContextHandle_t h = GEOS_init_r();
    ~Geos() { GEOS_finish_r(h); }
    GEOSGeometry* poligono(const Anel& a) const
    {
        GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, static_cast<unsigned>(a.size()), 2);
        for (size_t k = 0; k < a.size(); ++k)
            GEOSCoordSeq_setXY_r(h, cs, static_cast<unsigned>(k), a[k].x(), a[k].y());
        return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, cs), nullptr, 0);
    }
    // Inward mitred buffer, as the headland's inner area.
    GEOSGeometry* encolher(const GEOSGeometry* g, double d) const
    {
        return GEOSBufferWithStyle_r(h, g, -d, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 4 * 2);
    }
    double area(const GEOSGeometry* g) const
    {
        double a = 0;
        GEOSArea_r(h, g, &a);
        return a;
    }
};

// Sums the times of every iteration; the counters give GEOS's mean time and the ratio ours / GEOS.
struct Tempos {
    double nosso = 0, peer = 0;
    void relatar(benchmark::State& st) const
    {
        st.counters["geos_ms"] = benchmark::Counter(peer * 1e3, benchmark::Counter::kAvgIterations);
        st.counters["razao"] = peer > 0 ? nosso / peer : 0;
    }
};

// The 24 m inner area of a dense outline: ours and GEOS's mitred buffer; areas agree within 0.5 % where
// GEOS takes the outline for valid (a jittered one crosses itself, and GEOS buffers it otherwise).
void BM_DeslocamentoDensoGeos(benchmark::State& st)
{
    const Anel anel = contorno(1, static_cast<int>(st.range(0)), kCentro, 100, st.range(1) / 100.0);
    const Geos g;
    GEOSGeometry* pol = g.poligono(anel);
    const bool valido = GEOSisValid_r(g.h, pol) == 1;
    if (!valido)
        st.SetLabel("contorno inválido para o GEOS: áreas não comparadas");
    Tempos tempos;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        const double nossa = Tiros::area(Tiros::areaInterna(anel, 24));
        const double tn = t.nsecsElapsed() / 1e9;
        t.restart();
        GEOSGeometry* b = g.encolher(pol, 24);
        const double tg = t.nsecsElapsed() / 1e9;
        const double deles = g.area(b);
        GEOSGeom_destroy_r(g.h, b);
        st.SetIterationTime(tn);
        tempos.nosso += tn;
        tempos.peer += tg;
        if (valido && std::abs(nossa - deles) > 0.005 * deles)
            st.SkipWithError("áreas diferentes");
    }
    tempos.relatar(st);
    GEOSGeom_destroy_r(g.h, pol);
}
BENCHMARK(BM_DeslocamentoDensoGeos)->Args({20000, 2})->Args({20000, 30})->Args({100000, 2})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// 300 plots at a fixed angle: our whole plans against GEOS shrinking each plot by the headland and
// clipping the same pass lines (the plot's box crossed at the plan's spacing) into it; the clipped
// lengths agree within 0.5 %. range(0) = 1: both on the processor's cores, a plot at a time per core
// (GEOS with a context per plot).
void BM_AnguloFixoTrezentosGeos(benchmark::State& st)
{
    const std::vector<Anel> aneis = trezentosTalhoes();
    Tiros::Parametros p = parametros();
    p.melhor = false;
    p.angulo = 0;
    const bool nucleos = st.range(0) == 1;
    auto cada = [nucleos](size_t n, const auto& f) {
        if (nucleos)
            Espacial::emParalelo(static_cast<int>(n), f);
        else
            for (size_t i = 0; i < n; ++i)
                f(i);
    };
    std::vector<std::unique_ptr<Geos>> g;
    std::vector<GEOSGeometry*> pols;
    for (const Anel& a : aneis) {
        g.push_back(std::make_unique<Geos>());
        pols.push_back(g.back()->poligono(a));
    }
    Tempos tempos;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        std::vector<Tiros::Resultado> planos(aneis.size());
        cada(aneis.size(), [&](size_t k) { planos[k] = Tiros::calcular(aneis[k], p); });
        const double tn = t.nsecsElapsed() / 1e9;
        double nosso = 0;
        std::vector<std::vector<double>> alturas;
        for (const Tiros::Resultado& r : planos) {
            nosso += r.comprimentoTiros;
            std::vector<double> y;
            for (const auto& s : r.tiros)
                if (y.empty() || y.back() != s.front().y())
                    y.push_back(s.front().y());
            alturas.push_back(std::move(y));
        }
        // The lines are laid out of the timing: GEOS is timed on the shrinking and the clipping.
        std::vector<GEOSGeometry*> linhas;
        for (size_t k = 0; k < aneis.size(); ++k) {
            const GEOSContextHandle_t h = g[k]->h;
            const QRectF c = PassesApoio::caminho(aneis[k]).boundingRect();
            std::vector<GEOSGeometry*> ls;
            for (double y : alturas[k]) {
                GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, 2, 2);
                GEOSCoordSeq_setXY_r(h, cs, 0, c.left() - 1, y);
                GEOSCoordSeq_setXY_r(h, cs, 1, c.right() + 1, y);
                ls.push_back(GEOSGeom_createLineString_r(h, cs));
            }
            linhas.push_back(
                GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, ls.data(), static_cast<unsigned>(ls.size())));
        }
        t.restart();
        std::vector<double> comprimentos(aneis.size());
        cada(aneis.size(), [&](size_t k) {
            const GEOSContextHandle_t h = g[k]->h;
            GEOSGeometry* b = g[k]->encolher(pols[k], 24);
            GEOSGeometry* cortadas = GEOSIntersection_r(h, linhas[k], b);
            GEOSLength_r(h, cortadas, &comprimentos[k]);
            GEOSGeom_destroy_r(h, cortadas);
            GEOSGeom_destroy_r(h, b);
        });
        const double tg = t.nsecsElapsed() / 1e9;
        double deles = 0;
        for (size_t k = 0; k < aneis.size(); ++k) {
            deles += comprimentos[k];
            GEOSGeom_destroy_r(g[k]->h, linhas[k]);
        }
        st.SetIterationTime(tn);
        tempos.nosso += tn;
        tempos.peer += tg;
        if (std::abs(nosso - deles) > 0.005 * deles)
            st.SkipWithError("comprimentos diferentes");
    }
    tempos.relatar(st);
    for (size_t k = 0; k < pols.size(); ++k)
        GEOSGeom_destroy_r(g[k]->h, pols[k]);
}
BENCHMARK(BM_AnguloFixoTrezentosGeos)->ArgName("nucleos")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(2);
#endif

// A rolling survey of 10^5 points over the plot.
const Terreno::Mdt& terreno()
{
    static const Terreno::Mdt m = [] {
        std::mt19937 g(7);
        std::uniform_real_distribution<double> u(-900.0, 900.0);
        std::vector<Terreno::Ponto3> p(100000);
        for (auto& q : p) {
            q.x = kCentro.x() + u(g);
            q.y = kCentro.y() + u(g);
            q.z = 650 + 25 * std::sin((q.x - kCentro.x()) / 400.0) + 0.03 * (q.y - kCentro.y());
        }
        return Terreno::gerarMdt(p, {});
    }();
    return m;
}

void BM_DesnivelControlado(benchmark::State& st)
{
    const Anel anel = contorno(1, 2000, kCentro);
    const Terreno::Mdt& m = terreno();
    const QPainterPath area = Tiros::areaInterna(anel, 24);
    Tiros::Parametros p = parametros();
    size_t n = 0;
    for (auto _ : st) {
        const auto base = Desnivel::linhaBaseAutomatica(m, anel);
        const auto passes = Desnivel::passadasParalelas(area, base, 12);
        n = passes.size();
        benchmark::DoNotOptimize(Tiros::calcularComPassadas(anel, p, passes));
    }
    st.counters["passadas"] = static_cast<double>(n);
}
BENCHMARK(BM_DesnivelControlado)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Comparacao(benchmark::State& st)
{
    const Anel anel = contorno(1, 2000, kCentro);
    const Terreno::Mdt& m = terreno();
    const Desnivel::Parametros p{12, 2, 0.5};
    for (auto _ : st)
        benchmark::DoNotOptimize(Desnivel::comparar(m, anel, {}, {}, p));
}
BENCHMARK(BM_Comparacao)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlantioMeioMetro(benchmark::State& st)
{
    const Anel anel = contorno(1, 2000, kCentro);
    std::vector<Anel> obstaculos;
    for (int k = 0; k < 5; ++k)
        obstaculos.push_back(contorno(50 + k, 200, kCentro + QPointF(120.0 * (k - 2), 40.0 * k), 0.5));
    size_t n = 0;
    for (auto _ : st) {
        const QPainterPath area = Plantio::areaPlantavel(anel, obstaculos);
        const auto linhas = Plantio::linhasParalelas(area, 0.5, true, 0);
        n = linhas.size();
        benchmark::DoNotOptimize(Plantio::comprimento(linhas));
    }
    st.counters["linhas"] = static_cast<double>(n);
}
BENCHMARK(BM_PlantioMeioMetro)->Unit(benchmark::kMillisecond)->UseRealTime();

// Planting lines 0.5 m apart parallel to the base line, as the passes tool lays them in the
// controlled-gradient mode.
void BM_PlantioParaleloMeioMetro(benchmark::State& st)
{
    const Anel anel = contorno(1, 2000, kCentro);
    const QPainterPath area = Tiros::areaInterna(anel, 24);
    const auto base = Desnivel::linhaBaseAutomatica(terreno(), anel);
    size_t n = 0;
    for (auto _ : st) {
        const auto linhas = Desnivel::passadasParalelas(area, base, 0.5, 0.25);
        n = linhas.size();
    }
    st.counters["linhas"] = static_cast<double>(n);
}
BENCHMARK(BM_PlantioParaleloMeioMetro)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plantable area with Qt's path operations (union of the obstacles, subtraction, simplification),
// and the region test of the gradient passes' cutting with QPainterPath::contains, on the same inputs.
void BM_AreaPlantavelQt(benchmark::State& st)
{
    const QPainterPath t = caminho(contorno(1, static_cast<int>(st.range(0)), kCentro));
    std::vector<Anel> obstaculos;
    for (int k = 0; k < 5; ++k)
        obstaculos.push_back(contorno(50 + k, 200, kCentro + QPointF(120.0 * (k - 2), 40.0 * k), 0.5));
    for (auto _ : st) {
        QPainterPath u;
        for (const Anel& o : obstaculos)
            u = u.united(caminho(o));
        benchmark::DoNotOptimize(t.subtracted(u).simplified());
    }
}
BENCHMARK(BM_AreaPlantavelQt)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_AreaPlantavel(benchmark::State& st)
{
    const Anel anel = contorno(1, static_cast<int>(st.range(0)), kCentro);
    std::vector<Anel> obstaculos;
    for (int k = 0; k < 5; ++k)
        obstaculos.push_back(contorno(50 + k, 200, kCentro + QPointF(120.0 * (k - 2), 40.0 * k), 0.5));
    for (auto _ : st)
        benchmark::DoNotOptimize(Plantio::areaPlantavel(anel, obstaculos));
}
BENCHMARK(BM_AreaPlantavel)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CorteDasCurvasQt(benchmark::State& st)
{
    const Anel anel = contorno(1, 2000, kCentro);
    const QPainterPath area = Tiros::areaInterna(anel, 24);
    const auto passes = Desnivel::passadasParalelas(area, Desnivel::linhaBaseAutomatica(terreno(), anel), 12);
    size_t n = 0;
    for (auto _ : st) {
        n = 0;
        for (const auto& l : passes)
            for (size_t k = 1; k < l.size(); ++k)
                n += area.contains((l[k - 1] + l[k]) / 2);
    }
    st.counters["testes"] = static_cast<double>(n);
}
BENCHMARK(BM_CorteDasCurvasQt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
