/*
 * Shows the dialog that exports plots and guidance lines to a Gen4 folder. The entry point at the
 * end fills a shared Estado from the drawing's record and connects the buttons; the list handlers
 * change Estado::itens and rebuild the tree, whose rows point back to it by index. Picks hide the
 * dialog and finish in callbacks, so janelaAtiva is checked before the widgets are used again.
 * exportar copies the checked rows, has escreverGen4 build the files and gravarGen4 write them,
 * and only then stores the identifiers in the items and the record. Substituicoes can undo the
 * writing until MasterData.xml is in place.
 */
#include "john_deere/ui/JohnDeereExportar.h"

#include "formats/Gravacao.h"
#include "formats/Numeros.h"
#include "host_sdk/KorvHost.h"
#include "john_deere/JohnDeereGen4.h"
#include "frame/DesenhoVivo.h"
#include "frame/Formulario.h"
#include "frame/Settings.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

using namespace JohnDeereGen4;

const QString kTitulo = QStringLiteral("Exportar para o Monitor — John Deere");
const QString kChave = QStringLiteral("vindraJohnDeere");
const QString kAjustePasta = QStringLiteral("VINDRA/jdExpPasta");
const QString kAjusteMin = QStringLiteral("VINDRA/jdExpVertMin");
const QString kAjusteMax = QStringLiteral("VINDRA/jdExpVertMax");
// Used for the button and for the hint shown when the list is empty, so the hint quotes the
// button's exact text.
const QString kBotaoTalhao = QStringLiteral("Adicionar talhão do desenho <<");
const QString kNota = QStringLiteral("color:#8b95a1;");
// The role holding a row's line index within its plot, or -1 on the plot's own row. Qt::UserRole
// holds the index into Estado::itens on both kinds of row, so a line row also leads to its plot.
constexpr int kPapelLinha = Qt::UserRole + 1;

struct Item {
    Talhao talhao;
    bool desenhado = false;
    // Runs parallel to talhao.linhas by index but may be shorter: a plot just drawn starts with no
    // flags. Check the size before indexing; a missing flag counts as not drawn.
    std::vector<bool> linhasDesenhadas;
};

// Held through a shared_ptr by the button handlers and the pick callbacks, so it can outlive the
// window. The raw widget pointers belong to the dialog's Qt tree and may be used only while
// janelaAtiva holds.
struct Estado {
    JanelaDeDesenho janela;
    std::vector<Item> itens;
    QTreeWidget* arvore = nullptr;
    QLabel* contagem = nullptr;
    QLineEdit* pasta = nullptr;
    QDoubleSpinBox* vertMin = nullptr;
    QDoubleSpinBox* vertMax = nullptr;
};
using EstadoPtr = std::shared_ptr<Estado>;

QDialog* dialogo(const EstadoPtr& s)
{
    // Gives null when there is no window any more, so callers check janelaAtiva before they
    // dereference the result.
    return qobject_cast<QDialog*>(s->janela.janela.data());
}

// Rebuilds the tree from itens. Rows store positions, so this must run after every change to
// itens. Check marks and the current row live only in the tree: after a rebuild every row is
// checked again.
void atualizarLista(const EstadoPtr& s)
{
    QTreeWidget* arvore = s->arvore;
    // Keeps the tree from emitting item and selection signals while its rows are only half filled;
    // unblocked once the list is complete.
    arvore->blockSignals(true);
    arvore->clear();
    int linhas = 0;
    for (int i = 0; i < int(s->itens.size()); ++i) {
        const Item& it = s->itens[size_t(i)];
        const Talhao& t = it.talhao;
        QString tipo = t.exteriores.empty() ? QStringLiteral("sem limite") : QStringLiteral("limite");
        if (!t.interiores.empty())
            tipo += QStringLiteral(" + %1 interna(s)").arg(t.interiores.size());
        QString nome = QStringLiteral("%1 › %2 › %3").arg(t.cliente, t.fazenda, t.nome);
        if (it.desenhado)
            nome += QStringLiteral("  (desenhado no Korvendo)");
        // The area stays blank for a plot with no outer ring, since there is nothing to measure.
        auto* row = new QTreeWidgetItem(arvore, {nome, t.exteriores.empty() ? QString() : Numeros::br(areaHa(t), 2), tipo});
        row->setData(0, Qt::UserRole, i);
        row->setData(0, kPapelLinha, -1);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Checked);
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        if (it.desenhado)
            row->setForeground(0, QColor(QStringLiteral("#66bb6a")));
        // A plot opens unfolded only if it, or at least one of its lines, was drawn here; imported
        // plots start folded, which keeps the new items in sight.
        bool expandir = it.desenhado;
        for (int j = 0; j < int(t.linhas.size()); ++j) {
            const Linha& l = t.linhas[size_t(j)];
            const bool desenhada = size_t(j) < it.linhasDesenhadas.size() && it.linhasDesenhadas[size_t(j)];
            // The AB text needs a bearing from the first point to the last, so the line must have
            // a first part with at least two points. Otherwise the row gets the curve text with
            // its number of parts.
            const bool ab = l.ab && !l.partes.empty() && l.partes.front().size() >= 2;
            const QString tipoLinha = ab ? QStringLiteral("linha AB (A → B, rumo %1°)")
                                               .arg(Numeros::br(rumoAB(l.partes.front().front(), l.partes.front().back()), 2))
                                         : QStringLiteral("curva adaptativa · %1 parte(s)").arg(l.partes.size());
            auto* li = new QTreeWidgetItem(row, {l.nome + (desenhada ? QStringLiteral("  (desenhada no Korvendo)") : QString()),
                                                 QString(), tipoLinha});
            li->setData(0, Qt::UserRole, i);
            li->setData(0, kPapelLinha, j);
            li->setFlags(li->flags() | Qt::ItemIsUserCheckable);
            li->setCheckState(0, Qt::Checked);
            li->setForeground(2, QColor(l.ab ? "#b28704" : "#0288d1"));
            if (desenhada)
                li->setForeground(0, QColor(QStringLiteral("#66bb6a")));
            expandir = expandir || desenhada;
            ++linhas;
        }
        row->setExpanded(expandir);
    }
    arvore->blockSignals(false);
    s->contagem->setText(QStringLiteral("%1 talhão(ões) · %2 linha(s)").arg(s->itens.size()).arg(linhas));
}

