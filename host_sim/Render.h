#pragma once
// The drawing as a picture: visible layers fitted to their extent on a white background.

#include "host_sim/SimDesenho.h"

#include <QImage>
#include <QRectF>
#include <QSize>

namespace HostSim {

// Extent of what the visible layers hold (and the preview); null when they hold nothing.
QRectF extensaoVisivel(const Conteudo& c, const Previa& previa);
QImage renderizarConteudo(const Conteudo& c, const Previa& previa, const QSize& tamanho);

} // namespace HostSim
