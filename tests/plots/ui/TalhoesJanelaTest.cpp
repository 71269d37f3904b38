// The plots window driven through the simulated host: layer choice, discounts, table edits, stored data,
// the five actions and a drawing that goes away while the window is open.
#include "plots/ui/TalhoesJanela.h"

#include "plots/ui/DesenhoTalhoes.h"
#include "plots/ui/DividirTalhaoTool.h"

#include "host_sim/SimHost.h"
#include "tests/common/Ferramentas.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPolygonF>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

using HostSim::SimDesenho;
using HostSim::SimHost;

namespace {

// Every test reads or seeds the window's data through this one key. The object under it holds
// "camada", "descontos", "fichas" and "v", so renaming a member breaks these tests and the
// drawings already saved with it.
const QString kChave = QStringLiteral("vindraTalhoes");
// These two output layers belong to the plots layer "TALHÕES". A plots layer such as "FAZENDA A"
// gets a map layer of its own name instead, so the constants fit only the tests that draw on
// "TALHÕES".
const QString kRotulos = QStringLiteral("TALHÕES - RÓTULOS");
const QString kMapa = QStringLiteral("TALHÕES - MAPA");

using Ferramentas::processarExclusoes;
using Ferramentas::retangulo;
using Ferramentas::texto;

// The window's controls, found by object name.
struct Janela {
    // The dialog deletes itself on close, so the guarded pointer turns null and tests can assert
    // that the window is gone. The raw pointers below it are its children and dangle from that
    // moment, so nothing may read them after a close.
    QPointer<QDialog> dlg;
    QComboBox* camada = nullptr;
    QListWidget* descontos = nullptr;
    QTableWidget* tabela = nullptr;
    QLabel* resumo = nullptr;

    // Needs a living dialog. An unknown name gives null, which a caller chaining click() would
    // dereference.
    QPushButton* botao(const char* nome) const { return dlg->findChild<QPushButton*>(QString::fromLatin1(nome)); }
    // The use is edited in a combo box set into column 1, not in a table item, so celula() is no
    // way to read it. Gives null when the row has no such box.
    QComboBox* uso(int linha) const { return qobject_cast<QComboBox*>(tabela->cellWidget(linha, 1)); }
    // A missing item reads as an empty string, just like an empty cell. Tests check rowCount()
    // first, so that an expected empty text cannot pass on a row that is not there.
    QString celula(int linha, int coluna) const
    {
        const QTableWidgetItem* it = tabela->item(linha, coluna);
        return it ? it->text() : QString();
    }
    // Names come back in list order, so comparing the result checks the order of the list as well
    // as the ticks.
    QStringList descontosMarcados() const
    {
        QStringList r;
        for (int i = 0; i < descontos->count(); ++i)
            if (descontos->item(i)->checkState() == Qt::Checked)
                r << descontos->item(i)->text();
        return r;
    }
    QStringList itensDescontos() const
    {
        QStringList r;
        for (int i = 0; i < descontos->count(); ++i)
            r << descontos->item(i)->text();
        return r;
    }
    QStringList camadas() const
    {
        QStringList r;
        for (int i = 0; i < camada->count(); ++i)
            r << camada->itemText(i);
        return r;
    }
    // Returns the item itself, not its text, so that a test can tick it or compare pointers to see
    // whether the list was rebuilt. Null when no item has exactly this text.
    QListWidgetItem* itemDesconto(const QString& nome) const
    {
        const auto achados = descontos->findItems(nome, Qt::MatchExactly);
        return achados.isEmpty() ? nullptr : achados.first();
    }
};

// Each test gets a fresh simulated host. The usual path is to build a drawing, which becomes the
// host's current one, seed stored data if needed, open the window, act on its controls, then read
// the results back from the drawing and from the host's logs of boxes, messages and commits.
class JanelaTalhoes : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimNoTeste::ligar(host);
    }
    // Windows left open by a test go here, while the host member they work with still exists. The
    // entries are guarded pointers, so one that has already gone is null and its delete does
    // nothing.
    void TearDown() override
    {
        for (const QPointer<QWidget>& w : host.janelasDeFerramenta())
            delete w.data();
    }

    // Two plots of 1 ha on "TALHÕES": T-01 (named by a text) with a 10 × 10 APP inside, and an unnamed
    // one with a 100 × 10 road across it; a layer "Quadras" that no pattern marks.
    SimDesenho* fazenda()
    {
        // The sizes give the figures expected later: each plot is 100 × 100 = 10 000 m² = 1 ha,
        // the APP takes 100 m² = 0,01 ha, the road 1 000 m² = 0,1 ha, and the "Quadras" square is
        // 2 500 m² = 0,25 ha.
        SimDesenho* d = host.novoDesenho();
        d->adicionarPolilinha(retangulo(0, 0, 100, 100), QStringLiteral("TALHÕES"));
        d->adicionarPolilinha(retangulo(200, 0, 100, 100), QStringLiteral("TALHÕES"));
        d->adicionarPolilinha(retangulo(10, 10, 10, 10), QStringLiteral("APP"));
        d->adicionarPolilinha(retangulo(200, 40, 100, 10), QStringLiteral("Estradas"));
        d->adicionarPolilinha(retangulo(500, 0, 50, 50), QStringLiteral("Quadras"));
        d->adicionarTexto(texto(QStringLiteral("T-01"), {50, 50}, QStringLiteral("0")));
        return d;
    }

    // Opening already writes to the drawing, so stored data a test wants the window to find must
    // be written before this call. When no window opens, the controls stay null; hence the ASSERT
    // on dlg after each call.
    Janela abrir()
    {
        Janela j;
        j.dlg = Ferramentas::abrirJanela(host, vindraTalhoes);
        if (!j.dlg)
            return j;
        j.camada = j.dlg->findChild<QComboBox*>(QStringLiteral("vindraCamadaTalhoes"));
        j.descontos = j.dlg->findChild<QListWidget*>(QStringLiteral("vindraDescontos"));
        j.tabela = j.dlg->findChild<QTableWidget*>(QStringLiteral("vindraTabela"));
        j.resumo = j.dlg->findChild<QLabel*>(QStringLiteral("vindraResumo"));
        return j;
    }

    // Reads whichever drawing is current at the moment of the call, which after a new drawing is
    // no longer the one the window was opened on.
    QJsonObject dados() { return host.desenho()->readData(kChave); }

    SimHost host;
};

} // namespace

// Both refusals come before any window exists: the first call has no drawing at all, the second
// has a drawing whose only polyline is open. They differ in kind, a warning for the first and an
// information box for the second.
TEST_F(JanelaTalhoes, SemDesenhoOuSemPoligonosNaoAbre)
{
    vindraTalhoes(&host);
    SimDesenho* d = host.novoDesenho();
    d->adicionarPolilinha({{0, 0}, {10, 0}, {10, 10}}, QStringLiteral("TALHÕES")); // open: not a plot
    vindraTalhoes(&host);

    const auto caixas = host.caixas();
    // The host keeps each box it was asked to show, in order. The size is asserted because the
    // lines below index into the list.
    ASSERT_EQ(caixas.size(), 2u);
    EXPECT_EQ(caixas[0].tipo, HostSim::TipoCaixa::Aviso);
    EXPECT_EQ(caixas[0].titulo, QStringLiteral("Talhões"));
    EXPECT_EQ(caixas[0].texto, QStringLiteral("Abra um desenho primeiro."));
    EXPECT_EQ(caixas[1].tipo, HostSim::TipoCaixa::Informacao);
    EXPECT_EQ(caixas[1].texto, QStringLiteral("Não há polígonos fechados no desenho.\n\nDesenhe cada talhão como "
                                              "uma polilinha fechada (de preferência numa camada TALHÕES), ou "
                                              "importe o SHP dos talhões."));
    EXPECT_TRUE(host.janelasDeFerramenta().isEmpty());
    // A refused opening must leave no trace, whereas a successful one saves at once.
    EXPECT_TRUE(d->readData(kChave).isEmpty());
}

