// The passes dialog driven through the simulated host: entry checks, layer lists and default layer,
// controls at fresh settings, stored settings restored, recomputes per user action, the drawing closed
// while the dialog is open.
#include "TirosApoio.h"

#include "host_sim/SimHost.h"
#include "plugin/Install.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonObject>

using namespace TirosApoio;
using HostSim::TipoCaixa;

namespace {

class TirosDialogo : public TesteTiros {};

TEST_F(TirosDialogo, SemDesenhoOuSemTalhaoNaoAbre)
{
    host.fecharDesenho();
    // Called directly, since no dialog is expected and the box is all there is to check.
    vindraTiros(&host);
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].tipo, TipoCaixa::Aviso);
    EXPECT_EQ(host.caixas()[0].titulo, QStringLiteral("Tiros da Máquina"));
    EXPECT_EQ(host.caixas()[0].texto, QStringLiteral("Abra um desenho primeiro."));
    EXPECT_EQ(host.caixas()[0].pai, nullptr);

    // Open lines and a closed three-point polyline (four points with the closing one is a plot, three not).
    desenho = host.novoDesenho();
    // The ends meet, but only two distinct points remain, so this cannot enclose a plot.
    desenho->adicionarPolilinha({{0, 0}, {10, 0}, {0, 0}}, QStringLiteral("TRIANGULO"));
    desenho->adicionarPolilinha({{0, 0}, {100, 0}}, QStringLiteral("LINHAS"));
    EXPECT_EQ(abrir(), nullptr);
    ASSERT_EQ(host.caixas().size(), 2u);
    EXPECT_EQ(host.caixas()[1].tipo, TipoCaixa::Informacao);
    EXPECT_EQ(host.caixas()[1].texto,
        QStringLiteral("Não há talhões (polígonos fechados) no desenho.\n\nDesenhe os talhões numa camada TALHÕES."));

    // Three distinct corners and the closing point make the smallest outline accepted as a plot;
    // the same command now opens.
    desenho->adicionarPolilinha({{0, 0}, {10, 0}, {0, 10}, {0, 0}}, QStringLiteral("TRI4"));
    ASSERT_NE(abrir(), nullptr);
    EXPECT_EQ(dlg->objectName(), QStringLiteral("vindraTirosDialog"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Tiros da Máquina — Vindra"));
    EXPECT_TRUE(dlg->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(dlg->parentWidget(), host.mainWindow());
    // Only TRI4 holds a plot; the two layers with open lines must not be offered as plot layers.
    EXPECT_EQ(combo("tirosCamada")->count(), 1);
    // The three-point polyline whose ends meet is an open line.
    const QStringList linhas {combo("tirosCamadaLinhas")->itemText(0), combo("tirosCamadaLinhas")->itemText(1)};
    // LINHAS comes first although TRIANGULO was drawn before it, so the list does not follow the
    // drawing order.
    EXPECT_EQ(linhas, QStringList({QStringLiteral("LINHAS"), QStringLiteral("TRIANGULO")}));
}

TEST_F(TirosDialogo, CamadaPadraoDosTalhoes)
{
    struct Caso {
        QStringList camadas;
        QString guardada; // "camada" of "vindraTalhoes"; empty = none
        QString esperada;
    };
    // In turn: a name with TALHOES wins even without the accent and with a suffix; with no such
    // name BORDAS is taken, though drawn second; a stored layer is matched without regard to case
    // and beats TALHÕES; a stored layer that no longer exists is ignored and the name rule applies
    // again.
    const Caso casos[] = {
        {{"CONTORNO", "TALHOES 2024"}, {}, "TALHOES 2024"},
        {{"CONTORNO", "BORDAS"}, {}, "BORDAS"},
        {{"Gleba", "GLEBA", "TALHÕES"}, "gLeBa", "Gleba"},
        {{"CONTORNO", "TALHÕES"}, "SUMIU", "TALHÕES"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.esperada.toStdString());
        // A new drawing per case, because the stored layer lives in the drawing's own data and
        // would otherwise carry over to the next case.
        desenho = host.novoDesenho();
        double x = 0;
        for (const QString& camada : c.camadas) {
            // Plots 50 m wide at steps of 100 m, so those of different layers stay apart.
            desenho->adicionarPolilinha(retangulo(kX0 + x, kY0, 50, 50), camada);
            x += 100;
        }
        if (!c.guardada.isEmpty())
            desenho->writeData(QStringLiteral("vindraTalhoes"), QJsonObject {{"camada", c.guardada}});
        ASSERT_NE(abrir(), nullptr);
        EXPECT_EQ(combo("tirosCamada")->count(), c.camadas.size());
        EXPECT_EQ(combo("tirosCamada")->currentText(), c.esperada);
        dlg->close();
    }
}

TEST_F(TirosDialogo, ControlesComAjustesNovos)
{
    duasGlebas();
    ASSERT_NE(abrir(), nullptr);
    for (const char* nome : {"tirosLargura", "tirosVelocidade", "tirosManobra", "tirosConsumo", "tirosRaioGiro"}) {
        EXPECT_EQ(dspin(nome)->value(), 0) << nome;
        // Zero means not given and is shown as a dash, not as a number.
        EXPECT_EQ(dspin(nome)->text(), QStringLiteral("—")) << nome;
    }
    EXPECT_EQ(dspin("tirosVelManobra")->text(), QStringLiteral("— (tempo fixo)"));
    EXPECT_EQ(spin("tirosVoltas")->text(), QStringLiteral("—"));
    EXPECT_EQ(spin("tirosPularLinhas")->text(), QStringLiteral("pular 1 linha(s)"));
    EXPECT_EQ(spin("tirosPlantioQtd")->value(), 1);
    // Here the dash stands for 1, the lowest value of this control, not for 0.
    EXPECT_EQ(spin("tirosPlantioQtd")->text(), QStringLiteral("—"));
    EXPECT_EQ(dspin("tirosLargura")->maximum(), 100);
    EXPECT_EQ(dspin("tirosAngulo")->decimals(), 1);
    EXPECT_EQ(dspin("tirosManobra")->decimals(), 0);
    EXPECT_TRUE(radio("tirosCabDentro")->isChecked());
    EXPECT_TRUE(radio("linGuias")->isChecked());
    EXPECT_TRUE(radio("tirosMelhor")->isChecked());
    EXPECT_TRUE(w<QCheckBox>(dlg, "tirosContinuo")->isChecked());
    EXPECT_FALSE(w<QPushButton>(dlg, "tirosInicioAuto")->isEnabled());
    // Asks whether the label is hidden within the dialog, which does not depend on the dialog
    // itself being on screen.
    EXPECT_FALSE(w<QLabel>(dlg, "tirosComparacao")->isVisibleTo(dlg));
    // Each of these three fields belongs to a choice that is not active at the start: the fixed
    // angle, the skipping manoeuvre and the planting lines.
    EXPECT_FALSE(dspin("tirosAngulo")->isEnabled());
    EXPECT_FALSE(spin("tirosPularLinhas")->isEnabled());
    EXPECT_FALSE(spin("tirosPlantioQtd")->isEnabled());
    // No open lines: the predefined mode is off for the dialog's life.
    EXPECT_FALSE(radio("tirosPredefinido")->isEnabled());
    EXPECT_EQ(radio("tirosPredefinido")->toolTip(), QStringLiteral("Nenhuma camada com linhas abertas no desenho"));
    EXPECT_EQ(tabela()->columnCount(), 10);
    // With width 0 nothing can be planned, so the summary asks for the width instead of showing
    // totals.
    EXPECT_EQ(rotulo("tirosResumo"),
        QStringLiteral("Informe a largura de trabalho (ou escolha um perfil de máquina)."));
    EXPECT_EQ(rotulo("tirosManobraInfo"), QStringLiteral("Manobra: <b>U</b> (sem raio de giro informado)"));
}

TEST_F(TirosDialogo, AjustesGuardadosVoltam)
{
    duasGlebas();
    // Two layers of open lines, so that restoring GUIAS is a real choice; they also make the
    // stored mode 3 available.
    desenho->adicionarPolilinha({{kX0, kY0}, {kX0 + 100, kY0}}, QStringLiteral("LINHAS DE DIREÇÃO - JD"));
    desenho->adicionarPolilinha({{kX0, kY0}, {kX0 + 100, kY0 + 5}}, QStringLiteral("GUIAS"));
    // The values differ from those a fresh dialog shows, so a setting that is not read cannot pass
    // unnoticed. Mode 3 is the predefined lines, manoeuvre type 3 the skipping one, and line
    // choice 1 guides with planting.
    const std::pair<const char*, QVariant> ajustes[] = {{"VINDRA/tirosLargura", 12.5}, {"VINDRA/tirosVoltas", 2},
        {"VINDRA/tirosVelocidade", 7.5}, {"VINDRA/tirosManobra", 25.0}, {"VINDRA/tirosConsumo", 18.0},
        {"VINDRA/tirosRaioGiro", 8.0}, {"VINDRA/tirosVelManobra", 4.0}, {"VINDRA/tirosTipoManobra", 3},
        {"VINDRA/tirosPularLinhas", 2}, {"VINDRA/tirosCabFora", true}, {"VINDRA/tirosLinhas", 1},
        {"VINDRA/tirosPlantioQtd", 4}, {"VINDRA/tirosAngulo", 37.5}, {"VINDRA/tirosContinuo", false},
        {"VINDRA/tirosModo", 3}, {"VINDRA/tirosCamadaLinhas", "GUIAS"}, {"VINDRA/tirosImplemento", "Plantadeira <x>"},
        {"VINDRA/tirosMelhor", false}};
    for (const auto& [k, v] : ajustes)
        ajuste(k, v);
    ASSERT_NE(abrir(), nullptr);
    EXPECT_EQ(dspin("tirosLargura")->value(), 12.5);
    EXPECT_EQ(spin("tirosVoltas")->value(), 2);
    EXPECT_EQ(dspin("tirosManobra")->value(), 25);
    EXPECT_EQ(combo("tirosTipoManobra")->currentIndex(), 3);
    // Enabled because the stored manoeuvre type is 3, the one that uses it.
    EXPECT_TRUE(spin("tirosPularLinhas")->isEnabled());
    EXPECT_FALSE(dspin("tirosManobra")->isEnabled()); // a manoeuvre speed is given
    EXPECT_TRUE(radio("tirosCabFora")->isChecked());
    EXPECT_TRUE(radio("linGuiasPlantio")->isChecked());
    // 12.5 m divided by 4 planting lines is 3.125 m, shown with two decimals and a comma.
    EXPECT_EQ(rotulo("tirosPlantioEsp"), QStringLiteral("= 3,13 m"));
    EXPECT_TRUE(radio("tirosPredefinido")->isChecked());
    EXPECT_EQ(combo("tirosCamadaLinhas")->currentText(), QStringLiteral("GUIAS"));
    EXPECT_EQ(w<QLineEdit>(dlg, "tirosImplemento")->text(), QStringLiteral("Plantadeira <x>"));
    // The implement name is escaped in the summary.
    EXPECT_TRUE(rotulo("tirosResumo").startsWith(QStringLiteral("<b>Plantadeira &lt;x&gt;</b> — 2 talhão(ões)")))
        << rotulo("tirosResumo").toStdString();

    // Drawing stores all eighteen back as they are shown.
    ajuste("VINDRA/tirosLargura", 0);
    clicar("tirosGerar");
    for (const auto& [k, v] : ajustes)
        EXPECT_EQ(lido(k).toString(), v.toString()) << k;
}

TEST_F(TirosDialogo, ModoGuardadoEValoresInvalidos)
{
    duasGlebas();
    struct Caso {
        QVariant melhor, modo;
        const char* marcado;
    };
    // The mode decides when it is usable, whatever the older looking flag says: true with 1 gives
    // the fixed angle. Without a mode the flag false also gives the fixed angle. Mode 3 without
    // open lines and the unknown mode 9, both with the flag true, end at the best direction.
    const Caso casos[] = {{{}, {}, "tirosMelhor"}, {false, {}, "tirosFixa"}, {true, 2, "tirosDesnivel"},
        {true, 3, "tirosMelhor"} /* no open lines */, {true, 9, "tirosMelhor"}, {true, 1, "tirosFixa"}};
    // Registers the commands, which the test needs because it opens the dialog by name and not
    // through abrir.
    vindraInstalar(&host);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.marcado);
        QSettings cfg = vindraSettings();
        // Clears the whole group, so that a missing value in this case is truly missing and not
        // left from the one before.
        cfg.remove(QStringLiteral("VINDRA"));
        if (c.melhor.isValid())
            cfg.setValue(QStringLiteral("VINDRA/tirosMelhor"), c.melhor);
        if (c.modo.isValid())
            cfg.setValue(QStringLiteral("VINDRA/tirosModo"), c.modo);
        // Text that is no number gives 0. The two integers below are brought to the nearest limit:
        // 99 rounds become 10 and -3 planting lines become 1.
        cfg.setValue(QStringLiteral("VINDRA/tirosLargura"), QStringLiteral("abc"));
        cfg.setValue(QStringLiteral("VINDRA/tirosVoltas"), 99);
        cfg.setValue(QStringLiteral("VINDRA/tirosPlantioQtd"), -3);
        // cfg is still alive when the dialog opens, so the values are flushed here and not left to
        // its destructor.
        cfg.sync();
        // "DESNIVEL" opens the same dialog in the stored mode.
        host.rodarComando(QStringLiteral("DESNIVEL"));
        ASSERT_FALSE(host.janelasDeFerramenta().isEmpty());
        // The newest tool window is the one just opened; dlg is set by hand because the readers go
        // through it. No counter is attached on this path.
        dlg = qobject_cast<QDialog*>(host.janelasDeFerramenta().last().data());
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(radio(c.marcado)->isChecked());
        EXPECT_EQ(dspin("tirosLargura")->value(), 0);
        EXPECT_EQ(spin("tirosVoltas")->value(), 10);
        EXPECT_EQ(spin("tirosPlantioQtd")->value(), 1);
        dlg->close();
    }
}

