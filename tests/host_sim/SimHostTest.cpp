// The simulated host's contract: scripted answers, commands, icons, menu and toolbar, the open drawing's
// life, commits and undo through the host.
#include "tests/host_sim/SimNoTeste.h"

#include <gtest/gtest-spi.h>

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolBar>

using HostSim::SimDesenho;
using HostSim::SimHost;
using HostSim::TipoCaixa;

// Queues six answers, makes six calls that ask something, then checks the records. The host keeps
// separate logs for message boxes, file dialogs and zone requests, so each log is indexed by its
// own call order.
TEST(SimHostRoteiro, RespostasSaoConsumidasEmOrdemERegistradas)
{
    SimNoTeste::Host h;
    QWidget pai;
    h.host.responderPergunta(true);
    h.host.responderPergunta(false);
    h.host.responderArquivoSalvar("/tmp/a.xlsx");
    h.host.responderArquivoSalvar(""); // the user cancels
    h.host.responderArquivoAbrir("/tmp/b.csv");
    // Differs from the 22 proposed in askUtmZone below, so a returned 23 can come from the script
    // alone and not from the default.
    h.host.responderFuso(23);
    EXPECT_EQ(h.host.respostasRestantes(), 6);

    EXPECT_TRUE(h.host.question(&pai, "Dividir talhão", "Confirmar?"));
    EXPECT_FALSE(h.host.question(nullptr, "Outra", "?"));
    EXPECT_EQ(h.host.saveFileName(&pai, "Salvar planilha", "talhoes.xlsx", "Excel (*.xlsx)"), "/tmp/a.xlsx");
    EXPECT_EQ(h.host.saveFileName(&pai, "Salvar", "x", "*"), "");
    EXPECT_EQ(h.host.openFileName(nullptr, "Abrir laudo", "CSV (*.csv)"), "/tmp/b.csv");
    EXPECT_EQ(h.host.askUtmZone(&pai, "Fuso", "Escolha", 22), 23);
    // warning() and information() take no scripted answer. The six calls above drained the queue,
    // and the count checked after these two is still 0.
    h.host.warning(&pai, "Talhões", "Não foi possível salvar a planilha:\nsem espaço");
    h.host.information(nullptr, "Tiros", "Nenhum talhão.");
    EXPECT_EQ(h.host.respostasRestantes(), 0);

    const auto caixas = h.host.caixas();
    // Two questions, one warning and one information box. The file dialogs and the zone request
    // are not counted here. ASSERT stops the test before a short list is indexed.
    ASSERT_EQ(caixas.size(), 4u);
    EXPECT_EQ(caixas[0].tipo, TipoCaixa::Pergunta);
    EXPECT_EQ(caixas[0].pai, &pai);
    EXPECT_TRUE(caixas[0].resposta);
    EXPECT_EQ(caixas[2].tipo, TipoCaixa::Aviso);
    EXPECT_EQ(caixas[2].texto, "Não foi possível salvar a planilha:\nsem espaço");
    EXPECT_EQ(caixas[3].tipo, TipoCaixa::Informacao);
    EXPECT_EQ(caixas[3].pai, nullptr);

    const auto dialogos = h.host.dialogosDeArquivo();
    ASSERT_EQ(dialogos.size(), 3u);
    EXPECT_TRUE(dialogos[0].salvar);
    EXPECT_EQ(dialogos[0].nomePadrao, "talhoes.xlsx");
    EXPECT_EQ(dialogos[0].filtro, "Excel (*.xlsx)");
    EXPECT_FALSE(dialogos[2].salvar);
    EXPECT_EQ(dialogos[2].titulo, "Abrir laudo");
    ASSERT_EQ(h.host.pedidosDeFuso().size(), 1u);
    EXPECT_EQ(h.host.pedidosDeFuso()[0].proposto, 22);
}

