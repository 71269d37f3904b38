// Install against the simulated host: the order of the registrations, the menu and toolbar, the about
// box, the status message, and typed names and menu actions reaching their tools.
#include <gtest/gtest.h>

#include "host_sdk/KorvModule.h"
#include "host_sim/SimHost.h"
#include "plugin/Install.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPluginLoader>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <map>
#include <memory>
#include <set>

namespace {

using HostSim::SimHost;

// The complete registration the module makes once every tool exists.
struct ComandoEsperado {
    // One-based position in the complete registration. TabelasDoModuloSeguemARegistroCompleta
    // finds a row with index numero - 1, so the rows must stay in the order 1 to 12 without gaps.
    int numero;
    // Every name the user may type for the command. The host's registration log shows just the
    // first one, so JOHNDEERE appears there as "comando:JOHNDEERE" and JD does not.
    QStringList nomes;
    const char* titulo;
    const char* descricao;
    // Key into substitutaDe's table, so it has to be spelled as in kFerramentas. Rows 6 and 7 both
    // carry vindraTiros, which is why twelve commands need only eleven tools.
    const char* ferramenta;
};

const std::vector<ComandoEsperado>& comandosEsperados()
{
    // Built on the first call and kept until the program ends, so callers may hold references into
    // it, as the table test does with its row `e`.
    static const std::vector<ComandoEsperado> c = {
        {1, {"JOHNDEERE", "JD", "GEN4", "DADOSMAQUINA"}, "Importar Dados de Máquina — John Deere", "Lê a exportação do monitor John Deere Gen4 (MasterData.xml + SpatialFiles ou o .zip): lista Cliente › Fazenda › Talhão, importa os talhões marcados em UTM (uma camada por fazenda, nome escrito), as áreas internas e as linhas de direção (curvas adaptativas e AB).", "vindraJohnDeere"},
        {2, {"JDEXPORTAR", "EXPORTARMONITOR", "GEN4EXPORTAR"}, "Exportar para o Monitor — John Deere", "Grava os talhões e as linhas de direção do desenho (importados do monitor ou desenhados no Korvendo: polilinha fechada = talhão; aberta com 2 pontos = linha AB, com mais = curva adaptativa) na pasta Gen4 do pendrive (MasterData.xml + SpatialFiles).", "vindraJohnDeereExportar"},
        {3, {"MDTMAQUINA", "MDTCOTAS", "MDTGEOTIFF"}, "MDT das Cotas da Máquina (GeoTIFF)", "Pontos com cota gravados pela máquina (SHP da operação) → MDT por triangulação dentro dos talhões, gravado em GeoTIFF de altitude (Float32, SIRGAS 2000 / UTM, sem dado = -9999); mapa hipsométrico com legenda, declividade (%) e curvas de nível no desenho.", "vindraMdtMaquina"},
        {4, {"DIVIDIRTALHAO", "DIVIDIRTALHÃO", "CORTARTALHAO"}, "Dividir Talhão", "Corta um talhão por uma linha (desenhada na hora ou uma polilinha do desenho, como uma pista ou estrada): as partes ficam na mesma camada com nome (T-01 A, T-01 B) e área; o original vai para uma camada desligada. Um Ctrl+Z desfaz.", "vindraDividirTalhao"},
        {5, {"MECANIZACAO", "DECLIVIDADEMAQUINA", "TOMBAMENTO"}, "Declividade para Mecanização", "Declividade máxima de cada tipo de máquina (editável): área aceita e acima do limite em cada talhão, mapa verde/vermelho, polígonos das áreas acima do limite, quadro e Excel.", "vindraMecanizacao"},
        {6, {"DESNIVEL", "DESNIVELCONTROLADO", "TIROXDESNIVEL"}, "Tiros da Máquina — desnível controlado", "Abre os Tiros da Máquina, onde a direção pode ser reta (melhor rumo ou ângulo) ou em DESNÍVEL CONTROLADO (curvas paralelas a uma linha-base que acompanha o relevo); o botão Comparar mostra manobras, arremates e desnível das duas formas.", "vindraTiros"},
        {7, {"TIROS", "TIRO", "PASSADAS"}, "Tiros da Máquina", "Planeja as passadas do implemento em cada talhão: cabeceira (voltas na divisa), tiros paralelos a cada largura de trabalho, melhor direção (menos manobras), comprimento dos tiros, manobras, horas, rendimento (ha/h) e combustível.", "vindraTiros"},
        {8, {"TERRACOS", "TERRAÇOS", "TERRACO", "NIVEL"}, "Terraços e Plantio em Nível", "Declividade média de cada talhão pelo MDT, espaçamento entre terraços (fórmula do IAC: EV = 0,4518 × K × D^0,58 × (u+m)/2, ou EV fixo), terraços em nível recortados pelo talhão, linhas-guia de plantio em nível e tabela com o comprimento.", "vindraTerracos"},
        {9, {"NDVI", "INDICES", "ÍNDICES", "ZONAS"}, "Índices e Zonas de Manejo", "Índice de vegetação da imagem de drone ou satélite (NDVI, NDRE, GNDVI; VARI e GLI com foto RGB comum) por célula dentro dos talhões, zonas de manejo (baixo, médio, alto vigor), dose por zona e SHP de prescrição para o monitor de taxa variável.", "vindraIndices"},
        {10, {"AMOSTRAGEM", "AMOSTRAS", "SOLO"}, "Amostragem de Solo", "Grade de pontos de amostragem dentro dos talhões (1 a cada N ha), exportação KML/GPX/CSV para o campo, importação do laudo do laboratório (CSV), mapas de fertilidade em classes com legenda e necessidade de calagem (saturação por bases) por talhão.", "vindraAmostragem"},
        {11, {"TALHOES", "TALHÕES", "TALHAO"}, "Talhões", "Ficha de cada talhão (uso, cultura ou espécie, variedade ou clone, safra ou plantio, espaçamento), área total e área útil descontando APP, Reserva Legal, estradas e carreadores; mapa colorido por cultura, quadro no desenho e Excel.", "vindraTalhoes"},
        {12, {"PERFIS", "PERFISMAQUINA", "IMPLEMENTOS"}, "Perfis de Máquina", "Cadastro dos implementos (plantadeira, pulverizador, distribuidor...): largura (linhas × espaçamento ou direta), bordaduras, velocidades, raio de giro, manobra e consumo. Usados pelos Tiros da Máquina; importar/exportar .kperfil.", "vindraPerfisMaquinaMenu"},
    };
    return c;
}

struct AcaoEsperada {
    // Must equal one of the kSecoes texts character for character, because secoesSubstitutas
    // places an action by comparing the two; an action whose section matches none would be dropped
    // without a failure there.
    const char* secao;
    const char* texto;
    // The QAction's object name, by which the tests find it. It is not always the tool's name: the
    // profiles action is vindraPerfisMaquina while its tool is vindraPerfisMaquinaMenu.
    const char* objeto;
    const char* icone;
    const char* dica;
    const char* ferramenta;
};

// The order here is the order expected in the menu, on the toolbar and in the "iconeDaAcao:" log
// entries. Rows of one section must stay together, since the menu test writes a new heading
// whenever the section changes from one row to the next.
const AcaoEsperada kAcoes[] = {
    {"1 · Entrada de dados", "Importar Dados de Máquina (John Deere)...", "vindraJohnDeere", "vindrajohndeere", "Importar Dados de Máquina — exportação do monitor John Deere Gen4: talhões por fazenda, áreas internas e linhas de direção · JOHNDEERE", "vindraJohnDeere"},
    {"2 · Cadastro", "Talhões...", "vindraTalhoes", "vindratalhoes", "Talhões — ficha de cada talhão, área total e área útil descontando APP, RL e estradas; mapa por cultura, quadro e Excel · TALHOES", "vindraTalhoes"},
    {"2 · Cadastro", "Dividir Talhão...", "vindraDividirTalhao", "vindradividir", "Dividir Talhão — corta um talhão por uma linha (desenhada ou uma polilinha do desenho): as partes ficam na camada com o nome e a área, o original fica guardado · DIVIDIRTALHAO", "vindraDividirTalhao"},
    {"2 · Cadastro", "Perfis de Máquina...", "vindraPerfisMaquina", "vindraperfis", "Perfis de Máquina — cadastro dos implementos: largura, bordaduras, velocidades, raio de giro, manobra e consumo; usados nos Tiros · PERFIS", "vindraPerfisMaquinaMenu"},
    {"3 · Diagnóstico", "Amostragem de Solo...", "vindraAmostragem", "vindraamostragem", "Amostragem de Solo — grade de pontos nos talhões, exportar para o campo, laudo do laboratório, mapas de fertilidade e calagem · AMOSTRAGEM", "vindraAmostragem"},
    {"3 · Diagnóstico", "Índices e Zonas de Manejo...", "vindraIndices", "vindrandvi", "Índices e Zonas de Manejo — NDVI e outros índices da imagem de drone ou satélite, zonas de manejo e SHP de prescrição · NDVI", "vindraIndices"},
    {"3 · Diagnóstico", "Declividade para Mecanização...", "vindraMecanizacao", "vindramecanizacao", "Declividade para Mecanização — limite (%) de cada tipo de máquina, área aceita e acima do limite por talhão, mapa, polígonos, quadro e Excel · MECANIZACAO", "vindraMecanizacao"},
    {"3 · Diagnóstico", "MDT das Cotas da Máquina (GeoTIFF)...", "vindraMdtMaquina", "vindramdt", "MDT das Cotas da Máquina — interpola as cotas gravadas pela máquina (RTK) dentro dos talhões e grava em GeoTIFF de altitude; mapa por altitude, declividade e curvas · MDTMAQUINA", "vindraMdtMaquina"},
    {"4 · Planejamento", "Terraços e Plantio em Nível...", "vindraTerracos", "vindraterracos", "Terraços e Plantio em Nível — declividade de cada talhão, espaçamento pelo IAC, terraços em nível e linhas-guia de plantio · TERRACOS", "vindraTerracos"},
    {"4 · Planejamento", "Tiros da Máquina...", "vindraTiros", "vindratiros", "Tiros da Máquina — passadas retas, em desnível controlado ou no sentido pré-definido, percurso contínuo, cabeceira, manobras, horas, rendimento, combustível · TIROS", "vindraTiros"},
    {"5 · Saída para o monitor", "Exportar para o Monitor (John Deere)...", "vindraJohnDeereExportar", "vindrajdexportar", "Exportar para o Monitor — talhões e linhas de direção (AB e curvas adaptativas) do desenho para a pasta Gen4 do pendrive · JDEXPORTAR", "vindraJohnDeereExportar"},
};

const char* const kSecoes[] = {"1 · Entrada de dados", "2 · Cadastro", "3 · Diagnóstico", "4 · Planejamento",
                               "5 · Saída para o monitor"};

// Listed in registration order, not menu order. Tests take the first seven or the first nine as a
// block, so moving an entry changes what those loops expect.
const char* const kIcones[] = {"vindramecanizacao", "vindratiros",     "vindraterracos",   "vindrandvi",
                               "vindraamostragem",  "vindratalhoes",   "vindrajohndeere",  "vindrajdexportar",
                               "vindramdt",         "vindradividir",   "vindraperfis"};

const char* const kMensagem = "Korvendo Vindra — menu Vindra disponível.";
const char* const kTituloSobre = "Korvendo Vindra — Agricultura de Precisão";
const char* const kTextoSobre
    = "Fluxo de trabalho: 1 Entrada de dados · 2 Cadastro · 3 Diagnóstico · 4 Planejamento · 5 Saída para o "
      "monitor.\n\nJá disponível: Importar Dados de Máquina (John Deere Gen4), Talhões, Perfis de Máquina, MDT "
      "das Cotas da Máquina (GeoTIFF), Amostragem de Solo (grade, laudo, mapas e calagem), Índices e Zonas de "
      "Manejo (NDVI, prescrição em SHP), Terraços e Plantio em Nível, Tiros da Máquina (reto, desnível "
      "controlado ou sentido pré-definido), Declividade para Mecanização e Exportar para o Monitor.";

// Decodes explicitly as UTF-8, so that accented names and titles such as "TERRAÇOS" compare equal
// to the QStrings held by the host.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// ---- stand-in tools that record which one ran ----

const char* const kFerramentas[] = {"vindraJohnDeere",   "vindraJohnDeereExportar", "vindraMdtMaquina",
                                    "vindraDividirTalhao", "vindraMecanizacao",     "vindraTiros",
                                    "vindraTerracos",    "vindraIndices",           "vindraAmostragem",
                                    "vindraTalhoes",     "vindraPerfisMaquinaMenu"};

struct Chamada {
    QString ferramenta;
    // The pointer the tool was called with, kept so a test can check that the installing host
    // itself is handed over and not some other one.
    KorvHost* host;
};

// One record shared by all the recording tools. It has to be reachable without an argument,
// because a tool receives nothing but the host. Tests clear it before each run and then expect
// exactly one entry.
std::vector<Chamada>& chamadas()
{
    static std::vector<Chamada> c;
    return c;
}

// Each N yields a separate function with its own address. A tool is a plain function that cannot
// carry a captured name, so the index into kFerramentas is fixed at compile time instead.
template <int N>
void substituta(KorvHost* host)
{
    chamadas().push_back({u(kFerramentas[N]), host});
}

Instalacao::Ferramenta substitutaDe(const char* ferramenta)
{
    // The rows are written out because a template argument must be a compile-time constant. A tool
    // added to kFerramentas needs its own row here as well.
    static const std::map<QString, Instalacao::Ferramenta> tabela = {
        {u(kFerramentas[0]), substituta<0>}, {u(kFerramentas[1]), substituta<1>},
        {u(kFerramentas[2]), substituta<2>}, {u(kFerramentas[3]), substituta<3>},
        {u(kFerramentas[4]), substituta<4>}, {u(kFerramentas[5]), substituta<5>},
        {u(kFerramentas[6]), substituta<6>}, {u(kFerramentas[7]), substituta<7>},
        {u(kFerramentas[8]), substituta<8>}, {u(kFerramentas[9]), substituta<9>},
        {u(kFerramentas[10]), substituta<10>},
    };
    // at() throws std::out_of_range for a name outside the table, so a misspelled tool in the
    // expected rows stops the test instead of installing an empty function.
    return tabela.at(u(ferramenta));
}

// Tables of stand-ins for the commands numbered in `numeros` and the actions named in `objetos`
// (all of them when empty).
std::vector<Instalacao::Comando> comandosSubstitutos(const std::set<int>& numeros = {})
{
    std::vector<Instalacao::Comando> r;
    for (const ComandoEsperado& c : comandosEsperados())
        if (numeros.empty() || numeros.count(c.numero))
            r.push_back({c.numero, c.nomes, u(c.titulo), u(c.descricao), substitutaDe(c.ferramenta)});
    return r;
}

std::vector<Instalacao::Secao> secoesSubstitutas(const std::set<QString>& objetos = {})
{
    std::vector<Instalacao::Secao> r;
    // All five sections are created first, even those that will receive no action. Installing must
    // therefore cope with empty sections, which is what the test with absent tools relies on.
    for (const char* s : kSecoes)
        r.push_back({u(s), {}});
    for (const AcaoEsperada& a : kAcoes) {
        // An empty set means no filter, while a set that matches nothing removes every action.
        // That is how {"nenhuma"} gives five sections with no actions at all.
        if (!objetos.empty() && !objetos.count(u(a.objeto)))
            continue;
        for (Instalacao::Secao& s : r)
            if (s.titulo == u(a.secao))
                s.acoes.push_back({u(a.texto), u(a.objeto), u(a.icone), u(a.dica), substitutaDe(a.ferramenta)});
    }
    return r;
}

class Instalar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record outlives a single test, so calls left by an earlier one are dropped before
        // the new host exists.
        chamadas().clear();
        host = std::make_unique<SimHost>();
        // Whatever the host reports as a failure fails the running test, but ADD_FAILURE lets it
        // go on, so the checks that follow still run.
        host->definirTratadorDeFalha([](const QString& m) { ADD_FAILURE() << m.toStdString(); });
    }
    // The entries hold raw pointers to the host, which is destroyed together with the fixture
    // after this call; clearing here keeps no dangling pointer in the shared record.
    void TearDown() override { chamadas().clear(); }

    // Searches by type alone through all descendants of the main window, so it identifies the
    // Vindra menu only as long as the window holds no other QMenu. It gives null before
    // installation.
    QMenu* menu() { return host->janelaPrincipal()->findChild<QMenu*>(); }
    QToolBar* barra() { return host->janelaPrincipal()->findChild<QToolBar*>(QStringLiteral("vindraPalette")); }

    std::unique_ptr<SimHost> host;
};

