// The one way tests start LibreOffice: its own profile, --norestore, and a second start after a failed one.
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// A stand-in for soffice that fails its first `falhas` starts (as LibreOffice can while it makes its
// profile) and records each start's arguments in a line of `chamadas`.
QString falsoSoffice(const QTemporaryDir& dir, int falhas)
{
    const QString script = dir.filePath("soffice"), chamadas = dir.filePath("chamadas");
    QFile f(script);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\n"
                           "echo \"$*\" >> '%1'\n"
                           "n=$(wc -l < '%1')\n"
                           "if [ \"$n\" -le %2 ]; then echo \"WrappedTargetRuntimeException $n\" >&2; exit 1; fi\n"
                           "echo convertido\n")
                .arg(chamadas)
                .arg(falhas)
                .toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

QStringList chamadas(const QTemporaryDir& dir)
{
    QFile f(dir.filePath("chamadas"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(LibreOfficeNosTestes, SegundaPartidaDepoisDeUmaFalha)
{
    QTemporaryDir dir;
    const auto s = TestSupport::rodarLibreOffice({"--convert-to", "csv", "x.xlsx"}, falsoSoffice(dir, 1));
    EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
    EXPECT_TRUE(s.out.contains("convertido"));
    EXPECT_TRUE(s.err.contains("WrappedTargetRuntimeException 1")) << s.err.toStdString();
    const QStringList c = chamadas(dir);
    ASSERT_EQ(c.size(), 2);
    for (const QString& linha : c) {
        EXPECT_TRUE(linha.startsWith("-env:UserInstallation=file:///")) << linha.toStdString();
        EXPECT_TRUE(linha.contains(" --headless --norestore --convert-to csv x.xlsx")) << linha.toStdString();
    }
    // Each start gets a fresh profile.
    EXPECT_NE(c[0].section(' ', 0, 0), c[1].section(' ', 0, 0));
}

TEST(LibreOfficeNosTestes, DuasFalhasTrazemOsErrosDeAmbas)
{
    QTemporaryDir dir;
    const auto s = TestSupport::rodarLibreOffice({"--convert-to", "csv", "x.xlsx"}, falsoSoffice(dir, 5));
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.err.contains("WrappedTargetRuntimeException 1")) << s.err.toStdString();
    EXPECT_TRUE(s.err.contains("WrappedTargetRuntimeException 2")) << s.err.toStdString();
    EXPECT_EQ(chamadas(dir).size(), 2);
}
