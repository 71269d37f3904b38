// The working-boundary editor driven through the simulated host: side rows, kinds, bands, corners with
// their default radius, split, join, cut-outs, the side pick and its highlight, Esc, a stale row, and
// the configurations stored in the drawing (round trip, hostile stored data, renumbered plots).
#include "TirosApoio.h"

#include "host_sim/SimHost.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

using namespace TirosApoio;

namespace {

const QString kChave = QStringLiteral("vindraLimiteTrabalho");

std::string texto(const QJsonArray& a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}
std::string texto(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

class TirosEditor : public TesteTiros {
public:
    // T-A: 200 × 100 m with a straight-through vertex at the middle of its south side.
    void glebaComMeio(double x = kX0)
    {
        desenho->adicionarPolilinha(
            {{x, kY0}, {x + 100, kY0}, {x + 200, kY0}, {x + 200, kY0 + 100}, {x, kY0 + 100}, {x, kY0}}, kTalhoes);
        desenho->adicionarTexto(Ferramentas::texto(QStringLiteral("T-A"), {x + 100, kY0 + 50}, kTalhoes));
    }
    QDialog* abrirPronto()
    {
        ajuste("VINDRA/tirosModo", 1);
        return abrirCom(10, 0);
    }
    QTableWidget* lados() { return w<QTableWidget>(dlg, "limTabela"); }
    QTableWidget* recortes() { return w<QTableWidget>(dlg, "limRecortes"); }
    template <class T> T* linha(const char* prefixo, int i)
    {
        return dlg->findChild<T*>(QString::fromLatin1(prefixo) + QString::number(i));
    }
    QJsonObject guardado(const QString& talhao = QStringLiteral("T-A"))
    {
        return desenho->readData(kChave).value(kTalhoes).toObject().value(talhao).toObject();
    }
    QJsonArray ladoGuardado(int i) { return guardado().value("lados").toArray().at(i).toArray(); }
    // Side 0 of the chosen plot inside with a 20 m band and the closed polyline around `dentro` cut out.
    void bandaERecorte(QPointF dentro)
    {
        linha<QComboBox>("limManobra", 0)->setCurrentIndex(1);
        linha<QDoubleSpinBox>("limDist", 0)->setValue(20);
        clicar("limRecorte");
        ASSERT_TRUE(desenho->clicarDentro(dentro, QStringLiteral("SEDE")));
    }
    bool limiteDesenhado()
    {
        clicar("tirosGerar");
        return desenho->layers().contains(QStringLiteral("LIMITE DE TRABALHO"));
    }
};

TEST_F(TirosEditor, LadosManobraDistanciaECanto)
{
    glebaComMeio();
    ASSERT_NE(abrirPronto(), nullptr);
    EXPECT_EQ(combo("limTalhao")->currentText(), QStringLiteral("T-A"));
    ASSERT_EQ(lados()->rowCount(), 4);
    EXPECT_EQ(lados()->item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(lados()->item(0, 1)->text(), QStringLiteral("200,0"));
    EXPECT_EQ(lados()->item(1, 1)->text(), QStringLiteral("100,0"));
    EXPECT_TRUE(w<QPushButton>(dlg, "limJuntar")->isEnabled());
    EXPECT_FALSE(w<QPushButton>(dlg, "limRemoverRecorte")->isEnabled());
    EXPECT_TRUE(desenho->readData(kChave).isEmpty()); // nothing written before a change
    ASSERT_NE(linha<QComboBox>("limCanto", 3), nullptr);
    EXPECT_EQ(linha<QComboBox>("limCanto", 3)->toolTip(),
        QStringLiteral("Canto entre o lado 4 e o lado 1: Quina = as linhas do limite se cruzam; Curva = o limite "
                       "contorna o canto num arco"));
    EXPECT_EQ(celula(0, 3), QStringLiteral("10"));

    auto* dist0 = linha<QDoubleSpinBox>("limDist", 0);
    EXPECT_FALSE(dist0->isEnabled());
    linha<QComboBox>("limManobra", 0)->setCurrentIndex(1);
    EXPECT_TRUE(dist0->isEnabled());
    EXPECT_EQ(linha<QComboBox>("limManobra", 0)->styleSheet(), QStringLiteral("QComboBox{border-left:5px solid #43a047;}"));
    EXPECT_EQ(ladoGuardado(0).at(2).toInt(), 1);
    // Every plot with two or more sides is written; a plot named in the drawing with no other member.
    EXPECT_EQ(texto(ladoGuardado(3)), "[4,0,0,0,0,0]");
    EXPECT_EQ(guardado().keys(), QStringList({"lados", "nVert", "recortes"}));
    contador->zerar();
    dist0->setValue(20);
    EXPECT_EQ(contador->n(), 1);
    EXPECT_EQ(ladoGuardado(0).at(3).toDouble(), 20);
    EXPECT_EQ(celula(0, 3), QStringLiteral("8")); // a 20 m band taken out along the south side

    // A rounded corner takes the wider band of its two sides, else the turning radius, else 10 m.
    linha<QComboBox>("limCanto", 0)->setCurrentIndex(1);
    EXPECT_EQ(linha<QDoubleSpinBox>("limRaio", 0)->value(), 20);
    EXPECT_TRUE(linha<QDoubleSpinBox>("limRaio", 0)->isEnabled());
    linha<QComboBox>("limCanto", 1)->setCurrentIndex(1);
    EXPECT_EQ(linha<QDoubleSpinBox>("limRaio", 1)->value(), 10);
    dspin("tirosRaioGiro")->setValue(7);
    linha<QComboBox>("limCanto", 2)->setCurrentIndex(1);
    EXPECT_EQ(ladoGuardado(2).at(5).toDouble(), 7);
    linha<QComboBox>("limCanto", 2)->setCurrentIndex(0);
    EXPECT_EQ(ladoGuardado(2).at(5).toDouble(), 7); // the radius stays

    // Back on the line: the band is kept but no longer taken out.
    linha<QComboBox>("limManobra", 0)->setCurrentIndex(0);
    EXPECT_FALSE(dist0->isEnabled());
    EXPECT_EQ(ladoGuardado(0).at(3).toDouble(), 20);

    // The stored configuration comes back with the next dialog.
    dlg->close();
    ASSERT_NE(abrirPronto(), nullptr);
    EXPECT_EQ(linha<QDoubleSpinBox>("limDist", 0)->value(), 20);
    EXPECT_EQ(linha<QComboBox>("limCanto", 0)->currentIndex(), 1);
}

TEST_F(TirosEditor, TabelaDeLadosVisivelEntreTalhaoEBotoes)
{
    glebaComMeio();
    desenho->adicionarPolilinha(retangulo(kX0 + 400, kY0, 100, 300), kTalhoes);
    desenho->adicionarTexto(Ferramentas::texto(QStringLiteral("T-B"), {kX0 + 450, kY0 + 150}, kTalhoes));
    ASSERT_NE(abrirPronto(), nullptr);
    ASSERT_TRUE(dlg->isVisible());
    // At the height its layout asks for at its width (the offscreen screen is smaller than the dialog).
    dlg->resize(dlg->width(), dlg->heightForWidth(dlg->width()));
    auto confere = [&] {
        QCoreApplication::processEvents();
        EXPECT_TRUE(lados()->isVisible());
        EXPECT_GE(lados()->height(), 190);
        const QWidget* talhao = combo("limTalhao");
        const QWidget* botoes = w<QPushButton>(dlg, "limClicarLado");
        const int topo = lados()->mapTo(dlg, QPoint(0, 0)).y();
        EXPECT_GE(topo, talhao->mapTo(dlg, QPoint(0, talhao->height())).y());
        EXPECT_LE(topo + lados()->height(), botoes->mapTo(dlg, QPoint(0, 0)).y());
    };
    confere();
    combo("limTalhao")->setCurrentText(QStringLiteral("T-B"));
    ASSERT_EQ(lados()->rowCount(), 4);
    confere();
}

TEST_F(TirosEditor, DividirJuntarEDestaque)
{
    glebaComMeio();
    ASSERT_NE(abrirPronto(), nullptr);
    // Split at the middle vertex of the south side, clicked near it.
    clicar("limDividir");
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Tiros — clique no vértice do talhão onde o lado se divide; Esc cancela"));
    ASSERT_TRUE(desenho->responderPonto({kX0 + 97, kY0 + 3}));
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(lados()->rowCount(), 5);
    EXPECT_EQ(lados()->currentRow(), 1);
    EXPECT_EQ(lados()->item(0, 1)->text(), QStringLiteral("100,0"));
    EXPECT_EQ(guardado().value("lados").toArray().size(), 5);
    // The highlight follows the selected side.
    EXPECT_TRUE(desenho->previa().ativa);
    EXPECT_EQ(desenho->previa().cor, QColor("#ffeb3b"));
    EXPECT_FALSE(desenho->previa().zoom);
    ASSERT_EQ(desenho->previa().polilinhas.size(), 1u);
    EXPECT_EQ(desenho->previa().polilinhas[0].front(), QPointF(kX0 + 100, kY0));

    // Splitting at a corner is refused and changes nothing.
    const QJsonObject antes = desenho->readData(kChave);
    clicar("limDividir");
    ASSERT_TRUE(desenho->responderPonto({kX0 + 201, kY0 - 2}));
    EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Tiros — esse vértice já é o início de um lado"));
    EXPECT_EQ(desenho->readData(kChave), antes);

    // Join the selected side with the next.
    lados()->selectRow(0);
    clicar("limJuntar");
    EXPECT_EQ(lados()->rowCount(), 4);
    EXPECT_EQ(lados()->item(0, 1)->text(), QStringLiteral("200,0"));
    EXPECT_EQ(lados()->currentRow(), 0);

    // Esc during a pick: the dialog comes back, nothing changes.
    clicar("limClicarLado");
    ASSERT_TRUE(desenho->cancelarPick());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(lados()->rowCount(), 4);

    // A click far from every plot still takes the nearest side.
    clicar("limClicarLado");
    ASSERT_TRUE(desenho->responderPonto({kX0 + 5000, kY0 + 50}));
    EXPECT_EQ(lados()->currentRow(), 1);
    EXPECT_EQ(desenho->previa().polilinhas[0], (std::vector<QPointF> {{kX0 + 200, kY0}, {kX0 + 200, kY0 + 100}}));

    dlg->close();
    EXPECT_FALSE(desenho->previa().ativa);
}

TEST_F(TirosEditor, RecortesInternos)
{
    glebaComMeio();
    desenho->adicionarPolilinha(retangulo(kX0 + 80, kY0 + 30, 40, 40), QStringLiteral("SEDE"));
    ASSERT_NE(abrirPronto(), nullptr);
    const int antes = celula(0, 3).toInt();
    clicar("limRecorte");
    ASSERT_TRUE(desenho->clicarDentro({kX0 + 100, kY0 + 50}, QStringLiteral("SEDE")));
    ASSERT_EQ(recortes()->rowCount(), 1);
    EXPECT_EQ(recortes()->item(0, 0)->text(), QStringLiteral("Recorte 1"));
    EXPECT_EQ(linha<QDoubleSpinBox>("limRecorteDist", 0)->text(), QStringLiteral("—"));
    EXPECT_TRUE(w<QPushButton>(dlg, "limRemoverRecorte")->isEnabled());
    EXPECT_GT(celula(0, 3).toInt(), antes); // lines cut in two around the hole
    linha<QDoubleSpinBox>("limRecorteDist", 0)->setValue(5);
    const QJsonArray r = guardado().value("recortes").toArray();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.at(0).toObject().value("dist").toDouble(), 5);
    EXPECT_EQ(r.at(0).toObject().value("pts").toArray().size(), 5);

    // With no current row the last cut-out goes.
    clicar("limRemoverRecorte");
    EXPECT_EQ(recortes()->rowCount(), 0);
    EXPECT_FALSE(w<QPushButton>(dlg, "limRemoverRecorte")->isEnabled());
    EXPECT_TRUE(guardado().value("recortes").toArray().isEmpty());
    EXPECT_EQ(celula(0, 3).toInt(), antes);
}

TEST_F(TirosEditor, MilharesDeRecortesGanhamSuasCaixasAoAparecer)
{
    // 3 000 stored cut-outs, each with its own distance: every row is listed, but the distance boxes are
    // made only for the rows in view, from the stored values, and edit the cut-out of their row.
    glebaComMeio();
    QJsonArray stored;
    for (int k = 0; k < 3000; ++k) {
        const double x = kX0 + 5 + (k % 60) * 3, y = kY0 + 5 + (k / 60) * 1.8;
        QJsonArray pts;
        for (const QPointF& d : {QPointF(0, 0), QPointF(0.5, 0), QPointF(0.5, 0.5), QPointF(0, 0.5)})
            pts.append(QJsonArray {x + d.x(), y + d.y()});
        stored.append(QJsonObject {{"pts", pts}, {"dist", (k % 7) * 0.25}});
    }
    desenho->writeData(kChave, QJsonObject {{kTalhoes, QJsonObject {{"T-A",
        QJsonObject {{"nVert", 5}, {"lados", QJsonArray {}}, {"recortes", stored}}}}}});
    ASSERT_NE(abrirPronto(), nullptr);
    ASSERT_EQ(recortes()->rowCount(), 3000);
    EXPECT_EQ(recortes()->item(2999, 0)->text(), QStringLiteral("Recorte 3000"));
    const QRegularExpression caixas(QStringLiteral("^limRecorteDist"));
    EXPECT_LT(dlg->findChildren<QDoubleSpinBox*>(caixas).size(), 300);
    EXPECT_EQ(linha<QDoubleSpinBox>("limRecorteDist", 0)->value(), 0);
    EXPECT_EQ(linha<QDoubleSpinBox>("limRecorteDist", 2999), nullptr);

    recortes()->scrollToBottom();
    QDoubleSpinBox* ultimo = linha<QDoubleSpinBox>("limRecorteDist", 2999);
    ASSERT_NE(ultimo, nullptr);
    EXPECT_EQ(ultimo->value(), (2999 % 7) * 0.25);
    EXPECT_EQ(recortes()->cellWidget(2999, 1), ultimo);
    ultimo->setValue(4);
    const QJsonArray r = guardado().value("recortes").toArray();
    ASSERT_EQ(r.size(), 3000);
    EXPECT_EQ(r.at(2999).toObject().value("dist").toDouble(), 4);
    EXPECT_EQ(r.at(2998).toObject().value("dist").toDouble(), (2998 % 7) * 0.25);
    EXPECT_LT(dlg->findChildren<QDoubleSpinBox*>(caixas).size(), 600);
}

TEST_F(TirosEditor, LinhaVelhaReconstroiOEditor)
{
    glebaComMeio();
    ASSERT_NE(abrirPronto(), nullptr);
    QPointer<QComboBox> velha = linha<QComboBox>("limManobra", 0);
    // The outline loses its middle vertex: the next recompute gives it new automatic sides.
    desenho->replacePolyline(0, {retangulo(kX0, kY0, 200, 100)}, QStringLiteral("GUARDADO"));
    dspin("tirosLargura")->setValue(12);
    ASSERT_FALSE(velha.isNull());
    velha->setCurrentIndex(2);
    Ferramentas::processarExclusoes();
    EXPECT_TRUE(velha.isNull()); // the editor was rebuilt for the new side list
    ASSERT_NE(linha<QComboBox>("limManobra", 0), nullptr);
    EXPECT_EQ(linha<QComboBox>("limManobra", 0)->currentIndex(), 0);
    EXPECT_TRUE(desenho->readData(kChave).isEmpty());
}

TEST_F(TirosEditor, ContornoEditadoMantemOLimite)
{
    // T-A named by its text; the edits keep the text inside. With the same vertex count the stored sides
    // stay as they are; with another count they become automatic; the cut-out survives every edit.
    struct Caso {
        const char* nome;
        std::vector<QPointF> contorno; // relative to (kX0, kY0)
        bool ladosGuardados;
    };
    const Caso casos[] = {
        {"ampliado", {{0, 0}, {150, 0}, {300, 0}, {300, 150}, {0, 150}, {0, 0}}, true},
        {"um lado movido", {{0, 0}, {100, 0}, {200, 0}, {200, 140}, {0, 140}, {0, 0}}, true},
        {"um vértice a mais", {{0, 0}, {100, 0}, {200, 0}, {200, 100}, {100, 100}, {0, 100}, {0, 0}}, false},
    };
    for (bool aberto : {false, true}) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (aberto ? ", com a janela aberta" : ", ao reabrir"));
            desenho = host.novoDesenho();
            glebaComMeio();
            desenho->adicionarPolilinha(retangulo(kX0 + 80, kY0 + 30, 40, 40), QStringLiteral("SEDE"));
            ASSERT_NE(abrirPronto(), nullptr);
            bandaERecorte({kX0 + 100, kY0 + 50});
            if (!aberto)
                dlg->close();
            std::vector<QPointF> contorno;
            for (const QPointF& p : c.contorno)
                contorno.push_back(p + QPointF(kX0, kY0));
            desenho->replacePolyline(0, {contorno}, QStringLiteral("GUARDADO"));
            if (aberto) {
                dspin("tirosLargura")->setValue(12);
                combo("limTalhao")->setCurrentIndex(-1); // the editor rebuilt for the plot as it is now
                combo("limTalhao")->setCurrentIndex(0);
                Ferramentas::processarExclusoes(); // the rows built before go
            } else {
                ASSERT_NE(abrirPronto(), nullptr);
            }
            ASSERT_NE(linha<QComboBox>("limManobra", 0), nullptr);
            EXPECT_EQ(linha<QComboBox>("limManobra", 0)->currentIndex(), c.ladosGuardados ? 1 : 0);
            EXPECT_EQ(linha<QDoubleSpinBox>("limDist", 0)->value(), c.ladosGuardados ? 20 : 0);
            EXPECT_EQ(recortes()->rowCount(), 1);
            EXPECT_TRUE(limiteDesenhado());
            dlg->close();
        }
    }
}

