#pragma once
// The simulated host: a real main window with menu bar and toolbars, a status-line log, commands, icons,
// boxes, file dialogs and prompts answered from a script, UTM conversion, rasters and the open drawing.
// Every unanswered prompt or misuse of the interface is a contract violation reported to a handler.

#include "host_sdk/KorvHost.h"
#include "host_sim/SimDesenho.h"

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QMainWindow;

namespace HostSim {

enum class TipoCaixa { Aviso, Informacao, Pergunta };

// A message box or question as the module asked it.
struct Caixa {
    TipoCaixa tipo = TipoCaixa::Aviso;
    QString titulo;
    QString texto;
    QWidget* pai = nullptr; // address only, for comparison; may dangle
    bool resposta = false;  // questions: the scripted answer
};

struct DialogoArquivo {
    bool salvar = false;
    QWidget* pai = nullptr; // address only
    QString titulo;
    QString nomePadrao;     // save dialogs only
    QString filtro;
    QString resposta;       // empty = cancelled
};

struct PedidoDeFuso {
    QWidget* pai = nullptr; // address only
    QString titulo;
    QString mensagem;
    int proposto = 0;
    int resposta = 0;
};

struct Comando {
    QStringList nomes;
    QString titulo;
    QString descricao;
    std::function<void()> acao;
};

// An in-memory raster: bands of row-major floats, rows from the top, over a georeferenced extent.
// readRaster samples the nearest cell at each sample's centre; samples outside the extent are NaN.
struct RasterMemoria {
    int largura = 0;
    int altura = 0;
    std::vector<std::vector<float>> bandas;
    QRectF extensao; // in the raster's own coordinates (x east, y north)
    int epsg = 0;
    QString descricao;
};

// A scripted answer to importShapefile: the Point/PointZ records of the .shp become drawing points on
// `camada`; the elevation is the shape's Z or, when `campoCota` is given, that numeric DBF field.
struct ImportacaoShp {
    QString caminhoShp;
    QString camada;
    QString campoCota;
};

class SimHost : public KorvHost {
public:
    // Needs a QApplication. No drawing is open at first.
    SimHost();
    ~SimHost() override;
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    // ---- KorvHost ----
    QWidget* mainWindow() override;
    QMenu* menu(const QString& title) override;
    QToolBar* toolBar(const QString& title, const QString& objectName) override;
    void setActionIcon(QAction* action, const QString& iconName) override;
    void showMessage(const QString& text) override;
    void importShapefile() override;
    KorvDesenho* drawing() override;
    void commitChanges() override;
    void showToolWindow(QWidget* window) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& defaultName,
                         const QString& filter) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    void openFile(const QString& path) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    void registerCommand(const QStringList& names, const QString& title, const QString& description,
                         std::function<void()> action) override;
    void registerIcon(const QString& iconName, Painter painter) override;
    bool rasterInfo(const QString& path, int epsg, int* bands, double* pixelSize, QString* description,
                    QString* error) override;
    bool readRaster(const QString& path, int epsg, const QRectF& area, const QSize& samples,
                    const std::vector<int>& bands, std::vector<std::vector<float>>* values,
                    QString* error) override;
    int utmZone() override;
    int askUtmZone(QWidget* parent, const QString& title, const QString& message, int proposed) override;
    int epsgForZone(int zone) override;
    QPointF toGeographic(const QPointF& xy, int zone) override;
    QPointF fromGeographic(const QPointF& lonLat, int zone) override;
    int execDialog(QDialog* dialog) override;

    // ---- the open drawing ----
    // Each opens a new drawing object in place of the current one (which stays alive, detached).
    SimDesenho* novoDesenho();
    SimDesenho* abrirDesenho(const QString& caminho, QString* erro = nullptr); // null on failure
    void fecharDesenho();
    SimDesenho* desenho();        // the open one, or null
    bool desfazer();              // undo of the open drawing's last batch
    int commits() const;          // commitChanges calls

    // The UTM zone of the open drawing and of drawings opened later without one.
    void definirFuso(int fuso);

    // ---- scripted answers (queues, oldest first) ----
    void responderPergunta(bool sim);
    void responderArquivoSalvar(const QString& caminho); // empty = the user cancels
    void responderArquivoAbrir(const QString& caminho);
    void responderFuso(int fuso);
    void responderImportacaoShp(const ImportacaoShp& importacao);
    // execDialog runs this (1 = accepted); without one execDialog is a violation.
    void definirExecDialog(std::function<int(QDialog*)> resposta);
    // Unanswered questions, file dialogs, zone prompts and imports left in the queues.
    int respostasRestantes() const;
    // End of a script: answers left unused, a pick still pending or a table still waiting on the open
    // drawing are each a violation. True when none is.
    bool conferirRoteiro();

    // ---- records ----
    QMainWindow* janelaPrincipal();
    QStringList mensagens() const;     // status line, oldest first
    QString ultimaMensagem() const;
    std::vector<Caixa> caixas() const;
    std::vector<DialogoArquivo> dialogosDeArquivo() const;
    std::vector<PedidoDeFuso> pedidosDeFuso() const;
    QStringList arquivosAbertos() const;  // openFile paths
    QList<QPointer<QWidget>> janelasDeFerramenta() const;
    QList<QDialog*> dialogosExecutados() const; // addresses only
    // install's order: "icone:<name>", "comando:<first name>", "menu:<title>",
    // "barra:<objectName>", "iconeDaAcao:<name>".
    QStringList registros() const;
    // Echo status messages, boxes and violations to stderr (the demo).
    void definirEco(bool eco);

    // ---- commands ----
    const std::vector<Comando>& comandos() const;
    // Runs the command one of whose typed names matches, ignoring case; false when none does.
    bool rodarComando(const QString& nome);

    // ---- icons ----
    QStringList icones() const;
    bool temIcone(const QString& nome) const;
    // The painter on a transparent image of that size, its 40×40 box mapped onto the image. A painter that
    // leaves the QPainter's pen, brush, transform or opacity changed is a violation.
    QImage renderizarIcone(const QString& nome, const QSize& tamanho, const QColor& tinta) const;
    // The registered name setActionIcon gave the action; empty when none.
    static QString iconeDaAcao(const QAction* acao);

    // ---- rasters ----
    // Served for that path by rasterInfo/readRaster, in place of a file.
    void registrarRaster(const QString& caminho, const RasterMemoria& raster);

    // ---- contract checks ----
    // Receives each violation (tests: ADD_FAILURE; demo: abort with the message). Without one, the
    // violation is printed and the program aborts.
    void definirTratadorDeFalha(std::function<void(const QString&)> tratador);
    QStringList violacoes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace HostSim
