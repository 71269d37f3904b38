// Machine-profile link and slope check of the passes dialog: applying a profile, saving the fields into a
// new or an existing profile, the one-shot request of the profiles command, the profiles window opened
// from the dialog, and the slope line against the mechanization machine.
#include "TirosApoio.h"

#include "machines/ui/PerfisMaquina.h"
#include "plugin/Install.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>

using namespace TirosApoio;

namespace {

// Profiles are stored before the dialog opens. Their order in the array matters: the tests use the
// same index for an entry of the store and for an item of the profile combo.
class TirosPerfis : public TesteTiros {
public:
    void perfis()
    {
        // The first profile carries a value for each field checked later. The second lacks most
        // keys, has text where a number belongs and is wider than the field takes, to exercise the
        // fallbacks.
        const QJsonArray lista {
            QJsonObject {{"nome", "Semeadora 9 m"}, {"tipo", "Plantadeira"}, {"cultura", "Soja"}, {"marca", "X"},
                {"porLinhas", true}, {"linhas", 18}, {"espacamento", 0.5}, {"largura", 9.0}, {"bordaduras", 2},
                {"velocidade", 7.5}, {"velocidadeManobra", 4.0}, {"consumo", 22.0}, {"raioGiro", 8.0},
                {"manobra", 3}, {"pular", 2}, {"tempoManobra", 40.0}, {"obs", "nota"}},
            QJsonObject {{"nome", "Larga"}, {"largura", 120.0}, {"bordaduras", "x"}},
        };
        ASSERT_TRUE(vindraSalvarPerfisMaquina(lista));
    }
    // Reads the store again at each call, so a check after a save sees what was written. An index
    // past the end gives an empty object, not a crash.
    QJsonObject guardado(int i) { return vindraPerfisMaquina().at(i).toObject(); }
    QLineEdit* implemento() { return w<QLineEdit>(dlg, "tirosImplemento"); }
};

TEST_F(TirosPerfis, AplicarPerfil)
{
    duasGlebas();
    perfis();
    // Opened at 12 m and one headland round, so the 9 m and two rounds expected below can come
    // only from the profile.
    ASSERT_NE(abrirCom(12, 1), nullptr);
    EXPECT_EQ(combo("tirosPerfil")->count(), 2);
    EXPECT_EQ(implemento()->text(), QStringLiteral("Semeadora 9 m")); // the first profile's name
    // Zeroed after opening, so what the opening itself counted does not reach the check below.
    contador->zerar();
    // Qt emits activated() for a user's choice and not for setCurrentIndex(), so the test emits it
    // by hand. The emission alone does not move the combo's current index.
    emit combo("tirosPerfil")->activated(0);
    EXPECT_EQ(dspin("tirosLargura")->value(), 9);
    EXPECT_EQ(spin("tirosVoltas")->value(), 2);
    EXPECT_EQ(dspin("tirosVelocidade")->value(), 7.5);
    EXPECT_EQ(dspin("tirosVelManobra")->value(), 4);
    EXPECT_EQ(dspin("tirosConsumo")->value(), 22);
    EXPECT_EQ(dspin("tirosRaioGiro")->value(), 8);
    EXPECT_EQ(combo("tirosTipoManobra")->currentIndex(), 3);
    EXPECT_EQ(spin("tirosPularLinhas")->value(), 2);
    EXPECT_EQ(dspin("tirosManobra")->value(), 40);
    EXPECT_GE(contador->n(), 2);
    // Missing or mistyped keys keep the field, "pular" falls back to 1, a width beyond 100 is clamped.
    emit combo("tirosPerfil")->activated(1);
    EXPECT_EQ(dspin("tirosLargura")->value(), 100);
    // The text "x" is not taken as 0: the two rounds of the first profile remain.
    EXPECT_EQ(spin("tirosVoltas")->value(), 2);
    EXPECT_EQ(spin("tirosPularLinhas")->value(), 1);
    // A missing "manobra" does not keep the field either: it goes from 3 back to item 0.
    EXPECT_EQ(combo("tirosTipoManobra")->currentIndex(), 0);
}

// The steps build on each other: the store grows from two entries to four, and the indexes used
// later rely on the new ones being appended.
TEST_F(TirosPerfis, SalvarNovoEExistente)
{
    duasGlebas();
    perfis();
    ASSERT_NE(abrirCom(12, 1), nullptr);
    // Outer blanks are dropped and the typed case is kept, both in the store and in the field
    // after the save. Between this save and the next only the name changes, and the stored type
    // goes from "Plantadeira" to "Outro".
    implemento()->setText(QStringLiteral("  minha PLANTADEIRA nova "));
    clicar("tirosSalvarPerfil");
    const QJsonObject novo = guardado(2);
    EXPECT_EQ(novo.value("nome").toString(), QStringLiteral("minha PLANTADEIRA nova"));
    EXPECT_EQ(novo.value("tipo").toString(), QStringLiteral("Plantadeira"));
    // The default of true makes a missing key fail: "porLinhas" must be present and false.
    EXPECT_FALSE(novo.value("porLinhas").toBool(true));
    EXPECT_EQ(novo.value("largura").toDouble(), 12);
    EXPECT_EQ(novo.value("bordaduras").toInt(), 1);
    EXPECT_EQ(combo("tirosPerfil")->count(), 3);
    EXPECT_EQ(combo("tirosPerfil")->currentIndex(), 2);
    EXPECT_EQ(implemento()->text(), QStringLiteral("minha PLANTADEIRA nova"));
    EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Tiros — perfil \"minha PLANTADEIRA nova\" salvo"));

    implemento()->setText(QStringLiteral("Pulverizador"));
    clicar("tirosSalvarPerfil");
    EXPECT_EQ(guardado(3).value("tipo").toString(), QStringLiteral("Outro"));

    // An existing profile typed in other case: its other keys stay; "porLinhas" stays while the width does.
    emit combo("tirosPerfil")->activated(0);
    // Activating item 0 has put its 9 m back in the width field, so this save leaves the width as
    // stored. The name matches entry 0 despite its case, and the typed spelling replaces the
    // stored one.
    implemento()->setText(QStringLiteral("SEMEADORA 9 M"));
    dspin("tirosConsumo")->setValue(30);
    clicar("tirosSalvarPerfil");
    QJsonObject s = guardado(0);
    EXPECT_EQ(s.value("nome").toString(), QStringLiteral("SEMEADORA 9 M"));
    // The temporary object repeats the values written by perfis(); the key is printed on failure
    // to tell which one was lost.
    for (const char* k : {"tipo", "cultura", "marca", "obs"})
        EXPECT_EQ(s.value(k), QJsonObject({{"tipo", "Plantadeira"}, {"cultura", "Soja"}, {"marca", "X"}, {"obs", "nota"}}).value(k)) << k;
    EXPECT_EQ(s.value("linhas").toInt(), 18);
    EXPECT_TRUE(s.value("porLinhas").toBool());
    EXPECT_EQ(s.value("consumo").toDouble(), 30);
    // 18 rows at 0.5 m make the stored 9 m. A width of 9.5 no longer agrees with them, so the save
    // must clear "porLinhas".
    dspin("tirosLargura")->setValue(9.5);
    clicar("tirosSalvarPerfil");
    EXPECT_FALSE(guardado(0).value("porLinhas").toBool(true));
    // Two initial profiles and two new ones: the two saves over entry 0 added nothing.
    EXPECT_EQ(vindraPerfisMaquina().size(), 4);

    // An empty name saves nothing.
    implemento()->setText(QStringLiteral("   "));
    clicar("tirosSalvarPerfil");
    EXPECT_EQ(vindraPerfisMaquina().size(), 4);
}

