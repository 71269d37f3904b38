// The display export window driven through the simulated host: the list from the drawing's record,
// plots and lines picked with the names dialog, removal, the writing to the drive (twice, and with the
// drive failing) and the identifiers carried back into the list and the record.
#include "common/Ferramentas.h"
#include "common/TestSupport.h"

#include "john_deere/JohnDeereGen4.h"
#include "john_deere/ui/JohnDeereExportar.h"

#include "john_deere/JohnDeereApoio.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace JohnDeereGen4;
using HostSim::TipoCaixa;

namespace {

const QString kTitulo = QStringLiteral("Exportar para o Monitor — John Deere");
// Key of the record kept in the drawing. The tests read and write it directly, so it has to equal
// the one the window uses.
const QString kChave = QStringLiteral("vindraJohnDeere");

// A file that cannot be opened reads as empty bytes, the same as an empty file. The Gen4 reader
// has a function of this name too, which is why the tests call that one with its namespace.
QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Loads a written Gen4 folder in the form the reader takes, with names relative to it, so tests
// can check an export by reading it back. MasterData.xml is added even when it is absent, as empty
// bytes, and the reader then reports the problem.
Arquivos lerPasta(const QString& pasta)
{
    Arquivos r;
    r.emplace_back(QStringLiteral("MasterData.xml"), ler(pasta + QStringLiteral("/MasterData.xml")));
    for (const QString& n : QDir(pasta + QStringLiteral("/SpatialFiles")).entryList(QDir::Files))
        r.emplace_back(QStringLiteral("SpatialFiles/") + n, ler(pasta + QStringLiteral("/SpatialFiles/") + n));
    return r;
}

// A plot imported earlier: ids from the display, a boundary and two lines.
Talhao importado()
{
    Talhao t;
    t.cliente = QStringLiteral("Cliente");
    t.fazenda = QStringLiteral("Boa Vista");
    t.nome = QStringLiteral("T-01");
    t.clienteId = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
    t.fazendaId = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000002");
    t.id = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000003");
    t.limites = {QStringLiteral("LIMITE")};
    // Neither this boundary id nor the curve's id below has the form of a GUID, while the other
    // ids do. An export has to replace such an id when it sends the item, and has to leave it
    // alone when the item is not sent.
    t.limiteIds = {QStringLiteral("{GS3-ERID}")};
    t.exteriores = {JdApoio::quadrado(-51.0, -23.5, 0.01)};
    t.linhas = {Linha{QStringLiteral("AB 1"), QStringLiteral("aaaaaaaa-0000-4000-8000-000000000004"), true,
                      {{{-51.0, -23.5}, {-50.99, -23.5}}}},
                Linha{QStringLiteral("Curva"), QStringLiteral("não-hex"), false,
                      {{{-51.0, -23.499}, {-50.995, -23.498}, {-50.99, -23.499}}}}};
    return t;
}

// Shared setup for the window tests: a simulated drawing and a temporary folder that plays the
// drive. The usual order is to store plots with guardar, open the window with abrir, and then act
// on its widgets by object name.
class ExportarJd : public Ferramentas::TesteDeJanela {
public:
    void SetUp() override
    {
        // The base class goes first, because it prepares the drawing used on the next line.
        TesteDeJanela::SetUp();
        desenho->definirFuso(22);
        ASSERT_TRUE(tmp.isValid());
    }

    // Stores the plots as an earlier import would. It has to run before abrir, as the window takes
    // its list from this record when it opens. The "camada" member is not part of what the export
    // handles, so finding it later proves that the record was updated and not rebuilt.
    void guardar(const std::vector<Talhao>& ts)
    {
        QJsonArray a;
        for (const Talhao& t : ts) {
            QJsonObject e = entradaDoRegistro(t);
            e.insert(QStringLiteral("camada"), QStringLiteral("TALHÕES - BOA VISTA"));
            a.append(e);
        }
        desenho->writeData(kChave, QJsonObject{{QStringLiteral("talhoes"), a}, {QStringLiteral("monitor"), QStringLiteral("Gen4")}});
    }

    // The expectation here records the failure but does not stop the test, so each caller asserts
    // the pointer before using it.
    QDialog* abrir()
    {
        QDialog* j = Ferramentas::abrirJanela(host, vindraJohnDeereExportar);
        EXPECT_NE(j, nullptr);
        return j;
    }

    // Sets the answer to the names dialog, and must run before the pick that opens it. The strings
    // are captured by value, since the handler is called after this method has returned. A client
    // or farm box that is hidden is left alone; isVisibleTo asks this relative to the dialog, so
    // it works even if the dialog was not shown. The 1 returned is QDialog::Accepted.
    void nomes(const QString& cliente, const QString& fazenda, const QString& nome)
    {
        host.definirExecDialog([=](QDialog* d) {
            if (auto* c = d->findChild<QComboBox*>(QStringLiteral("jdExpCliente")); c && c->isVisibleTo(d))
                c->setCurrentText(cliente);
            if (auto* f = d->findChild<QComboBox*>(QStringLiteral("jdExpFazenda")); f && f->isVisibleTo(d))
                f->setCurrentText(fazenda);
            d->findChild<QLineEdit*>(QStringLiteral("jdExpNome"))->setText(nome);
            return 1;
        });
    }

