// The simulated drawing's contract: layers, deferred picks, one undo per committed batch, host steps.
#include "tests/host_sim/SimNoTeste.h"

#include <gtest/gtest-spi.h>

using HostSim::SimDesenho;
using HostSim::TipoPick;

namespace {

std::vector<QPointF> quadrado(double x, double y, double lado)
{
    // The first corner is repeated at the end, which is how a ring counts as closed here, so a
    // square has five points.
    return {{x, y}, {x + lado, y}, {x + lado, y + lado}, {x, y + lado}, {x, y}};
}

// A drawing whose violations are collected instead of failing the test.
struct Coletor {
    SimDesenho desenho;
    QStringList falhas;
    Coletor()
    {
        // The handler keeps a pointer to this object, so a Coletor must stay where it was built; a
        // copy would go on reporting into the original's list.
        desenho.definirTratadorDeFalha([this](const QString& m) { falhas << m; });
    }
};

} // namespace

TEST(SimDesenhoCamadas, OrdemCorVisibilidadeERemocaoComEntidades)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    EXPECT_EQ(d.layers(), QStringList{"0"});
    EXPECT_EQ(d.currentLayer(), "0");

    d.addLayer("TALHÕES", QColor("#2e7d32"));
    d.addLayer("ESTRADAS", QColor("#795548"));
    d.adicionarPolilinha(quadrado(0, 0, 10), "TALHÕES");
    d.addTexts({KorvTexto{"T-01", {5, 5}, 2.0, 0.0, "TALHÕES", {}, 1, 2}});
    d.addLines({KorvLinha{{{0, 0}, {10, 10}}, "ESTRADAS", QColor(Qt::red), 2}});
    EXPECT_EQ(d.layers(), (QStringList{"0", "TALHÕES", "ESTRADAS"}));

    // addLayer of an existing layer keeps its entities and its colour.
    d.addLayer("TALHÕES", QColor(Qt::blue));
    EXPECT_EQ(d.contarEntidades("TALHÕES"), 2);
    EXPECT_EQ(d.corDaCamada("TALHÕES"), QColor("#2e7d32"));

    d.setCurrentLayer("TALHÕES");
    d.removeLayer("TALHÕES");
    EXPECT_EQ(d.layers(), (QStringList{"0", "ESTRADAS"}));
    // The survivor is the reference line from addLines, which is counted among the polylines. It
    // had index 1 and moves to 0 once the polyline of the removed layer goes, so indices taken
    // before a removal are not to be reused.
    EXPECT_EQ(d.polylineCount(), 1);
    EXPECT_EQ(d.polylineLayer(0), "ESTRADAS");
    EXPECT_TRUE(d.texts().empty());
    EXPECT_EQ(d.currentLayer(), "0"); // the removed current layer hands over to "0"

    d.definirVisivel("ESTRADAS", false);
    EXPECT_FALSE(d.isLayerVisible("ESTRADAS"));
    // An unknown layer is answered with false and is not a contract violation, otherwise the
    // handler set by ligar would fail the test.
    EXPECT_FALSE(d.isLayerVisible("INEXISTENTE"));
}

TEST(SimDesenhoCamadas, EntidadeSemCamadaVaiParaACorrenteECamadaAusenteECriada)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    d.setCurrentLayer("TRABALHO");
    // An empty layer name means the current layer, here TRABALHO, while the markers name a layer
    // that does not exist yet and is created for them.
    d.addHatches({KorvHachura{quadrado(0, 0, 1), "", QColor(0, 0, 255, 80)}});
    d.addMarkers({KorvMarcador{"A1", {1, 1}, 0.0, "AMOSTRAS", QColor(Qt::red), 1.0, 1.0, 1}});
    EXPECT_EQ(d.hachurasDaCamada("TRABALHO").size(), 1u);
    EXPECT_TRUE(d.temCamada("AMOSTRAS"));
    EXPECT_EQ(d.marcadoresDaCamada("AMOSTRAS").size(), 1u);
}

