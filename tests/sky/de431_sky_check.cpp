// orbpos-sky's whole chain against the JPL DE431-based Swiss Ephemeris
// files, run as a user runs it: the built command on element files, its
// rows against the library's geocentric places at the same TT dates.  Both
// places: astrometric (ICRF, light-time, no aberration or deflection) and
// apparent (true equator and equinox of date).  For tests and data only;
// the Swiss Ephemeris is never linked into what ships.
//
// (a) The same elements: bodies on fixed Keplerian orbits, given to
//     orbpos-sky as element files and to the library as fictitious bodies
//     (its seorbel.txt, in a temporary directory).  Only the chain
//     differs: within 0.01" plus the shipped kernel's Earth's 3 m (its fit
//     to the library's DE431, docs/ELEMENT-DATA.md) seen at the body's
//     distance; and, astrometric, within 1 mas of the library's orbit seen
//     from the library's own barycentric Earth.
// (b) The shipped yearly sets, Mercury to Pluto, through each calendar
//     year of a sample (sky_checked_years): within each file's measured error
//     (tests/fit/yearly_measured.txt: the angle in the year times r, and the radius error, seen at
//     Delta), plus the allowance of (a).
// (c) Ceres, Pallas, Juno and Vesta from their Minor Planet Center lines,
//     through orbpos-import, against the library's DE431-integrated
//     orbits: within 2" from 30 days before their epoch to 30 after.
// (d) The Sun, the Moon and the planets by name from the shipped kernel
//     (-b), astrometric and apparent, against the library's own places:
//     within 1 mas, the Moon 2 mas.
//
//   orbpos_de431_sky ORBPOS_SKY ORBPOS_IMPORT ELEMENTS_DIR YEARLY_MEASURED [--table]
//
// Prints nothing and ends with status 0 when every place is within its
// bound; prints each failure and ends with status 1 otherwise.  --table
// prints the largest differences of each part, for the documentation.
#include "fit/reference_ephemeris.hpp"
#include "support/mpc_lines.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <erfa.h>
#include <erfam.h>
#include <swephexp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double radians_per_degree = 0.017453292519943295769;
constexpr double radians_per_arcsec = 4.848136811095359935899141e-6;
constexpr double km_per_au = 149597870.7;
// Gauss's constant, radians a day: the library's fictitious bodies move at
// k / a^1.5 (the Sun's mass alone), and so do the element files written here.
constexpr double gauss_k = 0.01720209895;

// The chain's own allowance, and the Earth's: orbpos-sky reads the Earth
// from the shipped kernel, within 2.1 m of the library's DE431 Earth (the
// Earth-Moon barycentre's 1.77 m and the Earth's 0.31 m about it, the
// kernel's own check).  The allowance also covers the library's
// own light-time for fictitious bodies, which lies up to 0.007" from a
// barycentric solution of the same orbit seen from DE431's Earth (for the
// orbit at Mercury's distance; as a step along the velocity would, off by
// half the acceleration times tau squared, 5 km there).
constexpr double chain_arcsec = 0.01;
constexpr double earth_km = 0.003;
// Catalogue lines against the integrated orbits, within 30 days of the epoch.
constexpr double catalogue_arcsec = 2;
constexpr double catalogue_days = 30;

// The angle between two vectors, arcseconds.
double angle_arcsec(const double a[3], const double b[3]) {
    double cross[3];
    eraPxp(const_cast<double*>(a), const_cast<double*>(b), cross);
    return std::atan2(eraPm(cross), eraPdp(const_cast<double*>(a), const_cast<double*>(b))) /
           radians_per_arcsec;
}

void unit_vector(double ra_deg, double dec_deg, double out[3]) {
    eraS2c(ra_deg * radians_per_degree, dec_deg * radians_per_degree, out);
}

// One row of orbpos-sky: the date (TT), RA and Dec (degrees), Delta and r
// (au), elongation (degrees).
struct SkyRow {
    double tt_jd;
    double ra_deg;
    double dec_deg;
    double delta_au;
    double r_au;
    double elongation_deg;
};

