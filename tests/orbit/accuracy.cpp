// How close the shipped element files come to two independent ephemerides.
//
// Reads every shipped element file with the program's own reader, computes
// positions with the program's own computation every 5 days over 1800-2050,
// and compares them with libnova's VSOP87 theory (heliocentric, J2000
// ecliptic) and ERFA's eraPlan94 (heliocentric, J2000 mean equator, turned
// to the ecliptic here).  For each body it reports the largest and the rms
// difference in longitude (arcseconds, times cos beta), latitude
// (arcseconds) and radius (km) against each reference.
//
//   orbpos_accuracy ELEMENTS_DIR            check the recorded bounds (a test)
//   orbpos_accuracy ELEMENTS_DIR --table    print the table for docs/ACCURACY.md
//   orbpos_accuracy ELEMENTS_DIR --csv FILE also write the differences, one row per date
#include "elements/element_file.hpp"
#include "orbit/angles.hpp"
#include "orbit/position.hpp"

#include <erfa.h>
#include <libnova/libnova.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr double arcsec_per_deg = 3600.0;
constexpr double km_per_au = 149597870.7;
// The J2000 obliquity of the ecliptic, turning equatorial into ecliptic axes.
constexpr double sin_obliquity = 0.3977771559319137;
constexpr double cos_obliquity = 0.9174820620691818;

constexpr double jd_1800 = 2378496.5; // 1800 January 1, 0h
constexpr double jd_1885 = 2409542.5; // 1885 January 1, 0h
constexpr double jd_2050 = 2469807.5; // 2050 December 31, 0h
constexpr double step_days = 5.0;

using LibnovaPosition = void (*)(double, struct ln_helio_posn*);

// The largest differences a body may show against each reference: the
// measured figures, rounded up by less than 10%.  A reference the body has
// not is marked by a negative bound.
struct Bounds {
    double lon_arcsec;
    double lat_arcsec;
    double radius_km;
};

struct Body {
    const char* name;
    const char* file;
    LibnovaPosition libnova; // the Earth for the barycentre
    int erfa_planet;         // eraPlan94's number, 0 for none
    double first_jd;
    Bounds libnova_bounds;
    Bounds erfa_bounds;
    double reference_agreement_arcsec; // libnova against ERFA, longitude
};

constexpr Bounds none = {-1, -1, -1};

// Measured on 2026-12-20 (orbpos_accuracy, every 5 days over 1800-2050,
// Pluto from 1885): longitude and latitude in arcseconds, radius in km.
// The agreement of the references is that of Plan94's stated accuracy, tens
// of arcseconds for the outer planets; for the barycentre it includes the
// Earth's offset from it, since libnova gives the Earth.
// clang-format off
const Body bodies[] = {
    // name, file, libnova, eraPlan94 number, first date,
    // bounds against libnova {lon", lat", R km}, against ERFA {lon", lat", R km}, references' agreement"
    {"Mercury", "MERCURY.KPL", ln_get_mercury_helio_coords, 1, jd_1800, {34, 3.9, 2200}, {32, 3.7, 2400}, 6.7},
    {"Venus", "VENUS.KPL", ln_get_venus_helio_coords, 2, jd_1800, {30, 1.9, 6800}, {29, 1.6, 7100}, 7},
    {"EM barycentre", "EMB.KPL", ln_get_earth_helio_coords, 3, jd_1800, {34, 8.8, 13000}, {25, 8, 8400}, 16},
    {"Mars", "MARS.KPL", ln_get_mars_helio_coords, 4, jd_1800, {110, 3.3, 40000}, {110, 2.8, 41000}, 28},
    {"Jupiter", "JUPITER.KPL", ln_get_jupiter_helio_coords, 5, jd_1800, {540, 11, 670000}, {540, 12, 690000}, 81},
    {"Saturn", "SATURN.KPL", ln_get_saturn_helio_coords, 6, jd_1800, {770, 32, 3000000}, {690, 33, 3000000}, 91},
    {"Uranus", "URANUS.KPL", ln_get_uranus_helio_coords, 7, jd_1800, {130, 4, 2400000}, {160, 6.3, 1800000}, 90},
    {"Neptune", "NEPTUNE.KPL", ln_get_neptune_helio_coords, 8, jd_1800, {63, 1.8, 1700000}, {69, 1.9, 1700000}, 11},
    {"Pluto", "PLUTO.KPL", ln_get_pluto_helio_coords, 0, jd_1885, {61, 17, 1300000}, none, -1},
};
// clang-format on

