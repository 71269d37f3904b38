// Rasters served by the simulated host (memory, image + world file, GeoTIFF written by GDAL) and the
// host's shapefile import of machine points (shapefiles written by OGR).
#include "tests/host_sim/SimNoTeste.h"

#include "common/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

using HostSim::RasterMemoria;
using HostSim::TipoCaixa;

namespace {

// 4 × 3 cells of 10 m, west 600000, south 7400000, two bands: 100*b + 10*row + col.
RasterMemoria grade()
{
    // Row 0 is the northern row and rows are stored one after another, so band 2, row 1, column 3
    // sits at bandas[1][7] and holds 213. The tests take their expected values from this formula,
    // so changing it or the size breaks their literals.
    RasterMemoria r;
    r.largura = 4;
    r.altura = 3;
    // The rectangle's y is the south edge, the smallest northing, so 40 by 30 metres over 4 by 3
    // cells gives the 10 m cell and a north edge at 7400030.
    r.extensao = QRectF(600000, 7400000, 40, 30);
    r.epsg = 31982;
    for (int b = 1; b <= 2; ++b) {
        std::vector<float> v;
        for (int lin = 0; lin < 3; ++lin)
            for (int col = 0; col < 4; ++col)
                v.push_back(float(100 * b + 10 * lin + col));
        r.bandas.push_back(v);
    }
    return r;
}

bool ehNan(float v)
{
    return std::isnan(v);
}

} // namespace

TEST(SimHostRaster, MemoriaAmostradaNosCentrosComLinhasDoNorte)
{
    SimNoTeste::Host h;
    h.host.registrarRaster("mem:ndvi", grade());
    int bandas = 0;
    double pixel = 0;
    QString descricao, erro;
    ASSERT_TRUE(h.host.rasterInfo("mem:ndvi", 31982, &bandas, &pixel, &descricao, &erro)) << erro.toStdString();
    EXPECT_EQ(bandas, 2);
    EXPECT_DOUBLE_EQ(pixel, 10.0);
    EXPECT_FALSE(descricao.isEmpty());

    std::vector<std::vector<float>> v;
    // The whole extent at its own resolution reads the grid back; band order as asked.
    ASSERT_TRUE(h.host.readRaster("mem:ndvi", 31982, QRectF(600000, 7400000, 40, 30), QSize(4, 3), {2, 1}, &v, &erro));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], grade().bandas[1]);
    EXPECT_EQ(v[1], grade().bandas[0]);

    // Two samples straddling the east edge: the outer one has no value.
    ASSERT_TRUE(h.host.readRaster("mem:ndvi", 31982, QRectF(600030, 7400020, 20, 10), QSize(2, 1), {1}, &v, &erro));
    // The area runs from 600030 to 600050 in two samples, centred at 600035 and 600045. The first
    // falls in column 3 of the northern row, 100 + 0 + 3; the second lies past the east edge at
    // 600040 and comes back as NaN without failing the request.
    EXPECT_EQ(v[0][0], 103.0f);
    EXPECT_TRUE(ehNan(v[0][1]));
}

TEST(SimHostRaster, AreaEmOutroSistemaEConvertidaPorAmostra)
{
    SimNoTeste::Host h;
    h.host.registrarRaster("mem:g", grade());
    // Cell centres of the grid's middle row as longitude/latitude: the same values come back.
    std::vector<std::vector<float>> v;
    QString erro;
    for (int col = 0; col < 4; ++col) {
        const QPointF centro = h.host.toGeographic(QPointF(600005 + 10 * col, 7400015), 22);
        // Two ten-millionths of a degree is about 2 cm, tiny beside a 10 m cell, so the one sample
        // cannot drift into a neighbour through rounding in the conversion.
        const QRectF area(centro - QPointF(1e-7, 1e-7), QSizeF(2e-7, 2e-7));
        ASSERT_TRUE(h.host.readRaster("mem:g", 4674, area, QSize(1, 1), {1}, &v, &erro)) << erro.toStdString();
        EXPECT_EQ(v[0][0], float(110 + col));
    }
}

