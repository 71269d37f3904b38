// The slope-for-mechanization tool on the simulated host: opening checks, entry boxes and preselection,
// machine edits and their settings, the analysis shown, the map, patches, placed table and workbook.

#include "machines/ui/MecanizacaoTool.h"
#include "frame/PluginTema.h"
#include "tests/common/Ferramentas.h"
#include "tests/common/TestSupport.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

using Ferramentas::retangulo;

// The source literals hold accented text as UTF-8 bytes, so the conversion is spelled out.
// Comparing such a literal with dialog text through a Latin-1 conversion would fail on words like
// "Não".
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// Layer names shared by the drawing helpers and the expectations. The capital form matters: the
// preselection test stores "talhões" in small letters and expects this spelling back from the
// layer list.
const QString kTalhoes = QStringLiteral("TALHÕES");
const QString kPontos = QStringLiteral("PONTOS COTADOS");

// Ground rising eastwards at 5 % west of x = 500 and at 20 % east of it, a point every 10 m over
// 1 000 × 400 m.
std::vector<KorvPonto> doisPlanos(const QString& camada)
{
    // Both loops include their last index, which gives 101 × 41 = 4141 points, with points exactly
    // on the edges x = 1000 and y = 400.
    std::vector<KorvPonto> pts;
    for (int i = 0; i <= 100; ++i) {
        for (int j = 0; j <= 40; ++j) {
            const double x = i * 10.0, y = j * 10.0;
            KorvPonto p;
            p.posicao = { x, y };
            // The two planes meet without a step: at x = 500 the west side gives 100 + 25 = 125,
            // and the east side starts from the same 125. At x = 1000 the height is 125 + 100 =
            // 225. A jump at the seam would add a strip of false steep ground.
            p.cota = 100 + (x <= 500 ? x * 0.05 : 25 + (x - 500) * 0.2);
            p.camada = camada;
            pts.push_back(p);
        }
    }
    return pts;
}

class MecanizacaoTool : public Ferramentas::TesteDeJanela {
protected:
    // Two plots of equal size, one wholly on the 5 % side (x from 100) and one wholly on the 20 %
    // side (x from 650). Many expected figures rest on this: with a limit of 10 % the first has 0
    // % of its area above the limit, the second 100 %, and both together 50 %. Moving or resizing
    // a plot changes those numbers.
    void fazenda()
    {
        desenho->adicionarPontos(doisPlanos(kPontos));
        desenho->adicionarPolilinha(retangulo(100, 100, 200, 200), kTalhoes);
        desenho->adicionarPolilinha(retangulo(650, 100, 200, 200), kTalhoes);
        // Each text sits at the centre of its plot and on the plot layer, and the table and the
        // workbook are expected to show it as that plot's name.
        desenho->adicionarTexto(Ferramentas::texto("SUAVE", { 200, 200 }, kTalhoes));
        desenho->adicionarTexto(Ferramentas::texto("INGREME", { 750, 200 }, kTalhoes));
    }
    // Gives nullptr when the tool refuses to open, which the opening test relies on. The other
    // tests use the result unchecked, so their drawing must have enough points and a closed plot
    // first.
    QDialog* abrir() { return Ferramentas::abrirJanela(host, vindraMecanizacao); }
    // Types a machine name and enters a limit, as the user does.
    void cadastrar(QDialog* j, const QString& maquina, double limite)
    {
        // The name goes in before the limit, so that the limit is stored under this machine and
        // not under the one shown before.
        w<QComboBox>(j, "mecMaquina")->setEditText(maquina);
        auto* l = w<QDoubleSpinBox>(j, "mecLimite");
        l->setValue(limite);
        // Setting a spin box value from code does not emit editingFinished; Qt sends that on Enter
        // or loss of focus. Without this line the limit would show in the box, but the end of the
        // user's entry would not be signalled.
        emit l->editingFinished();
    }
    // The usual starting point: the farm, the open dialog and "Trator" at 10 %. That limit lies
    // between the two slopes, 5 % and 20 %, so one plot passes and the other fails.
    QDialog* pronto()
    {
        fazenda();
        QDialog* j = abrir();
        cadastrar(j, "Trator", 10);
        return j;
    }
    // Reads the settings afresh on each call, so it sees what was stored and not what the dialog
    // holds. Missing or unreadable JSON comes back as an empty object, so an expectation of an
    // empty object cannot tell those cases from an empty list.
    static QJsonObject limitesGuardados()
    {
        return QJsonDocument::fromJson(vindraSettings().value("VINDRA/mecLimites").toByteArray()).object();
    }
    QTemporaryDir dir;
};

