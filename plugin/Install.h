#pragma once

class KorvHost;

// Registers icons and commands and builds the menu "Vindra" and the toolbar "vindraPalette".
void vindraInstalar(KorvHost* host);
