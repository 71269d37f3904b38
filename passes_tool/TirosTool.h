#pragma once

class KorvHost;

// Opens the non-modal machine passes dialog on the open drawing ("TIROS", "DESNIVEL" and the profiles
// window's "Usar nos Tiros" all land here).
void vindraTiros(KorvHost* host);