// Pins names, texts and layout settings. The object names matter beyond looks: abrir() and botao()
// find the controls by them, so a renamed control makes the other tests fail too.
TEST_F(JanelaTalhoes, ControlesComNomesETextos)
{
    fazenda();
    Janela j = abrir();
    ASSERT_TRUE(j.dlg);
    EXPECT_EQ(j.dlg->objectName(), QStringLiteral("vindraTalhoesDialog"));
    EXPECT_EQ(j.dlg->windowTitle(), QStringLiteral("Talhões — Vindra"));
    EXPECT_EQ(j.dlg->parentWidget(), host.mainWindow());
    // Being non-modal is what lets the drawing change, close or gain a second window while this
    // one is open, the situations several later tests build.
    EXPECT_FALSE(j.dlg->isModal());
    EXPECT_TRUE(j.dlg->testAttribute(Qt::WA_DeleteOnClose));
    ASSERT_TRUE(j.camada && j.descontos && j.tabela && j.resumo);
    EXPECT_FALSE(j.camada->isEditable());
    EXPECT_EQ(j.tabela->columnCount(), 8);
    const QStringList cab{"Talhão", "Uso", "Cultura / espécie", "Variedade / clone", "Safra / plantio",
                          "Espaçamento", "Área total (ha)", "Área útil (ha)"};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(j.tabela->horizontalHeaderItem(c)->text(), cab[c]);
    const struct {
        const char* nome;
        const char* texto;
    } botoes[] = {{"vindraMostrar", "Mostrar no desenho"}, {"vindraEscrever", "Escrever no desenho"},
                  {"vindraColorir", "Colorir por cultura"}, {"vindraQuadro", "Inserir quadro"},
                  {"vindraExcel", "Excel..."}};
    for (const auto& b : botoes) {
        QPushButton* p = j.botao(b.nome);
        ASSERT_TRUE(p) << b.nome;
        EXPECT_EQ(p->text(), QString::fromUtf8(b.texto));
    }
    EXPECT_EQ(j.botao("vindraEscrever")->toolTip(),
              QStringLiteral("Nome, cultura e área útil dentro de cada talhão (camada TALHÕES - RÓTULOS); refaz se já "
                             "existir"));
    EXPECT_EQ(j.botao("vindraColorir")->toolTip(),
              QStringLiteral("Hachura semitransparente com a cor de cada cultura (camada TALHÕES - MAPA); refaz se já "
                             "existir"));
    QStringList rotulos;
    // The summary is left out because its text is computed from the plots; what remains are the
    // fixed captions, compared in the order findChildren returns them.
    for (const QLabel* l : j.dlg->findChildren<QLabel*>())
        if (l != j.resumo)
            rotulos << l->text();
    EXPECT_EQ(rotulos, (QStringList{"Camada dos talhões:", "Descontar da área útil (o que estiver dentro do talhão):"}));
    QStringList textos;
    for (const QPushButton* p : j.dlg->findChildren<QPushButton*>())
        textos << p->text();
    EXPECT_EQ(textos.last(), QStringLiteral("Fechar"));

    EXPECT_EQ(j.dlg->minimumWidth(), 900);
    EXPECT_EQ(j.descontos->maximumHeight(), 96);
    EXPECT_EQ(j.tabela->minimumHeight(), 260);
    EXPECT_FALSE(j.tabela->verticalHeader()->isVisible());
    EXPECT_EQ(j.tabela->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(j.tabela->selectionMode(), QAbstractItemView::SingleSelection);
    // The two short columns, name and use, fit their contents; the six others share the remaining
    // width.
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(j.tabela->horizontalHeader()->sectionResizeMode(c),
                  c < 2 ? QHeaderView::ResizeToContents : QHeaderView::Stretch)
            << c;
    EXPECT_TRUE(j.resumo->wordWrap());
    EXPECT_EQ(j.resumo->textFormat(), Qt::RichText);
}

TEST_F(JanelaTalhoes, FecharGuardaAoTerminar)
{
    SimDesenho* d = fazenda();
    Janela j = abrir();
    ASSERT_TRUE(j.dlg);
    // Another writer changed the stored object after the window's last save: its choice stays, what it
    // left out is the window's.
    d->writeData(kChave, QJsonObject{{"camada", "Quadras"}});
    // Opening had stored "TALHÕES" with APP and Estradas. The save made on closing compares with
    // that: "camada" now differs from what the window last wrote, so the foreign value stays,
    // while the missing "descontos" is put back.
    Ferramentas::clicarBotao(j.dlg, QStringLiteral("Fechar"));
    // Closing a delete-on-close widget only schedules its deletion. Until the deferred deletions
    // run, dlg would still be non-null.
    processarExclusoes();
    EXPECT_FALSE(j.dlg);
    EXPECT_EQ(d->readData(kChave).value("camada").toString(), QStringLiteral("Quadras"));
    EXPECT_EQ(d->readData(kChave).value("descontos").toArray(), (QJsonArray{"APP", "Estradas"}));
}

// The layer is chosen in two steps: a stored name that matches a candidate wins, otherwise a layer
// whose name marks it as plots. Each case checks the choice and then what opening wrote back.
TEST_F(JanelaTalhoes, CamadaDosTalhoesPelaRegraPadrao)
{
    struct Caso {
        const char* guardada; // "" = nothing stored
        const char* escolhida;
    };
    const Caso casos[] = {
        {"", "TALHOES NORTE"},          // contains "talh" in another case
        {"quadras", "Quadras"},         // stored name, case ignored
        {"Inexistente", "TALHOES NORTE"}, // stored name of no candidate falls back
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.guardada);
        SimDesenho* d = host.novoDesenho();
        d->adicionarPolilinha(retangulo(0, 0, 10, 10), QStringLiteral("TALHOES NORTE"));
        d->adicionarPolilinha(retangulo(20, 0, 10, 10), QStringLiteral("Quadras"));
        // This layer also holds a closed polygon, yet the list expected below leaves it out:
        // terrain output must not be offered as plots. The list is also in name order, not in the
        // order the layers were drawn.
        d->adicionarPolilinha(retangulo(40, 0, 10, 10), QStringLiteral("MDT - DECLIVIDADE"));
        if (*c.guardada)
            d->writeData(kChave, QJsonObject{{"camada", QString::fromUtf8(c.guardada)}});
        Janela j = abrir();
        ASSERT_TRUE(j.dlg);
        EXPECT_EQ(j.camadas(), (QStringList{"Quadras", "TALHOES NORTE"}));
        EXPECT_EQ(j.camada->currentText(), QString::fromUtf8(c.escolhida));
        // Opening saves at once, with the layer as the list writes it.
        EXPECT_EQ(d->readData(kChave).value("camada").toString(), QString::fromUtf8(c.escolhida));
        // Deleted outright, so that no window of this case is still open when the next one makes
        // another drawing current.
        delete j.dlg.data();
    }
}

