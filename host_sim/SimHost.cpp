/*
 * Plays the host application without a user. Calls that would ask something take their answer from
 * a queue filled beforehand, while boxes, dialogs, messages and registrations are recorded so that
 * a test can read them back. Drawing work is passed on to the one open SimDesenho, and
 * commitChanges closes its batch there. A breach of the contract, by the module or by the script,
 * ends in Impl::violar, which also receives what the drawings report. A script queues its answers
 * before the module call that uses them, and conferirRoteiro then reports what was left over.
 */
#include "host_sim/SimHost.h"

#include "host_sim/Rasters.h"
#include "host_sim/ShpPontos.h"
#include "host_sim/Utm.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>

namespace HostSim {
namespace {

// Dynamic property that ties setActionIcon, which writes it, to iconeDaAcao, which reads it.
const char* const kPropriedadeIcone = "korvIcone";
// The one icon name that setActionIcon accepts without a prior registerIcon, because the Qt style
// supplies the picture.
const QString kIconeInfo = QStringLiteral("infoblock");
const char* const kCorDaImportacao = "#8d6e63"; // layer colour of a shapefile import

// Takes the oldest answer. On an empty queue *valor is left as it was, so the caller's initial
// value (false, 0 or a null string) becomes the answer once the violation has been reported.
template <typename T>
bool tirar(std::deque<T>& fila, T* valor)
{
    if (fila.empty())
        return false;
    *valor = std::move(fila.front());
    fila.pop_front();
    return true;
}

const char* nomeDaCaixa(TipoCaixa t)
{
    switch (t) {
    case TipoCaixa::Aviso: return "aviso";
    case TipoCaixa::Informacao: return "informação";
    case TipoCaixa::Pergunta: return "pergunta";
    }
    // Reached only by a value outside the three enumerators. Without a default label, compilers
    // can warn when a new TipoCaixa lacks a case.
    return "?";
}

} // namespace

struct SimHost::Impl {
    std::unique_ptr<QMainWindow> janela;
    // Only grows: closing a drawing detaches it but leaves it here until the host is destroyed.
    std::vector<std::unique_ptr<SimDesenho>> desenhos; // every drawing ever opened, kept alive
    // Not owned: points into desenhos, or is null when no drawing is open.
    SimDesenho* aberto = nullptr;
    int commits = 0;
    // Given to new drawings and to loaded ones that carry no zone; 0 or less means there is no
    // default.
    int fusoPadrao = 0;
    bool eco = false;

    QStringList mensagens;
    std::vector<Caixa> caixas;
    std::vector<DialogoArquivo> dialogos;
    std::vector<PedidoDeFuso> pedidosDeFuso;
    QStringList arquivosAbertos;
    // An entry turns null when its window is destroyed but stays in the list, so positions and
    // count still reflect every call.
    QList<QPointer<QWidget>> janelas;
    // Plain pointers kept beyond the call. Use them for counting and comparing unless the dialog
    // is known to be alive.
    QList<QDialog*> executados;
    QStringList registros;

    // One first-in, first-out queue per kind of question. The order between different kinds is not
    // checked.
    std::deque<bool> perguntas;
    std::deque<QString> salvar;
    std::deque<QString> abrir;
    std::deque<int> fusos;
    std::deque<ImportacaoShp> importacoes;
    // Not a queue: the same function answers each execDialog until it is replaced.
    std::function<int(QDialog*)> exec;

    std::vector<Comando> comandos;
    // Keeps the order of registration, which the hash below does not.
    QStringList nomesDeIcones;
    QHash<QString, Painter> icones;
    QHash<QString, RasterMemoria> rasters;

    std::function<void(const QString&)> tratador;
    QStringList violacoes;

    // Records the violation, then either hands it to the handler or aborts the process. With a
    // handler it returns, so code that calls it must still leave with a harmless value or skip its
    // work.
    void violar(const QString& m)
    {
        violacoes << m;
        if (eco)
            std::fprintf(stderr, "[host] violação: %s\n", qUtf8Printable(m));
        if (tratador) {
            tratador(m);
            return;
        }
        std::fprintf(stderr, "host_sim: violação de contrato: %s\n", qUtf8Printable(m));
        std::abort();
    }

