/*
 * Lets the user turn a GeoTIFF into a vegetation index map, split the plots into management zones
 * and export one dose per zone as a zipped shapefile. vindraIndices builds the widgets and
 * connects them to the other functions, which share one Estado. Both generating buttons go through
 * calcularGrade, which reads plots and image bands into the shared grid; gerarIndice then draws
 * the index, while gerarZonas splits the grid and fills the dose table. gerarZonas also enables
 * the prescription group, since atualizarTotal and exportar combine table rows with the grid's
 * zones.
 */
#include "sampling/ui/IndicesTool.h"

#include "formats/Numeros.h"
#include "host_sdk/KorvHost.h"
#include "plots/Talhoes.h"
#include "plots/ui/DesenhoTalhoes.h"
#include "frame/AjustesGuardados.h"
#include "frame/DesenhoVivo.h"
#include "frame/Formulario.h"
#include "frame/PluginTema.h"
#include "sampling/Amostragem.h"
#include "sampling/Indices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

const QString kTitulo = QStringLiteral("Índices e Zonas de Manejo");
const QString kTituloPrescricao = QStringLiteral("Prescrição");
const QString kCorCamada = QStringLiteral("#9ccc65");
const QString kOutra = QStringLiteral("Outra (informar as bandas)");

// Settings keys with their defaults.
const QString kChaveCelula = QStringLiteral("VINDRA/celula");
const QString kChaveZonas = QStringLiteral("VINDRA/zonas");
const QString kChavePorTalhao = QStringLiteral("VINDRA/zonasPorTalhao");
const QString kChaveProduto = QStringLiteral("VINDRA/produto");
const QString kChaveUnidade = QStringLiteral("VINDRA/unidade");
// Zero is refused by calcularGrade, so with no saved setting the user has to choose a cell size
// before anything is drawn.
constexpr double kPadraoCelula = 0.0;
// One zone is refused by gerarZonas, so this default also makes the user choose a number.
constexpr int kPadraoZonas = 1;
constexpr bool kPadraoPorTalhao = true;
const QString kPadraoProduto = QStringLiteral("Ureia");
const QString kPadraoUnidade = QStringLiteral("kg/ha");

// Most samples read from the image at once (about 64 MB of floats per band).
constexpr long long kMaxAmostras = 16'000'000;

// State of one open dialog, held by shared pointer in the signal lambdas so that it lives as long
// as they do. The widget pointers do not own anything: Qt's parent chain deletes the widgets.
struct Estado {
    JanelaDeDesenho janela;
    // Rebuilt by calcularGrade and given its zones by gerarZonas; atualizarTotal and exportar
    // later read it from here without calculating it again.
    Indices::Grade grade;
    // Celula::talhao is an index into this list, so it is refreshed together with the grid.
    std::vector<Talhoes::Talhao> talhoes;
    QString arquivo;      // the GeoTIFF of "Abrir arquivo..."
    int fusoDoArquivo = 0; // zone given for it when the drawing has none
    QLocale br{QLocale::Portuguese, QLocale::Brazil};
    QComboBox* imagem = nullptr;
    QComboBox* preset = nullptr;
    // Filled by position in grupoImagem; aplicarPredefinicao and calcularGrade rely on the same
    // order.
    std::vector<QSpinBox*> bandas; // azul, verde, vermelho, rededge, nir
    QLabel* info = nullptr;
    QComboBox* indice = nullptr;
    QComboBox* camadaTalhoes = nullptr;
    QDoubleSpinBox* celula = nullptr;
    QSpinBox* zonas = nullptr;
    QCheckBox* porTalhao = nullptr;
    QCheckBox* suavizar = nullptr;
    QLabel* resultado = nullptr;
    QGroupBox* prescricao = nullptr;
    QLineEdit* produto = nullptr;
    QLineEdit* unidade = nullptr;
    QTableWidget* doses = nullptr;
    QLabel* total = nullptr;
    QCheckBox* graus = nullptr;
};
using EstadoPtr = std::shared_ptr<Estado>;

// What the host needs to read one image: path, coordinate system and the shift between image and
// drawing coordinates.
struct Fonte {
    QString caminho;
    int epsg = 0;
    // Drawing position minus this shift gives the position in the image; it stays zero for an
    // opened file.
    QPointF deslocamento;
};

// Ties each settings key to its default and its widget. The same list serves lerAjustes and
// gravarAjustes, so a new setting is added only here. The widgets must already exist when it is
// called.
std::vector<AjusteGuardado> ajustes(const Estado& s)
{
    return {{kChaveCelula, kPadraoCelula, s.celula}, {kChaveZonas, kPadraoZonas, s.zonas},
            {kChavePorTalhao, kPadraoPorTalhao, s.porTalhao}, {kChaveProduto, kPadraoProduto, s.produto},
            {kChaveUnidade, kPadraoUnidade, s.unidade}};
}

