/*
 * Takes the host pointer and returns without using it.
 */
#include "terrain/MdtMaquinaTool.h"

#include "host_sdk/KorvHost.h"

void vindraMdtMaquina(KorvHost* host)
{
    (void)host;
}