TEST(SimDesenhoContrato, ViolacoesSaoRelatadas)
{
    // uso performs one misuse on a new drawing; trecho is the part of the report that identifies
    // it.
    struct Caso {
        const char* nome;
        std::function<void(SimDesenho&)> uso;
        const char* trecho;
    };
    const Caso casos[] = {
        {"removeLayer de camada não listada", [](SimDesenho& d) { d.removeLayer("NADA"); }, "removeLayer"},
        {"polylinePoints fora do intervalo", [](SimDesenho& d) { d.polylinePoints(3); }, "polylinePoints(3)"},
        {"replacePolyline fora do intervalo", [](SimDesenho& d) { d.replacePolyline(0, {}, "X"); }, "replacePolyline"},
        {"resposta sem pick", [](SimDesenho& d) { d.responderPonto({1, 1}); }, "responderPonto"},
        {"Esc sem pick", [](SimDesenho& d) { d.cancelarPick(); }, "cancelarPick"},
        {"pick com outro pendente",
         [](SimDesenho& d) {
             d.pickPoint([](QPointF) {}, [] {});
             d.pickPolyline([](std::vector<QPointF>) {}, [] {});
         },
         "pickPolyline iniciado com pickPoint"},
        {"ponto para pick de polilinha",
         [](SimDesenho& d) {
             d.pickPolyline([](std::vector<QPointF>) {}, [] {});
             d.responderPonto({0, 0});
         },
         "responderPonto"},
        {"polilinha aberta para pick de fechada",
         [](SimDesenho& d) {
             d.pickClosedPolyline([](std::vector<QPointF>) {}, [] {});
             d.responderPolilinha({{0, 0}, {1, 0}, {1, 1}});
         },
         "aberta"},
        {"quadro posicionado sem quadro", [](SimDesenho& d) { d.posicionarTabela({0, 0}); }, "posicionarTabela"},
    };
    for (const Caso& c : casos) {
        Coletor k;
        c.uso(k.desenho);
        // Exactly one report is expected per misuse, and ASSERT keeps first() off an empty list.
        ASSERT_EQ(k.falhas.size(), 1) << c.nome;
        EXPECT_TRUE(k.falhas.first().contains(c.trecho)) << c.nome << ": " << k.falhas.first().toStdString();
        EXPECT_EQ(k.desenho.violacoes(), k.falhas) << c.nome;
    }
}

TEST(SimDesenhoContrato, ViolacaoFalhaOTesteComOTratadorDoTeste)
{
    SimDesenho d;
    // ligar routes violations to the running test, so the contract breach on the next line becomes
    // a non-fatal failure, which the macro catches and matches by its text.
    SimNoTeste::ligar(d);
    EXPECT_NONFATAL_FAILURE(d.removeLayer("NÃO LISTADA"), "removeLayer");
}

TEST(SimDesenhoPicks, CallbackSoRodaQuandoORoteiroResponde)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    std::vector<QPointF> recebido;
    int cancelados = 0;
    // The callbacks capture locals by reference and run later, from within responderPolilinha or
    // cancelarPick, so those locals must outlive the pick.
    d.pickPolyline([&](std::vector<QPointF> p) { recebido = p; }, [&] { ++cancelados; });
    EXPECT_TRUE(recebido.empty()); // never inside the call
    ASSERT_TRUE(d.temPickPendente());
    EXPECT_EQ(d.tipoPickPendente(), TipoPick::Polilinha);

    const std::vector<QPointF> linha{{0, 0}, {5, 5}};
    EXPECT_TRUE(d.responderPolilinha(linha));
    EXPECT_EQ(recebido, linha);
    EXPECT_FALSE(d.temPickPendente());
    EXPECT_EQ(cancelados, 0);

    // Esc runs the cancel callback and nothing else.
    QPointF ponto(-1, -1);
    d.pickPoint([&](QPointF p) { ponto = p; }, [&] { ++cancelados; });
    EXPECT_TRUE(d.cancelarPick());
    EXPECT_EQ(cancelados, 1);
    EXPECT_EQ(ponto, QPointF(-1, -1));
    EXPECT_FALSE(d.temPickPendente());
}

TEST(SimDesenhoPicks, PickSobrePendenteSubstituiOAnterior)
{
    Coletor k;
    int antigo = 0, novo = 0;
    // Both callbacks raise the same counter, so a count of zero proves that neither of them ran.
    k.desenho.pickPoint([&](QPointF) { ++antigo; }, [&] { ++antigo; });
    k.desenho.pickClosedPolyline([&](std::vector<QPointF>) { ++novo; }, [&] { ++novo; });
    EXPECT_EQ(k.falhas.size(), 1);
    EXPECT_EQ(k.desenho.tipoPickPendente(), TipoPick::PolilinhaFechada);
    EXPECT_TRUE(k.desenho.cancelarPick());
    EXPECT_EQ(antigo, 0); // the abandoned pick's callbacks never run
    EXPECT_EQ(novo, 1);
}

