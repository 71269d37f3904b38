/*
 * Turns the elevation points of one drawing layer into a gridded terrain model, writes it as
 * GeoTIFF and draws it as altitude map, slope map and contour lines. The dialog's widgets sit in
 * one Estado that the signal handlers share. A run takes the points, measures the area, settles
 * file and zone, builds the rasters, writes the files and only then draws, so a run that is
 * refused or fails on the way leaves the drawing as it was. Handlers test janelaAtiva again after
 * a call that may show a question, because the window can be gone when it returns.
 */
#include "terrain/ui/MdtMaquinaTool.h"

#include "formats/Numeros.h"
#include "host_sdk/KorvHost.h"
#include "plots/Talhoes.h"
#include "frame/AjustesGuardados.h"
#include "plots/ui/DesenhoTalhoes.h"
#include "frame/DesenhoVivo.h"
#include "frame/Formulario.h"
#include "frame/PluginTema.h"
#include "spatial/Espacial.h"
#include "terrain/Declividade.h"
#include "terrain/MdtMaquina.h"
#include "terrain/Terreno.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QRectF>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

const QString kTitulo = QStringLiteral("MDT das Cotas da Máquina");
// Key of the record kept in the drawing itself (layer, file, pixel, plots layer). The dialog's
// general preferences go under the settings keys below instead, so they follow the user and not
// the drawing.
const QString kChaveDesenho = QStringLiteral("vindraMdtMaquina");
// Points on this layer are never offered as a source of elevations, even when they carry one.
const QString kCamadaGrade = QStringLiteral("GRADE DE ESTAQUEAMENTO");
const QString kLegendaSalvar = QStringLiteral("Salvar o MDT (GeoTIFF)");
const QString kFiltroTif = QStringLiteral("GeoTIFF (*.tif *.tiff)");
// Largest grid that gerar accepts, in pixels. With a pixel of 1 m an area of 10 km by 15 km just
// reaches it and still passes, because the test refuses only what is above.
constexpr double kMaxPixels = 150000000.0;

// Settings keys with their defaults.
const QString kChaveSuavizar = QStringLiteral("VINDRA/mdtSuavizar");
const QString kChaveRaio = QStringLiteral("VINDRA/mdtRaio");
const QString kChaveLado = QStringLiteral("VINDRA/mdtLado");
const QString kChaveTif = QStringLiteral("VINDRA/mdtTif");
const QString kChavePixel = QStringLiteral("VINDRA/mdtPixel");
const QString kChaveMostrar = QStringLiteral("VINDRA/mdtMostrar");
const QString kChaveClasses = QStringLiteral("VINDRA/mdtClasses");
const QString kChaveDecl = QStringLiteral("VINDRA/mdtDecl");
const QString kChaveCurvas = QStringLiteral("VINDRA/mdtCurvas");
const QString kChaveEqui = QStringLiteral("VINDRA/mdtEqui");
constexpr bool kPadraoSuavizar = true;
constexpr double kPadraoRaio = 25;
constexpr double kPadraoLado = 50;
constexpr bool kPadraoTif = true;
constexpr double kPadraoPixel = 1.0;
constexpr bool kPadraoMostrar = true;
constexpr int kPadraoClasses = 5;
constexpr bool kPadraoDecl = false;
constexpr bool kPadraoCurvas = true;
constexpr double kPadraoEqui = 1.0;

// Result layers and their colours.
const QString kCamadaAltitude = QStringLiteral("MDT - ALTITUDE");
const QString kCamadaLegenda = QStringLiteral("MDT - LEGENDA");
const QString kCamadaDecl = QStringLiteral("MDT - DECLIVIDADE");
const QString kCamadaCurvas = QStringLiteral("MDT - CURVAS");
// Used for the master contours and for their labels, so that a label reads as part of its line.
const QString kCorMestra = QStringLiteral("#6d4c41");
const QString kCorNormal = QStringLiteral("#a1887f");

// State of one open dialog. The connected lambdas each hold a shared pointer to it, so it lives as
// long as their connections. The widget pointers own nothing, since Qt's parent widgets do, and
// stay null until vindraMdtMaquina creates them; the helpers below use them without a test and
// must run after that.
struct Estado {
    JanelaDeDesenho janela;
    int fuso = 0; // <= 0: not known yet; asked at the first GeoTIFF run
    QComboBox* camada = nullptr;
    QLabel* infoPontos = nullptr;
    QCheckBox* suavizar = nullptr;
    QDoubleSpinBox* raio = nullptr;
    QRadioButton* dentroTalhoes = nullptr;
    QComboBox* talhoes = nullptr;
    QRadioButton* retangulo = nullptr;
    QDoubleSpinBox* ladoMaximo = nullptr;
    QCheckBox* geoTiff = nullptr;
    QDoubleSpinBox* pixel = nullptr;
    QLineEdit* arquivo = nullptr;
    QPushButton* salvarEm = nullptr;
    QLabel* sistema = nullptr;
    QCheckBox* mostrar = nullptr;
    QSpinBox* classes = nullptr;
    QCheckBox* declividade = nullptr;
    QCheckBox* curvas = nullptr;
    QDoubleSpinBox* equidistancia = nullptr;
    QLabel* resumo = nullptr;
};
using EstadoPtr = std::shared_ptr<Estado>;