// The text goes into the label as HTML, so callers escape messages that come from the host or from
// Indices before passing them in.
QString emErro(const QString& texto)
{
    return QStringLiteral("<span style='color:") + PluginTema::erro() + QStringLiteral("'>") + texto +
           QStringLiteral("</span>");
}

// Returns false in every case, so that a check in calcularGrade can show its reason and leave in
// one statement.
bool falhar(const EstadoPtr& s, const QString& texto)
{
    s->resultado->setText(emErro(texto));
    return false;
}

// The item data holds the enum value, so the order of the list can change without affecting the
// choice.
Indices::Indice indiceEscolhido(const Estado& s)
{
    return Indices::Indice(s.indice->currentData().toInt());
}

// The image of the current list item, looked up anew. An opened file in a drawing without a UTM zone
// asks for the zone once, instead of reading the image in a system that is not UTM.
bool fonteDaImagem(const EstadoPtr& s, Fonte* f)
{
    KorvHost* host = s->janela.host;
    // An empty list has no current item, which happens when the drawing has no usable image and no
    // file was opened.
    if (s->imagem->currentIndex() < 0)
        return false;
    // The item data is -1 for the opened file, otherwise an index into the drawing's rasters().
    const int dado = s->imagem->currentData().toInt();
    if (dado == -1) {
        // The drawing's own zone comes first; the zone typed earlier for the file is used only
        // when the drawing has none.
        int fuso = host->utmZone();
        if (fuso <= 0)
            fuso = s->fusoDoArquivo;
        if (fuso <= 0) {
            fuso = host->askUtmZone(s->janela.janela.data(), kTitulo,
                                    QStringLiteral("O desenho não tem fuso UTM definido. Fuso (SIRGAS 2000 / UTM "
                                                   "sul) das coordenadas do desenho:"),
                                    0);
            // On cancel nothing is stored, so the next call asks again.
            if (fuso <= 0)
                return false;
            s->fusoDoArquivo = fuso;
        }
        *f = {s->arquivo, host->epsgForZone(fuso), QPointF()};
    } else {
        const std::vector<KorvRaster> rasters = s->janela.desenho->rasters();
        // The list is fetched anew while the index dates from when the dialog was built, so it is
        // checked against the current size.
        if (dado < 0 || size_t(dado) >= rasters.size())
            return false;
        const KorvRaster& r = rasters[size_t(dado)];
        *f = {r.caminho, r.epsg, r.deslocamento};
    }
    return !f->caminho.isEmpty();
}

void aplicarPredefinicao(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    const std::vector<Indices::Predefinicao> p = Indices::predefinicoes();
    const int i = s->preset->currentIndex();
    // "Outra" is added after the named presets, so its index equals p.size() and falls outside the
    // list.
    const bool outra = i < 0 || size_t(i) >= p.size();
    for (QSpinBox* b : s->bandas)
        b->setEnabled(outra);
    // The values of the last preset stay in the now editable boxes as a starting point.
    if (outra)
        return;
    const Indices::Bandas& b = p[size_t(i)].bandas;
    // Same order as the boxes in s->bandas; changing one without the other would put bands in the
    // wrong place.
    const int valores[5] = {b.azul, b.verde, b.vermelho, b.rededge, b.nir};
    for (int k = 0; k < 5; ++k)
        s->bandas[size_t(k)]->setValue(valores[k]);
}

// The named preset that suits the band count, or the current one; "Outra" is never switched away from.
int predefinicaoPelasBandas(int atual, int bandas)
{
    // Positions in the preset list, which must agree with the order and number of
    // Indices::predefinicoes(). Inserting or moving a preset there means changing these too.
    constexpr int kRgb = 0, kMulti = 1, kSatelite = 3, kNomeadas = 5;
    if (atual < 0 || atual >= kNomeadas)
        return atual;
    // Examples: 3 bands with preset 1 selected gives 0; 5 bands with preset 0 gives 1.
    if (bandas == 3 && atual != kRgb)
        return kRgb;
    if (bandas > 4 && atual == kRgb)
        return kMulti;
    // With 4 bands only presets 0 and 1 are replaced, by 3; presets 2 and 4 are kept as the user's
    // choice.
    if (bandas == 4 && (atual == kRgb || atual == kMulti))
        return kSatelite;
    return atual;
}

// Describes the selected image and adjusts the preset to its band count. Runs when the dialog
// opens, when the selection changes and after a file is opened.
void atualizarInfo(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    Fonte f;
    if (!fonteDaImagem(s, &f)) {
        s->info->setText(QStringLiteral("Nenhuma imagem: importe o GeoTIFF (Selvara > Importar GeoTIFF/DEM) ou use "
                                        "\"Abrir arquivo...\"."));
        return;
    }
    int bandas = 0;
    double pixel = 0;
    QString descricao, erro;
    const QString nome = QFileInfo(f.caminho).fileName();
    if (!s->janela.host->rasterInfo(f.caminho, f.epsg, &bandas, &pixel, &descricao, &erro)) {
        // A failure without a message still leaves the file name on show, so the label is not
        // blank.
        s->info->setText(erro.isEmpty() ? nome : emErro(erro.toHtmlEscaped()));
        return;
    }
    s->info->setText(QStringLiteral("%1 · %2 banda(s) · pixel de %3 m · %4")
                         .arg(nome)
                         .arg(bandas)
                         .arg(s->br.toString(pixel, 'f', 2), descricao));
    const int nova = predefinicaoPelasBandas(s->preset->currentIndex(), bandas);
    // Changing the index fires currentIndexChanged, and through it aplicarPredefinicao fills the
    // band boxes; nothing else is needed here.
    if (nova != s->preset->currentIndex())
        s->preset->setCurrentIndex(nova);
}

