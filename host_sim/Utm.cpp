/*
 * Carries points between degrees and southern-zone metres, with no state kept between calls: each
 * conversion asks serie() for the same coefficients. Going forward, the latitude becomes a
 * conformal one, is projected as on a sphere, corrected with the alfa terms, then scaled and
 * shifted to the false origin. The way back undoes those steps in reverse order with the beta
 * terms. It ends in an iteration because tauConforme is only available in the forward direction.
 */
#include "host_sim/Utm.h"

#include <array>
#include <cmath>

namespace HostSim {
namespace {

constexpr double kA = 6378137.0;
constexpr double kF = 1.0 / 298.257222101;
constexpr double kK0 = 0.9996;
constexpr double kFalsoLeste = 500000.0;
constexpr double kFalsoNorte = 10000000.0;
constexpr double kGrau = M_PI / 180.0;

struct Serie {
    double e = 0.0;       // first eccentricity
    double raio = 0.0;    // k0 times the rectifying radius
    std::array<double, 6> alfa{};
    std::array<double, 6> beta{};
};

// Everything is a polynomial in the third flattening n, about 0.00168 on this ellipsoid, so a
// seventh-order term would be near 4e-20. alfa serves the forward conversion and beta the inverse;
// they are not interchangeable.
Serie serie()
{
    const double n = kF / (2.0 - kF);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    Serie s;
    s.e = std::sqrt(kF * (2.0 - kF));
    s.raio = kK0 * kA / (1.0 + n) * (1.0 + n2 / 4.0 + n4 / 64.0 + n6 / 256.0);
    s.alfa = {n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180 - 127 * n5 / 288 + 7891 * n6 / 37800,
              13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440 + 281 * n5 / 630 - 1983433 * n6 / 1935360,
              61 * n3 / 240 - 103 * n4 / 140 + 15061 * n5 / 26880 + 167603 * n6 / 181440,
              49561 * n4 / 161280 - 179 * n5 / 168 + 6601661 * n6 / 7257600,
              34729 * n5 / 80640 - 3418889 * n6 / 1995840,
              212378941 * n6 / 319334400};
    s.beta = {n / 2 - 2 * n2 / 3 + 37 * n3 / 96 - n4 / 360 - 81 * n5 / 512 + 96199 * n6 / 604800,
              n2 / 48 + n3 / 15 - 437 * n4 / 1440 + 46 * n5 / 105 - 1118711 * n6 / 3870720,
              17 * n3 / 480 - 37 * n4 / 840 - 209 * n5 / 4480 + 5569 * n6 / 90720,
              4397 * n4 / 161280 - 11 * n5 / 504 - 830251 * n6 / 7257600,
              4583 * n5 / 161280 - 108847 * n6 / 3991680,
              20648693 * n6 / 638668800};
    return s;
}

double meridianoCentral(int fuso)
{
    // Zone 22 gives 6 * 22 - 183 = -51 degrees, returned in radians.
    return (6.0 * fuso - 183.0) * kGrau;
}

// Tangent of the conformal latitude from the tangent of the geodetic latitude.
double tauConforme(double tau, double e)
{
    const double sigma = std::sinh(e * std::atanh(e * tau / std::hypot(1.0, tau)));
    return tau * std::hypot(1.0, sigma) - sigma * std::hypot(1.0, tau);
}

} // namespace

QPointF geograficoParaUtmSul(const QPointF& lonLat, int fuso)
{
    const Serie s = serie();
    const double lambda = lonLat.x() * kGrau - meridianoCentral(fuso);
    const double tauL = tauConforme(std::tan(lonLat.y() * kGrau), s.e);
    // atan2 and hypot avoid dividing by cos(lambda), which reaches zero 90 degrees from the
    // central meridian.
    const double xiL = std::atan2(tauL, std::cos(lambda));
    const double etaL = std::asinh(std::sin(lambda) / std::hypot(tauL, std::cos(lambda)));
    double xi = xiL, eta = etaL;
    for (int j = 1; j <= 6; ++j) {
        xi += s.alfa[j - 1] * std::sin(2 * j * xiL) * std::cosh(2 * j * etaL);
        eta += s.alfa[j - 1] * std::cos(2 * j * xiL) * std::sinh(2 * j * etaL);
    }
    return {kFalsoLeste + s.raio * eta, kFalsoNorte + s.raio * xi};
}

QPointF utmSulParaGeografico(const QPointF& xy, int fuso)
{
    const Serie s = serie();
    // Southern points lie below the false northing: 9 000 000 m becomes -1 000 000 m before
    // scaling, hence a negative latitude.
    const double xi = (xy.y() - kFalsoNorte) / s.raio;
    const double eta = (xy.x() - kFalsoLeste) / s.raio;
    double xiL = xi, etaL = eta;
    for (int j = 1; j <= 6; ++j) {
        xiL -= s.beta[j - 1] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
        etaL -= s.beta[j - 1] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
    }
    const double tauL = std::sin(xiL) / std::hypot(std::sinh(etaL), std::cos(xiL));
    const double lambda = std::atan2(std::sinh(etaL), std::cos(xiL));
    // Newton on the conformal latitude.
    const double e2 = s.e * s.e;
    // The conformal tangent is already close to the geodetic one, so it is a good first guess. The
    // loop is capped at 8 steps in case rounding keeps the step above the threshold.
    double tau = tauL;
    for (int i = 0; i < 8; ++i) {
        const double t = tauConforme(tau, s.e);
        const double passo = (tauL - t) / std::hypot(1.0, t) * (1.0 + (1.0 - e2) * tau * tau)
                             / ((1.0 - e2) * std::hypot(1.0, tau));
        tau += passo;
        if (std::abs(passo) < 1e-15)
            break;
    }
    return {(meridianoCentral(fuso) + lambda) / kGrau, std::atan(tau) / kGrau};
}

} // namespace HostSim
