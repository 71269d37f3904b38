/*
 * Builds and runs a dialog for editing stored machine profiles: a filterable tree grouped by type
 * on the left, a form for the current profile on the right. One Estado, held by shared pointer in
 * the signal handlers, carries the list, the current index and the widgets. Picking an item loads
 * the form; edits only mark it as changed until a save collects the fields. Changes to the store
 * go through guardar, which applies them to a freshly read list and replaces the window's copy, so
 * the tree must be refilled afterwards because its items hold indexes into that copy. The panels
 * have to be built before the signals are connected, since both steps share the widget pointers in
 * Estado.
 */
#include "machines/ui/PerfisMaquina.h"

#include "formats/Gravacao.h"
#include "host_sdk/KorvHost.h"
#include "machines/Perfis.h"
#include "frame/Formulario.h"
#include "frame/Settings.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

const QString kTitulo = QStringLiteral("Perfis de Máquina");
const QString kFiltroArquivo = QStringLiteral("Perfis de máquina (*.kperfil)");

// State of one open window. The widget pointers are plain because Qt's parent tree owns the
// widgets; they are valid only while the dialog lives.
struct Estado {
    KorvHost* host = nullptr;
    // May be empty; usarNosTiros tests it before the call.
    std::function<void(const QString&)> aoUsar;
    // Fixed to Brazilian Portuguese so that widths show a decimal comma on any system: 4.5 becomes
    // "4,50".
    QLocale locale { QLocale::Portuguese, QLocale::Brazil };
    // The window's copy of the stored list. `atual` and the indexes kept in the tree items point
    // into it, so replacing it means setting `atual` again and refilling the tree.
    QJsonArray perfis;
    // Index into `perfis`, -1 when no profile is current; the form then gives way to its
    // placeholder page.
    int atual = -1;
    // True while the form holds edits that have not been stored. It concerns the form alone, not
    // the list.
    bool alterado = false;
    // Set while the form is being filled by code, so that the change signals this causes are not
    // taken for edits.
    bool carregando = false;
    QString aviso; // shown in the status label while there are no unsaved edits

    QDialog* janela = nullptr;
    QLineEdit* filtro = nullptr;
    QStackedWidget* paginaLista = nullptr;
    QTreeWidget* lista = nullptr;
    QStackedWidget* paginaForm = nullptr;
    QPushButton* novo = nullptr;
    QPushButton* duplicar = nullptr;
    QPushButton* excluir = nullptr;
    QPushButton* importar = nullptr;
    QPushButton* exportar = nullptr;
    QPushButton* fechar = nullptr;
    QPushButton* salvar = nullptr;
    QPushButton* usar = nullptr;
    QLabel* status = nullptr;

    QLineEdit* nome = nullptr;
    QComboBox* tipo = nullptr;
    QLineEdit* cultura = nullptr;
    QLineEdit* marca = nullptr;
    QRadioButton* porLinhas = nullptr;
    QRadioButton* larguraDireta = nullptr;
    QSpinBox* linhas = nullptr;
    QDoubleSpinBox* espacamento = nullptr;
    QLabel* larguraCalc = nullptr;
    QDoubleSpinBox* largura = nullptr;
    QSpinBox* bordaduras = nullptr;
    QDoubleSpinBox* raioGiro = nullptr;
    QDoubleSpinBox* velocidade = nullptr;
    QDoubleSpinBox* velManobra = nullptr;
    QDoubleSpinBox* consumo = nullptr;
    QDoubleSpinBox* tempoManobra = nullptr;
    QComboBox* manobra = nullptr;
    QSpinBox* pular = nullptr;
    QPlainTextEdit* obs = nullptr;
};
using EstadoPtr = std::shared_ptr<Estado>;

QString texto(const QJsonObject& p, const char* chave)
{
    return p.value(QLatin1String(chave)).toString();
}

// `padrao` comes back when the key is absent or holds something other than a number.
double numero(const QJsonObject& p, const char* chave, double padrao = 0.0)
{
    return p.value(QLatin1String(chave)).toDouble(padrao);
}

// A number with a fraction also gives `padrao`: QJsonValue::toInt accepts whole numbers only, so
// 2.5 is not cut to 2.
int inteiro(const QJsonObject& p, const char* chave, int padrao)
{
    return p.value(QLatin1String(chave)).toInt(padrao);
}

// Blocks until the user closes the message, so callers can move the focus right afterwards.
void aviso(QWidget* pai, const QString& titulo, const QString& texto)
{
    QMessageBox::warning(pai, titulo, texto, QMessageBox::Ok);
}

// The stored name of the current profile; empty when none.
QString nomeAtual(const Estado& s)
{
    return s.atual >= 0 ? Perfis::nome(Perfis::objeto(s.perfis, s.atual)) : QString();
}

// Applies a change to the list as stored now (so that changes made elsewhere meanwhile are kept), stores
// it and takes it as the window's list; the current profile stays current by name (`nomeDoAtual`).
bool guardar(Estado& s, const std::function<void(QJsonArray&)>& mudanca, const QString& nomeDoAtual)
{
    QSettings cfg = vindraSettings();
    // Brings in what other processes have written since, so that the change below starts from the
    // current list.
    cfg.sync();
    QJsonArray lista = Perfis::ler(cfg).perfis;
    mudanca(lista);
    QString erro;
    const bool ok = Perfis::gravar(cfg, lista, &erro);
    // The changed list is taken whether or not it was stored; callers learn about a failure from
    // the result only.
    s.perfis = lista;
    // The position may have moved if the list was changed elsewhere, so the profile is looked up
    // by name, with the old index passed along. An empty name means that nothing stays current, as
    // after a deletion.
    s.atual = nomeDoAtual.isEmpty() ? -1 : Perfis::indiceEscolhido(lista, nomeDoAtual, s.atual);
    // A successful write also ends the notice set at start-up about an unreadable list.
    if (ok)
        s.aviso.clear();
    else
        aviso(s.janela, kTitulo, QStringLiteral("Os perfis não foram salvos.\n%1").arg(erro));
    return ok;
}

