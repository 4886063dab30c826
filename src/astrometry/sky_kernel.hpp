// The planetary kernel as the sky's source of the Earth, the Sun and the
// bodies it holds: states at TT dates (converted to the kernel's TDB), in
// au and au/day, ICRF axes.  One SkyKernel per thread (its segments keep
// the last record they read).
#pragma once

#include "astrometry/observer.hpp"
#include "ephemeris/spk_kernel.hpp"

#include <string>

namespace orbpos {

// NAIF ids of the bodies the observer needs.
inline constexpr int naif_barycentre = 0; // the Solar System's barycentre
inline constexpr int naif_sun = 10;
inline constexpr int naif_earth = 399;
inline constexpr int naif_moon = 301;

struct SkyKernel {
    SpkKernel spk;
    // The span of the Earth and the Sun as the kernel gives it, TDB Julian
    // Days, for the messages.
    double first_tdb_jd;
    double last_tdb_jd;
    // The dates the Earth and the Sun are read at, TT Julian Days: the
    // kernel's span for both, less a second at each end (TDB - TT stays
    // within 2 ms).
    double first_tt_jd;
    double last_tt_jd;
    std::string path; // the file, as opened
    // The first record that could not be read: once set, every state is
    // refused and the reason kept here, after the file's name and ": ".
    bool failed;
    std::string failure;
};

// Opens a kernel for the sky and finds the span over which it holds the
// Earth (399) and the Sun (10) relative to the barycentre (0).
//   path    the file
//   kernel  filled on success
// Returns false with the reason (lower case, without the file's name): the
// file cannot be read or is no SPK file (open_spk_kernel's reasons), or it
// does not hold the Earth and the Sun over one span.
bool open_sky_kernel(const char* path, SkyKernel* kernel, std::string* error);

void close_sky_kernel(SkyKernel* kernel);

// Whether the Earth and the Sun come from the kernel at a TT date.
//   tt_jd1, tt_jd2  TT, two-part Julian Day, days
inline bool sky_kernel_covers(const SkyKernel& kernel, double tt_jd1, double tt_jd2) {
    const double jd = tt_jd1 + tt_jd2;
    return jd >= kernel.first_tt_jd && jd <= kernel.last_tt_jd;
}

// The Earth's and the Sun's span in the kernel as "YYYY-MM-DD to
// YYYY-MM-DD" (TDB, the whole days inside it), for a message; text holds
// 64 bytes.
void sky_kernel_span_text(const SkyKernel& kernel, char* text);

// A body's state relative to another at a TT date (TDB = TT +
// tdb_minus_tt_s).
//   target, center  NAIF ids
//   tt_jd1, tt_jd2  TT, two-part Julian Day, days
//   position_au, velocity_au_per_day  returned, ICRF
// Returns false, marking the kernel failed with spk_state's reason, where
// the kernel cannot give it (a date outside the target's segments, a
// damaged record); a failed kernel refuses every state after.
bool sky_kernel_state(SkyKernel* kernel, int target, int center, double tt_jd1, double tt_jd2,
                      double position_au[3], double velocity_au_per_day[3]);

// The Earth's state at a date the kernel covers: 399 and 10 relative to 0,
// heliocentric as their difference.  It is read at the date rounded to one
// Julian Day, tt_jd1 + tt_jd2, the instant from which a body's light-time
// is counted (ObserverState::tt_jd), so that the Earth and the body share
// the rounding (up to 20 us in this century): a place then moves by the
// body's velocity relative to the Earth over it (the Moon's 1 km/s, 2 cm:
// 0.01 mas), not by its whole velocity (the Moon's 30 km/s about the
// barycentre, 0.6 m: 0.3 mas).  Returns false as sky_kernel_state.
bool kernel_earth_sample(SkyKernel* kernel, double tt_jd1, double tt_jd2, EarthSample* earth);

} // namespace orbpos