    void ecoar(const QString& m) const
    {
        if (eco)
            std::fprintf(stderr, "[host] %s\n", qUtf8Printable(m));
    }

    // `resposta` matters only for a Pergunta; for the other kinds it stays false and is not
    // echoed.
    void caixa(TipoCaixa tipo, QWidget* pai, const QString& titulo, const QString& texto, bool resposta = false)
    {
        caixas.push_back({tipo, titulo, texto, pai, resposta});
        // The multi-argument arg() fills all places in one pass, so a "%1" inside the title or
        // text is not taken for a placeholder.
        ecoar(QStringLiteral("%1 \"%2\": %3%4")
                  .arg(nomeDaCaixa(tipo), titulo, texto,
                       tipo == TipoCaixa::Pergunta ? (resposta ? " → sim" : " → não") : ""));
    }

    // The raster behind a path: registered in memory, else read from the file (of a file read through
    // GDAL only the listed bands hold values).
    bool raster(const QString& caminho, int epsg, RasterMemoria* r, QString* erro,
                const std::vector<int>* bandas = nullptr) const
    {
        auto it = rasters.constFind(caminho);
        if (it != rasters.constEnd()) {
            *r = it.value();
            // Fills in the caller's code on the copy only. The registered raster keeps its unset
            // code, and the next caller may give another.
            if (r->epsg <= 0)
                r->epsg = epsg;
            return true;
        }
        return lerRasterDeArquivo(caminho, epsg, r, erro, bandas);
    }

