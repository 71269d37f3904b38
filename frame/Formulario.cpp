/*
 * Builds the controls of the tool dialogs and works out the sizes their windows open at. The
 * factory functions return widgets without a parent, which the caller places in a layout. Two
 * private subclasses replace Qt's size hints, so that tables and scroll areas ask for the room of
 * their contents; tamanhoNaTela reads those hints through the window's layout. Contents and layout
 * must therefore be in place before abrirNaTela sizes the window and passes it to the host. For
 * long tables, a helper object owned by the table makes the cell widgets as rows come near the
 * view.
 */
#include "frame/Formulario.h"

#include "frame/PluginTema.h"
#include "host_sdk/KorvHost.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace Formulario {

namespace {

// The columns left in the helper's own mode (Fixed) share what the viewport has beyond their natural
// width: that of contents and header where it fits, else that of the header. Columns a dialog sets to
// another mode keep the size that mode gives them.
class TabelaDeLeitura : public QTableWidget {
public:
    explicit TabelaDeLeitura(int colunas)
        : QTableWidget(0, colunas)
    {
        // Fixed is also the mark propria looks for: a column given another mode leaves the
        // sharing.
        horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // The columns are shared out once after a burst of changes (a table is filled cell by cell).
        const auto mudou = [this] {
            // The size hint is invalidated on every change, but the columns wait for the timer, so
            // filling a thousand cells shares them out once.
            updateGeometry();
            if (agendado)
                return;
            agendado = true;
            // With the table as context, the pending call is dropped if the table is destroyed
            // first. The flag is cleared before the work so that a later change can schedule
            // again.
            QTimer::singleShot(0, this, [this] {
                agendado = false;
                repartir();
            });
        };
        QAbstractItemModel* m = model();
        connect(m, &QAbstractItemModel::rowsInserted, this, mudou);
        connect(m, &QAbstractItemModel::rowsRemoved, this, mudou);
        connect(m, &QAbstractItemModel::modelReset, this, mudou);
        connect(m, &QAbstractItemModel::dataChanged, this, mudou);
        connect(m, &QAbstractItemModel::headerDataChanged, this, mudou);
    }

    // The model is cleared while the table is destroyed: the sizing no longer follows it.
    ~TabelaDeLeitura() override { model()->disconnect(this); }

    QSize sizeHint() const override { return tamanho(true); }
    QSize minimumSizeHint() const override { return tamanho(false); }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QTableWidget::resizeEvent(e);
        // The shares depend on the viewport's width, so they are worked out again after the base
        // class has handled the new size.
        repartir();
    }

private:
    bool propria(int c) const { return horizontalHeader()->sectionResizeMode(c) == QHeaderView::Fixed; }

    int natural(int c, bool comConteudo) const
    {
        // A column the dialog controls counts with its present size, which keeps the sum in
        // larguraNatural equal to what it takes up.
        if (!propria(c))
            return horizontalHeader()->sectionSize(c);
        const int cabecalho = horizontalHeader()->sectionSizeHint(c);
        return comConteudo ? std::max(cabecalho, sizeHintForColumn(c)) : cabecalho;
    }

    int larguraNatural(bool comConteudo) const
    {
        int w = 0;
        for (int c = 0; c < columnCount(); ++c)
            w += natural(c, comConteudo);
        return w;
    }

    // The rows with the contents (beyond kLinhasPedidas the table scrolls), one row without; room for the
    // vertical scroll bar either way, so that its appearing never narrows the columns below their headers.
    QSize tamanho(bool comConteudo) const
    {
        constexpr int kLinhasPedidas = 15;
        const int quadro = 2 * frameWidth();
        int h = horizontalHeader()->sizeHint().height();
        if (comConteudo && rowCount() > 0) {
            for (int r = 0; r < std::min(rowCount(), kLinhasPedidas); ++r)
                h += rowHeight(r);
        } else {
            h += verticalHeader()->defaultSectionSize();
        }
        const int barra = verticalScrollBar()->sizeHint().width();
        return QSize(quadro + larguraNatural(comConteudo) + barra, quadro + h);
    }

    void repartir()
    {
        const int n = columnCount();
        if (n == 0)
            return;
        const int largura = viewport()->width();
        // All own columns follow the same choice: if the contents do not fit together, every one
        // of them falls back to its header's width.
        const bool comConteudo = larguraNatural(true) <= largura;
        int livre = largura - larguraNatural(comConteudo);
        int proprias = 0;
        for (int c = 0; c < n; ++c)
            proprias += propria(c) ? 1 : 0;
        // Negative when even the headers do not fit; the columns then keep their header widths and
        // the table scrolls sideways.
        livre = std::max(0, livre);
        for (int c = 0, k = 0; c < n; ++c) {
            if (!propria(c))
                continue;
            // The pixels left over by the division go one each to the first own columns, so no gap
            // remains: 11 free pixels over 3 columns give 4, 4 and 3.
            const int parte = proprias > 0 ? livre / proprias + (k < livre % proprias ? 1 : 0) : 0;
            horizontalHeader()->resizeSection(c, natural(c, comConteudo) + parte);
            ++k;
        }
    }

