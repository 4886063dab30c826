// orbpos-sky -E: a body's risings, transits and settings (and the Sun's
// twilights) on a site's sky, a row of lines for each day of a span.
#pragma once

#include "astrometry/event_place.hpp"
#include "astrometry/observer.hpp"
#include "astrometry/observer_grid.hpp"
#include "astrometry/sky_events.hpp"
#include "astrometry/sky_kernel.hpp"
#include "astrometry/sky_place.hpp"
#include "base/table_span.hpp"
#include "span/span_command.hpp"

#include <cstddef>
#include <cstdint>

namespace orbpos {

// The body's place seen by the observers at one date (astrometric; the
// motion and phase may be left out), its track updated.
using EventPlaceFn = SkyPlace (*)(void* body, const SkyObservers& observers, BodyTrack* track);

// Where the body rises and sets.
enum class EventHorizon : unsigned char {
    fixed, // its centre at a given airless altitude
    sun,   // the upper limb with the standard refraction: -50'
    moon   // the upper limb with the standard refraction (moon_horizon_deg)
};

// The bound on a body's own motion on a site's sky that the search takes,
// degrees a day: the Moon moves some 16 degrees a day, and its parallax
// swings it by up to 15 more in a day; a planet a degree or two.  A body
// faster than this (an asteroid passing within a few of the Moon's
// distances) may have a crossing of a level passed over.
inline constexpr double event_body_motion_deg_per_day = 40.0;

// The same for the kernel's bodies but the Moon: the Sun a degree a day,
// Mercury at most some 2.2 (by its superior conjunction), the others and
// the asteroids less, their parallax a few arcseconds.
inline constexpr double event_planet_motion_deg_per_day = 5.0;

// Days computed under one trapped step: a day is some 30 to 80 places,
// and the days' events are held in the command's static state, kept small.
inline constexpr int event_days_per_batch = 8;

// The most events of one day: two of each kind (a body whose day is
// shorter than the solar day, with the hour angle's and the twilights').
inline constexpr int event_day_events_max = 24;

// The longest line of an event, bytes: the time with its offset, the
// longest event's name, two numbers.
inline constexpr std::size_t event_line_bytes_max = 96;
inline constexpr std::size_t event_day_bytes_max =
    (event_day_events_max + 1) * event_line_bytes_max;

// The nodes kept: a date's eight and those of the dates the search goes
// back to (two days, four nodes, before the latest sample), with room to
// spare; a node is computed again only where it was pushed out.
inline constexpr int event_nodes_kept = 32;

struct EventNodeSlot {
    std::int64_t index; // the node's date is the origin plus index * the nodes' step
    bool filled;
    EventNode node;
};

struct EventRun {
    // What the run is given.
    ObserverGrid* grid; // begun on the span, the orientation needed
    SkyKernel* kernel;  // the grid's and the body's kernel, or nullptr
    SkySite site;
    double ut1_minus_utc_s;
    EventPlaceFn place;
    void* body;
    EventHorizon horizon;
    bool twilight;                  // the Sun's twilights too
    double horizon_deg;             // for fixed
    double body_motion_deg_per_day; // a bound on the body's own motion on the sky
    double node_step_days;          // event_node_step_days or event_node_step_slow_days
    // The last date a node may be at, TT, Julian Day, days: the kernel's
    // last for its bodies (a node past it would fail where the date itself
    // does not), infinity for an element file's.
    double node_last_tt_jd;
    int offset_minutes; // the printed times' offset from UTC
    // What it works on.
    EventSiteFrame site_frame;
    double node_origin_tt_jd;              // TT, Julian Day, days: node 0, the span's first day
    std::int64_t node_last;                // the last node before node_last_tt_jd
    EventNodeSlot nodes[event_nodes_kept]; // node k in slot k % event_nodes_kept
    EventWalk walk;
    bool up; // the body above its horizon at the last event
    SkyPlace within_earth_place;
    char within_earth_reason[128];
    // The days of one batch.
    double day_jd[event_days_per_batch]; // UTC quasi Julian Day, days
    bool day_up[event_days_per_batch];   // above at the day's start
    int day_events[event_days_per_batch];
    SkyEvent events[event_days_per_batch][event_day_events_max];
};

// Starts the nodes of the run's place at a date (node 0), and the site's
// frame; the run's grid, kernel, site, place and body are set.
//   origin_tt_jd  TT, Julian Day, days
void begin_event_place(EventRun& run, double origin_tt_jd);

// The body on the site's sky at a date, an EventSampleFn on the EventRun
// (context): event_place_between on the nodes about the date, those not
// held computed by the place function from the Earth's centre.  Where UT1 - TT
// steps between the two nodes about the date (a leap second of UTC, with
// UT1 - UTC held fixed), and where the nodes about the date would pass
// node_last_tt_jd, sample_event_exactly.
//   tt_jd  TT, Julian Day, days, not before node 0
const char* sample_event(void* context, double tt_jd, EventSample* sample);

// The same by the rows' whole chain at the date itself: the place from the
// site, then eraAtciq and eraAtioq without refraction.
const char* sample_event_exactly(void* context, double tt_jd, EventSample* sample);

// Computes the batch's days: day k of the span is [row k, row k + 1 day).
// The search begins at the span's first day.  Runs trapped.
void compute_event_days(EventRun& run, const TableSpan& span, SpanBatch& batch);

// Writes day `index` of the batch: "up all day" or "down all day" at its
// start where it has no rising and no setting, then one line per event;
// returns the bytes written (at most event_day_bytes_max).
std::size_t put_event_day(const EventRun& run, int index, char* text);

// Writes the header line, "# time (UTC)\tevent\tazimuth (deg)\taltitude
// (deg)" and a line feed, the time's offset after UTC where there is one
// ("UTC+01:00"); returns the bytes written.
std::size_t format_event_header(int offset_minutes, char* text);

} // namespace orbpos
