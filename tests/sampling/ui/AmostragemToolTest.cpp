// The soil-sampling dialog driven through the simulated host: opening checks, fields and settings, the
// sample points written and read back, the field files (read by PROJ and GDAL), the report import and
// view, the maps and liming with their layers and single commit, the per-plot table, and the drawing
// closed while the window is open.
#include "common/Ferramentas.h"
#include "common/TestSupport.h"

#include "host_sim/SimHost.h"
#include "frame/Settings.h"
#include "sampling/ui/AmostragemTool.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cmath>

using HostSim::TipoCaixa;

namespace {

const QString kTitulo = QStringLiteral("Amostragem de Solo");
const QString kAmostras = QStringLiteral("AMOSTRAS DE SOLO");
const QString kTalhoes = QStringLiteral("TALHÕES");
// The origin has the size of real UTM coordinates in metres, so the geometry and the export to
// degrees work on numbers like those of a real drawing.
constexpr double kX0 = 600000.0;
constexpr double kY0 = 7400000.0;

using Ferramentas::retangulo;
using Ferramentas::texto;

// The fixture builds a scene in steps: fazenda() draws the plots, abrir() starts the tool, and
// comLaudo() does both, generates the points and imports a report. The simulated host and the
// drawing come from the base class. Replies to dialogs are queued on the host before the click
// that opens them, and the tests then read what the host recorded.
class AmostragemToolTest : public Ferramentas::TesteDeJanela {
public:
    // Two plots of 4 ha (T-01 west, T-02 east), named by texts.
    void fazenda()
    {
        // The plots are 200 m squares with a gap of 100 m between them. A test below puts a point
        // in that gap to have one that belongs to no plot.
        desenho->adicionarPolilinha(retangulo(kX0, kY0, 200, 200), kTalhoes);
        desenho->adicionarPolilinha(retangulo(kX0 + 300, kY0, 200, 200), kTalhoes);
        // The text lies inside its outline, and that position is what ties the name to the plot.
        // It is on layer 0, not on the layer of the plots.
        desenho->adicionarTexto(texto("T-01", {kX0 + 100, kY0 + 100}, "0"));
        desenho->adicionarTexto(texto("T-02", {kX0 + 400, kY0 + 100}, "0"));
    }

    // Returns null when the tool refuses to open, which the first test relies on.
    QDialog* abrir() { return Ferramentas::abrirJanela(host, vindraAmostragem); }

    // Writes a file in the temporary folder of the test and returns its path. The QFile closes at
    // the end of the function, so the bytes are on disk before the tool reads them. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
    QString arquivo(const QString& nome, const QByteArray& bytes)
    {
        const QString c = dir.filePath(nome);
        QFile f(c);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return c;
    }

    QByteArray ler(const QString& caminho)
    {
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(caminho);
        return f.readAll();
    }

    // Opens, generates 1 sample per ha (8 points) and imports a report of those points.
    QDialog* comLaudo(const QByteArray& laudo)
    {
        fazenda();
        QDialog* dlg = abrir();
        EXPECT_NE(dlg, nullptr);
        // At 1 ha per sample the two plots of 4 ha get four points each, named T-01-01 to T-02-04.
        // The reports in the tests use these names to find their points.
        w<QDoubleSpinBox>(dlg, "amoDensidade")->setValue(1);
        w<QPushButton>(dlg, "amoGerarPontos")->click();
        // The reply must be queued first, because the click opens the file dialog at once and
        // takes its answer from the host.
        host.responderArquivoAbrir(arquivo("laudo.csv", laudo));
        w<QPushButton>(dlg, "amoImportar")->click();
        return dlg;
    }

    // A report with a row for each of the eight points. pH rises from 5 to 5.7 and V% from 40 to
    // 47, while CTC stays at 8 and Al at 0,1. The second row reads "T-01-02;5,1;41;8;0,1".
    // QByteArray::number writes a dot, so it is replaced by the decimal comma of a Brazilian file.
    static QByteArray laudoTipico()
    {
        QByteArray b = "Amostra;pH;V%;CTC;Al\r\n";
        const char* nomes[] = {"T-01-01", "T-01-02", "T-01-03", "T-01-04", "T-02-01", "T-02-02", "T-02-03", "T-02-04"};
        for (int i = 0; i < 8; ++i)
            b += QByteArray(nomes[i]) + ";" + QByteArray::number(5 + i * 0.1).replace('.', ',') + ";"
                 + QByteArray::number(40 + i) + ";8;0,1\r\n";
        return b;
    }