TEST_F(TirosDialogo, NumerosGuardadosForaDeFaixa)
{
    duasGlebas();
    struct Caso {
        const char* chave;
        QVariant guardado;
        const char* campo;
        double esperado;
    };
    // Values that are not finite become 0 and do not go to a limit, so "inf" is not the highest
    // speed. The angle must stay below 180: 400 is cut to 179.9, and 179.97, which would round to
    // 180.0 at one decimal, also ends at 179.9. The last case is an ordinary value that must pass
    // unchanged.
    const Caso casos[] = {{"VINDRA/tirosLargura", "nan", "tirosLargura", 0},
        {"VINDRA/tirosVelocidade", "inf", "tirosVelocidade", 0},
        {"VINDRA/tirosConsumo", "-inf", "tirosConsumo", 0},
        {"VINDRA/tirosAngulo", 400.0, "tirosAngulo", 179.9},
        {"VINDRA/tirosAngulo", 179.97, "tirosAngulo", 179.9},
        {"VINDRA/tirosAngulo", "nan", "tirosAngulo", 0},
        {"VINDRA/tirosRaioGiro", 7.5, "tirosRaioGiro", 7.5}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chave);
        ajuste(c.chave, c.guardado);
        ASSERT_NE(abrir(), nullptr);
        EXPECT_EQ(dspin(c.campo)->value(), c.esperado);
        dlg->close();
        // Removed so that the next case starts without it; the angle key is used three times.
        vindraSettings().remove(QString::fromLatin1(c.chave));
    }
    // Typed in, the angle stays below 180.
    ASSERT_NE(abrir(), nullptr);
    radio("tirosFixa")->setChecked(true);
    dspin("tirosAngulo")->setValue(180);
    EXPECT_LT(dspin("tirosAngulo")->value(), 180);
    EXPECT_EQ(dspin("tirosAngulo")->text(), QStringLiteral("179,9°"));
}

