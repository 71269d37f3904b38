#pragma once
// The drawing as a picture: visible layers fitted to their extent on a white background.

#include "host_sim/SimDesenho.h"

#include <QImage>
#include <QRectF>
#include <QSize>

namespace HostSim {

// Extent of what the visible layers hold (and the preview); null when they hold nothing.
QRectF extensaoVisivel(const Conteudo& c, const Previa& previa);
// The visible layers fitted to `area` (drawing units, y up), or to their whole extent when `area` is null.
QImage renderizarConteudo(const Conteudo& c, const Previa& previa, const QSize& tamanho,
                          const QRectF& area = {});

} // namespace HostSim
