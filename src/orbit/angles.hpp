// Degree-based angle functions used by the orbit computation.
//
// Angles cross every interface of the program in degrees.  Each function
// takes and gives doubles; its intermediates are extended precision.
#pragma once

#include "base/constants.hpp"

namespace orbpos {

// A full turn in degrees, the modulus of angle reduction.
inline constexpr double full_circle_deg = 360.0;

// Sine, cosine and tangent of an angle in degrees.  The argument is not
// reduced first: it is multiplied by radians_per_degree and the radian function is applied.
double sin_deg(double angle_deg);
double cos_deg(double angle_deg);
double tan_deg(double angle_deg);

// The sine and the cosine of one angle in degrees, as a pair.
struct SineCosine {
    double sine;
    double cosine;
};

// Sine and cosine of angle_deg, degrees, computed together.
// Returns {sin_deg(angle_deg), cos_deg(angle_deg)} bit for bit, faults
// included: the library's joint sine and cosine gives the same extended
// results as its separate sine and cosine and raises the same faults, for
// about half the cost of the two.
SineCosine sin_cos_deg(double angle_deg);

// Reduces an angle in degrees into [0, 360): the floating-point remainder of
// angle_deg / 360, which keeps the sign of angle_deg, plus 360 if it is below 0.
// A tiny negative remainder can give exactly 360, and -360 gives -0.
double norm360(double angle_deg);

} // namespace orbpos
