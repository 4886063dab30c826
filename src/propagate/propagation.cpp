#include "propagate/propagation.hpp"

#include "base/constants.hpp"
#include "base/vector3.hpp"
#include "propagate/accelerations.hpp"
#include "propagate/gauss_radau.hpp"
#include "propagate/perturbers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace orbpos {
namespace {

// The first step tried, days; the 7th-order term sets the rest.
constexpr double first_step_days = 1.0;

// Within this distance of a perturber, au, the step is bounded by the time
// to reach it: 0.5 au for the Earth, scaled by the cube root of the mass (a
// sphere of like pull), 3.4 au for Jupiter, 0.03 au for Ceres.
struct Reaches {
    double au[perturber_count];
};

Reaches make_reaches() {
    Reaches r = {};
    const double earth_gm = perturbers[3].gm_au3_per_day2;
    for (int i = 0; i < perturber_count; ++i) {
        r.au[i] = approach_reach_earth_au * std::cbrt(perturbers[i].gm_au3_per_day2 / earth_gm);
    }
    return r;
}

double places_reach_au(int perturber) {
    static const Reaches reaches = make_reaches();
    return reaches.au[perturber];
}

// The longest step the perturbers allow, days (infinity for none), and each
// body's closest approach over a step of step_days from t_days, from the
// straight-line motion relative to each perturber.
//   near  if not nullptr, filled with whether any body is within the reach
//         of each perturber
double approach_bound(const PerturberPlaces& places, const double* x, const double* v,
                      PropagatedBody* bodies, std::size_t count, double t_jd, double step_days,
                      bool record, bool* near) {
    double bound = std::numeric_limits<double>::infinity();
    if (near != nullptr) {
        std::fill(near, near + perturber_count, false);
    }
    for (std::size_t b = 0; b < count; ++b) {
        for (int i = 0; i < perturber_count; ++i) {
            if (i == sun_perturber || i == bodies[b].own_perturber) {
                continue;
            }
            double d[3];
            double w[3];
            for (int axis = 0; axis < 3; ++axis) {
                const std::size_t k = static_cast<std::size_t>(axis) * count + b;
                d[axis] = x[k] - places.position_au[i][axis];
                w[axis] = v[k] - places.velocity_au_per_day[i][axis];
            }
            const double speed2 = dot(w, w);
            const double distance = norm(d);
            if (distance < places_reach_au(i)) {
                if (near != nullptr) {
                    near[i] = true;
                }
                // The time to pass it, or to fall into it from rest, whichever is shorter.
                const double fall =
                    std::sqrt(distance * distance * distance / perturbers[i].gm_au3_per_day2);
                const double pass = speed2 > 0 ? distance / std::sqrt(speed2) : fall;
                bound = std::fmin(bound, close_approach_step_fraction * std::fmin(pass, fall));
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

bool all_finite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

std::string jd_text(double jd) {
    char text[32];
    (void)std::snprintf(text, sizeof text, "%.1f", jd);
    return text;
}

// The perturbers' places at the instants a step asks for: each of the
// predictor-corrector's passes evaluates the forces at the same eight
// spacings, and the places are read from the kernel once for all of them.
struct PlacesCache {
    static constexpr int slots = gauss_radau_nodes + 1;
    double elapsed_days[slots];
    bool filled[slots];
    bool with_velocities[slots];
    PerturberPlaces places[slots];
    int next;
    long evaluations;
};

// The places at signed elapsed days from origin_tdb_jd, from the cache or
// the kernel; nullptr with the kernel's reason.
//   read_days   the instant read from the kernel instead (a step's start on a
//               seam is read a little inside the step, from the step's own records)
//   velocities  every perturber's velocity (else the Sun's alone)
const PerturberPlaces* places_at(PlacesCache* cache, PerturberReader* reader, double origin_tdb_jd,
                                 double elapsed_days, double read_days, bool velocities,
                                 std::string* error) {
    for (int k = 0; k < PlacesCache::slots; ++k) {
        if (cache->filled[k] && cache->elapsed_days[k] == elapsed_days &&
            (cache->with_velocities[k] || !velocities)) {
            return &cache->places[k];
        }
    }
    const int k = cache->next;
    cache->next = (cache->next + 1) % PlacesCache::slots;
    cache->filled[k] = false;
    const auto read = velocities ? perturber_places : perturber_positions;
    if (!read(reader, origin_tdb_jd, read_days, &cache->places[k], error)) {
        return nullptr;
    }
    ++cache->evaluations;
    cache->filled[k] = true;
    cache->with_velocities[k] = velocities;
    cache->elapsed_days[k] = elapsed_days;
    return &cache->places[k];
}

// Reads the places at the nodes of a step of step_days from t_days
// (signed elapsed days) into the cache together, so that the force finds
// them there.  A failure leaves them to be read one at a time, which
// gives the failure's reason at the instant where the force meets it.
void read_step_places(PlacesCache* cache, PerturberReader* reader, double origin_tdb_jd,
                      double t_days, double step_days) {
    constexpr int nodes = gauss_radau_nodes - 1;
    static_assert(nodes <= spk_instants_max && nodes < PlacesCache::slots);
    double elapsed[nodes];
    PerturberPlaces* places[nodes];
    for (int n = 0; n < nodes; ++n) {
        elapsed[n] = radau_node_days(t_days, step_days, n + 1);
        const int k = cache->next;
        cache->next = (cache->next + 1) % PlacesCache::slots;
        cache->filled[k] = false;
        places[n] = &cache->places[k];
    }
    std::string ignored;
    if (!perturber_positions_at(reader, origin_tdb_jd, elapsed, nodes, places, &ignored)) {
        return;
    }
    for (int n = 0; n < nodes; ++n) {
        const auto k = static_cast<std::size_t>(places[n] - cache->places);
        cache->filled[k] = true;
        cache->with_velocities[k] = false;
        cache->elapsed_days[k] = elapsed[n];
    }
    cache->evaluations += nodes;
}

// An instant where the records of a kernel's segment meet: a place may
// jump there by a few kilometres (the source's own seams).
struct Seam {
    double elapsed_days; // from the start, towards the end
    int naif_id;         // the segment's body
};

// Whether a step may not span a seam of the body: the Sun's always (all
// places are the Sun's, the Earth-Moon barycentre's or from them), the
// others' while a body is within their reach.
bool seam_matters(int naif_id, const bool near[perturber_count]) {
    constexpr int naif_earth_moon = 3;
    if (naif_id == perturbers[sun_perturber].naif_id || naif_id == naif_earth_moon) {
        return true;
    }
    for (int i = 0; i < perturber_count; ++i) {
        if (perturbers[i].naif_id == naif_id) {
            return near[i];
        }
    }
    return false;
}

// The seams of the perturbers' segments between from_tdb_jd and to_tdb_jd, in order.
std::vector<Seam> kernel_seams(const SpkKernel& kernel, double from_tdb_jd, double to_tdb_jd) {
    const double first = std::fmin(from_tdb_jd, to_tdb_jd);
    const double last = std::fmax(from_tdb_jd, to_tdb_jd);
    const double direction = to_tdb_jd >= from_tdb_jd ? 1.0 : -1.0;
    std::vector<Seam> seams;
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
                seams.push_back(Seam{elapsed, segment.target});
            }
        }
    }
    std::sort(seams.begin(), seams.end(),
              [](const Seam& a, const Seam& b) { return a.elapsed_days < b.elapsed_days; });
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
    // The coordinates axis by axis, as the accelerations take them.
    std::vector<double> x0(3 * count);
    std::vector<double> v0(3 * count);
    std::vector<int> own(count);
    for (std::size_t b = 0; b < count; ++b) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            x0[axis * count + b] = bodies[b].position_au[axis];
            v0[axis * count + b] = bodies[b].velocity_au_per_day[axis];
        }
        own[b] = bodies[b].own_perturber;
    }
    if (!all_finite(x0) || !all_finite(v0)) {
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
    auto cache = std::make_unique<PlacesCache>();
    PerturberReader reader = perturber_reader(kernel);
    *cache = PlacesCache{};
    std::string reason;
    // The forces at signed elapsed days from from_tdb_jd.
    const RadauForce force = [&](double elapsed, const double* x, const double* v, double* a) {
        if (!perturbed) {
            sun_accelerations(count, x, a);
            return true;
        }
        const PerturberPlaces* places =
            places_at(cache.get(), &reader, from_tdb_jd, elapsed, elapsed, false, &reason);
        if (places == nullptr) {
            return false;
        }
        perturbed_accelerations(*places, own.data(), count, x, v, a);
        return true;
    };
    RadauState radau;
    radau_start(&radau, 3 * count, x0.data(), v0.data());
    const double length = std::fabs(span);
    static_assert(propagation_step_min_days == 1e-8, "the refusal names the bound");
    double t = 0.0; // days elapsed, either way
    double step = first_step_days;
    const std::vector<Seam> seams =
        perturbed ? kernel_seams(*kernel, from_tdb_jd, to_tdb_jd) : std::vector<Seam>{};
    std::size_t next_seam = 0;
    long steps = 0;
    long rejected = 0;
    bool arrived = span == 0.0;
    bool on_seam = false; // the step starts on a seam
    while (!arrived) {
        if (steps + rejected >= propagation_steps_max) {
            return refuse(error, "the propagation takes more than " +
                                     std::to_string(propagation_steps_max) + " steps");
        }
        PerturberPlaces start = {};
        bool near[perturber_count] = {};
        double least = 0.0; // the shortest step the error may ask for
        if (perturbed) {
            // The kernel's places jump at a seam: a step from one takes them
            // from the records it lies in, not the ones it leaves.
            const double read = direction * (on_seam ? t + seam_step_in_days : t);
            const PerturberPlaces* places =
                places_at(cache.get(), &reader, from_tdb_jd, direction * t, read, true, error);
            if (places == nullptr) {
                return false;
            }
            start = *places;
            const double bound =
                approach_bound(start, radau.x.data(), radau.v.data(), bodies, count,
                               from_tdb_jd + direction * t, 0.0, false, near);
            if (std::isfinite(bound)) {
                least = bound * (close_approach_step_least / close_approach_step_fraction);
            }
            step = std::fmin(std::fmax(step, least), bound);
        }
        const double left = length - t;
        // A remnant too short to step is taken with this step.
        const bool last = step >= left - propagation_step_min_days;
        if (last) {
            step = left;
        }
        while (next_seam < seams.size() && seams[next_seam].elapsed_days <= t) {
            ++next_seam;
        }
        // The first seam within the step that the step may not span.
        std::size_t seam = next_seam;
        while (seam < seams.size() && seams[seam].elapsed_days - t <= step &&
               !seam_matters(seams[seam].naif_id, near)) {
            ++seam;
        }
        const double wanted = step;
        const bool at_seam = seam < seams.size() && seams[seam].elapsed_days - t <= step;
        if (at_seam) {
            step = seams[seam].elapsed_days - t;
        }
        if (step < propagation_step_min_days && !at_seam) {
            const PropagatedBody& near = bodies[0];
            return refuse(error,
                          std::string("the step falls below 1e-8 days: a body collides with ") +
                              (near.closest_perturber >= 0 ? perturbers[near.closest_perturber].name
                                                           : "a perturber"));
        }
        const std::vector<double> before_x = radau.x;
        const std::vector<double> before_v = radau.v;
        if (perturbed) {
            read_step_places(cache.get(), &reader, from_tdb_jd, direction * t, direction * step);
        }
        double next = 0.0;
        const RadauOutcome outcome =
            radau_step(&radau, force, direction * t, direction * step, least, &next, nullptr);
        if (outcome == RadauOutcome::failed) {
            return refuse(error, reason);
        }
        if (outcome == RadauOutcome::rejected) {
            ++rejected;
            step = std::fabs(next);
            continue;
        }
        ++steps;
        if (!all_finite(radau.x) || !all_finite(radau.v)) {
            return refuse(error, "a state is no longer finite at TDB JD " +
                                     jd_text(from_tdb_jd + direction * t));
        }
        if (perturbed) {
            (void)approach_bound(start, before_x.data(), before_v.data(), bodies, count,
                                 from_tdb_jd + direction * t, direction * step, true, nullptr);
        }
        on_seam = at_seam;
        if (last && !at_seam) {
            arrived = true;
        } else if (at_seam) {
            // The step ended on the seam: on at the pace the error chose.
            t = seams[seam].elapsed_days;
            step = std::fmax(std::fabs(next), wanted);
        } else {
            t += step;
            step = std::fabs(next);
        }
    }
    for (std::size_t b = 0; b < count; ++b) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            bodies[b].position_au[axis] = radau.x[axis * count + b];
            bodies[b].velocity_au_per_day[axis] = radau.v[axis * count + b];
        }
    }
    if (counts != nullptr) {
        *counts = PropagationCount{steps, rejected, cache->evaluations};
    }
    return true;
}

} // namespace orbpos
