/*
 * Reads a John Deere display export from a folder or zip, shows its clients, farms and plots in a
 * checkable tree, and adds the ticked plots to the open drawing. A shared Estado ties the dialog
 * together: the tree items carry indexes into its reading, so tree and reading are replaced
 * together on a load. Data runs from lerExportacao through the parser into the tree, and on import
 * from the ticked items into a batch that is written to the drawing in one go. The import also
 * keeps the plots in the drawing's own record, and asks for a UTM zone first when the drawing has
 * none.
 */
#include "john_deere/ui/JohnDeereJanela.h"

#include "formats/Numeros.h"
#include "formats/Zip.h"
#include "host_sdk/KorvHost.h"
#include "john_deere/JohnDeereGen4.h"
#include "frame/AjustesGuardados.h"
#include "frame/DesenhoVivo.h"
#include "frame/Formulario.h"
#include "frame/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using namespace JohnDeereGen4;

const QString kTitulo = QStringLiteral("Importar Dados de Máquina — John Deere");
// Key of the drawing's record that importar reads, extends and writes back: the plots under
// "talhoes" and the display under "monitor".
const QString kChave = QStringLiteral("vindraJohnDeere");
const QString kLinhas = QStringLiteral("LINHAS DE DIREÇÃO - JD");
const QString kNomes = QStringLiteral("TALHÕES - NOMES");
const QString kInternas = QStringLiteral("TALHÕES - ÁREAS INTERNAS");
const QString kAjusteCamadas = QStringLiteral("VINDRA/jdCamadas");
const QString kAjusteInternas = QStringLiteral("VINDRA/jdInternas");
const QString kAjusteNomes = QStringLiteral("VINDRA/jdNomes");
const QString kAjusteLinhas = QStringLiteral("VINDRA/jdLinhas");
// Layer colours by position; importar takes the index modulo 8, so the divisor there must change
// together with the number of entries here.
const char* const kCoresFazenda[] = {"#7cb342", "#fbc02d", "#29b6f6", "#ef6c00",
                                     "#ab47bc", "#26a69a", "#8d6e63", "#ec407a"};

// Bounds of a folder walk: an export is a few folders deep and holds some thousands of files at most,
// so a walk that goes beyond these is not looking at an export (a home folder, a whole drive).
constexpr int kMaisArquivos = 20000;
// Counts whatever a folder lists, folders and files skipped by name included, while kMaisArquivos
// counts only files with an export name.
constexpr int kMaisEntradas = 200000;
// The chosen folder is level 0, so folders down to level 12 are read and the first one found at
// level 13 ends the walk with an error.
constexpr int kMaisNiveis = 12;
// One GiB, used both for the sum of a folder's files and for the size of a zip; mb() shows it as
// 1024.
constexpr qint64 kMaisBytes = qint64(1024) * 1024 * 1024;
// Set on direction line items only. Plot and line items both keep an index under Qt::UserRole, so
// this role is what tells them apart.
constexpr int kPapelLinha = Qt::UserRole + 1;

// State shared by the dialog's slots, each of which holds a shared pointer to it. The widget
// pointers belong to the dialog and must not be used once it is gone. The vectors areas and
// marcados run parallel to leitura.talhoes.
struct Estado {
    KorvHost* host = nullptr;
    QDialog* dialogo = nullptr;
    Leitura leitura;
    // Per plot of the reading: its area, kept from the load, and whether its item is ticked, so a click
    // updates the count without going over the tree or the geometry again.
    std::vector<double> areas;
    std::vector<char> marcados;
    int nMarcados = 0;
    bool emLote = false; // a bulk change counts once, at its end
    QLineEdit* arquivo = nullptr;
    QLabel* resumo = nullptr;
    QTreeWidget* arvore = nullptr;
    QLabel* selecao = nullptr;
    QComboBox* camadas = nullptr;
    QCheckBox* internas = nullptr;
    QCheckBox* nomes = nullptr;
    QCheckBox* linhas = nullptr;
    QLabel* fuso = nullptr;
    QPushButton* importar = nullptr;
};
using EstadoPtr = std::shared_ptr<Estado>;

// One list for both lerAjustes and gravarAjustes, so the window restores and saves the same boxes
// under the same keys. It reads the box pointers when called, so the three boxes must exist by
// then. The layer choice is an index, not a tick, and is stored apart.
std::vector<AjusteGuardado> ajustes(const EstadoPtr& s)
{
    return {{kAjusteInternas, true, s->internas}, {kAjusteNomes, true, s->nomes}, {kAjusteLinhas, false, s->linhas}};
}

// Compares in lower case, so MASTERDATA.XML passes. Of the .fds files only setup.fds is accepted,
// by its whole name; the other kinds go by suffix.
bool nomeDeExportacao(const QString& nome)
{
    static const char* const sufixos[] = {".xml", ".gjson", ".json", ".fdshape", ".fddata", ".spatialcatalog"};
    const QString n = nome.toLower();
    return n == QLatin1String("setup.fds")
           || std::any_of(std::begin(sufixos), std::end(sufixos), [&n](const char* s) { return n.endsWith(QLatin1String(s)); });
}

QString mb(qint64 bytes)
{
    // Integer division rounds down: 1073741824 bytes give 1024, and anything under one MiB gives
    // 0.
    return QString::number(bytes / (1024 * 1024));
}

// The bytes of a regular file (links resolved), at most `maximo`; false for anything else (a FIFO, a
// device) and for a file that does not open. The file is opened without blocking and checked once open,
// so a FIFO put in its place after the folder was listed cannot hang the reading.
bool lerArquivoRegular(const QString& caminho, qint64 maximo, QByteArray* bytes)
{
#ifdef Q_OS_UNIX
    // O_NONBLOCK lets the open of a FIFO return at once instead of waiting for a writer, and
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    QFile f;
    // The check is made on the open descriptor, not on the path, so it speaks of the very file
    // that will be read. Until f.open succeeds the descriptor has to be closed by hand; after that
    // AutoCloseHandle makes f close it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const qint64 tamanho = st.st_size;
#else
    if (!QFileInfo(caminho).isFile())
        return false;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 tamanho = f.size();
#endif
    *bytes = f.read(std::min(tamanho, maximo));
    return true;
}

