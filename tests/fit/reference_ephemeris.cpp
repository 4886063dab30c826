/*
 * Looks a body up by name, gets its heliocentric vector from the Swiss Ephemeris and turns it in
 * place into the ecliptic of J2000. For the Earth entry the Moon's share is added before the turn,
 * while both vectors are still on the ICRF equator. The library's file path is set once, on the
 * first position asked for.
 */
#include "fit/reference_ephemeris.hpp"

#include <swephexp.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double earth_moon_mass_ratio = 81.30056907419062; // DE431

// The obliquity of J2000 that the element files' ecliptic is turned by, radians.
constexpr double obliquity_j2000_rad = 84381.448 / 3600 * 0.017453292519943295769;

// Geometric positions on the ICRF equator of J2000: no frame bias (ICRS),
// no precession or nutation, no light-time, aberration or deflection.
constexpr int geometric_icrf = SEFLG_SWIEPH | SEFLG_J2000 | SEFLG_ICRS | SEFLG_EQUATORIAL |
                               SEFLG_NONUT | SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL |
                               SEFLG_XYZ;

bool position(int planet, double jd, int flags, double xyz[3]) {
    static bool path_set = false;
    if (!path_set) {
        swe_set_ephe_path(const_cast<char*>(SWE_EPHE_DIR));
        path_set = true;
    }
    double values[6];
    char error[AS_MAXCH] = "";
    const int returned = swe_calc(jd, planet, flags, values, error);
    if (returned < 0 || (returned & SEFLG_SWIEPH) == 0) {
        return false; // an error, or the built-in fallback instead of the files
    }
    // Written only once the result has passed the check, so a failed call leaves xyz as it was.
    xyz[0] = values[0];
    xyz[1] = values[1];
    xyz[2] = values[2];
    return true;
}

} // namespace

const ReferenceBody reference_bodies[reference_body_count] = {
    {"mercury", SE_MERCURY}, {"venus", SE_VENUS},     {"emb", SE_EARTH},
    {"mars", SE_MARS},       {"jupiter", SE_JUPITER}, {"saturn", SE_SATURN},
    {"uranus", SE_URANUS},   {"neptune", SE_NEPTUNE}, {"pluto", SE_PLUTO},
};

void icrf_to_ecliptic(double xyz[3]) {
    const double c = std::cos(obliquity_j2000_rad);
    const double s = std::sin(obliquity_j2000_rad);
    // Both new values need the old y and z, so neither is stored until both are known; (0, 0, 1)
    // becomes about (0, 0.398, 0.917).
    const double y = c * xyz[1] + s * xyz[2];
    const double z = -s * xyz[1] + c * xyz[2];
    xyz[1] = y;
    xyz[2] = z;
}

const char* reference_position(const char* body, double jd, double xyz[3]) {
    for (const ReferenceBody& b : reference_bodies) {
        if (std::strcmp(b.name, body) != 0) {
            continue;
        }
        if (!position(b.library_id, jd, geometric_icrf | SEFLG_HELCTR, xyz)) {
            return "no position from the ephemeris files";
        }
        if (b.library_id == SE_EARTH) {
            double moon[3];
            if (!position(SE_MOON, jd, geometric_icrf, moon)) {
                return "no Moon position from the ephemeris files";
            }
            // Without SEFLG_HELCTR the Moon's vector is geocentric, so 1/82.30 of it, about
            // 0.01215, leads from the Earth's centre to the barycentre.
            for (int i = 0; i < 3; ++i) {
                xyz[i] += moon[i] / (1 + earth_moon_mass_ratio);
            }
        }
        icrf_to_ecliptic(xyz);
        return nullptr;
    }
    return "unknown body";
}
