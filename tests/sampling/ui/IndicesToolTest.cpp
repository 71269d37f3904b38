// The vegetation-indices dialog driven through the simulated host with real GeoTIFF files written by GDAL
// (5, 4 and 3 bands, no-data, an image beside the plots, a drawing without a zone): widgets and stored
// settings, the image information and band presets, the grid computation and its messages, the index
// and zone maps as undoable batches, the dose total and the prescription ZIP.
#include "common/Ferramentas.h"
#include "common/TestSupport.h"

#include "formats/Zip.h"
#include "frame/PluginTema.h"
#include "sampling/ui/IndicesTool.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

using HostSim::TipoCaixa;
using Ferramentas::retangulo;

namespace {

const QString kTalhoes = QStringLiteral("TALHÕES");
constexpr double kX0 = 600000.0, kY0 = 7400000.0;

// Band b, row r, column c of the test images: red 100, NIR rising eastwards, so that the NDVI of column c
// is 4c / (200 + 4c); the other bands are flat.
const char* const kValor = "100 + (b == 5) * 4 * c + (b == 4) * 2 * c + (b == 2) * 20";

class IndicesToolTest : public Ferramentas::TesteDeJanela {
public:
    void SetUp() override
    {
        TesteDeJanela::SetUp();
        if (!TestSupport::pythonTemModulo("osgeo"))
            GTEST_SKIP() << "python3-gdal ausente";
        desenho->definirFuso(22);
        // T-01: 60 × 40 m; T-02: 30 × 40 m, 10 m to the east.
        desenho->adicionarPolilinha(retangulo(kX0, kY0, 60, 40), kTalhoes);
        desenho->adicionarPolilinha(retangulo(kX0 + 70, kY0, 30, 40), kTalhoes);
        desenho->adicionarTexto(Ferramentas::texto("T-01", {kX0 + 30, kY0 + 20}, kTalhoes));
        desenho->adicionarTexto(Ferramentas::texto("T-02", {kX0 + 85, kY0 + 20}, kTalhoes));
    }

    // A GeoTIFF of 2 m pixels over the plots (west 599990, north 7400050, 60 × 30 pixels).
    QString imagem(const QString& nome, QStringList args = {})
    {
        const QString tif = dir.filePath(nome);
        args = QStringList{tif, "--tamanho", "60", "30", "--pixel", "2", "--oeste", "599990", "--norte", "7400050",
                           "--valor", kValor, "--tipo", "UInt16", "--co", "COMPRESS=DEFLATE,PREDICTOR=2"} +
               args;
        const auto s = TestSupport::rodarOraculo("gdal_multibanda.py", args);
        EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
        return tif;
    }

    QDialog* abrir() { return Ferramentas::abrirJanela(host, vindraIndices); }

    // Opens the dialog on a 5-band raster of the drawing with cells of 10 m.
    QDialog* abrirPronto(const QString& tif)
    {
        desenho->adicionarRaster(KorvRaster{"Drone", tif, 31982, {}, false});
        QDialog* dlg = abrir();
        w<QDoubleSpinBox>(dlg, "ndviCelula")->setValue(10);
        return dlg;
    }

    QString resultado(QDialog* dlg) { return w<QLabel>(dlg, "ndviResultado")->text(); }
    void clicar(QDialog* dlg, const char* nome) { w<QPushButton>(dlg, nome)->click(); }
    void dose(QDialog* dlg, int linha, const QString& texto)
    {
        w<QTableWidget>(dlg, "ndviDoses")->item(linha, 2)->setText(texto);
    }

    QTemporaryDir dir;
};

QString erroEm(const QString& texto)
{
    return QStringLiteral("<span style='color:") + PluginTema::erro() + QStringLiteral("'>") + texto +
           QStringLiteral("</span>");
}

} // namespace

TEST_F(IndicesToolTest, SemDesenhoOuSemTalhoes)
{
    host.fecharDesenho();
    EXPECT_EQ(abrir(), nullptr);
    host.novoDesenho()->adicionarPolilinha({{0, 0}, {10, 0}, {10, 10}}, "ABERTA");
    EXPECT_EQ(abrir(), nullptr);
    const auto c = host.caixas();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].texto, QStringLiteral("Abra um desenho primeiro."));
    EXPECT_EQ(c[1].tipo, TipoCaixa::Informacao);
    EXPECT_EQ(c[1].titulo, QStringLiteral("Índices e Zonas de Manejo"));
    EXPECT_TRUE(c[1].texto.startsWith(QStringLiteral("Não há talhões (polígonos fechados) no desenho.\n\n")));
}