// Removes what the current row stands for: the plot with all its lines on a plot row, a single
// line on a line row. Only the list in memory changes; the drawing's record is not written here.
void remover(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    QTreeWidgetItem* atual = s->arvore->currentItem();
    if (!atual)
        return;
    const int i = atual->data(0, Qt::UserRole).toInt(), j = atual->data(0, kPapelLinha).toInt();
    if (i < 0 || i >= int(s->itens.size()))
        return;
    Item& it = s->itens[size_t(i)];
    if (j < 0) {
        s->itens.erase(s->itens.begin() + i);
    } else if (j < int(it.talhao.linhas.size())) {
        it.talhao.linhas.erase(it.talhao.linhas.begin() + j);
        if (size_t(j) < it.linhasDesenhadas.size())
            it.linhasDesenhadas.erase(it.linhasDesenhadas.begin() + j);
    }
    // Erasing shifts the positions after it, so the indices kept in the old rows no longer fit and
    // the tree has to be built anew.
    atualizarLista(s);
}

// ---- picks (plots and lines from the drawing) ----

QStringList semRepetir(const QList<QString>& nomes)
{
    // Keeps the order of first appearance: A, B, A gives A, B. The comparison is case-sensitive,
    // so names differing only in case both stay.
    QStringList r;
    for (const QString& n : nomes)
        if (!r.contains(n))
            r << n;
    return r;
}

// The string pointers work both ways: their values prefill the fields and, after OK, receive the
// trimmed input, even when the result is false because a required name is empty. With linha set,
// client and farm are neither shown, changed nor required, so the caller may pass empty ones.
bool pedirNomes(KorvHost* host, QWidget* pai, const QString& titulo, const QList<QString>& clientes,
                const QList<QString>& fazendas, QString* cliente, QString* fazenda, QString* nome, bool linha)
{
    QDialog dlg(pai);
    dlg.setObjectName(QStringLiteral("jdExpNomes"));
    dlg.setWindowTitle(titulo);
    auto* form = new QFormLayout(&dlg);
    auto* cCliente = new QComboBox;
    cCliente->setObjectName(QStringLiteral("jdExpCliente"));
    cCliente->setEditable(true);
    cCliente->addItems(semRepetir(clientes));
    cCliente->setCurrentText(*cliente);
    auto* cFazenda = new QComboBox;
    cFazenda->setObjectName(QStringLiteral("jdExpFazenda"));
    cFazenda->setEditable(true);
    cFazenda->addItems(semRepetir(fazendas));
    cFazenda->setCurrentText(*fazenda);
    auto* eNome = new QLineEdit(*nome);
    eNome->setObjectName(QStringLiteral("jdExpNome"));
    if (linha) {
        cCliente->hide();
        cFazenda->hide();
        form->addRow(QStringLiteral("Nome da linha:"), eNome);
    } else {
        form->addRow(QStringLiteral("Cliente:"), cCliente);
        form->addRow(QStringLiteral("Fazenda:"), cFazenda);
        form->addRow(QStringLiteral("Talhão:"), eNome);
    }
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(botoes);
    // 1 is QDialog::Accepted. On any other result the caller's strings keep the values they came
    // with.
    if (host->execDialog(&dlg) != 1)
        return false;
    if (!linha) {
        *cliente = cCliente->currentText().trimmed();
        *fazenda = cFazenda->currentText().trimmed();
    }
    *nome = eNome->text().trimmed();
    return !nome->isEmpty() && (linha || (!cliente->isEmpty() && !fazenda->isEmpty()));
}

// Gives the UTM zone for converting a pick to degrees: the drawing's own when it has one,
// otherwise the one the user picks. 0 means there is none and the caller must stop.
int fusoDaPick(const EstadoPtr& s)
{
    KorvHost* host = s->janela.host;
    const int z = host->utmZone();
    if (z > 0)
        return z;
    const int r = host->askUtmZone(dialogo(s), kTitulo,
                                   QStringLiteral("O desenho ainda não tem fuso. Escolha o fuso UTM para converter para "
                                                  "WGS84 (graus) do monitor."),
                                   22);
    // The window may have closed while the question was open, so the answer counts only if it is
    // still active.
    return r > 0 && janelaAtiva(s->janela) ? r : 0;
}

// Converts point by point, keeping order and count, so the vertex checks made by the callers hold
// for the picked polyline too.
Anel paraGraus(KorvHost* host, const std::vector<QPointF>& pontos, int fuso)
{
    Anel r;
    r.reserve(pontos.size());
    for (const QPointF& p : pontos)
        r.push_back(host->toGeographic(p, fuso));
    return r;
}

// Even-odd test: each edge crossed by a ray going right from p flips the result. For the square
// from (0,0) to (10,10), the point (5,5) crosses only the edge at x = 10 and is inside; (15,5)
// crosses none and is outside.
bool dentroDoAnel(const QPointF& p, const Anel& anel)
{
    bool r = false;
    const size_t n = anel.size();
    // j trails i by one and starts at the last vertex, so the closing edge is tested without the
    // first point being repeated. An empty ring skips the loop and gives false.
    for (size_t i = 0, j = n ? n - 1 : 0; i < n; j = i++) {
        const QPointF& a = anel[i];
        const QPointF& b = anel[j];
        // The first comparison holds only when the ends lie on different sides of p's height. It
        // must stay first: it keeps horizontal edges away from the division by b.y() - a.y(). A
        // vertex exactly at p's height counts as not above it.
        if ((a.y() > p.y()) != (b.y() > p.y()) && p.x() < (p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y()) + a.x())
            r = !r;
    }
    return r;
}

