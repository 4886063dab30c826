// The frame of an orbit's plane: the unit vectors towards the perihelion
// and along the motion there, in the frame the elements are referred to.
#pragma once

namespace orbpos {

struct PerihelionFrame {
    double p[3]; // P, unit vector from the Sun towards the perihelion
    double q[3]; // Q, unit vector 90 degrees further along the orbit
};

// The frame of the orbit with these angles, radians:
//   node_rad        longitude of the ascending node
//   argument_rad    argument of perihelion, from the node
//   inclination_rad inclination to the reference plane
// A position x, y in the orbit's plane (x towards the perihelion) is
// x P + y Q.
PerihelionFrame perihelion_frame(double node_rad, double argument_rad, double inclination_rad);

} // namespace orbpos
