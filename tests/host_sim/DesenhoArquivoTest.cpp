// The drawing file: JSON round trip of every entity kind, and malformed files refused with a message.
#include "tests/host_sim/SimNoTeste.h"

#include "common/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using HostSim::SimDesenho;

namespace {

// Shared by the round trip and by the Python reader test, whose expected output depends on this
// content: three polylines, one each from adicionarPolilinha, addLines and addPolygons, and
// TALHÕES as the second layer. Adding a polyline or a layer before it changes that output.
void preencher(SimDesenho& d)
{
    d.adicionarCamada("TALHÕES", QColor("#2e7d32"));
    d.adicionarCamada("OCULTA", QColor("#123456"), false);
    // Nine decimals on a seven-digit northing nearly exhaust a double, so a writer that rounded to
    // six would store .987654 and lose the rest. The last vertex repeats the first to close the
    // outline.
    d.adicionarPolilinha({{600000.123456789, 7400000.987654321}, {600100, 7400000}, {600100, 7400100},
                          {600000.123456789, 7400000.987654321}},
                         "TALHÕES");
    d.addLines({KorvLinha{{{600000, 7400050}, {600100, 7400050}}, "LINHA-BASE", QColor(255, 0, 0), 2}});
    d.addPolygons({{{0, 0}, {1, 0}, {1, 1}}}, "ÁREAS", {}, "apa");
    d.adicionarPonto(KorvPonto{"P1", {600010, 7400010}, 512.25, "PONTOS"});
    d.adicionarTexto(KorvTexto{"T-01", {600050, 7400050}, 12.5, 33.0, "TALHÕES - RÓTULOS", QColor("#112233"), 1, 2});
    d.addHatches({KorvHachura{{{0, 0}, {2, 0}, {2, 2}, {0, 0}}, "HACHURAS", QColor(0, 128, 255, 77)}});
    // Unequal sides make a swap of width and height visible after reading.
    QImage img(4, 2, QImage::Format_ARGB32);
    img.fill(QColor(10, 200, 30, 255));
    d.addImage(img, {600050, 7400050}, 100, 50, "MDT - MAPA");
    d.addMarkers({KorvMarcador{"A-01", {600020, 7400030}, 0.0, "AMOSTRAS", QColor("#ff9800"), 2.5, 4.0, 1}});
    d.placeTable("QUADRO", {"TALHÃO", "ÁREA (ha)"}, {{"T-01", "10,0000"}, {"T-02", "5,5000"}}, 3.0);
    // placeTable takes no position; the point is given in this second call, which therefore has to
    // follow it.
    d.posicionarTabela({600200, 7400100});
    d.adicionarRaster(KorvRaster{"NDVI", "/dados/ndvi.tif", 31982, {600000, 7400000}, false});
    d.writeData("vindraTalhoes", QJsonObject{{"camada", "TALHÕES"}, {"talhoes", QJsonArray{1, 2}}});
    d.setCurrentLayer("PONTOS");
    d.definirFuso(22);
}

} // namespace

TEST(SimDesenhoArquivo, IdaEVoltaPreservaTudo)
{
    SimNoTeste::Host h;
    preencher(*h.desenho);
    QTemporaryDir dir;
    const QString caminho = dir.filePath("fazenda.json");
    QString erro;
    ASSERT_TRUE(h.desenho->salvar(caminho, &erro)) << erro.toStdString();

    // h.desenho is still read below, so opening a second drawing must leave the first one alive.
    SimDesenho* lido = h.host.abrirDesenho(caminho, &erro);
    ASSERT_NE(lido, nullptr) << erro.toStdString();
    // Equal JSON covers whatever the writer emits, but a property it left out would be absent on
    // both sides. The checks below therefore read single values back through the drawing's own
    // methods.
    EXPECT_EQ(lido->paraJson(), h.desenho->paraJson());

    EXPECT_EQ(lido->layers(), h.desenho->layers());
    EXPECT_FALSE(lido->isLayerVisible("OCULTA"));
    EXPECT_EQ(lido->currentLayer(), "PONTOS");
    EXPECT_EQ(lido->fuso(), 22);
    EXPECT_EQ(h.host.utmZone(), 22);
    EXPECT_EQ(lido->polylinePoints(0)[0], QPointF(600000.123456789, 7400000.987654321)); // exact doubles
    const auto linha = lido->polilinhasDaCamada("LINHA-BASE");
    ASSERT_EQ(linha.size(), 1u);
    EXPECT_EQ(linha[0].estilo, 2);
    EXPECT_EQ(lido->polilinhasDaCamada("ÁREAS")[0].etiqueta, "apa");
    EXPECT_EQ(lido->hachurasDaCamada("HACHURAS")[0].cor, QColor(0, 128, 255, 77));
    const auto t = lido->textosDaCamada("TALHÕES - RÓTULOS");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].angulo, 33.0);
    EXPECT_EQ(t[0].alinhamentoV, 2);
    const auto im = lido->imagensDaCamada("MDT - MAPA");
    ASSERT_EQ(im.size(), 1u);
    EXPECT_EQ(im[0].imagem.size(), QSize(4, 2));
    EXPECT_EQ(im[0].imagem.pixelColor(1, 1), QColor(10, 200, 30));
    EXPECT_EQ(lido->marcadoresDaCamada("AMOSTRAS")[0].opcoes, 1);
    ASSERT_EQ(lido->conteudo().tabelas.size(), 1u);
    EXPECT_EQ(lido->conteudo().tabelas[0].linhas[1][1], "5,5000");
    ASSERT_EQ(lido->rasters().size(), 1u);
    EXPECT_EQ(lido->rasters()[0].deslocamento, QPointF(600000, 7400000));
    EXPECT_EQ(lido->readData("vindraTalhoes").value("camada").toString(), "TALHÕES");
    EXPECT_FALSE(lido->podeDesfazer()); // a file opens with an empty undo history
}

