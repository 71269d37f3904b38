/*
 * Runs the plots window: a table of one layer's plots with editable attributes and computed areas,
 * plus actions that write labels, hatches, a table or a spreadsheet. The widgets and the current
 * plots live in one Estado shared by the signal handlers. A change of plots layer or discount
 * layers goes through recalcular, which assembles the plots again, applies their stored records,
 * computes areas, refills the table and saves. An edit changes the plot in memory, queues the
 * field and saves at once. The actions work on the plots of the last recompute, and first check
 * that the window is still active.
 */
#include "plots/ui/TalhoesJanela.h"

#include "host_sdk/KorvHost.h"
#include "plots/Talhoes.h"
#include "plots/ui/DesenhoTalhoes.h"
#include "frame/DesenhoVivo.h"
#include "frame/Formulario.h"
#include "frame/TabelaNoDesenho.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

const QString kTitulo = QStringLiteral("Talhões");
const QColor kCorRotulos(QStringLiteral("#fff3c4"));
const QColor kCorMapa(QStringLiteral("#9ccc65"));
const QColor kCorDestaque(QStringLiteral("#ffb300"));
// Alpha out of 255, so the hatches are about 43% opaque (110 / 255) and the drawing shows through.
constexpr int kAlfaMapa = 110;
// Dynamic property of the discount list naming the plots layer it was built for. It is empty until
// the first build, which is how refazerDescontos tells a first build from a change of layer.
const char* const kPropCamada = "camada";

// Shared by the handlers of one window. `talhoes` and `camadaDosTalhoes` are replaced together in
// recalcular: saves and labels use that recorded layer, not the combo's text, so records go to the
// layer the plots came from.
struct Estado {
    JanelaDeDesenho janela;
    std::vector<Talhoes::Talhao> talhoes; // row r of the table shows plot r
    QString camadaDosTalhoes;             // the plots layer of `talhoes`
    std::vector<Talhoes::Alteracao> pendentes; // fields edited since the last save
    // Choices made here since the last save; the first save writes those the window opened with.
    bool camadaMudou = true;              // the plots layer
    bool descontosMudaram = true;         // the discount layers checked
    bool preenchendo = false;             // the recompute is filling the table
    QComboBox* camada = nullptr;
    QListWidget* descontos = nullptr;
    QTableWidget* tabela = nullptr;
    QLabel* resumo = nullptr;
};
using EstadoPtr = std::shared_ptr<Estado>;

