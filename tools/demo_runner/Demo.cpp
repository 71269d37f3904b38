/*
 * Drives a simulated host the way a user would and writes pictures of the result. A step first
 * queues the answers that the coming dialogs will need, then runs a command, clicks widgets or
 * picks points, and finally saves a figure. All of it goes through the one `host`, so the order of
 * calls matters. Actions that may leave queued Qt work drain the event loop before they return,
 * and a refused action ends the process instead of letting later steps run on a wrong state.
 */
#include "Demo.h"

#include "formats/Gravacao.h"

#include <QTextDocument>

#include <QAbstractButton>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPolygonF>
#include <cstdio>
#include <cstdlib>

void demoFalhar(const QString& motivo)
{
    // `_Exit` runs no destructors or exit handlers and need not flush stdio, so both streams are
    // flushed by hand. Flushing stdout first keeps the log lines ahead of the failure message.
    std::fflush(stdout);
    std::fprintf(stderr, "vindra_demo: FALHA: %s\n", qPrintable(motivo));
    std::fflush(stderr);
    std::_Exit(3);
}

QString DemoContexto::arquivoDeSaida(const QString& nome) const
{
    return QDir(saida).filePath(nome);
}

QString DemoContexto::amostra(const QString& nome) const
{
    return QDir(amostras).filePath(nome);
}

QString DemoContexto::responderSalvar(const QString& nome)
{
    const QString caminho = arquivoDeSaida(nome);
    // Only sets the answer, so call it before the command that opens the dialog.
    host.responderArquivoSalvar(caminho);
    return caminho;
}

void DemoContexto::cancelarSalvar()
{
    // An empty path is how a cancelled file dialog answers.
    host.responderArquivoSalvar(QString());
}

void DemoContexto::responderAbrir(const QString& caminho)
{
    host.responderArquivoAbrir(caminho);
}

void DemoContexto::responderPergunta(bool sim)
{
    host.responderPergunta(sim);
}

void DemoContexto::responderFuso(int fuso)
{
    host.responderFuso(fuso);
}

void DemoContexto::responderDialogo(std::function<int(QDialog*)> f)
{
    host.definirExecDialog(std::move(f));
}

void DemoContexto::rodarComando(const QString& nome)
{
    log(QStringLiteral("comando %1").arg(nome));
    if (!host.rodarComando(nome))
        falhar(QStringLiteral("comando %1 não registrado").arg(nome));
    processarEventos();
}

QWidget* DemoContexto::janela(const QString& objectName)
{
    // The QPointer turns null once its window is destroyed, hence the test before the name is
    // read.
    for (const QPointer<QWidget>& w : host.janelasDeFerramenta())
        if (w && w->objectName() == objectName)
            return w.data();
    falhar(QStringLiteral("janela %1 não está aberta").arg(objectName));
}

void DemoContexto::clicar(QWidget* raiz, const QString& botao)
{
    QAbstractButton* b = widget<QAbstractButton>(raiz, botao);
    // `click()` does nothing on a disabled button, so without this test the step would go on as if
    // it had worked.
    if (!b->isEnabled())
        falhar(QStringLiteral("botão %1 desativado").arg(botao));
    // Logged before the click, since the click may change the text or delete the button.
    log(QStringLiteral("clica %1").arg(b->text().isEmpty() ? botao : b->text()));
    b->click();
    processarEventos();
}

void DemoContexto::processarEventos()
{
    QCoreApplication::processEvents();
}

HostSim::SimDesenho& DemoContexto::desenho()
{
    HostSim::SimDesenho* d = host.desenho();
    if (!d)
        falhar(QStringLiteral("nenhum desenho aberto"));
    return *d;
}

void DemoContexto::clicarPonto(const QPointF& p)
{
    if (!desenho().responderPonto(p))
        falhar(QStringLiteral("nenhuma escolha de ponto pendente"));
    processarEventos();
}

void DemoContexto::clicarPolilinha(int indice)
{
    if (!desenho().clicarPolilinha(indice))
        falhar(QStringLiteral("nenhuma escolha de polilinha pendente para a polilinha %1").arg(indice));
    processarEventos();
}

void DemoContexto::clicarDentro(const QPointF& p, const QString& camada)
{
    if (!desenho().clicarDentro(p, camada))
        falhar(QStringLiteral("nenhuma polilinha fechada escolhida em (%1; %2)").arg(p.x()).arg(p.y()));
    processarEventos();
}

void DemoContexto::desenharLinha(const std::vector<QPointF>& pontos)
{
    if (!desenho().terminarDesenho(pontos))
        falhar(QStringLiteral("nenhum desenho de linha pendente"));
    processarEventos();
}

void DemoContexto::esc()
{
    if (!desenho().cancelarPick())
        falhar(QStringLiteral("nada pendente para cancelar com Esc"));
    processarEventos();
}

void DemoContexto::gravarPng(const QString& nome, const QImage& imagem, const QString& falha)
{
    QByteArray png;
    QBuffer buf(&png);
    // The PNG is encoded in memory first; a null image or failed encoding short-circuits before
    // the output file is touched.
    if (imagem.isNull() || !buf.open(QIODevice::WriteOnly) || !imagem.save(&buf, "PNG")
        || !Gravacao::gravar(arquivoDeSaida(nome), png))
        falhar(falha);
}

void DemoContexto::figura(const QString& nome, const QRectF& area)
{
    QString erro;
    if (!desenho().salvarPng(arquivoDeSaida(nome), QSize(1600, 1200), &erro, area))
        falhar(erro);
}

QRectF DemoContexto::areaDoTalhao(const QString& nome, const QString& camada)
{
    std::vector<QPointF> ancoras;
    // The name may be on the layer itself or on its label layer, and must match the whole text.
    for (const QString& c : {camada, camada + QStringLiteral(" - RÓTULOS")})
        for (const KorvTexto& t : desenho().textosDaCamada(c))
            if (t.texto == nome)
                ancoras.push_back(t.posicao);
    for (const HostSim::Polilinha& p : desenho().polilinhasDaCamada(camada)) {
        const QPolygonF anel(QVector<QPointF>(p.pontos.begin(), p.pontos.end()));
        // The first polyline holding any of the anchors wins. `containsPoint` closes the ring
        // implicitly, so the last point need not repeat the first.
        for (const QPointF& a : ancoras)
            if (anel.containsPoint(a, Qt::OddEvenFill)) {
                const QRectF r = anel.boundingRect();
                // A 200 x 100 box grows by 20 on the left and right and 10 above and below, giving
                // 240 x 120.
                return r.adjusted(-r.width() / 10, -r.height() / 10, r.width() / 10, r.height() / 10);
            }
    }
    falhar(QStringLiteral("talhão %1 não encontrado na camada %2").arg(nome, camada));
}

QString semHtml(const QString& rico)
{
    QTextDocument d;
    d.setHtml(rico);
    // Paragraphs and `<br>` both come out as newlines, so "A<br>B" becomes "A / B".
    return d.toPlainText().replace(QLatin1Char('\n'), QStringLiteral(" / "));
}

void DemoContexto::log(const QString& linha) const
{
    std::printf("  %s\n", qPrintable(linha));
    std::fflush(stdout);
}

void DemoContexto::falhar(const QString& motivo) const
{
    demoFalhar(motivo);
}