TEST_F(MecanizacaoTool, AberturaSemDadosAvisaENaoAbre)
{
    struct Caso {
        const char* nome;
        std::function<void(HostSim::SimDesenho*)> montar;
        const char* texto; // empty: the dialog opens
    };
    const char* semPontos
        = "O desenho precisa de pontos com cota para calcular a declividade.\n\nImporte o "
          "levantamento (Ferramentas > Importar Pontos) ou gere os pontos do MDE/DEM do drone ou "
          "das curvas de nível (menu Ferramentas).";
    const char* semTalhoes
        = "Não há talhões (polígonos fechados) no desenho.\n\nDesenhe os talhões numa camada TALHÕES.";
    // Builds a function that adds n points at (i, i²). Three of them, (0,0), (1,1) and (2,4), are
    // not in line and so span a triangle. The count is captured by value because the returned
    // function outlives this call.
    auto pontos = [](int n) {
        return [n](HostSim::SimDesenho* d) {
            for (int i = 0; i < n; ++i)
                d->adicionarPonto({ QString(), QPointF(i, i * i), 10.0 + i, QStringLiteral("P") });
        };
    };
    // Each refusal case breaks a single condition and meets the other, so the expected message can
    // come from one cause alone. The last case meets both and must open.
    const Caso casos[] = {
        { "dois pontos",
            [&](HostSim::SimDesenho* d) {
                pontos(2)(d);
                d->adicionarPolilinha(retangulo(0, 0, 10, 10), kTalhoes);
            },
            semPontos },
        { "só camada de manchas",
            [&](HostSim::SimDesenho* d) {
                // Three points are enough here, and the polygon is closed. What fails is its
                // layer: one named like the tool's own output of steep patches does not count as a
                // plot layer.
                pontos(3)(d);
                d->adicionarPolilinha(retangulo(0, 0, 10, 10), u("ACIMA DO LIMITE - TRATOR"));
            },
            semTalhoes },
        { "três pontos não fecham",
            [&](HostSim::SimDesenho* d) {
                pontos(3)(d);
                // The end point equals the start point, yet there are just two distinct corners,
                // so the outline encloses no area and is not taken as a plot.
                d->adicionarPolilinha({ { 0, 0 }, { 10, 0 }, { 0, 0 } }, kTalhoes);
            },
            semTalhoes },
        { "quatro pontos quase fechados",
            [&](HostSim::SimDesenho* d) {
                pontos(3)(d);
                // The last vertex is 0.005 away from the first. A gap this small still counts as
                // closed, which keeps hand-drawn plots usable.
                d->adicionarPolilinha({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0.005, 0 } }, kTalhoes);
            },
            "" },
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh drawing for each case, since points and polygons left from the case before would
        // satisfy the conditions under test. The fixture's pointer is replaced as well, because
        // the helpers draw through it.
        desenho = host.novoDesenho();
        c.montar(desenho);
        // The host keeps the boxes of earlier cases, so the count is compared with the one before
        // opening. This shows that exactly one new box appeared and not two messages in a row.
        const size_t antes = host.caixas().size();
        QDialog* j = abrir();
        if (*c.texto) {
            EXPECT_EQ(j, nullptr);
            ASSERT_EQ(host.caixas().size(), antes + 1);
            EXPECT_EQ(host.caixas().back().tipo, HostSim::TipoCaixa::Informacao);
            EXPECT_EQ(host.caixas().back().titulo, u("Declividade para Mecanização"));
            EXPECT_EQ(host.caixas().back().texto, u(c.texto));
        } else {
            ASSERT_NE(j, nullptr);
            EXPECT_EQ(j->objectName(), "vindraMecDialog");
            EXPECT_EQ(j->windowTitle(), u("Declividade para Mecanização — Vindra"));
            delete j;
        }
    }
    // With no drawing open the tool gives a different message, ahead of the checks on points and
    // plots.
    host.fecharDesenho();
    EXPECT_EQ(abrir(), nullptr);
    EXPECT_EQ(host.caixas().back().texto, u("Abra um desenho primeiro."));
}

