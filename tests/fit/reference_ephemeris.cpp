#include "fit/reference_ephemeris.hpp"

#include <swephexp.h>

#include <cstring>

namespace {

constexpr double earth_moon_mass_ratio = 81.30056907419062; // DE431

constexpr int geometric_j2000 = SEFLG_SWIEPH | SEFLG_J2000 | SEFLG_NONUT | SEFLG_TRUEPOS |
                                SEFLG_NOABERR | SEFLG_NOGDEFL | SEFLG_XYZ;

struct Body {
    const char* name;
    int planet;
};
constexpr Body bodies[] = {
    {"mercury", SE_MERCURY}, {"venus", SE_VENUS},     {"emb", SE_EARTH},
    {"mars", SE_MARS},       {"jupiter", SE_JUPITER}, {"saturn", SE_SATURN},
    {"uranus", SE_URANUS},   {"neptune", SE_NEPTUNE}, {"pluto", SE_PLUTO},
};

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
    xyz[0] = values[0];
    xyz[1] = values[1];
    xyz[2] = values[2];
    return true;
}

} // namespace

const char* reference_position(const char* body, double jd, double xyz[3]) {
    for (const Body& b : bodies) {
        if (std::strcmp(b.name, body) != 0) {
            continue;
        }
        if (!position(b.planet, jd, geometric_j2000 | SEFLG_HELCTR, xyz)) {
            return "no position from the ephemeris files";
        }
        if (b.planet == SE_EARTH) {
            double moon[3];
            if (!position(SE_MOON, jd, geometric_j2000, moon)) {
                return "no Moon position from the ephemeris files";
            }
            for (int i = 0; i < 3; ++i) {
                xyz[i] += moon[i] / (1 + earth_moon_mass_ratio);
            }
        }
        return nullptr;
    }
    return "unknown body";
}