    QString contagem(QDialog* j) { return w<QLabel>(j, "jdExpContagem")->text(); }

    // A new folder for each test, deleted with its contents when the fixture is destroyed.
    QTemporaryDir tmp;
};

} // namespace

TEST_F(ExportarJd, SemDesenhoAvisa)
{
    host.fecharDesenho();
    // Calls the helper directly, because abrir would count the missing window as a failure, and
    // here it is the expected result.
    EXPECT_EQ(Ferramentas::abrirJanela(host, vindraJohnDeereExportar), nullptr);
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].titulo, kTitulo);
    EXPECT_EQ(host.caixas()[0].texto, QStringLiteral("Abra um desenho primeiro."));
}

// The full path of a drawn plot and line: pick, names, list, files and record. It then exports
// twice more, to show that repeating an export adds nothing new.
TEST_F(ExportarJd, TalhaoELinhaDoDesenhoGravadosDuasVezes)
{
    QDialog* j = abrir();
    ASSERT_TRUE(j);
    EXPECT_EQ(j->objectName(), QStringLiteral("vindraJdExportar"));
    EXPECT_EQ(contagem(j), QStringLiteral("Nenhum talhão importado do monitor — use \"Adicionar talhão do desenho <<\""));

    // A closed polyline with its first point repeated: the ring keeps four points.
    const std::vector<QPointF> talhao = Ferramentas::retangulo(600000, 7400000, 500, 400);
    w<QPushButton>(j, "jdExpAddTalhao")->click();
    // The window hides while the drawing waits for the pick, and the list is updated once the pick
    // is answered.
    EXPECT_FALSE(j->isVisible());
    // The names carry characters that could go wrong on the way: &, < and quotes need escaping in
    // XML, and "%1" would be replaced if the name were used as a format in QString::arg. They are
    // expected unchanged in the list, and the client's name also after the files are read back.
    nomes(QStringLiteral("Agro & <Cia>"), QStringLiteral("Fazenda %1"), QStringLiteral("Talhão \"novo\""));
    ASSERT_TRUE(desenho->responderPolilinha(talhao));
    EXPECT_EQ(contagem(j), QStringLiteral("1 talhão(ões) · 0 linha(s)"));
    auto* arvore = w<QTreeWidget>(j, "jdExpArvore");
    ASSERT_EQ(arvore->topLevelItemCount(), 1);
    EXPECT_EQ(arvore->topLevelItem(0)->text(0), QStringLiteral("Agro & <Cia> › Fazenda %1 › Talhão \"novo\"  (desenhado no Korvendo)"));
    EXPECT_EQ(arvore->topLevelItem(0)->text(2), QStringLiteral("limite"));

    // A line of five points inside it: an adaptive curve proposed as "CURVA 1".
    QString proposto;
    // Replaces the earlier handler so that the proposed name is accepted as it stands. The string
    // is captured by reference, so it has to stay alive for as long as this handler may be called.
    host.definirExecDialog([&proposto](QDialog* d) {
        proposto = d->findChild<QLineEdit*>(QStringLiteral("jdExpNome"))->text();
        return 1;
    });
    w<QPushButton>(j, "jdExpAddLinha")->click();
    ASSERT_TRUE(desenho->responderPolilinha({{600050, 7400050}, {600150, 7400060}, {600250, 7400050}, {600350, 7400060}, {600450, 7400050}}));
    EXPECT_EQ(proposto, QStringLiteral("CURVA 1"));
    EXPECT_EQ(contagem(j), QStringLiteral("1 talhão(ões) · 1 linha(s)"));
    EXPECT_TRUE(arvore->topLevelItem(0)->isExpanded());
    EXPECT_EQ(arvore->topLevelItem(0)->child(0)->text(2), QStringLiteral("curva adaptativa · 1 parte(s)"));

    const QString pendrive = tmp.filePath(QStringLiteral("pendrive"));
    ASSERT_TRUE(QDir().mkpath(pendrive));
    w<QLineEdit>(j, "jdExpPasta")->setText(pendrive);
    w<QPushButton>(j, "jdExpExportar")->click();
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].tipo, TipoCaixa::Informacao);
    const QString gen4 = pendrive + QStringLiteral("/Gen4");
    EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("John Deere (Gen4) — 1 talhão(ões) e 1 linha(s) de direção gravados em %1.")
                                         .arg(QDir::toNativeSeparators(gen4)));
    // Reads the files back with the real reader, so the test depends on what a display export
    // means and not on its exact text.
    Leitura r = JohnDeereGen4::ler(lerPasta(gen4));
    ASSERT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
    ASSERT_EQ(r.talhoes.size(), 1u);
    EXPECT_EQ(r.talhoes[0].cliente, QStringLiteral("Agro & <Cia>"));
    ASSERT_EQ(r.talhoes[0].linhas.size(), 1u);
    EXPECT_GT(r.talhoes[0].linhas[0].partes[0].size(), 5u); // split to at most 10 m steps

    // The drawing had no record before. The export creates the entry, and its id has to equal the
    // one on the drive, or the next export would add the plot a second time.
    const QJsonArray reg = desenho->readData(kChave).value(QStringLiteral("talhoes")).toArray();
    ASSERT_EQ(reg.size(), 1);
    const QString id = reg[0].toObject().value(QStringLiteral("id")).toString();
    EXPECT_EQ(id, r.talhoes[0].id);
    EXPECT_EQ(vindraSettings().value(QStringLiteral("VINDRA/jdExpPasta")).toString(), pendrive);

    // Second export: same identities, the earlier MasterData.xml kept beside it.
    const QByteArray primeiro = ler(gen4 + QStringLiteral("/MasterData.xml"));
    w<QPushButton>(j, "jdExpExportar")->click();
    EXPECT_TRUE(host.ultimaMensagem().endsWith(QStringLiteral(" (acrescentados ao MasterData.xml que já estava no pendrive).")));
    // The backup holds exactly the MasterData.xml that the second export found, byte for byte.
    EXPECT_EQ(ler(gen4 + QStringLiteral("/MasterData.xml.bak")), primeiro);
    r = JohnDeereGen4::ler(lerPasta(gen4));
    ASSERT_EQ(r.talhoes.size(), 1u);
    EXPECT_EQ(r.talhoes[0].id, id);
    EXPECT_EQ(r.talhoes[0].linhas.size(), 1u);
    // One boundary file and one curve file: a repeated export leaves no second set behind.
    EXPECT_EQ(QDir(gen4 + QStringLiteral("/SpatialFiles")).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(desenho->readData(kChave).value(QStringLiteral("talhoes")).toArray().size(), 1);

    // Choosing the Gen4 folder itself writes into it, not into Gen4/Gen4.
    w<QLineEdit>(j, "jdExpPasta")->setText(gen4);
    w<QPushButton>(j, "jdExpExportar")->click();
    EXPECT_FALSE(QFileInfo::exists(gen4 + QStringLiteral("/Gen4")));
}

