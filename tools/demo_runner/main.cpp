// The demo: loads the built plug-in as the host would, installs it into the simulated host, opens the
// sample farm and runs the tool steps, writing a picture of the drawing after each one.
//   vindra_demo --plugin <libvindra.so> --samples <folder> --out <folder>
#include "Demo.h"
#include "Passos.h"

#include "host_sdk/KorvModule.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPluginLoader>
#include <QSettings>
#include <cstdio>

namespace {

struct Argumentos {
    QString plugin, amostras, saida;
};

// Reads the words after the program name as pairs of option and value, in any order. When an
// option is repeated, the last value stays.
Argumentos lerArgumentos(const QStringList& args)
{
    Argumentos a;
    for (int i = 1; i < args.size(); ++i) {
        const QString& s = args[i];
        // Checked before the option is recognised, which keeps args[++i] within the list. A lone
        // --help is therefore reported as lacking a value, not as unknown.
        if (i + 1 >= args.size())
            demoFalhar(QStringLiteral("falta o valor de %1").arg(s));
        if (s == "--plugin")
            a.plugin = args[++i];
        else if (s == "--samples")
            a.amostras = args[++i];
        else if (s == "--out")
            a.saida = args[++i];
        else
            demoFalhar(QStringLiteral("argumento desconhecido: %1").arg(s));
    }
    // An option given with an empty value counts as missing.
    if (a.plugin.isEmpty() || a.amostras.isEmpty() || a.saida.isEmpty())
        demoFalhar(
            QStringLiteral("uso: vindra_demo --plugin <libvindra.so> --samples <pasta> --out <pasta>"));
    return a;
}

// Files under the folder (paths relative to it) with their sizes and times, to tell what a step wrote.
QMap<QString, QPair<qint64, QDateTime>> arquivos(const QString& pasta)
{
    QMap<QString, QPair<qint64, QDateTime>> r;
    const QDir raiz(pasta);
    QDirIterator it(pasta, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The path is the key, so the map is sorted by it and listarNovos logs in that order.
        r.insert(raiz.relativeFilePath(it.filePath()), {it.fileInfo().size(), it.fileInfo().lastModified()});
    }
    return r;
}

// Compares a fresh listing with the earlier one. A file is reported when its path is new or its
// size or time differs, so a rewrite of equal length still shows if the time moved; deleted files
// are not mentioned.
void listarNovos(const DemoContexto& ctx, const QMap<QString, QPair<qint64, QDateTime>>& antes)
{
    const auto depois = arquivos(ctx.saida);
    for (auto it = depois.cbegin(); it != depois.cend(); ++it)
        if (!antes.contains(it.key()) || antes.value(it.key()) != it.value())
            ctx.log(QStringLiteral("gravado: %1 (%2 bytes)")
                        .arg(ctx.arquivoDeSaida(it.key()))
                        .arg(it.value().first));
}

// Makes a lower-case ASCII name with single hyphens: "Importar dados de máquina (John Deere)"
// becomes "importar-dados-de-maquina-john-deere".
QString nomeDeArquivo(QString s)
{
    // Decomposition splits an accented letter into its base and a combining mark, and the loop
    // drops the mark. Without it "Talhões" would become "talh-es".
    s = s.normalized(QString::NormalizationForm_D).toLower();
    QString r;
    for (const QChar c : s) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            r += c;
        else if (!r.endsWith('-') && c.category() != QChar::Mark_NonSpacing)
            r += '-';
    }
    while (r.endsWith('-'))
        r.chop(1);
    return r;
}


