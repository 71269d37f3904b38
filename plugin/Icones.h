#pragma once
// The painted icons of the tool actions. Each painter draws inside the box (0, 0)-(40, 40), y down,
// outlines and dark details in the ink the host hands over, fills in fixed colours; it leaves the
// painter's state as it found it.

#include <QColor>
#include <QPainter>
#include <QStringList>

namespace Icones {

using Pintor = void (*)(QPainter& p, const QColor& tinta);

// The eleven registered icon names.
QStringList nomes();
// The painter of an icon name; null for a name that is not one of ours.
Pintor pintor(const QString& nome);

void mecanizacao(QPainter& p, const QColor& tinta);
void tiros(QPainter& p, const QColor& tinta);
void terracos(QPainter& p, const QColor& tinta);
void ndvi(QPainter& p, const QColor& tinta);
void amostragem(QPainter& p, const QColor& tinta);
void talhoes(QPainter& p, const QColor& tinta);
void johnDeere(QPainter& p, const QColor& tinta);
void jdExportar(QPainter& p, const QColor& tinta);
void mdt(QPainter& p, const QColor& tinta);
void dividir(QPainter& p, const QColor& tinta);
void perfis(QPainter& p, const QColor& tinta);

} // namespace Icones
