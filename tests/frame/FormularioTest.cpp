// The form helper's sizing: the size a window opens at within the room of its screen, and read-only
// tables whose columns share the width without ever cutting a header text.
#include <gtest/gtest.h>

#include "frame/Formulario.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// A control that asks for `hint` and needs `minimo`.
class Bloco : public QWidget {
public:
    Bloco(QSize hint, QSize minimo)
        : hint_(hint)
        , minimo_(minimo)
    {
    }
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return minimo_; }

private:
    QSize hint_, minimo_;
};

} // namespace

TEST(Formulario, TamanhoNaTelaPedidoDentroDoEspacoNuncaAbaixoDoMinimo)
{
    struct Caso {
        const char* nome;
        QSize hint, minimo, larguraMinimaDaJanela, disponivel, esperado;
    };
    const Caso casos[] = {
        {"cabe", {600, 400}, {300, 200}, {}, {1366, 728}, {600, 400}},
        {"alta demais: rola até o espaço", {600, 900}, {300, 200}, {}, {1366, 728}, {600, 728}},
        {"larga demais", {1500, 400}, {300, 200}, {}, {1366, 728}, {1366, 400}},
        {"mínimo maior que a tela", {600, 900}, {500, 800}, {}, {1366, 728}, {600, 800}},
        // An explicit minimum width of the window does not hide what its layout needs.
        {"mínimo da janela menor que o do layout", {900, 400}, {991, 200}, {840, 0}, {1366, 728}, {991, 400}},
        {"mínimo da janela maior", {600, 400}, {300, 200}, {900, 0}, {1366, 728}, {900, 400}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget janela;
        auto* l = new QVBoxLayout(&janela);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new Bloco(c.hint, c.minimo));
        if (c.larguraMinimaDaJanela.width() > 0)
            janela.setMinimumWidth(c.larguraMinimaDaJanela.width());
        l->activate();
        EXPECT_EQ(Formulario::tamanhoNaTela(&janela, c.disponivel), c.esperado);
    }
}

TEST(Formulario, TabelaReparteALarguraSemCortarCabecalhos)
{
    std::unique_ptr<QTableWidget> tabela(Formulario::tabela(QStringLiteral("t"),
        {QStringLiteral("Talhão"), QStringLiteral("Tiro médio (m)"), QStringLiteral("Menor / maior (m)"),
            QStringLiteral("ha/h")}));
    QTableWidget* t = tabela.get();
    t->setRowCount(3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            t->setItem(r, c, new QTableWidgetItem(QStringLiteral("%1").arg(r * 100 + c)));
    t->show();
    QHeaderView* h = t->horizontalHeader();
    int cabecalhos = 0;
    for (int c = 0; c < 4; ++c)
        cabecalhos += h->sectionSizeHint(c);
    EXPECT_GE(t->minimumSizeHint().width(), cabecalhos);
    // Room for the headers and every row, and for one row at the least.
    EXPECT_GE(t->sizeHint().height(), h->sizeHint().height() + 3 * t->rowHeight(0));
    EXPECT_LT(t->minimumSizeHint().height(), t->sizeHint().height());

    for (int extra : {0, 1, 3, 57, 400}) {
        SCOPED_TRACE(extra);
        t->resize(t->minimumSizeHint().width() + extra, 200);
        QApplication::processEvents();
        int soma = 0;
        for (int c = 0; c < 4; ++c) {
            EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c)) << c;
            soma += h->sectionSize(c);
        }
        EXPECT_EQ(soma, t->viewport()->width()); // the columns fill the width
    }
}

TEST(Formulario, RolagemPedeOConteudoInteiroMasPrecisaSoDaLargura)
{
    auto* conteudo = new Bloco({700, 900}, {650, 800});
    QScrollArea* r = Formulario::rolagem(conteudo);
    EXPECT_GE(r->sizeHint().height(), 900);
    EXPECT_GE(r->sizeHint().width(), 700);
    EXPECT_GE(r->minimumSizeHint().width(), 650);
    EXPECT_LT(r->minimumSizeHint().height(), 200);
    delete r;
}

TEST(Formulario, WidgetsDasLinhasFeitosAoAparecer)
{
    // 10 000 rows: the widgets of the first rows are made at once, those of the last when the table
    // scrolls to them, each row once; a second call replaces the first, whose rows are no longer made.
    std::unique_ptr<QTableWidget> t(Formulario::tabela(QStringLiteral("t"), {QStringLiteral("a")}));
    t->resize(300, 200);
    t->setRowCount(10000);
    std::vector<int> feitas(10000, 0);
    Formulario::widgetsAoAparecer(t.get(), [&](int k) {
        ++feitas[size_t(k)];
        t->setCellWidget(k, 0, new QLabel(QString::number(k)));
    });
    t->show();
    EXPECT_EQ(feitas[0], 1);
    EXPECT_EQ(feitas[9999], 0);
    EXPECT_LT(std::count(feitas.begin(), feitas.end(), 1), 200);
    t->scrollToBottom();
    EXPECT_EQ(feitas[9999], 1);
    t->scrollToTop();
    t->scrollToBottom();
    EXPECT_EQ(*std::max_element(feitas.begin(), feitas.end()), 1);

    int novas = 0;
    t->setRowCount(0);
    t->setRowCount(5000);
    Formulario::widgetsAoAparecer(t.get(), [&](int) { ++novas; });
    t->scrollToTop();
    EXPECT_GT(novas, 0);
    EXPECT_EQ(feitas[0], 1);
    Formulario::widgetsAoAparecer(t.get(), {});
    const int antes = novas;
    t->scrollTo(t->model()->index(2500, 0));
    EXPECT_EQ(novas, antes);
}
