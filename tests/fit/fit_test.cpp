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
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using orbpos::EphemerisRow;

// Degrees times this give radians, and angle_arcsec divides by it to come back. The literal
// carries more digits than a double holds, so it rounds to the nearest one.
constexpr double radians_per_degree = 0.017453292519943295769;

// Runs the reader over a string as if it were a file and returns its problem text, empty when the
// table was read. The length comes from text.size(), so a NUL byte inside the text reaches the
// reader instead of ending the input.
std::string read_table(const std::string& text, std::vector<EphemerisRow>* rows) {
    // fmemopen takes a non-const pointer, hence the cast; the mode "r" keeps the stream from
    // writing to the string. The stream reads the string's own bytes, so text must outlive it, and
    // it does, being closed before the return.
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    orbpos::NamedInput input;
    orbpos::attach_named_input(file, "t", &input);
    std::string problem = orbpos::read_ephemeris_table(input, rows);
    // The input goes first and the FILE under it second. The FILE was opened here and is closed
    // here.
    orbpos::close_named_input(input);
    (void)std::fclose(file);
    return problem;
}

// Covers both forms the reader takes: plain rows of four numbers, with comments, blank lines, tabs
// and CR LF endings, and records between $$SOE and $$EOE. Each refused table must name the line at
// which reading stopped.
TEST(EphemerisTable, PlainAndHorizonsForms) {
    struct Case {
        std::string text;
        std::size_t rows;
        const char* problem_part; // nullptr: read
    };
    const std::string horizons_header = "Center body name: Sun (10)\nOutput units    : AU-D\n"
                                        "Reference frame : Ecliptic of J2000.0\n";
    // The two NUL cases pass their length, 43 and 30 bytes, because a std::string built from a
    // bare literal stops at the first NUL. The first would then shrink to two good rows and the
    // second to an empty text, and neither would test the NUL.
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
    // 2451545.5, 1.5, -2.25 and 0.125 are exact in binary, and an ecliptic table in au needs
    // neither turning nor scaling, so the values can be compared for equality.
    std::vector<EphemerisRow> rows;
    ASSERT_EQ(
        "",
        read_table(horizons_header + "$$SOE\n2451545.5, A.D., 1.5, -2.25, 0.125,\n$$EOE\n", &rows));
    EXPECT_EQ(2451545.5, rows[0].julian_day);
    EXPECT_EQ(1.5, rows[0].xyz_au[0]);
    EXPECT_EQ(-2.25, rows[0].xyz_au[1]);
    EXPECT_EQ(0.125, rows[0].xyz_au[2]);
}

// The header of a Horizons vector table, in the lines and spacing of the
// system's vector-table output (a CSV table of Mars from the Sun; the
// source and site lines as it prints them).  frame_lines: the
// "Reference frame" line, and in older output the "Coordinate systm" line
// after it.
std::string horizons_header(const std::string& frame_lines, const std::string& centre,
                            const std::string& units) {
    return "*******************************************************************************\n"
           "Ephemeris / API_USER Sun Dec 20 12:00:00 2026 Pasadena, USA      / Horizons\n"
           "*******************************************************************************\n"
           "Target body name: Mars (499)                      {source: mar099}\n"
           "Center body name: " +
           centre +
           "\n"
           "Center-site name: BODY CENTER\n"
           "*******************************************************************************\n"
           "Start time      : A.D. 2026-Jan-01 00:00:00.0000 TDB\n"
           "Stop  time      : A.D. 2026-Jan-02 00:00:00.0000 TDB\n"
           "Step-size       : 1440 minutes\n"
           "*******************************************************************************\n"
           "Center geodetic : 0.0, 0.0, 0.0                   {E-lon(deg),Lat(deg),Alt(km)}\n"
           "Center radii    : 695700.0, 695700.0, 695700.0 km {Equator_a, b, pole_c}\n"
           "Output units    : " +
           units +
           "\n"
           "Calendar mode   : Mixed Julian/Gregorian\n"
           "Output type     : GEOMETRIC cartesian states\n"
           "Output format   : 3 (position, velocity, LT, range, range-rate)\n" +
           frame_lines +
           "*******************************************************************************\n";
}

