/*
 * Defines the plots window entry point as a no-op ignoring its host.
 */
#include "plots/TalhoesJanela.h"

#include "host_sdk/KorvHost.h"

void vindraTalhoes(KorvHost* host)
{
    (void)host;
}