// Breadth-first, so the shallow files of an export come first and a deep tree is cut short early.
Arquivos lerPasta(const QString& raiz, QString* erro)
{
    // Each pair is a path relative to the chosen folder and the file's bytes. Going over a bound
    // discards the whole list, so the caller never parses half an export.
    Arquivos r;
    const QDir base(raiz);
    // Folders still to list, with their level. Nothing is taken off the front: the index k moves
    // on while subfolders are appended, which gives the breadth-first order.
    std::vector<std::pair<QString, int>> fila{{raiz, 0}};
    qint64 bytes = 0;
    int entradas = 0;
    // Sets the message and returns an empty list; carregar shows the message when there is one and
    // its general "nothing to read" text otherwise.
    const auto falhar = [&](const QString& m) {
        if (erro)
            *erro = m;
        return Arquivos();
    };
    for (size_t k = 0; k < fila.size(); ++k) {
        // Copied, not bound by reference: the emplace_back below may move the vector's storage
        // while this folder is still being listed.
        const auto [pasta, nivel] = fila[k];
        // Sorting by name with folders last makes the order of the result repeatable for the same
        // folder.
        const QFileInfoList lista = QDir(pasta).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                                              QDir::Name | QDir::DirsLast);
        for (const QFileInfo& fi : lista) {
            if (++entradas > kMaisEntradas)
                return falhar(QStringLiteral("A pasta %1 tem arquivos demais para ser uma exportação do monitor "
                                             "(mais de %2 itens). Escolha a pasta Gen4 ou GS3_2630.")
                                  .arg(QDir::toNativeSeparators(raiz))
                                  .arg(kMaisEntradas));
            if (fi.isDir()) {
                // A linked folder is not entered, since a link to a parent folder would make the
                // walk go round in circles.
                if (fi.isSymLink())
                    continue;
                if (nivel + 1 > kMaisNiveis)
                    return falhar(QStringLiteral("A pasta %1 tem subpastas demais (mais de %2 níveis) para ser uma "
                                                 "exportação do monitor. Escolha a pasta Gen4 ou GS3_2630.")
                                      .arg(QDir::toNativeSeparators(raiz))
                                      .arg(kMaisNiveis));
                fila.emplace_back(fi.filePath(), nivel + 1);
                continue;
            }
            // Files left out here have already counted as entries, but they use up neither the
            // file bound nor the byte bound.
            if (fi.isHidden() || !nomeDeExportacao(fi.fileName()) || !fi.isFile())
                continue;
            if (int(r.size()) >= kMaisArquivos)
                return falhar(QStringLiteral("A pasta %1 tem mais de %2 arquivos de exportação. Escolha a pasta "
                                             "Gen4 ou GS3_2630.")
                                  .arg(QDir::toNativeSeparators(raiz))
                                  .arg(kMaisArquivos));
            // The listed size is added before the file is read, so the byte bound stops the walk
            // before the memory is taken.
            bytes += fi.size();
            if (bytes > kMaisBytes)
                return falhar(QStringLiteral("Os arquivos da exportação em %1 passam de %2 MB.")
                                  .arg(QDir::toNativeSeparators(raiz), mb(kMaisBytes)));
            QByteArray conteudo;
            // The listed size is also the reading limit, so a file that grew since the listing
            // cannot exceed what was counted. A file that cannot be read is passed over and the
            // walk goes on.
            if (!lerArquivoRegular(fi.filePath(), std::min<qint64>(fi.size(), kMaisBytes), &conteudo))
                continue;
            // For a chosen folder Gen4, a file in its subfolder SpatialFiles is named
            // "SpatialFiles/..." and MasterData.xml has no folder part.
            r.emplace_back(base.relativeFilePath(fi.filePath()), conteudo);
        }
    }
    return r;
}

// ---- the tree ----

QList<QTreeWidgetItem*> filhos(QTreeWidgetItem* item)
{
    QList<QTreeWidgetItem*> r;
    for (int i = 0; i < item->childCount(); ++i)
        r << item->child(i);
    return r;
}

// Relies on the fixed depth built by carregar: client, farm, plot. The order is that of the tree,
// which can differ from the reading's order because plots are grouped, so callers go by the stored
// index and not by position.
QList<QTreeWidgetItem*> itensDeTalhao(QTreeWidget* arvore)
{
    QList<QTreeWidgetItem*> r;
    for (int c = 0; c < arvore->topLevelItemCount(); ++c)
        for (QTreeWidgetItem* f : filhos(arvore->topLevelItem(c)))
            r << filhos(f);
    return r;
}

// Counts lines, not their passes: two curves and one AB line give "2 curva(s), 1 AB", and a plot
// without lines gives an empty text.
QString textoDasLinhas(const Talhao& t)
{
    int curvas = 0, ab = 0;
    for (const Linha& l : t.linhas)
        (l.ab ? ab : curvas)++;
    QStringList partes;
    if (curvas)
        partes << QStringLiteral("%1 curva(s)").arg(curvas);
    if (ab)
        partes << QStringLiteral("%1 AB").arg(ab);
    return partes.join(QStringLiteral(", "));
}

// A client or farm item. ItemIsAutoTristate passes its tick down to its children and shows a
// partial tick when they differ; definirTodos depends on this.
QTreeWidgetItem* novoGrupo(const QString& texto)
{
    auto* item = new QTreeWidgetItem({texto});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    item->setCheckState(0, Qt::Checked);
    return item;
}