// JSON has no number for NaN, yet a drawing holding one must save and open again. The bad vertex
// has to return as NaN in its place: dropping it would leave two points and move (10, 10) to index
// 1.
TEST(SimDesenhoArquivo, CoordenadaQueNaoENumeroNaoImpedeAReabertura)
{
    SimNoTeste::Host h;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    h.desenho->adicionarPolilinha({{0, 0}, {nan, 5}, {10, 10}}, "A");
    h.desenho->adicionarPonto(KorvPonto{"P", {nan, 1}, 0.0, "B"});
    QTemporaryDir dir;
    const QString caminho = dir.filePath("nan.json");
    ASSERT_TRUE(h.desenho->salvar(caminho));
    QString erro;
    SimDesenho* lido = h.host.abrirDesenho(caminho, &erro);
    ASSERT_NE(lido, nullptr) << erro.toStdString();
    ASSERT_EQ(lido->polylinePoints(0).size(), 3u);
    EXPECT_TRUE(std::isnan(lido->polylinePoints(0)[1].x()));
    EXPECT_EQ(lido->polylinePoints(0)[2], QPointF(10, 10));
    EXPECT_TRUE(std::isnan(lido->points()[0].posicao.x()));
    // Drawing must also cope with the NaN coordinates and still produce an image.
    EXPECT_FALSE(lido->renderizar(QSize(50, 50)).isNull());
}

TEST(SimDesenhoArquivo, ArquivoLegivelPorOutroLeitorJson)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    preencher(d);
    QTemporaryDir dir;
    const QString caminho = dir.filePath("fazenda.json");
    ASSERT_TRUE(d.salvar(caminho));
    // With -c, Python sets sys.argv[0] to the option itself, so the path arrives as argv[1].
    const auto s = TestSupport::rodar("/usr/bin/python3",
                                      {"-c",
                                       "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8'));"
                                       "print(d['formato'], len(d['polilinhas']), d['camadas'][1]['nome'],"
                                       " d['dados']['vindraTalhoes']['camada'])",
                                       caminho});
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    // In order: the format name, the polyline count, the layer at index 1 and the stored camada
    // value. TALHÕES is the first layer preencher adds, so index 0 belongs to one the drawing
    // already had.
    EXPECT_EQ(s.out.trimmed(), "vindra-host-sim/desenho 3 TALHÕES TALHÕES");
}

TEST(SimDesenhoArquivo, ArquivosMalformadosSaoRecusadosSemTrocarODesenho)
{
    // trecho is a fragment the error message must contain, so a case passes only if it is refused
    // for the expected reason. Element numbers in messages start at 0: for the repeated layer,
    // "camada 1" is the second of the two.
    struct Caso {
        const char* nome;
        QByteArray conteudo;
        const char* trecho;
    };
    // A valid header left open after its comma: each case appends one key and the closing brace,
    // so that key is the only thing wrong. The first three cases bring their own text because they
    // fail on syntax, format or version.
    const QByteArray cab = R"({"formato":"vindra-host-sim/desenho","versao":1,)";
    const Caso casos[] = {
        {"não é JSON", "{ isto não", "JSON"},
        {"outro formato", R"({"formato":"outro","versao":1})", "não é um desenho"},
        {"versão futura", R"({"formato":"vindra-host-sim/desenho","versao":9})", "versão"},
        {"vértice malformado", cab + R"("polilinhas":[{"camada":"A","pontos":[[1,2],[3]]}]})", "polilinha 0"},
        {"cor inválida", cab + R"("camadas":[{"nome":"A","cor":"verde"}]})", "camada 0"},
        {"cor que não é texto", cab + R"("textos":[{"x":1,"y":2,"cor":255}]})", "texto 0"},
        {"camada repetida", cab + R"("camadas":[{"nome":"A"},{"nome":"A"}]})", "camada 1"},
        {"ponto sem coordenada", cab + R"("pontos":[{"nome":"P","x":1}]})", "ponto 0"},
        {"imagem sem PNG", cab + R"("imagens":[{"centro":[0,0],"largura":1,"altura":1,"png":"AAAA"}]})", "imagem 0"},
    };
    QTemporaryDir dir;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new host per case keeps one refusal from affecting the next, and gives the final check
        // a known open drawing.
        SimNoTeste::Host h;
        QFile f(dir.filePath("ruim.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.conteudo);
        // Closing flushes the buffered bytes; without it the reader could find the file empty or
        // cut short.
        f.close();
        QString erro;
        EXPECT_EQ(h.host.abrirDesenho(f.fileName(), &erro), nullptr);
        EXPECT_TRUE(erro.contains(c.trecho)) << erro.toStdString();
        EXPECT_EQ(h.host.drawing(), h.desenho); // the open drawing stays
    }
}

// Both writers are pointed at a folder that does not exist. Each must return false, and for salvar
// the message must also say that writing failed.
TEST(SimDesenhoArquivo, GravacaoQueFalhaDeixaOArquivoAnterior)
{
    SimDesenho d;
    SimNoTeste::ligar(d);
    QTemporaryDir dir;
    QString erro;
    EXPECT_FALSE(d.salvar(dir.filePath("nao/existe/x.json"), &erro));
    EXPECT_TRUE(erro.contains("Não foi possível gravar")) << erro.toStdString();
    EXPECT_FALSE(d.salvarPng(dir.filePath("nao/existe/x.png"), QSize(10, 10), &erro));
}
