// The frame of the reference positions the yearly sets are fitted to: the
// ICRF equator turned by 84381.448", checked against a second path through
// the Swiss Ephemeris files and ERFA.  The second path takes the library's
// own J2000 ecliptic (its frame-biased dynamical equator turned by
// 84381.406"), turns it back to that equator, removes the frame bias with
// ERFA's bias matrix (IAU 2006) and turns the result by 84381.448".  The two
// must agree to 0.1 mas; the library's own ecliptic lies about 40 mas away,
// so a position left in it, a bias applied twice or an obliquity mixed up
// fails.  For tests only; never installed.
#include "fit/reference_ephemeris.hpp"

#include <erfa.h>
#include <erfam.h>
#include <swephexp.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr double radians_per_arcsec = 4.848136811095359935899141e-6;
constexpr double tolerance_mas = 0.1;
constexpr double earth_moon_mass_ratio = 81.30056907419062; // DE431

// 1900, 2000, 2026-12-20 and 2100, 0h TT.
constexpr double dates[] = {2415020.5, 2451544.5, 2461394.5, 2488069.5};

// The library's own J2000 ecliptic, geometric.
bool library_ecliptic(int planet, double jd, int centre, double xyz[3]) {
    constexpr int flags = SEFLG_SWIEPH | SEFLG_J2000 | SEFLG_NONUT | SEFLG_TRUEPOS | SEFLG_NOABERR |
                          SEFLG_NOGDEFL | SEFLG_XYZ;
    double values[6];
    char error[AS_MAXCH] = "";
    const int returned = swe_calc(jd, planet, flags | centre, values, error);
    for (int i = 0; i < 3; ++i) {
        xyz[i] = values[i];
    }
    return returned >= 0 && (returned & SEFLG_SWIEPH) != 0;
}

// The second path, from the library's ecliptic to the ICRF-based one.
void to_icrf_ecliptic(const double library[3], double out[3]) {
    double to_equator[3][3];
    eraIr(to_equator);
    eraRx(-84381.406 * radians_per_arcsec, to_equator);
    double dynamical[3];
    eraRxp(to_equator, const_cast<double*>(library), dynamical);
    double bias[3][3];
    double precession[3][3];
    double both[3][3];
    eraBp06(ERFA_DJ00, 0, bias, precession, both);
    double icrf[3];
    eraTrxp(bias, dynamical, icrf); // bias maps the ICRF to the dynamical equator
    double to_ecliptic[3][3];
    eraIr(to_ecliptic);
    eraRx(84381.448 * radians_per_arcsec, to_ecliptic);
    eraRxp(to_ecliptic, icrf, out);
}

double angle_mas(const double a[3], const double b[3]) {
    double cross[3];
    eraPxp(const_cast<double*>(a), const_cast<double*>(b), cross);
    return std::atan2(eraPm(cross), eraPdp(const_cast<double*>(a), const_cast<double*>(b))) /
           radians_per_arcsec * 1000;
}

} // namespace

int main() {
    swe_set_ephe_path(const_cast<char*>(SWE_EPHE_DIR));
    bool ok = true;
    for (const ReferenceBody& body : reference_bodies) {
        for (const double jd : dates) {
            double library[3];
            if (!library_ecliptic(body.library_id, jd, SEFLG_HELCTR, library)) {
                std::printf("FAIL: %s at JD %.1f: no position from the files\n", body.name, jd);
                return 1;
            }
            if (body.library_id == SE_EARTH) {
                double moon[3];
                if (!library_ecliptic(SE_MOON, jd, 0, moon)) {
                    std::printf("FAIL: no Moon at JD %.1f from the files\n", jd);
                    return 1;
                }
                for (int i = 0; i < 3; ++i) {
                    library[i] += moon[i] / (1 + earth_moon_mass_ratio);
                }
            }
            double expected[3];
            to_icrf_ecliptic(library, expected);
            double reference[3];
            if (const char* error = reference_position(body.name, jd, reference)) {
                std::printf("FAIL: %s at JD %.1f: %s\n", body.name, jd, error);
                return 1;
            }
            const double off_mas = angle_mas(reference, expected);
            if (!(off_mas <= tolerance_mas)) {
                std::printf("FAIL: %s at JD %.1f: %.3f mas from the ICRF-based ecliptic "
                            "(%.3f mas from the library's own)\n",
                            body.name, jd, off_mas, angle_mas(reference, library));
                ok = false;
            }
        }
    }
    swe_close();
    return ok ? 0 : 1;
}
