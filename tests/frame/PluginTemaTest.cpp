// Theme: the application property and the host's setting decide dark or light; colours, style sheets
// and colour adjusters follow. Settings: one INI store in the user scope, seen afresh by every call.
#include <gtest/gtest.h>

#include "frame/PluginTema.h"
#include "frame/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVariant>
#include <functional>

namespace {

// These tests check that the theme is worked out from two process-wide inputs, a dynamic property
// on the application and a key in the shared settings store, and that the colour, style sheet and
// adjuster functions follow it on every call. The fixture owns both inputs: it clears them around
// each theme test and sets them as a pair, so no case sees what an earlier one left. The last test
// leaves the fixture aside and follows one stored value from one settings object to the next and
// into the INI file.
const char* const kPropriedade = "korvendoEscuro";
const char* const kChaveTema = "Aparencia/tema";

// Cleaning both before and after each test covers state left by earlier code and keeps a forced
// theme from leaking into later tests, since the property and the store outlive the fixture
// object.
class Tema : public ::testing::Test {
protected:
    void SetUp() override { limpar(); }
    void TearDown() override { limpar(); }

    static void limpar()
    {
        // Setting an invalid QVariant removes a dynamic property, so it reads back as absent,
        // which the theme treats differently from a stored false.
        qApp->setProperty(kPropriedade, QVariant());
        QSettings s = vindraSettings();
        s.remove(QString::fromLatin1(kChaveTema));
    }

    // Writes both inputs every time: a null `tema` removes the key and an invalid `propriedade`
    // removes the property, so successive calls within one test do not mix.
    static void definir(QVariant propriedade, const char* tema)
    {
        qApp->setProperty(kPropriedade, propriedade);
        QSettings s = vindraSettings();
        if (tema)
            s.setValue(QString::fromLatin1(kChaveTema), QString::fromUtf8(tema));
        else
            s.remove(QString::fromLatin1(kChaveTema));
    }

    // The property outranks the stored key, so setting it alone is enough to force a theme.
    static void escuro() { definir(true, nullptr); }
    static void claro() { definir(false, nullptr); }
};

} // namespace

TEST_F(Tema, PropriedadeDaAplicacaoEConfiguracaoDoHost)
{
    struct Caso {
        QVariant propriedade;
        const char* tema; // null = no key
        bool escuro;
    };
    // A property that is present decides by its boolean value, even as text or a number: "false"
    // and 0 give light although the key says "dark" or is missing. Without the property, only the
    // exact, case-sensitive "classic" gives light; "Classic", "claro" and a missing key all give
    // dark.
    const Caso casos[] = {
        {QVariant(), nullptr, true},
        {QVariant(), "classic", false},
        {QVariant(), "Classic", true},
        {QVariant(), "dark", true},
        {QVariant(), "claro", true},
        {QVariant(), "", true},
        {QVariant(false), "dark", false},
        {QVariant(false), nullptr, false},
        {QVariant(true), "classic", true},
        {QVariant(QStringLiteral("false")), nullptr, false},
        {QVariant(0), "dark", false},
        {QVariant(1), "classic", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.propriedade.isValid() ? c.propriedade.toString().toStdString() : "<sem>")
                     + " / " + (c.tema ? c.tema : "<sem>"));
        definir(c.propriedade, c.tema);
        EXPECT_EQ(PluginTema::escuro(), c.escuro);
    }
}

TEST_F(Tema, CoresEEstilosPorTema)
{
    struct Caso {
        const char* nome;
        // The plain functions are stored directly; the panel style takes an object name, so its
        // row wraps the call in a lambda.
        std::function<QString()> f;
        const char* escuro;
        const char* claro;
    };
    const Caso casos[] = {
        {"nota", PluginTema::nota, "#9aa4ae", "#4f5a63"},
        {"alerta", PluginTema::alerta, "#ffb84d", "#a65300"},
        {"erro", PluginTema::erro, "#ff6b6b", "#c62828"},
        {"aviso", PluginTema::estiloAviso,
         "QLabel{background:#2e2a1c;border:1px solid #7a6526;border-radius:5px;padding:6px 9px;"
         "color:#f1e3b5;}",
         "QLabel{background:#fffbe6;border:1px solid #d9b84a;border-radius:5px;padding:6px 9px;"
         "color:#3e2f00;}"},
        {"secao", PluginTema::estiloSecao,
         "QLabel{background:#2a3138;color:#e3e8ec;font-weight:bold;padding:5px 8px;border-radius:3px;}",
         "QLabel{background:#e3e6e8;color:#37474f;font-weight:bold;padding:5px 8px;border-radius:3px;}"},
        {"tabela", PluginTema::estiloTabela,
         "QTableWidget{gridline-color:#2f353c;background:#1b1f24;color:#e3e8ec;}"
         "QTableWidget::item:selected{background:#0e639c;color:#ffffff;}",
         "QTableWidget{gridline-color:#e0e0e0;background:#ffffff;color:#212121;}"
         "QTableWidget::item:selected{background:#d6e9fb;color:#212121;}"},
        {"combo", PluginTema::estiloComboDesativado, "QComboBox:disabled{color:#6f7880;background:#202328;}",
         "QComboBox:disabled{color:#8a8a8a;background:#e6e6e6;}"},
        {"rolagem", PluginTema::estiloRolagemTransparente,
         "QScrollArea{background:transparent;border:none;}"
         "QScrollArea > QWidget > QWidget{background:transparent;}",
         "QScrollArea{background:transparent;border:none;}"
         "QScrollArea > QWidget > QWidget{background:transparent;}"},
        {"painel", [] { return PluginTema::estiloPainel(QStringLiteral("painelResumo")); },
         "#painelResumo{background:#1d2126;border:1px solid #343a41;border-radius:6px;}",
         "#painelResumo{background:#e2e2e2;border:1px solid #a3a3a3;border-radius:6px;}"},
    };
    // Each function is called under dark and then light in the same process, so a result kept from
    // the first call would fail the second comparison.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        escuro();
        EXPECT_EQ(c.f(), QString::fromUtf8(c.escuro));
        claro();
        EXPECT_EQ(c.f(), QString::fromUtf8(c.claro));
    }
}