    // The folder and the files in it are removed when the fixture is destroyed.
    QTemporaryDir dir;
};

// The tool checks for a drawing first and for plots second, and on failure it shows a message and
// opens no window.
TEST_F(AmostragemToolTest, SemDesenhoOuSemTalhaoNaoAbre)
{
    host.fecharDesenho();
    EXPECT_EQ(abrir(), nullptr);
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].texto, "Abra um desenho primeiro.");
    EXPECT_EQ(host.caixas()[0].titulo, kTitulo);

    // The member is pointed at the new drawing, since the one from the set-up was closed above.
    desenho = host.novoDesenho();
    desenho->adicionarPolilinha({{0, 0}, {10, 0}, {0, 10}}, kTalhoes); // three points: not an outline
    EXPECT_EQ(abrir(), nullptr);
    ASSERT_EQ(host.caixas().size(), 2u);
    EXPECT_EQ(host.caixas()[1].tipo, TipoCaixa::Informacao);
    EXPECT_EQ(host.caixas()[1].texto, QString::fromUtf8("Não há talhões (polígonos fechados) no desenho.\n\nDesenhe "
                                                        "os talhões numa camada TALHÕES e use Vindra > Talhões."));
}

// The fields start without a value, shown as a dash, so that no density, target or resolution is
// assumed for the user. Saved settings fill them on the next opening.
TEST_F(AmostragemToolTest, CamposEAjustes)
{
    fazenda();
    // A second layer with a closed outline, so that preselecting TALHÕES is a real choice between
    // layers.
    desenho->adicionarPolilinha(retangulo(0, 0, 10, 10), "Area");
    QDialog* dlg = abrir();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->objectName(), "vindraAmostragemDialog");
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("Amostragem de Solo — Vindra"));
    EXPECT_EQ(w<QComboBox>(dlg, "amoCamadaTalhoes")->currentText(), kTalhoes);
    for (const char* n : {"amoDensidade", "amoV2", "amoPrnt", "amoResolucao"})
        EXPECT_EQ(w<QDoubleSpinBox>(dlg, n)->text(), QString::fromUtf8("—")) << n;
    EXPECT_EQ(w<QSpinBox>(dlg, "amoClasses")->text(), QString::fromUtf8("—"));
    EXPECT_EQ(w<QTabWidget>(dlg, "amoAbas")->currentIndex(), 0);
    // The per-plot table needs the result of a map, so its button stays off until one has been
    // made.
    EXPECT_FALSE(w<QPushButton>(dlg, "amoTabelaTalhao")->isEnabled());
    EXPECT_TRUE(w<QLabel>(dlg, "amoInfoGrade")->text().contains("informe a densidade"));
    w<QDoubleSpinBox>(dlg, "amoDensidade")->setValue(1);
    EXPECT_EQ(w<QLabel>(dlg, "amoInfoGrade")->text(),
        QString::fromUtf8("<b>2 talhão(ões)</b>, 8,0000 ha → <b>8 pontos</b> de amostragem."));
    // The window reads the settings when it opens, so the first one has to go before new settings
    // are written.
    delete dlg;

    {
        // The inner block destroys the QSettings object, which writes its values out, before the
        // window is opened again.
        QSettings cfg = vindraSettings();
        cfg.setValue("VINDRA/densidade", 2.5);
        cfg.setValue("VINDRA/v2", 70.0);
        cfg.setValue("VINDRA/prnt", 500.0); // clamped by the field
        cfg.setValue("VINDRA/resolucao", 5.0);
        cfg.setValue("VINDRA/classes", 2);
    }
    dlg = abrir();
    EXPECT_DOUBLE_EQ(w<QDoubleSpinBox>(dlg, "amoDensidade")->value(), 2.5);
    EXPECT_DOUBLE_EQ(w<QDoubleSpinBox>(dlg, "amoV2")->value(), 70);
    // The stored 500 is above the top of the field, so the spin box cuts it to 150.
    EXPECT_DOUBLE_EQ(w<QDoubleSpinBox>(dlg, "amoPrnt")->value(), 150);
    EXPECT_DOUBLE_EQ(w<QDoubleSpinBox>(dlg, "amoResolucao")->value(), 5);
    EXPECT_EQ(w<QSpinBox>(dlg, "amoClasses")->value(), 2); // 2 classes is a choice, not "—"
    EXPECT_EQ(w<QSpinBox>(dlg, "amoClasses")->text(), "2");
}