// What the generation hands to the drawing output.
struct Geracao {
    // Kept after the generation because the contour model is derived from the rasters together
    // with the options they were made with.
    MdtMaquina::OpcoesGeracao opcoes;
    MdtMaquina::Geracao rasters;
    QStringList gravados; // native separators
    QString caminho; // "/" separators
};

// The application's wait cursor for the life of the object.
struct CursorDeEspera {
    CursorDeEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorDeEspera() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so the destructor of a copy would pop a cursor that
    // the copy never pushed.
    CursorDeEspera(const CursorDeEspera&) = delete;
    CursorDeEspera& operator=(const CursorDeEspera&) = delete;
};

void avisar(const EstadoPtr& s, const QString& texto)
{
    s->janela.host->warning(s->janela.janela.data(), kTitulo, texto);
}

// Looks only at the end of the name and ignores case: "MDT.TIFF" passes, "MDT.tif.bak" does not.
bool extensaoTif(const QString& caminho)
{
    return caminho.endsWith(QStringLiteral(".tif"), Qt::CaseInsensitive)
        || caminho.endsWith(QStringLiteral(".tiff"), Qt::CaseInsensitive);
}

// Completes a chosen name with ".tif"; a completed name that already exists is kept only when the user
// agrees to replace it. Empty when declined.
QString completarTif(const EstadoPtr& s, const QString& caminho)
{
    // A name with the extension goes through without a question. Since gerar puts the completed
    // name back in the field, repeated runs to the same file are not interrupted.
    if (extensaoTif(caminho))
        return caminho;
    // From here on the name differs from the one the user chose: "MDT" becomes "MDT.tif", which
    // may be an existing file the user has not been asked about.
    const QString completo = caminho + QStringLiteral(".tif");
    if (QFileInfo::exists(completo)
        && !s->janela.host->question(s->janela.janela.data(), kTitulo,
            QStringLiteral("O arquivo %1 já existe. Deseja substituí-lo?")
                .arg(QDir::toNativeSeparators(completo))))
        return QString();
    return completo;
}

// Enables each input only while the tick box it depends on is set. The pixel size stays enabled
// without GeoTIFF, because the grid behind the drawn maps uses it too.
void regras(const EstadoPtr& s)
{
    const bool tif = s->geoTiff->isChecked();
    s->arquivo->setEnabled(tif);
    s->salvarEm->setEnabled(tif);
    s->classes->setEnabled(s->mostrar->isChecked());
    s->equidistancia->setEnabled(s->curvas->isChecked());
    s->raio->setEnabled(s->suavizar->isChecked());
}

// The dialog's stored preferences with their widgets.
std::vector<AjusteGuardado> ajustes(const Estado& s)
{
    // One list serves both lerAjustes and gravarAjustes, so a preference added here is restored
    // and stored alike. The chosen layers and the file are absent because they belong to the
    // drawing's own record.
    return {{kChaveSuavizar, kPadraoSuavizar, s.suavizar}, {kChaveRaio, kPadraoRaio, s.raio},
        {kChaveLado, kPadraoLado, s.ladoMaximo}, {kChaveTif, kPadraoTif, s.geoTiff},
        {kChavePixel, kPadraoPixel, s.pixel}, {kChaveMostrar, kPadraoMostrar, s.mostrar},
        {kChaveClasses, kPadraoClasses, s.classes}, {kChaveDecl, kPadraoDecl, s.declividade},
        {kChaveCurvas, kPadraoCurvas, s.curvas}, {kChaveEqui, kPadraoEqui, s.equidistancia}};
}

// Called at the start of a run and when the dialog finishes, so the preferences are kept even if
// the run is then refused.
void salvarConfig(const EstadoPtr& s)
{
    gravarAjustes(ajustes(*s));
}

