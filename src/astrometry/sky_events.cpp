#include "astrometry/sky_events.hpp"

#include "base/constants.hpp"

#include <algorithm>
#include <cmath>

namespace orbpos {
namespace {

// The levels the altitude is searched for crossings of, and the meridian.
enum class Level : unsigned char { horizon, civil, nautical, astronomical, meridian };
constexpr int altitude_levels = 4;

// The Earth's rotation, degrees a day of UT1 (1.00273781191135448 turns).
constexpr double earth_rotation_deg_per_day =
    earth_rotation_rad_per_s * seconds_per_day * degrees_per_radian;

// At most this many steps of a root's or an extremum's search: each gains
// at least a factor 0.618 of the bracket, and a bracket of a day reaches
// the tolerance in 45.
constexpr int refine_iterations_max = 100;

// A twilight's search ends here, days: a graze shorter than a second
// crosses nothing the rows could show.
constexpr double graze_tolerance_days = 1.0 / seconds_per_day;

// Where the hour angle is within this of 0 on both sides, a change of its
// sign is a transit (a change at 180 degrees is the lower culmination).
constexpr double meridian_window_deg = 90.0;

double level_value(Level level, const EventSample& sample) {
    switch (level) {
    case Level::horizon:
        return sample.altitude_deg - sample.horizon_deg;
    case Level::civil:
        return sample.altitude_deg - civil_twilight_altitude_deg;
    case Level::nautical:
        return sample.altitude_deg - nautical_twilight_altitude_deg;
    case Level::astronomical:
        return sample.altitude_deg - astronomical_twilight_altitude_deg;
    case Level::meridian:
        break;
    }
    return sample.hour_angle_deg;
}

int levels_of(const EventSearch& search) {
    return search.twilight ? altitude_levels : 1;
}

SkyEventKind kind_of(Level level, bool rising) {
    switch (level) {
    case Level::horizon:
        return rising ? SkyEventKind::rising : SkyEventKind::setting;
    case Level::civil:
        return rising ? SkyEventKind::civil_dawn : SkyEventKind::civil_dusk;
    case Level::nautical:
        return rising ? SkyEventKind::nautical_dawn : SkyEventKind::nautical_dusk;
    case Level::astronomical:
        return rising ? SkyEventKind::astronomical_dawn : SkyEventKind::astronomical_dusk;
    case Level::meridian:
        break;
    }
    return SkyEventKind::transit;
}

struct Point {
    double jd;
    EventSample sample;
    double value;
};

// One sample, with its value for a level.
const char* sample_at(const EventSearch& search, Level level, double jd, Point* point) {
    point->jd = jd;
    const char* failure = search.sample(search.context, jd, &point->sample);
    point->value = failure == nullptr ? level_value(level, point->sample) : 0;
    return failure;
}

bool above(double value) {
    return value >= 0;
}

// Brent's method on a bracket whose ends lie on either side of the level,
// to event_time_tolerance_days: bisection, the secant and inverse
// quadratic interpolation, whichever keeps the bracket shrinking.
const char* find_root(const EventSearch& search, Level level, Point a, Point b, Point* root) {
    Point c = a;
    double d = b.jd - a.jd;
    double e = d;
    for (int i = 0; i < refine_iterations_max; ++i) {
        if (above(b.value) == above(c.value)) {
            c = a;
            d = e = b.jd - a.jd;
        }
        if (std::fabs(c.value) < std::fabs(b.value)) {
            a = b;
            b = c;
            c = a;
        }
        const double tolerance = 0.5 * event_time_tolerance_days;
        const double middle = 0.5 * (c.jd - b.jd);
        if (std::fabs(middle) <= tolerance || b.value == 0) {
            break;
        }
        if (std::fabs(e) >= tolerance && std::fabs(a.value) > std::fabs(b.value)) {
            const double s = b.value / a.value;
            double p = 0;
            double q = 0;
            if (a.jd == c.jd) {
                p = 2 * middle * s;
                q = 1 - s;
            } else {
                const double r = b.value / c.value;
                const double t = a.value / c.value;
                p = s * (2 * middle * t * (t - r) - (b.jd - a.jd) * (r - 1));
                q = (t - 1) * (r - 1) * (s - 1);
            }
            if (p > 0) {
                q = -q;
            }
            p = std::fabs(p);
            if (2 * p < std::min(3 * middle * q - std::fabs(tolerance * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = middle;
                e = d;
            }
        } else {
            d = middle;
            e = d;
        }
        a = b;
        const double step = std::fabs(d) > tolerance ? d : std::copysign(tolerance, middle);
        const char* failure = sample_at(search, level, b.jd + step, &b);
        if (failure != nullptr) {
            return failure;
        }
    }
    *root = b;
    return nullptr;
}

// Keeps the pending events in time order.
const char* add_event(EventWalk& walk, Level level, const Point& root, bool rising) {
    if (walk.pending_count == event_pending_max) {
        return "more events within a few samples than the search holds";
    }
    const SkyEvent event = {root.jd, kind_of(level, rising), root.sample.azimuth_deg,
                            root.sample.altitude_deg};
    int i = walk.pending_count++;
    for (; i > 0 && walk.pending[i - 1].tt_jd > event.tt_jd; --i) {
        walk.pending[i] = walk.pending[i - 1];
    }
    walk.pending[i] = event;
    return nullptr;
}

const char* add_root(EventWalk& walk, Level level, const Point& from, const Point& to) {
    Point root = {};
    const char* failure = find_root(walk.search, level, from, to, &root);
    return failure != nullptr ? failure : add_event(walk, level, root, !above(from.value));
}

Point point_of(const EventWalk& walk, int index, Level level) {
    return {walk.jd[index], walk.at[index], level_value(level, walk.at[index])};
}

// A level between the last two samples: its crossing.
const char* cross_between(EventWalk& walk, Level level) {
    const Point from = point_of(walk, walk.samples - 2, level);
    const Point to = point_of(walk, walk.samples - 1, level);
    if (level == Level::meridian) {
        const bool transit = from.value < 0 && to.value >= 0 &&
                             std::fabs(from.value) < meridian_window_deg &&
                             std::fabs(to.value) < meridian_window_deg;
        return transit ? add_root(walk, level, from, to) : nullptr;
    }
    return above(from.value) == above(to.value) ? nullptr : add_root(walk, level, from, to);
}

// Whether the rate bound leaves room for the level to be reached and left
// again between two samples on the same side of it.
bool may_graze(const Point& from, const Point& to, double rate_deg_per_day) {
    return std::fabs(from.value) + std::fabs(to.value) < rate_deg_per_day * (to.jd - from.jd);
}

// The three samples on one side of a level whose middle one is nearest
// it: the altitude's extremum between the outer two is found by golden
// section, and where it lies beyond the level, the two crossings on
// either side of it.
const char* graze(EventWalk& walk, Level level) {
    Point a = point_of(walk, 0, level);
    const Point middle = point_of(walk, 1, level);
    Point b = point_of(walk, 2, level);
    const double side = above(middle.value) ? 1.0 : -1.0;
    const bool nearest = side * middle.value < side * a.value &&
                         side * middle.value < side * b.value && above(a.value) == above(b.value) &&
                         above(a.value) == above(middle.value);
    const double rate = walk.search.altitude_rate_deg_per_day;
    if (!nearest || !(may_graze(a, middle, rate) || may_graze(middle, b, rate))) {
        return nullptr;
    }
    const double golden = 0.5 * (std::sqrt(5.0) - 1);
    Point inner[2] = {};
    const char* failure = sample_at(walk.search, level, b.jd - golden * (b.jd - a.jd), &inner[0]);
    if (failure == nullptr) {
        failure = sample_at(walk.search, level, a.jd + golden * (b.jd - a.jd), &inner[1]);
    }
    for (int i = 0; failure == nullptr && i < refine_iterations_max; ++i) {
        for (const Point& probe : inner) {
            if (above(probe.value) != above(middle.value)) {
                failure = add_root(walk, level, a, probe);
                return failure != nullptr ? failure : add_root(walk, level, probe, b);
            }
        }
        if (b.jd - a.jd < graze_tolerance_days) {
            return nullptr;
        }
        if (side * inner[0].value < side * inner[1].value) {
            b = inner[1];
            inner[1] = inner[0];
            failure = sample_at(walk.search, level, b.jd - golden * (b.jd - a.jd), &inner[0]);
        } else {
            a = inner[0];
            inner[0] = inner[1];
            failure = sample_at(walk.search, level, a.jd + golden * (b.jd - a.jd), &inner[1]);
        }
    }
    return failure;
}

// The next sample's date: as far as no level can be crossed by the rate
// bounds, within the closest and farthest steps.
double next_step(const EventWalk& walk, const EventSample& sample) {
    double step = event_step_max_days;
    for (int k = 0; k < levels_of(walk.search); ++k) {
        step = std::min(step, std::fabs(level_value(static_cast<Level>(k), sample)) /
                                  walk.search.altitude_rate_deg_per_day);
    }
    step =
        std::min(step, std::fabs(sample.hour_angle_deg) / walk.search.hour_angle_rate_deg_per_day);
    return std::max(step, event_step_min_days);
}

// One more sample, and the events between it and the ones before.
const char* take_step(EventWalk& walk) {
    if (walk.samples == 3) {
        walk.jd[0] = walk.jd[1];
        walk.jd[1] = walk.jd[2];
        walk.at[0] = walk.at[1];
        walk.at[1] = walk.at[2];
        walk.samples = 2;
    }
    const int last = walk.samples - 1;
    const double jd = walk.jd[last] + next_step(walk, walk.at[last]);
    const char* failure = walk.search.sample(walk.search.context, jd, &walk.at[last + 1]);
    if (failure != nullptr) {
        return failure;
    }
    walk.jd[last + 1] = jd;
    walk.samples = last + 2;
    for (int k = 0; failure == nullptr && k < levels_of(walk.search); ++k) {
        failure = cross_between(walk, static_cast<Level>(k));
        if (failure == nullptr && walk.samples == 3) {
            failure = graze(walk, static_cast<Level>(k));
        }
    }
    return failure != nullptr ? failure : cross_between(walk, Level::meridian);
}

} // namespace

const char* sky_event_name(SkyEventKind kind) {
    switch (kind) {
    case SkyEventKind::rising:
        return "rise";
    case SkyEventKind::transit:
        return "transit";
    case SkyEventKind::setting:
        return "set";
    case SkyEventKind::civil_dawn:
        return "civil dawn";
    case SkyEventKind::civil_dusk:
        return "civil dusk";
    case SkyEventKind::nautical_dawn:
        return "nautical dawn";
    case SkyEventKind::nautical_dusk:
        return "nautical dusk";
    case SkyEventKind::astronomical_dawn:
        return "astronomical dawn";
    case SkyEventKind::astronomical_dusk:
        break;
    }
    return "astronomical dusk";
}

void event_rate_bounds(double latitude_deg, double motion_deg_per_day,
                       double* altitude_rate_deg_per_day, double* hour_angle_rate_deg_per_day) {
    *altitude_rate_deg_per_day =
        earth_rotation_deg_per_day * std::cos(latitude_deg * radians_per_degree) +
        motion_deg_per_day;
    *hour_angle_rate_deg_per_day = earth_rotation_deg_per_day + motion_deg_per_day;
}

const char* begin_event_walk(const EventSearch& search, double start_tt_jd, EventWalk* walk) {
    *walk = EventWalk{};
    walk->search = search;
    walk->jd[0] = start_tt_jd;
    const char* failure = search.sample(search.context, start_tt_jd, &walk->at[0]);
    walk->samples = 1;
    walk->up = failure == nullptr && above(level_value(Level::horizon, walk->at[0]));
    return failure;
}

const char* walk_events_until(EventWalk& walk, double end_tt_jd, SkyEvent* events, int capacity,
                              int* count) {
    // No later step finds an event before the middle sample: a crossing
    // lies after the last sample but one, a graze after the last but two.
    while (walk.samples < 3 || walk.jd[1] < end_tt_jd) {
        const char* failure = take_step(walk);
        if (failure != nullptr) {
            return failure;
        }
    }
    int done = 0;
    while (done < walk.pending_count && walk.pending[done].tt_jd < end_tt_jd) {
        if (done == capacity) {
            return "more events in a day than a day's lines hold";
        }
        events[done] = walk.pending[done];
        ++done;
    }
    std::copy(walk.pending + done, walk.pending + walk.pending_count, walk.pending);
    walk.pending_count -= done;
    *count = done;
    return nullptr;
}

double moon_horizon_deg(double distance_au) {
    const double semi_diameter_deg =
        std::asin(moon_radius_km / (distance_au * km_per_au)) * degrees_per_radian;
    return -horizon_refraction_deg - semi_diameter_deg;
}

} // namespace orbpos
