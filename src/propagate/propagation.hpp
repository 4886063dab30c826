// The motion of massless bodies in the barycentric ICRF frame, TDB, under
// the Sun (with its relativistic term), the planets, the Moon, Pluto and
// the three largest asteroids at their places from the planetary kernel.
//
// The equations: each body feels -GM d / |d|^3 from every perturber (d the
// body less the perturber) but itself, and the Sun's first post-Newtonian
// term for a test particle in its Schwarzschild field, in the harmonic
// (isotropic, PPN beta = gamma = 1) form that JPL's small-body integrations
// use: GM / (c^2 r^3) ((4 GM / r - v^2) r + 4 (r . v) v), r and v relative
// to the Sun.
//
// The integrator: 15th-order Gauss-Radau (gauss_radau.hpp) with the state
// summed compensated and the step set by the 7th-order term.  It is chosen
// over Bulirsch-Stoer extrapolation of the midpoint rule for its rounding:
// the extrapolation, in double, loses some 1e-15 au a step that no
// tolerance recovers (1.5e-11 au on a circle over ten years), where this
// integrator keeps the two-body conic within 1e-12 au and returns ten
// years out and back within centimetres (docs/ACCURACY.md); and for its
// cost: the places of the perturbers are
// read eight times a step, the same for every pass of its
// predictor-corrector, against some 26 evaluations a step of the
// extrapolation.  Each step is also at most a fraction of the time any
// perturber but the Sun would take to reach the body at their relative
// speed, so that a close approach is stepped through rather than stepped
// over, and ends on the seams of the kernel's records, where the places
// jump by kilometres: the Sun's and the Earth-Moon barycentre's always,
// another perturber's while a body is within its reach (a jump of a far
// one moves nothing by a millimetre).
// Bodies propagated together share the steps and the perturbers' places.
#pragma once

#include "ephemeris/spk_kernel.hpp"

#include <cstddef>
#include <string>

namespace orbpos {

enum class ForceModel {
    perturbed, // the Sun, its relativistic term and the perturbers, from the kernel
    sun_alone, // the Sun alone, Newtonian, at rest at the origin: the two-body problem
};

// A body being propagated: its state, which perturber it is itself, and the
// closest approach to a perturber other than the Sun met on the way.
struct PropagatedBody {
    double position_au[3];         // barycentric ICRF (sun_alone: from the Sun), au
    double velocity_au_per_day[3]; // au/day
    int own_perturber;             // its index in perturbers, or -1 (see own_perturber)
    double closest_au;             // the closest approach so far, au (start: infinity)
    int closest_perturber;         // to which perturber (-1: none yet)
    double closest_tdb_jd;         // when, TDB Julian Day
};

// A body passing within this of a perturber other than the Sun, au, has
// its orbit changed by the encounter beyond what its elements tell.
inline constexpr double close_approach_flag_au = 0.05;

// Whether a propagated body came within close_approach_flag_au of a
// perturber other than the Sun.
bool had_close_approach(const PropagatedBody& body);

// A body at the start: its state, its own perturber, no approach yet.
PropagatedBody start_body(const double position_au[3], const double velocity_au_per_day[3],
                          int own_perturber);

// The work a propagation took.
struct PropagationCount {
    long steps;       // accepted steps
    long rejected;    // steps tried and refused by the error estimate
    long evaluations; // evaluations of the perturbers' places
};

// Moves bodies[0..count) from from_tdb_jd to to_tdb_jd (TDB Julian Days,
// either direction), together.
//   kernel  the planetary kernel (may be nullptr for ForceModel::sun_alone);
//           one kernel a thread, it keeps the records it reads
//   count   1..propagation_bodies_max
//   counts  filled with the work done (may be nullptr)
// Returns false with the reason, the bodies then unspecified: the kernel
// does not cover the span, a state is not finite, a body comes so close to
// a perturber that the step falls below propagation_step_min_days, or the
// propagation needs more than propagation_steps_max steps.
bool propagate(SpkKernel* kernel, ForceModel model, double from_tdb_jd, double to_tdb_jd,
               PropagatedBody* bodies, std::size_t count, PropagationCount* counts,
               std::string* error);

// At most this many bodies in one propagation.
inline constexpr std::size_t propagation_bodies_max = 4096;

} // namespace orbpos
