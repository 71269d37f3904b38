// The machine data import window driven through the simulated host: reading a folder or a ZIP, the
// tree and its check boxes, the texts, the zone question, the drawing batch, the record and settings.
#include "common/Ferramentas.h"

#include "formats/Numeros.h"
#include "formats/Zip.h"
#include "john_deere/JohnDeereGen4.h"
#include "john_deere/ui/JohnDeereJanela.h"
#include "plots/ui/TalhoesJanela.h"

#include "john_deere/JohnDeereApoio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPolygonF>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace JdApoio;
using HostSim::TipoCaixa;

namespace {

// The window title adds " — Vindra" to this text, while the message boxes carry it as it stands,
// so both forms are checked from one constant.
const QString kTitulo = QStringLiteral("Importar Dados de Máquina — John Deere");

// The U-shaped plot of the export below.
const Anel kU = {{-51.0, -23.5},  {-50.99, -23.5},  {-50.99, -23.49}, {-50.992, -23.49},
                 {-50.992, -23.498}, {-50.998, -23.498}, {-50.998, -23.49}, {-51.0, -23.49}};

// Two clients, three farms: a plot with a hole and two lines, a U-shaped plot, a plot without boundary.
Arquivos exportacao()
{
    const Anel& u = kU;
    // Several entries are odd on purpose. The farm f2 has an empty name and the curve k1 a blank
    // one, so both need a placeholder in the tree. The escaped client name must come out as "Agro
    // <Sul>", and b9 cites falta.gjson, which is not among the files returned below, so the
    // summary has a missing file to report.
    const QByteArray xml = masterData(
        cliente("c1", "Agro &lt;Sul&gt;") + fazenda("f1", "Boa Vista", "c1") + fazenda("f2", "", "c1")
        + cliente("c2", "Outro") + fazenda("f3", "Três Irmãos", "c2") + talhao("t1", "T-01", "f1")
        + talhao("t2", "U", "f2") + talhao("t3", "Sem limite", "f3") + limite("b1", "Externo", "t1", "b1.gjson")
        + limite("b2", "U", "t2", "b2.gjson") + curva("k1", "  ", "t1", "k1.gjson")
        + linhaAB("a1", "AB 1", "t1", {-51.02, -23.52}, {-51.01, -23.52}) + limite("b9", "x", "t1", "falta.gjson"));
    // The keys are paths relative to the export's root. The first boundary has two rings, an outer
    // square of 0.02 degrees and a hole of 0.002. The curve has three passes, which with the AB
    // line give the four guide lines expected after an import.
    return {{QStringLiteral("MasterData.xml"), xml},
            {QStringLiteral("SpatialFiles/b1.gjson"),
             geojsonLimite({{quadrado(-51.03, -23.53, 0.02), quadrado(-51.025, -23.525, 0.002)}})},
            {QStringLiteral("SpatialFiles/b2.gjson"), geojsonLimite({{u}})},
            {QStringLiteral("SpatialFiles/k1.gjson"),
             geojsonCurva({{{-51.02, -23.52}, {-51.02, -23.51}}, {{-51.019, -23.52}, {-51.019, -23.51}},
                           {{-51.018, -23.52}, {-51.018, -23.51}}})}};
}

// ASSERT_TRUE returns from the function it stands in, so this helper must be void, and a failed
// open ends the writing here without ending the calling test by itself.
void gravar(const QString& pasta, const Arquivos& arquivos)
{
    for (const auto& [nome, bytes] : arquivos) {
        const QString caminho = pasta + QLatin1Char('/') + nome;
        // The names may hold subfolders such as SpatialFiles/, which QFile does not create when it
        // opens a file for writing.
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
}

// Each test gets its own temporary folder holding a freshly written export, so a test may add
// files to it or read from it without affecting the others.
class JanelaJd : public Ferramentas::TesteDeJanela {
public:
    void SetUp() override
    {
        TesteDeJanela::SetUp();
        ASSERT_TRUE(tmp.isValid());
        pasta = tmp.filePath(QStringLiteral("Gen4"));
        gravar(pasta, exportacao());
    }

    // Opens the window and loads the given path through its own button. It returns null when the
    // window does not open, so callers assert on the result before they use it.
    QDialog* abrirELer(const QString& caminho)
    {
        QDialog* j = Ferramentas::abrirJanela(host, vindraJohnDeere);
        // An EXPECT with an explicit return stands here because ASSERT returns no value and would
        // not compile in a function that returns a pointer.
        EXPECT_NE(j, nullptr);
        if (!j)
            return nullptr;
        // The answer to the file question must be set before the click, because click() runs the
        // connected slot at once.
        host.responderArquivoAbrir(caminho);
        w<QPushButton>(j, "jdAbrir")->click();
        return j;
    }

    // Searches the first column at every depth for the exact text, so the text must be unique in
    // the tree. With no match value(0) gives null, which callers check before going on.
    QTreeWidgetItem* item(QDialog* j, const QString& texto)
    {
        const auto achados = w<QTreeWidget>(j, "jdArvore")->findItems(texto, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(achados.size(), 1) << texto.toStdString();
        return achados.value(0);
    }

    QTemporaryDir tmp;
    QString pasta;
};

// The hectares of the two plots with a boundary (the first one less its hole).
double areaDosDoisTalhoes()
{
    // The hole is subtracted and the plot without boundary adds nothing, so this is the area
    // expected both in the selection text and in the final message.
    return JohnDeereGen4::areaHa(quadrado(-51.03, -23.53, 0.02)) - JohnDeereGen4::areaHa(quadrado(-51.025, -23.525, 0.002))
           + JohnDeereGen4::areaHa(kU);
}

} // namespace

TEST_F(JanelaJd, ArvoreTextosEMarcacoes)
{
    // Zone 23 is a deliberate mismatch. The plots lie near longitude -51, and (180 - 51) / 6 =
    // 21.5 puts them in zone 22, so the zone label has to add its warning.
    desenho->definirFuso(23);
    QDialog* j = abrirELer(pasta + QStringLiteral("/MasterData.xml"));
    ASSERT_TRUE(j);
    EXPECT_EQ(j->objectName(), QStringLiteral("vindraJdDialog"));
    EXPECT_EQ(j->windowTitle(), kTitulo + QStringLiteral(" — Vindra"));
    EXPECT_TRUE(host.caixas().empty());
    EXPECT_EQ(w<QLineEdit>(j, "jdArquivo")->text(), QDir::toNativeSeparators(pasta + QStringLiteral("/MasterData.xml")));
    const QString resumo = w<QLabel>(j, "jdResumo")->text();
    // Only the start is compared, since the coloured warning follows. The three passes of k1 count
    // as one adaptive curve here, and the plot without boundary still counts among the three
    // plots.
    EXPECT_TRUE(resumo.startsWith(QStringLiteral("Monitor Gen4 · 2 cliente(s) · 3 fazenda(s) · <b>3 talhões</b> · 1 área(s) "
                                                 "interna(s) · 1 curva(s) adaptativa(s) · 1 linha(s) AB<br><span style='color:#b26a00'>")))
        << resumo.toStdString();
    EXPECT_TRUE(resumo.contains(QStringLiteral("1 arquivo(s) citado(s)")));
    EXPECT_EQ(w<QLabel>(j, "jdFuso")->text(),
              QStringLiteral("WGS84 do monitor → SIRGAS 2000 / UTM 23S (fuso do desenho) — atenção: os talhões estão no fuso 22"));

    auto* arvore = w<QTreeWidget>(j, "jdArvore");
    // The top level holds the clients, with farms, plots and lines nested below, so a plot's
    // parent() is its farm.
    ASSERT_EQ(arvore->topLevelItemCount(), 2);
    EXPECT_EQ(arvore->topLevelItem(0)->text(0), QStringLiteral("Agro <Sul>"));
    QTreeWidgetItem* t1 = item(j, QStringLiteral("T-01"));
    ASSERT_TRUE(t1);
    EXPECT_EQ(t1->checkState(0), Qt::Checked);
    EXPECT_EQ(t1->text(2), QStringLiteral("1"));
    EXPECT_EQ(t1->text(3), QStringLiteral("1 curva(s), 1 AB"));
    EXPECT_EQ(t1->toolTip(0), QStringLiteral("Limite(s): Externo"));
    ASSERT_EQ(t1->childCount(), 2);
    EXPECT_EQ(t1->child(0)->text(0), QStringLiteral("(sem nome)"));
    EXPECT_EQ(t1->child(0)->text(3), QStringLiteral("curva adaptativa · 3 passada(s)"));
    EXPECT_EQ(t1->child(1)->text(3), QStringLiteral("linha AB"));
    EXPECT_EQ(t1->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(item(j, QStringLiteral("(sem fazenda)")));

    QTreeWidgetItem* sem = item(j, QStringLiteral("Sem limite"));
    ASSERT_TRUE(sem);
    EXPECT_EQ(sem->text(1), QStringLiteral("sem limite"));
    EXPECT_EQ(sem->checkState(0), Qt::Unchecked);
    // A plot without boundary starts unchecked and disabled for the user, and as it is the sole
    // plot of the second client, that client's box starts unchecked too.
    EXPECT_FALSE(sem->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(arvore->topLevelItem(1)->checkState(0), Qt::Unchecked);
    auto* selecao = w<QLabel>(j, "jdSelecao");
    EXPECT_TRUE(selecao->text().startsWith(QStringLiteral("2 talhão(ões) marcado(s) · "))) << selecao->text().toStdString();

    // The client's box reaches the plot without boundary; a plot's box leaves its lines alone.
    w<QPushButton>(j, "jdTodos")->click();
    EXPECT_EQ(sem->checkState(0), Qt::Checked);
    EXPECT_TRUE(selecao->text().startsWith(QStringLiteral("3 talhão(ões)")));
    // T-01 is the one plot of its farm, so the farm becomes unchecked. The client still has the U
    // checked under another farm and becomes partial. The count falls from 3 to 2.
    t1->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(t1->parent()->checkState(0), Qt::Unchecked);
    EXPECT_EQ(arvore->topLevelItem(0)->checkState(0), Qt::PartiallyChecked);
    EXPECT_TRUE(selecao->text().startsWith(QStringLiteral("2 talhão(ões)")));
    // The lines option checks the guide lines without checking the plot above them, so the number
    // of selected plots must stay at 2.
    w<QCheckBox>(j, "jdLinhas")->setChecked(true);
    EXPECT_EQ(t1->child(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(t1->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(selecao->text().startsWith(QStringLiteral("2 talhão(ões)")));
    arvore->topLevelItem(1)->setCheckState(0, Qt::Unchecked); // a client's box reaches its plots
    EXPECT_TRUE(selecao->text().startsWith(QStringLiteral("1 talhão(ões)")));
    // The selection is now T-01 and the U, the two plots with a boundary, so the full text can be
    // compared with the computed area.
    t1->setCheckState(0, Qt::Checked);
    EXPECT_EQ(selecao->text(), QStringLiteral("2 talhão(ões) marcado(s) · %1 ha")
                                   .arg(Numeros::br(areaDosDoisTalhoes(),
                                                    2)));
    // This button clears the plots and leaves the lines checked. Checked lines alone do not enable
    // the import, which needs at least one plot.
    w<QPushButton>(j, "jdNenhum")->click();
    EXPECT_FALSE(w<QPushButton>(j, "jdImportar")->isEnabled());
    EXPECT_EQ(selecao->text(), QStringLiteral("0 talhão(ões) marcado(s) · 0,00 ha"));
    EXPECT_EQ(t1->child(1)->checkState(0), Qt::Checked);

    // A later load that fails keeps the tree.
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("nada")));
    host.responderArquivoAbrir(tmp.filePath(QStringLiteral("nada")));
    w<QPushButton>(j, "jdAbrir")->click();
    // The first load raised no box, so the single box here belongs to the empty folder.
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].texto, QStringLiteral("Nada para ler em nada."));
    EXPECT_EQ(arvore->topLevelItemCount(), 2);
}

TEST_F(JanelaJd, ImportaComoUmLoteEGuardaORegistro)
{
    {
        // The inner scope destroys the settings object before the window opens, and QSettings
        // writes its pending changes when destroyed.
        QSettings cfg = vindraSettings();
        cfg.setValue(QStringLiteral("VINDRA/jdLinhas"), true);
    }
    desenho->adicionarCamada(QStringLiteral("ATUAL"), Qt::black);
    // The import creates layers of its own, and the test later checks that this one is still
    // current.
    desenho->setCurrentLayer(QStringLiteral("ATUAL"));
    // An unrelated key in the plots' record shows later whether an import into two layers has
    // touched that record.
    desenho->writeData(QStringLiteral("vindraTalhoes"), QJsonObject{{QStringLiteral("outro"), 7}});
    // An earlier entry of the same plot, written by the export, is replaced whole.
    desenho->writeData(QStringLiteral("vindraJohnDeere"),
                       QJsonObject{{QStringLiteral("talhoes"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("t1")},
                                                                                       {QStringLiteral("velho"), 1}}}},
                                   {QStringLiteral("extra"), 5}});

    // A ZIP of the same export, chosen with the suffix in capitals.
    const QString zip = tmp.filePath(QStringLiteral("EXPORT.ZIP"));
    ASSERT_TRUE(OdsWriter::writeZip(zip, exportacao()));
    QDialog* j = abrirELer(zip);
    ASSERT_TRUE(j);
    // The guarded pointer becomes null when the dialog is deleted, which lets the test check the
    // closing without touching a dangling j.
    QPointer<QDialog> vivo(j);
    EXPECT_TRUE(w<QCheckBox>(j, "jdLinhas")->isChecked());
    EXPECT_EQ(item(j, QStringLiteral("T-01"))->child(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(w<QLabel>(j, "jdFuso")->text(),
              QStringLiteral("WGS84 do monitor → SIRGAS 2000 / UTM 22S (pela longitude; vira o fuso do desenho)"));

    // An answer of 0 stands for a declined zone question. The import must then stop before it
    // writes, and leave the window open so that the second click can try again.
    host.responderFuso(0);
    w<QPushButton>(j, "jdImportar")->click();
    ASSERT_EQ(host.pedidosDeFuso().size(), 1u);
    EXPECT_EQ(host.pedidosDeFuso()[0].proposto, 22);
    EXPECT_EQ(host.pedidosDeFuso()[0].mensagem,
              QStringLiteral("O desenho ainda não tem fuso. Os talhões estão no fuso 22S — confirme o fuso UTM do desenho."));
    EXPECT_EQ(host.commits(), 0);
    EXPECT_FALSE(desenho->temCamada(QStringLiteral("TALHÕES - BOA VISTA")));

    host.responderFuso(22);
    w<QPushButton>(j, "jdImportar")->click();
    // Outlines, holes, names and guide lines go in as one commit, which is why a single undo at
    // the end removes the import.
    EXPECT_EQ(host.commits(), 1);
    // The two layers counted are those of the farms, not the ones for names, holes and guides. The
    // four lines are the three passes of the curve plus the AB line.
    EXPECT_EQ(host.ultimaMensagem(),
              QStringLiteral("John Deere (Gen4) — 2 talhão(ões), %1 ha, em 2 camada(s); 1 área(s) interna(s); 4 linha(s) de "
                             "direção · SIRGAS 2000 / UTM 22S. Ctrl+Z desfaz.")
                  .arg(Numeros::br(areaDosDoisTalhoes(),
                                   2)));
    // The dialog's deletion is deferred, so pending deletions have to be run before the pointer
    // can be expected to be null.
    Ferramentas::processarExclusoes();
    EXPECT_TRUE(vivo.isNull());

    // The farm without name sorts first, so its layer takes the first colour.
    EXPECT_EQ(desenho->corDaCamada(QStringLiteral("TALHÕES - SEM FAZENDA")), QColor(QStringLiteral("#7cb342")));
    EXPECT_EQ(desenho->corDaCamada(QStringLiteral("TALHÕES - BOA VISTA")), QColor(QStringLiteral("#fbc02d")));
    EXPECT_EQ(desenho->polilinhasDaCamada(QStringLiteral("TALHÕES - BOA VISTA")).size(), 1u);
    EXPECT_EQ(desenho->polilinhasDaCamada(QStringLiteral("TALHÕES - ÁREAS INTERNAS")).size(), 1u);
    const auto guias = desenho->polilinhasDaCamada(QStringLiteral("LINHAS DE DIREÇÃO - JD"));
    ASSERT_EQ(guias.size(), 4u);
    EXPECT_EQ(guias[3].estilo, 2);
    const auto nomes = desenho->textosDaCamada(QStringLiteral("TALHÕES - NOMES"));
    ASSERT_EQ(nomes.size(), 2u);
    EXPECT_EQ(desenho->currentLayer(), QStringLiteral("ATUAL"));
    EXPECT_FALSE(desenho->previa().ativa);

    // The U's label lies inside the U, on one of its arms.
    const auto u = desenho->polilinhasDaCamada(QStringLiteral("TALHÕES - SEM FAZENDA"));
    ASSERT_EQ(u.size(), 1u);
    // The first label belongs to the U, as its farm sorts first. The middle of the U's bounding
    // box falls in the gap between the arms, so a label placed there would fail the next check.
    const QPointF rotulo = nomes[0].posicao;
    EXPECT_TRUE(QPolygonF(QList<QPointF>(u[0].pontos.begin(), u[0].pontos.end())).containsPoint(rotulo, Qt::OddEvenFill));

    const QJsonObject reg = desenho->readData(QStringLiteral("vindraJohnDeere"));
    EXPECT_EQ(reg.value(QStringLiteral("monitor")).toString(), QStringLiteral("Gen4"));
    EXPECT_EQ(reg.value(QStringLiteral("extra")).toInt(), 5);
    const QJsonArray ts = reg.value(QStringLiteral("talhoes")).toArray();
    // The new entry takes the place of the old one with the same id, so there are two entries and
    // not three, while the unrelated "extra" key of the record survives.
    ASSERT_EQ(ts.size(), 2);
    const QJsonObject e = ts[0].toObject();
    EXPECT_FALSE(e.contains(QStringLiteral("velho")));
    EXPECT_EQ(e.value(QStringLiteral("camada")).toString(), QStringLiteral("TALHÕES - BOA VISTA"));
    EXPECT_EQ(e.value(QStringLiteral("internas")).toInt(), 1);
    // The record keeps the curve as one line whatever its number of passes, so T-01 has 2 lines
    // here against 4 polylines in the drawing.
    EXPECT_EQ(e.value(QStringLiteral("linhas")).toArray().size(), 2);
    JohnDeereGen4::Talhao t;
    // The stored text must decode back into the plot with its id and both lines, so the record can
    // restore the plot without the export.
    ASSERT_TRUE(JohnDeereGen4::lerTalhaoGuardado(e.value(QStringLiteral("geo")).toString(), &t));
    EXPECT_EQ(t.id, QStringLiteral("t1"));
    EXPECT_EQ(t.linhas.size(), 2u);
    // Two layers: the plots' default layer is left alone.
    EXPECT_EQ(desenho->readData(QStringLiteral("vindraTalhoes")), QJsonObject({{QStringLiteral("outro"), 7}}));
    EXPECT_EQ(vindraSettings().value(QStringLiteral("VINDRA/jdCamadas")).toInt(), 0);

    ASSERT_TRUE(host.desfazer());
    EXPECT_FALSE(desenho->temCamada(QStringLiteral("TALHÕES - BOA VISTA")));
}

TEST_F(JanelaJd, UmaCamadaViraACamadaDosTalhoes)
{
    {
        QSettings cfg = vindraSettings();
        // Index 1 is the choice of a single layer for all the plots, against one layer per farm at
        // index 0.
        cfg.setValue(QStringLiteral("VINDRA/jdCamadas"), 1);
        cfg.setValue(QStringLiteral("VINDRA/jdNomes"), false);
    }
    // With the zone already set the import asks no question, so no answer is prepared.
    desenho->definirFuso(22);
    QDialog* j = abrirELer(pasta);
    ASSERT_TRUE(j);
    EXPECT_EQ(w<QComboBox>(j, "jdCamadas")->currentIndex(), 1);
    EXPECT_FALSE(w<QCheckBox>(j, "jdNomes")->isChecked());
    w<QPushButton>(j, "jdImportar")->click();
    // Both outlines share the layer, and the hole of T-01 is not among them, or the count would be
    // 3.
    EXPECT_EQ(desenho->polilinhasDaCamada(QStringLiteral("TALHÕES")).size(), 2u);
    EXPECT_FALSE(desenho->temCamada(QStringLiteral("TALHÕES - NOMES")));
    // With one layer the import also records it as the plots' layer, and that record is what leads
    // the plots window to them.
    EXPECT_EQ(desenho->readData(QStringLiteral("vindraTalhoes")).value(QStringLiteral("camada")).toString(),
              QStringLiteral("TALHÕES"));

    // The plots window finds the imported plots.
    QDialog* talhoes = Ferramentas::abrirJanela(host, vindraTalhoes);
    ASSERT_TRUE(talhoes);
    EXPECT_EQ(w<QTableWidget>(talhoes, "vindraTabela")->rowCount(), 2);
}

TEST_F(JanelaJd, SemDesenhoOuDesenhoFechado)
{
    // Reading an export needs no drawing. The lack of one is reported on import, and the window
    // stays open with its tree, so the same dialog can import later.
    host.fecharDesenho();
    QDialog* j = abrirELer(pasta);
    ASSERT_TRUE(j);
    w<QPushButton>(j, "jdImportar")->click();
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].titulo, kTitulo);
    EXPECT_EQ(host.caixas()[0].texto, QStringLiteral("Abra um desenho primeiro."));

    // A drawing opened afterwards is the one the import writes to.
    host.novoDesenho()->definirFuso(22);
    w<QPushButton>(j, "jdImportar")->click();
    EXPECT_EQ(host.desenho()->lotes(), 1);
}

TEST(JanelaJdFuncoes, LeituraLimitadaEPontoDentro)
{
    QTemporaryDir tmp;
    QString fundo = tmp.path();
    // Fourteen nested folders go past the depth the reader accepts. It must then give an empty
    // result with a message about the levels.
    for (int i = 0; i < 14; ++i)
        fundo += QStringLiteral("/n");
    ASSERT_TRUE(QDir().mkpath(fundo));
    QString erro;
    EXPECT_TRUE(JohnDeereJanela::lerExportacao(tmp.path(), &erro).empty());
    EXPECT_TRUE(erro.contains(QStringLiteral("níveis"))) << erro.toStdString();

    // Cleared so that the text of the previous failure cannot pass for the one expected next.
    erro.clear();
    EXPECT_TRUE(JohnDeereJanela::lerExportacao(tmp.filePath(QStringLiteral("falta.zip")), &erro).empty());
    EXPECT_EQ(erro, QStringLiteral("Não foi possível abrir falta.zip."));

    // The arms are 10 wide, with a gap from x = 10 to 20 above y = 10. The box's centre (15, 15)
    // and the centroid, about (15, 13.6), both fall in that gap, so neither would do as an inside
    // point.
    const std::vector<QPointF> u = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
    const QPointF p = JohnDeereJanela::pontoDentro(u);
    EXPECT_TRUE(QPolygonF(QList<QPointF>(u.begin(), u.end())).containsPoint(p, Qt::OddEvenFill));
    EXPECT_EQ(JohnDeereJanela::pontoDentro({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), QPointF(5, 5));
}

TEST(JanelaJdFuncoes, SoLeArquivosComunsSemBloquear)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "FIFO só em Unix";
#else
    QTemporaryDir tmp;
    gravar(tmp.path(), exportacao());
    const QByteArray fifo = QFile::encodeName(tmp.filePath(QStringLiteral("fila")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // The suffix makes this link look like a boundary file, so the name alone would let it
    // through. The export.zip link puts the same trap on the ZIP path.
    ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(fifo), tmp.filePath(QStringLiteral("SpatialFiles/fila.gjson"))));
    ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(fifo), tmp.filePath(QStringLiteral("export.zip"))));
    ASSERT_TRUE(QFile::link(tmp.filePath(QStringLiteral("SpatialFiles/b1.gjson")), tmp.filePath(QStringLiteral("atalho.gjson"))));
    // A reader blocked on the FIFO is released by a writer opening it; that open succeeds only then.
    std::atomic<bool> fim{false}, bloqueou{false};
    // The thread watches for at least 3 seconds, 300 rounds of 10 ms, unless told to stop. From
    // here to join() no ASSERT may return early, since destroying a joinable std::thread
    // terminates the program.
    std::thread vigia([&] {
        for (int i = 0; i < 300 && !fim; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // A non-blocking open for writing on a FIFO fails while no reader has it open. Success
            // therefore proves that the import opened it, and the close then gives that reader an
            // end of file.
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                bloqueou = true;
                ::close(fd);
            }
        }
    });
    QString erro;
    const Arquivos a = JohnDeereJanela::lerExportacao(tmp.path(), &erro);
    QString erroZip;
    const Arquivos z = JohnDeereJanela::lerExportacao(tmp.filePath(QStringLiteral("export.zip")), &erroZip);
    // Set before join(), which would otherwise wait for the remaining rounds. The join in turn
    // comes before bloqueou is read, so the thread's last round is counted.
    fim = true;
    vigia.join();
    EXPECT_FALSE(bloqueou);
    QStringList nomes;
    for (const auto& [nome, bytes] : a)
        nomes << nome;
    EXPECT_FALSE(nomes.contains(QStringLiteral("SpatialFiles/fila.gjson")));
    EXPECT_TRUE(nomes.contains(QStringLiteral("atalho.gjson"))); // a link to a regular file is read
    // The export has 4 files and the link to b1.gjson adds one, making 5. The FIFO, the link to it
    // and export.zip add none.
    EXPECT_EQ(nomes.size(), int(exportacao().size()) + 1);
    EXPECT_TRUE(z.empty());
    EXPECT_EQ(erroZip, QStringLiteral("Não foi possível abrir export.zip."));
