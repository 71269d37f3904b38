// Machines' slope limits, the mechanization analysis and the figures of its outputs.

#include "machines/Mecanizacao.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// Returns a closed ring of five points, because the first corner is repeated at the end. Corners
// run from the lower left through the lower right, so the ring is counterclockwise and encloses
// lado × lado.
std::vector<QPointF> quadrado(double x, double y, double lado)
{
    return { { x, y }, { x + lado, y }, { x + lado, y + lado }, { x, y + lado }, { x, y } };
}

Talhoes::Talhao talhao(const QString& nome, std::vector<QPointF> anel)
{
    Talhoes::Talhao t;
    t.nome = nome;
    t.anel = std::move(anel);
    return t;
}

// A terrain rising eastwards at `pctOeste` % west of x = 500 and at `pctLeste` % east of it, a point every
// 10 m over 1 000 × 400 m.
Terreno::Mdt terrenoDeDoisPlanos(double pctOeste, double pctLeste)
{
    std::vector<Terreno::Ponto3> pts;
    for (int i = 0; i <= 100; ++i) {
        for (int j = 0; j <= 40; ++j) {
            const double x = i * 10.0, y = j * 10.0;
            // The two branches meet at x = 500, so the surface has a crease there but no step.
            // With 5 and 20 %, z is 100 at x = 0, 125 at x = 500 and 225 at x = 1000; y has no
            // influence, so the slope runs purely eastwards.
            const double z = 100 + (x <= 500 ? x * pctOeste : 500 * pctOeste + (x - 500) * pctLeste) / 100;
            pts.push_back({ x, y, z });
        }
    }
    return Terreno::gerarMdt(pts, Terreno::OpcoesMdt());
}

// Gives each test its own temporary folder, so nothing stored by one reaches another. Each cfg()
// call builds another QSettings over the same INI file, which is how the tests play several
// writers or a later reader.
class LimitesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QSettings cfg() const { return QSettings(dir.filePath("Korvendo.ini"), QSettings::IniFormat); }
};

TEST_F(LimitesTest, GravadosComoBytesCompactosExatos)
{
    QSettings c = cfg();
    QJsonObject r;
    ASSERT_TRUE(Mecanizacao::gravarLimite(c, "Trator", 18.5, &r));
    ASSERT_TRUE(Mecanizacao::gravarLimite(c, "Colhedora", 12, &r));
    // The keys come out in alphabetical order although Trator was stored first, since QJsonObject
    // keeps its keys sorted. A whole limit is written without decimals.
    EXPECT_EQ(c.value("VINDRA/mecLimites").toByteArray(), QByteArray("{\"Colhedora\":12,\"Trator\":18.5}"));
    EXPECT_EQ(c.value("VINDRA/mecLimites").metaType().id(), QMetaType::QByteArray);
    EXPECT_EQ(Mecanizacao::lerLimites(c).maquinas, r);
    EXPECT_EQ(Mecanizacao::nomesOrdenados(r), QStringList({ "Colhedora", "Trator" }));
    EXPECT_EQ(Mecanizacao::limiteDe(r, "Trator"), 18.5);
    // Lookup by machine name is case-sensitive, and an unknown machine gives 0. Zero therefore
    // stands for "no limit", which is also why storing 0 below takes the machine out of the map.
    EXPECT_EQ(Mecanizacao::limiteDe(r, "trator"), 0.0);
    // Removing one machine keeps the other.
    ASSERT_TRUE(Mecanizacao::gravarLimite(c, "Trator", 0, &r));
    EXPECT_EQ(c.value("VINDRA/mecLimites").toByteArray(), QByteArray("{\"Colhedora\":12}"));
}

TEST_F(LimitesTest, CadaEscritorAplicaSoASuaMudanca)
{
    QSettings um = cfg(), outro = cfg();
    QJsonObject r;
    // Each call passes a single machine, never the full map, so the function has to merge it into
    // what the store holds. Writing back only the caller's own view would lose the other writer's
    // machine.
    Mecanizacao::gravarLimite(um, "A", 10, &r);
    Mecanizacao::gravarLimite(outro, "B", 20, &r); // its copy predates A
    EXPECT_EQ(r, QJsonObject({ { "A", 10 }, { "B", 20 } }));
    // The result object was also passed to the earlier call, so the map is read again through
    // another settings object to show that both machines really are in the store.
    EXPECT_EQ(Mecanizacao::lerLimites(cfg()).maquinas, r);
}