TEST(SimHostRaster, PedidosInvalidosDaoMensagem)
{
    SimNoTeste::Host h;
    h.host.registrarRaster("mem:g", grade());
    QTemporaryDir dir;
    QFile lixo(dir.filePath("lixo.tif"));
    ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
    // The length is passed because the text holds a NUL that would end a C string after three
    // characters. The bytes open with the TIFF signature, so a check of the signature alone would
    // let the file through.
    lixo.write("II*\0garbage", 11);
    lixo.close();
    struct Caso {
        QString caminho;
        int epsg;
        QSize amostras;
        std::vector<int> bandas;
        const char* trecho;
    };
    // Each row spoils one part of a request that is otherwise valid: bands 0 and 3 lie just
    // outside the grid's 1 to 2, and a size of 0 by 2 asks for no samples.
    const Caso casos[] = {
        {"mem:g", 31982, {2, 2}, {3}, "Banda 3"},
        {"mem:g", 31982, {2, 2}, {0}, "Banda 0"},
        {"mem:g", 31982, {0, 2}, {1}, "amostras"},
        {"mem:g", 3857, {2, 2}, {1}, "não suportada"},
        {dir.filePath("nao-existe.tif"), 31982, {2, 2}, {1}, "não encontrado"},
        {dir.filePath("lixo.tif"), 31982, {2, 2}, {1}, "GeoTIFF"},
    };
    for (const Caso& c : casos) {
        std::vector<std::vector<float>> v;
        QString erro;
        EXPECT_FALSE(h.host.readRaster(c.caminho, c.epsg, QRectF(600000, 7400000, 40, 30), c.amostras, c.bandas, &v,
                                       &erro))
            << c.trecho;
        EXPECT_TRUE(erro.contains(c.trecho)) << erro.toStdString();
    }
}

