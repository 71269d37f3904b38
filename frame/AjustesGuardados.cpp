/*
 * Moves values between the settings store and a list of widgets, in both directions. The widget's
 * class picks the conversion, and reading and writing test the classes in the same order, so a
 * value returns in the form it was saved. A null widget or one of another class is skipped.
 */
#include "frame/AjustesGuardados.h"

#include "frame/Settings.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

void lerAjustes(const std::vector<AjusteGuardado>& ajustes)
{
    const QSettings cfg = vindraSettings();
    for (const AjusteGuardado& a : ajustes) {
        const QVariant v = cfg.value(a.chave, a.padrao);
        if (auto* b = qobject_cast<QAbstractButton*>(a.campo))
            b->setChecked(v.toBool());
        else if (auto* d = qobject_cast<QDoubleSpinBox*>(a.campo))
            d->setValue(numeroGuardado(cfg, a.chave, a.padrao.toDouble()));
        else if (auto* n = qobject_cast<QSpinBox*>(a.campo))
            n->setValue(v.toInt());
        else if (auto* t = qobject_cast<QLineEdit*>(a.campo))
            t->setText(v.toString());
    }
}

void gravarAjustes(const std::vector<AjusteGuardado>& ajustes)
{
    QSettings cfg = vindraSettings();
    for (const AjusteGuardado& a : ajustes) {
        if (auto* b = qobject_cast<QAbstractButton*>(a.campo))
            cfg.setValue(a.chave, b->isChecked());
        else if (auto* d = qobject_cast<QDoubleSpinBox*>(a.campo))
            cfg.setValue(a.chave, d->value());
        else if (auto* n = qobject_cast<QSpinBox*>(a.campo))
            cfg.setValue(a.chave, n->value());
        else if (auto* t = qobject_cast<QLineEdit*>(a.campo))
            cfg.setValue(a.chave, t->text());
    }
}