TEST_F(LimitesTest, IlegiveisLidosVaziosEGuardadosAntesDeGravar)
{
    QSettings c = cfg();
    c.setValue("VINDRA/mecLimites", QByteArray("{\"A\": 1"));
    const Mecanizacao::Limites l = Mecanizacao::lerLimites(c);
    EXPECT_TRUE(l.ilegivel);
    EXPECT_TRUE(l.maquinas.isEmpty());
    QJsonObject r;
    ASSERT_TRUE(Mecanizacao::gravarLimite(c, "B", 5, &r));
    // The raw bytes must reach the reserve key before the new map takes their place, otherwise the
    // user's damaged limits would be gone. The new map then starts empty and holds just B.
    EXPECT_EQ(c.value("VINDRA/mecLimitesReserva").toByteArray(), QByteArray("{\"A\": 1"));
    EXPECT_EQ(r, QJsonObject({ { "B", 5 } }));
    // Well-formed JSON of the wrong kind counts as unreadable too, because the limits must be an
    // object. A missing key is different: it means that nothing was stored yet and raises no flag.
    c.setValue("VINDRA/mecLimites", QByteArray("[1]"));
    EXPECT_TRUE(Mecanizacao::lerLimites(c).ilegivel);
    c.remove("VINDRA/mecLimites");
    EXPECT_FALSE(Mecanizacao::lerLimites(c).ilegivel);
}

TEST_F(LimitesTest, CadaObjetoIlegivelGuardadoEGravacaoJulgadaPeloArquivo)
{
    QSettings c = cfg();
    c.setValue("VINDRA/outra", "x");
    // Forces the pending value out, so that the INI file exists with its section before the
    // malformed line is appended to it.
    c.sync();
    {
        // A malformed line written by hand leaves the store's status in error for good.
        QFile f(c.fileName());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("[SECAO SEM FIM\n");
    }
    QSettings d = cfg();
    // Guards the premise of the test: without an error status here, the successful writes below
    // would prove nothing.
    ASSERT_NE(d.status(), QSettings::NoError);
    QJsonObject r;
    // The first broken value goes to the reserve key and the second to the one numbered 2, since
    // the first is already taken by other bytes. Each write must succeed despite the store's error
    // status, so success cannot be taken from status().
    for (const QByteArray& quebrado : { QByteArray("{um"), QByteArray("{dois") }) {
        d.setValue("VINDRA/mecLimites", quebrado);
        QString erro;
        EXPECT_TRUE(Mecanizacao::gravarLimite(d, "A", 10, &r, &erro)) << erro.toStdString();
    }
    const QSettings lido = cfg();
    EXPECT_EQ(lido.value("VINDRA/mecLimitesReserva").toByteArray(), QByteArray("{um"));
    EXPECT_EQ(lido.value("VINDRA/mecLimitesReserva2").toByteArray(), QByteArray("{dois"));
    EXPECT_EQ(Mecanizacao::lerLimites(lido).maquinas, QJsonObject({ { "A", 10 } }));
}

TEST(Mecanizacao, NomesQueSoDiferemNaCaixa)
{
    const QJsonObject l { { "Colhedora", 12 }, { "Trator", 18 } };
    EXPECT_EQ(Mecanizacao::nomeParecido(l, "colhedora"), "Colhedora");
    // An identical name gives an empty string, so a non-empty result means just one thing: another
    // spelling of the name is already stored, and the result is that stored spelling.
    EXPECT_EQ(Mecanizacao::nomeParecido(l, "Colhedora"), QString());
    EXPECT_EQ(Mecanizacao::nomeParecido(l, "Pulverizador"), QString());
    EXPECT_EQ(Mecanizacao::camadaDaMaquina("Trator 4x4"), "ACIMA DO LIMITE - TRATOR 4X4");
}