#endif
}

TEST_F(JanelaJd, TalhaoAoNorteDoEquadorEDito)
{
    // A field in Central America (zone 15) and one in Brazil: the summary says which lies north.
    const QByteArray xml = masterData(cliente("c", "C") + fazenda("f", "F", "c") + talhao("n", "Norte", "f")
                                      + talhao("s", "Sul", "f") + limite("bn", "L", "n", "n.gjson")
                                      + limite("bs", "L", "s", "s.gjson"));
    // Both plots lie at longitude -92.5, and (180 - 92.5) / 6 = 14.6 gives zone 15, so they differ
    // in hemisphere alone. The boundary files sit beside MasterData.xml here, not in SpatialFiles.
    gravar(tmp.filePath(QStringLiteral("norte")), {{QStringLiteral("MasterData.xml"), xml},
                                                  {QStringLiteral("n.gjson"), geojsonLimite({{quadrado(-92.5, 15.2, 0.01)}})},
                                                  {QStringLiteral("s.gjson"), geojsonLimite({{quadrado(-92.5, -0.5, 0.01)}})}});
    desenho->definirFuso(15);
    QDialog* j = abrirELer(tmp.filePath(QStringLiteral("norte")));
    ASSERT_TRUE(j);
    w<QPushButton>(j, "jdImportar")->click();
    EXPECT_TRUE(host.ultimaMensagem().endsWith(QStringLiteral(" · SIRGAS 2000 / UTM 15S (1 talhão(ões) ao norte do equador, "
                                                              "colocado(s) no fuso sul com N acima de 10.000.000 m). Ctrl+Z desfaz.")))
        << host.ultimaMensagem().toStdString();
    const auto contornos = desenho->polilinhasDaCamada(QStringLiteral("TALHÕES - F"));
    ASSERT_EQ(contornos.size(), 2u);
    // Southern UTM zones give the equator a northing of 10,000,000 m, so the plot at latitude 15.2
    // lands near 11,680,000 and the other stays below the limit. Taking the larger value avoids
    // relying on the order of the outlines.
    EXPECT_GT(std::max(contornos[0].pontos[0].y(), contornos[1].pontos[0].y()), 10000000.0);
}
