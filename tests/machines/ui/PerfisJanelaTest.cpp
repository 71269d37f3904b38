// The machine profiles window driven by object names: states, list, form, create, duplicate, delete,
// save, use, the exchange file, two windows at once and the profiles command.

#include "machines/Perfis.h"
#include "machines/ui/PerfisMaquina.h"
#include "tests/common/Ferramentas.h"
#include "tests/common/TestSupport.h"
#include "tests/machines/PerfisApoio.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

using Ferramentas::processarExclusoes;

using PerfisApoio::nomes;
using PerfisApoio::perfil;
using PerfisApoio::u;

// Reads the raw setting and not the program's own reader, so a test sees what was really stored,
// in stored order. Missing or unreadable text comes back as an empty array.
QJsonArray guardados()
{
    return QJsonDocument::fromJson(vindraSettings().value("VINDRA/perfisImplemento").toByteArray()).array();
}

// Stores the list directly, past the window's checks on names. Tests need this to set up lists the
// window would refuse, such as "Soja" next to "SOJA".
void guardar(const QJsonArray& l)
{
    QSettings cfg = vindraSettings();
    cfg.setValue("VINDRA/perfisSemPadrao", true);
    cfg.setValue("VINDRA/perfisImplemento", QJsonDocument(l).toJson(QJsonDocument::Compact));
}

// The answer to the next application-modal message box: the button clicked and the text it showed.
struct Resposta {
    // The timer callback holds a copy of this struct and fills it in later. Shared pointers make
    // that copy and the test's copy refer to the same text, even when the test's copy is const.
    std::shared_ptr<QString> texto = std::make_shared<QString>();
    // Stays false when no box came up, which an empty text alone could not tell apart from a box
    // without text.
    std::shared_ptr<bool> veio = std::make_shared<bool>(false);
};

// Call this before the action that opens the box. The box blocks its caller while it runs its own
// event loop, and the zero timer fires inside that loop, reads the text and presses the button.
// Called afterwards, it would come too late and the test would hang. The box must have the button
// asked for.
Resposta responder(QMessageBox::StandardButton botao)
{
    Resposta r;
    QTimer::singleShot(0, qApp, [r, botao] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no message box on screen the answer is dropped, and the test notices through the
        // false flag or the empty text.
        if (!caixa) return;
        *r.veio = true;
        *r.texto = caixa->text();
        caixa->button(botao)->click();
    });
    return r;
}

// Column-0 texts of the tree: headings as "# NAME", profiles indented.
QStringList arvore(const QTreeWidget* t)
{
    QStringList r;
    // Walks the items the tree holds without asking whether they are hidden, so the filter test
    // shows that filtered profiles are really left out of the tree.
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* h = t->topLevelItem(i);
        r << QStringLiteral("# ") + h->text(0);
        for (int j = 0; j < h->childCount(); ++j)
            r << h->child(j)->text(0);
    }
    return r;
}

// Compares the name exactly, letter case included, so "Trator" and "TRATOR" can be told apart. A
// missing name records a test failure and gives nullptr, but the test runs on, so a caller that
// reads the item directly needs the name to be there.
QTreeWidgetItem* item(const QTreeWidget* t, const QString& nome)
{
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        for (int j = 0; j < t->topLevelItem(i)->childCount(); ++j)
            if (t->topLevelItem(i)->child(j)->text(0) == nome) return t->topLevelItem(i)->child(j);
    ADD_FAILURE() << "sem item " << nome.toStdString();
    return nullptr;
}

