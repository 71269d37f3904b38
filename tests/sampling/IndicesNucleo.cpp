// Vegetation index core: formulas on known band values, band lists and their messages, the grid over the
// plots (scanline against the cell-centre test), and the filling of cells from band samples.
#include "sampling/Indices.h"

#include <gtest/gtest.h>

#include <QPolygonF>

#include <cmath>
#include <limits>
#include <random>

using namespace Indices;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

Talhoes::Talhao talhao(std::vector<QPointF> anel)
{
    Talhoes::Talhao t;
    t.anel = std::move(anel);
    return t;
}

Talhoes::Talhao retangulo(double x, double y, double w, double h)
{
    return talhao({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}});
}

// The grid built the plain way: every position's centre tested against the plots in order.
Grade gradeDeReferencia(const std::vector<Talhoes::Talhao>& talhoes, double celula)
{
    Grade g = gradeDosTalhoes(talhoes, celula);
    g.celulas.clear();
    const int K = int(std::lround(g.largura / celula)), L = int(std::lround(g.altura / celula));
    std::vector<QPolygonF> pol;
    for (const auto& t : talhoes)
        pol.push_back(QPolygonF(QList<QPointF>(t.anel.begin(), t.anel.end())));
    for (int r = 0; r < L; ++r)
        for (int c = 0; c < K; ++c) {
            const double x = g.x0 + c * celula, y = g.y0 + g.altura - (r + 1) * celula;
            const QPointF centro(x + celula / 2, y + celula / 2);
            for (size_t p = 0; p < pol.size(); ++p)
                if (pol[p].containsPoint(centro, Qt::OddEvenFill)) {
                    Celula k;
                    k.talhao = int(p);
                    k.coluna = c;
                    k.linha = r;
                    k.x = x;
                    k.y = y;
                    k.largura = k.altura = celula;
                    g.celulas.push_back(k);
                    break;
                }
        }
    return g;
}

void mesmasCelulas(const Grade& a, const Grade& b)
{
    ASSERT_EQ(a.celulas.size(), b.celulas.size());
    for (size_t i = 0; i < a.celulas.size(); ++i) {
        const Celula &x = a.celulas[i], &y = b.celulas[i];
        ASSERT_TRUE(x.talhao == y.talhao && x.coluna == y.coluna && x.linha == y.linha && x.x == y.x && x.y == y.y)
            << "célula " << i << ": " << x.talhao << "/" << x.coluna << "/" << x.linha << " contra " << y.talhao
            << "/" << y.coluna << "/" << y.linha;
    }
}

} // namespace

TEST(IndicesFormulas, ValoresConhecidosEDenominadoresNulos)
{
    struct Caso {
        Indice indice;
        std::vector<double> v;
        double esperado; // NaN = no value
    };
    const Caso casos[] = {
        {NDVI, {0.1, 0.5}, (0.5 - 0.1) / 0.6},
        {NDRE, {0.2, 0.6}, 0.5},
        {GNDVI, {0.3, 0.3}, 0.0},
        {NDVI, {0, 0}, kNaN},                 // every band 0: denominator 0
        {NDVI, {-1, 1}, kNaN},                // opposite values cancel
        {NDVI, {kNaN, 1}, kNaN},
        {NDVI, {300, 100}, -0.5},             // no scaling or clamping of raw values
        {NDVI, {2, -1}, -3.0},                // outside -1 … 1 as the values give it
        {VARI, {10, 40, 30}, (40 - 30) / (40.0 + 30 - 10)},
        {VARI, {70, 40, 30}, kNaN},           // green + red − blue = 0
        {GLI, {10, 40, 30}, (80 - 30 - 10) / (80.0 + 30 + 10)},
        {GLI, {0, 0, 0}, kNaN},
        {GLI, {1, kNaN, 1}, kNaN},
        {Indice(7), {1, 2, 3}, kNaN},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(nome(c.indice).toStdString() + " " + std::to_string(c.v[0]));
        const double r = calcular(c.indice, c.v);
        if (std::isnan(c.esperado))
            EXPECT_TRUE(std::isnan(r)) << r;
        else
            EXPECT_DOUBLE_EQ(r, c.esperado);
    }
    // A denominator of exactly 1e-12 is divided by; just below it gives no value.
    EXPECT_DOUBLE_EQ(calcular(NDVI, {0.5e-12, 0.5e-12}), 0.0);
    EXPECT_TRUE(std::isnan(calcular(NDVI, {0.49e-12, 0.5e-12})));
}