// The menu as texts: "[section]", "-" for a plain separator, and the action texts.
QStringList itensDoMenu(const QMenu* m)
{
    QStringList r;
    for (const QAction* a : m->actions()) {
        // Section headings are separators that carry a text, so isSeparator() alone cannot tell
        // them from the plain line above the about entry; the text decides between "[2 ·
        // Cadastro]" and "-".
        if (a->isSeparator())
            r << (a->text().isEmpty() ? QStringLiteral("-") : "[" + a->text() + "]");
        else
            r << a->text();
    }
    return r;
}

// Toolbar buttons per group, the groups split by separators.
std::vector<int> gruposDaBarra(const QToolBar* b)
{
    // Counting starts with one open group, so an empty toolbar gives {0}. A separator at the
    // start, at the end or next to another one shows up as a zero: one button, a separator and
    // three buttons give {1, 3}, but a trailing separator would give {1, 3, 0}.
    std::vector<int> grupos(1, 0);
    for (const QAction* a : b->actions()) {
        if (a->isSeparator())
            grupos.push_back(0);
        else
            ++grupos.back();
    }
    return grupos;
}

} // namespace

TEST_F(Instalar, OrdemDosRegistrosComTodasAsFerramentas)
{
    Instalacao::instalar(host.get(), Instalacao::icones(), comandosSubstitutos(), secoesSubstitutas());

    QStringList esperado;
    // The first seven icons are all due before command 1, so they come as one block. From there
    // each remaining icon is logged directly before the command it belongs to: vindrajdexportar
    // before JDEXPORTAR, vindramdt before MDTMAQUINA.
    for (int i = 0; i < 7; ++i)
        esperado << "icone:" + u(kIcones[i]);
    esperado << "comando:JOHNDEERE"
             << "icone:vindrajdexportar"
             << "comando:JDEXPORTAR"
             << "icone:vindramdt"
             << "comando:MDTMAQUINA"
             << "icone:vindradividir"
             << "comando:DIVIDIRTALHAO";
    // Commands 5 to 11 follow one another with no icon between them, because their icons were
    // already in the opening block.
    for (const char* c : {"MECANIZACAO", "DESNIVEL", "TIROS", "TERRACOS", "NDVI", "AMOSTRAGEM", "TALHOES"})
        esperado << "comando:" + u(c);
    esperado << "icone:vindraperfis"
             << "comando:PERFIS"
             << "menu:Vindra"
             << "barra:vindraPalette";
    // Action icons are set only after the menu and the toolbar exist, one for each action in menu
    // order, with the about entry's infoblock last.
    for (const AcaoEsperada& a : kAcoes)
        esperado << "iconeDaAcao:" + u(a.icone);
    esperado << "iconeDaAcao:infoblock";
    // Compares the whole log at once, so an extra, repeated or reordered registration fails just
    // as an absent one does.
    EXPECT_EQ(host->registros(), esperado);

    const auto& comandos = host->comandos();
    // Stops the test when the sizes differ, since the loop below uses one index for both lists.
    ASSERT_EQ(comandos.size(), comandosEsperados().size());
    for (size_t i = 0; i < comandos.size(); ++i) {
        EXPECT_EQ(comandos[i].nomes, comandosEsperados()[i].nomes);
        EXPECT_EQ(comandos[i].titulo, u(comandosEsperados()[i].titulo));
        EXPECT_EQ(comandos[i].descricao, u(comandosEsperados()[i].descricao));
    }
    EXPECT_EQ(host->ultimaMensagem(), u(kMensagem));
    // The last message alone would not show a repetition; the count proves the text was sent once
    // during the installation.
    EXPECT_EQ(host->mensagens().count(u(kMensagem)), 1);
}

