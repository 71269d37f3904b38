/*
 * Measures the slope of the surveyed terrain inside closed field polygons against the maximum
 * slope of a chosen machine, and shows accepted and excess area per field in a non-modal dialog.
 * The terrain is built once, when the tool opens; a later change of field layer, machine or limit
 * runs the analysis again on that same terrain. The dialog's signal handlers share one state
 * object holding the widgets and the last analysis, and the map, patch, table and spreadsheet
 * actions use that stored result instead of computing their own. A machine's limit is written when
 * it is edited or deleted, while the machine name and smallest patch are saved by the actions and
 * again when the dialog finishes.
 */
#include "machines/ui/MecanizacaoTool.h"

#include "formats/Configuracoes.h"
#include "formats/Numeros.h"
#include "formats/XlsxSimples.h"
#include "host_sdk/KorvHost.h"
#include "machines/Mecanizacao.h"
#include "plots/Talhoes.h"
#include "plots/ui/DesenhoTalhoes.h"
#include "frame/DesenhoVivo.h"
#include "frame/Formulario.h"
#include "frame/PluginTema.h"
#include "frame/Settings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kTitulo = QStringLiteral("Declividade para Mecanização");
// One fixed layer for whichever machine was analysed, so a new map replaces the last one; the
// patch layers are named per machine instead.
const QString kCamadaMapa = QStringLiteral("MECANIZAÇÃO - MAPA");
const QString kCorMapa = QStringLiteral("#43a047");
const QString kCorManchas = QStringLiteral("#e53935");

// Kept alive by the lambdas connected in montarDialogo, which have the dialog as context and so go
// when it is destroyed. The widget pointers own nothing: the widgets belong to the dialog through
// its layouts, and the pointers are null until montarDialogo has run.
struct Estado {
    JanelaDeDesenho janela;
    // Survey points edited while the dialog is open do not reach this model; the tool has to be
    // opened again.
    Terreno::Mdt terreno;
    // This and `geral` come from the same analysis and are replaced or cleared together, so that a
    // table and a map drawn one after the other agree.
    std::vector<Mecanizacao::Linha> porTalhao;
    Declividade::Resultado geral;
    // The dialog's copy of the stored limits, machine name to percent, replaced after each attempt
    // to write one.
    QJsonObject limites;

    QComboBox* camada = nullptr;
    QComboBox* maquina = nullptr;
    QDoubleSpinBox* limite = nullptr;
    QLabel* limiteGraus = nullptr;
    QPushButton* excluirMaquina = nullptr;
    QDoubleSpinBox* minimo = nullptr;
    QTableWidget* tabela = nullptr;
    QLabel* resumo = nullptr;
};
using EstadoPtr = std::shared_ptr<Estado>;
using Formulario::botao;

QString br(double v, int decimais)
{
    return Numeros::br(v, decimais);
}

// The tool's own keys: the machine and the smallest patch. The limits are stored by each machine edit.
void salvarAjustes(const Estado& s)
{
    // A failed write ends in a warning and nothing is returned, so the callers carry on with their
    // drawing or analysis.
    QSettings cfg = vindraSettings();
    QString erro;
    if (!Configuracoes::gravar(cfg,
            { { Mecanizacao::chaveMaquina(), s.maquina->currentText().trimmed() },
                { Mecanizacao::chaveMinimo(), s.minimo->value() } },
            &erro))
        s.janela.host->warning(s.janela.janela, kTitulo, erro);
}

// Stores one machine's limit (0 removes it) against the limits as stored now; false after a warning.
bool gravarLimite(Estado& s, const QString& nome, double valor)
{
    QSettings cfg = vindraSettings();
    QString erro;
    QJsonObject agora;
    const bool ok = Mecanizacao::gravarLimite(cfg, nome, valor, &agora, &erro);
    // Taken over before the result is tested, so the dialog's copy is also replaced when the write
    // fails.
    s.limites = agora;
    if (!ok)
        s.janela.host->warning(
            s.janela.janela, kTitulo, QStringLiteral("O limite não foi salvo.\n%1").arg(erro));
    return ok;
}

