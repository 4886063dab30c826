// orbpos-fit's parts: the table reader, the osculating start, the Jacobian, and
// a fit that finds the truth when there is one.
#include "elements/element_file.hpp"
#include "fit/element_fit.hpp"
#include "fit/ephemeris_table.hpp"
#include "fit/osculating.hpp"
#include "fit/position_partials.hpp"
#include "orbit/position.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using orbpos::EphemerisRow;

constexpr double radians_per_degree = 0.017453292519943295769;

std::string read_table(const std::string& text, std::vector<EphemerisRow>* rows) {
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    std::string problem = orbpos::read_ephemeris_table(file, rows);
    (void)std::fclose(file);
    return problem;
}

TEST(EphemerisTable, PlainAndHorizonsForms) {
    struct Case {
        std::string text;
        std::size_t rows;
        const char* problem_part; // nullptr: read
    };
    const std::string horizons_header =
        "*******\nTarget body name: Mars (499)\nJDTDB, Calendar Date (TDB), X, Y, Z, VX, VY, VZ,\n";
    const Case cases[] = {
        {"# a comment\n2451545 1 0 0\n\n2451546 1 0.01 0\r\n", 2, nullptr},
        {"  2451545\t1 0 0  \n", 1, nullptr},
        {horizons_header + "$$SOE\n2451545.000000000, A.D. 2000-Jan-01 12:00:00.0000, "
                           "1.390715921746, -1.341631815934E-02, -3.446766540141E-02, 1, 2, 3,\n"
                           "2451546.000000000, A.D. 2000-Jan-02 12:00:00.0000, 1.39, -0.02, "
                           "-0.03,\n$$EOE\nfooter text\n",
         2, nullptr},
        {"2451545 1 0\n", 0, "line 1: not a row of four finite numbers"},
        {"2451545 1 0 0 5\n", 0, "line 1: not a row of four finite numbers"},
        {"2451545 1 nan 0\n", 0, "line 1: not a row of four finite numbers"},
        {"2451545 1 inf 0\n", 0, "line 1: not a row of four finite numbers"},
        {"# x\n2451545 1 0 0\n2451546 one 0 0\n", 0, "line 3:"},
        {horizons_header + "$$SOE\n2451545.0, A.D. 2000-Jan-01, 1.39, x, 0,\n$$EOE\n", 0,
         "line 5: not a Horizons vector record"},
        {std::string(5000, '1') + "\n", 0, "line 1: the line is too long"},
        {std::string("2451545 1 0 0\n2451546 1 0 0\0 2451547 1 0 0\n", 43), 0,
         "line 2: a NUL byte: not a text line"},
        {std::string("\0\n2451545 1 0 0\n2451546 1 0 0\n", 30), 0,
         "line 1: a NUL byte: not a text line"},
    };
    for (const Case& c : cases) {
        std::vector<EphemerisRow> rows;
        const std::string problem = read_table(c.text, &rows);
        if (c.problem_part == nullptr) {
            EXPECT_EQ("", problem) << c.text;
            EXPECT_EQ(c.rows, rows.size()) << c.text;
        } else {
            EXPECT_NE(std::string::npos, problem.find(c.problem_part)) << problem;
        }
    }
    std::vector<EphemerisRow> rows;
    ASSERT_EQ(
        "",
        read_table(horizons_header + "$$SOE\n2451545.5, A.D., 1.5, -2.25, 0.125,\n$$EOE\n", &rows));
    EXPECT_EQ(2451545.5, rows[0].julian_day);
    EXPECT_EQ(1.5, rows[0].xyz_au[0]);
    EXPECT_EQ(-2.25, rows[0].xyz_au[1]);
    EXPECT_EQ(0.125, rows[0].xyz_au[2]);
}

