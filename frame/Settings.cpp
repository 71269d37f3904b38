/*
 * Opens the per-user INI store and reads numbers from it that are certain to be finite.
 */
#include "frame/Settings.h"

#include <cmath>

QSettings vindraSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Korvendo"),
                     QStringLiteral("Korvendo"));
}

double numeroGuardado(const QSettings& cfg, const QString& chave, double padrao)
{
    // Text that is no number already converts to 0 here.
    const double v = cfg.value(chave, padrao).toDouble();
    return std::isfinite(v) ? v : 0.0;
}
