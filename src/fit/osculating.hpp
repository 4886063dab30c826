// Osculating elements from a position and a velocity, the fit's start.
#pragma once

namespace orbpos {

// Elements in the angles orbpos uses, degrees; J2000 ecliptic frame.
struct OsculatingElements {
    double mean_longitude_deg;
    double mean_motion_deg_per_century;
    double perihelion_longitude_deg;
    double node_deg;
    double inclination_deg;
    double eccentricity;
    double semi_major_axis_au;
};

// The two-body orbit about the Sun (Gaussian constant) through position r
// (au) with velocity v (au/day).  Returns false for an orbit that is not an
// ellipse (e >= 1, a <= 0) or has no plane (r and v parallel).
bool osculating_elements(const double r_au[3], const double v_au_per_day[3],
                         OsculatingElements* elements);

} // namespace orbpos