TEST_F(ExportarJd, RegistroDoMonitorSoALinhaEIdentificadoresDeVolta)
{
    // The stored plot has two lines, and only the curve is sent. What is checked is which
    // identifiers change in the record and which stay.
    guardar({importado()});
    QDialog* j = abrir();
    ASSERT_TRUE(j);
    auto* arvore = w<QTreeWidget>(j, "jdExpArvore");
    ASSERT_EQ(arvore->topLevelItemCount(), 1);
    QTreeWidgetItem* row = arvore->topLevelItem(0);
    EXPECT_FALSE(row->isExpanded());
    // A and B share latitude -23.5 and B lies to the east, so the bearing is 90°, shown with a
    // decimal comma.
    EXPECT_EQ(row->child(0)->text(2), QStringLiteral("linha AB (A → B, rumo 90,00°)"));
    // Only the curve of the plot: sent without rings under the plot's identifiers.
    row->setCheckState(0, Qt::Unchecked);
    // The box of the plot and those of its lines are independent: with the plot unchecked, the
    // curve is still sent. The plot is then counted in the message, because the line needs its
    // field record, but no ring goes with it.
    row->child(0)->setCheckState(0, Qt::Unchecked);
    w<QDoubleSpinBox>(j, "jdExpVertMin")->setValue(8);
    w<QLineEdit>(j, "jdExpPasta")->setText(tmp.path());
    w<QPushButton>(j, "jdExpExportar")->click();
    EXPECT_TRUE(host.ultimaMensagem().contains(QStringLiteral("1 talhão(ões) e 1 linha(s)")));
    EXPECT_EQ(vindraSettings().value(QStringLiteral("VINDRA/jdExpVertMin")).toDouble(), 8.0);
    const Leitura r = JohnDeereGen4::ler(lerPasta(tmp.filePath(QStringLiteral("Gen4"))));
    ASSERT_EQ(r.talhoes.size(), 1u);
    EXPECT_EQ(r.talhoes[0].id, importado().id);
    EXPECT_TRUE(r.talhoes[0].exteriores.empty());
    ASSERT_EQ(r.talhoes[0].linhas.size(), 1u);

    // The replaced line id came back into the record; the import's members stayed.
    const QJsonObject e = desenho->readData(kChave).value(QStringLiteral("talhoes")).toArray()[0].toObject();
    EXPECT_EQ(e.value(QStringLiteral("camada")).toString(), QStringLiteral("TALHÕES - BOA VISTA"));
    Talhao t;
    // The geometry is stored as text in the member "geo". Decoding it gives the whole plot back,
    // including the items that were not sent.
    ASSERT_TRUE(lerTalhaoGuardado(e.value(QStringLiteral("geo")).toString(), &t));
    // The curve came in with an id that is no GUID, so the export gave it a new one. The record
    // must hold that same id, or a later export would write the curve as another line. The AB line
    // was not sent and keeps its own.
    EXPECT_EQ(t.linhas[1].id, r.talhoes[0].linhas[0].id);
    EXPECT_EQ(t.linhas[0].id, importado().linhas[0].id);
    EXPECT_EQ(t.limiteIds, importado().limiteIds); // the boundary was not sent
    EXPECT_EQ(desenho->readData(kChave).value(QStringLiteral("monitor")).toString(), QStringLiteral("Gen4"));
}