// Each of these ends in a newline, so they can be joined to make a header that repeats or
// contradicts its frame line.
const std::string ecliptic_frame = "Reference frame : Ecliptic of J2000.0\n";
const std::string equator_frame = "Reference frame : ICRF\n";
// The two older forms share the same "Reference frame" line, which alone does not settle the
// plane. Only the "Coordinate systm" line tells them apart, and HeadersThatDoNotSay expects a
// refusal when it is absent.
const std::string older_ecliptic =
    "Reference frame : ICRF/J2000.0\n"
    "Coordinate systm: Ecliptic and Mean Equinox of Reference Epoch\n";
const std::string older_equator =
    "Reference frame : ICRF/J2000.0\n"
    "Coordinate systm: Earth Mean Equator and Equinox of Reference Epoch\n";
const std::string sun = "Sun (10)                        {source: DE441}";

// One record in CSV form and one in text form, of the same X, Y, Z.
std::string csv_records(const char* x, const char* y, const char* z) {
    // The title line stands before $$SOE, so the reader meets it as part of the header. Only X, Y
    // and Z vary; the velocity and range columns after them are the same in each table and must
    // not disturb the reading.
    return "JDTDB, Calendar Date (TDB), X, Y, Z, VX, VY, VZ, LT, RG, RR,\n$$SOE\n"
           "2461041.500000000, A.D. 2026-Jan-01 00:00:00.0000, " +
           std::string(x) + ", " + y + ", " + z +
           ", 1.1E-02, -8.1E-03, -4.5E-04, 8.7E-03, 1.5E+00, 2.2E-03,\n$$EOE\n";
}
std::string text_records(const char* x, const char* y, const char* z) {
    // The numbers follow "X =" with no space between, so a minus sign touches the equals sign. The
    // VX and LT lines belong to the same record and must not count as rows: the test that uses
    // this expects exactly one.
    return "JDTDB\n   X     Y     Z\n   VX    VY    VZ\n   LT    RG    RR\n$$SOE\n"
           "2461041.500000000 = A.D. 2026-Jan-01 00:00:00.0000 TDB \n"
           " X =" +
           std::string(x) + " Y =" + y + " Z =" + z +
           "\n"
           " VX= 1.152048389052389E-02 VY=-8.186001449519209E-03 VZ=-4.565149785659706E-04\n"
           " LT= 8.764283373380018E-03 RG= 1.517470050001993E+00 RR= 2.240891428099908E-03\n"
           "$$EOE\n";
}

