/*
 * Registers the tool set with the host: icons, commands, a menu and a tool bar. The contents live
 * in three tables built by functions, and one installer walks them, so adding a tool mostly means
 * adding rows. Commands and menu actions name tool functions that take the host; each is wrapped
 * in a closure that remembers the host, so both routes run the same code. Icons are registered in
 * step with the command numbers, before the actions ask for them by name.
 */
#include "plugin/Install.h"

#include "host_sdk/KorvHost.h"
#include "john_deere/ui/JohnDeereExportar.h"
#include "john_deere/ui/JohnDeereJanela.h"
#include "machines/ui/MecanizacaoTool.h"
#include "machines/ui/PerfisMaquina.h"
#include "passes_tool/TirosTool.h"
#include "plots/ui/DividirTalhaoTool.h"
#include "plots/ui/TalhoesJanela.h"
#include "plugin/Icones.h"
#include "sampling/ui/AmostragemTool.h"
#include "sampling/ui/IndicesTool.h"
#include "terrain/ui/MdtMaquinaTool.h"
#include "terrain/ui/TerracosTool.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <functional>

namespace Instalacao {

namespace {

const char* const kTituloSobre = "Korvendo Vindra — Agricultura de Precisão";
const char* const kTextoSobre
    = "Fluxo de trabalho: 1 Entrada de dados · 2 Cadastro · 3 Diagnóstico · 4 Planejamento · 5 Saída para o "
      "monitor.\n\n"
      "Já disponível: Importar Dados de Máquina (John Deere Gen4), Talhões, Perfis de Máquina, MDT das Cotas "
      "da Máquina (GeoTIFF), Amostragem de Solo (grade, laudo, mapas e calagem), Índices e Zonas de Manejo "
      "(NDVI, prescrição em SHP), Terraços e Plantio em Nível, Tiros da Máquina (reto, desnível controlado ou "
      "sentido pré-definido), Declividade para Mecanização e Exportar para o Monitor.";
const char* const kMensagemInstalado = "Korvendo Vindra — menu Vindra disponível.";

// Decodes as UTF-8 because the texts hold accents, dashes and symbols; reading them as Latin-1
// would turn each such character into two or more wrong ones.
QString u(const char* texto)
{
    return QString::fromUtf8(texto);
}

// Turns a tool that needs the host into a call without arguments, the form commands and actions
// use. The closure copies the host pointer but does not own it, so the host must outlive whatever
// keeps the closure.
std::function<void()> chamada(KorvHost* host, Ferramenta ferramenta)
{
    return [host, ferramenta] { ferramenta(host); };
}

// What the profiles window's use link opens after storing the profile for the passes tool.
std::function<void(KorvHost*)> abrirTiros()
{
    return [](KorvHost* host) { vindraTiros(host); };
}

// The profiles command with its use link to the passes tool.
void perfisDeMaquina(KorvHost* host)
{
    // The tables hold functions that take only the host, so this wrapper supplies the second
    // argument.
    vindraPerfisMaquinaMenu(host, abrirTiros());
}

// A name that Icones does not know gives a null painter and is skipped without a message.
void registrarIcone(KorvHost* host, const QString& nome)
{
    // Wrapped in a closure: a bare function pointer in the std::function would export its typeinfo.
    if (Icones::Pintor p = Icones::pintor(nome))
        host->registerIcon(nome, [p](QPainter& pintor, const QColor& tinta) { p(pintor, tinta); });
}

// Builds one action and puts it in both the menu and the tool bar, so a change to its text, icon
// or enabled state shows in both. The menu is the action's parent and deletes it; the tool bar
// only refers to it.
void adicionarAcao(KorvHost* host, QMenu* menu, QToolBar* barra, const Acao& a)
{
    auto* acao = new QAction(a.texto, menu);
    acao->setObjectName(a.objeto);
    // Affects the menu only; the tool bar can still show the icon set below.
    acao->setIconVisibleInMenu(false);
    acao->setToolTip(a.dica);
    host->setActionIcon(acao, a.icone);
    const std::function<void()> f = chamada(host, a.ferramenta);
    // With the menu as context object, the connection ends when the menu is destroyed. The lambda
    // takes no parameter, so the checked flag that triggered sends is dropped.
    QObject::connect(acao, &QAction::triggered, menu, [f] { f(); });
    menu->addAction(acao);
    barra->addAction(acao);
}

} // namespace

// Each row gives an icon name and the command number before which it is registered. Rows must stay
// in ascending order, because instalar looks only at the next unregistered row: a 4 placed ahead
// of a 3 would hold the 3 back until command 4.
std::vector<Icone> icones()
{
    return {
        {"vindramecanizacao", 1}, {"vindratiros", 1},      {"vindraterracos", 1}, {"vindrandvi", 1},
        {"vindraamostragem", 1},  {"vindratalhoes", 1},    {"vindrajohndeere", 1}, {"vindrajdexportar", 2},
        {"vindramdt", 3},         {"vindradividir", 4},    {"vindraperfis", 12},
    };
}

// One row per command of a tool that exists, in the order of the full command list (by `numero`);
// a tool's row goes in when the tool builds.
std::vector<Comando> comandos()
{
    // Each row holds the number, the names, the title, the description and the tool. Numbers must
    // ascend, or icons would be registered earlier than their own rows ask. Rows 6 and 7 run the
    // same function, so the controlled-drop names are a second way into the passes tool.
    return {
        {1, {u("JOHNDEERE"), u("JD"), u("GEN4"), u("DADOSMAQUINA")}, u("Importar Dados de Máquina — John Deere"),
         u("Lê a exportação do monitor John Deere Gen4 (MasterData.xml + SpatialFiles ou o .zip): lista Cliente › "
           "Fazenda › Talhão, importa os talhões marcados em UTM (uma camada por fazenda, nome escrito), as áreas "
           "internas e as linhas de direção (curvas adaptativas e AB)."),
         vindraJohnDeere},
        {2, {u("JDEXPORTAR"), u("EXPORTARMONITOR"), u("GEN4EXPORTAR")}, u("Exportar para o Monitor — John Deere"),
         u("Grava os talhões e as linhas de direção do desenho (importados do monitor ou desenhados no Korvendo: "
           "polilinha fechada = talhão; aberta com 2 pontos = linha AB, com mais = curva adaptativa) na pasta Gen4 do "
           "pendrive (MasterData.xml + SpatialFiles)."),
         vindraJohnDeereExportar},
        {3, {u("MDTMAQUINA"), u("MDTCOTAS"), u("MDTGEOTIFF")}, u("MDT das Cotas da Máquina (GeoTIFF)"),
         u("Pontos com cota gravados pela máquina (SHP da operação) → MDT por triangulação dentro dos talhões, "
           "gravado em GeoTIFF de altitude (Float32, SIRGAS 2000 / UTM, sem dado = -9999); mapa hipsométrico com "
           "legenda, declividade (%) e curvas de nível no desenho."),
         vindraMdtMaquina},
        {4, {u("DIVIDIRTALHAO"), u("DIVIDIRTALHÃO"), u("CORTARTALHAO")}, u("Dividir Talhão"),
         u("Corta um talhão por uma linha (desenhada na hora ou uma polilinha do desenho, como uma pista ou "
           "estrada): as partes ficam na mesma camada com nome (T-01 A, T-01 B) e área; o original vai para uma "
           "camada desligada. Um Ctrl+Z desfaz."),
         vindraDividirTalhao},
        {5, {u("MECANIZACAO"), u("DECLIVIDADEMAQUINA"), u("TOMBAMENTO")}, u("Declividade para Mecanização"),
         u("Declividade máxima de cada tipo de máquina (editável): área aceita e acima do limite em cada talhão, "
           "mapa verde/vermelho, polígonos das áreas acima do limite, quadro e Excel."),
         vindraMecanizacao},
        {6, {u("DESNIVEL"), u("DESNIVELCONTROLADO"), u("TIROXDESNIVEL")}, u("Tiros da Máquina — desnível controlado"),
         u("Abre os Tiros da Máquina, onde a direção pode ser reta (melhor rumo ou ângulo) ou em DESNÍVEL CONTROLADO "
           "(curvas paralelas a uma linha-base que acompanha o relevo); o botão Comparar mostra manobras, arremates e "
           "desnível das duas formas."),
         vindraTiros},
        {7, {u("TIROS"), u("TIRO"), u("PASSADAS")}, u("Tiros da Máquina"),
         u("Planeja as passadas do implemento em cada talhão: cabeceira (voltas na divisa), tiros paralelos a cada "
           "largura de trabalho, melhor direção (menos manobras), comprimento dos tiros, manobras, horas, rendimento "
           "(ha/h) e combustível."),
         vindraTiros},
        {8, {u("TERRACOS"), u("TERRAÇOS"), u("TERRACO"), u("NIVEL")}, u("Terraços e Plantio em Nível"),
         u("Declividade média de cada talhão pelo MDT, espaçamento entre terraços (fórmula do IAC: EV = 0,4518 × K "
           "× D^0,58 × (u+m)/2, ou EV fixo), terraços em nível recortados pelo talhão, linhas-guia de plantio em "
           "nível e tabela com o comprimento."),
         vindraTerracos},
        {9, {u("NDVI"), u("INDICES"), u("ÍNDICES"), u("ZONAS")}, u("Índices e Zonas de Manejo"),
         u("Índice de vegetação da imagem de drone ou satélite (NDVI, NDRE, GNDVI; VARI e GLI com foto RGB comum) "
           "por célula dentro dos talhões, zonas de manejo (baixo, médio, alto vigor), dose por zona e SHP de "
           "prescrição para o monitor de taxa variável."),
         vindraIndices},
        {10, {u("AMOSTRAGEM"), u("AMOSTRAS"), u("SOLO")}, u("Amostragem de Solo"),
         u("Grade de pontos de amostragem dentro dos talhões (1 a cada N ha), exportação KML/GPX/CSV para o campo, "
           "importação do laudo do laboratório (CSV), mapas de fertilidade em classes com legenda e necessidade de "
           "calagem (saturação por bases) por talhão."),
         vindraAmostragem},
        {11, {u("TALHOES"), u("TALHÕES"), u("TALHAO")}, u("Talhões"),
         u("Ficha de cada talhão (uso, cultura ou espécie, variedade ou clone, safra ou plantio, espaçamento), área "
           "total e área útil descontando APP, Reserva Legal, estradas e carreadores; mapa colorido por cultura, "
           "quadro no desenho e Excel."),
         vindraTalhoes},
        {12, {u("PERFIS"), u("PERFISMAQUINA"), u("IMPLEMENTOS")}, u("Perfis de Máquina"),
         u("Cadastro dos implementos (plantadeira, pulverizador, distribuidor...): largura (linhas × espaçamento ou "
           "direta), bordaduras, velocidades, raio de giro, manobra e consumo. Usados pelos Tiros da Máquina; "
           "importar/exportar .kperfil."),
         perfisDeMaquina},
    };
}

// The five sections in menu order; a tool's action joins its section when the tool builds, in the
// menu's order within the section (not the command list's).
std::vector<Secao> secoes()
{
    // Each action row holds the text, the object name, the icon name, the tooltip and the tool.
    // The icon names are the ones icones() registers, so renaming one means changing both tables
    // and the one in Icones. There are eleven actions for twelve commands, because commands 6 and
    // 7 share one.
    return {
        {u("1 · Entrada de dados"),
         {
             {u("Importar Dados de Máquina (John Deere)..."), u("vindraJohnDeere"), u("vindrajohndeere"),
              u("Importar Dados de Máquina — exportação do monitor John Deere Gen4: talhões por fazenda, áreas "
                "internas e linhas de direção · JOHNDEERE"),
              vindraJohnDeere},
         }},
        {u("2 · Cadastro"),
         {
             {u("Talhões..."), u("vindraTalhoes"), u("vindratalhoes"),
              u("Talhões — ficha de cada talhão, área total e área útil descontando APP, RL e estradas; mapa por "
                "cultura, quadro e Excel · TALHOES"),
              vindraTalhoes},
             {u("Dividir Talhão..."), u("vindraDividirTalhao"), u("vindradividir"),
              u("Dividir Talhão — corta um talhão por uma linha (desenhada ou uma polilinha do desenho): as partes "
                "ficam na camada com o nome e a área, o original fica guardado · DIVIDIRTALHAO"),
              vindraDividirTalhao},
             {u("Perfis de Máquina..."), u("vindraPerfisMaquina"), u("vindraperfis"),
              u("Perfis de Máquina — cadastro dos implementos: largura, bordaduras, velocidades, raio de giro, "
                "manobra e consumo; usados nos Tiros · PERFIS"),
              perfisDeMaquina},
         }},
        {u("3 · Diagnóstico"),
         {
             {u("Amostragem de Solo..."), u("vindraAmostragem"), u("vindraamostragem"),
              u("Amostragem de Solo — grade de pontos nos talhões, exportar para o campo, laudo do laboratório, mapas "
                "de fertilidade e calagem · AMOSTRAGEM"),
              vindraAmostragem},
             {u("Índices e Zonas de Manejo..."), u("vindraIndices"), u("vindrandvi"),
              u("Índices e Zonas de Manejo — NDVI e outros índices da imagem de drone ou satélite, zonas de manejo e "
                "SHP de prescrição · NDVI"),
              vindraIndices},
             {u("Declividade para Mecanização..."), u("vindraMecanizacao"), u("vindramecanizacao"),
              u("Declividade para Mecanização — limite (%) de cada tipo de máquina, área aceita e acima do limite "
                "por talhão, mapa, polígonos, quadro e Excel · MECANIZACAO"),
              vindraMecanizacao},
             {u("MDT das Cotas da Máquina (GeoTIFF)..."), u("vindraMdtMaquina"), u("vindramdt"),
              u("MDT das Cotas da Máquina — interpola as cotas gravadas pela máquina (RTK) dentro dos talhões e "
                "grava em GeoTIFF de altitude; mapa por altitude, declividade e curvas · MDTMAQUINA"),
              vindraMdtMaquina},
         }},
        {u("4 · Planejamento"),
         {
             {u("Terraços e Plantio em Nível..."), u("vindraTerracos"), u("vindraterracos"),
              u("Terraços e Plantio em Nível — declividade de cada talhão, espaçamento pelo IAC, terraços em nível e "
                "linhas-guia de plantio · TERRACOS"),
              vindraTerracos},
             {u("Tiros da Máquina..."), u("vindraTiros"), u("vindratiros"),
              u("Tiros da Máquina — passadas retas, em desnível controlado ou no sentido pré-definido, percurso "
                "contínuo, cabeceira, manobras, horas, rendimento, combustível · TIROS"),
              vindraTiros},
         }},
        {u("5 · Saída para o monitor"),
         {
             {u("Exportar para o Monitor (John Deere)..."), u("vindraJohnDeereExportar"), u("vindrajdexportar"),
              u("Exportar para o Monitor — talhões e linhas de direção (AB e curvas adaptativas) do desenho para a pasta "
                "Gen4 do pendrive · JDEXPORTAR"),
              vindraJohnDeereExportar},
         }},
    };
}

// Works in a fixed order: icons and commands, then menu and tool bar, then the message. Actions
// look up their icons by name, so the icons have to be registered before the menu is filled.
void instalar(KorvHost* host, const std::vector<Icone>& icones, const std::vector<Comando>& comandos,
              const std::vector<Secao>& secoes)
{
    // Shared by the loop below and the one after it, so no row is registered twice.
    size_t proximoIcone = 0;
    for (const Comando& c : comandos) {
        // With the current tables command 1 is preceded by seven icons, commands 2, 3, 4 and 12 by
        // one each, and the others by none. If no command has an icon's number, the icon goes in
        // before the next higher command.
        while (proximoIcone < icones.size() && icones[proximoIcone].antesDoComando <= c.numero)
            registrarIcone(host, icones[proximoIcone++].nome);
        host->registerCommand(c.nomes, c.titulo, c.descricao, chamada(host, c.ferramenta));
    }
    // Picks up icons whose number is above the last command's, or all of them when there are no
    // commands. With the current tables nothing is left for it.
    while (proximoIcone < icones.size())
        registrarIcone(host, icones[proximoIcone++].nome);

    QMenu* menu = host->menu(QStringLiteral("Vindra"));
    QToolBar* barra = host->toolBar(QStringLiteral("Vindra"), QStringLiteral("vindraPalette"));

    bool primeira = true;
    for (const Secao& s : secoes) {
        // An empty section gets no heading and no separator, and leaves primeira as it was, so the
        // tool bar cannot start with a separator. Five filled sections give four separators.
        if (s.acoes.empty())
            continue;
        menu->addSection(s.titulo);
        if (!primeira)
            barra->addSeparator();
        primeira = false;
        for (const Acao& a : s.acoes)
            adicionarAcao(host, menu, barra, a);
    }

    // The about entry goes into the menu only and has no row in the tables, so it is built by hand
    // here.
    menu->addSeparator();
    auto* sobre = new QAction(u("Sobre o Korvendo Vindra"), menu);
    sobre->setIconVisibleInMenu(false);
    // This icon name is not in icones(), so nothing here registers a painter for it.
    host->setActionIcon(sobre, QStringLiteral("infoblock"));
    QObject::connect(sobre, &QAction::triggered, menu, [host] { mostrarSobre(host); });
    menu->addAction(sobre);

    // Comes last, so the message appears only after the menu and tool bar are filled.
    host->showMessage(u(kMensagemInstalado));
}

// The box is modal: the call returns only when the user closes it.
void mostrarSobre(KorvHost* host)
{
    QMessageBox::information(host->mainWindow(), u(kTituloSobre), u(kTextoSobre), QMessageBox::Ok,
                             QMessageBox::NoButton);
}

} // namespace Instalacao

// The tables are temporaries that last until instalar returns. The closures made there hold their
// own copies of the host pointer and the tool, so they do not depend on the rows afterwards.
void vindraInstalar(KorvHost* host)
{
    Instalacao::instalar(host, Instalacao::icones(), Instalacao::comandos(), Instalacao::secoes());
}
