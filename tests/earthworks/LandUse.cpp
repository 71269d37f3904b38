// Land-use features, computation, summary and table.
#include "earthworks/LandUse.h"

#include <gtest/gtest.h>

using namespace UsageTable;

namespace {

// Closed ring of five points: the first corner is repeated at the end because compute counts a
// polyline as a polygon only when its ends meet. With w = 1000 and h = 100 it encloses 100,000 m²,
// or 10 ha.
std::vector<QPointF> ret(double x, double y, double w, double h)
{
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
}

// Keeps the list's order, so comparing two results checks the sequence of features as well as
// their names.
QStringList nomes(const std::vector<Feature>& l)
{
    QStringList n;
    for (const Feature& f : l)
        n << f.name;
    return n;
}

} // namespace

TEST(LandUseFeicoes, NormalizacaoEConfiguracao)
{
    // Matching works on a normalised key: case and accents are dropped, hyphens and underscores
    // become spaces, runs of spaces shrink to one and the ends are trimmed. Layer names and
    // feature names meet through this key.
    EXPECT_EQ(normalize(QString::fromUtf8("Área-Agricultável")), QStringLiteral("area agricultavel"));
    EXPECT_EQ(normalize(QStringLiteral("AREA_AGRICULTAVEL")), QStringLiteral("area agricultavel"));
    EXPECT_EQ(normalize(QString::fromUtf8("  área   agricultável ")), QStringLiteral("area agricultavel"));
    EXPECT_EQ(normalize(QString::fromUtf8("PERÍMETRO")), normalize(QStringLiteral("Perimetro")));

    // Without saved settings the built-in list comes back, in the order of features().
    ASSERT_EQ(fromSettings({}).size(), 11u);
    EXPECT_EQ(nomes(fromSettings({})), nomes(features()));

    // An entry is name, colour and on/off flag, then a fourth part, split by tabs. The perimeter
    // takes the first place though it was not saved, the saved features follow in their saved
    // order, and the built-ins absent from the settings are appended: 1 + 2 + 9 = 12.
    const auto l = fromSettings({QStringLiteral("Pasto\t#c0a35a\t1\t1"), QString::fromUtf8("Minha Área\t#123456\t1\t1")});
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(l[0].name, QStringLiteral("Perimetro"));
    EXPECT_EQ(l[1].name, QStringLiteral("Pasto"));
    EXPECT_TRUE(l[1].builtIn);
    EXPECT_EQ(l[2].name, QString::fromUtf8("Minha Área"));
    EXPECT_FALSE(l[2].builtIn);   // derived from the name, not the fourth part
    EXPECT_EQ(l[3].name, QString::fromUtf8("Vegetação Nativa"));

    // Damaged entries: an unreadable colour falls back to grey, while an entry without a colour
    // part or with an empty name is dropped. Of two names with the same key the first one wins,
    // and the perimeter moves to the front and stays enabled whatever its flag says.
    const auto p = fromSettings({QStringLiteral("Pasto\tverde-claro\t 0"), QString::fromUtf8("PERÍMETRO\t#000000\t0\t0"),
                                 QStringLiteral("pasto\t#ffffff"), QStringLiteral("Sozinha"), QStringLiteral("\t#ffffff")});
    EXPECT_EQ(p[0].name, QString::fromUtf8("PERÍMETRO"));
    EXPECT_EQ(p[0].color, QColor(Qt::black));
    EXPECT_TRUE(p[0].enabled && p[0].builtIn);
    EXPECT_EQ(p[1].name, QStringLiteral("Pasto"));
    EXPECT_EQ(p[1].color, QColor("#9e9e9e"));
    EXPECT_TRUE(p[1].enabled);   // " 0" is not "0"
    EXPECT_EQ(p.size(), 11u);    // no second Perimetro, no second pasto

    // Round trip through the saved form. Switching off the perimeter does not survive it,
    // switching off another feature does. Since the tab separates the parts, a name that contains
    // one comes back cut at the tab.
    std::vector<Feature> ida = features();
    ida[0].enabled = false;
    ida[3].enabled = false;
    ida.push_back({QStringLiteral("Com\ttab"), QColor("#abcdef"), false, true});
    EXPECT_EQ(toSettings(ida)[2], QStringLiteral("Reserva Legal\t#7cb342\t1\t1"));
    const auto volta = fromSettings(toSettings(ida));
    ASSERT_EQ(volta.size(), ida.size());
    EXPECT_TRUE(volta[0].enabled);
    EXPECT_FALSE(volta[3].enabled);
    EXPECT_EQ(volta.back().name, QStringLiteral("Com"));
}