// Drops the old analysis when there is no machine or limit, so that the output buttons cannot draw
// figures belonging to an earlier choice.
void limparResultado(Estado& s)
{
    s.porTalhao.clear();
    s.geral = Declividade::Resultado();
    s.tabela->setRowCount(0);
}

void preencherTabela(Estado& s)
{
    // Rows are resized, not cleared, on a refill. The table owns the items given to setItem and
    // deletes the one it replaces, so repeated calls do not pile up items.
    s.tabela->setRowCount(int(s.porTalhao.size()));
    for (int row = 0; row < int(s.porTalhao.size()); ++row) {
        const Mecanizacao::Figuras f = Mecanizacao::figuras(s.porTalhao[size_t(row)].resultado);
        const QStringList celulas { s.porTalhao[size_t(row)].nome, Talhoes::ha(f.area), Talhoes::ha(f.aceita),
            Talhoes::ha(f.acima), br(f.pctAcima, 1) + QLatin1Char('%'), br(f.media, 1) + QLatin1Char('%'),
            br(f.maxima, 1) + QLatin1Char('%') };
        for (int c = 0; c < celulas.size(); ++c) {
            auto* item = new QTableWidgetItem(celulas[c]);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c >= 1) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Column 3 is the area above the limit; it is coloured just when there is some, so a
            // field wholly within the limit stays plain.
            if (c == 3 && f.acima > 0) item->setForeground(QColor(PluginTema::erro()));
            s.tabela->setItem(row, c, item);
        }
    }
}

// Brings the degrees label, table and summary in line with the current widgets. It must run after
// any change to machine, limit or layer, because the output actions read the result stored here
// and not the widgets, apart from the smallest patch.
void recalcular(const EstadoPtr& sp)
{
    Estado& s = *sp;
    if (!janelaAtiva(s.janela)) return;
    const double limite = s.limite->value();
    // The limit is a percentage of rise over run, so 100% is 45° and 20% is about 11.3°.
    s.limiteGraus->setText(
        limite > 0 ? QStringLiteral("(%1°)").arg(br(Declividade::paraGraus(limite), 1)) : QString());
    const QString nome = s.maquina->currentText().trimmed();
    // A limit of 0 stands for "none given", not for flat ground; it leaves nothing to analyse.
    if (nome.isEmpty() || limite <= 0) {
        limparResultado(s);
        s.resumo->setText(QStringLiteral("Informe a máquina e a declividade máxima que ela aceita."));
        return;
    }
    // The polygons are read from the drawing each time, so fields edited meanwhile count from the
    // next recalculation, unlike the terrain points.
    const std::vector<Talhoes::Talhao> talhoes = talhoesDoDesenho(s.janela.desenho, s.camada->currentText());
    // Qt stacks override cursors: each one set needs its own restore, so no return may come
    // between these two calls.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Mecanizacao::Analise a = Mecanizacao::analisar(s.terreno, talhoes, limite, s.maquina->currentText());
    QApplication::restoreOverrideCursor();
    s.porTalhao = std::move(a.porTalhao);
    s.geral = std::move(a.geral);
    preencherTabela(s);

    // Sums in square metres over the fields, divided by 10000 for hectares. With total = 50000 and
    // acima = 12500 the summary gives 3.75 ha accepted, 1.25 ha above the limit and 25% of the
    // area.
    double total = 0, acima = 0;
    for (const Mecanizacao::Linha& l : s.porTalhao) {
        const Mecanizacao::Figuras f = Mecanizacao::figuras(l.resultado);
        total += f.area;
        acima += f.acima;
    }
    // Besides informing the user, this return keeps the percentage below from dividing by zero.
    // The table keeps its rows.
    if (total <= 0) {
        s.resumo->setText(QStringLiteral(
            "<span style='color:%1'>Os talhões não têm terreno levantado (pontos com cota) dentro.</span>")
                              .arg(PluginTema::erro()));
        return;
    }
    // The name is typed by the user and the label is rich text, hence the escaping. Passing the
    // strings in one arg call replaces the markers in a single pass, so a "%2" inside a machine
    // name stays as text.
    s.resumo->setText(
        QStringLiteral("<b>%1</b> (até %2% / %3°): <b style='color:#43a047'>%4 ha aceitos</b> · "
                       "<b style='color:%5'>%6 ha acima do limite</b> (%7% da área)")
            .arg(s.maquina->currentText().toHtmlEscaped(), br(limite, 1),
                br(Declividade::paraGraus(limite), 1), br((total - acima) / 10000, 2), PluginTema::erro(),
                br(acima / 10000, 2), br(acima / total * 100, 1)));
}