// Whether a text names a plot depends on its layer. On an ordinary layer "Sede" does; on the label
// layer "T-77" does but "Soja" does not; on the map and MDT layers not even a text shaped like a
// name counts.
TEST_F(JanelaTalhoes, TextosQueNomeiamTalhoes)
{
    struct Caso {
        const char* texto;
        const char* camada;
        const char* nome; // of the unnamed plot
    };
    const Caso casos[] = {
        {"Sede", "ANOTAÇÕES", "Sede"},
        {"T-77", "TALHÕES - RÓTULOS", "T-77"},
        {"Soja", "TALHÕES - RÓTULOS", "T-02"},   // the module's crop line
        {"T-51", "TALHÕES - MAPA", "T-02"},      // a map legend
        {"812", "MDT - CURVAS", "T-02"},         // a contour label
        {"T-50", "MDT - CURVAS", "T-02"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        SimDesenho* d = fazenda();
        // The point lies inside the second plot, which spans x 200 to 300, and above the road at y
        // 40 to 50. Where the text is not accepted the plot falls back to an automatic name, T-02
        // here, since T-01 is taken.
        d->adicionarTexto(texto(QString::fromUtf8(c.texto), {250, 70}, QString::fromUtf8(c.camada)));
        Janela j = abrir();
        ASSERT_TRUE(j.dlg);
        ASSERT_EQ(j.tabela->rowCount(), 2);
        EXPECT_EQ(j.celula(1, 0), QString::fromUtf8(c.nome));
        delete j.dlg.data();
    }
}

// A stored list replaces the pattern altogether instead of adding to it: with "Quadras" stored,
// APP and Estradas open unticked. Only a missing or empty list brings the pattern back.
TEST_F(JanelaTalhoes, DescontosIniciaisPeloPadraoOuPeloGuardado)
{
    struct Caso {
        const char* nome;
        QJsonValue guardado; // the stored "descontos"; undefined = none
        QStringList marcados;
    };
    // In the last case the stored name matches no layer, so nothing is ticked and the pattern is
    // not used either. The list saved on opening is then empty, which the case before it shows is
    // read as nothing stored.
    const Caso casos[] = {
        {"nada guardado", QJsonValue(QJsonValue::Undefined), {"APP", "Estradas"}},
        {"guardado vence o padrão", QJsonArray{"Quadras"}, {"Quadras"}},
        {"lista vazia conta como nada", QJsonArray{}, {"APP", "Estradas"}},
        {"nomes que não existem", QJsonArray{"Lagoa"}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SimDesenho* d = fazenda();
        // An undefined value means the key is not written at all, so the first case opens on a
        // drawing with no stored object.
        if (!c.guardado.isUndefined())
            d->writeData(kChave, QJsonObject{{"descontos", c.guardado}});
        Janela j = abrir();
        ASSERT_TRUE(j.dlg);
        EXPECT_EQ(j.itensDescontos(), (QStringList{"APP", "Estradas", "Quadras"}));
        EXPECT_EQ(j.descontosMarcados(), c.marcados);
        EXPECT_EQ(d->readData(kChave).value("descontos").toArray(), QJsonArray::fromStringList(c.marcados));
        delete j.dlg.data();
    }
}

// Each member has a wrong type here: text for the number, a number for the layer, text for the
// list and an array for the records. Each is replaced by its default without stopping the window
// from opening.
TEST_F(JanelaTalhoes, GuardadoComMembrosDeOutroTipoContaComoVazio)
{
    SimDesenho* d = fazenda();
    d->writeData(kChave, QJsonObject{{"v", "um"}, {"camada", 7}, {"descontos", "Quadras"}, {"fichas", QJsonArray{1}}});
    Janela j = abrir();
    ASSERT_TRUE(j.dlg);
    EXPECT_EQ(j.camada->currentText(), QStringLiteral("TALHÕES"));
    EXPECT_EQ(j.descontosMarcados(), (QStringList{"APP", "Estradas"}));
    ASSERT_EQ(j.tabela->rowCount(), 2);
    EXPECT_EQ(j.celula(0, 2), QString());

    const QJsonObject salvo = dados();
    // QJsonObject keeps its keys sorted, so this order is alphabetical and says nothing about the
    // order of writing.
    EXPECT_EQ(salvo.keys(), (QStringList{"camada", "descontos", "fichas", "v"}));
    EXPECT_EQ(salvo.value("v"), QJsonValue(1));
    EXPECT_EQ(salvo.value("camada").toString(), QStringLiteral("TALHÕES"));
    EXPECT_EQ(salvo.value("descontos").toArray(), (QJsonArray{"APP", "Estradas"}));
    // Opening stores a record for each plot listed, even when none of its fields has been filled
    // in.
    EXPECT_EQ(salvo.value("fichas").toObject().keys(), (QStringList{"T-01", "T-02"}));
}

// Follows the net area from the ticks to the cells, the summary and the stored list, first with
// the ticks from the pattern, then after one is removed, then on another plots layer.
TEST_F(JanelaTalhoes, AreasUteisSeguemOsDescontosMarcados)
{
    fazenda();
    Janela j = abrir();
    ASSERT_TRUE(j.dlg);
    ASSERT_EQ(j.tabela->rowCount(), 2);
    EXPECT_EQ(j.celula(0, 0), QStringLiteral("T-01"));
    EXPECT_EQ(j.celula(1, 0), QStringLiteral("T-02"));
    EXPECT_EQ(j.celula(0, 6), QStringLiteral("1,0000"));
    // T-01 loses the APP inside it, 1 - 0,01 = 0,99 ha, and T-02 the road across it, 1 - 0,1 = 0,9
    // ha. The summary adds them up: 2 ha in all, 1,89 ha net, 0,11 ha discounted.
    EXPECT_EQ(j.celula(0, 7), QStringLiteral("0,9900"));
    EXPECT_EQ(j.celula(1, 7), QStringLiteral("0,9000"));
    EXPECT_EQ(j.resumo->text(), QStringLiteral("<b>2 talhão(ões)</b> · área total <b>2,0000 ha</b> · área útil "
                                               "<b>1,8900 ha</b> (descontado 0,1100 ha)<br>(sem cultura): 1,8900 ha"));

    // Unticking recomputes without rebuilding the list.
    QListWidgetItem* app = j.itemDesconto(QStringLiteral("APP"));
    // The pointer is kept so that the check after unticking can compare it: the same item must
    // still be in the list. Rebuilding the list there would destroy the very item whose change is
    // being handled.
    ASSERT_TRUE(app);
    app->setCheckState(Qt::Unchecked);
    EXPECT_EQ(j.itemDesconto(QStringLiteral("APP")), app);
    EXPECT_EQ(j.celula(0, 7), QStringLiteral("1,0000"));
    EXPECT_EQ(dados().value("descontos").toArray(), QJsonArray{"Estradas"});

    // Another plots layer: the list is rebuilt keeping checks by name; the former plots layer comes in
    // unchecked and the new one leaves.
    j.camada->setCurrentText(QStringLiteral("Quadras"));
    EXPECT_EQ(j.itensDescontos(), (QStringList{"APP", "Estradas", "TALHÕES"}));
    // APP matches the pattern but was unticked by hand, and stays so. The pattern serves the first
    // fill only; a rebuild carries over the user's ticks.
    EXPECT_EQ(j.descontosMarcados(), QStringList{"Estradas"});
    ASSERT_EQ(j.tabela->rowCount(), 1);
    // The one plot is now the 50 × 50 square, 2 500 m² = 0,25 ha.
    EXPECT_EQ(j.celula(0, 6), QStringLiteral("0,2500"));
    EXPECT_EQ(dados().value("camada").toString(), QStringLiteral("Quadras"));
}

// Each edit reaches the stored records at once, under the plot's name. Text cells are trimmed on
// the way to the record, not in the cell, while the use is kept as typed.
TEST_F(JanelaTalhoes, EdicoesDaTabelaGuardadasPorNome)
{
    fazenda();
    Janela j = abrir();
    ASSERT_TRUE(j.dlg);
    // Taken after opening, so that the comparison at the end covers only the edits.
    const int commits = host.commits();

    j.tabela->item(0, 2)->setText(QStringLiteral("  Soja  "));
    j.tabela->item(1, 3)->setText(QStringLiteral("BRS 1010"));
    j.tabela->item(1, 4)->setText(QStringLiteral(" 2025/26"));
    j.tabela->item(1, 5)->setText(QStringLiteral("0,5 m "));
    ASSERT_TRUE(j.uso(0));
    j.uso(0)->setCurrentText(QStringLiteral("Agricultura"));
    // The use box is editable, so a text outside its list is accepted. It is typed through the
    // line edit, and the spaces around it serve to show that they reach the record.
    j.uso(1)->lineEdit()->setText(QStringLiteral(" Pousio "));

    EXPECT_EQ(j.celula(0, 2), QStringLiteral("  Soja  ")); // the cell keeps what was typed
    const QJsonObject fichas = dados().value("fichas").toObject();
    const QJsonObject t1 = fichas.value("T-01").toObject();
    const QJsonObject t2 = fichas.value("T-02").toObject();
    EXPECT_EQ(t1.value("cultura").toString(), QStringLiteral("Soja"));
    EXPECT_EQ(t1.value("uso").toString(), QStringLiteral("Agricultura"));
    EXPECT_EQ(t2.value("variedade").toString(), QStringLiteral("BRS 1010"));
    EXPECT_EQ(t2.value("safra").toString(), QStringLiteral("2025/26"));
    EXPECT_EQ(t2.value("espacamento").toString(), QStringLiteral("0,5 m"));
    EXPECT_EQ(t2.value("uso").toString(), QStringLiteral(" Pousio ")); // the use is stored untrimmed
    // The summary groups net area by the trimmed crop. T-02 has a variety and a season but no
    // crop, so its 0,9 ha counts as without crop.
    EXPECT_TRUE(j.resumo->text().endsWith(QStringLiteral("<br>Soja: 0,9900 ha · (sem cultura): 0,9000 ha")))
        << j.resumo->text().toStdString();
    EXPECT_EQ(host.commits(), commits); // storing the records is no drawing change

    // Name and areas come from the drawing and cannot be typed. Column 1 is left out of both loops
    // because a combo box does its editing.
    for (int c : {0, 6, 7})
        EXPECT_FALSE(j.tabela->item(0, c)->flags() & Qt::ItemIsEditable) << c;
    for (int c : {2, 3, 4, 5})
        EXPECT_TRUE(j.tabela->item(0, c)->flags() & Qt::ItemIsEditable) << c;
    EXPECT_TRUE(j.tabela->item(0, 0)->toolTip().isEmpty()); // T-01 is the drawing's own name
    EXPECT_EQ(j.tabela->item(1, 0)->toolTip(),
              QStringLiteral("Nome automático — use \"Escrever no desenho\" para fixar no desenho"));
}

// The rows are refilled when the layer changes, and the same row number then stands for another
// plot. A box still tied to the former plot would show or store the wrong use.
TEST_F(JanelaTalhoes, UsoDeCadaLinhaSegueOTalhaoAposRecalcular)
{
    SimDesenho* d = fazenda();
    // The text lies in the "Quadras" square, so its plot is Q1 and its record cannot be mistaken
    // for that of T-01 or T-02.
    d->adicionarTexto(texto(QStringLiteral("Q1"), {525, 25}, QStringLiteral("0")));
    Janela j = abrir();
    ASSERT_TRUE(j.dlg);
    j.uso(0)->setCurrentText(QStringLiteral("Agricultura"));
    j.uso(1)->setCurrentText(QStringLiteral("Pastagem"));

    j.camada->setCurrentText(QStringLiteral("Quadras"));
    ASSERT_EQ(j.tabela->rowCount(), 1);
    EXPECT_EQ(j.celula(0, 0), QStringLiteral("Q1"));
    // Row 0 said "Agricultura" for T-01 a moment ago. For Q1 it must be empty, and refilling the
    // box must not write the old value into Q1's record or the empty one into T-01's, as the next
    // checks confirm.
    EXPECT_EQ(j.uso(0)->currentText(), QString());
    const QJsonObject fichas = dados().value("fichas").toObject();
    EXPECT_EQ(fichas.value("Q1").toObject().value("uso").toString(), QString());
    EXPECT_EQ(fichas.value("T-01").toObject().value("uso").toString(), QStringLiteral("Agricultura"));

    // Changed just before going back, so that a leftover "Outro" in row 0 would show up as T-01's
    // use below.
    j.uso(0)->setCurrentText(QStringLiteral("Outro"));
    j.camada->setCurrentText(QStringLiteral("TALHÕES"));
    ASSERT_EQ(j.tabela->rowCount(), 2);
    EXPECT_EQ(j.uso(0)->currentText(), QStringLiteral("Agricultura"));
    EXPECT_EQ(j.uso(1)->currentText(), QStringLiteral("Pastagem"));
    EXPECT_EQ(dados().value("fichas").toObject().value("Q1").toObject().value("uso").toString(), QStringLiteral("Outro"));

    // Each row's box edits its own plot.
    j.uso(1)->setCurrentText(QStringLiteral("Reserva"));
    EXPECT_EQ(dados().value("fichas").toObject().value("T-02").toObject().value("uso").toString(),
              QStringLiteral("Reserva"));
    EXPECT_EQ(dados().value("fichas").toObject().value("T-01").toObject().value("uso").toString(),
              QStringLiteral("Agricultura"));
}

// A full round trip: stored data, edits, close, save to file, reload, open again. It also fixes
// what a save does with data it finds: an unknown top-level member is dropped, a record for an
// absent plot is kept.
TEST_F(JanelaTalhoes, DadosGuardadosVoltamComODesenho)
{
    QTemporaryDir tmp;
    const QString arquivo = tmp.filePath(QStringLiteral("fazenda.json"));
    SimDesenho* d = fazenda();
    d->writeData(kChave, QJsonObject{{"extra", 7},
                                     {"fichas", QJsonObject{{"Antigo", QJsonObject{{"cultura", "Café"}}}}}});
    {
        Janela j = abrir();
        ASSERT_TRUE(j.dlg);
        j.tabela->item(0, 2)->setText(QStringLiteral("Milho"));
        j.uso(1)->setCurrentText(QStringLiteral("Pastagem"));
        // The list is in name order, so item 0 is APP. With it unticked, T-01 shows 1,0000 net
        // after the reload instead of 0,9900.
        j.descontos->item(0)->setCheckState(Qt::Unchecked); // APP
        j.dlg->close();
        processarExclusoes();
        EXPECT_FALSE(j.dlg);
    }
    const QJsonObject salvo = d->readData(kChave);
    EXPECT_FALSE(salvo.contains("extra"));
    EXPECT_EQ(salvo.value("v").toInt(), 1);
    EXPECT_EQ(salvo.value("fichas").toObject().value("Antigo").toObject().value("cultura").toString(),
              QStringLiteral("Café")); // a record of a plot not in the drawing stays
    // The records travel inside the drawing file. Saving comes after the window has closed, so the
    // file also holds what closing wrote.
    ASSERT_TRUE(d->salvar(arquivo));

    ASSERT_TRUE(host.abrirDesenho(arquivo));
    Janela j = abrir();
    ASSERT_TRUE(j.dlg);
    EXPECT_EQ(j.camada->currentText(), QStringLiteral("TALHÕES"));
    EXPECT_EQ(j.descontosMarcados(), QStringList{"Estradas"});
    EXPECT_EQ(j.celula(0, 2), QStringLiteral("Milho"));
    EXPECT_EQ(j.uso(1)->currentText(), QStringLiteral("Pastagem"));
    EXPECT_EQ(j.celula(0, 7), QStringLiteral("1,0000"));
}

// The layer list dates from when it was filled, so a layer can be chosen after it has left the
// drawing. The window then works with zero plots, and the records of the other plots must survive.
TEST_F(JanelaTalhoes, CamadaQueFicouSemTalhoes)
{
    SimDesenho* d = fazenda();
    Janela j = abrir();
    ASSERT_TRUE(j.dlg);
    j.tabela->item(0, 2)->setText(QStringLiteral("Soja"));
    d->removeLayer(QStringLiteral("Quadras")); // the drawing changed after the window listed its layers
    j.camada->setCurrentText(QStringLiteral("Quadras"));

    EXPECT_EQ(j.tabela->rowCount(), 0);
    EXPECT_EQ(j.resumo->text(), QStringLiteral("<b>0 talhão(ões)</b> · área total <b>0,0000 ha</b> · área útil "
                                               "<b>0,0000 ha</b> (descontado 0,0000 ha)<br>"));
    const QJsonObject fichas = dados().value("fichas").toObject();
    // No plot is listed at this point, so a save that rebuilt the records from the table alone
    // would have erased both of these.
    EXPECT_EQ(fichas.keys(), (QStringList{"T-01", "T-02"}));
    EXPECT_EQ(fichas.value("T-01").toObject().value("cultura").toString(), QStringLiteral("Soja"));

    // The drawing actions still redo their layer, commit and report none.
    const int commits = host.commits();
    j.botao("vindraEscrever")->click();
    EXPECT_EQ(host.commits(), commits + 1);
    EXPECT_TRUE(d->temCamada(kRotulos));
    EXPECT_EQ(d->contarEntidades(kRotulos), 0);
    EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Talhões — nomes, cultura e área útil escritos em 0 "
                                                    "talhão(ões) (camada TALHÕES - RÓTULOS)."));
    j.botao("vindraQuadro")->click();
    ASSERT_TRUE(d->temTabelaPendente());
    // With no plot there is no extent to derive the height from; the frame is still placed, with
    // this height and only its total row.
    EXPECT_DOUBLE_EQ(d->tabelasPendentes().front().alturaTexto, 2.0);
    ASSERT_EQ(d->tabelasPendentes().front().linhas.size(), 1u);
    EXPECT_EQ(d->tabelasPendentes().front().linhas[0][0], QStringLiteral("TOTAL"));
    // Inserting the frame closes the window. Running the deferred deletion here lets it go before
    // the test ends.
    processarExclusoes();
}