// Brings buttons, form page and status text in line with the state. It reads `atual`, `perfis` and
// `alterado`, so those must be set before the call.
void atualizarEstado(Estado& s)
{
    const bool temAtual = s.atual >= 0;
    for (QPushButton* b : { s.duplicar, s.excluir, s.salvar, s.usar })
        b->setEnabled(temAtual);
    s.exportar->setEnabled(!s.perfis.isEmpty());
    // Page 0 is the placeholder and page 1 the form, in the order painelFormulario adds them.
    s.paginaForm->setCurrentIndex(temAtual ? 1 : 0);
    s.status->setText(temAtual && s.alterado ? QStringLiteral("Alterações não salvas") : s.aviso);
}

// Keeps the two ways of giving the width consistent: the fields of the way not chosen are
// disabled, and with rows chosen the direct field mirrors the product.
void atualizarLargura(Estado& s)
{
    const bool c = s.porLinhas->isChecked();
    s.linhas->setEnabled(c);
    s.espacamento->setEnabled(c);
    s.largura->setEnabled(!c);
    if (c) {
        // For example, 9 rows at 0.50 m give 4.5, shown as "= 4,50 m"; a product of 0 leaves the
        // label empty.
        const double w = s.linhas->value() * s.espacamento->value();
        // Without the blocker the mirrored value would emit valueChanged and run marcarAlterado
        // again, which calls this function.
        const QSignalBlocker b(s.largura);
        s.largura->setValue(w);
        s.larguraCalc->setText(
            w > 0 ? QStringLiteral("= %1 m").arg(s.locale.toString(w, 'f', 2)) : QString());
    } else {
        s.larguraCalc->clear();
    }
    // Index 3 is "Pular linhas", the fourth entry added in grupoOperacao; the number of rows to
    // skip matters for that choice alone.
    s.pular->setEnabled(s.manobra->currentIndex() == 3);
}

// Common handler for edits in the form fields. It returns early during loading, which is why
// carregarFormulario updates the width fields itself.
void marcarAlterado(Estado& s)
{
    if (s.carregando) return;
    s.alterado = true;
    atualizarLargura(s);
    atualizarEstado(s);
}

// Fills the form from a profile and leaves it marked as unchanged. It neither sets `atual` nor
// asks about pending edits; both are up to the caller.
void carregarFormulario(Estado& s, const QJsonObject& perfil)
{
    // Normalizing first means a record lacking some keys still sets each field, so no value of the
    // profile shown before stays behind.
    const QJsonObject p = Perfis::normalizado(perfil);
    // Must come before the first setter: spin boxes, combo boxes, radio buttons and the notes
    // field emit their change signals for values set by code too.
    s.carregando = true;
    s.nome->setText(texto(p, "nome"));
    {
        const QSignalBlocker b(s.tipo);
        s.tipo->clear();
        QStringList tipos;
        // The type choices are gathered from the profiles themselves, ignoring case; the spelling
        // met first is kept, so "Trator" followed by "TRATOR" gives one entry, "Trator".
        for (int i = 0; i < s.perfis.size(); ++i) {
            const QString t = texto(Perfis::objeto(s.perfis, i), "tipo").trimmed();
            if (!t.isEmpty() && !tipos.contains(t, Qt::CaseInsensitive)) tipos << t;
        }
        tipos.sort(Qt::CaseInsensitive);
        s.tipo->addItems(tipos);
        // Has to follow addItems, which makes the first entry current in an empty combo box. The
        // box is editable, so an empty type shows as empty text.
        s.tipo->setCurrentText(texto(p, "tipo"));
    }
    s.cultura->setText(texto(p, "cultura"));
    s.marca->setText(texto(p, "marca"));
    // One of the two buttons is checked rather than the other unchecked: in an exclusive pair,
    // unchecking the checked button has no effect.
    if (p.value(QLatin1String("porLinhas")).toBool(false))
        s.porLinhas->setChecked(true);
    else
        s.larguraDireta->setChecked(true);
    s.linhas->setValue(inteiro(p, "linhas", 0));
    s.espacamento->setValue(numero(p, "espacamento"));
    s.largura->setValue(numero(p, "largura"));
    s.bordaduras->setValue(inteiro(p, "bordaduras", 0));
    s.velocidade->setValue(numero(p, "velocidade"));
    s.velManobra->setValue(numero(p, "velocidadeManobra"));
    s.consumo->setValue(numero(p, "consumo"));
    s.raioGiro->setValue(numero(p, "raioGiro"));
    s.manobra->setCurrentIndex(inteiro(p, "manobra", 0));
    s.pular->setValue(inteiro(p, "pular", 1));
    s.tempoManobra->setValue(numero(p, "tempoManobra"));
    s.obs->setPlainText(texto(p, "obs"));
    // The signals raised above were ignored, so the enabled fields and the calculated width are
    // brought up to date here.
    atualizarLargura(s);
    s.alterado = false;
    s.carregando = false;
}

