// Plot reading from a drawing, shared by the plot-by-plot tools: which polylines are plots of a layer,
// which layers hold closed polylines, and which texts may name a plot.
#include <gtest/gtest.h>

#include "host_sim/SimHost.h"
#include "plots/ui/DesenhoTalhoes.h"
#include "tests/common/Ferramentas.h"

using Ferramentas::retangulo;
using Ferramentas::texto;

TEST(DesenhoTalhoes, FechadasDeUmaCamadaETextosQueNomeiam)
{
    SimNoTeste::Host h;
    HostSim::SimDesenho* d = h.desenho;
    const QString talhoes = QStringLiteral("TALHÕES");
    d->adicionarPolilinha(retangulo(0, 0, 10, 10), QStringLiteral("Zeta"));
    d->adicionarPolilinha(retangulo(0, 0, 100, 100), talhoes);
    d->adicionarPolilinha({{0, 0}, {50, 0}, {50, 50}}, QStringLiteral("ABERTA"));
    d->adicionarPolilinha(retangulo(30, 30, 10, 10), QStringLiteral("MDT - CURVAS"));
    d->adicionarPolilinha(retangulo(200, 0, 100, 100), talhoes);
    d->adicionarPolilinha(retangulo(5, 5, 1, 1), QStringLiteral("Zeta"));
    // Each text inside one plot; only the ones that may name a plot count.
    d->adicionarTexto(texto(QStringLiteral("512"), {35, 35}, QStringLiteral("MDT - CURVAS")));
    d->adicionarTexto(texto(QStringLiteral("Soja"), {60, 60}, QStringLiteral("TALHÕES - RÓTULOS")));
    d->adicionarTexto(texto(QStringLiteral("Gleba 9"), {250, 50}, QStringLiteral("TALHÕES - MAPA")));
    d->adicionarTexto(texto(QStringLiteral("T-05"), {260, 60}, QStringLiteral("TALHÕES - RÓTULOS")));

    EXPECT_EQ(camadasDasFechadas(d),
              (QStringList{QStringLiteral("Zeta"), talhoes, QStringLiteral("MDT - CURVAS")}));
    const auto aneis = fechadasDaCamada(d, talhoes);
    ASSERT_EQ(aneis.size(), 2u);
    EXPECT_EQ(aneis[0], retangulo(0, 0, 100, 100));
    EXPECT_EQ(aneis[1], retangulo(200, 0, 100, 100));
    EXPECT_TRUE(fechadasDaCamada(d, QStringLiteral("ABERTA")).empty());

    const auto textos = textosDaMontagem(d);
    ASSERT_EQ(textos.size(), 1u);
    EXPECT_EQ(textos[0].texto, QStringLiteral("T-05"));

    const auto t = talhoesDoDesenho(d, talhoes);
    ASSERT_EQ(t.size(), 2u);
    QStringList nomes{t[0].nome, t[1].nome};
    nomes.sort();
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("T-01"), QStringLiteral("T-05")}));
    EXPECT_TRUE(talhoesDoDesenho(d, QStringLiteral("SEM NADA")).empty());
}
