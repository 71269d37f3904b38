#include "frame/Formulario.h"

#include "frame/PluginTema.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace Formulario {

QString semValor()
{
    return QStringLiteral("—");
}

QDoubleSpinBox* decimal(const QString& nome, double maximo, int decimais, const QString& sufixo,
    const QString& especial, const QString& dica)
{
    auto* s = nomeado(new QDoubleSpinBox, nome, dica);
    s->setRange(0, maximo);
    s->setDecimals(decimais);
    s->setSuffix(sufixo);
    if (!especial.isEmpty())
        s->setSpecialValueText(especial);
    return s;
}

QSpinBox* inteiro(const QString& nome, int minimo, int maximo, const QString& sufixo, const QString& especial,
    const QString& dica)
{
    auto* s = nomeado(new QSpinBox, nome, dica);
    s->setRange(minimo, maximo);
    s->setSuffix(sufixo);
    if (!especial.isEmpty())
        s->setSpecialValueText(especial);
    return s;
}

QCheckBox* caixa(const QString& nome, const QString& texto, const QString& dica)
{
    return nomeado(new QCheckBox(texto), nome, dica);
}

QPushButton* botao(const QString& nome, const QString& texto, const QString& dica)
{
    auto* b = nomeado(new QPushButton(texto), nome, dica);
    b->setAutoDefault(false);
    return b;
}

QLabel* nota(const QString& texto)
{
    auto* l = new QLabel(texto);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color:") + PluginTema::nota() + QLatin1Char(';'));
    return l;
}

QTableWidget* tabela(const QString& nome, const QStringList& cabecalhos)
{
    auto* t = nomeado(new QTableWidget(0, int(cabecalhos.size())), nome);
    t->setHorizontalHeaderLabels(cabecalhos);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
}

} // namespace Formulario