TEST_F(TirosEditor, DuasJanelasGuardamCadaUmaOSeu)
{
    duasGlebas();
    QDialog* b = abrirPronto();
    QDialog* a = abrirPronto();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    auto ladoDe = [&](const QString& talhao, int i) {
        return guardado(talhao).value("lados").toArray().at(i).toArray();
    };
    // A sets a 25 m band on T-A; B, opened earlier and still showing T-A's rows as they were, then
    // changes another side of T-A.
    linha<QComboBox>("limManobra", 0)->setCurrentIndex(1);
    linha<QDoubleSpinBox>("limDist", 0)->setValue(25);
    dlg = b;
    linha<QComboBox>("limManobra", 2)->setCurrentIndex(2);
    linha<QDoubleSpinBox>("limDist", 2)->setValue(8);
    EXPECT_EQ(ladoDe("T-A", 0).at(3).toDouble(), 25);
    EXPECT_EQ(ladoDe("T-A", 2).at(3).toDouble(), 8);
    // A edits T-B; T-A stays as both left it, and both windows plan T-A alike.
    dlg = a;
    combo("limTalhao")->setCurrentText(QStringLiteral("T-B"));
    Ferramentas::processarExclusoes();
    linha<QComboBox>("limManobra", 1)->setCurrentIndex(1);
    EXPECT_EQ(ladoDe("T-B", 1).at(2).toInt(), 1);
    EXPECT_EQ(ladoDe("T-A", 0).at(3).toDouble(), 25);
    EXPECT_EQ(ladoDe("T-A", 2).at(3).toDouble(), 8);
    const QString tirosA = celula(linhaDe(QStringLiteral("T-A")), 3);
    dlg = b;
    combo("limTalhao")->setCurrentText(QStringLiteral("T-B"));
    Ferramentas::processarExclusoes();
    EXPECT_EQ(linha<QComboBox>("limManobra", 1)->currentIndex(), 1);
    EXPECT_EQ(celula(linhaDe(QStringLiteral("T-A")), 3), tirosA);
}