// A body within this angle of the Sun's centre stands behind or at the edge
// of its disk (0.27 degrees): no one sees it there, and the Sun's light
// deflection, which grows without bound towards the centre, is limited
// differently by ERFA and by the library (0.16" for Jupiter 0.14 degrees
// from the centre, 2032-01-13; under 0.013" from 0.65 degrees outwards), so
// apparent places there are not compared.
constexpr double hidden_by_sun_deg = 0.5;

// Runs orbpos-sky -T TT [-a] [-b] NAME START END STEP in dir (-b with
// kernel_body: NAME is a body of the planetary kernel); false with a
// message if it fails or its rows do not read.
bool run_sky(const std::string& sky, const std::string& dir, const std::string& name, bool apparent,
             double start, double end, double step, std::vector<SkyRow>* rows,
             bool kernel_body = false) {
    orbpos_test::ProcessSetup setup;
    setup.cwd = dir;
    setup.args = {"-T", "TT"};
    if (apparent) {
        setup.args.emplace_back("-a");
    }
    if (kernel_body) {
        setup.args.emplace_back("-b");
    }
    char span[3][32];
    (void)std::snprintf(span[0], sizeof span[0], "%.17g", start);
    (void)std::snprintf(span[1], sizeof span[1], "%.17g", end);
    (void)std::snprintf(span[2], sizeof span[2], "%.17g", step);
    setup.args.insert(setup.args.end(), {name, span[0], span[1], span[2]});
    const orbpos_test::ProcessResult result = orbpos_test::run_process(sky, setup);
    if (result.status != 0) {
        std::printf("FAIL: orbpos-sky %s ended with status %d: %s\n", name.c_str(), result.status,
                    result.err.c_str());
        return false;
    }
    std::istringstream lines(result.out);
    std::string line;
    rows->clear();
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        SkyRow row = {};
        char* field = line.data();
        double* const targets[] = {&row.tt_jd,    &row.ra_deg, &row.dec_deg,
                                   &row.delta_au, &row.r_au,   &row.elongation_deg};
        for (double* target : targets) {
            char* after = nullptr;
            *target = std::strtod(field, &after);
            if (after == field || (*after != '\t' && *after != '\0')) {
                std::printf("FAIL: orbpos-sky %s: a row does not read: %s\n", name.c_str(),
                            line.c_str());
                return false;
            }
            field = after + (*after == '\t' ? 1 : 0);
        }
        rows->push_back(row);
    }
    if (rows->empty()) {
        std::printf("FAIL: orbpos-sky %s wrote no rows\n", name.c_str());
        return false;
    }
    return true;
}

// The library's geocentric place of a body as a vector (au): astrometric in
// the ICRF, or apparent in the true equator and equinox of date.
bool library_place(int body, double tt_jd, bool apparent, double xyz[3]) {
    constexpr int astrometric = SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_ICRS | SEFLG_J2000 |
                                SEFLG_NOABERR | SEFLG_NOGDEFL | SEFLG_XYZ;
    constexpr int of_date = SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ;
    double values[6];
    char error[AS_MAXCH] = "";
    const int returned = swe_calc(tt_jd, body, apparent ? of_date : astrometric, values, error);
    if (returned < 0) {
        std::printf("FAIL: the library gives no place of body %d at JD %.1f: %s\n", body, tt_jd,
                    error);
        return false;
    }
    std::memcpy(xyz, values, 3 * sizeof(double));
    return true;
}