    // UTM zones run from 1 to 60, so the "not set" value 0 is reported too. `operacao` only names
    // the caller in the report.
    bool fusoValido(int fuso, const char* operacao)
    {
        if (fuso >= 1 && fuso <= 60)
            return true;
        violar(QStringLiteral("%1 com fuso %2").arg(operacao).arg(fuso));
        return false;
    }
};

SimHost::SimHost()
    : d(std::make_unique<Impl>())
{
    // Qt needs a QApplication before any widget exists, so one must be running before a SimHost is
    // made.
    d->janela = std::make_unique<QMainWindow>();
    d->janela->setObjectName(QStringLiteral("korvendoPrincipal"));
    d->janela->setWindowTitle(QStringLiteral("Korvendo (simulado)"));
    d->janela->resize(1200, 800);
    // QMainWindow creates its status bar on first request, so this call puts it in the window from
    // the start.
    d->janela->statusBar();
}

// Impl declares the window before the drawings, so the default reverse destruction would delete
// the drawings first. The explicit reset turns that order round.
SimHost::~SimHost()
{
    // Tool windows are children of the main window: they go before the drawings they point at.
    d->janela.reset();
}

// ---- KorvHost ----

QWidget* SimHost::mainWindow()
{
    return d->janela.get();
}

// Finds a menu by its exact title, or creates it. Only creation is recorded, so asking twice for
// one title leaves a single "menu:" entry.
QMenu* SimHost::menu(const QString& title)
{
    for (QAction* a : d->janela->menuBar()->actions())
        if (a->menu() && a->menu()->title() == title)
            return a->menu();
    d->registros << QStringLiteral("menu:") + title;
    return d->janela->menuBar()->addMenu(title);
}

// The object name is the identity: when a bar with that name exists it is returned and `title` is
// ignored.
QToolBar* SimHost::toolBar(const QString& title, const QString& objectName)
{
    if (QToolBar* existente = d->janela->findChild<QToolBar*>(objectName, Qt::FindDirectChildrenOnly))
        return existente;
    d->registros << QStringLiteral("barra:") + objectName;
    QToolBar* barra = d->janela->addToolBar(title);
    // Without this name the next call would not find the bar and would add a second one.
    barra->setObjectName(objectName);
    return barra;
}

// An icon has to be registered before an action can use it. On a null action or an unknown name
// the action is left unchanged and nothing is recorded.
void SimHost::setActionIcon(QAction* action, const QString& iconName)
{
    if (!action) {
        d->violar(QStringLiteral("setActionIcon(nullptr, \"%1\")").arg(iconName));
        return;
    }
    QIcon icone;
    if (iconName == kIconeInfo) {
        icone = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    } else if (d->icones.contains(iconName)) {
        // Painting with the palette's text colour keeps the icon readable on both light and dark
        // themes.
        const QColor tinta = QApplication::palette().color(QPalette::WindowText);
        icone.addPixmap(QPixmap::fromImage(renderizarIcone(iconName, QSize(64, 64), tinta)));
    } else {
        d->violar(QStringLiteral("setActionIcon com ícone não registrado \"%1\"").arg(iconName));
        return;
    }
    action->setIcon(icone);
    // A QIcon built from a pixmap does not carry this name, so it is stored beside it.
    action->setProperty(kPropriedadeIcone, iconName);
    d->registros << QStringLiteral("iconeDaAcao:") + iconName;
}

void SimHost::showMessage(const QString& text)
{
    d->mensagens << text;
    d->janela->statusBar()->showMessage(text);
    d->ecoar(QStringLiteral("status: ") + text);
}

// The scripted answer is taken before the check for an open drawing, so it is used up even when
// that check fails. An unreadable file yields a warning box, as a user would see, and not a
// violation. The import bypasses commitChanges and so does not raise commits().
void SimHost::importShapefile()
{
    ImportacaoShp imp;
    if (!tirar(d->importacoes, &imp)) {
        d->violar(QStringLiteral("importShapefile sem resposta roteirizada"));
        return;
    }
    if (!d->aberto) {
        d->violar(QStringLiteral("importShapefile sem desenho aberto"));
        return;
    }
    std::vector<KorvPonto> pontos;
    QString erro;
    if (!lerPontosShp(imp.caminhoShp, imp.campoCota, &pontos, &erro)) {
        d->caixa(TipoCaixa::Aviso, d->janela.get(), QStringLiteral("Importar shapefile"), erro);
        return;
    }
    // An empty layer name in the answer stands for the current layer; the message below applies
    // the same rule.
    d->aberto->importarPontos(pontos, imp.camada.isEmpty() ? d->aberto->currentLayer() : imp.camada,
                              QColor(kCorDaImportacao));
    showMessage(QStringLiteral("Importação: %1 ponto(s) na camada %2.")
                    .arg(pontos.size())
                    .arg(imp.camada.isEmpty() ? d->aberto->currentLayer() : imp.camada));
}

KorvDesenho* SimHost::drawing()
{
    return d->aberto;
}

void SimHost::commitChanges()
{
    // Counted before the check, so a commit without an open drawing also shows in commits().
    ++d->commits;
    if (!d->aberto) {
        d->violar(QStringLiteral("commitChanges sem desenho aberto"));
        return;
    }
    d->aberto->fecharLote();
}

// Neither reparents the window nor takes ownership. Showing the same window again adds another
// entry.
void SimHost::showToolWindow(QWidget* window)
{
    if (!window) {
        d->violar(QStringLiteral("showToolWindow(nullptr)"));
        return;
    }
    d->janelas << QPointer<QWidget>(window);
    window->show();
}

// An empty answer means that the user cancelled. A missing answer is a violation, and with a
// handler installed the caller then sees it as a cancel.
QString SimHost::saveFileName(QWidget* parent, const QString& caption, const QString& defaultName,
                              const QString& filter)
{
    QString resposta;
    if (!tirar(d->salvar, &resposta))
        d->violar(QStringLiteral("saveFileName(\"%1\") sem resposta roteirizada").arg(caption));
    // The leading true marks a save dialog; openFileName records false.
    d->dialogos.push_back({true, parent, caption, defaultName, filter, resposta});
    d->ecoar(QStringLiteral("salvar \"%1\" → %2").arg(caption, resposta.isEmpty() ? "(cancelado)" : resposta));
    return resposta;
}

QString SimHost::openFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    QString resposta;
    if (!tirar(d->abrir, &resposta))
        d->violar(QStringLiteral("openFileName(\"%1\") sem resposta roteirizada").arg(caption));
    d->dialogos.push_back({false, parent, caption, {}, filter, resposta});
    d->ecoar(QStringLiteral("abrir \"%1\" → %2").arg(caption, resposta.isEmpty() ? "(cancelado)" : resposta));
    return resposta;
}

