/*
 * Runs the soil sampling window over the plots of the open drawing: it places sampling points,
 * exports them for the field, takes in the laboratory report and draws interpolated maps with a
 * liming calculation. The drawing itself holds the points and the stored report, so the handlers
 * read the points back from their layer and join them to report rows by normalised name. An Estado
 * shared by the signal handlers carries the widgets, the plots, the report and the last map. Work
 * runs from points to report to map, and the table per plot needs a map made before it. The tab
 * builders create the widgets first, then settings and report are loaded, and only then are the
 * signals connected.
 */
#include "sampling/ui/AmostragemTool.h"

#include "formats/Gravacao.h"
#include "formats/Numeros.h"
#include "host_sdk/KorvHost.h"
#include "plots/Talhoes.h"
#include "plots/ui/DesenhoTalhoes.h"
#include "frame/AjustesGuardados.h"
#include "frame/DesenhoVivo.h"
#include "frame/Formulario.h"
#include "frame/PluginTema.h"
#include "frame/Settings.h"
#include "frame/TabelaNoDesenho.h"
#include "sampling/Amostragem.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace {

const QString kTitulo = QStringLiteral("Amostragem de Solo");
// A point counts as a sample just by lying on this layer: gerarPontos replaces the layer, and
// amostrasDoDesenho filters by its name. Changing the text would cut existing drawings off from
// their points.
const QString kCamadaAmostras = QStringLiteral("AMOSTRAS DE SOLO");
// Key of the report inside the drawing's own data, so the report travels with the drawing and not
// with the user's settings.
const QString kChaveDados = QStringLiteral("vindraAmostragem");
const QString kCorAmostras = QStringLiteral("#ff7043");
const QString kCorMapa = QStringLiteral("#9ccc65");
// inserirTabela recognises a liming map by the leading word "Calcário" of this title, so the two
// must change together.
const QString kTituloCalagem = QStringLiteral("Calcário (t/ha)");

// Settings keys with their defaults (0 and the classes' minimum show "—": not chosen).
const QString kChaveDensidade = QStringLiteral("VINDRA/densidade");
const QString kChaveV2 = QStringLiteral("VINDRA/v2");
const QString kChavePrnt = QStringLiteral("VINDRA/prnt");
const QString kChaveResolucao = QStringLiteral("VINDRA/resolucao");
const QString kChaveClasses = QStringLiteral("VINDRA/classes");
// The classes field's "not chosen" value lies below the smallest class count, so that 2 can be chosen.
constexpr int kClassesNaoEscolhidas = 1;

// State of one open window, held by shared_ptr in each connected handler. The widget pointers are
// not owned here: the widgets belong to the dialog through Qt's parent chain and are valid only
// while it exists, which is why handlers go through vivo.
struct Estado {
    JanelaDeDesenho janela;
    // Reread by lerTalhoes at the start of the actions that need the plots. Its order matters,
    // since areaPorTalhao and mediaPorTalhao of the map are matched to it by index.
    std::vector<Talhoes::Talhao> talhoes;
    Amostragem::Laudo laudo;
    // Result of the last gerarMapa, failed runs included: a null image means there is nothing to
    // make a table from.
    Amostragem::Mapa ultimoMapa;
    // Title that belongs to ultimoMapa. It is kept apart from the attribute box because the user
    // may pick another attribute before asking for the table.
    QString ultimoTitulo;
    QLocale locale {QLocale::Portuguese, QLocale::Brazil};

    QComboBox* camadaTalhoes = nullptr;
    QTabWidget* abas = nullptr;
    QDoubleSpinBox* densidade = nullptr;
    QLabel* infoGrade = nullptr;
    QLabel* infoLaudo = nullptr;
    QTableWidget* tabelaLaudo = nullptr;
    QComboBox* atributo = nullptr;
    // Holds the V2 and PRNT fields together, so that one setEnabled switches both.
    QWidget* linhaCalagem = nullptr;
    QDoubleSpinBox* v2 = nullptr;
    QDoubleSpinBox* prnt = nullptr;
    QDoubleSpinBox* resolucao = nullptr;
    QSpinBox* classes = nullptr;
    QCheckBox* inverter = nullptr;
    QLabel* resultado = nullptr;
    QPushButton* tabelaTalhao = nullptr;

    KorvHost* host() const { return janela.host; }
    KorvDesenho* desenho() const { return janela.desenho; }
    QWidget* dialogo() const { return janela.janela.data(); }
};
using EstadoPtr = std::shared_ptr<Estado>;

// Common form of a sample name for joining points to the report: " a-01 " becomes "A-01". The keys
// of laudo.valores are looked up exactly, so a row is found only when its key already has this
// form.
QString chaveDeAmostra(const QString& nome)
{
    return nome.trimmed().toUpper();
}

// msg is inserted as markup without escaping, which suits the fixed texts passed here; text from a
// file or the drawing needs toHtmlEscaped first.
QString erroRico(const QString& msg)
{
    return QStringLiteral("<span style='color:%1'>%2</span>").arg(PluginTema::erro(), msg);
}

// ---- Plots and points of the drawing ----

void lerTalhoes(Estado& s)
{
    // The areas are computed straight after reading because infoGrade sums areaTotal.
    s.talhoes = talhoesDoDesenho(s.desenho(), s.camadaTalhoes->currentText());
    Talhoes::calcularAreas(s.talhoes, {});
}

// Reads the points from the drawing each time instead of remembering those generated, so points
// the user moved, renamed or deleted count as they now stand. The middle field stays empty here;
// exportar goes through associarTalhoes to tie the points to plots.
std::vector<Amostragem::Amostra> amostrasDoDesenho(const Estado& s)
{
    std::vector<Amostragem::Amostra> r;
    for (const KorvPonto& p : s.desenho()->points())
        if (p.camada == kCamadaAmostras)
            r.push_back({p.nome, QString(), p.posicao});
    return r;
}

