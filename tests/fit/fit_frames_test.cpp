// orbpos-fit on the tables a user asks Horizons for: whatever the plane,
// the units and the form, a table of one two-body orbit fits to that
// orbit's elements.  The rows come from the test's own two-body
// computation, in the ecliptic, turned to the equator and scaled to km here.
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::run_process;
using orbpos_test::TempDir;

constexpr double pi = 3.14159265358979323846;
constexpr double radians_per_degree = pi / 180;
constexpr double obliquity_rad = 84381.448 / 3600 * radians_per_degree;
constexpr double km_per_au = 149597870.7;

// A Mars-like orbit, its mean longitude moving uniformly from the epoch.
struct Orbit {
    double epoch_jd = 2461101.5;
    double mean_longitude_deg = 27.3;
    double motion_deg_per_day = 0.5240207766;
    double perihelion_deg = 336.06;
    double node_deg = 49.56;
    double inclination_deg = 1.8497;
    double eccentricity = 0.0934;
    double semi_major_axis_au = 1.523679;
};

// Heliocentric ecliptic position on the orbit, au: Kepler's equation by
// Newton's method, then the orbit's plane turned by the node, the
// inclination and the argument of perihelion.
void ecliptic_position(const Orbit& o, double jd, double xyz[3]) {
    const double e = o.eccentricity;
    const double mean_anomaly =
        (o.mean_longitude_deg + o.motion_deg_per_day * (jd - o.epoch_jd) - o.perihelion_deg) *
        radians_per_degree;
    double big_e = mean_anomaly;
    for (int i = 0; i < 50; ++i) {
        big_e -= (big_e - e * std::sin(big_e) - mean_anomaly) / (1 - e * std::cos(big_e));
    }
    const double in_plane_x = o.semi_major_axis_au * (std::cos(big_e) - e);
    const double in_plane_y = o.semi_major_axis_au * std::sqrt(1 - e * e) * std::sin(big_e);
    const double r = std::hypot(in_plane_x, in_plane_y);
    const double u = std::atan2(in_plane_y, in_plane_x) +
                     (o.perihelion_deg - o.node_deg) * radians_per_degree; // argument of latitude
    const double node = o.node_deg * radians_per_degree;
    const double i = o.inclination_deg * radians_per_degree;
    xyz[0] = r * (std::cos(node) * std::cos(u) - std::sin(node) * std::sin(u) * std::cos(i));
    xyz[1] = r * (std::sin(node) * std::cos(u) + std::cos(node) * std::sin(u) * std::cos(i));
    xyz[2] = r * std::sin(u) * std::sin(i);
}

// The mean equator of J2000 from its ecliptic: about x by minus the obliquity.
void to_equator(double xyz[3]) {
    const double y = xyz[1];
    const double z = xyz[2];
    xyz[1] = y * std::cos(obliquity_rad) - z * std::sin(obliquity_rad);
    xyz[2] = y * std::sin(obliquity_rad) + z * std::cos(obliquity_rad);
}

enum class Form { plain, csv, text };

struct TableKind {
    std::string frame_lines; // the header's "Reference frame" (and "Coordinate systm") lines
    const char* why;
    const char* units; // "AU-D", "KM-S", "KM-D"
    Form form;
    bool equatorial;
};

// A table of 60 rows two days apart, in the layout of a Horizons vector
// table (its header lines as the system prints them) or as plain rows.
std::string table_text(const Orbit& orbit, const TableKind& kind) {
    std::string text;
    if (kind.form != Form::plain) {
        text = "*******************************************************************************\n"
               "Target body name: Mars (499)                      {source: mar099}\n"
               "Center body name: Sun (10)                        {source: DE441}\n"
               "Center-site name: BODY CENTER\n"
               "Output units    : " +
               std::string(kind.units) +
               "\n"
               "Output type     : GEOMETRIC cartesian states\n"
               "Output format   : 2 (position and velocity)\n" +
               kind.frame_lines +
               "*******************************************************************************\n"
               "$$SOE\n";
    }
    const double scale = std::string(kind.units) == "AU-D" ? 1 : km_per_au;
    for (int row = 0; row < 60; ++row) {
        const double jd = 2461041.5 + 2.0 * row;
        double xyz[3];
        ecliptic_position(orbit, jd, xyz);
        if (kind.equatorial) {
            to_equator(xyz);
        }
        char line[256];
        const char* const formats[] = {
            "%.17g %.17g %.17g %.17g\n",
            "%.9f, A.D. 2026-Jan-01 00:00:00.0000, %.16E, %.16E, %.16E, 1E-02, 2E-02, 3E-04,\n",
            "%.9f = A.D. 2026-Jan-01 00:00:00.0000 TDB \n X =%.16E Y =%.16E Z =%.16E\n"
            " VX= 1.0E-02 VY=-8.1E-03 VZ=-4.5E-04\n"};
        (void)std::snprintf(line, sizeof line, formats[static_cast<int>(kind.form)], jd,
                            xyz[0] * scale, xyz[1] * scale, xyz[2] * scale);
        text += line;
    }
    if (kind.form != Form::plain) {
        text += "$$EOE\n*******************************************************************"
                "************\n";
    }
    return text;
}

// The 25 values of an element file, in order.
std::vector<double> file_values(const std::string& file) {
    std::vector<double> values;
    std::size_t at = 0;
    while (at < file.size()) {
        const std::size_t end = file.find('\n', at);
        const std::string line = file.substr(at, end - at);
        if (!line.empty() && line[0] != '#') {
            values.push_back(std::strtod(line.c_str(), nullptr));
        }
        at = end == std::string::npos ? file.size() : end + 1;
    }
    return values;
}

