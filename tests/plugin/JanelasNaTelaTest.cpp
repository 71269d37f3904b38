// Every tool window opened through the simulated host on the sample farm, as on a laptop: a 1366 × 768
// screen at 96 dpi less a title bar, DejaVu Sans 9 pt. The window opens at a size that fits, every
// control lies whole inside what shows it, no two controls overlap, the actions stay on screen, the tables
// show their header texts whole and the plot tables every plot.
#include <gtest/gtest.h>

#include "frame/Formulario.h"
#include "frame/Settings.h"
#include "host_sim/SimHost.h"
#include "john_deere/ui/JohnDeereExportar.h"
#include "john_deere/ui/JohnDeereJanela.h"
#include "machines/ui/MecanizacaoTool.h"
#include "machines/ui/PerfisMaquina.h"
#include "passes_tool/TirosTool.h"
#include "plots/ui/TalhoesJanela.h"
#include "sampling/ui/AmostragemTool.h"
#include "sampling/ui/IndicesTool.h"
#include "terrain/ui/MdtMaquinaTool.h"
#include "terrain/ui/TerracosTool.h"
#include "tests/common/Ferramentas.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableWidget>
#include <QTreeWidget>

#include <vector>

namespace {

using HostSim::SimHost;

// Widget sizes leave out the window frame, so the title bar height comes off the 768 here. The
// forced resize and the size limits in the test both use this value.
const QSize kTela(1366, 768 - Formulario::kBarraDeTitulo);
const char* const kPasta = VINDRA_SOURCE_DIR "/samples/";

// One run of the test. A window may appear twice to be checked in two states: "tiros" as it opens
// and "tiros-comparacao" after a click. `nome` labels the failures and names the optional picture.
struct Caso {
    const char* nome;
    void (*ferramenta)(KorvHost*);
    std::vector<const char*> botoes;         // texts of the actions that show without scrolling
    std::vector<const char*> tabelasCheias;  // tables of one row per plot: every row shows
    // A non-empty list also makes the test import the Gen4 sample before opening the window, since
    // the tree would otherwise have no rows from it.
    std::vector<const char*> caminhos;       // trees of "a › b › c" rows, told apart by their end
    // Written after the whole VINDRA group is removed, so a key not listed here is absent when the
    // window opens.
    std::vector<std::pair<const char*, QVariant>> ajustes; // settings before the window opens
    const char* clicarDepois = nullptr;      // a button clicked once the window is open
    // Pairs of label object name and rich text. The text is set directly on the label, so its room
    // is tested without running the calculation.
    std::vector<std::pair<const char*, const char*>> textos = {}; // result labels as a run fills them
};

// Gives the menu function the plain `void(KorvHost*)` shape that `Caso::ferramenta` stores.
void perfis(KorvHost* host) { vindraPerfisMaquinaMenu(host); }

const std::vector<Caso>& casos()
{
    // The rows are positional. Those that stop early take the defaults for the last fields, while
    // "indices" has to spell out `nullptr` for the click in order to reach `textos`.
    static const std::vector<Caso> c = {
        {"talhoes", vindraTalhoes, {"Mostrar no desenho", "Excel...", "Fechar"}, {"vindraTabela"}, {}, {}},
        {"perfis", perfis, {"Salvar", "Fechar"}, {}, {}, {}},
        {"amostragem", vindraAmostragem, {"Gerar pontos no desenho", "Fechar"}, {}, {}, {}},
        {"indices", vindraIndices, {"Gerar mapa do índice", "Exportar SHP de prescrição...", "Fechar"},
            {}, {}, {}, nullptr,
            {{"ndviResultado", "<b>3 zonas de manejo</b> (NDVI) na camada ZONAS DE MANEJO - NDVI — "
                               "zona 1: 61,20 ha · zona 2: 102,44 ha · zona 3: 68,26 ha.<br>Informe a "
                               "dose de cada zona para exportar a prescrição."},
                {"ndviTotal", "Total de Ureia: <b>23.190,2 kg</b>"}}},
        {"mecanizacao", vindraMecanizacao, {"Desenhar mapa", "Excel...", "Fechar"}, {"mecTabela"}, {},
            {{"VINDRA/mecMaquina", "Trator"}, {"VINDRA/mecLimites", QByteArray("{\"Trator\":12}")}}},
        {"mdt", vindraMdtMaquina, {"Gerar", "Fechar"}, {}, {}, {}},
        {"terracos", vindraTerracos, {"Gerar no desenho", "Inserir tabela", "Fechar"}, {"terTabela"}, {},
            {{"VINDRA/terK", 1.1}, {"VINDRA/terU", 1.0}, {"VINDRA/terM", 1.0},
                {"VINDRA/terPlantioACada", 20.0}}},
        {"tiros", vindraTiros, {"Desenhar tiros e cabeceira", "Comparar reto × desnível", "Fechar"},
            {"tirosTabela"}, {}, {{"VINDRA/tirosLargura", 12.0}}},
        {"tiros-comparacao", vindraTiros, {"Desenhar tiros e cabeceira", "Fechar"}, {"tirosTabela"}, {},
            {{"VINDRA/tirosLargura", 12.0}}, "Comparar reto × desnível"},
        {"jd", vindraJohnDeere, {"Abrir...", "Importar", "Fechar"}, {}, {}, {}},
        {"jd-exportar", vindraJohnDeereExportar, {"Exportar", "Fechar"}, {}, {"jdExpArvore"}, {}},
    };
    return c;
}

// The plots and lines of the sample Gen4 export, imported into the drawing for the export window.
void importarGen4(SimHost& host)
{
    // Needs a drawing already open in the host. A failed ASSERT leaves just this function, not the
    // test; the later check that the tree has rows then reports the missing import.
    QDialog* j = Ferramentas::abrirJanela(host, vindraJohnDeere);
    ASSERT_TRUE(j);
    // `click()` runs its slots before returning, so the answer to the file question is registered
    // before the button is pressed.
    host.responderArquivoAbrir(QString::fromUtf8(kPasta) + QStringLiteral("jd_gen4/Gen4/MasterData.xml"));
    Ferramentas::achar<QPushButton>(j, "jdAbrir")->click();
    Ferramentas::achar<QPushButton>(j, "jdImportar")->click();
    j->close();
    Ferramentas::processarExclusoes();
}

// Brings the layouts to rest before anything is measured. Laying out once can change a size hint,
// such as a wrapped label's height, and post a new request, hence several rounds. The count is
// fixed rather than tested for stability, and `j` must have a layout.
void assentar(QWidget* j)
{
    for (int i = 0; i < 3; ++i) {
        j->layout()->activate();
        // The null receiver delivers pending layout requests for all widgets, including those
        // nested inside the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
}

// The walk starts at the parent, so an item view itself gives false; the caller tests for that
// separately.
bool dentroDeViewDeItens(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p))
            return true;
    return false;
}

