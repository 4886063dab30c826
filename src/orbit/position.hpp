// Heliocentric ecliptic position of a body on a Keplerian orbit.
#pragma once

#include "base/constants.hpp"
#include "elements/element_set.hpp"

namespace orbpos {

struct HelioPosition {
    double mean_longitude; // L, degrees, in [0, 360]
    double longitude;      // lambda, heliocentric ecliptic longitude, degrees, in [0, 360]
    double latitude;       // beta, heliocentric ecliptic latitude, degrees, in [-90, 90]
    double radius;         // R, radius vector, in the unit of the semi-major axis
};

// The |cos i| from which on the latitude is arctan(tan i sin psi), 2^-6:
// that formula's error from the rounding of psi to a double is at most
// 2^-52 / |cos i| radians, so below 2^-46 radians (8.1e-13 degrees) there.
// An orbit closer to polar (within 0.895 degrees of i = 90 or 270) takes
// the latitude from a form without psi.
inline constexpr double polar_cosine_max = 0x1p-6;

// Computes the position of the body described by elements at a Julian Day.
//   elements     the element polynomials, in Julian centuries from their epoch
//   julian_day   the date, days
// Returns L, lambda, beta and R.  Nothing is validated: an invalid operation,
// a division by zero or an overflow is a floating-point fault, detected by
// running this under run_trapping_faults.
HelioPosition compute_position(const ElementSet& elements, double julian_day);

// The value of one element polynomial c0 + c1 T + c2 T^2 + c3 T^3 at T,
// T in Julian centuries, by Horner's rule from the highest coefficient.
double element_at(const ElementPolynomial& element, double centuries);

} // namespace orbpos