// Compares by the user's locale, so accented names sort among their plain neighbours instead of
// after "z". The list is taken by value, and the caller's order stays as it was.
QStringList ordenadas(QStringList nomes)
{
    std::sort(nomes.begin(), nomes.end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    return nomes;
}

QStringList marcados(const QListWidget* lista)
{
    QStringList nomes;
    for (int i = 0; i < lista->count(); ++i)
        if (lista->item(i)->checkState() == Qt::Checked)
            nomes << lista->item(i)->text();
    return nomes;
}

// A missing or non-array value gives an empty list, and entries that are not strings are skipped.
QStringList textosDoArray(const QJsonValue& v)
{
    QStringList nomes;
    const QJsonArray a = v.toArray();
    for (const QJsonValue& x : a)
        if (x.isString())
            nomes << x.toString();
    return nomes;
}

Talhoes::Guardados guardados(const KorvDesenho* d)
{
    return guardadosDoDesenho(d);
}

// Re-reads the stored data and writes back only what this window changed: the fields edited since its
// last save, records for plots that had none, the choices of layers made here (or the first ones, when
// none are stored) and the labels it just wrote. Another window open on the same drawing loses nothing.
void salvar(const EstadoPtr& s, const std::vector<Talhoes::Texto>* rotulos = nullptr)
{
    if (!janelaAtiva(s->janela))
        return;
    KorvDesenho* d = s->janela.desenho;
    const QString& camada = s->camadaDosTalhoes;
    // Edits are merged into data read just now, not into a copy kept since the window opened. They
    // are keyed by layer, plot name and field, so row numbers play no part.
    Talhoes::Guardados g = Talhoes::comAlteracoes(guardados(d), camada, s->pendentes);
    // The edits now live in `g`, which is written at the end of this same call; keeping them would
    // apply them again over later changes from another window.
    s->pendentes.clear();
    QStringList nomes;
    for (const Talhoes::Talhao& t : s->talhoes)
        nomes << t.nome;
    g = Talhoes::comFichasDe(std::move(g), camada, nomes);
    if (rotulos)
        g = Talhoes::comRotulos(std::move(g), camada, *rotulos);
    // The general object is built anew from the keys inserted below. A new key must be added here
    // too, or the next save drops it.
    QJsonObject obj;
    obj.insert(QStringLiteral("v"), 1);
    obj.insert(QStringLiteral("fichas"), g.geral.value(QStringLiteral("fichas")).toObject());
    const QString kCamada = QStringLiteral("camada"), kDescontos = QStringLiteral("descontos");
    // With layer A stored and no choice made here, A is written back as read, even if another
    // window stored it after this one opened. The combo's text goes in only after a change here or
    // when no string is stored.
    if (s->camadaMudou || !g.geral.value(kCamada).isString())
        obj.insert(kCamada, s->camada->currentText());
    else
        obj.insert(kCamada, g.geral.value(kCamada));
    if (s->descontosMudaram || !g.geral.value(kDescontos).isArray())
        obj.insert(kDescontos, QJsonArray::fromStringList(marcados(s->descontos)));
    else
        obj.insert(kDescontos, g.geral.value(kDescontos));
    // From now on the stored choices win again, until the user changes the layer or a check in
    // this window.
    s->camadaMudou = s->descontosMudaram = false;
    g.geral = obj;
    gravarGuardados(d, g);
}

void atualizarResumo(const EstadoPtr& s)
{
    double total = 0, util = 0;
    for (const Talhoes::Talhao& t : s->talhoes) {
        total += t.areaTotal;
        util += t.areaUtil;
    }
    // The label shows rich text, so crop names typed by the user are escaped; a "<" in a name
    // would otherwise be read as markup.
    QStringList culturas;
    for (const Talhoes::LinhaResumo& l : Talhoes::resumoPorCultura(s->talhoes))
        culturas << QStringLiteral("%1: %2 ha").arg(l.cultura.toHtmlEscaped(), Talhoes::ha(l.areaUtil));
    // All five values go into one arg call: a "%1" inside a crop name is then plain text and not a
    // placeholder for a later substitution.
    s->resumo->setText(QStringLiteral("<b>%1 talhão(ões)</b> · área total <b>%2 ha</b> · área útil <b>%3 ha</b> "
                                      "(descontado %4 ha)<br>%5")
                           .arg(QString::number(s->talhoes.size()), Talhoes::ha(total), Talhoes::ha(util),
                                Talhoes::ha(total - util), culturas.join(QStringLiteral(" · "))));
}

// Rebuilds the discount list for the plots layer `camada`, keeping the checks by name.
void refazerDescontos(const EstadoPtr& s, const QString& camada)
{
    QListWidget* lista = s->descontos;
    const QString anterior = lista->property(kPropCamada).toString();
    QStringList manter = marcados(lista);
    bool guardada = false;
    // First build for this window: the list is still empty and has no checks to keep, so a
    // non-empty stored choice takes their place.
    if (anterior.isEmpty()) {
        const QJsonValue salvos = guardados(s->janela.desenho).geral.value(QStringLiteral("descontos"));
        if (!salvos.toArray().isEmpty()) {
            manter = textosDoArray(salvos);
            guardada = true;
        }
    }
    // Setting a check state emits itemChanged, whose handler calls recalcular; unmuted, this
    // rebuild would start a recompute for each item while the list is half filled.
    lista->blockSignals(true);
    lista->clear();
    QStringList candidatas = camadasDasFechadas(s->janela.desenho);
    // The plots layer is never offered as its own discount, since its polygons would take away the
    // plots' whole area.
    candidatas.removeAll(camada);
    for (const QString& nome : ordenadas(candidatas)) {
        auto* item = new QListWidgetItem(nome, lista);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        bool marcar;
        // Example: the list for plots layer A has B and C checked, and the user switches to B. The
        // new list holds A and C: C stays checked by name, A was not listed before and comes
        // unchecked. The default rule decides only on a first build without stored checks.
        if (!anterior.isEmpty() || guardada)
            marcar = manter.contains(nome);
        else
            marcar = Talhoes::descontarPorPadrao(nome);
        item->setCheckState(marcar ? Qt::Checked : Qt::Unchecked);
    }
    // Marks the list as built for this layer, so that later recomputes keep it until the plots
    // layer changes.
    lista->setProperty(kPropCamada, camada);
    lista->blockSignals(false);
}

// Declared ahead because the use boxes made in preencherTabela call it.
void editarUso(const EstadoPtr& s, int linha, const QString& texto);

void preencherTabela(const EstadoPtr& s)
{
    static const QString dicaAutomatico
        = QStringLiteral("Nome automático — use \"Escrever no desenho\" para fixar no desenho");
    QTableWidget* tab = s->tabela;
    // Filling cells and use boxes emits the same signals as typing. While this flag is set,
    // editarCelula and editarUso ignore them; otherwise each filled cell would be queued as an
    // edit and saved.
    s->preenchendo = true;
    // Sized to their contents once at the end, not again at every cell.
    QHeaderView* cab = tab->horizontalHeader();
    cab->setSectionResizeMode(0, QHeaderView::Interactive);
    cab->setSectionResizeMode(1, QHeaderView::Interactive);
    // Rows beyond the new count go away with their use boxes; rows that remain keep theirs for
    // reuse below.
    tab->setRowCount(int(s->talhoes.size()));
    const QStringList usos = Talhoes::usos();
    for (int r = 0; r < int(s->talhoes.size()); ++r) {
        const Talhoes::Talhao& t = s->talhoes[r];
        auto* nome = new QTableWidgetItem(t.nome);
        nome->setFlags(nome->flags() & ~Qt::ItemIsEditable);
        if (!t.nomeDoDesenho)
            nome->setToolTip(dicaAutomatico);
        // The table takes ownership of the item and deletes the one it replaces.
        tab->setItem(r, 0, nome);

        // A row keeps its use box from one recompute to the next: building hundreds of editable combo
        // boxes again at every tick of a discount layer would make the window sluggish.
        if (auto* uso = qobject_cast<QComboBox*>(tab->cellWidget(r, 1))) {
            if (uso->currentText() != t.uso)
                uso->setCurrentText(t.uso);
        } else {
            uso = new QComboBox;
            // The empty entry lets the user clear a plot's use.
            uso->addItem(QString());
            uso->addItems(usos);
            uso->setLineEdit(new QLineEdit); // editable, without building the popup up front
            uso->setCurrentText(t.uso);
            // The handler holds the state weakly and does nothing once it is gone. It captures the
            // row, not the plot: a reused box then edits whichever plot the row shows now. This
            // relies on row r showing plot r, so sorting the table would send edits to the wrong
            // plot.
            std::weak_ptr<Estado> fraco = s;
            QObject::connect(uso, &QComboBox::currentTextChanged, tab, [fraco, r](const QString& texto) {
                if (EstadoPtr e = fraco.lock())
                    editarUso(e, r, texto);
            });
            tab->setCellWidget(r, 1, uso);
        }

        // Columns 2 to 5, in the order that editarCelula maps back to fields and that the header
        // labels follow. A change of order must be made in all three places.
        const QString livres[] = {t.cultura, t.variedade, t.safra, t.espacamento};
        for (int c = 0; c < 4; ++c)
            tab->setItem(r, 2 + c, new QTableWidgetItem(livres[c]));
        // Columns 6 and 7 are computed, so their cells are read-only.
        const double areas[] = {t.areaTotal, t.areaUtil};
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(Talhoes::ha(areas[c]));
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tab->setItem(r, 6 + c, item);
        }
    }
    cab->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    cab->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tab->setMinimumWidth(Formulario::larguraSemCortar(tab));
    s->preenchendo = false;
}

