/*
 * Lays out level terraces and planting guide lines plot by plot from points with elevation, and
 * keeps a table of the results in step with the inputs. Changing an input runs recalcular, which
 * gathers the points of the ticked layers, checks the factors, reuses or rebuilds the terrain
 * model and stores the results in Estado. The two output buttons calculate no layout of their own:
 * one draws the stored lines, the other places the stored figures as a table, so both agree with
 * what the dialog shows.
 */
#include "terrain/ui/TerracosTool.h"

#include "formats/Numeros.h"
#include "host_sdk/KorvHost.h"
#include "plots/Talhoes.h"
#include "frame/AjustesGuardados.h"
#include "plots/ui/DesenhoTalhoes.h"
#include "frame/DesenhoVivo.h"
#include "frame/Formulario.h"
#include "frame/TabelaNoDesenho.h"
#include "terrain/Terraceamento.h"
#include "terrain/Terreno.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

const QString kTitulo = QStringLiteral("Terraços e Plantio em Nível");
const QString kCamadaTerracos = QStringLiteral("TERRAÇOS");
const QString kCamadaPlantio = QStringLiteral("PLANTIO EM NÍVEL");
const QString kCorTerracos = QStringLiteral("#ff7043");
const QString kCorPlantio = QStringLiteral("#c0ca33");

// Settings keys with their defaults.
const QString kChaveFormula = QStringLiteral("VINDRA/terFormula");
const QString kChaveK = QStringLiteral("VINDRA/terK");
const QString kChaveU = QStringLiteral("VINDRA/terU");
const QString kChaveM = QStringLiteral("VINDRA/terM");
const QString kChaveEv = QStringLiteral("VINDRA/terEv");
const QString kChavePlantio = QStringLiteral("VINDRA/terPlantio");
const QString kChavePlantioACada = QStringLiteral("VINDRA/terPlantioACada");
constexpr bool kPadraoFormula = true;
// Zero stands for "not filled in": recalcular refuses it and names the field, so a first use
// cannot produce terraces from factors nobody has entered.
constexpr double kPadraoFator = 0.0;
constexpr bool kPadraoPlantio = true;

// The model of the last recompute, kept while the ticked points stay the same.
struct ModeloGuardado {
    // The exact input the model was built from, kept for comparison with the next set of points.
    std::vector<Terreno::Ponto3> pontos;
    std::shared_ptr<const Terraceamento::ModeloPreparado> modelo;
};

// State of one open dialog, shared by its signal handlers. The results always belong to the last
// recalcular and are empty while a required value is missing. Widgets are owned by their Qt
// parents and must exist before recalcular runs.
struct Estado {
    JanelaDeDesenho janela;
    std::vector<Terraceamento::ResultadoTalhao> resultados;
    ModeloGuardado modelo;
    QListWidget* pontos = nullptr;
    QComboBox* camadaTalhoes = nullptr;
    QRadioButton* formula = nullptr;
    QRadioButton* fixo = nullptr;
    QDoubleSpinBox* k = nullptr;
    QDoubleSpinBox* u = nullptr;
    QDoubleSpinBox* m = nullptr;
    QDoubleSpinBox* evFixo = nullptr;
    QDoubleSpinBox* plantioACada = nullptr;
    QCheckBox* plantio = nullptr;
    QCheckBox* suavizar = nullptr;
    QTableWidget* tabela = nullptr;
    QLabel* resumo = nullptr;
    QPushButton* gerar = nullptr;
};
using EstadoPtr = std::shared_ptr<Estado>;

QString decimal(double v, int dec)
{
    return Numeros::br(v, dec);
}

// A plot with a remark shows a dash, so a slope is displayed only where the calculation had
// nothing to object.
QString celulaDeclividade(const Terraceamento::ResultadoTalhao& r)
{
    return r.observacao.isEmpty() ? decimal(r.declividade, 2) : QStringLiteral("—");
}

// Zero means that no spacing was found for the plot, and a dash says so more clearly than 0,00
// would.
QString celulaEv(const Terraceamento::ResultadoTalhao& r)
{
    return r.ev > 0 ? decimal(r.ev, 2) : QStringLiteral("—");
}

QString celulaEh(const Terraceamento::ResultadoTalhao& r)
{
    return r.eh > 0 ? decimal(r.eh, 1) : QStringLiteral("—");
}

