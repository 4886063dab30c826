#include "orbit/kepler.hpp"

#include "base/extended.hpp"
#include "orbit/angles.hpp"

#include <cmath>

namespace orbpos {
namespace {

// For e <= 0.97 the plain iteration settles within ten corrections; a run of
// 100 without settling means the start E = M sits where Newton's method
// crawls (high e, small M) and would need thousands more.
constexpr int plain_correction_bound = 100;

// The root lies within |e|/radians_per_degree (at most 57.3) degrees of M; an E this far
// away has run off and would only grow until it overflows.
constexpr double stray_bound_deg = 1e6;

// A bound the solve never meets: bisection alone narrows the widest bracket
// (about 117 degrees) to adjacent doubles in some 60 halvings, and over a
// dense grid of e in [0.97, 1) and M in (0, 360) no solve took more than 23.
constexpr int safeguarded_step_bound = 200;

double add(double a, double b) {
    return to_double(to_extended(a) + to_extended(b));
}

// Newton's method kept inside a bracket that holds the root, bisecting
// whenever a step would leave it.  Requires |e| < 1, where the equation has
// exactly one root and f(E) = E - (e/radians_per_degree) sin E - M is increasing.
double solve_safeguarded(double mean_anomaly_deg, double eccentricity, int* steps) {
    const double reach_deg =
        to_double(fabsl(to_extended(eccentricity)) / radians_per_degree + 1.0L);
    double low = to_double(to_extended(mean_anomaly_deg) - to_extended(reach_deg));
    double high = to_double(to_extended(mean_anomaly_deg) + to_extended(reach_deg));
    double anomaly = mean_anomaly_deg;
    for (*steps = 1; *steps <= safeguarded_step_bound; ++*steps) {
        const double correction = kepler_correction(mean_anomaly_deg, eccentricity, anomaly);
        const double next = add(anomaly, correction);
        // Convergence is tested before the bracket, so a converged step that
        // rounds onto an end of the bracket is accepted.
        if (std::fabs(correction) <= kepler_tolerance_deg) {
            return next;
        }
        // A positive correction means E is below the root.
        if (correction > 0) {
            low = anomaly;
        } else {
            high = anomaly;
        }
        if (next > low && next < high) {
            anomaly = next;
        } else {
            const double middle = to_double((to_extended(low) + to_extended(high)) / 2);
            if (middle <= low || middle >= high) {
                return middle; // the bracket is down to adjacent doubles
            }
            anomaly = middle;
        }
    }
    return anomaly;
}

} // namespace

double kepler_correction(double mean_anomaly_deg, double eccentricity, double anomaly_deg) {
    // The cosine joins the sine, ahead of the numerator: it faults only on
    // an angle whose sine has faulted first, so the first fault stays the
    // one the formula order gives.
    const SineCosine angle = sin_cos_deg(anomaly_deg);
    const long double numerator =
        to_extended(angle.sine) * (to_extended(eccentricity) / radians_per_degree) +
        (to_extended(mean_anomaly_deg) - to_extended(anomaly_deg));
    const long double denominator = 1.0L - to_extended(angle.cosine) * to_extended(eccentricity);
    return to_double(numerator / denominator);
}

KeplerTrace solve_kepler_traced(double mean_anomaly_deg, double eccentricity) {
    KeplerTrace trace = {mean_anomaly_deg, 0, 0};
    const bool closed_orbit = std::fabs(eccentricity) < 1;
    double correction = 1;
    while (std::fabs(correction) > kepler_tolerance_deg) {
        const bool strayed = fabsl(to_extended(trace.eccentric_anomaly_deg) -
                                   to_extended(mean_anomaly_deg)) > stray_bound_deg;
        if (trace.plain_corrections >= plain_correction_bound || (closed_orbit && strayed)) {
            if (closed_orbit) {
                trace.eccentric_anomaly_deg = solve_safeguarded(mean_anomaly_deg, eccentricity,
                                                                &trace.safeguarded_corrections);
            }
            return trace;
        }
        correction = kepler_correction(mean_anomaly_deg, eccentricity, trace.eccentric_anomaly_deg);
        trace.eccentric_anomaly_deg = add(trace.eccentric_anomaly_deg, correction);
        ++trace.plain_corrections;
    }
    return trace;
}

double solve_kepler(double mean_anomaly_deg, double eccentricity) {
    return solve_kepler_traced(mean_anomaly_deg, eccentricity).eccentric_anomaly_deg;
}

} // namespace orbpos