// The liming entry carries -1 as its data, the others their column in the report. With an empty
// box currentData is invalid, toInt gives 0 and the answer is false.
bool escolheuCalagem(const Estado& s)
{
    return s.atributo->currentData().toInt() == -1;
}

// Runs whenever the selection changes, including while verLaudo refills the box, and sets the
// colour direction anew. A tick the user made by hand lasts until the next change of attribute.
void reagirAoAtributo(Estado& s)
{
    const int d = s.atributo->currentIndex() >= 0 ? s.atributo->currentData().toInt() : 0;
    const QString t = s.atributo->currentText().toLower();
    s.linhaCalagem->setEnabled(d == -1);
    // Quantities for which a high value is the unfavourable end: lime need, aluminium, H+Al and
    // m%. The text was lowercased above, so "H+Al" and "Al" match whatever their case.
    const bool alto = d == -1 || t.contains(QLatin1String("h+al")) || t.startsWith(QLatin1String("al"))
                      || t.contains(QLatin1String("alum")) || t.startsWith(QLatin1String("m%"))
                      || t.startsWith(QLatin1String("m "));
    s.inverter->setChecked(alto);
}

// ---- Stored report ----

QJsonObject laudoParaJson(const Amostragem::Laudo& l)
{
    QJsonObject valores;
    for (const auto& [nome, vs] : l.valores) {
        QJsonArray a;
        // JSON has no NaN, so a missing result is stored as null, and laudoDoJson turns null back
        // into NaN.
        for (double v : vs)
            a.append(std::isnan(v) ? QJsonValue(QJsonValue::Null) : QJsonValue(v));
        valores.insert(nome, a);
    }
    return {{QStringLiteral("atributos"), QJsonArray::fromStringList(l.atributos)},
        {QStringLiteral("valores"), valores}};
}

// Inverse of laudoParaJson. A drawing without stored data gives an empty report, which verLaudo
// shows as not imported yet.
Amostragem::Laudo laudoDoJson(const QJsonObject& o)
{
    Amostragem::Laudo l;
    // An entry that is not text becomes an empty name instead of being dropped: the values are
    // matched to the attributes by position, and dropping one would shift the columns after it.
    for (const QJsonValue& v : o.value(QStringLiteral("atributos")).toArray())
        l.atributos.append(v.isString() ? v.toString() : QString());
    const QJsonObject valores = o.value(QStringLiteral("valores")).toObject();
    for (auto it = valores.begin(); it != valores.end(); ++it) {
        std::vector<double> vs;
        // A value that is not an array leaves an empty row. Inside an array null becomes NaN, and
        // anything else that is not a number becomes 0, so that positions are kept.
        if (it.value().isArray())
            for (const QJsonValue& v : it.value().toArray())
                vs.push_back(v.isNull() ? std::nan("") : v.isDouble() ? v.toDouble() : 0.0);
        l.valores[it.key()] = vs;
    }
    return l;
}

// ---- Grid info and points ----

void infoGrade(Estado& s)
{
    lerTalhoes(s);
    double area = 0;
    for (const Talhoes::Talhao& t : s.talhoes)
        area += t.areaTotal;
    const double n = s.densidade->value();
    const QString inicio = QStringLiteral("<b>%1 talhão(ões)</b>, %2 ha").arg(s.talhoes.size()).arg(Talhoes::ha(area));
    // Written as a negated comparison so that NaN would be refused too; 0 is the field's "not
    // chosen" value.
    if (!(n > 0)) {
        s.infoGrade->setText(inicio + QStringLiteral(" — informe a densidade da amostragem (1 amostra a cada N ha)."));
        return;
    }
    QString erro;
    // Builds the grid just to count its points and to learn of an error; nothing is written to the
    // drawing. gerarPontos calls the same function with the same inputs, so the count announced
    // here is the count it creates.
    const size_t pontos = Amostragem::gerarGrade(s.talhoes, n, &erro).size();
    if (!erro.isEmpty()) {
        // The label shows rich text, so the message is escaped before it is joined to the markup.
        s.infoGrade->setText(inicio + QStringLiteral(" — ") + erro.toHtmlEscaped());
        return;
    }
    const size_t existentes = amostrasDoDesenho(s).size();
    const QString ja = existentes == 0 ? QString()
                                       : QStringLiteral(" Já existem %1 pontos na camada AMOSTRAS DE SOLO (gerar de "
                                                        "novo substitui).")
                                             .arg(existentes);
    s.infoGrade->setText(inicio + QStringLiteral(" → <b>%1 pontos</b> de amostragem.%2").arg(pontos).arg(ja));
}

// Declared ahead because gerarPontos refreshes the report tab, whose count of points with a result
// depends on the points.
void verLaudo(Estado& s);

