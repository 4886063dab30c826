// A body of an element file as a position function for the sky.
#pragma once

#include "elements/element_set.hpp"

namespace orbpos {

// orbpos's own position (compute_position: lambda, beta in degrees, R in
// au) as heliocentric ecliptic-J2000 x, y, z in au.  A BodyPositionFn.
//   body         the ElementSet
//   tt_jd, days_after  the date, TT, their sum as one Julian Day, days
//   ecliptic_au  the position, au
void element_body_position(const void* body, double tt_jd, double days_after,
                           double ecliptic_au[3]);

// The body's displacement between two close dates (a minute apart): the
// same orbit and the same formulas as compute_position, in plain double,
// at both dates, and their difference, which the two computations' own
// rounding leaves within about 1e-16 au.  A BodyMotionFn.  Declines (returns
// false) where that shortcut is not as good: e above 0.95 (the solution of
// Kepler's equation sharpens near perihelion), an inclination within 1e-6
// degrees of 90 or 270 (where the latitude's formula turns over), negative
// values, a result that is not finite.  Faults are held: nothing traps.
//   body             the ElementSet
//   from_tt_jd       the first date, TT, Julian Day, days
//   to_tt_jd         the second date, days
//   displacement_au  x, y, z at to_tt_jd minus those at from_tt_jd, au
bool element_body_motion(const void* body, double from_tt_jd, double to_tt_jd,
                         double displacement_au[3]);

} // namespace orbpos
