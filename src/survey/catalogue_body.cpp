/*
 * Turns one parsed catalogue line into an orbit, then gives its position at a date and small
 * displacements around the last position. catalogue_body_of has to run first, since it resets the
 * solver's hint and the stored state. A successful catalogue_body_position leaves position and
 * velocity in the body's mutable fields, and catalogue_body_motion extrapolates from them without
 * solving the orbit again. A failed position clears has_state, so motion declines until a later
 * position succeeds.
 */
#include "survey/catalogue_body.hpp"

#include "base/constants.hpp"
#include "base/vector3.hpp"

#include <cmath>
#include <limits>

namespace orbpos {

bool catalogue_body_of(const MpcOrbit& orbit, CatalogueBody* body) {
    body->magnitude = MagnitudeParams{MagnitudeModel::none, 0, 0};
    // The hint and the state belong to one orbit: left over from a body filled earlier, they would
    // start the solver or a displacement from the wrong one.
    body->hint = KeplerHint{};
    body->has_state = false;
    if (orbit.has_magnitude) {
        body->magnitude =
            MagnitudeParams{orbit.comet ? MagnitudeModel::comet : MagnitudeModel::asteroid,
                            orbit.absolute_magnitude, orbit.magnitude_slope};
    }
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

void catalogue_body_position(const void* body, double tt_jd, double days_after,
                             double ecliptic_au[3]) {
    // The body arrives as const, yet its mutable hint and state are written here, so two threads
    // must not use one body at once.
    const CatalogueBody& b = *static_cast<const CatalogueBody*>(body);
    b.has_state = universal_position_near(b.orbit, tt_jd + days_after, &b.hint, ecliptic_au,
                                          b.state_velocity_au_per_day);
    if (!b.has_state) {
        for (int axis = 0; axis < 3; ++axis) {
            ecliptic_au[axis] = std::numeric_limits<double>::quiet_NaN();
        }
        return;
    }
    b.state_jd = tt_jd;
    for (int axis = 0; axis < 3; ++axis) {
        b.state_position_au[axis] = ecliptic_au[axis];
    }
}

bool catalogue_body_motion(const void* body, double from_tt_jd, double to_tt_jd,
                           double displacement_au[3]) {
    const CatalogueBody& b = *static_cast<const CatalogueBody*>(body);
    if (!b.has_state) {
        return false;
    }
    const double* x = b.state_position_au;
    const double* v = b.state_velocity_au_per_day;
    const double r = norm(x);
    const double speed = norm(v);
    const double from = from_tt_jd - b.state_jd;
    const double to = to_tt_jd - b.state_jd;
    const double reach = std::fmax(std::fabs(from), std::fabs(to));
    // The jerk of two-body motion is at most 4 mu v / r^3; r may shrink to
    // half over the reach before that bound is given up.
    const double nearest = r - speed * reach;
    // Written as a negation so that a not-a-number distance declines as well.
    if (!(nearest > r / 2)) {
        return false;
    }
    // The cubic term moves the displacement by at most jerk |to^3 - from^3| / 6;
    // the terms after it are smaller still while the reach is a small part
    // of the orbit's own time scale, sqrt(r^3 / mu).
    const double mu = b.orbit.gm_au3_per_day2;
    const double nearest_cubed = nearest * nearest * nearest;
    const double jerk = 4 * mu * speed / nearest_cubed;
    // At 1 au, with mu near 2.96e-4, the first test allows a reach of about 0.58 day. The second
    // is tighter: at 0.0172 au a day, going from 0 to 0.005 day gives about 4e-13 au and passes a
    // limit of 1e-12, while 0 to 0.01 day gives about 3.4e-12 and declines.
    if (!(reach * reach * mu / nearest_cubed < 1e-4) ||
        !(jerk * std::fabs(to * to * to - from * from * from) / 6 <= displacement_error_max_au)) {
        return false;
    }
    // pull times x is the acceleration at the stored position, towards the Sun by its minus sign.
    // Taking the series at from away from the series at to cancels x itself, so a small
    // displacement keeps its digits.
    const double pull = -mu / (r * r * r);
    for (int axis = 0; axis < 3; ++axis) {
        displacement_au[axis] =
            v[axis] * (to - from) + 0.5 * pull * x[axis] * (to * to - from * from);
    }
    return true;
}

} // namespace orbpos
