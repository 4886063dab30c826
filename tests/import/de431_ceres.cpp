// How long imported elements stay good: (1) Ceres from its Minor Planet
// Center line (epoch 2020-05-31), through orbpos-import's conversion and
// orbpos's computation, against the JPL DE431-based integration of Ceres in
// the Swiss Ephemeris files (all perturbations), heliocentric, geometric, in
// the mean ecliptic and equinox of J2000.  A test and a data tool only: the
// Swiss Ephemeris library is never linked into what ships.
//
//   de431_ceres [--table]   the angular differences at the epoch and at
//                           +-10, 30, 100 and 365 days; the test holds each
//                           within 10% of its measured value.
#include "catalogue/mpc_orbit.hpp"
#include "import/element_text.hpp"
#include "orbit/position.hpp"
#include "support/mpc_lines.hpp"

#include <swephexp.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using orbpos_test::ceres_line;

constexpr double radians_per_degree = 0.017453292519943295769;

struct Offset {
    double days;
    double measured_arcsec; // measured with this program, 2026-12-20
};

// The measured differences; the check holds each within 10% of its value.
constexpr Offset offsets[] = {
    {-365, 40.475}, {-100, 6.528}, {-30, 0.643}, {-10, 0.109},  {0, 0.051},
    {10, 0.107},    {30, 0.629},   {100, 6.250}, {365, 25.031},
};

// The angle between two directions given as ecliptic longitude and latitude.
double separation_arcsec(double lon1, double lat1, double lon2, double lat2) {
    const double l1 = lon1 * radians_per_degree;
    const double b1 = lat1 * radians_per_degree;
    const double l2 = lon2 * radians_per_degree;
    const double b2 = lat2 * radians_per_degree;
    const double x = std::cos(b1) * std::cos(b2) * std::sin(l1 - l2);
    const double y = std::cos(b2) * std::sin(b1) - std::sin(b2) * std::cos(b1) * std::cos(l1 - l2);
    const double z = std::sin(b1) * std::sin(b2) + std::cos(b1) * std::cos(b2) * std::cos(l1 - l2);
    return std::atan2(std::sqrt(x * x + y * y), z) / radians_per_degree * 3600;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool table = argc > 1 && std::strcmp(argv[1], "--table") == 0;
    orbpos::MpcOrbit orbit;
    const orbpos::MpcLineKind kind = orbpos::mpc_line_kind(ceres_line, std::strlen(ceres_line));
    if (orbpos::read_mpc_orbit(ceres_line, std::strlen(ceres_line), kind, &orbit) != nullptr) {
        std::printf("FAIL: the Ceres line does not read\n");
        return 1;
    }
    const orbpos::ElementSet elements = orbpos::elements_of(orbit);
    swe_set_ephe_path(const_cast<char*>(SWE_EPHE_DIR));
    constexpr int flags = SEFLG_SWIEPH | SEFLG_HELCTR | SEFLG_J2000 | SEFLG_NONUT | SEFLG_TRUEPOS |
                          SEFLG_NOABERR | SEFLG_NOGDEFL;
    bool ok = true;
    for (const Offset& offset : offsets) {
        const double jd = orbit.epoch_jd + offset.days;
        double reference[6];
        char error[AS_MAXCH] = "";
        const int returned = swe_calc(jd, SE_CERES, flags, reference, error);
        if (returned < 0 || (returned & SEFLG_SWIEPH) == 0) {
            std::printf("FAIL: no Swiss Ephemeris file position for Ceres at JD %.1f: %s\n", jd,
                        error);
            swe_close();
            return 1;
        }
        const orbpos::HelioPosition ours = orbpos::compute_position(elements, jd);
        const double angle =
            separation_arcsec(ours.longitude, ours.latitude, reference[0], reference[1]);
        const double radius_km = std::fabs(ours.radius - reference[2]) * 149597870.7;
        if (table) {
            std::printf("| %+5.0f | %.3f | %.0f |\n", offset.days, angle, radius_km);
        } else {
            std::printf("%+5.0f days: %8.3f arcsec, R %7.0f km (measured %.3f arcsec)\n",
                        offset.days, angle, radius_km, offset.measured_arcsec);
            ok = ok && std::fabs(angle - offset.measured_arcsec) <= 0.1 * offset.measured_arcsec;
        }
    }
    swe_close();
    return ok ? 0 : 1;
}
