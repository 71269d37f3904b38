// The simulated host's rasterInfo and readRaster on GeoTIFF files GDAL writes as drones and satellites do
// (compressed, tiled, integer bands, no-data, alpha masks, point georeference): samples at the centres
// of the area's cells, rows from the north, the area given by its lower-left corner, NaN outside the
// image or at no-data.
#include "common/TestSupport.h"
#include "host_sim/Rasters.h"
#include "tests/host_sim/SimNoTeste.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <random>

namespace {

// 6 × 4 pixels of 5 m, west 600000, north 7400020 (south 7400000), EPSG:31982;
// band b, row r, column c = 100 b + 10 r + c.
QString criar(const QTemporaryDir& dir, const QString& nome, const QStringList& args)
{
    const QString tif = dir.filePath(nome);
    const auto s = TestSupport::rodarOraculo("gdal_multibanda.py", QStringList{tif} + args);
    EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
    return tif;
}

float valor(int b, int r, int c)
{
    return float(100 * b + 10 * r + c);
}

} // namespace

TEST(SimHostRasterGdal, ArranjosDeDroneAmostradosNosCentros)
{
    if (!TestSupport::pythonTemModulo("osgeo"))
        GTEST_SKIP() << "python3-gdal ausente";
    struct Caso {
        const char* nome;
        QStringList args;
    };
    const Caso casos[] = {
        {"deflate-preditor", {"--tipo", "UInt16", "--co", "COMPRESS=DEFLATE,PREDICTOR=2"}},
        {"lzw-por-banda", {"--co", "COMPRESS=LZW,INTERLEAVE=BAND"}},
        {"blocos", {"--tipo", "Int16", "--co", "TILED=YES,BLOCKXSIZE=16,BLOCKYSIZE=16,COMPRESS=DEFLATE"}},
        {"ponto", {"--ponto", "--co", "COMPRESS=DEFLATE"}},
        {"byte-jpeg-nao", {"--tipo", "Byte", "--valor", "b + 10*r + c", "--co", "COMPRESS=PACKBITS"}},
    };
    QTemporaryDir dir;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SimNoTeste::Host h;
        const QString tif = criar(dir, QStringLiteral("%1.tif").arg(c.nome), c.args);
        int bandas = 0;
        double pixel = 0;
        QString erro, descricao;
        ASSERT_TRUE(h.host.rasterInfo(tif, 0, &bandas, &pixel, &descricao, &erro)) << erro.toStdString();
        EXPECT_EQ(bandas, 5);
        EXPECT_DOUBLE_EQ(pixel, 5.0);
        EXPECT_TRUE(descricao.startsWith("GeoTIFF 6 × 4, 5 banda(s)")) << descricao.toStdString();
        const bool byte = QString(c.nome).startsWith("byte");
        auto esperado = [byte](int b, int r, int col) { return byte ? float(b + 10 * r + col) : valor(b, r, col); };
        // The whole image at one sample per pixel: rows from the north, bands in the order asked.
        std::vector<std::vector<float>> v;
        ASSERT_TRUE(h.host.readRaster(tif, 31982, QRectF(600000, 7400000, 30, 20), QSize(6, 4), {5, 1}, &v, &erro))
            << erro.toStdString();
        ASSERT_EQ(v.size(), 2u);
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 6; ++col) {
                EXPECT_EQ(v[0][size_t(r * 6 + col)], esperado(5, r, col));
                EXPECT_EQ(v[1][size_t(r * 6 + col)], esperado(1, r, col));
            }
        // Twice as many samples: each sample centre falls in the pixel that holds it.
        ASSERT_TRUE(h.host.readRaster(tif, 31982, QRectF(600000, 7400000, 30, 20), QSize(12, 8), {2}, &v, &erro));
        EXPECT_EQ(v[0][0], esperado(2, 0, 0));
        EXPECT_EQ(v[0][12 * 7 + 11], esperado(2, 3, 5));
        EXPECT_EQ(v[0][12 * 2 + 5], esperado(2, 1, 2));
    }
}