TEST(EphemerisTable, RowsAFitCanUse) {
    auto rows_at = [](const std::vector<double>& jds) {
        std::vector<EphemerisRow> rows;
        rows.reserve(jds.size());
        for (const double jd : jds) {
            rows.push_back({jd, {1, 0, 0}});
        }
        return rows;
    };
    EXPECT_EQ("", orbpos::check_table_rows(rows_at({1, 2, 3, 4, 5})));
    EXPECT_EQ("row 3: the dates are not increasing",
              orbpos::check_table_rows(rows_at({1, 2, 2, 3, 4, 5, 6})));
    EXPECT_EQ("row 2: the dates are not increasing",
              orbpos::check_table_rows(rows_at({2, 1, 3, 4, 5, 6})));
    EXPECT_EQ("row 5: a gap of more than a quarter of the span",
              orbpos::check_table_rows(rows_at({1, 2, 3, 4, 10})));
    EXPECT_EQ("fewer than two rows", orbpos::check_table_rows(rows_at({1})));
}

TEST(Osculating, CircularOrbitInTheEcliptic) {
    // r = 1 au along x, moving along y at the circular speed k au/day: a = 1,
    // e = 0, i = 0, and L = 0; the motion is k (180/pi) 36525 degrees a century.
    const double k = 0.01720209895;
    const double r[3] = {1, 0, 0};
    const double v[3] = {0, k, 0};
    orbpos::OsculatingElements e = {};
    ASSERT_TRUE(orbpos::osculating_elements(r, v, &e));
    EXPECT_NEAR(1, e.semi_major_axis_au, 1e-12);
    EXPECT_NEAR(0, e.eccentricity, 1e-12);
    EXPECT_NEAR(0, e.inclination_deg, 1e-12);
    EXPECT_NEAR(0, std::remainder(e.mean_longitude_deg, 360.0), 1e-9);
    EXPECT_NEAR(k * 180 / M_PI * 36525, e.mean_motion_deg_per_century, 1e-6);
    const double escaping[3] = {0, 1.5 * k, 0};
    EXPECT_FALSE(orbpos::osculating_elements(r, escaping, &e)) << "faster than escape";
}

orbpos::ElementSet shipped(const std::string& file) {
    orbpos::ElementSet elements = {};
    const int fd = open((std::string(ORBPOS_ELEMENTS_DIR) + "/" + file).c_str(), O_RDONLY);
    EXPECT_GE(fd, 0) << file;
    EXPECT_TRUE(fd >= 0 && orbpos::read_element_set(fd, elements)) << file;
    if (fd >= 0) {
        close(fd);
    }
    return elements;
}

void xyz_of(const orbpos::ElementSet& elements, double jd, double xyz[3]) {
    const orbpos::HelioPosition p = orbpos::compute_position(elements, jd);
    const double lon = p.longitude * radians_per_degree;
    const double lat = p.latitude * radians_per_degree;
    xyz[0] = p.radius * std::cos(lat) * std::cos(lon);
    xyz[1] = p.radius * std::cos(lat) * std::sin(lon);
    xyz[2] = p.radius * std::sin(lat);
}

double angle_arcsec(const orbpos::HelioPosition& a, const orbpos::HelioPosition& b) {
    auto unit = [](const orbpos::HelioPosition& p, double u[3]) {
        const double lon = p.longitude * radians_per_degree;
        const double lat = p.latitude * radians_per_degree;
        u[0] = std::cos(lat) * std::cos(lon);
        u[1] = std::cos(lat) * std::sin(lon);
        u[2] = std::sin(lat);
    };
    double u[3];
    double v[3];
    unit(a, u);
    unit(b, v);
    const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    return std::atan2(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]),
                      u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) /
           radians_per_degree * 3600;
}