TEST(SimHostRaster, ImagemComWorldFile)
{
    SimNoTeste::Host h;
    QTemporaryDir dir;
    // Opaque, or with an alpha channel that masks the south-west cell: three colour bands either way.
    for (const bool alfa : {false, true}) {
        SCOPED_TRACE(alfa);
        const QString nome = alfa ? "alfa" : "foto";
        QImage img(3, 2, alfa ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        img.fill(QColor(10, 20, 30));
        img.setPixelColor(2, 0, QColor(200, 150, 100)); // north-east cell
        if (alfa)
            img.setPixelColor(0, 1, QColor(10, 20, 30, 0));
        ASSERT_TRUE(img.save(dir.filePath(nome + ".png")));
        QFile w(dir.filePath(nome + ".pgw"));
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        // A world file gives cell width, two rotation terms, negative cell height, then the centre
        // of the top-left cell. Half a cell out from 600002.5 and 7400007.5 puts the west edge at
        // 600000 and the north edge at 7400010, so three by two cells of 5 m fill the 15 by 10
        // area read below.
        w.write("5\n0\n0\n-5\n600002.5\n7400007.5\n"); // top-left cell centre
        w.close();

        int bandas = 0;
        double pixel = 0;
        QString erro;
        ASSERT_TRUE(h.host.rasterInfo(dir.filePath(nome + ".png"), 31982, &bandas, &pixel, nullptr, &erro))
            << erro.toStdString();
        // Alpha acts as a mask and is not offered as a fourth band.
        EXPECT_EQ(bandas, 3);
        EXPECT_DOUBLE_EQ(pixel, 5.0);
        std::vector<std::vector<float>> v;
        ASSERT_TRUE(h.host.readRaster(dir.filePath(nome + ".png"), 31982, QRectF(600000, 7400000, 15, 10), QSize(3, 2),
                                      {1, 2, 3}, &v, &erro));
        EXPECT_EQ(v[0][2], 200.0f);
        EXPECT_EQ(v[1][2], 150.0f);
        EXPECT_EQ(v[2][2], 100.0f);
        // Index 3 is row 1, column 0. Opaque, it holds the fill colour, 10, 20 and 30 for the
        // three bands; transparent, it is NaN in each of them.
        for (int b = 0; b < 3; ++b) // south-west cell
            EXPECT_TRUE(alfa ? std::isnan(v[size_t(b)][3]) : v[size_t(b)][3] == 10.0f + 10 * b);
        EXPECT_EQ(v[0][4], 10.0f);
    }
}

TEST(SimHostRaster, GeoTiffEscritoPeloGdalEmVariosArranjos)
{
    if (!TestSupport::pythonTemModulo("osgeo"))
        GTEST_SKIP() << "python3-gdal ausente";
    struct Caso {
        const char* tipo;
        const char* opcoes;
    };
    // The options vary sample type, byte order, band interleaving and strip height. Heights of 3
    // and 5 do not divide the 8 rows, so the last strip is short: 3 + 3 + 2 and 5 + 3.
    const Caso casos[] = {
        {"Float32", ""},
        {"Float32", "INTERLEAVE=BAND,BLOCKYSIZE=3"},
        {"Int16", "ENDIANNESS=BIG,BLOCKYSIZE=5"},
        {"UInt16", "INTERLEAVE=BAND,ENDIANNESS=BIG"},
        {"Float64", "BLOCKYSIZE=1"},
    };
    QTemporaryDir dir;
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.tipo << " " << c.opcoes);
        SimNoTeste::Host h;
        const QString tif = dir.filePath(QStringLiteral("mdt-%1-%2.tif").arg(c.tipo, QString(c.opcoes).replace(',', '_')));
        const auto s = TestSupport::rodarOraculo("gdal_criar.py", {"geotiff", tif, c.tipo, c.opcoes});
        ASSERT_EQ(s.codigo, 0) << s.err.toStdString();

        int bandas = 0;
        double pixel = 0;
        QString erro;
        ASSERT_TRUE(h.host.rasterInfo(tif, 0, &bandas, &pixel, nullptr, &erro)) << erro.toStdString();
        EXPECT_EQ(bandas, 2);
        EXPECT_DOUBLE_EQ(pixel, 10.0);
        std::vector<std::vector<float>> v;
        ASSERT_TRUE(h.host.readRaster(tif, 31982, QRectF(600000, 7400020, 100, 80), QSize(10, 8), {1, 2}, &v, &erro))
            << erro.toStdString();
        if (std::string(c.tipo) != "UInt16") { // -9999 does not fit: GDAL stores another value
            EXPECT_TRUE(ehNan(v[0][0])); // the no-data cell
        }
        for (int r = 0; r < 8; ++r)
            for (int col = 0; col < 10; ++col) {
                // Cell (0, 0) of band 1 is the no-data cell dealt with above; band 2 has a value
                // there and is checked at all 80 cells.
                if (r || col) {
                    EXPECT_EQ(v[0][size_t(r * 10 + col)], float(1000 + 10 * r + col)) << r << "," << col;
                }
                EXPECT_EQ(v[1][size_t(r * 10 + col)], float(2000 + 10 * r + col)) << r << "," << col;
            }
        // The file names its system (EPSG:31982): an area in zone 23 coordinates lands on the same cell.
        const QPointF centro = h.host.fromGeographic(h.host.toGeographic({600055, 7400065}, 22), 23);
        ASSERT_TRUE(h.host.readRaster(tif, 31983, QRectF(centro - QPointF(0.01, 0.01), QSizeF(0.02, 0.02)),
                                      QSize(1, 1), {2}, &v, &erro));
        // Easting 600055 is column 5, and 7400065 lies 35 m below the north edge at 7400100, which
        // is row 3; band 2 holds 2035 there.
        EXPECT_EQ(v[0][0], float(2000 + 10 * 3 + 5));
    }
}

TEST(SimHostRaster, GeoTiffComprimidoLidoPeloGdal)
{
    if (!TestSupport::pythonTemModulo("osgeo"))
        GTEST_SKIP() << "python3-gdal ausente";
    SimNoTeste::Host h;
    QTemporaryDir dir;
    const QString tif = dir.filePath("comprimido.tif");
    const auto s = TestSupport::rodarOraculo("gdal_criar.py", {"geotiff", tif, "Float32", "COMPRESS=DEFLATE"});
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    int bandas = 0;
    QString erro, descricao;
    ASSERT_TRUE(h.host.rasterInfo(tif, 31982, &bandas, nullptr, &descricao, &erro)) << erro.toStdString();
    EXPECT_EQ(bandas, 2);
    EXPECT_TRUE(descricao.contains("DEFLATE")) << descricao.toStdString();
    std::vector<std::vector<float>> v;
    ASSERT_TRUE(h.host.readRaster(tif, 31982, QRectF(600000, 7400020, 100, 80), QSize(10, 8), {2, 1}, &v, &erro))
        << erro.toStdString();
    EXPECT_EQ(v[0][13], float(2000 + 10 + 3));
    EXPECT_TRUE(ehNan(v[1][0])); // the no-data cell
}