TEST(SimHostRasterGdal, CantoInferiorEsquerdoForaDaImagemESemDado)
{
    if (!TestSupport::pythonTemModulo("osgeo"))
        GTEST_SKIP() << "python3-gdal ausente";
    QTemporaryDir dir;
    SimNoTeste::Host h;
    const QString tif = criar(dir, "buraco.tif",
                              {"--tipo", "UInt16", "--nodata", "0", "--buraco", "1", "2", "--co", "COMPRESS=DEFLATE"});
    QString erro;
    std::vector<std::vector<float>> v;
    // The area's rectangle is its lower-left corner and size: one 5 m sample at (600010, 7400010) is
    // row 1 from the north, column 2 — the no-data pixel.
    ASSERT_TRUE(h.host.readRaster(tif, 31982, QRectF(600010, 7400010, 5, 5), QSize(1, 1), {1, 3}, &v, &erro));
    EXPECT_TRUE(std::isnan(v[0][0]));
    EXPECT_TRUE(std::isnan(v[1][0]));
    ASSERT_TRUE(h.host.readRaster(tif, 31982, QRectF(600010, 7400000, 5, 5), QSize(1, 1), {1}, &v, &erro));
    EXPECT_EQ(v[0][0], valor(1, 3, 2)); // the bottom row
    // An area half beside the image: the samples outside are NaN, the others read.
    ASSERT_TRUE(h.host.readRaster(tif, 31982, QRectF(600020, 7400000, 20, 5), QSize(4, 1), {2}, &v, &erro));
    EXPECT_EQ(v[0][0], valor(2, 3, 4));
    EXPECT_EQ(v[0][1], valor(2, 3, 5));
    EXPECT_TRUE(std::isnan(v[0][2]));
    EXPECT_TRUE(std::isnan(v[0][3]));
    // Wholly beside it: every sample NaN, no failure.
    ASSERT_TRUE(h.host.readRaster(tif, 31982, QRectF(700000, 7400000, 20, 20), QSize(2, 2), {1}, &v, &erro));
    for (float x : v[0])
        EXPECT_TRUE(std::isnan(x));
}

TEST(SimHostRasterGdal, MascaraAlfaSistemaDoArquivoEErros)
{
    if (!TestSupport::pythonTemModulo("osgeo"))
        GTEST_SKIP() << "python3-gdal ausente";
    QTemporaryDir dir;
    SimNoTeste::Host h;
    // An RGB photo with an alpha band, compressed (GDAL) or not (the plain reader): three colour bands, and
    // a transparent pixel is no data in each of them; the alpha is no band of its own.
    for (const char* co : {"COMPRESS=DEFLATE", ""}) {
        SCOPED_TRACE(co);
        const QString foto = criar(dir, QStringLiteral("foto%1.tif").arg(*co ? "-deflate" : ""),
                                   {"--bandas", "3", "--tipo", "Byte", "--valor", "b*20 + r + c", "--alfa", "0", "0",
                                    "--co", co});
        int bandas = 0;
        QString erro, descricao;
        ASSERT_TRUE(h.host.rasterInfo(foto, 31982, &bandas, nullptr, &descricao, &erro)) << erro.toStdString();
        EXPECT_EQ(bandas, 3);
        EXPECT_TRUE(descricao.contains("3 banda(s)")) << descricao.toStdString();
        std::vector<std::vector<float>> v;
        ASSERT_TRUE(h.host.readRaster(foto, 31982, QRectF(600000, 7400010, 10, 10), QSize(2, 2), {1, 2, 3}, &v, &erro));
        for (int b = 0; b < 3; ++b) {
            EXPECT_TRUE(std::isnan(v[size_t(b)][0]));
            EXPECT_EQ(v[size_t(b)][1], float((b + 1) * 20 + 1));
        }
        HostSim::RasterMemoria inteira;
        ASSERT_TRUE(HostSim::lerRasterDeArquivo(foto, 0, &inteira, &erro)) << erro.toStdString();
        EXPECT_EQ(inteira.bandas.size(), 3u);
        EXPECT_FALSE(h.host.readRaster(foto, 31982, QRectF(600000, 7400000, 10, 10), QSize(1, 1), {4}, &v, &erro));
        EXPECT_TRUE(erro.contains("Banda 4")) << erro.toStdString();
    }
    QString erro;
    std::vector<std::vector<float>> v;
    const QString foto = dir.filePath("foto-deflate.tif");

    // A file in zone 23: an area in zone 22 is converted per sample and lands on the same pixel.
    const QPointF centro = h.host.fromGeographic(h.host.toGeographic({600012.5, 7400007.5}, 22), 23);
    const QString z23 = criar(dir, "z23.tif",
                              {"--epsg", "31983", "--oeste", QString::number(centro.x() - 12.5, 'f', 3), "--norte",
                               QString::number(centro.y() + 12.5, 'f', 3), "--co", "COMPRESS=DEFLATE"});
    ASSERT_TRUE(h.host.readRaster(z23, 31982, QRectF(600012.4, 7400007.4, 0.2, 0.2), QSize(1, 1), {4}, &v, &erro))
        << erro.toStdString();
    EXPECT_EQ(v[0][0], valor(4, 2, 2));

    // Missing bands and rotated images are refused with a message.
    EXPECT_FALSE(h.host.readRaster(foto, 31982, QRectF(600000, 7400000, 10, 10), QSize(1, 1), {5}, &v, &erro));
    EXPECT_TRUE(erro.contains("Banda 5")) << erro.toStdString();
}