    bool agendado = false;
};

// The rows whose widgets widgetsAoAparecer made, and the making of those that come into view.
class WidgetsAoAparecer : public QObject {
public:
    // The table is the parent, so the helper dies with it. The object name is how
    // widgetsAoAparecer finds a former helper.
    WidgetsAoAparecer(QTableWidget* tabela, std::function<void(int)> fazer)
        : QObject(tabela), m_tabela(tabela), m_fazer(std::move(fazer))
    {
        setObjectName(QStringLiteral("widgetsAoAparecer"));
        connect(tabela->verticalScrollBar(), &QScrollBar::valueChanged, this, &WidgetsAoAparecer::fazerVisiveis);
        // The range changes when rows are added or the view is resized, which can bring rows into
        // view without any scrolling.
        connect(tabela->verticalScrollBar(), &QScrollBar::rangeChanged, this, &WidgetsAoAparecer::fazerVisiveis);
        tabela->viewport()->installEventFilter(this);
        // The first 64 rows are made without asking the viewport, which may not have its final
        // height yet.
        fazerEntre(0, kAdiante - 1);
        fazerVisiveis();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
            fazerVisiveis();
        return QObject::eventFilter(o, e);
    }

private:
    static constexpr int kAdiante = 64; // rows made at once

    void fazerVisiveis()
    {
        // Keeps the bottom position at 0 or more while the viewport has no height.
        const int altura = std::max(1, m_tabela->viewport()->height());
        const int primeira = std::max(0, m_tabela->rowAt(0));
        int ultima = m_tabela->rowAt(altura - 1);
        if (ultima < 0)
            ultima = m_tabela->rowCount() - 1; // the rows end above the bottom
        // With rows 100 to 119 in view, a screenful is 20 rows and rows 80 to 139 are made.
        const int tela = std::max(1, ultima - primeira + 1);
        fazerEntre(primeira - tela, ultima + tela);
    }
    void fazerEntre(int de, int ate)
    {
        const int n = m_tabela->rowCount();
        // The marks only grow with the table and go by row index; they do not follow rows that are
        // moved or replaced, so a rebuilt table needs a new widgetsAoAparecer call.
        if (int(m_feitas.size()) < n)
            m_feitas.resize(size_t(n), 0);
        for (int k = std::max(0, de); k <= std::min(ate, n - 1); ++k) {
            if (m_feitas[size_t(k)])
                continue;
            // Marked before the call: making widgets can change the scroll range and lead back
            // here, and the row must not be made twice.
            m_feitas[size_t(k)] = 1;
            m_fazer(k);
        }
    }

    QTableWidget* m_tabela;
    std::function<void(int)> m_fazer;
    std::vector<char> m_feitas;
};

// QScrollArea limits its own size hint to a fixed amount of text; this one asks for the whole
// content, with room for the vertical bar so that its appearing does not cover the controls.
class Rolagem : public QScrollArea {
public:
    QSize sizeHint() const override
    {
        const QWidget* w = widget();
        if (!w)
            return QScrollArea::sizeHint();
        const int quadro = 2 * frameWidth();
        const QSize s = w->sizeHint().expandedTo(w->minimumSizeHint());
        return QSize(s.width() + quadro + verticalScrollBar()->sizeHint().width(), s.height() + quadro);
    }
    QSize minimumSizeHint() const override
    {
        const QWidget* w = widget();
        const QSize base = QScrollArea::minimumSizeHint();
        if (!w)
            return base;
        const int quadro = 2 * frameWidth();
        // The width follows the content because rolagem turns the horizontal bar off; only the
        // height may shrink to the base minimum.
        return QSize(w->minimumSizeHint().width() + quadro + verticalScrollBar()->sizeHint().width(),
            base.height());
    }
};

} // namespace

QString semValor()
{
    return QStringLiteral("—");
}

QDoubleSpinBox* decimal(const QString& nome, double maximo, int decimais, const QString& sufixo,
    const QString& especial, const QString& dica)
{
    auto* s = nomeado(new QDoubleSpinBox, nome, dica);
    s->setRange(0, maximo);
    s->setDecimals(decimais);
    s->setSuffix(sufixo);
    // Qt shows this text in place of the number at the minimum, here 0; the value itself stays 0.
    if (!especial.isEmpty())
        s->setSpecialValueText(especial);
    return s;
}