void abrirArquivo(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    const QString caminho = s->janela.host->openFileName(s->janela.janela.data(),
                                                         QStringLiteral("Imagem de drone ou satélite"),
                                                         QStringLiteral("GeoTIFF (*.tif *.tiff)"));
    if (caminho.isEmpty())
        return;
    // Stored before the list changes, because fonteDaImagem takes the path of the -1 item from
    // here.
    s->arquivo = caminho;
    {
        // Removing, adding and selecting would each be able to fire atualizarInfo on a
        // half-changed list. With signals blocked it runs just once, below, also when the same
        // file is chosen again.
        const QSignalBlocker bloqueio(s->imagem);
        // The list keeps at most one opened file: the earlier -1 item goes before the new one is
        // added.
        const int antigo = s->imagem->findData(-1);
        if (antigo >= 0)
            s->imagem->removeItem(antigo);
        s->imagem->addItem(QFileInfo(caminho).fileName(), -1);
        s->imagem->setCurrentIndex(s->imagem->count() - 1);
    }
    atualizarInfo(s);
}

// Plots, grid and cell values for the current image, index and cell; false with the reason in the
// result label.
bool calcularGrade(const EstadoPtr& s)
{
    KorvDesenho* d = s->janela.desenho;
    KorvHost* host = s->janela.host;
    s->talhoes = talhoesDoDesenho(d, s->camadaTalhoes->currentText());
    Fonte f;
    if (!fonteDaImagem(s, &f))
        return falhar(s, QStringLiteral("Escolha a imagem."));
    const Indices::Indice indice = indiceEscolhido(*s);
    // The boxes are read rather than the preset, so presets and hand-typed bands take the same
    // path.
    const Indices::Bandas b{s->bandas[0]->value(), s->bandas[1]->value(), s->bandas[2]->value(),
                            s->bandas[3]->value(), s->bandas[4]->value()};
    std::vector<int> lista;
    QString erro;
    // Fills lista with the bands this index needs; only those are read from the image, and
    // preencher receives the values in that order.
    if (!Indices::bandasNecessarias(indice, b, &lista, &erro))
        return falhar(s, QStringLiteral("A imagem não tem o necessário: ") + erro.toHtmlEscaped() +
                             QStringLiteral(". Para foto RGB comum use VARI ou GLI."));
    const double celula = s->celula->value();
    // Written as a negation so that a value that is not a number would be refused as well.
    if (!(celula > 0))
        return falhar(s, QStringLiteral("Informe o tamanho da célula."));
    // Sized before anything is built: a small cell over a large farm would exhaust memory.
    long long colunas = 0, linhas = 0;
    Indices::dimensoesDaGrade(s->talhoes, celula, &colunas, &linhas);
    // Multiplied as doubles, because the product of two very large counts could overflow a 64-bit
    // integer and slip under the limit.
    if (double(colunas) * double(linhas) > double(Indices::kMaxPosicoes))
        return falhar(s, QStringLiteral("Grade grande demais: %1 × %2 células (máximo %3). Aumente o tamanho da "
                                        "célula.")
                             .arg(s->br.toString(colunas), s->br.toString(linhas),
                                  s->br.toString(Indices::kMaxPosicoes)));
    s->grade = Indices::gradeDosTalhoes(s->talhoes, celula);
    if (s->grade.celulas.empty())
        return falhar(s, QStringLiteral("Nenhuma célula dentro dos talhões."));
    // Rounded, not truncated: a division that lands at 119.9999 instead of 120 would otherwise
    // lose a whole column or row.
    const long long K = std::llround(s->grade.largura / celula), L = std::llround(s->grade.altura / celula);
    // Each cell is sampled k × k times, with the largest k from 4 down to 2 that keeps within
    // kMaxAmostras. 1000 × 1000 cells give 4 (exactly 16 million samples); 2000 × 1500 cells give
    // 48 million at 4, 27 million at 3 and 12 million at 2, so k is 2. If none fits, each cell
    // gets one sample.
    int k = 1;
    for (int fator : {4, 3, 2})
        if ((fator * K) * (fator * L) <= kMaxAmostras) {
            k = fator;
            break;
        }
    const int ka = int(k * K), la = int(k * L);
    // The grid is in drawing coordinates and the image may have been shifted when placed, so the
    // shift is taken off: a grid starting at x = 510 with a shift of 10 is read from x = 500.
    const QRectF area(s->grade.x0 - f.deslocamento.x(), s->grade.y0 - f.deslocamento.y(), s->grade.largura,
                      s->grade.altura);
    std::vector<std::vector<float>> valores;
    if (!host->readRaster(f.caminho, f.epsg, area, QSize(ka, la), lista, &valores, &erro))
        return falhar(s, QStringLiteral("Não foi possível ler a imagem: ") + erro.toHtmlEscaped());
    const size_t amostras = size_t(ka) * size_t(la);
    // preencher is told only ka and la, so there must be one list per requested band with exactly
    // ka × la samples in each; a short reply stops here.
    bool completo = valores.size() == lista.size();
    for (const auto& v : valores)
        completo = completo && v.size() == amostras;
    if (!completo)
        return falhar(s, QStringLiteral("Não foi possível ler a imagem: resposta incompleta do leitor de imagens."));
    Indices::preencher(s->grade, indice, valores, ka, la);
    if (std::none_of(s->grade.celulas.begin(), s->grade.celulas.end(),
                     [](const Indices::Celula& c) { return c.valido; }))
        return falhar(s, QStringLiteral("A imagem não cobre os talhões (confira se está no mesmo fuso)."));
    return true;
}