// Writes a whole file for a test to read; false when it cannot.
bool escrever(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    // The size is compared because a short write does not count as success. The file closes as the
    // function returns, so its content is complete before a test uses it.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class PerfisJanela : public Ferramentas::TesteDeJanela {
protected:
    // Opens the window as a tool window of the simulated host. An empty name selects the first
    // stored profile, and the callback receives the name when the user presses the use button.
    QDialog* abrir(const QString& selecionado = {}, std::function<void(const QString&)> aoUsar = {})
    {
        QDialog* d = vindraPerfisMaquinaJanela(&host, nullptr, selecionado, std::move(aoUsar));
        host.showToolWindow(d);
        return d;
    }
    QPushButton* b(QDialog* j, const char* nome) { return w<QPushButton>(j, nome); }
    QTreeWidget* lista(QDialog* j) { return w<QTreeWidget>(j, "perfisLista"); }
    void editarNome(QDialog* j, const QString& nome)
    {
        auto* e = w<QLineEdit>(j, "perfilNome");
        e->setText(nome);
        // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand
        // to make the change count as the user's edit.
        emit e->textEdited(nome);
    }
    // Goes through the create dialog as a user would. It returns void because ASSERT_NE leaves the
    // function with a plain return, which a function returning a value does not allow.
    void criar(QDialog* j, const QString& nome)
    {
        b(j, "perfisNovo")->click();
        auto* novo = j->findChild<QDialog*>("perfisNovoDialog");
        ASSERT_NE(novo, nullptr);
        w<QLineEdit>(novo, "perfisNovoNome")->setText(nome);
        w<QPushButton>(novo, "perfisNovoCriar")->click();
        // Runs the deferred deletion of the create dialog. Otherwise a later search by the same
        // object name could find this finished dialog instead of a new one.
        processarExclusoes();
    }
    QTemporaryDir dir;
};

TEST_F(PerfisJanela, SemPerfilSoNovoImportarEFechar)
{
    QDialog* j = abrir();
    EXPECT_EQ(j->objectName(), "vindraPerfisDialog");
    EXPECT_EQ(j->windowTitle(), u("Perfis de Máquina — Vindra"));
    // Page 0 is the one for an empty state in both stacks: no profiles in the list, and no profile
    // chosen in the form.
    EXPECT_EQ(w<QStackedWidget>(j, "perfisPaginaLista")->currentIndex(), 0);
    EXPECT_EQ(w<QStackedWidget>(j, "perfisPaginaForm")->currentIndex(), 0);
    for (const char* n : { "perfisNovo", "perfisImportar", "perfisFechar" })
        EXPECT_TRUE(b(j, n)->isEnabled()) << n;
    for (const char* n :
        { "perfisDuplicar", "perfisExcluir", "perfisSalvar", "perfisUsar", "perfisExportar" })
        EXPECT_FALSE(b(j, n)->isEnabled()) << n;
    // The use button keeps its role as the default button even while it is disabled.
    EXPECT_TRUE(b(j, "perfisUsar")->isDefault());
}

TEST_F(PerfisJanela, CriarRecusaNomeRepetidoEVazio)
{
    guardar({ perfil("Arado") });
    QDialog* j = abrir();
    criar(j, "  Plantadeira  ");
    // The new profile is stored at once, with the spaces around its name removed, and goes to the
    // end of the list.
    EXPECT_EQ(nomes(guardados()), QStringList({ "Arado", "Plantadeira" }));
    EXPECT_EQ(w<QLineEdit>(j, "perfilNome")->text(), "Plantadeira");
    EXPECT_EQ(host.ultimaMensagem(),
        u("Perfis de Máquina — \"Plantadeira\" criado; preencha os campos e clique em Salvar"));
    EXPECT_EQ(lista(j)->currentItem()->text(0), "Plantadeira");
    // Creating has already saved the profile, so there are no pending changes to report, even
    // though the message asks the user to fill in the fields.
    EXPECT_EQ(w<QLabel>(j, "perfisStatus")->text(), QString());

    // Blank: nothing. Other letter case and spaces: the warning, and the dialog stays open as typed.
    b(j, "perfisNovo")->click();
    auto* novo = j->findChild<QDialog*>("perfisNovoDialog");
    ASSERT_NE(novo, nullptr);
    auto* campo = w<QLineEdit>(novo, "perfisNovoNome");
    // No answer is prepared for this click: a blank name must be passed over in silence, without a
    // message box.
    campo->setText("   ");
    w<QPushButton>(novo, "perfisNovoCriar")->click();
    campo->setText(" arado ");
    const Resposta r = responder(QMessageBox::Ok);
    w<QPushButton>(novo, "perfisNovoCriar")->click();
    EXPECT_TRUE(*r.veio);
    // The message shows the name without its spaces, while the field keeps the text as typed so
    // the user can correct it.
    EXPECT_EQ(*r.texto, u("Já existe um perfil com o nome \"arado\"."));
    EXPECT_TRUE(novo->isVisible());
    EXPECT_EQ(campo->text(), " arado ");
    EXPECT_EQ(guardados().size(), 2);
    // Closes the create dialog, which the refusals left open, before the test ends.
    novo->reject();
}

