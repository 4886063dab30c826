/*
 * Finds the risings, transits and settings of one body day by day and writes them as tab-separated
 * lines. compute_event_days starts the walk at the span's row 0 and carries it to each day's end;
 * the walk asks for the body's altitude through sample_event, which interpolates between nodes
 * kept in the run or turns to sample_event_exactly. Nodes, walk and the up flag live in EventRun
 * from batch to batch, so the days must come in order from row 0. put_event_day afterwards only
 * reads what the batch stored. A failure travels up as a text, with nullptr for success.
 */
#include "sky/event_rows.hpp"

#include "astrometry/horizontal.hpp"
#include "astrometry/sky_time.hpp"
#include "base/constants.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orbpos {
namespace {

// Only the Moon's horizon depends on the distance; the fixed kind leaves the switch for the run's
// own altitude.
double horizon_at(const EventRun& run, double distance_au) {
    switch (run.horizon) {
    case EventHorizon::sun:
        return sun_rise_set_altitude_deg;
    case EventHorizon::moon:
        return moon_horizon_deg(distance_au);
    case EventHorizon::fixed:
        break;
    }
    return run.horizon_deg;
}

// The body's place from the observers at a date, or the reason it has none.
const char* place_from(EventRun& run, const SkyObservers& observers, SkyPlace* place) {
    // The track starts empty on each call and is dropped afterwards, so a place does not depend on
    // the dates asked for before it.
    BodyTrack track = {};
    *place = run.place(run.body, observers, &track);
    // The kernel's failure is tested before anything in the place is read, since a failed read
    // leaves no place to judge. A run without a kernel skips this test.
    if (run.kernel != nullptr && run.kernel->failed) {
        return run.kernel->failure.c_str();
    }
    if (!place->light_time_settled) {
        return light_time_unsettled_reason;
    }
    // The place is kept in the run, and the reason is a buffer of the run too, so both outlast
    // this call.
    if (within_the_earth(*place)) {
        run.within_earth_place = *place;
        return run.within_earth_reason;
    }
    return nullptr;
}

const char* samples_at(EventRun& run, const SkyTime& time, EarthSample* earth,
                       RotationSample* rotation) {
    const bool read = observer_grid_samples(*run.grid, time.tt_jd1, time.tt_jd2, earth, rotation);
    return read ? nullptr : run.kernel->failure.c_str();
}

// Node `index`, computed where its slot holds another.
const char* node_at(EventRun& run, std::int64_t index, const EventNode** node) {
    // Nodes 5 and 37 share slot 5 of 32, so a filled slot must also match the index. The index
    // must not be negative, which sample_event sees to. Neighbouring nodes fall in different
    // slots, so the pointers gathered for one date do not overwrite each other.
    EventNodeSlot& slot = run.nodes[index % event_nodes_kept];
    *node = &slot.node;
    if (slot.filled && slot.index == index) {
        return nullptr;
    }
    // Counted from the origin and not added up step by step, so a node computed again gets exactly
    // the same date.
    const double tt_jd = run.node_origin_tt_jd + static_cast<double>(index) * run.node_step_days;
    const SkyTime time = sky_time_of(tt_jd, 0.0, TimeScale::tt, run.ut1_minus_utc_s);
    EarthSample earth = {};
    const char* failure = observer_grid_earth(*run.grid, time.tt_jd1, time.tt_jd2, &earth)
                              ? nullptr
                              : run.kernel->failure.c_str();
    // The node's axes turn the sky to a second of time: the short series
    // serves (4 mas, 3e-4 s).
    const RotationSample rotation = sample_rotation_short(time.tt_jd1, time.tt_jd2);
    SkyPlace place = {};
    if (failure == nullptr) {
        // No site is passed: the place is seen from the Earth's centre, and the site comes in only
        // when sample_event interpolates.
        failure =
            place_from(run, observers_from_samples(time, earth, rotation, nullptr, false), &place);
    }
    if (failure != nullptr) {
        slot.filled = false;
        return failure;
    }
    slot.node = event_node_of(time, earth, rotation, place.ra_deg, place.dec_deg, place.delta_au);
    slot.index = index;
    slot.filled = true;
    return nullptr;
}

// UT1 - TT steps by this much or more, days, where UTC leaps: 0.05 s and
// more (before 1972, between its steps, UTC drifts from TAI by at most
// 0.0013 s a day, 0.0007 s between two nodes).
constexpr double ut1_step_days = 0.01 / seconds_per_day;

// Each day's edge is converted from UTC by itself, so a day with a leap second comes out one
// second longer in TT. The sum in one double still resolves about 4e-5 s.
double tt_of_day(double utc_jd) {
    const SkyTime time = sky_tt_time_of(utc_jd, 0.0, TimeScale::utc);
    return time.tt_jd1 + time.tt_jd2;
}

// The site's latitude for the rate bounds, degrees: a code's from its
// parallax constants (geocentric, within 0.2 degrees of the geodetic).
double site_latitude_deg(const SkySite& site) {
    if (!site.by_parallax) {
        return site.latitude_deg;
    }
    // The common factor rho cancels in the quotient, leaving the geocentric angle.
    return std::atan2(site.rho_sin_phi, site.rho_cos_phi) * degrees_per_radian;
}

const char* begin_walk(EventRun& run, double start_utc_jd) {
    // This comes before the walk begins because samples taken through the search read the node
    // origin, the empty slots and the site frame set here.
    begin_event_place(run, tt_of_day(start_utc_jd));
    EventSearch search = {};
    search.sample = sample_event;
    search.context = &run;
    search.twilight = run.twilight;
    // A code's latitude is geocentric; the bound takes the larger cosine.
    const double latitude = std::fabs(site_latitude_deg(run.site));
    // One degree toward the equator more than covers the 0.2 degrees between the two latitudes:
    // 51.5 is passed as 50.5, and anything within a degree of the equator as 0.
    event_rate_bounds(latitude > 1 ? latitude - 1 : 0, run.body_motion_deg_per_day,
                      &search.altitude_rate_deg_per_day, &search.hour_angle_rate_deg_per_day);
    const char* failure = begin_event_walk(search, tt_of_day(start_utc_jd), &run.walk);
    run.up = run.walk.up;
    return failure;
}

// The number with two decimals, -0.00 written 0.00.
char* put_two_decimals(double value, char* text, std::size_t size) {
    // Adding 0.0 clears the sign of a negative zero: -0.004 becomes -0.4, rounds to -0, and the
    // sum is +0.
    const double rounded = std::round(value * 100) / 100 + 0.0;
    const int used = std::snprintf(text, size, "%.2f", rounded);
    // snprintf returns the length it wanted, not what it stored, so the returned end is right only
    // where the text fits in size.
    return text + (used > 0 ? used : 0);
}

// The time of a TT date as ISO 8601 at the offset, to the second.
char* put_event_time(double tt_jd, int offset_minutes, char* text, std::size_t size) {
    const CalendarFields local = local_fields_of(utc_fields_of_tt(tt_jd), offset_minutes);
    int used = std::snprintf(text, size, "%04ld-%02d-%02dT%02d:%02d:%02d", local.year, local.month,
                             local.day, local.hour, local.minute, local.second);
    used = used > 0 ? used : 0;
    if (offset_minutes == 0) {
        used += std::snprintf(text + used, size - static_cast<std::size_t>(used), "Z");
    } else {
        // The sign is written apart from the digits: for -30 the hours are 0 and would lose it,
        // and for -90 both quotient and remainder would carry one. -90 gives "-01:30".
        const int minutes = std::abs(offset_minutes);
        used += std::snprintf(text + used, size - static_cast<std::size_t>(used), "%c%02d:%02d",
                              offset_minutes < 0 ? '-' : '+', minutes / 60, minutes % 60);
    }
    return text + used;
}

// Writes one line and returns its length, without a closing NUL and without checking the room,
// which the caller must provide. With no event the two number columns stay empty but their tabs
// are written, so the line still has four columns.
std::size_t put_line(const char* time_end_text, std::size_t time_bytes, const char* name,
                     const SkyEvent* event, char* text) {
    char* p = text;
    std::memcpy(p, time_end_text, time_bytes);
    p += time_bytes;
    *p++ = '\t';
    for (const char* c = name; *c != '\0'; ++c) {
        *p++ = *c;
    }
    *p++ = '\t';
    if (event != nullptr) {
        // An azimuth that rounds to 360 is north, 0.
        const double azimuth = event->azimuth_deg >= 359.995 ? 0.0 : event->azimuth_deg;
        p = put_two_decimals(azimuth, p, 16);
    }
    *p++ = '\t';
    if (event != nullptr) {
        p = put_two_decimals(event->altitude_deg, p, 16);
    }
    *p++ = '\n';
    return static_cast<std::size_t>(p - text);
}

// Transits and twilights do not count, so a body that stays up and only transits still gets its
// "up all day" line.
bool rises_or_sets(const SkyEvent* events, int count) {
    for (int i = 0; i < count; ++i) {
        if (events[i].kind == SkyEventKind::rising || events[i].kind == SkyEventKind::setting) {
            return true;
        }
    }
    return false;
}

} // namespace

