#include "Passos.h"

// Each tool adds its Demo<Tool>.cpp with `void demo<Tool>(DemoContexto&)`, its declaration here and one
// row in the table, in the order of the workflow (the order of the menu's sections).

void demoTalhoes(DemoContexto& ctx);
void demoDividirTalhao(DemoContexto& ctx);
void demoPerfis(DemoContexto& ctx);
void demoMecanizacao(DemoContexto& ctx);
void demoMdtMaquina(DemoContexto& ctx);
void demoTerracos(DemoContexto& ctx);
void demoTiros(DemoContexto& ctx);

const std::vector<Passo>& passos()
{
    static const std::vector<Passo> p = {
        {"Talhões", demoTalhoes},
        {"Dividir talhão", demoDividirTalhao},
        {"Perfis de máquina", demoPerfis},
        {"Declividade para mecanização", demoMecanizacao},
        {"MDT das cotas da máquina", demoMdtMaquina},
        {"Terraços e plantio em nível", demoTerracos},
        {"Tiros da máquina", demoTiros},
    };
    return p;
}
