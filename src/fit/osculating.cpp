/*
 * Turns one position and velocity into the elements of the two-body ellipse through them. The
 * angular momentum h gives the plane, the eccentricity vector the perihelion and the speed the
 * size; the anomalies then place the body on the orbit. Nothing is written to *elements unless
 * every test passes.
 */
#include "fit/osculating.hpp"

#include "base/constants.hpp"
#include "base/vector3.hpp"
#include "orbit/angles.hpp"
#include "orbit/position.hpp"

#include <cmath>

namespace orbpos {
namespace {

double degrees_in_circle(double radians) {
    return norm360(radians * degrees_per_radian);
}

} // namespace

bool osculating_elements(const double r_au[3], const double v_au_per_day[3],
                         OsculatingElements* elements) {
    const double mu = gaussian_k * gaussian_k;
    double h[3];
    cross(r_au, v_au_per_day, h);
    const double r = norm(r_au);
    const double h_norm = norm(h);
    // The tests are negated comparisons so that a NaN fails them too.
    if (!(h_norm > 0) || !(r > 0)) {
        return false;
    }
    double v_cross_h[3];
    cross(v_au_per_day, h, v_cross_h);
    double e_vec[3];
    // This vector points from the Sun to the perihelion and its length is e.
    for (int i = 0; i < 3; ++i) {
        e_vec[i] = v_cross_h[i] / mu - r_au[i] / r;
    }
    const double e = norm(e_vec);
    const double a = 1 / (2 / r - dot(v_au_per_day, v_au_per_day) / mu);
    if (!(e < 1) || !(a > 0)) {
        return false;
    }
    const double inclination = std::acos(h[2] / h_norm);
    // With no inclination both arguments are zero and atan2 still returns an angle; the perihelion
    // is measured from that same node, so the longitudes stay right.
    const double node = std::atan2(h[0], -h[1]);
    // The perihelion's longitude: the node plus the angle from the node to
    // the perihelion in the orbit's plane, measured from the node line.
    const double node_dir[3] = {std::cos(node), std::sin(node), 0};
    double in_plane[3]; // the node line turned by 90 degrees in the plane
    cross(h, node_dir, in_plane);
    // in_plane is as long as h, hence the division by h_norm; node_dir is already a unit vector.
    const double argument = std::atan2(dot(e_vec, in_plane) / h_norm, dot(e_vec, node_dir));
    const double true_anomaly =
        std::atan2(dot(r_au, in_plane) / h_norm, dot(r_au, node_dir)) - argument;
    // The difference above may lie outside -180 to 180 degrees, but the half-angle tangent repeats
    // every full turn, so it needs no reduction.
    const double eccentric =
        2 * std::atan(std::sqrt((1 - e) / (1 + e)) * std::tan(true_anomaly / 2));
    const double mean_anomaly = eccentric - e * std::sin(eccentric);
    const double mean_motion = std::sqrt(mu / (a * a * a)); // radians a day
    elements->inclination_deg = inclination * degrees_per_radian;
    elements->node_deg = degrees_in_circle(node);
    elements->perihelion_longitude_deg = degrees_in_circle(node + argument);
    elements->mean_longitude_deg = degrees_in_circle(node + argument + mean_anomaly);
    elements->mean_motion_deg_per_century = mean_motion * degrees_per_radian * julian_century_days;
    elements->eccentricity = e;
    elements->semi_major_axis_au = a;
    return true;
}

} // namespace orbpos