TEST_F(PerfisJanela, ListaPorTipoComFiltro)
{
    // The data covers the grouping rules: a type of blanks alone (S1) and a missing type (S2)
    // belong together, and "Plantadeira" and "plantadeira" form one group. P2 carries the brand
    // that the filter looks for later.
    guardar(
        { perfil("P1", { { "tipo", "Plantadeira" }, { "largura", 9.5 } }), perfil("S1", { { "tipo", "  " } }),
            perfil("P2", { { "tipo", "plantadeira" }, { "marca", "JD 2130" } }),
            perfil("D1", { { "tipo", "Distribuidor" } }), perfil("S2") });
    QDialog* j = abrir();
    // Headings are sorted by name, with the group without a type last. Inside a group the stored
    // order holds, so P1 comes before P2.
    EXPECT_EQ(arvore(lista(j)),
        QStringList({ "# DISTRIBUIDOR", "D1", "# PLANTADEIRA", "P1", "P2", "# SEM TIPO", "S1", "S2" }));
    EXPECT_EQ(item(lista(j), "P1")->text(1), "9,50 m");
    EXPECT_EQ(item(lista(j), "S1")->text(1), u("—"));
    // A heading is enabled but not selectable, so it cannot become the chosen profile.
    EXPECT_EQ(lista(j)->topLevelItem(0)->flags(), Qt::ItemIsEnabled);
    // Index 0 is shown; the type list offers each type once, in the case met first.
    EXPECT_EQ(w<QLineEdit>(j, "perfilNome")->text(), "P1");
    auto* tipo = w<QComboBox>(j, "perfilTipo");
    QStringList tipos;
    for (int i = 0; i < tipo->count(); ++i)
        tipos << tipo->itemText(i);
    // "plantadeira" from P2 adds no second entry, and blank types are not offered.
    EXPECT_EQ(tipos, QStringList({ "Distribuidor", "Plantadeira" }));

    w<QLineEdit>(j, "perfisFiltro")->setText("jd");
    // The match is in the brand "JD 2130", so the filter looks beyond the name and ignores letter
    // case. Headings left without profiles disappear as well.
    EXPECT_EQ(arvore(lista(j)), QStringList({ "# PLANTADEIRA", "P2" }));
    EXPECT_EQ(lista(j)->currentItem(), nullptr);
    EXPECT_EQ(w<QLineEdit>(j, "perfilNome")->text(), "P1"); // the hidden current profile stays in the form
}

TEST_F(PerfisJanela, SelecaoInicialSemDistinguirMaiusculas)
{
    // Two names differ just in case, which the window itself would not allow. "soja" equals
    // neither exactly, and the later one, "SOJA", is chosen; an unknown or empty name falls back
    // to the first profile.
    guardar({ perfil("a"), perfil("Soja"), perfil("b"), perfil("SOJA") });
    struct Caso {
        const char* selecionado;
        const char* mostrado;
    };
    for (const Caso& c : { Caso { "soja", "SOJA" }, Caso { "nenhum", "a" }, Caso { "", "a" } }) {
        QDialog* j = abrir(c.selecionado);
        EXPECT_EQ(w<QLineEdit>(j, "perfilNome")->text(), c.mostrado) << c.selecionado;
        delete j;
    }
}