// Validates and builds the new grid completely before touching the layer, so a missing density, an
// error or an empty grid leaves the existing points in place.
void gerarPontos(Estado& s)
{
    lerTalhoes(s);
    const double n = s.densidade->value();
    if (!(n > 0)) {
        s.host()->warning(nullptr, kTitulo, QStringLiteral("Informe a densidade da amostragem (1 amostra a cada N ha)."));
        return;
    }
    QString erro;
    const std::vector<Amostragem::Amostra> as = Amostragem::gerarGrade(s.talhoes, n, &erro);
    if (!erro.isEmpty()) {
        s.host()->warning(nullptr, kTitulo, erro);
        return;
    }
    // No error and still no points, as when the chosen layer yields no plots; the earlier points
    // are kept.
    if (as.empty()) {
        s.host()->showMessage(QStringLiteral("Amostragem — nenhum ponto (confira a camada dos talhões)."));
        return;
    }
    KorvDesenho* d = s.desenho();
    // The layer is removed and created again so that the new points replace the earlier ones;
    // otherwise both sets would be read as samples.
    if (d->layers().contains(kCamadaAmostras))
        d->removeLayer(kCamadaAmostras);
    d->addLayer(kCamadaAmostras, QColor(kCorAmostras));
    // Side in metres of the square that one sample stands for, used to scale the symbols. With n =
    // 4 ha it is √40000 = 200 m, giving a marker of 200/40 = 5 and text of 200/25 = 8. The clamps
    // keep very dense or very sparse grids legible: the marker reaches its limit of 20 at 800 m,
    // which is 64 ha per sample.
    const double lado = std::sqrt(n * 10000);
    std::vector<KorvMarcador> ms;
    ms.reserve(as.size());
    for (const Amostragem::Amostra& a : as) {
        KorvMarcador m;
        m.nome = a.nome;
        m.posicao = a.ponto;
        m.cota = 0;
        m.camada = kCamadaAmostras;
        m.cor = QColor(kCorAmostras);
        m.tamanho = std::clamp(lado / 40, 0.5, 20.0);
        m.alturaTexto = std::clamp(lado / 25, 0.5, 30.0);
        m.opcoes = 1;
        ms.push_back(m);
    }
    d->addMarkers(ms);
    s.host()->commitChanges();
    // Saved only after the points were made, so a density that failed is not offered next time.
    vindraSettings().setValue(kChaveDensidade, n);
    s.host()->showMessage(QStringLiteral("Amostragem — %1 pontos na camada AMOSTRAS DE SOLO (1 a cada %2 ha).")
                              .arg(as.size())
                              .arg(Numeros::br(n, 2)));
    // Both tabs quote the number of points on the layer, so both are refreshed after it was
    // replaced.
    infoGrade(s);
    verLaudo(s);
}

// ---- Field files ----

void salvar(Estado& s, const QString& titulo, const QString& nomePadrao, const QString& filtro, const QByteArray& bytes)
{
    // An empty path means the user cancelled, and the function ends without a message.
    QString caminho = s.host()->saveFileName(s.dialogo(), titulo, nomePadrao, filtro);
    if (caminho.isEmpty())
        return;
    // The extension comes from the default name: with "Amostras de solo.csv" it is "csv", so
    // "area1" becomes "area1.csv" while "area1.CSV" is left alone. A name ending in another
    // extension keeps it and gains this one after it.
    const QString ext = nomePadrao.mid(nomePadrao.lastIndexOf(QLatin1Char('.')) + 1);
    if (!caminho.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive))
        caminho += QLatin1Char('.') + ext;
    // Written whole or not at all: a failed write leaves any earlier file as it was.
    if (!Gravacao::gravar(caminho, bytes)) {
        s.host()->warning(s.dialogo(), kTitulo, QStringLiteral("Não foi possível salvar:\n") + caminho);
        return;
    }
    s.host()->showMessage(QStringLiteral("Amostragem — salvo em ") + QDir::toNativeSeparators(caminho));
}

enum class Formato { Csv, Gpx, Kml };

// Exports the points as they are in the drawing, in three formats that share the reading and the
// saving. CSV is written from the samples alone and leaves before the zone question; GPX and KML
// need geographic coordinates and so a UTM zone.
void exportar(Estado& s, Formato formato)
{
    lerTalhoes(s);
    const auto as = Amostragem::associarTalhoes(amostrasDoDesenho(s), s.talhoes);
    if (as.empty()) {
        s.host()->information(s.dialogo(), kTitulo, QStringLiteral("Gere os pontos primeiro."));
        return;
    }
    if (formato == Formato::Csv) {
        salvar(s, QStringLiteral("Exportar pontos (CSV)"), QStringLiteral("Amostras de solo.csv"),
            QStringLiteral("CSV (*.csv)"), Amostragem::csvParaCampo(as).toUtf8());
        return;
    }
    const int fuso = s.host()->askUtmZone(s.dialogo(), QStringLiteral("Exportar para o campo — confirmar fuso"),
        QStringLiteral("Sistema de coordenadas dos pontos:"), 0);
    // Zone 0 means no zone was confirmed. The drawing may also have been closed while the question
    // was open, so the window is tested again before s is used any further.
    if (fuso == 0 || !janelaAtiva(s.janela))
        return;
    // Runs parallel to as: position i of ll is the geographic position of sample i, so neither
    // list may be filtered or sorted alone before the writers get them.
    std::vector<QPointF> ll;
    ll.reserve(as.size());
    for (const Amostragem::Amostra& a : as)
        ll.push_back(s.host()->toGeographic(a.ponto, fuso));
    if (formato == Formato::Gpx)
        salvar(s, QStringLiteral("Exportar pontos (GPX)"), QStringLiteral("Amostras de solo.gpx"),
            QStringLiteral("GPX (*.gpx)"), Amostragem::gpx(as, ll).toUtf8());
    else
        salvar(s, QStringLiteral("Exportar pontos (KML)"), QStringLiteral("Amostras de solo.kml"),
            QStringLiteral("KML (*.kml)"), Amostragem::kml(as, ll).toUtf8());
}

// ---- Report ----