TEST_F(TirosDialogo, RecalculosPorAcao)
{
    duasGlebas();
    // Gives the line layer list an entry; without one, setting its index to -1 would change
    // nothing and the count of 0 would prove little.
    desenho->adicionarPolilinha({{kX0, kY0}, {kX0 + 100, kY0}}, QStringLiteral("GUIAS"));
    ASSERT_NE(abrirCom(), nullptr);
    struct Caso {
        const char* acao;
        std::function<void()> fazer;
        int esperado;
    };
    // The order matters, since each action starts from the state the last one left. Going into and
    // out of the gradient mode costs two recomputes, while going from best direction to fixed
    // angle costs one. The line layer counts 0 because the fixed angle is active by then, and the
    // planting count recomputes with planting lines already chosen.
    const Caso casos[] = {
        {"largura", [&] { dspin("tirosLargura")->setValue(12); }, 1},
        {"cabeceira fora", [&] { radio("tirosCabFora")->setChecked(true); }, 1},
        {"cabeceira dentro", [&] { radio("tirosCabDentro")->setChecked(true); }, 1},
        {"linhas", [&] { radio("linPlantio")->setChecked(true); }, 1},
        {"desnível", [&] { radio("tirosDesnivel")->setChecked(true); }, 2},
        {"melhor", [&] { radio("tirosMelhor")->setChecked(true); }, 2},
        {"ângulo", [&] { radio("tirosFixa")->setChecked(true); }, 1},
        {"camada de linhas fora do modo", [&] { combo("tirosCamadaLinhas")->setCurrentIndex(-1); }, 0},
        {"implemento", [&] { w<QLineEdit>(dlg, "tirosImplemento")->setText("X"); }, 1},
        {"tipo de manobra", [&] { combo("tirosTipoManobra")->setCurrentIndex(2); }, 1},
        {"plantio", [&] { spin("tirosPlantioQtd")->setValue(3); }, 1},
    };
    for (const Caso& c : casos) {
        // Reset before each action, so the count holds that action alone.
        contador->zerar();
        c.fazer();
        EXPECT_EQ(contador->n(), c.esperado) << c.acao;
    }
    // The fixed angle chosen midway is still active after the later actions.
    EXPECT_TRUE(dspin("tirosAngulo")->isEnabled());
}

