// A 15th-order Gauss-Radau integrator of second-order equations with step
// control by the 7th-order term, after E. Everhart (1985, "An efficient
// integrator that uses Gauss-Radau spacings") and H. Rein and D. S. Spiegel
// (2015, MNRAS 446, 1424): over a step of length dt the acceleration is the
// polynomial F(h) = F0 + b0 h + b1 h^2 + ... + b6 h^7 of the step's
// fraction h, its coefficients found by a predictor-corrector on the values
// at the eight Gauss-Radau spacings; positions and velocities are its
// integrals, added to the state with compensated (Kahan) summation so that
// the state keeps the bits a step's increment would round away.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace orbpos {

// The accelerations a[0..n) at elapsed_days of the positions x[0..n) and
// velocities v[0..n) (units of the caller's, per day); false stops the
// integration (the caller keeps its reason).
using RadauForce =
    std::function<bool(double elapsed_days, const double* x, const double* v, double* a)>;

// The integrator's state: n coordinates, their compensations and the
// coefficients carried from step to step.
struct RadauState {
    std::size_t n = 0;
    std::vector<double> x, v;                           // positions, velocities
    std::vector<double> x_compensation, v_compensation; // what the sums rounded off
    std::vector<double> b[7];                           // this step's coefficients
    std::vector<double> a0;                             // the acceleration at the step's start
    bool a0_known = false;                              // a0 is of the present x, v
    bool has_prediction = false;                        // b holds a prediction for the next step
    double previous_step_days = 0.0;
    // Scratch of one step.
    std::vector<double> g[7], xs, vs, f, start_x, start_v;
};

// A state of n coordinates at positions x, velocities v.
void radau_start(RadauState* state, std::size_t n, const double* x, const double* v);

enum class RadauOutcome {
    accepted, // the state is at t + step_days; *next_days is the step the error wants next
    rejected, // the step was too long; the state is unchanged, *next_days the shorter one to try
    failed,   // the force refused
};

// The instant of a step's node 1..gauss_radau_nodes-1, elapsed days, where
// radau_step evaluates the force: t_days + h_node step_days, so that a
// caller can ready what the force needs there before the step.
double radau_node_days(double t_days, double step_days, int node);

// One step of step_days (either sign) from elapsed t_days.
//   least_days  a step no longer than this, days, is never rejected: where the
//               forces' rounding makes the 7th-order term noise, it would
//               shrink the steps without end
//   next_days   filled with the step the 7th-order term asks for next (same sign)
//   passes      incremented by the predictor-corrector passes taken (may be nullptr)
RadauOutcome radau_step(RadauState* state, const RadauForce& force, double t_days, double step_days,
                        double least_days, double* next_days, long* passes);

} // namespace orbpos