void verLaudo(Estado& s)
{
    // Rebuilds the whole report tab and the attribute box from s.laudo and the points now in the
    // drawing. It must run after either of them changes.
    const auto pontos = amostrasDoDesenho(s);
    // Names of the drawing's points in joining form, for the reverse question of which report rows
    // have no point.
    std::set<QString> chaves;
    for (const auto& p : pontos)
        chaves.insert(chaveDeAmostra(p.nome));
    // Counts points and not report rows, so two points of the same name both count for one row.
    int comResultado = 0;
    for (const auto& p : pontos)
        if (s.laudo.valores.count(chaveDeAmostra(p.nome)))
            ++comResultado;
    QStringList semPonto;
    for (const auto& kv : s.laudo.valores)
        if (!chaves.count(kv.first))
            semPonto.append(kv.first);

    if (s.laudo.valores.empty()) {
        s.infoLaudo->setText(QStringLiteral("Nenhum laudo importado ainda."));
    } else {
        QString falta;
        if (!semPonto.isEmpty()) {
            // Lists at most 12 names to keep the label short: 15 unmatched rows show 12 names and
            // an ellipsis. The names come from the laboratory file, hence the escaping.
            QString lista = semPonto.mid(0, 12).join(QStringLiteral(", ")).toHtmlEscaped();
            if (semPonto.size() > 12)
                lista += QChar(0x2026);
            falta = QStringLiteral("<br><span style='color:%1'>Sem ponto no desenho: %2</span>").arg(PluginTema::alerta(), lista);
        }
        // falta goes in last because it holds names from the report: a sequence such as %2 in a
        // name would be taken for a place marker by any arg call that followed.
        s.infoLaudo->setText(QStringLiteral("<b>%1 amostras</b> no laudo, %2 análises · %3 de %4 pontos do desenho com "
                                            "resultado.%5")
                                 .arg(s.laudo.valores.size())
                                 .arg(s.laudo.atributos.size())
                                 .arg(comResultado)
                                 .arg(pontos.size())
                                 .arg(falta));
    }

    QTableWidget* t = s.tabelaLaudo;
    t->clear();
    // One column more than the attributes, for the sample name; value j therefore goes to column j
    // + 1.
    t->setColumnCount(static_cast<int>(s.laudo.atributos.size()) + 1);
    t->setRowCount(static_cast<int>(s.laudo.valores.size()));
    t->setHorizontalHeaderLabels(QStringList(QStringLiteral("Amostra")) + s.laudo.atributos);
    int r = 0;
    for (const auto& [nome, vs] : s.laudo.valores) {
        t->setItem(r, 0, new QTableWidgetItem(nome));
        // A row may hold more or fewer values than there are attributes. Extra values are not
        // shown, and missing ones leave their cells empty.
        const size_t n = std::min(vs.size(), static_cast<size_t>(s.laudo.atributos.size()));
        // NaN shows as an empty cell, so a missing result cannot be mistaken for a measured 0.
        for (size_t j = 0; j < n; ++j)
            t->setItem(r, static_cast<int>(j) + 1,
                new QTableWidgetItem(std::isnan(vs[j]) ? QString() : s.locale.toString(vs[j], 'g', 6)));
        ++r;
    }

    // The choice is remembered by its text, since clearing the box loses it and a new report may
    // put the same attribute at another position.
    const QString antes = s.atributo->currentText();
    s.atributo->clear();
    // Lime need requires CTC and the base saturation, either reported as V or derived from SB;
    // without these columns the entry is not offered.
    if (Amostragem::coluna(s.laudo.atributos, QStringLiteral("ctc")) >= 0
        && (Amostragem::coluna(s.laudo.atributos, QStringLiteral("v")) >= 0
            || Amostragem::coluna(s.laudo.atributos, QStringLiteral("sb")) >= 0))
        s.atributo->addItem(QStringLiteral("Calcário — necessidade de calagem (t/ha)"), -1);
    // The data is the column in the report, which differs from the position in the box once the
    // liming entry comes first: column 0 then sits at position 1.
    for (int i = 0; i < s.laudo.atributos.size(); ++i)
        s.atributo->addItem(s.laudo.atributos[i], i);
    // The match respects case, as attributes may differ by case alone. When the earlier choice is
    // gone, the box stays on its first entry.
    const int achado = s.atributo->findText(antes, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (achado >= 0)
        s.atributo->setCurrentIndex(achado);
}

// Replaces the report of the window and of the drawing with the one read from a file. A cancelled
// dialog, an unreadable file or an empty result leaves the earlier report untouched.
void importarLaudo(Estado& s)
{
    const QString caminho = s.host()->openFileName(s.dialogo(), QStringLiteral("Importar laudo do laboratório"),
        QStringLiteral("Planilha CSV (*.csv *.txt)"));
    if (caminho.isEmpty() || !janelaAtiva(s.janela))
        return;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        s.host()->warning(s.dialogo(), kTitulo, QStringLiteral("Não foi possível abrir:\n") + caminho);
        return;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    Amostragem::Laudo l = Amostragem::lerLaudoCsv(Amostragem::decodificarTexto(bytes));
    if (!l.erro.isEmpty()) {
        s.host()->warning(s.dialogo(), kTitulo, l.erro);
        return;
    }
    // A file may parse without an error and still hold no attributes or no samples, which would
    // leave nothing to map.
    if (l.atributos.isEmpty() || l.valores.empty()) {
        s.host()->warning(s.dialogo(), kTitulo, QStringLiteral("Não consegui ler o laudo."));
        return;
    }
    // The report is taken over whole and written to the drawing at once, so the next opening of
    // the window finds it through laudoDoJson.
    s.laudo = l;
    s.desenho()->writeData(kChaveDados, laudoParaJson(l));
    s.host()->showMessage(QStringLiteral("Amostragem — laudo importado: %1 amostras, %2 análises.")
                              .arg(l.valores.size())
                              .arg(l.atributos.size()));
    verLaudo(s);
}

// ---- Maps ----

QString nomeDaCamadaDoMapa(QString titulo)
{
    // Replaces characters that are reserved in names, so "Calcário (t/ha)" gives "MAPA - Calcário
    // (t-ha)". The result depends on the title alone, which lets gerarMapa find and replace its
    // earlier layer for the same attribute.
    for (QChar c : QStringLiteral("\\/:*?\"<>|"))
        titulo.replace(c, QLatin1Char('-'));
    return QStringLiteral("MAPA - ") + titulo;
}

// (position, value) of each drawing point with a usable value; `semNumero` counts the points of the report
// whose value is not a number.
std::vector<std::pair<QPointF, double>> valoresDasAmostras(const Estado& s, bool calagem, int* semNumero)
{
    // The columns are looked up by name in the current report; a negative number means it has no
    // such column.
    const int cV = Amostragem::coluna(s.laudo.atributos, QStringLiteral("v"));
    const int cCtc = Amostragem::coluna(s.laudo.atributos, QStringLiteral("ctc"));
    const int cSb = Amostragem::coluna(s.laudo.atributos, QStringLiteral("sb"));
    const int indice = s.atributo->currentData().toInt();
    std::vector<std::pair<QPointF, double>> pares;
    *semNumero = 0;
    for (const Amostragem::Amostra& a : amostrasDoDesenho(s)) {
        const auto it = s.laudo.valores.find(chaveDeAmostra(a.nome));
        // A point without a row in the report is left out and not counted in semNumero, which
        // covers only points that have a row.
        if (it == s.laudo.valores.end())
            continue;
        const std::vector<double>& linha = it->second;
        // Checks the row as well as the column, because a row may be shorter than the list of
        // attributes.
        auto tem = [&linha](int c) { return c >= 0 && static_cast<size_t>(c) < linha.size(); };
        double valor;
        if (calagem) {
            if (!tem(cCtc))
                continue;
            const double ctc = linha[static_cast<size_t>(cCtc)];
            double v1 = std::nan("");
            // The reported V is preferred; without it V1 = 100 × SB ÷ CTC. With SB 3 and CTC 6, V1
            // is 50, and the formula shown on the maps tab gives (70 − 50) × 6 ÷ 80 = 1.5 t/ha for
            // V2 70 and PRNT 80. Testing ctc > 0 avoids a division by zero; if neither source
            // serves, v1 stays NaN.
            if (tem(cV) && !std::isnan(linha[static_cast<size_t>(cV)]))
                v1 = linha[static_cast<size_t>(cV)];
            else if (tem(cSb) && ctc > 0)
                v1 = 100 * linha[static_cast<size_t>(cSb)] / ctc;
            valor = Amostragem::necessidadeCalagem(v1, ctc, s.v2->value(), s.prnt->value());
        } else {
            if (!tem(indice))
                continue;
            valor = linha[static_cast<size_t>(indice)];
        }
        // Infinite or NaN values must not reach the interpolation, where one of them would spoil
        // the weighted means around it. They are counted so that gerarMapa can tell the user how
        // many points were left out.
        if (!std::isfinite(valor)) {
            ++*semNumero;
            continue;
        }
        pares.push_back({a.ponto, valor});
    }
    return pares;
}

// One list serves both reading and saving, so a key cannot be loaded into one field and saved from
// another. The middle value is what the field shows as not chosen. It uses the widget pointers, so
// abaMapas must have run before.
std::vector<AjusteGuardado> ajustesDoMapa(const Estado& s)
{
    return {{kChaveV2, 0.0, s.v2}, {kChavePrnt, 0.0, s.prnt}, {kChaveResolucao, 0.0, s.resolucao},
        {kChaveClasses, kClassesNaoEscolhidas, s.classes}};
}

// Checks the fields, collects the values, interpolates, then replaces the map layer and reports
// the means per plot. The drawing is not touched until the map image exists.
void gerarMapa(Estado& s)
{
    lerTalhoes(s);
    // A class count below 2 includes the field's "not chosen" value of 1.
    if (!(s.resolucao->value() > 0) || s.classes->value() < 2) {
        s.resultado->setText(erroRico(QStringLiteral("Informe a resolução do mapa e o número de classes.")));
        return;
    }
    const bool calagem = escolheuCalagem(s);
    if (calagem && (!(s.v2->value() > 0) || !(s.prnt->value() > 0))) {
        s.resultado->setText(erroRico(
            QStringLiteral("Para a calagem, informe a saturação por bases desejada (V2) e o PRNT do calcário.")));
        return;
    }
    int semNumero = 0;
    const auto pares = valoresDasAmostras(s, calagem, &semNumero);
    // With a single point the interpolation would give one flat value everywhere, so two are the
    // least accepted.
    if (pares.size() < 2) {
        s.resultado->setText(
            erroRico(QStringLiteral("Precisa de pelo menos 2 pontos com resultado: gere os pontos e importe o laudo.")));
        return;
    }
    // Stored before it is tested: a failed run overwrites the earlier map with a null image, and
    // inserirTabela then does nothing.
    s.ultimoMapa = Amostragem::gerarMapa(s.talhoes, pares, s.resolucao->value(), s.classes->value(),
        s.inverter->isChecked());
    const Amostragem::Mapa& m = s.ultimoMapa;
    if (m.imagem.isNull()) {
        s.resultado->setText(erroRico(QStringLiteral("Não foi possível gerar o mapa.")));
        return;
    }
    // Saved only once these settings have produced a map.
    gravarAjustes(ajustesDoMapa(s));

    const QString titulo = calagem ? kTituloCalagem : s.atributo->currentText();
    s.ultimoTitulo = titulo;
    const QString camada = nomeDaCamadaDoMapa(titulo);
    KorvDesenho* d = s.desenho();
    if (d->layers().contains(camada))
        d->removeLayer(camada);
    d->addLayer(camada, QColor(kCorMapa));
    // The map layer is made current for the two insertions, and the user's layer is put back
    // afterwards.
    const QString atual = d->currentLayer();
    d->setCurrentLayer(camada);
    d->addImage(m.imagem, QPointF(m.x0 + m.largura / 2, m.y0 + m.altura / 2), m.largura, m.altura, camada);
    const double faixa = m.maximo - m.minimo;
    // Decimals of the legend by the spread of the values: a range of 30 needs none, 5 gets one and
    // 0.8 gets two, so neighbouring classes remain distinguishable.
    const int dec = faixa >= 20 ? 0 : faixa >= 2 ? 1 : 2;
    const QImage leg = Amostragem::legenda(m, titulo, dec, {});
    // The legend's width follows the longer side of the map. For a map of 400 × 300 m, p is 112 m.
    const double p = 0.28 * std::max(m.largura, m.altura);
    // Keeps the proportions of the legend image: 200 × 300 pixels at a width of 112 m gives a
    // height of 168 m.
    const double altLeg = p * leg.height() / leg.width();
    // Images are placed by their centre. An offset of 0.6 p from the map's right edge, less half
    // the width, leaves a gap of 0.1 p (11.2 m when p is 112), and subtracting half the height
    // lines up the top edges.
    d->addImage(leg, QPointF(m.x0 + m.largura + 0.6 * p, m.y0 + m.altura - altLeg / 2), p, altLeg, camada);
    if (!atual.isEmpty())
        d->setCurrentLayer(atual);
    s.host()->commitChanges();

    QStringList entradas;
    double total = 0;
    // Walks plots and map results by the same index and stops at the shorter list. Plots without
    // area in the map have no mean to show and are skipped.
    for (size_t i = 0; i < s.talhoes.size() && i < m.areaPorTalhao.size(); ++i) {
        if (!(m.areaPorTalhao[i] > 0))
            continue;
        QString e = QStringLiteral("%1: média %2").arg(s.talhoes[i].nome, Numeros::br(m.mediaPorTalhao[i], dec + 1));
        if (calagem) {
            // The area is in m² and the mean in t/ha, hence the division by 10000: 1.5 t/ha over
            // 50000 m² is 7.5 t.
            const double t = m.mediaPorTalhao[i] * m.areaPorTalhao[i] / 10000;
            e += QStringLiteral(" t/ha → %1 t").arg(Numeros::br(t, 1));
            total += t;
        }
        entradas.append(e);
    }
    QString texto = QStringLiteral("<b>Mapa de %1</b> na camada %2 (%3 pontos, célula de %4 m).<br>%5")
                        .arg(titulo.toHtmlEscaped(), camada.toHtmlEscaped())
                        .arg(pares.size())
                        .arg(Numeros::br(m.celula, 1), entradas.join(QStringLiteral(" · ")).toHtmlEscaped());
    if (calagem)
        texto += QStringLiteral("<br><b>Calcário total: %1 t</b> (PRNT %2%)")
                     .arg(Numeros::br(total, 1), Numeros::br(s.prnt->value(), 0));
    if (semNumero > 0)
        texto += QStringLiteral("<br><span style='color:%1'>%2 ponto(s) do laudo sem valor numérico ficaram fora do "
                                "mapa.</span>")
                     .arg(PluginTema::alerta())
                     .arg(semNumero);
    s.resultado->setText(texto);
    s.tabelaTalhao->setEnabled(true);
    s.host()->showMessage(QStringLiteral("Amostragem — mapa de %1 na camada %2. Ctrl+Z desfaz.").arg(titulo, camada));
}

// Makes the table from the stored map without interpolating again, then closes the window because
// the user has to click in the drawing to place it. The areas are those of the map and not the
// plots' areaTotal, so area × mean agrees with the tonnes shown.
void inserirTabela(Estado& s)
{
    const Amostragem::Mapa& m = s.ultimoMapa;
    if (m.imagem.isNull())
        return;
    const bool calagem = s.ultimoTitulo.startsWith(QStringLiteral("Calcário"));
    std::vector<QStringList> linhas;
    double area = 0, total = 0;
    for (size_t i = 0; i < s.talhoes.size() && i < m.areaPorTalhao.size(); ++i) {
        const double a = m.areaPorTalhao[i];
        if (!(a > 0))
            continue;
        QStringList l = {s.talhoes[i].nome, Talhoes::ha(a), Numeros::br(m.mediaPorTalhao[i], 2)};
        if (calagem) {
            const double t = m.mediaPorTalhao[i] * a / 10000;
            l.append(Numeros::br(t, 1));
            total += t;
        }
        area += a;
        linhas.push_back(l);
    }
    // The mean's cell is left empty in the total row, since no mean across plots is computed; the
    // rows must still have as many cells as the header.
    QStringList ultima = {QStringLiteral("TOTAL"), Talhoes::ha(area), QString()};
    if (calagem)
        ultima.append(Numeros::br(total, 1));
    linhas.push_back(ultima);
    const QStringList cab = calagem ? QStringList {QStringLiteral("TALHÃO"), QStringLiteral("ÁREA (ha)"),
                                          QStringLiteral("CALCÁRIO MÉDIO (t/ha)"), QStringLiteral("CALCÁRIO TOTAL (t)")}
                                    : QStringList {QStringLiteral("TALHÃO"), QStringLiteral("ÁREA (ha)"),
                                          QStringLiteral("MÉDIA ") + s.ultimoTitulo.toUpper()};
    const QString titulo = calagem ? QStringLiteral("RECOMENDAÇÃO DE CALAGEM")
                                   : QStringLiteral("MÉDIA POR TALHÃO — ") + s.ultimoTitulo.toUpper();
    // The text height is derived from two opposite corners of the map, so the table suits the size
    // of the mapped area.
    const double altura = alturaDoTextoDaTabela({QPointF(m.x0, m.y0), QPointF(m.x0 + m.largura, m.y0 + m.altura)});
    // Both pointers are copied before the window closes, and nothing after close() goes through s
    // or its widgets.
    KorvHost* host = s.host();
    KorvDesenho* d = s.desenho();
    s.janela.encerrado = true;
    if (QWidget* w = s.dialogo())
        w->close();
    d->placeTable(titulo, cab, linhas, altura);
    host->showMessage(QStringLiteral("Amostragem — clique no desenho para posicionar a tabela"));
}

// ---- Building the window ----

using Formulario::decimal;
using Formulario::nomeado;
using Formulario::nota;

// Builds the grid tab. Fields that handlers use later go into s, while the buttons go back through
// the pointers so that vindraAmostragem can connect them after the settings are loaded. The page
// is made without a parent and passes to the tab widget in addTab.
QWidget* abaGrade(Estado& s, QPushButton** gerar, QPushButton** kml, QPushButton** gpx, QPushButton** csv)
{
    auto* pagina = new QWidget;
    auto* ly = new QVBoxLayout(pagina);
    auto* form = new QFormLayout;
    s.densidade = decimal("amoDensidade", 1000, 2, QStringLiteral(" ha"));
    s.densidade->setPrefix(QStringLiteral("1 amostra a cada "));
    form->addRow(QStringLiteral("Densidade:"), s.densidade);
    ly->addLayout(form);
    s.infoGrade = new QLabel;
    s.infoGrade->setObjectName(QStringLiteral("amoInfoGrade"));
    s.infoGrade->setWordWrap(true);
    s.infoGrade->setTextFormat(Qt::RichText);
    ly->addWidget(s.infoGrade);
    auto* botoes = new QHBoxLayout;
    *gerar = nomeado(new QPushButton(QStringLiteral("Gerar pontos no desenho")), "amoGerarPontos");
    (*gerar)->setToolTip(QStringLiteral("Cria os pontos na camada AMOSTRAS DE SOLO (refaz se já existir)"));
    botoes->addWidget(*gerar);
    botoes->addStretch();
    botoes->addWidget(new QLabel(QStringLiteral("Exportar para o campo:")));
    *kml = nomeado(new QPushButton(QStringLiteral("KML...")), "amoKml");
    *gpx = nomeado(new QPushButton(QStringLiteral("GPX...")), "amoGpx");
    *csv = nomeado(new QPushButton(QStringLiteral("CSV...")), "amoCsv");
    botoes->addWidget(*kml);
    botoes->addWidget(*gpx);
    botoes->addWidget(*csv);
    ly->addLayout(botoes);
    ly->addStretch();
    return pagina;
}

// Builds the report tab, with its label and table left empty until verLaudo fills them.
QWidget* abaLaudo(Estado& s, QPushButton** importar)
{
    auto* pagina = new QWidget;
    auto* ly = new QVBoxLayout(pagina);
    auto* topo = new QHBoxLayout;
    *importar = nomeado(new QPushButton(QStringLiteral("Importar laudo (CSV)...")), "amoImportar");
    topo->addWidget(*importar);
    topo->addStretch();
    ly->addLayout(topo);
    ly->addWidget(nota(QStringLiteral("O laudo é um CSV (salvo do Excel) com uma linha por amostra: a 1ª coluna (ou a "
                                      "coluna \"Amostra\") com o nome do ponto, igual ao do desenho, e uma coluna por "
                                      "análise (pH, P, K, V%, CTC, argila...).")));
    s.infoLaudo = new QLabel;
    s.infoLaudo->setObjectName(QStringLiteral("amoInfoLaudo"));
    s.infoLaudo->setWordWrap(true);
    s.infoLaudo->setTextFormat(Qt::RichText);
    ly->addWidget(s.infoLaudo);
    s.tabelaLaudo = new QTableWidget;
    s.tabelaLaudo->setObjectName(QStringLiteral("amoTabelaLaudo"));
    // The table is only a view of s.laudo: an edit made in a cell would not reach the report, so
    // editing is turned off.
    s.tabelaLaudo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    s.tabelaLaudo->verticalHeader()->hide();
    ly->addWidget(s.tabelaLaudo, 1);
    return pagina;
}

// Builds the maps tab. The attribute box starts empty and is filled by verLaudo according to the
// columns of the report.
QWidget* abaMapas(Estado& s, QPushButton** gerar)
{
    auto* pagina = new QWidget;
    auto* ly = new QVBoxLayout(pagina);
    auto* form = new QFormLayout;
    s.atributo = new QComboBox;
    s.atributo->setObjectName(QStringLiteral("amoAtributo"));
    form->addRow(QStringLiteral("Mapa de:"), s.atributo);

    s.linhaCalagem = new QWidget;
    auto* lc = new QHBoxLayout(s.linhaCalagem);
    lc->setContentsMargins(0, 0, 0, 0);
    s.v2 = decimal("amoV2", 100, 0, QStringLiteral(" %"));
    s.prnt = decimal("amoPrnt", 150, 0, QStringLiteral(" %"));
    lc->addWidget(new QLabel(QStringLiteral("V% desejada:")));
    lc->addWidget(s.v2);
    lc->addSpacing(16);
    lc->addWidget(new QLabel(QStringLiteral("PRNT do calcário:")));
    lc->addWidget(s.prnt);
    lc->addStretch();
    form->addRow(QStringLiteral("Calagem:"), s.linhaCalagem);

    s.resolucao = decimal("amoResolucao", 100, 1, QStringLiteral(" m"));
    form->addRow(QStringLiteral("Tamanho da célula:"), s.resolucao);
    s.classes = Formulario::inteiro(QStringLiteral("amoClasses"), kClassesNaoEscolhidas, 9, QString(),
        Formulario::semValor());
    form->addRow(QStringLiteral("Classes:"), s.classes);
    // A suggestion set by reagirAoAtributo; gerarMapa reads the box as it stands when the button
    // is pressed.
    s.inverter = Formulario::caixa(QStringLiteral("amoInverter"),
        QStringLiteral("Vermelho para os valores altos"));
    form->addRow(s.inverter);
    ly->addLayout(form);

    ly->addWidget(nota(QStringLiteral("Interpolação pelo inverso da distância (IDW) só dentro dos talhões. Calagem pela "
                                      "saturação por bases: NC (t/ha) = (V2 − V1) × CTC ÷ PRNT, para 0–20 cm.")));
    s.resultado = new QLabel;
    s.resultado->setObjectName(QStringLiteral("amoResultado"));
    s.resultado->setWordWrap(true);
    s.resultado->setTextFormat(Qt::RichText);
    ly->addWidget(s.resultado);
    auto* botoes = new QHBoxLayout;
    *gerar = nomeado(new QPushButton(QStringLiteral("Gerar mapa no desenho")), "amoGerarMapa");
    s.tabelaTalhao = nomeado(new QPushButton(QStringLiteral("Inserir tabela por talhão")), "amoTabelaTalhao");
    // There is no map to tabulate when the window opens; gerarMapa enables the button after its
    // first success.
    s.tabelaTalhao->setEnabled(false);
    botoes->addWidget(*gerar);
    botoes->addWidget(s.tabelaTalhao);
    botoes->addStretch();
    ly->addLayout(botoes);
    ly->addStretch();
    return pagina;
}

// Wraps a handler so that it runs only while the window's drawing is still open.
template <class F> auto vivo(const EstadoPtr& s, F f)
{
    // The lambda holds its own shared_ptr, so the state lives as long as the connection does. It
    // takes no arguments, and Qt accepts a functor with fewer arguments than the signal, so one
    // wrapper serves clicks, value changes and index changes.
    return [s, f] {
        if (janelaAtiva(s->janela))
            f(*s);
    };
}

} // namespace