// The rows as the header says they are: equatorial ones turned to the
// ecliptic by the obliquity 84381.448", km ones divided by 149597870.7 km.
// Expected values from the rotation about x and the division worked to 40
// digits (mpmath), independently of the reader.
TEST(EphemerisTable, HorizonsHeaderSaysWhatTheRowsAre) {
    // The coordinates are kept as text so that the reader does the parsing; the arrays below hold
    // what it should make of them.
    const char* const x = "1.390715921746E+00";
    const char* const y = "-1.341631815934E-02";
    const char* const z = "-3.446766540141E-02";
    // These are not the au values above turned into km: 2.080509329E+08 / 149597870.7 is
    // 1.39073459, against 1.39071592. The km cases therefore have expected arrays of their own.
    const char* const x_km = "2.080509329E+08";
    const char* const y_km = "-2.007079566E+06";
    const char* const z_km = "-5.156346858E+06";
    const double as_given[3] = {1.390715921746, -1.341631815934E-02, -3.446766540141E-02};
    // Turning about x leaves x alone. With cosine 0.917482 and sine 0.397777 of the obliquity, y
    // becomes -0.0134163 * 0.917482 - 0.0344677 * 0.397777 = -0.02602, and z becomes 0.0134163 *
    // 0.397777 - 0.0344677 * 0.917482 = -0.02629.
    const double turned[3] = {1.390715921746, -0.026019681165193165582, -0.026286759846696287934};
    const double km_as_given[3] = {1.3907345868392764497, -0.013416498220251740522,
                                   -0.034468049804936160766};
    const double km_turned[3] = {1.3907345868392764497, -0.026019999274791133761,
                                 -0.026287040905918769926};
    struct Case {
        std::string table;
        const double* expected;
        const char* why;
    };
    const Case cases[] = {
        {horizons_header(ecliptic_frame, sun, "AU-D") + csv_records(x, y, z), as_given, "ecliptic"},
        {horizons_header(equator_frame, sun, "AU-D") + csv_records(x, y, z), turned, "ICRF"},
        {horizons_header(older_ecliptic, sun, "AU-D") + csv_records(x, y, z), as_given,
         "ICRF/J2000.0 on the ecliptic"},
        {horizons_header(older_equator, sun, "AU-D") + csv_records(x, y, z), turned,
         "ICRF/J2000.0 on the equator"},
        {horizons_header(ecliptic_frame, sun, "KM-S") + csv_records(x_km, y_km, z_km), km_as_given,
         "km, ecliptic"},
        {horizons_header(equator_frame, sun, "KM-D") + csv_records(x_km, y_km, z_km), km_turned,
         "km a day, ICRF"},
        {horizons_header(ecliptic_frame, sun, "AU-D") + text_records(x, y, z), as_given,
         "text form, ecliptic"},
        {horizons_header(older_equator, "Sun (10)", "KM-S") + text_records(x_km, y_km, z_km),
         km_turned, "text form, km, ICRF/J2000.0 on the equator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<EphemerisRow> rows;
        ASSERT_EQ("", read_table(c.table, &rows));
        ASSERT_EQ(1U, rows.size());
        EXPECT_EQ(2461041.5, rows[0].julian_day);
        for (int i = 0; i < 3; ++i) {
            // Doubles near 1.39 lie 2.2e-16 apart, so x may miss its expected value by one step
            // but not by two.
            EXPECT_NEAR(c.expected[i], rows[0].xyz_au[i], 4e-16) << "coordinate " << i;
        }
    }
}

// A header that does not say what its rows are, in words the reader knows,
// is refused, and so is a centre other than the Sun, naming it.
TEST(EphemerisTable, HeadersThatDoNotSay) {
    // The records are good ones and the same for each case, so whatever is refused here is refused
    // for its header.
    const std::string rows = csv_records("1.39", "-0.0134", "-0.0345");
    // The opening of each complaint about the plane. When the header did give a frame, the reader
    // adds what it said, joining the frame and coordinate lines with a comma.
    const std::string plane =
        "the header does not say the table's plane (Reference frame : Ecliptic of J2000.0 or "
        "ICRF, or ICRF/J2000.0 with its Coordinate systm)";
    struct Case {
        std::string table;
        std::string problem;
    };
    // Some cases pin finer rules: a control character is shown as "?", a centre is named without
    // its number, and a header lacking plane, centre and units alike is reported for its plane.
    // Two frame lines that differ are refused, but the same line given twice is accepted.
    const Case cases[] = {
        {horizons_header("", sun, "AU-D") + rows, plane},
        {horizons_header("Reference frame : FK4/B1950.0\n", sun, "AU-D") + rows,
         plane + "; it says \"FK4/B1950.0\""},
        {horizons_header("Reference frame : ICRF/J2000.0\n", sun, "AU-D") + rows,
         plane + "; it says \"ICRF/J2000.0\""},
        {horizons_header("Reference frame : Ecliptic of J2000.0\n"
                         "Coordinate systm: Earth Mean Equator and Equinox of Reference Epoch\n",
                         sun, "AU-D") +
             rows,
         plane + "; it says \"Ecliptic of J2000.0, Earth Mean Equator and Equinox of Reference "
                 "Epoch\""},
        {horizons_header("Reference frame : ICRF\x1A\n", sun, "AU-D") + rows,
         plane + "; it says \"ICRF?\""},
        {horizons_header(ecliptic_frame, "Solar System Barycenter (0)     {source: DE441}",
                         "AU-D") +
             rows,
         "centred on Solar System Barycenter; ask for a Sun-centred (@10) table"},
        {horizons_header(ecliptic_frame, "Earth (399)                     {source: DE441}",
                         "AU-D") +
             rows,
         "centred on Earth; ask for a Sun-centred (@10) table"},
        {horizons_header(ecliptic_frame, "", "AU-D") + rows,
         "the header does not say the table's centre (Center body name: Sun)"},
        {horizons_header(ecliptic_frame, sun, "") + rows,
         "the header does not say the table's units (Output units : AU-D, KM-S or KM-D)"},
        {horizons_header(ecliptic_frame, sun, "AU-H") + rows,
         "the header does not say the table's units (Output units : AU-D, KM-S or KM-D); it "
         "says \"AU-H\""},
        {"*******\nJDTDB, Calendar Date (TDB), X, Y, Z,\n" + rows, plane},
        {horizons_header(ecliptic_frame + "Output type     : ASTROMETRIC cartesian states\n", sun,
                         "AU-D") +
             rows,
         "the positions are not geometric (Output type : ASTROMETRIC cartesian states); ask for "
         "geometric states"},
        {horizons_header(ecliptic_frame + equator_frame, sun, "AU-D") + rows,
         "the header gives two different \"Reference frame\" lines"},
        {horizons_header(ecliptic_frame + ecliptic_frame, sun, "AU-D") + rows, ""},
    };
    for (const Case& c : cases) {
        std::vector<EphemerisRow> read;
        // The whole message is compared, unlike in the other table tests, and an empty one means
        // the table must read.
        EXPECT_EQ(c.problem, read_table(c.table, &read)) << c.table;
    }
}

// The text of a table with one piece of it replaced.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The rows are fitted as dates of TDB, the element files' time (TT, under
// 2 ms from it): a table whose header or records name UT (Delta T, 69 s in
// 2026, from TDB: a near-Earth body's rows would lie arcminutes off) is refused,
// and so is one centred on a site of the Sun (0.0047 au from its centre)
// rather than its centre.  The header lines are those of the system's
// output: the column line, the span's times, the site's name and its
// coordinates.
TEST(EphemerisTable, TimeScaleAndCentreSite) {
    const std::string csv =
        horizons_header(ecliptic_frame, sun, "AU-D") + csv_records("1.39", "-0.0134", "-0.0345");
    const std::string text =
        horizons_header(ecliptic_frame, sun, "AU-D") + text_records("1.39", "-0.0134", "-0.0345");
    const std::string start_tdb = "Start time      : A.D. 2026-Jan-01 00:00:00.0000 TDB";
    const std::string site = "Center-site name: BODY CENTER";
    const std::string geodetic = "Center geodetic : 0.0, 0.0, 0.0";
    const std::string ut_dates = "the dates are not TDB (";
    const std::string ask_tdb = "); ask for TDB dates";
    const std::string ask_centre = "), not its centre; ask for the body centre (@10)";
    struct Case {
        std::string table;
        std::string problem;
        const char* why;
    };
    const Case cases[] = {
        {csv, "", "TDB throughout"},
        {text, "", "TDB throughout, text form"},
        {replaced(csv, "JDTDB, Calendar Date (TDB)", "JDTT, Calendar Date (TT)"), "", "TT"},
        {replaced(replaced(csv, "JDTDB, Calendar Date (TDB)", "JDCT, Calendar Date (CT)"),
                  start_tdb, "Start time      : A.D. 2026-Jan-01 00:00:00.0000 CT"),
         "", "CT, older tables' name of TDB"},
        {replaced(csv, "JDTDB, Calendar Date (TDB)", "JDUT, Calendar Date (UT)"),
         ut_dates + "JDUT" + ask_tdb, "UT in the column line"},
        {replaced(csv, "JDTDB, Calendar Date (TDB)", "JDTDB, Calendar Date (UT)"),
         ut_dates + "Calendar Date (UT)" + ask_tdb, "UT in the calendar date's column"},
        {replaced(csv, start_tdb, "Start time      : A.D. 2026-Jan-01 00:00:00.0000 UT"),
         ut_dates + "Start time : A.D. 2026-Jan-01 00:00:00.0000 UT" + ask_tdb,
         "UT in the span's start"},
        {replaced(csv, "00:00:00.0000 TDB\nStep", "00:00:00.0000 UT+12:00\nStep"),
         ut_dates + "Stop  time : A.D. 2026-Jan-02 00:00:00.0000 UT+12:00" + ask_tdb,
         "UT with a zone in the span's end"},
        {replaced(replaced(text, "JDTDB\n", "JDUT\n"), "00:00:00.0000 TDB \n X",
                  "00:00:00.0000 UT \n X"),
         ut_dates + "JDUT" + ask_tdb, "UT in the text form's column line and record"},
        {replaced(replaced(text, "JDTDB\n", ""), "00:00:00.0000 TDB \n X", "00:00:00.0000 UT \n X"),
         "line 24: the date is not TDB (UT); ask for TDB dates", "UT in a record alone"},
        {replaced(csv, site, "Center-site name: (user defined site below)"),
         "centred on a site of the Sun (Center-site name: (user defined site below)" + ask_centre,
         "a site of the Sun by its name"},
        {replaced(replaced(csv, site + "\n", ""), geodetic, "Center geodetic : 10.0, -20.5, 0.0"),
         "centred on a site of the Sun (Center geodetic : 10.0, -20.5, 0.0                   "
         "{E-lon(deg),Lat(deg),Alt(km)}" +
             ask_centre,
         "a site of the Sun by its coordinates alone"},
        {replaced(csv, geodetic, "Center geodetic : 0.00000000,0.00000000,0.0000000"), "",
         "the centre's coordinates, unspaced"},
        {replaced(csv, site + "\n", ""), "", "no site line: the centre"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<EphemerisRow> read;
        EXPECT_EQ(c.problem, read_table(c.table, &read));
    }
}

// The records themselves: each one whole, and the table ended by $$EOE.
TEST(EphemerisTable, HorizonsRecords) {
    const std::string header = horizons_header(ecliptic_frame, sun, "AU-D"); // 19 lines
    const std::string text_record = "2461041.5 = A.D. 2026-Jan-01 00:00:00.0000 TDB\n"
                                    " X = 1.39 Y =-0.0134 Z =-0.0345\n";
    struct Case {
        std::string records;
        std::size_t rows;
        std::string problem;
    };
    const Case cases[] = {
        {"$$SOE\n" + text_record + " VX= 1 VY= 2 VZ= 3\n" +
             "2461042.5 = A.D. 2026-Jan-02 00:00:00.0000 TDB\n X = 1.38 Y = 0.01 Z = 0\n$$EOE\n",
         2, ""},
        {"$$SOE\n" + text_record, 0, "the records end without $$EOE: the table is cut short"},
        {"$$SOE\n2461041.5, A.D. 2026-Jan-01, 1.39, -0.0134, -0.0345,\n", 0,
         "the records end without $$EOE: the table is cut short"},
        {"$$SOE\n2461041.5 = A.D. 2026-Jan-01\n$$EOE\n", 0,
         "line 21: a record without its X, Y, Z line"},
        {"$$SOE\n2461041.5 = A.D. 2026-Jan-01\n VX= 1 VY= 2 VZ= 3\n$$EOE\n", 0,
         "line 22: not a Horizons vector record"},
        {"$$SOE\n2461041.5 = A.D.\n X = 1.39 Y =-0.0134\n$$EOE\n", 0,
         "line 22: not a Horizons vector record"},
        {"$$SOE\n VX= 1 VY= 2 VZ= 3\n$$EOE\n", 0, "line 21: not a Horizons vector record"},
        {"$$SOE\n$$SOE\n$$EOE\n", 0, "line 21: a second $$SOE before $$EOE"},
        {"$$EOE\n", 0, "line 20: $$EOE without its $$SOE"},
        {"$$SOE\n" + text_record + "$$EOE\n$$SOE\n" + text_record + "$$EOE\n", 0,
         "line 24: a second $$SOE after $$EOE"},
    };
    for (const Case& c : cases) {
        std::vector<EphemerisRow> rows;
        const std::string problem = read_table(header + c.records, &rows);
        // Position 0 means that the problem starts with the expected text. An empty expectation is
        // found at 0 in any string, so tables that must read need the separate equality check
        // below.
        EXPECT_EQ(0U, problem.find(c.problem)) << problem << "\n" << c.records;
        if (c.problem.empty()) {
            EXPECT_EQ("", problem);
            EXPECT_EQ(c.rows, rows.size()) << c.records;
        }
    }
    std::vector<EphemerisRow> rows;
    ASSERT_EQ("", read_table(header + "$$SOE\n" + text_record + "$$EOE\n", &rows));
    EXPECT_EQ(-0.0134, rows[0].xyz_au[1]);
    EXPECT_EQ(-0.0345, rows[0].xyz_au[2]);
}

TEST(EphemerisTable, RowsAFitCanUse) {
    // Builds rows that differ only in their dates, all at the same place, since the checks here
    // concern the dates and the number of rows.
    auto rows_at = [](const std::vector<double>& jds) {
        std::vector<EphemerisRow> rows;
        rows.reserve(jds.size());
        for (const double jd : jds) {
            rows.push_back({jd, {1, 0, 0}});
        }
        return rows;
    };
    // The gaps of 1 day are exactly a quarter of the 4-day span, the largest gap allowed: the
    // limit is passed only by more than a quarter.
    EXPECT_EQ("", orbpos::check_table_rows(rows_at({1, 2, 3, 4, 5})));
    // Two equal dates are refused like a step backwards. Rows count from 1, and the one named is
    // the later of the pair.
    EXPECT_EQ("row 3: the dates are not increasing",
              orbpos::check_table_rows(rows_at({1, 2, 2, 3, 4, 5, 6})));
    EXPECT_EQ("row 2: the dates are not increasing",
              orbpos::check_table_rows(rows_at({2, 1, 3, 4, 5, 6})));
    // The span is 9 days and a quarter of it 2.25; the gap from 4 to 10 is 6 days, and the row
    // that ends it is named.
    EXPECT_EQ("row 5: a gap of more than a quarter of the span",
              orbpos::check_table_rows(rows_at({1, 2, 3, 4, 10})));
    EXPECT_EQ("fewer than two rows", orbpos::check_table_rows(rows_at({1})));
}

// The orbit is a circle lying in the ecliptic, so it has no definite perihelion or node. The test
// leaves those two alone and checks the mean longitude, which still has a meaning.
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
    // The remainder brings the angle to within half a turn of 0, so a result just under 360
    // degrees passes as well as one just over 0.
    EXPECT_NEAR(0, std::remainder(e.mean_longitude_deg, 360.0), 1e-9);
    EXPECT_NEAR(k * 180 / std::numbers::pi * 36525, e.mean_motion_deg_per_century, 1e-6);
    // At 1 au the escape speed is the square root of 2 times k, about 1.414 k. At 1.5 k the energy
    // is 1.125 k^2 - k^2, above 0, so there is no ellipse to describe and the call must return
    // false.
    const double escaping[3] = {0, 1.5 * k, 0};
    EXPECT_FALSE(orbpos::osculating_elements(r, escaping, &e)) << "faster than escape";
}

// Reads an element file by its path under ORBPOS_ELEMENTS_DIR. The checks are EXPECT and not
// ASSERT because ASSERT returns without a value, which a function with a result cannot do. If the
// file does not open, the test is marked failed and goes on with a set of zeros.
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

// Turns the program's longitude, latitude and radius into the rectangular coordinates that a table
// row holds. The angles come in degrees, and z is measured from the plane of latitude 0.
void xyz_of(const orbpos::ElementSet& elements, double jd, double xyz[3]) {
    const orbpos::HelioPosition p = orbpos::compute_position(elements, jd);
    const double lon = p.longitude * radians_per_degree;
    const double lat = p.latitude * radians_per_degree;
    xyz[0] = p.radius * std::cos(lat) * std::cos(lon);
    xyz[1] = p.radius * std::cos(lat) * std::sin(lon);
    xyz[2] = p.radius * std::sin(lat);
}

// The angle between two directions as seen from the Sun; the radii play no part. Working with unit
// vectors avoids any trouble where a longitude passes from 360 to 0.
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
    // The arc tangent of the cross product's length over the dot product stays accurate for tiny
    // angles. An angle of 1e-9" is 4.8e-15 radian, and its cosine differs from 1 by about 1e-29,
    // which a double cannot hold, so an arc cosine would give 0.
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
        // Days and half days are exact in a double, so the loop reaches both ends and gives 427
        // daily rows, with the epoch of the fit, 2461223.5, at their middle.
        for (double jd = 2461010.5; jd <= 2461436.5; jd += 1) {
            EphemerisRow row = {jd, {}};
            xyz_of(truth, jd, row.xyz_au);
            rows.push_back(row);
        }
        const orbpos::ElementFit fit = orbpos::fit_elements(rows, 3, 2461223.5);
        ASSERT_EQ("", fit.problem);
        double worst = 0;
        // The comparison dates fall half a day from the rows, so the fit is judged between the
        // points it was given and not only at them.
        for (double jd = 2461011; jd < 2461436.5; jd += 1) {
            worst = std::max(worst, angle_arcsec(orbpos::compute_position(fit.elements, jd),
                                                 orbpos::compute_position(truth, jd)));
        }
        EXPECT_LE(worst, c.bound_arcsec);
    }
}