// Runs the pick with the dialog hidden; both callbacks show it again, after the lifetime check.
void comDialogoEscondido(const EstadoPtr& s, const QString& prompt, bool fechada, std::function<void(const std::vector<QPointF>&)> feito)
{
    QDialog* dlg = dialogo(s);
    dlg->hide();
    s->janela.host->showMessage(prompt);
    // Tells whether the window is still there. When it is not, the result of the pick is dropped
    // without touching the state's widgets.
    auto voltar = [s] {
        if (!janelaAtiva(s->janela))
            return false;
        dialogo(s)->show();
        return true;
    };
    // The dialog has to be visible again before feito runs, because feito may open a name dialog
    // or a warning with it as parent.
    auto aoClicar = [voltar, feito](std::vector<QPointF> pontos) {
        if (voltar())
            feito(pontos);
    };
    auto aoCancelar = [voltar] { voltar(); };
    if (fechada)
        s->janela.desenho->pickClosedPolyline(aoClicar, aoCancelar);
    else
        s->janela.desenho->pickPolyline(aoClicar, aoCancelar);
}

// Adds a plot from a closed polyline. This function returns once the pick has been started; the
// callback does the rest when the user has clicked, and a cancelled step adds nothing to the list.
void adicionarTalhao(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    // The zone is settled before the dialog is hidden and captured by value, so the callback
    // converts with the zone chosen here.
    const int fuso = fusoDaPick(s);
    if (fuso <= 0)
        return;
    comDialogoEscondido(
        s, QStringLiteral("Exportar para o Monitor — clique dentro do talhão (polilinha fechada). Esc cancela."), true,
        [s, fuso](const std::vector<QPointF>& pontos) {
            if (pontos.empty())
                return;
            Anel anel = paraGraus(s->janela.host, pontos, fuso);
            if (anel.size() < 2)
                return;
            // A closed polyline may repeat its first vertex at the end, while the ring is kept
            // without the repeat: a square given as five points becomes four. The tolerance of
            // 1e-12 degrees is about a tenth of a micrometre on the ground, so only a true repeat
            // is dropped.
            if (std::abs(anel.front().x() - anel.back().x()) < 1e-12 && std::abs(anel.front().y() - anel.back().y()) < 1e-12)
                anel.pop_back();
            // Fewer than three vertices enclose no area: A, B, A has shrunk to two by now and is
            // ignored.
            if (anel.size() < 3)
                return;
            QList<QString> clientes, fazendas;
            for (const Item& it : s->itens) {
                clientes << it.talhao.cliente;
                fazendas << it.talhao.fazenda;
            }
            // Proposes the first plot's client and farm, and a number one above the list's size:
            // with two plots in the list the name is "TALHÃO 3". The number is only a suggestion
            // and is not checked against existing names.
            QString cliente = s->itens.empty() ? QString() : s->itens.front().talhao.cliente;
            QString fazenda = s->itens.empty() ? QString() : s->itens.front().talhao.fazenda;
            QString nome = QStringLiteral("TALHÃO %1").arg(s->itens.size() + 1);
            if (!pedirNomes(s->janela.host, dialogo(s), QStringLiteral("Novo talhão"), clientes, fazendas, &cliente, &fazenda,
                            &nome, false))
                return;
            Item novo;
            novo.desenhado = true;
            Talhao& t = novo.talhao;
            t.cliente = cliente;
            t.fazenda = fazenda;
            t.nome = nome;
            // Takes over the identifiers of a client and farm already in the list, so that the new
            // plot goes under them. The farm must match together with its client, since two
            // clients may have farms of the same name. With several matches the last one counts.
            // The plot's own identifier comes back from exportar.
            for (const Item& it : s->itens) {
                if (it.talhao.cliente == cliente)
                    t.clienteId = it.talhao.clienteId;
                if (it.talhao.cliente == cliente && it.talhao.fazenda == fazenda)
                    t.fazendaId = it.talhao.fazendaId;
            }
            t.limites = {QStringLiteral("LIMITE EXTERNO")};
            t.exteriores = {anel};
            s->itens.push_back(std::move(novo));
            atualizarLista(s);
        });
}

