// Export to the display: the drawing of the import step (its fields kept in "vindraJohnDeere") plus a
// plot and a curve drawn in it, picked into the export window and written to a Gen4 folder in the
// output folder, twice; the folder is then read back by the import reader.
#include "Demo.h"

#include "john_deere/JohnDeereGen4.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

namespace {

// Opens the drawing saved by the import step, adds one plot and one curve, and drives the export
// window until a folder has been written, then counts what the reader finds in it. Answers to
// dialogs and questions are queued on the context before the click that raises them, so the order
// of calls in the run matters. The polyline indices returned when the shapes are added are what
// the later picks use. At the end the sample farm is opened again, so the next step starts from
// the usual drawing.
QWidget* janelaAberta(DemoContexto& ctx, const QString& nome)
{
    const auto janelas = ctx.host.janelasDeFerramenta();
    for (auto it = janelas.crbegin(); it != janelas.crend(); ++it)
        if (*it && (*it)->objectName() == nome && (*it)->isVisible())
            return it->data();
    ctx.falhar(QStringLiteral("janela %1 não está aberta").arg(nome));
}

// Queues the answer to the naming dialog, which opens when a polyline is picked, so this has to
// run before clicarPolilinha. The strings are captured by value because the lambda runs after this
// function has returned.
void nomes(DemoContexto& ctx, const QString& cliente, const QString& fazenda, const QString& nome)
{
    ctx.responderDialogo([=](QDialog* d) {
        auto* c = d->findChild<QComboBox*>(QStringLiteral("jdExpCliente"));
        auto* f = d->findChild<QComboBox*>(QStringLiteral("jdExpFazenda"));
        // isVisibleTo asks whether the field would show once the dialog does, so a client or farm
        // field that the dialog hides is left as it is.
        if (c && c->isVisibleTo(d))
            c->setCurrentText(cliente);
        if (f && f->isVisibleTo(d))
            f->setCurrentText(fazenda);
        d->findChild<QLineEdit*>(QStringLiteral("jdExpNome"))->setText(nome);
        // 1 is QDialog::Accepted, the same result as pressing OK.
        return 1;
    });
}

// Loads the folder into memory as pairs of path and content, the form the reader takes. Paths are
// relative to the folder given, so its own name does not appear in them, and they follow the
// directory iterator's order, which is not sorted.
JohnDeereGen4::Arquivos lerPasta(DemoContexto& ctx, const QString& pasta)
{
    JohnDeereGen4::Arquivos r;
    const QDir raiz(pasta);
    QDirIterator it(pasta, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            ctx.falhar(QStringLiteral("não foi possível ler %1").arg(f.fileName()));
        r.emplace_back(raiz.relativeFilePath(f.fileName()), f.readAll());
    }
    return r;
}

} // namespace

void demoJohnDeereExportar(DemoContexto& ctx)
{
    QString erro;
    // This file exists once demoJohnDeere has run with the same output folder; without it the step
    // fails here.
    const QString importado = ctx.arquivoDeSaida(QStringLiteral("jd_importado.json"));
    if (!ctx.host.abrirDesenho(importado, &erro))
        ctx.falhar(erro);
    ctx.log(QStringLiteral("aberto o desenho da importação: %1").arg(importado));

    // A new plot south-east of the imported ones, with a curve across it.
    const QPointF o = ctx.host.fromGeographic(QPointF(-50.028, -23.566), 22);
    // Offsets from o are in the projected coordinates of zone 22, and the first point is repeated
    // at the end to close the ring.
    const std::vector<QPointF> talhao = {o, o + QPointF(700, 0), o + QPointF(750, 500), o + QPointF(-20, 480), o};
    const int iTalhao = ctx.desenho().adicionarPolilinha(talhao, QStringLiteral("TALHÕES - NOVOS"));
    std::vector<QPointF> curva;
    // Seven vertices zigzag from west to east: i = 0 gives (40, 120), i = 1 gives (150, 180) and i
    // = 6 gives (700, 120), all offsets from o and inside the plot.
    for (int i = 0; i <= 6; ++i)
        curva.push_back(o + QPointF(40 + 110 * i, 120 + 60 * ((i % 2) ? 1 : 0)));
    const int iCurva = ctx.desenho().adicionarPolilinha(curva, QStringLiteral("LINHAS NOVAS"));

    ctx.rodarComando(QStringLiteral("JDEXPORTAR"));
    QWidget* j = janelaAberta(ctx, QStringLiteral("vindraJdExportar"));
    ctx.log(QStringLiteral("lista do registro: %1").arg(ctx.widget<QLabel>(j, QStringLiteral("jdExpContagem"))->text()));

    if (ctx.host.utmZone() < 1)
        ctx.responderFuso(22);
    ctx.clicar(j, QStringLiteral("jdExpAddTalhao"));
    nomes(ctx, QStringLiteral("Agropecuária São João"), QStringLiteral("Santa Luzia"), QStringLiteral("Talhão Novo"));
    ctx.clicarPolilinha(iTalhao);
    // Tested again because the previous pick may already have given the drawing its zone, in which
    // case no answer should be left in the queue.
    if (ctx.host.utmZone() < 1)
        ctx.responderFuso(22);
    ctx.clicar(j, QStringLiteral("jdExpAddLinha"));
    nomes(ctx, {}, {}, QStringLiteral("Curva Nova"));
    ctx.clicarPolilinha(iCurva);
    ctx.log(QStringLiteral("lista: %1").arg(ctx.widget<QLabel>(j, QStringLiteral("jdExpContagem"))->text()));

    const QString pendrive = ctx.arquivoDeSaida(QStringLiteral("pendrive"));
    // Files left from an earlier run would otherwise be read back and counted with the new ones.
    QDir(pendrive).removeRecursively();
    if (!QDir().mkpath(pendrive))
        ctx.falhar(QStringLiteral("não foi possível criar %1").arg(pendrive));
    ctx.widget<QLineEdit>(j, QStringLiteral("jdExpPasta"))->setText(pendrive);
    ctx.clicar(j, QStringLiteral("jdExpExportar"));
    // The second export meets the folder the first one wrote, so the totals logged below describe
    // a repeated export.
    ctx.clicar(j, QStringLiteral("jdExpExportar"));

    const JohnDeereGen4::Leitura r = JohnDeereGen4::ler(lerPasta(ctx, pendrive + QStringLiteral("/Gen4")));
    if (!r.erro.isEmpty())
        ctx.falhar(r.erro);
    int linhas = 0, limites = 0;
    // Boundaries and lines hang from their plots, so their totals are summed here, while clients
    // and farms come already counted.
    for (const JohnDeereGen4::Talhao& t : r.talhoes) {
        linhas += int(t.linhas.size());
        limites += int(t.limiteIds.size());
    }
    ctx.log(QStringLiteral("relido do pendrive (%1): %2 cliente(s), %3 fazenda(s), %4 talhão(ões), %5 limite(s), %6 linha(s)")
                .arg(r.monitor)
                .arg(r.nClientes)
                .arg(r.nFazendas)
                .arg(r.talhoes.size())
                .arg(limites)
                .arg(linhas));
    j->close();
    ctx.figura(QStringLiteral("jd-exportacao.png"));
    // The drawing is put back afterwards: the close-up of the new plot and curve is taken here.
    ctx.figura(QStringLiteral("jd-exportacao-detalhe.png"),
               QRectF(o, o + QPointF(750, 500)).normalized().adjusted(-100, -100, 100, 100));
    if (!ctx.host.abrirDesenho(ctx.amostra(QStringLiteral("fazenda.json")), &erro))
        ctx.falhar(erro);
}
