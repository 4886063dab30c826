// Catalogue orbits moved from their epoch to another date under the
// perturbers: heliocentric osculating elements at the epoch in, the same
// at the date out.
//
// The catalogue's elements and the new date are TT, taken as TDB (1.7 ms
// apart at most).  The motion is computed in the barycentric frame of the
// kernel: the Sun's barycentric state from the kernel is added at the epoch
// and taken off at the date.  A comet moves under gravity alone: the
// catalogue gives no non-gravitational parameters.
#pragma once

#include "catalogue/mpc_orbit.hpp"
#include "ephemeris/spk_kernel.hpp"
#include "propagate/orbit_state.hpp"

#include <cstddef>
#include <string>

namespace orbpos {

// One orbit at its new date.
struct MovedOrbit {
    bool moved;                  // false: reason says why not
    OsculatingElements elements; // heliocentric, ecliptic of J2000, GM = k^2
    bool close_approach;         // passed within close_approach_flag_au of a perturber
    int closest_perturber;       // its index in perturbers, or -1
    double closest_au;           // how close, au
    double closest_tdb_jd;       // when, TDB Julian Day
    std::string reason;          // lower case, for "command: FILE:LINE: reason"
};

// Moves orbits[0..count), which share one epoch, to to_tdb_jd (TDB Julian
// Day), all in one propagation so that they share the perturbers' places
// at each step; where that propagation fails, each orbit is moved alone,
// so that one body's failure (a collision) is its own.
//   kernel   the planetary kernel, one a thread
//   count    1..propagation_bodies_max
//   moved    filled, one a body: moved, or its reason
// Returns false with *error only when the kernel does not give the Sun at
// the epoch or the date, or count is out of range (nothing moved then).
bool move_orbits(SpkKernel* kernel, const MpcOrbit* orbits, std::size_t count, double to_tdb_jd,
                 MovedOrbit* moved, std::string* error);

// The catalogue orbit that the moved elements stand for: the source's
// designation and magnitude parameters, the epoch (year, month, day with
// its fraction, Julian Day) and the elements of at_date.  A comet keeps its
// perihelion time and distance; an open orbit has no a, n or M (0).
MpcOrbit moved_mpc_orbit(const MpcOrbit& source, const OsculatingElements& at_date);

// The words of a close approach, for a warning: "passes 0.0123 au from
// Mars at TDB JD 2461234.5".
std::string close_approach_text(const MovedOrbit& moved);

} // namespace orbpos