TEST_F(PerfisJanela, LarguraPorLinhasEManobraForaDaFaixa)
{
    // Two values are outside what the form can show, and "extra" is a key the form does not know.
    // Saving has to correct the first two and leave the third alone.
    guardar({ perfil("X", { { "tipo", "Outro" }, { "manobra", 7 }, { "velocidade", 80 }, { "extra", 1 } }) });
    QDialog* j = abrir();
    // An unknown manoeuvre type reads as automatic; a speed above the field's range shows its maximum.
    EXPECT_EQ(w<QComboBox>(j, "perfilManobra")->currentIndex(), 0);
    EXPECT_FALSE(w<QSpinBox>(j, "perfilPular")->isEnabled());
    EXPECT_EQ(w<QDoubleSpinBox>(j, "perfilVelocidade")->value(), 60);

    w<QRadioButton>(j, "perfilPorLinhas")->setChecked(true);
    w<QSpinBox>(j, "perfilLinhas")->setValue(60);
    w<QDoubleSpinBox>(j, "perfilEspacamento")->setValue(2.5);
    EXPECT_EQ(w<QLabel>(j, "perfilLarguraCalc")->text(), "= 150,00 m");
    // The calculated width is 60 × 2.5 = 150, but the disabled width box stops at its maximum of
    // 100. The label shows the true value, and the save below must take 150 from the calculation
    // and not 100 from the box.
    EXPECT_EQ(w<QDoubleSpinBox>(j, "perfilLargura")->value(), 100);
    EXPECT_FALSE(w<QDoubleSpinBox>(j, "perfilLargura")->isEnabled());
    EXPECT_EQ(w<QLabel>(j, "perfisStatus")->text(), u("Alterações não salvas"));
    b(j, "perfisSalvar")->click();
    const QJsonObject p = guardados().at(0).toObject();
    EXPECT_EQ(p.value("largura").toDouble(), 150);
    // What is saved is what the form shows, so the unknown 7 becomes 0 and the speed of 80 becomes
    // 60, although the user touched neither field.
    EXPECT_EQ(p.value("manobra").toInt(), 0);
    EXPECT_EQ(p.value("velocidade").toDouble(), 60);
    EXPECT_TRUE(p.value("porLinhas").toBool());
    // Keys without a field in the form survive a save, because the profile is updated and not
    // rebuilt from the fields alone.
    EXPECT_EQ(p.value("extra").toInt(), 1);
    EXPECT_EQ(host.ultimaMensagem(), u("Perfis de Máquina — \"X\" salvo"));
    EXPECT_EQ(w<QLabel>(j, "perfisStatus")->text(), QString());

    // Zero rows give no width: the label is empty and the next save stores 0 instead of keeping
    // the earlier 150.
    w<QSpinBox>(j, "perfilLinhas")->setValue(0);
    EXPECT_EQ(w<QLabel>(j, "perfilLarguraCalc")->text(), QString());
    // The skip count has meaning for this manoeuvre type and is locked for the automatic one, as
    // checked at the start.
    w<QComboBox>(j, "perfilManobra")->setCurrentIndex(3);
    EXPECT_TRUE(w<QSpinBox>(j, "perfilPular")->isEnabled());
    b(j, "perfisSalvar")->click();
    EXPECT_EQ(guardados().at(0).toObject().value("largura").toDouble(), 0);
}

TEST_F(PerfisJanela, TrocaComEdicoesPendentes)
{
    guardar({ perfil("A"), perfil("B") });
    QDialog* j = abrir();
    editarNome(j, "A editado");
    // Cancel keeps the edits and the tree's current item.
    Resposta r = responder(QMessageBox::Cancel);
    lista(j)->setCurrentItem(item(lista(j), "B"));
    EXPECT_EQ(*r.texto, u("Salvar as alterações do perfil \"A editado\"?"));
    EXPECT_EQ(w<QLineEdit>(j, "perfilNome")->text(), "A editado");
    // The tree goes back to the old item. It still reads "A" and not "A editado", since the list
    // shows the stored name until a save.
    EXPECT_EQ(lista(j)->currentItem()->text(0), "A");
    // Save with an emptied name is refused and stays.
    editarNome(j, "  ");
    // Two boxes follow each other here: the question, answered with Save, and then the complaint
    // about the empty name.
    r = responder(QMessageBox::Save);
    Resposta r2;
    // The timer inside a timer puts this lookup one turn later than the first answer, so it meets
    // the second box. A single zero timer would run alongside the first answer, while the second
    // box might not be open yet.
    QTimer::singleShot(0, qApp, [r2] {
        QTimer::singleShot(0, qApp, [r2] {
            if (auto* c = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                *r2.texto = c->text();
                c->button(QMessageBox::Ok)->click();
            }
        });
    });
    lista(j)->setCurrentItem(item(lista(j), "B"));
    EXPECT_EQ(*r2.texto, u("Informe o nome do perfil."));
    EXPECT_EQ(w<QLineEdit>(j, "perfilNome")->text(), "  ");
    // Discard loads the chosen profile; nothing was stored.
    r = responder(QMessageBox::Discard);
    lista(j)->setCurrentItem(item(lista(j), "B"));
    EXPECT_EQ(w<QLineEdit>(j, "perfilNome")->text(), "B");
    // Neither the cancelled, the refused nor the discarded edit reached the stored list.
    EXPECT_EQ(nomes(guardados()), QStringList({ "A", "B" }));
}

