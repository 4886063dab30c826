#include "sky/element_body.hpp"

#include "orbit/angles.hpp"
#include "orbit/position.hpp"

#include <cfenv>
#include <cmath>

namespace orbpos {
namespace {

// The highest eccentricity and the closest approach to a polar orbit,
// degrees, at which element_body_motion stands in for a computation.
constexpr double motion_eccentricity_max = 0.95;
constexpr double motion_polar_margin_deg = 1e-6;

// Newton's method on E - e sin E = M settles to the rounding in at most
// eight corrections for e <= 0.95 from E = M + e sin M (over a grid of e
// and M); a bound, not a count.  An unsettled solution declines.
constexpr int motion_kepler_corrections_max = 30;
// A correction this small leaves the next one at the rounding: settled.
constexpr double motion_kepler_tolerance_rad = 1e-12;

double polynomial_at(const ElementPolynomial& p, double centuries) {
    return ((p.c3 * centuries + p.c2) * centuries + p.c1) * centuries + p.c0;
}

// compute_position's formulas in double: x, y, z in au, or false.
bool plain_position(const ElementSet& elements, double tt_jd, double xyz[3]) {
    const double t = (tt_jd - elements.epoch) / julian_century_days;
    const double e = polynomial_at(elements.eccentricity, t);
    const double inclination_deg = polynomial_at(elements.inclination, t);
    const double polar = std::fabs(std::remainder(inclination_deg, 180.0));
    if (!(e >= 0 && e <= motion_eccentricity_max) ||
        !(std::fabs(polar - 90) > motion_polar_margin_deg)) {
        return false;
    }
    const double perihelion = polynomial_at(elements.perihelion_longitude, t) * radians_per_degree;
    const double node = polynomial_at(elements.node_longitude, t) * radians_per_degree;
    const double mean_anomaly = std::remainder(polynomial_at(elements.mean_longitude, t) -
                                                   polynomial_at(elements.perihelion_longitude, t),
                                               full_circle_deg) *
                                radians_per_degree;
    double anomaly = mean_anomaly + e * std::sin(mean_anomaly);
    bool settled = false;
    for (int k = 0; k < motion_kepler_corrections_max && !settled; ++k) {
        const double correction =
            (mean_anomaly - anomaly + e * std::sin(anomaly)) / (1 - e * std::cos(anomaly));
        anomaly += correction;
        settled = std::fabs(correction) < motion_kepler_tolerance_rad;
    }
    if (!settled) {
        return false;
    }
    const double nu = std::atan2(std::sqrt(1 - e * e) * std::sin(anomaly), std::cos(anomaly) - e);
    const double u = nu + perihelion - node;
    const double inclination = inclination_deg * radians_per_degree;
    const double cos_i = std::cos(inclination);
    const double sin_u = std::sin(u);
    const double cos_u = std::cos(u);
    const double psi = std::atan2(cos_i * sin_u, cos_u);
    const double longitude = psi + node;
    // As compute_position: near a polar orbit, without the rounding of psi.
    const double latitude =
        std::fabs(cos_i) < polar_cosine_max
            ? std::atan2(std::sin(inclination) * sin_u, std::hypot(cos_u, cos_i * sin_u))
            : std::atan(std::tan(inclination) * std::sin(psi));
    const double radius =
        (1 - e * e) * polynomial_at(elements.semi_major_axis, t) / (e * std::cos(nu) + 1);
    const double in_plane = radius * std::cos(latitude);
    xyz[0] = in_plane * std::cos(longitude);
    xyz[1] = in_plane * std::sin(longitude);
    xyz[2] = radius * std::sin(latitude);
    return std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]);
}

} // namespace

void element_body_position(const void* body, double tt_jd, double days_after,
                           double ecliptic_au[3]) {
    const HelioPosition p =
        compute_position(*static_cast<const ElementSet*>(body), tt_jd + days_after);
    const double longitude = p.longitude * radians_per_degree;
    const double latitude = p.latitude * radians_per_degree;
    const double in_plane = p.radius * std::cos(latitude);
    ecliptic_au[0] = in_plane * std::cos(longitude);
    ecliptic_au[1] = in_plane * std::sin(longitude);
    ecliptic_au[2] = p.radius * std::sin(latitude);
}

bool element_body_motion(const void* body, double from_tt_jd, double to_tt_jd,
                         double displacement_au[3]) {
    const ElementSet& elements = *static_cast<const ElementSet*>(body);
    // The rows run with faults trapped for orbpos's own computation; a
    // fault here only declines.
    std::fenv_t trapping;
    std::feholdexcept(&trapping);
    double from[3];
    double to[3];
    const bool done =
        plain_position(elements, from_tt_jd, from) && plain_position(elements, to_tt_jd, to);
    std::fesetenv(&trapping);
    if (!done) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        displacement_au[i] = to[i] - from[i];
    }
    return true;
}

} // namespace orbpos