TEST_F(Instalar, MenuEBarraComTodasAsFerramentas)
{
    Instalacao::instalar(host.get(), Instalacao::icones(), comandosSubstitutos(), secoesSubstitutas());
    QMenu* m = menu();
    QToolBar* b = barra();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(m->title(), "Vindra");
    EXPECT_EQ(b->windowTitle(), "Vindra");

    QStringList esperado;
    const char* secao = nullptr;
    for (const AcaoEsperada& a : kAcoes) {
        // A heading is expected only when the section differs from the previous row's, so the
        // three "2 · Cadastro" actions share a single heading.
        if (!secao || u(secao) != u(a.secao))
            esperado << "[" + u(a.secao) + "]";
        secao = a.secao;
        esperado << u(a.texto);
    }
    esperado << "-" << u("Sobre o Korvendo Vindra");
    EXPECT_EQ(itensDoMenu(m), esperado);

    for (const AcaoEsperada& a : kAcoes) {
        SCOPED_TRACE(a.objeto);
        // Looks only at the menu's direct children, which ties each action's ownership to the
        // menu: it goes away when the menu does.
        auto* acao = m->findChild<QAction*>(u(a.objeto), Qt::FindDirectChildrenOnly);
        ASSERT_NE(acao, nullptr);
        EXPECT_EQ(acao->parent(), m);
        EXPECT_EQ(acao->text(), u(a.texto));
        EXPECT_EQ(acao->toolTip(), u(a.dica));
        EXPECT_FALSE(acao->isIconVisibleInMenu());
        EXPECT_EQ(SimHost::iconeDaAcao(acao), u(a.icone));
        // The toolbar must hold the very same QAction object as the menu, not a copy, so text,
        // icon and trigger are shared by both places.
        EXPECT_TRUE(b->actions().contains(acao));
    }

    // Buttons per section in kAcoes order: 1 + 3 + 4 + 2 + 1 = 11, with separators only between
    // groups.
    EXPECT_EQ(gruposDaBarra(b), (std::vector<int>{1, 3, 4, 2, 1}));
    // The about entry has no object name to search for, so it is found by being the last item of
    // the menu.
    QAction* sobre = m->actions().last();
    EXPECT_FALSE(b->actions().contains(sobre));
    EXPECT_TRUE(sobre->objectName().isEmpty());
    EXPECT_EQ(sobre->parent(), m);
    EXPECT_FALSE(sobre->isIconVisibleInMenu());
    EXPECT_EQ(SimHost::iconeDaAcao(sobre), "infoblock");
    for (const char* nome : kIcones)
        EXPECT_TRUE(host->temIcone(u(nome))) << nome;
}