TEST(Mecanizacao, AnaliseEmPlanosDeDeclividadeConhecida)
{
    const Terreno::Mdt mdt = terrenoDeDoisPlanos(5, 20);
    // The first two squares span x from 100 to 300 and from 650 to 850. Both stay clear of the
    // crease at x = 500, so each has a single slope and its mean and maximum are known beforehand.
    const std::vector<Talhoes::Talhao> talhoes {
        talhao("SUAVE", quadrado(100, 100, 200)), // 5 %
        talhao("INGREME", quadrado(650, 100, 200)), // 20 %
        talhao("FORA", quadrado(5000, 5000, 100)), // outside the terrain
    };
    const Mecanizacao::Analise a = Mecanizacao::analisar(mdt, talhoes, 10, "Trator");
    ASSERT_EQ(a.porTalhao.size(), 3u);
    const Mecanizacao::Figuras suave = Mecanizacao::figuras(a.porTalhao[0].resultado);
    const Mecanizacao::Figuras ingreme = Mecanizacao::figuras(a.porTalhao[1].resultado);
    const Mecanizacao::Figuras fora = Mecanizacao::figuras(a.porTalhao[2].resultado);
    EXPECT_EQ(a.porTalhao[1].nome, "INGREME");
    // The exact square is 200 × 200 = 40 000 m²; the 5 % margin lets the measured area differ by
    // up to 2 000 m².
    EXPECT_NEAR(suave.area, 40000, 40000 * 0.05);
    EXPECT_EQ(suave.acima, 0);
    EXPECT_NEAR(suave.media, 5, 0.1);
    EXPECT_NEAR(ingreme.pctAcima, 100, 1e-9);
    EXPECT_NEAR(ingreme.maxima, 20, 0.1);
    EXPECT_NEAR(ingreme.aceita, 0, 1e-9);
    EXPECT_EQ(fora.area, 0);
    // A plot without area must give 0 % and not the result of 0 / 0: a NaN would fail this
    // comparison.
    EXPECT_EQ(fora.pctAcima, 0);
    EXPECT_GT(a.geral.colunas, 0);
    EXPECT_EQ(a.geral.maquina, "Trator");
    EXPECT_EQ(a.geral.limite, 10);
    // The overall result covers all the plots together, and the plot outside the terrain adds
    // nothing to its area.
    EXPECT_NEAR(a.geral.areaTotal, suave.area + ingreme.area, 0.05 * a.geral.areaTotal);

    // A cell exactly at the limit is accepted: with the steepest slope as the limit nothing is above it.
    const Mecanizacao::Analise noLimite
        = Mecanizacao::analisar(mdt, { talhoes[1] }, ingreme.maxima, "Trator");
    // The limit is the measured maximum and not the nominal 20 %, so any rounding in the computed
    // slope is already in it.
    EXPECT_NEAR(Mecanizacao::figuras(noLimite.porTalhao[0].resultado).acima, 0, 1e-9);
    EXPECT_TRUE(Mecanizacao::analisar(mdt, {}, 10, "Trator").porTalhao.empty());
    // With no plots the overall grid has zero columns, which callers can test to tell that nothing
    // was analysed.
    EXPECT_EQ(Mecanizacao::analisar(mdt, {}, 10, "Trator").geral.colunas, 0);
}

// A plane rising by dx % eastwards and dy % northwards, a point every 10 m over 300 × 300 m.
Terreno::Mdt plano(double dx, double dy)
{
    std::vector<Terreno::Ponto3> pts;
    for (int i = 0; i <= 30; ++i) {
        for (int j = 0; j <= 30; ++j) {
            const double x = 600000 + i * 10.0, y = 7400000 + j * 10.0;
            // Heights are computed from the offsets and not from the large coordinates. For 6 %
            // and 8 % the far corner is at 100 + (1800 + 2400) / 100 = 142, and the slope is √(6²
            // + 8²) = 10 %.
            pts.push_back({ x, y, 100 + (i * 10.0 * dx + j * 10.0 * dy) / 100 });
        }
    }
    return Terreno::gerarMdt(pts, Terreno::OpcoesMdt());
}

double areaDosContornos(const std::vector<std::vector<QPointF>>& contornos)
{
    double soma = 0;
    for (const auto& c : contornos) {
        double a = 0;
        for (std::size_t i = 0; i + 1 < c.size(); ++i) {
            // Coordinates are taken relative to the ring's first point: the products of values
            // near 600 000 and 7 400 000 would cancel and lose digits. It also makes the closing
            // edge worth zero, so a ring gives the same area open or closed.
            const QPointF p = c[i] - c[0], q = c[i + 1] - c[0];
            a += p.x() * q.y() - q.x() * p.y();
        }
        // The sum stays signed until the end, so a hole running opposite to its outline is
        // subtracted. Taking the absolute value of each ring would add it instead.
        soma += a / 2;
    }
    return std::fabs(soma);
}