// The cells a plot's result shows in the dialog's table and in the placed table.
QStringList celulasDoResultado(const Terraceamento::ResultadoTalhao& r)
{
    // The order has to match the headings of both tables. The dialog appends the remark as a
    // seventh cell, while the placed table uses these six as they are.
    return {r.nome, celulaDeclividade(r), celulaEv(r), celulaEh(r), QString::number(r.terracos.size()),
        decimal(r.comprimentoTerracos, 0)};
}

bool mesmosPontos(const std::vector<Terreno::Ponto3>& a, const std::vector<Terreno::Ponto3>& b)
{
    // Compares bytes, order included. A needless difference, such as 0.0 against -0.0, costs only
    // a rebuild, while identical NaN values count as equal, which == would deny. The test for
    // empty lists keeps memcmp from being called with null pointers.
    return a.size() == b.size()
        && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Terreno::Ponto3)) == 0);
}

// Returns the stored model, rebuilding it only when the points have changed, so editing a factor
// or a spacing does not triangulate again. The reference stays valid until the next rebuild.
const Terraceamento::ModeloPreparado& modeloDe(ModeloGuardado& guardado, std::vector<Terreno::Ponto3>&& pts)
{
    // The null test is needed on the first call: with no layer ticked both point lists are empty
    // and compare as equal, although no model exists yet.
    if (!guardado.modelo || !mesmosPontos(guardado.pontos, pts)) {
        Terreno::OpcoesMdt opMdt;
        opMdt.ladoMaximo = 0;
        guardado.modelo = std::make_shared<const Terraceamento::ModeloPreparado>(Terreno::gerarMdt(pts, opMdt));
        // Moved only after gerarMdt has read the points; the other way round the model would be
        // built from an empty list.
        guardado.pontos = std::move(pts);
    }
    return *guardado.modelo;
}