void SimHost::openFile(const QString& path)
{
    // Nothing is launched; the request is only recorded.
    d->arquivosAbertos << path;
    d->ecoar(QStringLiteral("abrir arquivo ") + path);
}

void SimHost::warning(QWidget* parent, const QString& title, const QString& text)
{
    d->caixa(TipoCaixa::Aviso, parent, title, text);
}

void SimHost::information(QWidget* parent, const QString& title, const QString& text)
{
    d->caixa(TipoCaixa::Informacao, parent, title, text);
}

bool SimHost::question(QWidget* parent, const QString& title, const QString& text)
{
    // Without a scripted answer the result is "no", and the box is still recorded with it.
    bool sim = false;
    if (!tirar(d->perguntas, &sim))
        d->violar(QStringLiteral("question(\"%1\", \"%2\") sem resposta roteirizada").arg(title, text));
    d->caixa(TipoCaixa::Pergunta, parent, title, text, sim);
    return sim;
}

// Names are unique across commands regardless of case: after "PERFIL", a command listing "perfil"
// is refused as a whole, its other names included.
void SimHost::registerCommand(const QStringList& names, const QString& title, const QString& description,
                              std::function<void()> action)
{
    if (names.isEmpty() || !action) {
        d->violar(QStringLiteral("registerCommand(\"%1\") sem nomes ou sem ação").arg(title));
        return;
    }
    for (const Comando& c : d->comandos)
        for (const QString& n : names)
            if (c.nomes.contains(n, Qt::CaseInsensitive)) {
                d->violar(QStringLiteral("registerCommand: o nome %1 já está registrado").arg(n));
                return;
            }
    d->comandos.push_back({names, title, description, std::move(action)});
    d->registros << QStringLiteral("comando:") + names.first();
}

void SimHost::registerIcon(const QString& iconName, Painter painter)
{
    if (iconName.isEmpty() || !painter) {
        d->violar(QStringLiteral("registerIcon(\"%1\") sem nome ou sem pintor").arg(iconName));
        return;
    }
    // Registering a name again replaces the painter but keeps its first place in the list, while
    // registros gets one more entry.
    if (!d->icones.contains(iconName))
        d->nomesDeIcones << iconName;
    d->icones.insert(iconName, std::move(painter));
    d->registros << QStringLiteral("icone:") + iconName;
}

// Each output pointer may be null when the caller does not want that value.
bool SimHost::rasterInfo(const QString& path, int epsg, int* bands, double* pixelSize, QString* description,
                         QString* error)
{
    RasterMemoria r;
    // An empty list asks for no band values, as only the raster's description is needed here.
    const std::vector<int> nenhuma;
    if (!d->raster(path, epsg, &r, error, &nenhuma))
        return false;
    if (bands)
        *bands = int(r.bandas.size());
    // Measured along x only: an extent 500 wide over 1000 columns gives 0.5.
    if (pixelSize)
        *pixelSize = r.extensao.width() / r.largura;
    if (description)
        *description = r.descricao.isEmpty()
                           ? QStringLiteral("%1 × %2, %3 banda(s)").arg(r.largura).arg(r.altura).arg(r.bandas.size())
                           : r.descricao;
    return true;
}