// Each case uses the host in a way it must reject. The handler installed by SimNoTeste::Host turns
// the violation into ADD_FAILURE, and EXPECT_NONFATAL_FAILURE captures that failure, so the test
// passes when the violation is reported and fails when it is not.
TEST(SimHostRoteiro, RespostaEsgotadaFalhaOTeste)
{
    // `trecho` must occur in the failure message. Usually it is the name of the host method that
    // was called, but the repeated command and the unrestored painter are recognised by a piece of
    // the message text.
    struct Caso {
        const char* nome;
        std::function<void(SimHost&)> uso;
        const char* trecho;
    };
    const Caso casos[] = {
        {"pergunta", [](SimHost& h) { h.question(nullptr, "T", "?"); }, "question"},
        {"salvar", [](SimHost& h) { h.saveFileName(nullptr, "Salvar", "a", "*"); }, "saveFileName"},
        {"abrir", [](SimHost& h) { h.openFileName(nullptr, "Abrir", "*"); }, "openFileName"},
        {"fuso", [](SimHost& h) { h.askUtmZone(nullptr, "Fuso", "?", 22); }, "askUtmZone"},
        {"importação", [](SimHost& h) { h.importShapefile(); }, "importShapefile"},
        {"diálogo modal", [](SimHost& h) { QDialog dlg; h.execDialog(&dlg); }, "execDialog"},
        {"commit sem desenho", [](SimHost& h) { h.fecharDesenho(); h.commitChanges(); }, "commitChanges"},
        {"ícone não registrado", [](SimHost& h) { QAction a; h.setActionIcon(&a, "nenhum"); }, "setActionIcon"},
        {"comando repetido",
         [](SimHost& h) {
             // The two names differ in case alone, so the second registration has to collide with
             // the first.
             h.registerCommand({"TALHOES"}, "a", "b", [] {});
             h.registerCommand({"talhoes"}, "a", "b", [] {});
         },
         "já está registrado"},
        {"pintor que não restaura o QPainter",
         [](SimHost& h) {
             // Sets a pen with no save() and restore() around it, so the change outlives the
             // painter function. The icon in MenuBarraIconesERegistrosNaOrdem shows the accepted
             // form.
             h.registerIcon("torto", [](QPainter& p, const QColor& tinta) { p.setPen(QPen(tinta, 3.0)); });
             QAction a;
             h.setActionIcon(&a, "torto");
         },
         "não restaurou"},
        {"desenho: removeLayer", [](SimHost& h) { h.drawing()->removeLayer("X"); }, "removeLayer"},
        {"fuso inválido na conversão", [](SimHost& h) { h.toGeographic({500000, 7400000}, 0); }, "toGeographic"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new host per case starts with no violations and no leftover state, which is what makes
        // the exact count of 1 below meaningful.
        SimNoTeste::Host h;
        // Passes when `uso` raises exactly one non-fatal failure containing `trecho`. The count of
        // violations then confirms that one misuse does not cascade into several reports.
        EXPECT_NONFATAL_FAILURE(c.uso(h.host), c.trecho);
        EXPECT_EQ(h.host.violacoes().size(), 1) << c.nome;
    }
}

// Builds a bare SimHost with a handler that collects messages. With SimNoTeste::Host the expected
// complaints would fail this test themselves.
TEST(SimHostRoteiro, FimDoRoteiroApontaSobrasEPendencias)
{
    SimHost host;
    QStringList falhas;
    host.definirTratadorDeFalha([&](const QString& m) { falhas << m; });
    SimDesenho* d = host.novoDesenho();
    // An open drawing with nothing scripted and nothing pending is a finished script, so the check
    // succeeds and reports nothing.
    EXPECT_TRUE(host.conferirRoteiro());

    host.responderPergunta(true);
    host.responderArquivoSalvar("/tmp/x");
    host.responderArquivoSalvar("/tmp/y");
    // Neither a click nor a cancel follows, so the pick stays pending. The table requested next is
    // likewise never placed.
    d->pickPoint([](QPointF) {}, [] {});
    d->placeTable("Q", {"A"}, {}, 1.0);
    EXPECT_FALSE(host.conferirRoteiro());
    // Leftovers are grouped by kind: the two unused save answers share one message carrying the
    // count 2. Together with the question, the pick and the table that makes four messages, in the
    // order checked below.
    ASSERT_EQ(falhas.size(), 4);
    EXPECT_TRUE(falhas[0].contains("1 resposta(s) de pergunta"));
    EXPECT_TRUE(falhas[1].contains("2 resposta(s) de salvar arquivo"));
    EXPECT_TRUE(falhas[2].contains("pick pendente"));
    EXPECT_TRUE(falhas[3].contains("quadro"));
}

// The callback stands in for the user: it receives the dialog, fills in the field found by object
// name and returns the result code.
TEST(SimHostRoteiro, ExecDialogRespondidoPorCallback)
{
    SimNoTeste::Host h;
    QDialog dlg;
    auto* campo = new QLineEdit(&dlg);
    campo->setObjectName("nome");
    h.host.definirExecDialog([](QDialog* d) {
        d->findChild<QLineEdit*>("nome")->setText("Trator 1");
        return 1;
    });
    EXPECT_EQ(h.host.execDialog(&dlg), 1);
    EXPECT_EQ(campo->text(), "Trator 1");
    // The callback never calls accept() or done(), so the host itself has to store the returned 1
    // as the dialog's result.
    EXPECT_EQ(dlg.result(), 1);
    EXPECT_EQ(h.host.dialogosExecutados(), QList<QDialog*>{&dlg});
}

// Typed names are trimmed and compared without regard to case, accented letters included, and each
// alias of a command reaches the same action.
TEST(SimHostComandos, QualquerNomeDigitadoRodaSemDiferencaDeCaixa)
{
    SimNoTeste::Host h;
    int talhoes = 0, dividir = 0;
    h.host.registerCommand({"TALHOES", "TALHÕES", "TAL"}, "Talhões", "desc", [&] { ++talhoes; });
    h.host.registerCommand({"DIVIDIRTALHAO", "DIVIDIRTALHÃO"}, "Dividir", "desc", [&] { ++dividir; });
    // Covers the exact name, a lower-case alias, a mixed-case name with an accent and an alias
    // padded with blanks. All four run the first command, hence the 4 expected below.
    for (const char* nome : {"TALHOES", "tal", "Talhões", "  TAL  "})
        EXPECT_TRUE(h.host.rodarComando(nome)) << nome;
    EXPECT_TRUE(h.host.rodarComando("dividirtalhão"));
    // Neither a registered name nor an alias. The lookup returns false without a violation, since
    // a violation would fail this test.
    EXPECT_FALSE(h.host.rodarComando("TALHAO"));
    EXPECT_EQ(talhoes, 4);
    EXPECT_EQ(dividir, 1);
    // Counts registrations, not names: five names were given in two calls.
    ASSERT_EQ(h.host.comandos().size(), 2u);
    EXPECT_EQ(h.host.comandos()[1].titulo, "Dividir");
}

// Follows an icon from registration to pixels, and checks that the host logs each interface step
// once and in order.
TEST(SimHostInterface, MenuBarraIconesERegistrosNaOrdem)
{
    SimNoTeste::Host h;
    // Draws in a 40×40 box. The save() and restore() pair is required, because the host reports a
    // painter function that leaves the QPainter changed.
    h.host.registerIcon("vindratalhoes", [](QPainter& p, const QColor& tinta) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(tinta);
        p.drawRect(QRectF(0, 0, 20, 40)); // left half in ink
        p.setBrush(QColor("#9ccc65"));
        p.drawRect(QRectF(20, 0, 20, 40)); // right half in a fixed colour
        p.restore();
    });
    h.host.registerCommand({"TALHOES"}, "Talhões", "d", [] {});
    QMenu* menu = h.host.menu("Vindra");
    QToolBar* barra = h.host.toolBar("Vindra", "vindraPalette");
    auto* acao = menu->addAction("Talhões");
    h.host.setActionIcon(acao, "vindratalhoes");
    auto* sobre = menu->addAction("Sobre");
    // "infoblock" is not registered in this test, yet the action gets an icon: the host accepts
    // this name by itself, and icones() below still lists just the registered one.
    h.host.setActionIcon(sobre, "infoblock");

    EXPECT_EQ(h.host.menu("Vindra"), menu); // asked again: the same menu
    EXPECT_EQ(h.host.toolBar("Vindra", "vindraPalette"), barra);
    EXPECT_EQ(h.host.janelaPrincipal()->menuBar()->actions().size(), 1);
    EXPECT_EQ(barra->objectName(), "vindraPalette");
    EXPECT_EQ(barra->parentWidget(), h.host.mainWindow());
    // The menu and the toolbar were each asked for twice by now but appear once, so asking again
    // adds no entry.
    EXPECT_EQ(h.host.registros(), (QStringList{"icone:vindratalhoes", "comando:TALHOES", "menu:Vindra",
                                               "barra:vindraPalette", "iconeDaAcao:vindratalhoes",
                                               "iconeDaAcao:infoblock"}));
    EXPECT_EQ(SimHost::iconeDaAcao(acao), "vindratalhoes");
    EXPECT_FALSE(acao->icon().isNull());
    EXPECT_FALSE(sobre->icon().isNull());

    // The 40×40 box is mapped onto the image; the ink reaches only the inked half.
    const QImage preto = h.host.renderizarIcone("vindratalhoes", QSize(32, 32), Qt::black);
    const QImage branco = h.host.renderizarIcone("vindratalhoes", QSize(32, 32), Qt::white);
    ASSERT_EQ(preto.size(), QSize(32, 32));
    // At 32 pixels for 40 units the scale is 0.8, so the halves meet at pixel 16. Pixel 5 starts
    // at unit 6.25, in the inked half, and pixel 27 at 33.75, in the fixed-colour half.
    EXPECT_EQ(QColor(preto.pixel(5, 16)), QColor(Qt::black));
    EXPECT_EQ(QColor(branco.pixel(5, 16)), QColor(Qt::white));
    EXPECT_EQ(QColor(preto.pixel(27, 16)), QColor("#9ccc65"));
    EXPECT_EQ(preto.pixel(27, 16), branco.pixel(27, 16));
    EXPECT_EQ(h.host.icones(), QStringList{"vindratalhoes"});
}