// The library leaves the frame bias out of a fictitious body's apparent
// place (its precession and nutation act on the bias-free vector), which
// its planets' apparent places include: measured 0.022" at J2000 for a body
// whose astrometric place agrees to 0.0002".  This puts the bias back,
// NPB B NPB^T, so the comparison is with the place a planet would get.
void put_bias_back(double tt_jd, double xyz[3]) {
    double bias[3][3];
    double precession[3][3];
    double npb[3][3];
    eraBp06(ERFA_DJM0, tt_jd - ERFA_DJM0, bias, precession, npb);
    double nutation_npb[3][3];
    eraPnm06a(ERFA_DJM0, tt_jd - ERFA_DJM0, nutation_npb);
    double back[3];
    eraTrxp(nutation_npb, xyz, back);
    double biased[3];
    eraRxp(bias, back, biased);
    eraRxp(nutation_npb, biased, xyz);
}

// The largest difference of one body's places, and the largest share of
// its bound with where it was, for the documentation's table.
struct Figure {
    double arcsec = 0;
    double share = 0;
    std::string where;
};
using Figures = std::map<std::string, Figure>; // by "body place"

void note(Figure* figure, double arcsec, double bound, const std::string& where) {
    figure->arcsec = std::max(figure->arcsec, arcsec);
    if (arcsec / bound >= figure->share) {
        figure->share = arcsec / bound;
        figure->where = where;
    }
}

// A body's barycentric position and velocity from the library at a TT
// date, read at its TDB (ERFA's full series, geocentric) as the kernel's
// Earth is, ICRF, au and au/day.
void library_barycentric(int body, double tt_jd, double state[2][3]) {
    const double jd = tt_jd + eraDtdb(tt_jd, 0.0, 0.0, 0.0, 0.0, 0.0) / ERFA_DAYSEC;
    constexpr int flags = SEFLG_SWIEPH | SEFLG_BARYCTR | SEFLG_TRUEPOS | SEFLG_J2000 | SEFLG_ICRS |
                          SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_NOABERR | SEFLG_NOGDEFL |
                          SEFLG_SPEED;
    double values[6];
    char error[AS_MAXCH] = "";
    (void)swe_calc(jd, body, flags, values, error);
    for (int i = 0; i < 3; ++i) {
        state[0][i] = values[i];
        state[1][i] = values[i + 3];
    }
}

// The chain alone: the astrometric place of a fictitious body from the
// library's heliocentric positions of it, seen from the library's DE431
// Earth with the Sun at t - tau from its position and velocity at t, as
// orbpos-sky sees; the light-time solved here, independently.  ICRF, au.
void same_earth_place(int body, double tt_jd, double place_au[3]) {
    constexpr int flags = SEFLG_SWIEPH | SEFLG_HELCTR | SEFLG_TRUEPOS | SEFLG_J2000 | SEFLG_ICRS |
                          SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_NOABERR | SEFLG_NOGDEFL;
    double barycentric[2][3];
    double sun[2][3];
    library_barycentric(SE_EARTH, tt_jd, barycentric);
    library_barycentric(SE_SUN, tt_jd, sun);
    double heliocentric[2][3];
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 3; ++i) {
            heliocentric[k][i] = barycentric[k][i] - sun[k][i];
        }
    }
    double tau_days = 0;
    for (int pass = 0; pass < 8; ++pass) {
        double values[6];
        char error[AS_MAXCH] = "";
        (void)swe_calc(tt_jd - tau_days, body, flags, values, error);
        for (int i = 0; i < 3; ++i) {
            const double sun = barycentric[0][i] - heliocentric[0][i];
            const double sun_per_day = barycentric[1][i] - heliocentric[1][i];
            place_au[i] = values[i] + sun - tau_days * sun_per_day - barycentric[0][i];
        }
        tau_days = eraPm(place_au) * ERFA_AULT / ERFA_DAYSEC;
    }
}

// The chain alone must agree to 1 mas; it agrees to microarcseconds.
constexpr double same_earth_arcsec = 0.001;