// Rebuilds the tree from `perfis` and the filter text, then restores the highlight from `atual`.
// Needed after each change to the list, as the old items carry old indexes.
void preencherLista(Estado& s)
{
    // Clearing the tree and setting its current item would emit currentItemChanged and run
    // aoMudarItem, which could ask about unsaved edits in the middle of the rebuild.
    const QSignalBlocker bloqueio(s.lista);
    s.lista->clear();
    const QString filtro = s.filtro->text().trimmed();

    // Distinct types, ignoring case. The empty type is kept here as a group of its own, unlike in
    // the form's type choices.
    QStringList tipos;
    for (int i = 0; i < s.perfis.size(); ++i) {
        const QString t = texto(Perfis::objeto(s.perfis, i), "tipo").trimmed();
        if (!tipos.contains(t, Qt::CaseInsensitive)) tipos << t;
    }
    // Sorts by the language's rules with the empty type last: "", "Trator", "Colhedora" become
    // "Colhedora", "Trator", "".
    std::sort(tipos.begin(), tipos.end(), [](const QString& a, const QString& b) {
        if (a.isEmpty() != b.isEmpty()) return b.isEmpty();
        return QString::localeAwareCompare(a, b) < 0;
    });

    QTreeWidgetItem* lembrado = nullptr;
    for (const QString& t : tipos) {
        // The heading is created with the first profile that passes the filter, so a type with no
        // match gets no empty heading.
        QTreeWidgetItem* cabeca = nullptr;
        for (int i = 0; i < s.perfis.size(); ++i) {
            const QJsonObject p = Perfis::normalizado(Perfis::objeto(s.perfis, i));
            if (texto(p, "tipo").trimmed().compare(t, Qt::CaseInsensitive) != 0) continue;
            // The filter matches part of the name or of the brand, ignoring case; an empty filter
            // lets everything through.
            if (!filtro.isEmpty() && !texto(p, "nome").contains(filtro, Qt::CaseInsensitive)
                && !texto(p, "marca").contains(filtro, Qt::CaseInsensitive))
                continue;
            if (!cabeca) {
                cabeca = new QTreeWidgetItem(
                    s.lista, { t.isEmpty() ? QStringLiteral("SEM TIPO") : t.toUpper() });
                // Enabled but not selectable. A heading also gets no index in UserRole, which is
                // how aoMudarItem tells it from a profile.
                cabeca->setFlags(Qt::ItemIsEnabled);
                QFont f = cabeca->font(0);
                f.setWeight(QFont::Bold);
                cabeca->setFont(0, f);
            }
            const double w = numero(p, "largura");
            auto* item = new QTreeWidgetItem(cabeca,
                { texto(p, "nome"),
                    w > 0 ? QStringLiteral("%1 m").arg(s.locale.toString(w, 'f', 2)) : QStringLiteral("—") });
            // Index into `perfis`, not the row in the tree: sorting by type and filtering make the
            // two differ.
            item->setData(0, Qt::UserRole, i);
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            if (i == s.atual) lembrado = item;
        }
    }
    s.lista->expandAll();
    // When the filter hides the current profile no item is highlighted, yet `atual` stays and the
    // form goes on showing it.
    if (lembrado) s.lista->setCurrentItem(lembrado);
    // Decided by the whole list, not by the filter: a filter with no match shows an empty tree,
    // not the invitation to add the first machine.
    s.paginaLista->setCurrentIndex(s.perfis.isEmpty() ? 0 : 1);
    atualizarEstado(s);
}

// Makes a profile current and reloads the form, dropping whatever was typed there, so callers
// settle pending edits with confirmarDescarte first. An index of -1 loads nothing and brings up
// the placeholder page.
void selecionar(Estado& s, int indice)
{
    s.atual = indice;
    if (indice >= 0 && indice < s.perfis.size()) carregarFormulario(s, Perfis::objeto(s.perfis, indice));
    preencherLista(s);
}

// Checks the name, merges the form into the profile and stores it. False when no profile is
// current, the name is empty or taken, or the store fails; callers then stop what they were about
// to do.
bool salvarFormulario(Estado& s)
{
    if (s.atual < 0) return false;
    const QString nome = s.nome->text().trimmed();
    if (nome.isEmpty()) {
        aviso(s.janela, kTitulo, QStringLiteral("Informe o nome do perfil."));
        s.nome->setFocus();
        return false;
    }
    // The stored name, not the one typed: it is the key by which the profile is found again in the
    // fresh list, even when the user is renaming it.
    const QString anterior = nomeAtual(s);
    QJsonObject p = Perfis::objeto(s.perfis, s.atual);
    {
        // Another window may have stored a profile of this name meanwhile.
        QSettings cfg = vindraSettings();
        cfg.sync();
        const QJsonArray agora = Perfis::ler(cfg).perfis;
        // Where this profile sits in the fresh list. Passed to the name check below, it keeps the
        // profile from clashing with itself, so changing only the case of its name is accepted.
        const int meu = Perfis::indiceEscolhido(agora, anterior, s.atual);
        // A name kept as it is clashes with nothing new, even where the list holds it in another case.
        if (nome != anterior
            && (Perfis::indiceDoNome(s.perfis, nome, s.atual) >= 0
                || Perfis::indiceDoNome(agora, nome, meu) >= 0)) {
            aviso(s.janela, kTitulo, QStringLiteral("Já existe um perfil com o nome \"%1\".").arg(nome));
            s.nome->setFocus();
            return false;
        }
        // Starts from the record as stored now, so keys that the form does not write keep their
        // latest values. If the profile is gone from the store, the window's copy serves instead.
        if (meu >= 0) p = Perfis::objeto(agora, meu);
    }
    const bool porLinhas = s.porLinhas->isChecked();
    p.insert(QStringLiteral("nome"), nome);
    p.insert(QStringLiteral("tipo"), s.tipo->currentText().trimmed());
    p.insert(QStringLiteral("cultura"), s.cultura->text().trimmed());
    p.insert(QStringLiteral("marca"), s.marca->text().trimmed());
    p.insert(QStringLiteral("porLinhas"), porLinhas);
    p.insert(QStringLiteral("linhas"), s.linhas->value());
    p.insert(QStringLiteral("espacamento"), s.espacamento->value());
    // With rows chosen the width is worked out from the two factors, not read from the mirrored
    // field, whose value is rounded to its decimals.
    p.insert(QStringLiteral("largura"),
        porLinhas ? s.linhas->value() * s.espacamento->value() : s.largura->value());
    p.insert(QStringLiteral("bordaduras"), s.bordaduras->value());
    p.insert(QStringLiteral("velocidade"), s.velocidade->value());
    p.insert(QStringLiteral("velocidadeManobra"), s.velManobra->value());
    p.insert(QStringLiteral("consumo"), s.consumo->value());
    p.insert(QStringLiteral("raioGiro"), s.raioGiro->value());
    p.insert(QStringLiteral("manobra"), s.manobra->currentIndex());
    p.insert(QStringLiteral("pular"), s.pular->value());
    p.insert(QStringLiteral("tempoManobra"), s.tempoManobra->value());
    p.insert(QStringLiteral("obs"), s.obs->toPlainText());

    // Carries the old name to find the entry and the new record to put there; guardar below
    // receives the new name, since that is what the list holds after the change.
    const Perfis::Alteracao a { Perfis::Operacao::Substituir, anterior, p, s.atual };
    if (!guardar(
            s, [&a](QJsonArray& l) { l = Perfis::aplicar(l, a); }, nome)) {
        // `alterado` stays set here, so the form still counts as unsaved.
        preencherLista(s);
        return false;
    }
    // Cleared before the list is refilled, because preencherLista ends by updating the status text
    // from it.
    s.alterado = false;
    preencherLista(s);
    s.host->showMessage(QStringLiteral("Perfis de Máquina — \"%1\" salvo").arg(nome));
    return true;
}

