#pragma once

class KorvHost;

// The plots command: opens the plots window on the active drawing.
void vindraTalhoes(KorvHost* host);

// Builds the non-modal plots window for the host's open drawing, computes it once and hands it to the
// host. Without a drawing or without closed polylines it shows a box and builds nothing.
void talhoesJanela(KorvHost* host);