TEST(IndicesFormulas, NomesPredefinicoesEBandas)
{
    EXPECT_EQ(nome(GNDVI), "GNDVI");
    EXPECT_EQ(descricao(VARI), QStringLiteral("VARI — foto comum RGB do drone"));
    EXPECT_TRUE(nome(Indice(9)).isEmpty());
    EXPECT_TRUE(descricao(Indice(-1)).isEmpty());

    const auto p = predefinicoes();
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].nome, QStringLiteral("Foto RGB do drone (bandas 1-2-3)"));
    EXPECT_EQ(p[0].bandas.azul, 3);
    EXPECT_EQ(p[0].bandas.vermelho, 1);
    EXPECT_EQ(p[0].bandas.nir, 0);
    EXPECT_EQ(p[3].nome, QStringLiteral("Satélite 4 bandas (B, G, R, NIR)"));
    EXPECT_EQ(p[3].bandas.nir, 4);
    EXPECT_EQ(p[4].bandas.azul, 3);

    std::vector<int> lista{9, 9};
    QString erro;
    EXPECT_TRUE(bandasNecessarias(NDVI, p[1].bandas, &lista, &erro));
    EXPECT_EQ(lista, (std::vector<int>{3, 5}));
    EXPECT_TRUE(bandasNecessarias(GLI, p[0].bandas, &lista, nullptr));
    EXPECT_EQ(lista, (std::vector<int>{3, 2, 1}));
    EXPECT_FALSE(bandasNecessarias(NDRE, p[3].bandas, &lista, &erro));
    EXPECT_EQ(erro, "o NDRE precisa da banda red edge");
    EXPECT_TRUE(lista.empty());
    EXPECT_FALSE(bandasNecessarias(NDVI, p[0].bandas, &lista, &erro));
    EXPECT_EQ(erro, "o NDVI precisa da banda infravermelho (NIR)");
    EXPECT_EQ(lista, std::vector<int>{1}); // the bands taken before the missing one
    EXPECT_FALSE(bandasNecessarias(NDVI, Bandas{}, nullptr, nullptr));
    EXPECT_TRUE(bandasNecessarias(Indice(5), Bandas{}, &lista, &erro));
    EXPECT_TRUE(lista.empty());
}

TEST(IndicesGrade, ExtensaoCelulasEPrimeiroTalhao)
{
    // Plot 1 lies in plot 0 (which comes first): plot 0 keeps the overlap. Plot 2 touches plot 0.
    const std::vector<Talhoes::Talhao> t = {retangulo(1000, 2000, 40, 30), retangulo(1010, 2010, 10, 10),
                                            retangulo(1040, 2000, 20, 30)};
    const Grade g = gradeDosTalhoes(t, 10);
    EXPECT_EQ(g.x0, 1000);
    EXPECT_EQ(g.y0, 2000);
    EXPECT_EQ(g.largura, 60);
    EXPECT_EQ(g.altura, 30);
    ASSERT_EQ(g.celulas.size(), 18u);
    int porTalhao[3] = {0, 0, 0};
    for (const Celula& c : g.celulas)
        ++porTalhao[c.talhao];
    EXPECT_EQ(porTalhao[0], 12);
    EXPECT_EQ(porTalhao[1], 0);
    EXPECT_EQ(porTalhao[2], 6);
    const Celula& c0 = g.celulas[0];
    EXPECT_EQ(c0.coluna, 0);
    EXPECT_EQ(c0.linha, 0);
    EXPECT_EQ(c0.x, 1000);
    EXPECT_EQ(c0.y, 2020); // top row
    EXPECT_EQ(c0.zona, -1);
    EXPECT_FALSE(c0.valido);
    EXPECT_EQ(g.celulas[4].talhao, 2); // row 0, column 4
    EXPECT_EQ(g.celulas.back().linha, 2);

    // The grid reaches past the plots' right and top edges by less than a cell.
    const Grade h = gradeDosTalhoes({retangulo(0, 0, 25, 12)}, 10);
    EXPECT_EQ(h.largura, 30);
    EXPECT_EQ(h.altura, 20);
    // A cell larger than the plots: one column, one row, kept only when its centre is inside.
    EXPECT_EQ(gradeDosTalhoes({retangulo(0, 0, 10, 10)}, 100).celulas.size(), 0u);
    const Grade um = gradeDosTalhoes({retangulo(0, 0, 10, 10), retangulo(40, 40, 20, 20)}, 100);
    EXPECT_EQ(um.celulas.size(), 1u);
    EXPECT_EQ(um.celulas[0].talhao, 1);

    for (double celula : {0.0, -1.0, kNaN}) {
        const Grade v = gradeDosTalhoes(t, celula);
        EXPECT_TRUE(v.celulas.empty());
        EXPECT_EQ(v.largura, 0);
    }
    EXPECT_TRUE(gradeDosTalhoes({}, 5).celulas.empty());
}