TEST_F(Tema, CorLidaACadaChamada)
{
    escuro();
    EXPECT_EQ(PluginTema::nota(), "#9aa4ae");
    // The switch also changes which input decides: the property has to go, because a leftover true
    // would outrank "classic" and keep the dark colour.
    definir(QVariant(), "classic");
    EXPECT_EQ(PluginTema::nota(), "#4f5a63");
}

// In dark, an adjuster keeps hue and alpha, caps the saturation and sets a fixed lightness; in
// light it returns its input. The 1e-4 tolerance absorbs the rounding of QColor's 16-bit
// components.
TEST_F(Tema, AjustesDeCorNoTemaEscuro)
{
    struct Caso {
        const char* nome;
        std::function<QColor(const QColor&)> f;
        double saturacaoMaxima;
        double luminosidade;
    };
    const Caso casos[] = {
        {"fundoSuave", PluginTema::fundoSuave, 0.45, 0.20},
        {"textoForte", PluginTema::textoForte, 0.75, 0.74},
    };
    escuro();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Grey has no hue and Qt reports that as -1, yet the adjusted colour must carry hue 0.
        // Alpha 200 shows that transparency survives.
        const QColor cinza = c.f(QColor(128, 128, 128, 200));
        EXPECT_FLOAT_EQ(cinza.hslHueF(), 0.0f);
        EXPECT_FLOAT_EQ(cinza.hslSaturationF(), 0.0f);
        EXPECT_NEAR(cinza.lightnessF(), c.luminosidade, 1e-4);
        EXPECT_EQ(cinza.alpha(), 200);

        // #e53935 has an HSL saturation of 176/228, about 0.77, so it is cut to 0.45 by one
        // adjuster and to 0.75 by the other.
        const QColor vermelho(QStringLiteral("#e53935")); // saturation above both limits
        const QColor v = c.f(vermelho);
        EXPECT_NEAR(v.hslHueF(), vermelho.hslHueF(), 1e-4);
        EXPECT_NEAR(v.hslSaturationF(), c.saturacaoMaxima, 1e-4);
        EXPECT_NEAR(v.lightnessF(), c.luminosidade, 1e-4);

        // The limit is a ceiling, not a target: 0.2 stays 0.2 while the lightness still changes.
        const QColor palido = QColor::fromHslF(0.5f, 0.2f, 0.9f); // saturation below both limits
        EXPECT_NEAR(c.f(palido).hslSaturationF(), 0.2, 1e-4);
    }
    claro();
    for (const Caso& c : casos) {
        const QColor cor(QStringLiteral("#e53935"));
        // QColor equality also compares the colour model, so even a round trip through HSL would
        // fail here.
        EXPECT_EQ(c.f(cor), cor) << c.nome;
    }
}

TEST(Configuracoes, ArquivoIniDoUsuarioVistoPelaProximaChamada)
{
    {
        // The inner scope destroys the writer before the next object reads.
        QSettings s = vindraSettings();
        s.setValue(QStringLiteral("VINDRA/tirosLargura"), 12.5);
    }
    QSettings s = vindraSettings();
    EXPECT_EQ(s.value(QStringLiteral("VINDRA/tirosLargura")).toDouble(), 12.5);
    EXPECT_EQ(s.format(), QSettings::IniFormat);
    EXPECT_EQ(s.scope(), QSettings::UserScope);
    // Both names shape the path checked below: the organization gives the folder, the application
    // the file name.
    EXPECT_EQ(s.organizationName(), "Korvendo");
    EXPECT_EQ(s.applicationName(), "Korvendo");

    // The test main points the user-scope INI path at a temporary HOME: the store lives there.
    const QString arquivo = s.fileName();
    EXPECT_TRUE(arquivo.startsWith(qEnvironmentVariable("HOME"))) << arquivo.toStdString();
    EXPECT_TRUE(arquivo.endsWith(QStringLiteral("/Korvendo/Korvendo.ini"))) << arquivo.toStdString();
    // The file is read raw next, so pending changes must be on disk first.
    s.sync();
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray conteudo = f.readAll();
    // The part of a key before the slash becomes the INI section, the rest the entry name.
    EXPECT_TRUE(conteudo.contains("[VINDRA]"));
    EXPECT_TRUE(conteudo.contains("tirosLargura=12.5"));

    // Written while another object is open: the next call sees it too.
    QSettings outro = vindraSettings();
    outro.setValue(QStringLiteral("VINDRA/mecMaquina"), QStringLiteral("Colhedora"));
    outro.sync();
    EXPECT_EQ(vindraSettings().value(QStringLiteral("VINDRA/mecMaquina")).toString(), "Colhedora");
    // Removing the group drops every key under it, including the one written through `outro`.
    s.remove(QStringLiteral("VINDRA"));
}