TEST(SimDesenhoPicks, CallbackPodeIniciarOutroPick)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    std::vector<QPointF> pontos;
    // A std::function by name lets the callback ask again through pedir itself. The first answer
    // leaves one point and asks once more; the second leaves two and stops.
    std::function<void()> pedir = [&] {
        d.pickPoint([&](QPointF p) {
            pontos.push_back(p);
            if (pontos.size() < 2)
                pedir();
        },
                    [] {});
    };
    pedir();
    EXPECT_TRUE(d.responderPonto({1, 2}));
    // The pick started inside the callback is the one pending now. The old one has to be cleared
    // before its callback runs, or clearing it afterwards would wipe out the new request.
    EXPECT_TRUE(d.temPickPendente());
    EXPECT_TRUE(d.responderPonto({3, 4}));
    EXPECT_FALSE(d.temPickPendente());
    EXPECT_EQ(pontos, (std::vector<QPointF>{{1, 2}, {3, 4}}));
}

TEST(SimDesenhoPicks, CliqueDentroEscolheAFechadaMaisInternaEmCamadaVisivel)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    const int grande = d.adicionarPolilinha(quadrado(0, 0, 100), "TALHÕES");
    const int pequeno = d.adicionarPolilinha(quadrado(10, 10, 20), "APP");
    d.adicionarPolilinha(quadrado(12, 12, 5), "OCULTA");
    d.definirVisivel("OCULTA", false);
    d.adicionarPolilinha({{0, 0}, {50, 50}, {60, 20}}, "TALHÕES"); // open: never picked by a click inside

    struct Caso {
        QPointF clique;
        QString camada;
        int esperado; // -1: nothing there, the pick stays pending
    };
    // (13, 13) lies in the 100-unit square, in the 20-unit one from 10 to 30 and in the hidden one
    // from 12 to 17, so the visible inner square wins. (50, 80) is beyond the small squares and
    // finds the large one, and the layer filter brings the first click back to the large one too.
    const Caso casos[] = {
        {{13, 13}, "", pequeno},        // the hidden one is not clickable
        {{50, 80}, "", grande},
        {{13, 13}, "TALHÕES", grande},  // restricted to a layer
        {{150, 150}, "", -1},
    };
    for (const Caso& c : casos) {
        std::vector<QPointF> anel;
        QPointF clique(-1, -1);
        d.pickClosedPolylineAt(
            [&](std::vector<QPointF> a, QPointF p) {
                anel = a;
                clique = p;
            },
            [] {});
        const bool achou = d.clicarDentro(c.clique, c.camada);
        if (c.esperado < 0) {
            EXPECT_FALSE(achou);
            EXPECT_TRUE(d.temPickPendente());
            // A miss leaves the pick pending, and starting another over it would be a violation.
            d.cancelarPick();
            continue;
        }
        EXPECT_TRUE(achou);
        EXPECT_EQ(anel, d.polylinePoints(c.esperado));
        EXPECT_EQ(clique, c.clique);
    }
}

TEST(SimDesenhoPicks, PolilinhaPorIndiceEPontoInteriorNaVarianteComClique)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    // A U-shaped plot: its centroid falls outside, the click point handed over must not.
    const std::vector<QPointF> u{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}, {0, 0}};
    // The outline is a 30-unit square less a 10 by 20 notch, area 700. Its centroid is at x = 15
    // and y = (900 * 15 - 200 * 20) / 700, about 13.6, which is inside the notch and so outside
    // the plot.
    const int i = d.adicionarPolilinha(u, "TALHÕES");
    QPointF clique;
    d.pickClosedPolylineAt([&](std::vector<QPointF>, QPointF p) { clique = p; }, [] {});
    // Picking by index brings no click position, so the host has to supply an interior point
    // itself.
    ASSERT_TRUE(d.clicarPolilinha(i));
    QPolygonF poligono;
    for (const QPointF& p : u)
        poligono << p;
    EXPECT_TRUE(poligono.containsPoint(clique, Qt::OddEvenFill)) << clique.x() << "," << clique.y();
}

