// John Deere import: the sample Gen4 and GS3 2630 exports, each read as a folder and as a ZIP, imported
// into a drawing of their own (the sample farm is opened again afterwards); the plots window then finds
// the imported plots. The drawing is kept in the output folder for the export step.
#include "Demo.h"

#include "formats/Zip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTableWidget>

namespace {

const char* const kGen4 = "jd_gen4/Gen4";
const char* const kGs3 = "jd_gs3/GS3_2630/RCD/EIC";

// The newest visible window of that name (closed ones wait for their deferred delete).
QWidget* janelaAberta(DemoContexto& ctx, const QString& nome)
{
    const auto janelas = ctx.host.janelasDeFerramenta();
    for (auto it = janelas.crbegin(); it != janelas.crend(); ++it)
        if (*it && (*it)->objectName() == nome && (*it)->isVisible())
            return it->data();
    ctx.falhar(QStringLiteral("janela %1 não está aberta").arg(nome));
}

// A ZIP of the sample folder in the output folder, entries under the folder's own name.
QString zipDe(DemoContexto& ctx, const QString& pasta, const QString& nomeZip)
{
    OdsWriter::ZipEntries entradas;
    const QDir base = QFileInfo(QDir::cleanPath(pasta)).dir();
    QDirIterator it(pasta, QDir::Files, QDirIterator::Subdirectories);
    QStringList nomes;
    while (it.hasNext())
        nomes << it.next();
    nomes.sort();
    for (const QString& n : nomes) {
        QFile f(n);
        if (!f.open(QIODevice::ReadOnly))
            ctx.falhar(QStringLiteral("não foi possível ler %1").arg(n));
        entradas.emplace_back(base.relativeFilePath(n), f.readAll());
    }
    const QString zip = ctx.arquivoDeSaida(nomeZip);
    QString erro;
    if (!OdsWriter::writeZip(zip, entradas, &erro))
        ctx.falhar(erro);
    return zip;
}

// Opens the import window, reads the export and imports every plot and line.
void importar(DemoContexto& ctx, const QString& caminho, int camadas)
{
    if (ctx.host.utmZone() < 1)
        ctx.responderFuso(22);
    ctx.rodarComando(QStringLiteral("JOHNDEERE"));
    QWidget* j = janelaAberta(ctx, QStringLiteral("vindraJdDialog"));
    ctx.widget<QComboBox>(j, QStringLiteral("jdCamadas"))->setCurrentIndex(camadas);
    ctx.widget<QCheckBox>(j, QStringLiteral("jdLinhas"))->setChecked(true);
    ctx.responderAbrir(caminho);
    ctx.clicar(j, QStringLiteral("jdAbrir"));
    ctx.log(QStringLiteral("lido %1: %2").arg(QFileInfo(caminho).fileName(),
                                              ctx.widget<QLabel>(j, QStringLiteral("jdResumo"))->text()));
    ctx.log(ctx.widget<QLabel>(j, QStringLiteral("jdSelecao"))->text());
    ctx.clicar(j, QStringLiteral("jdImportar"));
}

} // namespace

void demoJohnDeere(DemoContexto& ctx)
{
    const QString gen4 = ctx.amostra(QString::fromLatin1(kGen4));
    const QString gs3 = ctx.amostra(QString::fromLatin1(kGs3));

    ctx.log(QStringLiteral("desenho novo, sem fuso: a importação pergunta e usa 22S"));
    ctx.host.novoDesenho();
    importar(ctx, gs3 + QStringLiteral("/setup.fds"), 0);
    importar(ctx, gen4 + QStringLiteral("/MasterData.xml"), 1);
    QString erro;
    ctx.figura(QStringLiteral("jd-importacao-pastas.png"));
    if (!ctx.desenho().salvar(ctx.arquivoDeSaida(QStringLiteral("jd_importado.json")), &erro))
        ctx.falhar(erro);

    // The plots window finds the imported plots on the layer the import made its default.
    ctx.rodarComando(QStringLiteral("TALHOES"));
    QWidget* talhoes = janelaAberta(ctx, QStringLiteral("vindraTalhoesDialog"));
    ctx.log(QStringLiteral("janela Talhões: camada %1, %2 talhão(ões)")
                .arg(ctx.widget<QComboBox>(talhoes, QStringLiteral("vindraCamadaTalhoes"))->currentText())
                .arg(ctx.widget<QTableWidget>(talhoes, QStringLiteral("vindraTabela"))->rowCount()));
    talhoes->close();

    ctx.log(QStringLiteral("as mesmas exportações em .zip, noutro desenho"));
    ctx.host.novoDesenho();
    importar(ctx, zipDe(ctx, gen4, QStringLiteral("jd_gen4.zip")), 0);
    importar(ctx, zipDe(ctx, ctx.amostra(QStringLiteral("jd_gs3/GS3_2630")), QStringLiteral("jd_gs3.ZIP")), 1);
    ctx.figura(QStringLiteral("jd-importacao-zip.png"));

    if (!ctx.host.abrirDesenho(ctx.amostra(QStringLiteral("fazenda.json")), &erro))
        ctx.falhar(erro);
    ctx.log(QStringLiteral("fazenda de exemplo aberta de novo para os passos seguintes"));
}