// Builds the name used in failure messages: class, then object name if set, then the quoted text
// for a button.
std::string nomeDe(const QWidget* w)
{
    QString n = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        n += QLatin1Char(' ') + w->objectName();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        n += QStringLiteral(" \"%1\"").arg(b->text());
    return n.toStdString();
}

// Every visible control lies whole inside its parent (a scroll area's content may be larger than what
// shows it: it scrolls), and no two controls that a layout places overlap.
void conferirGeometria(const QWidget* janela)
{
    // `findChildren` leaves out the window itself, so it is put in first. Each parent is then
    // compared with its direct children, and containment at every level carries up to the window.
    QList<const QWidget*> pais{janela};
    for (const QWidget* w : janela->findChildren<QWidget*>())
        pais << w;
    for (const QWidget* pai : pais) {
        // Item views place their viewport, headers and cell widgets themselves and scroll them, so
        // a clipped or covered child there is normal.
        if (!pai->isVisible() || qobject_cast<const QAbstractItemView*>(pai) || dentroDeViewDeItens(pai))
            continue;
        QList<const QWidget*> filhos;
        // A child that is a window of its own has its geometry in screen coordinates, which cannot
        // be compared with the parent's rectangle.
        for (const QWidget* w : pai->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible() && !w->isWindow())
                filhos << w;
        // Qt puts the content of a scroll area inside its viewport, so when `pai` is that viewport
        // the scroll area is one level further up. The content is excused from fitting, but its
        // own children are still checked against it.
        const auto* rolagem = qobject_cast<const QScrollArea*>(pai->parentWidget());
        for (int i = 0; i < filhos.size(); ++i) {
            const QWidget* w = filhos[i];
            if (!(rolagem && rolagem->widget() == w)) {
                EXPECT_TRUE(pai->rect().contains(w->geometry()))
                    << nomeDe(w) << " fora de " << nomeDe(pai) << ": " << w->geometry().x() << ","
                    << w->geometry().y() << " " << w->width() << "×" << w->height() << " em " << pai->width()
                    << "×" << pai->height();
            }
            // Without a layout, a parent may stack children on purpose, so the overlap test is
            // skipped. Starting at `i + 1` takes each pair once. Neighbours that touch pass: a
            // control at x 0 with width 100 covers 0 to 99, and the next may start at 100.
            for (int k = i + 1; pai->layout() && k < filhos.size(); ++k)
                EXPECT_FALSE(w->geometry().intersects(filhos[k]->geometry()))
                    << nomeDe(w) << " sobre " << nomeDe(filhos[k]);
        }
    }
}