// Recomputes everything from the widgets and the current drawing. It either fills results, table
// and summary together or, when a value is missing, empties the results and the table and names
// what is needed.
void recalcular(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    KorvDesenho* d = s->janela.desenho;

    QStringList camadas;
    for (int i = 0; i < s->pontos->count(); ++i) {
        QListWidgetItem* it = s->pontos->item(i);
        // The layer name comes from the item's data, since the visible text also carries the point
        // count.
        if (it->checkState() == Qt::Checked)
            camadas << it->data(Qt::UserRole).toString();
    }
    std::vector<Terreno::Ponto3> pts;
    if (!camadas.isEmpty()) {
        // A set, because the membership test runs for every point of the drawing.
        const std::set<QString> escolhidas(camadas.begin(), camadas.end());
        for (const KorvPonto& p : d->points()) {
            // As in the point count at opening, an elevation of exactly 0 means that the point has
            // none.
            if (p.cota != 0 && escolhidas.count(p.camada)) {
                Terreno::Ponto3 q;
                q.x = p.posicao.x();
                q.y = p.posicao.y();
                q.z = p.cota;
                pts.push_back(q);
            }
        }
    }

    // The inputs are enabled before the checks below, which may return early; otherwise a field
    // reported as missing could stay disabled and could not be filled in.
    const bool usarFormula = s->formula->isChecked();
    s->k->setEnabled(usarFormula);
    s->u->setEnabled(usarFormula);
    s->m->setEnabled(usarFormula);
    s->evFixo->setEnabled(!usarFormula);
    s->plantioACada->setEnabled(s->plantio->isChecked());

    // Only values the present mode uses are required. With the formula chosen, K = 0, u = 0.5 and
    // m = 0 give "Informe: K, m.", and the fixed spacing is not looked at.
    QStringList faltam;
    if (usarFormula) {
        if (s->k->value() <= 0)
            faltam << QStringLiteral("K");
        if (s->u->value() <= 0)
            faltam << QStringLiteral("u");
        if (s->m->value() <= 0)
            faltam << QStringLiteral("m");
    } else if (s->evFixo->value() <= 0) {
        faltam << QStringLiteral("EV");
    }
    if (s->plantio->isChecked() && s->plantioACada->value() <= 0)
        faltam << QStringLiteral("espaçamento das linhas-guia");
    // Old results are dropped so that no output can be made from values that no longer match the
    // inputs. The terrain model is kept and serves again once the value is entered.
    if (!faltam.isEmpty()) {
        s->resultados.clear();
        s->tabela->setRowCount(0);
        s->gerar->setEnabled(false);
        s->resumo->setText(
            QStringLiteral("Informe: ") + faltam.join(QStringLiteral(", ")) + QLatin1Char('.'));
        return;
    }

    const Terraceamento::ModeloPreparado& modelo = modeloDe(s->modelo, std::move(pts));
    // Plots are read from the drawing at each recompute, so edited outlines are picked up at the
    // next change of an input.
    const std::vector<Talhoes::Talhao> talhoes = talhoesDoDesenho(d, s->camadaTalhoes->currentText());

    Terraceamento::Opcoes op;
    // Both sets of spacing values are passed on, and usarFormula tells which one counts.
    op.usarFormula = usarFormula;
    op.k = s->k->value();
    op.u = s->u->value();
    op.m = s->m->value();
    op.evFixo = s->evFixo->value();
    op.plantio = s->plantio->isChecked();
    op.plantioACada = s->plantioACada->value();
    op.suavizacao = s->suavizar->isChecked() ? 2 : 0;
    s->resultados = Terraceamento::calcular(modelo, talhoes, op);

    int linhas = 0;
    double comprimento = 0, guias = 0;
    // Setting the row count first adds or drops rows, so no row of a longer earlier result is left
    // over.
    s->tabela->setRowCount(int(s->resultados.size()));
    for (int row = 0; row < int(s->resultados.size()); ++row) {
        const Terraceamento::ResultadoTalhao& r = s->resultados[row];
        const QStringList celulas = celulasDoResultado(r) << r.observacao;
        for (int c = 0; c < celulas.size(); ++c) {
            auto* item = new QTableWidgetItem(celulas[c]);
            // Columns 1 to 5 hold figures and are aligned right; the plot name in 0 and the remark
            // in 6 keep the default alignment.
            if (c >= 1 && c <= 5)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it replaces.
            s->tabela->setItem(row, c, item);
        }
        linhas += int(r.terracos.size());
        comprimento += r.comprimentoTerracos;
        guias += r.comprimentoGuias;
    }
    const QString parteGuias = s->plantio->isChecked()
        ? QStringLiteral(" · linhas-guia de plantio: %1 m").arg(decimal(guias, 0))
        : QString();
    // Each call fills the lowest markers still open: the count goes to %1, the pair of strings to
    // %2 and %3 in one pass, the number of points to %4.
    s->resumo->setText(QStringLiteral("<b>%1 terraço(s)</b>, %2 m no total%3. MDT com %4 pontos.")
                           .arg(linhas)
                           .arg(decimal(comprimento, 0), parteGuias)
                           .arg(modelo.mdt().pontos.size()));
    // Guide lines alone do not enable the button: at least one terrace is required.
    s->gerar->setEnabled(linhas > 0);
}

// The dialog's stored preferences with their widgets ("terFixo" follows "terFormula").
std::vector<AjusteGuardado> ajustes(const Estado& s)
{
    // The smoothing box is not stored, so it is ticked again each time the dialog opens.
    return {{kChaveFormula, kPadraoFormula, s.formula}, {kChaveK, kPadraoFator, s.k},
        {kChaveU, kPadraoFator, s.u}, {kChaveM, kPadraoFator, s.m}, {kChaveEv, kPadraoFator, s.evFixo},
        {kChavePlantio, kPadraoPlantio, s.plantio}, {kChavePlantioACada, kPadraoFator, s.plantioACada}};
}

using Resultado = Terraceamento::ResultadoTalhao;

// Appends one KorvLinha per line that `campo` holds in every result, in result order.
void juntarLinhas(std::vector<KorvLinha>& linhas, const std::vector<Resultado>& resultados,
    std::vector<std::vector<QPointF>> Resultado::*campo, const QString& camada, const QString& cor, int estilo)
{
    for (const Resultado& r : resultados) {
        for (const auto& l : r.*campo) {
            KorvLinha k;
            // Copied, not moved, because the results must stay whole for the table and for drawing
            // again.
            k.pontos = l;
            k.camada = camada;
            k.cor = QColor(cor);
            k.estilo = estilo;
            linhas.push_back(std::move(k));
        }
    }
}