// Runs on each change of the text, keystrokes included, so a half-typed name is looked up, saved
// and analysed like a finished one. The limit field follows the name, which lets a known machine
// bring its own limit.
void escolherMaquina(const EstadoPtr& sp)
{
    Estado& s = *sp;
    {
        const QSignalBlocker b(s.limite);
        s.limite->setValue(Mecanizacao::limiteDe(s.limites, s.maquina->currentText().trimmed()));
    }
    salvarAjustes(s);
    recalcular(sp);
}

// Registers a new machine or changes the limit of a known one. The signal behind it also comes
// when the field merely loses focus, so the same value may be written again. A limit of 0 stores
// nothing here; removal goes through excluirMaquina.
void registrarLimite(const EstadoPtr& sp)
{
    Estado& s = *sp;
    const QString nome = s.maquina->currentText().trimmed();
    const double valor = s.limite->value();
    if (!nome.isEmpty() && valor > 0 && janelaAtiva(s.janela)) {
        // Decided before gravarLimite replaces s.limites, since afterwards the new name could
        // already be in it.
        const bool novo = !s.limites.contains(nome);
        // Two names equal but for letter case would write the same patch layer.
        const QString parecido = novo
            ? Mecanizacao::nomeParecido(Mecanizacao::lerLimites(vindraSettings()).maquinas, nome)
            : QString();
        if (!parecido.isEmpty()) {
            s.janela.host->warning(s.janela.janela, kTitulo,
                QStringLiteral("Já existe a máquina \"%1\": o nome \"%2\" só difere nas "
                               "maiúsculas e minúsculas. Escolha \"%1\" na lista ou dê outro "
                               "nome.")
                    .arg(parecido, nome));
        } else if (gravarLimite(s, nome, valor) && novo) {
            // Without the blocker, adding the entry could run escolherMaquina in the middle of the
            // registration. Setting the text again leaves the trimmed name in the field.
            const QSignalBlocker b(s.maquina);
            s.maquina->addItem(nome);
            s.maquina->setCurrentText(nome);
        }
    }
    // Reached even when the name was refused or the limit not written: the analysis then still
    // uses the limit shown in the field.
    salvarAjustes(s);
    recalcular(sp);
}

void excluirMaquina(const EstadoPtr& sp)
{
    Estado& s = *sp;
    const QString nome = s.maquina->currentText().trimmed();
    // The name must match a stored one letter for letter; a name that is just being typed has
    // nothing to delete.
    if (!s.limites.contains(nome)) return;
    gravarLimite(s, nome, 0);
    {
        // Removing the current entry makes the combo box select a neighbour, which would run
        // escolherMaquina and save a machine the user did not choose. The selection and text are
        // emptied before signals flow again.
        const QSignalBlocker b(s.maquina);
        const int i = s.maquina->findText(nome, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i >= 0) s.maquina->removeItem(i);
        s.maquina->setCurrentIndex(-1);
        s.maquina->setEditText(QString());
    }
    {
        const QSignalBlocker b(s.limite);
        s.limite->setValue(0);
    }
    // Saves the now empty machine name, so the deleted one does not come back at the next opening;
    // the recalculation then clears the table and asks for a machine.
    salvarAjustes(s);
    recalcular(sp);
}

