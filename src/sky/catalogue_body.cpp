/*
 * Turns a catalogue orbit into a body ready for computing, and gives that body's ecliptic place at
 * a date. catalogue_body_of has to succeed first, since catalogue_body_position works from the
 * orbit and hint it sets.
 */
#include "sky/catalogue_body.hpp"

#include "base/constants.hpp"

#include <limits>

namespace orbpos {

bool catalogue_body_of(const MpcOrbit& orbit, CatalogueBody* body) {
    body->magnitude = MagnitudeParams{MagnitudeModel::none, 0, 0};
    body->hint = KeplerHint{};
    if (orbit.has_magnitude) {
        body->magnitude =
            MagnitudeParams{orbit.comet ? MagnitudeModel::comet : MagnitudeModel::asteroid,
                            orbit.absolute_magnitude, orbit.magnitude_slope};
    }
    // Perihelion distance and time also describe a parabola, whose semi-major axis is infinite;
    // gaussian_k squared is the Sun's GM in au^3/day^2.
    if (orbit.comet) {
        return orbit_from_perihelion(orbit.perihelion_distance_au, orbit.eccentricity,
                                     orbit.perihelion_jd, orbit.node_deg,
                                     orbit.perihelion_argument_deg, orbit.inclination_deg,
                                     gaussian_k * gaussian_k, &body->orbit);
    }
    return orbit_from_mean_anomaly(orbit.semi_major_axis_au, orbit.eccentricity,
                                   orbit.mean_anomaly_deg, orbit.mean_motion_deg_per_day,
                                   orbit.epoch_jd, orbit.node_deg, orbit.perihelion_argument_deg,
                                   orbit.inclination_deg, &body->orbit);
}

void catalogue_body_position(const void* body, double tt_jd, double ecliptic_au[3]) {
    const CatalogueBody& b = *static_cast<const CatalogueBody*>(body);
    // The function returns nothing, so a failed solution shows only as NaN on all three axes.
    if (!universal_position_near(b.orbit, tt_jd, &b.hint, ecliptic_au, nullptr)) {
        for (int axis = 0; axis < 3; ++axis) {
            ecliptic_au[axis] = std::numeric_limits<double>::quiet_NaN();
        }
    }
}

} // namespace orbpos