void recalcular(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    KorvDesenho* d = s->janela.desenho;
    const QString camada = s->camada->currentText();
    // On the first call the property is empty and differs from the layer's name, so the list gets
    // its first build here. This must come before the checks are read below.
    if (s->descontos->property(kPropCamada).toString() != camada)
        refazerDescontos(s, camada);
    const QStringList marcadas = marcados(s->descontos);
    const QSet<QString> descontar(marcadas.begin(), marcadas.end());

    std::vector<std::vector<QPointF>> descontos;
    const int n = d->polylineCount();
    for (int i = 0; i < n; ++i) {
        const QString c = d->polylineLayer(i);
        // The first test keeps the plots' own outlines out of the discounts, whatever the list
        // holds.
        if (c == camada || !descontar.contains(c))
            continue;
        std::vector<QPointF> p = d->polylinePoints(i);
        if (Talhoes::poliFechada(p))
            descontos.push_back(std::move(p));
    }

    // Plots are assembled anew and carry no attributes from the previous run; those come back from
    // the stored records two lines below.
    s->talhoes = talhoesDoDesenho(d, camada);
    s->camadaDosTalhoes = camada;
    Talhoes::aplicarFichas(s->talhoes, Talhoes::fichasDaCamada(guardados(d), camada));
    Talhoes::calcularAreas(s->talhoes, descontos);

    // The table and the summary show areas, so both wait for calcularAreas.
    preencherTabela(s);
    atualizarResumo(s);
    // Saving here gives newly found plots a record and stores the first choices of layers, so
    // merely opening the window already writes to the drawing's data.
    salvar(s);
}