namespace {

// A little-endian, uncompressed, single-strip Float32 TIFF of largura × altura cells of value 7,
// georeferenced by a 10 m pixel scale and a tie point; only the header's size fields vary.
QByteArray tiffMinimo(quint32 largura, quint32 altura, quint32 linhasPorFaixa, quint16 amostras, int celulas)
{
    struct Tag {
        quint16 id, tipo;
        quint32 n, valor; // inline value, or the offset of the values
    };
    QByteArray dados;
    // celulas sets how much pixel data there is independently of the header's width and height;
    // that gap is what the refused cases rely on.
    for (int i = 0; i < celulas; ++i) {
        const float v = 7.0f;
        dados.append(reinterpret_cast<const char*>(&v), 4);
    }
    const int nTags = 11;
    // Layout before the pixels: 8 bytes of header, 2 of entry count, 11 entries of 12 and 4 of
    // next-directory offset put the doubles at 146; nine doubles of 8 bytes put the pixels at 218.
    // An added tag must raise nTags, or both offsets go wrong.
    const quint32 inicioDuplos = 8 + 2 + 12 * nTags + 4;
    const quint32 inicioDados = inicioDuplos + 9 * 8;
    // Ids ascend, as TIFF requires. Values too big for the four-byte slot live in the block of
    // doubles: the three scales at 146, the six tie-point numbers at 170.
    const Tag tags[nTags] = {
        {256, 4, 1, largura},     {257, 4, 1, altura},        {258, 3, 1, 32},
        {259, 3, 1, 1},           {273, 4, 1, inicioDados},   {277, 3, 1, amostras},
        {278, 4, 1, linhasPorFaixa}, {279, 4, 1, quint32(dados.size())}, {339, 3, 1, 3},
        {33550, 12, 3, inicioDuplos}, {33922, 12, 6, inicioDuplos + 24},
    };
    QByteArray b("II*\0", 4);
    auto u16 = [&b](quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) { u16(quint16(v & 0xffff)); u16(quint16(v >> 16)); };
    u32(8);
    u16(nTags);
    for (const Tag& t : tags) {
        u16(t.id);
        u16(t.tipo);
        u32(t.n);
        u32(t.valor); // SHORTs sit in the low half, as little-endian stores them
    }
    u32(0);
    // Three scales, then the tie point: pixel (0, 0, 0) sits at 600000, 7400030. Three rows of 10
    // m from there reach 7400000, the area the test reads.
    for (double d : {10.0, 10.0, 0.0, 0.0, 0.0, 0.0, 600000.0, 7400030.0, 0.0})
        b.append(reinterpret_cast<const char*>(&d), 8);
    return b + dados;
}

} // namespace