// Adds a guidance line from an open polyline and works out by position which plot it belongs to.
// It needs at least one plot in the list, because a line is stored inside its plot.
void adicionarLinha(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    if (s->itens.empty()) {
        s->janela.host->warning(dialogo(s), kTitulo, QStringLiteral("Adicione primeiro o talhão da linha."));
        return;
    }
    const int fuso = fusoDaPick(s);
    if (fuso <= 0)
        return;
    const QTreeWidgetItem* atual = s->arvore->currentItem();
    // Read before the pick as the fallback plot, for a line that lies inside no ring. A selected
    // line row gives its plot's index as well; -1 means nothing was selected.
    const int lembrado = atual ? atual->data(0, Qt::UserRole).toInt() : -1;
    comDialogoEscondido(
        s,
        QStringLiteral("Exportar para o Monitor — clique na linha (polilinha aberta: 2 pontos = linha AB; mais pontos = curva "
                       "adaptativa). Esc cancela."),
        false, [s, fuso, lembrado](const std::vector<QPointF>& pontos) {
            if (pontos.empty())
                return;
            const Anel linha = paraGraus(s->janela.host, pontos, fuso);
            if (linha.size() < 2)
                return;
            // One vertex decides the plot: index 1, the second point, for a line of two points,
            // and index 2 for one of five. A line whose ends reach beyond the field is still
            // matched by its middle.
            const QPointF sonda = linha[linha.size() / 2];
            int alvo = -1;
            // The first plot in list order with an outer ring around the probe wins. Inner rings
            // are not looked at, so a line in a hole still belongs to the plot.
            for (int i = 0; i < int(s->itens.size()) && alvo < 0; ++i)
                for (const Anel& e : s->itens[size_t(i)].talhao.exteriores)
                    if (dentroDoAnel(sonda, e)) {
                        alvo = i;
                        break;
                    }
            if (alvo < 0)
                alvo = lembrado;
            // alvo is still -1 when no ring matched and no row was selected. The upper bound
            // rejects a remembered index that no longer fits the list.
            if (alvo < 0 || alvo >= int(s->itens.size())) {
                s->janela.host->warning(dialogo(s), kTitulo,
                                        QStringLiteral("A linha não está dentro de nenhum talhão da lista. Selecione o talhão "
                                                       "na lista e tente de novo."));
                return;
            }
            const bool ab = linha.size() == 2;
            Item& it = s->itens[size_t(alvo)];
            QString cliente, fazenda;
            // The number counts all lines of the plot whatever their kind: in a plot with one AB
            // line, the first curve is proposed as "CURVA 2".
            QString nome = QStringLiteral("%1 %2").arg(ab ? QStringLiteral("AB") : QStringLiteral("CURVA")).arg(it.talhao.linhas.size() + 1);
            if (!pedirNomes(s->janela.host, dialogo(s), ab ? QStringLiteral("Nova linha AB") : QStringLiteral("Nova curva adaptativa"),
                            {}, {}, &cliente, &fazenda, &nome, true))
                return;
            Item& destino = s->itens[size_t(alvo)];
            destino.talhao.linhas.push_back(Linha{nome, QString(), ab, {linha}});
            // Brings the flags up to the number of lines before marking the last. A plot with no
            // flags and its first line goes from zero to one; lines that had no flag get false.
            destino.linhasDesenhadas.resize(destino.talhao.linhas.size(), false);
            destino.linhasDesenhadas.back() = true;
            atualizarLista(s);
        });
}

// ---- writing ----

// One plot of the selection: where it came from and which of its lines were sent.
struct Origem {
    // Position in Estado::itens, and linhas holds positions in that item's own line list. They are
    // positions in the full item, not in the reduced copy that is sent.
    int item = 0;
    std::vector<int> linhas;
    // False when only lines of the plot were sent; the boundary identifiers of the item are then
    // left alone.
    bool comAneis = true;
};