// Adds the plot and its lines under the farm item. The index is the plot's place in
// leitura.talhoes, and marcar and selecao find the plot again through it.
void adicionarTalhao(QTreeWidgetItem* fazenda, const Talhao& t, int indice, double area, bool marcarLinhas)
{
    // Without an outer outline there is no area to show and no contour to draw, so the item starts
    // unticked and disabled, and a click cannot tick it.
    const bool temLimite = !t.exteriores.empty();
    auto* item = new QTreeWidgetItem(fazenda);
    item->setText(0, t.nome);
    item->setData(0, Qt::UserRole, indice);
    item->setText(1, temLimite ? Numeros::br(area, 2) : QStringLiteral("sem limite"));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    if (!t.interiores.empty())
        item->setText(2, QString::number(t.interiores.size()));
    item->setTextAlignment(2, Qt::AlignCenter);
    item->setText(3, textoDasLinhas(t));
    if (!t.limites.isEmpty())
        item->setToolTip(0, QStringLiteral("Limite(s): ") + t.limites.join(QStringLiteral(", ")));
    // With the automatic tristate off, a plot's tick and the ticks of its lines are independent: a
    // plot can be imported with some or none of its lines, and ticking a line leaves the plot as
    // it was.
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
    item->setCheckState(0, temLimite ? Qt::Checked : Qt::Unchecked);
    if (!temLimite)
        item->setDisabled(true);
    for (int j = 0; j < int(t.linhas.size()); ++j) {
        const Linha& l = t.linhas[size_t(j)];
        auto* li = new QTreeWidgetItem(item);
        const QString nome = l.nome.trimmed();
        li->setText(0, nome.isEmpty() ? QStringLiteral("(sem nome)") : nome);
        // Here the index is the line's place in the plot's own linhas, not in the reading.
        li->setData(0, Qt::UserRole, j);
        li->setData(0, kPapelLinha, QStringLiteral("linha"));
        // The number of passes is shown only from two up: three parts give "curva adaptativa · 3
        // passada(s)", a single part just "curva adaptativa".
        li->setText(3, l.ab ? QStringLiteral("linha AB")
                            : QStringLiteral("curva adaptativa%1")
                                  .arg(l.partes.size() >= 2
                                           ? QStringLiteral(" · %1 passada(s)").arg(l.partes.size())
                                           : QString()));
        li->setForeground(3, QColor(l.ab ? "#b28704" : "#0288d1"));
        li->setFlags(li->flags() | Qt::ItemIsUserCheckable);
        li->setCheckState(0, marcarLinhas ? Qt::Checked : Qt::Unchecked);
    }
}

// Shows the count and area from the kept vectors alone. The area is summed anew each time, so
// rounding errors do not pile up over many clicks.
void mostrarSelecao(const EstadoPtr& s)
{
    double area = 0;
    for (size_t i = 0; i < s->marcados.size(); ++i)
        if (s->marcados[i])
            area += s->areas[i];
    s->selecao->setText(QStringLiteral("%1 talhão(ões) marcado(s) · %2 ha").arg(s->nMarcados).arg(Numeros::br(area, 2)));
    // Import is possible only with at least one plot ticked, before the first load as much as
    // after unticking everything.
    s->importar->setEnabled(s->nMarcados != 0);
}

// Takes the plot item's check state into the count; true when it changed.
bool marcar(const EstadoPtr& s, QTreeWidgetItem* item)
{
    const int i = item->data(0, Qt::UserRole).toInt();
    // Becomes 0 or 1, the same values the vector holds, so the comparison below is exact.
    const char marcado = item->checkState(0) == Qt::Checked;
    // The tree reports any change of an item, not just of its tick. An unchanged tick returns
    // false, which keeps nMarcados equal to the number of ones in marcados.
    if (i < 0 || i >= int(s->marcados.size()) || s->marcados[size_t(i)] == marcado)
        return false;
    s->marcados[size_t(i)] = marcado;
    s->nMarcados += marcado ? 1 : -1;
    return true;
}

// The count over the whole tree, after a load or a bulk change.
void contarSelecao(const EstadoPtr& s)
{
    // Sizing to the current reading and starting from zeros lets marcar do the counting. The tree
    // must already show this same reading.
    s->marcados.assign(s->leitura.talhoes.size(), 0);
    s->nMarcados = 0;
    for (QTreeWidgetItem* item : itensDeTalhao(s->arvore))
        marcar(s, item);
    mostrarSelecao(s);
}

// One item changed: only a plot item (third level) moves the count.
void itemMudou(const EstadoPtr& s, QTreeWidgetItem* item)
{
    // A line item is known by its role, a client by having no parent and a farm by having no
    // grandparent. During a bulk change everything is ignored, as emLote counts afterwards.
    if (s->emLote || item->data(0, kPapelLinha).isValid() || !item->parent() || !item->parent()->parent())
        return;
    if (marcar(s, item))
        mostrarSelecao(s);
}

// Zone of the first plot that has an outer outline, taken from the longitude of its centre; 0 when
// no plot has one. Plots further on may lie in another zone.
int fusoDoPrimeiro(const std::vector<const Talhao*>& talhoes)
{
    for (const Talhao* t : talhoes)
        if (!t->exteriores.empty())
            return fusoDaLongitude(centro(*t).x());
    return 0;
}

// A zone below 1 means the drawing has none yet, and the plots' own zone is shown. Otherwise the
// drawing's zone wins and a mismatch only adds a warning: drawing in 22, first plot in 23, and the
// text ends with "os talhões estão no fuso 23". With no outline to judge by, f is 0 and no warning
// appears.
void mostrarFuso(const EstadoPtr& s)
{
    const int z = s->host->utmZone();
    std::vector<const Talhao*> todos;
    for (const Talhao& t : s->leitura.talhoes)
        todos.push_back(&t);
    const int f = fusoDoPrimeiro(todos);
    if (z < 1) {
        s->fuso->setText(QStringLiteral("WGS84 do monitor → SIRGAS 2000 / UTM %1S (pela longitude; vira o fuso do desenho)").arg(f));
        return;
    }
    s->fuso->setText(QStringLiteral("WGS84 do monitor → SIRGAS 2000 / UTM %1S (fuso do desenho)%2")
                         .arg(z)
                         .arg(f != 0 && f != z ? QStringLiteral(" — atenção: os talhões estão no fuso %1").arg(f) : QString()));
}