TEST_F(PerfisJanela, DuplicarEExcluir)
{
    // Both the plain copy name and number 2 are taken, the latter in small letters. Since names
    // are compared ignoring case, the next free one is "Arado (cópia) (3)".
    guardar({ perfil("Arado", { { "largura", 3.0 } }), perfil(u("Arado (cópia)")),
        perfil(u("arado (cópia) (2)")) });
    QDialog* j = abrir();
    b(j, "perfisDuplicar")->click();
    // The copy is stored straight away at the end of the list, with the original's fields, and
    // becomes the profile in the form.
    EXPECT_EQ(nomes(guardados()).last(), u("Arado (cópia) (3)"));
    EXPECT_EQ(w<QLineEdit>(j, "perfilNome")->text(), u("Arado (cópia) (3)"));
    EXPECT_EQ(guardados().last().toObject().value("largura").toDouble(), 3.0);

    b(j, "perfisExcluir")->click();
    // This box does not block its caller, so it can be found as a child of the window once the
    // click returns. It needs no prepared answer, unlike the warnings.
    auto* caixa = j->findChild<QMessageBox*>("perfisConfirmarExcluir");
    ASSERT_NE(caixa, nullptr);
    EXPECT_EQ(caixa->text(), u("Excluir o perfil \"Arado (cópia) (3)\"?"));
    caixa->button(QMessageBox::Yes)->click();
    processarExclusoes();
    EXPECT_EQ(guardados().size(), 3);
    EXPECT_EQ(host.ultimaMensagem(), u("Perfis de Máquina — \"Arado (cópia) (3)\" excluído"));
    // After a deletion no neighbour is chosen; the form returns to its empty page and the delete
    // button is locked.
    EXPECT_EQ(w<QStackedWidget>(j, "perfisPaginaForm")->currentIndex(), 0);
    EXPECT_FALSE(b(j, "perfisExcluir")->isEnabled());
}

TEST_F(PerfisJanela, ExcluirESalvarAtingemOPerfilEscolhidoEntreNomesSoDiferentesNaCaixa)
{
    // Both names take a turn as the chosen one, because code that stops at the first or the last
    // match ignoring case would pass in one turn and fail in the other.
    for (const char* escolhido : { "Trator", "TRATOR" }) {
        guardar({ perfil("Trator", { { "tipo", "A" } }), perfil("TRATOR", { { "tipo", "A" } }) });
        QDialog* j = abrir(escolhido);
        // Opening by name ignores case and may land on the other profile, so the exact item is
        // selected explicitly.
        lista(j)->setCurrentItem(item(lista(j), escolhido));
        ASSERT_EQ(w<QLineEdit>(j, "perfilNome")->text(), escolhido);
        w<QDoubleSpinBox>(j, "perfilVelocidade")->setValue(9);
        b(j, "perfisSalvar")->click();
        const QJsonArray salvos = guardados();
        ASSERT_EQ(nomes(salvos), QStringList({ "Trator", "TRATOR" })) << escolhido;
        // The chosen profile has the new speed of 9, and its twin still has none, which reads as
        // 0. A save that matched by name ignoring case could have changed the wrong one.
        for (const QJsonValue& v : salvos)
            EXPECT_EQ(v.toObject().value("velocidade").toDouble(),
                v.toObject().value("nome").toString() == escolhido ? 9 : 0) << escolhido;

        b(j, "perfisExcluir")->click();
        j->findChild<QMessageBox*>("perfisConfirmarExcluir")->button(QMessageBox::Yes)->click();
        processarExclusoes();
        const QString outro = QString(escolhido) == "Trator" ? "TRATOR" : "Trator";
        EXPECT_EQ(nomes(guardados()), QStringList({ outro })) << escolhido;
        EXPECT_EQ(host.ultimaMensagem(), u("Perfis de Máquina — \"%1\" excluído").arg(escolhido));
        // The next turn writes a new list directly to the settings, so this window is removed
        // first.
        delete j;
    }
}