TEST_F(JanelaTalhoes, MostrarDestacaUmOuTodos)
{
    fazenda();
    Janela j = abrir();
    ASSERT_TRUE(j.dlg);
    const int commits = host.commits();
    // Clears the current cell, since it decides what is shown: no current row means every plot, a
    // current row means that one alone.
    j.tabela->setCurrentCell(-1, -1);
    j.botao("vindraMostrar")->click();
    const HostSim::Previa& p = host.desenho()->previa();
    EXPECT_TRUE(p.ativa);
    EXPECT_EQ(p.polilinhas.size(), 2u);
    EXPECT_EQ(p.cor, QColor(QStringLiteral("#ffb300")));
    EXPECT_TRUE(p.zoom);

    j.tabela->setCurrentCell(1, 2);
    j.botao("vindraMostrar")->click();
    ASSERT_EQ(host.desenho()->previa().polilinhas.size(), 1u);
    EXPECT_EQ(host.desenho()->previa().polilinhas[0], retangulo(200, 0, 100, 100));
    // The highlight is a preview, not an entity, so neither click may count as a change to the
    // drawing.
    EXPECT_EQ(host.commits(), commits);
}

// Rewriting clears the window's own labels and draws new ones. Doing it twice shows that the
// second pass replaces the first one's labels and still leaves the far text alone.
TEST_F(JanelaTalhoes, EscreverRotulosRefazACamadaEGuardaOsDeOutrasFazendas)
{
    SimDesenho* d = fazenda();
    d->adicionarCamada(kRotulos, QColor(Qt::red));
    d->adicionarTexto(texto(QStringLiteral("Velho"), {60, 60}, kRotulos));          // inside T-01: redone
    d->adicionarTexto(texto(QStringLiteral("T-9"), {5000, 5000}, kRotulos));        // another farm: kept
    Janela j = abrir();
    ASSERT_TRUE(j.dlg);
    j.tabela->item(0, 2)->setText(QStringLiteral("Soja"));

    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        const int commits = host.commits();
        j.botao("vindraEscrever")->click();
        EXPECT_EQ(host.commits(), commits + 1);
        EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Talhões — nomes, cultura e área útil escritos em 2 "
                                                        "talhão(ões) (camada TALHÕES - RÓTULOS)."));
        // The layer was created red above; writing labels sets its colour again, even on a layer
        // that already exists.
        EXPECT_EQ(d->corDaCamada(kRotulos), QColor(QStringLiteral("#fff3c4")));
        const std::vector<KorvTexto> t = d->textosDaCamada(kRotulos);
        // One kept text, three lines for T-01 (name, crop, net area) and two for T-02, which has
        // no crop. The kept text comes first because the new labels are added after it.
        ASSERT_EQ(t.size(), 6u);
        EXPECT_EQ(t[0].texto, QStringLiteral("T-9"));
        // The side of the 1 ha square over 18, about 5,56; the lines under the name use 0,7 of it.
        const double h = 100.0 / 18.0;
        struct Esperado {
            const char* texto;
            double x, y, altura;
        };
        // The block is centred on the plot's middle with 1,2 h between lines. Three lines sit at
        // about y 56,67, 50 and 43,33; two lines at 50 ± 0,6 h, about 53,33 and 46,67.
        const Esperado esperados[] = {
            {"T-01", 50, 50 + 1.2 * h, h}, {"Soja", 50, 50, 0.7 * h}, {"0,9900 ha", 50, 50 - 1.2 * h, 0.7 * h},
            {"T-02", 250, 50 + 0.6 * h, h}, {"0,9000 ha", 250, 50 - 0.6 * h, 0.7 * h},
        };
        for (size_t i = 0; i < 5; ++i) {
            const KorvTexto& k = t[i + 1];
            const Esperado& e = esperados[i];
            EXPECT_EQ(k.texto, QString::fromUtf8(e.texto));
            EXPECT_NEAR(k.posicao.x(), e.x, 1e-9);
            EXPECT_NEAR(k.posicao.y(), e.y, 1e-9);
            EXPECT_NEAR(k.altura, e.altura, 1e-9);
            EXPECT_EQ(k.cor, QColor(QStringLiteral("#fff3c4")));
            EXPECT_EQ(k.alinhamentoH, 1);
            EXPECT_EQ(k.alinhamentoV, 2);
            EXPECT_EQ(k.angulo, 0.0);
        }
    }
}

