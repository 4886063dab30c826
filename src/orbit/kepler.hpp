// Kepler's equation E - (e/radians_per_degree) sin E = M, in degrees.
#pragma once

namespace orbpos {

// A correction of at most this magnitude, in degrees, ends the iteration.
inline constexpr double kepler_tolerance_deg = 1e-10;

// Solves Kepler's equation for the eccentric anomaly.
//   mean_anomaly_deg  M, degrees, any range
//   eccentricity      e, dimensionless
// Returns E in degrees, not reduced into [0, 360).
// Newton's iteration from E = M, ending once the correction just applied is
// at most kepler_tolerance_deg.  That iteration settles within ten
// corrections for e <= 0.97; where it does not settle promptly and |e| < 1,
// a safeguarded Newton solve of the same equation gives the root instead.
// For |e| >= 1 the iteration stops after its bound and the last E is
// returned.
double solve_kepler(double mean_anomaly_deg, double eccentricity);

// How solve_kepler reached its result, for tests and measurements.
struct KeplerTrace {
    double eccentric_anomaly_deg;
    int plain_corrections;       // corrections of the plain iteration
    int safeguarded_corrections; // steps of the safeguarded solve, 0 if not used
};

KeplerTrace solve_kepler_traced(double mean_anomaly_deg, double eccentricity);

// One Newton correction of Kepler's equation at the eccentric anomaly E:
//   (sin E (e/radians_per_degree) + (M - E)) / (1 - cos E e), degrees; all angles in degrees.
double kepler_correction(double mean_anomaly_deg, double eccentricity, double anomaly_deg);

} // namespace orbpos
