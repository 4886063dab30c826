// Heliocentric positions from the JPL DE431-based files of the Swiss
// Ephemeris, as a table for orbpos-fit: one row "JD x y z" per date, in au,
// geometric, in the ecliptic of J2000 on the ICRF (the ICRF equator turned
// by 84381.448", the frame of orbpos-fit's plain rows).  For making data and
// for tests only; never installed, never linked into what ships.
//
//   orbpos_reference_table BODY START_JD END_JD STEP_DAYS
//
// BODY: mercury venus emb mars jupiter saturn uranus neptune pluto; Jupiter
// to Pluto are their systems' barycentres, as DE431 gives them.  The
// Earth-Moon barycentre is the Earth plus the geocentric Moon divided by
// 1 + 81.30056907419062, the DE431 Earth/Moon mass ratio.
#include "fit/reference_ephemeris.hpp"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc != 5) {
        (void)std::fprintf(stderr,
                           "usage: orbpos_reference_table body start_jd end_jd step_days\n");
        return 1;
    }
    const double start = std::strtod(argv[2], nullptr);
    const double end = std::strtod(argv[3], nullptr);
    const double step = std::strtod(argv[4], nullptr);
    if (!(step > 0) || !(end >= start)) {
        (void)std::fprintf(stderr, "orbpos_reference_table: a positive step and end >= start\n");
        return 1;
    }
    std::printf("# %s, heliocentric, ecliptic of J2000 (the ICRF equator turned by "
                "84381.448\"), au; JPL DE431 through the Swiss Ephemeris files\n",
                argv[1]);
    for (long k = 0; start + static_cast<double>(k) * step <= end; ++k) {
        const double jd = start + static_cast<double>(k) * step;
        double xyz[3];
        const char* error = reference_position(argv[1], jd, xyz);
        if (error != nullptr) {
            (void)std::fprintf(stderr, "orbpos_reference_table: %s\n", error);
            return 1;
        }
        std::printf("%.17g %.17g %.17g %.17g\n", jd, xyz[0], xyz[1], xyz[2]);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