TEST_F(AmostragemToolTest, PontosNoDesenhoComoMarcadores)
{
    fazenda();
    QDialog* dlg = abrir();
    ASSERT_NE(dlg, nullptr);
    // A click without a density only shows a message. The commit count of 0 proves that the
    // drawing was left alone.
    w<QPushButton>(dlg, "amoGerarPontos")->click();
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].texto, "Informe a densidade da amostragem (1 amostra a cada N ha).");
    EXPECT_EQ(host.commits(), 0);

    desenho->adicionarCamada("amostras de solo", Qt::red); // another letter case: kept
    w<QDoubleSpinBox>(dlg, "amoDensidade")->setValue(1);
    // The second click replaces the first set instead of adding to it, so there are 8 markers and
    // not 16. Each batch is a commit of its own and can be undone by itself.
    for (int vez = 0; vez < 2; ++vez)
        w<QPushButton>(dlg, "amoGerarPontos")->click();
    EXPECT_EQ(host.commits(), 2);
    const auto ms = desenho->marcadoresDaCamada(kAmostras);
    ASSERT_EQ(ms.size(), 8u);
    EXPECT_EQ(ms[0].nome, "T-01-01");
    // One sample per hectare means a grid of 100 m, so a plot of 200 m has points at 50 and 150 on
    // both axes. Numbering starts at the top left, hence x + 50 and y + 150 for the first.
    EXPECT_EQ(ms[0].posicao, QPointF(kX0 + 50, kY0 + 150));
    EXPECT_EQ(ms[4].nome, "T-02-01");
    EXPECT_DOUBLE_EQ(ms[0].tamanho, 2.5);
    EXPECT_DOUBLE_EQ(ms[0].alturaTexto, 4);
    EXPECT_EQ(ms[0].opcoes, 1);
    EXPECT_EQ(ms[0].cor, QColor("#ff7043"));
    EXPECT_EQ(desenho->corDaCamada(kAmostras), QColor("#ff7043"));
    EXPECT_TRUE(desenho->temCamada("amostras de solo"));
    EXPECT_EQ(host.ultimaMensagem(), "Amostragem — 8 pontos na camada AMOSTRAS DE SOLO (1 a cada 1,00 ha).");
    EXPECT_TRUE(w<QLabel>(dlg, "amoInfoGrade")->text().endsWith("Já existem 8 pontos na camada AMOSTRAS DE SOLO (gerar de novo substitui)."));
    // Generating the points also stores the density as the setting for the next opening.
    EXPECT_DOUBLE_EQ(vindraSettings().value("VINDRA/densidade").toDouble(), 1.0);
    // Undo of the second batch leaves the first set.
    ASSERT_TRUE(host.desfazer());
    // The eight markers left are the first batch, which the second had replaced; undoing only the
    // insertion would have left none.
    EXPECT_EQ(desenho->marcadoresDaCamada(kAmostras).size(), 8u);
    delete dlg;
    // With points and no report the tool opens on its second tab.
    dlg = abrir();
    EXPECT_EQ(w<QTabWidget>(dlg, "amoAbas")->currentIndex(), 1);
}

TEST_F(AmostragemToolTest, GradeFinaDemaisNaoGeraPontos)
{
    // A plot of 1,000 × 100 km at one sample per 0,01 ha: the info line and the button say why, and
    // nothing is drawn.
    fazenda();
    // The plot covers 1e11 m² and a sample stands for 100 m², so the grid would have 1e9 points,
    // above the limit of 200 million in the message.
    desenho->adicionarPolilinha(retangulo(kX0, kY0 + 1000, 1e6, 1e5), kTalhoes);
    desenho->adicionarTexto(texto("T-03", {kX0 + 5e5, kY0 + 5e4}, "0"));
    QDialog* dlg = abrir();
    ASSERT_NE(dlg, nullptr);
    w<QDoubleSpinBox>(dlg, "amoDensidade")->setValue(0.01);
    const QString msg = QStringLiteral("A grade de amostragem é fina demais para o talhão T-03 (mais de 200 milhões "
                                       "de pontos a testar). Aumente a área por amostra.");
    // The reason already appears while the density is being typed, with the same text that the
    // button shows later.
    EXPECT_TRUE(w<QLabel>(dlg, "amoInfoGrade")->text().endsWith(QStringLiteral(" — ") + msg))
        << w<QLabel>(dlg, "amoInfoGrade")->text().toStdString();
    w<QPushButton>(dlg, "amoGerarPontos")->click();
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].texto, msg);
    EXPECT_EQ(host.commits(), 0);
    // The layer is missing too, so the check comes before anything is created in the drawing.
    EXPECT_FALSE(desenho->temCamada(kAmostras));
}

