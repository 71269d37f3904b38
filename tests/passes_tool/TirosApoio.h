/*
 * Gives the dialog tests a drawing, a way to open the passes dialog on it and short readers for
 * its controls. Settings are written first, because the dialog takes them up when it opens; abrir
 * then stores the dialog in dlg and hangs a fresh recompute counter on its table. The readers look
 * widgets up by object name through dlg, so they need an open dialog. Because the counter is
 * attached after opening, the first fill of the table is not counted.
 */
#pragma once
// Fixture of the machine passes dialog tests: a drawing with plots, opening the dialog, reading its
// table and labels, and counting its recomputes.

#include "common/Ferramentas.h"

#include "passes_tool/TirosTool.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>

#include <memory>

namespace TirosApoio {

const QString kTalhoes = QStringLiteral("TALHÕES");
constexpr double kX0 = 600000.0;
constexpr double kY0 = 7400000.0;

using Ferramentas::retangulo;

// Counts the recomputes of a dialog by the rewrite of the table's first cell.
class ContadorDeRecalculos {
public:
    // The connection uses contexto_ as its context object, so it ends with the counter and the
    // lambda cannot run on a destroyed this.
    explicit ContadorDeRecalculos(QTableWidget* t)
    {
        QObject::connect(t->model(), &QAbstractItemModel::dataChanged, &contexto_,
            [this](const QModelIndex& a) {
                // A rewrite touches many cells, but the top left one once, so one full refresh
                // adds 1.
                if (a.row() == 0 && a.column() == 0)
                    ++n_;
            });
    }
    int n() const { return n_; }
    void zerar() { n_ = 0; }

private:
    QObject contexto_;
    int n_ = 0;
};

class TesteTiros : public Ferramentas::TesteDeJanela {
public:
    // Two plots named by texts: "T-A" 200 × 100 m (west) and "T-B" 100 × 300 m (east).
    void duasGlebas()
    {
        // 200 × 100 m is 2 ha and 100 × 300 m is 3 ha; at angle 0 and width 10 they take 10 and 30
        // passes.
        desenho->adicionarPolilinha(retangulo(kX0, kY0, 200, 100), kTalhoes);
        desenho->adicionarPolilinha(retangulo(kX0 + 400, kY0, 100, 300), kTalhoes);
        desenho->adicionarTexto(Ferramentas::texto(QStringLiteral("T-A"), {kX0 + 100, kY0 + 50}, kTalhoes));
        desenho->adicionarTexto(Ferramentas::texto(QStringLiteral("T-B"), {kX0 + 450, kY0 + 150}, kTalhoes));
    }

    static void ajuste(const char* chave, const QVariant& v)
    {
        QSettings cfg = vindraSettings();
        cfg.setValue(QString::fromLatin1(chave), v);
    }
    static QVariant lido(const char* chave)
    {
        return vindraSettings().value(QString::fromLatin1(chave));
    }

    QDialog* abrir()
    {
        dlg = Ferramentas::abrirJanela(host, vindraTiros);
        if (dlg)
            contador = std::make_unique<ContadorDeRecalculos>(tabela());
        return dlg;
    }

    // Opened with a working width of 10 m and no headland.
    QDialog* abrirCom(double largura = 10, int voltas = 0)
    {
        ajuste("VINDRA/tirosLargura", largura);
        ajuste("VINDRA/tirosVoltas", voltas);
        return abrir();
    }

    QTableWidget* tabela() { return w<QTableWidget>(dlg, "tirosTabela"); }
    QString celula(int linha, int coluna)
    {
        QTableWidgetItem* it = tabela()->item(linha, coluna);
        // The marker keeps a cell without an item apart from one with empty text.
        return it ? it->text() : QStringLiteral("<nulo>");
    }
    int linhaDe(const QString& nome)
    {
        for (int r = 0; r < tabela()->rowCount(); ++r)
            if (celula(r, 0) == nome)
                return r;
        return -1;
    }
    QString rotulo(const char* nome) { return w<QLabel>(dlg, nome)->text(); }
    QDoubleSpinBox* dspin(const char* nome) { return w<QDoubleSpinBox>(dlg, nome); }
    QSpinBox* spin(const char* nome) { return w<QSpinBox>(dlg, nome); }
    QRadioButton* radio(const char* nome) { return w<QRadioButton>(dlg, nome); }
    QComboBox* combo(const char* nome) { return w<QComboBox>(dlg, nome); }
    void clicar(const char* nome) { w<QPushButton>(dlg, nome)->click(); }

    // Not owned here: the dialog deletes itself on close, so the pointer is stale after that until
    // abrir sets it again.
    QDialog* dlg = nullptr;
    std::unique_ptr<ContadorDeRecalculos> contador;
};

} // namespace TirosApoio