TEST_F(TirosEditor, DesfazerODesenhoNaoPerdeOLimite)
{
    glebaComMeio();
    ASSERT_NE(abrirPronto(), nullptr);
    linha<QComboBox>("limManobra", 0)->setCurrentIndex(1);
    linha<QDoubleSpinBox>("limDist", 0)->setValue(20);
    const QString comBanda = celula(0, 3);
    clicar("tirosGerar");
    ASSERT_TRUE(host.desfazer()); // Ctrl+Z of the drawing: the passes go
    EXPECT_FALSE(desenho->layers().contains(QStringLiteral("TIROS")));
    // The dialog's next action stores the boundary it shows again.
    dspin("tirosLargura")->setValue(10.5);
    dspin("tirosLargura")->setValue(10);
    EXPECT_EQ(ladoGuardado(0).at(3).toDouble(), 20);
    EXPECT_EQ(celula(0, 3), comBanda);

    // Undone again, then the dialog closed at once: closing stores it.
    clicar("tirosGerar");
    ASSERT_TRUE(host.desfazer());
    dlg->close();
    EXPECT_EQ(ladoGuardado(0).at(3).toDouble(), 20);
    ASSERT_NE(abrirPronto(), nullptr);
    EXPECT_EQ(linha<QDoubleSpinBox>("limDist", 0)->value(), 20);
    EXPECT_EQ(celula(0, 3), comBanda);
}