TEST_F(IndicesToolTest, DialogoAjustesEImagensDoDesenho)
{
    {
        QSettings cfg = vindraSettings();
        cfg.setValue("VINDRA/celula", 7.5);
        cfg.setValue("VINDRA/zonas", 0);
        cfg.setValue("VINDRA/zonasPorTalhao", false);
        cfg.setValue("VINDRA/produto", "Cloreto de Potássio");
    }
    desenho->adicionarRaster(KorvRaster{"MDT", "/dados/mdt.tif", 31982, {}, true});
    QDialog* dlg = abrir();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->objectName(), "vindraIndicesDialog");
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Índices e Zonas de Manejo — Vindra"));
    EXPECT_EQ(w<QComboBox>(dlg, "ndviImagem")->count(), 0); // elevation models are left out
    EXPECT_TRUE(w<QLabel>(dlg, "ndviInfoImagem")->text().startsWith(QStringLiteral("Nenhuma imagem: importe")));
    auto* preset = w<QComboBox>(dlg, "ndviPreset");
    ASSERT_EQ(preset->count(), 6);
    EXPECT_EQ(preset->currentIndex(), 0);
    EXPECT_EQ(preset->itemText(5), QStringLiteral("Outra (informar as bandas)"));
    EXPECT_FALSE(w<QSpinBox>(dlg, "ndviBanda0")->isEnabled());
    EXPECT_EQ(w<QSpinBox>(dlg, "ndviBanda0")->value(), 3);
    EXPECT_EQ(w<QSpinBox>(dlg, "ndviBanda4")->specialValueText(), QStringLiteral("—"));
    preset->setCurrentIndex(5);
    EXPECT_TRUE(w<QSpinBox>(dlg, "ndviBanda0")->isEnabled());
    EXPECT_EQ(w<QComboBox>(dlg, "ndviIndice")->count(), 5);
    EXPECT_EQ(w<QComboBox>(dlg, "ndviCamadaTalhoes")->currentText(), kTalhoes);
    EXPECT_EQ(w<QDoubleSpinBox>(dlg, "ndviCelula")->value(), 7.5);
    EXPECT_EQ(w<QSpinBox>(dlg, "ndviZonas")->value(), 1);
    EXPECT_FALSE(w<QCheckBox>(dlg, "ndviPorTalhao")->isChecked());
    EXPECT_TRUE(w<QCheckBox>(dlg, "ndviSuavizar")->isChecked());
    EXPECT_EQ(w<QLineEdit>(dlg, "ndviProduto")->text(), QStringLiteral("Cloreto de Potássio"));
    EXPECT_EQ(w<QLineEdit>(dlg, "ndviUnidade")->text(), QStringLiteral("kg/ha"));
    EXPECT_FALSE(w<QPushButton>(dlg, "ndviExportar")->isEnabled()); // its group starts disabled
    EXPECT_TRUE(w<QCheckBox>(dlg, "ndviGraus")->isChecked());
    clicar(dlg, "ndviGerarIndice");
    EXPECT_EQ(resultado(dlg), erroEm(QStringLiteral("Escolha a imagem.")));
    clicar(dlg, "ndviGerarZonas");
    EXPECT_EQ(resultado(dlg), erroEm(QStringLiteral("Informe o número de zonas de manejo.")));
    EXPECT_EQ(host.commits(), 0);
}