void conferirBotoes(const QWidget* janela, const Caso& c)
{
    for (const char* texto : c.botoes) {
        const QPushButton* achado = nullptr;
        // Text alone is not enough to pick the button, because a hidden one may carry the same
        // text.
        for (const QPushButton* b : janela->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(texto) && b->isVisible())
                achado = b;
        ASSERT_TRUE(achado) << texto;
        // `isVisible()` stays true for a button scrolled out of sight, whereas `visibleRegion()`
        // is clipped by the ancestors. An 80×24 button with its lower 10 pixels cut off gives
        // 80×14 and fails.
        EXPECT_EQ(achado->visibleRegion().boundingRect(), achado->rect()) << texto << " não aparece inteiro";
    }
}

void conferirCabecalhos(const QWidget* janela)
{
    for (const QAbstractItemView* v : janela->findChildren<QAbstractItemView*>()) {
        if (!v->isVisible())
            continue;
        const QHeaderView* h = nullptr;
        // The common view class has no header accessor, and tables and trees name theirs
        // differently.
        if (const auto* t = qobject_cast<const QTableView*>(v))
            h = t->horizontalHeader();
        else if (const auto* t = qobject_cast<const QTreeView*>(v))
            h = t->header();
        if (!h || !h->isVisible())
            continue;
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i))
                continue;
            // The hint is the width the header needs for its text and margins; a narrower section
            // would shorten the text.
            EXPECT_GE(h->sectionSize(i), h->sectionSizeHint(i))
                << nomeDe(v) << ": \"" << h->model()->headerData(i, Qt::Horizontal).toString().toStdString()
                << "\" cortado";
        }
        // The viewport excludes the header and scroll bars, so its height is what remains for
        // rows. This catches a table squeezed down to its header.
        if (const auto* t = qobject_cast<const QTableView*>(v)) {
            EXPECT_GE(t->viewport()->height(), t->verticalHeader()->defaultSectionSize())
                << nomeDe(v) << " sem lugar para uma linha";
        }
    }
}

void conferirTabelasCheias(const QWidget* janela, const Caso& c)
{
    for (const char* nome : c.tabelasCheias) {
        const auto* t = Ferramentas::achar<QTableWidget>(janela, nome);
        ASSERT_TRUE(t);
        // The sample farm has six plots, so changing that file means changing this number.
        EXPECT_EQ(t->rowCount(), 6) << nome;
        int altura = 0;
        for (int r = 0; r < t->rowCount(); ++r)
            altura += t->rowHeight(r);
        // Rows are summed at their real heights, so six rows of 24 pixels need a viewport of at
        // least 144.
        EXPECT_GE(t->viewport()->height(), altura) << nome << ": nem todas as linhas aparecem";
    }
}