struct Ecliptic {
    double lon_deg;
    double lat_deg;
    double radius_au;
};

Ecliptic from_libnova(LibnovaPosition position, double jd) {
    struct ln_helio_posn p = {};
    position(jd, &p);
    return {p.L, p.B, p.R};
}

Ecliptic from_erfa(int planet, double jd) {
    double pv[2][3];
    eraPlan94(jd, 0.0, planet, pv);
    const double x = pv[0][0];
    const double y = cos_obliquity * pv[0][1] + sin_obliquity * pv[0][2];
    const double z = -sin_obliquity * pv[0][1] + cos_obliquity * pv[0][2];
    return {std::atan2(y, x) / orbpos::radians_per_degree,
            std::atan2(z, std::hypot(x, y)) / orbpos::radians_per_degree,
            std::sqrt(x * x + y * y + z * z)};
}

double wrapped_deg(double difference) {
    return std::remainder(difference, 360.0);
}

// Differences of one position from a reference.
struct Difference {
    double lon_arcsec; // times cos beta
    double lat_arcsec;
    double radius_km;
};

Difference difference(const orbpos::HelioPosition& p, const Ecliptic& ref) {
    return {wrapped_deg(p.longitude - ref.lon_deg) *
                std::cos(ref.lat_deg * orbpos::radians_per_degree) * arcsec_per_deg,
            (p.latitude - ref.lat_deg) * arcsec_per_deg, (p.radius - ref.radius_au) * km_per_au};
}

struct Statistic {
    double largest = 0;
    double sum_of_squares = 0;
    long count = 0;
    void add(double value) {
        largest = std::fmax(largest, std::fabs(value));
        sum_of_squares += value * value;
        ++count;
    }
    double rms() const {
        return count > 0 ? std::sqrt(sum_of_squares / static_cast<double>(count)) : 0;
    }
};

struct Statistics {
    Statistic lon, lat, radius;
    void add(const Difference& d) {
        lon.add(d.lon_arcsec);
        lat.add(d.lat_arcsec);
        radius.add(d.radius_km);
    }
};

struct BodyReport {
    Statistics libnova, erfa;
    Statistic agreement;
    bool read_ok;
};

bool read_elements(const std::string& dir, const char* file, orbpos::ElementSet& elements) {
    const std::string path = dir + "/" + file;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    const bool ok = orbpos::read_element_set(fd, elements);
    close(fd);
    return ok;
}

double year_of(double jd) {
    return 2000.0 + (jd - 2451545.0) / 365.25;
}

BodyReport measure(const std::string& dir, const Body& body, std::FILE* csv) {
    BodyReport report = {};
    orbpos::ElementSet elements;
    report.read_ok = read_elements(dir, body.file, elements);
    if (!report.read_ok) {
        return report;
    }
    for (double jd = body.first_jd; jd <= jd_2050; jd += step_days) {
        const orbpos::HelioPosition p = orbpos::compute_position(elements, jd);
        const Ecliptic nova = from_libnova(body.libnova, jd);
        const Difference d_nova = difference(p, nova);
        report.libnova.add(d_nova);
        Difference d_erfa = {NAN, NAN, NAN};
        if (body.erfa_planet != 0) {
            const Ecliptic erfa = from_erfa(body.erfa_planet, jd);
            d_erfa = difference(p, erfa);
            report.erfa.add(d_erfa);
            const orbpos::HelioPosition erfa_as_position = {0, erfa.lon_deg, erfa.lat_deg,
                                                            erfa.radius_au};
            report.agreement.add(difference(erfa_as_position, nova).lon_arcsec);
        }
        if (csv != nullptr) {
            (void)std::fprintf(csv, "%.4f,%s,%.3f,%.3f,%.1f,%.3f,%.3f,%.1f\n", year_of(jd),
                               body.name, d_nova.lon_arcsec, d_nova.lat_arcsec, d_nova.radius_km,
                               d_erfa.lon_arcsec, d_erfa.lat_arcsec, d_erfa.radius_km);
        }
    }
    return report;
}

