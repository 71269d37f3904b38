// The demo program as tools/demo runs it: the plug-in loaded, the farm opened, a picture per step.
#include <gtest/gtest.h>

#include "common/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

TestSupport::Saida rodarDemo(const QString& plugin, const QString& amostras, const QString& saida)
{
    return TestSupport::rodar(QStringLiteral(VINDRA_DEMO_PATH),
                              {"--plugin", plugin, "--samples", amostras, "--out", saida}, 600000);
}

// Share of pixels that are not the white background.
double tinta(const QImage& img)
{
    qint64 n = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            n += img.pixel(x, y) != qRgb(255, 255, 255);
    return double(n) / (double(img.width() / 2) * (img.height() / 2));
}

} // namespace

TEST(Demo, RodaDoInicioAoFimEGravaAsFiguras)
{
    QTemporaryDir saida;
    const TestSupport::Saida s
        = rodarDemo(QStringLiteral(VINDRA_PLUGIN_PATH), TestSupport::fonte("samples"), saida.path());
    ASSERT_EQ(s.codigo, 0) << s.out.toStdString() << s.err.toStdString();
    EXPECT_TRUE(s.out.contains(QStringLiteral("Korvendo Vindra — Agricultura de Precisão 1.0")))
        << s.out.toStdString();
    EXPECT_TRUE(s.out.contains(QStringLiteral("Demo concluído"))) << s.out.toStdString();

    const QImage fazenda(QDir(saida.path()).filePath("00-fazenda.png"));
    ASSERT_FALSE(fazenda.isNull());
    EXPECT_EQ(fazenda.size(), QSize(1600, 1200));
    EXPECT_GT(tinta(fazenda), 0.01);
    EXPECT_FALSE(QImage(QDir(saida.path()).filePath("icones.png")).isNull());

    // Every step printed its header and left its picture; every file it reports exists.
    const QRegularExpression passo(QStringLiteral("^== (\\d+)\\. (.+) ==$"),
                                   QRegularExpression::MultilineOption);
    int passos = 0;
    for (auto it = passo.globalMatch(s.out); it.hasNext(); it.next())
        ++passos;
    const QDir dir(saida.path());
    const QStringList detalhes = dir.entryList({"[0-9][0-9]-*-detalhe.png"}, QDir::Files, QDir::Name);
    QStringList figuras = dir.entryList({"[0-9][0-9]-*.png"}, QDir::Files, QDir::Name);
    for (const QString& d : detalhes)
        figuras.removeOne(d);
    EXPECT_EQ(figuras.size(), passos + 1) << figuras.join(' ').toStdString();
    // A close-up beside the whole picture of the steps that change a part of the drawing: a single plot
    // fills most of it, so it shows more ink than the plot's share of the whole farm.
    EXPECT_GE(detalhes.size(), 8) << detalhes.join(' ').toStdString();
    for (const QString& d : detalhes) {
        SCOPED_TRACE(d.toStdString());
        const QImage perto(dir.filePath(d));
        ASSERT_EQ(perto.size(), QSize(1600, 1200));
        EXPECT_TRUE(figuras.contains(QString(d).replace("-detalhe", "")));
        EXPECT_TRUE(s.out.contains("gravado: " + dir.filePath(d))) << "not listed with the step's files";
        EXPECT_GT(tinta(perto), 0.02);
    }
    EXPECT_TRUE(detalhes.contains("10-tiros-da-maquina-detalhe.png")) << detalhes.join(' ').toStdString();
    const QRegularExpression gravado(QStringLiteral("gravado: (.+) \\(\\d+ bytes\\)"));
    for (auto it = gravado.globalMatch(s.out); it.hasNext();) {
        const QString caminho = it.next().captured(1);
        EXPECT_TRUE(QFileInfo::exists(caminho)) << caminho.toStdString();
    }
}

TEST(Demo, FalhasParamComMensagem)
{
    QTemporaryDir saida;
    struct Caso {
        const char* nome;
        QString plugin;
        QString amostras;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"plug-in ausente", saida.filePath("nada.so"), TestSupport::fonte("samples"), "não carregou"},
        {"desenho ausente", QStringLiteral(VINDRA_PLUGIN_PATH), saida.filePath("vazia"), "fazenda.json"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const TestSupport::Saida s = rodarDemo(c.plugin, c.amostras, saida.filePath("out"));
        EXPECT_EQ(s.codigo, 3);
        EXPECT_TRUE(s.err.contains(QStringLiteral("vindra_demo: FALHA:"))) << s.err.toStdString();
        EXPECT_TRUE(s.err.contains(QString::fromUtf8(c.mensagem))) << s.err.toStdString();
    }
    const TestSupport::Saida s = TestSupport::rodar(QStringLiteral(VINDRA_DEMO_PATH), {"--plugin"});
    EXPECT_EQ(s.codigo, 3);
}