// Entry point of the tool. It ends early when there is no usable drawing or no layer with plots;
// otherwise it builds the window, restores settings and report, connects the handlers and shows
// it.
void vindraAmostragem(KorvHost* host)
{
    KorvDesenho* d = desenhoParaFerramenta(host, kTitulo);
    if (!d)
        return;
    const QStringList camadas = camadasDeTalhoesOuAviso(host, d, kTitulo, QStringLiteral("Não há talhões (polígonos fechados) no desenho.\n\nDesenhe os talhões numa camada TALHÕES e "
                           "use Vindra > Talhões."));
    if (camadas.isEmpty())
        return;

    auto s = std::make_shared<Estado>();
    s->janela = JanelaDeDesenho{host, d, nullptr, kTitulo};
    auto* dlg = novaJanela(s->janela, QStringLiteral("vindraAmostragemDialog"), QStringLiteral("Amostragem de Solo — Vindra"));
    dlg->setMinimumWidth(760);

    auto* raiz = new QVBoxLayout(dlg);
    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Camada dos talhões:")));
    s->camadaTalhoes = new QComboBox;
    s->camadaTalhoes->setObjectName(QStringLiteral("amoCamadaTalhoes"));
    s->camadaTalhoes->addItems(camadas);
    // Takes into account the layer stored in the drawing under the plots tool's data, so both
    // tools start from the same choice.
    s->camadaTalhoes->setCurrentIndex(
        Talhoes::camadaPadrao(camadas, d->readData(QStringLiteral("vindraTalhoes")).value(QStringLiteral("camada")).toString()));
    topo->addWidget(s->camadaTalhoes, 1);
    raiz->addLayout(topo);

    // Uninitialised until the tab builders fill them in, so the connections must come after the
    // three addTab calls.
    QPushButton *gerarPontosB, *kmlB, *gpxB, *csvB, *importarB, *gerarMapaB;
    s->abas = new QTabWidget;
    s->abas->setObjectName(QStringLiteral("amoAbas"));
    s->abas->addTab(abaGrade(*s, &gerarPontosB, &kmlB, &gpxB, &csvB), QStringLiteral("1 · Grade de amostragem"));
    s->abas->addTab(abaLaudo(*s, &importarB), QStringLiteral("2 · Laudo do laboratório"));
    s->abas->addTab(abaMapas(*s, &gerarMapaB), QStringLiteral("3 · Mapas e calagem"));
    raiz->addWidget(s->abas, 1);
    auto* caixa = new QDialogButtonBox(QDialogButtonBox::Close);
    caixa->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fechar"));
    QObject::connect(caixa, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    raiz->addWidget(caixa);

    // Settings are loaded after the tabs exist, because the lists hold the fields' pointers, and
    // before the signals are connected, so that filling the fields does not run infoGrade each
    // time.
    lerAjustes({{kChaveDensidade, 0.0, s->densidade}});
    lerAjustes(ajustesDoMapa(*s));
    s->laudo = laudoDoJson(d->readData(kChaveDados));

    QObject::connect(s->camadaTalhoes, &QComboBox::currentIndexChanged, dlg, vivo(s, infoGrade));
    QObject::connect(s->densidade, &QDoubleSpinBox::valueChanged, dlg, vivo(s, infoGrade));
    QObject::connect(s->atributo, &QComboBox::currentIndexChanged, dlg, vivo(s, reagirAoAtributo));
    QObject::connect(gerarPontosB, &QPushButton::clicked, dlg, vivo(s, gerarPontos));
    QObject::connect(kmlB, &QPushButton::clicked, dlg, vivo(s, [](Estado& e) { exportar(e, Formato::Kml); }));
    QObject::connect(gpxB, &QPushButton::clicked, dlg, vivo(s, [](Estado& e) { exportar(e, Formato::Gpx); }));
    QObject::connect(csvB, &QPushButton::clicked, dlg, vivo(s, [](Estado& e) { exportar(e, Formato::Csv); }));
    QObject::connect(importarB, &QPushButton::clicked, dlg, vivo(s, importarLaudo));
    QObject::connect(gerarMapaB, &QPushButton::clicked, dlg, vivo(s, gerarMapa));
    QObject::connect(s->tabelaTalhao, &QPushButton::clicked, dlg, vivo(s, inserirTabela));

    // First filling, called directly. verLaudo comes before reagirAoAtributo because it fills the
    // attribute box; with an empty report the box never changes and emits no signal, so the last
    // call is what disables the liming fields.
    infoGrade(*s);
    verLaudo(*s);
    reagirAoAtributo(*s);
    // Opens at the step that comes next: without points the grid tab stays in front, with points
    // but no report it is the report tab, and with both the maps tab.
    if (!amostrasDoDesenho(*s).empty())
        s->abas->setCurrentIndex(s->laudo.valores.empty() ? 1 : 2);

    Formulario::abrirNaTela(host, dlg);
}
