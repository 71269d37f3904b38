#pragma once

class KorvHost;

// Opens the non-modal plots window on the active drawing.
void vindraTalhoes(KorvHost* host);