// Replaces earlier terraces and guide lines with the stored results. The dialog stays open, so
// inputs can be changed and the lines drawn again.
void gerarNoDesenho(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    KorvDesenho* d = s->janela.desenho;
    KorvHost* host = s->janela.host;
    gravarAjustes(ajustes(*s));
    for (const QString& c : d->layers()) {
        // Both layers go, even when guide lines are now switched off; otherwise old guide lines
        // would remain beside new terraces.
        if (c == kCamadaTerracos || c == kCamadaPlantio)
            d->removeLayer(c);
    }
    d->addLayer(kCamadaTerracos, QColor(kCorTerracos));
    std::vector<KorvLinha> linhas;
    juntarLinhas(linhas, s->resultados, &Resultado::terracos, kCamadaTerracos, kCorTerracos, 1);
    // Taken before the guide lines join the same list, so the message counts terraces only.
    const int nTerracos = int(linhas.size());
    const bool plantio = s->plantio->isChecked();
    if (plantio) {
        d->addLayer(kCamadaPlantio, QColor(kCorPlantio));
        juntarLinhas(linhas, s->resultados, &Resultado::linhasGuia, kCamadaPlantio, kCorPlantio, 2);
    }
    // Terraces and guide lines go in together; each line carries its own layer, colour and style.
    if (!linhas.empty())
        d->addLines(linhas);
    host->commitChanges();
    host->showMessage(
        QStringLiteral("Terraços — %1 linha(s) de terraço na camada TERRAÇOS%2. Ctrl+Z desfaz.")
            .arg(nTerracos)
            .arg(plantio ? QStringLiteral(" e linhas-guia na camada PLANTIO EM NÍVEL") : QString()));
}

// Turns the stored results into rows, closes the dialog and hands the table to the drawing to be
// placed by a click. Rows and text height are worked out before the dialog closes.
void inserirTabela(const EstadoPtr& s)
{
    if (!janelaAtiva(s->janela))
        return;
    KorvDesenho* d = s->janela.desenho;
    KorvHost* host = s->janela.host;
    std::vector<QStringList> linhas;
    int total = 0;
    double comprimento = 0;
    for (const auto& r : s->resultados) {
        linhas.push_back(celulasDoResultado(r));
        total += int(r.terracos.size());
        comprimento += r.comprimentoTerracos;
    }
    // The three empty cells stand under slope, EV and EH, where a sum would mean nothing, and keep
    // the row at the six columns of the headings.
    linhas.push_back({QStringLiteral("TOTAL"), QString(), QString(), QString(), QString::number(total),
        decimal(comprimento, 0)});
    // The vertices of all terraces together are the basis for the text height, so the table suits
    // the size of the area.
    std::vector<QPointF> vertices;
    for (const auto& r : s->resultados)
        for (const auto& l : r.terracos)
            vertices.insert(vertices.end(), l.begin(), l.end());
    const double altura = alturaDoTextoDaTabela(vertices);
    // Marked as ended before the window closes. The dialog has to be out of the way because the
    // user next clicks in the drawing to position the table.
    s->janela.encerrado = true;
    if (QWidget* w = s->janela.janela.data())
        w->close();
    d->placeTable(QStringLiteral("TERRAÇOS — ESPAÇAMENTO E COMPRIMENTO"),
        {QStringLiteral("TALHÃO"), QStringLiteral("DECLIVIDADE (%)"), QStringLiteral("EV (m)"),
            QStringLiteral("EH (m)"), QStringLiteral("TERRAÇOS"), QStringLiteral("COMPRIMENTO (m)")},
        linhas, altura);
    host->showMessage(QStringLiteral("Terraços — clique no desenho para posicionar a tabela"));
}

} // namespace