TEST_F(PerfisJanela, UsarSalvaFechaEEntregaONome)
{
    guardar({ perfil("A") });
    QString usado;
    bool fechadaAoUsar = false;
    // The pointer is captured by reference because it receives its value after this call returns;
    // by the time the callback runs it refers to the window.
    QPointer<QDialog> j = abrir("a", [&](const QString& n) {
        usado = n;
        fechadaAoUsar = !j->isVisible();
    });
    editarNome(j, "Novo nome");
    b(j, "perfisUsar")->click();
    EXPECT_EQ(usado, "Novo nome");
    // The window is already hidden when the callback runs, so whatever the callback opens does not
    // appear behind it.
    EXPECT_TRUE(fechadaAoUsar);
    // Using a profile saves the pending edit first, so the name handed over is the new one and
    // matches what is stored.
    EXPECT_EQ(nomes(guardados()), QStringList({ "Novo nome" }));
    processarExclusoes();
    EXPECT_TRUE(j.isNull());

    // A refused save keeps the window open and calls nothing.
    usado.clear();
    j = abrir("", [&](const QString& n) { usado = n; });
    editarNome(j, "");
    const Resposta r = responder(QMessageBox::Ok);
    b(j, "perfisUsar")->click();
    // The emptied name stops the save, and with it the whole chain: no closing and no callback.
    EXPECT_TRUE(*r.veio);
    EXPECT_TRUE(j->isVisible());
    EXPECT_TRUE(usado.isEmpty());
}

TEST_F(PerfisJanela, DuasJanelasAoMesmoTempoNaoPerdemMudancas)
{
    guardar({ perfil("A"), perfil("B") });
    QDialog* um = abrir("A");
    // Both windows are open before the first change, so each holds a list that goes out of date as
    // soon as the other one saves.
    QDialog* outro = abrir("B");
    w<QDoubleSpinBox>(um, "perfilVelocidade")->setValue(8);
    b(um, "perfisSalvar")->click();
    // If this window wrote back its own list, it would undo the speed saved a moment ago. Each
    // operation has to apply its single change to the list as stored at that moment.
    criar(outro, "C");
    editarNome(outro, "C2");
    b(outro, "perfisSalvar")->click();
    // Selecting B works after the other window's changes, and deleting it must not take C2 along,
    // although C2 was created elsewhere.
    lista(um)->setCurrentItem(item(lista(um), "B"));
    b(um, "perfisExcluir")->click();
    um->findChild<QMessageBox*>("perfisConfirmarExcluir")->button(QMessageBox::Yes)->click();
    processarExclusoes();

    const QJsonArray l = guardados();
    // Each change survived: A with its speed of 8, B deleted, and C renamed in place to C2.
    EXPECT_EQ(nomes(l), QStringList({ "A", "C2" }));
    EXPECT_EQ(l.at(0).toObject().value("velocidade").toDouble(), 8);
    // A name that the other window holds is refused.
    editarNome(outro, "a");
    const Resposta r = responder(QMessageBox::Ok);
    b(outro, "perfisSalvar")->click();
    EXPECT_EQ(*r.texto, u("Já existe um perfil com o nome \"a\"."));
}

TEST_F(PerfisJanela, ListaIlegivelGuardadaEAvisada)
{
    {
        QSettings cfg = vindraSettings();
        cfg.setValue("VINDRA/perfisSemPadrao", true);
        // Text that is not valid JSON, so there is no profile to show and the window has to warn
        // instead of starting empty without a word.
        cfg.setValue("VINDRA/perfisImplemento", QByteArray("[{quebrado"));
    }
    QDialog* j = abrir();
    EXPECT_TRUE(w<QLabel>(j, "perfisStatus")->text().contains(u("ilegível")))
        << w<QLabel>(j, "perfisStatus")->text().toStdString();
    criar(j, "Novo");
    // The damaged text is kept unchanged under a second key before the new list replaces it. The
    // new list then starts with the created profile alone.
    EXPECT_EQ(
        vindraSettings().value("VINDRA/perfisImplementoReserva").toByteArray(), QByteArray("[{quebrado"));
    EXPECT_EQ(nomes(guardados()), QStringList({ "Novo" }));
}