TEST_F(MecanizacaoTool, PreselecaoDaCamadaEMaquinaGuardada)
{
    desenho->adicionarPontos(doisPlanos(kPontos));
    // The layers are created out of alphabetical order, so the list below shows sorting by the
    // tool and not the order of drawing.
    for (const char* c : { "Contorno", "Talhões 2024", "Área 1", "ACIMA DO LIMITE - X" })
        desenho->adicionarPolilinha(retangulo(100, 100, 50, 50), u(c));
    {
        // The inner block ends the life of this settings object before the dialog opens, so the
        // dialog reads values already written.
        QSettings cfg = vindraSettings();
        cfg.setValue("VINDRA/mecMaquina", "Pulverizador");
        // "Pulverizador", the last machine used, is left out of the limits on purpose. The dialog
        // must still show its name, with no limit, although the list offers the two registered
        // machines alone.
        cfg.setValue("VINDRA/mecLimites", QByteArray("{\"Trator\":18,\"colhedora\":12}"));
        cfg.setValue("VINDRA/mecMinimo", 250.0);
    }
    QDialog* j = abrir();
    auto* camada = w<QComboBox>(j, "mecCamada");
    QStringList itens;
    for (int i = 0; i < camada->count(); ++i)
        itens << camada->itemText(i);
    // The patch layer is missing from the list, and "Área 1" comes before "Contorno". A plain
    // comparison of character codes would put the accented letter after "T".
    EXPECT_EQ(itens, QStringList({ u("Área 1"), "Contorno", u("Talhões 2024") }));
    EXPECT_EQ(camada->currentText(), u("Talhões 2024"));
    auto* maquina = w<QComboBox>(j, "mecMaquina");
    EXPECT_EQ(maquina->count(), 2);
    // "colhedora" comes before "Trator", so letter case does not decide the order; by character
    // code the capital "T" would come first.
    EXPECT_EQ(maquina->itemText(0), "colhedora");
    EXPECT_EQ(maquina->currentText(), "Pulverizador");
    EXPECT_EQ(w<QDoubleSpinBox>(j, "mecLimite")->value(), 0);
    // A limit of 0 means that none was given and is displayed as a dash. The degrees label stays
    // empty, and without a limit there is no analysis, so the table has no rows.
    EXPECT_EQ(w<QDoubleSpinBox>(j, "mecLimite")->text(), u("—"));
    EXPECT_EQ(w<QDoubleSpinBox>(j, "mecMinimo")->value(), 250);
    EXPECT_EQ(w<QLabel>(j, "mecLimiteGraus")->text(), QString());
    EXPECT_EQ(
        w<QLabel>(j, "mecResumo")->text(), u("Informe a máquina e a declividade máxima que ela aceita."));
    EXPECT_EQ(w<QTableWidget>(j, "mecTabela")->rowCount(), 0);

    // The layer named by the plots window is preselected whatever its letter case.
    delete j;
    // "Talhões 2024" is still in the drawing and was the choice a moment ago. The name stored in
    // the drawing must win over that guess, and it matches the whole layer name.
    desenho->adicionarPolilinha(retangulo(100, 100, 50, 50), kTalhoes);
    desenho->writeData("vindraTalhoes", QJsonObject { { "camada", u("talhões") } });
    j = abrir();
    EXPECT_EQ(w<QComboBox>(j, "mecCamada")->currentText(), kTalhoes);
}