void editarCelula(const EstadoPtr& s, int linha, int coluna)
{
    // Refuses changes made by the fill itself, and columns other than the four free-text ones,
    // because `coluna - 2` indexes the arrays below without another check.
    if (s->preenchendo || linha < 0 || linha >= int(s->talhoes.size()) || coluna < 2 || coluna > 5)
        return;
    if (!janelaAtiva(s->janela))
        return;
    const QTableWidgetItem* item = s->tabela->item(linha, coluna);
    const QString texto = item ? item->text().trimmed() : QString();
    Talhoes::Talhao& t = s->talhoes[linha];
    // Both arrays run in column order: an edit in column 4 gives index 2, which is t.safra in
    // memory and "safra" in the stored record.
    QString* campos[] = {&t.cultura, &t.variedade, &t.safra, &t.espacamento};
    const char* nomes[] = {"cultura", "variedade", "safra", "espacamento"};
    *campos[coluna - 2] = texto;
    // Queued under the plot's name, the key of its stored record; salvar then merges it and
    // empties the queue.
    s->pendentes.push_back({t.nome, QLatin1String(nomes[coluna - 2]), texto});
    salvar(s);
    // A new crop moves the plot's area to another group of the summary.
    atualizarResumo(s);
}

// Follows the box's text, so each keystroke that changes it is saved, not just the final value.
// The text is stored as typed, without trimming.
void editarUso(const EstadoPtr& s, int linha, const QString& texto)
{
    if (s->preenchendo || linha < 0 || linha >= int(s->talhoes.size()))
        return;
    if (!janelaAtiva(s->janela))
        return;
    s->talhoes[linha].uso = texto;
    s->pendentes.push_back({s->talhoes[linha].nome, QStringLiteral("uso"), texto});
    salvar(s);
}

// ---- actions ----

std::vector<std::vector<QPointF>> aneisDe(const std::vector<Talhoes::Talhao>& talhoes)
{
    std::vector<std::vector<QPointF>> aneis;
    aneis.reserve(talhoes.size());
    for (const Talhoes::Talhao& t : talhoes)
        aneis.push_back(t.anel);
    return aneis;
}

void mostrar(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    // It is -1 when no row is current, and then all the plots are highlighted.
    const int r = s->tabela->currentRow();
    std::vector<std::vector<QPointF>> aneis;
    if (r >= 0 && r < int(s->talhoes.size()))
        aneis.push_back(s->talhoes[r].anel);
    else
        aneis = aneisDe(s->talhoes);
    s->janela.desenho->showPreview(aneis, kCorDestaque, true);
}

// Labels already on the label layer that are not this layer's own: those this window recorded when it
// wrote them (the split tool records its piece labels there too), or, for a drawing labelled before
// labels were recorded, those that read and lie as its labels (Talhoes::rotuloAntigoDe).
std::vector<KorvTexto> rotulosDeFora(const KorvDesenho* d, const QString& camada,
                                     const std::vector<Talhoes::Talhao>& talhoes)
{
    bool gravados = false;
    const Talhoes::Guardados g = guardados(d);
    // `gravados` tells whether labels were recorded for this layer at all, which an empty list
    // alone could not show.
    const std::vector<Talhoes::Texto> proprios = Talhoes::rotulosGravados(g, camada, &gravados);
    const QString rotulos = Talhoes::camadaRotulos();
    std::vector<KorvTexto> fora;
    for (const KorvTexto& t : d->texts()) {
        if (t.camada != rotulos)
            continue;
        bool proprio = false;
        // With a record, a label is this layer's own only if it matches the record, so a similar
        // text placed by hand is kept. Without one, labels that belong to another plots layer are
        // kept first, and the rest are compared with each plot until one matches.
        if (gravados)
            proprio = Talhoes::rotuloGravado(proprios, t.texto, t.posicao);
        else if (!Talhoes::rotuloDeOutraCamada(g, camada, t.texto, t.posicao))
            for (size_t i = 0; i < talhoes.size() && !proprio; ++i)
                proprio = Talhoes::rotuloAntigoDe(talhoes[i], t.texto, t.posicao);
        if (!proprio)
            fora.push_back(t);
    }
    return fora;
}