// Testing only whether an old label lies inside the outline would miss these, and each writing
// would add another set. The count of four is the kept text plus one set of name, crop and area.
TEST_F(JanelaTalhoes, EscreverDuasVezesEmTalhaoFinoOuConcavoDeixaUmJogo)
{
    struct Caso {
        const char* nome;
        std::vector<QPointF> anel; // the centroid's label block reaches outside it
    };
    // In the U, the centroid is near (150, 145): x by symmetry, y from (90 000 × 150 - 28 000 ×
    // 160) / 62 000. The gap runs from x 100 to 200 above y 20, so the labels stand outside the
    // plot itself.
    const Caso casos[] = {
        {"faixa fina", retangulo(0, 0, 1000, 5)},
        {"U com o centroide no vão", {{0, 0}, {300, 0}, {300, 300}, {200, 300}, {200, 20}, {100, 20}, {100, 300},
                                      {0, 300}, {0, 0}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SimDesenho* d = host.novoDesenho();
        d->adicionarPolilinha(c.anel, QStringLiteral("TALHÕES"));
        d->adicionarTexto(texto(QStringLiteral("T-9"), {5000, 5000}, kRotulos)); // another farm: kept
        Janela j = abrir();
        ASSERT_TRUE(j.dlg);
        j.tabela->item(0, 2)->setText(QStringLiteral("Soja"));
        for (int vez = 0; vez < 2; ++vez) {
            j.botao("vindraEscrever")->click();
            const auto t = d->textosDaCamada(kRotulos);
            ASSERT_EQ(t.size(), 4u) << vez;
            EXPECT_EQ(t[0].texto, QStringLiteral("T-9"));
            EXPECT_EQ(t[1].texto, QStringLiteral("T-01"));
        }
        delete j.dlg.data();
    }
}

TEST_F(JanelaTalhoes, AlturaDosRotulosPelaArea)
{
    struct Caso {
        double lado;
        double nome, resto;
    };
    // The name's height is the square's side over 18, held between 0,5 and 40. Side 8 gives 0,44
    // and is raised to 0,5; side 1000 gives 55,6 and is cut to 40. The other line is 0,7 of the
    // result after the limits, so 0,35 and 28.
    const Caso casos[] = {{100, 100.0 / 18, 0.7 * 100.0 / 18}, {8, 0.5, 0.35}, {1000, 40, 28}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.lado);
        SimDesenho* d = host.novoDesenho();
        d->adicionarPolilinha(retangulo(0, 0, c.lado, c.lado), QStringLiteral("TALHÕES"));
        Janela j = abrir();
        ASSERT_TRUE(j.dlg);
        j.botao("vindraEscrever")->click();
        const auto t = d->textosDaCamada(kRotulos);
        ASSERT_EQ(t.size(), 2u);
        EXPECT_NEAR(t[0].altura, c.nome, 1e-9);
        EXPECT_NEAR(t[1].altura, c.resto, 1e-9);
        delete j.dlg.data();
    }
}

// Crops are matched by a key that ignores case and outer spaces, so two spellings share one colour
// and count once. Plots without a crop form a key of their own and get grey.
TEST_F(JanelaTalhoes, ColorirPorCultura)
{
    struct Caso {
        const char* nome;
        const char* cultura0;
        const char* cultura1;
        const char* cor0;
        const char* cor1;
        int chaves;
    };
    // A crop without a fixed colour takes the palette entry for its place among the keys, and the
    // empty key holds a place too. Aveia is therefore #c76bd6 when it comes second, after the
    // empty key, and #5c9ded when it comes first.
    const Caso casos[] = {
        {"mesma cultura em outra grafia", "Soja", "  SOJA ", "#e6c229", "#e6c229", 1},
        {"sem cultura fica cinza e conta como chave", "", "Aveia", "#9e9e9e", "#c76bd6", 2},
        {"culturas fora da tabela pela paleta", "Aveia", "Centeio", "#5c9ded", "#c76bd6", 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SimDesenho* d = fazenda();
        Janela j = abrir();
        ASSERT_TRUE(j.dlg);
        j.tabela->item(0, 2)->setText(QString::fromUtf8(c.cultura0));
        j.tabela->item(1, 2)->setText(QString::fromUtf8(c.cultura1));
        // Colouring again must replace the hatches: two plots still give two hatches after the
        // second click, though each click is a commit.
        for (int vez = 0; vez < 2; ++vez) {
            const int commits = host.commits();
            j.botao("vindraColorir")->click();
            EXPECT_EQ(host.commits(), commits + 1);
        }
        EXPECT_EQ(d->corDaCamada(kMapa), QColor(QStringLiteral("#9ccc65")));
        const auto h = d->hachurasDaCamada(kMapa);
        ASSERT_EQ(h.size(), 2u);
        EXPECT_EQ(h[0].contorno, retangulo(0, 0, 100, 100));
        QColor e0(QString::fromUtf8(c.cor0)), e1(QString::fromUtf8(c.cor1));
        // QColor compares alpha as well, so the expected colours need the same transparency as the
        // hatches.
        e0.setAlpha(110);
        e1.setAlpha(110);
        EXPECT_EQ(h[0].cor, e0);
        EXPECT_EQ(h[1].cor, e1);
        EXPECT_EQ(host.ultimaMensagem(),
                  QStringLiteral("Talhões — mapa colorido por cultura (%1 cultura(s)) na camada TALHÕES - MAPA.")
                      .arg(c.chaves));
        delete j.dlg.data();
    }
}

// The button only hands the host a table that waits for a click in the drawing. Nothing has been
// inserted yet, hence no commit, and the window gets out of the way for that click.
TEST_F(JanelaTalhoes, InserirQuadroFechaAJanelaSemCommit)
{
    SimDesenho* d = fazenda();
    Janela j = abrir();
    ASSERT_TRUE(j.dlg);
    j.uso(0)->setCurrentText(QStringLiteral("Agricultura"));
    j.tabela->item(0, 2)->setText(QStringLiteral("Soja"));
    // Taken after the edits, which were stored as they were made, so closing the window should
    // find nothing further to change.
    const QJsonObject antes = d->readData(kChave);
    const int commits = host.commits();
    j.botao("vindraQuadro")->click();
    processarExclusoes();

    EXPECT_FALSE(j.dlg);
    EXPECT_EQ(host.commits(), commits);
    EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Talhões — clique no desenho para posicionar o quadro"));
    EXPECT_EQ(d->readData(kChave), antes);
    ASSERT_TRUE(d->temTabelaPendente());
    const HostSim::Tabela& t = d->tabelasPendentes().front();
    EXPECT_EQ(t.titulo, QStringLiteral("QUADRO DE TALHÕES"));
    EXPECT_EQ(t.cabecalhos, (QStringList{"TALHÃO", "USO", "CULTURA / ESPÉCIE", "VARIEDADE / CLONE", "SAFRA / PLANTIO",
                                         "ESPAÇAMENTO", "ÁREA TOTAL (ha)", "ÁREA ÚTIL (ha)"}));
    ASSERT_EQ(t.linhas.size(), 3u);
    EXPECT_EQ(t.linhas[0], (QStringList{"T-01", "Agricultura", "Soja", "", "", "", "1,0000", "0,9900"}));
    EXPECT_EQ(t.linhas[2], (QStringList{"TOTAL", "", "", "", "", "", "2,0000", "1,8900"}));
    EXPECT_DOUBLE_EQ(t.alturaTexto, 2.0); // 300 wide: 300 / 150
}

TEST_F(JanelaTalhoes, AlturaDoQuadroPelaExtensao)
{
    struct Caso {
        double w, h, altura;
    };
    // The height is the larger side, here the width, over 150, brought to a step of 0,5 and held
    // to at most 50. Thus 1500 gives 10, 100 gives 0,67 and becomes 0,5, 1000 gives 6,67 and
    // becomes 6,5, and 20000 gives 133 and stops at 50.
    const Caso casos[] = {{1500, 900, 10}, {100, 50, 0.5}, {20000, 5000, 50}, {1000, 10, 6.5}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.w);
        SimDesenho* d = host.novoDesenho();
        // The corner is far from the origin, so a height derived from coordinates instead of from
        // the extent would hit the upper limit in every case.
        d->adicionarPolilinha(retangulo(700000, 7000000, c.w, c.h), QStringLiteral("TALHÕES"));
        Janela j = abrir();
        ASSERT_TRUE(j.dlg);
        j.botao("vindraQuadro")->click();
        ASSERT_TRUE(d->temTabelaPendente());
        EXPECT_DOUBLE_EQ(d->tabelasPendentes().front().alturaTexto, c.altura);
        processarExclusoes();
    }
}

// Three answers to the file dialog in a row: a name without extension, a name with it in capitals,
// and a cancel. The host's logs add up over the whole test, so the later counts include the
// earlier saves.
TEST_F(JanelaTalhoes, PlanilhaGravadaEEntregueAoHost)
{
    QTemporaryDir tmp;
    fazenda();
    Janela j = abrir();
    ASSERT_TRUE(j.dlg);
    j.tabela->item(0, 2)->setText(QStringLiteral("Soja"));
    const int commits = host.commits();

    host.responderArquivoSalvar(tmp.filePath(QStringLiteral("safra")));
    j.botao("vindraExcel")->click();
    const QString caminho = tmp.filePath(QStringLiteral("safra.xlsx"));
    ASSERT_TRUE(QFile::exists(caminho));
    // A finished file is also handed to the host to open, which is how the tests tell a completed
    // export from one that stopped.
    EXPECT_EQ(host.arquivosAbertos(), QStringList{caminho});
    EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Talhões — planilha salva em ") + caminho);
    const auto dialogos = host.dialogosDeArquivo();
    ASSERT_EQ(dialogos.size(), 1u);
    EXPECT_TRUE(dialogos[0].salvar);
    EXPECT_EQ(dialogos[0].pai, j.dlg.data());
    EXPECT_EQ(dialogos[0].titulo, QStringLiteral("Salvar planilha dos talhões"));
    EXPECT_EQ(dialogos[0].nomePadrao, QStringLiteral("Talhões.xlsx"));
    EXPECT_EQ(dialogos[0].filtro, QStringLiteral("Planilha do Excel (*.xlsx)"));
    EXPECT_EQ(host.commits(), commits);

    // The contents are checked only where Python has openpyxl; elsewhere the test still covers the
    // file's existence and the messages.
    if (TestSupport::pythonTemModulo(QStringLiteral("openpyxl"))) {
        const TestSupport::Saida s = TestSupport::rodar(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, openpyxl\n"
                            "ws = openpyxl.load_workbook(sys.argv[1])['Talhões']\n"
                            "print('|'.join(str(ws.cell(row=r, column=c).value) for r in (2, 3) for c in (1, 3)))"),
             caminho});
        EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
        // Row 2 is the first plot. T-02's crop prints as nothing, so its cell holds an empty text;
        // a cell without a value would print as "None".
        EXPECT_EQ(s.out.trimmed(), QStringLiteral("T-01|Soja|T-02|"));
    }

    // A name already ending in the extension in capitals stays as chosen.
    host.responderArquivoSalvar(tmp.filePath(QStringLiteral("OUTRA.XLSX")));
    j.botao("vindraExcel")->click();
    EXPECT_TRUE(QFile::exists(tmp.filePath(QStringLiteral("OUTRA.XLSX"))));
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("OUTRA.XLSX.xlsx"))));

    // Cancelled: nothing at all.
    const QStringList mensagens = host.mensagens();
    host.responderArquivoSalvar(QString());
    j.botao("vindraExcel")->click();
    EXPECT_EQ(host.mensagens(), mensagens);
    EXPECT_EQ(host.arquivosAbertos().size(), 2);
    EXPECT_TRUE(host.caixas().empty());
}

