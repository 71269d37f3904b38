#pragma once
// The module's settings store: the host's INI store of the user scope, where every tool keeps its
// preferences under the group "VINDRA".

#include <QSettings>

// Opened afresh at each call, so a value written by one tool is seen by the next call of another.
QSettings vindraSettings();