// Refills both layer lists from the drawing and keeps the present choices where they still exist.
// Signals are blocked meanwhile, so the caller has to run resumoPontos afterwards to bring the
// point summary up to date.
void atualizarListas(const EstadoPtr& s)
{
    KorvDesenho* d = s->janela.desenho;

    // Point layers, in code-unit order.
    const QString lembrada = s->camada->currentText();
    QMap<QString, int> contagem;
    for (const KorvPonto& p : d->points()) {
        // An elevation of exactly 0 means "no elevation" throughout this tool. A NaN is different
        // from 0 and is therefore counted here.
        if (p.cota != 0 && p.camada != kCamadaGrade)
            ++contagem[p.camada];
    }
    const QStringList pontos = contagem.keys();
    {
        // Without the blocker, clearing and refilling would emit currentTextChanged and run
        // resumoPontos on a half-filled list.
        const QSignalBlocker bloq(s->camada);
        s->camada->clear();
        s->camada->addItems(pontos);
        // The choice falls through three steps: the layer selected until now, the layer recorded
        // in the drawing, then the layer with the most points.
        int escolha = pontos.indexOf(lembrada);
        if (escolha < 0) {
            const QString guardada = d->readData(kChaveDesenho).value(QStringLiteral("camada")).toString();
            escolha = guardada.isEmpty() ? -1 : pontos.indexOf(guardada);
        }
        if (escolha < 0) {
            // Starting below zero lets the first layer win at once, and the strict comparison
            // keeps the earlier layer on a tie: counts of 40, 90 and 90 select the second layer.
            int mais = -1;
            for (int i = 0; i < pontos.size(); ++i) {
                if (contagem.value(pontos[i]) > mais) {
                    mais = contagem.value(pontos[i]);
                    escolha = i;
                }
            }
        }
        // An index of -1 is what resumoPontos takes as "no points" to show the import hint, so an
        // empty list must not end up with index 0.
        s->camada->setCurrentIndex(pontos.isEmpty() ? -1 : std::max(escolha, 0));
    }

    // Plots layers, in locale-aware order, without the result layers of the terrain tools.
    QStringList talhoes = Talhoes::camadasDeTalhoes(camadasDasFechadas(d));
    talhoes.removeIf([](const QString& c) { return c.startsWith(QStringLiteral("ACIMA DO LIMITE")); });
    const QString lembradoTalhao = s->talhoes->currentText();
    {
        // Blocked like the point layers, so that the refill goes unnoticed until the final index
        // is set.
        const QSignalBlocker bloq(s->talhoes);
        s->talhoes->clear();
        s->talhoes->addItems(talhoes);
        int escolha = talhoes.indexOf(lembradoTalhao);
        if (escolha < 0) {
            // Falls back on the layer recorded under the plots key, which the terraces dialog
            // reads as well, and leaves the decision to Talhoes::camadaPadrao.
            const QJsonObject dados = d->readData(QStringLiteral("vindraTalhoes"));
            escolha = Talhoes::camadaPadrao(talhoes, dados.value(QStringLiteral("camada")).toString());
        }
        s->talhoes->setCurrentIndex(escolha);
    }
    const bool temTalhoes = !talhoes.isEmpty();
    s->talhoes->setEnabled(temTalhoes);
    s->dentroTalhoes->setEnabled(temTalhoes);
    // Without a plots layer the rectangle is the only possible area and is forced. Otherwise the
    // plots are the default, but a rectangle already selected stays, even when an import has just
    // brought the first plots layer.
    if (!temTalhoes)
        s->retangulo->setChecked(true);
    else if (!s->retangulo->isChecked())
        s->dentroTalhoes->setChecked(true);
}

// Shows how many points of the selected layer have an elevation and between which values, using
// the same layer and zero test as gerar.
void resumoPontos(const EstadoPtr& s)
{
    if (s->camada->currentIndex() < 0) {
        s->infoPontos->setText(QStringLiteral(
            "<span style='color:%1'>Não há pontos com cota no desenho. Clique em <b>Importar SHP "
            "da máquina...</b> (o SHP da operação com a cota de cada ponto).</span>")
                                   .arg(PluginTema::erro()));
        return;
    }
    const QString camada = s->camada->currentText();
    // The range is that of the elevations that are numbers: a NaN or infinite one is counted but never
    // enters a model.
    int n = 0, finitas = 0;
    double zMin = 0, zMax = 0;
    for (const KorvPonto& p : s->janela.desenho->points()) {
        if (p.camada != camada || p.cota == 0)
            continue;
        ++n;
        if (!std::isfinite(p.cota))
            continue;
        // The first finite elevation sets both ends of the range, so the initial zeros never take
        // part. Elevations 812.4, NaN and 805.1 give a count of 3 and a range of 805.1 to 812.4.
        if (finitas++ == 0) {
            zMin = zMax = p.cota;
        } else {
            zMin = std::min(zMin, p.cota);
            zMax = std::max(zMax, p.cota);
        }
    }
    // The list can be older than the drawing: a layer still listed may have lost its points, and
    // then no range is shown.
    if (n == 0) {
        s->infoPontos->clear();
        return;
    }
    s->infoPontos->setText(QStringLiteral("%1 pontos com cota · cotas %2 a %3 m")
                               .arg(Numeros::br(n, 0), Numeros::br(zMin, 1), Numeros::br(zMax, 1)));
}

void importar(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    s->janela.host->importShapefile();
    // The import hands control to the host, so window and drawing have to be tested again before
    // the lists are rebuilt from them.
    if (!janelaAtiva(s->janela))
        return;
    // The lists come first because the summary reads the layer they leave selected.
    atualizarListas(s);
    resumoPontos(s);
}

void escolherArquivo(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    // A path already in the field becomes the suggestion, so the save dialog can start from the
    // earlier choice.
    QString padrao = s->arquivo->text().trimmed();
    if (padrao.isEmpty())
        padrao = QStringLiteral("MDT.tif");
    const QString resposta
        = s->janela.host->saveFileName(s->janela.janela.data(), kLegendaSalvar, padrao, kFiltroTif);
    // The window test stands first: the text field may only be touched while the dialog exists. A
    // cancelled choice leaves the field unchanged.
    if (!janelaAtiva(s->janela) || resposta.isEmpty())
        return;
    // Completing the name may ask about replacing a file, hence another test of the window after
    // it.
    const QString caminho = completarTif(s, resposta);
    if (!janelaAtiva(s->janela) || caminho.isEmpty())
        return;
    s->arquivo->setText(QDir::toNativeSeparators(caminho));
}

// Bounding box of squares of side 1e-9 set at every vertex: never empty. A vertex without a finite
// position is left out (no model holds it); with none left the box is empty.
QRectF caixaDe(const std::vector<QPointF>& pts)
{
    Espacial::Caixa c;
    for (const QPointF& p : pts) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            continue;
        c.incluir(p);
        // The second corner gives even a single point a box with some width and height. It still
        // works on large coordinates: near 7,500,000 neighbouring doubles lie about 0.93e-9 apart,
        // so adding 1e-9 moves the value by one step.
        c.incluir(p.x() + 1e-9, p.y() + 1e-9);
    }
    // The empty rectangle has width and height 0, so the pixel estimate in gerar is 0 and does not
    // stop the run; the later count of cells with data decides.
    return c.vazia() ? QRectF() : QRectF(QPointF(c.minX, c.minY), QPointF(c.maxX, c.maxY));
}