void desenharMapa(const EstadoPtr& sp)
{
    Estado& s = *sp;
    salvarAjustes(s);
    // Zero columns means there is no slope grid to paint. The settings above are saved all the
    // same.
    if (s.geral.colunas == 0 || !janelaAtiva(s.janela)) return;
    KorvDesenho* d = s.janela.desenho;
    // Removing the layer first makes a second drawing replace the map instead of stacking another
    // image on it.
    if (d->layers().contains(kCamadaMapa)) d->removeLayer(kCamadaMapa);
    d->addLayer(kCamadaMapa, QColor(kCorMapa));
    // The map layer is made current just for the drawing; the user's own current layer is put back
    // below, so later work does not land on the map.
    const QString anterior = d->currentLayer();
    d->setCurrentLayer(kCamadaMapa);
    const Mecanizacao::Posicao m = Mecanizacao::posicaoDoMapa(s.geral);
    d->addImage(Declividade::mapa(s.geral), m.centro, m.largura, m.altura, kCamadaMapa);
    const QImage leg = Declividade::legenda(s.geral);
    const Mecanizacao::Posicao l = Mecanizacao::posicaoDaLegenda(s.geral, leg.width(), leg.height());
    d->addImage(leg, l.centro, l.largura, l.altura, kCamadaMapa);
    if (!anterior.isEmpty()) d->setCurrentLayer(anterior);
    s.janela.host->commitChanges();
    s.janela.host->showMessage(QStringLiteral("Mecanização — mapa (verde = aceita, vermelho = acima do "
                                              "limite) com legenda na camada MECANIZAÇÃO - MAPA."));
}

// Outlines the patches steeper than the limit. The layer takes its name from the analysed machine,
// so patches of different machines can stand side by side while a redraw for one machine replaces
// its own.
void desenharAreas(const EstadoPtr& sp)
{
    Estado& s = *sp;
    salvarAjustes(s);
    if (s.geral.colunas == 0 || !janelaAtiva(s.janela)) return;
    KorvDesenho* d = s.janela.desenho;
    const QString camada = Mecanizacao::camadaDaMaquina(s.geral.maquina);
    // Removed before the patches are known: when none is left, the old outlines must still go, and
    // the layer is then not created again.
    if (d->layers().contains(camada)) d->removeLayer(camada);
    // The smallest patch is read here and plays no part in the analysis, so changing it needs no
    // recalculation, just a new drawing.
    const auto manchas
        = Declividade::manchasAcimaDoLimite(s.geral, s.minimo->value());
    std::vector<KorvLinha> linhas;
    for (const auto& contorno : manchas) {
        KorvLinha k;
        k.pontos = contorno;
        k.camada = camada;
        k.cor = QColor(kCorManchas);
        k.estilo = 1;
        linhas.push_back(std::move(k));
    }
    if (!linhas.empty()) {
        d->addLayer(camada, QColor(kCorManchas));
        d->addLines(linhas);
    }
    s.janela.host->commitChanges();
    s.janela.host->showMessage(
        QStringLiteral("Mecanização — %1 área(s) acima de %2% (%3) na camada %4%5.")
            .arg(int(linhas.size()))
            .arg(br(s.geral.limite, 1), s.geral.maquina, camada,
                linhas.empty() ? QStringLiteral(" — todos os talhões dentro do limite") : QString()));
}

// Closes the dialog and hands the table to the drawing, where the user clicks to place it. The
// text comes from the analysed result, not from the fields.
void inserirQuadro(const EstadoPtr& sp)
{
    Estado& s = *sp;
    salvarAjustes(s);
    if (s.porTalhao.empty() || s.geral.areaTotal <= 0 || !janelaAtiva(s.janela)) return;
    const std::vector<QStringList> linhas = Mecanizacao::linhasDoQuadro(s.porTalhao);
    const QString titulo = QStringLiteral("DECLIVIDADE ACEITA — %1 (ATÉ %2%)")
                               .arg(s.geral.maquina.toUpper(), br(s.geral.limite, 1));
    const double altura = Mecanizacao::alturaDoQuadro(s.geral);
    // Drawing, host, title and rows are held in locals before the window closes, so the calls
    // after it do not depend on the dialog's state.
    KorvDesenho* d = s.janela.desenho;
    KorvHost* host = s.janela.host;
    // Set before close(), so that whatever the closing sets off already finds it true.
    s.janela.encerrado = true;
    if (QWidget* w = s.janela.janela.data()) w->close();
    d->placeTable(titulo,
        { QStringLiteral("TALHÃO"), QStringLiteral("ÁREA (ha)"), QStringLiteral("ACEITA (ha)"),
            QStringLiteral("ACIMA DO LIMITE (ha)"), QStringLiteral("% ACIMA") },
        linhas, altura);
    host->showMessage(QStringLiteral("Mecanização — clique no desenho para posicionar o quadro"));
}