TEST(SimDesenhoPicks, DesenhoDeLinhaTerminaComEnterOuEAbandonadoComEsc)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    int chamadas = 0;
    // Starts with a point in it so that an empty list delivered later can be told from no
    // delivery.
    std::vector<QPointF> recebido{{9, 9}};
    auto iniciar = [&] {
        // Drawing takes a single callback and none for cancelling, so a tool hears nothing when
        // the user presses Esc.
        d.drawPolyline([&](std::vector<QPointF> p) {
            ++chamadas;
            recebido = p;
        },
                       QColor("#e53935"), "Linha de corte", nullptr, 1, 0);
    };
    iniciar();
    EXPECT_EQ(d.pickPendente().prompt, "Linha de corte");
    EXPECT_EQ(d.pickPendente().corElastico, QColor("#e53935"));
    EXPECT_TRUE(d.terminarDesenho({}));
    EXPECT_EQ(chamadas, 1);
    EXPECT_TRUE(recebido.empty()); // Enter with no clicks: an empty list

    iniciar();
    EXPECT_TRUE(d.cancelarPick());
    EXPECT_EQ(chamadas, 1); // abandoned: no callback
    EXPECT_FALSE(d.temPickPendente());
}

TEST(SimDesenhoDesfazer, UmDesfazerRestauraODesenhoAntesDoUltimoLote)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    d.adicionarCamada("TALHÕES", Qt::green);
    d.adicionarPolilinha(quadrado(0, 0, 10), "TALHÕES");
    // Snapshots of the whole drawing are compared instead of single fields, so a leftover of an
    // undone batch would show.
    const QJsonObject inicial = d.paraJson();

    d.addLayer("TIROS", Qt::blue);
    d.addLines({KorvLinha{{{0, 0}, {1, 1}}, "TIROS", {}, 1}});
    d.writeData("vindraTalhoes", QJsonObject{{"camada", "TALHÕES"}});
    EXPECT_TRUE(d.temMudancasPendentes());
    d.fecharLote();
    const QJsonObject depoisDoPrimeiro = d.paraJson();

    // The second batch mixes a removal with an addition; undoing it must bring back TIROS together
    // with its line.
    d.removeLayer("TIROS");
    d.addTexts({KorvTexto{"x", {0, 0}, 1.0, 0.0, "", {}, 0, 0}});
    d.fecharLote();
    EXPECT_EQ(d.lotes(), 2);

    ASSERT_TRUE(d.desfazer());
    EXPECT_EQ(d.paraJson(), depoisDoPrimeiro);
    ASSERT_TRUE(d.desfazer());
    EXPECT_EQ(d.paraJson(), inicial); // the setup entities stay: they belong to no batch
    EXPECT_FALSE(d.desfazer());
    // lotes counts the batches closed so far, and undoing does not lower it.
    EXPECT_EQ(d.lotes(), 2);
}

TEST(SimDesenhoDesfazer, LoteVazioEQuadroPosicionadoSaoPassosProprios)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    d.adicionarPolilinha(quadrado(0, 0, 10), "TALHÕES");
    d.fecharLote(); // nothing changed: undo keeps the drawing as it is
    // An empty batch still takes an undo step, so this returns true without changing the drawing.
    ASSERT_TRUE(d.desfazer());
    EXPECT_EQ(d.polylineCount(), 1);

    d.placeTable("QUADRO DE TALHÕES", {"TALHÃO", "ÁREA (ha)"}, {{"T-01", "1,0000"}}, 2.5);
    EXPECT_TRUE(d.conteudo().tabelas.empty()); // waits for the user's click
    ASSERT_TRUE(d.temTabelaPendente());
    ASSERT_TRUE(d.posicionarTabela({100, 200}));
    ASSERT_EQ(d.conteudo().tabelas.size(), 1u);
    EXPECT_EQ(d.conteudo().tabelas[0].posicao, QPointF(100, 200));
    EXPECT_EQ(d.conteudo().tabelas[0].linhas[0][1], "1,0000");
    EXPECT_EQ(d.lotes(), 1); // the placement is the host's step, not a module batch
    ASSERT_TRUE(d.desfazer());
    EXPECT_TRUE(d.conteudo().tabelas.empty());
}

