#pragma once

class KorvHost;

// Opens the non-modal vegetation-indices and management-zones dialog on the active drawing.
void vindraIndices(KorvHost* host);