// A Keplerian orbit's heliocentric ecliptic position, au, worked out here
// from the textbook formulas (Kepler's equation by Newton's method, then the
// three rotations), apart from the program: L = L0 + n (jd - epoch) with
// Gauss's n = k / a^1.5.
struct Kepler {
    // Angles are in degrees. perihelion_deg is the longitude of perihelion, counted from the same
    // origin as l0_deg, so the node is subtracted to get the argument of perihelion. The cases
    // fill this struct by position, so the order of its members matters.
    double a_au, e, i_deg, node_deg, perihelion_deg, l0_deg, epoch_jd;
};

void kepler_xyz(const Kepler& k, double jd, double xyz[3]) {
    const double gauss_k = 0.01720209895;
    // In radians a day, so it is added to the converted angle without a factor. For a = 0.723 it
    // is 0.01720209895 / 0.61476 = 0.02798, or 1.603 degrees a day, a period of about 224.5 days.
    const double n = gauss_k / std::pow(k.a_au, 1.5);
    const double m = (k.l0_deg - k.perihelion_deg) * radians_per_degree + n * (jd - k.epoch_jd);
    double ecc = m;
    for (int step = 0; step < 50; ++step) {
        // The divisor is at least 1 - e, above 0 for an ellipse. The 50 steps run without a test
        // of convergence; once the root is reached, further steps change nothing beyond rounding.
        ecc -= (ecc - k.e * std::sin(ecc) - m) / (1 - k.e * std::cos(ecc));
    }
    const double x = k.a_au * (std::cos(ecc) - k.e);
    const double y = k.a_au * std::sqrt(1 - k.e * k.e) * std::sin(ecc);
    const double node = k.node_deg * radians_per_degree;
    const double w = (k.perihelion_deg - k.node_deg) * radians_per_degree;
    const double inc = k.i_deg * radians_per_degree;
    const double cn = std::cos(node);
    const double sn = std::sin(node);
    const double cw = std::cos(w);
    const double sw = std::sin(w);
    const double ci = std::cos(inc);
    // The three rotations multiplied out. The third column of the matrix is left out because a
    // point in the orbit's own plane has no height above it.
    xyz[0] = (cn * cw - sn * sw * ci) * x + (-cn * sw - sn * cw * ci) * y;
    xyz[1] = (sn * cw + cn * sw * ci) * x + (-sn * sw + cn * cw * ci) * y;
    xyz[2] = sw * std::sin(inc) * x + cw * std::sin(inc) * y;
}

