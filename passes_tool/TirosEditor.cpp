/*
 * Shows the sides and cut-outs of one plot's working boundary in two tables, and turns edits and
 * clicks in the drawing into changes of that plot's configuration. A change follows one path:
 * check the window and plot, call seguirLimitesGuardados, alter the configuration, store it with
 * gravarLimites and recalculate. When the list of sides or cut-outs itself changes, the tables are
 * rebuilt with atualizarEditor before the recalculation. Row widgets are made late and can outlive
 * the list they were made for, so each carries a Retrato of that list, which is compared before an
 * edit is accepted. Drawing picks finish later, so their callbacks check the window again.
 */
#include "passes_tool/TirosEditor.h"

#include "frame/Formulario.h"
#include "host_sdk/KorvHost.h"
#include "passes_tool/TirosLimites.h"
#include "passes_tool/TirosPicks.h"
#include "passes_tool/TirosRecalculo.h"
#include "spatial/Espacial.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>

namespace FerramentaTiros {

namespace {

const char* const kCorDestaque = "#ffeb3b";

// Border colour for a manoeuvre code. Codes below 0 share the colour of 0 and codes above 2 that
// of 2, matching the clamp that widgetsDoLado applies to the combo index.
const char* corDaManobra(int k)
{
    return k <= 0 ? "#90a4ae" : k == 1 ? "#43a047" : "#fb8c00";
}

QString estiloManobra(int k)
{
    return QStringLiteral("QComboBox{border-left:5px solid %1;}").arg(QString::fromLatin1(corDaManobra(k)));
}

// The value is set before the caller connects a handler, so filling a row stores nothing. The box
// ends at 500 m: a larger configured distance is shown as 500 while the configuration keeps its
// own number until the box is edited.
QDoubleSpinBox* caixaMetros(const QString& nome, double valor)
{
    auto* b = Formulario::decimal(nome, 500, 2, QStringLiteral(" m"));
    b->setValue(valor);
    return b;
}

// The side list a row was built for: a row of another list rebuilds the editor instead of editing.
struct Retrato {
    QString talhao;
    int nVert = 0;
    // First and last vertex index of each side. Manoeuvre, distance and corner are left out on
    // purpose: editing them must not make the other rows look outdated.
    std::vector<std::pair<int, int>> lados;
    // A count is enough to notice that a cut-out was added or removed, which is what shifts the
    // row numbers.
    size_t recortes = 0;