TEST_F(IndicesToolTest, MapaDoIndiceDeImagemDeCincoBandas)
{
    QDialog* dlg = abrirPronto(imagem("drone.tif", {"--bandas", "5"}));
    // Five bands: the RGB preset gives way to the multispectral one.
    EXPECT_EQ(w<QComboBox>(dlg, "ndviPreset")->currentIndex(), 1);
    EXPECT_EQ(w<QSpinBox>(dlg, "ndviBanda4")->value(), 5);
    EXPECT_TRUE(w<QLabel>(dlg, "ndviInfoImagem")->text().startsWith(
        QStringLiteral("drone.tif · 5 banda(s) · pixel de 2,00 m · GeoTIFF 60 × 30")))
        << w<QLabel>(dlg, "ndviInfoImagem")->text().toStdString();

    clicar(dlg, "ndviGerarIndice");
    const QString r = resultado(dlg);
    EXPECT_TRUE(r.startsWith(QStringLiteral("<b>Mapa de NDVI</b> na camada MAPA - NDVI (36 células de 10,0 m).<br>"
                                            "Média por talhão — T-01: 0,")))
        << r.toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral(" · T-02: 0,"))) << r.toStdString();
    EXPECT_EQ(host.commits(), 1);
    EXPECT_EQ(host.ultimaMensagem(), QStringLiteral("Índices — mapa de NDVI na camada MAPA - NDVI. Ctrl+Z desfaz."));
    ASSERT_TRUE(desenho->temCamada("MAPA - NDVI"));
    EXPECT_EQ(desenho->corDaCamada("MAPA - NDVI"), QColor("#9ccc65"));
    const auto imgs = desenho->imagensDaCamada("MAPA - NDVI");
    ASSERT_EQ(imgs.size(), 2u);
    // The legend (640 × 310 pixels for 5 classes) 0.28 of the map's size wide, its top level with the map's.
    EXPECT_DOUBLE_EQ(imgs[1].largura, 28);
    EXPECT_DOUBLE_EQ(imgs[1].altura, 28 * 310 / 640.0);
    EXPECT_DOUBLE_EQ(imgs[1].centro.x(), kX0 + 100 + 0.6 * 28);
    EXPECT_DOUBLE_EQ(imgs[1].centro.y(), kY0 + 40 - imgs[1].altura / 2);
    EXPECT_EQ(imgs[0].imagem.size(), QSize(10, 4));
    EXPECT_EQ(imgs[0].centro, QPointF(kX0 + 50, kY0 + 20));
    EXPECT_EQ(imgs[0].largura, 100);
    EXPECT_EQ(imgs[0].imagem.pixelColor(6, 0).alpha(), 0); // the gap between the plots
    EXPECT_EQ(imgs[0].imagem.pixelColor(0, 0), QColor("#d73027"));
    EXPECT_EQ(imgs[0].imagem.pixelColor(9, 3), QColor("#1a9850"));
    EXPECT_EQ(desenho->conteudo().camadaAtual, "0");
    {
        const QSettings cfg = vindraSettings();
        EXPECT_EQ(cfg.value("VINDRA/celula").toDouble(), 10.0);
        EXPECT_EQ(cfg.value("VINDRA/produto").toString(), "Ureia");
    }
    // Again: the layer is replaced; another index gets its own layer.
    clicar(dlg, "ndviGerarIndice");
    EXPECT_EQ(desenho->imagensDaCamada("MAPA - NDVI").size(), imgs.size());
    w<QComboBox>(dlg, "ndviIndice")->setCurrentIndex(3); // VARI
    clicar(dlg, "ndviGerarIndice");
    EXPECT_TRUE(desenho->temCamada("MAPA - VARI"));
    EXPECT_TRUE(desenho->temCamada("MAPA - NDVI"));
    EXPECT_EQ(host.commits(), 3);
    EXPECT_TRUE(host.desfazer());
    EXPECT_FALSE(desenho->temCamada("MAPA - VARI"));
}

TEST_F(IndicesToolTest, QuatroPorQuatroAmostrasPorCelula)
{
    // NIR alternates between pixel columns: NDVI 0.6 on odd columns and 0 on even ones. Cells of 10 m are
    // read at 4 × 4 samples of 2.5 m, two on each kind of column: every plot's mean is 0.3 (one sample per
    // cell would give 0.6).
    QDialog* dlg = abrirPronto(imagem("listras.tif", {"--valor", "100 + (b == 5) * 300 * (c % 2)"}));
    clicar(dlg, "ndviGerarIndice");
    EXPECT_TRUE(resultado(dlg).endsWith(QStringLiteral("Média por talhão — T-01: 0,300 · T-02: 0,300")))
        << resultado(dlg).toStdString();
}

TEST_F(IndicesToolTest, DeslocamentoDoRasterNoDesenho)
{
    // The image 100 km west of the plots, placed by the raster's offset (drawing = image + offset).
    const QString tif = imagem("deslocada.tif", {"--oeste", "499990", "--valor", "100 + (b == 5) * 300 * (c % 2)"});
    desenho->adicionarRaster(KorvRaster{"Deslocada", tif, 31982, {100000, 0}, false});
    QDialog* dlg = abrir();
    w<QDoubleSpinBox>(dlg, "ndviCelula")->setValue(10);
    clicar(dlg, "ndviGerarIndice");
    EXPECT_TRUE(resultado(dlg).endsWith(QStringLiteral("T-01: 0,300 · T-02: 0,300"))) << resultado(dlg).toStdString();
}