bool SimHost::readRaster(const QString& path, int epsg, const QRectF& area, const QSize& samples,
                         const std::vector<int>& bands, std::vector<std::vector<float>>* values, QString* error)
{
    // A path that is not registered is sampled straight from its file instead of being loaded as a
    // whole first. A registered one goes through Impl::raster so that a missing code is filled in.
    auto it = d->rasters.constFind(path);
    if (it == d->rasters.constEnd())
        return amostrarArquivo(path, epsg, epsg, area, samples, bands, values, error);
    RasterMemoria r;
    if (!d->raster(path, epsg, &r, error))
        return false;
    return amostrarRaster(r, epsg, area, samples, bands, values, error);
}

int SimHost::utmZone()
{
    // 0 stands for no open drawing. The host's default zone is not consulted here.
    return d->aberto ? d->aberto->fuso() : 0;
}

// The answer is returned as scripted, without a range check, and is not stored in the drawing.
// `proposed` is only recorded.
int SimHost::askUtmZone(QWidget* parent, const QString& title, const QString& message, int proposed)
{
    int fuso = 0;
    if (!tirar(d->fusos, &fuso))
        d->violar(QStringLiteral("askUtmZone(\"%1\") sem resposta roteirizada").arg(title));
    d->pedidosDeFuso.push_back({parent, title, message, proposed, fuso});
    d->ecoar(QStringLiteral("fuso \"%1\" (proposto %2) → %3").arg(title).arg(proposed).arg(fuso));
    return fuso;
}

int SimHost::epsgForZone(int zone)
{
    // Zone 22 gives 31982, for example.
    return 31960 + zone;
}

QPointF SimHost::toGeographic(const QPointF& xy, int zone)
{
    // A refused zone yields NaN in both coordinates. NaN never compares equal, not even to itself,
    // so test for it with std::isnan.
    if (!d->fusoValido(zone, "toGeographic"))
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    return utmSulParaGeografico(xy, zone);
}

QPointF SimHost::fromGeographic(const QPointF& lonLat, int zone)
{
    if (!d->fusoValido(zone, "fromGeographic"))
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    return geograficoParaUtmSul(lonLat, zone);
}

// No event loop runs and the dialog is not shown here: the scripted function works on its widgets
// directly, and what it returns is the result.
int SimHost::execDialog(QDialog* dialog)
{
    if (!dialog) {
        d->violar(QStringLiteral("execDialog(nullptr)"));
        return 0;
    }
    d->executados << dialog;
    if (!d->exec) {
        d->violar(QStringLiteral("execDialog(\"%1\") sem resposta roteirizada").arg(dialog->windowTitle()));
        return 0;
    }
    // The scripted function may delete the dialog; the guarded pointer then turns null and the
    // result is not written to freed memory.
    QPointer<QDialog> vivo(dialog);
    // Qt applies style and fonts when a widget is first shown, so they are forced here for a
    // dialog that may never be shown.
    dialog->ensurePolished();
    const int r = d->exec(dialog);
    // Makes dialog->result() agree with the returned value. Unlike accept() or done(), this emits
    // no signal.
    if (vivo)
        vivo->setResult(r);
    return r;
}

// ---- drawings ----

SimDesenho* SimHost::novoDesenho()
{
    fecharDesenho();
    d->desenhos.push_back(std::make_unique<SimDesenho>());
    SimDesenho* des = d->desenhos.back().get();
    // Capturing `this` is sound because the host owns the drawings. The prefix tells their reports
    // from the host's own.
    des->definirTratadorDeFalha([this](const QString& m) { d->violar(QStringLiteral("desenho: ") + m); });
    if (d->fusoPadrao > 0)
        des->definirFuso(d->fusoPadrao);
    d->aberto = des;
    return des;
}