// Result layers are dropped and created again, so a new run replaces the earlier result instead of
// drawing over it.
void removerSeHouver(KorvDesenho* d, const QString& camada)
{
    if (d->layers().contains(camada))
        d->removeLayer(camada);
}

// Places a legend image of width L beside the map, its top at `topo`.
void colocarLegenda(
    KorvDesenho* d, const QImage& img, double xDireita, double topo, double L, const QString& camada)
{
    // Height follows from the image's proportions; an image without width counts as 1 pixel wide,
    // which avoids a division by zero.
    const double h = L * img.height() / std::max(1, img.width());
    // Images are placed by their centre. With L = 400 the centre lies 240 right of the map's edge,
    // so the legend spans 40 to 440 and leaves a gap of a tenth of its width. Half the height is
    // taken off so that the top edges line up.
    d->addImage(img, QPointF(xDireita + 0.6 * L, topo - 0.5 * h), L, h, camada);
}

// Draws the ticked results on their own layers, stores the choices in the drawing, commits once
// and reports. A result that is not ticked is skipped altogether, so its layers from an earlier
// run stay in place.
void desenhar(const EstadoPtr& s, const Geracao& g)
{
    KorvDesenho* d = s->janela.desenho;
    KorvHost* host = s->janela.host;
    const MdtMaquina::Grade& a = g.rasters.altitude;
    // Remembered because layers are removed and added below; the user's current layer is set again
    // before the commit.
    const QString camadaAntes = d->currentLayer();
    QStringList escritas;
    int nCurvas = 0;

    const double W = a.largura, H = a.altura;
    // Legend width, taken from the longer side so that legends stay readable on long narrow areas.
    const double L = 0.4 * std::max(W, H);
    // Text height of the contour labels, a 250th of the longer side within limits: 1000 gives 4,
    // 80 would give 0.32 and is raised to 0.5, 10000 would give 40 and is cut to 20. The labelling
    // distance argument, 40 * T, scales along with it.
    const double T = std::clamp(std::max(W, H) / 250.0, 0.5, 20.0);
    const bool mostrar = s->mostrar->isChecked();

    if (mostrar) {
        removerSeHouver(d, kCamadaAltitude);
        removerSeHouver(d, kCamadaLegenda);
        d->addLayer(kCamadaAltitude, QColor(QStringLiteral("#a6d96a")));
        d->addLayer(kCamadaLegenda, QColor(QStringLiteral("#ffffff")));
        // The same classes colour the map and fill the legend, which keeps the two in agreement.
        const auto classes = MdtMaquina::faixas(a.zMin, a.zMax, s->classes->value());
        d->addImage(MdtMaquina::mapa(a, classes), QPointF(a.x0 + W / 2, a.y0 + H / 2), W, H, kCamadaAltitude);
        colocarLegenda(d, MdtMaquina::legenda(classes, QStringLiteral("ALTITUDE (m)")), a.x0 + W, a.y0 + H, L,
            kCamadaLegenda);
        escritas << kCamadaAltitude << kCamadaLegenda;
    }

    // The raster is tested besides the tick box because it is dereferenced below and exists only
    // when the generation produced it.
    if (s->declividade->isChecked() && g.rasters.declividade) {
        removerSeHouver(d, kCamadaDecl);
        d->addLayer(kCamadaDecl, QColor(QStringLiteral("#fdae61")));
        std::vector<MdtMaquina::Faixa> classes;
        double anterior = 0;
        for (const auto& c : Declividade::classes(Declividade::Tema::Relevo, 0)) {
            MdtMaquina::Faixa f;
            // Each class starts where the one before it ended, because the source gives upper
            // limits only. This relies on the limits coming in ascending order.
            f.de = anterior;
            const double ate = c.limiteSuperior;
            // A non-finite or huge limit marks the open last class. Upper limits of 3, 8 and 1e9,
            // for instance, become 0 to 3, 3 to 8 and 8 to infinity.
            f.ate = (!std::isfinite(ate) || ate >= 1e9) ? std::numeric_limits<double>::infinity() : ate;
            f.cor = c.cor;
            classes.push_back(f);
            anterior = ate;
        }
        // When the altitude map is drawn too, the slope map moves down by 1.12 heights: with H =
        // 500 it shifts by 560 and leaves a gap of 60. Alone, it stays at its true position.
        const double desloc = mostrar ? 1.12 * H : 0.0;
        d->addImage(MdtMaquina::mapa(*g.rasters.declividade, classes), QPointF(a.x0 + W / 2, a.y0 + H / 2 - desloc),
            W, H, kCamadaDecl);
        colocarLegenda(d, MdtMaquina::legenda(classes, QStringLiteral("DECLIVIDADE (%)")), a.x0 + W,
            a.y0 + H - desloc, L, kCamadaDecl);
        escritas << kCamadaDecl;
    }

    if (s->curvas->isChecked()) {
        removerSeHouver(d, kCamadaCurvas);
        d->addLayer(kCamadaCurvas, QColor(QStringLiteral("#8d6e63")));
        Terreno::OpcoesCurvas oc;
        oc.equidistancia = s->equidistancia->value();
        oc.mestraACada = 5;
        oc.suavizacao = 2;
        const std::vector<Terreno::Curva> curvas
            = Terreno::gerarCurvas(MdtMaquina::modeloDasCurvas(g.rasters, g.opcoes), oc);
        std::vector<KorvLinha> linhas;
        // Copies of the master contours, the only ones handed to the labelling, so ordinary
        // contours remain without text.
        std::vector<Terreno::Curva> mestras;
        for (const Terreno::Curva& c : curvas) {
            KorvLinha l;
            l.pontos = c.pontos;
            l.camada = kCamadaCurvas;
            l.cor = QColor(c.mestra ? kCorMestra : kCorNormal);
            l.estilo = 1;
            linhas.push_back(std::move(l));
            if (c.mestra)
                mestras.push_back(c);
        }
        // Lines are collected first and added in one call, which is left out when no contour was
        // found.
        if (!linhas.empty())
            d->addLines(linhas);
        std::vector<KorvTexto> textos;
        for (const Terreno::Rotulo& r :
            Terreno::rotularCurvas(mestras, 40 * T, Terreno::decimaisDosRotulos(s->equidistancia->value()))) {
            KorvTexto t;
            t.texto = r.texto;
            t.posicao = r.posicao;
            t.altura = T;
            t.angulo = r.angulo;
            t.camada = kCamadaCurvas;
            t.cor = QColor(kCorMestra);
            t.alinhamentoH = 1;
            t.alinhamentoV = 2;
            textos.push_back(std::move(t));
        }
        if (!textos.empty())
            d->addTexts(textos);
        // Counts all contours, not just the labelled ones, for the report further down.
        nCurvas = int(curvas.size());
        escritas << kCamadaCurvas;
    }

    if (!camadaAntes.isEmpty())
        d->setCurrentLayer(camadaAntes);

    // The record is written before commitChanges, together with the new layers. The file path
    // keeps "/" separators here and is turned into native ones when the dialog opens.
    QJsonObject obj;
    obj.insert(QStringLiteral("camada"), s->camada->currentText());
    obj.insert(QStringLiteral("arquivo"), g.caminho);
    obj.insert(QStringLiteral("pixel"), s->pixel->value());
    obj.insert(
        QStringLiteral("talhoes"), s->dentroTalhoes->isChecked() ? s->talhoes->currentText() : QString());
    d->writeData(kChaveDesenho, obj);
    host->commitChanges();

    MdtMaquina::Relato relato;
    relato.retangulo = s->retangulo->isChecked();
    // -1 tells the report that contours were not asked for, while 0 means they were asked for and
    // none came out.
    relato.curvas = s->curvas->isChecked() ? nCurvas : -1;
    relato.gravados = g.gravados;
    relato.camadas = escritas;
    s->resumo->setText(MdtMaquina::resumo(g.rasters, relato));
    host->showMessage(MdtMaquina::mensagem(g.rasters, relato));
}