// Compares orbpos-sky's rows of one file with the library's places of body;
// bound_of gives each row's allowance.  remains, for fictitious bodies,
// takes the astrometric difference against same_earth_place, which is
// checked.
template <typename Bound>
bool compare_rows(const std::vector<SkyRow>& rows, int body, bool apparent, bool fictitious,
                  const std::string& what, const std::string& key, Bound bound_of, Figures* figures,
                  Figure* remains) {
    bool ok = true;
    for (const SkyRow& row : rows) {
        if (apparent && row.elongation_deg < hidden_by_sun_deg) {
            continue;
        }
        double library[3];
        if (!library_place(body, row.tt_jd, apparent, library)) {
            return false;
        }
        if (apparent && fictitious) {
            put_bias_back(row.tt_jd, library);
        }
        double ours[3];
        unit_vector(row.ra_deg, row.dec_deg, ours);
        const double arcsec = angle_arcsec(ours, library);
        const double delta = eraPm(library);
        const double bound = bound_of(row, delta);
        if (remains != nullptr && !apparent) {
            double same_earth[3];
            same_earth_place(body, row.tt_jd, same_earth);
            const double chain = angle_arcsec(ours, same_earth);
            note(remains, chain, 1, what);
            if (!(chain <= same_earth_arcsec)) {
                std::printf("FAIL: %s astrometric JD %.1f: %.6f\" from the library's orbit seen "
                            "from its own Earth (bound %.3f\")\n",
                            what.c_str(), row.tt_jd, chain, same_earth_arcsec);
                ok = false;
            }
        }
        char where[160];
        (void)std::snprintf(where, sizeof where, "%s %s JD %.1f", what.c_str(),
                            apparent ? "apparent" : "astrometric", row.tt_jd);
        note(&(*figures)[key + (apparent ? " apparent" : " astrometric")], arcsec, bound, where);
        if (!(arcsec <= bound)) {
            std::printf("FAIL: %s: %.4f\" from DE431 (bound %.4f\", Delta %.4f au)\n", where,
                        arcsec, bound, delta);
            ok = false;
        }
    }
    return ok;
}

// The Earth's allowance seen at Delta, arcseconds.
double earth_arcsec(double delta_au) {
    return earth_km / km_per_au / delta_au / radians_per_arcsec;
}

// A fixed Keplerian orbit in the ecliptic of J2000 on the ICRF: degrees, au.
struct Orbit {
    const char* name;
    double epoch;
    double mean_anomaly_deg;
    double semi_major_axis_au;
    double eccentricity;
    double perihelion_argument_deg;
    double node_deg;
    double inclination_deg;
};

// Orbits from Mercury's distance to Pluto's, low, high and retrograde
// inclinations, a near-Earth orbit, near-circular and eccentric ones; the
// angles are arbitrary but fixed.
constexpr Orbit orbits[] = {
    {"inner", 2461394.5, 40, 0.3871, 0.2056, 29.1, 48.3, 7.0},
    {"venuslike", 2461394.5, 200, 0.7233, 0.0068, 54.9, 76.7, 3.39},
    {"neo", 2461394.5, 350, 1.458, 0.2227, 178.8, 304.3, 10.83},
    {"marslike", 2461394.5, 120, 1.5237, 0.0934, 286.5, 49.6, 1.85},
    {"steep", 2461394.5, 83.3, 2.7704, 0.2303, 310.9, 172.9, 34.92},
    {"jovian", 2461394.5, 300, 5.2026, 0.0484, 273.9, 100.5, 1.30},
    {"distant", 2461394.5, 30, 39.48, 0.2488, 113.8, 110.3, 17.14},
    {"retrograde", 2461394.5, 10, 3.2, 0.45, 60, 230, 145},
};