TEST(Mecanizacao, CelulaNoLimiteAceitaNaTabelaENoDesenho)
{
    struct Caso {
        double dx, dy, limite;
        bool acima;
    };
    const Caso casos[] = {
        { 10, 0, 10, false }, // exactly at the limit, with the rounding noise of the gradient
        { 6, 8, 10, false }, // the same slope along a diagonal
        { 0, 15, 15, false },
        { 10, 0, 9.9999, true }, // past the tolerance
        { 6, 8, 9.9999, true },
    };
    for (const Caso& c : casos) {
        const Mecanizacao::Analise a = Mecanizacao::analisar(
            plano(c.dx, c.dy), { talhao("T", quadrado(600000, 7400000, 300)) }, c.limite, "Trator");
        const Mecanizacao::Figuras f = Mecanizacao::figuras(a.porTalhao.at(0).resultado);
        const double desenhada = areaDosContornos(Declividade::manchasAcimaDoLimite(a.geral, 0));
        // The full square is 90 000 m². This floor keeps the accepted cases from passing on an
        // empty analysis, where every area would be 0.
        ASSERT_GT(f.area, 85000) << c.dx << " " << c.dy;
        // On a plane the whole plot falls on one side of the limit, so the area above is either
        // all of it or exactly zero. Stray cells pushed over by rounding noise would show here.
        EXPECT_EQ(f.acima, c.acima ? f.area : 0.0) << c.dx << " " << c.dy << " " << c.limite;
        // The outlines drawn must agree with the table. If the two applied different tolerances, a
        // plot could be accepted in the figures and still be painted as too steep.
        EXPECT_NEAR(desenhada, c.acima ? a.geral.areaTotal : 0.0, 1e-4 * f.area)
            << c.dx << " " << c.dy << " " << c.limite;
        EXPECT_EQ(Declividade::classeDe(Declividade::Tema::Maquina, a.geral.maxima, c.limite), c.acima ? 1 : 0);
    }
    // The tolerance is relative and lies between these two: 10.000000005 still counts as 10, while
    // 10.00000005 is above it.
    EXPECT_FALSE(Declividade::acimaDoLimite(10 * (1 + 5e-10), 10));
    EXPECT_TRUE(Declividade::acimaDoLimite(10 * (1 + 5e-9), 10));
}

TEST(Mecanizacao, PosicaoDoMapaEDaLegenda)
{
    Declividade::Resultado g;
    g.largura = 1000;
    g.altura = 600;
    const Mecanizacao::Posicao m = Mecanizacao::posicaoDoMapa(g);
    EXPECT_EQ(m.centro, QPointF(500, 300));
    EXPECT_EQ(m.largura, 1000);
    EXPECT_EQ(m.altura, 600);
    const Mecanizacao::Posicao l = Mecanizacao::posicaoDaLegenda(g, 860, 158);
    // For a map 1000 wide the legend is 500 wide and keeps the 860 : 158 proportion, about 91.9
    // high. Centred at x = 1300 it begins at 1050, leaving 50 beyond the map's right edge, and its
    // upper edge is level with y = 600.
    EXPECT_DOUBLE_EQ(l.largura, 500);
    EXPECT_DOUBLE_EQ(l.altura, 500.0 * 158 / 860);
    EXPECT_DOUBLE_EQ(l.centro.x(), 1300);
    EXPECT_DOUBLE_EQ(l.centro.y(), 600 - l.altura / 2);
}

TEST(Mecanizacao, AlturaDoTextoDoQuadro)
{
    // The expected values fit the map's height / 150, rounded to steps of 0.5 and held between 0.5
    // and 50: 1000 gives 6.67 and so 6.5, 112.5 gives 0.75 and so 1, and 10000 gives 66.7 and so
    // the ceiling.
    const std::pair<double, double> casos[]
        = { { 30, 0.5 }, { 1000, 6.5 }, { 10000, 50 }, { 112.5, 1 }, { 75, 0.5 } };
    for (const auto& [lado, altura] : casos) {
        Declividade::Resultado g;
        g.altura = lado;
        EXPECT_DOUBLE_EQ(Mecanizacao::alturaDoQuadro(g), altura) << lado;
    }
}