// The three exports work on the points of the drawing, including one placed by hand. The test goes
// from refusal to normal files, then to failed writes, and ends by comparing the files with
// outside tools where these are installed.
TEST_F(AmostragemToolTest, ArquivosDeCampo)
{
    fazenda();
    QDialog* dlg = abrir();
    w<QPushButton>(dlg, "amoCsv")->click();
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].texto, "Gere os pontos primeiro.");

    w<QDoubleSpinBox>(dlg, "amoDensidade")->setValue(1);
    w<QPushButton>(dlg, "amoGerarPontos")->click();
    // The name holds the separator and quotes, so the CSV must quote the cell and double the inner
    // quotes. The position is in the gap between the plots, so the plot column stays empty.
    KorvPonto fora;
    fora.nome = QString::fromUtf8("Meu ponto; \"extra\"");
    fora.posicao = QPointF(kX0 + 250, kY0 + 100);
    fora.camada = kAmostras;
    desenho->adicionarPonto(fora);

    // A different extension is kept and .csv is added after it, giving campo.txt.csv. The
    // upper-case .GPX further down is accepted as it is.
    host.responderArquivoSalvar(dir.filePath("campo.txt"));
    w<QPushButton>(dlg, "amoCsv")->click();
    const QString csv = dir.filePath("campo.txt.csv");
    EXPECT_EQ(host.ultimaMensagem(), QString::fromUtf8("Amostragem — salvo em ") + QDir::toNativeSeparators(csv));
    const QByteArray c = ler(csv);
    EXPECT_TRUE(c.contains("\"Meu ponto; \"\"extra\"\"\";;600250.000;7400100.000\r\n"));
    // Coordinates are written with a decimal point and three places, although the cells are
    // separated by semicolons.
    EXPECT_TRUE(c.contains("T-02-01;T-02;600350.000;7400150.000\r\n"));

    host.responderFuso(23);
    host.responderArquivoSalvar(dir.filePath("campo.GPX"));
    w<QPushButton>(dlg, "amoGpx")->click();
    // The single request comes from the GPX export. The CSV keeps the projected coordinates and
    // does not ask for a zone.
    ASSERT_EQ(host.pedidosDeFuso().size(), 1u);
    EXPECT_EQ(host.pedidosDeFuso()[0].titulo, QString::fromUtf8("Exportar para o campo — confirmar fuso"));
    const QString gpx = dir.filePath("campo.GPX");
    ASSERT_TRUE(QFile::exists(gpx));
    host.responderFuso(0); // cancelled: no file dialog
    w<QPushButton>(dlg, "amoKml")->click();
    host.responderFuso(23);
    host.responderArquivoSalvar(dir.filePath("campo.kml"));
    w<QPushButton>(dlg, "amoKml")->click();

    // A failed write is reported, never "salvo em", and leaves nothing behind.
    const QString ruim = dir.filePath("nao/existe/campo.csv");
    // The last message is kept to show that a failed save does not replace it with a new success
    // message.
    const QString antes = host.ultimaMensagem();
    host.responderArquivoSalvar(ruim);
    w<QPushButton>(dlg, "amoCsv")->click();
    EXPECT_EQ(host.caixas().back().texto, QString::fromUtf8("Não foi possível salvar:\n") + ruim);
    EXPECT_EQ(host.caixas().back().tipo, TipoCaixa::Aviso);
    EXPECT_EQ(host.ultimaMensagem(), antes);

    // A drive that fills up part-way: the earlier file stays whole.
    const QByteArray anterior = ler(csv);
    host.responderArquivoSalvar(csv);
    // The write is cut short while the target already exists. For the old content to survive, the
    // file must not be overwritten before the new one is complete.
    ASSERT_TRUE(TestSupport::comArquivosCurtos([&] { w<QPushButton>(dlg, "amoCsv")->click(); }, 16));
    EXPECT_EQ(host.caixas().back().texto, QString::fromUtf8("Não foi possível salvar:\n") + csv);
    EXPECT_EQ(ler(csv), anterior);

    // Degrees against PROJ, names and plots by GDAL.
    if (!TestSupport::pythonTemModulo("osgeo") || !TestSupport::pythonTemModulo("pyproj"))
        GTEST_SKIP() << "sem GDAL/pyproj";
    const auto pontos = desenho->points();
    // The first argument is the zone, the same 23 that was given to the exports. The points follow
    // in the order of points(), which must match the order in the files because they are compared
    // by index.
    QStringList args = {"23"};
    for (const KorvPonto& p : pontos)
        args << QStringLiteral("%1,%2").arg(p.posicao.x(), 0, 'f', 6).arg(p.posicao.y(), 0, 'f', 6);
    const auto proj = TestSupport::rodarOraculo("proj_oracle.py", args);
    ASSERT_EQ(proj.codigo, 0) << qPrintable(proj.err);
    const QJsonArray ref = QJsonDocument::fromJson(proj.out.toUtf8()).array();
    for (const QString& f : {gpx, dir.filePath("campo.kml")}) {
        const auto s = TestSupport::rodarOraculo("campo_oracle.py", {"ogr", f});
        ASSERT_EQ(s.codigo, 0) << qPrintable(s.err);
        const QJsonArray fs = QJsonDocument::fromJson(s.out.toUtf8()).array();
        // Eight generated points plus the one added by hand.
        ASSERT_EQ(fs.size(), 9) << qPrintable(f);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(fs[i].toArray()[0].toString(), pontos[size_t(i)].nome);
            // A tolerance of 1e-7 degrees is about one centimetre on the ground.
            EXPECT_NEAR(fs[i].toArray()[2].toDouble(), ref[i].toArray()[0].toDouble(), 1e-7);
            EXPECT_NEAR(fs[i].toArray()[3].toDouble(), ref[i].toArray()[1].toDouble(), 1e-7);
        }
        // The point added by hand comes first in the list even though it was added last, so the
        // generated ones run from index 1 to 8.
        EXPECT_EQ(fs[0].toArray()[1].toString(), ""); // the point added by hand, between the plots
        EXPECT_EQ(fs[1].toArray()[1].toString(), "T-01");
        EXPECT_EQ(fs[8].toArray()[1].toString(), "T-02");
    }
}