// The same orbit's orientation in the library's own J2000 ecliptic: the
// library reads a fictitious body's elements in its ecliptic and turns them
// by 84381.406" to its equator, which its astrometric places take as the
// ICRF; orbpos-sky turns the element files' ecliptic by 84381.448".  So the
// orbit is turned by 84381.406" - 84381.448" about x.
void library_orientation(const Orbit& orbit, double* node_deg, double* inclination_deg,
                         double* perihelion_argument_deg) {
    const double w = orbit.perihelion_argument_deg * radians_per_degree;
    const double o = orbit.node_deg * radians_per_degree;
    const double i = orbit.inclination_deg * radians_per_degree;
    double p[3] = {std::cos(w) * std::cos(o) - std::sin(w) * std::sin(o) * std::cos(i),
                   std::cos(w) * std::sin(o) + std::sin(w) * std::cos(o) * std::cos(i),
                   std::sin(w) * std::sin(i)};
    double q[3] = {-std::sin(w) * std::cos(o) - std::cos(w) * std::sin(o) * std::cos(i),
                   -std::sin(w) * std::sin(o) + std::cos(w) * std::cos(o) * std::cos(i),
                   std::cos(w) * std::sin(i)};
    double turn[3][3];
    eraIr(turn);
    eraRx((84381.406 - 84381.448) * radians_per_arcsec, turn);
    double pl[3];
    double ql[3];
    eraRxp(turn, p, pl);
    eraRxp(turn, q, ql);
    double pole[3];
    eraPxp(pl, ql, pole);
    *inclination_deg = std::acos(pole[2]) / radians_per_degree;
    *node_deg = std::atan2(pole[0], -pole[1]) / radians_per_degree;
    *perihelion_argument_deg = std::atan2(pl[2], ql[2]) / radians_per_degree;
}

// An element file of the orbit: constant elements, the mean longitude
// moving at 36525 k / a^1.5 degrees a century.
std::string element_file(const Orbit& orbit) {
    const double motion_deg_per_century =
        36525 * gauss_k / std::pow(orbit.semi_major_axis_au, 1.5) / radians_per_degree;
    const double perihelion = orbit.node_deg + orbit.perihelion_argument_deg;
    const double values[] = {orbit.epoch,
                             perihelion + orbit.mean_anomaly_deg,
                             motion_deg_per_century,
                             0,
                             0,
                             perihelion,
                             0,
                             0,
                             0,
                             orbit.node_deg,
                             0,
                             0,
                             0,
                             orbit.inclination_deg,
                             0,
                             0,
                             0,
                             orbit.eccentricity,
                             0,
                             0,
                             0,
                             orbit.semi_major_axis_au,
                             0,
                             0,
                             0};
    std::string text = "# a fixed Keplerian orbit\n";
    for (const double v : values) {
        char line[40];
        (void)std::snprintf(line, sizeof line, "%.17g\n", v);
        text += line;
    }
    return text;
}

std::string seorbel_line(const Orbit& orbit) {
    double node = 0;
    double inclination = 0;
    double argument = 0;
    library_orientation(orbit, &node, &inclination, &argument);
    char line[256];
    (void)std::snprintf(line, sizeof line,
                        "%.17g, J2000, %.17g, %.17g, %.17g, %.17g, %.17g, %.17g, %s\n", orbit.epoch,
                        orbit.mean_anomaly_deg, orbit.semi_major_axis_au, orbit.eccentricity,
                        argument, node, inclination, orbit.name);
    return line;
}

struct Programs {
    std::string sky;
    std::string import;
    std::string elements;
    std::string measured;
};

// (a) The same elements, 30 days either side of the epoch, every 5 days.
bool same_elements(const Programs& programs, const orbpos_test::TempDir& dir, Figures* figures,
                   Figure* remains) {
    bool ok = true;
    int number = 1;
    for (const Orbit& orbit : orbits) {
        std::string upper = orbit.name;
        for (char& c : upper) {
            c = static_cast<char>(c - 'a' + 'A');
        }
        dir.write(upper + ".KPL", element_file(orbit));
        const int body = SE_FICT_OFFSET_1 + number++;
        for (const bool apparent : {false, true}) {
            std::vector<SkyRow> rows;
            if (!run_sky(programs.sky, dir.path(), orbit.name, apparent, orbit.epoch - 30,
                         orbit.epoch + 30, 5, &rows)) {
                return false;
            }
            ok = compare_rows(
                     rows, body, apparent, true, orbit.name, orbit.name,
                     [](const SkyRow&, double delta) { return chain_arcsec + earth_arcsec(delta); },
                     figures, remains) &&
                 ok;
        }
    }
    return ok;
}