// Draws a map image and its legend on a layer of their own. Running it again for the same layer
// name replaces the earlier map, and anything else on that layer goes with it.
void desenharMapa(const EstadoPtr& s, const Amostragem::Mapa& m, const QString& camada, const QString& titulo,
                  int decimais, const QStringList& rotulos, bool legendaAbaixo)
{
    KorvDesenho* d = s->janela.desenho;
    if (d->layers().contains(camada))
        d->removeLayer(camada);
    d->addLayer(camada, QColor(kCorCamada));
    // Remembered so that the user's current layer can be set again after the images are added.
    const QString atual = d->currentLayer();
    d->setCurrentLayer(camada);
    // addImage is given the centre of the image, hence the half width and half height.
    d->addImage(m.imagem, QPointF(m.x0 + m.largura / 2, m.y0 + m.altura / 2), m.largura, m.altura, camada);
    const QImage legenda = Amostragem::legenda(m, titulo, decimais, rotulos);
    if (!legenda.isNull() && legenda.width() > 0) {
        // The legend is 0.28 of the map's longer side wide and keeps its pixel proportions. A 1000
        // × 500 m map gives W = 280; a 200 × 300 pixel legend then gets H = 420.
        const double W = 0.28 * std::max(m.largura, m.altura);
        const double H = W * legenda.height() / legenda.width();
        // Aligns the top of the legend with the top of the map. The zones legend is lowered by
        // 0.62 W, so it does not start at the same spot as the index legend beside the same grid.
        const double y = m.y0 + m.altura - H / 2 - (legendaAbaixo ? 0.62 * W : 0.0);
        // The centre lies 0.6 W right of the map and half the legend is 0.5 W, which leaves a gap
        // of 0.1 W.
        d->addImage(legenda, QPointF(m.x0 + m.largura + 0.6 * W, y), W, H, camada);
    }
    if (!atual.isEmpty())
        d->setCurrentLayer(atual);
    s->janela.host->commitChanges();
}

void gerarIndice(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela) || !calcularGrade(s))
        return;
    // Saved only once the grid has been calculated, so inputs that were refused do not replace the
    // stored settings.
    gravarAjustes(ajustes(*s));
    const Amostragem::Mapa m = Indices::mapaDoIndice(s->grade, 5);
    const QString nome = Indices::nome(indiceEscolhido(*s));
    desenharMapa(s, m, QStringLiteral("MAPA - ") + nome, nome, 2, {}, false);
    // Mean index per plot over its valid cells: two cells of 0.6 and 0.8 give 0.700. The cell's
    // plot index is checked before it is used on these lists.
    std::vector<double> soma(s->talhoes.size(), 0.0);
    std::vector<int> conta(s->talhoes.size(), 0);
    for (const Indices::Celula& c : s->grade.celulas)
        if (c.valido && c.talhao >= 0 && size_t(c.talhao) < soma.size()) {
            soma[size_t(c.talhao)] += c.valor;
            ++conta[size_t(c.talhao)];
        }
    QStringList medias;
    for (size_t t = 0; t < s->talhoes.size(); ++t)
        if (conta[t] > 0)
            medias << QStringLiteral("%1: %2").arg(s->talhoes[t].nome, s->br.toString(soma[t] / conta[t], 'f', 3));
    s->resultado->setText(QStringLiteral("<b>Mapa de %1</b> na camada MAPA - %1 (%2 células de %3 m).<br>Média por "
                                         "talhão — %4")
                              .arg(nome, s->br.toString(qlonglong(s->grade.celulas.size())),
                                   s->br.toString(s->grade.celula, 'f', 1),
                                   medias.join(QStringLiteral(" · ")).toHtmlEscaped()));
    s->janela.host->showMessage(QStringLiteral("Índices — mapa de %1 na camada MAPA - %1. Ctrl+Z desfaz.").arg(nome));
}

