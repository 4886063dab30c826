// A body of an element file as a position function for the sky.
#pragma once

#include "elements/element_set.hpp"

namespace orbpos {

// orbpos's own position (compute_position: lambda, beta in degrees, R in
// au) as heliocentric ecliptic-J2000 x, y, z in au.  A BodyPositionFn.
//   body         the ElementSet
//   tt_jd        the date, TT, Julian Day, days
//   ecliptic_au  the position, au
void element_body_position(const void* body, double tt_jd, double ecliptic_au[3]);

} // namespace orbpos