TEST(IndicesGrade, VarreduraIgualAoTesteDeCadaCentro)
{
    // Star-shaped, concave and self-crossing rings, vertices on cell centre lines, overlapping plots.
    std::mt19937 rng(15);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<Talhoes::Talhao> t;
    for (int p = 0; p < 12; ++p) {
        const double cx = 600000 + 300 * u(rng), cy = 7400000 + 300 * u(rng);
        std::vector<QPointF> anel;
        const int n = 5 + int(40 * u(rng));
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * (p % 3 == 0 ? u(rng) : double(i) / n);
            const double r = 20 + 120 * u(rng);
            // Snap some vertices to the cell-centre lines of a 2 m grid.
            double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
            if (i % 4 == 0)
                y = std::floor(y) + 1;
            anel.push_back({x, y});
        }
        if (p % 2)
            anel.push_back(anel.front());
        t.push_back(talhao(anel));
    }
    t.push_back(retangulo(600010, 7400010, 100, 100.5)); // an edge level with a centre line
    for (double celula : {2.0, 3.7, 10.0}) {
        SCOPED_TRACE(celula);
        mesmasCelulas(gradeDosTalhoes(t, celula), gradeDeReferencia(t, celula));
    }
}

TEST(IndicesGrade, AlemDoTetoGuardaAExtensaoSemCelulas)
{
    long long k = 0, l = 0;
    const std::vector<Talhoes::Talhao> t = {retangulo(0, 0, 10000, 10000)};
    ASSERT_TRUE(dimensoesDaGrade(t, 1, &k, &l));
    EXPECT_EQ(k, 10000);
    EXPECT_EQ(l, 10000);
    const Grade g = gradeDosTalhoes(t, 1);
    EXPECT_TRUE(g.celulas.empty());
    EXPECT_EQ(g.largura, 10000);
    ASSERT_TRUE(dimensoesDaGrade(t, 1e-300, &k, &l)); // quotients past any integer
    EXPECT_GT(k * 1.0 * l, double(kMaxPosicoes));
    EXPECT_FALSE(dimensoesDaGrade(t, 0, &k, &l));
}

TEST(IndicesPreencher, BlocoDeAmostrasPorCelula)
{
    // 2 × 2 cells of 10 m over a 4 × 4 sample image: each cell averages its 2 × 2 block.
    Grade g = gradeDosTalhoes({retangulo(0, 0, 20, 20)}, 10);
    ASSERT_EQ(g.celulas.size(), 4u);
    std::vector<float> red(16), nir(16);
    for (int i = 0; i < 16; ++i) {
        red[size_t(i)] = 1;
        nir[size_t(i)] = float(1 + i); // NDVI = i / (i + 2)
    }
    red[0] = nir[0] = 0;         // no value: denominator 0
    nir[1] = float(kInf);        // infinite band value: skipped
    red[5] = float(kNaN);        // no data: skipped
    preencher(g, NDVI, {red, nir}, 4, 4);
    auto ndvi = [](int i) { return double(i) / (i + 2); };
    // Cell (0, 0), top-left: samples 0, 1, 4, 5 -> only 4 is usable.
    EXPECT_TRUE(g.celulas[0].valido);
    EXPECT_DOUBLE_EQ(g.celulas[0].valor, ndvi(4));
    EXPECT_DOUBLE_EQ(g.celulas[1].valor, (ndvi(2) + ndvi(3) + ndvi(6) + ndvi(7)) / 4);
    EXPECT_DOUBLE_EQ(g.celulas[3].valor, (ndvi(10) + ndvi(11) + ndvi(14) + ndvi(15)) / 4);

    // All samples unusable: not valid, value 0; zone untouched.
    Grade h = gradeDosTalhoes({retangulo(0, 0, 20, 20)}, 10);
    h.celulas[2].zona = 3;
    h.celulas[2].valor = 5;
    preencher(h, NDVI, {std::vector<float>(4, 0.f), std::vector<float>(4, 0.f)}, 2, 2);
    EXPECT_FALSE(h.celulas[2].valido);
    EXPECT_EQ(h.celulas[2].valor, 0);
    EXPECT_EQ(h.celulas[2].zona, 3);

    // Cells smaller than a sample take the sample under their upper-left corner.
    Grade f = gradeDosTalhoes({retangulo(0, 0, 20, 20)}, 5);
    preencher(f, GNDVI, {{1, 1, 1, 1}, {1, 3, 5, 7}}, 2, 2);
    ASSERT_EQ(f.celulas.size(), 16u);
    EXPECT_DOUBLE_EQ(f.celulas[0].valor, 0.0);
    EXPECT_DOUBLE_EQ(f.celulas[3].valor, 0.5);           // row 0, column 3: sample (0, 1)
    EXPECT_DOUBLE_EQ(f.celulas[15].valor, 6.0 / 8.0);    // bottom-right: sample (1, 1)

    // Outside the contract: nothing changes.
    Grade z = gradeDosTalhoes({retangulo(0, 0, 20, 20)}, 10);
    preencher(z, NDVI, {}, 2, 2);
    preencher(z, NDVI, {{1, 1}, {1, 1}}, 2, 2); // shorter than 2 × 2
    preencher(z, NDVI, {{1}, {2}}, 0, 1);
    for (const Celula& c : z.celulas)
        EXPECT_FALSE(c.valido);
}
