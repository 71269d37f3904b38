#pragma once

class KorvHost;

// Splits a plot by a drawn or picked cut line, in one undoable batch.
void vindraDividirTalhao(KorvHost* host);
