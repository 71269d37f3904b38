#include "frame/Settings.h"

QSettings vindraSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Korvendo"),
                     QStringLiteral("Korvendo"));
}