    static Retrato de(const QString& nome, const CfgTalhao& c)
    {
        Retrato r {nome, c.nVert, {}, c.recortes.size()};
        for (const LimiteTrabalho::Lado& l : c.lados)
            r.lados.emplace_back(l.ini, l.fim);
        return r;
    }
};

// The configuration a row widget edits, or null when its plot is gone or its row no longer exists; a
// configuration whose side list changed since the row was built rebuilds the editor and gives null.
CfgTalhao* cfgDaLinha(const EstadoPtr& s, const Retrato& r, int row, bool recorte)
{
    // The checks build on each other: the window must be alive before the state is used, and the
    // stored limits must be followed before the configuration is fetched and compared.
    if (!janelaAtiva(s->janela))
        return nullptr;
    const auto anel = s->anelPorTalhao.find(r.talhao);
    if (anel == s->anelPorTalhao.end())
        return nullptr;
    seguirLimitesGuardados(*s); // the edit goes onto what another window may have stored since
    CfgTalhao& c = cfgDoTalhao(*s, r.talhao, anel->second);
    if (row >= int(recorte ? c.recortes.size() : c.lados.size()))
        return nullptr;
    const Retrato agora = Retrato::de(r.talhao, c);
    // Row numbers now belong to another list, so applying the edit could change the wrong side.
    // The rebuild discards the rows, including the widget that sent the signal; callers must
    // therefore return on null without touching the widgets they captured.
    if (agora.nVert != r.nVert || agora.lados != r.lados || agora.recortes != r.recortes) {
        atualizarEditor(s);
        return nullptr;
    }
    return &c;
}

// The plot's configuration while its side and cut-out counts are those the rows were built for.
const CfgTalhao* cfgDoRetrato(const Estado& s, const Retrato& r)
{
    const auto it = s.cfgPorTalhao.find(r.talhao);
    if (it == s.cfgPorTalhao.end())
        return nullptr;
    // Compares counts alone, which keeps the row index in range and avoids walking hundreds of
    // sides whenever a row comes into view. The vertices are compared in cfgDaLinha, when the row
    // is edited.
    const CfgTalhao& c = it->second;
    return c.nVert == r.nVert && c.lados.size() == r.lados.size() && c.recortes.size() == r.recortes ? &c
                                                                                                    : nullptr;
}

// Ending of an edit that changes a value but not the list of rows. The editor is not rebuilt here,
// so the widget being edited stays in place.
void gravarERecalcular(const EstadoPtr& s, const QString& talhao)
{
    gravarLimites(*s, talhao);
    recalcular(s);
}

// Fills the two text cells of a side; unlike the row widgets, these are made for all rows at once.
// Sides are numbered from 1 on screen and from 0 in the configuration, and the length follows the
// user's locale: 125.36 shows as 125,4 where the comma is the decimal sign.
void itensDoLado(const EstadoPtr& s, const CfgTalhao& c, const std::vector<QPointF>& anel, int i)
{
    QTableWidget* t = s->c.limTabela;
    auto* num = new QTableWidgetItem(QString::number(i + 1));
    num->setTextAlignment(Qt::AlignCenter);
    t->setItem(i, 0, num);
    auto* compr = new QTableWidgetItem(
        s->locale.toString(LimiteTrabalho::comprimentoDoLado(anel, c.lados[size_t(i)]), 'f', 1));
    compr->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t->setItem(i, 1, compr);
}

// Creates the four editing widgets of side `i` and loads them before connecting their signals, so
// loading stores nothing. Each handler captures the snapshot and the row by value and fetches the
// configuration again through cfgDaLinha, because `c` is valid only during this call. The widget
// is also the context of its own connection, which therefore ends when the row is removed.
void widgetsDoLado(const EstadoPtr& s, const Retrato& r, const CfgTalhao& c, int i)
{
    QTableWidget* t = s->c.limTabela;
    const LimiteTrabalho::Lado& l = c.lados[size_t(i)];
    const int n = int(c.lados.size());
    auto* manobra = new QComboBox;
    manobra->setObjectName(QStringLiteral("limManobra%1").arg(i));
    manobra->addItems({QStringLiteral("Na divisa"), QStringLiteral("Por dentro"), QStringLiteral("Na estrada (fora)")});
    manobra->setCurrentIndex(std::clamp(l.manobra, 0, 2));
    manobra->setStyleSheet(estiloManobra(l.manobra));
    auto* dist = caixaMetros(QStringLiteral("limDist%1").arg(i), l.dist);
    // Code 0 keeps the limit on the plot's boundary, where a distance has no use.
    dist->setEnabled(l.manobra != 0);
    auto* canto = new QComboBox;
    canto->setObjectName(QStringLiteral("limCanto%1").arg(i));
    canto->addItems({QStringLiteral("Quina"), QStringLiteral("Curva")});
    canto->setCurrentIndex(std::clamp(l.canto, 0, 1));
    // The last side's corner is shared with the first: with four sides and i = 3, the text names
    // side 4 and side (3 + 1) % 4 + 1 = 1.
    canto->setToolTip(QStringLiteral("Canto entre o lado %1 e o lado %2: Quina = as linhas do limite se cruzam; "
                                     "Curva = o limite contorna o canto num arco")
                          .arg(i + 1)
                          .arg((i + 1) % n + 1));
    auto* raio = caixaMetros(QStringLiteral("limRaio%1").arg(i), l.raio);
    raio->setEnabled(l.canto == 1);
    t->setCellWidget(i, 2, manobra);
    t->setCellWidget(i, 3, dist);
    t->setCellWidget(i, 4, canto);
    t->setCellWidget(i, 5, raio);

    QObject::connect(manobra, &QComboBox::currentIndexChanged, manobra, [s, r, i, manobra, dist](int k) {
        CfgTalhao* c = cfgDaLinha(s, r, i, false);
        if (!c)
            return;
        // The combo index is stored as the manoeuvre code, so the order of the items is part of
        // the data.
        c->lados[size_t(i)].manobra = k;
        dist->setEnabled(k != 0);
        manobra->setStyleSheet(estiloManobra(k));
        gravarERecalcular(s, r.talhao);
    });
    QObject::connect(dist, &QDoubleSpinBox::valueChanged, dist, [s, r, i](double v) {
        if (CfgTalhao* c = cfgDaLinha(s, r, i, false)) {
            c->lados[size_t(i)].dist = v;
            gravarERecalcular(s, r.talhao);
        }
    });
    QObject::connect(canto, &QComboBox::currentIndexChanged, canto, [s, r, i, raio](int k) {
        CfgTalhao* c = cfgDaLinha(s, r, i, false);
        if (!c)
            return;
        LimiteTrabalho::Lado& lado = c->lados[size_t(i)];
        lado.canto = k;
        raio->setEnabled(k == 1);
        // A curve needs a radius, so a side without one gets a starting value; a radius already
        // set is kept. It is the larger distance of the two sides that meet at the corner,
        // skipping a side on the boundary: 12 m inside next to a boundary side with a leftover 20
        // gives 12.
        if (k == 1 && lado.raio <= 0) {
            const LimiteTrabalho::Lado& prox = c->lados[size_t(i + 1) % c->lados.size()];
            double v = 0;
            for (const LimiteTrabalho::Lado* x : {static_cast<const LimiteTrabalho::Lado*>(&lado), &prox})
                if (x->manobra != 0)
                    v = std::max(v, x->dist);
            // With no usable distance, the machine's turning radius serves, or 10 m when that is
            // not set either.
            if (v <= 0)
                v = s->c.raioGiro->value() > 0 ? s->c.raioGiro->value() : 10.0;
            lado.raio = v;
            // Without the blocker, raio's own handler would store and recalculate too, before the
            // call below does the same.
            const QSignalBlocker bloqueio(raio);
            raio->setValue(v);
        }
        gravarERecalcular(s, r.talhao);
    });
    QObject::connect(raio, &QDoubleSpinBox::valueChanged, raio, [s, r, i](double v) {
        if (CfgTalhao* c = cfgDaLinha(s, r, i, false)) {
            c->lados[size_t(i)].raio = v;
            gravarERecalcular(s, r.talhao);
        }
    });
}

// Works like widgetsDoLado for the single editable value of a cut-out. The `true` passed to
// cfgDaLinha makes it check the row against the cut-outs instead of the sides.
void widgetDoRecorte(const EstadoPtr& s, const Retrato& r, const CfgTalhao& c, int k)
{
    QTableWidget* t = s->c.limRecortes;
    auto* dist = caixaMetros(QStringLiteral("limRecorteDist%1").arg(k), c.recortes[size_t(k)].dist);
    t->setCellWidget(k, 1, dist);
    QObject::connect(dist, &QDoubleSpinBox::valueChanged, dist, [s, r, k](double v) {
        if (CfgTalhao* c = cfgDaLinha(s, r, k, true)) {
            c->recortes[size_t(k)].dist = v;
            gravarERecalcular(s, r.talhao);
        }
    });
}

// The ring of a current plot, or false when the plot is gone.
bool anelDoTalhao(const Estado& s, const QString& nome, std::vector<QPointF>* anel)
{
    // On success the caller gets a copy of the ring, which stays valid if the plots are reloaded;
    // on failure the output is left as it was.
    const auto it = s.anelPorTalhao.find(nome);
    if (it == s.anelPorTalhao.end())
        return false;
    *anel = it->second;
    return true;
}

// The chosen plot's name and ring, or false when it is not a current plot.
bool talhaoEscolhido(const Estado& s, QString* nome, std::vector<QPointF>* anel)
{
    *nome = s.c.limTalhao->currentText();
    return anelDoTalhao(s, *nome, anel);
}

// The same for a window still open on its drawing.
bool talhaoDaJanela(const EstadoPtr& s, QString* nome, std::vector<QPointF>* anel)
{
    return janelaAtiva(s->janela) && talhaoEscolhido(*s, nome, anel);
}

// Accepts the row remembered from before a rebuild, which can be -1 or beyond the new end; the
// selection is then left alone.
void selecionarLinha(QTableWidget* t, int row)
{
    if (row >= 0 && row < t->rowCount())
        t->selectRow(row);
}

} // namespace

void atualizarEditor(const EstadoPtr& s)
{
    Controles& c = s->c;
    // Read before the rows are cleared, so that the selection can be restored at the end.
    const int antes = c.limTabela->currentRow();
    // Lasts until the function returns, so neither the clearing nor the restored selection sends
    // the table's own change signals.
    const QSignalBlocker bloqueio(c.limTabela);
    c.limTabela->setRowCount(0);
    c.limRecortes->setRowCount(0);
    // Replaces the row builders of the previous plot, which hold its snapshot, before new rows
    // appear. On the early return below the tables stay empty with no builder that does anything.
    Formulario::widgetsAoAparecer(c.limTabela, {});
    Formulario::widgetsAoAparecer(c.limRecortes, {});
    QString nome;
    std::vector<QPointF> anel;
    if (!talhaoEscolhido(*s, &nome, &anel)) {
        c.limJuntar->setEnabled(false);
        c.limRemoverRecorte->setEnabled(false);
        return;
    }
    const CfgTalhao& cfg = cfgDoTalhao(*s, nome, anel);
    const Retrato r = Retrato::de(nome, cfg);
    // A receiver-logged outline can have hundreds of sides: the row widgets are laid out once, not one
    // by one against all their siblings. The table's own hidden flag is kept, not its visibility, which
    // is false until the dialog is shown.
    c.limTabela->setUpdatesEnabled(false);
    const bool oculta = c.limTabela->isHidden();
    c.limTabela->hide();
    // The rows must exist before itensDoLado puts items into them.
    c.limTabela->setRowCount(int(cfg.lados.size()));
    for (int i = 0; i < int(cfg.lados.size()); ++i)
        itensDoLado(s, cfg, anel, i);
    c.limRecortes->setRowCount(int(cfg.recortes.size()));
    for (int k = 0; k < int(cfg.recortes.size()); ++k)
        c.limRecortes->setItem(k, 0, new QTableWidgetItem(QStringLiteral("Recorte %1").arg(k + 1)));
    // Thousands of sides or cut-outs: each row's widgets are made when the row comes into view, from the
    // plot's configuration as it is then.
    Formulario::widgetsAoAparecer(c.limTabela, [s, r](int i) {
        if (const CfgTalhao* atual = cfgDoRetrato(*s, r))
            widgetsDoLado(s, r, *atual, i);
    });
    Formulario::widgetsAoAparecer(c.limRecortes, [s, r](int k) {
        if (const CfgTalhao* atual = cfgDoRetrato(*s, r))
            widgetDoRecorte(s, r, *atual, k);
    });
    c.limTabela->setHidden(oculta);
    c.limTabela->setUpdatesEnabled(true);
    selecionarLinha(c.limTabela, antes);
    // Joining needs a second side to join with.
    c.limJuntar->setEnabled(cfg.lados.size() >= 2);
    c.limRemoverRecorte->setEnabled(!cfg.recortes.empty());
}

// Refills the plot combo from the current rings and keeps the chosen plot by name, since its
// position can shift. If that plot is gone the first one is chosen, and with no plots the index is
// -1. Signals are blocked because clearing and filling would announce passing selections; the
// editor is refreshed once, explicitly, when the final choice stands.
void listarTalhoesDoEditor(const EstadoPtr& s)
{
    QComboBox* combo = s->c.limTalhao;
    const QString antes = combo->currentText();
    {
        const QSignalBlocker bloqueio(combo);
        combo->clear();
        QStringList nomes;
        for (const auto& [nome, anel] : s->anelPorTalhao)
            nomes << nome;
        std::sort(nomes.begin(), nomes.end(),
            [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
        combo->addItems(nomes);
        const int i = combo->findText(antes, Qt::MatchExactly | Qt::MatchCaseSensitive);
        combo->setCurrentIndex(i >= 0 ? i : (nomes.isEmpty() ? -1 : 0));
        atualizarEditor(s);
    }
}

// Previews the selected side in the drawing. With no row selected the whole outline is shown, and
// with no current plot the preview is cleared, so no earlier side remains highlighted.
void destacarLado(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    KorvDesenho* d = s->janela.desenho;
    QString nome;
    std::vector<QPointF> anel;
    if (!talhaoEscolhido(*s, &nome, &anel)) {
        d->clearPreview();
        return;
    }
    const CfgTalhao& cfg = cfgDoTalhao(*s, nome, anel);
    const int r = s->c.limTabela->currentRow();
    const std::vector<QPointF> linha
        = r >= 0 && r < int(cfg.lados.size()) ? LimiteTrabalho::pontosDoLado(anel, cfg.lados[size_t(r)]) : anel;
    d->showPreview({linha}, QColor(QString::fromLatin1(kCorDestaque)), false);
}

// Lets the user choose a side by clicking in the drawing, across all plots. Each plot offers its
// side nearest to the click, and the closest of these wins. Nothing in the configuration is
// changed; the result is a selection in the combo and the table.
void clicarLado(const EstadoPtr& s)
{
    if (!comecarPick(s, QStringLiteral("Tiros — clique perto do lado do talhão; Esc cancela")))
        return;
    s->janela.desenho->pickPoint(
        [s](QPointF p) {
            if (!janelaAtiva(s->janela))
                return;
            double melhor = 1e300;
            QString talhao;
            int lado = -1;
            // A copy, so the loop's names and rings hold even if the state changes while
            // cfgDoTalhao works on it.
            const auto aneis = s->anelPorTalhao;
            for (const auto& [nome, anel] : aneis) {
                const CfgTalhao& cfg = cfgDoTalhao(*s, nome, anel);
                const int i = LimiteTrabalho::ladoMaisPerto(anel, cfg.lados, p);
                if (i < 0)
                    continue;
                const double dist
                    = Espacial::distanciaPontoPolilinha(p, LimiteTrabalho::pontosDoLado(anel, cfg.lados[size_t(i)]));
                // Strictly smaller: on a border shared by two plots at equal distance, the first
                // plot visited is kept.
                if (dist < melhor) {
                    melhor = dist;
                    talhao = nome;
                    lado = i;
                }
            }
            mostrarDialogo(*s, true);
            const int item = s->c.limTalhao->findText(talhao, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (lado < 0 || item < 0)
                return;
            // The plot goes first, because the row number refers to that plot's table.
            s->c.limTalhao->setCurrentIndex(item);
            selecionarLinha(s->c.limTabela, lado);
        },
        aoCancelar(s, false));
}

// Splits a side at the vertex nearest to the click. The plot's name is fixed before the pick
// starts, while its ring is looked up again in the callback, as the plots may have changed in
// between.
void dividirLado(const EstadoPtr& s)
{
    QString nome;
    std::vector<QPointF> anel;
    if (!talhaoDaJanela(s, &nome, &anel))
        return;
    if (!comecarPick(s, QStringLiteral("Tiros — clique no vértice do talhão onde o lado se divide; Esc cancela")))
        return;
    s->janela.desenho->pickPoint(
        [s, nome](QPointF p) {
            if (!janelaAtiva(s->janela))
                return;
            mostrarDialogo(*s, true);
            std::vector<QPointF> anel;
            if (!anelDoTalhao(*s, nome, &anel))
                return;
            seguirLimitesGuardados(*s);
            CfgTalhao& cfg = cfgDoTalhao(*s, nome, anel);
            const int v = LimiteTrabalho::verticeMaisPerto(anel, p);
            // Refused when a side already starts at this vertex; the configuration is then neither
            // stored nor recalculated.
            if (!LimiteTrabalho::dividir(cfg.lados, cfg.nVert, v)) {
                s->janela.host->showMessage(QStringLiteral("Tiros — esse vértice já é o início de um lado"));
                return;
            }
            gravarLimites(*s, nome);
            atualizarEditor(s);
            // Selects the side that starts at the clicked vertex, which is the new one; the
            // rebuild above would otherwise restore the old row.
            for (size_t i = 0; i < cfg.lados.size(); ++i)
                if (cfg.lados[i].ini == v)
                    selecionarLinha(s->c.limTabela, int(i));
            recalcular(s);
        },
        aoCancelar(s, false));
}

void juntarLado(const EstadoPtr& s)
{
    QString nome;
    std::vector<QPointF> anel;
    if (!talhaoDaJanela(s, &nome, &anel))
        return;
    seguirLimitesGuardados(*s);
    CfgTalhao& cfg = cfgDoTalhao(*s, nome, anel);
    // With no row selected, the first side is joined with the second.
    const int r = std::max(s->c.limTabela->currentRow(), 0);
    if (!LimiteTrabalho::juntarComSeguinte(cfg.lados, r))
        return;
    gravarLimites(*s, nome);
    atualizarEditor(s);
    // The table is one row shorter now. Joining the last of four sides, row 3, leaves rows 0 to 2,
    // so row 2 is selected.
    selecionarLinha(s->c.limTabela, std::min(r, s->c.limTabela->rowCount() - 1));
    recalcular(s);
}

void adicionarRecorte(const EstadoPtr& s)
{
    QString nome;
    std::vector<QPointF> anel;
    if (!talhaoDaJanela(s, &nome, &anel))
        return;
    if (!comecarPick(s, QStringLiteral("Tiros — clique dentro da polilinha fechada da área a recortar; Esc cancela")))
        return;
    s->janela.desenho->pickClosedPolyline(
        [s, nome](std::vector<QPointF> pts) {
            if (!janelaAtiva(s->janela))
                return;
            mostrarDialogo(*s, true);
            // Four points are the least accepted: a triangle with its first point repeated at the
            // end has exactly four.
            if (pts.size() <= 3) {
                s->janela.host->showMessage(QStringLiteral("Tiros — o recorte precisa ser uma polilinha fechada"));
                return;
            }
            std::vector<QPointF> anel;
            if (!anelDoTalhao(*s, nome, &anel))
                return;
            seguirLimitesGuardados(*s);
            LimiteTrabalho::Recorte r;
            r.pts = std::move(pts);
            // Added at the end, so the existing cut-outs keep their numbers.
            cfgDoTalhao(*s, nome, anel).recortes.push_back(std::move(r));
            gravarLimites(*s, nome);
            atualizarEditor(s);
            recalcular(s);
        },
        aoCancelar(s, false));
}

void removerRecorte(const EstadoPtr& s)
{
    QString nome;
    std::vector<QPointF> anel;
    if (!talhaoDaJanela(s, &nome, &anel))
        return;
    seguirLimitesGuardados(*s);
    CfgTalhao& cfg = cfgDoTalhao(*s, nome, anel);
    const int atual = s->c.limRecortes->currentRow();
    // With no row selected the last cut-out is meant. An empty list gives -1 here and is caught by
    // the test below.
    const int k = atual >= 0 ? atual : int(cfg.recortes.size()) - 1;
    if (cfg.recortes.empty() || k < 0 || k >= int(cfg.recortes.size()))
        return;
    cfg.recortes.erase(cfg.recortes.begin() + k);
    gravarLimites(*s, nome);
    atualizarEditor(s);
    recalcular(s);
}

} // namespace FerramentaTiros