TEST_F(PerfisJanela, ExportarEImportarIdaEVolta)
{
    // "chave" is a key unknown to the form; it must pass through the export and the import
    // untouched.
    guardar({ perfil("A", { { "largura", 9.0 }, { "chave", "de fora" } }), perfil("B") });
    QDialog* j = abrir();
    const QString caminho = dir.filePath("perfis.kperfil");
    host.responderArquivoSalvar(caminho);
    b(j, "perfisExportar")->click();
    EXPECT_EQ(host.ultimaMensagem(), u("Perfis de Máquina — 2 perfil(is) exportado(s) para ") + caminho);
    ASSERT_EQ(host.dialogosDeArquivo().size(), 1u);
    EXPECT_EQ(host.dialogosDeArquivo()[0].nomePadrao, "perfis-de-maquina.kperfil");
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject raiz = QJsonDocument::fromJson(f.readAll()).object();
    // These fields identify the file, and the import checks the first one, as the test of refused
    // files shows. The profiles are exported exactly as stored.
    EXPECT_EQ(raiz.value("korvendo").toString(), "perfis-maquina");
    EXPECT_EQ(raiz.value("versao").toInt(), 1);
    EXPECT_EQ(raiz.value("perfis").toArray(), guardados());

    host.responderArquivoAbrir(caminho);
    b(j, "perfisImportar")->click();
    // Importing the same file meets two names already taken. The existing profiles are not
    // replaced; the new ones get " (2)" and go to the end, and the last of them is shown.
    EXPECT_EQ(nomes(guardados()), QStringList({ "A", "B", "A (2)", "B (2)" }));
    EXPECT_EQ(guardados().at(2).toObject().value("chave").toString(), "de fora");
    EXPECT_EQ(w<QLineEdit>(j, "perfilNome")->text(), "B (2)");
    EXPECT_EQ(host.ultimaMensagem(), u("Perfis de Máquina — 2 perfil(is) importado(s)"));
}

TEST_F(PerfisJanela, ImportacaoRecusadaENumerosConferidos)
{
    guardar({ perfil("A") });
    QDialog* j = abrir();
    const QString outro = dir.filePath("outro.kperfil");
    // The marker differs from the right one just in capital letters, so this shows that it is
    // compared exactly.
    ASSERT_TRUE(escrever(outro, "{\"korvendo\": \"Perfis-Maquina\", \"perfis\": [{\"nome\": \"X\"}]}"));
    host.responderArquivoAbrir(outro);
    Resposta r = responder(QMessageBox::Ok);
    b(j, "perfisImportar")->click();
    EXPECT_EQ(*r.texto, u("O arquivo não é de perfis de máquina do Korvendo."));
    EXPECT_EQ(guardados().size(), 1);

    // A file that cannot be opened gives the same message as one with the wrong content.
    host.responderArquivoAbrir(dir.filePath("nao-existe.kperfil"));
    r = responder(QMessageBox::Ok);
    b(j, "perfisImportar")->click();
    EXPECT_EQ(*r.texto, u("O arquivo não é de perfis de máquina do Korvendo."));

    const QString fora = dir.filePath("fora.kperfil");
    // The marker is right here, so the content is read. The name clashes with "A" ignoring case,
    // the width is too large and the manoeuvre type is unknown.
    ASSERT_TRUE(escrever(fora, "{\"korvendo\": \"perfis-maquina\", \"perfis\": [{\"nome\": \"a\", \"largura\": 500, "
                "\"manobra\": 9}]}"));
    host.responderArquivoAbrir(fora);
    b(j, "perfisImportar")->click();
    const QJsonObject p = guardados().at(1).toObject();
    EXPECT_EQ(p.value("nome").toString(), "a (2)");
    // Numbers are brought into range and not refused: 500 becomes the maximum of 100, and the
    // unknown 9 becomes 0, the automatic type.
    EXPECT_EQ(p.value("largura").toDouble(), 100);
    EXPECT_EQ(p.value("manobra").toInt(), 0);
}

TEST_F(PerfisJanela, ExportacaoQueFalhaAvisaENaoGravaPelaMetade)
{
    guardar({ perfil("A") });
    QDialog* j = abrir();
    // The folder does not exist, so the file cannot be created. The user gets a warning, and the
    // message of success must not appear.
    host.responderArquivoSalvar(dir.filePath("sem-pasta/perfis.kperfil"));
    const Resposta r = responder(QMessageBox::Ok);
    b(j, "perfisExportar")->click();
    EXPECT_EQ(*r.texto, u("Não foi possível gravar o arquivo."));
    EXPECT_FALSE(QFile::exists(dir.filePath("sem-pasta/perfis.kperfil")));
    EXPECT_FALSE(host.ultimaMensagem().contains("exportado"));

    // An empty list exports nothing and asks for no file.
    guardar({});
    QDialog* vazia = abrir();
    b(vazia, "perfisExportar")->click();
    // The one file question counted here belongs to the failed export above; the empty window
    // added none.
    EXPECT_EQ(host.dialogosDeArquivo().size(), 1u);
}