// Follows one report from raw bytes to the data stored in the drawing, the table and the list of
// analyses, then through two failed imports and a reopening.
TEST_F(AmostragemToolTest, LaudoImportadoEGuardadoNoDesenho)
{
    // Windows-1252 bytes, quotes around a cell holding the separator, a detection limit.
    QByteArray b = "N\xBA Amostra;\"Ca; Mg\";V%;CTC pH 7,0;Obs\r\n";
    // The first name has blanks and small letters and must still meet the point T-01-01. X-99 has
    // no point in the drawing. Obs holds only words and is not an analysis, which leaves 3 of the
    // 4 titles.
    b += " t-01-01 ;\"2,5\";48;7,2;ok\r\nT-01-02;<0,5;1.234,5;8;\r\nX-99;1;2;3;n\xE3o\r\n";
    QDialog* dlg = comLaudo(b);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(host.ultimaMensagem(), QString::fromUtf8("Amostragem — laudo importado: 3 amostras, 3 análises."));
    const QJsonObject o = desenho->readData("vindraAmostragem");
    EXPECT_EQ(o.value("atributos").toArray(), QJsonArray({"Ca; Mg", "V%", "CTC pH 7,0"}));
    // The values are stored as plain numbers in the order of atributos, so the limit "<0,5" is
    // kept as 0.5 and its sign is not stored.
    EXPECT_EQ(o.value("valores").toObject().value("T-01-02").toArray(), QJsonArray({0.5, 1234.5, 8}));
    EXPECT_EQ(host.commits(), 1); // the points only: writing the report needs no commit

    auto* t = w<QTableWidget>(dlg, "amoTabelaLaudo");
    ASSERT_EQ(t->rowCount(), 3);
    EXPECT_EQ(t->horizontalHeaderItem(1)->text(), "Ca; Mg");
    // Column 0 holds the sample name, so analysis k stands in column k + 1. The number is shown
    // again in Brazilian form.
    EXPECT_EQ(t->item(1, 2)->text(), "1.234,5");
    EXPECT_EQ(t->item(0, 1)->text(), "2,5");
    const QString info = w<QLabel>(dlg, "amoInfoLaudo")->text();
    EXPECT_TRUE(info.startsWith(QString::fromUtf8("<b>3 amostras</b> no laudo, 3 análises · 2 de 8 pontos do desenho com resultado.")));
    EXPECT_TRUE(info.contains("Sem ponto no desenho: X-99</span>"));
    auto* at = w<QComboBox>(dlg, "amoAtributo");
    // Three analyses plus the liming item, which is recognised by its data of -1 and not by its
    // text.
    ASSERT_EQ(at->count(), 4);
    EXPECT_EQ(at->itemData(0).toInt(), -1); // liming first: V% and CTC
    // For liming a high value means more lime is needed, so red for high values is ticked.
    // Choosing "Ca; Mg" clears it again.
    EXPECT_TRUE(w<QCheckBox>(dlg, "amoInverter")->isChecked());
    at->setCurrentIndex(1);
    EXPECT_FALSE(w<QCheckBox>(dlg, "amoInverter")->isChecked());

    // A failed import keeps the report, in the window and in the drawing.
    host.responderArquivoAbrir(arquivo("ruim.csv", "Amostra;pH\r\n"));
    w<QPushButton>(dlg, "amoImportar")->click();
    EXPECT_EQ(host.caixas().back().texto, QString::fromUtf8("O arquivo precisa de uma linha de títulos e pelo menos uma amostra."));
    host.responderArquivoAbrir(dir.filePath("nada.csv"));
    w<QPushButton>(dlg, "amoImportar")->click();
    EXPECT_EQ(host.caixas().back().texto, QString::fromUtf8("Não foi possível abrir:\n") + dir.filePath("nada.csv"));
    EXPECT_EQ(desenho->readData("vindraAmostragem"), o);
    EXPECT_EQ(t->rowCount(), 3);
    delete dlg;

    // Reopened: the stored report, and the third tab.
    dlg = abrir();
    // The stored report and the points were found again, so the window opens on the third tab.
    EXPECT_EQ(w<QTabWidget>(dlg, "amoAbas")->currentIndex(), 2);
    EXPECT_EQ(w<QTableWidget>(dlg, "amoTabelaLaudo")->rowCount(), 3);
}

