// The sample farm's drone images: the same bytes on every run, small files, and GDAL's reading of them
// (size, system, compression, no-data, band values), and the simulated host sampling them over a plot.
#include <gtest/gtest.h>

#include "Fazenda.h"
#include "ImagemDrone.h"
#include "common/TestSupport.h"
#include "host_sim/SimHost.h"
#include "sampling/Indices.h"
#include "tests/host_sim/SimNoTeste.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

TEST(ImagemDrone, DeterministicaEPequena)
{
    QTemporaryDir pasta;
    QString erro;
    ASSERT_TRUE(ImagemDrone::gerar(pasta.path(), &erro)) << erro.toStdString();
    QFile f(pasta.filePath(ImagemDrone::kMultiespectral));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray m = f.readAll();
    // The file is compared with a second, separate generation in memory, so any value that varies
    // between calls shows up here.
    EXPECT_EQ(m, ImagemDrone::multiespectral());
    std::printf("multiespectral: %lld bytes, rgb: %lld bytes\n", qlonglong(m.size()),
                qlonglong(QFileInfo(pasta.filePath(ImagemDrone::kRgb)).size()));
    EXPECT_LT(m.size(), 3'000'000);
    EXPECT_LT(QFileInfo(pasta.filePath(ImagemDrone::kRgb)).size(), 3'000'000);
    // The parent folder is missing too; gerar must fail with a message instead of reporting
    // success.
    EXPECT_FALSE(ImagemDrone::gerar(pasta.filePath("nao/existe"), &erro));
    EXPECT_FALSE(erro.isEmpty());
}

TEST(ImagemDrone, LidaPeloGdalEPeloHost)
{
    // Skipping here also leaves out the host checks further down, not only those on GDAL's output.
    if (!TestSupport::pythonTemModulo("osgeo"))
        GTEST_SKIP() << "python3-gdal ausente";
    QTemporaryDir pasta;
    ASSERT_TRUE(ImagemDrone::gerar(pasta.path()));
    const QString multi = pasta.filePath(ImagemDrone::kMultiespectral);
    const auto s = TestSupport::rodarOraculo("gdal_info.py", {multi});
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(s.out.toUtf8()).object();
    EXPECT_EQ(o["epsg"].toString(), "31982");
    EXPECT_EQ(o["compressao"].toString(), "DEFLATE");
    EXPECT_EQ(o["preditor"].toString(), "2");
    // Element 1 of a GDAL geotransform is the pixel width, here 2 m because the system's unit is
    // the metre.
    EXPECT_EQ(o["gt"].toArray()[1].toDouble(), 2.0);
    const QJsonArray bandas = o["bandas"].toArray();
    ASSERT_EQ(bandas.size(), 5);
    for (const auto& b : bandas) {
        EXPECT_EQ(b.toObject()["tipo"].toString(), "UInt16");
        EXPECT_EQ(b.toObject()["nodata"].toDouble(), 0.0);
        EXPECT_GT(b.toObject()["min"].toDouble(), 0.0);
    }
    // NIR well above red over the crop.
    EXPECT_GT(bandas[4].toObject()["media"].toDouble(), 3 * bandas[2].toObject()["media"].toDouble());
    const auto r = TestSupport::rodarOraculo("gdal_info.py", {pasta.filePath(ImagemDrone::kRgb)});
    ASSERT_EQ(r.codigo, 0) << r.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object()["bandas"].toArray().size(), 3);

    // The host reads NDVI over the first plot's centre close to the vigour the image was made from.
    SimNoTeste::Host h;
    const Fazenda::Talhao t = Fazenda::talhoes().front();
    const QPointF c = t.rotulo;
    std::vector<std::vector<float>> v;
    QString erro;
    // Bands count from 1 here, so {3, 5} are bandas[2] and bandas[4] above: red, then NIR. The 2 m
    // square is centred on c, which puts its single sample exactly there.
    ASSERT_TRUE(h.host.readRaster(multi, 31982, QRectF(c.x() - 1, c.y() - 1, 2, 2), QSize(1, 1), {3, 5}, &v, &erro))
        << erro.toStdString();
    const double vig = ImagemDrone::vigor(c);
    // NDVI is (NIR - red) / (NIR + red), with both reflectances linear in the vigour. For a vigour
    // of 0.5 they are 0.39 and 0.085, giving 0.305 / 0.475, about 0.64. The tolerance leaves room
    // for integer pixel values and for a pixel centre away from c.
    const double esperado = ((0.22 + 0.34 * vig) - (0.13 - 0.09 * vig)) / ((0.22 + 0.34 * vig) + (0.13 - 0.09 * vig));
    EXPECT_NEAR(Indices::calcular(Indices::NDVI, {v[0][0], v[1][0]}), esperado, 0.02);
}
