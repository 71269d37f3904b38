#pragma once
// An in-memory drawing that behaves as the host's open drawing: ordered layers, entities, keyed data,
// deferred picks answered by a script, one undoable step per committed batch, JSON file and PNG picture.

#include "host_sdk/KorvDesenho.h"

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace HostSim {

using Anel = std::vector<QPointF>;
using Aneis = std::vector<std::vector<QPointF>>;

struct Camada {
    QString nome;
    QColor cor;
    bool visivel = true;
};

// Every polyline entity: the module's KorvLinha, the setup's polylines, addPolygons and replacePolyline.
struct Polilinha {
    std::vector<QPointF> pontos;
    QString camada;
    QColor cor;          // invalid = the layer's colour
    int estilo = 1;      // 2 = reference line, drawn dashed
    QString etiqueta;    // the tag given to addPolygons
};

struct Imagem {
    QImage imagem;
    QPointF centro;
    double largura = 0.0;
    double altura = 0.0;
    QString camada;
};

struct Tabela {
    QString titulo;
    QStringList cabecalhos;
    std::vector<QStringList> linhas;
    double alturaTexto = 1.0;
    QPointF posicao;     // top-left corner, where the user clicked
};

struct Previa {
    Aneis polilinhas;
    QColor cor;
    bool zoom = false;
    bool ativa = false;
};

// The whole state of a drawing, by value: also the snapshot kept for undo.
struct Conteudo {
    std::vector<Camada> camadas;
    QString camadaAtual;
    std::vector<Polilinha> polilinhas;
    std::vector<KorvPonto> pontos;
    std::vector<KorvTexto> textos;
    std::vector<KorvHachura> hachuras;
    std::vector<Imagem> imagens;
    std::vector<KorvMarcador> marcadores;
    std::vector<Tabela> tabelas;
    std::vector<KorvRaster> rasters;
    QMap<QString, QJsonObject> dados;
    int fuso = 0; // UTM zone south; <= 0 = not set
};

enum class TipoPick { Nenhum, Ponto, Polilinha, PolilinhaFechada, PolilinhaFechadaEm, Desenho };

// What the pending pick asked for (drawPolyline's arguments included).
struct PickPendente {
    TipoPick tipo = TipoPick::Nenhum;
    QString prompt;
    QColor corElastico;
    std::vector<QPointF> guia;
    int minPontos = 0;
    int opcoes = 0;
};

// Whether a polyline counts as closed: more than three points, ends at most 0.01 apart.
bool fechada(const std::vector<QPointF>& pontos);

class SimDesenho : public KorvDesenho {
public:
    // A new drawing has the layer "0", current, black.
    SimDesenho();
    ~SimDesenho() override;
    SimDesenho(const SimDesenho&) = delete;
    SimDesenho& operator=(const SimDesenho&) = delete;

    // ---- KorvDesenho ----
    std::vector<KorvPonto> points() const override;
    int polylineCount() const override;
    std::vector<QPointF> polylinePoints(int index) const override;
    QString polylineLayer(int index) const override;
    QStringList layers() const override;
    bool isLayerVisible(const QString& layer) const override;
    QString currentLayer() const override;
    void setCurrentLayer(const QString& layer) override;
    QJsonObject readData(const QString& key) const override;
    void writeData(const QString& key, const QJsonObject& data) override;
    void removeLayer(const QString& layer) override;
    void addLayer(const QString& layer, const QColor& color) override;
    void addLines(const std::vector<KorvLinha>& lines) override;
    void addTexts(const std::vector<KorvTexto>& texts) override;
    void addHatches(const std::vector<KorvHachura>& hatches) override;
    void addImage(const QImage& image, const QPointF& centre, double width, double height,
                  const QString& layer) override;
    void pickPoint(std::function<void(QPointF)> onPick, std::function<void()> onCancel) override;
    void pickClosedPolyline(std::function<void(std::vector<QPointF>)> onPick,
                            std::function<void()> onCancel) override;
    void pickPolyline(std::function<void(std::vector<QPointF>)> onPick, std::function<void()> onCancel) override;
    void placeTable(const QString& title, const QStringList& headers, const std::vector<QStringList>& rows,
                    double textHeight) override;
    std::vector<KorvTexto> texts() const override;
    void addMarkers(const std::vector<KorvMarcador>& markers) override;
    void showPreview(const Aneis& polylines, const QColor& color, bool zoomTo) override;
    std::vector<KorvRaster> rasters() const override;
    void pickClosedPolylineAt(std::function<void(std::vector<QPointF>, QPointF)> onPick,
                              std::function<void()> onCancel) override;
    void clearPreview() override;
    void setSelection(const QList<int>& polylines, int mode) override;
    QList<int> addPolygons(const Aneis& rings, const QString& layer, const Aneis& holes,
                           const QString& tag) override;
    void drawPolyline(std::function<void(std::vector<QPointF>)> onDone, const QColor& rubberBand,
                      const QString& prompt, const std::vector<QPointF>* guide, int minPoints,
                      int flags) override;
    std::vector<int> replacePolyline(int index, const Aneis& parts, const QString& asideLayer) override;

    // ---- setup (tests, sample farm): not part of any batch the module makes ----
    // Creates the layer, or sets colour and visibility of an existing one.
    void adicionarCamada(const QString& nome, const QColor& cor, bool visivel = true);
    void definirVisivel(const QString& camada, bool visivel);
    // Returns the new polyline's index. An absent layer is created.
    int adicionarPolilinha(const std::vector<QPointF>& pontos, const QString& camada, const QColor& cor = {},
                           int estilo = 1);
    void adicionarPonto(const KorvPonto& ponto);
    void adicionarPontos(const std::vector<KorvPonto>& pontos);
    void adicionarTexto(const KorvTexto& texto);
    void adicionarRaster(const KorvRaster& raster);
    void definirFuso(int fuso);
    int fuso() const;
    // The host's own shapefile import: one undoable step (not a module batch); the layer is created
    // with `cor` when absent.
    void importarPontos(const std::vector<KorvPonto>& pontos, const QString& camada, const QColor& cor = {});

    // ---- read back ----
    const Conteudo& conteudo() const;
    bool temCamada(const QString& nome) const;
    QColor corDaCamada(const QString& nome) const; // invalid when absent
    std::vector<Polilinha> polilinhasDaCamada(const QString& camada) const;
    std::vector<KorvPonto> pontosDaCamada(const QString& camada) const;
    std::vector<KorvTexto> textosDaCamada(const QString& camada) const;
    std::vector<KorvHachura> hachurasDaCamada(const QString& camada) const;
    std::vector<KorvMarcador> marcadoresDaCamada(const QString& camada) const;
    std::vector<Imagem> imagensDaCamada(const QString& camada) const;
    // Entities of every kind on the layer.
    int contarEntidades(const QString& camada) const;
    const Previa& previa() const;
    QList<int> ultimaSelecao() const;
    int ultimoModoSelecao() const;

    // ---- tables waiting for the user's click ----
    bool temTabelaPendente() const;
    const std::vector<Tabela>& tabelasPendentes() const;
    // Places the oldest waiting table with its top-left corner at the point (one undoable step of its own).
    bool posicionarTabela(const QPointF& cantoSuperiorEsquerdo);

    // ---- picks: stored by the pick call, answered later by the script ----
    bool temPickPendente() const;
    TipoPick tipoPickPendente() const;
    const PickPendente& pickPendente() const;
    // Each answer runs the pick's callback and returns true; false (and a violation) when no pick of a
    // fitting kind is pending or the answer is unfit (an open polyline for a closed pick).
    bool responderPonto(const QPointF& p);                      // pickPoint
    bool responderPolilinha(const std::vector<QPointF>& pts);   // pickPolyline / pickClosedPolyline(At)
    bool clicarPolilinha(int index);                            // the same, by polyline index
    // pickClosedPolyline(At): the innermost closed polyline on a visible layer (or on `camada`) that
    // holds the point; false when none does (the pick stays pending).
    bool clicarDentro(const QPointF& p, const QString& camada = {});
    bool terminarDesenho(const std::vector<QPointF>& pts);      // drawPolyline: Enter
    // Esc: runs the pending pick's cancel callback; drawPolyline is dropped without a callback.
    bool cancelarPick();

    // ---- undo ----
    // Closes the current batch as one undoable step (the host's commitChanges).
    void fecharLote();
    int lotes() const;                 // batches closed so far
    bool podeDesfazer() const;
    // Restores the drawing as it was before the last closed batch; uncommitted changes are dropped.
    bool desfazer();
    bool temMudancasPendentes() const; // module changes since the last closed batch

    // ---- life ----
    // Closed drawings stay alive detached from the host so that stale pointers held by tools stay valid.
    bool anexado() const;
    void desanexar();

    // ---- contract checks ----
    // Called for each contract violation; the host forwards to its own handler.
    void definirTratadorDeFalha(std::function<void(const QString&)> tratador);
    QStringList violacoes() const;

    // ---- file ----
    bool carregar(const QString& caminho, QString* erro = nullptr);
    bool salvar(const QString& caminho, QString* erro = nullptr) const;
    QJsonObject paraJson() const;
    bool deJson(const QJsonObject& json, QString* erro = nullptr);

    // ---- picture ----
    // Visible layers, fitted to `area` or, when it is null, to the extent of what they hold; white
    // background.
    QImage renderizar(const QSize& tamanho = QSize(1600, 1200), const QRectF& area = {}) const;
    bool salvarPng(const QString& caminho, const QSize& tamanho = QSize(1600, 1200),
                   QString* erro = nullptr, const QRectF& area = {}) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace HostSim
