// What a catalogue's orbit line means beyond its fields: the element set it
// stands for, its kind of orbit, and how long two-body elements of that
// kind stay good.  orbpos-import writes these into its files; orbpos-sky's
// catalogue mode uses them for the bodies it computes straight from lines.
#pragma once

#include "catalogue/mpc_orbit.hpp"
#include "elements/element_set.hpp"

namespace orbpos {

// The 25 values of an orbit's element file: the osculating elements held
// constant, only the mean longitude moving.
//   epoch = the epoch of osculation; L = M + argument of perihelion + node,
//   reduced into [0, 360), moving 36525 n degrees per Julian century;
//   perihelion longitude = argument + node; node, i, e and a as given.
ElementSet elements_of(const MpcOrbit& orbit);

// The kinds of orbit whose files go stale at their own pace.
enum class OrbitKind { main_belt, near_earth, distant, comet };

// The kind of an orbit.  For a minor planet: near_earth if its perihelion
// distance a (1 - e) is under 1.3 au, distant if it is 5.5 au or more
// (beyond Jupiter's orbit: Centaurs and the trans-Neptunian objects),
// main_belt otherwise (Mars-crossers, the belt, Hildas and Jupiter's Trojans
// too).  For a comet's line: distant if the comet is 5.5 au or more from the
// Sun at the epoch, comet otherwise.
OrbitKind orbit_kind(const MpcOrbit& orbit);

// Days either side of the epoch within which a file of the kind was measured
// to stay within 1 arcsecond of the body's heliocentric direction under the
// Sun and the planets of JPL DE431 (tests/import/validity_windows.cpp).
double validity_window_days(OrbitKind kind);

// The bodies that window was measured for, as the file's comment names them.
const char* validity_window_bodies(OrbitKind kind);

} // namespace orbpos