TEST_F(TirosPerfis, SalvarNoPerfilDeNomeExatoEntreNomesSoDiferentesNaCaixa)
{
    duasGlebas();
    // The consumptions 1 and 2 tell the entries apart. A lookup that ignored case and took the
    // last match would put the 30 into "TRATOR".
    ASSERT_TRUE(vindraSalvarPerfisMaquina({ QJsonObject {{"nome", "Trator"}, {"consumo", 1.0}},
        QJsonObject {{"nome", "TRATOR"}, {"consumo", 2.0}} }));
    ASSERT_NE(abrirCom(12, 1), nullptr);
    implemento()->setText(QStringLiteral("Trator"));
    dspin("tirosConsumo")->setValue(30);
    clicar("tirosSalvarPerfil");
    EXPECT_EQ(guardado(0).value("nome").toString(), QStringLiteral("Trator"));
    EXPECT_EQ(guardado(0).value("consumo").toDouble(), 30);
    EXPECT_EQ(guardado(1).value("nome").toString(), QStringLiteral("TRATOR"));
    EXPECT_EQ(guardado(1).value("consumo").toDouble(), 2);
}

TEST_F(TirosPerfis, PedidoDoComandoDePerfis)
{
    duasGlebas();
    perfis();
    // The request is a flag and a profile name in the settings, both written before the dialog
    // opens because the opening consumes them.
    ajuste("VINDRA/tirosAplicarPerfil", true);
    ajuste("VINDRA/tirosImplemento", QStringLiteral("  semeadora 9 M "));
    // No width is passed here, unlike with abrirCom(), so the 9 m below must come from the
    // profile.
    ASSERT_NE(abrir(), nullptr);
    EXPECT_FALSE(lido("VINDRA/tirosAplicarPerfil").toBool());
    EXPECT_EQ(combo("tirosPerfil")->currentIndex(), 0);
    EXPECT_EQ(dspin("tirosLargura")->value(), 9);
    // Both plots are listed, so the plan was computed with the applied width; a zero width leaves
    // the table empty.
    EXPECT_EQ(tabela()->rowCount(), 2);
    dlg->close();

    ajuste("VINDRA/tirosAplicarPerfil", true);
    // A name without a profile still uses up the request: the flag is cleared, the name stays in
    // the field and the width remains 0.
    ajuste("VINDRA/tirosImplemento", QStringLiteral("Ninguém"));
    ASSERT_NE(abrir(), nullptr);
    EXPECT_FALSE(lido("VINDRA/tirosAplicarPerfil").toBool());
    EXPECT_EQ(implemento()->text(), QStringLiteral("Ninguém"));
    EXPECT_EQ(dspin("tirosLargura")->value(), 0);
}