// The name chosen was "safra", so the file dialog had no reason to ask about "safra.xlsx". The
// window adds the extension itself and must therefore put the question about the existing file
// itself.
TEST_F(JanelaTalhoes, PlanilhaComExtensaoAcrescentadaNaoSobrescreveSemPerguntar)
{
    QTemporaryDir tmp;
    const QString caminho = tmp.filePath(QStringLiteral("safra.xlsx"));
    fazenda();
    Janela j = abrir();
    ASSERT_TRUE(j.dlg);
    // Refusal comes first because the list of opened files adds up: it must still be empty after
    // the "no" and hold one entry after the "yes".
    for (bool sim : {false, true}) {
        SCOPED_TRACE(sim);
        {
            // The inner block closes the file, which flushes the old contents to disk before the
            // window looks at it.
            QFile f(caminho);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("planilha anterior");
        }
        host.responderArquivoSalvar(tmp.filePath(QStringLiteral("safra")));
        host.responderPergunta(sim);
        j.botao("vindraExcel")->click();
        const auto caixas = host.caixas();
        ASSERT_FALSE(caixas.empty());
        EXPECT_EQ(caixas.back().tipo, HostSim::TipoCaixa::Pergunta);
        EXPECT_EQ(caixas.back().titulo, QStringLiteral("Talhões"));
        EXPECT_EQ(caixas.back().pai, j.dlg.data());
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Both directions in one check: the old contents are still there exactly when the answer
        // was no.
        EXPECT_EQ(f.readAll() == "planilha anterior", !sim);
        EXPECT_EQ(host.arquivosAbertos().size(), sim ? 1 : 0);
    }
    // One answer was queued per pass and none is left, so each save asked its question.
    EXPECT_EQ(host.respostasRestantes(), 0);
}

TEST_F(JanelaTalhoes, PlanilhaQueNaoPodeSerGravadaAvisa)
{
    QTemporaryDir tmp;
    fazenda();
    Janela j = abrir();
    ASSERT_TRUE(j.dlg);
    const QStringList mensagens = host.mensagens();
    // The folder does not exist, so the writing fails after a name was validly chosen. The name
    // already has its extension, which keeps the overwrite question out of this test.
    host.responderArquivoSalvar(tmp.filePath(QStringLiteral("não/existe/safra.xlsx")));
    j.botao("vindraExcel")->click();
    const auto caixas = host.caixas();
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].tipo, HostSim::TipoCaixa::Aviso);
    EXPECT_EQ(caixas[0].titulo, QStringLiteral("Talhões"));
    EXPECT_EQ(caixas[0].pai, j.dlg.data());
    EXPECT_TRUE(caixas[0].texto.startsWith(QStringLiteral("Não foi possível salvar a planilha:\n")));
    // The box must say more than the fixed sentence: some reason has to follow it.
    EXPECT_GT(caixas[0].texto.size(), QStringLiteral("Não foi possível salvar a planilha:\n").size());
    EXPECT_EQ(host.mensagens(), mensagens);
    EXPECT_TRUE(host.arquivosAbertos().isEmpty());
}

