#pragma once
// Helpers of the slope and raster tests: plane terrain models and an independent even-odd test.

#include "terrain/Terreno.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointF>

#include <vector>

namespace RasterApoio {

// z = 100 + bx·(x − x0) + by·(y − y0) on a lattice of n × n intervals over a square of side lado.
inline Terreno::Mdt plano(double x0, double y0, double lado, int n, double bx, double by)
{
    std::vector<Terreno::Ponto3> p;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            p.push_back({x0 + lado * j / n, y0 + lado * i / n, 100.0 + bx * lado * j / n + by * lado * i / n});
    return Terreno::gerarMdt(p, {});
}

// PNPOLY over one ring (closing edge included).
inline bool dentroDoAnel(const std::vector<QPointF>& a, const QPointF& p)
{
    bool c = false;
    for (std::size_t i = 0, j = a.size() - 1; i < a.size(); j = i++) {
        if ((a[i].y() > p.y()) != (a[j].y() > p.y())
            && p.x() < (a[j].x() - a[i].x()) * (p.y() - a[i].y()) / (a[j].y() - a[i].y()) + a[i].x())
            c = !c;
    }
    return c;
}

// Even-odd over a set of rings taken together (holes as rings of their own).
inline bool paridade(const std::vector<std::vector<QPointF>>& aneis, const QPointF& p)
{
    bool c = false;
    for (const auto& a : aneis)
        c = c != dentroDoAnel(a, p);
    return c;
}

// The pixels of one text drawn as the legends draw theirs ("Sans", black, left-aligned and vertically
// centred in `caixa`, over the legends' background), cut to `caixa`: equal pixels mean equal text.
inline QImage textoDeReferencia(QSize tamanho, const QRectF& caixa, int pixels, bool negrito, const QString& texto)
{
    QImage img(tamanho, QImage::Format_ARGB32);
    img.fill(QColor(255, 255, 255, 235));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(pixels);
    f.setWeight(negrito ? QFont::Bold : QFont::Normal);
    p.setFont(f);
    p.drawText(caixa, Qt::AlignLeft | Qt::AlignVCenter, texto);
    p.end();
    return img.copy(caixa.toRect());
}

} // namespace RasterApoio