// Exports the checked rows. All checks and the building of the files come before the first write
// to the drive, and identifiers are stored only after gravarGen4 has succeeded, so a failed export
// leaves the items and the drawing's record as they were.
void exportar(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    KorvHost* host = s->janela.host;
    QDialog* dlg = dialogo(s);
    const QString escolhida = s->pasta->text().trimmed();
    if (escolhida.isEmpty() || !QFileInfo(escolhida).isDir()) {
        host->warning(dlg, kTitulo, QStringLiteral("Escolha a pasta do pendrive."));
        return;
    }
    std::vector<Talhao> selecao;
    std::vector<Origem> origens;
    int linhasEnviadas = 0;
    for (int r = 0; r < s->arvore->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = s->arvore->topLevelItem(r);
        const int i = row->data(0, Qt::UserRole).toInt();
        if (i < 0 || i >= int(s->itens.size()))
            continue;
        // Works on a copy: dropping unchecked lines, clearing rings and respacing vertices below
        // must affect only what is written, while the item keeps its full geometry.
        Talhao copia = s->itens[size_t(i)].talhao;
        Origem o{i, {}, true};
        std::vector<Linha> linhas;
        for (int c = 0; c < row->childCount(); ++c) {
            const QTreeWidgetItem* li = row->child(c);
            const int j = li->data(0, kPapelLinha).toInt();
            if (li->checkState(0) == Qt::Checked && j >= 0 && j < int(copia.linhas.size())) {
                linhas.push_back(copia.linhas[size_t(j)]);
                o.linhas.push_back(j);
            }
        }
        // An unchecked plot with checked lines is still sent, as the holder of those lines but
        // without its rings. If none of its lines is checked either, it is left out altogether.
        if (row->checkState(0) != Qt::Checked) {
            if (linhas.empty())
                continue;
            copia.exteriores.clear();
            copia.interiores.clear();
            o.comAneis = false;
        }
        copia.linhas = std::move(linhas);
        linhasEnviadas += int(o.linhas.size());
        // selecao and origens grow together, so index k means the same plot in both. The way back
        // of the identifiers depends on this.
        selecao.push_back(std::move(copia));
        origens.push_back(std::move(o));
    }
    if (selecao.empty()) {
        host->warning(dlg, kTitulo, QStringLiteral("Marque ao menos um talhão ou uma linha."));
        return;
    }
    {
        // The spacing values are kept as entered, before the adjustment below, and even if the
        // export fails later. The folder is remembered only after success.
        QSettings cfg = vindraSettings();
        cfg.setValue(kAjusteMin, s->vertMin->value());
        cfg.setValue(kAjusteMax, s->vertMax->value());
    }
    // The fields allow a minimum above the maximum, so the maximum used is at least 1.5 times the
    // minimum: 10 and 2 become 10 and 15. AB lines are not respaced; only the parts of curves are.
    const double minimo = s->vertMin->value(), maximo = std::max(s->vertMax->value(), 1.5 * minimo);
    for (Talhao& t : selecao)
        for (Linha& l : t.linhas)
            if (!l.ab)
                for (Anel& p : l.partes)
                    p = espacarVertices(p, minimo, maximo);

    const QString gen4 = JohnDeereExportar::pastaGen4(escolhida);
    const QString mestre = QDir(gen4).filePath(QStringLiteral("MasterData.xml"));
    // Stays empty when there is no master file yet. The same variable later decides whether the
    // closing message says that items were added to an existing file.
    QByteArray existente;
    if (QFileInfo::exists(mestre)) {
        // Only a file that does not exist is new: one that cannot be read whole stops the export.
        QFile f(mestre);
        // readAll can return less than the whole file without reporting it, hence the comparison
        // with the size. Going on with a partial master file would lose the rest of its contents
        // when it is replaced.
        if (!f.open(QIODevice::ReadOnly) || (existente = f.readAll()).size() != f.size()) {
            host->warning(dlg, kTitulo,
                          QStringLiteral("Não foi possível ler %1; nada foi gravado.").arg(QDir::toNativeSeparators(mestre)));
            return;
        }
    }
    std::vector<Talhao> escritos;
    QString erro;
    // An empty result means failure, with the reason in erro. escritos receives the plots as
    // written, including their identifiers.
    const Arquivos arquivos = escreverGen4(selecao, existente, &escritos, &erro);
    if (arquivos.empty()) {
        host->warning(dlg, kTitulo, erro);
        return;
    }
    if (!JohnDeereExportar::gravarGen4(gen4, arquivos, &erro)) {
        host->warning(dlg, kTitulo, erro);
        return;
    }

    // The identifiers go back by position: written plot k is selection plot k, its lines the sent ones.
    std::vector<Talhao> guardar;
    for (size_t k = 0; k < escritos.size() && k < origens.size(); ++k) {
        const Talhao& w = escritos[k];
        Talhao& t = s->itens[size_t(origens[k].item)].talhao;
        t.id = w.id;
        t.fazendaId = w.fazendaId;
        t.clienteId = w.clienteId;
        // If only lines were sent, the written plot had no rings, so its boundary identifiers say
        // nothing about the item's rings and must not replace them.
        if (origens[k].comAneis && !t.exteriores.empty())
            t.limiteIds = w.limiteIds;
        for (size_t m = 0; m < origens[k].linhas.size() && m < w.linhas.size(); ++m)
            t.linhas[size_t(origens[k].linhas[m])].id = w.linhas[m].id;
        // The whole item goes to the record, not the written copy, so unsent lines and the
        // original vertices are preserved there.
        guardar.push_back(t);
    }
    QString nota;
    KorvDesenho* d = host->drawing();
    // The current drawing must be the one this dialog was opened for; otherwise the identifiers
    // would end up in another drawing's record.
    if (d && d == s->janela.desenho) {
        // Reads the whole stored object and replaces only its plot list, so other keys survive.
        // atualizarEntrada likewise keeps the entries of plots that were not exported.
        QJsonObject registro = d->readData(kChave);
        QJsonArray talhoes = registro.value(QStringLiteral("talhoes")).toArray();
        for (const Talhao& t : guardar)
            atualizarEntrada(talhoes, entradaDoRegistro(t));
        registro.insert(QStringLiteral("talhoes"), talhoes);
        d->writeData(kChave, registro);
    } else {
        nota = QStringLiteral(" O desenho foi fechado: os códigos do monitor ficaram só nesta janela.");
    }
    {
        QSettings cfg = vindraSettings();
        cfg.setValue(kAjustePasta, escolhida);
    }
    // Path and suffix go in through a single two-argument arg(), which replaces both markers at
    // once, so a folder name containing "%4" is not expanded by mistake. The note is appended
    // afterwards for the same effect.
    const QString texto = QStringLiteral("John Deere (Gen4) — %1 talhão(ões) e %2 linha(s) de direção gravados em %3%4.")
                              .arg(selecao.size())
                              .arg(linhasEnviadas)
                              .arg(QDir::toNativeSeparators(gen4),
                                   existente.isEmpty() ? QString()
                                                       : QStringLiteral(" (acrescentados ao MasterData.xml que já estava no pendrive)"))
                          + nota;
    host->showMessage(texto);
    host->information(dlg, kTitulo,
                      texto + QStringLiteral("\n\nNo monitor: Gerenciador de dados › Importar (pendrive). Confira os talhões e "
                                             "as linhas antes de usar em campo."));
}

// False if the file cannot be opened or is read short; in the second case *bytes holds the part
// that was read and must not be used.
bool lerInteiro(const QString& caminho, QByteArray* bytes)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *bytes = f.readAll();
    return bytes->size() == f.size();
}

// The files of one export: each file it replaces is moved aside, so that a failure before
// MasterData.xml is in place can put every file back as it was; and the folders it made.
class Substituicoes {
public:
    // Any way out without confirmar puts the files back, an early return or an exception included.
    // After confirmar or desfazer the lists are empty and nothing happens here.
    ~Substituicoes() { desfazer(); }