void begin_event_place(EventRun& run, double origin_tt_jd) {
    run.site_frame = event_site_frame(run.site);
    run.node_origin_tt_jd = origin_tt_jd;
    // A limit 10.7 steps from the origin makes node 10 the last. An infinite limit must not be
    // cast to an integer, so it becomes 2^50, which leaves ample room for the index arithmetic.
    const double last_steps = (run.node_last_tt_jd - origin_tt_jd) / run.node_step_days;
    // A span the kernel covers is at most some hundreds of thousands of nodes.
    run.node_last = last_steps < 1e15 ? static_cast<std::int64_t>(std::floor(last_steps))
                                      : std::int64_t{1} << 50;
    // Slots are known by index alone, and an index means another date once the origin moves, so
    // the old nodes must go.
    for (EventNodeSlot& slot : run.nodes) {
        slot.filled = false;
    }
}

const char* sample_event(void* context, double tt_jd, EventSample* sample) {
    EventRun& run = *static_cast<EventRun*>(context);
    const double steps = (tt_jd - run.node_origin_tt_jd) / run.node_step_days;
    // A date that rounding puts slightly before node 0 is counted into the first interval.
    const std::int64_t below = static_cast<std::int64_t>(std::floor(std::fmax(steps, 0.0)));
    // Centres the nodes on the date, then shifts them to stay within the run. With eight nodes, a
    // date between nodes 10 and 11 takes 7 to 14; one between 2 and 3 takes 0 to 7; with node 12
    // the last, the first date takes 5 to 12.
    const std::int64_t first =
        std::min(below < event_node_points / 2 ? 0 : below - (event_node_points / 2 - 1),
                 run.node_last - (event_node_points - 1));
    // Either the run has too few nodes for one interpolation, or the date lies past the last whole
    // interval. Passing this test also keeps both indices used below inside the array.
    if (first < 0 || below + 1 > run.node_last) {
        return sample_event_exactly(context, tt_jd, sample);
    }
    const EventNode* nodes[event_node_points] = {};
    for (int i = 0; i < event_node_points; ++i) {
        const char* failure = node_at(run, first + i, &nodes[i]);
        if (failure != nullptr) {
            return failure;
        }
    }
    // The two nodes on either side of the date: with below 10 and first 7, entries 3 and 4.
    const double ut1_before = nodes[below - first]->ut1_minus_tt_days;
    const double ut1_change = nodes[below - first + 1]->ut1_minus_tt_days - ut1_before;
    // A straight line through a leap second would spread the step over the whole interval, so such
    // an interval is not interpolated.
    if (std::fabs(ut1_change) >= ut1_step_days) {
        return sample_event_exactly(context, tt_jd, sample);
    }
    // Before 1972 UTC drifts from TAI at a steady rate between its steps.
    const double ut1_minus_tt = ut1_before + ut1_change * (steps - static_cast<double>(below));
    const EventPlace place =
        event_place_between(nodes, run.node_step_days, steps - static_cast<double>(first), tt_jd,
                            ut1_minus_tt, run.site_frame);
    *sample = EventSample{place.altitude_deg, place.azimuth_deg, place.hour_angle_deg,
                          horizon_at(run, place.distance_au)};
    return nullptr;
}

