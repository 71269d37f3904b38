#pragma once
// Workbook tests read by openpyxl through tests/oracles/talhoes_xlsx.py: a temporary folder, the
// workbook as the oracle reads it, and one cell of it. Skipped where openpyxl is missing.

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

class PlanilhaOraculo : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TestSupport::pythonTemModulo("openpyxl"))
            GTEST_SKIP() << "openpyxl ausente";
        ASSERT_TRUE(dir.isValid());
    }

    // The workbook as the oracle reads it.
    QJsonObject ler(const QString& caminho)
    {
        const auto s = TestSupport::rodarOraculo("talhoes_xlsx.py", {caminho});
        EXPECT_EQ(s.codigo, 0) << qPrintable(s.err);
        return QJsonDocument::fromJson(s.out.toUtf8()).object();
    }

    static QJsonObject celula(const QJsonObject& livro, const QString& ref)
    {
        return livro.value("celulas").toObject().value(ref).toObject();
    }

    QTemporaryDir dir;
};