// A year's measured figures of one body: the largest angle within the
// calendar year (arcseconds) and the largest radius error (km).
bool measured_figures(const std::string& path, int year, const char* body, double* arcsec,
                      double* km) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        int y = 0;
        std::string name;
        double span_arcsec = 0;
        double radius_km = 0;
        double year_arcsec = 0;
        if ((fields >> y >> name >> span_arcsec >> radius_km >> year_arcsec) && y == year &&
            name == body) {
            *arcsec = year_arcsec;
            *km = radius_km;
            return true;
        }
    }
    std::printf("FAIL: %s lists no %d %s\n", path.c_str(), year, body);
    return false;
}

// The body's heliocentric distance from the library, au.
double sun_distance_au(int body, double tt_jd) {
    constexpr int flags = SEFLG_SWIEPH | SEFLG_HELCTR | SEFLG_TRUEPOS | SEFLG_J2000 | SEFLG_ICRS |
                          SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_NOABERR | SEFLG_NOGDEFL;
    double values[6];
    char error[AS_MAXCH] = "";
    (void)swe_calc(tt_jd, body, flags, values, error);
    return eraPm(values);
}

// The yearly sets checked: each of 2025 to 2035, the years around now, and
// every fifth year from 2000 to 2050 besides, the shipped sets' ends among
// them; tests/fit/yearly_check.cpp measures every year.
constexpr int sky_checked_years[] = {2000, 2005, 2010, 2015, 2020, 2025, 2026, 2027, 2028, 2029,
                                     2030, 2031, 2032, 2033, 2034, 2035, 2040, 2045, 2050};

// (b) The yearly sets, every 10 days through each calendar year, at the
// half-days where their figures were measured.
bool yearly_sets(const Programs& programs, Figures* figures) {
    bool ok = true;
    for (const int year : sky_checked_years) {
        const std::string dir = programs.elements + "/" + std::to_string(year);
        double first = 0;
        double last = 0;
        (void)eraCal2jd(year, 1, 1, &first, &last);
        const double start = first + last + 0.5; // 1 January 12h: a half-day
        for (const ReferenceBody& planet : reference_bodies) {
            if (std::strcmp(planet.name, "emb") == 0) {
                continue; // the barycentre lies within the Earth: no place on the sky
            }
            double arcsec = 0;
            double km = 0;
            if (!measured_figures(programs.measured, year, planet.name, &arcsec, &km)) {
                return false;
            }
            for (const bool apparent : {false, true}) {
                std::vector<SkyRow> rows;
                if (!run_sky(programs.sky, dir, planet.name, apparent, start, start + 360, 10,
                             &rows)) {
                    return false;
                }
                const int body = planet.library_id;
                // The file's position error: arcsec across at r, km along.
                const auto bound = [&](const SkyRow& row, double delta) {
                    const double across_au =
                        arcsec * radians_per_arcsec * sun_distance_au(body, row.tt_jd);
                    const double error_au = std::hypot(across_au, km / km_per_au);
                    return error_au / delta / radians_per_arcsec + chain_arcsec +
                           earth_arcsec(delta);
                };
                ok = compare_rows(rows, body, apparent, false,
                                  std::to_string(year) + " " + planet.name, planet.name, bound,
                                  figures, nullptr) &&
                     ok;
            }
        }
    }
    return ok;
}