    // Makes the folder and any missing above it, noting those it made; false when it is no folder after.
    bool criarPasta(const QString& pasta)
    {
        std::vector<QString> faltam; // the deepest first
        // Climbs until a folder exists: if only /a exists, /a/Gen4/SpatialFiles notes SpatialFiles
        // and then Gen4. It has to run before mkpath, as afterwards the new folders cannot be told
        // from the old.
        for (QString p = QDir::cleanPath(pasta); !existe(p);) {
            faltam.push_back(p);
            const QString acima = QFileInfo(p).path();
            // The path of a root is the root itself, so without this stop a missing drive would
            // loop forever.
            if (acima == p)
                break;
            p = acima;
        }
        const bool ok = QDir().mkpath(pasta) && QFileInfo(pasta).isDir();
        // Runs even when mkpath failed halfway, so that the folders it did manage to make are
        // removed again. The order, deepest first, is what lets desfazer empty a parent before
        // removing it.
        for (const QString& p : faltam)
            if (QFileInfo(p).isDir())
                m_pastas.push_back(p);
        return ok;
    }
    // Writes the file, keeping the one it replaces; false with the reason in *motivo.
    bool gravar(const QString& caminho, const QByteArray& bytes, QString* motivo,
                Gravacao::EmLugar emLugar = Gravacao::EmLugar::Permitido)
    {
        Feita f{caminho, {}};
        const QFileInfo info(caminho);
        // Checked before anything is moved, so a folder or device with this name stays untouched.
        if (info.exists() && !info.isFile()) {
            *motivo = QStringLiteral("Há uma pasta ou um dispositivo com esse nome.");
            return false;
        }
        // exists() follows links and is false for a link whose target is gone; isSymLink makes
        // sure that such a link is moved aside as well.
        if (info.exists() || info.isSymLink()) {
            f.guardado = livre(caminho + QStringLiteral(".anterior"));
            // QFile::rename does not overwrite, so the target must be a free name; livre provides
            // one.
            if (!QFile::rename(caminho, f.guardado)) {
                *motivo = QStringLiteral("O arquivo anterior não pôde ser guardado.");
                return false;
            }
        }
        // Noted before the write, not after it: if the write fails partway, desfazer still knows
        // to delete the remains and bring the earlier file back.
        m_feitas.push_back(f);
        return Gravacao::gravar(caminho, bytes, motivo, emLugar);
    }
    // Puts back every file as it was before the export, the last one first, then removes the folders it
    // made that are empty again. Returns a sentence for each file that could not be put back, in the
    // order written, naming where an earlier file stays; none when the drive is as it was.
    QStringList desfazer()
    {
        QStringList presos;
        // Going backwards matters when one path was written twice: the second entry holds the
        // first new content, and the first entry holds the original, which must come back last.
        for (auto it = m_feitas.rbegin(); it != m_feitas.rend(); ++it) {
            const QString caminho = QDir::toNativeSeparators(it->caminho);
            // The place must be clear before the kept file can return, because the rename would
            // fail on an occupied name. A file that was never created counts as clear.
            const bool fora = !existe(it->caminho) || QFile::remove(it->caminho);
            if (it->guardado.isEmpty()) {
                if (!fora)
                    presos.prepend(QStringLiteral("O arquivo novo %1 não pôde ser apagado.").arg(caminho));
            } else if (!fora || !QFile::rename(it->guardado, it->caminho)) {
                presos.prepend(
                    QStringLiteral("Não foi possível devolver o arquivo anterior de %1; ele está em %2.")
                        .arg(caminho, QDir::toNativeSeparators(it->guardado)));
            }
        }
        // Emptied so that a second call, such as the one from the destructor after a reported
        // failure, does nothing.
        m_feitas.clear();
        for (const QString& p : m_pastas)
            QDir().rmdir(p); // only an empty folder goes
        m_pastas.clear();
        return presos;
    }
    // The export is complete: the kept files go.
    void confirmar()
    {
        for (const Feita& f : m_feitas)
            if (!f.guardado.isEmpty())
                QFile::remove(f.guardado);
        // With both lists empty the destructor has nothing to undo, so the new files and folders
        // stay.
        m_feitas.clear();
        m_pastas.clear();
    }

private:
    struct Feita {
        QString caminho;
        QString guardado; // where the replaced file waits; empty when there was none
    };
    static bool existe(const QString& caminho)
    {
        // A link with a missing target still occupies its name, though exists() alone would report
        // it as free.
        return QFileInfo::exists(caminho) || QFileInfo(caminho).isSymLink();
    }
    static QString livre(const QString& base)
    {
        // Tries the name as given, then with 2, 3 and so on: with x.anterior taken, the next
        // candidate is x.anterior2. Files kept by an earlier run are thus never overwritten.
        QString c = base;
        for (int n = 2; existe(c); ++n)
            c = base + QString::number(n);
        return c;
    }
    std::vector<Feita> m_feitas;
    std::vector<QString> m_pastas; // the deepest first
};

QLabel* nota(const QString& texto, const QString& estilo)
{
    auto* l = new QLabel(texto);
    l->setWordWrap(true);
    l->setStyleSheet(estilo);
    return l;
}

} // namespace

