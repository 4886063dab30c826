/*
 * Converts both ways between orbital elements, in the ecliptic frame, and a position and velocity
 * on ICRF axes. Elements are first reduced to perihelion distance, eccentricity and perihelion
 * time, a form that suits ellipse, parabola and hyperbola alike, then solved at the epoch and
 * rotated to the equator. The way back rotates into the ecliptic first, takes the orbit's plane
 * and perihelion from the angular momentum and eccentricity vectors, and derives the perihelion
 * time from the universal variable. The functions share no state.
 */
#include "propagate/orbit_state.hpp"

#include "base/constants.hpp"
#include "base/vector3.hpp"
#include "orbit/universal_kepler.hpp"

#include <cmath>

namespace orbpos {
namespace {

// Both directions must use the same GM, or elements turned into a state and back would describe a
// different orbit.
constexpr double gm = sun_gm_au3_per_day2;

// The ecliptic of J2000 to the ICRF equator and back, about x.
void ecliptic_to_icrf(const double in[3], double out[3]) {
    const double c = std::cos(j2000_obliquity_rad);
    const double s = std::sin(j2000_obliquity_rad);
    out[0] = in[0];
    out[1] = c * in[1] - s * in[2];
    out[2] = s * in[1] + c * in[2];
}

// The transpose of the rotation above, which is its inverse; both must keep the same angle.
void icrf_to_ecliptic(const double in[3], double out[3]) {
    const double c = std::cos(j2000_obliquity_rad);
    const double s = std::sin(j2000_obliquity_rad);
    out[0] = in[0];
    out[1] = c * in[1] + s * in[2];
    out[2] = -s * in[1] + c * in[2];
}

// fmod keeps the sign of its argument, so a negative angle needs one more turn: -30 degrees
// becomes 330.
double degrees_0_360(double radians) {
    const double d = std::fmod(radians * degrees_per_radian, 360.0);
    return d < 0 ? d + 360.0 : d;
}

bool finite3(const double v[3]) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

} // namespace

bool mpc_orbit_state(const MpcOrbit& orbit, double position_au[3], double velocity_au_per_day[3]) {
    double q = orbit.perihelion_distance_au;
    double perihelion_jd = orbit.perihelion_jd;
    if (!orbit.comet) {
        // The conic of GM = k^2 through the line's a, e and M at its epoch.
        const double a = orbit.semi_major_axis_au;
        // Written as a negated comparison so that a NaN axis is refused along with zero and
        // negative ones.
        if (!(a > 0) || !std::isfinite(a)) {
            return false;
        }
        const double n = std::sqrt(gm / (a * a * a));
        // remainder brings M into -180..180, so the perihelion found is the nearest: M = 350
        // becomes -10, and perihelion falls 10 degrees of mean motion after the epoch, not 350
        // before it.
        const double m = std::remainder(orbit.mean_anomaly_deg, 360.0) * radians_per_degree;
        q = a * (1.0 - orbit.eccentricity);
        perihelion_jd = orbit.epoch_jd - m / n;
    }
    UniversalOrbit conic = {};
    if (!orbit_from_perihelion(q, orbit.eccentricity, perihelion_jd, orbit.node_deg,
                               orbit.perihelion_argument_deg, orbit.inclination_deg, gm, &conic)) {
        return false;
    }
    double position[3];
    double velocity[3];
    if (!universal_position(conic, orbit.epoch_jd, position, velocity)) {
        return false;
    }
    ecliptic_to_icrf(position, position_au);
    ecliptic_to_icrf(velocity, velocity_au_per_day);
    return true;
}

bool osculating_elements(const double position_au[3], const double velocity_au_per_day[3],
                         double epoch_jd, OsculatingElements* elements) {
    if (!finite3(position_au) || !finite3(velocity_au_per_day) || !std::isfinite(epoch_jd)) {
        return false;
    }
    double r[3];
    double v[3];
    icrf_to_ecliptic(position_au, r);
    icrf_to_ecliptic(velocity_au_per_day, v);
    double h[3];
    cross(r, v, h);
    const double radius = norm(r);
    const double h_size = norm(h);
    if (!(radius > 0) || !(h_size > 0)) {
        return false;
    }
    double vxh[3];
    cross(v, h, vxh);
    double e_vector[3];
    for (int axis = 0; axis < 3; ++axis) {
        // This vector points from the Sun to perihelion and its length is the eccentricity.
        e_vector[axis] = vxh[axis] / gm - r[axis] / radius;
    }
    const double e = norm(e_vector);
    // h^2 / GM is the semi-latus rectum; dividing by 1 + e gives q without a semi-major axis,
    // which a parabola lacks.
    const double q = h_size * h_size / (gm * (1.0 + e));
    const double node = std::atan2(h[0], -h[1]);
    // atan2 of both components stays accurate near 0 and 180 degrees, where an arc cosine would
    // lose digits.
    const double inclination = std::atan2(std::hypot(h[0], h[1]), h[2]);
    // The node's direction and the one 90 degrees on in the orbit's plane.
    const double node_direction[3] = {std::cos(node), std::sin(node), 0.0};
    double normal[3] = {h[0] / h_size, h[1] / h_size, h[2] / h_size};
    double beyond[3];
    cross(normal, node_direction, beyond);
    // A circle has no perihelion: it is put at the node.
    const double argument =
        e > 0 ? std::atan2(dot(e_vector, beyond), dot(e_vector, node_direction)) : 0.0;
    // The universal variable s from the perihelion: r.v = GM e s c1(beta s^2)
    // and r = q + GM e s^2 c2, beta = GM (1 - e) / q; time = q s c1 + GM s^3 c3.
    const double beta = gm * (1.0 - e) / q;
    const double rv = dot(r, v);
    double s = 0.0;
    if (e > 0) {
        if (beta > 0) {
            const double root = std::sqrt(beta);
            // The two arguments are the sine and cosine of the eccentric anomaly, so the inbound
            // and outbound halves are told apart and s lies within half a revolution of
            // perihelion.
            s = std::atan2(root * rv / (gm * e), 1.0 - beta * (radius - q) / (gm * e)) / root;
        } else if (beta < 0) {
            const double root = std::sqrt(-beta);
            // The hyperbolic sine is one-to-one, so r.v alone settles both size and sign.
            s = std::asinh(root * rv / (gm * e)) / root;
        } else {
            s = rv / (gm * e);
        }
    } else {
        // On a circle the anomaly is the angle from the node.
        const double along = std::atan2(dot(r, beyond), dot(r, node_direction));
        // With e = 0, beta is GM / q and positive, so the root is real.
        s = along / std::sqrt(beta);
    }
    double c[4];
    stumpff(beta * s * s, c);
    const double since_perihelion = q * s * c[1] + gm * s * s * s * c[3];
    OsculatingElements out = {};
    out.epoch_jd = epoch_jd;
    out.perihelion_distance_au = q;
    out.eccentricity = e;
    out.inclination_deg = inclination * degrees_per_radian;
    out.node_deg = degrees_0_360(node);
    out.perihelion_argument_deg = degrees_0_360(argument);
    out.perihelion_jd = epoch_jd - since_perihelion;
    // For e of 1 or more these three fields keep the zeros out was initialised with.
    if (e < 1.0) {
        const double a = q / (1.0 - e);
        const double n = std::sqrt(gm / (a * a * a));
        out.semi_major_axis_au = a;
        out.mean_motion_deg_per_day = n * degrees_per_radian;
        out.mean_anomaly_deg = degrees_0_360(n * since_perihelion);
    }
    // Tested before the copy, so a refused state leaves the caller's elements untouched.
    if (!std::isfinite(out.perihelion_jd) || !std::isfinite(out.perihelion_distance_au)) {
        return false;
    }
    *elements = out;
    return true;
}

} // namespace orbpos
