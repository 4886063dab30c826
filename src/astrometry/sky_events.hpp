// A body's risings, transits and settings on a site's sky, and the Sun's
// twilights: the dates where its altitude crosses a level, or its hour
// angle the meridian, found on the altitude and hour angle themselves.
#pragma once

namespace orbpos {

// Where a body stands at one date, as the search needs it.
struct EventSample {
    double altitude_deg;   // airless, degrees, [-90, 90]
    double azimuth_deg;    // from north through east, degrees, [0, 360)
    double hour_angle_deg; // west of the meridian, degrees, (-180, 180]
    double horizon_deg;    // the airless altitude at which the body rises and sets then, degrees
};

// Samples the body at a date.
//   context  the caller's, as the search was given it
//   tt_jd    TT, Julian Day, days
// Returns nullptr, or the reason the body has no place at that date (the
// search then ends with it).
using EventSampleFn = const char* (*)(void* context, double tt_jd, EventSample* sample);

enum class SkyEventKind : unsigned char {
    rising,  // the altitude rises through the horizon
    transit, // the hour angle rises through 0: the upper culmination
    setting,
    civil_dawn, // the Sun's centre rises through -6 degrees
    civil_dusk, // and sets through it
    nautical_dawn,
    nautical_dusk,
    astronomical_dawn,
    astronomical_dusk
};

// The words of an event, as orbpos-sky writes them ("rise", "civil dawn").
const char* sky_event_name(SkyEventKind kind);

struct SkyEvent {
    double tt_jd; // TT, Julian Day, days, within event_time_tolerance_days
    SkyEventKind kind;
    double azimuth_deg;  // the body's at the event, degrees
    double altitude_deg; // airless, degrees
};

// What to search.
struct EventSearch {
    EventSampleFn sample;
    void* context;
    // Bounds on how fast the altitude less the horizon (and less a
    // twilight's level) and the hour angle may change, degrees a day
    // (event_rate_bounds): a step of |altitude - level| / bound cannot
    // cross the level, so the search steps over the hours far from every
    // level and samples closely only near one.
    double altitude_rate_deg_per_day;
    double hour_angle_rate_deg_per_day;
    bool twilight; // the twilights' levels too (for the Sun)
};

// The bounds of EventSearch for a site and a body: the altitude of a fixed
// direction changes at most at the Earth's rotation times cos(latitude),
// the hour angle at the rotation; the body's own motion on the sky (and
// that of its horizon) adds to both.
//   latitude_deg             the site's, degrees
//   motion_deg_per_day       a bound on the body's own motion, degrees a day
//   altitude_rate_deg_per_day, hour_angle_rate_deg_per_day  returned
void event_rate_bounds(double latitude_deg, double motion_deg_per_day,
                       double* altitude_rate_deg_per_day, double* hour_angle_rate_deg_per_day);

// The events' dates are found to this, days: 0.1 s.
inline constexpr double event_time_tolerance_days = 0.1 / 86400.0;

// The closest samples, days: 10 minutes.  Near a level the altitude is
// sampled at this step; two crossings closer than it (a body grazing the
// level) show as an extremum of the samples there, which is then found
// itself, so that the crossings on either side of it are not missed.
inline constexpr double event_step_min_days = 10.0 / 1440.0;

// The farthest samples, days: a day, whatever the bounds allow (a site at
// a pole).
inline constexpr double event_step_max_days = 1.0;

// Events found and not yet handed out.
inline constexpr int event_pending_max = 32;

// A search under way: the last three samples and the events found beyond
// the dates handed out.
struct EventWalk {
    EventSearch search;
    int samples; // held, 1 to 3
    double jd[3];
    EventSample at[3]; // at jd[i], the latest last
    int pending_count;
    SkyEvent pending[event_pending_max]; // in time order
    bool up;                             // whether the body was above its horizon at the start
};

// Starts a search at a date.
//   start_tt_jd  TT, Julian Day, days
// Returns nullptr, or the sample's reason.
const char* begin_event_walk(const EventSearch& search, double start_tt_jd, EventWalk* walk);

// The events from where the last call ended (the start) up to a date, in
// time order.
//   end_tt_jd  TT, Julian Day, days: the events before it
//   events     returned, capacity of them at most
//   count      returned: how many
// Returns nullptr, or the sample's reason, or a reason of its own where
// more events come than capacity or event_pending_max hold.
const char* walk_events_until(EventWalk& walk, double end_tt_jd, SkyEvent* events, int capacity,
                              int* count);

// The airless altitude at which the Moon's upper limb rises and sets, as
// the site sees it, degrees: -(34' of refraction) less its semi-diameter
// asin(1737.4 km / distance).  The parallax is in the topocentric
// altitude itself.
//   distance_au  the Moon from the site, au
double moon_horizon_deg(double distance_au);

} // namespace orbpos