// The observers here include the site, so its parallax is already in the place, and the full
// rotation sample is used in place of the nodes' short series. The sample is written only on
// success.
const char* sample_event_exactly(void* context, double tt_jd, EventSample* sample) {
    EventRun& run = *static_cast<EventRun*>(context);
    const SkyTime time = sky_time_of(tt_jd, 0.0, TimeScale::tt, run.ut1_minus_utc_s);
    EarthSample earth = {};
    RotationSample rotation = {};
    const char* failure = samples_at(run, time, &earth, &rotation);
    SkyPlace place = {};
    if (failure == nullptr) {
        failure = place_from(run, observers_from_samples(time, earth, rotation, &run.site, false),
                             &place);
    }
    if (failure != nullptr) {
        return failure;
    }
    HorizonFrame frame = {};
    begin_horizon_frame(time, earth, rotation, run.site, nullptr, &frame);
    const HorizontalPlace horizontal =
        horizontal_of_astrometric(frame, place.ra_deg, place.dec_deg);
    *sample = EventSample{horizontal.altitude_deg, horizontal.azimuth_deg,
                          horizontal.hour_angle_deg, horizon_at(run, place.delta_au)};
    return nullptr;
}

void compute_event_days(EventRun& run, const TableSpan& span, SpanBatch& batch) {
    for (int i = 0; i < batch.rows; ++i) {
        const std::int64_t row = batch.first_row + i;
        const double day_jd = table_row_jd(span, row);
        // Only the span's first row begins the walk; later rows and batches go on from where it
        // stopped.
        const char* failure = row == 0 ? begin_walk(run, day_jd) : nullptr;
        run.day_jd[i] = day_jd;
        // Stored before the walk enters the day, so it is the state at the day's start that
        // put_event_day reports.
        run.day_up[i] = run.up;
        if (failure == nullptr) {
            failure = walk_events_until(run.walk, tt_of_day(day_jd + 1.0), run.events[i],
                                        event_day_events_max, &run.day_events[i]);
        }
        if (failure != nullptr) {
            // The failing day is not counted in batch.done, so the days before it can still be
            // used.
            batch.failure = failure;
            return;
        }
        for (int k = 0; k < run.day_events[i]; ++k) {
            const SkyEventKind kind = run.events[i][k].kind;
            // A rising sets the flag, a setting clears it and other kinds leave it alone: up, then
            // a setting and a transit, ends down.
            run.up = kind == SkyEventKind::rising || (run.up && kind != SkyEventKind::setting);
        }
        batch.done = i + 1;
    }
}

