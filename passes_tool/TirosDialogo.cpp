/*
 * Builds the widget tree of the passes dialog and carries its values to and from the settings
 * store. Helpers each build one group box and put its controls into the shared Controles;
 * construirDialogo lays these boxes out in a scrollable body above a fixed row of buttons. The
 * order of calls matters: construirDialogo fills the pointers, lerAjustesDoDialogo then gives the
 * widgets their stored values, and gravarAjustesDoDialogo writes them back under the same keys.
 * Some choices are stored as small integers, so the codes and item orders used by the builders and
 * by both settings functions must stay in step.
 */
#include "passes_tool/TirosDialogo.h"

#include "host_sdk/KorvDesenho.h"
#include "plots/Talhoes.h"
#include "frame/Formulario.h"
#include "frame/Settings.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace FerramentaTiros {

const char* const kTitulo = "Tiros da Máquina";
// Not one of the dialog's own settings: neither lerAjustesDoDialogo nor gravarAjustesDoDialogo
// touches it.
const char* const kChaveAplicarPerfil = "VINDRA/tirosAplicarPerfil";

namespace {

// Settings keys of the dialog, with their defaults where they are not 0.
const QString kImplemento = QStringLiteral("VINDRA/tirosImplemento");
const QString kLargura = QStringLiteral("VINDRA/tirosLargura");
const QString kVoltas = QStringLiteral("VINDRA/tirosVoltas");
const QString kVelocidade = QStringLiteral("VINDRA/tirosVelocidade");
const QString kManobra = QStringLiteral("VINDRA/tirosManobra");
const QString kConsumo = QStringLiteral("VINDRA/tirosConsumo");
// Written together with kModo and read as its fallback: when no mode is stored, true stands for
// mode 0 and false for mode 1.
const QString kMelhor = QStringLiteral("VINDRA/tirosMelhor");
const QString kAngulo = QStringLiteral("VINDRA/tirosAngulo");
const QString kContinuo = QStringLiteral("VINDRA/tirosContinuo");
// Direction mode: 0 best of each plot, 1 fixed angle, 2 controlled slope, 3 lines of the chosen
// layer. Renumbering would change the meaning of values already stored.
const QString kModo = QStringLiteral("VINDRA/tirosModo");
const QString kCamadaLinhas = QStringLiteral("VINDRA/tirosCamadaLinhas");
const QString kRaioGiro = QStringLiteral("VINDRA/tirosRaioGiro");
const QString kVelManobra = QStringLiteral("VINDRA/tirosVelManobra");
// Holds an index into the tirosTipoManobra combo, so reordering its items would make a stored
// value select another manoeuvre.
const QString kTipoManobra = QStringLiteral("VINDRA/tirosTipoManobra");
const QString kPularLinhas = QStringLiteral("VINDRA/tirosPularLinhas");
const QString kCabFora = QStringLiteral("VINDRA/tirosCabFora");
// Lines choice: 0 guides, 1 guides and planting, 2 planting alone.
const QString kLinhas = QStringLiteral("VINDRA/tirosLinhas");
const QString kPlantioQtd = QStringLiteral("VINDRA/tirosPlantioQtd");
// Layer looked up when none is stored; if the combo has no such item, its current one stays.
const QString kPadraoCamadaLinhas = QStringLiteral("LINHAS DE DIREÇÃO - JD");
constexpr bool kPadraoMelhor = true;
constexpr bool kPadraoContinuo = true;
constexpr int kPadraoPularLinhas = 1;
constexpr int kPadraoPlantioQtd = 1;

constexpr double kAnguloMaximo = 179.9;

using Formulario::decimal;
using Formulario::inteiro;
using Formulario::nomeado;
using Formulario::nota;
using Formulario::tabela;

// Makes a label with no text and no parent, to be filled with a result later; the layout it is
// added to gives it its parent. `quebra` turns word wrap on, so that a long result makes the label
// taller instead of forcing the dialog wider.
QLabel* rotuloVazio(const char* nome, bool quebra)
{
    auto* l = nomeado(new QLabel, nome);
    l->setWordWrap(quebra);
    return l;
}

// Puts the widgets side by side in a row that can be nested in a grid cell. The first widget alone
// gets the stretch factor `esticarPrimeiro`, the others get 0: with {perfil, perfis, salvarPerfil}
// and 1, the profile combo takes the spare width and the two buttons keep their own size.
// `esticarFim` instead adds an empty stretch at the end, which packs the widgets to the left.
QHBoxLayout* linhaSemMargem(std::initializer_list<QWidget*> ws, int esticarPrimeiro, bool esticarFim)
{
    auto* h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    bool primeiro = true;
    for (QWidget* w : ws) {
        h->addWidget(w, primeiro ? esticarPrimeiro : 0);
        primeiro = false;
    }
    if (esticarFim)
        h->addStretch();
    return h;
}

// Creates the controls of the working-boundary editor and stores them in `c`. The tables stay
// empty here: TirosEditor.cpp fills their rows once a plot is chosen. The box is returned without
// a parent, and the caller's layout takes it.
QGroupBox* caixaDoEditor(Controles& c)
{
    auto* box = nomeado(new QGroupBox(QStringLiteral("Limite de trabalho (manobra)")), "tirosLimiteBox");
    auto* v = new QVBoxLayout(box);
    c.limTalhao = nomeado(new QComboBox, "limTalhao");
    auto* linhaTalhao = new QHBoxLayout;
    linhaTalhao->addWidget(new QLabel(QStringLiteral("Talhão:")));
    linhaTalhao->addWidget(c.limTalhao, 1);
    v->addLayout(linhaTalhao);

    // The editor addresses these columns by number: text items go into 0 and 1, and the combo and
    // spin box widgets into 2 to 5. A column inserted or moved here needs the same change in
    // itensDoLado and widgetsDoLado.
    c.limTabela = tabela("limTabela",
        {QStringLiteral("Lado"), QStringLiteral("Compr. (m)"), QStringLiteral("Manobra"),
            QStringLiteral("Distância"), QStringLiteral("Canto no fim"), QStringLiteral("Raio")});
    // The two text columns are fitted to their contents, which leaves the remaining width to the
    // columns that hold combos and spin boxes.
    c.limTabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    c.limTabela->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Whole rows, one at a time: the editor takes the table's current row as the chosen side when
    // it highlights a side or joins it with the next.
    c.limTabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    c.limTabela->setSelectionMode(QAbstractItemView::SingleSelection);
    c.limTabela->setMinimumHeight(190);
    v->addWidget(c.limTabela, 1);

    c.limClicarLado = nomeado(new QPushButton(QStringLiteral("Clicar lado no desenho...")), "limClicarLado");
    c.limDividir = nomeado(new QPushButton(QStringLiteral("Dividir lado...")), "limDividir",
        QStringLiteral("Clique no vértice onde o lado se divide em dois"));
    c.limJuntar = nomeado(new QPushButton(QStringLiteral("Juntar com o seguinte")), "limJuntar");
    c.limRecorte = nomeado(new QPushButton(QStringLiteral("Recorte interno...")), "limRecorte",
        QStringLiteral("Clique dentro de uma polilinha fechada dentro do talhão: ela vira um furo no limite "
                       "de trabalho"));
    v->addLayout(linhaSemMargem({c.limClicarLado, c.limDividir, c.limJuntar, c.limRecorte}, 0, true));

    // Column 0 gets the cut-out's name and column 1 its distance spin box, one row per cut-out in
    // the order of the configuration.
    c.limRecortes = tabela("limRecortes", {QStringLiteral("Recorte"), QStringLiteral("Distância")});
    c.limRecortes->setMaximumHeight(80);
    c.limRemoverRecorte = nomeado(new QPushButton(QStringLiteral("Remover recorte")), "limRemoverRecorte");
    auto* linhaRecortes = new QHBoxLayout;
    linhaRecortes->addWidget(c.limRecortes, 1);
    linhaRecortes->addWidget(c.limRemoverRecorte, 0, Qt::AlignTop);
    v->addLayout(linhaRecortes);

    auto* info = nota(QStringLiteral("Cada lado com a sua manobra e distância, conforme o projeto. O limite é "
                                     "emendado nos cantos e as linhas são cortadas nele."));
    info->setObjectName(QStringLiteral("limInfo"));
    v->addWidget(info);
    return box;
}

// Creates the choice between guide and planting lines. The three radio buttons exclude one another
// without a button group because the box is their common parent; another radio button added to
// this box would join the same choice.
QGroupBox* caixaDasLinhas(Controles& c)
{
    auto* box = nomeado(new QGroupBox(QStringLiteral("Linhas")), "tirosLinhasBox");
    auto* v = new QVBoxLayout(box);
    c.linGuias = nomeado(new QRadioButton(QStringLiteral("Somente guias")), "linGuias");
    c.linGuiasPlantio = nomeado(new QRadioButton(QStringLiteral("Guias + plantio")), "linGuiasPlantio");
    c.linPlantio = nomeado(new QRadioButton(QStringLiteral("Somente plantio")), "linPlantio");
    v->addWidget(c.linGuias);
    v->addWidget(c.linGuiasPlantio);
    v->addWidget(c.linPlantio);
    // At least one planting line per guide. With a working width of 12 m, 4 lines per guide means
    // equal parts of 3 m.
    c.plantioQtd = inteiro("tirosPlantioQtd", 1, 50, QStringLiteral(" por guia"), Formulario::semValor());
    c.plantioEsp = rotuloVazio("tirosPlantioEsp", false);
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Linhas de plantio:")));
    linha->addWidget(c.plantioQtd);
    linha->addWidget(c.plantioEsp);
    linha->addStretch();
    v->addLayout(linha);
    v->addWidget(nota(QStringLiteral(
        "Guia = passada da largura de trabalho. As linhas de plantio dividem cada guia em partes iguais.")));
    v->addStretch();
    return box;
}

// Creates the four direction modes and the controls that belong to them, on a grid with one mode
// or more per row. The modes are put into their button group later, by construirDialogo.
// `camadasLinhas` may be empty, and the mode that follows a layer is then switched off.
QGroupBox* caixaDaDirecao(Controles& c, const QStringList& camadasLinhas)
{
    auto* box = new QGroupBox(QStringLiteral("Direção dos tiros"));
    auto* g = new QGridLayout(box);
    // Column 5 holds no widget: its stretch takes the spare width, so the controls stay together
    // at the left.
    g->setColumnStretch(5, 1);
    c.melhor = nomeado(new QRadioButton(QStringLiteral("Melhor de cada talhão (menos manobras)")),
        "tirosMelhor");
    c.fixa = nomeado(new QRadioButton(QStringLiteral("Ângulo:")), "tirosFixa");
    // [0, 180): the largest value one decimal shows below 180 (179.99 would be rounded up to 180).
    c.angulo = decimal("tirosAngulo", kAnguloMaximo, 1, QStringLiteral("°"), QString());
    c.pegar = nomeado(new QPushButton(QStringLiteral("Pegar no desenho (2 pontos)")), "tirosPegar");
    c.ladoTalhao = nomeado(new QPushButton(QStringLiteral("Paralela a um lado...")), "tirosLadoTalhao",
        QStringLiteral("Clique num lado do talhão: os tiros saem paralelos a ele"));
    g->addWidget(c.melhor, 0, 0);
    g->addWidget(c.fixa, 0, 1);
    g->addWidget(c.angulo, 0, 2);
    g->addWidget(c.pegar, 0, 3);
    g->addWidget(c.ladoTalhao, 0, 4);

    c.desnivel = nomeado(new QRadioButton(QStringLiteral("Desnível controlado: curvas que acompanham o relevo")),
        "tirosDesnivel",
        QStringLiteral("Passadas curvas, todas paralelas a uma linha-base (a curva de nível do meio do talhão, "
                       "pelas cotas, ou uma polilinha escolhida) — sem arremate no meio da área"));
    c.linhaBase = nomeado(new QPushButton(QStringLiteral("Linha-base...")), "tirosLinhaBase",
        QStringLiteral("Escolher uma polilinha (linha-mestra, terraço). Sem escolher: a curva de nível do meio "
                       "de cada talhão"));
    c.linhaBaseInfo = nomeado(new QLabel(QStringLiteral("automática")), "tirosLinhaBaseInfo");
    g->addWidget(c.desnivel, 1, 0, 1, 2);
    g->addWidget(c.linhaBase, 1, 2);
    g->addWidget(c.linhaBaseInfo, 1, 3);

    c.predefinido = nomeado(new QRadioButton(QStringLiteral("Sentido pré-definido: linhas da camada")),
        "tirosPredefinido",
        QStringLiteral("Cada talhão segue a linha de direção que está dentro dele (reta: tiros no mesmo rumo; "
                       "curva: passadas paralelas a ela)"));
    c.camadaLinhas = nomeado(new QComboBox, "tirosCamadaLinhas");
    c.camadaLinhas->addItems(camadasLinhas);
    // Without a layer to follow, this mode must not be selectable. lerAjustesDoDialogo tests the
    // button's enabled state, so a stored mode 3 then ends up as the best direction of each plot.
    if (camadasLinhas.isEmpty()) {
        c.predefinido->setEnabled(false);
        c.camadaLinhas->setEnabled(false);
        c.predefinido->setToolTip(QStringLiteral("Nenhuma camada com linhas abertas no desenho"));
    }
    g->addWidget(c.predefinido, 2, 0, 1, 2);
    g->addWidget(c.camadaLinhas, 2, 2, 1, 2);
    return box;
}

} // namespace