// Loads an export and rebuilds the tree. Reading and parsing finish before anything in the window
// changes, so a failure leaves the previous reading, tree and ticks as they were.
void carregar(const EstadoPtr& s, const QString& caminho)
{
    QString erro;
    const Arquivos arquivos = JohnDeereJanela::lerExportacao(caminho, &erro);
    if (arquivos.empty()) {
        s->host->warning(s->dialogo, kTitulo,
                         !erro.isEmpty() ? erro : QStringLiteral("Nada para ler em %1.").arg(QFileInfo(caminho).fileName()));
        return;
    }
    Leitura leitura = ler(arquivos);
    if (!leitura.erro.isEmpty()) {
        s->host->warning(s->dialogo, kTitulo, leitura.erro);
        return;
    }
    // From here the old items' indexes no longer match the reading, so the tree has to be rebuilt
    // before any item is looked up.
    s->leitura = std::move(leitura);
    s->arquivo->setText(QDir::toNativeSeparators(caminho));

    QTreeWidget* arvore = s->arvore;
    // Setting texts and ticks would fire itemChanged for each item and reach itemMudou while
    // marcados still has the size of the previous reading. The signals come back once the tree is
    // complete.
    arvore->blockSignals(true);
    arvore->clear();
    // Groups are looked up by id, not by name, so two clients with the same name stay separate.
    QHash<QString, QTreeWidgetItem*> clientes, fazendas;
    int internas = 0, curvas = 0, ab = 0;
    const bool marcarLinhas = s->linhas->isChecked();
    s->areas.clear();
    for (const Talhao& t : s->leitura.talhoes)
        s->areas.push_back(areaHa(t));
    for (int i = 0; i < int(s->leitura.talhoes.size()); ++i) {
        const Talhao& t = s->leitura.talhoes[size_t(i)];
        // A reference into the hash: a new id yields a null pointer there, and the assignment
        // below stores the new group under that id.
        QTreeWidgetItem*& c = clientes[t.clienteId];
        if (!c) {
            c = novoGrupo(t.cliente.isEmpty() ? QStringLiteral("(sem cliente)") : t.cliente);
            arvore->addTopLevelItem(c);
            c->setExpanded(true);
        }
        // The client's id is part of the key, so a farm id that occurs under two clients gives one
        // group under each.
        QTreeWidgetItem*& f = fazendas[t.clienteId + QLatin1Char('|') + t.fazendaId];
        if (!f) {
            f = novoGrupo(t.fazenda.isEmpty() ? QStringLiteral("(sem fazenda)") : t.fazenda);
            c->addChild(f);
            f->setExpanded(true);
        }
        for (const Linha& l : t.linhas)
            (l.ab ? ab : curvas)++;
        internas += int(t.interiores.size());
        adicionarTalhao(f, t, i, s->areas[size_t(i)], marcarLinhas);
    }
    arvore->blockSignals(false);

    QString avisos;
    if (!s->leitura.avisos.isEmpty()) {
        QStringList escapados;
        // The summary is shown as rich text, where a "<" in a warning would be taken as markup.
        for (const QString& a : s->leitura.avisos)
            escapados << a.toHtmlEscaped();
        avisos = QStringLiteral("<br><span style='color:#b26a00'>") + escapados.join(QStringLiteral("<br>"))
                 + QStringLiteral("</span>");
    }
    s->resumo->setText(QStringLiteral("Monitor %1 · %2 cliente(s) · %3 fazenda(s) · <b>%4 talhões</b> · %5 área(s) "
                                      "interna(s) · %6 curva(s) adaptativa(s) · %7 linha(s) AB%8")
                           .arg(s->leitura.monitor.toHtmlEscaped())
                           .arg(s->leitura.nClientes)
                           .arg(s->leitura.nFazendas)
                           .arg(s->leitura.talhoes.size())
                           .arg(internas)
                           .arg(curvas)
                           .arg(ab)
                           .arg(avisos));
    mostrarFuso(s);
    // Needed because the signals were blocked while the tree was built: it sizes marcados, counts
    // the starting ticks and sets the import button.
    contarSelecao(s);
}

// ---- the import ----

struct Selecionado {
    // Index into leitura.talhoes; linhas holds indexes into that plot's own linhas.
    int talhao = 0;
    std::vector<int> linhas;
};

// Read from the tree and not from marcados, because the ticks of the lines are kept only in the
// items. A line ticked under an unticked plot is left out with its plot.
std::vector<Selecionado> selecao(const EstadoPtr& s)
{
    std::vector<Selecionado> r;
    for (QTreeWidgetItem* item : itensDeTalhao(s->arvore)) {
        if (item->checkState(0) != Qt::Checked)
            continue;
        Selecionado sel{item->data(0, Qt::UserRole).toInt(), {}};
        if (sel.talhao < 0 || sel.talhao >= int(s->leitura.talhoes.size()))
            continue;
        for (QTreeWidgetItem* l : filhos(item))
            if (l->checkState(0) == Qt::Checked)
                sel.linhas.push_back(l->data(0, Qt::UserRole).toInt());
        r.push_back(std::move(sel));
    }
    return r;
}

// Everything one import will draw, gathered for all plots before the drawing is touched. The order
// of camadas is that of first use and decides the colours; the hash of outlines has no order of
// its own.
struct Lote {
    QStringList camadas;
    QHash<QString, Aneis> contornos;
    Aneis internas;
    std::vector<KorvTexto> rotulos;
    std::vector<KorvLinha> guias;
    double area = 0;
    int aoNorte = 0; // plots whose centre lies north of the equator
};

