// A catalogue orbit as a state and a state as osculating elements.
//
// The Minor Planet Center's elements are heliocentric osculating elements
// with GM = k^2 (the Gaussian constant, base/constants.hpp), referred to the
// ecliptic of J2000 on the ICRF (the ICRF equator turned by 84381.448"
// about x).  Their epoch is TT; it is taken as TDB, 1.7 ms apart at most
// (under 50 m of a main-belt body's motion).
#pragma once

#include "catalogue/mpc_orbit.hpp"

namespace orbpos {

// The heliocentric state of a catalogue orbit at its epoch, ICRF axes, au
// and au/day, through the universal-variable solution (any eccentricity).
// Returns false if the orbit's values give no conic (not finite, q or a not
// positive).
bool mpc_orbit_state(const MpcOrbit& orbit, double position_au[3], double velocity_au_per_day[3]);

// Osculating heliocentric elements, ecliptic of J2000, GM = k^2.
struct OsculatingElements {
    double epoch_jd;                // the date they osculate at (TDB taken as TT)
    double perihelion_distance_au;  // q
    double eccentricity;            // e
    double inclination_deg;         // i, 0..180
    double node_deg;                // longitude of the ascending node, 0..360
    double perihelion_argument_deg; // argument of perihelion, 0..360
    double perihelion_jd;           // T, the nearest perihelion passage
    double mean_anomaly_deg;        // M at the epoch, 0..360 (e < 1; else 0)
    double semi_major_axis_au;      // a (e < 1; else 0)
    double mean_motion_deg_per_day; // n (e < 1; else 0)
};

// The osculating elements of a heliocentric state, ICRF axes.
// Returns false if the state is not finite or gives no orbit (at the Sun,
// or moving along a line through it).
bool osculating_elements(const double position_au[3], const double velocity_au_per_day[3],
                         double epoch_jd, OsculatingElements* elements);

} // namespace orbpos