// A stored minimum that is not a finite number counts as 0 (a spin box would show its maximum).
TEST_F(MecanizacaoTool, MinimoGuardadoQueNaoEFinitoContaZero)
{
    desenho->adicionarPontos(doisPlanos(kPontos));
    desenho->adicionarPolilinha(retangulo(100, 100, 50, 50), kTalhoes);
    // Qt converts these three texts to real not-a-number and infinite values, so the stored
    // setting passes as a number and has to be checked for being finite.
    for (const char* texto : {"nan", "inf", "-inf"}) {
        SCOPED_TRACE(texto);
        // The settings object is a temporary that ends with this statement, so the value is
        // written before the next line opens the dialog.
        vindraSettings().setValue("VINDRA/mecMinimo", QString::fromLatin1(texto));
        QDialog* j = abrir();
        EXPECT_EQ(w<QDoubleSpinBox>(j, "mecMinimo")->value(), 0);
        delete j;
    }
}

TEST_F(MecanizacaoTool, CadastroDaMaquinaETabela)
{
    fazenda();
    QDialog* j = abrir();
    cadastrar(j, "  Trator  ", 10);
    // The key carries no surrounding spaces although the name was typed with them. The bytes are
    // compared exactly, so the compact form of the JSON is part of the check.
    EXPECT_EQ(vindraSettings().value("VINDRA/mecLimites").toByteArray(), QByteArray("{\"Trator\":10}"));
    EXPECT_EQ(vindraSettings().value("VINDRA/mecMaquina").toString(), "Trator");
    auto* maquina = w<QComboBox>(j, "mecMaquina");
    ASSERT_EQ(maquina->count(), 1);
    EXPECT_EQ(maquina->itemText(0), "Trator");
    // The angle is the arctangent of the slope: atan(10 / 100) is about 5.71°, shown with one
    // decimal and a decimal comma.
    EXPECT_EQ(w<QLabel>(j, "mecLimiteGraus")->text(), u("(5,7°)"));

    auto* t = w<QTableWidget>(j, "mecTabela");
    ASSERT_EQ(t->rowCount(), 2);
    // Rows follow the order in which the plots were drawn; sorted by name, INGREME would come
    // first.
    EXPECT_EQ(t->item(0, 0)->text(), "SUAVE");
    EXPECT_EQ(t->item(0, 3)->text(), "0,0000");
    EXPECT_EQ(t->item(0, 4)->text(), "0,0%");
    EXPECT_EQ(t->item(1, 0)->text(), "INGREME");
    EXPECT_EQ(t->item(1, 4)->text(), "100,0%");
    // Just the leading digits are compared, so the check does not depend on the decimals or on
    // what follows the number.
    EXPECT_EQ(t->item(1, 6)->text().left(2), "20");
    // The error colour marks a row that has area above the limit. The next check is needed too:
    // without it, painting every row in that colour would pass.
    EXPECT_EQ(t->item(1, 3)->foreground().color(), QColor(PluginTema::erro()));
    EXPECT_NE(t->item(0, 3)->foreground().color(), QColor(PluginTema::erro()));
    EXPECT_EQ(t->item(1, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(t->item(1, 1)->flags() & Qt::ItemIsEditable);
    const QString resumo = w<QLabel>(j, "mecResumo")->text();
    // The prefix fixes the limit in both units and the green of the accepted area. The share
    // checked below is 50 % because the plots are equal and one of the two fails.
    EXPECT_TRUE(resumo.startsWith(u("<b>Trator</b> (até 10,0% / 5,7°): <b style='color:#43a047'>")))
        << resumo.toStdString();
    EXPECT_TRUE(resumo.contains(u("(50,0% da área)"))) << resumo.toStdString();

    // A new limit replaces the old one; a limit of "—" stores nothing.
    cadastrar(j, "Trator", 25);
    EXPECT_EQ(limitesGuardados(), QJsonObject({ { "Trator", 25 } }));
    // The new limit of 25 % lies above the 20 % ground, so the steep plot now passes. The same
    // table pointer is read again, since the analysis is renewed in place.
    EXPECT_EQ(t->item(1, 4)->text(), "0,0%");
    cadastrar(j, "Trator", 0);
    // Entering 0 does not erase the stored limit: the 25 from before stays, and the machine stays
    // in the list. Removal goes through the delete button.
    EXPECT_EQ(limitesGuardados(), QJsonObject({ { "Trator", 25 } }));
    EXPECT_EQ(maquina->count(), 1);
}

TEST_F(MecanizacaoTool, NomeQueSoDifereNaCaixaRecusadoEExclusao)
{
    fazenda();
    QDialog* j = abrir();
    cadastrar(j, "Colhedora", 12);
    const size_t antes = host.caixas().size();
    // Differs from the stored name by one capital letter. Accepting it would leave two entries
    // that users take for one machine, so the old limit of 12 must stay and no second entry may
    // appear.
    cadastrar(j, "colhedora", 15);
    ASSERT_EQ(host.caixas().size(), antes + 1);
    EXPECT_EQ(host.caixas().back().tipo, HostSim::TipoCaixa::Aviso);
    EXPECT_TRUE(host.caixas().back().texto.contains(u("Já existe a máquina \"Colhedora\"")));
    EXPECT_EQ(limitesGuardados(), QJsonObject({ { "Colhedora", 12 } }));
    EXPECT_EQ(w<QComboBox>(j, "mecMaquina")->count(), 1);

    // Deleting a name never registered does nothing; a registered one leaves the boxes empty.
    const int commits = host.commits();
    w<QComboBox>(j, "mecMaquina")->setEditText("Outra");
    w<QPushButton>(j, "mecExcluirMaquina")->click();
    EXPECT_EQ(limitesGuardados(), QJsonObject({ { "Colhedora", 12 } }));
    w<QComboBox>(j, "mecMaquina")->setEditText("Colhedora");
    // Typing a registered name is enough to bring its stored limit back into the box; no separate
    // confirmation is needed.
    EXPECT_EQ(w<QDoubleSpinBox>(j, "mecLimite")->value(), 12);
    w<QPushButton>(j, "mecExcluirMaquina")->click();
    EXPECT_EQ(limitesGuardados(), QJsonObject());
    EXPECT_EQ(w<QComboBox>(j, "mecMaquina")->count(), 0);
    EXPECT_EQ(w<QComboBox>(j, "mecMaquina")->currentText(), QString());
    EXPECT_EQ(w<QDoubleSpinBox>(j, "mecLimite")->value(), 0);
    // Machines live in the settings and not in the drawing, so deleting one must leave no batch
    // behind for the user to undo.
    EXPECT_EQ(host.commits(), commits);
}

TEST_F(MecanizacaoTool, FecharGravaSoAsSuasChaves)
{
    QDialog* j = pronto();
    // The value is set with no editingFinished after it, so the stored 500 checked below shows
    // that closing saves what the box holds.
    w<QDoubleSpinBox>(j, "mecMinimo")->setValue(500);
    // Another dialog registers a machine meanwhile; closing this one keeps it.
    vindraSettings().setValue("VINDRA/mecLimites", QByteArray("{\"Outra\":7,\"Trator\":10}"));
    // The dialog opened when "Trator" was the one machine known. Writing back its own copy of the
    // limits on closing would lose "Outra"; it may save just the minimum and the current machine.
    j->close();
    EXPECT_EQ(
        vindraSettings().value("VINDRA/mecLimites").toByteArray(), QByteArray("{\"Outra\":7,\"Trator\":10}"));
    EXPECT_EQ(vindraSettings().value("VINDRA/mecMinimo").toDouble(), 500);
    EXPECT_EQ(vindraSettings().value("VINDRA/mecMaquina").toString(), "Trator");
    // These two functions give other code access to the same settings, so they must agree with
    // what the dialog left behind.
    EXPECT_EQ(vindraLimitesMaquinas(), QJsonObject({ { "Outra", 7 }, { "Trator", 10 } }));
    EXPECT_EQ(vindraMaquinaMecanizacao(), "Trator");
}

TEST_F(MecanizacaoTool, LimitesIlegiveisAvisadosEGuardados)
{
    fazenda();
    vindraSettings().setValue("VINDRA/mecLimites", QByteArray("{\"Trator\":"));
    QDialog* j = abrir();
    auto* aviso = j->findChild<QLabel*>("mecAviso");
    ASSERT_NE(aviso, nullptr);
    EXPECT_TRUE(aviso->text().contains(u("ilegíveis")));
    cadastrar(j, "Trator", 10);
    // The unreadable bytes are copied unchanged to a second key before the first save replaces
    // them, so a damaged list can still be recovered by hand.
    EXPECT_EQ(vindraSettings().value("VINDRA/mecLimitesReserva").toByteArray(), QByteArray("{\"Trator\":"));
    EXPECT_EQ(limitesGuardados(), QJsonObject({ { "Trator", 10 } }));
}

TEST_F(MecanizacaoTool, SemAnaliseOsBotoesSoGravamAjustes)
{
    fazenda();
    QDialog* j = abrir();
    // A name without a limit is what leaves the dialog without an analysis, although the drawing
    // itself has all it needs.
    w<QComboBox>(j, "mecMaquina")->setEditText("Nova");
    const size_t mensagens = host.mensagens().size();
    for (const char* b : { "mecDesenharMapa", "mecDesenharAreas", "mecQuadro", "mecExcel" })
        w<QPushButton>(j, b)->click();
    EXPECT_EQ(host.commits(), 0);
    EXPECT_EQ(host.mensagens().size(), mensagens);
    EXPECT_TRUE(host.dialogosDeArquivo().empty());
    EXPECT_FALSE(desenho->temTabelaPendente());
    // The clicks draw, ask and report nothing, yet they do store the machine name, and the dialog
    // stays open.
    EXPECT_EQ(vindraSettings().value("VINDRA/mecMaquina").toString(), "Nova");
    EXPECT_TRUE(j->isVisible());
}

TEST_F(MecanizacaoTool, MapaComLegendaNumLoteDesfeitoPorUmCtrlZ)
{
    QDialog* j = pronto();
    // Drawing the map has to work on another layer, so a known current layer is set here and
    // checked afterwards.
    desenho->setCurrentLayer(kTalhoes);
    w<QPushButton>(j, "mecDesenharMapa")->click();
    w<QPushButton>(j, "mecDesenharMapa")->click(); // replaces the layer
    // One batch per click, and two images after both clicks instead of four: the second click
    // cleared the layer and drew again within a single batch.
    EXPECT_EQ(host.commits(), 2);
    const auto imagens = desenho->imagensDaCamada(u("MECANIZAÇÃO - MAPA"));
    ASSERT_EQ(imagens.size(), 2u);
    EXPECT_EQ(desenho->corDaCamada(u("MECANIZAÇÃO - MAPA")), QColor("#43a047"));
    const HostSim::Imagem& mapa = imagens[0];
    const HostSim::Imagem& legenda = imagens[1];
    // The legend stands to the right of the map, 0.1 × its width away, its top level with the map's top.
    const double lw = 0.5 * std::max(mapa.largura, mapa.altura);
    EXPECT_DOUBLE_EQ(legenda.largura, lw);
    // The height follows the picture's own proportions, so the legend is not stretched.
    EXPECT_NEAR(legenda.altura, lw * legenda.imagem.height() / legenda.imagem.width(), 1e-9);
    EXPECT_NEAR(
        legenda.centro.x() - legenda.largura / 2, mapa.centro.x() + mapa.largura / 2 + 0.1 * lw, 1e-6);
    EXPECT_NEAR(legenda.centro.y() + legenda.altura / 2, mapa.centro.y() + mapa.altura / 2, 1e-6);
    EXPECT_EQ(legenda.imagem.width(), 860);
    EXPECT_EQ(desenho->currentLayer(), kTalhoes);
    EXPECT_EQ(host.ultimaMensagem(),
        u("Mecanização — mapa (verde = aceita, vermelho = acima do limite) com "
          "legenda na camada MECANIZAÇÃO - MAPA."));
    ASSERT_TRUE(host.desfazer());
    // The first undo takes back the second click as a whole, which restores the earlier map and
    // legend. The second undo must remove the layer too, since the first click had created it.
    EXPECT_EQ(desenho->imagensDaCamada(u("MECANIZAÇÃO - MAPA")).size(), 2u);
    ASSERT_TRUE(host.desfazer());
    EXPECT_FALSE(desenho->temCamada(u("MECANIZAÇÃO - MAPA")));
}

TEST_F(MecanizacaoTool, ManchasNaCamadaDaMaquina)
{
    QDialog* j = pronto();
    cadastrar(j, "Trator 4x4", 10);
    w<QPushButton>(j, "mecDesenharAreas")->click();
    // The layer name carries the machine's name in capitals, which is how each machine gets
    // patches of its own.
    const QString camada = u("ACIMA DO LIMITE - TRATOR 4X4");
    const auto linhas = desenho->polilinhasDaCamada(camada);
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].cor, QColor("#e53935"));
    EXPECT_EQ(linhas[0].estilo, 1);
    EXPECT_EQ(desenho->corDaCamada(camada), QColor("#e53935"));
    EXPECT_EQ(host.commits(), 1);
    EXPECT_EQ(host.ultimaMensagem(),
        u("Mecanização — 1 área(s) acima de 10,0% (Trator 4x4) na camada ") + camada + ".");
    // The patch lies in the steep plot.
    for (const QPointF& p : linhas[0].pontos)
        EXPECT_GT(p.x(), 640);

    // Within the limit: the layer goes and the removal is its own batch.
    cadastrar(j, "Trator 4x4", 30);
    // At 30 % neither plot is above the limit. The old patches must go even though there is
    // nothing new to draw, or the drawing would show a result that no longer holds.
    w<QPushButton>(j, "mecDesenharAreas")->click();
    EXPECT_FALSE(desenho->temCamada(camada));
    EXPECT_EQ(host.commits(), 2);
    EXPECT_TRUE(host.ultimaMensagem().endsWith(u(" — todos os talhões dentro do limite.")));
    // Another machine writes its own layer.
    cadastrar(j, "Trator", 10);
    w<QPushButton>(j, "mecDesenharAreas")->click();
    EXPECT_TRUE(desenho->temCamada(u("ACIMA DO LIMITE - TRATOR")));
}