void print_table(const Body& body, const BodyReport& r) {
    auto row = [&](const char* reference, const Statistics& s) {
        std::printf("| %s | %s | %.1f | %.1f | %.1f | %.1f | %.0f | %.0f |\n", body.name, reference,
                    s.lon.largest, s.lon.rms(), s.lat.largest, s.lat.rms(), s.radius.largest,
                    s.radius.rms());
    };
    row(body.erfa_planet == 3 ? "libnova (Earth)" : "libnova", r.libnova);
    if (body.erfa_planet != 0) {
        row("ERFA Plan94", r.erfa);
    }
}

bool within(const char* body, const char* what, double measured, double bound) {
    if (bound >= 0 && measured <= bound) {
        return true;
    }
    std::printf("FAIL %s: %s %.3f beyond its bound %.3f\n", body, what, measured, bound);
    return false;
}

bool check(const Body& body, const BodyReport& r) {
    if (!r.read_ok) {
        std::printf("FAIL %s: %s does not read as 25 values\n", body.name, body.file);
        return false;
    }
    bool ok = within(body.name, "libnova longitude", r.libnova.lon.largest,
                     body.libnova_bounds.lon_arcsec) &
              within(body.name, "libnova latitude", r.libnova.lat.largest,
                     body.libnova_bounds.lat_arcsec) &
              within(body.name, "libnova radius", r.libnova.radius.largest,
                     body.libnova_bounds.radius_km);
    if (body.erfa_planet != 0) {
        ok = within(body.name, "ERFA longitude", r.erfa.lon.largest, body.erfa_bounds.lon_arcsec) &
             within(body.name, "ERFA latitude", r.erfa.lat.largest, body.erfa_bounds.lat_arcsec) &
             within(body.name, "ERFA radius", r.erfa.radius.largest, body.erfa_bounds.radius_km) &
             within(body.name, "libnova against ERFA", r.agreement.largest,
                    body.reference_agreement_arcsec) &
             ok;
    }
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        (void)std::fprintf(
            stderr, "usage: orbpos_accuracy ELEMENTS_DIR [--table | --csv FILE | BODY.KPL]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool table = argc > 2 && std::strcmp(argv[2], "--table") == 0;
    // One body by its element file, so that each body can be its own test.
    const char* only_body = argc == 3 && argv[2][0] != '-' ? argv[2] : nullptr;
    std::FILE* csv = nullptr;
    if (argc > 3 && std::strcmp(argv[2], "--csv") == 0) {
        csv = std::fopen(argv[3], "w");
        if (csv == nullptr) {
            std::perror(argv[3]);
            return 2;
        }
        (void)std::fprintf(csv, "year,body,libnova_lon_arcsec,libnova_lat_arcsec,libnova_radius_km,"
                                "erfa_lon_arcsec,erfa_lat_arcsec,erfa_radius_km\n");
    }
    if (table) {
        std::printf("| body | reference | longitude max (\") | rms (\") | latitude max (\") | "
                    "rms (\") | radius max (km) | rms (km) |\n|---|---|---|---|---|---|---|---|\n");
    }
    bool all_ok = true;
    bool body_known = only_body == nullptr;
    for (const Body& body : bodies) {
        if (only_body != nullptr && std::strcmp(only_body, body.file) != 0) {
            continue;
        }
        body_known = true;
        const BodyReport r = measure(dir, body, csv);
        if (table) {
            print_table(body, r);
        } else {
            std::printf("%-14s libnova lon %8.3f\" lat %7.3f\" R %9.0f km | ERFA lon %8.3f\" "
                        "lat %7.3f\" R %9.0f km | references agree to %6.3f\"\n",
                        body.name, r.libnova.lon.largest, r.libnova.lat.largest,
                        r.libnova.radius.largest, r.erfa.lon.largest, r.erfa.lat.largest,
                        r.erfa.radius.largest, r.agreement.largest);
            all_ok = check(body, r) && all_ok;
        }
    }
    if (csv != nullptr && std::fclose(csv) != 0) {
        std::perror("differences");
        return 2;
    }
    if (!body_known) {
        (void)std::fprintf(stderr, "orbpos_accuracy: no body named %s\n", only_body);
        return 2;
    }
    return all_ok ? 0 : 1;
}