// The file is loaded before the current drawing is closed, so a failed load returns null and
// leaves the open drawing as it was.
SimDesenho* SimHost::abrirDesenho(const QString& caminho, QString* erro)
{
    auto des = std::make_unique<SimDesenho>();
    des->definirTratadorDeFalha([this](const QString& m) { d->violar(QStringLiteral("desenho: ") + m); });
    if (!des->carregar(caminho, erro))
        return nullptr;
    // A zone stored in the file wins over the default: with 23 in the file and a default of 22,
    // the drawing stays in 23.
    if (des->fuso() <= 0 && d->fusoPadrao > 0)
        des->definirFuso(d->fusoPadrao);
    fecharDesenho();
    d->desenhos.push_back(std::move(des));
    d->aberto = d->desenhos.back().get();
    return d->aberto;
}

// May be called with nothing open, as novoDesenho does for the first drawing.
void SimHost::fecharDesenho()
{
    if (d->aberto)
        d->aberto->desanexar();
    d->aberto = nullptr;
}

SimDesenho* SimHost::desenho()
{
    return d->aberto;
}

bool SimHost::desfazer()
{
    // False both without an open drawing and when the drawing has nothing to undo. commits() does
    // not go down.
    return d->aberto && d->aberto->desfazer();
}

int SimHost::commits() const
{
    return d->commits;
}

void SimHost::definirFuso(int fuso)
{
    // Sets the default for later drawings and also overrides the zone of the open one, even if
    // that came from its file.
    d->fusoPadrao = fuso;
    if (d->aberto)
        d->aberto->definirFuso(fuso);
}

// ---- scripted answers ----

void SimHost::responderPergunta(bool sim)
{
    d->perguntas.push_back(sim);
}

void SimHost::responderArquivoSalvar(const QString& caminho)
{
    // An empty path scripts a cancelled dialog.
    d->salvar.push_back(caminho);
}

void SimHost::responderArquivoAbrir(const QString& caminho)
{
    d->abrir.push_back(caminho);
}

void SimHost::responderFuso(int fuso)
{
    d->fusos.push_back(fuso);
}

void SimHost::responderImportacaoShp(const ImportacaoShp& importacao)
{
    d->importacoes.push_back(importacao);
}

void SimHost::definirExecDialog(std::function<int(QDialog*)> resposta)
{
    // Passing an empty function removes the answer, and the next execDialog is then a violation.
    d->exec = std::move(resposta);
}

int SimHost::respostasRestantes() const
{
    // The execDialog function is not counted, since it is never used up.
    return int(d->perguntas.size() + d->salvar.size() + d->abrir.size() + d->fusos.size() + d->importacoes.size());
}

// Meant for the end of a script. With a handler installed all the checks run and each leftover is
// reported separately; without one the first leftover aborts.
bool SimHost::conferirRoteiro()
{
    // Comparing counts limits the result to this call: violations from earlier in the run do not
    // make it false.
    const int antes = int(d->violacoes.size());
    auto sobra = [&](size_t n, const char* oque) {
        if (n)
            d->violar(QStringLiteral("roteiro terminou com %1 resposta(s) de %2 sem uso").arg(n).arg(oque));
    };
    sobra(d->perguntas.size(), "pergunta");
    sobra(d->salvar.size(), "salvar arquivo");
    sobra(d->abrir.size(), "abrir arquivo");
    sobra(d->fusos.size(), "fuso");
    sobra(d->importacoes.size(), "importação de shapefile");
    if (d->aberto && d->aberto->temPickPendente())
        d->violar(QStringLiteral("roteiro terminou com um pick pendente"));
    if (d->aberto && d->aberto->temTabelaPendente())
        d->violar(QStringLiteral("roteiro terminou com um quadro esperando o clique"));
    return int(d->violacoes.size()) == antes;
}

// ---- records ----

QMainWindow* SimHost::janelaPrincipal()
{
    return d->janela.get();
}

QStringList SimHost::mensagens() const
{
    return d->mensagens;
}

QString SimHost::ultimaMensagem() const
{
    // last() must not be called on an empty list.
    return d->mensagens.isEmpty() ? QString() : d->mensagens.last();
}

std::vector<Caixa> SimHost::caixas() const
{
    return d->caixas;
}

std::vector<DialogoArquivo> SimHost::dialogosDeArquivo() const
{
    return d->dialogos;
}