// A table made from a shipped file's own positions has an exact answer in
// the file's form: the fit must find it, down to the rounding of the
// angles that orbpos computes in doubles (about 2e-10" each at 300
// degrees; Mercury's fast, eccentric orbit adds most of them up).  The
// yearly sets of the outer planets are not cases: over a short arc of a slow
// orbit their coefficients lie far along a flat valley of near-equal
// solutions, where the fit stops short of the file by up to 1e-6"; their
// published sets, with plain linear rates, are.
TEST(ElementFit, FindsTheTruthWhenThereIsOne) {
    const struct {
        const char* file;
        double bound_arcsec;
    } cases[] = {
        {"2026/MERCURY.KPL", 2e-9}, {"2026/VENUS.KPL", 1e-9},   {"2026/EMB.KPL", 1e-9},
        {"2026/MARS.KPL", 1e-9},    {"2026/JUPITER.KPL", 1e-9}, {"SATURN.KPL", 1e-9},
        {"URANUS.KPL", 1e-9},       {"NEPTUNE.KPL", 1e-9},      {"PLUTO.KPL", 1e-9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const orbpos::ElementSet truth = shipped(c.file);
        std::vector<EphemerisRow> rows;
        for (double jd = 2461010.5; jd <= 2461436.5; jd += 1) {
            EphemerisRow row = {jd, {}};
            xyz_of(truth, jd, row.xyz_au);
            rows.push_back(row);
        }
        const orbpos::ElementFit fit = orbpos::fit_elements(rows, 3, 2461223.5);
        ASSERT_EQ("", fit.problem);
        double worst = 0;
        for (double jd = 2461011; jd < 2461436.5; jd += 1) {
            worst = std::max(worst, angle_arcsec(orbpos::compute_position(fit.elements, jd),
                                                 orbpos::compute_position(truth, jd)));
        }
        std::printf("%s: %.2e arcsec\n", c.file, worst);
        EXPECT_LE(worst, c.bound_arcsec);
    }
}

// The fit's Jacobian against difference quotients of orbpos's own
// computation, Richardson-extrapolated central differences of each
// element's constant term.
TEST(PositionPartials, MatchDifferenceQuotients) {
    orbpos::ElementSet eccentric = shipped("MERCURY.KPL");
    eccentric.eccentricity = {0.9, 0, 0, 0};
    eccentric.inclination = {150, 0, 0, 0};
    const struct {
        const char* name;
        orbpos::ElementSet elements;
    } cases[] = {{"MERCURY.KPL", shipped("MERCURY.KPL")},
                 {"2026/JUPITER.KPL", shipped("2026/JUPITER.KPL")},
                 {"e 0.9, retrograde", eccentric}};
    for (const auto& c : cases) {
        for (const double jd : {2461010.5, 2461223.5, 2461300.25}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(jd));
            const orbpos::PositionPartials partials = orbpos::position_partials(c.elements, jd);
            double xyz[3];
            xyz_of(c.elements, jd, xyz);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(xyz[k], partials.xyz_au[k], 1e-13); // L is far from its epoch here
            }
            for (int j = 0; j < orbpos::element_index_count; ++j) {
                auto quotient = [&](double h, double out[3]) {
                    orbpos::ElementSet plus = c.elements;
                    orbpos::ElementSet minus = c.elements;
                    double* const plus_c0[] = {
                        &plus.mean_longitude.c0, &plus.perihelion_longitude.c0,
                        &plus.node_longitude.c0, &plus.inclination.c0,
                        &plus.eccentricity.c0,   &plus.semi_major_axis.c0};
                    double* const minus_c0[] = {
                        &minus.mean_longitude.c0, &minus.perihelion_longitude.c0,
                        &minus.node_longitude.c0, &minus.inclination.c0,
                        &minus.eccentricity.c0,   &minus.semi_major_axis.c0};
                    *plus_c0[j] += h;
                    *minus_c0[j] -= h;
                    double a[3];
                    double b[3];
                    xyz_of(plus, jd, a);
                    xyz_of(minus, jd, b);
                    for (int k = 0; k < 3; ++k) {
                        out[k] = (a[k] - b[k]) / (2 * h);
                    }
                };
                const double h = j == orbpos::eccentricity_index ? 1e-4 : 1e-3;
                double coarse[3];
                double fine[3];
                quotient(h, coarse);
                quotient(h / 2, fine);
                for (int k = 0; k < 3; ++k) {
                    const double extrapolated = (4 * fine[k] - coarse[k]) / 3;
                    EXPECT_NEAR(extrapolated, partials.by_element[j][k], 1e-9)
                        << "element " << j << ", coordinate " << k;
                }
            }
        }
    }
}

} // namespace
