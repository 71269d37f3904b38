#pragma once

class KorvHost;

// Opens the non-modal terraces and level-planting dialog on the active drawing.
void vindraTerracos(KorvHost* host);
