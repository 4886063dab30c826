/*
 * Builds P and Q in closed form, as the first two columns of the rotation Rz(node) Rx(inclination)
 * Rz(argument).
 */
#include "orbit/perihelion_frame.hpp"

#include <cmath>

namespace orbpos {

PerihelionFrame perihelion_frame(double node_rad, double argument_rad, double inclination_rad) {
    const double sn = std::sin(node_rad);
    const double cn = std::cos(node_rad);
    const double sw = std::sin(argument_rad);
    const double cw = std::cos(argument_rad);
    const double si = std::sin(inclination_rad);
    const double ci = std::cos(inclination_rad);
    // Q is P with the argument advanced by 90 degrees: cw becomes -sw and sw becomes cw.
    return {{cw * cn - sw * sn * ci, cw * sn + sw * cn * ci, sw * si},
            {-sw * cn - cw * sn * ci, -sw * sn + cw * cn * ci, cw * si}};
}

} // namespace orbpos