// The stored data is written by hand with odd content, to show what the window makes of it: a
// title that is a number, a null, a string among the values, and a row that is too short.
TEST_F(AmostragemToolTest, LaudoGuardadoLidoAoAbrir)
{
    fazenda();
    QJsonObject valores;
    // The names are zero-padded, S<01> to S<13>, so that sorting as text gives the order of the
    // numbers. The angle brackets would be read as tags in a rich-text label if they were not
    // escaped.
    for (int i = 1; i <= 13; ++i)
        valores.insert(QStringLiteral("S<%1>").arg(i, 2, 10, QLatin1Char('0')), QJsonArray({i, QJsonValue(), "x"}));
    valores.insert("CURTA", QJsonArray({1.5}));
    desenho->writeData("vindraAmostragem",
        QJsonObject({{"atributos", QJsonArray({"pH", "Al", 7})}, {"valores", valores}}));
    QDialog* dlg = abrir();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(w<QTabWidget>(dlg, "amoAbas")->currentIndex(), 0); // no sample point yet
    auto* t = w<QTableWidget>(dlg, "amoTabelaLaudo");
    ASSERT_EQ(t->rowCount(), 14);
    // The third title was stored as the number 7, which is not a string and is read as an empty
    // title.
    EXPECT_EQ(t->horizontalHeaderItem(3)->text(), "");
    // CURTA was inserted last but comes first, as the rows are sorted by name.
    EXPECT_EQ(t->item(0, 0)->text(), "CURTA");
    EXPECT_EQ(t->item(0, 2), nullptr); // a shorter stored row leaves cells without an item
    EXPECT_EQ(t->item(1, 0)->text(), "S<01>");
    EXPECT_EQ(t->item(1, 2)->text(), "");  // null: no value
    EXPECT_EQ(t->item(1, 3)->text(), "0"); // a string: 0
    const QString info = w<QLabel>(dlg, "amoInfoLaudo")->text();
    // None of the 14 samples has a point. The list stops after 12 names, CURTA and S<01> to S<11>,
    // and ends with an ellipsis.
    EXPECT_TRUE(info.contains(QString::fromUtf8("Sem ponto no desenho: CURTA, S&lt;01&gt;, S&lt;02&gt;, S&lt;03&gt;, "
                                                "S&lt;04&gt;, S&lt;05&gt;, S&lt;06&gt;, S&lt;07&gt;, S&lt;08&gt;, "
                                                "S&lt;09&gt;, S&lt;10&gt;, S&lt;11&gt;…</span>")))
        << qPrintable(info);
    // The layer "Al" ticks "Vermelho para os valores altos"; pH clears it.
    auto* at = w<QComboBox>(dlg, "amoAtributo");
    EXPECT_EQ(at->count(), 3); // no CTC: no liming item
    at->setCurrentIndex(1);
    EXPECT_TRUE(w<QCheckBox>(dlg, "amoInverter")->isChecked());
    // The liming fields are only enabled for the liming item, which this report cannot offer.
    EXPECT_FALSE(w<QWidget>(dlg, "amoV2")->isEnabled());
    at->setCurrentIndex(0);
    EXPECT_FALSE(w<QCheckBox>(dlg, "amoInverter")->isChecked());
}

// Makes a pH map, checks that the picture and its legend arrive in one commit, repeats it, and
// sends the averages to the drawing as a table.
TEST_F(AmostragemToolTest, MapaDeAtributoNumLoteSo)
{
    QDialog* dlg = comLaudo(laudoTipico());
    ASSERT_NE(dlg, nullptr);
    auto* at = w<QComboBox>(dlg, "amoAtributo");
    // The item is looked up by its text because liming takes position 0 in this report.
    at->setCurrentIndex(at->findText("pH"));
    auto* gerar = w<QPushButton>(dlg, "amoGerarMapa");
    gerar->click();
    // Missing settings are reported in the result label, not in a message box.
    EXPECT_TRUE(w<QLabel>(dlg, "amoResultado")->text().contains("Informe a resolução do mapa e o número de classes."));
    w<QDoubleSpinBox>(dlg, "amoResolucao")->setValue(10);
    w<QSpinBox>(dlg, "amoClasses")->setValue(2); // a 2-class map can be asked for
    const int commits = host.commits();
    // The map goes to a layer of its own, so the current layer is set here to check afterwards
    // that it was put back.
    desenho->setCurrentLayer("0");
    gerar->click();
    // The layer, the map and the legend come in a single commit, so one undo removes them
    // together.
    EXPECT_EQ(host.commits(), commits + 1);
    const auto imgs = desenho->imagensDaCamada("MAPA - pH");
    ASSERT_EQ(imgs.size(), 2u);
    // The two plots and the gap cover 500 × 200 m, which at 10 m gives 50 × 20 cells centred at
    // (250, 100) from the origin.
    EXPECT_EQ(imgs[0].imagem.size(), QSize(50, 20));
    EXPECT_EQ(imgs[0].centro, QPointF(kX0 + 250, kY0 + 100));
    // The second picture is the legend, 28% as wide as the map, so 140 m. Its height in pixels is
    // 90 + 2 × 44 = 178.
    EXPECT_DOUBLE_EQ(imgs[1].largura, 0.28 * 500);
    EXPECT_EQ(imgs[1].imagem.size(), QSize(640, 178));
    EXPECT_EQ(desenho->corDaCamada("MAPA - pH"), QColor("#9ccc65"));
    EXPECT_EQ(desenho->currentLayer(), "0");
    EXPECT_EQ(host.ultimaMensagem(), "Amostragem — mapa de pH na camada MAPA - pH. Ctrl+Z desfaz.");
    const QString r = w<QLabel>(dlg, "amoResultado")->text();
    EXPECT_TRUE(r.startsWith(QString::fromUtf8("<b>Mapa de pH</b> na camada MAPA - pH (8 pontos, célula de 10,0 m).<br>T-01: média ")));
    EXPECT_TRUE(w<QPushButton>(dlg, "amoTabelaTalhao")->isEnabled());
    QSettings cfg = vindraSettings();
    EXPECT_EQ(cfg.value("VINDRA/classes").toInt(), 2);
    EXPECT_DOUBLE_EQ(cfg.value("VINDRA/resolucao").toDouble(), 10);
    // Again: the layer is replaced, not doubled.
    gerar->click();
    EXPECT_EQ(desenho->imagensDaCamada("MAPA - pH").size(), 2u);

    w<QPushButton>(dlg, "amoTabelaTalhao")->click();
    // Closing the window only schedules its deletion, so the pending deletions are run before
    // checking that it is gone. It has to leave the way free for the click that places the table.
    Ferramentas::processarExclusoes();
    EXPECT_TRUE(host.janelasDeFerramenta().isEmpty() || host.janelasDeFerramenta().last().isNull());
    ASSERT_EQ(desenho->tabelasPendentes().size(), 1u);
    const auto& tab = desenho->tabelasPendentes()[0];
    EXPECT_EQ(tab.titulo, QString::fromUtf8("MÉDIA POR TALHÃO — PH"));
    EXPECT_EQ(tab.cabecalhos, QStringList({QString::fromUtf8("TALHÃO"), QString::fromUtf8("ÁREA (ha)"), QString::fromUtf8("MÉDIA PH")}));
    // Two plots and a total. The total row has the area but no mean.
    ASSERT_EQ(tab.linhas.size(), 3u);
    EXPECT_EQ(tab.linhas[2], QStringList({"TOTAL", "8,0000", ""}));
    EXPECT_DOUBLE_EQ(tab.alturaTexto, 3.5);
    EXPECT_EQ(host.ultimaMensagem(), QString::fromUtf8("Amostragem — clique no desenho para posicionar a tabela"));
}