std::vector<PedidoDeFuso> SimHost::pedidosDeFuso() const
{
    return d->pedidosDeFuso;
}

QStringList SimHost::arquivosAbertos() const
{
    return d->arquivosAbertos;
}

QList<QPointer<QWidget>> SimHost::janelasDeFerramenta() const
{
    return d->janelas;
}

QList<QDialog*> SimHost::dialogosExecutados() const
{
    return d->executados;
}

QStringList SimHost::registros() const
{
    return d->registros;
}

void SimHost::definirEco(bool eco)
{
    d->eco = eco;
}

// ---- commands ----

const std::vector<Comando>& SimHost::comandos() const
{
    return d->comandos;
}

// Ignores surrounding spaces and case. An unknown name returns false and is not a violation, so
// the script has to check the result.
bool SimHost::rodarComando(const QString& nome)
{
    const QString n = nome.trimmed();
    for (const Comando& c : d->comandos)
        if (c.nomes.contains(n, Qt::CaseInsensitive)) {
            // Registering a command can move the vector's storage and destroy the function while
            // it runs; the copy survives that. Nothing touches the loop's iterators after the call
            // either.
            const auto acao = c.acao; // the command may register or run others
            acao();
            return true;
        }
    return false;
}

// ---- icons ----

QStringList SimHost::icones() const
{
    return d->nomesDeIcones;
}

bool SimHost::temIcone(const QString& nome) const
{
    return d->icones.contains(nome);
}

// Returns a null image for an unknown name or an empty size, without a violation.
QImage SimHost::renderizarIcone(const QString& nome, const QSize& tamanho, const QColor& tinta) const
{
    auto it = d->icones.constFind(nome);
    if (it == d->icones.constEnd() || tamanho.isEmpty())
        return {};
    QImage img(tamanho, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before painting.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Painters draw on a 40 by 40 grid: at 64 pixels the factor is 1.6, so coordinate 40 lands on
    // the far edge. A size that is not square stretches the icon.
    p.scale(tamanho.width() / 40.0, tamanho.height() / 40.0);
    // The state is taken after the scaling, so that the host's own transform is not blamed on the
    // painter. Pen, brush, transform and opacity are compared; other settings are not.
    const QPen caneta = p.pen();
    const QBrush pincel = p.brush();
    const QTransform transformacao = p.worldTransform();
    const double opacidade = p.opacity();
    it.value()(p, tinta);
    // Painters share the host's QPainter: each must leave it as it found it.
    if (p.pen() != caneta || p.brush() != pincel || p.worldTransform() != transformacao || p.opacity() != opacidade)
        d->violar(QStringLiteral("o pintor do ícone \"%1\" não restaurou o estado do QPainter").arg(nome));
    // Finishes painting before the image is handed out, since the painter would otherwise still be
    // active on it when the result is made.
    p.end();
    return img;
}

QString SimHost::iconeDaAcao(const QAction* acao)
{
    // Empty for a null action and for one whose icon was not set through setActionIcon.
    return acao ? acao->property(kPropriedadeIcone).toString() : QString();
}

// ---- rasters ----

void SimHost::registrarRaster(const QString& caminho, const RasterMemoria& raster)
{
    // The path is just a key and need not exist on disk. An inconsistent raster is refused; a
    // valid one replaces any earlier raster under that path.
    QString erro;
    if (!rasterConsistente(raster, &erro)) {
        d->violar(QStringLiteral("registrarRaster(\"%1\"): %2").arg(caminho, erro));
        return;
    }
    d->rasters.insert(caminho, raster);
}

// ---- contract ----

void SimHost::definirTratadorDeFalha(std::function<void(const QString&)> tratador)
{
    // Also receives violations of drawings already open, as they report through the host. An empty
    // function brings back the abort.
    d->tratador = std::move(tratador);
}

QStringList SimHost::violacoes() const
{
    // Accumulates over the host's whole life and is not cleared by conferirRoteiro.
    return d->violacoes;
}

} // namespace HostSim