TEST_F(Instalar, NomesDigitadosEAcoesChamamSuaFerramenta)
{
    Instalacao::instalar(host.get(), Instalacao::icones(), comandosSubstitutos(), secoesSubstitutas());
    int nomes = 0;
    for (const ComandoEsperado& c : comandosEsperados()) {
        for (const QString& nome : c.nomes) {
            SCOPED_TRACE(nome.toStdString());
            // Cleared before each name, so the single entry expected below can only come from this
            // command.
            chamadas().clear();
            ASSERT_TRUE(host->rodarComando(nome));
            ASSERT_EQ(chamadas().size(), 1u);
            EXPECT_EQ(chamadas()[0].ferramenta, u(c.ferramenta));
            EXPECT_EQ(chamadas()[0].host, host.get());
            ++nomes;
        }
    }
    // Sum of the names in the table: eight commands with 3 names and four more, of which one row
    // has 4 names and so do TERRACOS and NDVI, is checked as a plain total, so dropping an alias
    // from the expected rows is noticed too.
    EXPECT_EQ(nomes, 39);
    // Two separate commands with different titles lead to the same tool, so both names must record
    // vindraTiros.
    for (const char* nome : {"DESNIVEL", "TIROS"}) {
        chamadas().clear();
        host->rodarComando(u(nome));
        ASSERT_EQ(chamadas().size(), 1u);
        EXPECT_EQ(chamadas()[0].ferramenta, "vindraTiros");
    }

    for (const AcaoEsperada& a : kAcoes) {
        chamadas().clear();
        menu()->findChild<QAction*>(u(a.objeto))->trigger();
        ASSERT_EQ(chamadas().size(), 1u) << a.objeto;
        EXPECT_EQ(chamadas()[0].ferramenta, u(a.ferramenta));
    }
}