TEST_F(IndicesToolTest, ZonasDosesEPrescricao)
{
    QDialog* dlg = abrirPronto(imagem("drone.tif"));
    w<QSpinBox>(dlg, "ndviZonas")->setValue(3);
    w<QCheckBox>(dlg, "ndviPorTalhao")->setChecked(false);
    w<QLineEdit>(dlg, "ndviProduto")->setText(QStringLiteral("Fósforo MAP"));
    w<QLineEdit>(dlg, "ndviUnidade")->setText(QStringLiteral("t/ha"));
    clicar(dlg, "ndviGerarZonas");
    EXPECT_TRUE(resultado(dlg).startsWith(
        QStringLiteral("<b>3 zonas de manejo</b> (NDVI) na camada ZONAS DE MANEJO - NDVI — zona 1: ")))
        << resultado(dlg).toStdString();
    EXPECT_TRUE(resultado(dlg).endsWith(QStringLiteral("ha.<br>Informe a dose de cada zona para exportar a prescrição.")));
    EXPECT_EQ(host.commits(), 1);
    const auto zonas = desenho->imagensDaCamada("ZONAS DE MANEJO - NDVI");
    ASSERT_EQ(zonas.size(), 2u);
    EXPECT_DOUBLE_EQ(zonas[1].altura, 28 * 222 / 640.0); // 3 classes: 90 + 44 × 3 pixels high
    EXPECT_DOUBLE_EQ(zonas[1].centro.y(), kY0 + 40 - zonas[1].altura / 2 - 0.62 * 28);
    EXPECT_TRUE(w<QPushButton>(dlg, "ndviExportar")->isEnabled());
    auto* t = w<QTableWidget>(dlg, "ndviDoses");
    ASSERT_EQ(t->rowCount(), 3);
    EXPECT_EQ(t->item(0, 0)->text(), QStringLiteral("Zona 1 · menor vigor"));
    EXPECT_EQ(t->item(1, 0)->text(), QStringLiteral("Zona 2"));
    EXPECT_EQ(t->item(2, 0)->text(), QStringLiteral("Zona 3 · maior vigor"));
    EXPECT_FALSE(t->item(1, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(t->item(1, 2)->flags() & Qt::ItemIsEditable);
    double ha = 0;
    for (int r = 0; r < 3; ++r)
        ha += QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(t->item(r, 1)->text());
    EXPECT_NEAR(ha, 0.36, 1e-9); // 36 cells of 100 m²
    EXPECT_EQ(w<QLabel>(dlg, "ndviTotal")->text(), QStringLiteral("Total de Fósforo MAP: <b>0,0 t</b>"));

    // A missing dose stops the export; "85,5" is a number.
    dose(dlg, 0, "120");
    dose(dlg, 1, "85,5");
    clicar(dlg, "ndviExportar");
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].titulo, QStringLiteral("Prescrição"));
    EXPECT_EQ(host.caixas()[0].texto, QStringLiteral("Informe a dose de todas as zonas (número, ex.: 120 ou 85,5)."));
    for (const char* texto : {"abc", "nan", "inf"}) {
        dose(dlg, 2, texto);
        clicar(dlg, "ndviExportar");
    }
    EXPECT_EQ(host.caixas().size(), 4u);
    EXPECT_EQ(host.caixas().back().texto, host.caixas().front().texto);
    // A negative dose is refused before the zone and the file are asked, and adds nothing to the total.
    dose(dlg, 2, "-50");
    clicar(dlg, "ndviExportar");
    ASSERT_EQ(host.caixas().size(), 5u);
    EXPECT_EQ(host.caixas().back().texto, QStringLiteral("A dose da zona 3 precisa ser um número de 0 ou mais."));
    EXPECT_TRUE(host.pedidosDeFuso().empty());
    dose(dlg, 2, "0");
    const QString semTerceira = w<QLabel>(dlg, "ndviTotal")->text();
    dose(dlg, 2, "-50");
    EXPECT_EQ(w<QLabel>(dlg, "ndviTotal")->text(), semTerceira);
    dose(dlg, 2, "60");
    const double a[3] = {QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(t->item(0, 1)->text()),
                         QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(t->item(1, 1)->text()),
                         QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(t->item(2, 1)->text())};
    EXPECT_EQ(w<QLabel>(dlg, "ndviTotal")->text(),
              QStringLiteral("Total de Fósforo MAP: <b>%1 t</b>")
                  .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(120 * a[0] + 85.5 * a[1] + 60 * a[2], 'f', 1)));

    host.responderFuso(22);
    host.responderArquivoSalvar(dir.filePath("saida"));
    clicar(dlg, "ndviExportar");
    const auto d = host.dialogosDeArquivo().back();
    EXPECT_EQ(d.nomePadrao, QStringLiteral("prescricao_fosforo_map.zip"));
    EXPECT_EQ(d.filtro, QStringLiteral("Shapefile compactado (*.zip)"));
    EXPECT_EQ(host.pedidosDeFuso().back().titulo, QStringLiteral("Prescrição — confirmar fuso"));
    EXPECT_EQ(host.ultimaMensagem(),
              QStringLiteral("Prescrição — SHP salvo em %1 (campos ZONA, DOSE, AREA_HA; graus SIRGAS 2000).")
                  .arg(QDir::toNativeSeparators(dir.filePath("saida.zip"))));
    QFile f(dir.filePath("saida.zip"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto membros = OdsWriter::readZip(f.readAll());
    ASSERT_EQ(membros.size(), 5u);
    EXPECT_EQ(membros[0].first, "prescricao_fosforo_map.shp");
    EXPECT_EQ(membros[0].second.size(), 100 + 136 * 36);
    {
        const QSettings cfg = vindraSettings();
        EXPECT_EQ(cfg.value("VINDRA/zonas").toInt(), 3);
        EXPECT_EQ(cfg.value("VINDRA/unidade").toString(), "t/ha");
        EXPECT_FALSE(cfg.value("VINDRA/zonasPorTalhao").toBool());
    }

    // Cancelling the zone prompt ends quietly; UTM output names the zone.
    host.responderFuso(0);
    clicar(dlg, "ndviExportar");
    w<QCheckBox>(dlg, "ndviGraus")->setChecked(false);
    host.responderFuso(22);
    host.responderArquivoSalvar(dir.filePath("utm.ZIP"));
    clicar(dlg, "ndviExportar");
    EXPECT_TRUE(host.ultimaMensagem().endsWith(QStringLiteral("utm.ZIP (campos ZONA, DOSE, AREA_HA; UTM 22S)."))) 
        << host.ultimaMensagem().toStdString();

    // Two zones: the third row goes, the first two keep their doses.
    w<QSpinBox>(dlg, "ndviZonas")->setValue(2);
    clicar(dlg, "ndviGerarZonas");
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->item(0, 2)->text(), "120");
    EXPECT_EQ(t->item(1, 0)->text(), QStringLiteral("Zona 2 · maior vigor"));

    // An index map rebuilds the grid without zones: the export then finds no zoned cell.
    clicar(dlg, "ndviGerarIndice");
    host.responderFuso(22);
    host.responderArquivoSalvar(dir.filePath("vazio.zip"));
    clicar(dlg, "ndviExportar");
    EXPECT_EQ(host.caixas().back().texto, QStringLiteral("Não foi possível salvar:\nNenhuma célula com zona."));
    EXPECT_FALSE(QFile::exists(dir.filePath("vazio.zip")));
    w<QLineEdit>(dlg, "ndviUnidade")->clear();
    EXPECT_EQ(w<QLabel>(dlg, "ndviTotal")->text(), QStringLiteral("Total de Fósforo MAP: <b>0,0 unid.</b>"));
}

