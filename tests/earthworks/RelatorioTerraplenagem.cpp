// Cut-and-fill map, legend and report workbook.
#include "earthworks/Terraplenagem.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>

namespace {

// A 3 x 2 grid with the given values, row 0 south.
Terraplenagem::Resultado grade(std::vector<float> v, int colunas = 3, int linhas = 2)
{
    Terraplenagem::Resultado r;
    r.columns = colunas;
    r.rows = linhas;
    r.grid = QRectF(0, 0, colunas, linhas);
    r.cellSize = 1;
    r.differences = std::move(v);
    return r;
}

QColor opaca(QRgb c)
{
    return QColor(qRed(c), qGreen(c), qBlue(c));
}

// Whether two colours agree within a few steps per channel (the bar's ends are one column in).
bool parecida(QRgb a, const QColor& b)
{
    return std::abs(qRed(a) - b.red()) <= 4 && std::abs(qGreen(a) - b.green()) <= 4 && std::abs(qBlue(a) - b.blue()) <= 4;
}

const float NaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(RelatorioTerraplenagem, RampaDeCorteEAterro)
{
    EXPECT_EQ(Terraplenagem::corCorteAterro(-1), QColor("#0000ff"));
    EXPECT_EQ(Terraplenagem::corCorteAterro(0), QColor("#0000ff"));
    EXPECT_EQ(Terraplenagem::corCorteAterro(0.5), QColor("#00dc3c"));
    EXPECT_EQ(Terraplenagem::corCorteAterro(1), QColor("#ff0000"));
    EXPECT_EQ(Terraplenagem::corCorteAterro(2), QColor("#ff0000"));
    const QColor meio = Terraplenagem::corCorteAterro(0.125);   // halfway from #0000ff to #00c8ff
    EXPECT_EQ(meio.green(), 100);
    EXPECT_EQ(meio.blue(), 255);
}

TEST(RelatorioTerraplenagem, MapaComNorteParaCimaETransparencia)
{
    // Row 0 (south): fill 2, zero, cut 1; row 1 (north): NaN, cut 0.003 (no earthwork), cut 2.
    const auto r = grade({-2, 0, 1, NaN, 0.003f, 2});
    const QImage m = Terraplenagem::mapa(r);
    ASSERT_EQ(m.size(), QSize(3, 2));
    EXPECT_EQ(qAlpha(m.pixel(0, 0)), 0);                       // NaN: transparent
    EXPECT_NEAR(qAlpha(m.pixel(2, 0)), 217, 1);                 // alpha 0.85
    EXPECT_EQ(opaca(m.pixel(2, 0)), QColor("#ff0000"));         // greatest cut, northern row on top
    EXPECT_EQ(opaca(m.pixel(0, 1)), QColor("#0000ff"));         // greatest fill
    EXPECT_EQ(opaca(m.pixel(1, 1)), QColor("#00dc3c"));         // zero: neutral
    EXPECT_EQ(opaca(m.pixel(1, 0)), QColor("#00dc3c"));         // below 5 mm: neutral
    EXPECT_EQ(opaca(m.pixel(2, 1)), Terraplenagem::corCorteAterro(0.75));
    // Only cut: zero cells stay neutral (not the fill colour).
    const QImage soCorte = Terraplenagem::mapa(grade({0, 1, 2, 0, 0, 0}));
    EXPECT_EQ(opaca(soCorte.pixel(0, 1)), QColor("#00dc3c"));
    // An empty result: 1 x 1 transparent.
    const QImage vazio = Terraplenagem::mapa(Terraplenagem::Resultado{});
    EXPECT_EQ(vazio.size(), QSize(1, 1));
    EXPECT_EQ(qAlpha(vazio.pixel(0, 0)), 0);
}

TEST(RelatorioTerraplenagem, LegendaComMetadeNeutraSemMaximo)
{
    const QImage so = Terraplenagem::legenda(grade({-1, -2, 0, 0, 0, 0}));
    ASSERT_EQ(so.size(), QSize(520, 250));
    EXPECT_TRUE(parecida(so.pixel(17, 80), QColor("#0000ff")));    // greatest fill at the left end
    EXPECT_EQ(opaca(so.pixel(490, 80)), QColor("#00dc3c"));       // no cut: the right half is neutral
    const QImage corte = Terraplenagem::legenda(grade({1, 2, 0, 0, 0, 0}));
    EXPECT_EQ(opaca(corte.pixel(20, 80)), QColor("#00dc3c"));
    EXPECT_TRUE(parecida(corte.pixel(502, 80), QColor("#ff0000")));
    EXPECT_NEAR(qAlpha(so.pixel(300, 20)), 235, 1);   // the translucent white background
    EXPECT_GT(qRed(so.pixel(300, 20)), 245);
}

TEST(RelatorioTerraplenagem, PlanilhaLidaPeloOpenpyxl)
{
    if (!TestSupport::pythonTemModulo("openpyxl"))
        GTEST_SKIP() << "sem python3-openpyxl";
    QTemporaryDir dir;
    const QString arq = dir.filePath("terraplenagem.xlsx");
    Terraplenagem::Plataforma pl;
    pl.outline = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    pl.elevation = 100;
    auto r = grade({-0.3f, 1, 0, 0, 0, 0});
    r.cutVolume = 100;
    r.fillVolume = 50;
    r.terrainMean = std::nan("");   // not a number: an empty cell, never "nan"
    Terraplenagem::Estaca e;
    e.name = QStringLiteral("E1B");
    e.difference = -0.3;
    QString erro;
    ASSERT_TRUE(Terraplenagem::escreverXlsx(arq, pl, {}, r, 1.25, 30, {{99, 0, 0}, {100, 10, 5}}, &erro, {e}))
        << erro.toStdString();
    const auto s = TestSupport::rodarOraculo("xlsx_oracle.py", {arq});
    ASSERT_EQ(s.codigo, 0) << s.err.toStdString();
    const QJsonArray abas = QJsonDocument::fromJson(s.out.toUtf8()).object()["sheets"].toArray();
    ASSERT_EQ(abas.size(), 3);
    EXPECT_EQ(abas[0].toObject()["name"].toString(), QStringLiteral("Corte e aterro"));
    EXPECT_EQ(abas[1].toObject()["name"].toString(), QStringLiteral("Cota-área-volume"));
    EXPECT_EQ(abas[2].toObject()["name"].toString(), QStringLiteral("Estacas"));
    const QJsonObject c0 = abas[0].toObject()["cells"].toObject();
    // Level platform, slopes off: no slope rows, "sem talude" texts.
    EXPECT_EQ(c0["A3"].toArray()[0].toString(), QStringLiteral("Talude de corte (H:V)"));
    EXPECT_EQ(c0["B3"].toArray()[0].toString(), QStringLiteral("sem talude"));
    EXPECT_EQ(c0["A7"].toArray()[0].toString(), QStringLiteral("Terreno na plataforma — média"));
    EXPECT_FALSE(c0.contains("B7"));   // not a number: empty
    // Balance: 100 - 1.25 * 50; loose cut 1.3 * 100.
    bool achouSaldo = false, achouSolto = false;
    for (auto it = c0.begin(); it != c0.end(); ++it) {
        const QString t = it.value().toArray()[0].toString();
        const QString vizinha = QStringLiteral("B") + it.key().mid(1);
        if (t == QStringLiteral("Saldo (+ sobra / − falta)")) {
            EXPECT_DOUBLE_EQ(c0[vizinha].toArray()[0].toDouble(), 37.5);
            achouSaldo = true;
        }
        if (t == QStringLiteral("Volume de corte solto (transporte)")) {
            EXPECT_DOUBLE_EQ(c0[vizinha].toArray()[0].toDouble(), 130);
            achouSolto = true;
        }
    }
    EXPECT_TRUE(achouSaldo && achouSolto);
    const QJsonObject c2 = abas[2].toObject()["cells"].toObject();
    EXPECT_DOUBLE_EQ(c2["F2"].toArray()[0].toDouble(), 0);
    EXPECT_DOUBLE_EQ(c2["G2"].toArray()[0].toDouble(), 0.3);
    EXPECT_EQ(c2["H2"].toArray()[0].toString(), QStringLiteral("A 0,30"));
    // Without table and stakes: one sheet; a sloped platform lists its slope and direction.
    pl.slopePercent = 2;
    ASSERT_TRUE(Terraplenagem::escreverXlsx(arq, pl, {true, 1.5, 2}, r, 1, 0, {}, &erro, {}));
    const auto s2 = TestSupport::rodarOraculo("xlsx_oracle.py", {arq});
    const QJsonArray abas2 = QJsonDocument::fromJson(s2.out.toUtf8()).object()["sheets"].toArray();
    ASSERT_EQ(abas2.size(), 1);
    const QJsonObject d0 = abas2[0].toObject()["cells"].toObject();
    EXPECT_EQ(d0["A3"].toArray()[0].toString(), QStringLiteral("Caimento da plataforma"));
    EXPECT_DOUBLE_EQ(d0["B5"].toArray()[0].toDouble(), 1.5);
    // A folder that does not exist: the writer's failure.
    EXPECT_FALSE(Terraplenagem::escreverXlsx(dir.filePath("nao/existe.xlsx"), pl, {}, r, 1, 0, {}, &erro, {}));
    EXPECT_FALSE(erro.isEmpty());
}
