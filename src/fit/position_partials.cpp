/*
 * Computes a position and its exact derivatives by six elements in one pass. The elements are
 * first evaluated at the date and Kepler's equation solved. Derivatives are then formed in the
 * orbit's plane, carried into space on the axes p and q, and last combined into those by the
 * file's own angles, per degree.
 */
#include "fit/position_partials.hpp"

#include "base/vector3.hpp"
#include "orbit/angles.hpp"
#include "orbit/kepler.hpp"
#include "orbit/perihelion_frame.hpp"
#include "orbit/position.hpp"

#include <cmath>

namespace orbpos {

PositionPartials position_partials(const ElementSet& elements, double julian_day) {
    const double t = (julian_day - elements.epoch) / julian_century_days;
    const double mean_longitude = element_at(elements.mean_longitude, t);
    const double perihelion = element_at(elements.perihelion_longitude, t);
    const double node_deg = element_at(elements.node_longitude, t);
    const double i = element_at(elements.inclination, t) * radians_per_degree;
    const double e = element_at(elements.eccentricity, t);
    const double a = element_at(elements.semi_major_axis, t);

    const double big_e = solve_kepler(mean_longitude - perihelion, e) * radians_per_degree;
    const double ce = std::cos(big_e);
    const double se = std::sin(big_e);
    const double root = std::sqrt(1 - e * e);
    // d is the Sun's distance over a, and 1 / d is the derivative of E by the mean anomaly; it
    // stays above zero while e < 1.
    const double d = 1 - e * ce;
    // In the orbit's plane: the position and its derivatives by the mean
    // anomaly (per radian) and by e at a fixed mean anomaly.
    const double x = a * (ce - e);
    const double y = a * root * se;
    const double x_m = -a * se / d;
    const double y_m = a * root * ce / d;
    // At a fixed mean anomaly E itself moves with e, by se / d, which gives the first term of each
    // line. For e = 0 and E = 90 degrees, x_e is -2a and y_e is 0.
    const double x_e = -a * se * se / d - a;
    const double y_e = a * (root * ce * se / d - e * se / root);

    const PerihelionFrame f = perihelion_frame(node_deg * radians_per_degree,
                                               (perihelion - node_deg) * radians_per_degree, i);
    const double node_direction[3] = {std::cos(node_deg * radians_per_degree),
                                      std::sin(node_deg * radians_per_degree), 0.0};
    PositionPartials out = {};
    double by_omega[3];
    double by_anomaly[3];
    for (int c = 0; c < 3; ++c) {
        out.xyz_au[c] = x * f.p[c] + y * f.q[c];
        by_anomaly[c] = x_m * f.p[c] + y_m * f.q[c];
        // A turn within the plane carries p towards q and q towards -p.
        by_omega[c] = x * f.q[c] - y * f.p[c];
        out.by_element[eccentricity_index][c] = x_e * f.p[c] + y_e * f.q[c];
        // The position is proportional to a, the mean longitude being an element of its own that a
        // does not alter.
        out.by_element[semi_major_axis_index][c] = out.xyz_au[c] / a;
    }
    const double z_axis[3] = {0.0, 0.0, 1.0};
    double by_node_turn[3]; // turning the whole orbit about the ecliptic pole
    double by_inclination[3];
    cross(z_axis, out.xyz_au, by_node_turn);
    // Tilting the plane is a turn about the node line, so its derivative is that axis crossed with
    // the position.
    cross(node_direction, out.xyz_au, by_inclination);
    // M = L - perihelion and omega = perihelion - node: the file's angles
    // move them together.
    for (int c = 0; c < 3; ++c) {
        out.by_element[mean_longitude_index][c] = by_anomaly[c] * radians_per_degree;
        // One degree more of perihelion adds one to omega and takes one from M.
        out.by_element[perihelion_longitude_index][c] =
            (by_omega[c] - by_anomaly[c]) * radians_per_degree;
        // A larger node turns the orbit but lowers omega equally; at zero inclination the two
        // cancel and the derivative is zero.
        out.by_element[node_longitude_index][c] =
            (by_node_turn[c] - by_omega[c]) * radians_per_degree;
        out.by_element[inclination_index][c] = by_inclination[c] * radians_per_degree;
    }
    return out;
}

} // namespace orbpos