TEST_F(IndicesToolTest, FotoRgbEQuatroBandasPorArquivo)
{
    desenho->adicionarRaster(KorvRaster{"", imagem("satelite.tif", {"--bandas", "4"}), 31982, {}, false});
    QDialog* dlg = abrir();
    auto* preset = w<QComboBox>(dlg, "ndviPreset");
    EXPECT_EQ(w<QComboBox>(dlg, "ndviImagem")->itemText(0), "satelite.tif"); // no name: the file name
    EXPECT_EQ(preset->currentIndex(), 3);
    EXPECT_EQ(w<QSpinBox>(dlg, "ndviBanda4")->value(), 4);

    // An RGB photo opened as a file: the multispectral preset switches to the RGB photo.
    const QString foto = imagem("foto.tif", {"--bandas", "3", "--tipo", "Byte", "--valor", "60 + 40 * (b == 2) + c"});
    preset->setCurrentIndex(1);
    host.responderArquivoAbrir(foto);
    clicar(dlg, "ndviAbrir");
    EXPECT_EQ(host.dialogosDeArquivo().back().titulo, QStringLiteral("Imagem de drone ou satélite"));
    EXPECT_EQ(host.dialogosDeArquivo().back().filtro, QStringLiteral("GeoTIFF (*.tif *.tiff)"));
    EXPECT_EQ(w<QComboBox>(dlg, "ndviImagem")->currentText(), "foto.tif");
    EXPECT_EQ(preset->currentIndex(), 0);
    // A second file replaces the first file's item.
    host.responderArquivoAbrir(foto);
    clicar(dlg, "ndviAbrir");
    EXPECT_EQ(w<QComboBox>(dlg, "ndviImagem")->count(), 2);

    // "Outra" is never switched away from, not even by a 3-band image.
    preset->setCurrentIndex(5);
    w<QComboBox>(dlg, "ndviImagem")->setCurrentIndex(0);
    w<QComboBox>(dlg, "ndviImagem")->setCurrentIndex(1);
    EXPECT_EQ(preset->currentIndex(), 5);

    preset->setCurrentIndex(0);
    w<QDoubleSpinBox>(dlg, "ndviCelula")->setValue(10);
    clicar(dlg, "ndviGerarIndice");
    EXPECT_EQ(resultado(dlg), erroEm(QStringLiteral("A imagem não tem o necessário: o NDVI precisa da banda "
                                                    "infravermelho (NIR). Para foto RGB comum use VARI ou GLI.")));
    w<QComboBox>(dlg, "ndviIndice")->setCurrentIndex(4); // GLI
    clicar(dlg, "ndviGerarIndice");
    EXPECT_TRUE(resultado(dlg).startsWith(QStringLiteral("<b>Mapa de GLI</b>"))) << resultado(dlg).toStdString();
    EXPECT_TRUE(desenho->temCamada("MAPA - GLI"));
}

