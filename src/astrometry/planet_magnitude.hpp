// The apparent visual magnitudes V of the major planets, the Moon and the
// Sun: each body's published law from its distances, its phase angle and,
// for Saturn and Uranus, where the Sun and the observer stand above the
// ring plane or the equator.  Where a law does not hold (a phase angle or a
// ring tilt beyond the range it was fitted to) there is no magnitude.
#pragma once

namespace orbpos {

enum class Planet : unsigned char { mercury, venus, mars, jupiter, saturn, uranus, neptune };

// Where the Sun and the observer stand above a planet's equator, as seen
// from the planet's centre, degrees, [-90, 90], positive to the north pole.
struct SubLatitudes {
    double solar_deg;
    double observer_deg;
};

// What a planet's law needs.
struct PlanetGeometry {
    double r_au;      // Sun to planet, au
    double delta_au;  // observer to planet, au
    double phase_deg; // Sun-planet-observer angle, degrees, [0, 180]
    // Saturn: saturnicentric latitudes on the ring plane; Uranus:
    // planetographic latitudes; zeros for the others
    SubLatitudes latitudes;
    double tt_jd; // Neptune: the date, TT, Julian Day, days; unused for the others
};

// The apparent visual magnitude of a planet by A. Mallama and J. L. Hilton,
// "Computing apparent planetary magnitudes for The Astronomical Almanac",
// Astronomy and Computing 25 (2018) 10-24, with these ranges of phase angle
// alpha (degrees), the ranges of the observations the laws were fitted to:
//   Mercury  2 <= alpha <= 170
//   Venus    2 <= alpha <= 179
//   Mars     alpha <= 120, without the corrections for the central
//            meridian's longitude and for the season (whose tables, in
//            A. Mallama, Icarus 192 (2007) 404-416, span -0.06..+0.05
//            and -0.05..+0.09 mag)
//   Jupiter  alpha <= 130
//   Saturn   globe and rings: alpha <= 6.5 and a ring tilt of at most 27
//            degrees (the geometric mean of the solar and observer
//            latitudes where they are on the same side, else 0)
//   Uranus   alpha <= 154
//   Neptune  alpha <= 1.9 at any date; alpha <= 133.14 from the year 2000
//            (Julian epoch) on; V(1, 0) fades 0.0054 mag a year from -6.89
//            in 1980 and is held at -7.00 once it gets there (2000.37)
//   planet    which law
//   geometry  the distances, au (positive, finite), the phase angle,
//             degrees, and what the planet's law needs beside them
//   magnitude returned: V, magnitudes
// Returns false, leaving *magnitude unset, where the law gives none:
// outside its range, a distance that is not positive and finite, or a
// latitude outside [-90, 90].
bool planet_magnitude(Planet planet, const PlanetGeometry& geometry, double* magnitude);

// Where the Sun and the observer stand above Saturn's ring plane:
// saturnicentric latitudes about the pole of the IAU WGCCRE report
// (Archinal et al. 2018, Celest. Mech. Dyn. Astr. 130:22) at J2000, RA
// 40.589, Dec 83.537 degrees, ICRF (its drift, 0.006 degrees a century,
// moves V by less than 0.001 mag within five centuries of J2000).
//   sun_to_planet_au       the planet's heliocentric position, ICRF, au
//   observer_to_planet_au  the planet seen from the observer, ICRF, au
// Vectors beyond 1e100 au in any component, not finite, or of no length
// give latitudes of 0.
SubLatitudes saturn_ring_latitudes(const double sun_to_planet_au[3],
                                   const double observer_to_planet_au[3]);

// The planetographic latitudes of the Sun and the observer on Uranus,
// about the pole of the same report, RA 257.311, Dec -15.175 degrees
// (ICRF), on its spheroid of radii 25559 km and 24973 km.  The arguments
// are those of saturn_ring_latitudes.
SubLatitudes uranus_sub_latitudes(const double sun_to_planet_au[3],
                                  const double observer_to_planet_au[3]);

// A planet's geometry from its position vectors: r, delta, the phase angle
// and, for Saturn and Uranus, the latitudes above.
//   planet                 whose geometry
//   sun_to_planet_au       the planet's heliocentric position, ICRF, au
//                          (the Sun and the planet at t - tau)
//   observer_to_planet_au  the planet seen from the observer, ICRF, au
//   tt_jd                  the date, TT, Julian Day, days
// Vectors beyond 1e100 au in any component, not finite, or of no length
// give distances of 0, for which planet_magnitude gives no magnitude.
PlanetGeometry planet_geometry(Planet planet, const double sun_to_planet_au[3],
                               const double observer_to_planet_au[3], double tt_jd);

// The Moon's apparent visual magnitude by C. W. Allen, Astrophysical
// Quantities, 3rd ed. (1973), p. 144: V = -12.73 + 0.026 |alpha| +
// 4e-9 alpha^4 at 1 au from the Sun and the mean distance 384400 km from
// the observer, plus 5 log10(r / 1 au) + 5 log10(delta / 384400 km); the
// phase law holds to alpha = 150 degrees (beyond it the crescent fades
// faster than the quartic term).
//   r_au, delta_au  Sun to Moon and observer to Moon, au (positive, finite)
//   phase_deg       Sun-Moon-observer angle, degrees, [0, 150]
//   magnitude       returned: V, magnitudes
// Returns false, leaving *magnitude unset, outside those ranges.
bool moon_magnitude(double r_au, double delta_au, double phase_deg, double* magnitude);

// The Sun's apparent visual magnitude V = -26.76 + 5 log10(delta / 1 au):
// -26.76 at 1 au (C. N. A. Willmer, ApJS 236 (2018) 47, Johnson V, Vega
// system; its absolute magnitude 4.81).
//   delta_au   observer to Sun, au (positive, finite)
//   magnitude  returned: V, magnitudes
// Returns false, leaving *magnitude unset, for any other distance.
bool sun_magnitude(double delta_au, double* magnitude);

} // namespace orbpos
