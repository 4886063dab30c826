// Two-body motion about the Sun for every eccentricity: ellipse, parabola
// and hyperbola in one universal-variable solution of Kepler's equation.
//
// The catalogue mode computes a million bodies on many threads, so this
// works in plain double, allocates nothing, touches no global state and
// reports a non-finite value or a failed solution as a result, never as a
// floating-point fault (orbpos's own computation relies on a fault trap that
// runs on one thread at a time).
#pragma once

namespace orbpos {

// An orbit ready to be propagated: its shape, its time origin and its
// orientation in the mean ecliptic and equinox of J2000.
struct UniversalOrbit {
    double perihelion_distance_au;  // q, au, > 0
    double eccentricity;            // e, >= 0
    double gm_au3_per_day2;         // mu, the attracting mass, au^3/day^2, > 0
    double reference_jd;            // a Julian Day (TT) from which dates are counted, days
    double days_from_perihelion;    // the time since perihelion at reference_jd, days
    double perihelion_direction[3]; // P, unit vector Sun -> perihelion, ecliptic J2000
    double motion_direction[3];     // Q, unit vector of the motion at perihelion
    // From mean elements only (else 0): the mean motion n, radians a day,
    // and the semi-major axis a, au, for Kepler's own equation.
    double mean_motion_rad_per_day;
    double semi_major_axis_au;
};

// Builds an orbit from perihelion elements, as a comet's catalogue line
// gives them.
//   perihelion_distance_au   q, au
//   eccentricity             e, dimensionless, any e >= 0
//   perihelion_jd            T, the time of perihelion passage, Julian Day (TT)
//   node_deg                 longitude of the ascending node, degrees
//   perihelion_argument_deg  argument of perihelion, degrees
//   inclination_deg          inclination, degrees
//   gm_au3_per_day2          mu, au^3/day^2 (the Sun's: gaussian_k squared)
// Returns false, leaving *orbit unspecified, if a value is not finite,
// q or mu is not positive or e is negative.
bool orbit_from_perihelion(double perihelion_distance_au, double eccentricity, double perihelion_jd,
                           double node_deg, double perihelion_argument_deg, double inclination_deg,
                           double gm_au3_per_day2, UniversalOrbit* orbit);

// Builds an elliptic orbit from mean elements, as a minor planet's catalogue
// line gives them.  The mass is taken as n^2 a^3, so the body keeps the
// line's own mean motion whatever rounding its a and n carry.
//   semi_major_axis_au        a, au
//   eccentricity              e, dimensionless, 0 <= e < 1
//   mean_anomaly_deg          M at the epoch, degrees
//   mean_motion_deg_per_day   n, degrees a day
//   epoch_jd                  the epoch of M, Julian Day (TT)
//   node_deg, perihelion_argument_deg, inclination_deg   as above, degrees
// Returns false if a value is not finite, a, n or 1 - e is not positive, or
// e is negative.
bool orbit_from_mean_anomaly(double semi_major_axis_au, double eccentricity,
                             double mean_anomaly_deg, double mean_motion_deg_per_day,
                             double epoch_jd, double node_deg, double perihelion_argument_deg,
                             double inclination_deg, UniversalOrbit* orbit);

// Heliocentric position and velocity on an orbit at a date.
//   orbit      from one of the two builders above
//   tt_jd      the date, Julian Day (TT)
//   position   returned: x, y, z, au, mean ecliptic and equinox of J2000
//   velocity   returned: au/day, same frame (may be nullptr)
// Returns false if the date is not finite, the solution did not settle within
// its bound, or a result is not finite (a hyperbolic body so far out that
// its values overflow); position and velocity are then unspecified.
bool universal_position(const UniversalOrbit& orbit, double tt_jd, double position[3],
                        double velocity[3]);

// The last solution on an orbit, from which the next, a little later or
// earlier, starts: the catalogue mode computes each body at three dates
// within the light-time.
struct KeplerHint {
    bool valid;          // false: no solution yet
    double elapsed_days; // the time from perihelion it solved, within the orbit's repetition
    double s;            // the universal variable there
    double radius_au;    // r there
};

// As universal_position, starting the solution from *hint when it is valid
// (else as universal_position starts), and leaving the solution in *hint.
// The result is the same to the rounding: only the number of corrections
// changes, usually to one.  An ellipse of mean elements with e below 0.8
// is solved by Kepler's equation in the eccentric anomaly instead (two
// sines and cosines where the universal variable takes more), the same
// orbit to the rounding; *hint is then left as it was.
//   hint  the body's own hint, or nullptr
bool universal_position_near(const UniversalOrbit& orbit, double tt_jd, KeplerHint* hint,
                             double position[3], double velocity[3]);

// The Stumpff functions c0..c3 at x: c0 = cos sqrt(x), c1 = sin sqrt(x) / sqrt(x),
// c2 = (1 - cos sqrt(x)) / x, c3 = (sqrt(x) - sin sqrt(x)) / x^(3/2), continued
// through x = 0 and to x < 0 with the hyperbolic functions.
//   x   dimensionless
//   c   returned: c0, c1, c2, c3
void stumpff(double x, double c[4]);

} // namespace orbpos
