#pragma once
// The open drawing as the host offers it. Never owned by the module.

#include "KorvTipos.h"

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <functional>
#include <vector>

class KorvDesenho {
public:
    using Anel = std::vector<QPointF>;
    using Aneis = std::vector<std::vector<QPointF>>;

    virtual ~KorvDesenho() = default;

    virtual std::vector<KorvPonto> points() const = 0;
    virtual int polylineCount() const = 0;
    virtual std::vector<QPointF> polylinePoints(int index) const = 0;
    virtual QString polylineLayer(int index) const = 0;
    virtual QStringList layers() const = 0;
    virtual bool isLayerVisible(const QString& layer) const = 0;
    virtual QString currentLayer() const = 0;
    virtual void setCurrentLayer(const QString& layer) = 0;
    virtual QJsonObject readData(const QString& key) const = 0;
    virtual void writeData(const QString& key, const QJsonObject& data) = 0;
    // Only for a layer that layers() lists.
    virtual void removeLayer(const QString& layer) = 0;
    // Allowed for an existing layer: its entities stay.
    virtual void addLayer(const QString& layer, const QColor& color) = 0;
    virtual void addLines(const std::vector<KorvLinha>& lines) = 0;
    virtual void addTexts(const std::vector<KorvTexto>& texts) = 0;
    virtual void addHatches(const std::vector<KorvHachura>& hatches) = 0;
    virtual void addImage(const QImage& image, const QPointF& centre, double width, double height,
                          const QString& layer) = 0;
    // Picks return at once; one of the two callbacks runs later on the GUI thread.
    virtual void pickPoint(std::function<void(QPointF)> onPick, std::function<void()> onCancel) = 0;
    virtual void pickClosedPolyline(std::function<void(std::vector<QPointF>)> onPick,
                                    std::function<void()> onCancel) = 0;
    virtual void pickPolyline(std::function<void(std::vector<QPointF>)> onPick,
                              std::function<void()> onCancel) = 0;
    virtual void placeTable(const QString& title, const QStringList& headers,
                            const std::vector<QStringList>& rows, double textHeight) = 0;
    virtual std::vector<KorvTexto> texts() const = 0;
    virtual void addMarkers(const std::vector<KorvMarcador>& markers) = 0;
    virtual void showPreview(const Aneis& polylines, const QColor& color, bool zoomTo) = 0;
    virtual std::vector<KorvRaster> rasters() const = 0;
    virtual void pickClosedPolylineAt(std::function<void(std::vector<QPointF>, QPointF)> onPick,
                                      std::function<void()> onCancel) = 0;
    virtual void clearPreview() = 0;
    virtual void setSelection(const QList<int>& polylines, int mode) = 0;
    virtual QList<int> addPolygons(const Aneis& rings, const QString& layer, const Aneis& holes,
                                   const QString& tag) = 0;
    // Enter ends and calls onDone with the clicked points (empty when none).
    virtual void drawPolyline(std::function<void(std::vector<QPointF>)> onDone, const QColor& rubberBand,
                              const QString& prompt, const std::vector<QPointF>* guide, int minPoints,
                              int flags) = 0;
    // Moves the polyline to asideLayer and adds the parts in its place; one entry per part added.
    virtual std::vector<int> replacePolyline(int index, const Aneis& parts, const QString& asideLayer) = 0;
};
