#pragma once
// The host application's interface, handed to install and to every tool function.

#include "KorvDesenho.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QAction;
class QColor;
class QDialog;
class QMenu;
class QPainter;
class QToolBar;
class QWidget;

class KorvHost {
public:
    using Painter = std::function<void(QPainter&, const QColor&)>;

    virtual ~KorvHost() = default;

    virtual QWidget* mainWindow() = 0;
    virtual QMenu* menu(const QString& title) = 0;
    virtual QToolBar* toolBar(const QString& title, const QString& objectName) = 0;
    virtual void setActionIcon(QAction* action, const QString& iconName) = 0;
    virtual void showMessage(const QString& text) = 0;
    virtual void importShapefile() = 0;
    // Null when no drawing is open.
    virtual KorvDesenho* drawing() = 0;
    // Ends a batch of entity changes as one undoable step.
    virtual void commitChanges() = 0;
    virtual void showToolWindow(QWidget* window) = 0;
    // Empty = cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& defaultName,
                                 const QString& filter) = 0;
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    virtual void openFile(const QString& path) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void registerCommand(const QStringList& names, const QString& title, const QString& description,
                                 std::function<void()> action) = 0;
    virtual void registerIcon(const QString& iconName, Painter painter) = 0;
    virtual bool rasterInfo(const QString& path, int epsg, int* bands, double* pixelSize, QString* description,
                            QString* error) = 0;
    // One array per band (bands counted from 1), rows from the top.
    virtual bool readRaster(const QString& path, int epsg, const QRectF& area, const QSize& samples,
                            const std::vector<int>& bands, std::vector<std::vector<float>>* values,
                            QString* error) = 0;
    // <= 0 = not set.
    virtual int utmZone() = 0;
    // <= 0 = cancelled.
    virtual int askUtmZone(QWidget* parent, const QString& title, const QString& message, int proposed) = 0;
    virtual int epsgForZone(int zone) = 0;
    // Degrees, x = longitude.
    virtual QPointF toGeographic(const QPointF& xy, int zone) = 0;
    virtual QPointF fromGeographic(const QPointF& lonLat, int zone) = 0;
    // Runs the dialog modally; 1 = accepted.
    virtual int execDialog(QDialog* dialog) = 0;
};