TEST(SimHostRaster, CabecalhoTiffComTamanhosAbsurdosERecusado)
{
    struct Caso {
        const char* nome;
        quint32 largura, altura, linhasPorFaixa;
        quint16 amostras;
        int celulas;
        bool aceito;
    };
    // What the header claims against the bytes present: twelve cells are 48 bytes, while 100000 by
    // 100000 claims 40 GB, 65535 samples claim 3145680 bytes, and 11 cells leave 44 of 48. Zero
    // rows per strip, or more than the image has, still reads as one whole strip.
    const Caso casos[] = {
        {"bem formado", 4, 3, 3, 1, 12, true},
        {"linhas por faixa zero", 4, 3, 0, 1, 12, true},
        {"linhas por faixa acima da altura", 4, 3, 0xffffffffu, 1, 12, true},
        {"cem mil por cem mil sem dados", 100000, 100000, 100000, 1, 12, false},
        {"amostras demais por célula", 4, 3, 3, 65535, 12, false},
        {"faltam células", 4, 3, 3, 1, 11, false},
    };
    QTemporaryDir dir;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SimNoTeste::Host h;
        const QString tif = dir.filePath(QStringLiteral("cabecalho-%1.tif").arg(&c - casos));
        QFile f(tif);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tiffMinimo(c.largura, c.altura, c.linhasPorFaixa, c.amostras, c.celulas));
        f.close();
        int bandas = 0;
        QString erro;
        EXPECT_EQ(h.host.rasterInfo(tif, 31982, &bandas, nullptr, nullptr, &erro), c.aceito) << erro.toStdString();
        if (!c.aceito) {
            EXPECT_TRUE(erro.contains("dados truncados")) << erro.toStdString();
            continue;
        }
        EXPECT_EQ(bandas, 1);
        std::vector<std::vector<float>> v;
        ASSERT_TRUE(h.host.readRaster(tif, 31982, QRectF(600000, 7400000, 40, 30), QSize(4, 3), {1}, &v, &erro))
            << erro.toStdString();
        EXPECT_EQ(v[0], std::vector<float>(12, 7.0f));
    }
}

TEST(SimHostShapefile, PontosComCotaDoZOuDoCampoDbf)
{
    if (!TestSupport::pythonTemModulo("osgeo"))
        GTEST_SKIP() << "python3-gdal ausente";
    SimNoTeste::Host h;
    QTemporaryDir dir;
    const QString shp = dir.filePath("colheita.shp");
    const auto s = TestSupport::rodarOraculo("gdal_criar.py", {"shp", shp});
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();

    // The answers are queued and used in order, one per import: the first leaves the field empty
    // and takes heights from Z, the second names the altitude field of the DBF.
    h.host.responderImportacaoShp({shp, "COTAS MÁQUINA", {}});
    h.host.responderImportacaoShp({shp, "COTAS DBF", "altitude"});
    h.host.importShapefile();
    h.host.importShapefile();

    const auto z = h.desenho->pontosDaCamada("COTAS MÁQUINA");
    const auto campo = h.desenho->pontosDaCamada("COTAS DBF");
    ASSERT_EQ(z.size(), 3u);
    ASSERT_EQ(campo.size(), 3u);
    EXPECT_EQ(z[0].posicao, QPointF(600010.5, 7400020.25));
    // The same point carries 102.25 in Z and 202.25 in the table, so the pair shows which source
    // was used.
    EXPECT_DOUBLE_EQ(z[1].cota, 102.25);
    EXPECT_DOUBLE_EQ(campo[1].cota, 202.25);
    EXPECT_EQ(h.host.commits(), 0); // the host's own steps, not module batches
    // One undo takes back the second import and leaves the first, so each import is its own step.
    ASSERT_TRUE(h.host.desfazer());
    EXPECT_TRUE(h.desenho->pontosDaCamada("COTAS DBF").empty());
    EXPECT_EQ(h.desenho->pontosDaCamada("COTAS MÁQUINA").size(), 3u);
}

TEST(SimHostShapefile, ArquivoRuimViraAvisoSemPontos)
{
    SimNoTeste::Host h;
    QTemporaryDir dir;
    QFile f(dir.filePath("ruim.shp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A hundred bytes is the length of a shapefile's main header, so what is wrong here is the
    // content, not a short file.
    f.write(QByteArray(100, '\0'));
    f.close();
    h.host.responderImportacaoShp({dir.filePath("ruim.shp"), "COTAS", {}});
    h.host.responderImportacaoShp({dir.filePath("nada.shp"), "COTAS", {}});
    h.host.importShapefile();
    h.host.importShapefile();
    EXPECT_TRUE(h.desenho->points().empty());
    const auto caixas = h.host.caixas();
    ASSERT_EQ(caixas.size(), 2u);
    EXPECT_EQ(caixas[0].tipo, TipoCaixa::Aviso);
    EXPECT_TRUE(caixas[0].texto.contains("não é um shapefile"));
    EXPECT_TRUE(caixas[1].texto.contains("não encontrado"));
}