// Zone 1 is labelled as the weakest and zone Z as the strongest, so the labels depend on zonear
// numbering the zones in rising order. With Z = 3 the middle one is just "Zona 2".
QString rotuloDaZona(int z, int Z)
{
    if (z == 1)
        return QStringLiteral("Zona 1 · menor vigor");
    if (z == Z)
        return QStringLiteral("Zona %1 · maior vigor").arg(Z);
    return QStringLiteral("Zona %1").arg(z);
}

// Hectares of each zone 1 … n in the grid's current zones.
std::vector<double> areasDasZonas(const Indices::Grade& g, int n)
{
    // A negative count becomes zero before the conversion, since as size_t it would turn into an
    // enormous size.
    std::vector<double> a(size_t(std::max(n, 0)), 0.0);
    for (const Indices::Celula& c : g.celulas)
        if (c.zona >= 1 && c.zona <= n)
            a[size_t(c.zona - 1)] += g.celula * g.celula / 10000.0;
    return a;
}

// Multiplies each dose by its zone's hectares and sums: 120 on 2.5 ha plus 80 on 4 ha gives 620.
// It runs on every edit of dose, product or unit, so half-typed input is normal.
void atualizarTotal(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    const int linhas = s->doses->rowCount();
    const std::vector<double> areas = areasDasZonas(s->grade, linhas);
    double total = 0;
    for (int r = 0; r < linhas; ++r) {
        const QTableWidgetItem* it = s->doses->item(r, 2);
        bool ok = false;
        const double dose = s->br.toDouble(it ? it->text() : QString(), &ok);
        // Row r belongs to zone r + 1. An empty, unreadable or refused dose adds nothing here;
        // exportar is where it stops the user with a warning.
        if (ok && Indices::erroDaDose(r + 1, dose).isEmpty())
            total += dose * areas[size_t(r)];
    }
    // The total is a quantity, not a rate, so only the part before the slash is kept: "kg/ha"
    // becomes "kg". An empty unit or "/ha" falls back to "unid.".
    QString unidade = s->unidade->text().trimmed().section(QLatin1Char('/'), 0, 0).trimmed();
    if (unidade.isEmpty())
        unidade = QStringLiteral("unid.");
    s->total->setText(QStringLiteral("Total de %1: <b>%2 %3</b>")
                          .arg(s->produto->text().toHtmlEscaped(), s->br.toString(total, 'f', 1),
                               unidade.toHtmlEscaped()));
}

void gerarZonas(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    // Checked before calcularGrade so that the image is not read for nothing.
    if (s->zonas->value() <= 1) {
        falhar(s, QStringLiteral("Informe o número de zonas de manejo."));
        return;
    }
    if (!calcularGrade(s))
        return;
    gravarAjustes(ajustes(*s));
    const int Z = s->zonas->value();
    const QString nome = Indices::nome(indiceEscolhido(*s));
    // Must come after calcularGrade and before the map and the areas, which both read the zones it
    // writes into the grid.
    Indices::zonear(s->grade, Z, s->porTalhao->isChecked(), s->suavizar->isChecked());
    QStringList rotulos;
    for (int z = 1; z <= Z; ++z)
        rotulos << rotuloDaZona(z, Z);
    desenharMapa(s, Indices::mapaDasZonas(s->grade, Z), QStringLiteral("ZONAS DE MANEJO - ") + nome,
                 QStringLiteral("Zonas de manejo (") + nome + QStringLiteral(")"), 3, rotulos, true);
    const std::vector<double> areas = areasDasZonas(s->grade, Z);
    QStringList linhas;
    {
        // Setting items would fire cellChanged, and atualizarTotal would run on a half-filled
        // table. It is called once after the table is complete.
        const QSignalBlocker bloqueio(s->doses);
        s->doses->setRowCount(Z);
        for (int z = 1; z <= Z; ++z) {
            const QString ha = s->br.toString(areas[size_t(z - 1)], 'f', 2);
            auto* rotulo = new QTableWidgetItem(rotulos[z - 1]);
            auto* area = new QTableWidgetItem(ha);
            // Zone name and area are results of the calculation, so only the dose column stays
            // editable.
            for (QTableWidgetItem* it : {rotulo, area})
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            s->doses->setItem(z - 1, 0, rotulo);
            s->doses->setItem(z - 1, 1, area);
            // Only a missing dose item is created, so doses already typed survive a new run. Rows
            // dropped by setRowCount lose theirs.
            if (!s->doses->item(z - 1, 2))
                s->doses->setItem(z - 1, 2, new QTableWidgetItem);
            linhas << QStringLiteral("zona %1: %2 ha").arg(z).arg(ha);
        }
    }
    // The export needs zones and a filled table, and both exist from here on.
    s->prescricao->setEnabled(true);
    atualizarTotal(s);
    s->resultado->setText(QStringLiteral("<b>%1 zonas de manejo</b> (%2) na camada ZONAS DE MANEJO - %2 — %3.<br>"
                                         "Informe a dose de cada zona para exportar a prescrição.")
                              .arg(Z)
                              .arg(nome, linhas.join(QStringLiteral(" · "))));
    s->janela.host->showMessage(
        QStringLiteral("Índices — %1 zonas de manejo pelo %2. Ctrl+Z desfaz.").arg(Z).arg(nome));
}