TEST_F(Instalar, FerramentasAusentesNaoDeixamSecaoVaziaNemIconeFora)
{
    // Only the machine-elevation and terraces tools exist: sections 3 and 4, one action each.
    Instalacao::instalar(host.get(), Instalacao::icones(), comandosSubstitutos({3, 8}),
                         secoesSubstitutas({"vindraMdtMaquina", "vindraTerracos"}));
    QStringList esperado;
    // Commands 1 and 2 are absent, so their icons are no longer spread out: the opening seven,
    // vindrajdexportar and vindramdt all come before MDTMAQUINA, the first command present.
    // Likewise vindradividir, due before command 4, precedes TERRACOS, which is number 8, and
    // vindraperfis follows the last command.
    for (int i = 0; i < 9; ++i)
        esperado << "icone:" + u(kIcones[i]);
    esperado << "comando:MDTMAQUINA"
             << "icone:vindradividir"
             << "comando:TERRACOS"
             << "icone:vindraperfis"
             << "menu:Vindra"
             << "barra:vindraPalette"
             << "iconeDaAcao:vindramdt"
             << "iconeDaAcao:vindraterracos"
             << "iconeDaAcao:infoblock";
    EXPECT_EQ(host->registros(), esperado);
    EXPECT_EQ(itensDoMenu(menu()),
              QStringList({u("[3 · Diagnóstico]"), u("MDT das Cotas da Máquina (GeoTIFF)..."),
                           u("[4 · Planejamento]"), u("Terraços e Plantio em Nível..."), "-",
                           u("Sobre o Korvendo Vindra")}));
    // Only two of the five sections have a button, so a single separator is expected; the empty
    // sections must not add zeros to the list.
    EXPECT_EQ(gruposDaBarra(barra()), (std::vector<int>{1, 1}));
    // An unregistered name makes rodarComando return false, and the line after it shows that the
    // attempt leaves the installation message as the last one.
    EXPECT_FALSE(host->rodarComando(QStringLiteral("TIROS")));
    EXPECT_EQ(host->ultimaMensagem(), u(kMensagem));

    // With no tool at all: every icon, the about entry and the message, and no toolbar separator.
    SimHost vazio;
    // This second host does not come from the fixture, so it needs its own failure handler to make
    // its reports fail the test.
    vazio.definirTratadorDeFalha([](const QString& m) { ADD_FAILURE() << m.toStdString(); });
    Instalacao::instalar(&vazio, Instalacao::icones(), {}, secoesSubstitutas({"nenhuma"}));
    EXPECT_EQ(vazio.icones().size(), 11);
    EXPECT_TRUE(vazio.comandos().empty());
    QToolBar* b = vazio.janelaPrincipal()->findChild<QToolBar*>(QStringLiteral("vindraPalette"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->actions().isEmpty());
    EXPECT_EQ(itensDoMenu(vazio.janelaPrincipal()->findChild<QMenu*>()),
              QStringList({"-", u("Sobre o Korvendo Vindra")}));
}

TEST_F(Instalar, TabelasDoModuloSeguemARegistroCompleta)
{
    QStringList icones;
    int antes = 0;
    for (const Instalacao::Icone& i : Instalacao::icones()) {
        icones << i.nome;
        // Equal values are allowed, since several icons may be due before the same command; only a
        // decrease is wrong.
        EXPECT_GE(i.antesDoComando, antes) << i.nome.toStdString();
        antes = i.antesDoComando;
    }
    QStringList esperados;
    for (const char* n : kIcones)
        esperados << u(n);
    EXPECT_EQ(icones, esperados);

    // Each present row equals the row of the complete registration, in its order; one function per tool.
    std::map<QString, Instalacao::Ferramenta> funcaoDe;
    // The inverse of funcaoDe. Together the two maps check both directions: one tool keeps one
    // function wherever it appears, and one function never serves two tool names.
    std::map<Instalacao::Ferramenta, QString> ferramentaDe;
    // Called for commands first and for menu actions later, so both ways into a tool are compared
    // with each other. An ASSERT inside the lambda leaves only the lambda, and the remaining rows
    // are still checked.
    auto mesmaFuncao = [&](const char* ferramenta, Instalacao::Ferramenta f) {
        ASSERT_NE(f, nullptr) << ferramenta;
        // emplace stores the function only the first time a tool is seen and otherwise returns the
        // stored entry. If commands 6 and 7 are both present, 6 stores the vindraTiros function
        // and 7 must match it, without entering the check for shared functions.
        auto [it, novo] = funcaoDe.emplace(u(ferramenta), f);
        EXPECT_EQ(it->second, f) << ferramenta;
        if (novo) {
            EXPECT_EQ(ferramentaDe.count(f), 0u) << ferramenta << " shares a function with another tool";
            ferramentaDe[f] = u(ferramenta);
        }
    };
    int ultimo = 0;
    for (const Instalacao::Comando& c : Instalacao::comandos()) {
        SCOPED_TRACE(c.nomes.value(0).toStdString());
        // Numbers must rise strictly, but gaps are accepted: a module with commands 3 and 8 alone
        // passes, whereas a repeated or swapped number fails.
        EXPECT_GT(c.numero, ultimo);
        ultimo = c.numero;
        // The range has to be established before the number is used as an index in the lookup that
        // follows.
        ASSERT_GE(c.numero, 1);
        ASSERT_LE(c.numero, 12);
        const ComandoEsperado& e = comandosEsperados()[size_t(c.numero - 1)];
        EXPECT_EQ(c.nomes, e.nomes);
        EXPECT_EQ(c.titulo, u(e.titulo));
        EXPECT_EQ(c.descricao, u(e.descricao));
        mesmaFuncao(e.ferramenta, c.ferramenta);
    }

    const std::vector<Instalacao::Secao> secoes = Instalacao::secoes();
    // The five sections are required even where one has no actions, and the count also bounds the
    // index used on kSecoes below.
    ASSERT_EQ(secoes.size(), 5u);
    // Last kAcoes index matched, starting below the first. It is not reset between sections, so
    // the actions must follow the complete order across the whole menu.
    int posicao = -1;
    for (size_t s = 0; s < secoes.size(); ++s) {
        EXPECT_EQ(secoes[s].titulo, u(kSecoes[s]));
        for (const Instalacao::Acao& a : secoes[s].acoes) {
            SCOPED_TRACE(a.objeto.toStdString());
            int i = 0;
            // Finds the expected row by object name. An unknown name runs to the end of kAcoes,
            // and the assertion after the loop stops the test before that index is used.
            while (i < int(std::size(kAcoes)) && u(kAcoes[i].objeto) != a.objeto)
                ++i;
            ASSERT_LT(i, int(std::size(kAcoes)));
            const AcaoEsperada& e = kAcoes[i];
            EXPECT_GT(i, posicao);
            posicao = i;
            EXPECT_EQ(u(e.secao), secoes[s].titulo);
            EXPECT_EQ(a.texto, u(e.texto));
            EXPECT_EQ(a.icone, u(e.icone));
            EXPECT_EQ(a.dica, u(e.dica));
            mesmaFuncao(e.ferramenta, a.ferramenta);
        }
    }
}

TEST_F(Instalar, ComandosDoModuloSemDesenhoAvisam)
{
    vindraInstalar(host.get());
    EXPECT_EQ(host->ultimaMensagem(), u(kMensagem));
    EXPECT_EQ(host->icones().size(), 11);
    // Every tool present in this build needs an open drawing, but for the profiles, which open their window.
    const QStringList semDesenho {u("PERFIS"), u("PERFISMAQUINA"), u("IMPLEMENTOS")};
    for (const auto& c : host->comandos()) {
        for (const QString& nome : c.nomes) {
            SCOPED_TRACE(nome.toStdString());
            // Boxes gather over the whole test, so each command is judged by the increase and not
            // by the total.
            const size_t antes = host->caixas().size();
            const auto janelas = host->janelasDeFerramenta().size();
            ASSERT_TRUE(host->rodarComando(nome));
            if (semDesenho.contains(nome)) {
                EXPECT_EQ(host->caixas().size(), antes);
                ASSERT_EQ(host->janelasDeFerramenta().size(), janelas + 1);
                EXPECT_EQ(host->janelasDeFerramenta().last()->objectName(), u("vindraPerfisDialog"));
                // Closes the profiles window before the next name runs, so each of its three names
                // has to open a window of its own. The host's entry then reads as null, which the
                // last loop of the test confirms.
                delete host->janelasDeFerramenta().last().data();
                continue;
            }
            // Must hold before back() is read; otherwise the checks below could look at the box of
            // an earlier command.
            ASSERT_EQ(host->caixas().size(), antes + 1);
            EXPECT_EQ(host->caixas().back().tipo, HostSim::TipoCaixa::Aviso);
            EXPECT_EQ(host->caixas().back().texto, u("Abra um desenho primeiro."));
        }
    }
    // The toolbar shares its actions with the menu, so triggering them here covers the menu
    // entries of the tools too.
    for (QAction* a : barra()->actions()) {
        if (a->isSeparator())
            continue;
        const size_t antes = host->caixas().size();
        a->trigger();
        // The action's object name differs from that of the window it opens, vindraPerfisDialog.
        // The window is deleted at once, as in the loop over the commands.
        if (a->objectName() == u("vindraPerfisMaquina")) {
            delete host->janelasDeFerramenta().last().data();
            continue;
        }
        EXPECT_EQ(host->caixas().size(), antes + 1) << a->objectName().toStdString();
    }
    for (const auto& w : host->janelasDeFerramenta())
        EXPECT_TRUE(w.isNull());
}

TEST_F(Instalar, CaixaSobreModalNaJanelaPrincipal)
{
    vindraInstalar(host.get());
    QAction* sobre = menu()->actions().last();
    ASSERT_EQ(sobre->text(), u("Sobre o Korvendo Vindra"));

    // Copies of what the box showed. The checks run after the box has closed, when its widget can
    // no longer be relied on.
    struct Vista {
        QWidget* pai = nullptr;
        QString titulo, texto;
        QMessageBox::Icon icone = QMessageBox::NoIcon;
        int botoes = 0;
        bool ok = false;
        bool modal = false;
    };
    std::vector<Vista> vistas;
    // Opened twice, so that closing the box once is shown not to stop it from opening again.
    for (int vez = 0; vez < 2; ++vez) {
        // trigger() does not return while the modal box is open, so the box has to be examined and
        // closed from inside its own event loop. The timer must be running before the trigger, or
        // nothing would press the button.
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The timer may fire before the box is active; it keeps repeating every 10 ms until
            // there is a message box to look at.
            if (!box)
                return;
            // Stopped before the button is pressed, so one opening adds exactly one Vista.
            timer.stop();
            Vista v;
            v.pai = box->parentWidget();
            v.titulo = box->windowTitle();
            v.texto = box->text();
            v.icone = box->icon();
            v.botoes = int(box->buttons().size());
            v.ok = box->button(QMessageBox::Ok) != nullptr;
            v.modal = box->isModal();
            vistas.push_back(v);
            // Without an OK button the box is rejected instead, so the test ends and reports the
            // failure through v.ok rather than waiting forever.
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        });
        timer.start();
        sobre->trigger();
    }
    ASSERT_EQ(vistas.size(), 2u);
    for (const Vista& v : vistas) {
        EXPECT_EQ(v.pai, host->mainWindow());
        EXPECT_EQ(v.titulo, u(kTituloSobre));
        EXPECT_EQ(v.texto, u(kTextoSobre));
        EXPECT_EQ(v.icone, QMessageBox::Information);
        EXPECT_EQ(v.botoes, 1);
        EXPECT_TRUE(v.ok);
        EXPECT_TRUE(v.modal);
    }
}

