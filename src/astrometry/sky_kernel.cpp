#include "astrometry/sky_kernel.hpp"

#include "astrometry/sky_time.hpp"
#include "base/constants.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <erfa.h>
#include <vector>

namespace orbpos {
namespace {

// Inside the kernel's TDB span by this much at each end, days: more than
// TDB - TT (1.7 ms) and the rounding of a Julian Day.
constexpr double span_margin_days = 1.0 / seconds_per_day;

// The bodies whose segments the Earth and the Sun are read through: the
// two, and every centre their segments name below the barycentre.  A
// kernel names only a few; the bound keeps a damaged one from looping.
constexpr std::size_t chain_bodies_max = 16;

std::vector<int> chain_bodies(const SpkKernel& spk) {
    std::vector<int> bodies = {naif_earth, naif_sun};
    for (std::size_t i = 0; i < bodies.size() && bodies.size() < chain_bodies_max; ++i) {
        for (const SpkSegment& segment : spk.segments) {
            if (segment.target == bodies[i] && segment.center != naif_barycentre &&
                std::find(bodies.begin(), bodies.end(), segment.center) == bodies.end()) {
                bodies.push_back(segment.center);
            }
        }
    }
    return bodies;
}

// The span that every body of the chain has some segment over, TDB
// seconds past J2000: the intersection of each body's hull of segments.
bool chain_span(const SpkKernel& spk, double* first_s, double* last_s) {
    *first_s = -1e300;
    *last_s = 1e300;
    for (const int body : chain_bodies(spk)) {
        double body_first = 1e300;
        double body_last = -1e300;
        for (const SpkSegment& segment : spk.segments) {
            if (segment.target == body) {
                body_first = std::min(body_first, segment.first_s);
                body_last = std::max(body_last, segment.last_s);
            }
        }
        *first_s = std::max(*first_s, body_first);
        *last_s = std::min(*last_s, body_last);
    }
    return *first_s < *last_s;
}

double tdb_jd_of_seconds(double tdb_s) {
    return j2000_julian_day + tdb_s / seconds_per_day;
}

// The calendar day of a Julian Day, rounded inward to whole days.
void put_day(double jd, bool first, char* text, std::size_t size) {
    const double day = first ? std::ceil(jd - 0.5) + 0.5 : std::floor(jd - 0.5) + 0.5;
    int year = 0;
    int month = 0;
    int day_of_month = 0;
    double fraction = 0;
    if (eraJd2cal(day, 0.0, &year, &month, &day_of_month, &fraction) != 0) {
        (void)std::snprintf(text, size, "JD %.1f", day);
        return;
    }
    (void)std::snprintf(text, size, "%04d-%02d-%02d", year, month, day_of_month);
}

} // namespace

void sky_kernel_span_text(const SkyKernel& kernel, char* text) {
    char from[24];
    char to[24];
    put_day(kernel.first_tdb_jd, true, from, sizeof from);
    put_day(kernel.last_tdb_jd, false, to, sizeof to);
    (void)std::snprintf(text, 64, "%s to %s", from, to);
}

bool open_sky_kernel(const char* path, SkyKernel* kernel, std::string* error) {
    *kernel = SkyKernel{};
    if (!open_spk_kernel(path, &kernel->spk, error)) {
        return false;
    }
    double first_s = 0;
    double last_s = 0;
    const bool spanned = chain_span(kernel->spk, &first_s, &last_s);
    const double first_jd = tdb_jd_of_seconds(first_s) + span_margin_days;
    const double last_jd = tdb_jd_of_seconds(last_s) - span_margin_days;
    if (!spanned || !(first_jd < last_jd) ||
        !spk_covers(kernel->spk, naif_earth, naif_barycentre, first_jd, last_jd) ||
        !spk_covers(kernel->spk, naif_sun, naif_barycentre, first_jd, last_jd)) {
        close_spk_kernel(&kernel->spk);
        *error = "the kernel does not hold the Earth (399) and the Sun (10) relative to the "
                 "barycentre (0) over one span";
        return false;
    }
    kernel->path = path;
    kernel->first_tdb_jd = tdb_jd_of_seconds(first_s);
    kernel->last_tdb_jd = tdb_jd_of_seconds(last_s);
    kernel->first_tt_jd = first_jd;
    kernel->last_tt_jd = last_jd;
    return true;
}

void close_sky_kernel(SkyKernel* kernel) {
    close_spk_kernel(&kernel->spk);
}

bool sky_kernel_state(SkyKernel* kernel, int target, int center, double tt_jd1, double tt_jd2,
                      double position_au[3], double velocity_au_per_day[3]) {
    if (kernel->failed) {
        return false;
    }
    const double tdb_jd2 = tt_jd2 + tdb_minus_tt_s(tt_jd1, tt_jd2) / seconds_per_day;
    SpkState state = {};
    std::string reason;
    if (!spk_state(&kernel->spk, target, center, tt_jd1, tdb_jd2, &state, &reason)) {
        kernel->failed = true;
        kernel->failure = kernel->path + ": " + reason;
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        position_au[i] = state.position_km[i] / km_per_au;
        velocity_au_per_day[i] = state.velocity_km_per_s[i] * (seconds_per_day / km_per_au);
    }
    return true;
}

bool kernel_earth_sample(SkyKernel* kernel, double tt_jd1, double tt_jd2, EarthSample* earth) {
    const double tt_jd = tt_jd1 + tt_jd2;
    double sun[3];
    double sun_velocity[3];
    if (!sky_kernel_state(kernel, naif_earth, naif_barycentre, tt_jd, 0.0, earth->bary_au,
                          earth->bary_au_per_day) ||
        !sky_kernel_state(kernel, naif_sun, naif_barycentre, tt_jd, 0.0, sun, sun_velocity)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        earth->helio_au[i] = earth->bary_au[i] - sun[i];
        earth->helio_au_per_day[i] = earth->bary_au_per_day[i] - sun_velocity[i];
    }
    return true;
}

} // namespace orbpos