// With one layer per farm, "Boa Vista" gives "TALHÕES - BOA VISTA". The name alone decides, so
// farms of the same name under different clients share a layer.
QString camadaDoTalhao(const EstadoPtr& s, const Talhao& t)
{
    if (s->camadas->currentIndex() == 1)
        return QStringLiteral("TALHÕES");
    return QStringLiteral("TALHÕES - ") + (t.fazenda.isEmpty() ? QStringLiteral("SEM FAZENDA") : t.fazenda.toUpper());
}

// Converts a ring from longitude and latitude to the drawing's coordinates in the given zone. It
// stays open, with room reserved for the closing point fechado adds.
Anel paraDesenho(KorvHost* host, const Anel& anel, int fuso)
{
    Anel r;
    r.reserve(anel.size() + 1);
    for (const QPointF& p : anel)
        r.push_back(host->fromGeographic(p, fuso));
    return r;
}

// Repeats the first point at the end, so four corners become five points. An empty ring stays
// empty, as it has no first point to repeat.
Anel fechado(Anel a)
{
    if (!a.empty())
        a.push_back(a.front());
    return a;
}

// Adds one plot's outlines, holes, label and lines to the batch; returns the plot's line array.
QJsonArray adicionarAoLote(const EstadoPtr& s, const Talhao& t, const std::vector<int>& linhas, int fuso,
                           const QString& camada, Lote& lote)
{
    KorvHost* host = s->host;
    Anel rotulo;
    // Below any possible area, so the first ring is taken even when its area is 0. The largest
    // outer ring then carries the label, and a plot in several pieces gets a single name.
    double melhor = -1;
    for (const Anel& e : t.exteriores) {
        const Anel d = paraDesenho(host, e, fuso);
        lote.contornos[camada].push_back(fechado(d));
        const double a = areaHa(e);
        if (a > melhor) {
            melhor = a;
            rotulo = d;
        }
    }
    if (s->internas->isChecked())
        for (const Anel& i : t.interiores)
            lote.internas.push_back(fechado(paraDesenho(host, i, fuso)));
    // The label needs a ring that encloses something; this also keeps an empty one, from a plot
    // without outline, away from pontoDentro.
    if (s->nomes->isChecked() && rotulo.size() >= 3) {
        KorvTexto texto;
        texto.texto = t.nome;
        texto.posicao = JohnDeereJanela::pontoDentro(rotulo);
        // The text height is 5% of the side of a square with the ring's area, held between 2 and
        // 40. 25 ha are 250000 m², side 500, height 25; 100 ha would give 50 and are cut to 40;
        // 0.1 ha would give about 1.6 and is raised to 2.
        texto.altura = std::clamp(0.05 * std::sqrt(melhor * 10000), 2.0, 40.0);
        texto.camada = kNomes;
        texto.cor = QColor(QStringLiteral("#ffffff"));
        texto.alinhamentoH = 1;
        texto.alinhamentoV = 2;
        lote.rotulos.push_back(texto);
    }
    QJsonArray arr;
    for (const int j : linhas) {
        if (j < 0 || j >= int(t.linhas.size()))
            continue;
        const Linha& l = t.linhas[size_t(j)];
        // The record gets one entry per line, without its points, however many parts are drawn for
        // it below.
        arr.append(QJsonObject{{QStringLiteral("id"), l.id},
                               {QStringLiteral("nome"), l.nome},
                               {QStringLiteral("tipo"), l.ab ? QStringLiteral("AB") : QStringLiteral("curva")}});
        // Each part is a polyline of its own; joining them would draw a stroke from the end of one
        // pass to the start of the next.
        for (const Anel& parte : l.partes) {
            KorvLinha g;
            g.pontos = paraDesenho(host, parte, fuso);
            g.camada = kLinhas;
            g.cor = QColor(l.ab ? "#ffd54f" : "#4fc3f7");
            g.estilo = l.ab ? 2 : 1;
            lote.guias.push_back(std::move(g));
        }
    }
    return arr;
}