// Runs from widget values to drawing. The cheap checks come before the model is built, and the
// files are written before desenhar, so a file error is reported without half a result in the
// drawing.
void gerar(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    KorvDesenho* d = s->janela.desenho;
    KorvHost* host = s->janela.host;
    QWidget* dlg = s->janela.janela.data();
    salvarConfig(s);

    Geracao g;
    const QString camada = s->camada->currentText();
    std::vector<Terreno::Ponto3> pontos;
    std::vector<QPointF> posicoes;
    for (const KorvPonto& p : d->points()) {
        // The same test as in resumoPontos, so the number shown in the dialog is the number handed
        // on, non-finite elevations included.
        if (p.camada != camada || p.cota == 0)
            continue;
        Terreno::Ponto3 q;
        q.x = p.posicao.x();
        q.y = p.posicao.y();
        q.z = p.cota;
        pontos.push_back(q);
        posicoes.push_back(p.posicao);
    }
    // A triangulation needs at least three points to form one triangle.
    if (pontos.size() < 3) {
        avisar(s,
            QStringLiteral("A camada escolhida precisa de pelo menos 3 pontos com cota.\n\nImporte o SHP da "
                           "operação da máquina (com a cota de cada ponto)."));
        return;
    }

    // Serves only the pixel estimate below; the generator receives the points and the options, not
    // this box.
    QRectF extensao;
    const bool dentro = s->dentroTalhoes->isChecked();
    if (dentro) {
        // The outlines go into the options as well, where they limit the model, and not just into
        // the extent.
        g.opcoes.talhoes = fechadasDaCamada(d, s->talhoes->currentText());
        std::vector<QPointF> vertices;
        for (const std::vector<QPointF>& p : g.opcoes.talhoes)
            vertices.insert(vertices.end(), p.begin(), p.end());
        if (g.opcoes.talhoes.empty()) {
            avisar(s, QStringLiteral("A camada de talhões não tem polígonos fechados."));
            return;
        }
        extensao = caixaDe(vertices);
    } else {
        extensao = caixaDe(posicoes);
    }
    posicoes.clear();

    const double px = s->pixel->value();
    // Computed in double, so a huge grid cannot overflow before it is compared. An area of 5000 by
    // 4000 m gives 20 million at 1 m and passes; at 0.2 m it gives 500 million and is refused. The
    // spin box minimum of 0.1 rules out a division by zero.
    const double nPixels = (extensao.width() / px) * (extensao.height() / px);
    if (nPixels > kMaxPixels) {
        avisar(s,
            QStringLiteral("A grade ficaria com %1 milhões de pixels. Aumente o tamanho do pixel.")
                .arg(Numeros::br(nPixels / 1e6, 0)));
        return;
    }

    // Read even when no GeoTIFF is wanted, because desenhar stores the path in the drawing's
    // record either way.
    g.caminho = QDir::fromNativeSeparators(s->arquivo->text().trimmed());
    const bool tif = s->geoTiff->isChecked();
    if (tif) {
        // An empty field asks for the file now; cancelling ends the run without a message.
        if (g.caminho.isEmpty()) {
            g.caminho = QDir::fromNativeSeparators(
                host->saveFileName(dlg, kLegendaSalvar, QStringLiteral("MDT.tif"), kFiltroTif));
            if (!janelaAtiva(s->janela) || g.caminho.isEmpty())
                return;
        }
        // A typed path may lack the extension, and declining to replace a file gives an empty name
        // that ends the run.
        g.caminho = QDir::fromNativeSeparators(completarTif(s, g.caminho));
        if (!janelaAtiva(s->janela) || g.caminho.isEmpty())
            return;
        s->arquivo->setText(QDir::toNativeSeparators(g.caminho));
        // The zone is asked for once per dialog. Only an accepted answer is stored, so after a
        // cancelled or refused one the next run asks again.
        if (s->fuso <= 0) {
            const int resposta = host->askUtmZone(dlg, kTitulo,
                QStringLiteral(
                    "O desenho ainda não tem fuso. Escolha o fuso UTM (SIRGAS 2000) das coordenadas para "
                    "gravar o GeoTIFF."),
                22);
            if (!janelaAtiva(s->janela) || resposta <= 0)
                return;
            if (!MdtMaquina::fusoAceito(resposta)) {
                avisar(s,
                    QStringLiteral("O fuso %1 não é um fuso UTM sul do SIRGAS 2000 (de 17 a 25). Escolha um "
                                   "fuso de 17 a 25.")
                        .arg(resposta));
                return;
            }
            s->fuso = resposta;
            s->sistema->setText(MdtMaquina::textoSistema(s->fuso));
        } else if (!MdtMaquina::fusoAceito(s->fuso)) {
            // A known but unsupported zone ends the whole run, maps and contours included. With
            // GeoTIFF unticked the zone is not examined at all.
            avisar(s,
                QStringLiteral("O fuso %1 do desenho não é um fuso UTM sul do SIRGAS 2000 (de 17 a 25); o "
                               "GeoTIFF não foi gravado.")
                    .arg(s->fuso));
            return;
        }
    }

    g.opcoes.suavizar = s->suavizar->isChecked();
    g.opcoes.raio = s->raio->value();
    g.opcoes.ladoMaximo = s->ladoMaximo->value();
    // Reuses the value read before the size check, so the grid that is built is the one that
    // passed it.
    g.opcoes.pixel = px;
    g.opcoes.declividade = s->declividade->isChecked();
    {
        // The inner block ends the wait cursor before any of the warnings below can appear.
        const CursorDeEspera espera;
        // The points are moved into the generator and must not be used after this line.
        g.rasters = MdtMaquina::gerar(std::move(pontos), g.opcoes);
    }

    // No cell received a value, so there is nothing to write or draw. The text depends on the area
    // chosen, because only with plots can the points simply lie outside.
    if (g.rasters.altitude.nComDado <= 0) {
        avisar(s,
            dentro ? QStringLiteral("Os talhões não têm pontos da máquina dentro (ou o lado máximo cortou "
                                    "todos os triângulos).")
                   : QStringLiteral("Não foi possível montar o MDT com esses pontos (lado máximo muito "
                                    "pequeno?)."));
        return;
    }
    if (tif) {
        const int epsg = host->epsgForZone(s->fuso);
        QString erro;
        if (!MdtMaquina::gravarGeoTiff(g.caminho, g.rasters.altitude, epsg, &erro)) {
            avisar(s, QStringLiteral("Não foi possível gravar o GeoTIFF:\n") + erro);
            return;
        }
        g.gravados << QDir::toNativeSeparators(g.caminho);
        if (g.rasters.declividade) {
            // The slope file goes beside the altitude file. completeBaseName removes just the last
            // extension: "mapas/area.v2.tif" gives "mapas/area.v2_declividade.tif". A path without
            // a slash gets an empty folder and stays relative.
            const int barra = g.caminho.lastIndexOf(QLatin1Char('/'));
            const QString pasta = barra >= 0 ? g.caminho.left(barra + 1) : QString();
            const QString caminhoDecl
                = pasta + QFileInfo(g.caminho).completeBaseName() + QStringLiteral("_declividade.tif");
            // A failure here returns with the altitude file already on disk and nothing drawn.
            if (!MdtMaquina::gravarGeoTiff(caminhoDecl, *g.rasters.declividade, epsg, &erro)) {
                avisar(s, QStringLiteral("Não foi possível gravar o GeoTIFF da declividade:\n") + erro);
                return;
            }
            g.gravados << QDir::toNativeSeparators(caminhoDecl);
        }
    }
    desenhar(s, g);
}