namespace JohnDeereExportar {

// Uses the chosen folder itself if it is called Gen4, in any case, or already holds a
// MasterData.xml; otherwise a Gen4 folder inside it. So E:/dados becomes E:/dados/Gen4, while
// E:/gen4 stays as it is.
QString pastaGen4(const QString& escolhida)
{
    const QFileInfo fi(escolhida);
    if (fi.fileName().compare(QLatin1String("Gen4"), Qt::CaseInsensitive) == 0
        || QFileInfo::exists(QDir(escolhida).filePath(QStringLiteral("MasterData.xml"))))
        return QDir::cleanPath(escolhida);
    return QDir(escolhida).filePath(QStringLiteral("Gen4"));
}

// Writes all other files first and MasterData.xml last, so the old master is still in place while
// the rest can fail. Until that last step every failure goes through falhar, which undoes the work
// and returns false.
bool gravarGen4(const QString& pasta, const std::vector<std::pair<QString, QByteArray>>& arquivos, QString* erro)
{
    const QDir raiz(pasta);
    Substituicoes feitas;
    // Every failure puts the drive back first: the message tells it is as it was only when it is.
    const auto falhar = [erro, &feitas](const QString& caminho, const QString& motivo) {
        // Undoing comes before the message is built, because its last sentence depends on what
        // could not be put back.
        const QStringList presos = feitas.desfazer();
        if (erro)
            *erro = QStringLiteral("Não foi possível gravar %1. %2 %3")
                        .arg(QDir::toNativeSeparators(caminho), motivo,
                             presos.isEmpty() ? QStringLiteral("Os arquivos do pendrive ficaram como estavam.")
                                              : presos.join(QLatin1Char(' ')));
        return false;
    };
    // Making this subfolder also makes the Gen4 folder above it when that is missing; both are
    // noted for removal on failure.
    const QString espaciais = raiz.filePath(QStringLiteral("SpatialFiles"));
    if (!feitas.criarPasta(espaciais))
        return falhar(espaciais, QStringLiteral("A pasta não pôde ser criada."));
    // Points into arquivos, which is const and outlives the loop. It stays null if the list has no
    // master, and then only the other files are written.
    const std::pair<QString, QByteArray>* mestre = nullptr;
    for (const auto& a : arquivos) {
        if (a.first == QLatin1String("MasterData.xml")) {
            mestre = &a;
            continue;
        }
        const QString caminho = raiz.filePath(a.first);
        QString motivo;
        if (!feitas.gravar(caminho, a.second, &motivo))
            return falhar(caminho, motivo);
    }
    if (mestre) {
        // MasterData.xml and its copy only ever through a temporary file: the old one stays whole until
        // the new one is on the drive.
        const QString caminho = raiz.filePath(mestre->first);
        QString motivo;
        if (QFileInfo::exists(caminho)) {
            // The copy goes through feitas like the other files: an earlier .bak is moved aside
            // and comes back if a later step fails.
            const QString copia = caminho + QStringLiteral(".bak");
            QByteArray antigo;
            if (!lerInteiro(caminho, &antigo))
                return falhar(copia, QStringLiteral("O MasterData.xml atual não pôde ser lido."));
            if (!feitas.gravar(copia, antigo, &motivo, Gravacao::EmLugar::Proibido))
                return falhar(copia, motivo);
            QByteArray salvo;
            // The copy is read back from the drive and compared byte by byte before the original
            // may be replaced; a write that reported success is not enough here.
            if (!lerInteiro(copia, &salvo) || salvo != antigo)
                return falhar(copia, QStringLiteral("A cópia não ficou igual ao MasterData.xml atual."));
        }
        if (!Gravacao::gravar(caminho, mestre->second, &motivo, Gravacao::EmLugar::Proibido))
            return falhar(caminho, motivo);
    }
    // Only now may the kept files go: before this point they are the only way back to the earlier
    // state.
    feitas.confirmar();
    return true;
}

} // namespace JohnDeereExportar

