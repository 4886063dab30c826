#include "propagate/propagation.hpp"

#include "base/constants.hpp"
#include "base/vector3.hpp"
#include "propagate/perturbers.hpp"

#include <boost/numeric/odeint.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

namespace orbpos {
namespace {

using State = std::vector<double>;

constexpr double light_squared = light_au_per_day * light_au_per_day;

// The first step tried, days; the extrapolation's estimate sets the rest.
constexpr double first_step_days = 1.0;

// The error allowed a coordinate near 0, au or au/day: below the relative
// tolerance of a position of 1 au and of a speed of 0.01 au/day.  (The
// integrator's term in the step times the rate is left out: it enters with
// the step's sign, and a backward step would shrink the allowance to
// nothing.)
constexpr double absolute_tolerance = 1e-16;

// The acceleration of one body, au/day^2, from its position x and velocity v.
void acceleration(const PerturberPlaces* places, ForceModel model, int own, const double x[3],
                  const double v[3], double a[3]) {
    if (model == ForceModel::sun_alone) {
        const double r = norm(x);
        const double pull = -de431_gm_sun_au3_per_day2 / (r * r * r);
        for (int axis = 0; axis < 3; ++axis) {
            a[axis] = pull * x[axis];
        }
        return;
    }
    a[0] = a[1] = a[2] = 0.0;
    for (int i = 0; i < perturber_count; ++i) {
        if (i == own) {
            continue;
        }
        double d[3];
        for (int axis = 0; axis < 3; ++axis) {
            d[axis] = x[axis] - places->position_au[i][axis];
        }
        const double distance = norm(d);
        const double pull = -perturbers[i].gm_au3_per_day2 / (distance * distance * distance);
        for (int axis = 0; axis < 3; ++axis) {
            a[axis] += pull * d[axis];
        }
    }
    double r[3];
    double w[3];
    for (int axis = 0; axis < 3; ++axis) {
        r[axis] = x[axis] - places->position_au[sun_perturber][axis];
        w[axis] = v[axis] - places->velocity_au_per_day[sun_perturber][axis];
    }
    const double gm = de431_gm_sun_au3_per_day2;
    const double distance = norm(r);
    const double scale = gm / (light_squared * distance * distance * distance);
    const double radial = 4.0 * gm / distance - dot(w, w);
    const double along = 4.0 * dot(r, w);
    for (int axis = 0; axis < 3; ++axis) {
        a[axis] += scale * (radial * r[axis] + along * w[axis]);
    }
}

// The equations of motion of all the bodies, for the integrator; a place
// the kernel cannot give stops the propagation with its reason.
struct Motion {
    SpkKernel* kernel;
    ForceModel model;
    double origin_tdb_jd;
    const PropagatedBody* bodies;
    std::size_t count;
    double direction; // +1 forward; -1 backward, the integrator's time running against TDB
    bool failed;
    std::string reason;
    long evaluations;