QDoubleSpinBox* spin(const QString& nome, double min, double max)
{
    auto* s = Formulario::decimal(nome, max, 1, QStringLiteral(" m"), QString());
    // The shared helper is given only an upper bound, so the lower one is set afterwards. It
    // matters for the pixel size and the contour interval, which must stay above 0.
    s->setMinimum(min);
    return s;
}

} // namespace

void vindraMdtMaquina(KorvHost* host)
{
    // Without a usable drawing no dialog is built.
    KorvDesenho* d = desenhoParaFerramenta(host, kTitulo);
    if (!d)
        return;
    auto s = std::make_shared<Estado>();
    s->janela = JanelaDeDesenho{host, d, nullptr, kTitulo};
    auto* dlg = novaJanela(s->janela, QStringLiteral("vindraMdtDialog"), kTitulo + QStringLiteral(" (GeoTIFF) — Vindra"));
    s->fuso = host->utmZone();
    const QJsonObject guardado = d->readData(kChaveDesenho);
    dlg->setMinimumWidth(720);
    auto* raiz = new QVBoxLayout(dlg);

    auto* intro = new QLabel(
        QStringLiteral("Gera o modelo digital do terreno a partir das cotas gravadas pela máquina "
                       "(RTK) e grava em <b>GeoTIFF de altitude</b> (valor da cota em cada "
                       "pixel), pronto para usar em outras análises."));
    intro->setWordWrap(true);
    raiz->addWidget(intro);

    // Points.
    auto* grpPontos = new QGroupBox(QStringLiteral("Pontos com cota"));
    auto* gp = new QGridLayout(grpPontos);
    s->camada = new QComboBox;
    s->camada->setObjectName(QStringLiteral("mdtCamada"));
    auto* importarShp = Formulario::nomeado(new QPushButton(QStringLiteral("Importar SHP da máquina...")),
        QStringLiteral("mdtImportarShp"),
        QStringLiteral("SHP (ou .zip) da operação de plantio/colheita com a cota de cada ponto — "
                       "arquivos grandes são resumidos em grade ao importar"));
    s->infoPontos = new QLabel;
    s->infoPontos->setObjectName(QStringLiteral("mdtInfoPontos"));
    s->infoPontos->setWordWrap(true);
    s->suavizar = Formulario::caixa(QStringLiteral("mdtSuavizar"),
        QStringLiteral("Suavizar a cota num raio de"));
    s->suavizar->setToolTip(
        QStringLiteral("Média da cota dos pontos vizinhos: tira a diferença de altitude entre as "
                       "passadas de ida e volta (terreno em dente de serra)"));
    s->raio = spin(QStringLiteral("mdtRaio"), 1, 200);
    gp->addWidget(new QLabel(QStringLiteral("Camada:")), 0, 0);
    gp->addWidget(s->camada, 0, 1, 1, 2);
    gp->addWidget(importarShp, 0, 3);
    gp->addWidget(s->infoPontos, 1, 0, 1, 4);
    auto* linhaSuav = new QHBoxLayout;
    linhaSuav->addWidget(s->suavizar);
    linhaSuav->addWidget(s->raio);
    linhaSuav->addWidget(new QLabel(QStringLiteral("(tira a diferença entre passadas de ida e volta)")));
    linhaSuav->addStretch();
    gp->addLayout(linhaSuav, 2, 0, 1, 4);
    gp->setColumnStretch(1, 1);
    raiz->addWidget(grpPontos);

    // Area.
    auto* grpArea = new QGroupBox(QStringLiteral("Área do MDT"));
    auto* ga = new QGridLayout(grpArea);
    // Both radio buttons end up in the same group box, which makes Qt treat them as exclusive.
    // atualizarListas and gerar rely on exactly one being checked.
    s->dentroTalhoes = new QRadioButton(QStringLiteral("Dentro dos talhões da camada"));
    s->dentroTalhoes->setObjectName(QStringLiteral("mdtDentroTalhoes"));
    s->talhoes = new QComboBox;
    s->talhoes->setObjectName(QStringLiteral("mdtTalhoes"));
    s->retangulo = new QRadioButton(QStringLiteral("Retângulo de todos os pontos"));
    s->retangulo->setObjectName(QStringLiteral("mdtRetangulo"));
    ga->addWidget(s->dentroTalhoes, 0, 0);
    ga->addWidget(s->talhoes, 0, 1);
    ga->addWidget(s->retangulo, 1, 0, 1, 2);
    ga->setColumnStretch(2, 1);
    raiz->addWidget(grpArea);

    // Interpolation.
    auto* grpInterp = new QGroupBox(QStringLiteral("Interpolação"));
    auto* gi = new QGridLayout(grpInterp);
    s->ladoMaximo = spin(QStringLiteral("mdtLadoMaximo"), 0, 10000);
    // Qt shows this text in place of the number at the minimum, so 0 reads as "no limit". Raising
    // the minimum above 0 would attach the text to a real length.
    s->ladoMaximo->setSpecialValueText(QStringLiteral("sem limite"));
    gi->addWidget(new QLabel(QStringLiteral("Método:")), 0, 0);
    gi->addWidget(new QLabel(QStringLiteral("Triangulação (TIN) — a mesma das Curvas de Nível")), 0, 1, 1, 2);
    gi->addWidget(new QLabel(QStringLiteral("Lado máximo:")), 1, 0);
    gi->addWidget(s->ladoMaximo, 1, 1);
    gi->addWidget(new QLabel(QStringLiteral("(buracos maiores que isso ficam sem dado)")), 1, 2);
    gi->setColumnStretch(2, 1);
    raiz->addWidget(grpInterp);

    // Output.
    auto* grpSaida = new QGroupBox(QStringLiteral("Saída"));
    auto* gs = new QGridLayout(grpSaida);
    s->geoTiff = Formulario::caixa(QStringLiteral("mdtGeoTiff"), QStringLiteral("GeoTIFF de altitude"));
    s->pixel = spin(QStringLiteral("mdtPixel"), 0.1, 100);
    s->arquivo = new QLineEdit;
    s->arquivo->setObjectName(QStringLiteral("mdtArquivo"));
    s->arquivo->setPlaceholderText(QStringLiteral("escolha onde salvar o .tif"));
    const QString arquivoGuardado = guardado.value(QStringLiteral("arquivo")).toString();
    if (!arquivoGuardado.isEmpty())
        s->arquivo->setText(QDir::toNativeSeparators(arquivoGuardado));
    s->salvarEm = Formulario::nomeado(new QPushButton(QStringLiteral("Salvar em...")), "mdtSalvarEm");
    s->sistema = new QLabel(MdtMaquina::textoSistema(s->fuso));
    s->sistema->setObjectName(QStringLiteral("mdtSistema"));
    s->mostrar = Formulario::caixa(QStringLiteral("mdtMostrar"),
        QStringLiteral("Mostrar no desenho: mapa hipsométrico (cores por altitude) + legenda, em"));
    s->classes = Formulario::inteiro(QStringLiteral("mdtClasses"), 2, 9, QStringLiteral(" faixas"));
    s->declividade = Formulario::caixa(QStringLiteral("mdtDeclividade"),
        QStringLiteral("Mapa de declividade (%) também (GeoTIFF + desenho)"));
    s->curvas = Formulario::caixa(QStringLiteral("mdtCurvas"), QStringLiteral("Curvas de nível a cada"));
    s->equidistancia = spin(QStringLiteral("mdtEquidistancia"), 0.1, 100);
    auto* linhaTif = new QHBoxLayout;
    linhaTif->addWidget(s->geoTiff);
    linhaTif->addSpacing(12);
    linhaTif->addWidget(new QLabel(QStringLiteral("pixel")));
    linhaTif->addWidget(s->pixel);
    linhaTif->addStretch();
    gs->addLayout(linhaTif, 0, 0, 1, 3);
    gs->addWidget(s->arquivo, 1, 0, 1, 2);
    gs->addWidget(s->salvarEm, 1, 2);
    gs->addWidget(s->sistema, 2, 0, 1, 3);
    auto* linhaMostrar = new QHBoxLayout;
    linhaMostrar->addWidget(s->mostrar);
    linhaMostrar->addWidget(s->classes);
    linhaMostrar->addStretch();
    gs->addLayout(linhaMostrar, 3, 0, 1, 3);
    gs->addWidget(s->declividade, 4, 0, 1, 3);
    auto* linhaCurvas = new QHBoxLayout;
    linhaCurvas->addWidget(s->curvas);
    linhaCurvas->addWidget(s->equidistancia);
    linhaCurvas->addStretch();
    gs->addLayout(linhaCurvas, 5, 0, 1, 3);
    gs->setColumnStretch(0, 1);
    raiz->addWidget(grpSaida);

    s->resumo = new QLabel;
    s->resumo->setObjectName(QStringLiteral("mdtResumo"));
    s->resumo->setWordWrap(true);
    // Lets the user select and copy the figures of the report.
    s->resumo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    raiz->addWidget(s->resumo);
    raiz->addStretch();

    auto* botoes = new QHBoxLayout;
    auto* btGerar = Formulario::botaoPadrao(QStringLiteral("mdtGerar"), QStringLiteral("Gerar"));
    auto* btFechar = new QPushButton(QStringLiteral("Fechar"));
    botoes->addStretch();
    botoes->addWidget(btGerar);
    botoes->addWidget(btFechar);
    raiz->addLayout(botoes);

    // Order matters: regras reads the tick boxes that lerAjustes sets, and resumoPontos reads the
    // layer that atualizarListas selects. Signals are connected only afterwards, so none of this
    // triggers a handler.
    lerAjustes(ajustes(*s));
    atualizarListas(s);
    resumoPontos(s);
    regras(s);

    // The slope box is left out because no other input depends on it.
    for (QCheckBox* c : {s->geoTiff, s->mostrar, s->curvas, s->suavizar})
        QObject::connect(c, &QCheckBox::toggled, dlg, [s] {
            if (janelaAtiva(s->janela))
                regras(s);
        });
    QObject::connect(s->camada, &QComboBox::currentTextChanged, dlg, [s] {
        if (janelaAtiva(s->janela))
            resumoPontos(s);
    });
    QObject::connect(importarShp, &QPushButton::clicked, dlg, [s] { importar(s); });
    QObject::connect(s->salvarEm, &QPushButton::clicked, dlg, [s] { escolherArquivo(s); });
    QObject::connect(btGerar, &QPushButton::clicked, dlg, [s] { gerar(s); });
    QObject::connect(btFechar, &QPushButton::clicked, dlg, &QDialog::accept);
    // Qt emits finished after both accept and reject, so closing the dialog by either way stores
    // the preferences. Only widgets and settings are touched, so the drawing need not be tested.
    QObject::connect(dlg, &QDialog::finished, dlg, [s] { salvarConfig(s); });

    Formulario::abrirNaTela(host, dlg);
}