TEST_F(IndicesToolTest, SemDadoImagemAoLadoECelulas)
{
    // No data over T-02 (x ≥ 600070: columns 40 … 59), written as 0 with no-data 0.
    const QString buraco = imagem("buraco.tif", {"--nodata", "0", "--valor", QString(kValor) + " if c < 40 else 0"});
    QDialog* dlg = abrirPronto(buraco);
    clicar(dlg, "ndviGerarIndice");
    EXPECT_TRUE(resultado(dlg).contains(QStringLiteral("T-01: 0,"))) << resultado(dlg).toStdString();
    EXPECT_FALSE(resultado(dlg).contains(QStringLiteral("T-02")));

    w<QDoubleSpinBox>(dlg, "ndviCelula")->setValue(0);
    clicar(dlg, "ndviGerarIndice");
    EXPECT_EQ(resultado(dlg), erroEm(QStringLiteral("Informe o tamanho da célula.")));
    // A plot of 3 × 2 km at 0,5 m: refused before the grid is built or the image read.
    desenho->adicionarPolilinha(retangulo(kX0 - 3000, kY0 - 2000, 3000, 2000), kTalhoes);
    w<QDoubleSpinBox>(dlg, "ndviCelula")->setValue(0.5);
    clicar(dlg, "ndviGerarIndice");
    EXPECT_EQ(resultado(dlg), erroEm(QStringLiteral("Grade grande demais: 6.200 × 4.080 células (máximo "
                                                    "5.000.000). Aumente o tamanho da célula.")));

    // An image beside the plots: read, but no cell is valid.
    const QString longe = imagem("longe.tif", {"--oeste", "650000"});
    host.responderArquivoAbrir(longe);
    clicar(dlg, "ndviAbrir");
    w<QDoubleSpinBox>(dlg, "ndviCelula")->setValue(10);
    w<QSpinBox>(dlg, "ndviZonas")->setValue(3);
    clicar(dlg, "ndviGerarZonas");
    EXPECT_EQ(resultado(dlg), erroEm(QStringLiteral("A imagem não cobre os talhões (confira se está no mesmo fuso).")));
    EXPECT_EQ(host.commits(), 1);
    EXPECT_FALSE(desenho->temCamada("ZONAS DE MANEJO - NDVI"));
}