    void operator()(const State& x, State& rate, double elapsed_days) {
        PerturberPlaces places = {};
        if (model == ForceModel::perturbed) {
            ++evaluations;
            if (!failed && !perturber_places(kernel, origin_tdb_jd, direction * elapsed_days,
                                             &places, &reason)) {
                failed = true;
            }
        }
        for (std::size_t b = 0; b < count; ++b) {
            const double* state = &x[6 * b];
            double* out = &rate[6 * b];
            acceleration(&places, model, bodies[b].own_perturber, state, state + 3, out + 3);
            for (int k = 0; k < 3; ++k) {
                out[k] = direction * state[3 + k];
                out[3 + k] *= direction;
            }
        }
    }
};

// Within this distance of a perturber, au, the step is bounded by the time
// to reach it: 0.5 au for the Earth, scaled by the cube root of the mass (a
// sphere of like pull), 3.4 au for Jupiter, 0.03 au for Ceres.
double places_reach_au(int perturber) {
    static const double earth_gm = perturbers[3].gm_au3_per_day2;
    return approach_reach_earth_au * std::cbrt(perturbers[perturber].gm_au3_per_day2 / earth_gm);
}

// The longest step the perturbers allow, days (infinity for none), and each
// body's closest approach over a step of step_days from t_days, from the
// straight-line motion relative to each perturber.
double approach_bound(const PerturberPlaces& places, const State& x, PropagatedBody* bodies,
                      std::size_t count, double t_jd, double step_days, bool record) {
    double bound = std::numeric_limits<double>::infinity();
    for (std::size_t b = 0; b < count; ++b) {
        for (int i = 0; i < perturber_count; ++i) {
            if (i == sun_perturber || i == bodies[b].own_perturber) {
                continue;
            }
            double d[3];
            double w[3];
            for (int axis = 0; axis < 3; ++axis) {
                d[axis] = x[6 * b + static_cast<std::size_t>(axis)] - places.position_au[i][axis];
                w[axis] = x[6 * b + 3 + static_cast<std::size_t>(axis)] -
                          places.velocity_au_per_day[i][axis];
            }
            const double speed2 = dot(w, w);
            const double distance = norm(d);
            if (speed2 > 0 && distance < places_reach_au(i)) {
                bound =
                    std::fmin(bound, close_approach_step_fraction * distance / std::sqrt(speed2));
            }
            if (!record) {
                continue;
            }
            // The time of the closest approach along the line, within the step.
            double when = speed2 > 0 ? -dot(d, w) / speed2 : 0.0;
            when = step_days >= 0 ? std::fmin(std::fmax(when, 0.0), step_days)
                                  : std::fmax(std::fmin(when, 0.0), step_days);
            double closest[3];
            for (int axis = 0; axis < 3; ++axis) {
                closest[axis] = d[axis] + when * w[axis];
            }
            const double nearest = norm(closest);
            if (nearest < bodies[b].closest_au) {
                bodies[b].closest_au = nearest;
                bodies[b].closest_perturber = i;
                bodies[b].closest_tdb_jd = t_jd + when;
            }
        }
    }
    return bound;
}

bool all_finite(const State& x) {
    for (double value : x) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

std::string jd_text(double jd) {
    char text[32];
    (void)std::snprintf(text, sizeof text, "%.1f", jd);
    return text;
}

// The state of the bodies as the integrator holds them, and back.
State gathered(const PropagatedBody* bodies, std::size_t count) {
    State x(6 * count);
    for (std::size_t b = 0; b < count; ++b) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            x[6 * b + axis] = bodies[b].position_au[axis];
            x[6 * b + 3 + axis] = bodies[b].velocity_au_per_day[axis];
        }
    }
    return x;
}

void scattered(const State& x, PropagatedBody* bodies, std::size_t count) {
    for (std::size_t b = 0; b < count; ++b) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            bodies[b].position_au[axis] = x[6 * b + axis];
            bodies[b].velocity_au_per_day[axis] = x[6 * b + 3 + axis];
        }
    }
}

// The instants where the kernel's records of the perturbers meet, as days
// elapsed from from_tdb_jd towards to_tdb_jd, in order: a place may jump
// there by a few kilometres (the source's own seams), so no step spans one.
std::vector<double> kernel_seams(const SpkKernel& kernel, double from_tdb_jd, double to_tdb_jd) {
    const double first = std::fmin(from_tdb_jd, to_tdb_jd);
    const double last = std::fmax(from_tdb_jd, to_tdb_jd);
    const double direction = to_tdb_jd >= from_tdb_jd ? 1.0 : -1.0;
    std::vector<double> seams;
    for (const SpkSegment& segment : kernel.segments) {
        if (!(segment.interval_s > 0) || segment.records <= 0 ||
            !is_perturber_segment(segment.target)) {
            continue;
        }
        const double init_jd = j2000_julian_day + segment.init_s / seconds_per_day;
        const double interval_days = segment.interval_s / seconds_per_day;
        // Records 1..records-1 begin at a seam; only those within the span.
        const double start = std::fmax(std::ceil((first - init_jd) / interval_days), 1.0);
        const double end =
            std::fmin((last - init_jd) / interval_days, static_cast<double>(segment.records - 1));
        if (!(start <= end)) {
            continue;
        }
        const auto seams_here = static_cast<std::int64_t>(end - start) + 1;
        for (std::int64_t k = 0; k < seams_here; ++k) {
            const double seam_jd = init_jd + (start + static_cast<double>(k)) * interval_days;
            const double elapsed = direction * (seam_jd - from_tdb_jd);
            if (elapsed > 0 && seam_jd < last) {
                seams.push_back(elapsed);
            }
        }
    }
    std::sort(seams.begin(), seams.end());
    return seams;
}

bool refuse(std::string* error, const std::string& reason) {
    *error = reason;
    return false;
}

} // namespace

bool had_close_approach(const PropagatedBody& body) {
    return body.closest_au < close_approach_flag_au;
}

PropagatedBody start_body(const double position_au[3], const double velocity_au_per_day[3],
                          int own_perturber) {
    PropagatedBody body = {};
    for (int axis = 0; axis < 3; ++axis) {
        body.position_au[axis] = position_au[axis];
        body.velocity_au_per_day[axis] = velocity_au_per_day[axis];
    }
    body.own_perturber = own_perturber;
    body.closest_au = std::numeric_limits<double>::infinity();
    body.closest_perturber = -1;
    body.closest_tdb_jd = 0.0;
    return body;
}