void escrever(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    KorvDesenho* d = s->janela.desenho;
    const QString camada = Talhoes::camadaRotulos();
    // Gathered before the layer is removed, because they sit on it too: they are added again below
    // together with the new labels.
    std::vector<KorvTexto> textos = rotulosDeFora(d, s->camadaDosTalhoes, s->talhoes);
    if (d->layers().contains(camada))
        d->removeLayer(camada);
    d->addLayer(camada, kCorRotulos);
    // The attributes as stored now: another window may have changed them since this one read them.
    salvar(s);
    // A copy takes the attributes as stored; the plots behind the table, and the table itself,
    // stay as they are.
    std::vector<Talhoes::Talhao> talhoes = s->talhoes;
    Talhoes::aplicarFichas(talhoes, Talhoes::fichasDaCamada(guardados(d), s->camadaDosTalhoes));
    std::vector<Talhoes::Texto> escritos;
    for (const Talhoes::Talhao& t : talhoes) {
        for (const Talhoes::Rotulo& r : Talhoes::rotulosDoTalhao(t)) {
            KorvTexto k;
            k.texto = r.texto;
            k.posicao = r.pos;
            k.altura = r.altura;
            k.angulo = 0;
            k.camada = camada;
            k.cor = kCorRotulos;
            k.alinhamentoH = 1;
            k.alinhamentoV = 2;
            textos.push_back(k);
            // Only the new labels are recorded. The kept ones are in `textos` alone: recorded as
            // this layer's, they would be deleted the next time it is labelled.
            escritos.push_back({r.texto, r.pos});
        }
    }
    d->addTexts(textos);
    // The second save records the text and position of each new label, which is how the next run
    // recognises and replaces them.
    salvar(s, &escritos);
    // Committed once, after the removal, the new labels and their record, so that they form one
    // change of the drawing.
    s->janela.host->commitChanges();
    s->janela.host->showMessage(
        QStringLiteral("Talhões — nomes, cultura e área útil escritos em %1 talhão(ões) (camada TALHÕES - RÓTULOS).")
            .arg(s->talhoes.size()));
}

// The map of each plots layer has a layer of its own, so that colouring one farm keeps another's.
void colorir(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    KorvDesenho* d = s->janela.desenho;
    const QString mapa = Talhoes::camadaDoMapa(s->camadaDosTalhoes);
    // The previous map goes first, so colouring twice replaces the hatches instead of stacking
    // them.
    if (d->layers().contains(mapa))
        d->removeLayer(mapa);
    d->addLayer(mapa, kCorMapa);
    int chaves = 0;
    // One colour per plot in the plots' order, as the loop below indexes it by plot; `chaves`
    // receives the number of crops for the message.
    const std::vector<QColor> cores = Talhoes::coresDoMapa(s->talhoes, &chaves);
    std::vector<KorvHachura> hachuras;
    hachuras.reserve(s->talhoes.size());
    for (size_t i = 0; i < s->talhoes.size(); ++i) {
        KorvHachura h;
        h.contorno = s->talhoes[i].anel;
        h.camada = mapa;
        h.cor = cores[i];
        h.cor.setAlpha(kAlfaMapa);
        hachuras.push_back(h);
    }
    d->addHatches(hachuras);
    s->janela.host->commitChanges();
    s->janela.host->showMessage(
        QStringLiteral("Talhões — mapa colorido por cultura (%1 cultura(s)) na camada %2.").arg(chaves).arg(mapa));
}

void inserirQuadro(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    // The vertices of all the plots together, from which the text height of the table is worked
    // out.
    std::vector<QPointF> vertices;
    for (const Talhoes::Talhao& t : s->talhoes)
        vertices.insert(vertices.end(), t.anel.begin(), t.anel.end());
    const double altura = alturaDoTextoDaTabela(vertices);
    QWidget* janela = s->janela.janela.data();
    // Set before the window closes, so that the finished handler skips its save; edits were
    // already saved as they were made. The window is hidden first to leave the drawing free for
    // the click that places the table.
    s->janela.encerrado = true;
    janela->hide();
    s->janela.desenho->placeTable(QStringLiteral("QUADRO DE TALHÕES"), Talhoes::cabecalhosDoQuadro(),
                                  Talhoes::linhasDoQuadro(s->talhoes), altura);
    s->janela.host->showMessage(QStringLiteral("Talhões — clique no desenho para posicionar o quadro"));
    janela->close();
}

