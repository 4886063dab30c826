#include "astrometry/planet_magnitude.hpp"

#include "base/constants.hpp"
#include "base/vector3.hpp"

#include <cmath>

namespace orbpos {
namespace {

// The laws' coefficients are those of Mallama and Hilton (2018), in powers
// of the phase angle alpha in degrees, the constant first; each law is
// named by the paper's equation.

// Mercury, eq. 2, 2 <= alpha <= 170.
constexpr double mercury_law[] = {-0.613,      6.3280e-02, -1.6336e-03, 3.3644e-05,
                                  -3.4265e-07, 1.6893e-09, -3.0334e-12};
constexpr double mercury_phase_min_deg = 2.0;
constexpr double mercury_phase_max_deg = 170.0;

// Venus, eq. 3 below 163.7 degrees and eq. 4 from there to 179; 2 degrees
// at the least.
constexpr double venus_law_small[] = {-4.384, -1.044e-03, 3.687e-04, -2.814e-06, 8.938e-09};
constexpr double venus_law_large[] = {236.05828, -2.81914, 8.39034e-03};
constexpr double venus_law_switch_deg = 163.7;
constexpr double venus_phase_min_deg = 2.0;
constexpr double venus_phase_max_deg = 179.0;

// Mars, eq. 6 to 50 degrees (the Earth's view) and eq. 7 beyond, to 120.
constexpr double mars_law_small[] = {-1.601, 2.267e-02, -1.302e-04};
constexpr double mars_law_large[] = {-0.367, -0.02573, 0.0003445};
constexpr double mars_law_switch_deg = 50.0;
constexpr double mars_phase_max_deg = 120.0;

// Jupiter, eq. 8 to 12 degrees; eq. 9 beyond, to 130, is
// -9.428 - 2.5 log10 of a polynomial in alpha / 180 degrees.
constexpr double jupiter_law_small[] = {-9.395, -3.7e-04, 6.16e-04};
constexpr double jupiter_law_large_constant = -9.428;
constexpr double jupiter_law_large_polynomial[] = {1.0, -1.507, -0.363, -0.062, 2.809, -1.876};
constexpr double jupiter_law_switch_deg = 12.0;
constexpr double jupiter_phase_max_deg = 130.0;

// Saturn's globe and rings, eq. 10: V(1, alpha) = -8.914 - 1.825 sin B +
// 0.026 alpha - 0.378 sin B exp(-2.25 alpha), B the ring tilt in degrees,
// for alpha <= 6.5 and B <= 27.
constexpr double saturn_constant = -8.914;
constexpr double saturn_tilt_coefficient = -1.825;
constexpr double saturn_phase_coefficient = 0.026;
constexpr double saturn_surge_coefficient = -0.378;
constexpr double saturn_surge_rate_per_deg = -2.25;
constexpr double saturn_phase_max_deg = 6.5;
constexpr double saturn_tilt_max_deg = 27.0;

// Uranus, eq. 13 to 3.1 degrees and eq. 14 beyond, to 154: the phase
// terms apply beyond 3.1 only; -0.00084 a degree of the mean of the
// absolute planetographic latitudes of the Sun and the observer.
constexpr double uranus_constant = -7.110;
constexpr double uranus_latitude_per_deg = -0.00084;
constexpr double uranus_phase_terms[] = {0.0, 6.587e-3, 1.045e-4};
constexpr double uranus_law_switch_deg = 3.1;
constexpr double uranus_phase_max_deg = 154.0;

// Neptune, eq. 16: V(1, 0) = -6.89 - 0.0054 (t - 1980), t in years, held
// within [-7.00, -6.89]; eq. 17 adds the phase terms beyond 1.9 degrees,
// to 133.14, from the year 2000 on only (no observations before).
constexpr double neptune_constant = -6.89;
constexpr double neptune_fading_per_year = -0.0054;
constexpr double neptune_fading_epoch_year = 1980.0;
constexpr double neptune_constant_min = -7.00;
constexpr double neptune_phase_terms[] = {0.0, 7.944e-3, 9.617e-5};
constexpr double neptune_law_switch_deg = 1.9;
constexpr double neptune_phase_max_deg = 133.14;
constexpr double neptune_phase_law_from_year = 2000.0;

// The Julian epoch: J2000.0 at JD 2451545.0 TT, years of 365.25 days.
constexpr double j2000_jd = 2451545.0;
constexpr double j2000_year = 2000.0;
constexpr double julian_year_days = 365.25;

// The poles of the IAU WGCCRE report (Archinal et al. 2018) at J2000,
// ICRF, degrees.
constexpr double saturn_pole_ra_deg = 40.589;
constexpr double saturn_pole_dec_deg = 83.537;
constexpr double uranus_pole_ra_deg = 257.311;
constexpr double uranus_pole_dec_deg = -15.175;

// Uranus's equatorial and polar radii, km (the same report): the
// planetographic latitude's tangent is the planetocentric one's over
// (polar / equatorial)^2.
constexpr double uranus_equatorial_radius_km = 25559.0;
constexpr double uranus_polar_radius_km = 24973.0;

// The Moon (Allen 1973, p. 144): V at 1 au from the Sun and the mean
// distance from the observer, and its phase law in alpha, degrees.
constexpr double moon_constant = -12.73;
constexpr double moon_phase_linear_per_deg = 0.026;
constexpr double moon_phase_quartic_per_deg4 = 4e-9;
constexpr double moon_phase_max_deg = 150.0;
constexpr double moon_mean_distance_km = 384400.0;

// The Sun's V at 1 au (Willmer 2018, Table 3).
constexpr double sun_at_one_au = -26.76;

// Position vectors a planet's geometry takes: each component at most the
// first, au, so that no product of two of them overflows, and a length of
// at least the second, so that no square of one underflows.
constexpr double geometry_component_max_au = 1e100;
constexpr double geometry_length_min_au = 1e-100;

template <int n> double polynomial(const double (&coefficients)[n], double x) {
    double sum = coefficients[n - 1];
    for (int i = n - 2; i >= 0; --i) {
        sum = sum * x + coefficients[i];
    }
    return sum;
}

// The tests of inputs compare without signalling: an ordered comparison
// with a NaN raises the invalid operation, which the companions trap.
bool positive_finite(double x) {
    return std::isfinite(x) && x > 0;
}

// The phase angle within [min, max], degrees; a NaN is within no range.
bool phase_within(double phase_deg, double min_deg, double max_deg) {
    return std::isgreaterequal(phase_deg, min_deg) && std::islessequal(phase_deg, max_deg);
}

// Latitudes are within [-90, 90] degrees (the laws that do not use them
// are given zeros).
bool latitudes_within(const SubLatitudes& latitudes) {
    return std::islessequal(std::fabs(latitudes.solar_deg), 90.0) &&
           std::islessequal(std::fabs(latitudes.observer_deg), 90.0);
}

// 5 log10(r delta), as a sum so that no product of the distances can
// underflow or overflow.
double distance_term(double r_au, double delta_au) {
    return 5 * (std::log10(r_au) + std::log10(delta_au));
}

double mercury_at_unit_distance(double phase_deg) {
    return polynomial(mercury_law, phase_deg);
}

double venus_at_unit_distance(double phase_deg) {
    return phase_deg < venus_law_switch_deg ? polynomial(venus_law_small, phase_deg)
                                            : polynomial(venus_law_large, phase_deg);
}

double mars_at_unit_distance(double phase_deg) {
    return phase_deg <= mars_law_switch_deg ? polynomial(mars_law_small, phase_deg)
                                            : polynomial(mars_law_large, phase_deg);
}

double jupiter_at_unit_distance(double phase_deg) {
    if (phase_deg <= jupiter_law_switch_deg) {
        return polynomial(jupiter_law_small, phase_deg);
    }
    // Positive to 130 degrees (0.23 there): the logarithm is defined.
    const double fraction = polynomial(jupiter_law_large_polynomial, phase_deg / 180.0);
    return jupiter_law_large_constant - 2.5 * std::log10(fraction);
}

// The ring tilt B of eq. 10: the geometric mean of the two latitudes
// where both are on one side of the rings, else 0.
double saturn_ring_tilt_deg(const SubLatitudes& latitudes) {
    const double product = latitudes.solar_deg * latitudes.observer_deg;
    return product > 0 ? std::sqrt(product) : 0.0;
}

bool saturn_at_unit_distance(const PlanetGeometry& geometry, double* magnitude) {
    const double tilt_deg = saturn_ring_tilt_deg(geometry.latitudes);
    if (!phase_within(geometry.phase_deg, 0.0, saturn_phase_max_deg) ||
        !(tilt_deg <= saturn_tilt_max_deg)) {
        return false;
    }
    const double sin_tilt = std::sin(tilt_deg * radians_per_degree);
    const double surge = std::exp(saturn_surge_rate_per_deg * geometry.phase_deg);
    *magnitude = saturn_constant + saturn_tilt_coefficient * sin_tilt +
                 saturn_phase_coefficient * geometry.phase_deg +
                 saturn_surge_coefficient * sin_tilt * surge;
    return true;
}

double uranus_at_unit_distance(const PlanetGeometry& geometry) {
    const double mean_latitude_deg =
        (std::fabs(geometry.latitudes.solar_deg) + std::fabs(geometry.latitudes.observer_deg)) / 2;
    double magnitude = uranus_constant + uranus_latitude_per_deg * mean_latitude_deg;
    if (geometry.phase_deg > uranus_law_switch_deg) {
        magnitude += polynomial(uranus_phase_terms, geometry.phase_deg);
    }
    return magnitude;
}

double julian_epoch_year(double tt_jd) {
    return j2000_year + (tt_jd - j2000_jd) / julian_year_days;
}

bool neptune_at_unit_distance(const PlanetGeometry& geometry, double* magnitude) {
    const double year = julian_epoch_year(geometry.tt_jd);
    if (!std::isfinite(year)) {
        return false;
    }
    const double faded =
        neptune_constant + neptune_fading_per_year * (year - neptune_fading_epoch_year);
    double at_unit = std::fmin(neptune_constant, std::fmax(neptune_constant_min, faded));
    if (geometry.phase_deg > neptune_law_switch_deg) {
        if (!(year >= neptune_phase_law_from_year)) {
            return false;
        }
        at_unit += polynomial(neptune_phase_terms, geometry.phase_deg);
    }
    *magnitude = at_unit;
    return true;
}

// The planet's V at 1 au from the Sun and the observer, where its law
// holds at this phase angle (already known to be within [0, 180]).
bool at_unit_distance(Planet planet, const PlanetGeometry& geometry, double* magnitude) {
    const double phase = geometry.phase_deg;
    switch (planet) {
    case Planet::mercury:
        *magnitude = mercury_at_unit_distance(phase);
        return phase_within(phase, mercury_phase_min_deg, mercury_phase_max_deg);
    case Planet::venus:
        *magnitude = venus_at_unit_distance(phase);
        return phase_within(phase, venus_phase_min_deg, venus_phase_max_deg);
    case Planet::mars:
        *magnitude = mars_at_unit_distance(phase);
        return phase <= mars_phase_max_deg;
    case Planet::jupiter:
        if (!(phase <= jupiter_phase_max_deg)) {
            return false;
        }
        *magnitude = jupiter_at_unit_distance(phase);
        return true;
    case Planet::saturn:
        return saturn_at_unit_distance(geometry, magnitude);
    case Planet::uranus:
        *magnitude = uranus_at_unit_distance(geometry);
        return phase <= uranus_phase_max_deg;
    case Planet::neptune:
        return phase <= neptune_phase_max_deg && neptune_at_unit_distance(geometry, magnitude);
    }
    return false;
}

// The unit vector of v and its length; a length of 0 (and a zero vector)
// where v is not finite or is beyond the bounds.
double unit_vector(const double v[3], double unit[3]) {
    for (int i = 0; i < 3; ++i) {
        unit[i] = 0;
    }
    for (int i = 0; i < 3; ++i) {
        if (!std::islessequal(std::fabs(v[i]), geometry_component_max_au)) {
            return 0;
        }
    }
    const double length = norm(v);
    if (!(length >= geometry_length_min_au)) {
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        unit[i] = v[i] / length;
    }
    return length;
}

// The angle between two unit vectors, radians, [0, pi], from its sine and
// cosine (accurate at both ends, where an arccosine is not).
double angle_between(const double a[3], const double b[3]) {
    double across[3];
    cross(a, b, across);
    return std::atan2(norm(across), dot(a, b));
}

void pole_of(double ra_deg, double dec_deg, double pole[3]) {
    const double ra = ra_deg * radians_per_degree;
    const double dec = dec_deg * radians_per_degree;
    pole[0] = std::cos(dec) * std::cos(ra);
    pole[1] = std::cos(dec) * std::sin(ra);
    pole[2] = std::sin(dec);
}

// The latitudes of the Sun and the observer as seen from the planet's
// centre (the directions opposite to the two vectors) above the equator of
// this pole, planetocentric, degrees.
SubLatitudes planetocentric_latitudes(const double pole[3], const double sun_to_planet_au[3],
                                      const double observer_to_planet_au[3]) {
    double to_planet[2][3];
    const double length[2] = {unit_vector(sun_to_planet_au, to_planet[0]),
                              unit_vector(observer_to_planet_au, to_planet[1])};
    double latitude_deg[2];
    for (int k = 0; k < 2; ++k) {
        // Seen from the planet, the Sun lies along -to_planet: its latitude
        // is the angle from the pole to to_planet less a right angle.
        latitude_deg[k] =
            length[k] > 0 ? angle_between(pole, to_planet[k]) * degrees_per_radian - 90.0 : 0.0;
    }
    return {latitude_deg[0], latitude_deg[1]};
}

double planetographic_deg(double planetocentric_deg, double polar_over_equatorial) {
    const double latitude = planetocentric_deg * radians_per_degree;
    const double flattening_squared = polar_over_equatorial * polar_over_equatorial;
    return std::atan2(std::sin(latitude), flattening_squared * std::cos(latitude)) *
           degrees_per_radian;
}

} // namespace

bool planet_magnitude(Planet planet, const PlanetGeometry& geometry, double* magnitude) {
    if (!positive_finite(geometry.r_au) || !positive_finite(geometry.delta_au) ||
        !phase_within(geometry.phase_deg, 0.0, 180.0) || !latitudes_within(geometry.latitudes)) {
        return false;
    }
    double at_unit = 0;
    if (!at_unit_distance(planet, geometry, &at_unit)) {
        return false;
    }
    *magnitude = at_unit + distance_term(geometry.r_au, geometry.delta_au);
    return true;
}

SubLatitudes saturn_ring_latitudes(const double sun_to_planet_au[3],
                                   const double observer_to_planet_au[3]) {
    double pole[3];
    pole_of(saturn_pole_ra_deg, saturn_pole_dec_deg, pole);
    return planetocentric_latitudes(pole, sun_to_planet_au, observer_to_planet_au);
}

SubLatitudes uranus_sub_latitudes(const double sun_to_planet_au[3],
                                  const double observer_to_planet_au[3]) {
    double pole[3];
    pole_of(uranus_pole_ra_deg, uranus_pole_dec_deg, pole);
    const SubLatitudes centric =
        planetocentric_latitudes(pole, sun_to_planet_au, observer_to_planet_au);
    const double axes = uranus_polar_radius_km / uranus_equatorial_radius_km;
    return {planetographic_deg(centric.solar_deg, axes),
            planetographic_deg(centric.observer_deg, axes)};
}

PlanetGeometry planet_geometry(Planet planet, const double sun_to_planet_au[3],
                               const double observer_to_planet_au[3], double tt_jd) {
    PlanetGeometry geometry = {};
    double from_sun[3];
    double from_observer[3];
    geometry.r_au = unit_vector(sun_to_planet_au, from_sun);
    geometry.delta_au = unit_vector(observer_to_planet_au, from_observer);
    // The Sun-planet-observer angle is that between the two vectors
    // reversed, the same as between the vectors themselves.
    geometry.phase_deg = angle_between(from_sun, from_observer) * degrees_per_radian;
    if (planet == Planet::saturn) {
        geometry.latitudes = saturn_ring_latitudes(sun_to_planet_au, observer_to_planet_au);
    } else if (planet == Planet::uranus) {
        geometry.latitudes = uranus_sub_latitudes(sun_to_planet_au, observer_to_planet_au);
    }
    geometry.tt_jd = tt_jd;
    return geometry;
}

bool moon_magnitude(double r_au, double delta_au, double phase_deg, double* magnitude) {
    if (!positive_finite(r_au) || !positive_finite(delta_au) ||
        !phase_within(phase_deg, 0.0, moon_phase_max_deg)) {
        return false;
    }
    const double phase_squared = phase_deg * phase_deg;
    const double mean_distance_au = moon_mean_distance_km / km_per_au;
    *magnitude = moon_constant + moon_phase_linear_per_deg * phase_deg +
                 moon_phase_quartic_per_deg4 * phase_squared * phase_squared +
                 5 * (std::log10(r_au) + std::log10(delta_au) - std::log10(mean_distance_au));
    return true;
}

bool sun_magnitude(double delta_au, double* magnitude) {
    if (!positive_finite(delta_au)) {
        return false;
    }
    *magnitude = sun_at_one_au + 5 * std::log10(delta_au);
    return true;
}

} // namespace orbpos