// Of names that differ only in case, the exact one is chosen; without one, the store's choice (the last).
TEST_F(TirosPerfis, NomeExatoAntesDoNomeSemCaixa)
{
    duasGlebas();
    // The widths 5, 7 and 3 show which entry was applied, even where two names look alike.
    ASSERT_TRUE(vindraSalvarPerfisMaquina({QJsonObject {{"nome", "Trator"}, {"largura", 5.0}},
        QJsonObject {{"nome", "trator"}, {"largura", 7.0}},
        QJsonObject {{"nome", "Outro"}, {"largura", 3.0}}}));
    struct Caso {
        const char* nome;
        int item;
        double largura;
    };
    // "trator" and "Trator" match entries 1 and 0 exactly. "TRATOR" matches neither exactly but
    // both without case, so the last of them, entry 1 with 7 m, is taken. "outro" has a single
    // match, entry 2.
    const Caso casos[] = {{"trator", 1, 7}, {"Trator", 0, 5}, {"TRATOR", 1, 7}, {"outro", 2, 3}};
    for (const Caso& c : casos) {
        // Set again in each round, since the previous opening cleared it.
        ajuste("VINDRA/tirosAplicarPerfil", true);
        ajuste("VINDRA/tirosImplemento", QString::fromUtf8(c.nome));
        ASSERT_NE(abrir(), nullptr);
        EXPECT_EQ(combo("tirosPerfil")->currentIndex(), c.item) << c.nome;
        EXPECT_EQ(dspin("tirosLargura")->value(), c.largura) << c.nome;
        dlg->close();
    }

    // Saving into the second one leaves it current.
    ASSERT_NE(abrirCom(12, 1), nullptr);
    implemento()->setText(QStringLiteral("trator"));
    clicar("tirosSalvarPerfil");
    // The 12 m of the opening goes to the exact match; entry 0 keeps its 5 m.
    EXPECT_EQ(guardado(1).value("largura").toDouble(), 12);
    EXPECT_EQ(guardado(0).value("largura").toDouble(), 5);
    EXPECT_EQ(combo("tirosPerfil")->currentIndex(), 1);
    EXPECT_EQ(implemento()->text(), QStringLiteral("trator"));
}