TEST(SimHostInterface, StatusJanelasEArquivosEntregues)
{
    SimNoTeste::Host h;
    h.host.showMessage("Talhões — clique no desenho");
    h.host.showMessage("Tiros — 3 tiro(s). Ctrl+Z desfaz.");
    EXPECT_EQ(h.host.ultimaMensagem(), "Tiros — 3 tiro(s). Ctrl+Z desfaz.");
    EXPECT_EQ(h.host.mensagens().size(), 2);

    auto* janela = new QWidget(h.host.mainWindow(), Qt::Tool);
    h.host.showToolWindow(janela);
    ASSERT_EQ(h.host.janelasDeFerramenta().size(), 1);
    EXPECT_EQ(h.host.janelasDeFerramenta()[0].data(), janela);
    EXPECT_TRUE(janela->isVisible());
    // Deleting the widget directly also removes it from its parent, so the main window does not
    // delete it again. The host's list keeps the entry, but its guarded pointer becomes null.
    delete janela;
    EXPECT_TRUE(h.host.janelasDeFerramenta()[0].isNull());

    h.host.openFile("/tmp/talhoes.xlsx");
    EXPECT_EQ(h.host.arquivosAbertos(), QStringList{"/tmp/talhoes.xlsx"});
    // The expected codes are 31960 plus the zone: 31960 + 22 = 31982 and 31960 + 18 = 31978.
    EXPECT_EQ(h.host.epsgForZone(22), 31982);
    EXPECT_EQ(h.host.epsgForZone(18), 31978);
}