// Nearly circular orbits with an exact answer: the start's e, from a
// difference of rows, falls short of these orbits' (0.0003 for 0.0070 at
// five-day rows), and a fit may reach e below 0 with the perihelion half a
// turn off, which is the same orbit.  Each is fitted to the rows, with the
// perihelion free and e as the orbit's.
TEST(ElementFit, NearlyCircularOrbitsFitExactly) {
    // The tables span 395, 395, 390 and 395 days, each more than one and a half turns of this
    // orbit. The initializers follow the order of the members, with the orbit's own seven values
    // first.
    const struct {
        Kepler orbit;
        double step_days;
        const char* why;
        int rows;
        int degree;
    } cases[] = {
        {{0.723, 0.0070, 3.39, 76.7, 142, 181.98, 2461041.5}, 5, "held at a short start e", 80, 1},
        {{0.723, 0.0068, 3.39, 76.7, 131.6, 181.98, 2461041.5}, 5, "fitted with e < 0", 80, 1},
        {{0.723, 0.0068, 3.39, 76.7, 131.6, 181.98, 2461041.5}, 10, "the same at 10 days", 40, 1},
        {{0.723, 0.0012, 3.39, 76.7, 139.2, 181.98, 2461041.5}, 1, "daily rows", 396, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<EphemerisRow> rows;
        for (int i = 0; i < c.rows; ++i) {
            EphemerisRow row = {c.orbit.epoch_jd + i * c.step_days, {}};
            kepler_xyz(c.orbit, row.julian_day, row.xyz_au);
            rows.push_back(row);
        }
        // The fit's epoch is the middle row, not the orbit's epoch at the first row. Perihelion
        // and e are constant here and keep their values at any epoch; the mean longitude does not,
        // so it is left to the residuals.
        const double epoch = rows[rows.size() / 2].julian_day;
        const orbpos::ElementFit fit = orbpos::fit_elements(rows, c.degree, epoch);
        ASSERT_EQ("", fit.problem);
        EXPECT_FALSE(fit.perihelion_held);
        EXPECT_NEAR(c.orbit.e, fit.elements.eccentricity.c0, 1e-9);
        // No whole or half turns are removed before comparing. For the orbit at 131.6 degrees, a
        // result with e below 0 and the perihelion at 311.6 would be the same orbit but would fail
        // here: the fit must hand back the form with e above 0.
        EXPECT_NEAR(c.orbit.perihelion_deg, fit.elements.perihelion_longitude.c0, 1e-6);
        const orbpos::FitResiduals r = orbpos::residuals_of(fit.elements, rows);
        EXPECT_LT(r.longitude_max_arcsec, 1e-6);
        EXPECT_LT(r.latitude_max_arcsec, 1e-6);
        EXPECT_LT(r.radius_max_km, 1e-3);
    }
}

// Each row gives the fit three equations, its x, y and z: a table is
// enough once its coordinates are as many as the coefficients, 6 (degree +
// 1), whatever the count of its rows.  A Ceres-like orbit (its 2024 elements
// rounded) has an exact answer, the orbit itself, which a table of just
// enough rows must give.
TEST(ElementFit, ThreeEquationsARow) {
    const Kepler ceres = {2.7675, 0.0785, 10.59, 80.25, 153.85, 188.7, 2460400.5};
    const struct {
        double step_days;
        int rows;
        int degree;
        const char* problem; // nullptr: fitted
        const char* why;
    } cases[] = {
        {10, 22, 3, nullptr, "66 equations for 24 coefficients"},
        {10, 8, 3, nullptr, "24 equations for 24 coefficients"},
        {10, 7, 3,
         "too few rows: 7 rows give 21 equations (3 a row), fewer than the 24 coefficients to fit",
         "21 equations for 24 coefficients"},
        {10, 4, 1, nullptr, "12 equations for 12 coefficients"},
        {10, 3, 1,
         "too few rows: 3 rows give 9 equations (3 a row), fewer than the 12 coefficients to fit",
         "9 equations for 12 coefficients"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<EphemerisRow> rows;
        for (int i = 0; i < c.rows; ++i) {
            EphemerisRow row = {ceres.epoch_jd + i * c.step_days, {}};
            kepler_xyz(ceres, row.julian_day, row.xyz_au);
            rows.push_back(row);
        }
        const double epoch = rows[rows.size() / 2].julian_day;
        const orbpos::ElementFit fit = orbpos::fit_elements(rows, c.degree, epoch);
        if (c.problem != nullptr) {
            EXPECT_EQ(c.problem, fit.problem);
            continue;
        }
        ASSERT_EQ("", fit.problem);
        const orbpos::FitResiduals r = orbpos::residuals_of(fit.elements, rows);
        EXPECT_LT(r.longitude_max_arcsec, 1e-6);
        EXPECT_LT(r.latitude_max_arcsec, 1e-6);
        EXPECT_LT(r.radius_max_km, 1e-3);
    }
}

// The fit's Jacobian against difference quotients of orbpos's own
// computation, Richardson-extrapolated central differences of each
// element's constant term.
TEST(PositionPartials, MatchDifferenceQuotients) {
    // Keeps the file's other elements but sets e to 0.9 and the inclination to 150 degrees, both
    // without rates, to try the partials far from the nearly circular, low orbits of the planets.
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
                // Moves one constant term up and down by h and divides the change in position by
                // 2h. A constant term adds directly to its element, so this is the derivative by
                // the element itself, per degree for the angles. Both pointer lists must follow
                // the order in which by_element is indexed.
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
                // The step balances two errors: a larger one bends the quotient, while a smaller
                // one magnifies rounding, since 1e-13 au divided by 2h = 1e-3 is already 1e-10.
                // The smaller step for e also keeps 0.9 well short of 1.
                const double h = j == orbpos::eccentricity_index ? 1e-4 : 1e-3;
                double coarse[3];
                double fine[3];
                quotient(h, coarse);
                quotient(h / 2, fine);
                for (int k = 0; k < 3; ++k) {
                    // The main error of a central difference goes as h squared: coarse is D + c
                    // and fine is D + c/4, so 4 fine - coarse is 3 D and c drops out.
                    const double extrapolated = (4 * fine[k] - coarse[k]) / 3;
                    EXPECT_NEAR(extrapolated, partials.by_element[j][k], 1e-9)
                        << "element " << j << ", coordinate " << k;
                }
            }
        }
    }
}

} // namespace