// Liming needs V% and CTC from the report, plus the target and the PRNT from the window. The first
// click leaves these two out and must only say what is missing.
TEST_F(AmostragemToolTest, MapaDeCalagem)
{
    QDialog* dlg = comLaudo(laudoTipico());
    ASSERT_NE(dlg, nullptr);
    auto* at = w<QComboBox>(dlg, "amoAtributo");
    at->setCurrentIndex(0);
    EXPECT_TRUE(w<QWidget>(dlg, "amoV2")->isEnabled());
    w<QDoubleSpinBox>(dlg, "amoResolucao")->setValue(10);
    w<QSpinBox>(dlg, "amoClasses")->setValue(3);
    w<QPushButton>(dlg, "amoGerarMapa")->click();
    EXPECT_TRUE(w<QLabel>(dlg, "amoResultado")->text().contains("informe a saturação por bases desejada (V2)"));
    w<QDoubleSpinBox>(dlg, "amoV2")->setValue(70);
    w<QDoubleSpinBox>(dlg, "amoPrnt")->setValue(80);
    w<QPushButton>(dlg, "amoGerarMapa")->click();
    // The slash of "t/ha" is replaced by a hyphen in the layer name.
    ASSERT_EQ(desenho->imagensDaCamada(QString::fromUtf8("MAPA - Calcário (t-ha)")).size(), 2u);
    const QString r = w<QLabel>(dlg, "amoResultado")->text();
    EXPECT_TRUE(r.contains("t/ha → ")) << qPrintable(r);
    // (70 − V1) × 8 ÷ 80 with V1 = 40 … 47: between 2.3 and 3 t/ha, over 8 ha.
    EXPECT_TRUE(r.contains("<b>Calcário total: ")) << qPrintable(r);
    EXPECT_TRUE(r.contains("(PRNT 80%)"));
    w<QPushButton>(dlg, "amoTabelaTalhao")->click();
    const auto& tab = desenho->tabelasPendentes().at(0);
    EXPECT_EQ(tab.titulo, QString::fromUtf8("RECOMENDAÇÃO DE CALAGEM"));
    // One column more than the table of a plain analysis; the fourth holds the tonnes of lime.
    EXPECT_EQ(tab.cabecalhos.size(), 4);
    // The cell is text in Brazilian form and needs that locale to be read back. The weighted means
    // stay between the lowest and highest sample, so the total lies between 2.3 × 8 = 18.4 and 3 ×
    // 8 = 24 t. The margin of 0.1 allows for rounding.
    const double total = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(tab.linhas.back()[3]);
    EXPECT_GT(total, 8 * 2.3 - 0.1);
    EXPECT_LT(total, 8 * 3.0 + 0.1);
}

