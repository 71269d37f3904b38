/*
 * Accepts the host, leaves it unused and returns at once.
 */
#include "plots/DividirTalhaoTool.h"

#include "host_sdk/KorvHost.h"

void vindraDividirTalhao(KorvHost* host)
{
    (void)host;
}
