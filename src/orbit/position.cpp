#include "orbit/position.hpp"

#include "base/extended.hpp"
#include "orbit/angles.hpp"
#include "orbit/kepler.hpp"

#include <cmath>

namespace orbpos {
namespace {

using ext = long double;

// The six elements evaluated at one date.
struct OrbitAtDate {
    // Angles are as the polynomials give them, not reduced to one turn.
    double mean_longitude_deg;
    double perihelion_longitude_deg;
    double node_longitude_deg;
    double inclination_deg;
    double eccentricity;
    double semi_major_axis;
};

OrbitAtDate elements_at(const ElementSet& elements, double julian_day) {
    const double centuries =
        to_double((to_extended(julian_day) - to_extended(elements.epoch)) / julian_century_days);
    // A braced list is evaluated from left to right, so a fault in the mean longitude comes before
    // one in any later element.
    return {
        element_at(elements.mean_longitude, centuries),
        element_at(elements.perihelion_longitude, centuries),
        element_at(elements.node_longitude, centuries),
        element_at(elements.inclination, centuries),
        element_at(elements.eccentricity, centuries),
        element_at(elements.semi_major_axis, centuries),
    };
}

// True anomaly nu from the eccentric anomaly, degrees, in (-180, 180].
double true_anomaly_deg(double eccentric_anomaly_deg, double eccentricity) {
    const ext e = to_extended(eccentricity);
    // An eccentricity above 1 makes the root's argument negative, which is an invalid operation.
    const ext root = sqrtl(to_extended(to_double(1.0L - e * e)));
    // After the root, as the sine was: the root's faults still come first.
    const SineCosine anomaly = sin_cos_deg(eccentric_anomaly_deg);
    // Coordinates from the focus in units of the semi-major axis; atan2l needs both signs to find
    // the quadrant. For e = 0.6 and E = 90 they are 0.8 and -0.6, so nu is about 126.87.
    const double along_minor = to_double(root * to_extended(anomaly.sine));
    const double along_major = to_double(to_extended(anomaly.cosine) - e);
    return to_double(atan2l(to_extended(along_minor), to_extended(along_major)) /
                     radians_per_degree);
}

// The latitude beta, degrees, in [-90, 90], from i (degrees), its cosine,
// the sine and cosine of u and psi (radians).  beta = arctan(tan i sin psi)
// magnifies the rounding of the stored psi, up to 2^-52 radians near psi =
// +-pi, by sin i / |cos i|; near a polar orbit beta comes instead from
// tan beta = sin i sin u / cos beta, cos beta = sqrt(cos^2 u + cos^2 i sin^2 u),
// the same angle without psi.  Neither form can fault for the finite values
// that reach it.
double latitude_deg(double inclination_deg, double cos_i, const SineCosine& along_orbit,
                    double psi) {
    if (std::fabs(cos_i) < polar_cosine_max) {
        const double sin_i = sin_deg(inclination_deg);
        const double north = to_double(to_extended(sin_i) * to_extended(along_orbit.sine));
        const ext across = to_extended(cos_i) * to_extended(along_orbit.sine);
        const ext along = to_extended(along_orbit.cosine);
        const double in_plane =
            to_double(sqrtl(to_extended(to_double(along * along + across * across))));
        return to_double(atan2l(to_extended(north), to_extended(in_plane)) / radians_per_degree);
    }
    return to_double(atanl(to_extended(to_double(to_extended(tan_deg(inclination_deg)) *
                                                 sinl(to_extended(psi))))) /
                     radians_per_degree);
}

} // namespace

// With coefficients 10, 2, 3, 4 from c0 up and T = 2: ((4 * 2 + 3) * 2 + 2) * 2 + 10 = 58. Only
// the final sum is rounded to double.
double element_at(const ElementPolynomial& element, double centuries) {
    const ext t = to_extended(centuries);
    return to_double(
        ((to_extended(element.c3) * t + to_extended(element.c2)) * t + to_extended(element.c1)) *
            t +
        to_extended(element.c0));
}

HelioPosition compute_position(const ElementSet& elements, double julian_day) {
    const OrbitAtDate orbit = elements_at(elements, julian_day);
    const double e = orbit.eccentricity;
    const double i = orbit.inclination_deg;
    const double node = orbit.node_longitude_deg;

    const double mean_anomaly = norm360(to_double(to_extended(orbit.mean_longitude_deg) -
                                                  to_extended(orbit.perihelion_longitude_deg)));
    const double eccentric_anomaly = solve_kepler(mean_anomaly, e);
    const double nu = true_anomaly_deg(eccentric_anomaly, e);
    const double u = norm360(to_double(
        to_extended(nu) + to_extended(orbit.perihelion_longitude_deg) - to_extended(node)));

    // The angle along the ecliptic from the node, radians, in (-pi, pi].
    // The cosine of u joins its sine, ahead of the product, which cannot fault.
    const double cos_i = cos_deg(i);
    const SineCosine along_orbit = sin_cos_deg(u);
    const double psi =
        to_double(atan2l(to_extended(to_double(to_extended(cos_i) * to_extended(along_orbit.sine))),
                         to_extended(along_orbit.cosine)));

    HelioPosition position = {};
    position.mean_longitude = norm360(orbit.mean_longitude_deg);
    position.longitude =
        norm360(to_double(to_extended(psi) / radians_per_degree + to_extended(node)));
    position.latitude = latitude_deg(i, cos_i, along_orbit, psi);
    const ext ee = to_extended(e);
    position.radius = to_double((1.0L - ee * ee) * to_extended(orbit.semi_major_axis) /
                                (ee * to_extended(cos_deg(nu)) + 1.0L));
    return position;
}

} // namespace orbpos