TEST_F(Instalar, PeloPluginCarregadoComoOHost)
{
    QPluginLoader loader(QStringLiteral(VINDRA_PLUGIN_PATH));
    // Gives null both when the library cannot be loaded and when its object does not offer the
    // KorvModule interface; errorString() then helps to tell the two apart.
    auto* modulo = qobject_cast<KorvModule*>(loader.instance());
    ASSERT_NE(modulo, nullptr) << loader.errorString().toStdString();
    // The menu actions now point to code inside the library. The loader is destroyed before the
    // fixture's host, but QPluginLoader's destructor does not unload the library, so that code
    // remains in place while the host is taken down.
    modulo->install(host.get());

    // A second host installed by a direct call serves as the reference: the log, the messages and
    // the menu must come out the same by both routes.
    SimHost direto;
    direto.definirTratadorDeFalha([](const QString& m) { ADD_FAILURE() << m.toStdString(); });
    vindraInstalar(&direto);
    EXPECT_EQ(host->registros(), direto.registros());
    EXPECT_EQ(host->mensagens(), direto.mensagens());
    EXPECT_EQ(itensDoMenu(menu()), itensDoMenu(direto.janelaPrincipal()->findChild<QMenu*>()));
    EXPECT_EQ(loader.instance()->children().size(), 0); // the plug-in object keeps nothing
}
