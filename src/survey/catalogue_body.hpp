// A body of a catalogue line, ready for its place on the sky.
#pragma once

#include "astrometry/sky_place.hpp"
#include "catalogue/mpc_orbit.hpp"
#include "orbit/universal_kepler.hpp"

namespace orbpos {

struct CatalogueBody {
    UniversalOrbit orbit;
    MagnitudeParams magnitude;
    // Where the last position's solution ended, for the next one: the
    // body is computed at dates a light-time apart.
    mutable KeplerHint hint;
    // The last position computed, and the velocity there, from which the
    // body's displacements are reckoned.
    mutable bool has_state;
    mutable double state_jd;             // TT, days
    mutable double state_position_au[3]; // ecliptic J2000, au
    mutable double state_velocity_au_per_day[3];
};

// The body of a catalogue line: a minor planet from its mean anomaly, its
// mean motion and its semi-major axis (the mass n^2 a^3, so it keeps the
// line's own n, as orbpos-import's element file does); a comet from its
// perihelion elements and the Sun's mass k^2, for every eccentricity.
// Returns false if the values make no orbit (see universal_kepler.hpp).
bool catalogue_body_of(const MpcOrbit& orbit, CatalogueBody* body);

// The body's heliocentric ecliptic-J2000 position at a date: a
// BodyPositionFn.  A date at which the orbit has no finite position gives
// not-a-number coordinates, so the place is not finite and the line is
// refused.
//   body         a CatalogueBody
//   tt_jd        the date, TT, Julian Day, days
//   ecliptic_au  returned, au
void catalogue_body_position(const void* body, double tt_jd, double days_after,
                             double ecliptic_au[3]);

// The body's displacement between two dates near its last computed
// position, from that position's velocity and the Sun's pull on it:
// x(t0 + s) = x + v s + a s^2 / 2.  A BodyMotionFn.  Declines (returns
// false) where the third-order term could move the displacement by more
// than 1e-12 au (a body close to the Sun, or dates far from the last
// position's) or there is no position yet.
//   body             a CatalogueBody
//   from_tt_jd       the first date, TT, Julian Day, days
//   to_tt_jd         the second date, days
//   displacement_au  the position at to_tt_jd minus that at from_tt_jd, au
bool catalogue_body_motion(const void* body, double from_tt_jd, double to_tt_jd,
                           double displacement_au[3]);

} // namespace orbpos