// A row shortened to fit keeps its end, which tells the rows apart.
void conferirCaminhos(const QWidget* janela, const Caso& c)
{
    for (const char* nome : c.caminhos) {
        const auto* arvore = Ferramentas::achar<QTreeWidget>(janela, nome);
        ASSERT_TRUE(arvore);
        ASSERT_GT(arvore->topLevelItemCount(), 0) << nome;
        const QFontMetrics fm(arvore->font());
        for (int i = 0; i < arvore->topLevelItemCount(); ++i) {
            const QString texto = arvore->topLevelItem(i)->text(0);
            const QString fim = texto.section(QStringLiteral(" › "), -1);
            // Squeezes the text to its last part plus 40 pixels for the ellipsis, using the tree's
            // own elide mode, so the result doesn't depend on the current column width. For a long
            // "a › b › c", eliding on the left keeps "c", while eliding on the right loses it and
            // fails.
            const QString curto
                = fm.elidedText(texto, arvore->textElideMode(), fm.horizontalAdvance(fim) + 40);
            EXPECT_TRUE(curto.endsWith(fim)) << texto.toStdString() << " → " << curto.toStdString();
        }
    }
}

} // namespace

TEST(JanelasNaTela, CabemNaTelaDoNotebookEMostramTudo)
{
    // Text widths decide nearly every size measured here, so the font is set before any window
    // exists.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    // Folder for a picture of each window; when the variable is unset or empty no picture is
    // written.
    const QString saida = qEnvironmentVariable("VINDRA_JANELAS_PNG");
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.nome);
        SimHost host;
        SimNoTeste::ligar(host);
        {
            QSettings cfg = vindraSettings();
            // Settings outlive the host, so values from the previous case are cleared first. The
            // inner scope destroys the QSettings, which writes pending changes before the window
            // opens.
            cfg.remove(QStringLiteral("VINDRA"));
            for (const auto& [chave, valor] : c.ajustes)
                cfg.setValue(QString::fromLatin1(chave), valor);
        }
        // In the test body a failed ASSERT ends the whole test, so the remaining cases do not run.
        ASSERT_TRUE(host.abrirDesenho(QString::fromUtf8(kPasta) + QStringLiteral("fazenda.json")));
        if (!c.caminhos.empty())
            importarGen4(host);
        QDialog* j = Ferramentas::abrirJanela(host, c.ferramenta);
        ASSERT_TRUE(j);
        assentar(j);
        // Opened at the size for its own screen.
        const QSize tela = j->screen()->availableGeometry().size() - QSize(0, Formulario::kBarraDeTitulo);
        // The machine running the test may have a screen of any size, so the opening size is
        // compared with the one computed for that screen. The laptop size is imposed only
        // afterwards.
        EXPECT_EQ(j->size(), Formulario::tamanhoNaTela(j, tela));

        j->resize(Formulario::tamanhoNaTela(j, kTela));
        assentar(j);
        // What a run shows afterwards finds its room in the window as it opened.
        if (c.clicarDepois)
            Ferramentas::clicarBotao(j, QString::fromUtf8(c.clicarDepois));
        for (const auto& [nome, texto] : c.textos)
            Ferramentas::achar<QLabel>(j, nome)->setText(QString::fromUtf8(texto));
        assentar(j);
        // A layout can demand more than the window was given. `boundedTo` leaves the size
        // unchanged only if both dimensions fit: 1400×600 becomes 1366×600, differs, and fails.
        const QSize minimo = j->layout()->totalMinimumSize();
        EXPECT_TRUE(minimo.boundedTo(kTela) == minimo)
            << "precisa de " << minimo.width() << "×" << minimo.height();
        EXPECT_LE(j->width(), kTela.width());
        EXPECT_LE(j->height(), kTela.height());
        // Taken before the detailed checks, so a window that fails them still leaves its picture.
        if (!saida.isEmpty())
            j->grab().save(QDir(saida).filePath(QString::fromLatin1(c.nome) + QStringLiteral(".png")));

        conferirGeometria(j);
        conferirBotoes(j, c);
        conferirCabecalhos(j);
        conferirTabelasCheias(j, c);
        conferirCaminhos(j, c);
        // The windows are deleted while their host is still alive. A window already gone leaves a
        // null QPointer, and deleting null does nothing.
        for (const QPointer<QWidget>& w : host.janelasDeFerramenta())
            delete w.data();
    }
}
