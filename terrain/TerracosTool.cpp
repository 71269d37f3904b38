/*
 * Accepts a host pointer without dereferencing or storing it, so null works.
 */
#include "terrain/TerracosTool.h"

#include "host_sdk/KorvHost.h"

void vindraTerracos(KorvHost* host)
{
    (void)host;
}