// Writes the ticked plots to the drawing. The zone is settled first, as it can still end the
// import, then the batch and record entries are prepared, and only after that are layers, geometry
// and record written and committed together.
void importar(const EstadoPtr& s)
{
    KorvHost* host = s->host;
    KorvDesenho* d = host->drawing();
    if (!d) {
        host->warning(s->dialogo, kTitulo, QStringLiteral("Abra um desenho primeiro."));
        return;
    }
    const std::vector<Selecionado> sel = selecao(s);
    if (sel.empty())
        return;
    int fuso = host->utmZone();
    if (fuso < 1) {
        std::vector<const Talhao*> marcados;
        for (const Selecionado& x : sel)
            marcados.push_back(&s->leitura.talhoes[size_t(x.talhao)]);
        // Suggested from the ticked plots only, unlike the zone in the window, which looks at the
        // whole reading.
        const int p = fusoDoPrimeiro(marcados);
        fuso = host->askUtmZone(s->dialogo, kTitulo,
                                QStringLiteral("O desenho ainda não tem fuso. Os talhões estão no fuso %1S — confirme o "
                                               "fuso UTM do desenho.")
                                    .arg(p),
                                p);
        if (fuso < 1)
            return;
        // The question is modal: the drawing may have been closed or replaced meanwhile.
        JanelaDeDesenho vivo{host, d, s->dialogo, kTitulo};
        if (!desenhoAindaAberto(vivo))
            return;
    }

    // The existing record is changed and written back whole, so its other keys survive the import.
    QJsonObject registro = d->readData(kChave);
    QJsonArray entradas = registro.value(QStringLiteral("talhoes")).toArray();
    std::vector<const Talhao*> marcados;
    for (const Selecionado& x : sel)
        marcados.push_back(&s->leitura.talhoes[size_t(x.talhao)]);
    // One text per ticked plot, in the same order: the loop below uses textos[k] beside
    // marcados[k] and sel[k].
    const std::vector<QString> textos = guardarTalhoes(marcados);
    std::vector<QJsonObject> novas;
    Lote lote;
    for (size_t k = 0; k < sel.size(); ++k) {
        const Selecionado& x = sel[k];
        const Talhao& t = *marcados[k];
        const QString camada = camadaDoTalhao(s, t);
        if (!lote.camadas.contains(camada))
            lote.camadas << camada;
        const QJsonArray linhas = adicionarAoLote(s, t, x.linhas, fuso, camada, lote);
        QJsonObject e = entradaDoRegistro(t, textos[k]);
        e.insert(QStringLiteral("camada"), camada);
        e.insert(QStringLiteral("limites"), t.limites.join(QStringLiteral(", ")));
        e.insert(QStringLiteral("internas"), int(t.interiores.size()));
        // The key is left out when no line was taken, so its presence means the entry has lines.
        if (!linhas.isEmpty())
            e.insert(QStringLiteral("linhas"), linhas);
        novas.push_back(e);
        lote.area += areaHa(t);
        // The centre is asked for only when there is an outer outline; its y is the latitude,
        // positive north of the equator.
        if (!t.exteriores.empty() && centro(t).y() > 0)
            ++lote.aoNorte;
    }
    // The new entries are worked into the list read from the drawing, which goes back under
    // "talhoes" further down.
    substituirEntradas(entradas, novas);

    // Remembered so that it can be set again at the end, leaving the user on the layer they were
    // working on.
    const QString atual = d->currentLayer();
    Aneis todos;
    for (int k = 0; k < lote.camadas.size(); ++k) {
        const QString& c = lote.camadas[k];
        // Colours start over after eight layers: the ninth, k = 8, has the colour of the first.
        // The single common layer takes the first colour.
        d->addLayer(c, QColor(s->camadas->currentIndex() == 1 ? kCoresFazenda[0] : kCoresFazenda[k % 8]));
        // value() returns a temporary, which the const reference keeps alive until the end of this
        // pass of the loop.
        const Aneis& contornos = lote.contornos.value(c);
        d->addPolygons(contornos, c, {}, QString());
        todos.insert(todos.end(), contornos.begin(), contornos.end());
    }
    if (!lote.internas.empty()) {
        d->addLayer(kInternas, QColor(QStringLiteral("#90a4ae")));
        d->addPolygons(lote.internas, kInternas, {}, QString());
    }
    if (!lote.rotulos.empty()) {
        d->addLayer(kNomes, QColor(QStringLiteral("#ffffff")));
        d->addTexts(lote.rotulos);
    }
    if (!lote.guias.empty()) {
        d->addLayer(kLinhas, QColor(QStringLiteral("#4fc3f7")));
        d->addLines(lote.guias);
    }
    registro.insert(QStringLiteral("talhoes"), entradas);
    registro.insert(QStringLiteral("monitor"), s->leitura.monitor);
    d->writeData(kChave, registro);
    // The other record holds a single layer name, so it is updated only when all the plots went to
    // one layer; with several it stays as it was.
    if (lote.camadas.size() == 1) {
        QJsonObject talhoes = d->readData(QStringLiteral("vindraTalhoes"));
        talhoes.insert(QStringLiteral("camada"), lote.camadas.front());
        d->writeData(QStringLiteral("vindraTalhoes"), talhoes);
    }
    {
        // The inner scope ends this settings object, and so writes out its change, before
        // gravarAjustes stores the ticks.
        QSettings cfg = vindraSettings();
        cfg.setValue(kAjusteCamadas, s->camadas->currentIndex());
    }
    gravarAjustes(ajustes(s));
    d->setSelection({}, 0);
    // Empty when the drawing reported no current layer, and then there is nothing to restore.
    if (!atual.isEmpty())
        d->setCurrentLayer(atual);
    d->showPreview(todos, QColor(QStringLiteral("#ffd54f")), true);
    d->clearPreview();
    // Comes after both the geometry and the records are written, so the commit covers them
    // together.
    host->commitChanges();
    // The drawing's zones are south zones: a field north of the equator lands in one with its northing
    // past the false northing, and the summary says so.
    const QString norte = lote.aoNorte == 0 ? QString()
                                            : QStringLiteral(" (%1 talhão(ões) ao norte do equador, colocado(s) no fuso sul "
                                                             "com N acima de 10.000.000 m)")
                                                  .arg(lote.aoNorte);
    host->showMessage(QStringLiteral("John Deere (%1) — %2 talhão(ões), %3 ha, em %4 camada(s)%5%6 · SIRGAS 2000 / UTM "
                                     "%7S%8. Ctrl+Z desfaz.")
                          .arg(s->leitura.monitor)
                          .arg(sel.size())
                          .arg(Numeros::br(lote.area, 2))
                          .arg(lote.camadas.size())
                          .arg(lote.internas.empty() ? QString()
                                                     : QStringLiteral("; %1 área(s) interna(s)").arg(lote.internas.size()))
                          .arg(lote.guias.empty() ? QString()
                                                  : QStringLiteral("; %1 linha(s) de direção").arg(lote.guias.size()))
                          .arg(fuso)
                          .arg(norte));
    // Has to stay last: the dialog deletes itself on close, and the widget pointers in s go with
    // it.
    s->dialogo->close();
}

// Runs a change that touches many items. Each one still fires itemChanged, but itemMudou returns
// at once while the flag is up, so 500 plots cost one count at the end instead of 500 updates of
// the label.
void emLote(const EstadoPtr& s, const std::function<void()>& mudar)
{
    s->emLote = true;
    mudar();
    s->emLote = false;
    contarSelecao(s);
}