TEST(LandUseCalculo, AreasRestanteEAvisos)
{
    // layers holds the drawing's layer names and layersOn the ones switched on. The APP layer is
    // only in the first list, so its row is marked as off and its closed rectangle adds no area.
    Input in;
    in.layers = {QString::fromUtf8("PERÍMETRO"), QStringLiteral("RESERVA_LEGAL"), QStringLiteral("Reserva Legal 2"),
                 QStringLiteral("PASTO"), QStringLiteral("APP com vegetacao")};
    in.layersOn = {QString::fromUtf8("PERÍMETRO"), QStringLiteral("RESERVA_LEGAL"), QStringLiteral("Reserva Legal 2"),
                   QStringLiteral("PASTO")};
    const QString per = QString::fromUtf8("PERÍMETRO");
    in.polylines = {
        {ret(0, 0, 1000, 100), per},                               // 10 ha
        {ret(0, 0, 250, 100), QStringLiteral("RESERVA_LEGAL")},     // 2.5 ha
        {ret(200, 0, 100, 100), QStringLiteral("RESERVA_LEGAL")},   // overlaps the first by 0.5 ha
        {ret(600, 0, 100, 100), QStringLiteral("Reserva Legal 2")}, // other layer: not matched
        {{{0, 0}, {1, 0}, {1, 1}}, QStringLiteral("PASTO")},        // three points: open
        {{{500, 10}, {510, 10}, {510, 20}, {500, 20}, {500, 10.02}}, QStringLiteral("PASTO")},   // ends 0.02 apart
        {ret(900, 10, 100.04, 50), QStringLiteral("PASTO")},        // 0.04 m outside: inside
        {ret(900, 70, 100.06, 20), QStringLiteral("PASTO")},        // 0.06 m outside: outside
        {ret(0, 0, 10, 10), QStringLiteral("APP com vegetacao")},   // layer off
    };
    // One row per feature, in the order of features(), which is why the checks use fixed indices:
    // 0 is the perimeter, 2 Reserva Legal, 4 Pasto and 8 APP com Vegetação. Reordering the
    // built-in list breaks them.
    const Result r = compute(in, features());
    ASSERT_EQ(r.rows.size(), 11u);
    EXPECT_DOUBLE_EQ(r.perimeterArea, 100000);
    // Overlaps count differently in a row and in the remainder. The row adds both rectangles,
    // 25,000 + 10,000 = 35,000 m², while the remainder takes off their union, x from 0 to 300,
    // which is 300 * 100 = 30,000 m².
    const Row& rl = r.rows[2];
    EXPECT_EQ(rl.layers, QStringList{QStringLiteral("RESERVA_LEGAL")});
    EXPECT_EQ(rl.polygons, 2);
    EXPECT_DOUBLE_EQ(rl.area, 35000);   // overlaps not merged
    const Row& pasto = r.rows[4];
    EXPECT_EQ(pasto.openPolylines, 2);
    EXPECT_EQ(pasto.polygons, 2);
    // The rectangles end at x = 1000.04 and 1000.06 against a perimeter ending at 1000, so the
    // tolerance lies between those two overshoots. The one flagged as outside is still among the
    // two polygons counted.
    EXPECT_EQ(pasto.outsidePolygons, 1);
    EXPECT_TRUE(r.rows[8].layerOff);
    // The union of the covers: 3 ha of reserve and about 0.7 ha of pasture inside the perimeter.
    EXPECT_NEAR(r.remainingArea, 100000 - 30000 - 5000.2 - 2000, 1.0);

    // The first two lines have fixed places; the warnings are looked up anywhere in the list. Of
    // the ten features besides the perimeter, two have area and the one whose layer is off gets
    // its own warning, which leaves 7 empty.
    const QStringList s = summary(r);
    EXPECT_EQ(s[0], QString::fromUtf8("✔ Perímetro: 1 polígono(s) fechado(s) — 10,0000 ha"));
    EXPECT_TRUE(s[1].startsWith(QString::fromUtf8("✔ 2 feição(ões) com área · 7 vazia(s) (Vegetação Nativa, ")));
    EXPECT_TRUE(s.contains(QString::fromUtf8("⚠ APP com Vegetação: camada desligada — não contabilizada")));
    EXPECT_TRUE(s.contains(QString::fromUtf8("⚠ Pasto: 2 polilinha(s) aberta(s) ignorada(s)")));
    EXPECT_TRUE(s.contains(QString::fromUtf8("⚠ Pasto: 1 polígono(s) com parte fora do Perímetro")));
}