Mecanizacao::Linha linha(const QString& nome, double area, double acima)
{
    Mecanizacao::Linha l;
    l.nome = nome;
    l.resultado.areaTotal = area;
    // Class 0 is the accepted area and class 1 the area above the limit, the same indices that
    // classeDe returns; together they add up to the total.
    l.resultado.areaPorClasse = { area - acima, acima };
    l.resultado.media = 7.25;
    l.resultado.maxima = 14.5;
    return l;
}

TEST(Mecanizacao, LinhasDoQuadroEPlanilha)
{
    const std::vector<Mecanizacao::Linha> dois { linha("T-01", 100000, 25000), linha("T-02", 50000, 0) };
    const std::vector<QStringList> q = Mecanizacao::linhasDoQuadro(dois);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0], QStringList({ "T-01", "10,0000", "7,5000", "2,5000", "25,0" }));
    // The total's percentage comes from the summed areas, 25 000 / 150 000 = 16.7 %. The mean of
    // the rows' 25 % and 0 % would wrongly give 12.5 %.
    EXPECT_EQ(q[2], QStringList({ "TOTAL", "15,0000", "12,5000", "2,5000", "16,7" }));
    // A single plot gets no total row, which would merely repeat it.
    EXPECT_EQ(Mecanizacao::linhasDoQuadro({ dois[0] }).size(), 1u);

    Declividade::Resultado g;
    g.maquina = "Trator";
    g.limite = 20;
    const XlsxSimples::Aba aba = Mecanizacao::planilha({ dois[0] }, g);
    EXPECT_EQ(aba.nome, u("Por talhão"));
    ASSERT_EQ(aba.linhas.size(), 5u);
    // The sheet receives numbers, not formatted text, so they can be used in calculations. Areas
    // are in hectares as in the table: 100 000 m² becomes 10.
    EXPECT_EQ(aba.linhas[0], QList<QVariant>({ "T-01", 10.0, 7.5, 2.5, 25.0, 7.25, 14.5 }));
    EXPECT_TRUE(aba.linhas[1].isEmpty());
    EXPECT_EQ(aba.linhas[2], QList<QVariant>({ u("Máquina"), "Trator" }));
    EXPECT_EQ(aba.linhas[3], QList<QVariant>({ u("Declividade máxima aceita (%)"), 20.0 }));
    // The last row gives the limit as an angle in degrees: atan(20 / 100) = 11.3099°.
    EXPECT_NEAR(aba.linhas[4][1].toDouble(), 11.3099, 1e-4);
}

TEST(Mecanizacao, ExtensaoDaPlanilha)
{
    EXPECT_EQ(Mecanizacao::comExtensaoXlsx("/t/Plano.XLSX"), "/t/Plano.XLSX");
    EXPECT_EQ(Mecanizacao::comExtensaoXlsx("/t/Plano"), "/t/Plano.xlsx");
    // Another extension is kept and the right one added after it; replacing it could make the path
    // collide with a different file's name.
    EXPECT_EQ(Mecanizacao::comExtensaoXlsx("/t/Plano.xls"), "/t/Plano.xls.xlsx");
}

TEST(Mecanizacao, PontosECamadasDaFerramenta)
{
    EXPECT_TRUE(Mecanizacao::pontoEntraNoTerreno(12.5, "PONTOS"));
    EXPECT_FALSE(Mecanizacao::pontoEntraNoTerreno(0, "PONTOS"));
    EXPECT_FALSE(Mecanizacao::pontoEntraNoTerreno(12.5, "GRADE DE ESTAQUEAMENTO"));
    EXPECT_TRUE(Mecanizacao::pontoEntraNoTerreno(std::nan(""), "PONTOS"));
    EXPECT_TRUE(Mecanizacao::camadaDeManchas("ACIMA DO LIMITE - TRATOR"));
    // The prefix is compared with its case. That suffices for layers named by camadaDaMaquina,
    // which gives upper-case names.
    EXPECT_FALSE(Mecanizacao::camadaDeManchas("acima do limite - trator"));
}

} // namespace