// Three of the eight cells, "nan", "1e400" and "n.d.", are not numbers. The other five are more
// than half, so pH remains an analysis. The samples without a value are left out and counted in
// the result, not drawn as zero.
TEST_F(AmostragemToolTest, ValoresNaoNumericosSaoAvisadosENaoDesenhados)
{
    QByteArray b = "Amostra;pH\n";
    const char* vals[] = {"5", "nan", "1e400", "6", "n.d.", "1e308", "-1e308", "7"};
    const char* nomes[] = {"T-01-01", "T-01-02", "T-01-03", "T-01-04", "T-02-01", "T-02-02", "T-02-03", "T-02-04"};
    for (int i = 0; i < 8; ++i)
        b += QByteArray(nomes[i]) + ";" + vals[i] + "\n";
    QDialog* dlg = comLaudo(b);
    ASSERT_NE(dlg, nullptr);
    w<QDoubleSpinBox>(dlg, "amoResolucao")->setValue(5);
    w<QSpinBox>(dlg, "amoClasses")->setValue(5);
    w<QPushButton>(dlg, "amoGerarMapa")->click();
    const QString r = w<QLabel>(dlg, "amoResultado")->text();
    EXPECT_TRUE(r.contains("(5 pontos,")) << qPrintable(r);
    EXPECT_TRUE(r.contains("3 ponto(s) do laudo sem valor numérico ficaram fora do mapa.")) << qPrintable(r);
    // The map and its legend are still drawn although the values run from -1e308 to 1e308.
    EXPECT_EQ(desenho->imagensDaCamada("MAPA - pH").size(), 2u);
}

TEST_F(AmostragemToolTest, LaudoDeMilharesDeLinhas)
{
    // 6000 lines, most for samples the drawing does not have, repeated names and absurd numbers.
    QByteArray b = "Amostra;pH;V%;CTC\n";
    // The names repeat after 5000, so the last 1000 lines replace earlier samples instead of
    // adding to them. Every seventh line carries 1e308 as its V%.
    for (int i = 0; i < 6000; ++i)
        b += "L-" + QByteArray::number(i % 5000) + ";" + QByteArray::number(4 + (i % 30) / 10.0) + ";" + (i % 7 ? "50" : "1e308") + ";8\n";
    // Adds the eight rows that do have points, without their title line and with the Al cell cut
    // off, so that they fit the three analyses here. These rows end in CRLF and the others in LF,
    // so the file mixes both.
    b += laudoTipico().mid(int(laudoTipico().indexOf('\n')) + 1).replace(";0,1\r\n", "\r\n");
    QDialog* dlg = comLaudo(b);
    ASSERT_NE(dlg, nullptr);
    // 5000 distinct names plus the 8 samples of the drawing.
    EXPECT_EQ(w<QTableWidget>(dlg, "amoTabelaLaudo")->rowCount(), 5008);
    EXPECT_TRUE(w<QLabel>(dlg, "amoInfoLaudo")->text().contains(QString::fromUtf8("8 de 8 pontos do desenho com resultado")));
    w<QDoubleSpinBox>(dlg, "amoResolucao")->setValue(10);
    w<QSpinBox>(dlg, "amoClasses")->setValue(4);
    // Position 0 is liming, since V% and CTC are present, so 1 is pH.
    w<QComboBox>(dlg, "amoAtributo")->setCurrentIndex(1);
    w<QPushButton>(dlg, "amoGerarMapa")->click();
    EXPECT_EQ(desenho->imagensDaCamada("MAPA - pH").size(), 2u);
}

// The window outlives the drawing it was opened for. Its fields and buttons must then neither
// reach the old drawing nor write to the new one.
TEST_F(AmostragemToolTest, DesenhoFechadoComAJanelaAberta)
{
    QDialog* dlg = comLaudo(laudoTipico());
    ASSERT_NE(dlg, nullptr);
    // A QPointer becomes null when the dialog is deleted, so it can still be tested at the end,
    // when the plain pointer may be dangling.
    QPointer<QDialog> vivo(dlg);
    const int commits = host.commits();
    const size_t caixas = host.caixas().size();
    // The widgets are looked up while the window is certain to exist, before the drawing changes
    // under it.
    auto* gerarPontos = w<QPushButton>(dlg, "amoGerarPontos");
    auto* densidade = w<QDoubleSpinBox>(dlg, "amoDensidade");
    auto* csv = w<QPushButton>(dlg, "amoCsv");
    host.novoDesenho();
    densidade->setValue(2);
    gerarPontos->click();
    csv->click();
    // Two buttons were clicked but only one message is expected: the first click reports the
    // problem, and the second has to stay silent.
    ASSERT_EQ(host.caixas().size(), caixas + 1);
    EXPECT_EQ(host.caixas().back().texto, "Abra um desenho primeiro.");
    EXPECT_EQ(host.caixas().back().titulo, kTitulo);
    // The window may go by a deferred deletion, which has to run before its state is checked.
    // Being hidden is accepted as well as being deleted.
    Ferramentas::processarExclusoes();
    EXPECT_TRUE(vivo.isNull() || !vivo->isVisible());
    EXPECT_EQ(host.commits(), commits);
    // The drawing is asked from the host because the member of the fixture still refers to the
    // earlier one.
    EXPECT_FALSE(host.desenho()->temCamada(kAmostras));
}

} // namespace