// Closing or replacing a drawing detaches it without destroying it.
TEST(SimHostDesenho, FecharESubstituirMantemOsAntigosVivosComEnderecosProprios)
{
    SimNoTeste::Host h;
    SimDesenho* primeiro = h.desenho;
    primeiro->adicionarPolilinha({{0, 0}, {1, 1}}, "A");
    EXPECT_EQ(h.host.drawing(), primeiro);

    h.host.fecharDesenho();
    EXPECT_EQ(h.host.drawing(), nullptr);
    EXPECT_FALSE(primeiro->anexado());
    EXPECT_EQ(primeiro->polylineCount(), 1); // a stale pointer still reads its own drawing

    SimDesenho* segundo = h.host.novoDesenho();
    SimDesenho* terceiro = h.host.novoDesenho();
    // Were a closed drawing freed, a new one could be allocated at the same address, and a stale
    // pointer would pass for the current drawing.
    EXPECT_NE(segundo, primeiro);
    EXPECT_NE(terceiro, primeiro);
    EXPECT_NE(terceiro, segundo);
    EXPECT_EQ(h.host.drawing(), terceiro);
    EXPECT_FALSE(segundo->anexado());
    EXPECT_TRUE(terceiro->anexado());
}

// The polyline added through the simulator is scenery that undo leaves alone. The layer and the
// two lines added through the drawing interface form the batch closed by commitChanges().
TEST(SimHostDesenho, CommitFechaUmLoteQueODesfazerDoHostReverte)
{
    SimNoTeste::Host h;
    h.desenho->adicionarPolilinha({{0, 0}, {1, 0}, {1, 1}, {0, 0}}, "TALHÕES");
    KorvDesenho* d = h.host.drawing();
    d->addLayer("TIROS", Qt::blue);
    d->addLines({KorvLinha{{{0, 0}, {1, 1}}, "TIROS", {}, 1}, KorvLinha{{{0, 1}, {1, 2}}, "TIROS", {}, 1}});
    h.host.commitChanges();
    EXPECT_EQ(h.host.commits(), 1);
    // One polyline of scenery plus the two lines. A single undo brings the count back to 1 and
    // removes the TIROS layer too.
    EXPECT_EQ(d->polylineCount(), 3);
    ASSERT_TRUE(h.host.desfazer());
    EXPECT_EQ(d->polylineCount(), 1);
    EXPECT_EQ(d->layers(), (QStringList{"0", "TALHÕES"}));
    EXPECT_FALSE(h.host.desfazer());
}

TEST(SimHostDesenho, FusoDoDesenhoEDosProximos)
{
    SimNoTeste::Host h;
    // Zero or below means that no zone is known, which is also the answer once the drawing is
    // closed.
    EXPECT_LE(h.host.utmZone(), 0);
    h.host.definirFuso(22);
    EXPECT_EQ(h.host.utmZone(), 22);
    h.host.novoDesenho();
    // The zone set earlier carries over to a drawing opened afterwards.
    EXPECT_EQ(h.host.utmZone(), 22);
    h.host.fecharDesenho();
    EXPECT_LE(h.host.utmZone(), 0);
}