// Every way of touching the window is tried after its drawing stopped being the current one. Each
// must close the window, leave the old drawing as it was and put nothing into the new one.
TEST_F(JanelaTalhoes, DesenhoFechadoComAJanelaAberta)
{
    struct Caso {
        const char* nome;
        std::function<void(Janela&)> agir;
        bool avisa = true; // closing the window itself needs no warning
    };
    const Caso casos[] = {
        {"escrever", [](Janela& j) { j.botao("vindraEscrever")->click(); }},
        {"colorir", [](Janela& j) { j.botao("vindraColorir")->click(); }},
        {"mostrar", [](Janela& j) { j.botao("vindraMostrar")->click(); }},
        {"quadro", [](Janela& j) { j.botao("vindraQuadro")->click(); }},
        {"excel", [](Janela& j) { j.botao("vindraExcel")->click(); }},
        {"célula", [](Janela& j) { j.tabela->item(0, 2)->setText(QStringLiteral("Soja")); }},
        {"uso", [](Janela& j) { j.uso(0)->setCurrentText(QStringLiteral("Outro")); }},
        {"desconto", [](Janela& j) { j.descontos->item(0)->setCheckState(Qt::Unchecked); }},
        {"camada", [](Janela& j) { j.camada->setCurrentText(QStringLiteral("Quadras")); }},
        {"fechar", [](Janela& j) { j.dlg->close(); }, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SimDesenho* velho = fazenda();
        Janela j = abrir();
        ASSERT_TRUE(j.dlg);
        // The whole old drawing is compared, not just the window's key, so a stray label, hatch or
        // record would be noticed. The host keeps the former drawing alive, which is why it can be
        // read afterwards.
        const QJsonObject antes = velho->paraJson();
        const size_t caixas = host.caixas().size();
        const int commits = host.commits();
        // Replaces the current drawing behind the window's back; the window only finds out at the
        // next action.
        host.novoDesenho();

        c.agir(j);
        // The control used belongs to the window that is going away and may still be sending its
        // signal, so the deletion is deferred until after the action and carried out here.
        processarExclusoes();
        EXPECT_FALSE(j.dlg);
        EXPECT_EQ(velho->paraJson(), antes);
        EXPECT_FALSE(host.desenho()->temTabelaPendente());
        EXPECT_EQ(host.commits(), commits);
        const auto todas = host.caixas();
        // One warning at most, even though closing the window from the check re-enters the save.
        ASSERT_EQ(todas.size(), caixas + (c.avisa ? 1 : 0));
        if (c.avisa) {
            EXPECT_EQ(todas.back().texto, QStringLiteral("Abra um desenho primeiro."));
            EXPECT_EQ(todas.back().titulo, QStringLiteral("Talhões"));
        }
    }
}

// Two windows on one drawing: each save re-reads the stored records and writes only the fields its own
// window edited, so closing the older window keeps what was typed in the newer one.
TEST_F(JanelaTalhoes, DuasJanelasNoMesmoDesenhoNaoApagamUmaAOutra)
{
    fazenda();
    Janela a = abrir();
    // Opened before anything is typed, so each window's table lacks what the other will store.
    // That makes both of them able to blank the other's fields if a save wrote the whole table.
    Janela b = abrir();
    ASSERT_TRUE(a.dlg && b.dlg);
    ASSERT_NE(a.dlg, b.dlg);
    a.tabela->item(0, 2)->setText(QStringLiteral("Soja"));
    b.tabela->item(1, 2)->setText(QStringLiteral("Milho"));
    b.uso(1)->setCurrentText(QStringLiteral("Agricultura"));
    a.tabela->item(1, 4)->setText(QStringLiteral("2025/26")); // A still shows T-02 without crop
    // The same four fields are checked before any close, after A's and after B's, so a failure
    // shows which save lost them. T-02's record mixes fields from both windows, so records must be
    // merged by field, not replaced whole.
    auto confere = [&] {
        const QJsonObject fichas = dados().value("fichas").toObject();
        EXPECT_EQ(fichas.value("T-01").toObject().value("cultura").toString(), QStringLiteral("Soja"));
        EXPECT_EQ(fichas.value("T-02").toObject().value("cultura").toString(), QStringLiteral("Milho"));
        EXPECT_EQ(fichas.value("T-02").toObject().value("uso").toString(), QStringLiteral("Agricultura"));
        EXPECT_EQ(fichas.value("T-02").toObject().value("safra").toString(), QStringLiteral("2025/26"));
    };
    confere();
    a.dlg->close();
    processarExclusoes();
    confere();
    b.dlg->close();
    processarExclusoes();
    confere();
    Janela c = abrir();
    ASSERT_TRUE(c.dlg);
    EXPECT_EQ(c.celula(0, 2), QStringLiteral("Soja"));
    EXPECT_EQ(c.celula(1, 2), QStringLiteral("Milho"));
    EXPECT_EQ(c.celula(1, 4), QStringLiteral("2025/26"));
}

// Two farms whose plots share names: records stay with their layer, each layer has its own crop map,
// and a drawing stored with name-keyed records only opens with them.
TEST_F(JanelaTalhoes, DuasFazendasNoMesmoDesenho)
{
    // Neither farm has "TALHÕES" in its name, and both hold a plot called T-01. A record found by
    // plot name alone would be shared between them.
    const QString fa = QStringLiteral("FAZENDA A"), fb = QStringLiteral("FAZENDA B");
    // Builds the same drawing twice: once for records typed in the window, once for data seeded in
    // the older form. Each call makes its drawing the current one.
    auto desenho = [&] {
        SimDesenho* d = host.novoDesenho();
        d->adicionarPolilinha(retangulo(0, 0, 100, 100), fa);
        d->adicionarPolilinha(retangulo(1000, 0, 100, 100), fb);
        d->adicionarTexto(texto(QStringLiteral("T-01"), {50, 50}, QStringLiteral("0")));
        d->adicionarTexto(texto(QStringLiteral("T-01"), {1050, 50}, QStringLiteral("0")));
        return d;
    };
    SimDesenho* d = desenho();
    Janela j = abrir();
    ASSERT_TRUE(j.dlg);
    ASSERT_EQ(j.camada->currentText(), fa);
    j.tabela->item(0, 2)->setText(QStringLiteral("Soja"));
    j.botao("vindraColorir")->click();
    EXPECT_EQ(host.ultimaMensagem(),
              QStringLiteral("Talhões — mapa colorido por cultura (1 cultura(s)) na camada FAZENDA A - MAPA."));

    j.camada->setCurrentText(fb);
    ASSERT_EQ(j.tabela->rowCount(), 1);
    EXPECT_EQ(j.celula(0, 0), QStringLiteral("T-01"));
    EXPECT_EQ(j.celula(0, 2), QString()); // farm A's crop does not show on farm B's T-01
    j.tabela->item(0, 2)->setText(QStringLiteral("Milho"));
    j.botao("vindraColorir")->click();
    // Colouring farm B clears only its own map layer. With one layer shared by both farms, this
    // click would have removed A's hatch.
    ASSERT_EQ(d->hachurasDaCamada(fa + " - MAPA").size(), 1u); // farm A's map stays
    ASSERT_EQ(d->hachurasDaCamada(fb + " - MAPA").size(), 1u);
    QColor soja(QStringLiteral("#e6c229")), milho(QStringLiteral("#f08a24"));
    soja.setAlpha(110);
    milho.setAlpha(110);
    EXPECT_EQ(d->hachurasDaCamada(fa + " - MAPA")[0].cor, soja);
    EXPECT_EQ(d->hachurasDaCamada(fb + " - MAPA")[0].cor, milho);

    j.camada->setCurrentText(fa);
    EXPECT_EQ(j.celula(0, 2), QStringLiteral("Soja"));
    delete j.dlg.data();

    // Stored before records were kept per layer: the name-keyed record still applies.
    SimDesenho* antigo = desenho();
    // The older record names no layer, so it goes to the plots layer stored beside it, farm B.
    antigo->writeData(kChave, QJsonObject{{"v", 1}, {"camada", fb},
                                         {"fichas", QJsonObject{{"T-01", QJsonObject{{"cultura", "Café"}}}}}});
    Janela k = abrir();
    ASSERT_TRUE(k.dlg);
    EXPECT_EQ(k.camada->currentText(), fb);
    EXPECT_EQ(k.celula(0, 2), QStringLiteral("Café"));
    // Farm B took the old record; farm A's T-01 is another plot.
    k.camada->setCurrentText(fa);
    EXPECT_EQ(k.celula(0, 2), QString());
}

// "Escrever no desenho" after a concave plot's outline changed: the labels it wrote before lie neither
// inside the new outline nor on its centroid's column, and still go, because the window recorded them.
TEST_F(JanelaTalhoes, RotulosReconhecidosPeloQueAJanelaEscreveu)
{
    // The same U each time, moved east by dx. Its centroid lies in the gap, at x = 150 + dx.
    auto u = [](double dx) {
        std::vector<QPointF> a{{0, 0}, {300, 0}, {300, 300}, {200, 300}, {200, 20}, {100, 20}, {100, 300},
                               {0, 300}, {0, 0}};
        for (QPointF& p : a)
            p.rx() += dx;
        return a;
    };
    SimDesenho* d = host.novoDesenho();
    d->adicionarPolilinha(u(0), QStringLiteral("TALHÕES"));
    d->adicionarTexto(texto(QStringLiteral("T-9"), {5000, 5000}, kRotulos)); // another farm: kept
    d->adicionarTexto(texto(QStringLiteral("Sede"), {-50, -50}, kRotulos));  // typed by the user: kept
    // A new window is opened in each pass, so the memory of the labels written must live in the
    // drawing's data and not in the window.
    for (int vez = 0; vez < 3; ++vez) {
        SCOPED_TRACE(vez);
        // The old labels stand at x 150. The moved outline has its gap from x 140 to 240 and its
        // centroid at x 190, so position alone no longer ties those labels to the plot.
        if (vez == 2) { // the outline moved 40 m east
            d->removeLayer(QStringLiteral("TALHÕES"));
            d->adicionarPolilinha(u(40), QStringLiteral("TALHÕES"));
        }
        Janela j = abrir();
        ASSERT_TRUE(j.dlg);
        j.botao("vindraEscrever")->click();
        const auto t = d->textosDaCamada(kRotulos);
        ASSERT_EQ(t.size(), 4u);
        EXPECT_EQ(t[0].texto, QStringLiteral("T-9"));
        EXPECT_EQ(t[1].texto, QStringLiteral("Sede"));
        EXPECT_EQ(t[2].texto, QStringLiteral("T-01"));
        delete j.dlg.data();
    }
}

// Written, split by the split tool, written again: each piece keeps one name label; the plot redrawn whole
// and written keeps no piece label.
TEST_F(JanelaTalhoes, RotulosDasPecasDaDivisaoSaoRefeitosAoEscrever)
{
    SimDesenho* d = host.novoDesenho();
    d->adicionarPolilinha(retangulo(0, 0, 400, 250), QStringLiteral("TALHÕES"));
    auto nomesEscritos = [&] {
        QStringList r;
        for (const KorvTexto& t : d->textosDaCamada(kRotulos))
            r << t.texto;
        return r;
    };
    // A failed ASSERT in here ends only the lambda; the test goes on and fails at the next
    // comparison of names.
    auto escrever = [&] {
        Janela j = abrir();
        ASSERT_TRUE(j.dlg);
        j.botao("vindraEscrever")->click();
        delete j.dlg.data();
    };
    escrever();
    ASSERT_EQ(nomesEscritos(), (QStringList{"T-01", "10,0000 ha"}));
    vindraDividirTalhao(&host);
    ASSERT_TRUE(d->clicarDentro({50, 50}));
    // The answer is queued before the cut is finished, because finishing it is what raises the
    // question.
    host.responderPergunta(true);
    ASSERT_TRUE(d->terminarDesenho({{150, -50}, {150, 300}}));
    // The split tool adds a name for each piece and leaves the window's two labels where they are,
    // so four texts are there until the next writing.
    ASSERT_EQ(nomesEscritos(), (QStringList{"T-01", "10,0000 ha", "T-01 A", "T-01 B"}));
    escrever();
    QStringList nomes = nomesEscritos();
    // Sorted because the order of the pieces is not part of the check. The cut at x 150 leaves 150
    // × 250 = 3,75 ha and 250 × 250 = 6,25 ha.
    nomes.sort();
    EXPECT_EQ(nomes, (QStringList{"3,7500 ha", "6,2500 ha", "T-01 A", "T-01 B"}));

    // Redrawn whole, the plot takes its name from the labels inside it, as assembly reads them; one set stays.
    d->removeLayer(QStringLiteral("TALHÕES"));
    d->adicionarPolilinha(retangulo(0, 0, 400, 250), QStringLiteral("TALHÕES"));
    // Read before writing, since writing replaces the labels the name is taken from. More than one
    // name lies inside the plot, so the test asks the assembly function for its pick instead of
    // fixing one.
    const QString nome = talhoesDoDesenho(d, QStringLiteral("TALHÕES")).at(0).nome;
    escrever();
    EXPECT_EQ(nomesEscritos(), (QStringList{nome, "10,0000 ha"}));
}

// Labels written before the window kept records, for an outline that has moved since: the first write
// takes them as its own all the same; other texts of the layer stay.
TEST_F(JanelaTalhoes, RotulosAntigosDeContornoQueMudouSaoRefeitos)
{
    // Nothing is stored in this drawing, so the window has no list of its labels and must
    // recognise them by wording and nearness together. "T-01" at x 1050 has the wording but is far
    // away; "Sede" is near but is neither the plot's name nor an area.
    SimDesenho* d = host.novoDesenho();
    d->adicionarPolilinha(retangulo(60, 0, 100, 100), QStringLiteral("TALHÕES"));
    d->adicionarTexto(texto(QStringLiteral("T-01"), {50, 56}, kRotulos));      // the old block, left of
    d->adicionarTexto(texto(QStringLiteral("1,0000 ha"), {50, 44}, kRotulos)); // the moved outline
    d->adicionarTexto(texto(QStringLiteral("T-01"), {1050, 50}, kRotulos));    // another farm's: far away
    d->adicionarTexto(texto(QStringLiteral("Sede"), {40, 40}, kRotulos));      // typed by the user
    Janela j = abrir();
    ASSERT_TRUE(j.dlg);
    j.botao("vindraEscrever")->click();
    QStringList r;
    for (const KorvTexto& t : d->textosDaCamada(kRotulos))
        r << t.texto;
    EXPECT_EQ(r, (QStringList{"T-01", "Sede", "T-01", "1,0000 ha"}));
    // Two texts read "T-01" at the end; the position shows that the first is the other farm's,
    // kept in place, and not a rewritten one.
    EXPECT_EQ(d->textosDaCamada(kRotulos)[0].posicao, QPointF(1050, 50));
}

// An older window closed after a newer one changed the discounts keeps them, and writes labels with the
// crop the newer one stored.
TEST_F(JanelaTalhoes, JanelaMaisAntigaNaoDesfazOQueANovaGuardou)
{
    // Both windows start from the same stored state, and only the newer one changes it. The older
    // one still shows T-01 without a crop, so its labels can say "Milho" only by reading the
    // records again before writing.
    SimDesenho* d = fazenda();
    Janela velha = abrir();
    Janela nova = abrir();
    ASSERT_TRUE(velha.dlg && nova.dlg);
    nova.itemDesconto(QStringLiteral("Quadras"))->setCheckState(Qt::Checked);
    nova.tabela->item(0, 2)->setText(QStringLiteral("Milho"));
    velha.botao("vindraEscrever")->click();
    QStringList r;
    for (const KorvTexto& t : d->textosDaCamada(kRotulos))
        r << t.texto;
    EXPECT_TRUE(r.contains(QStringLiteral("Milho"))) << r.join(" | ").toStdString();
    velha.dlg->close();
    processarExclusoes();
    // The older window's list never had Quadras ticked. It did not change the discounts itself, so
    // its closing save must not bring back the list it opened with.
    EXPECT_EQ(dados().value("descontos").toArray(), (QJsonArray{"APP", "Estradas", "Quadras"}));
    EXPECT_EQ(dados().value("camada").toString(), QStringLiteral("TALHÕES"));
    // A choice the older window makes afterwards is its own again.
    nova.itemDesconto(QStringLiteral("APP"))->setCheckState(Qt::Unchecked);
    // The change comes from the window still open, the newer one: APP goes, and the Quadras tick
    // it made before the other window closed is still there.
    EXPECT_EQ(dados().value("descontos").toArray(), (QJsonArray{"Estradas", "Quadras"}));
}
