// Land-use workbook (read by openpyxl, recalculated by LibreOffice) and picture.
#include "earthworks/LandUse.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>

using namespace UsageTable;

namespace {

// The first corner is repeated at the end so that the polyline counts as closed.
std::vector<QPointF> ret(double x, double y, double w, double h)
{
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
}

// A small farm with three features that have area. The sides have fractional lengths so that the
// shares are not round numbers, which gives the comparison of cached and recalculated values
// something to detect.
Result fazenda()
{
    Input in;
    in.layers = {QStringLiteral("Perimetro"), QStringLiteral("Pasto"), QStringLiteral("Reserva Legal")};
    in.layersOn = in.layers;
    in.polylines = {{ret(0, 0, 1234.5678, 987.6543), QStringLiteral("Perimetro")},
                    {ret(0, 0, 333.333, 222.2), QStringLiteral("Pasto")},
                    {ret(500, 500, 123.4567, 321.1), QStringLiteral("Reserva Legal")}};
    // Index 4 is Pasto. Its new name contains characters that XML must escape, and the layer and
    // the polyline get the same name, because otherwise the feature would find no polygon.
    std::vector<Feature> f = features();
    f[4].name = QStringLiteral("Pasto & <gado>");
    in.layers[1] = f[4].name;
    // layersOn was copied before the rename, so it is copied again; with the old name in it the
    // renamed layer would count as switched off.
    in.layersOn = in.layers;
    in.polylines[1].layer = f[4].name;
    return compute(in, f);
}

// The workbook through LibreOffice with formulas recalculated on load (XLSX → ODS → XLSX); the path of
// what it saved, or empty after a failed expectation.
QString recalculadoPeloLibreOffice(const QTemporaryDir& dir, const QString& arq)
{
    // Separate folders, because the second conversion produces a file with the same name as the
    // original, which the oracle still has to read.
    const QString ods = dir.filePath("ods"), xlsx = dir.filePath("xlsx");
    auto s = TestSupport::rodarLibreOffice({"--convert-to", "ods", "--outdir", ods, arq});
    EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
    const QString meio = ods + "/" + QFileInfo(arq).completeBaseName() + ".ods";
    // If the first conversion failed, the second is skipped and s keeps the failing code, so the
    // path returned is empty.
    if (s.codigo == 0)
        s = TestSupport::rodarLibreOffice({"--convert-to", "xlsx", "--outdir", xlsx, meio});
    EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
    return s.codigo == 0 ? xlsx + "/" + QFileInfo(arq).fileName() : QString();
}

// The second path is passed on only when there is one. The checks are EXPECT because ASSERT needs
// a void function; output that is not JSON gives an empty object, and the callers' own
// expectations then fail.
QJsonObject oraculo(const QString& arq, const QString& recalculado = {})
{
    QStringList args{arq};
    if (!recalculado.isEmpty())
        args << recalculado;
    const auto s = TestSupport::rodarOraculo("landuse_xlsx.py", args, 240000);
    EXPECT_EQ(s.codigo, 0) << s.err.toStdString();
    return QJsonDocument::fromJson(s.out.toUtf8()).object();
}

} // namespace