TEST_F(IndicesToolTest, DesenhoSemFusoPedeOFusoDoArquivo)
{
    desenho->definirFuso(0);
    QDialog* dlg = abrir();
    const QString tif = imagem("drone.tif");
    // Cancelled: no image.
    host.responderArquivoAbrir(tif);
    host.responderFuso(0);
    clicar(dlg, "ndviAbrir");
    EXPECT_TRUE(w<QLabel>(dlg, "ndviInfoImagem")->text().startsWith(QStringLiteral("Nenhuma imagem")));
    // Answered once, then kept for the dialog's life.
    w<QComboBox>(dlg, "ndviPreset")->setCurrentIndex(1);
    host.responderFuso(22);
    w<QDoubleSpinBox>(dlg, "ndviCelula")->setValue(10);
    clicar(dlg, "ndviGerarIndice");
    EXPECT_TRUE(resultado(dlg).startsWith(QStringLiteral("<b>Mapa de NDVI</b>"))) << resultado(dlg).toStdString();
    clicar(dlg, "ndviGerarIndice");
    EXPECT_EQ(host.pedidosDeFuso().size(), 2u);
    EXPECT_EQ(host.pedidosDeFuso()[0].titulo, QStringLiteral("Índices e Zonas de Manejo"));
}

TEST_F(IndicesToolTest, DesenhoFechadoFechaAJanela)
{
    QDialog* dlg = abrirPronto(imagem("drone.tif"));
    QPointer<QDialog> vivo(dlg);
    host.novoDesenho();
    clicar(dlg, "ndviGerarIndice");
    ASSERT_EQ(host.caixas().size(), 1u);
    EXPECT_EQ(host.caixas()[0].texto, QStringLiteral("Abra um desenho primeiro."));
    Ferramentas::processarExclusoes();
    EXPECT_TRUE(vivo.isNull());
    EXPECT_EQ(host.commits(), 0);
}

TEST_F(IndicesToolTest, FotoComAlfaDaOsMesmosMapasQueSemAlfa)
{
    // An RGB drone photo (red, green, blue unlike each other) as it comes with and without an alpha band,
    // compressed or not; the one transparent pixel lies outside the plots.
    const QStringList rgb{"--bandas", "3", "--tipo", "Byte", "--valor", "40 + 30 * (b == 2) + 25 * (b == 1) + 2 * c"};
    const QStringList fotos[] = {rgb, rgb + QStringList{"--alfa", "0", "0"},
                                 rgb + QStringList{"--alfa", "0", "0", "--co", ""}};
    for (int k = 0; k < 3; ++k)
        desenho->adicionarRaster(KorvRaster{QStringLiteral("Foto %1").arg(k),
                                            imagem(QStringLiteral("foto%1.tif").arg(k), fotos[k]), 31982, {}, false});
    QDialog* dlg = abrir();
    w<QDoubleSpinBox>(dlg, "ndviCelula")->setValue(10);
    QString rotulo;
    QImage mapa;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        w<QComboBox>(dlg, "ndviImagem")->setCurrentIndex(k);
        EXPECT_EQ(w<QComboBox>(dlg, "ndviPreset")->currentIndex(), 0);
        EXPECT_TRUE(w<QLabel>(dlg, "ndviInfoImagem")->text().contains(QStringLiteral(" · 3 banda(s) · ")))
            << w<QLabel>(dlg, "ndviInfoImagem")->text().toStdString();
        w<QComboBox>(dlg, "ndviIndice")->setCurrentIndex(0); // NDVI: no infrared in a photo
        clicar(dlg, "ndviGerarIndice");
        EXPECT_TRUE(resultado(dlg).contains(QStringLiteral("Para foto RGB comum use VARI ou GLI."))) << resultado(dlg).toStdString();
        w<QComboBox>(dlg, "ndviIndice")->setCurrentIndex(3); // VARI
        clicar(dlg, "ndviGerarIndice");
        const auto imgs = desenho->imagensDaCamada("MAPA - VARI");
        ASSERT_FALSE(imgs.empty()) << resultado(dlg).toStdString();
        if (k == 0) {
            rotulo = resultado(dlg);
            mapa = imgs[0].imagem;
            EXPECT_TRUE(rotulo.contains(QStringLiteral("T-01: 0,"))) << rotulo.toStdString();
            continue;
        }
        EXPECT_EQ(resultado(dlg), rotulo);
        EXPECT_EQ(imgs[0].imagem, mapa);
    }
}