// Stored vertex spacings that are not finite numbers count as 0, which the fields raise to their minimum.
TEST_F(ExportarJd, EspacamentosGuardadosQueNaoSaoFinitos)
{
    guardar({importado()});
    // Stored as text before the window opens, since the window reads the settings on opening.
    vindraSettings().setValue(QStringLiteral("VINDRA/jdExpVertMin"), QStringLiteral("nan"));
    vindraSettings().setValue(QStringLiteral("VINDRA/jdExpVertMax"), QStringLiteral("inf"));
    QDialog* j = abrir();
    ASSERT_TRUE(j);
    EXPECT_EQ(w<QDoubleSpinBox>(j, "jdExpVertMin")->value(), 0.5);
    EXPECT_EQ(w<QDoubleSpinBox>(j, "jdExpVertMax")->value(), 2.0);
}

TEST_F(ExportarJd, RemoverEAvisos)
{
    // The same plot twice, with equal ids: each is a row of its own, giving 2 × 2 = 4 lines, and
    // removing one must not touch the other.
    guardar({importado(), importado()});
    QDialog* j = abrir();
    ASSERT_TRUE(j);
    auto* arvore = w<QTreeWidget>(j, "jdExpArvore");
    EXPECT_EQ(contagem(j), QStringLiteral("2 talhão(ões) · 4 linha(s)"));
    // Removal acts on the current row. With a line current only that line goes, leaving 3; with a
    // plot current its two lines go with it, leaving 1.
    arvore->setCurrentItem(arvore->topLevelItem(0)->child(1));
    w<QPushButton>(j, "jdExpRemover")->click();
    EXPECT_EQ(contagem(j), QStringLiteral("2 talhão(ões) · 3 linha(s)"));
    arvore->setCurrentItem(arvore->topLevelItem(1));
    w<QPushButton>(j, "jdExpRemover")->click();
    EXPECT_EQ(contagem(j), QStringLiteral("1 talhão(ões) · 1 linha(s)"));

    // The folder is checked before the selection, so this message appears while items are still
    // checked. The next export has a folder but nothing checked, and gets the other message.
    w<QPushButton>(j, "jdExpExportar")->click();
    EXPECT_EQ(host.caixas().back().texto, QStringLiteral("Escolha a pasta do pendrive."));
    w<QLineEdit>(j, "jdExpPasta")->setText(tmp.path());
    arvore->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    arvore->topLevelItem(0)->child(0)->setCheckState(0, Qt::Unchecked);
    w<QPushButton>(j, "jdExpExportar")->click();
    EXPECT_EQ(host.caixas().back().texto, QStringLiteral("Marque ao menos um talhão ou uma linha."));

    // A line outside every plot with no current row.
    arvore->setCurrentItem(nullptr);
    w<QPushButton>(j, "jdExpAddLinha")->click();
    // With no current row, the plot would have to be found from the line's position, and this one
    // lies far from the stored plot. The window must come back after the refusal, so that the user
    // can select a row.
    ASSERT_TRUE(desenho->responderPolilinha({{100, 100}, {200, 200}}));
    EXPECT_EQ(host.caixas().back().texto,
              QStringLiteral("A linha não está dentro de nenhum talhão da lista. Selecione o talhão na lista e tente de novo."));
    EXPECT_TRUE(j->isVisible());
}

