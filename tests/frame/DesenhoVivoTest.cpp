// The drawing-lifetime check of tool windows against the simulated host: the host closes or replaces
// the drawing, or the window is gone, while a handler or pick callback is about to run.
#include <gtest/gtest.h>

#include "host_sim/SimHost.h"
#include "frame/DesenhoVivo.h"
#include "tests/host_sim/SimNoTeste.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>

namespace {

using HostSim::SimHost;

enum class Mudanca { Nenhuma, Fechado, Substituido, JanelaApagada, AmbosSumiram, AbertaSemDesenho };

struct Caso {
    const char* nome;
    Mudanca mudanca;
    bool vivo;
    bool aviso;
    bool janelaFechada; // the check closed the window
};

} // namespace

TEST(DesenhoVivo, DesenhoOuJanelaQueSumiram)
{
    const Caso casos[] = {
        {"desenho e janela no lugar", Mudanca::Nenhuma, true, false, false},
        {"desenho fechado", Mudanca::Fechado, false, true, true},
        {"desenho substituído", Mudanca::Substituido, false, true, true},
        {"janela apagada", Mudanca::JanelaApagada, false, false, false},
        {"janela apagada e desenho fechado", Mudanca::AmbosSumiram, false, true, false},
        {"janela aberta sem desenho", Mudanca::AbertaSemDesenho, false, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SimHost host;
        SimNoTeste::ligar(host);
        KorvDesenho* desenho = c.mudanca == Mudanca::AbertaSemDesenho ? nullptr : host.novoDesenho();
        auto* dialogo = new QDialog(host.mainWindow());
        dialogo->setAttribute(Qt::WA_DeleteOnClose);
        dialogo->show();
        JanelaDeDesenho j{&host, desenho, dialogo, QStringLiteral("Talhões")};

        switch (c.mudanca) {
        case Mudanca::Fechado:
            host.fecharDesenho();
            break;
        case Mudanca::Substituido:
            host.novoDesenho();
            break;
        case Mudanca::JanelaApagada:
            delete dialogo;
            break;
        case Mudanca::AmbosSumiram:
            delete dialogo;
            host.fecharDesenho();
            break;
        default:
            break;
        }
        const QWidget* paiEsperado = j.janela ? static_cast<QWidget*>(j.janela.data()) : host.mainWindow();

        EXPECT_EQ(desenhoAindaAberto(j), c.vivo);
        const auto caixas = host.caixas();
        ASSERT_EQ(caixas.size(), c.aviso ? 1u : 0u);
        if (c.aviso) {
            EXPECT_EQ(caixas[0].tipo, HostSim::TipoCaixa::Aviso);
            EXPECT_EQ(caixas[0].titulo, QStringLiteral("Talhões"));
            EXPECT_EQ(caixas[0].texto, QStringLiteral("Abra um desenho primeiro."));
            EXPECT_EQ(caixas[0].pai, paiEsperado);
        }
        // A closed window deletes itself on the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(j.janela.isNull(), c.janelaFechada || c.mudanca == Mudanca::JanelaApagada
                                         || c.mudanca == Mudanca::AmbosSumiram);
        if (j.janela) {
            EXPECT_TRUE(j.janela->isVisible());
        }
        delete j.janela.data();
    }
}

TEST(DesenhoVivo, SemHostNaoFazNada)
{
    EXPECT_FALSE(desenhoAindaAberto(JanelaDeDesenho{}));
}

TEST(DesenhoVivo, RespostaDeEscolhaDepoisDeFecharODesenho)
{
    // A pick started on one drawing, answered after the user opened another: the callback's check
    // refuses and the stale drawing is left as it was.
    SimHost host;
    SimNoTeste::ligar(host);
    HostSim::SimDesenho* antigo = host.novoDesenho();
    auto* dialogo = new QDialog(host.mainWindow());
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    JanelaDeDesenho j{&host, antigo, dialogo, QStringLiteral("Dividir Talhão")};
    bool escreveu = false;
    antigo->pickPoint(
        [j, &escreveu](QPointF) {
            if (!desenhoAindaAberto(j))
                return;
            j.desenho->addLayer(QStringLiteral("RESULTADO"), Qt::red);
            escreveu = true;
        },
        [] {});
    host.novoDesenho();
    ASSERT_TRUE(antigo->responderPonto(QPointF(1, 2)));
    EXPECT_FALSE(escreveu);
    EXPECT_FALSE(antigo->temCamada(QStringLiteral("RESULTADO")));
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].texto, QStringLiteral("Abra um desenho primeiro."));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(j.janela.isNull());
}

TEST(DesenhoVivo, JanelaEncerradaAvisaUmaVezEDepoisNaoFazNada)
{
    // The handlers share one JanelaDeDesenho: the first check after the drawing went away warns and
    // closes the window; the handlers still queued are refused without a second box, even once the
    // user is back on a drawing.
    SimHost host;
    SimNoTeste::ligar(host);
    KorvDesenho* desenho = host.novoDesenho();
    auto* dialogo = new QDialog(host.mainWindow());
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    dialogo->show();
    JanelaDeDesenho j{&host, desenho, dialogo, QStringLiteral("Terraços e Plantio em Nível")};

    EXPECT_TRUE(janelaAtiva(j));
    EXPECT_FALSE(j.encerrado);
    host.fecharDesenho();
    EXPECT_FALSE(janelaAtiva(j));
    EXPECT_TRUE(j.encerrado);
    EXPECT_FALSE(janelaAtiva(j));
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].texto, QStringLiteral("Abra um desenho primeiro."));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(j.janela.isNull());
    host.novoDesenho();
    EXPECT_FALSE(janelaAtiva(j));
    EXPECT_EQ(host.caixas().size(), 1u);
}

TEST(DesenhoVivo, JanelaQueOProprioToolEncerraNaoAvisa)
{
    // A tool that closes its window itself (placing a table) sets the flag first: the drawing is still
    // open, yet later handlers do nothing and no box appears.
    SimHost host;
    SimNoTeste::ligar(host);
    KorvDesenho* desenho = host.novoDesenho();
    auto* dialogo = new QDialog(host.mainWindow());
    JanelaDeDesenho j{&host, desenho, dialogo, QStringLiteral("Talhões")};
    j.encerrado = true;
    EXPECT_FALSE(janelaAtiva(j));
    EXPECT_TRUE(host.caixas().empty());
    EXPECT_FALSE(j.janela.isNull());
    delete dialogo;
}