// The painted icons side by side, as the toolbar shows them.
void gravarIcones(DemoContexto& ctx)
{
    const QStringList nomes = ctx.host.icones();
    constexpr int lado = 64, margem = 8;
    // Each icon takes its side plus the margin on its right, after one margin at the left: three
    // icons need 8 + 3 × 72 = 224 by 80 pixels.
    QImage folha(margem + int(nomes.size()) * (lado + margem), lado + 2 * margem, QImage::Format_ARGB32);
    folha.fill(QColor("#eceff1"));
    QPainter p(&folha);
    int x = margem;
    for (const QString& n : nomes) {
        p.drawImage(x, margem, ctx.host.renderizarIcone(n, QSize(lado, lado), QColor("#263238")));
        x += lado + margem;
    }
    // Painting must be finished before the image is handed over for saving.
    p.end();
    ctx.gravarPng(QStringLiteral("icones.png"), folha, QStringLiteral("não foi possível gravar icones.png"));
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication takes "-plugin" as one of its own options: it sees only the program name.
    QStringList brutos;
    for (int i = 0; i < argc; ++i)
        brutos << QString::fromLocal8Bit(argv[i]);
    const Argumentos args = lerArgumentos(brutos);
    // QApplication keeps a reference to the count and uses the array while it lives, so both are
    // locals of main that outlast it.
    int argcQt = 1;
    char* argvQt[] = {argv[0], nullptr};
    QApplication app(argcQt, argvQt);
    if (!QDir().mkpath(args.saida))
        demoFalhar(QStringLiteral("não foi possível criar a pasta %1").arg(args.saida));
    // The demo's tool settings stay in its output folder, away from the user's own store.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QFileInfo(args.saida).absoluteFilePath() + QStringLiteral("/configuracao"));

    HostSim::SimHost host;
    // Set before the plug-in is installed, so that a breach of the host's contract during install
    // is reported as well.
    host.definirTratadorDeFalha(
        [](const QString& m) { demoFalhar(QStringLiteral("contrato do host: %1").arg(m)); });
    host.definirEco(true);
    DemoContexto ctx{host, QFileInfo(args.saida).absoluteFilePath(),
                     QFileInfo(args.amostras).absoluteFilePath(), QRectF()};

    std::printf("== Plug-in ==\n");
    // An absolute path makes the loader take exactly the file named by the user instead of
    // searching the plug-in folders.
    QPluginLoader loader(QFileInfo(args.plugin).absoluteFilePath());
    const QJsonObject meta = loader.metaData().value(QStringLiteral("MetaData")).toObject();
    QObject* objeto = loader.instance();
    auto* modulo = qobject_cast<KorvModule*>(objeto);
    // Catches both a library that did not load, where the object is null, and one whose root
    // object is not a KorvModule.
    if (!modulo)
        demoFalhar(QStringLiteral("o plug-in %1 não carregou: %2").arg(args.plugin, loader.errorString()));
    ctx.log(QStringLiteral("%1 %2 (produto %3, API %4)")
                .arg(modulo->name(), modulo->version(), meta.value(QStringLiteral("produto")).toString())
                .arg(modulo->apiVersion()));
    modulo->install(&host);
    ctx.log(QStringLiteral("instalado: %1 ícone(s), %2 comando(s)")
                .arg(host.icones().size())
                .arg(host.comandos().size()));
    for (const HostSim::Comando& c : host.comandos())
        ctx.log(QStringLiteral("  %1 — %2").arg(c.nomes.join(QStringLiteral(", ")), c.titulo));

    // Taken before the icons and the first picture are written, so that the listing after the farm
    // is opened includes both. The icons need the installed plug-in.
    auto antes = arquivos(ctx.saida);
    gravarIcones(ctx);

    std::printf("== Fazenda de exemplo ==\n");
    const QString fazenda = ctx.amostra(QStringLiteral("fazenda.json"));
    QString erro;
    if (!host.abrirDesenho(fazenda, &erro))
        demoFalhar(erro);
    ctx.log(QStringLiteral("aberto: %1 (%2 camada(s), %3 polilinha(s), %4 ponto(s))")
                .arg(fazenda)
                .arg(ctx.desenho().layers().size())
                .arg(ctx.desenho().polylineCount())
                .arg(ctx.desenho().points().size()));
    ctx.figura(QStringLiteral("00-fazenda.png"));
    listarNovos(ctx, antes);

    int n = 0;
    for (const Passo& passo : passos()) {
        ++n;
        std::printf("== %d. %s ==\n", n, passo.nome);
        // Pushes the heading out before the step runs, so it is visible even if the step ends the
        // program.
        std::fflush(stdout);
        antes = arquivos(ctx.saida);
        passo.executar(ctx);
        ctx.processarEventos();
        // A scripted answer left over means that a question the step prepared for was not asked.
        // Stopping here keeps it from being taken by a later step.
        if (const int sobra = host.respostasRestantes())
            demoFalhar(
                QStringLiteral("%1: %2 resposta(s) roteirizada(s) sem uso").arg(passo.nome).arg(sobra));
        // Two digits keep the pictures in workflow order after 00-fazenda.png: step 3 gives
        // "03-dividir-talhao".
        const QString figura = QStringLiteral("%1-%2").arg(n, 2, 10, QLatin1Char('0')).arg(nomeDeArquivo(passo.nome));
        ctx.figura(figura + QStringLiteral(".png"));
        if (!ctx.areaDoDetalhe.isNull())
            ctx.figura(figura + QStringLiteral("-detalhe.png"), ctx.areaDoDetalhe);
        // Cleared so that a step without a close-up does not get the one of the step before.
        ctx.areaDoDetalhe = QRectF();
        listarNovos(ctx, antes);
    }
    if (passos().empty())
        std::printf("(nenhuma ferramenta no demo ainda)\n");
    std::printf("Demo concluído: %d passo(s); arquivos em %s\n", n, qPrintable(ctx.saida));
    return 0;
}