TEST_F(TirosPerfis, JanelaDePerfisFilhaDoDialogo)
{
    duasGlebas();
    perfis();
    ASSERT_NE(abrirCom(), nullptr);
    // Matches no profile, so a reload that selected an item or rewrote the name would show.
    implemento()->setText(QStringLiteral("digitado"));
    clicar("tirosPerfis");
    QDialog* janela = nullptr;
    // The list holds guarded pointers that turn null once a window is destroyed, hence the test
    // before each use.
    for (const QPointer<QWidget>& j : host.janelasDeFerramenta())
        if (j && j->objectName() == QStringLiteral("vindraPerfisDialog"))
            janela = qobject_cast<QDialog*>(j.data());
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(janela->parentWidget(), dlg);
    // Closing it reloads the list: what was removed there is gone here, no item current, the text kept.
    ASSERT_TRUE(vindraSalvarPerfisMaquina(QJsonArray {QJsonObject {{"nome", "Só esta"}}}));
    janela->reject();
    EXPECT_EQ(combo("tirosPerfil")->count(), 1);
    // Not even the single remaining profile is selected by itself.
    EXPECT_EQ(combo("tirosPerfil")->currentIndex(), -1);
    EXPECT_EQ(implemento()->text(), QStringLiteral("digitado"));
}

TEST_F(TirosPerfis, UsarNosTirosAplicaNesteDialogo)
{
    duasGlebas();
    perfis();
    ASSERT_NE(abrirCom(12, 0), nullptr);
    implemento()->setText(QStringLiteral("semeadora 9 m"));
    clicar("tirosPerfis");
    const auto janelas = host.janelasDeFerramenta();
    QDialog* perfisDlg = qobject_cast<QDialog*>(janelas.last().data());
    ASSERT_NE(perfisDlg, nullptr);
    ASSERT_EQ(perfisDlg->objectName(), QStringLiteral("vindraPerfisDialog"));
    // Counted with the profiles window already listed, so a passes dialog opened by the button
    // would raise the number.
    const auto antes = host.janelasDeFerramenta().size();
    w<QPushButton>(perfisDlg, "perfisUsar")->click();
    Ferramentas::processarExclusoes();
    // The profile applied to this dialog; no new passes dialog.
    EXPECT_EQ(host.janelasDeFerramenta().size(), antes);
    EXPECT_EQ(dspin("tirosLargura")->value(), 9);
    EXPECT_EQ(combo("tirosPerfil")->currentIndex(), 0);
    // The typed lower-case name gives way to the stored spelling.
    EXPECT_EQ(implemento()->text(), QStringLiteral("Semeadora 9 m"));
}

TEST_F(TirosPerfis, ComandoDePerfisAbreNovoDialogoComOPerfil)
{
    duasGlebas();
    perfis();
    // The command must be registered with the host before it can be run by name.
    vindraInstalar(&host);
    ASSERT_TRUE(host.rodarComando(QStringLiteral("PERFIS")));
    QDialog* perfisDlg = qobject_cast<QDialog*>(host.janelasDeFerramenta().last().data());
    ASSERT_NE(perfisDlg, nullptr);
    w<QPushButton>(perfisDlg, "perfisUsar")->click();
    Ferramentas::processarExclusoes();
    // This dialog was opened by the button and not by abrir(), so dlg is set by hand for the field
    // lookups that follow.
    dlg = qobject_cast<QDialog*>(host.janelasDeFerramenta().last().data());
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dlg->objectName(), QStringLiteral("vindraTirosDialog"));
    EXPECT_EQ(dspin("tirosLargura")->value(), 9);
    EXPECT_FALSE(lido("VINDRA/tirosAplicarPerfil").toBool());
}

// ---- slope check ----