TEST(SimHostRasterGdal, LeituraPorBlocosIgualAImagemInteiraNaMemoria)
{
    if (!TestSupport::pythonTemModulo("osgeo"))
        GTEST_SKIP() << "python3-gdal ausente";
    QTemporaryDir dir;
    SimNoTeste::Host h;
    // 37 × 23 pixels of 3 m with no-data pixels, tiled: sampled from the file block by block, and the same
    // image read whole and served from memory, over areas inside, across and beside it, in two zones.
    const QString tif = criar(dir, "blocos.tif",
                              {"--tamanho", "37", "23", "--pixel", "3", "--nodata", "0", "--valor",
                               "0 if (r * 7 + c) % 11 == 0 else 100 * b + 10 * r + c", "--tipo", "UInt16", "--co",
                               "TILED=YES,BLOCKXSIZE=16,BLOCKYSIZE=16,COMPRESS=DEFLATE"});
    HostSim::RasterMemoria inteira;
    QString erro;
    ASSERT_TRUE(HostSim::lerRasterDeArquivo(tif, 0, &inteira, &erro)) << erro.toStdString();
    h.host.registrarRaster("mem:inteira", inteira);
    std::mt19937 rng(37);
    std::uniform_real_distribution<double> u(-0.3, 1.3);
    std::uniform_int_distribution<int> n(1, 60);
    const double oeste = 600000, sul = 7400020 - 69;
    for (int k = 0; k < 40; ++k) {
        const double x = oeste + 111 * u(rng), y = sul + 69 * u(rng);
        const QRectF area(x, y, 111 * (u(rng) + 0.4), 69 * (u(rng) + 0.4));
        const QSize amostras(n(rng), n(rng));
        const int epsg = k % 4 == 3 ? 31983 : 31982;
        const QRectF a = epsg == 31982 ? area : QRectF(h.host.fromGeographic(h.host.toGeographic(area.topLeft(), 22), 23),
                                                       area.size());
        std::vector<std::vector<float>> v1, v2;
        ASSERT_TRUE(h.host.readRaster(tif, epsg, a, amostras, {3, 1}, &v1, &erro)) << erro.toStdString();
        ASSERT_TRUE(h.host.readRaster("mem:inteira", epsg, a, amostras, {3, 1}, &v2, &erro));
        ASSERT_EQ(v1.size(), 2u);
        for (size_t b = 0; b < 2; ++b)
            for (size_t i = 0; i < v1[b].size(); ++i)
                ASSERT_TRUE(v1[b][i] == v2[b][i] || (std::isnan(v1[b][i]) && std::isnan(v2[b][i])))
                    << k << " " << b << " " << i << ": " << v1[b][i] << " " << v2[b][i];
    }
}