// "prescricao_" and the product in lower case, without accents, other characters runs of "_".
QString nomeBase(const QString& produto)
{
    const QString p = produto.trimmed();
    if (p.isEmpty())
        return QStringLiteral("prescricao");
    // Decomposition splits "á" into "a" and a combining accent, which the next line removes.
    // Without it the whole letter would become "_". Lower case comes first because the last
    // pattern replaces capitals.
    QString s = (QStringLiteral("prescricao_") + p.toLower()).normalized(QString::NormalizationForm_D);
    s.remove(QRegularExpression(QStringLiteral("[\\x{0300}-\\x{036f}]")));
    s.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]+")), QStringLiteral("_"));
    return s;
}

// Checks all doses before asking for anything, then asks for the zone and the file name, and
// writes the shapefile last. Cancelling either prompt ends it with nothing written.
void exportar(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    KorvHost* host = s->janela.host;
    QWidget* dlg = s->janela.janela.data();
    std::vector<double> doses;
    for (int r = 0; r < s->doses->rowCount(); ++r) {
        const QTableWidgetItem* it = s->doses->item(r, 2);
        bool ok = false;
        // Read in Brazilian format, so "85,5" is 85.5. A missing item leaves ok false and is
        // reported like an empty dose.
        const double dose = it ? s->br.toDouble(it->text().trimmed(), &ok) : 0.0;
        // "nan" and "inf" read as numbers but are no dose a controller can apply.
        if (!ok || !std::isfinite(dose)) {
            host->warning(dlg, kTituloPrescricao,
                          QStringLiteral("Informe a dose de todas as zonas (número, ex.: 120 ou 85,5)."));
            return;
        }
        const QString negativa = Indices::erroDaDose(r + 1, dose);
        if (!negativa.isEmpty()) {
            host->warning(dlg, kTituloPrescricao, negativa);
            return;
        }
        doses.push_back(dose);
    }
    gravarAjustes(ajustes(*s));
    // Asked even when the drawing has a zone, so that the user confirms it: the writer receives
    // the zone for both degree and UTM output.
    const int fuso = host->askUtmZone(dlg, QStringLiteral("Prescrição — confirmar fuso"),
                                      QStringLiteral("Sistema de coordenadas do desenho:"), 0);
    // Control leaves this function while a prompt is open, so the window is checked again after
    // each one before the state is used.
    if (fuso <= 0 || !janelaAtiva(s->janela))
        return;
    const QString base = nomeBase(s->produto->text());
    QString caminho = host->saveFileName(dlg, QStringLiteral("Salvar prescrição (SHP em zip)"),
                                         base + QStringLiteral(".zip"), QStringLiteral("Shapefile compactado (*.zip)"));
    if (caminho.isEmpty() || !janelaAtiva(s->janela))
        return;
    // The name may come back without an extension: "campo" becomes "campo.zip", while "CAMPO.ZIP"
    // is kept as it is.
    if (!caminho.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        caminho += QStringLiteral(".zip");
    const bool graus = s->graus->isChecked();
    QString erro;
    // base is passed separately from the path, so renaming the zip in the dialog does not change
    // it.
    if (!Indices::escreverPrescricaoShp(caminho, s->grade, doses, base, graus, fuso, &erro)) {
        host->warning(dlg, kTituloPrescricao, QStringLiteral("Não foi possível salvar:\n") + erro);
        return;
    }
    host->showMessage(QStringLiteral("Prescrição — SHP salvo em %1 (campos ZONA, DOSE, AREA_HA; %2).")
                          .arg(QDir::toNativeSeparators(caminho),
                               graus ? QStringLiteral("graus SIRGAS 2000") : QStringLiteral("UTM %1S").arg(fuso)));
}

using Formulario::caixa;
using Formulario::inteiro;
using Formulario::nomeado;

QGroupBox* grupoImagem(const EstadoPtr& s, KorvDesenho* d)
{
    auto* grupo = new QGroupBox(QStringLiteral("Imagem (GeoTIFF de drone ou satélite)"));
    auto* grid = new QGridLayout(grupo);
    s->imagem = new QComboBox;
    s->imagem->setObjectName(QStringLiteral("ndviImagem"));
    const std::vector<KorvRaster> rasters = d->rasters();
    for (size_t i = 0; i < rasters.size(); ++i) {
        const KorvRaster& r = rasters[i];
        // Elevation rasters hold no colour bands and are skipped, so list position and raster
        // index can differ. The item therefore carries the raster index: with an elevation model
        // in the middle of three, the items hold 0 and 2.
        if (!r.elevacao)
            s->imagem->addItem(r.nome.isEmpty() ? QFileInfo(r.caminho).fileName() : r.nome, int(i));
    }
    auto* abrir = nomeado(new QPushButton(QStringLiteral("Abrir arquivo...")), QStringLiteral("ndviAbrir"));
    grid->addWidget(s->imagem, 0, 0);
    grid->addWidget(abrir, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Bandas da imagem:")), 1, 0, 1, 2);
    s->preset = new QComboBox;
    s->preset->setObjectName(QStringLiteral("ndviPreset"));
    for (const Indices::Predefinicao& p : Indices::predefinicoes())
        s->preset->addItem(p.nome);
    // Has to stay last, since aplicarPredefinicao recognises it by its position after the named
    // presets.
    s->preset->addItem(kOutra);
    grid->addWidget(s->preset, 2, 0, 1, 2);
    auto* linha = new QHBoxLayout;
    const QStringList rotulos = {QStringLiteral("Azul"), QStringLiteral("Verde"), QStringLiteral("Vermelho"),
                                 QStringLiteral("Red edge"), QStringLiteral("NIR")};
    for (int k = 0; k < 5; ++k) {
        auto* b = inteiro(QStringLiteral("ndviBanda%1").arg(k), 0, 64, QString(), Formulario::semValor());
        linha->addWidget(new QLabel(rotulos[k]));
        linha->addWidget(b);
        s->bandas.push_back(b);
    }
    linha->addStretch();
    grid->addLayout(linha, 3, 0, 1, 2);
    s->info = nomeado(Formulario::nota(QString()), QStringLiteral("ndviInfoImagem"));
    grid->addWidget(s->info, 4, 0, 1, 2);
    QObject::connect(abrir, &QPushButton::clicked, grupo, [s] { abrirArquivo(s); });
    return grupo;
}

QGroupBox* grupoIndice(const EstadoPtr& s, KorvDesenho* d, const QStringList& camadas)
{
    auto* grupo = new QGroupBox(QStringLiteral("Índice e zonas"));
    auto* form = new QFormLayout(grupo);
    s->indice = new QComboBox;
    s->indice->setObjectName(QStringLiteral("ndviIndice"));
    for (Indices::Indice i : {Indices::NDVI, Indices::NDRE, Indices::GNDVI, Indices::VARI, Indices::GLI})
        s->indice->addItem(Indices::descricao(i), int(i));
    form->addRow(QStringLiteral("Índice:"), s->indice);
    s->camadaTalhoes = new QComboBox;
    s->camadaTalhoes->setObjectName(QStringLiteral("ndviCamadaTalhoes"));
    s->camadaTalhoes->addItems(camadas);
    // The layer name stored in the drawing under "vindraTalhoes" is handed over as the preferred
    // choice.
    s->camadaTalhoes->setCurrentIndex(
        Talhoes::camadaPadrao(camadas, d->readData(QStringLiteral("vindraTalhoes")).value("camada").toString()));
    form->addRow(QStringLiteral("Camada dos talhões:"), s->camadaTalhoes);
    s->celula = Formulario::decimal(QStringLiteral("ndviCelula"), 200, 1, QStringLiteral(" m"));
    form->addRow(QStringLiteral("Tamanho da célula:"), s->celula);
    s->zonas = inteiro(QStringLiteral("ndviZonas"), 1, 5, QString(), Formulario::semValor());
    form->addRow(QStringLiteral("Número de zonas:"), s->zonas);
    s->porTalhao = caixa(QStringLiteral("ndviPorTalhao"), QStringLiteral("Zonas separadas por talhão"));
    form->addRow(s->porTalhao);
    s->suavizar = caixa(QStringLiteral("ndviSuavizar"), QStringLiteral("Suavizar (tirar células isoladas)"));
    s->suavizar->setChecked(true);
    form->addRow(s->suavizar);
    return grupo;
}

QGroupBox* grupoPrescricao(const EstadoPtr& s)
{
    auto* grupo = new QGroupBox(QStringLiteral("Prescrição em taxa variável"));
    // Stays disabled until gerarZonas has produced zones to prescribe for.
    grupo->setEnabled(false);
    auto* v = new QVBoxLayout(grupo);
    auto* linha = new QHBoxLayout;
    s->produto = new QLineEdit;
    s->produto->setObjectName(QStringLiteral("ndviProduto"));
    s->unidade = new QLineEdit;
    s->unidade->setObjectName(QStringLiteral("ndviUnidade"));
    s->unidade->setMaximumWidth(90);
    linha->addWidget(new QLabel(QStringLiteral("Produto:")));
    linha->addWidget(s->produto, 1);
    linha->addWidget(new QLabel(QStringLiteral("Unidade:")));
    linha->addWidget(s->unidade);
    v->addLayout(linha);
    s->doses = new QTableWidget(0, 3);
    s->doses->setObjectName(QStringLiteral("ndviDoses"));
    s->doses->setHorizontalHeaderLabels({QStringLiteral("Zona"), QStringLiteral("Área (ha)"), QStringLiteral("Dose")});
    s->doses->verticalHeader()->setVisible(false);
    s->doses->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    s->doses->setMinimumHeight(140);
    s->doses->setMaximumHeight(210);
    v->addWidget(s->doses);
    s->total = new QLabel;
    s->total->setObjectName(QStringLiteral("ndviTotal"));
    v->addWidget(s->total);
    auto* rodape = new QHBoxLayout;
    s->graus = caixa(QStringLiteral("ndviGraus"),
        QStringLiteral("Coordenadas em graus (SIRGAS 2000) — o que a maioria dos monitores pede"));
    s->graus->setChecked(true);
    auto* exportarBt = nomeado(new QPushButton(QStringLiteral("Exportar SHP de prescrição...")),
        QStringLiteral("ndviExportar"));
    rodape->addWidget(s->graus, 1);
    rodape->addWidget(exportarBt);
    v->addLayout(rodape);
    s->prescricao = grupo;
    // The group is the context object, so the connection ends with it and lets go of its hold on
    // the state.
    QObject::connect(exportarBt, &QPushButton::clicked, grupo, [s] { exportar(s); });
    return grupo;
}

} // namespace

// Entry point of the tool. Leaves early when there is no drawing or no plot layer; otherwise
// builds a new state and window, so nothing is shared between two calls.
void vindraIndices(KorvHost* host)
{
    KorvDesenho* d = desenhoParaFerramenta(host, kTitulo);
    if (!d)
        return;
    const QStringList camadas = camadasDeTalhoesOuAviso(host, d, kTitulo, QStringLiteral("Não há talhões (polígonos fechados) no desenho.\n\nDesenhe os talhões numa "
                                         "camada TALHÕES e use Vindra > Talhões."));
    if (camadas.isEmpty())
        return;

    auto s = std::make_shared<Estado>();
    s->janela = JanelaDeDesenho{host, d, nullptr, kTitulo};
    auto* dlg = novaJanela(s->janela, QStringLiteral("vindraIndicesDialog"), QStringLiteral("Índices e Zonas de Manejo — Vindra"));
    dlg->setMinimumWidth(720);

    auto* raiz = new QVBoxLayout(dlg);
    // Image and index side by side: one above the other they leave no room on a laptop screen.
    auto* entradas = new QHBoxLayout;
    entradas->addWidget(grupoImagem(s, d), 1);
    entradas->addWidget(grupoIndice(s, d, camadas), 1);
    raiz->addLayout(entradas);
    auto* botoes = new QHBoxLayout;
    auto* gerarIndiceBt = nomeado(new QPushButton(QStringLiteral("Gerar mapa do índice")), "ndviGerarIndice");
    auto* gerarZonasBt = nomeado(new QPushButton(QStringLiteral("Gerar zonas de manejo")), "ndviGerarZonas");
    botoes->addWidget(gerarIndiceBt);
    botoes->addWidget(gerarZonasBt);
    botoes->addStretch();
    raiz->addLayout(botoes);
    s->resultado = new QLabel;
    s->resultado->setObjectName(QStringLiteral("ndviResultado"));
    s->resultado->setWordWrap(true);
    raiz->addWidget(s->resultado);
    raiz->addWidget(grupoPrescricao(s));
    auto* fechar = new QDialogButtonBox(QDialogButtonBox::Close);
    fechar->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fechar"));
    raiz->addWidget(fechar);

    // Needs all groups built, because ajustes reads their widget pointers. It comes before the
    // connections so that filling in stored values does not set off the handlers.
    lerAjustes(ajustes(*s));

    QObject::connect(s->preset, &QComboBox::currentIndexChanged, dlg, [s] { aplicarPredefinicao(s); });
    QObject::connect(s->imagem, &QComboBox::currentIndexChanged, dlg, [s] { atualizarInfo(s); });
    QObject::connect(gerarIndiceBt, &QPushButton::clicked, dlg, [s] { gerarIndice(s); });
    QObject::connect(gerarZonasBt, &QPushButton::clicked, dlg, [s] { gerarZonas(s); });
    QObject::connect(s->doses, &QTableWidget::cellChanged, dlg, [s] { atualizarTotal(s); });
    QObject::connect(s->produto, &QLineEdit::textChanged, dlg, [s] { atualizarTotal(s); });
    QObject::connect(s->unidade, &QLineEdit::textChanged, dlg, [s] { atualizarTotal(s); });
    QObject::connect(fechar, &QDialogButtonBox::rejected, dlg, &QDialog::reject);

    // The lists got their first selection before the signals were connected, so both handlers are
    // run once by hand. The preset goes first, since atualizarInfo may then replace it according
    // to the band count.
    aplicarPredefinicao(s);
    atualizarInfo(s);
    Formulario::abrirNaTela(host, dlg);
}