class TirosDeclividade : public TesteTiros {
public:
    // A plane rising `pct` % eastwards under both plots, on `camada`.
    void plano(double pct, const QString& camada = QStringLiteral("PONTOS"))
    {
        // 13 by 9 points 50 m apart, starting 50 m west and south of the plots' origin, so the
        // plane reaches beyond the plots' edges.
        for (int i = 0; i <= 12; ++i)
            for (int j = 0; j <= 8; ++j) {
                KorvPonto p;
                p.posicao = QPointF(kX0 - 50 + 50.0 * i, kY0 - 50 + 50.0 * j);
                // The height depends on i alone: at 10 % each 50 m column rises 5 m, from 500 to
                // 560.
                p.cota = 500 + pct / 100 * 50.0 * i;
                p.camada = camada;
                desenho->adicionarPonto(p);
            }
    }
    // Stores the machine's name and, as compact JSON text, the limits in percent keyed by machine
    // name. Call it before opening the dialog that is to show them.
    static void maquina(const QString& nome, const QJsonObject& limites)
    {
        QSettings cfg = vindraSettings();
        cfg.setValue(QStringLiteral("VINDRA/mecMaquina"), nome);
        cfg.setValue(QStringLiteral("VINDRA/mecLimites"), QJsonDocument(limites).toJson(QJsonDocument::Compact));
    }
};

TEST_F(TirosDeclividade, LinhaDaDeclividade)
{
    duasGlebas();
    plano(10);
    const QString nome = QStringLiteral("Trator <A>");
    struct Caso {
        QString maquina;
        QJsonObject limites;
        QString inicio; // expected start of the label; empty = empty label
    };
    // The plane's 10 % lies under the limit of 15 and over that of 5. The label stays empty when
    // the name differs in case from the limit's key, when the limit is not a number and when no
    // machine is set.
    const Caso casos[] = {
        {nome, {{nome, 15}}, "<span style='color:#43a047'>✓ Declividade: tudo dentro do limite de <b>Trator &lt;A&gt;</b> (até 15,0%) — máxima 10,0%.</span>"},
        {nome, {{nome, 5}}, "<span style='color:"},
        {QStringLiteral("trator <a>"), {{nome, 15}}, ""},
        {nome, {{nome, "x"}}, ""},
        {QString(), {}, ""},
    };
    for (const Caso& c : casos) {
        maquina(c.maquina, c.limites);
        ASSERT_NE(abrirCom(), nullptr);
        const QString texto = rotulo("tirosDeclividade");
        // Every string starts with an empty one, so an expected empty label needs its own check.
        if (c.inicio.isEmpty())
            EXPECT_TRUE(texto.isEmpty()) << texto.toStdString();
        else
            EXPECT_TRUE(texto.startsWith(c.inicio)) << texto.toStdString();
        dlg->close();
    }
    maquina(nome, {{nome, 5}});
    ASSERT_NE(abrirCom(), nullptr);
    // The slope is the same everywhere, so the whole area exceeds the limit of 5 %. The brackets
    // in the machine's name must arrive escaped, as the label is rich text.
    EXPECT_TRUE(rotulo("tirosDeclividade").contains(
        QStringLiteral(" ha</b> (100,0% da área) acima do limite de <b>Trator &lt;A&gt;</b> (5,0%) — "
                       "declividade máxima 10,0%. Veja onde em Vindra &gt; Declividade para Mecanização.</span>")))
        << rotulo("tirosDeclividade").toStdString();
    // The slope grid's cells give about the 5 ha of both plots.
    EXPECT_TRUE(rotulo("tirosDeclividade").contains(QStringLiteral("⚠ <b>5,0"))) << rotulo("tirosDeclividade").toStdString();
    // A null cursor means that no wait cursor was left set after the dialogs' work.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TirosDeclividade, SoPontosDaGradeDeEstaqueamento)
{
    duasGlebas();
    // The same plane as before on another layer: its points have heights, yet the label must
    // report none, so the layer alone makes the difference.
    plano(10, QStringLiteral("GRADE DE ESTAQUEAMENTO"));
    // A machine with a valid limit is needed here, since without one the label would be empty
    // instead of giving this notice.
    maquina(QStringLiteral("T"), {{"T", 15}});
    ASSERT_NE(abrirCom(), nullptr);
    EXPECT_TRUE(rotulo("tirosDeclividade").contains(QStringLiteral("Sem pontos com cota: a declividade dos talhões não "
                                                                   "foi conferida")));
}

} // namespace