TEST(SimDesenhoEdicao, SubstituirPolilinhaEPoligonos)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    d.adicionarCamada("TALHÕES", QColor("#2e7d32"));
    const int i = d.adicionarPolilinha(quadrado(0, 0, 10), "TALHÕES", {}, 1);
    // The original keeps its index and moves to the hidden layer named in the call, while the new
    // parts go to the layer it came from. Returned indices follow the order of the parts, so
    // novas[1] is the square starting at x = 5.
    const std::vector<int> novas =
        d.replacePolyline(i, {quadrado(0, 0, 5), quadrado(5, 0, 5), {{1, 1}}}, "TALHÕES - ORIGINAIS");
    ASSERT_EQ(novas.size(), 2u); // a one-point part is no polyline
    EXPECT_EQ(d.polylineLayer(i), "TALHÕES - ORIGINAIS");
    EXPECT_FALSE(d.isLayerVisible("TALHÕES - ORIGINAIS"));
    for (int n : novas)
        EXPECT_EQ(d.polylineLayer(n), "TALHÕES");
    EXPECT_EQ(d.polylinePoints(novas[1]), quadrado(5, 0, 5));

    const QList<int> pol = d.addPolygons({{{0, 0}, {4, 0}, {4, 4}}}, "ÁREAS", {}, {});
    ASSERT_EQ(pol.size(), 1);
    const auto anel = d.polylinePoints(pol[0]);
    EXPECT_TRUE(HostSim::fechada(anel)); // closed even when handed an open ring
    // Three corners went in and the repeated first one makes four.
    EXPECT_EQ(anel.size(), 4u);
}

TEST(SimDesenhoVida, DesanexadoContinuaRespondendoAoPickPendente)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    bool chamou = false;
    d.pickPoint([&](QPointF) { chamou = true; }, [] {});
    d.desanexar();
    EXPECT_FALSE(d.anexado());
    EXPECT_TRUE(d.responderPonto({0, 0})); // a stale tool callback still runs; the tool must check
    EXPECT_TRUE(chamou);
}

TEST(RegistrosDoHost, PadroesEOrdemDosCampos)
{
    // Default-made records pin the values a tool gets when it leaves fields out: a style of 1, a
    // height of 1, zero angle, alignment and elevation.
    const KorvLinha linha;
    EXPECT_EQ(linha.estilo, 1);
    const KorvTexto texto;
    EXPECT_DOUBLE_EQ(texto.altura, 1.0);
    EXPECT_DOUBLE_EQ(texto.angulo, 0.0);
    EXPECT_EQ(texto.alinhamentoH, 0);
    EXPECT_EQ(texto.alinhamentoV, 0);
    EXPECT_DOUBLE_EQ(KorvPonto{}.cota, 0.0);

    // Aggregate initialisation in declaration order: a field moved would land on another member.
    const KorvLinha l{{{0, 0}, {1, 1}}, "L", QColor(Qt::red), 2};
    EXPECT_EQ(l.camada, "L");
    EXPECT_EQ(l.estilo, 2);
    // Neighbouring fields of the same type get different values, 3.0 beside 45.0 and 1 beside 2,
    // so a swap that would still compile is caught here.
    const KorvTexto t{"T", {1, 2}, 3.0, 45.0, "C", QColor(Qt::blue), 1, 2};
    EXPECT_EQ(t.posicao, QPointF(1, 2));
    EXPECT_DOUBLE_EQ(t.altura, 3.0);
    EXPECT_DOUBLE_EQ(t.angulo, 45.0);
    EXPECT_EQ(t.camada, "C");
    EXPECT_EQ(t.alinhamentoH, 1);
    EXPECT_EQ(t.alinhamentoV, 2);
    const KorvPonto p{"P", {3, 4}, 512.5, "PONTOS"};
    EXPECT_DOUBLE_EQ(p.cota, 512.5);
    EXPECT_EQ(p.camada, "PONTOS");
    const KorvHachura h{{{0, 0}, {1, 0}, {0, 1}, {0, 0}}, "H", QColor(0, 0, 255, 80)};
    EXPECT_EQ(h.camada, "H");
    EXPECT_EQ(h.cor.alpha(), 80);
    // Size 2.5 and text height 4.0 sit side by side as doubles, so it takes different values to
    // reveal a swap.
    const KorvMarcador m{"A-01", {5, 6}, 0.0, "AMOSTRAS", QColor(Qt::green), 2.5, 4.0, quint16(1)};
    EXPECT_EQ(m.camada, "AMOSTRAS");
    EXPECT_DOUBLE_EQ(m.tamanho, 2.5);
    EXPECT_DOUBLE_EQ(m.alturaTexto, 4.0);
    EXPECT_EQ(m.opcoes, 1);
    const KorvRaster r{"NDVI", "/dados/ndvi.tif", 31982, {10, 20}, true};
    EXPECT_EQ(r.caminho, "/dados/ndvi.tif");
    EXPECT_EQ(r.epsg, 31982);
    EXPECT_EQ(r.deslocamento, QPointF(10, 20));
    EXPECT_TRUE(r.elevacao);
}