// Only the client items are set; the tristate flag carries the state on to farms and plots. It
// stops at the plots, which lack the flag, so the ticks of the lines stay as they are.
void definirTodos(const EstadoPtr& s, Qt::CheckState estado)
{
    emLote(s, [&] {
        for (int c = 0; c < s->arvore->topLevelItemCount(); ++c)
            s->arvore->topLevelItem(c)->setCheckState(0, estado);
    });
}

// Sets the lines of all plots, ticked or not. The plots' own ticks do not move, so the count that
// follows comes out the same.
void marcarLinhas(const EstadoPtr& s, bool marcar)
{
    emLote(s, [&] {
        for (QTreeWidgetItem* t : itensDeTalhao(s->arvore))
            for (QTreeWidgetItem* l : filhos(t))
                l->setCheckState(0, marcar ? Qt::Checked : Qt::Unchecked);
    });
}

} // namespace

namespace JohnDeereJanela {

// A zip is known by its suffix in any case of letters. For any other file the whole folder around
// it is read, since the picked MasterData.xml or setup.fds is only one part of the export. The
// result can be empty with no message set, when nothing there has an export name.
Arquivos lerExportacao(const QString& caminho, QString* erro)
{
    const QFileInfo fi(caminho);
    if (fi.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
        QByteArray zip;
        // Asking for one byte more than allowed tells a zip of exactly the limit, which passes,
        // from a larger one, which comes back over the limit and is refused below.
        if (!lerArquivoRegular(caminho, kMaisBytes + 1, &zip)) {
            if (erro)
                *erro = QStringLiteral("Não foi possível abrir %1.").arg(fi.fileName());
            return {};
        }
        if (zip.size() > kMaisBytes) {
            if (erro)
                *erro = QStringLiteral("O arquivo %1 passa de %2 MB.").arg(fi.fileName(), mb(kMaisBytes));
            return {};
        }
        return OdsWriter::readZip(zip, erro);
    }
    return lerPasta(fi.isDir() ? fi.filePath() : fi.path(), erro);
}

// Finds a point for the label: the centroid when it lies inside the ring, else the middle of the
// widest stretch of the ring at the centroid's height. The ring must not be empty and is taken as
// open or closed alike, since a repeated first point adds an edge of zero length.
QPointF pontoDentro(const std::vector<QPointF>& anel)
{
    const size_t n = anel.size();
    double sc = 0, sx = 0, sy = 0;
    for (size_t i = 0; i < n; ++i) {
        const QPointF& a = anel[i];
        const QPointF& b = anel[(i + 1) % n];
        // Cross product of each edge's ends; their sum is twice the signed area. For the square
        // (0,0), (4,0), (4,4), (0,4) the terms are 0, 16, 16, 0, so sc is 32 and sx and sy are
        // 192.
        const double c = a.x() * b.y() - b.x() * a.y();
        sc += c;
        sx += (a.x() + b.x()) * c;
        sy += (a.y() + b.y()) * c;
    }
    // In the same square 192 / (3 * 32) gives the centre (2, 2). The sign cancels out, so the ring
    // may run either way round. A ring with almost no area would divide by nearly zero and gives
    // its first point instead.
    const QPointF g = std::abs(sc) > 1e-9 ? QPointF(sx / (3 * sc), sy / (3 * sc)) : anel.front();
    bool dentro = false;
    std::vector<double> cortes;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const QPointF& pi = anel[i];
        const QPointF& pj = anel[j];
        // One end counts as above and the other not, so a corner exactly at this height is not
        // counted twice and the cuts come in pairs. It also rules out level edges, for which the
        // division below would be by zero.
        if ((g.y() < pi.y()) != (g.y() < pj.y())) {
            const double x = pi.x() + (g.y() - pi.y()) * (pj.x() - pi.x()) / (pj.y() - pi.y());
            if (g.x() < x)
                dentro = !dentro;
            cortes.push_back(x);
        }
    }
    // Without two cuts there is no stretch to centre on, as for a flat ring, and the first guess
    // stands.
    if (dentro || cortes.size() < 2)
        return g;
    std::sort(cortes.begin(), cortes.end());
    double largura = -1, meio = g.x();
    // Once sorted, the ring's inside lies between cuts 0 and 1, 2 and 3, and so on, hence the step
    // of two. In a U shape cut at 0, 1, 3 and 5 the stretches are 1 and 2 wide; the second wins
    // and the label goes to x = 4.
    for (size_t k = 0; k + 1 < cortes.size(); k += 2)
        if (cortes[k + 1] - cortes[k] > largura) {
            largura = cortes[k + 1] - cortes[k];
            meio = (cortes[k] + cortes[k + 1]) / 2;
        }
    return {meio, g.y()};
}

} // namespace JohnDeereJanela