TEST_F(ExportarJd, DriveQueFalhaNaoPerdeOMasterData)
{
    guardar({importado()});
    // Holds a client and a field that the drawing does not know. It is the reference for
    // "unchanged" after each failure, and its field must still be there after the export that
    // succeeds.
    const QByteArray original = JdApoio::masterData(JdApoio::cliente("c9", "Outro") + JdApoio::talhao("t9", "Fora", "f9"));
    const QString gen4 = tmp.filePath(QStringLiteral("Gen4"));
    ASSERT_TRUE(QDir().mkpath(gen4));
    // ASSERT_TRUE works here because the lambda returns nothing. It leaves the lambda only, not
    // the test.
    const auto escrever = [](const QString& caminho, const QByteArray& b) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    };
    escrever(gen4 + QStringLiteral("/MasterData.xml"), original);
    // Taken before the window opens. A failed export must not write new identifiers into the
    // record, as the drive would not hold them.
    const QJsonObject antes = desenho->readData(kChave);

    QDialog* j = abrir();
    ASSERT_TRUE(j);
    w<QLineEdit>(j, "jdExpPasta")->setText(tmp.path());

    // SpatialFiles is a plain file.
    escrever(gen4 + QStringLiteral("/SpatialFiles"), "x");
    w<QPushButton>(j, "jdExpExportar")->click();
    EXPECT_EQ(host.caixas().back().tipo, TipoCaixa::Aviso);
    EXPECT_TRUE(host.caixas().back().texto.startsWith(QStringLiteral("Não foi possível gravar "))) << host.caixas().back().texto.toStdString();
    EXPECT_EQ(ler(gen4 + QStringLiteral("/MasterData.xml")), original);
    EXPECT_EQ(desenho->readData(kChave), antes);
    // Each obstacle is removed before the next is set up, so that each export fails for a single
    // reason.
    QFile::remove(gen4 + QStringLiteral("/SpatialFiles"));

    // The backup cannot be made (a folder stands in its place): MasterData.xml is not replaced.
    ASSERT_TRUE(QDir().mkpath(gen4 + QStringLiteral("/MasterData.xml.bak")));
    w<QPushButton>(j, "jdExpExportar")->click();
    EXPECT_TRUE(host.caixas().back().texto.contains(QStringLiteral("MasterData.xml.bak")));
    EXPECT_EQ(ler(gen4 + QStringLiteral("/MasterData.xml")), original);
    EXPECT_EQ(desenho->readData(kChave), antes);
    QDir(gen4 + QStringLiteral("/MasterData.xml.bak")).removeRecursively();

    // An existing MasterData.xml that is not of the Gen4 format stops before anything is written.
    escrever(gen4 + QStringLiteral("/MasterData.xml"), "<nada/>");
    w<QPushButton>(j, "jdExpExportar")->click();
    EXPECT_EQ(host.caixas().back().texto, QStringLiteral("O MasterData.xml do pendrive não parece do Gen4 (sem <Setup>)."));

    // Finally a sound drive: the other fields of the display stay.
    escrever(gen4 + QStringLiteral("/MasterData.xml"), original);
    w<QPushButton>(j, "jdExpExportar")->click();
    EXPECT_EQ(host.caixas().back().tipo, TipoCaixa::Informacao);
    const Leitura r = JohnDeereGen4::ler(lerPasta(gen4));
    // The display's own field t9 and the exported plot: the new data is merged into the existing
    // document.
    EXPECT_EQ(r.talhoes.size(), 2u);
}

// Three rules for the chosen folder: a plain one gets a Gen4 subfolder, one already named Gen4 in
// any case is used as it is, even if it does not exist, and one that holds a MasterData.xml is
// used itself. The first check has to come before the file is created, because the file changes
// the answer for the same path.
TEST(ExportarJdFuncoes, PastaGen4)
{
    QTemporaryDir tmp;
    EXPECT_EQ(JohnDeereExportar::pastaGen4(tmp.path()), tmp.filePath(QStringLiteral("Gen4")));
    EXPECT_EQ(JohnDeereExportar::pastaGen4(tmp.filePath(QStringLiteral("GEN4"))), tmp.filePath(QStringLiteral("GEN4")));
    QFile f(tmp.filePath(QStringLiteral("MasterData.xml")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(JohnDeereExportar::pastaGen4(tmp.path()), QDir::cleanPath(tmp.path()));
}

// ---- the writing to the drive when it fails part-way ----

namespace {

using Pendrive = QMap<QString, QByteArray>;

// Fills a drive from a map of relative paths to contents, making the folders on the way. A failed
// assertion leaves just this helper, and the test goes on with the files written so far.
void gravarPendrive(const QString& gen4, const Pendrive& arquivos)
{
    for (auto it = arquivos.cbegin(); it != arquivos.cend(); ++it) {
        const QString c = gen4 + QLatin1Char('/') + it.key();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c).path()));
        QFile f(c);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(it.value()), it.value().size());
    }
}

QByteArray bytes(int n, char c)
{
    return QByteArray(n, c);
}

// Every folder under a folder, relative and sorted, in one line.
std::string pastasSob(const QString& pasta)
{
    QStringList r;
    // Hidden folders are listed too, so one left behind under a dotted name would also be seen.
    QDirIterator it(pasta, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << QDir(pasta).relativeFilePath(it.next());
    // QDirIterator promises no order, so the names are sorted to make two listings comparable.
    r.sort();
    return r.join(QStringLiteral(", ")).toStdString();
}

// Sets or clears the immutable attribute of a file or folder: it can then be neither removed, renamed
// nor changed, even by root. System calls only: it also runs as a signal handler.
bool marcarImutavel(const char* caminho, bool imutavel)
{
    // A folder can be opened this way as well as a file. O_NONBLOCK keeps the call from waiting on
    // a special file, which matters inside a signal handler.
    const int fd = ::open(caminho, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int atributos = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &atributos) == 0;
    if (ok) {
        // Changes one bit of the attributes just read and keeps the others. Setting it needs a
        // file system that supports it and, on Linux, the CAP_LINUX_IMMUTABLE capability; without
        // them the result is false, and the tests use that to skip.
        atributos = imutavel ? (atributos | FS_IMMUTABLE_FL) : (atributos & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &atributos) == 0;
    }
    ::close(fd);
    return ok;
}

// What the drive stops letting go of when a write is cut.
QByteArray g_preso;

// A signal handler receives the signal number alone, so the path comes from the global. It must be
// filled in before the write starts; here it is just read, with no allocation.
void prenderAoCortar(int)
{
    marcarImutavel(g_preso.constData(), true);
}

} // namespace