TEST_F(MecanizacaoTool, QuadroFechaODialogo)
{
    // A guarded pointer, because the click ends in the deletion of the dialog and a plain pointer
    // would be left dangling.
    QPointer<QDialog> j = pronto();
    w<QPushButton>(j, "mecQuadro")->click();
    ASSERT_TRUE(desenho->temTabelaPendente());
    const HostSim::Tabela& t = desenho->tabelasPendentes().front();
    EXPECT_EQ(t.titulo, u("DECLIVIDADE ACEITA — TRATOR (ATÉ 10,0%)"));
    EXPECT_EQ(t.cabecalhos,
        QStringList(
            { u("TALHÃO"), u("ÁREA (ha)"), u("ACEITA (ha)"), u("ACIMA DO LIMITE (ha)"), u("% ACIMA") }));
    // Two plots and the total. The total's share is worked out from the areas, 50,0, and has no
    // percent sign because the column heading carries it.
    ASSERT_EQ(t.linhas.size(), 3u);
    EXPECT_EQ(t.linhas[2][0], "TOTAL");
    EXPECT_EQ(t.linhas[2][4], "50,0");
    EXPECT_GE(t.alturaTexto, 0.5);
    // The table waits for the user's click on the drawing, so nothing has been committed yet.
    EXPECT_EQ(host.commits(), 0);
    EXPECT_EQ(host.ultimaMensagem(), u("Mecanização — clique no desenho para posicionar o quadro"));
    // The dialog is deleted through the event loop and not inside the click, so the pending
    // deletions must run before the pointer is checked.
    Ferramentas::processarExclusoes();
    EXPECT_TRUE(j.isNull());
    EXPECT_EQ(vindraSettings().value("VINDRA/mecMaquina").toString(), "Trator");
}

