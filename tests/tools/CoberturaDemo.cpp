// tools/demo as a newcomer runs it: a fresh clone of the committed tree, its own build folder, an
// output folder; it builds, runs every tool on the sample farm and leaves its pictures there.
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

TEST(DemoNumCloneLimpo, ConstroiRodaEGravaAsFiguras)
{
    const QString fonte = TestSupport::fonte(QString());
    if (!TestSupport::existePrograma("git")
        || TestSupport::rodar("git", {"-C", fonte, "rev-parse", "--is-inside-work-tree"}).codigo != 0)
        GTEST_SKIP() << "fonte fora de um repositório git";

    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString clone = tmp.filePath("clone"), build = tmp.filePath("build"), saida = tmp.filePath("saida");
    const TestSupport::Saida c = TestSupport::rodar("git", {"clone", "-q", "--no-hardlinks", fonte, clone});
    ASSERT_EQ(c.codigo, 0) << c.err.toStdString();

    const TestSupport::Saida s = TestSupport::rodar(
        "env", {"VINDRA_BUILD_DIR=" + build, "QT_QPA_PLATFORM=offscreen", "bash", clone + "/tools/demo", saida},
        20 * 60 * 1000);
    ASSERT_EQ(s.codigo, 0) << s.out.right(4000).toStdString() << s.err.right(4000).toStdString();
    EXPECT_TRUE(s.out.contains(QStringLiteral("Demo concluído"))) << s.out.right(2000).toStdString();

    // A picture of the drawing after each step, each one readable and not blank.
    const QStringList figuras = QDir(saida).entryList({"[0-9][0-9]-*.png"}, QDir::Files, QDir::Name);
    ASSERT_GE(figuras.size(), 2) << figuras.join(' ').toStdString();
    for (const QString& f : figuras) {
        SCOPED_TRACE(f.toStdString());
        const QImage img(QDir(saida).filePath(f));
        ASSERT_FALSE(img.isNull());
        EXPECT_NE(img.pixel(0, 0), 0u);
        bool variaCor = false;
        for (int y = 0; y < img.height() && !variaCor; y += 7)
            for (int x = 0; x < img.width() && !variaCor; x += 7)
                variaCor = img.pixel(x, y) != img.pixel(0, 0);
        EXPECT_TRUE(variaCor);
    }
    // Every file the demo says it wrote is in its output folder.
    const QRegularExpression gravado(QStringLiteral("gravado: (.+) \\(\\d+ bytes\\)"));
    int gravados = 0;
    for (auto it = gravado.globalMatch(s.out); it.hasNext(); ++gravados) {
        const QString caminho = QFileInfo(it.next().captured(1)).absoluteFilePath();
        EXPECT_TRUE(QFileInfo::exists(caminho)) << caminho.toStdString();
        EXPECT_TRUE(caminho.startsWith(QFileInfo(saida).absoluteFilePath() + '/')) << caminho.toStdString();
    }
    EXPECT_GT(gravados, 0);

    // Building and running the demo leave the clone as it was cloned.
    const TestSupport::Saida st = TestSupport::rodar("git", {"-C", clone, "status", "--porcelain"});
    EXPECT_EQ(st.codigo, 0);
    EXPECT_TRUE(st.out.trimmed().isEmpty()) << st.out.toStdString();
}
