#pragma once

class KorvHost;

// Opens the non-modal soil-sampling dialog (grid, field files, laboratory report, maps) on the open drawing.
void vindraAmostragem(KorvHost* host);