// The file-size limit cuts every write beyond 4 KB: whichever file fails, the drive stays as it was.
TEST(ExportarJdGravacao, FalhaNoMeioDeixaOPendriveComoEstava)
{
    // Each case makes another file the first to exceed the limit. It checks that the message names
    // that file and that the whole folder equals its earlier state, with no temporary or kept copy
    // left over.
    const QString a = QStringLiteral("SpatialFiles/BoundaryA.gjson"), b = QStringLiteral("SpatialFiles/BoundaryB.gjson");
    // Sizes of 8000 go over 4096 bytes and those of 300 and 900 fit. In the last case the new
    // files all fit, and it is the old MasterData.xml of 6000 bytes that cannot be copied, so the
    // backup is the file named.
    const struct {
        const char* caso;
        int mestreAntigo;
        Arquivos novos;
        QString falha; // the file the message names
    } casos[] = {
        {"arquivo espacial novo", 1000, {{"MasterData.xml", bytes(900, 'm')}, {a, bytes(300, 'a')}, {b, bytes(8000, 'b')}}, b},
        {"arquivo espacial substituído", 1000, {{"MasterData.xml", bytes(900, 'm')}, {b, bytes(300, 'b')}, {a, bytes(8000, 'a')}}, a},
        {"MasterData.xml", 1000, {{"MasterData.xml", bytes(8000, 'm')}, {a, bytes(300, 'a')}}, QStringLiteral("MasterData.xml")},
        {"cópia do MasterData.xml", 6000, {{"MasterData.xml", bytes(900, 'm')}, {a, bytes(300, 'a')}},
         QStringLiteral("MasterData.xml.bak")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QTemporaryDir tmp;
        const QString gen4 = tmp.filePath(QStringLiteral("Gen4"));
        // The previous backup, the earlier boundary and a file of another plot are all there, as a
        // failure could lose any of them.
        gravarPendrive(gen4, {{QStringLiteral("MasterData.xml"), bytes(c.mestreAntigo, 'M')},
                              {QStringLiteral("MasterData.xml.bak"), "cópia anterior"},
                              {a, "limite A anterior"},
                              {QStringLiteral("SpatialFiles/Outro.gjson"), "de outro talhão"}});
        const Pendrive antes = TestSupport::arquivosSob(gen4);
        QString erro;
        bool ok = true;
        // The limit holds just while the lambda runs, so the same call made further down, without
        // it, can succeed.
        ASSERT_TRUE(TestSupport::comArquivosCurtos([&] { ok = JohnDeereExportar::gravarGen4(gen4, c.novos, &erro); }));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(erro.startsWith(QStringLiteral("Não foi possível gravar %1.").arg(QDir::toNativeSeparators(gen4 + '/' + c.falha))))
            << erro.toStdString();
        EXPECT_EQ(TestSupport::arquivosSob(gen4), antes);

        // With room again: everything in place, the old MasterData.xml as the copy, nothing kept aside.
        ASSERT_TRUE(JohnDeereExportar::gravarGen4(gen4, c.novos, &erro)) << erro.toStdString();
        // The expected drive is the earlier one with the new files laid over it. Outro.gjson stays
        // because the export does not cite it, and the old backup gives way to the MasterData.xml
        // that was replaced.
        Pendrive esperado = antes;
        for (const auto& [nome, conteudo] : c.novos)
            esperado[nome] = conteudo;
        esperado[QStringLiteral("MasterData.xml.bak")] = antes.value(QStringLiteral("MasterData.xml"));
        EXPECT_EQ(TestSupport::arquivosSob(gen4), esperado);
    }
}

// Real full drives: the files of the export do not fit, or the drive has no inode left for a
// temporary file (where an in-place write would still go through).
TEST(ExportarJdGravacao, DriveCheioDeixaOPendriveComoEstava)
{
    Arquivos dez{{QStringLiteral("MasterData.xml"), bytes(2000, 'm')}};
    for (int i = 0; i < 10; ++i)
        dez.emplace_back(QStringLiteral("SpatialFiles/Boundary%1.gjson").arg(i), bytes(8192, char('0' + i)));
    // The first four entries: MasterData.xml and three boundaries.
    Arquivos tres(dez.begin(), dez.begin() + 4);
    const Pendrive mestre{{QStringLiteral("MasterData.xml"), bytes(2000, 'M')}};
    Pendrive comTres = mestre;
    for (int i = 0; i < 3; ++i)
        comTres[QStringLiteral("SpatialFiles/Boundary%1.gjson").arg(i)] = bytes(8192, 'x');
    Pendrive comCopia = mestre;
    comCopia[QStringLiteral("MasterData.xml.bak")] = "cópia anterior";
    // In the first case 80 KB of boundaries cannot fit in 40 KB. In the second, with 4 KB pages,
    // the old files take 24 + 4 = 28 KB and the new boundaries 24 KB more: 52 KB against 48,
    // because the replaced files are kept until the end. In the third there is room for the bytes
    // but no inode for another file.
    const struct {
        const char* caso;
        QString opcoes;
        Pendrive antigo;
        Arquivos novos;
        bool semInodes;
    } casos[] = {
        {"dez arquivos de 8 KB em 40 KB", QStringLiteral("size=40k"), mestre, dez, false},
        {"limites substituídos guardados até o fim", QStringLiteral("size=48k"), comTres, tres, false},
        {"sem inode para o arquivo temporário", QStringLiteral("size=64k,nr_inodes=16"), comCopia,
         {{QStringLiteral("MasterData.xml"), bytes(900, 'm')}}, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        TestSupport::DriveMontado drive(c.opcoes);
        // Mounting may not be allowed where the tests run. GTEST_SKIP returns from the whole test,
        // so the cases after this one are not run either.
        if (!drive.montado())
            GTEST_SKIP() << drive.motivo().toStdString();
        const QString gen4 = drive.caminho() + QStringLiteral("/Gen4");
        gravarPendrive(gen4, c.antigo);
        // The inodes are used up before the listing is taken, so whatever fills the drive is part
        // of both listings. The comparison covers the whole drive and not just Gen4.
        if (c.semInodes)
            drive.gastarInodes();
        const Pendrive antes = TestSupport::arquivosSob(drive.caminho());
        QString erro;
        EXPECT_FALSE(JohnDeereExportar::gravarGen4(gen4, c.novos, &erro));
        EXPECT_TRUE(erro.startsWith(QStringLiteral("Não foi possível gravar "))) << erro.toStdString();
        EXPECT_EQ(TestSupport::arquivosSob(drive.caminho()), antes);
    }
}

// A file that cannot be put back when the export fails: the message names where the earlier file
// waits (or the new file that stayed) instead of telling the drive is as it was; nothing kept is lost.
TEST(ExportarJdGravacao, ArquivoQueNaoVoltaFicaNomeado)
{
    const QString a = QStringLiteral("SpatialFiles/BoundaryA.gjson");
    const QString b = QStringLiteral("SpatialFiles/BoundaryB.gjson");
    // MasterData.xml is the one file that goes over the limit. By the time it fails, the
    // boundaries A and B are already in place and the earlier A waits as ".anterior", so there is
    // something to undo.
    const Arquivos novos{{QStringLiteral("MasterData.xml"), bytes(8000, 'm')}, {a, bytes(300, 'a')},
                         {b, bytes(300, 'b')}};
    const Pendrive antigo{{QStringLiteral("MasterData.xml"), bytes(1000, 'M')},
                          {QStringLiteral("MasterData.xml.bak"), "cópia anterior"},
                          {a, "limite A anterior"},
                          {QStringLiteral("SpatialFiles/Outro.gjson"), "de outro talhão"}};
    // Takes the map by value and returns the changed copy, leaving the shared one as it was for
    // the other cases.
    const auto com = [](Pendrive p, const Pendrive& mais) {
        for (auto it = mais.cbegin(); it != mais.cend(); ++it)
            p[it.key()] = it.value();
        return p;
    };
    // Used where the earlier A cannot return: the new A is removed, and the old content is left
    // under its ".anterior" name.
    Pendrive semA = antigo;
    semA.remove(a);
    // A held copy cannot be renamed back, and a held new file cannot be deleted. Holding the
    // folder blocks both, as entries of an immutable folder can be neither removed nor renamed, so
    // the new A, the kept A and the new B all stay. In the last case the drive was empty, and only
    // the held file and its folders remain.
    const struct {
        const char* caso;
        Pendrive antigo;
        QString preso; // made immutable at the failing write
        Pendrive depois;
        QStringList presos; // the files the message names: earlier ones by their kept copy
    } casos[] = {
        {"anterior preso", antigo, a + ".anterior", com(semA, {{a + ".anterior", "limite A anterior"}}), {a}},
        {"arquivo novo preso", antigo, b, com(antigo, {{b, bytes(300, 'b')}}), {b}},
        {"pasta presa", antigo, QStringLiteral("SpatialFiles"),
         com(antigo, {{a, bytes(300, 'a')}, {a + ".anterior", "limite A anterior"}, {b, bytes(300, 'b')}}),
         {a, b}},
        {"pastas novas com um arquivo preso", {}, b, {{b, bytes(300, 'b')}}, {b}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        TestSupport::DriveMontado drive(QStringLiteral("size=1m"));
        if (!drive.montado())
            GTEST_SKIP() << drive.motivo().toStdString();
        const QByteArray raiz = QFile::encodeName(drive.caminho());
        // A trial on the root of the drive tells whether the attribute can be set here at all. It
        // is cleared at once, because otherwise no file could be created in the root.
        if (!marcarImutavel(raiz.constData(), true))
            GTEST_SKIP() << "o tmpfs não aceita o atributo imutável";
        marcarImutavel(raiz.constData(), false);
        const QString gen4 = drive.caminho() + QStringLiteral("/Gen4");
        gravarPendrive(gen4, c.antigo);
        // Set before the export, since the handler reads it when the write is cut. The file it
        // names may not exist yet at this point.
        g_preso = QFile::encodeName(gen4 + QLatin1Char('/') + c.preso);

        QString erro;
        bool ok = true;
        ASSERT_TRUE(TestSupport::comArquivosCurtos(
            [&] { ok = JohnDeereExportar::gravarGen4(gen4, novos, &erro); }, 4096, prenderAoCortar));
        // Clears the attribute so that the drive can be emptied again. It also fails if the held
        // file is not there, which would mean that the case did not test what it says.
        ASSERT_TRUE(marcarImutavel(g_preso.constData(), false));
        EXPECT_FALSE(ok);
        QStringList frases;
        // The sentence depends on whether the path was on the drive before: if so, the earlier
        // file waits under its kept name; if not, a new file stayed. QString::arg fills both
        // places of %1 in the first sentence. The message lists the files in the order given by
        // the case.
        for (const QString& p : c.presos) {
            const QString caminho = QDir::toNativeSeparators(gen4 + QLatin1Char('/') + p);
            frases << (c.antigo.contains(p)
                           ? QStringLiteral("Não foi possível devolver o arquivo anterior de %1; ele está em %1.anterior.")
                           : QStringLiteral("O arquivo novo %1 não pôde ser apagado."))
                          .arg(caminho);
        }
        const QString mestre = QDir::toNativeSeparators(gen4 + QStringLiteral("/MasterData.xml"));
        EXPECT_TRUE(erro.startsWith(QStringLiteral("Não foi possível gravar %1. ").arg(mestre))) << erro.toStdString();
        EXPECT_TRUE(erro.endsWith(QLatin1Char(' ') + frases.join(QLatin1Char(' ')))) << erro.toStdString();
        EXPECT_FALSE(erro.contains(QStringLiteral("ficaram como estavam"))) << erro.toStdString();
        EXPECT_EQ(TestSupport::arquivosSob(gen4), c.depois);
    }
}

// A failed export takes away the folders it made, once empty again, and none that was there before.
TEST(ExportarJdGravacao, FalhaTiraSoAsPastasQueCriou)
{
    const QString a = QStringLiteral("SpatialFiles/BoundaryA.gjson");
    // Two failures at different moments: in this one a boundary is cut, in the other
    // MasterData.xml is cut after the boundary has been written into SpatialFiles, so that folder
    // has to be emptied before it can be removed.
    const Arquivos falhaNoEspacial{{QStringLiteral("MasterData.xml"), bytes(900, 'm')}, {a, bytes(8000, 'a')}};
    const Arquivos falhaNoMestre{{QStringLiteral("MasterData.xml"), bytes(8000, 'm')}, {a, bytes(300, 'a')}};
    // In the third case Gen4 was there and SpatialFiles was not, so just the inner folder goes. In
    // the fourth both were there and empty, and they must stay: being empty is no reason to remove
    // a folder that the export did not create.
    const struct {
        const char* caso;
        QStringList pastas; // under the chosen folder, before the export
        Pendrive arquivos;
        Arquivos novos;
    } casos[] = {
        {"Gen4 novo, falha num arquivo espacial", {}, {}, falhaNoEspacial},
        {"Gen4 novo, falha no MasterData.xml", {}, {}, falhaNoMestre},
        {"SpatialFiles novo", {}, {{QStringLiteral("Gen4/MasterData.xml"), bytes(1000, 'M')}}, falhaNoMestre},
        {"pastas vazias que já estavam", {QStringLiteral("Gen4"), QStringLiteral("Gen4/SpatialFiles")}, {},
         falhaNoMestre},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QTemporaryDir tmp;
        for (const QString& p : c.pastas)
            ASSERT_TRUE(QDir(tmp.path()).mkpath(p));
        // The keys of these maps begin at the chosen folder and include "Gen4/", so the root
        // passed is the temporary folder and Gen4 exists only where the case asks for it.
        gravarPendrive(tmp.path(), c.arquivos);
        const std::string pastas = pastasSob(tmp.path());
        const QString gen4 = tmp.filePath(QStringLiteral("Gen4"));
        QString erro;
        bool ok = true;
        ASSERT_TRUE(TestSupport::comArquivosCurtos([&] { ok = JohnDeereExportar::gravarGen4(gen4, c.novos, &erro); }));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(erro.endsWith(QStringLiteral(" Os arquivos do pendrive ficaram como estavam."))) << erro.toStdString();
        // Folders are compared apart from files, since a map of files would not show an empty
        // folder left behind.
        EXPECT_EQ(pastasSob(tmp.path()), pastas);
        EXPECT_EQ(TestSupport::arquivosSob(tmp.path()), c.arquivos);
    }
}
