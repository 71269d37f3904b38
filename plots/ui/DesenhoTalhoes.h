#pragma once
// The plots of a drawing as the plot-by-plot tools read them: closed polylines of one layer and the
// drawing's texts that may name plots, handed to plot assembly.

#include "plots/Talhoes.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <vector>

class KorvDesenho;
class KorvHost;

// Layers of the drawing's closed polylines, each once, in index order of first appearance.
QStringList camadasDasFechadas(const KorvDesenho* d);
// The layers a plot tool offers (Talhoes::camadasDeTalhoes of the layers of closed polylines); when there
// is none, shows the information box `aviso` titled `titulo` and returns an empty list.
QStringList camadasDeTalhoesOuAviso(KorvHost* host, const KorvDesenho* d, const QString& titulo,
                                    const QString& aviso);
// The closed polylines on `camada`, in index order.
std::vector<std::vector<QPointF>> fechadasDaCamada(const KorvDesenho* d, const QString& camada);
// The drawing's texts that take part in plot assembly (Talhoes::textoEntraNaMontagem), in order.
std::vector<Talhoes::Texto> textosDaMontagem(const KorvDesenho* d);
// The plots of `camada`: its closed polylines and the assembly texts through Talhoes::montar.
std::vector<Talhoes::Talhao> talhoesDoDesenho(const KorvDesenho* d, const QString& camada);
// What the drawing stores for the plots window ("vindraTalhoes" and "vindraTalhoesCamadas").
Talhoes::Guardados guardadosDoDesenho(const KorvDesenho* d);
// Replaces both stored objects.
void gravarGuardados(KorvDesenho* d, const Talhoes::Guardados& g);