// (d) The bodies of the planetary kernel by name (-b): the Sun, the Moon
// and the planets against the library's own geocentric places, read at
// the TDB of each TT date (the kernel was written from the library with
// its time taken as TDB).  The kernel is within 89 m of the library for
// Mercury, 2 m for the others and 0.55 m for the geocentric Moon
// (docs/ELEMENT-DATA.md): 0.2 mas and 0.3 mas at their least distances;
// the rest is the two programs' chains.  The apparent places are compared
// on the ICRF's axes (the library's with its deflection and aberration
// there; orbpos-sky's turned back from the true equator and equinox by
// ERFA's eraPnm06a): of date, the library's own precession-nutation stands
// 1.6 mas from IAU 2006/2000A for every body alike (measured, 2020-2031),
// a difference of the two models, not of the places.
constexpr double kernel_body_arcsec = 0.001;
constexpr double kernel_moon_arcsec = 0.002;

// The library's apparent place on the ICRF's axes (its light deflection and
// aberration, no precession or nutation), au.
bool library_apparent_icrf(int body, double jd, double xyz[3]) {
    constexpr int flags = SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_ICRS | SEFLG_J2000 | SEFLG_XYZ;
    double values[6];
    char error[AS_MAXCH] = "";
    if (swe_calc(jd, body, flags, values, error) < 0) {
        std::printf("FAIL: the library gives no place of body %d at JD %.1f: %s\n", body, jd,
                    error);
        return false;
    }
    std::memcpy(xyz, values, 3 * sizeof(double));
    return true;
}

bool kernel_bodies(const Programs& programs, const orbpos_test::TempDir& dir, Figures* figures) {
    struct KernelBody {
        const char* name;
        int library_id;
    };
    const KernelBody bodies[] = {
        {"sun", SE_SUN},       {"moon", SE_MOON},     {"mercury", SE_MERCURY},
        {"venus", SE_VENUS},   {"mars", SE_MARS},     {"jupiter", SE_JUPITER},
        {"saturn", SE_SATURN}, {"uranus", SE_URANUS}, {"neptune", SE_NEPTUNE},
        {"pluto", SE_PLUTO},
    };
    // 2020-01-01 0h TT on, every 23 days for eleven years.
    constexpr double first_jd = 2458849.5;
    constexpr double last_jd = first_jd + 23 * 175;
    bool ok = true;
    for (const KernelBody& body : bodies) {
        for (const bool apparent : {false, true}) {
            std::vector<SkyRow> rows;
            if (!run_sky(programs.sky, dir.path(), body.name, apparent, first_jd, last_jd, 23,
                         &rows, true)) {
                return false;
            }
            const double bound =
                body.library_id == SE_MOON ? kernel_moon_arcsec : kernel_body_arcsec;
            for (const SkyRow& row : rows) {
                if (apparent && body.library_id != SE_SUN &&
                    row.elongation_deg < hidden_by_sun_deg) {
                    continue;
                }
                const double tdb_jd =
                    row.tt_jd + eraDtdb(row.tt_jd, 0.0, 0.0, 0.0, 0.0, 0.0) / ERFA_DAYSEC;
                double library[3];
                if (!(apparent ? library_apparent_icrf(body.library_id, tdb_jd, library)
                               : library_place(body.library_id, tdb_jd, false, library))) {
                    return false;
                }
                double ours[3];
                unit_vector(row.ra_deg, row.dec_deg, ours);
                if (apparent) {
                    double npb[3][3];
                    eraPnm06a(row.tt_jd, 0.0, npb);
                    double of_date[3];
                    eraCp(ours, of_date);
                    eraTrxp(npb, of_date, ours);
                }
                const double arcsec = angle_arcsec(ours, library);
                char where[160];
                (void)std::snprintf(where, sizeof where, "%s %s JD %.1f", body.name,
                                    apparent ? "apparent" : "astrometric", row.tt_jd);
                note(
                    &(*figures)[std::string(body.name) + (apparent ? " apparent" : " astrometric")],
                    arcsec, bound, where);
                if (!(arcsec <= bound)) {
                    std::printf("FAIL: -b %s: %.5f\" from the library (bound %.4f\")\n", where,
                                arcsec, bound);
                    ok = false;
                }
            }
        }
    }
    return ok;
}