TEST_F(TirosEditor, DadosGuardadosHostis)
{
    glebaComMeio();
    // nVert matches but the sides point outside the ring; distances far beyond the editor's range.
    const QJsonObject talhao {{"nVert", 5}, {"lados", QJsonArray {QJsonArray {0, 9, 1, 1e6, 1, 20}, QJsonArray {9, 0}}},
        {"recortes", QJsonArray {QJsonObject {{"pts", "x"}, {"dist", -3}}}}};
    const QJsonObject outra {{"Z-9", QJsonObject {{"nVert", 4}}}};
    desenho->writeData(kChave, QJsonObject {{kTalhoes, QJsonObject {{"T-A", talhao}}}, {"OUTRA", outra}});
    ASSERT_NE(abrirPronto(), nullptr);
    ASSERT_EQ(lados()->rowCount(), 4); // automatic sides instead
    EXPECT_EQ(recortes()->rowCount(), 1);
    EXPECT_EQ(linha<QDoubleSpinBox>("limRecorteDist", 0)->value(), 0);
    linha<QComboBox>("limManobra", 1)->setCurrentIndex(2);
    // Writing the plots layer leaves the other layer's member as it was.
    EXPECT_EQ(desenho->readData(kChave).value("OUTRA").toObject(), outra);
    EXPECT_EQ(ladoGuardado(1).at(2).toInt(), 2);
    EXPECT_EQ(guardado().value("nVert").toInt(), 5);
}

