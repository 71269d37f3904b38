/*
 * Gives the host constant identity values and forwards installation to vindraInstalar.
 */
#include "VindraModule.h"

#include "plugin/Install.h"

int VindraModule::apiVersion() const
{
    return 15;
}

QString VindraModule::name() const
{
    // Non-ASCII text: the compiler must read this source in its saved encoding.
    return QStringLiteral("Korvendo Vindra — Agricultura de Precisão");
}

QString VindraModule::version() const
{
    return QStringLiteral("1.0");
}

void VindraModule::install(KorvHost* host)
{
    vindraInstalar(host);
}