void gravarPlanilha(const EstadoPtr& sp)
{
    Estado& s = *sp;
    salvarAjustes(s);
    if (s.porTalhao.empty() || !janelaAtiva(s.janela)) return;
    KorvHost* host = s.janela.host;
    QWidget* pai = s.janela.janela;
    const QString escolhido = host->saveFileName(pai, QStringLiteral("Salvar declividade para mecanização"),
        QStringLiteral("Declividade mecanizacao.xlsx"), QStringLiteral("Planilha do Excel (*.xlsx)"));
    // An empty name means the user cancelled the file dialog.
    if (escolhido.isEmpty()) return;
    const QString caminho = Mecanizacao::comExtensaoXlsx(escolhido);
    // The file dialog asked about the name typed, not about the one with the extension added.
    if (caminho != escolhido && QFileInfo::exists(caminho)
        && !host->question(pai, kTitulo,
            QStringLiteral("O arquivo %1 já existe. Substituir?").arg(QDir::toNativeSeparators(caminho))))
        return;
    QString erro;
    // The file is opened further down, after a successful write; on failure the user gets the
    // reason and no file is opened.
    if (!XlsxSimples::escrever(caminho, { Mecanizacao::planilha(s.porTalhao, s.geral) }, &erro)) {
        host->warning(pai, kTitulo, QStringLiteral("Não foi possível salvar:\n") + erro);
        return;
    }
    host->showMessage(QStringLiteral("Mecanização — planilha salva em ") + QDir::toNativeSeparators(caminho));
    host->openFile(caminho);
}

