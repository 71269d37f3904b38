#pragma once
// The module's settings store: the host's INI store of the user scope, where every tool keeps its
// preferences under the group "VINDRA".

#include <QSettings>

// Opened afresh at each call, so a value written by one tool is seen by the next call of another.
QSettings vindraSettings();

// A stored number: `padrao` when the key is missing, 0 when the value is not a finite number.
double numeroGuardado(const QSettings& cfg, const QString& chave, double padrao);
