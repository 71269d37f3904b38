#include "Passos.h"

// Each tool adds its Demo<Tool>.cpp with `void demo<Tool>(DemoContexto&)`, its declaration here and one
// row in the table, in the order of the workflow (the order of the menu's sections).

void demoJohnDeere(DemoContexto& ctx);
void demoTalhoes(DemoContexto& ctx);
void demoDividirTalhao(DemoContexto& ctx);
void demoPerfis(DemoContexto& ctx);
void demoAmostragem(DemoContexto& ctx);
void demoIndices(DemoContexto& ctx);
void demoMecanizacao(DemoContexto& ctx);
void demoMdtMaquina(DemoContexto& ctx);
void demoTerracos(DemoContexto& ctx);
void demoTiros(DemoContexto& ctx);
void demoJohnDeereExportar(DemoContexto& ctx);
void demoTerraplenagem(DemoContexto& ctx);

const std::vector<Passo>& passos()
{
    static const std::vector<Passo> p = {
        {"Importar dados de máquina (John Deere)", demoJohnDeere},
        {"Talhões", demoTalhoes},
        {"Dividir talhão", demoDividirTalhao},
        {"Perfis de máquina", demoPerfis},
        {"Amostragem de solo", demoAmostragem},
        {"Índices e zonas de manejo", demoIndices},
        {"Declividade para mecanização", demoMecanizacao},
        {"MDT das cotas da máquina", demoMdtMaquina},
        {"Terraços e plantio em nível", demoTerracos},
        {"Tiros da máquina", demoTiros},
        {"Exportar para o monitor (John Deere)", demoJohnDeereExportar},
        {"Terraplenagem e uso do solo", demoTerraplenagem},
    };
    return p;
}