// Expects s.limites to be filled already, since the machine list and its limit are read from it.
// Signals are connected last, so filling the widgets neither saves nor analyses anything; the
// caller makes the first recalculation.
void montarDialogo(const EstadoPtr& sp, QDialog* dlg, const QStringList& camadas, const QString& guardada,
    bool limitesIlegiveis)
{
    Estado& s = *sp;
    const QSettings cfg = vindraSettings();
    auto* raiz = new QVBoxLayout(dlg);
    auto* intro = new QLabel(QStringLiteral("Cada máquina tem uma declividade máxima para trabalhar sem "
                                            "risco de tombar. Cadastre a máquina (nome e "
                                            "declividade máxima do manual do fabricante — fica salvo) e "
                                            "veja, em cada talhão, a área <b>aceita</b> e "
                                            "a área <b>acima do limite</b>."));
    intro->setWordWrap(true);
    intro->setTextFormat(Qt::RichText);
    raiz->addWidget(intro);
    if (limitesIlegiveis) {
        auto* aviso
            = new QLabel(QStringLiteral("<span style='color:%1'>Os limites das máquinas gravados estavam "
                                        "ilegíveis: ficam guardados em %2 e a lista começa vazia.</span>")
                             .arg(PluginTema::alerta(), Mecanizacao::chaveDaReserva(cfg)));
        aviso->setObjectName(QStringLiteral("mecAviso"));
        aviso->setWordWrap(true);
        raiz->addWidget(aviso);
    }

    auto* form = new QFormLayout;
    s.camada = new QComboBox;
    s.camada->setObjectName(QStringLiteral("mecCamada"));
    s.camada->addItems(camadas);
    // A negative answer, meaning no preferred layer, becomes the first entry; one exists because
    // the tool does not open with an empty layer list.
    s.camada->setCurrentIndex(std::max(0, Talhoes::camadaPadrao(camadas, guardada)));
    form->addRow(QStringLiteral("Talhões:"), s.camada);

    auto* linha = new QWidget;
    auto* ly = new QHBoxLayout(linha);
    ly->setContentsMargins(0, 0, 0, 0);
    s.maquina = new QComboBox;
    s.maquina->setObjectName(QStringLiteral("mecMaquina"));
    s.maquina->setEditable(true);
    // Pressing Enter in the field adds nothing to the list: a new name enters it in
    // registrarLimite, once its limit has been stored.
    s.maquina->setInsertPolicy(QComboBox::NoInsert);
    s.maquina->lineEdit()->setPlaceholderText(QStringLiteral("nome da máquina"));
    s.maquina->addItems(Mecanizacao::nomesOrdenados(s.limites));
    // addItems selects the first machine by itself. Clearing that lets the field show the machine
    // last used, even one that is no longer in the list.
    s.maquina->setCurrentIndex(-1);
    s.maquina->setEditText(cfg.value(Mecanizacao::chaveMaquina()).toString());
    s.limite = Formulario::decimal(QStringLiteral("mecLimite"), Mecanizacao::kLimiteMaximo, 1,
        QStringLiteral(" %"), Formulario::semValor(),
        QStringLiteral("Declividade máxima aceita por esta máquina, conforme o manual do fabricante — fica "
                       "salva com o nome da máquina"));
    s.limite->setValue(Mecanizacao::limiteDe(s.limites, s.maquina->currentText()));
    s.limiteGraus = new QLabel;
    s.limiteGraus->setObjectName(QStringLiteral("mecLimiteGraus"));
    s.excluirMaquina = botao(QStringLiteral("mecExcluirMaquina"), QStringLiteral("Excluir máquina"));
    ly->addWidget(s.maquina, 1);
    ly->addWidget(new QLabel(QStringLiteral("aceita até")));
    ly->addWidget(s.limite);
    ly->addWidget(s.limiteGraus);
    ly->addWidget(s.excluirMaquina);
    form->addRow(QStringLiteral("Máquina:"), linha);

    s.minimo = Formulario::decimal(QStringLiteral("mecMinimo"), 1000000, 0, QStringLiteral(" m²"),
        Formulario::semValor(),
        QStringLiteral("Manchas acima do limite menores que isto não viram polígono (ruído do "
                       "levantamento)"));
    // Falls back to 0 when nothing is stored, which sets no minimum size.
    s.minimo->setValue(numeroGuardado(cfg, Mecanizacao::chaveMinimo(), 0.0));
    form->addRow(QStringLiteral("Ignorar manchas menores que:"), s.minimo);
    raiz->addLayout(form);

    s.tabela = Formulario::tabela(QStringLiteral("mecTabela"),
        { QStringLiteral("Talhão"), QStringLiteral("Área (ha)"), QStringLiteral("Aceita (ha)"),
            QStringLiteral("Acima do limite (ha)"), QStringLiteral("% acima"),
            QStringLiteral("Declividade média"), QStringLiteral("Declividade máxima") });
    s.tabela->setMinimumHeight(170);
    raiz->addWidget(s.tabela, 1);

    s.resumo = new QLabel;
    s.resumo->setObjectName(QStringLiteral("mecResumo"));
    s.resumo->setWordWrap(true);
    s.resumo->setTextFormat(Qt::RichText);
    raiz->addWidget(s.resumo);

    auto* botoes = new QHBoxLayout;
    auto* mapa = botao(QStringLiteral("mecDesenharMapa"), QStringLiteral("Desenhar mapa"),
        QStringLiteral("Verde = aceita, vermelho = acima do limite, com legenda"));
    auto* areas = botao(QStringLiteral("mecDesenharAreas"), QStringLiteral("Desenhar áreas acima do limite"));
    auto* quadro = botao(QStringLiteral("mecQuadro"), QStringLiteral("Inserir quadro"));
    auto* excel = botao(QStringLiteral("mecExcel"), QStringLiteral("Excel..."));
    auto* fechar = botao(QString(), QStringLiteral("Fechar"));
    for (QPushButton* b : { mapa, areas, quadro, excel })
        botoes->addWidget(b);
    botoes->addStretch();
    botoes->addWidget(fechar);
    raiz->addLayout(botoes);

    QObject::connect(
        s.camada, qOverload<int>(&QComboBox::currentIndexChanged), dlg, [sp] { recalcular(sp); });
    QObject::connect(s.maquina, &QComboBox::currentTextChanged, dlg, [sp] { escolherMaquina(sp); });
    // editingFinished waits for the whole number. Reacting to each change would store 1 as the
    // limit on the way to typing 12.
    QObject::connect(s.limite, &QDoubleSpinBox::editingFinished, dlg, [sp] { registrarLimite(sp); });
    QObject::connect(s.excluirMaquina, &QPushButton::clicked, dlg, [sp] { excluirMaquina(sp); });
    QObject::connect(mapa, &QPushButton::clicked, dlg, [sp] { desenharMapa(sp); });
    QObject::connect(areas, &QPushButton::clicked, dlg, [sp] { desenharAreas(sp); });
    QObject::connect(quadro, &QPushButton::clicked, dlg, [sp] { inserirQuadro(sp); });
    QObject::connect(excel, &QPushButton::clicked, dlg, [sp] { gravarPlanilha(sp); });
    QObject::connect(fechar, &QPushButton::clicked, dlg, &QDialog::accept);
    // finished comes however the dialog is closed. The smallest patch has no handler of its own,
    // so an edit made without pressing a button afterwards is saved here.
    QObject::connect(dlg, &QDialog::finished, dlg, [sp] { salvarAjustes(*sp); });
}

} // namespace