bool propagate(SpkKernel* kernel, ForceModel model, double from_tdb_jd, double to_tdb_jd,
               PropagatedBody* bodies, std::size_t count, PropagationCount* counts,
               std::string* error) {
    if (counts != nullptr) {
        *counts = PropagationCount{0, 0, 0};
    }
    if (count == 0 || count > propagation_bodies_max) {
        return refuse(error, "the number of bodies is outside 1.." +
                                 std::to_string(propagation_bodies_max));
    }
    if (!std::isfinite(from_tdb_jd) || !std::isfinite(to_tdb_jd)) {
        return refuse(error, "a date is not finite");
    }
    State x = gathered(bodies, count);
    if (!all_finite(x)) {
        return refuse(error, "a state is not finite");
    }
    const bool perturbed = model == ForceModel::perturbed;
    if (perturbed &&
        (kernel == nullptr || !kernel_covers_perturbers(*kernel, std::fmin(from_tdb_jd, to_tdb_jd),
                                                        std::fmax(from_tdb_jd, to_tdb_jd)))) {
        return refuse(error, "the planetary kernel does not cover TDB JD " + jd_text(from_tdb_jd) +
                                 " to " + jd_text(to_tdb_jd));
    }
    const double span = to_tdb_jd - from_tdb_jd;
    const double direction = span >= 0 ? 1.0 : -1.0;
    // The integrator's time runs forward, the TDB with direction.
    Motion motion = {kernel, model, from_tdb_jd, bodies, count, direction, false, {}, 0};
    namespace odeint = boost::numeric::odeint;
    odeint::bulirsch_stoer<State> stepper(absolute_tolerance, propagation_relative_tolerance, 1.0,
                                          0.0);
    const double length = std::fabs(span);
    static_assert(propagation_step_min_days == 1e-8, "the refusal names the bound");
    double t = 0.0; // days elapsed, either way
    double step = first_step_days;
    const std::vector<double> seams =
        perturbed ? kernel_seams(*kernel, from_tdb_jd, to_tdb_jd) : std::vector<double>{};
    std::size_t next_seam = 0;
    long steps = 0;
    long rejected = 0;
    bool arrived = span == 0.0;
    while (!arrived) {
        if (steps + rejected >= propagation_steps_max) {
            return refuse(error, "the propagation takes more than " +
                                     std::to_string(propagation_steps_max) + " steps");
        }
        PerturberPlaces places = {};
        if (perturbed) {
            if (!perturber_places(kernel, from_tdb_jd, direction * t, &places, error)) {
                return false;
            }
            ++motion.evaluations;
            const double bound =
                approach_bound(places, x, bodies, count, from_tdb_jd + direction * t, 0.0, false);
            step = std::fmin(step, bound);
        }
        const double left = length - t;
        const bool last = step >= left;
        if (last) {
            step = left;
        }
        while (next_seam < seams.size() && seams[next_seam] <= t) {
            ++next_seam;
        }
        const double wanted = step;
        const bool at_seam = next_seam < seams.size() && seams[next_seam] - t <= step;
        if (at_seam) {
            step = seams[next_seam] - t;
        }
        if (step < propagation_step_min_days && !at_seam) {
            const PropagatedBody& near = bodies[0];
            return refuse(error,
                          std::string("the step falls below 1e-8 days: a body collides with ") +
                              (near.closest_perturber >= 0 ? perturbers[near.closest_perturber].name
                                                           : "a perturber"));
        }
        const State before = x;
        const double t_before = t;
        const double tried = step;
        const auto result = stepper.try_step(std::ref(motion), x, t, step);
        if (motion.failed) {
            return refuse(error, motion.reason);
        }
        if (result == odeint::controlled_step_result::fail) {
            ++rejected;
            continue;
        }
        ++steps;
        if (!all_finite(x)) {
            return refuse(error, "a state is no longer finite at TDB JD " +
                                     jd_text(from_tdb_jd + direction * t_before));
        }
        if (perturbed) {
            (void)approach_bound(places, before, bodies, count, from_tdb_jd + direction * t_before,
                                 direction * tried, true);
        }
        if (at_seam) {
            // The step ended on the seam: on at the pace the estimate chose.
            t = seams[next_seam];
            step = std::fmax(step, wanted);
        }
        if (last && !at_seam) {
            t = length;
            arrived = true;
        }
    }
    scattered(x, bodies, count);
    if (counts != nullptr) {
        *counts = PropagationCount{steps, rejected, motion.evaluations};
    }
    return true;
}

} // namespace orbpos