TEST_F(TirosEditor, NomeRenumeradoNaoLevaOLimiteParaOutroTalhao)
{
    // An unnamed plot T-01 gets a band; then a plot appears before it in reading order and takes the name.
    desenho->adicionarPolilinha(retangulo(kX0, kY0, 200, 100), kTalhoes);
    ASSERT_NE(abrirPronto(), nullptr);
    ASSERT_EQ(combo("limTalhao")->currentText(), QStringLiteral("T-01"));
    linha<QComboBox>("limManobra", 0)->setCurrentIndex(1);
    linha<QDoubleSpinBox>("limDist", 0)->setValue(30);
    const QJsonObject banda = guardado("T-01");
    EXPECT_TRUE(banda.contains("centro") && banda.contains("area")); // the fingerprint of an automatic name
    dlg->close();

    desenho->adicionarPolilinha(retangulo(kX0, kY0 + 1000, 100, 100), kTalhoes);
    ASSERT_NE(abrirPronto(), nullptr);
    const int novo = linhaDe(QStringLiteral("T-01")), velho = linhaDe(QStringLiteral("T-02"));
    ASSERT_GE(novo, 0);
    ASSERT_GE(velho, 0);
    EXPECT_EQ(celula(novo, 3), QStringLiteral("10")); // no band moved onto the new plot
    combo("limTalhao")->setCurrentText(QStringLiteral("T-01"));
    Ferramentas::processarExclusoes();
    EXPECT_EQ(linha<QDoubleSpinBox>("limDist", 0)->value(), 0);
    // A change elsewhere writes the layer again; the entry that no longer matches is kept.
    combo("limTalhao")->setCurrentText(QStringLiteral("T-02"));
    Ferramentas::processarExclusoes(); // the rows of T-01 go
    linha<QComboBox>("limCanto", 1)->setCurrentIndex(1);
    EXPECT_EQ(texto(guardado("T-01")), texto(banda));
}

} // namespace
