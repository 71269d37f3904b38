#pragma once
// A tool window's preferences in the settings store, each shown by one widget: read when the window
// opens, written back when the tool says so.

#include <QString>
#include <QVariant>

#include <vector>

class QWidget;

struct AjusteGuardado {
    QString chave;            // key in vindraSettings()
    QVariant padrao;          // value when the key is missing
    QWidget* campo = nullptr; // a QAbstractButton (bool), QSpinBox (int), QDoubleSpinBox (double) or QLineEdit (text)
};

// Sets every widget from the settings store, to its default where the key is missing.
void lerAjustes(const std::vector<AjusteGuardado>& ajustes);
// Writes every widget's value into the settings store.
void gravarAjustes(const std::vector<AjusteGuardado>& ajustes);