const std::string ecliptic = "Reference frame : Ecliptic of J2000.0\n";
const std::string icrf = "Reference frame : ICRF\n";
const std::string older_ecliptic =
    "Reference frame : ICRF/J2000.0\n"
    "Coordinate systm: Ecliptic and Mean Equinox of Reference Epoch\n";
const std::string older_equator =
    "Reference frame : ICRF/J2000.0\n"
    "Coordinate systm: Earth Mean Equator and Equinox of Reference Epoch\n";

// The fit of degree 1 has an exact answer here, the orbit itself: every
// kind of table must give it, to far below a milliarcsecond (1e-9 degree
// is 3.6 microarcseconds).
TEST(FitFrames, EveryKindOfTableFitsTheSameOrbit) {
    const TableKind kinds[] = {
        {"", "plain rows", "AU-D", Form::plain, false},
        {ecliptic, "CSV, ecliptic", "AU-D", Form::csv, false},
        {icrf, "CSV, ICRF", "AU-D", Form::csv, true},
        {icrf, "CSV, ICRF, km", "KM-S", Form::csv, true},
        {ecliptic, "CSV, ecliptic, km a day", "KM-D", Form::csv, false},
        {older_ecliptic, "CSV, ICRF/J2000.0 on the ecliptic", "AU-D", Form::csv, false},
        {older_equator, "CSV, ICRF/J2000.0 on the equator", "AU-D", Form::csv, true},
        {ecliptic, "text, ecliptic", "AU-D", Form::text, false},
        {icrf, "text, ICRF, km", "KM-S", Form::text, true},
        {older_equator, "text, ICRF/J2000.0 on the equator", "AU-D", Form::text, true},
    };
    const Orbit orbit;
    // epoch, then c0..c3 of L, perihelion, node, i, e, a
    std::vector<double> truth(25, 0.0);
    truth[0] = orbit.epoch_jd;
    truth[1] = orbit.mean_longitude_deg;
    truth[2] = orbit.motion_deg_per_day * 36525;
    truth[5] = orbit.perihelion_deg;
    truth[9] = orbit.node_deg;
    truth[13] = orbit.inclination_deg;
    truth[17] = orbit.eccentricity;
    truth[21] = orbit.semi_major_axis_au;
    // An angle's c0 to 1e-9 degree, its rate to 1e-9 degree over the 120
    // days (3e-8 degree a century); e and a to 1e-11, their rates to 1e-9
    // a century (3e-12 over the days).
    std::vector<double> bound(25, 3e-8);
    for (const int angle : {1, 5, 9, 13}) {
        bound[angle] = 1e-9;
    }
    for (const int unitless : {17, 21}) {
        bound[unitless] = 1e-11;
    }
    for (const int rate : {18, 19, 20, 22, 23, 24}) {
        bound[rate] = 1e-9;
    }
    bound[0] = 0;
    for (const TableKind& kind : kinds) {
        SCOPED_TRACE(kind.why);
        TempDir dir;
        dir.write("t.txt", table_text(orbit, kind));
        ProcessSetup setup;
        setup.cwd = dir.path();
        setup.args = {"-k", "1", "-e", "2461101.5", "t.txt"};
        setup.timeout_ms = 60000;
        const ProcessResult r = run_process(ORBPOS_FIT_BINARY, setup);
        ASSERT_EQ(0, r.status) << r.err;
        const std::vector<double> values = file_values(r.out);
        ASSERT_EQ(25U, values.size()) << r.out;
        for (std::size_t k = 0; k < 25; ++k) {
            const bool angle = k == 1 || k == 5 || k == 9 || k == 13;
            const double off = values[k] - truth[k];
            EXPECT_NEAR(0, angle ? std::remainder(off, 360.0) : off, bound[k]) << "value " << k + 1;
        }
    }
}

// What the header says the rows are not is refused with the reason, before
// anything is fitted: nothing on standard output.
TEST(FitFrames, RefusedHeaders) {
    const Orbit orbit;
    TableKind kind = {ecliptic, "", "AU-D", Form::csv, false};
    const std::string good = table_text(orbit, kind);
    struct Case {
        std::string table;
        std::string err;
    };
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const Case cases[] = {
        {replaced("Sun (10)  ", "Solar System Barycenter (0)  "),
         "orbpos-fit: t.txt: centred on Solar System Barycenter; ask for a Sun-centred (@10) "
         "table\n"},
        {replaced("Output units    : AU-D\n", ""),
         "orbpos-fit: t.txt: the header does not say the table's units (Output units : AU-D, "
         "KM-S or KM-D)\n"},
        {replaced(ecliptic, "Reference frame : ICRF/J2000.0\n"),
         "orbpos-fit: t.txt: the header does not say the table's plane (Reference frame : "
         "Ecliptic of J2000.0 or ICRF, or ICRF/J2000.0 with its Coordinate systm); it says "
         "\"ICRF/J2000.0\"\n"},
        // Ecliptic rows under a second, equatorial frame line would be turned
        // by the obliquity a second time.
        {replaced(ecliptic, ecliptic + icrf),
         "orbpos-fit: t.txt: the header gives two different \"Reference frame\" lines\n"},
        {replaced("Output units    : AU-D\n", "Output units    : AU-D\nOutput units    : KM-S\n"),
         "orbpos-fit: t.txt: the header gives two different \"Output units\" lines\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("t.txt", c.table);
        ProcessSetup setup;
        setup.cwd = dir.path();
        setup.args = {"t.txt"};
        const ProcessResult r = run_process(ORBPOS_FIT_BINARY, setup);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
    }
}

} // namespace
