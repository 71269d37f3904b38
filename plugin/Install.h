#pragma once
// Hooks the module into the host: icons, typed commands, the menu "Vindra" with its sections, the
// toolbar "vindraPalette", the about entry and the final status message.

#include <QString>
#include <QStringList>
#include <vector>

class KorvHost;

namespace Instalacao {

using Ferramenta = void (*)(KorvHost* host);

// A typed command. `numero` is its place in the full command list (1 to 12): icons registered before a
// command keep their place even while earlier commands are absent.
struct Comando {
    int numero = 0;
    QStringList nomes; // the first one is shown in the tooltips
    QString titulo;
    QString descricao;
    Ferramenta ferramenta = nullptr;
};

// An icon and the number of the command before which it is registered.
struct Icone {
    QString nome;
    int antesDoComando = 0;
};

// A tool action: in the menu without its icon, and on the toolbar.
struct Acao {
    QString texto;
    QString objeto;
    QString icone;
    QString dica;
    Ferramenta ferramenta = nullptr;
};

struct Secao {
    QString titulo;
    std::vector<Acao> acoes;
};

// The module's tables: the icons, the commands of the tools that exist and the menu sections.
std::vector<Icone> icones();
std::vector<Comando> comandos();
std::vector<Secao> secoes();

// Registers the icons and commands and builds the menu and toolbar from the given tables. A section
// without actions is left out, header and toolbar separator alike.
void instalar(KorvHost* host, const std::vector<Icone>& icones, const std::vector<Comando>& comandos,
              const std::vector<Secao>& secoes);

// The about box, modal on the host's main window.
void mostrarSobre(KorvHost* host);

} // namespace Instalacao

// Installs with the module's own tables.
void vindraInstalar(KorvHost* host);
