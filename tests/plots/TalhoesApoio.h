#pragma once
// Helpers shared by the plot tests: small plot records and python oracles fed with JSON cases.

#include "plots/Talhoes.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace TalhoesApoio {

inline Talhoes::Talhao talhao(const QString& nome, const QString& cultura = {}, double total = 0, double util = 0)
{
    Talhoes::Talhao t;
    t.nome = nome;
    t.cultura = cultura;
    t.areaTotal = total;
    t.areaUtil = util;
    return t;
}

inline QJsonArray pontosJson(const std::vector<QPointF>& pontos)
{
    QJsonArray r;
    for (const QPointF& p : pontos)
        r.append(QJsonArray{p.x(), p.y()});
    return r;
}

// Runs tests/oracles/<script> on the cases written to a JSON file; its output lines, one per case.
inline QStringList rodarCasos(const QString& script, const QJsonArray& casos)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("casos.json"));
    if (!f.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "não gravou os casos";
        return {};
    }
    f.write(QJsonDocument(casos).toJson(QJsonDocument::Compact));
    f.close();
    const auto saida = TestSupport::rodarOraculo(script, {f.fileName()});
    EXPECT_EQ(saida.codigo, 0) << qPrintable(saida.err);
    const QStringList linhas = saida.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(linhas.size(), casos.size());
    return linhas.size() == casos.size() ? linhas : QStringList();
}

} // namespace TalhoesApoio