// A drive that fills up part-way: the earlier file stays whole.
TEST_F(PerfisJanela, DriveCheioDeixaOArquivoAnterior)
{
    guardar({ perfil("A") });
    QDialog* j = abrir();
    const QString antigo = dir.filePath("perfis.kperfil");
    // Gives the export an existing file to replace. Its content is read back at the end, because a
    // direct overwrite would already have cut it short by the time the write failed.
    ASSERT_TRUE(escrever(antigo, "anterior"));
    host.responderArquivoSalvar(antigo);
    // The answer is prepared outside the limited run, since the warning appears while the export
    // click is still in progress.
    const Resposta cheio = responder(QMessageBox::Ok);
    ASSERT_TRUE(TestSupport::comArquivosCurtos([&] { b(j, "perfisExportar")->click(); }, 16));
    EXPECT_EQ(*cheio.texto, u("Não foi possível gravar o arquivo."));
    QFile f(antigo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("anterior"));
}

TEST_F(PerfisJanela, ComandoDoMenuSelecionaEUsaNosTiros)
{
    guardar({ perfil("Soja"), perfil("Milho") });
    // Stored in capitals while the profile is called "Milho": the menu command finds the profile
    // ignoring case.
    vindraSettings().setValue("VINDRA/tirosImplemento", "MILHO");
    KorvHost* aberto = nullptr;
    vindraPerfisMaquinaMenu(&host, [&](KorvHost* h) { aberto = h; });
    ASSERT_FALSE(host.janelasDeFerramenta().isEmpty());
    // The command returns nothing, so the window is taken from the host's list, where the latest
    // one comes last.
    QDialog* j = qobject_cast<QDialog*>(host.janelasDeFerramenta().last().data());
    EXPECT_EQ(j->parentWidget(), host.mainWindow());
    EXPECT_EQ(w<QLineEdit>(j, "perfilNome")->text(), "Milho");
    b(j, "perfisUsar")->click();
    EXPECT_EQ(aberto, &host);
    // Using the profile stores its name as spelled in the list, sets the flag that it is to be
    // applied, and hands the host to the function that opens the passes tool.
    EXPECT_EQ(vindraSettings().value("VINDRA/tirosImplemento").toString(), "Milho");
    EXPECT_TRUE(vindraSettings().value("VINDRA/tirosAplicarPerfil").toBool());

    // Without the passes tool, and closing without use: only what was used is written.
    vindraSettings().remove("VINDRA/tirosAplicarPerfil");
    vindraPerfisMaquinaMenu(&host);
    j = qobject_cast<QDialog*>(host.janelasDeFerramenta().last().data());
    b(j, "perfisFechar")->click();
    EXPECT_FALSE(vindraSettings().contains("VINDRA/tirosAplicarPerfil"));
}

TEST_F(PerfisJanela, EntradasDaLojaParaOsTiros)
{
    EXPECT_TRUE(
        vindraSalvarPerfisMaquina({ perfil("Soja", { { "tipo", "Plantadeira" } }), perfil("Milho") }));
    EXPECT_EQ(nomes(vindraPerfisMaquina()), QStringList({ "Soja", "Milho" }));
    // One profile stored against the list as stored now: by name ignoring case, or appended.
    QJsonArray r;
    guardar({ perfil("Soja", { { "tipo", "Plantadeira" } }), perfil("Milho"), perfil("Trigo") });
    // "SOJA" finds "Soja" ignoring case, and the entry keeps its place while taking the new
    // spelling "soja". "Nova" matches nothing and goes to the end.
    ASSERT_TRUE(vindraGravarPerfilMaquina("SOJA", perfil("soja", { { "largura", 9.0 } }), &r));
    ASSERT_TRUE(vindraGravarPerfilMaquina("Nova", perfil("Nova"), &r));
    EXPECT_EQ(nomes(r), QStringList({ "soja", "Milho", "Trigo", "Nova" }));
    // The list handed back through the last argument is the one stored, so a caller can go on with
    // it without reading the settings again.
    EXPECT_EQ(guardados(), r);
    // Normalising applies the same rule as the form and the import: a manoeuvre type outside the
    // known ones becomes 0.
    EXPECT_EQ(vindraPerfilNormalizado(perfil("X", { { "manobra", 5 } })).value("manobra").toInt(), 0);
}

} // namespace