TEST(LandUseXlsx, PlanilhaComFormulasEMesclas)
{
    if (!TestSupport::pythonTemModulo("openpyxl"))
        GTEST_SKIP() << "sem python3-openpyxl";
    QTemporaryDir dir;
    const QString arq = dir.filePath("uso.xlsx");
    Options o;
    o.title = QStringLiteral("Uso e ocupação — Fazenda & Cia");
    o.subtitle = QStringLiteral("Matrícula 123");
    o.showCount = true;
    o.showPercent = true;
    QString erro;
    ASSERT_TRUE(writeXlsx(arq, fazenda(), o, &erro)) << erro.toStdString();
    // LibreOffice is optional: without it the layout and formula checks below still run, and only
    // the comparison of recalculated shares is skipped.
    const QJsonObject j = oraculo(
        arq, TestSupport::existePrograma("soffice") ? recalculadoPeloLibreOffice(dir, arq) : QString());
    EXPECT_EQ(j["sheets"].toArray().at(0).toString(), QString::fromUtf8("Uso e Ocupação"));
    // Name, count, m², ha and % fill columns A to E, and both title lines are merged across all
    // five.
    EXPECT_EQ(j["merged"].toArray(), (QJsonArray{"A1:E1", "A2:E2"}));
    const QJsonObject w = j["widths"].toObject();
    EXPECT_DOUBLE_EQ(w["A"].toDouble(), 30);
    EXPECT_DOUBLE_EQ(w["B"].toDouble(), 7);
    EXPECT_DOUBLE_EQ(w["C"].toDouble(), 16);
    EXPECT_DOUBLE_EQ(w["E"].toDouble(), 10);
    // Each cell is an array: [0] the content or formula text, [1] the cached value, [2] the number
    // format, [3] a flag set on the title and on the perimeter row.
    const QJsonObject c = j["cells"].toObject();
    EXPECT_EQ(c["A1"].toArray()[0].toString(), o.title);
    EXPECT_TRUE(c["A1"].toArray()[3].toBool());
    // The header is in row 4, so the data start at 5: perimeter, Reserva Legal, the renamed Pasto
    // and the remainder in row 8, following the order of features().
    EXPECT_EQ(c["A4"].toArray()[0].toString(), QString::fromUtf8("Feição"));
    EXPECT_EQ(c["A5"].toArray()[0].toString(), QString::fromUtf8("Perímetro (área total)"));
    EXPECT_TRUE(c["A5"].toArray()[3].toBool());
    EXPECT_EQ(c["A7"].toArray()[0].toString(), QStringLiteral("Pasto & <gado>"));
    EXPECT_EQ(c["C5"].toArray()[2].toString(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(c["D5"].toArray()[2].toString(), QStringLiteral("#,##0.0000"));
    // A share is the row's hectares over the perimeter's. The $ pins row 5, and the result is a
    // fraction that the cell format shows as a percentage.
    EXPECT_EQ(c["E6"].toArray()[0].toString(), QStringLiteral("=D6/D$5"));
    EXPECT_EQ(c["E6"].toArray()[2].toString(), QStringLiteral("0.00%"));
    EXPECT_EQ(c["B8"].toArray()[0].toString(), QString::fromUtf8("—"));   // the remaining-area row
    // The cached shares equal what LibreOffice computes from the cells.
    if (!j.contains("recalc"))
        GTEST_SKIP() << "sem LibreOffice";
    const QJsonObject r = j["recalc"].toObject();
    for (const char* ref : {"E5", "E6", "E7", "E8"}) {
        ASSERT_TRUE(r.contains(ref)) << ref;
        // LibreOffice saves 15 significant digits.
        EXPECT_NEAR(c[ref].toArray()[1].toDouble(), r[ref].toDouble(), 1e-14 * std::abs(r[ref].toDouble())) << ref;
    }
}

TEST(LandUseXlsx, SemSubtituloEEmMetrosQuadrados)
{
    if (!TestSupport::pythonTemModulo("openpyxl"))
        GTEST_SKIP() << "sem python3-openpyxl";
    QTemporaryDir dir;
    const QString arq = dir.filePath("uso.xlsx");
    Options o;
    o.title = QStringLiteral("Uso");
    o.areaUnits = 2;
    o.showPercent = true;
    ASSERT_TRUE(writeXlsx(arq, fazenda(), o));
    const QJsonObject j = oraculo(arq);
    // No count and one area unit leave three columns, A to C.
    EXPECT_EQ(j["merged"].toArray(), (QJsonArray{"A1:C1"}));
    const QJsonObject c = j["cells"].toObject();
    EXPECT_FALSE(c.contains("A2"));
    // The perimeter is still in row 5: leaving out the subtitle empties row 2 but does not move
    // the table up. With hectares absent, the share is taken from the m² column.
    EXPECT_EQ(c["C6"].toArray()[0].toString(), QStringLiteral("=B6/B$5"));
    // A workbook that cannot be written reports the writer's message.
    QString erro;
    // The folders in this path do not exist, so the write has to fail. The error argument is
    // optional, as the call above shows.
    EXPECT_FALSE(writeXlsx(dir.filePath("nao/ha/uso.xlsx"), fazenda(), o, &erro));
    EXPECT_FALSE(erro.isEmpty());
}

TEST(LandUsePng, FiguraA300DpiComPrimeiraColunaLarga)
{
    Options o;
    o.title = QStringLiteral("Uso");
    o.showPercent = true;
    const QImage a = renderPng(fazenda(), o);
    ASSERT_FALSE(a.isNull());
    // 300 dots per inch is 300 / 0.0254 = 11811.02 per metre, stored as a whole number.
    EXPECT_EQ(a.dotsPerMeterX(), 11811);
    EXPECT_EQ(a.dotsPerMeterY(), 11811);
    EXPECT_EQ(a.pixel(40, 40), qRgb(0, 0, 0));           // the frame
    EXPECT_EQ(a.pixel(5, 5), qRgb(255, 255, 255));
    // A title far wider than the table widens the picture instead of wrapping, hence the equal
    // heights.
    o.title = QString(120, QLatin1Char('M'));
    const QImage b = renderPng(fazenda(), o);
    EXPECT_GT(b.width(), a.width());
    EXPECT_EQ(b.height(), a.height());
    // Saved as PNG, the resolution survives.
    QTemporaryDir dir;
    ASSERT_TRUE(a.save(dir.filePath("uso.png")));
    const QImage lida(dir.filePath("uso.png"));
    EXPECT_EQ(lida.dotsPerMeterX(), 11811);
    // An empty table still has its frame, title block and header band.
    Result vazio;
    // One default row, in the place where compute puts the perimeter.
    vazio.rows.push_back(Row{});
    EXPECT_FALSE(renderPng(vazio, o).isNull());
}