void vindraJohnDeere(KorvHost* host)
{
    // The slots below capture this pointer by value, so the state lives as long as the dialog's
    // connections do.
    auto s = std::make_shared<Estado>();
    s->host = host;
    auto* dlg = new QDialog(host->mainWindow());
    s->dialogo = dlg;
    // The window is not reused: each run of the command builds a new dialog with a new state.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setObjectName(QStringLiteral("vindraJdDialog"));
    dlg->setWindowTitle(kTitulo + QStringLiteral(" — Vindra"));
    dlg->setMinimumSize(760, 560);

    auto* raiz = new QVBoxLayout(dlg);
    auto* intro = new QLabel(QStringLiteral(
        "Exportação do monitor <b>Gen4</b> (MasterData.xml da pasta Gen4) ou <b>GS3 2630</b> (setup.fds da pasta "
        "GS3_2630/…/RCD/EIC), ou o .zip do pendrive. Marque os talhões — e, abrindo o talhão, cada linha de direção — "
        "e importe: tudo entra em UTM no fuso do desenho."));
    intro->setWordWrap(true);
    raiz->addWidget(intro);

    auto* linhaArquivo = new QHBoxLayout;
    linhaArquivo->addWidget(new QLabel(QStringLiteral("Exportação:")));
    s->arquivo = new QLineEdit;
    s->arquivo->setObjectName(QStringLiteral("jdArquivo"));
    s->arquivo->setReadOnly(true);
    s->arquivo->setPlaceholderText(QStringLiteral("Gen4\\MasterData.xml, GS3_2630\\…\\RCD\\EIC\\setup.fds ou o .zip"));
    linhaArquivo->addWidget(s->arquivo, 1);
    auto* abrir = Formulario::botao(QStringLiteral("jdAbrir"), QStringLiteral("Abrir..."));
    linhaArquivo->addWidget(abrir);
    raiz->addLayout(linhaArquivo);

    s->resumo = new QLabel;
    s->resumo->setObjectName(QStringLiteral("jdResumo"));
    s->resumo->setWordWrap(true);
    raiz->addWidget(s->resumo);

    s->arvore = new QTreeWidget;
    s->arvore->setObjectName(QStringLiteral("jdArvore"));
    s->arvore->setColumnCount(4);
    s->arvore->setHeaderLabels({QStringLiteral("Cliente / Fazenda / Talhão"), QStringLiteral("Área (ha)"),
                                QStringLiteral("Áreas internas"), QStringLiteral("Linhas de direção")});
    s->arvore->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        s->arvore->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    raiz->addWidget(s->arvore, 1);

    auto* linhaMarcar = new QHBoxLayout;
    auto* todos = Formulario::botao(QStringLiteral("jdTodos"), QStringLiteral("Marcar todos"));
    auto* nenhum = Formulario::botao(QStringLiteral("jdNenhum"), QStringLiteral("Desmarcar todos"));
    linhaMarcar->addWidget(todos);
    linhaMarcar->addWidget(nenhum);
    linhaMarcar->addStretch();
    s->selecao = new QLabel;
    s->selecao->setObjectName(QStringLiteral("jdSelecao"));
    linhaMarcar->addWidget(s->selecao);
    raiz->addLayout(linhaMarcar);

    auto* grupo = new QGroupBox(QStringLiteral("Importar no desenho"));
    auto* form = new QFormLayout(grupo);
    s->camadas = new QComboBox;
    s->camadas->setObjectName(QStringLiteral("jdCamadas"));
    s->camadas->addItems({QStringLiteral("Uma camada por fazenda: TALHÕES - <FAZENDA>"),
                          QStringLiteral("Tudo na camada TALHÕES")});
    // Anything stored other than 1 falls back to the first choice, so the index always fits the
    // two entries.
    s->camadas->setCurrentIndex(vindraSettings().value(kAjusteCamadas, 0).toInt() == 1 ? 1 : 0);
    form->addRow(QStringLiteral("Limites (externos):"), s->camadas);
    s->internas = Formulario::caixa(QStringLiteral("jdInternas"),
        QStringLiteral("Áreas internas (sede, lagoa, \"P1\"...) — camada ") + kInternas);
    form->addRow(s->internas);
    s->nomes = Formulario::caixa(QStringLiteral("jdNomes"),
        QStringLiteral("Nome do talhão dentro dele — camada ") + kNomes);
    form->addRow(s->nomes);
    s->linhas = Formulario::caixa(QStringLiteral("jdLinhas"),
        QStringLiteral("Linhas de direção, todas (curvas adaptativas e linhas AB) — camada ") + kLinhas,
        QStringLiteral("Marca / desmarca as linhas de todos os talhões. Para escolher uma a uma, abra o "
                       "talhão na lista."));
    form->addRow(s->linhas);
    s->fuso = new QLabel;
    s->fuso->setObjectName(QStringLiteral("jdFuso"));
    form->addRow(QStringLiteral("Sistema:"), s->fuso);
    raiz->addWidget(grupo);
    // Must come after the three boxes are made, as ajustes takes their pointers, and before the
    // connections below, so restoring the ticks does not run marcarLinhas.
    lerAjustes(ajustes(s));

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    s->importar = Formulario::botaoPadrao(QStringLiteral("jdImportar"), QStringLiteral("Importar"));
    // Stays disabled until a load calls contarSelecao and finds a ticked plot.
    s->importar->setEnabled(false);
    auto* fechar = Formulario::botao(QString(), QStringLiteral("Fechar"));
    botoes->addWidget(s->importar);
    botoes->addWidget(fechar);
    raiz->addLayout(botoes);

    QObject::connect(abrir, &QPushButton::clicked, dlg, [s] {
        // An empty path means the choice was cancelled, and the reading on show is kept.
        const QString caminho = s->host->openFileName(
            s->dialogo, QStringLiteral("Exportação John Deere (Gen4 / GS3 2630)"),
            QStringLiteral("John Deere Gen4 / GS3 2630 (MasterData.xml setup.fds *.zip);;Todos os arquivos (*)"));
        if (!caminho.isEmpty())
            carregar(s, caminho);
    });
    QObject::connect(s->arvore, &QTreeWidget::itemChanged, dlg, [s](QTreeWidgetItem* item) { itemMudou(s, item); });
    QObject::connect(todos, &QPushButton::clicked, dlg, [s] { definirTodos(s, Qt::Checked); });
    QObject::connect(nenhum, &QPushButton::clicked, dlg, [s] { definirTodos(s, Qt::Unchecked); });
    // Acts on the lines already in the tree; a later load reads the box itself to decide how its
    // lines start.
    QObject::connect(s->linhas, &QCheckBox::toggled, dlg, [s](bool marcar) { marcarLinhas(s, marcar); });
    QObject::connect(s->importar, &QPushButton::clicked, dlg, [s] { importar(s); });
    QObject::connect(fechar, &QPushButton::clicked, dlg, &QDialog::close);
    Formulario::abrirNaTela(host, dlg);
}