// True means the caller may go on: nothing was pending, the edits were stored, or the user gave
// them up. Cancel gives false, and so does a save that fails, so the edits stay in the form.
bool confirmarDescarte(Estado& s)
{
    if (!s.alterado || s.atual < 0) return true;
    const auto r = QMessageBox::question(s.janela, kTitulo,
        QStringLiteral("Salvar as alterações do perfil \"%1\"?").arg(s.nome->text().trimmed()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (r == QMessageBox::Save) return salvarFormulario(s);
    if (r == QMessageBox::Discard) {
        s.alterado = false;
        return true;
    }
    return false;
}

// Reacts to a new current item in the tree, settling unsaved edits before the form changes to
// another profile.
void aoMudarItem(Estado& s, QTreeWidgetItem* item)
{
    // Null when the tree has no current item; headings have no index.
    if (!item || !item->data(0, Qt::UserRole).isValid()) return;
    // Read now, since a save in confirmarDescarte refills the tree and deletes `item`.
    const int i = item->data(0, Qt::UserRole).toInt();
    if (i == s.atual) return;
    // Saving may re-read the list: keep the chosen profile by its name.
    const QString escolhido = Perfis::nome(Perfis::objeto(s.perfis, i));
    if (confirmarDescarte(s)) {
        // If the chosen profile has vanished meanwhile, the nearest valid index is used: 4 in a
        // list now holding 3 gives 2, and an empty list gives -1.
        const int j = Perfis::indiceEscolhido(s.perfis, escolhido, i);
        selecionar(s, j >= 0 ? j : std::min(i, int(s.perfis.size()) - 1));
    } else {
        // The highlight has already moved to the new item; refilling puts it back on the profile
        // still in the form.
        preencherLista(s);
    }
}

// Handles the button of the name dialog. An empty or taken name leaves that dialog open for
// another try.
void criarPerfil(const EstadoPtr& sp, QDialog* dialogo, QLineEdit* campo)
{
    Estado& s = *sp;
    const QString nome = campo->text().trimmed();
    if (nome.isEmpty()) {
        campo->setFocus();
        return;
    }
    QJsonArray agora;
    {
        QSettings cfg = vindraSettings();
        cfg.sync();
        agora = Perfis::ler(cfg).perfis;
    }
    // Both lists are checked: the window's copy and the one just read, which may hold a name
    // stored elsewhere since.
    if (Perfis::indiceDoNome(s.perfis, nome) >= 0 || Perfis::indiceDoNome(agora, nome) >= 0) {
        aviso(dialogo, QStringLiteral("Novo perfil"),
            QStringLiteral("Já existe um perfil com o nome \"%1\".").arg(nome));
        return;
    }
    QJsonObject p = Perfis::emBranco();
    p.insert(QStringLiteral("nome"), nome);
    const Perfis::Alteracao a { Perfis::Operacao::Inserir, QString(), p };
    if (!guardar(
            s, [&a](QJsonArray& l) { l = Perfis::aplicar(l, a); }, nome)) {
        preencherLista(s);
        return;
    }
    // guardar has already made the new profile current by its name, so `atual` can be used
    // directly.
    carregarFormulario(s, Perfis::objeto(s.perfis, s.atual));
    preencherLista(s);
    s.host->showMessage(
        QStringLiteral("Perfis de Máquina — \"%1\" criado; preencha os campos e clique em Salvar").arg(nome));
    // The dialog is closed before the focus is set, as it is modal over the window that holds the
    // name field.
    dialogo->accept();
    s.nome->setFocus();
}

// Asks for the name of a new profile. Unsaved edits are settled before the dialog opens, so
// criarPerfil can replace the form without asking.
void novoPerfil(const EstadoPtr& sp)
{
    if (!confirmarDescarte(*sp)) return;
    auto* d = new QDialog(sp->janela);
    // open() returns at once, so no code here is left to delete the dialog; it goes when closed.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("perfisNovoDialog"));
    d->setWindowTitle(QStringLiteral("Novo perfil"));
    auto* lay = new QVBoxLayout(d);
    auto* form = new QFormLayout;
    auto* campo = new QLineEdit;
    campo->setObjectName(QStringLiteral("perfisNovoNome"));
    campo->setMinimumWidth(320);
    form->addRow(QStringLiteral("Nome:"), campo);
    lay->addLayout(form);
    auto* nota = new QLabel(
        QStringLiteral("O perfil começa em branco: preencha os dados da máquina e clique em Salvar."));
    nota->setWordWrap(true);
    lay->addWidget(nota);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"));
    auto* criar = Formulario::botaoPadrao(QStringLiteral("perfisNovoCriar"), QStringLiteral("Criar"));
    botoes->addWidget(cancelar);
    botoes->addWidget(criar);
    lay->addLayout(botoes);
    QObject::connect(cancelar, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(criar, &QPushButton::clicked, d, [sp, d, campo] { criarPerfil(sp, d, campo); });
    d->open();
}

void duplicarPerfil(const EstadoPtr& sp)
{
    Estado& s = *sp;
    if (s.atual < 0 || !confirmarDescarte(s)) return;
    // Taken after confirmarDescarte, which may have stored the edits and replaced the list; the
    // copy then includes them.
    QJsonObject copia = Perfis::objeto(s.perfis, s.atual);
    const QString base = Perfis::nome(copia) + QStringLiteral(" (cópia)");
    QString nome;
    guardar(
        s,
        [&](QJsonArray& l) {
            // The free name is chosen inside the change, against the list as stored now, so that
            // it cannot match a profile added elsewhere. `nome` is filled by the time guardar
            // returns.
            nome = Perfis::nomeLivre(l, base);
            copia.insert(QStringLiteral("nome"), nome);
            l.append(copia);
        },
        nomeAtual(s));
    // The original stayed current through guardar; the copy is now found by name and selected. If
    // it is not there, the selection stays as it is.
    const int i = Perfis::indiceDoNome(s.perfis, nome);
    selecionar(s, i >= 0 ? i : s.atual);
}

// Asks first and deletes in the button handler. Unsaved edits raise no question of their own, as
// they belong to the profile being deleted.
void excluirPerfil(const EstadoPtr& sp)
{
    Estado& s = *sp;
    if (s.atual < 0) return;
    const QString nome = nomeAtual(s);
    auto* caixa = new QMessageBox(QMessageBox::Question, kTitulo,
        QStringLiteral("Excluir o perfil \"%1\"?").arg(nome), QMessageBox::Yes | QMessageBox::No, s.janela);
    caixa->setObjectName(QStringLiteral("perfisConfirmarExcluir"));
    caixa->setAttribute(Qt::WA_DeleteOnClose);
    caixa->button(QMessageBox::Yes)->setText(QStringLiteral("Excluir"));
    caixa->button(QMessageBox::No)->setText(QStringLiteral("Cancelar"));
    // Runs after excluirPerfil has returned, hence the shared pointer held by value and the fresh
    // look at the state below.
    QObject::connect(caixa, &QMessageBox::buttonClicked, s.janela, [sp, caixa, nome](QAbstractButton* b) {
        Estado& s = *sp;
        if (b != caixa->button(QMessageBox::Yes)) return;
        // The index is checked again because it was read before the question was asked.
        if (s.atual < 0 || s.atual >= s.perfis.size()) return;
        const QString alvo = nomeAtual(s);
        const Perfis::Alteracao a { Perfis::Operacao::Excluir, alvo, {}, s.atual };
        // The empty name leaves no profile current, so the form gives way to its placeholder.
        const bool ok = guardar(
            s, [&a](QJsonArray& l) { l = Perfis::aplicar(l, a); }, QString());
        s.alterado = false;
        preencherLista(s);
        if (ok) s.host->showMessage(QStringLiteral("Perfis de Máquina — \"%1\" excluído").arg(nome));
    });
    caixa->open();
}

// Stores pending edits without asking, closes the window and passes on the profile's name. If the
// save fails the window stays open and nothing is passed on.
void usarNosTiros(const EstadoPtr& sp)
{
    Estado& s = *sp;
    if (s.atual < 0) return;
    if (s.alterado && !salvarFormulario(s)) return;
    // Read after saving, since the save may have renamed the profile.
    const QString nome = nomeAtual(s);
    s.alterado = false;
    // Copied out because the window deletes itself on closing and the state lives in the handlers
    // attached to it.
    const auto aoUsar = s.aoUsar;
    s.janela->close();
    if (aoUsar) aoUsar(nome);
}

// Writes the list as the window holds it; edits in the form that have not been saved are not part
// of the file.
void exportarPerfis(const EstadoPtr& sp)
{
    Estado& s = *sp;
    if (s.perfis.isEmpty()) return;
    const QString caminho = s.host->saveFileName(s.janela, QStringLiteral("Exportar perfis de máquina"),
        QStringLiteral("perfis-de-maquina.kperfil"), kFiltroArquivo);
    if (caminho.isEmpty()) return;
    if (!Gravacao::gravar(caminho, Perfis::documentoDeTroca(s.perfis))) {
        aviso(s.janela, kTitulo, QStringLiteral("Não foi possível gravar o arquivo."));
        return;
    }
    // The path is filled in last, so that a "%1" or "%2" in a file name is not taken for a
    // placeholder.
    s.host->showMessage(QStringLiteral("Perfis de Máquina — %1 perfil(is) exportado(s) para %2")
                            .arg(s.perfis.size())
                            .arg(caminho));
}

// Merges the profiles of a file into the stored list and reports how many were added and refused.
// Pending edits are settled first, because selecting an imported profile reloads the form.
void importarPerfis(const EstadoPtr& sp)
{
    Estado& s = *sp;
    if (!confirmarDescarte(s)) return;
    const QString caminho
        = s.host->openFileName(s.janela, QStringLiteral("Importar perfis de máquina"), kFiltroArquivo);
    if (caminho.isEmpty()) return;
    QFile f(caminho);
    // A file that cannot be opened gives a default Importacao, so both kinds of failure meet in
    // the one test below.
    const Perfis::Importacao imp
        = f.open(QIODevice::ReadOnly) ? Perfis::lerTroca(f.readAll()) : Perfis::Importacao();
    if (!imp.ok) {
        aviso(s.janela, kTitulo, QStringLiteral("O arquivo não é de perfis de máquina do Korvendo."));
        return;
    }
    int n = 0;
    QString ultimo;
    // The merge runs on the freshly read list inside guardar, which calls it before returning; `n`
    // and `ultimo` are therefore set when used below.
    guardar(
        s,
        [&](QJsonArray& l) {
            n = Perfis::juntar(l, imp.perfis);
            if (n > 0) ultimo = Perfis::nome(Perfis::objeto(l, int(l.size()) - 1));
        },
        nomeAtual(s));
    // With something added, the last entry of the merged list becomes current; otherwise the
    // current profile stays and only the tree is refreshed.
    if (n > 0)
        selecionar(s, Perfis::indiceDoNome(s.perfis, ultimo));
    else
        preencherLista(s);
    QString msg = QStringLiteral("Perfis de Máquina — %1 perfil(is) importado(s)").arg(n);
    if (imp.recusados > 0) msg += QStringLiteral("; %1 recusado(s) por número inválido").arg(imp.recusados);
    s.host->showMessage(msg);
    if (imp.recusados > 0) {
        aviso(s.janela, kTitulo,
            QStringLiteral(
                "%1 perfil(is) do arquivo recusado(s): há número inválido (infinito ou não número).")
                .arg(imp.recusados));
    }
}

// Cancelling the question, or a save that fails, leaves the window open.
void fecharJanela(Estado& s)
{
    if (!confirmarDescarte(s)) return;
    s.alterado = false;
    s.janela->close();
}

QGroupBox* grupoIdentificacao(Estado& s)
{
    auto* g = new QGroupBox(QStringLiteral("Identificação"));
    auto* f = new QFormLayout(g);
    s.nome = new QLineEdit;
    s.nome->setObjectName(QStringLiteral("perfilNome"));
    s.tipo = new QComboBox;
    s.tipo->setObjectName(QStringLiteral("perfilTipo"));
    s.tipo->setEditable(true);
    // Text typed by the user is not added to the choices on Enter; these are rebuilt from the
    // profiles in carregarFormulario.
    s.tipo->setInsertPolicy(QComboBox::NoInsert);
    s.cultura = new QLineEdit;
    s.cultura->setObjectName(QStringLiteral("perfilCultura"));
    s.marca = new QLineEdit;
    s.marca->setObjectName(QStringLiteral("perfilMarca"));
    f->addRow(QStringLiteral("Nome:"), s.nome);
    f->addRow(QStringLiteral("Tipo:"), s.tipo);
    f->addRow(QStringLiteral("Cultura:"), s.cultura);
    f->addRow(QStringLiteral("Marca / modelo:"), s.marca);
    return g;
}

QGroupBox* grupoLargura(Estado& s)
{
    auto* g = new QGroupBox(QStringLiteral("Largura de trabalho"));
    auto* grade = new QGridLayout(g);
    // The two radio buttons end up with the same parent, the group box, which is what makes them
    // exclude each other.
    s.porLinhas = new QRadioButton(QStringLiteral("Linhas:"));
    s.porLinhas->setObjectName(QStringLiteral("perfilPorLinhas"));
    s.larguraDireta = new QRadioButton(QStringLiteral("Largura direta:"));
    s.larguraDireta->setObjectName(QStringLiteral("perfilLarguraDireta"));
    s.linhas = Formulario::inteiro(QStringLiteral("perfilLinhas"), 0, 200, QStringLiteral(" linhas"),
        Formulario::semValor());
    s.espacamento = Formulario::decimal(QStringLiteral("perfilEspacamento"), 5, 2, QStringLiteral(" m"));
    s.larguraCalc = new QLabel;
    s.larguraCalc->setObjectName(QStringLiteral("perfilLarguraCalc"));
    s.largura = Formulario::decimal(QStringLiteral("perfilLargura"), 100, 2, QStringLiteral(" m"));
    grade->addWidget(s.porLinhas, 0, 0);
    grade->addWidget(s.linhas, 0, 1);
    grade->addWidget(new QLabel(QStringLiteral("×")), 0, 2);
    grade->addWidget(s.espacamento, 0, 3);
    grade->addWidget(s.larguraCalc, 0, 4);
    grade->addWidget(s.larguraDireta, 1, 0);
    grade->addWidget(s.largura, 1, 1);
    // The empty column 5 takes the spare width, so the fields stay together on the left.
    grade->setColumnStretch(5, 1);
    return g;
}

QGroupBox* grupoOperacao(Estado& s)
{
    auto* g = new QGroupBox(QStringLiteral("Operação e manobra"));
    auto* grade = new QGridLayout(g);
    s.bordaduras = Formulario::inteiro(QStringLiteral("perfilBordaduras"),
        0, 10, QStringLiteral(" passada(s)"),
        Formulario::semValor(), QStringLiteral("Passadas da cabeceira ao longo da divisa"));
    s.raioGiro = Formulario::decimal(QStringLiteral("perfilRaioGiro"), 50, 1, QStringLiteral(" m"),
        Formulario::semValor(),
        QStringLiteral("Raio de giro mínimo do conjunto (trator + implemento). Decide a manobra automática"));
    s.velocidade = Formulario::decimal(QStringLiteral("perfilVelocidade"), 60, 1, QStringLiteral(" km/h"));
    s.velManobra = Formulario::decimal(QStringLiteral("perfilVelManobra"), 30, 1, QStringLiteral(" km/h"),
        QStringLiteral("— (tempo fixo)"));
    s.consumo = Formulario::decimal(QStringLiteral("perfilConsumo"), 500, 1, QStringLiteral(" L/h"));
    s.tempoManobra = Formulario::decimal(QStringLiteral("perfilTempoManobra"), 600, 0, QStringLiteral(" s"),
        Formulario::semValor(), QStringLiteral("Usado quando a velocidade na manobra fica em branco"));
    s.manobra = new QComboBox;
    s.manobra->setObjectName(QStringLiteral("perfilManobra"));
    // The position in this list is what gets stored as "manobra", and atualizarLargura tests for
    // index 3. Reordering the entries would change the meaning of profiles already stored.
    s.manobra->addItems({ QStringLiteral("Automática pelo raio de giro"), QStringLiteral("U"),
        QStringLiteral("Bulbo (ômega)"), QStringLiteral("Pular linhas") });
    s.pular = Formulario::inteiro(QStringLiteral("perfilPular"), 1, 6, QStringLiteral(" linha(s)"));
    // Together with the suffix the field reads as a phrase, such as "pular 2 linha(s)".
    s.pular->setPrefix(QStringLiteral("pular "));
    grade->addWidget(new QLabel(QStringLiteral("Cabeceira:")), 0, 0);
    grade->addWidget(s.bordaduras, 0, 1);
    grade->addWidget(new QLabel(QStringLiteral("Raio de giro:")), 0, 2);
    grade->addWidget(s.raioGiro, 0, 3);
    grade->addWidget(new QLabel(QStringLiteral("Velocidade:")), 1, 0);
    grade->addWidget(s.velocidade, 1, 1);
    grade->addWidget(new QLabel(QStringLiteral("Na manobra:")), 1, 2);
    grade->addWidget(s.velManobra, 1, 3);
    grade->addWidget(new QLabel(QStringLiteral("Consumo:")), 2, 0);
    grade->addWidget(s.consumo, 2, 1);
    grade->addWidget(new QLabel(QStringLiteral("Tempo por manobra:")), 2, 2);
    grade->addWidget(s.tempoManobra, 2, 3);
    grade->addWidget(new QLabel(QStringLiteral("Manobra:")), 3, 0);
    auto* linha = new QHBoxLayout;
    linha->setContentsMargins(0, 0, 0, 0);
    linha->addWidget(s.manobra, 1);
    linha->addWidget(s.pular);
    grade->addLayout(linha, 3, 1, 1, 3);
    return g;
}

QWidget* painelLista(Estado& s)
{
    auto* g = new QGroupBox(QStringLiteral("Perfis"));
    g->setMinimumWidth(300);
    auto* lay = new QVBoxLayout(g);
    s.filtro = new QLineEdit;
    s.filtro->setObjectName(QStringLiteral("perfisFiltro"));
    s.filtro->setPlaceholderText(QStringLiteral("Filtrar perfis..."));
    s.filtro->setClearButtonEnabled(true);
    lay->addWidget(s.filtro);

    s.paginaLista = new QStackedWidget;
    s.paginaLista->setObjectName(QStringLiteral("perfisPaginaLista"));
    auto* vazio
        = new QLabel(QStringLiteral("<div align='center'><b>Nenhum perfil cadastrado</b><br><br>Clique em "
                                    "<b>+ Novo</b> para cadastrar<br>a "
                                    "primeira máquina.</div>"));
    vazio->setObjectName(QStringLiteral("perfisVazio"));
    vazio->setAlignment(Qt::AlignCenter);
    vazio->setWordWrap(true);
    // Added first and so page 0, the one preencherLista shows for an empty list; the tree becomes
    // page 1.
    s.paginaLista->addWidget(vazio);
    s.lista = new QTreeWidget;
    s.lista->setObjectName(QStringLiteral("perfisLista"));
    s.lista->setHeaderHidden(true);
    // Hides the arrows beside the headings; preencherLista expands the groups after each rebuild.
    s.lista->setRootIsDecorated(false);
    s.lista->setColumnCount(2);
    // By default the last column would take the spare width; here the name column does, and the
    // width column fits its content.
    s.lista->header()->setStretchLastSection(false);
    s.lista->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    s.lista->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    s.paginaLista->addWidget(s.lista);
    lay->addWidget(s.paginaLista, 1);

    auto* linha1 = new QHBoxLayout;
    s.novo = Formulario::botao(QStringLiteral("perfisNovo"), QStringLiteral("+ Novo"));
    // The window's default button is set later, on "Usar nos Tiros".
    s.novo->setDefault(false);
    s.duplicar = Formulario::botao(QStringLiteral("perfisDuplicar"), QStringLiteral("Duplicar"));
    s.excluir = Formulario::botao(QStringLiteral("perfisExcluir"), QStringLiteral("Excluir"));
    linha1->addWidget(s.novo);
    linha1->addWidget(s.duplicar);
    linha1->addWidget(s.excluir);
    linha1->addStretch();
    lay->addLayout(linha1);
    auto* linha2 = new QHBoxLayout;
    s.importar = Formulario::botao(QStringLiteral("perfisImportar"), QStringLiteral("Importar..."),
        QStringLiteral("Ler perfis de um arquivo .kperfil (de outro computador)"));
    s.exportar = Formulario::botao(QStringLiteral("perfisExportar"), QStringLiteral("Exportar..."),
        QStringLiteral("Gravar todos os perfis num arquivo .kperfil"));
    linha2->addWidget(s.importar);
    linha2->addWidget(s.exportar);
    linha2->addStretch();
    lay->addLayout(linha2);
    return g;
}

QWidget* painelFormulario(Estado& s)
{
    s.paginaForm = new QStackedWidget;
    s.paginaForm->setObjectName(QStringLiteral("perfisPaginaForm"));
    auto* vazio = new QLabel(QStringLiteral("Os campos do perfil aparecem aqui"));
    vazio->setAlignment(Qt::AlignCenter);
    vazio->setEnabled(false);
    // Must be added before the form: atualizarEstado relies on page 0 being this placeholder.
    s.paginaForm->addWidget(vazio);
    auto* form = new QWidget;
    auto* lay = new QVBoxLayout(form);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(grupoIdentificacao(s));
    lay->addWidget(grupoLargura(s));
    lay->addWidget(grupoOperacao(s));
    s.obs = new QPlainTextEdit;
    s.obs->setObjectName(QStringLiteral("perfilObs"));
    s.obs->setMaximumHeight(70);
    s.obs->setPlaceholderText(QStringLiteral("Observações (opcional)"));
    lay->addWidget(s.obs);
    lay->addStretch();
    s.paginaForm->addWidget(form);
    return s.paginaForm;
}

// Connects the widgets to their handlers, so all of them must exist by now. With the dialog as
// context the connections end with it, and the shared pointers they hold are released.
void ligar(const EstadoPtr& sp)
{
    Estado& s = *sp;
    QDialog* j = s.janela;
    auto editou = [sp] { marcarAlterado(*sp); };
    // textEdited fires for typing only, not for setText; the signals connected below also fire for
    // values set by code, which is what `carregando` guards against.
    for (QLineEdit* e : { s.nome, s.cultura, s.marca })
        QObject::connect(e, &QLineEdit::textEdited, j, editou);
    QObject::connect(s.tipo, &QComboBox::currentTextChanged, j, editou);
    QObject::connect(s.manobra, qOverload<int>(&QComboBox::currentIndexChanged), j, editou);
    QObject::connect(s.obs, &QPlainTextEdit::textChanged, j, editou);
    // Switching the choice toggles both buttons, so the handler runs twice, with the same result.
    for (QRadioButton* r : { s.porLinhas, s.larguraDireta })
        QObject::connect(r, &QRadioButton::toggled, j, editou);
    for (QSpinBox* n : { s.linhas, s.bordaduras, s.pular })
        QObject::connect(n, qOverload<int>(&QSpinBox::valueChanged), j, editou);
    for (QDoubleSpinBox* d :
        { s.espacamento, s.largura, s.velocidade, s.velManobra, s.consumo, s.tempoManobra, s.raioGiro })
        QObject::connect(d, qOverload<double>(&QDoubleSpinBox::valueChanged), j, editou);
    // Filtering only redraws the tree; the current profile and any unsaved edits in the form are
    // left alone.
    QObject::connect(s.filtro, &QLineEdit::textChanged, j, [sp] { preencherLista(*sp); });
    QObject::connect(s.lista, &QTreeWidget::currentItemChanged, j,
        [sp](QTreeWidgetItem* item) { aoMudarItem(*sp, item); });
    QObject::connect(s.novo, &QPushButton::clicked, j, [sp] { novoPerfil(sp); });
    QObject::connect(s.duplicar, &QPushButton::clicked, j, [sp] { duplicarPerfil(sp); });
    QObject::connect(s.excluir, &QPushButton::clicked, j, [sp] { excluirPerfil(sp); });
    QObject::connect(s.salvar, &QPushButton::clicked, j, [sp] { salvarFormulario(*sp); });
    QObject::connect(s.exportar, &QPushButton::clicked, j, [sp] { exportarPerfis(sp); });
    QObject::connect(s.importar, &QPushButton::clicked, j, [sp] { importarPerfis(sp); });
    QObject::connect(s.usar, &QPushButton::clicked, j, [sp] { usarNosTiros(sp); });
    QObject::connect(s.fechar, &QPushButton::clicked, j, [sp] { fecharJanela(*sp); });
}

} // namespace

QDialog* vindraPerfisMaquinaJanela(
    KorvHost* host, QWidget* parent, const QString& selecionado, std::function<void(const QString&)> aoUsar)
{
    auto sp = std::make_shared<Estado>();
    Estado& s = *sp;
    s.host = host;
    s.aoUsar = std::move(aoUsar);
    {
        QSettings cfg = vindraSettings();
        const Perfis::Leitura l = Perfis::ler(cfg);
        s.perfis = l.perfis;
        // The notice sits in the status label until a write succeeds, giving way to the
        // unsaved-changes text meanwhile.
        if (l.ilegivel) {
            s.aviso = QStringLiteral("A lista de perfis gravada estava ilegível: ela fica guardada em %1.")
                          .arg(Perfis::chaveDaReserva(cfg));
        }
    }

    s.janela = new QDialog(parent);
    s.janela->setObjectName(QStringLiteral("vindraPerfisDialog"));
    s.janela->setWindowTitle(QStringLiteral("Perfis de Máquina — Vindra"));
    s.janela->setMinimumSize(900, 600);
    // Closing destroys the dialog, so a caller must not keep using the returned pointer after
    // that.
    s.janela->setAttribute(Qt::WA_DeleteOnClose);
    auto* lay = new QVBoxLayout(s.janela);
    auto* topo = new QHBoxLayout;
    topo->addWidget(painelLista(s), 0);
    topo->addWidget(painelFormulario(s), 1);
    lay->addLayout(topo, 1);
    auto* base = new QHBoxLayout;
    s.status = new QLabel;
    s.status->setObjectName(QStringLiteral("perfisStatus"));
    base->addWidget(s.status, 1);
    s.fechar = Formulario::botao(QStringLiteral("perfisFechar"), QStringLiteral("Fechar"));
    s.salvar = Formulario::botao(QStringLiteral("perfisSalvar"), QStringLiteral("Salvar"));
    s.usar = Formulario::botao(QStringLiteral("perfisUsar"), QStringLiteral("Usar nos Tiros"));
    // Makes Enter in the window act as "Usar nos Tiros".
    s.usar->setDefault(true);
    base->addWidget(s.fechar);
    base->addWidget(s.salvar);
    base->addWidget(s.usar);
    lay->addLayout(base);
    // Comes after the last three buttons are created, as their pointers are read here.
    ligar(sp);

    int escolhido = -1;
    // A name that is not found leaves -1, and the first profile is then shown; with an empty list
    // there is nothing to load and only the tree and buttons are set up.
    if (!selecionado.isEmpty()) escolhido = Perfis::indiceEscolhido(s.perfis, selecionado);
    if (escolhido >= 0)
        selecionar(s, escolhido);
    else if (s.perfis.isEmpty())
        preencherLista(s);
    else
        selecionar(s, 0);
    // Needed for the empty list, where no profile was loaded and the width fields have not had
    // their enabled state set.
    atualizarLargura(s);
    return s.janela;
}