void vindraJohnDeereExportar(KorvHost* host)
{
    KorvDesenho* d = host->drawing();
    if (!d) {
        host->warning(host->mainWindow(), kTitulo, QStringLiteral("Abra um desenho primeiro."));
        return;
    }
    auto s = std::make_shared<Estado>();
    for (Talhao& t : talhoesDoRegistro(d->readData(kChave))) {
        Item it;
        // The flags are sized before the move on the next line, since t.linhas cannot be relied on
        // after it. Plots from the record start with every line marked as not drawn in this
        // session.
        it.linhasDesenhadas.assign(t.linhas.size(), false);
        it.talhao = std::move(t);
        s->itens.push_back(std::move(it));
    }

    // The window pointer starts as null and novaJanela receives the whole struct; the handlers
    // later find the dialog through it, so this has to come before the window is made.
    s->janela = JanelaDeDesenho{host, d, nullptr, kTitulo};
    auto* dlg = novaJanela(s->janela, QStringLiteral("vindraJdExportar"), kTitulo + QStringLiteral(" — Vindra"));
    dlg->setMinimumSize(780, 600);

    auto* raiz = new QVBoxLayout(dlg);
    auto* grupoLista = new QGroupBox(QStringLiteral("Talhões e linhas do desenho"));
    auto* vLista = new QVBoxLayout(grupoLista);
    s->arvore = new QTreeWidget;
    s->arvore->setObjectName(QStringLiteral("jdExpArvore"));
    s->arvore->setColumnCount(3);
    // A row is "cliente › fazenda › talhão": what tells the rows apart is at its end.
    s->arvore->setTextElideMode(Qt::ElideLeft);
    s->arvore->setHeaderLabels({QStringLiteral("Cliente / Fazenda / Talhão / Linha"), QStringLiteral("Área (ha)"), QStringLiteral("Tipo")});
    s->arvore->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    s->arvore->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    s->arvore->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    vLista->addWidget(s->arvore, 1);
    auto* linhaBotoes = new QHBoxLayout;
    auto* addTalhao = Formulario::botao(QStringLiteral("jdExpAddTalhao"), kBotaoTalhao);
    auto* addLinha = Formulario::botao(QStringLiteral("jdExpAddLinha"),
        QStringLiteral("Adicionar linha do desenho <<"));
    auto* remover_ = Formulario::botao(QStringLiteral("jdExpRemover"), QStringLiteral("Remover"));
    for (QPushButton* b : {addTalhao, addLinha, remover_})
        linhaBotoes->addWidget(b);
    linhaBotoes->addStretch();
    s->contagem = new QLabel;
    s->contagem->setObjectName(QStringLiteral("jdExpContagem"));
    s->contagem->setTextFormat(Qt::PlainText);
    linhaBotoes->addWidget(s->contagem);
    vLista->addLayout(linhaBotoes);
    vLista->addWidget(nota(QStringLiteral("Talhões e linhas importados do monitor já vêm com cliente, fazenda e o código (guid) "
                                          "de origem — o monitor atualiza o mesmo talhão em vez de criar outro. Novo: clique "
                                          "numa polilinha fechada (talhão) ou aberta (linha: 2 pontos = AB; mais pontos = curva "
                                          "adaptativa)."),
                           kNota));
    raiz->addWidget(grupoLista, 1);

    auto* grupoGravar = new QGroupBox(QStringLiteral("Gravar"));
    // Holds this group to its natural height, so that extra window height goes to the list above,
    // which has the stretch.
    grupoGravar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* vGravar = new QVBoxLayout(grupoGravar);
    auto* form = new QFormLayout;
    auto* monitor = new QComboBox;
    monitor->setObjectName(QStringLiteral("jdExpMonitor"));
    monitor->addItem(QStringLiteral("Gen4 (4600 / 4640 / G5)"));
    form->addRow(QStringLiteral("Monitor:"), monitor);
    auto* linhaPasta = new QHBoxLayout;
    // Starts with the folder of the last successful export, as exportar saves it only at its end.
    s->pasta = new QLineEdit(vindraSettings().value(kAjustePasta).toString());
    s->pasta->setObjectName(QStringLiteral("jdExpPasta"));
    s->pasta->setPlaceholderText(QStringLiteral("pasta do pendrive"));
    linhaPasta->addWidget(s->pasta, 1);
    auto* escolher = Formulario::botao(QString(), QStringLiteral("Escolher..."));
    linhaPasta->addWidget(escolher);
    form->addRow(QStringLiteral("Pasta do pendrive:"), linhaPasta);
    auto* linhaVert = new QHBoxLayout;
    const auto spin = [](const char* nome, double de, double ate, double padrao, const QString& chave, const char* dica) {
        auto* b = Formulario::decimal(
            QLatin1String(nome), ate, 1, QStringLiteral(" m"), QString(), QString::fromUtf8(dica));
        // The lower limit is set before the value because a spin box clamps in setValue: a stored
        // minimum of 0.2 shows as 0.5.
        b->setMinimum(de);
        b->setValue(numeroGuardado(vindraSettings(), chave, padrao));
        return b;
    };
    // The two ranges overlap, 0.5 to 10 and 2 to 50, and neither field limits the other; exportar
    // reconciles the pair when it uses them.
    s->vertMin = spin("jdExpVertMin", 0.5, 10.0, 1.5, kAjusteMin, "Vértices mais perto que isto são tirados.");
    s->vertMax = spin("jdExpVertMax", 2.0, 50.0, 10.0, kAjusteMax,
                      "Trechos maiores que este são divididos (sem mudar a forma). Acima de 15–20 m o piloto não segura a curva.");
    linhaVert->addWidget(new QLabel(QStringLiteral("mínimo")));
    linhaVert->addWidget(s->vertMin);
    linhaVert->addSpacing(12);
    linhaVert->addWidget(new QLabel(QStringLiteral("máximo")));
    linhaVert->addWidget(s->vertMax);
    linhaVert->addStretch();
    form->addRow(QStringLiteral("Vértices das curvas:"), linhaVert);
    vGravar->addLayout(form);
    // What an existing Gen4 folder really goes through: boundaries and lines of the same identifier are
    // replaced, everything else stays.
    vGravar->addWidget(nota(QStringLiteral("Cria <b>Gen4\\MasterData.xml</b> + <b>SpatialFiles</b> (limites e curvas em .gjson, "
                                           "WGS84). Pasta Gen4 existente: os itens são acrescentados; limites e linhas com o "
                                           "mesmo código (guid) são substituídos, o resto fica como estava (cópia em "
                                           "MasterData.xml.bak)."),
                            kNota));
    raiz->addWidget(grupoGravar);
    raiz->addWidget(nota(QStringLiteral("⚠ Confira no monitor antes de usar em campo (Gerenciador de dados › Importar). GS3 "
                                        "2630: leitura pronta; gravação em uma segunda etapa."),
                         QStringLiteral("color:#f2994a;")));
    auto* linhaFim = new QHBoxLayout;
    linhaFim->addStretch();
    auto* exportar_ = Formulario::botaoPadrao(QStringLiteral("jdExpExportar"), QStringLiteral("Exportar"));
    auto* fechar = Formulario::botao(QString(), QStringLiteral("Fechar"));
    linhaFim->addWidget(exportar_);
    linhaFim->addWidget(fechar);
    raiz->addLayout(linhaFim);

    atualizarLista(s);
    // Must follow atualizarLista, which writes the counts into the same label. The next rebuild
    // replaces the hint with counts again.
    if (s->itens.empty())
        s->contagem->setText(QStringLiteral("Nenhum talhão importado do monitor — use \"") + kBotaoTalhao + QStringLiteral("\""));

    // With dlg as context the connections end with the dialog. Each handler holds its own copy of
    // s, which keeps the state alive for as long as it may be called.
    QObject::connect(addTalhao, &QPushButton::clicked, dlg, [s] { adicionarTalhao(s); });
    QObject::connect(addLinha, &QPushButton::clicked, dlg, [s] { adicionarLinha(s); });
    QObject::connect(remover_, &QPushButton::clicked, dlg, [s] { remover(s); });
    QObject::connect(escolher, &QPushButton::clicked, dlg, [s] {
        if (!janelaAtiva(s->janela))
            return;
        const QString p = QFileDialog::getExistingDirectory(dialogo(s), QStringLiteral("Pasta do pendrive"), s->pasta->text(),
                                                            QFileDialog::ShowDirsOnly);
        // Cancelling the folder dialog returns an empty string; the path already in the field then
        // stays.
        if (!p.isEmpty())
            s->pasta->setText(QDir::toNativeSeparators(p));
    });
    QObject::connect(exportar_, &QPushButton::clicked, dlg, [s] { exportar(s); });
    QObject::connect(fechar, &QPushButton::clicked, dlg, &QDialog::close);
    Formulario::abrirNaTela(host, dlg);
}
