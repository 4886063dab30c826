// A body of the planetary kernel as a body on the sky: its name or NAIF id,
// its heliocentric position at a date from the kernel, its magnitude law.
#pragma once

#include "astrometry/sky_kernel.hpp"
#include "astrometry/sky_place.hpp"

namespace orbpos {

// The names orbpos-sky knows, each with its NAIF id: the Sun, the Moon, the
// planets (Mars to Pluto as their systems' barycentres, as the kernel
// holds them; Mercury's and Venus's are the planets) and four asteroids.
struct KernelBodyName {
    const char* name; // lower case
    int naif;
};
inline constexpr KernelBodyName kernel_body_names[] = {
    {"sun", 10},        {"mercury", 1},      {"venus", 2},      {"moon", 301},      {"mars", 4},
    {"jupiter", 5},     {"saturn", 6},       {"uranus", 7},     {"neptune", 8},     {"pluto", 9},
    {"ceres", 2000001}, {"pallas", 2000002}, {"juno", 2000003}, {"vesta", 2000004},
};

enum class KernelBodyRead {
    named,     // a body
    observer,  // the Earth itself (earth or 399): the observer's own body
    not_a_body // neither a name of the table nor a whole number
};

// Reads -b's argument: a name of kernel_body_names in any case, "earth",
// or a NAIF id (a whole number within an int).
//   text  the argument
//   naif  set for named
KernelBodyRead read_kernel_body(const char* text, int* naif);

// Whether text names a body of the table (any case), as an element file's
// name might: the hint after a failed lookup.
bool is_kernel_body_name(const char* text);

// One body of the kernel, seen from the Earth.
struct KernelBody {
    SkyKernel* kernel;
    int naif;
};

// The body's heliocentric ecliptic-J2000 position (the BodyPositionFn of
// place_body): its state relative to the Sun (10) from the kernel, turned
// from the ICRF to the ecliptic of J2000.  The Sun is the origin.  Where
// the kernel cannot give it, the kernel is marked failed (its reason kept)
// and the position is the origin.
//   body         a KernelBody
//   tt_jd, days_after  TT, two-part Julian Day, days
//   ecliptic_au  returned, au
void kernel_body_position(const void* body, double tt_jd, double days_after, double ecliptic_au[3]);

// The magnitude law of a body of the kernel: the planets' (Mallama and
// Hilton), the Moon's and the Sun's, H and G for the four asteroids (the
// Minor Planet Center's), none for Pluto, barycentres and other ids.
MagnitudeParams kernel_body_magnitude(int naif);

// The place of a body of the kernel (place_body with the kernel's
// position).  The Sun's elongation and phase angle, which it has none of,
// are 0.
SkyPlace place_kernel_body(const ObserverState& now, const ObserverState& minute_later,
                           const KernelBody& body, BodyTrack* track);

} // namespace orbpos