// (c) The four first minor planets from their catalogue lines.
bool catalogue_lines(const Programs& programs, const orbpos_test::TempDir& dir, Figures* figures) {
    struct Line {
        const char* name;
        const char* text;
        int body;
    };
    const Line lines[] = {
        {"ceres", orbpos_test::ceres_2024_line, SE_CERES},
        {"pallas", orbpos_test::pallas_2024_line, SE_PALLAS},
        {"juno", orbpos_test::juno_2024_line, SE_JUNO},
        {"vesta", orbpos_test::vesta_2024_line, SE_VESTA},
    };
    std::string text;
    for (const Line& line : lines) {
        text += line.text;
        text += "\n";
    }
    const std::string input = dir.write("lines.txt", text);
    const std::string out = dir.make_dir("catalogue");
    orbpos_test::ProcessSetup setup;
    setup.cwd = dir.path();
    setup.args = {"-d", out, input};
    const orbpos_test::ProcessResult imported = orbpos_test::run_process(programs.import, setup);
    if (imported.status != 0) {
        std::printf("FAIL: orbpos-import ended with status %d: %s\n", imported.status,
                    imported.err.c_str());
        return false;
    }
    constexpr double epoch = 2460400.5; // K243V: 2024-03-31 0h TT
    bool ok = true;
    for (const Line& line : lines) {
        for (const bool apparent : {false, true}) {
            std::vector<SkyRow> rows;
            if (!run_sky(programs.sky, out, line.name, apparent, epoch - catalogue_days,
                         epoch + catalogue_days, 5, &rows)) {
                return false;
            }
            ok = compare_rows(
                     rows, line.body, apparent, false, line.name, line.name,
                     [](const SkyRow&, double) { return catalogue_arcsec; }, figures, nullptr) &&
                 ok;
        }
    }
    return ok;
}

void print_figures(const char* part, const Figures& figures) {
    for (const auto& [key, figure] : figures) {
        std::printf("%s\t%s\tlargest %.4f\"\tat most %.0f%% of its bound (%s)\n", part, key.c_str(),
                    figure.arcsec, 100 * figure.share, figure.where.c_str());
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 5 || argc > 6 || (argc == 6 && std::strcmp(argv[5], "--table") != 0)) {
        (void)std::fprintf(stderr, "usage: orbpos_de431_sky orbpos-sky orbpos-import "
                                   "elements_dir yearly_measured [--table]\n");
        return 2;
    }
    const Programs programs = {argv[1], argv[2], argv[3], argv[4]};
    const bool table = argc == 6;
    const orbpos_test::TempDir dir;
    std::string seorbel;
    for (const Orbit& orbit : orbits) {
        seorbel += seorbel_line(orbit);
    }
    dir.write("seorbel.txt", seorbel);
    // The temporary directory first, for seorbel.txt; then the ephemeris files.
    const std::string path = dir.path() + ":" + SWE_EPHE_DIR;
    swe_set_ephe_path(const_cast<char*>(path.c_str()));
    Figures same;
    Figures yearly;
    Figures catalogue;
    Figures kernel;
    Figure remains;
    bool ok = same_elements(programs, dir, &same, &remains);
    ok = yearly_sets(programs, &yearly) && ok;
    ok = catalogue_lines(programs, dir, &catalogue) && ok;
    ok = kernel_bodies(programs, dir, &kernel) && ok;
    swe_close();
    if (table) {
        print_figures("(a) same elements", same);
        std::printf("(a) same elements, astrometric, against the library's orbit seen from "
                    "its own Earth: largest %.7f\" (%s)\n",
                    remains.arcsec, remains.where.c_str());
        print_figures("(b) yearly sets", yearly);
        print_figures("(c) catalogue lines", catalogue);
        print_figures("(d) bodies of the kernel", kernel);
    }
    return ok ? 0 : 1;
}