// Reads the settings anew instead of an open dialog's copy, so it also works when the tool is not
// open.
QJsonObject vindraLimitesMaquinas()
{
    return Mecanizacao::lerLimites(vindraSettings()).maquinas;
}

QString vindraMaquinaMecanizacao()
{
    return vindraSettings().value(Mecanizacao::chaveMaquina()).toString().trimmed();
}

void vindraMecanizacao(KorvHost* host)
{
    KorvDesenho* d = desenhoParaFerramenta(host, kTitulo);
    if (!d)
        return;
    const std::vector<KorvPonto> pontos = d->points();
    // An elevation of exactly 0 counts as no elevation. Three points are the least that can form a
    // surface, hence the test below.
    int comCota = 0;
    for (const KorvPonto& p : pontos)
        comCota += p.cota != 0 ? 1 : 0;
    if (comCota < 3) {
        host->information(nullptr, kTitulo,
            QStringLiteral("O desenho precisa de pontos com cota para calcular a declividade.\n\n"
                           "Importe o levantamento (Ferramentas > Importar Pontos) ou gere os pontos "
                           "do MDE/DEM do drone ou das curvas de nível (menu Ferramentas)."));
        return;
    }
    QStringList camadas;
    // The patch layers are left out so that the outlines drawn by this tool are not offered as
    // fields to analyse.
    for (const QString& c : Talhoes::camadasDeTalhoes(camadasDasFechadas(d))) {
        if (!Mecanizacao::camadaDeManchas(c)) camadas << c;
    }
    if (camadas.isEmpty()) {
        host->information(nullptr, kTitulo,
            QStringLiteral("Não há talhões (polígonos fechados) no desenho.\n\nDesenhe os talhões "
                           "numa camada TALHÕES."));
        return;
    }

    auto sp = std::make_shared<Estado>();
    Estado& s = *sp;
    const Mecanizacao::Limites lidos = Mecanizacao::lerLimites(vindraSettings());
    s.limites = lidos.maquinas;
    std::vector<Terreno::Ponto3> pts;
    pts.reserve(pontos.size());
    for (const KorvPonto& p : pontos) {
        // A point's layer matters as well as its elevation, so fewer points may enter the terrain
        // than were counted above.
        if (Mecanizacao::pontoEntraNoTerreno(p.cota, p.camada))
            pts.push_back({ p.posicao.x(), p.posicao.y(), p.cota });
    }
    s.terreno = Terreno::gerarMdt(pts, Terreno::OpcoesMdt());

    s.janela = JanelaDeDesenho{host, d, nullptr, kTitulo};
    auto* dlg = novaJanela(s.janela, QStringLiteral("vindraMecDialog"), kTitulo + QStringLiteral(" — Vindra"));
    dlg->setMinimumWidth(820);
    // Limits, terrain and window have to be in the state by now. The layer name stored in the
    // drawing preselects the fields.
    montarDialogo(sp, dlg, camadas, d->readData(QStringLiteral("vindraTalhoes")).value("camada").toString(),
        lidos.ilegivel);
    // Needs the widgets just built, and runs before the dialog is shown so that it opens with its
    // results filled in.
    recalcular(sp);
    Formulario::abrirNaTela(host, dlg);
}
