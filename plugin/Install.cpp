#include "plugin/Install.h"

#include "host_sdk/KorvHost.h"

void vindraInstalar(KorvHost* host)
{
    host->showMessage(QStringLiteral("Korvendo Vindra — menu Vindra disponível."));
}