void salvarPlanilha(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    KorvHost* host = s->janela.host;
    QWidget* janela = s->janela.janela.data();
    QString caminho = host->saveFileName(janela, QStringLiteral("Salvar planilha dos talhões"),
                                         QStringLiteral("Talhões.xlsx"), QStringLiteral("Planilha do Excel (*.xlsx)"));
    // The dialog lets other events run while it is open, so the window or its drawing may be gone
    // by now even if a name was chosen.
    if (caminho.isEmpty() || !janelaAtiva(s->janela))
        return;
    // "plots" becomes "plots.xlsx", while "plots.XLSX" is kept as typed.
    if (!caminho.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        caminho += QStringLiteral(".xlsx");
        // The save dialog only asked about the name without the extension.
        if (QFileInfo::exists(caminho)
            && !host->question(janela, kTitulo,
                               QStringLiteral("O arquivo %1 já existe.\nDeseja substituí-lo?")
                                   .arg(QDir::toNativeSeparators(caminho))))
            return;
        // The question also waits for the user, so the window is checked once more before its
        // plots are used.
        if (!janelaAtiva(s->janela))
            return;
    }
    QString erro;
    if (Talhoes::escreverXlsx(caminho, s->talhoes, &erro)) {
        host->showMessage(QStringLiteral("Talhões — planilha salva em ") + QDir::toNativeSeparators(caminho));
        host->openFile(caminho);
    } else {
        host->warning(janela, kTitulo, QStringLiteral("Não foi possível salvar a planilha:\n") + erro);
    }
}

} // namespace

void vindraTalhoes(KorvHost* host)
{
    talhoesJanela(host);
}