TEST_F(MecanizacaoTool, PlanilhaLidaPeloOpenpyxl)
{
    QDialog* j = pronto();
    // The name is answered without an extension, and the tool is expected to add ".xlsx" itself.
    host.responderArquivoSalvar(dir.filePath("Plano"));
    w<QPushButton>(j, "mecExcel")->click();
    const QString caminho = dir.filePath("Plano.xlsx");
    ASSERT_TRUE(QFile::exists(caminho));
    EXPECT_EQ(host.arquivosAbertos(), QStringList({ caminho }));
    EXPECT_EQ(host.ultimaMensagem(), u("Mecanização — planilha salva em ") + caminho);
    EXPECT_EQ(host.dialogosDeArquivo().back().nomePadrao, "Declividade mecanizacao.xlsx");

    // A typed name given ".xlsx" that exists: asked first; "no" keeps the file.
    const QByteArray antes = [&] {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    host.responderArquivoSalvar(dir.filePath("Plano"));
    host.responderPergunta(false);
    w<QPushButton>(j, "mecExcel")->click();
    EXPECT_EQ(host.caixas().back().tipo, HostSim::TipoCaixa::Pergunta);
    // Still the one workbook opened by the first export: after a "no" nothing is opened again.
    EXPECT_EQ(host.arquivosAbertos().size(), 1);
    // A failed write is a warning, not a saved message.
    host.responderArquivoSalvar(dir.filePath("sem-pasta/Plano.xlsx"));
    w<QPushButton>(j, "mecExcel")->click();
    EXPECT_EQ(host.caixas().back().tipo, HostSim::TipoCaixa::Aviso);
    // Just the start is compared, because the reason after the line break comes from the failed
    // write and may vary by system.
    EXPECT_TRUE(host.caixas().back().texto.startsWith(u("Não foi possível salvar:\n")));

    // The skip comes after the checks that need no Python, so those still run on a machine without
    // the module.
    if (!TestSupport::pythonTemModulo(QStringLiteral("openpyxl"))) GTEST_SKIP() << "python3-openpyxl ausente";
    const TestSupport::Saida s
        = TestSupport::rodarOraculo(QStringLiteral("declividade_xlsx.py"), { caminho });
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    const QJsonArray abas = QJsonDocument::fromJson(s.out.toUtf8()).array();
    ASSERT_EQ(abas.size(), 1);
    EXPECT_EQ(abas[0].toObject().value("nome").toString(), u("Por talhão"));
    const QJsonArray linhas = abas[0].toObject().value("linhas").toArray();
    // The heading, two plots, an empty row and three rows about the machine, of which the first
    // and last are checked here.
    ASSERT_EQ(linhas.size(), 7);
    EXPECT_EQ(linhas[0].toArray()[3].toString(), "Acima do limite (ha)");
    EXPECT_EQ(linhas[1].toArray()[0].toString(), "SUAVE");
    EXPECT_NEAR(linhas[2].toArray()[4].toDouble(), 100, 1e-6);
    EXPECT_TRUE(linhas[3].toArray().isEmpty());
    EXPECT_EQ(linhas[4].toArray()[1].toString(), "Trator");
    // The limit in degrees is stored as a number with its decimals, atan(0.10) = 5.7106°, unlike
    // the 5,7° shown in the dialog.
    EXPECT_NEAR(linhas[6].toArray()[1].toDouble(), 5.7106, 1e-3);
}

} // namespace