// Walks the drawing's polylines and collects the layer of those that can serve as a direction
// line. A layer with both open and closed polylines is listed, since one open line is enough. The
// result is empty when the drawing has none, which construirDialogo accepts.
QStringList camadasDeLinhasAbertas(const KorvDesenho* d)
{
    QStringList camadas;
    const int n = d->polylineCount();
    for (int i = 0; i < n; ++i) {
        const std::vector<QPointF> p = d->polylinePoints(i);
        // The size test comes first, so a polyline without two points is dropped before its
        // closure is tested.
        if (p.size() < 2 || Talhoes::poliFechada(p))
            continue;
        const QString c = d->polylineLayer(i);
        if (!camadas.contains(c))
            camadas << c;
    }
    // Compared by the rules of the user's locale, so that accented names sort as a reader expects
    // instead of by character code.
    std::sort(camadas.begin(), camadas.end(),
        [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    return camadas;
}

// Creates the controls section by section from top to bottom, then the button groups, and records
// the dialog in `s` at the end. Widgets are made without a parent and get one when their layout is
// installed, so a control that is created but not added to a layout would have no owner. The
// caller shows the dialog; this function returns it hidden.
QDialog* construirDialogo(Estado& s, QWidget* pai, const QStringList& camadas, const QStringList& camadasLinhas)
{
    Controles& c = s.c;
    auto* dlg = new QDialog(pai);
    // Closing destroys the dialog with its child widgets, so the pointers in s.c are valid no
    // longer than the dialog itself.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setObjectName(QStringLiteral("vindraTirosDialog"));
    dlg->setWindowTitle(QStringLiteral("Tiros da Máquina — Vindra"));
    dlg->setMinimumWidth(840);
    // Everything but the actions scrolls where the screen is too short for it.
    auto* controles = new QWidget;
    auto* raiz = new QVBoxLayout(controles);
    raiz->setContentsMargins(0, 0, 0, 0);

    // 1. Machine grid.
    c.camada = nomeado(new QComboBox, "tirosCamada");
    // Adding items to an empty combo makes the first one current; lerAjustesDoDialogo changes that
    // when it finds a better default.
    c.camada->addItems(camadas);
    c.perfil = nomeado(new QComboBox, "tirosPerfil");
    c.perfil->setEditable(true);
    // A typed name stays text: pressing Enter must not add it to the list as though it were a
    // stored profile.
    c.perfil->setInsertPolicy(QComboBox::NoInsert);
    c.perfil->setMinimumWidth(240);
    // This is the combo's own line edit, not a second control, and it exists just because the
    // combo was made editable above. Setting its text does not change the combo's current index,
    // so the text and the selected profile can differ.
    c.implemento = c.perfil->lineEdit();
    c.implemento->setObjectName(QStringLiteral("tirosImplemento"));
    c.implemento->setPlaceholderText(QStringLiteral("escolha um perfil ou digite o nome"));
    c.perfis = nomeado(new QPushButton(QStringLiteral("Perfis...")), "tirosPerfis",
        QStringLiteral("Perfis de Máquina — criar e editar os perfis (largura, cabeceira, velocidades, raio de "
                       "giro, manobra, consumo)"));
    c.salvarPerfil = nomeado(new QPushButton(QStringLiteral("Salvar no perfil")), "tirosSalvarPerfil",
        QStringLiteral("Grava os valores da tela no perfil com este nome (cria o perfil se não existir). Os "
                       "campos desta janela são ajustes só deste cálculo até salvar"));
    c.largura = decimal("tirosLargura", 100, 2, QStringLiteral(" m"));
    c.voltas = inteiro("tirosVoltas", 0, 10, QStringLiteral(" passada(s)"), Formulario::semValor(),
        QStringLiteral("Passadas da cabeceira ao longo do limite de trabalho, feitas no fim"));
    c.cabDentro = nomeado(new QRadioButton(QStringLiteral("Para dentro")), "tirosCabDentro",
        QStringLiteral("Passadas da cabeceira dentro do limite de trabalho"));
    c.cabFora = nomeado(new QRadioButton(QStringLiteral("Para fora")), "tirosCabFora",
        QStringLiteral("Passadas da cabeceira fora do limite de trabalho (a máquina manobra fora dele)"));
    c.velocidade = decimal("tirosVelocidade", 60, 1, QStringLiteral(" km/h"));
    c.velManobra = decimal("tirosVelManobra", 30, 1, QStringLiteral(" km/h"), QStringLiteral("— (tempo fixo)"),
        QStringLiteral("Velocidade na manobra: o tempo de cada manobra sai do trajeto dela. Sem valor: usa o "
                       "tempo por manobra"));
    c.consumo = decimal("tirosConsumo", 500, 1, QStringLiteral(" L/h"));
    c.manobra = decimal("tirosManobra", 600, 0, QStringLiteral(" s"));
    c.raioGiro = decimal("tirosRaioGiro", 50, 1, QStringLiteral(" m"), Formulario::semValor(),
        QStringLiteral("Raio de giro mínimo do conjunto (trator + implemento). Decide a manobra automática"));
    c.tipoManobra = nomeado(new QComboBox, "tirosTipoManobra");
    // The position of each item is the value stored under kTipoManobra; new kinds belong at the
    // end.
    c.tipoManobra->addItems({QStringLiteral("Automática pelo raio de giro"), QStringLiteral("U"),
        QStringLiteral("Bulbo (ômega)"), QStringLiteral("Pular linhas")});
    c.pularLinhas = inteiro("tirosPularLinhas", 1, 6, QStringLiteral(" linha(s)"));
    // With the suffix, a value of 2 reads "pular 2 linha(s)".
    c.pularLinhas->setPrefix(QStringLiteral("pular "));
    c.manobraInfo = rotuloVazio("tirosManobraInfo", true);

    auto* grade = new QGridLayout;
    // The captions hold accented letters in UTF-8, hence the explicit conversion from the narrow
    // literals.
    auto rotulo = [](const char* t) { return new QLabel(QString::fromUtf8(t)); };
    grade->addWidget(rotulo("Talhões:"), 0, 0);
    grade->addWidget(c.camada, 0, 1);
    grade->addWidget(rotulo("Implemento:"), 0, 2);
    grade->addLayout(linhaSemMargem({c.perfil, c.perfis, c.salvarPerfil}, 1, false), 0, 3);
    grade->addWidget(rotulo("Largura de trabalho:"), 1, 0);
    grade->addWidget(c.largura, 1, 1);
    grade->addWidget(rotulo("Cabeceira:"), 1, 2);
    grade->addLayout(linhaSemMargem({c.voltas, c.cabDentro, c.cabFora}, 0, true), 1, 3);
    grade->addWidget(rotulo("Velocidade:"), 2, 0);
    grade->addWidget(c.velocidade, 2, 1);
    grade->addWidget(rotulo("Velocidade na manobra:"), 2, 2);
    grade->addWidget(c.velManobra, 2, 3);
    grade->addWidget(rotulo("Consumo:"), 3, 0);
    grade->addWidget(c.consumo, 3, 1);
    grade->addWidget(rotulo("Tempo por manobra:"), 3, 2);
    grade->addWidget(c.manobra, 3, 3);
    grade->addWidget(rotulo("Raio de giro:"), 4, 0);
    grade->addWidget(c.raioGiro, 4, 1);
    grade->addWidget(rotulo("Manobra:"), 4, 2);
    grade->addLayout(linhaSemMargem({c.tipoManobra, c.pularLinhas}, 1, false), 4, 3);
    // Spans all four columns, because its wrapped text can be longer than a single cell.
    grade->addWidget(c.manobraInfo, 5, 0, 1, 4);
    raiz->addLayout(grade);

    // 2. Working-boundary editor and lines choice.
    auto* caixas = new QHBoxLayout;
    // Stretch factors 3 and 2: the boundary editor gets about three fifths of the width, as its
    // table has six columns.
    caixas->addWidget(caixaDoEditor(c), 3);
    caixas->addWidget(caixaDasLinhas(c), 2);
    raiz->addLayout(caixas);

    // 3. Direction.
    raiz->addWidget(caixaDaDirecao(c, camadasLinhas));

    // 4. Route and start.
    c.continuo = nomeado(new QCheckBox(QStringLiteral("Linha contínua: o percurso da máquina (tiros em vai-e-vem, "
                                                      "a manobra do perfil e a cabeceira no fim)")),
        "tirosContinuo");
    c.inicioInfo = nomeado(new QLabel(QStringLiteral("Início: automático")), "tirosInicioInfo");
    c.inicioPegar = nomeado(new QPushButton(QStringLiteral("Início no desenho...")), "tirosInicioPegar",
        QStringLiteral("Clique perto de onde a máquina começa: o percurso sai da ponta de tiro mais perto do "
                       "clique"));
    c.inicioAuto = nomeado(new QPushButton(QStringLiteral("Automático")), "tirosInicioAuto");
    // The start is automatic when the dialog opens, so there is no picked point to go back from.
    c.inicioAuto->setEnabled(false);
    auto* linhaInicio = new QHBoxLayout;
    linhaInicio->addWidget(c.continuo, 1);
    linhaInicio->addWidget(c.inicioInfo);
    linhaInicio->addWidget(c.inicioPegar);
    linhaInicio->addWidget(c.inicioAuto);
    raiz->addLayout(linhaInicio);

    // 5-9. Results.
    c.tabela = tabela("tirosTabela",
        {QStringLiteral("Talhão"), QStringLiteral("Área (ha)"), QStringLiteral("Direção"), QStringLiteral("Tiros"),
            QStringLiteral("Tiro médio (m)"), QStringLiteral("Menor / maior (m)"), QStringLiteral("Manobras"),
            QStringLiteral("Cabeceira (ha)"), QStringLiteral("Horas"), QStringLiteral("ha/h")});
    c.tabela->setMinimumHeight(160);
    // The results table has the one vertical stretch in this layout, so it takes the extra height
    // when the dialog grows.
    raiz->addWidget(c.tabela, 1);
    c.resumo = rotuloVazio("tirosResumo", true);
    raiz->addWidget(c.resumo);
    raiz->addWidget(nota(QStringLiteral(
        "Cabeceira = passadas da largura de trabalho ao longo do limite de trabalho, feitas no fim (para dentro: "
        "dentro do limite; para fora: fora dele). Km percorridos = tiros + manobras + cabeceira. Tempo = tiros e "
        "cabeceira ÷ velocidade + trajeto das manobras ÷ velocidade na manobra (sem ela: manobras × tempo por "
        "manobra), sem paradas para abastecer.")));
    c.declividade = rotuloVazio("tirosDeclividade", true);
    raiz->addWidget(c.declividade);
    c.comparacao = rotuloVazio("tirosComparacao", true);
    // Set to rich text instead of leaving the label to detect the format: a literal "<" or "&" put
    // into it has to be escaped.
    c.comparacao->setTextFormat(Qt::RichText);
    // Takes no room in the layout until a comparison is shown.
    c.comparacao->hide();
    raiz->addWidget(c.comparacao);

    // 10. Actions.
    c.gerar = nomeado(new QPushButton(QStringLiteral("Desenhar tiros e cabeceira")), "tirosGerar");
    c.tabelaDesenho = nomeado(new QPushButton(QStringLiteral("Inserir tabela")), "tirosTabelaDesenho");
    c.comparar = nomeado(new QPushButton(QStringLiteral("Comparar reto × desnível")), "tirosComparar",
        QStringLiteral("Manobras, arremates no meio da área e desnível das linhas: tiro reto (melhor rumo) × "
                       "desnível controlado, em cada talhão"));
    c.fechar = new QPushButton(QStringLiteral("Fechar"));
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(c.gerar);
    botoes->addWidget(c.tabelaDesenho);
    botoes->addWidget(c.comparar);
    botoes->addStretch();
    botoes->addWidget(c.fechar);
    auto* janela = new QVBoxLayout(dlg);
    // Stretch goes to the scroll area and the buttons are laid out outside it, so they remain in
    // view when the body is scrolled.
    janela->addWidget(Formulario::rolagem(controles), 1);
    janela->addLayout(botoes);

    // Radio groups that share a parent widget but exclude only each other.
    for (std::initializer_list<QRadioButton*> grupo :
        {std::initializer_list<QRadioButton*> {c.cabDentro, c.cabFora},
            std::initializer_list<QRadioButton*> {c.melhor, c.fixa, c.desnivel, c.predefinido}}) {
        // The dialog owns the group, which is exclusive by default: checking one button clears the
        // others, and a click cannot leave the group with none checked. Thus lerAjustesDoDialogo
        // needs to check just one button in each group.
        auto* g = new QButtonGroup(dlg);
        for (QRadioButton* b : grupo)
            g->addButton(b);
    }
    s.dialogo = dlg;
    return dlg;
}

// Needs the controls made by construirDialogo and the profiles already in s.listaPerfis. Handlers
// must be connected afterwards, or the setters below would fire them while half of the controls
// still hold their initial values. Spin boxes clamp what they are given: a stored 25 for the
// headland passes, whose range ends at 10, becomes 10.
void lerAjustesDoDialogo(Estado& s, const KorvDesenho* d)
{
    Controles& c = s.c;
    const QSettings cfg = vindraSettings();

    // Plots layer: the plots window's, else the first naming "talh", else the first.
    const QStringList camadas = [&] {
        QStringList l;
        for (int i = 0; i < c.camada->count(); ++i)
            l << c.camada->itemText(i);
        return l;
    }();
    const int padrao
        = Talhoes::camadaPadrao(camadas, d->readData(QStringLiteral("vindraTalhoes")).value("camada").toString());
    if (padrao >= 0)
        c.camada->setCurrentIndex(padrao);

    // Layer names must match in full and in case. A stored layer that this drawing lacks gives -1,
    // and the combo keeps its first item.
    const int iLinhas = c.camadaLinhas->findText(cfg.value(kCamadaLinhas, kPadraoCamadaLinhas).toString(),
        Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (iLinhas >= 0)
        c.camadaLinhas->setCurrentIndex(iLinhas);

    const bool melhor = cfg.value(kMelhor, kPadraoMelhor).toBool();
    // A stored mode wins over kMelhor. With no mode stored and kMelhor false, the default is 1,
    // the fixed angle.
    const int modo = cfg.value(kModo, melhor ? 0 : 1).toInt();
    if (modo == 3 && c.predefinido->isEnabled())
        c.predefinido->setChecked(true);
    else if (modo == 2)
        c.desnivel->setChecked(true);
    else if (modo == 1)
        c.fixa->setChecked(true);
    else
        c.melhor->setChecked(true);

    // Must come before the name is set below: the first item added to the combo also puts its own
    // text into the line edit.
    for (const QJsonValue& v : s.listaPerfis)
        c.perfil->addItem(v.toObject().value(QStringLiteral("nome")).toString());
    // The first profile's name is the fallback when no name is stored; with no profiles it is
    // empty and the placeholder shows.
    const QString primeiro
        = s.listaPerfis.isEmpty() ? QString() : s.listaPerfis.at(0).toObject().value("nome").toString();
    c.implemento->setText(cfg.value(kImplemento, primeiro).toString());

    c.largura->setValue(numeroGuardado(cfg, kLargura, 0));
    c.voltas->setValue(cfg.value(kVoltas, 0).toInt());
    c.velocidade->setValue(numeroGuardado(cfg, kVelocidade, 0));
    c.manobra->setValue(numeroGuardado(cfg, kManobra, 0));
    c.consumo->setValue(numeroGuardado(cfg, kConsumo, 0));
    c.raioGiro->setValue(numeroGuardado(cfg, kRaioGiro, 0));
    c.velManobra->setValue(numeroGuardado(cfg, kVelManobra, 0));
    // An index outside the list, such as 7 with four items, would leave the combo with nothing
    // selected, so it is replaced by 0, the automatic choice.
    const int tipo = cfg.value(kTipoManobra, 0).toInt();
    c.tipoManobra->setCurrentIndex(tipo >= 0 && tipo < c.tipoManobra->count() ? tipo : 0);
    c.pularLinhas->setValue(cfg.value(kPularLinhas, kPadraoPularLinhas).toInt());
    (cfg.value(kCabFora, false).toBool() ? c.cabFora : c.cabDentro)->setChecked(true);
    // Values other than 1 and 2 select the guides, so an unknown number still leaves one button
    // checked.
    const int linhas = cfg.value(kLinhas, 0).toInt();
    (linhas == 1 ? c.linGuiasPlantio : linhas == 2 ? c.linPlantio : c.linGuias)->setChecked(true);
    c.plantioQtd->setValue(cfg.value(kPlantioQtd, kPadraoPlantioQtd).toInt());
    c.angulo->setValue(numeroGuardado(cfg, kAngulo, 0));
    c.continuo->setChecked(cfg.value(kContinuo, kPadraoContinuo).toBool());
}

// Takes the values straight from the widgets, so the dialog must still exist when this is called.
// The keys and codes mirror those of lerAjustesDoDialogo; a setting added to one function must be
// added to the other.
void gravarAjustesDoDialogo(const Estado& s)
{
    const Controles& c = s.c;
    QSettings cfg = vindraSettings();
    cfg.setValue(kImplemento, c.implemento->text());
    cfg.setValue(kLargura, c.largura->value());
    cfg.setValue(kVoltas, c.voltas->value());
    cfg.setValue(kVelocidade, c.velocidade->value());
    cfg.setValue(kManobra, c.manobra->value());
    cfg.setValue(kConsumo, c.consumo->value());
    cfg.setValue(kMelhor, c.melhor->isChecked());
    cfg.setValue(kAngulo, c.angulo->value());
    cfg.setValue(kContinuo, c.continuo->isChecked());
    // Tests the modes from 3 down to 1 and falls back to 0. The buttons exclude one another, so 0
    // goes together with a true kMelhor, written above.
    cfg.setValue(kModo, c.predefinido->isChecked() ? 3 : c.desnivel->isChecked() ? 2 : c.fixa->isChecked() ? 1 : 0);
    cfg.setValue(kCamadaLinhas, c.camadaLinhas->currentText());
    cfg.setValue(kRaioGiro, c.raioGiro->value());
    cfg.setValue(kVelManobra, c.velManobra->value());
    cfg.setValue(kTipoManobra, c.tipoManobra->currentIndex());
    cfg.setValue(kPularLinhas, c.pularLinhas->value());
    cfg.setValue(kCabFora, c.cabFora->isChecked());
    cfg.setValue(kLinhas, c.linPlantio->isChecked() ? 2 : c.linGuiasPlantio->isChecked() ? 1 : 0);
    cfg.setValue(kPlantioQtd, c.plantioQtd->value());
}

} // namespace FerramentaTiros