void talhoesJanela(KorvHost* host)
{
    KorvDesenho* d = desenhoParaFerramenta(host, kTitulo);
    if (!d)
        return;
    const QStringList camadas = camadasDeTalhoesOuAviso(host, d, kTitulo, QStringLiteral("Não há polígonos fechados no desenho.\n\nDesenhe cada talhão como uma "
                                         "polilinha fechada (de preferência numa camada TALHÕES), ou importe o "
                                         "SHP dos talhões."));
    if (camadas.isEmpty())
        return;
    // Read before the window exists, to open on the layer stored last; camadaPadrao chooses when
    // that one is not usable.
    const QJsonObject guardado = guardadosDoDesenho(d).geral;

    // The handlers below hold this pointer and are connected with the dialog as context, so the
    // state lives until the dialog is destroyed.
    auto s = std::make_shared<Estado>();
    s->janela = JanelaDeDesenho{host, d, nullptr, kTitulo};
    auto* dlg = novaJanela(s->janela, QStringLiteral("vindraTalhoesDialog"), QStringLiteral("Talhões — Vindra"));
    dlg->setMinimumWidth(900);

    auto* raiz = new QVBoxLayout(dlg);
    auto* topo = new QHBoxLayout;
    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(new QLabel(QStringLiteral("Camada dos talhões:")));
    s->camada = new QComboBox;
    s->camada->setObjectName(QStringLiteral("vindraCamadaTalhoes"));
    s->camada->addItems(camadas);
    // Chosen before the signal is connected, so it starts no recompute while the other widgets do
    // not exist yet.
    s->camada->setCurrentIndex(Talhoes::camadaPadrao(camadas, guardado.value(QStringLiteral("camada")).toString()));
    esquerda->addWidget(s->camada);
    esquerda->addStretch();
    auto* direita = new QVBoxLayout;
    direita->addWidget(new QLabel(QStringLiteral("Descontar da área útil (o que estiver dentro do talhão):")));
    s->descontos = new QListWidget;
    s->descontos->setObjectName(QStringLiteral("vindraDescontos"));
    s->descontos->setMaximumHeight(96);
    direita->addWidget(s->descontos);
    topo->addLayout(esquerda, 1);
    topo->addLayout(direita, 2);
    raiz->addLayout(topo);

    s->tabela = new QTableWidget(0, 8);
    s->tabela->setObjectName(QStringLiteral("vindraTabela"));
    s->tabela->setHorizontalHeaderLabels({QStringLiteral("Talhão"), QStringLiteral("Uso"),
                                          QStringLiteral("Cultura / espécie"), QStringLiteral("Variedade / clone"),
                                          QStringLiteral("Safra / plantio"), QStringLiteral("Espaçamento"),
                                          QStringLiteral("Área total (ha)"), QStringLiteral("Área útil (ha)")});
    s->tabela->verticalHeader()->setVisible(false);
    s->tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    s->tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    s->tabela->setMinimumHeight(260);
    QHeaderView* cab = s->tabela->horizontalHeader();
    // This call sets the mode of all the columns and so must precede the two exceptions below,
    // which it would otherwise undo.
    cab->setSectionResizeMode(QHeaderView::Stretch);
    cab->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    cab->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    raiz->addWidget(s->tabela, 1);

    s->resumo = new QLabel;
    s->resumo->setObjectName(QStringLiteral("vindraResumo"));
    s->resumo->setWordWrap(true);
    s->resumo->setTextFormat(Qt::RichText);
    raiz->addWidget(s->resumo);

    auto* botoes = new QHBoxLayout;
    QPushButton* btMostrar = Formulario::botao(QStringLiteral("vindraMostrar"),
        QStringLiteral("Mostrar no desenho"));
    QPushButton* btEscrever = Formulario::botao(
        QStringLiteral("vindraEscrever"), QStringLiteral("Escrever no desenho"),
        QStringLiteral("Nome, cultura e área útil dentro de cada talhão (camada TALHÕES - RÓTULOS); refaz se já existir"));
    QPushButton* btColorir = Formulario::botao(
        QStringLiteral("vindraColorir"), QStringLiteral("Colorir por cultura"),
        QStringLiteral("Hachura semitransparente com a cor de cada cultura (camada TALHÕES - MAPA); refaz se já existir"));
    QPushButton* btQuadro = Formulario::botao(QStringLiteral("vindraQuadro"),
        QStringLiteral("Inserir quadro"));
    QPushButton* btExcel = Formulario::botao(QStringLiteral("vindraExcel"), QStringLiteral("Excel..."));
    QPushButton* btFechar = Formulario::botao(QString(), QStringLiteral("Fechar"));
    for (QPushButton* b : {btMostrar, btEscrever, btColorir, btQuadro, btExcel})
        botoes->addWidget(b);
    botoes->addStretch();
    botoes->addWidget(btFechar);
    raiz->addLayout(botoes);

    QObject::connect(s->camada, &QComboBox::currentIndexChanged, dlg, [s] {
        // The discount list is rebuilt for the new layer: both choices are this window's now.
        s->camadaMudou = s->descontosMudaram = true;
        recalcular(s);
    });
    // Reached only by a user's tick, since refazerDescontos mutes the list while it rebuilds it.
    QObject::connect(s->descontos, &QListWidget::itemChanged, dlg, [s] {
        s->descontosMudaram = true;
        recalcular(s);
    });
    QObject::connect(s->tabela, &QTableWidget::cellChanged, dlg,
                     [s](int linha, int coluna) { editarCelula(s, linha, coluna); });
    QObject::connect(btMostrar, &QPushButton::clicked, dlg, [s] { mostrar(s); });
    QObject::connect(btEscrever, &QPushButton::clicked, dlg, [s] { escrever(s); });
    QObject::connect(btColorir, &QPushButton::clicked, dlg, [s] { colorir(s); });
    QObject::connect(btQuadro, &QPushButton::clicked, dlg, [s] { inserirQuadro(s); });
    QObject::connect(btExcel, &QPushButton::clicked, dlg, [s] { salvarPlanilha(s); });
    QObject::connect(btFechar, &QPushButton::clicked, dlg, &QDialog::accept);
    // Closing the window after its drawing went away has nothing left to save and nothing to warn about.
    QObject::connect(dlg, &QDialog::finished, dlg, [s] {
        // Skipped after inserirQuadro, which marks the window as ended, and when the host now
        // shows another drawing.
        if (!s->janela.encerrado && s->janela.host->drawing() == s->janela.desenho)
            salvar(s);
    });

    // Runs last because it reads or fills every widget above: it builds the discount list,
    // assembles the plots, fills the table and makes the first save before the window is shown.
    recalcular(s);
    Formulario::abrirNaTela(host, dlg);
}