void vindraTerracos(KorvHost* host)
{
    KorvDesenho* d = desenhoParaFerramenta(host, kTitulo);
    if (!d)
        return;
    // Plots and points are checked before any window is created, so a drawing that lacks either
    // gets only the message.
    const QStringList camadasTalhoes = Talhoes::camadasDeTalhoes(camadasDasFechadas(d));
    QMap<QString, int> contagem; // ordered by plain code units
    for (const KorvPonto& p : d->points()) {
        if (p.cota != 0)
            ++contagem[p.camada];
    }
    if (camadasTalhoes.isEmpty() || contagem.isEmpty()) {
        host->information(nullptr, kTitulo,
            QStringLiteral("Precisa dos talhões (polígonos fechados) e dos pontos do levantamento "
                           "com cota.\n\nImporte os pontos em Ferramentas > Importar Pontos e "
                           "desenhe os talhões numa camada TALHÕES."));
        return;
    }

    auto s = std::make_shared<Estado>();

    s->janela = JanelaDeDesenho{host, d, nullptr, kTitulo};
    auto* dlg = novaJanela(s->janela, QStringLiteral("vindraTerracosDialog"), QStringLiteral("Terraços e Plantio em Nível — Vindra"));
    dlg->setMinimumWidth(760);

    auto* raiz = new QVBoxLayout(dlg);

    // Inputs: point layers and plots layer.
    auto* linhaTopo = new QHBoxLayout;
    auto* grpPontos = new QGroupBox(QStringLiteral("Pontos com cota (terreno)"));
    auto* lyPontos = new QVBoxLayout(grpPontos);
    s->pontos = new QListWidget;
    s->pontos->setObjectName(QStringLiteral("terPontos"));
    s->pontos->setMaximumHeight(90);
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it) {
        // The label adds the count to the name, so the plain name is stored as item data for
        // recalcular to read.
        auto* item = new QListWidgetItem(QStringLiteral("%1  (%2 pontos)").arg(it.key()).arg(it.value()));
        item->setData(Qt::UserRole, it.key());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Visible layers start ticked, so layers the user has hidden stay out of the terrain until
        // they are chosen.
        item->setCheckState(d->isLayerVisible(it.key()) ? Qt::Checked : Qt::Unchecked);
        s->pontos->addItem(item);
    }
    lyPontos->addWidget(s->pontos);
    auto* grpTalhoes = new QGroupBox(QStringLiteral("Talhões"));
    auto* lyTalhoes = new QVBoxLayout(grpTalhoes);
    s->camadaTalhoes = new QComboBox;
    s->camadaTalhoes->setObjectName(QStringLiteral("terCamadaTalhoes"));
    s->camadaTalhoes->addItems(camadasTalhoes);
    // Proposes the layer recorded under the plots key in the drawing, with the choice left to
    // Talhoes::camadaPadrao.
    s->camadaTalhoes->setCurrentIndex(Talhoes::camadaPadrao(
        camadasTalhoes, d->readData(QStringLiteral("vindraTalhoes")).value("camada").toString()));
    lyTalhoes->addWidget(s->camadaTalhoes);
    lyTalhoes->addStretch();
    linhaTopo->addWidget(grpPontos, 1);
    linhaTopo->addWidget(grpTalhoes, 1);
    raiz->addLayout(linhaTopo);

    // Terrace spacing.
    auto* grpEsp = new QGroupBox(QStringLiteral("Espaçamento entre terraços"));
    auto* grid = new QGridLayout(grpEsp);
    // By the formula on this label, K = 1, u = 1, m = 1 and a slope of 10 % give EV = 0.4518 ×
    // 3.80, about 1.72 m. Both radio buttons share the group box, so Qt keeps them exclusive.
    s->formula = new QRadioButton(
        QStringLiteral("Fórmula do IAC (Lombardi Neto):  EV = 0,4518 × K × D^0,58 × (u + m) ÷ 2"));
    s->formula->setObjectName(QStringLiteral("terFormula"));
    s->fixo = new QRadioButton(QStringLiteral("Espaçamento vertical fixo:"));
    s->fixo->setObjectName(QStringLiteral("terFixo"));
    s->k = Formulario::decimal(QStringLiteral("terK"), 3, 2, QString(), Formulario::semValor(),
        QStringLiteral("Índice do solo (erodibilidade) — pela tabela do boletim que você usa"));
    s->u = Formulario::decimal(QStringLiteral("terU"), 3, 2, QString(), Formulario::semValor(),
        QStringLiteral("Fator de uso do solo (cultura) — pela tabela do boletim"));
    s->m = Formulario::decimal(QStringLiteral("terM"), 3, 2, QString(), Formulario::semValor(),
        QStringLiteral("Fator de manejo (preparo do solo e restos culturais) — pela tabela do boletim"));
    s->evFixo = Formulario::decimal(QStringLiteral("terEvFixo"), 20, 2, QStringLiteral(" m"));
    grid->addWidget(s->formula, 0, 0, 1, 6);
    grid->addWidget(new QLabel(QStringLiteral("K (solo):")), 1, 0);
    grid->addWidget(s->k, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("u (uso):")), 1, 2);
    grid->addWidget(s->u, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("m (manejo):")), 1, 4);
    grid->addWidget(s->m, 1, 5);
    grid->addWidget(s->fixo, 2, 0, 1, 2);
    grid->addWidget(s->evFixo, 2, 2);
    raiz->addWidget(grpEsp);

    // Level planting guide lines.
    auto* linhaPlantio = new QHBoxLayout;
    s->plantio = Formulario::caixa(QStringLiteral("terPlantio"),
        QStringLiteral("Linhas-guia de plantio em nível a cada"));
    s->plantioACada = Formulario::decimal(QStringLiteral("terPlantioACada"), 200, 1, QStringLiteral(" m"));
    s->suavizar = Formulario::caixa(QStringLiteral("terSuavizar"), QStringLiteral("Suavizar"));
    s->suavizar->setChecked(true);
    linhaPlantio->addWidget(s->plantio);
    linhaPlantio->addWidget(s->plantioACada);
    linhaPlantio->addSpacing(20);
    linhaPlantio->addWidget(s->suavizar);
    linhaPlantio->addStretch();
    raiz->addLayout(linhaPlantio);

    // Results.
    s->tabela = Formulario::tabela(QStringLiteral("terTabela"),
        {QStringLiteral("Talhão"), QStringLiteral("Declividade (%)"), QStringLiteral("EV (m)"),
            QStringLiteral("EH (m)"), QStringLiteral("Terraços"), QStringLiteral("Comprimento (m)"),
            QStringLiteral("Observação")});
    s->tabela->setMinimumHeight(150);
    raiz->addWidget(s->tabela, 1);

    // By the rule in this note, an EV of 1.2 m on a slope of 8 % gives EH = 1.2 ÷ 0.08 = 15 m.
    raiz->addWidget(Formulario::nota(QStringLiteral("D = declividade média do talhão pelo MDT. EH = EV ÷ "
                                                    "(D/100). Terraços em nível, a partir do ponto mais alto "
                                                    "de cada talhão. Confira K, u e m na tabela do boletim "
                                                    "que você usa.")));

    s->resumo = new QLabel;
    s->resumo->setObjectName(QStringLiteral("terResumo"));
    s->resumo->setWordWrap(true);
    // The same label shows the result with bold tags and the "Informe" line as plain text, so Qt
    // is left to detect the format.
    s->resumo->setTextFormat(Qt::AutoText);
    raiz->addWidget(s->resumo);

    auto* botoes = new QHBoxLayout;
    s->gerar = Formulario::nomeado(new QPushButton(QStringLiteral("Gerar no desenho")), "terGerar");
    auto* btTabela
        = Formulario::nomeado(new QPushButton(QStringLiteral("Inserir tabela")), "terTabelaDesenho");
    auto* fechar = new QPushButton(QStringLiteral("Fechar"));
    botoes->addWidget(s->gerar);
    botoes->addWidget(btTabela);
    botoes->addStretch();
    botoes->addWidget(fechar);
    raiz->addLayout(botoes);

    lerAjustes(ajustes(*s));
    // The fixed option has no key of its own. When the stored choice is not the formula, neither
    // button would be checked without this line.
    s->fixo->setChecked(!s->formula->isChecked());

    // One handler for all inputs, connected after the stored values are loaded, so that loading
    // does not recompute once per field.
    auto rec = [s] { recalcular(s); };
    QObject::connect(s->pontos, &QListWidget::itemChanged, dlg, rec);
    QObject::connect(s->camadaTalhoes, &QComboBox::currentIndexChanged, dlg, rec);
    for (QDoubleSpinBox* sb : {s->k, s->u, s->m, s->evFixo, s->plantioACada})
        QObject::connect(sb, &QDoubleSpinBox::valueChanged, dlg, rec);
    // Switching between formula and fixed spacing toggles both buttons and so recomputes twice;
    // the stored model spares the triangulation as long as the points are the same.
    for (QAbstractButton* b :
        std::initializer_list<QAbstractButton*> {s->formula, s->fixo, s->plantio, s->suavizar})
        QObject::connect(b, &QAbstractButton::toggled, dlg, rec);
    QObject::connect(s->gerar, &QPushButton::clicked, dlg, [s] { gerarNoDesenho(s); });
    QObject::connect(btTabela, &QPushButton::clicked, dlg, [s] { inserirTabela(s); });
    QObject::connect(fechar, &QPushButton::clicked, dlg, &QDialog::close);

    // No signal has fired since the connections were made, so the first result is computed here,
    // before the dialog is shown. It also sets which inputs and buttons start enabled.
    recalcular(s);
    Formulario::abrirNaTela(host, dlg);
}
