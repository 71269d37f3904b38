#pragma once

class KorvHost;

// Opens the non-modal dialog that turns machine elevation points into a terrain model and GeoTIFF files.
void vindraMdtMaquina(KorvHost* host);