TEST_F(TirosDialogo, DesenhoFechadoComJanelaAberta)
{
    duasGlebas();
    ASSERT_NE(abrirCom(), nullptr);
    const QPointer<QDialog> janela = dlg;
    host.fecharDesenho();
    // Another drawing is open when the width changes, so looking for any open drawing is not
    // enough: the dialog has to notice that its own is gone.
    host.novoDesenho();
    // The change asks for a recompute, which is where the closed drawing is noticed.
    dspin("tirosLargura")->setValue(20);
    // One warning, the dialog closed, nothing written to the new drawing.
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].texto, QStringLiteral("Abra um desenho primeiro."));
    // Runs the deferred deletion, after which the guarded pointer must be null.
    Ferramentas::processarExclusoes();
    EXPECT_TRUE(janela.isNull());
    EXPECT_EQ(host.commits(), 0);
}

TEST_F(TirosDialogo, PickComDesenhoFechadoNaoFazNada)
{
    duasGlebas();
    ASSERT_NE(abrirCom(), nullptr);
    clicar("tirosInicioPegar");
    // The dialog hides while the user picks a point in the drawing.
    EXPECT_FALSE(dlg->isVisible());
    // Kept so that the closed drawing can still deliver its answer below.
    HostSim::SimDesenho* antigo = desenho;
    host.fecharDesenho();
    // The point arrives after the drawing was closed, while the pick was still pending. It may
    // lead to one message box, but not to a commit.
    antigo->responderPonto({kX0, kY0});
    EXPECT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.commits(), 0);
}

} // namespace
