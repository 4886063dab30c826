// A body's place on the sky as seen by an observer at one date: where,
// how far, how lit, how bright and how fast, with the light-time solved.
#pragma once

#include "astrometry/observer.hpp"
#include "astrometry/planet_magnitude.hpp"

#include <cstddef>

namespace orbpos {

// Writes a body's heliocentric ecliptic-J2000 position at a date.
//   body         what the function computes from (an element set, ...)
//   tt_jd, days_after  the date, TT, tt_jd + days_after as a Julian Day,
//                days: the observer's date and minus the light-time, kept
//                apart for a body that reads its time in two parts (a
//                kernel, which so places the Moon within 2 mm instead of
//                the 0.6 m of its motion over a Julian Day's last bit)
//   ecliptic_au  x, y, z in au: x to the equinox of J2000, z to the
//                ecliptic's north pole (the element files' frame)
using BodyPositionFn = void (*)(const void* body, double tt_jd, double days_after,
                                double ecliptic_au[3]);

// Writes a body's displacement between two close dates, the same frame:
// its position at to_tt_jd minus that at from_tt_jd, au.  Returns false
// where it cannot (a position computation then stands in).
using BodyMotionFn = bool (*)(const void* body, double from_tt_jd, double to_tt_jd,
                              double displacement_au[3]);

// none; H, G (asteroid); H, K (comet); a planet's, the Moon's or the
// Sun's own law (planet_magnitude.hpp).
enum class MagnitudeModel : unsigned char { none, asteroid, comet, planet, moon, sun };

// A body's magnitude law.
struct MagnitudeParams {
    MagnitudeModel model;
    double absolute_magnitude;       // H, magnitudes
    double slope;                    // G (asteroid, dimensionless) or K (comet)
    Planet planet = Planet::mercury; // whose law, for the planet model
};

struct SkyPlace {
    double ra_deg;             // right ascension, degrees, [0, 360)
    double dec_deg;            // declination, degrees, [-90, 90]
    double delta_au;           // observer to body (the body at t - tau), au
    double geocentre_au;       // the Earth's centre to the body at t - tau, au
    double r_au;               // Sun to body at t - tau, au
    double elongation_deg;     // Sun-observer-body angle, degrees
    double phase_deg;          // Sun-body-observer angle, degrees
    bool has_magnitude;        // false: no law, or the law gives no value
    double magnitude;          // V (asteroid) or m1 (comet), magnitudes
    double ra_rate_arcsec_min; // d(RA)/dt cos(Dec), arcseconds per minute
    double dec_rate_arcsec_min;
    double light_time_min; // tau, minutes
    // false: the light-time iteration did not settle (a body moving near or
    // faster than light, whose equation has several solutions or none
    // that the iteration reaches), and the place is none
    bool light_time_settled;
    // true: a filter left the place out once its direction, distances,
    // magnitude, elongation and light-time were known; the phase angle and
    // the motion are then 0, not computed
    bool left_out;
};

// Which places go on to their phase angle and motion:
// keeps(context, place) sees a place with all but those, and returns
// whether it is wanted.
struct PlaceFilter {
    bool (*keeps)(const void* context, const SkyPlace& place);
    const void* context;
};

// What is said of a body whose light-time does not settle.
inline constexpr const char light_time_unsettled_reason[] =
    "the light-time does not settle: the body moves near or faster than light";

// Whether a body is within the Earth, where its place means nothing: less
// than the Earth's equatorial radius (6378.137 km) from the Earth's centre.
bool within_the_earth(const SkyPlace& place);

// What is said of a body within the Earth, "the body is within the Earth:
// 4671 km from its centre, under its equatorial radius, 6378.137 km", in
// text, cut to size bytes with its terminator.
void within_the_earth_reason(const SkyPlace& place, char* text, std::size_t size);

// The last two orbit computations of one body, ICRF, heliocentric, au:
// their secant is the body's velocity for the straight-line steps of the
// light-time.
struct OrbitMemory {
    int count;            // 0 to 2
    double jd[2];         // the dates, TT, jd + days_after, days
    double days_after[2]; // (a body read at two-part dates keeps them so)
    double helio_au[2][3];
};

// What one body's place leaves for its place at the next date of a span:
// the light-time as the first guess and the orbit computations, so a row
// usually costs two of them (the date and a minute later).
struct BodyTrack {
    bool has_light_time;
    double light_time_days;
    OrbitMemory memory;
};

// The ecliptic of J2000 to the ICRF equator: a turn of 84381.448" about x.
//   ecliptic  x, y, z, any unit
//   equator   the same vector in ICRF axes (may not alias ecliptic)
void ecliptic_to_icrf(const double ecliptic[3], double equator[3]);

// The motion on the sky from one direction to another, radians: the change
// in RA times cos(Dec) at the first, and the change in Dec, each taken from
// the two directions themselves rather than as a difference of their
// angles (which would carry the angles' own rounding, 1e-15 rad).
//   from, to      directions, any length and unit (the same for both)
//   ra_cos_dec    returned: (RA(to) - RA(from)) cos Dec(from), RA's change
//                 taken within half a turn
//   dec           returned: Dec(to) - Dec(from)
// Where either is the zero vector, both are 0.
void motion_between(const double from[3], const double to[3], double* ra_cos_dec, double* dec);

// The place of a body.
//   now           the observer at the date
//   minute_later  the observer one minute (TT) later, for the motion
//   position      the body's heliocentric position function, and body its
//   body          argument
//   magnitude     the body's magnitude law
//   track         the body's track from its previous date, updated; or
//                 nullptr for a body seen at one date
//   motion        the body's displacement function, or nullptr: with it,
//                 the place a minute later starts from the place at the
//                 date moved by the body's displacement over that minute,
//                 not from a second orbit computation
//   filter        or nullptr: a place it does not keep is returned
//                 left_out, without the minute-later place (which a body
//                 whose light-time settles now but not a minute on would
//                 be refused for)
//   two_part_time whether the position function reads its date in two
//                 parts, the observer's date and minus the light-time (a
//                 kernel's body): else it is given them added, as one
//                 Julian Day, and is taken to be at that day
// Light-time tau solves |P(t - tau) - O(t)| = c tau (barycentric vectors,
// the Sun at t - tau from its position and velocity at t) to 1e-13 days;
// the orbit is recomputed only where the body's straight-line motion from
// the last computed position could be off by 1e-10 au.  Astrometric:
// ICRF.  Apparent (now.apparent): the Sun's light deflection (eraLd),
// aberration by the observer's barycentric velocity (eraAb), then the true
// equator and equinox of date.
SkyPlace place_body(const ObserverState& now, const ObserverState& minute_later,
                    BodyPositionFn position, const void* body, const MagnitudeParams& magnitude,
                    BodyTrack* track, BodyMotionFn motion = nullptr,
                    const PlaceFilter* filter = nullptr, bool two_part_time = false);

// The H, G magnitude V = H + 5 log10(r delta) - 2.5 log10((1-G) Phi1 + G Phi2).
//   r_au, delta_au  distances, au; phase_deg  phase angle, degrees
// Returns false, leaving *magnitude unset, if the phase function is not
// positive (a phase near 180 degrees, a G far outside [0, 1]).
bool asteroid_magnitude(double h, double g, double r_au, double delta_au, double phase_deg,
                        double* magnitude);

// The comet's total magnitude m1 = H + 5 log10 delta + 2.5 K log10 r.
double comet_magnitude(double h, double k, double r_au, double delta_au);

} // namespace orbpos