std::size_t put_event_day(const EventRun& run, int index, char* text) {
    std::size_t used = 0;
    char time_text[48];
    const SkyEvent* events = run.events[index];
    const int count = run.day_events[index];
    // With no rising or setting, the state at the day's start holds all day. This line comes on
    // top of the event lines, hence the one extra line in event_day_bytes_max.
    if (!rises_or_sets(events, count)) {
        const std::size_t bytes = static_cast<std::size_t>(
            put_event_time(tt_of_day(run.day_jd[index]), run.offset_minutes, time_text,
                           sizeof time_text) -
            time_text);
        used += put_line(time_text, bytes, run.day_up[index] ? "up all day" : "down all day",
                         nullptr, text + used);
    }
    for (int k = 0; k < count; ++k) {
        const std::size_t bytes = static_cast<std::size_t>(
            put_event_time(events[k].tt_jd, run.offset_minutes, time_text, sizeof time_text) -
            time_text);
        used += put_line(time_text, bytes, sky_event_name(events[k].kind), &events[k], text + used);
    }
    return used;
}

// The buffer needs event_line_bytes_max bytes. An offset of 0 leaves the zone empty, and -210
// gives "UTC-03:30".
std::size_t format_event_header(int offset_minutes, char* text) {
    char zone[16] = "";
    if (offset_minutes != 0) {
        const int minutes = std::abs(offset_minutes);
        (void)std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset_minutes < 0 ? '-' : '+',
                            minutes / 60, minutes % 60);
    }
    const int used = std::snprintf(text, event_line_bytes_max,
                                   "# time (UTC%s)\tevent\tazimuth (deg)\taltitude (deg)\n", zone);
    return used > 0 ? static_cast<std::size_t>(used) : 0;
}

} // namespace orbpos
