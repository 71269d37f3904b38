// UTM south ⇄ geographic on SIRGAS 2000 against PROJ (pyproj), across zones and out to the zone edges.
#include "tests/host_sim/SimNoTeste.h"

#include "common/TestSupport.h"

#include <cmath>

namespace {

// Points of one zone, with x as easting and y as northing. Southern northings count up to
// 10,000,000 m at the equator, so 9990000 lies about 10 km south of it.
struct Zona {
    int fuso;
    std::vector<QPointF> utm; // easting, northing
};

// Central meridian, far edges (beyond 3° from it in the south), near the equator and the far south.
const Zona kZonas[] = {
    {22, {{600000, 7400000}, {500000, 7400000}, {166000, 7000000}, {834000, 6600000}, {700000.123, 7399999.987}}},
    {18, {{250000, 9990000}, {800000, 9500000}}},
    {23, {{300000, 7100000}, {690000, 7800000}}},
    {25, {{200000, 9200000}, {560000, 9800000}}},
    {21, {{400000, 6300000}, {170000, 6500000}}},
};

// Gives one "x,y" argument per point in fixed notation, for example
// "700000.123000000,7399999.987000000". Nine decimals of a degree are about 0.1 mm on the ground,
// so rounding moves a coordinate by roughly 0.06 mm at most, below the 1e-4 m tolerance used
// later.
QStringList argumentos(const std::vector<QPointF>& v)
{
    QStringList r;
    for (const QPointF& p : v)
        r << QStringLiteral("%1,%2").arg(p.x(), 0, 'f', 9).arg(p.y(), 0, 'f', 9);
    return r;
}

// Reads one point per line, two numbers separated by a blank. value() makes a missing field read
// as 0 and not an out-of-range access. Callers compare the number of points before indexing.
std::vector<QPointF> lerSaida(const QString& out)
{
    std::vector<QPointF> r;
    for (const QString& l : out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList c = l.split(' ');
        r.emplace_back(c.value(0).toDouble(), c.value(1).toDouble());
    }
    return r;
}

} // namespace

TEST(SimHostUtm, ConcordaComOProjNosDoisSentidos)
{
    if (!TestSupport::pythonTemModulo("pyproj"))
        GTEST_SKIP() << "python3-pyproj ausente";
    SimNoTeste::Host h;
    for (const Zona& z : kZonas) {
        SCOPED_TRACE(z.fuso);
        const auto geo = TestSupport::rodarOraculo("utm_sirgas.py", QStringList{"geo", QString::number(z.fuso)}
                                                                        + argumentos(z.utm));
        ASSERT_EQ(geo.codigo, 0) << geo.err.toStdString();
        const std::vector<QPointF> esperado = lerSaida(geo.out);
        ASSERT_EQ(esperado.size(), z.utm.size());

        std::vector<QPointF> lonLat;
        for (size_t i = 0; i < z.utm.size(); ++i) {
            const QPointF g = h.host.toGeographic(z.utm[i], z.fuso);
            // 1e-8 degree is about 1 mm on the ground.
            EXPECT_NEAR(g.x(), esperado[i].x(), 1e-8) << i;
            EXPECT_NEAR(g.y(), esperado[i].y(), 1e-8) << i;
            // Keeps PROJ's longitude and latitude, not the host's, so an error in toGeographic
            // cannot hide or cause one in the fromGeographic check below.
            lonLat.push_back(esperado[i]);
        }

        const auto utm = TestSupport::rodarOraculo("utm_sirgas.py", QStringList{"utm", QString::number(z.fuso)}
                                                                        + argumentos(lonLat));
        ASSERT_EQ(utm.codigo, 0) << utm.err.toStdString();
        const std::vector<QPointF> esperadoUtm = lerSaida(utm.out);
        ASSERT_EQ(esperadoUtm.size(), lonLat.size());
        for (size_t i = 0; i < lonLat.size(); ++i) {
            const QPointF xy = h.host.fromGeographic(lonLat[i], z.fuso);
            EXPECT_NEAR(xy.x(), esperadoUtm[i].x(), 1e-4) << i;
            EXPECT_NEAR(xy.y(), esperadoUtm[i].y(), 1e-4) << i;
        }
    }
}

// Needs no Python, so it runs even where the PROJ comparison is skipped. It bounds the round trip
// to a micrometre, but an error that cancels between the two directions would show up only in the
// comparison with PROJ.
TEST(SimHostUtm, IdaEVoltaSemDeriva)
{
    SimNoTeste::Host h;
    for (const Zona& z : kZonas)
        for (const QPointF& p : z.utm) {
            const QPointF volta = h.host.fromGeographic(h.host.toGeographic(p, z.fuso), z.fuso);
            EXPECT_NEAR(volta.x(), p.x(), 1e-6);
            EXPECT_NEAR(volta.y(), p.y(), 1e-6);
        }
}
