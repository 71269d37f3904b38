#pragma once
// The slope-for-mechanization tool and the machines' slope limits it keeps in the settings store.

#include <QJsonObject>
#include <QString>

class KorvHost;

// The machines' limits ("VINDRA/mecLimites"): machine name → maximum slope in percent; empty when absent
// or unreadable.
QJsonObject vindraLimitesMaquinas();
// The machine last chosen in the tool ("VINDRA/mecMaquina"), empty when none.
QString vindraMaquinaMecanizacao();

// Opens the non-modal slope-for-mechanization dialog on the active drawing.
void vindraMecanizacao(KorvHost* host);