TEST(LandUseCalculo, PerimetroQueSeCruzaERecusado)
{
    // A perimeter drawn as a bowtie has a shoelace area of 0 and no sensible remainder: it is not counted,
    // and the check lines say why; a valid perimeter beside it still counts.
    const QString per = QString::fromUtf8("PERÍMETRO");
    Input in;
    in.layers = {per, QStringLiteral("PASTO")};
    in.layersOn = in.layers;
    // The ring is closed, so it is refused for its crossing at (500, 500) and not as an open
    // polyline.
    const std::vector<QPointF> gravata = {{0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}, {0, 0}};
    in.polylines = {{gravata, per}, {ret(100, 100, 100, 100), QStringLiteral("PASTO")}};
    Result r = compute(in, features());
    EXPECT_EQ(r.rows[0].polygons, 0);
    EXPECT_EQ(r.rows[0].crossingPolygons, 1);
    EXPECT_DOUBLE_EQ(r.perimeterArea, 0);
    // -1 means that there is no perimeter to subtract from, as distinct from a remainder of 0.
    EXPECT_DOUBLE_EQ(r.remainingArea, -1);
    QStringList s = summary(r);
    EXPECT_EQ(s[0], QString::fromUtf8("⚠ Perímetro: nenhum polígono válido — o % fica sem base"));
    EXPECT_TRUE(s.contains(QString::fromUtf8("⚠ Perimetro: 1 polígono(s) que se cruza(m) — não contabilizado(s)")))
        << s.join('\n').toStdString();

    // This perimeter spans x from 2000 to 3000, far from the pasture at 100 to 200. Only cover
    // inside the perimeter is subtracted, so the remainder is the full 100,000 m².
    in.polylines.push_back({ret(2000, 0, 1000, 100), per});
    r = compute(in, features());
    EXPECT_EQ(r.rows[0].polygons, 1);
    EXPECT_DOUBLE_EQ(r.perimeterArea, 100000);
    EXPECT_DOUBLE_EQ(r.remainingArea, 100000);
    s = summary(r);
    EXPECT_EQ(s[0], QString::fromUtf8("✔ Perímetro: 1 polígono(s) fechado(s) — 10,0000 ha"));
    EXPECT_TRUE(s.contains(QString::fromUtf8("⚠ Perimetro: 1 polígono(s) que se cruza(m) — não contabilizado(s)")));
}

TEST(LandUseTabela, ColunasPartesELinhaRestante)
{
    Input in;
    in.layers = {QStringLiteral("Perimetro"), QStringLiteral("Pasto")};
    in.layersOn = in.layers;
    in.polylines = {{ret(0, 0, 1000, 100), QStringLiteral("Perimetro")}, {ret(0, 0, 250, 100), QStringLiteral("Pasto")}};
    const Result r = compute(in, features());
    Options o;
    o.showPercent = true;
    o.showCount = true;
    Table t = build(r, o);
    EXPECT_EQ(t.header, (QStringList{QString::fromUtf8("Feição"), QString::fromUtf8("Nº"), QString::fromUtf8("Área (m²)"),
                                     QStringLiteral("Área (ha)"), QStringLiteral("%")}));
    // Perimeter, pasture and remainder: features without area are left out unless showEmpty is
    // set.
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0], (QStringList{QString::fromUtf8("Perímetro (área total)"), "1", "100.000,00", "10,0000", "100,00"}));
    EXPECT_EQ(t.rows[1][4], QStringLiteral("25,00"));
    EXPECT_EQ(t.rows[2], (QStringList{remainingName(), QString::fromUtf8("—"), "75.000,00", "7,5000", "75,00"}));
    // The remaining row belongs to no feature, so it has an invalid colour and a null source; code
    // walking the table must test for both.
    EXPECT_FALSE(t.colors[2].isValid());
    EXPECT_EQ(t.sources[2], nullptr);
    EXPECT_EQ(t.perimeterRow, 0);
    // The sources outlive the result they came from.
    {
        Result temporario = compute(in, features());
        t = build(temporario, o);
    }
    EXPECT_EQ(t.sources[1]->name, QStringLiteral("Pasto"));
    EXPECT_DOUBLE_EQ(t.sources[1]->area, 25000);

    // The default gives both area columns; 1 keeps hectares only and 2 square metres only.
    o.areaUnits = 1;
    o.showCount = false;
    o.showPercent = false;
    EXPECT_EQ(build(r, o).header, (QStringList{QString::fromUtf8("Feição"), QStringLiteral("Área (ha)")}));
    o.areaUnits = 2;
    EXPECT_EQ(build(r, o).header, (QStringList{QString::fromUtf8("Feição"), QString::fromUtf8("Área (m²)")}));
    o.showEmpty = true;
    // All 11 features plus the remaining row.
    EXPECT_EQ(build(r, o).rows.size(), 12u);

    // No closed perimeter: every share is a dash and there is no remaining row.
    in.polylines.erase(in.polylines.begin());
    // Resets showEmpty and areaUnits from the checks above; with showEmpty still set, the empty
    // features would be listed too and the count of 2 would fail.
    o = Options{};
    o.showPercent = true;
    const Table sem = build(compute(in, features()), o);
    // The perimeter row stays even with no area, followed by the pasture.
    ASSERT_EQ(sem.rows.size(), 2u);
    EXPECT_EQ(sem.rows[0].last(), QString::fromUtf8("—"));
    EXPECT_EQ(sem.rows[1].last(), QString::fromUtf8("—"));
}