QSpinBox* inteiro(const QString& nome, int minimo, int maximo, const QString& sufixo, const QString& especial,
    const QString& dica)
{
    auto* s = nomeado(new QSpinBox, nome, dica);
    s->setRange(minimo, maximo);
    s->setSuffix(sufixo);
    if (!especial.isEmpty())
        s->setSpecialValueText(especial);
    return s;
}

QCheckBox* caixa(const QString& nome, const QString& texto, const QString& dica)
{
    return nomeado(new QCheckBox(texto), nome, dica);
}

QPushButton* botao(const QString& nome, const QString& texto, const QString& dica)
{
    auto* b = nomeado(new QPushButton(texto), nome, dica);
    // Push buttons in a QDialog are auto-default unless told otherwise, and one with the focus
    // would take Enter.
    b->setAutoDefault(false);
    return b;
}

QPushButton* botaoPadrao(const QString& nome, const QString& texto)
{
    auto* b = nomeado(new QPushButton(texto), nome);
    b->setDefault(true);
    return b;
}

QLabel* nota(const QString& texto)
{
    auto* l = new QLabel(texto);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color:") + PluginTema::nota() + QLatin1Char(';'));
    return l;
}

QTableWidget* tabela(const QString& nome, const QStringList& cabecalhos)
{
    auto* t = nomeado(new TabelaDeLeitura(int(cabecalhos.size())), nome);
    t->setHorizontalHeaderLabels(cabecalhos);
    t->verticalHeader()->setVisible(false);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
}

int larguraSemCortar(const QTableView* tabela)
{
    const QHeaderView* h = tabela->horizontalHeader();
    int fixas = 0, esticadas = 0, maiorEsticada = 0;
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        // sizeHintForColumn is public in QAbstractItemView but protected in QTableView, hence the
        // cast; the call is virtual and still runs the table's version.
        const auto* vista = static_cast<const QAbstractItemView*>(tabela);
        const int natural = std::max(h->sectionSizeHint(c), vista->sizeHintForColumn(c));
        if (h->sectionResizeMode(c) == QHeaderView::Stretch) {
            ++esticadas;
            // Stretched columns end up equally wide, so each needs the widest header among them.
            // Fixed columns of 80 and 120 with stretched headers of 60 and 90 need 80 + 120 + 2 *
            // 90 = 380, plus frame and scroll bar.
            maiorEsticada = std::max(maiorEsticada, h->sectionSizeHint(c));
        } else {
            fixas += std::max(natural, h->sectionSize(c));
        }
    }
    return 2 * tabela->frameWidth() + tabela->verticalScrollBar()->sizeHint().width() + fixas
        + esticadas * maiorEsticada;
}

void widgetsAoAparecer(QTableWidget* tabela, std::function<void(int)> fazer)
{
    // Deleted at once, which also ends its connections and event filter, so two helpers never
    // serve one table.
    delete tabela->findChild<QObject*>(QStringLiteral("widgetsAoAparecer"), Qt::FindDirectChildrenOnly);
    if (fazer)
        new WidgetsAoAparecer(tabela, std::move(fazer));
}

QScrollArea* rolagem(QWidget* conteudo)
{
    auto* r = new Rolagem;
    r->setWidgetResizable(true);
    r->setFrameShape(QFrame::NoFrame);
    r->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    r->setStyleSheet(PluginTema::estiloRolagemTransparente());
    // The scroll area takes ownership of conteudo.
    r->setWidget(conteudo);
    return r;
}

QSize tamanhoNaTela(const QWidget* janela, const QSize& disponivel)
{
    const QLayout* l = janela->layout();
    const QSize minimo
        = (l ? l->totalMinimumSize() : janela->minimumSizeHint()).expandedTo(janela->minimumSize());
    const QSize pedido = (l ? l->totalSizeHint() : janela->sizeHint()).expandedTo(minimo);
    // The layout's minimum wins over the screen: 900 asked for, 800 available and 850 needed gives
    // 850.
    const int w = std::max(minimo.width(), std::min(pedido.width(), disponivel.width()));
    const bool alturaPelaLargura = l && l->hasHeightForWidth();
    // Wrapped text grows taller as the width shrinks, so the height is asked again for the width
    // just chosen.
    const int h = alturaPelaLargura ? std::max(l->totalHeightForWidth(w), pedido.height()) : pedido.height();
    return QSize(w, std::max(minimo.height(), std::min(h, disponivel.height())));
}

void abrirNaTela(KorvHost* host, QWidget* janela)
{
    const QScreen* tela = janela ? janela->screen() : nullptr;
    // A null window skips the sizing but is still passed to the host.
    if (janela && !tela)
        tela = QGuiApplication::primaryScreen();
    if (tela) {
        if (QLayout* l = janela->layout())
            l->activate();
        const QSize area = tela->availableGeometry().size() - QSize(0, kBarraDeTitulo);
        janela->resize(tamanhoNaTela(janela, area));
    }
    host->showToolWindow(janela);
}

} // namespace Formulario
