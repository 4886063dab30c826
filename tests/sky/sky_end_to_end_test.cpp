// orbpos-sky as a user runs it: a published ephemeris from a published
// orbit line, its messages and statuses for bad input, its output in a pipe.
#include "support/element_file_text.hpp"
#include "support/mpc_lines.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"
#include "support/text_columns.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using orbpos_test::number;
using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::rows_of;
using orbpos_test::run_in_child;
using orbpos_test::run_process;
using orbpos_test::split;
using orbpos_test::StdoutTarget;
using orbpos_test::TempDir;

const std::string sky_binary = ORBPOS_SKY_BINARY;
const std::string import_binary = ORBPOS_IMPORT_BINARY;

const std::string plain_header =
    "# JD (UTC)\tRA (deg)\tDec (deg)\tDelta (au)\tr (au)\telongation (deg)\tphase (deg)"
    "\tmagnitude\tRA rate (\"/min)\tDec rate (\"/min)\tlight-time (min)\n";

// "HH MM SS.s" or "+DD MM SS" as degrees (RA in hours times 15).
double sexagesimal(const std::string& text, bool hours) {
    const bool south = text[0] == '-';
    const std::vector<std::string> parts =
        split(text[0] == '-' || text[0] == '+' ? text.substr(1) : text, ' ');
    const double value = number(parts[0]) + number(parts[1]) / 60 + number(parts[2]) / 3600;
    return (south ? -value : value) * (hours ? 15 : 1);
}

class Sky : public ::testing::Test {
  public:
    Sky() {
        setup_.cwd = dir_.path();
        setup_.has_astrpath = true;
        setup_.astrpath = ORBPOS_ELEMENTS_DIR;
    }
    ProcessResult sky(const std::vector<std::string>& args) {
        setup_.args = args;
        return run_process(sky_binary, setup_);
    }
    // C1995O1.KPL from the Minor Planet Center's orbit line of C/1995 O1
    // (Hale-Bopp), epoch 2020-02-24, through orbpos-import; its status.
    int import_hale_bopp() {
        dir_.write("hale-bopp.txt", std::string(orbpos_test::hale_bopp_line) + "\n");
        ProcessSetup import = setup_;
        import.args = {"hale-bopp.txt"};
        return run_process(import_binary, import).status;
    }

  protected:
    TempDir dir_;
    ProcessSetup setup_;
};

// The Minor Planet Center's ephemeris of C/1995 O1 (Hale-Bopp), geocentric,
// 0h UTC, from its orbit line of epoch 2020-02-24 (the MPC's ephemeris
// service): RA, Dec (J2000), Delta, r, elongation, phase, m1.
TEST_F(Sky, HaleBoppAgainstThePublishedEphemeris) {
    ASSERT_EQ(0, import_hale_bopp());

    struct Published {
        int row; // days after 2020-05-31
        const char* ra;
        const char* dec;
        double delta_au, r_au, elongation_deg, phase_deg, m1;
    };
    const Published published[] = {
        {0, "23 59 16.6", "-84 46 58", 43.266, 43.621, 109.9, 1.3, 22.6},
        {1, "23 59 33.3", "-84 48 12", NAN, NAN, NAN, NAN, NAN},
        {4, "00 00 18.9", "-84 51 57", NAN, NAN, NAN, NAN, NAN},
    };
    const ProcessResult r = sky({"c1995o1", "2020-05-31", "2020-06-04", "1"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    ASSERT_EQ(0u, r.out.find(plain_header));
    const auto rows = rows_of(r.out);
    ASSERT_EQ(5u, rows.size());
    for (const Published& p : published) {
        SCOPED_TRACE(p.row);
        const std::vector<std::string>& row = rows[static_cast<std::size_t>(p.row)];
        ASSERT_EQ(11u, row.size());
        EXPECT_EQ(2459000.5 + p.row, number(row[0]));
        const double dec = number(row[2]);
        double ra_off = number(row[1]) - sexagesimal(p.ra, true);
        ra_off -= 360 * std::round(ra_off / 360);
        const double cos_dec = std::cos(dec * 3.14159265358979323846 / 180);
        // Within the print precision (0.05 s of RA, 0.5" of Dec) plus 0.5".
        EXPECT_LT(std::fabs(ra_off * 3600 * cos_dec), 0.05 * 15 * cos_dec + 0.5);
        EXPECT_LT(std::fabs((dec - sexagesimal(p.dec, false)) * 3600), 0.5 + 0.5);
        if (!std::isnan(p.delta_au)) {
            EXPECT_NEAR(p.delta_au, number(row[3]), 0.0005);
            EXPECT_NEAR(p.r_au, number(row[4]), 0.0005);
            EXPECT_NEAR(p.elongation_deg, number(row[5]), 0.05);
            EXPECT_NEAR(p.phase_deg, number(row[6]), 0.05);
            EXPECT_NEAR(p.m1, number(row[7]), 0.05);
        }
        // 360 minutes of light-time at Delta = 43.27 au (499.005 s an au).
        EXPECT_NEAR(number(row[3]) * 499.004784 / 60, number(row[10]), 1e-6);
    }
    // The sexagesimal form of the same rows reads back within its digits.
    const ProcessResult x = sky({"-x", "c1995o1", "2020-05-31"});
    ASSERT_EQ(0, x.status);
    const auto x_rows = rows_of(x.out);
    ASSERT_EQ(1u, x_rows.size());
    EXPECT_NEAR(number(rows[0][1]), sexagesimal(x_rows[0][1], true), 0.005 * 15 / 3600);
    EXPECT_NEAR(number(rows[0][2]), sexagesimal(x_rows[0][2], false), 0.05 / 3600);
    EXPECT_EQ(rows[0][3], x_rows[0][3]);
}

TEST_F(Sky, BadInputSaysWhyAndWritesNothing) {
    dir_.write("SHORT.KPL", "2451545\n1\n2\n");
    const std::string site_rule = ": not a site lon,lat[,height]: longitude -180 to 360 degrees "
                                  "east, latitude -90 to 90 degrees north, height -12000 to "
                                  "100000 m\n";
    // UTC's leap seconds keep UT1 - UTC within 0.9 s.
    const std::string utc_ut1_rule = ": UT1-UTC is not a number of seconds from -0.9 to 0.9, as "
                                     "UTC keeps it (with -T TT, from -86400 to 86400)\n";
    const std::string usage =
        "usage: orbpos-sky [-a] [-e kernel] [-s site] [-T UTC|TT] [-u dut1] [-x] [-I] [-H [-R "
        "air]]\n"
        "                  file date [end step]\n"
        "       orbpos-sky [-a] [-e kernel] [-s site] [-T UTC|TT] [-u dut1] [-x] [-I] [-H [-R "
        "air]]\n"
        "                  -b body date [end step]\n"
        "       orbpos-sky [-a] [-e kernel] [-s site] [-T UTC|TT] [-u dut1] [-x] [-I] [-k] [-H]\n"
        "                  -c catalogue [-r ra,dec,radius] [-m magnitude] [-A altitude [-R air]]\n"
        "                  [-l elongation] [-D] [-j threads] date\n"
        "       orbpos-sky -E [-e kernel] -s site [-A altitude] [-u dut1] [-z offset]\n"
        "                  file start end\n"
        "       orbpos-sky -E [-e kernel] -s site [-A altitude] [-u dut1] [-z offset]\n"
        "                  -b body start end\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"-s", "360.5,0", "mars", "2026-12-20"}, "orbpos-sky: 360.5,0" + site_rule},
        {{"-s", "-180.5,0", "mars", "2026-12-20"}, "orbpos-sky: -180.5,0" + site_rule},
        {{"-s", "10,90.5", "mars", "2026-12-20"}, "orbpos-sky: 10,90.5" + site_rule},
        {{"-s", "10", "mars", "2026-12-20"}, "orbpos-sky: 10" + site_rule},
        {{"-s", "10,20,30,40", "mars", "2026-12-20"}, "orbpos-sky: 10,20,30,40" + site_rule},
        {{"-s", "10,,30", "mars", "2026-12-20"}, "orbpos-sky: 10,,30" + site_rule},
        {{"-s", "10,20,2e5", "mars", "2026-12-20"}, "orbpos-sky: 10,20,2e5" + site_rule},
        {{"-s", "10,20,", "mars", "2026-12-20"}, "orbpos-sky: 10,20," + site_rule},
        {{"-s", "nan,20", "mars", "2026-12-20"}, "orbpos-sky: nan,20" + site_rule},
        {{"-T", "TAI", "mars", "2026-12-20"}, "orbpos-sky: TAI: the time scale is UTC or TT\n"},
        {{"-u", "0.1s", "mars", "2026-12-20"},
         "orbpos-sky: 0.1s: UT1-UTC is not a number of seconds from -86400 to 86400\n"},
        {{"-T", "TT", "-u", "86400.5", "mars", "2026-12-20"},
         "orbpos-sky: 86400.5: UT1-UTC is not a number of seconds from -86400 to 86400\n"},
        {{"-u", "86400", "mars", "2026-12-20"}, "orbpos-sky: 86400" + utc_ut1_rule},
        {{"-u", "0.95", "-s", "10,50", "mars", "2026-12-20"}, "orbpos-sky: 0.95" + utc_ut1_rule},
        {{"-u", "-0.95", "-T", "UTC", "mars", "2026-12-20"}, "orbpos-sky: -0.95" + utc_ut1_rule},
        {{"-u", "1", "-c", "-", "2026-12-20"}, "orbpos-sky: 1" + utc_ut1_rule},
        {{"mars", "2026-02-30"},
         "orbpos-sky: 2026-02-30: not a Julian Day or a date YYYY-MM-DD[THH:MM[:SS]]\n"},
        {{"mars", "1959-12-31T23:59"},
         "orbpos-sky: 1959-12-31T23:59: UTC is defined from 1960-01-01 on; give the date in TT "
         "with -T TT\n"},
        {{"mars", "2436934"},
         "orbpos-sky: 2436934: UTC is defined from 1960-01-01 on; give the date in TT with -T "
         "TT\n"},
        {{"-T", "TT", "mars", "50000-01-01"},
         "orbpos-sky: 50000-01-01: the Earth's position is computed for the years 1000 to 2999 "
         "only\n"},
        {{"-T", "TT", "mars", "999-12-31T23:59"},
         "orbpos-sky: 999-12-31T23:59: the Earth's position is computed for the years 1000 to "
         "2999 only\n"},
        {{"mars", "2026-12-20", "3000-01-01", "1"},
         "orbpos-sky: 3000-01-01: the Earth's position is computed for the years 1000 to 2999 "
         "only\n"},
        {{"-c", "-", "1e300"},
         "orbpos-sky: 1e300: the Earth's position is computed for the years 1000 to 2999 only\n"},
        {{"nosuch", "2026-12-20"}, "orbpos-sky: nosuch: element file not found\n"},
        {{"short", "2026-12-20"}, "orbpos-sky: short: fewer than 25 values in the element file\n"},
        {{"mars", "2026-12-20", "2026-12-19", "1"}, "orbpos-sky: the end is before the start\n"},
        {{"mars", "2026-12-20", "2026-12-21", "0"},
         "orbpos-sky: 0: the step is not a positive number of days\n"},
        {{"mars", "2026-12-20", "2026-12-21", "-1"},
         "orbpos-sky: -1: the step is not a positive number of days\n"},
        {{"mars", "2461394.5", "2561394.5", "1e-4"}, "orbpos-sky: more than 100000000 rows\n"},
        {{"mars"}, usage},
        {{"mars", "2026-12-20", "2026-12-21"}, usage},
        {{"-q", "mars", "2026-12-20"}, usage},
        {{"-s"}, usage},
        {{"-E", "mars", "2026-12-20", "2026-12-21"},
         "orbpos-sky: -E: the horizontal place needs a site (-s)\n"},
        {{"-E", "-s", "10,50", "-A", "90.5", "mars", "2026-12-20", "2026-12-21"},
         "orbpos-sky: 90.5: the altitude of rising and setting is not a number of degrees from "
         "-90 to 90\n"},
        {{"-E", "-s", "10,50", "-z", "+14:30", "mars", "2026-12-20", "2026-12-21"},
         "orbpos-sky: +14:30: the offset from UTC is beyond 14:00 either way\n"},
        {{"-E", "-s", "10,50", "-z", "0100", "mars", "2026-12-20", "2026-12-21"},
         "orbpos-sky: 0100: not an offset from UTC: Z, +HH:MM, -HH:MM, +HHMM or +HH\n"},
        {{"-E", "-s", "10,50", "mars", "2026-12-21", "2026-12-20"},
         "orbpos-sky: the end is before the start\n"},
        {{"-z", "+01:00", "mars", "2026-12-20"}, usage},
        {{"-A", "1", "mars", "2026-12-20"}, usage},
        {{"-E", "-s", "10,50", "mars", "2026-12-20"}, usage},
        {{"-E", "-s", "10,50", "-H", "mars", "2026-12-20", "2026-12-21"}, usage},
        {{"-E", "-s", "10,50", "-T", "TT", "mars", "2026-12-20", "2026-12-21"}, usage},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& arg : c.args) {
            trace += arg + " ";
        }
        SCOPED_TRACE(trace);
        const ProcessResult r = sky(c.args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
    }
}

// -E's lines: the same events whatever the offset they are written at,
// each moved by it; a day without a rising or a setting said at its start.
TEST_F(Sky, EventLinesAndTheirOffset) {
    const ProcessResult utc = sky({"-E", "-s", "25,80", "mars", "2027-05-30", "2027-06-02"});
    const ProcessResult local =
        sky({"-E", "-s", "25,80", "-z", "-02:30", "mars", "2027-05-30", "2027-06-02"});
    ASSERT_EQ(0, utc.status) << utc.err;
    ASSERT_EQ(0, local.status) << local.err;
    const std::vector<std::string> utc_lines = split(utc.out, '\n');
    const std::vector<std::string> local_lines = split(local.out, '\n');
    EXPECT_EQ("# time (UTC)\tevent\tazimuth (deg)\taltitude (deg)", utc_lines[0]);
    EXPECT_EQ("# time (UTC-02:30)\tevent\tazimuth (deg)\taltitude (deg)", local_lines[0]);
    ASSERT_EQ(utc_lines.size(), local_lines.size());
    for (std::size_t i = 1; i + 1 < utc_lines.size(); ++i) {
        SCOPED_TRACE(utc_lines[i]);
        const std::vector<std::string> a = split(utc_lines[i], '\t');
        const std::vector<std::string> b = split(local_lines[i], '\t');
        EXPECT_EQ(utc_lines[i].substr(utc_lines[i].find('\t')),
                  local_lines[i].substr(local_lines[i].find('\t')));
        // 2027-06-01T00:00:00Z is 2027-05-31T21:30:00-02:30.
        EXPECT_EQ('Z', a[0].back());
        EXPECT_EQ("-02:30", b[0].substr(19));
        const auto minutes = [](const std::string& t) {
            return number(t.substr(8, 2)) * 1440 + number(t.substr(11, 2)) * 60 +
                   number(t.substr(14, 2));
        };
        double shift = minutes(b[0]) - minutes(a[0]);
        shift += shift > 0 ? -31 * 1440 : 0; // across May's end
        EXPECT_EQ(-150, shift);
        EXPECT_EQ(a[0].substr(17, 2), b[0].substr(17, 2));
    }
    // Mars at 80 north stays up to 2027-06-02, when it first sets and rises
    // again (PyEphem 4.1, pressure 0, horizon 0, its centre: always up at
    // its lower culminations of 2027-05-30 and 06-01; sets 2027-06-02
    // 03:36:36, rises 05:00:11).
    EXPECT_NE(std::string::npos, utc.out.find("2027-05-30T00:00:00Z\tup all day\t\t\n"));
    EXPECT_NE(std::string::npos, utc.out.find("2027-06-01T00:00:00Z\tup all day\t\t\n"));
    EXPECT_NE(std::string::npos, utc.out.find("2027-06-02T03:36:3"));
    EXPECT_NE(std::string::npos, utc.out.find("2027-06-02T05:00:1"));
    EXPECT_EQ(std::string::npos, utc.out.find("2027-06-02T00:00:00Z\tup all day"));
}

TEST_F(Sky, DatesAndScales) {
    // A date past ERFA's leap-second table is not warned about; a TT date
    // before 1960 is fine; a planet's file has no magnitude.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"mars", "2040-01-01"},
          std::vector<std::string>{"-T", "TT", "mars", "1900-01-01"}}) {
        const ProcessResult r = sky(args);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ("", r.err);
        const auto rows = rows_of(r.out);
        ASSERT_EQ(1u, rows.size());
        ASSERT_EQ(11u, rows[0].size());
        EXPECT_EQ("", rows[0][7]) << "no magnitude law for a planet";
    }
    // The same instant in UTC and in TT (TT = UTC + 69.184 s from 2017):
    // the same place, the first column in the scale given.
    const ProcessResult utc = sky({"mars", "2026-12-20T00:00"});
    const ProcessResult tt = sky({"-T", "TT", "mars", "2026-12-20T00:01:09.184"});
    ASSERT_EQ(0, utc.status);
    ASSERT_EQ(0, tt.status);
    EXPECT_EQ(0u, tt.out.find("# JD (TT)\t"));
    const auto a = rows_of(utc.out)[0];
    const auto b = rows_of(tt.out)[0];
    EXPECT_EQ("2461394.5", a[0]);
    EXPECT_NEAR(2461394.5 + 69.184 / 86400, number(b[0]), 1e-9);
    EXPECT_NEAR(number(a[1]), number(b[1]), 1e-8);
    EXPECT_NEAR(number(a[2]), number(b[2]), 1e-8);
    // A leading minus of a Julian Day after the file is an operand: read as
    // a date, and one the Earth's series does not reach.
    const ProcessResult before = sky({"-T", "TT", "mars", "-100", "-99", "1"});
    EXPECT_EQ(1, before.status);
    EXPECT_EQ("", before.out);
    EXPECT_EQ(
        "orbpos-sky: -100: the Earth's position is computed for the years 1000 to 2999 only\n",
        before.err);
    // The first and the last day of those years are computed.
    const ProcessResult ends = sky({"-T", "TT", "mars", "1000-01-01", "2999-12-31", "730484"});
    EXPECT_EQ(0, ends.status) << ends.err;
    EXPECT_EQ(2u, rows_of(ends.out).size());
}

// The same instant written with Z, with an offset east or west, as a UTC
// date and a span over midnight gives the same bytes; TT takes no zone;
// now is the clock's UTC (TT: 69.184 s later, TAI - UTC being 37 s since
// 2017-01-01 by IERS Bulletin C).
TEST_F(Sky, ZonesOffsetsAndNow) {
    const ProcessResult plain = sky({"mars", "2027-01-01T22:00", "2027-01-02T02:00", "0.125"});
    ASSERT_EQ(0, plain.status) << plain.err;
    EXPECT_EQ("2461407.4166666665", rows_of(plain.out)[0][0]) << "2461406.5 + 22/24 by hand";
    struct Span {
        const char* start;
        const char* end;
    };
    const Span spans[] = {{"2027-01-01T22:00Z", "2027-01-02T02:00Z"},
                          {"2027-01-01T23:00+01:00", "2027-01-02T03:00+0100"},
                          {"2027-01-01T12:00-10", "2027-01-01T16:00-10:00"}};
    for (const Span& span : spans) {
        SCOPED_TRACE(span.start);
        const ProcessResult r = sky({"mars", span.start, span.end, "0.125"});
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(plain.out, r.out);
    }
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case refused[] = {
        {{"-T", "TT", "mars", "2027-01-01T22:00Z"},
         "orbpos-sky: 2027-01-01T22:00Z: Z or an offset from UTC makes the time UTC, and these "
         "dates are TT\n"},
        {{"mars", "2027-01-01T23:00+14:30"},
         "orbpos-sky: 2027-01-01T23:00+14:30: the offset from UTC is beyond 14:00 either way\n"},
        {{"mars", "2027-01-01T23:00+01:75"},
         "orbpos-sky: 2027-01-01T23:00+01:75: the offset's minutes are above 59\n"},
        {{"mars", "2027-01-01Z"},
         "orbpos-sky: 2027-01-01Z: not a Julian Day or a date YYYY-MM-DD[THH:MM[:SS]]\n"},
        {{"mars", "2026-12-20T12:00:00." + std::string(90, '0')},
         "orbpos-sky: 2026-12-20T12:00:00." + std::string(90, '0') +
             ": longer than 100 bytes, which no date is\n"},
        {{"-c", "-", "99999999999999999999-01-01T00:00+01"},
         "orbpos-sky: 99999999999999999999-01-01T00:00+01: not a Julian Day or a date "
         "YYYY-MM-DD[THH:MM[:SS]]\n"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.err);
        const ProcessResult r = sky(c.args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
    }
    // A millisecond's margin for the rounding of a Julian Day (40 us here).
    // The clock is read as the program reads it: std::time's coarse clock
    // may lag it by a few milliseconds across a second's turn.
    const auto unix_seconds = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const double before = 2440587.5 + (unix_seconds() - 1e-3) / 86400;
    const ProcessResult utc = sky({"mars", "now"});
    const ProcessResult tt = sky({"-T", "TT", "mars", "now"});
    const double after = 2440587.5 + (unix_seconds() + 1e-3) / 86400;
    ASSERT_EQ(0, utc.status) << utc.err;
    ASSERT_EQ(0, tt.status) << tt.err;
    const double utc_jd = number(rows_of(utc.out)[0][0]);
    const double tt_jd = number(rows_of(tt.out)[0][0]);
    EXPECT_GE(utc_jd, before);
    EXPECT_LE(utc_jd, after);
    EXPECT_GE(tt_jd, before + 69.184 / 86400);
    EXPECT_LE(tt_jd, after + 69.184 / 86400);
}

// UT1 - UTC as a user gives it: for a UTC date within the 0.9 s that UTC
// keeps it to (and before 1972 within 0.1 s of UT2, by steps); for a
// TT date before 1960, where UTC is taken as TAI, UT1 - TAI, 32.184 s less
// Delta T (736 s in 1200 by Espenak and Meeus's polynomial), and up to a
// day.
TEST_F(Sky, UtcKeepsUt1WithinTheSecond) {
    const std::vector<std::string> accepted[] = {
        {"-u", "0.9", "-s", "10,50", "mars", "2026-12-20"},
        {"-u", "-0.9", "-s", "10,50", "mars", "2026-12-20"},
        {"-u", "0.1", "-s", "10,50", "mars", "1965-06-01"},
        {"-T", "TT", "-u", "-704", "-s", "10,50", "mars", "1200-01-01"},
        {"-T", "TT", "-u", "86400", "-s", "10,50", "mars", "1200-01-01"},
    };
    for (const std::vector<std::string>& args : accepted) {
        SCOPED_TRACE(args[1] + " " + args.back());
        const ProcessResult r = sky(args);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(1U, rows_of(r.out).size());
    }
    // The turn of the Earth by 0.9 s moves a site's place of Mars (1 au
    // away) by up to 0.9 s x 465 m/s = 0.42 km, 0.6 mas: the value is used.
    const ProcessResult zero = sky({"-s", "0,0", "mars", "2026-12-20"});
    const ProcessResult turned = sky({"-u", "0.9", "-s", "0,0", "mars", "2026-12-20"});
    ASSERT_EQ(0, zero.status);
    ASSERT_EQ(0, turned.status);
    EXPECT_NE(rows_of(zero.out)[0][1], rows_of(turned.out)[0][1]);
}

// Rows outside the file's validity span are written, with one warning.
TEST_F(Sky, StaleElementsAreSaidOnce) {
    dir_.write("SHORTLIVED.KPL", "# valid 2461010.5 2461436.5 fitted\n" + std::string(R"(2451545
100
36000
0
0
30
0
0
0
10
0
0
0
5
0
0
0
0.1
0
0
0
2
0
0
0
)"));
    ProcessResult r = sky({"-T", "TT", "shortlived", "2461400.5", "2461440.5", "10"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(5u, rows_of(r.out).size());
    // orbpos-sky's warning says where elements at the date come from.
    const std::string hint =
        " (orbpos-import -e date writes a catalogue line's elements osculating at the date)\n";
    EXPECT_EQ("orbpos-sky: SHORTLIVED.KPL is fitted for 2461010.5-2461436.5; JD 2461440.5 lies "
              "outside it" +
                  hint,
              r.err);
    r = sky({"-T", "TT", "shortlived", "2461100", "2461400", "50"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err) << "no warning within the span";
    // The shipped files of the published table are good for its years,
    // 1800 to 2050 (JD 2378496.5 to 2469807.5); 2900-01-01 0h TT is JD
    // 2780263.5, where Jupiter's file is a degree off.
    // Those years are outside the planetary kernel's, which is said first.
    const std::string kernel_note =
        "orbpos-sky: " + std::filesystem::path(sky_binary).parent_path().string() +
        "/de431-1850-2150.bsp covers 1849-12-30 to 2150-01-05: the Earth outside it from its "
        "series (eraEpv00)\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"-T", "TT", "jupiter", "2900-01-01"},
         kernel_note +
             "orbpos-sky: JUPITER.KPL is valid for 2378496.5-2469807.5; JD 2780263.5 lies outside "
             "it" +
             hint},
        {{"-T", "TT", "pluto", "1799-12-31", "1800-01-02", "1"},
         kernel_note +
             "orbpos-sky: PLUTO.KPL is valid for 2378496.5-2469807.5; JD 2378495.5 lies "
             "outside it" +
             hint},
        {{"-T", "TT", "mercury", "1800-01-01", "2050-01-01", "91311"}, kernel_note},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        r = sky(c.args);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(c.err, r.err);
    }
}

// A magnitude law whose value no double holds (a comet's slope of 1e308,
// so 2.5 K log10 r overflows) leaves the magnitude column empty; the
// place, which does not depend on it, is written as it is without it.
TEST_F(Sky, MagnitudeBeyondADoubleLeavesItsColumnEmpty) {
    ASSERT_EQ(0, import_hale_bopp());
    std::string text = dir_.read("C1995O1.KPL");
    const std::string law = "# magnitude comet -2 4\n";
    const std::size_t at = text.find(law);
    ASSERT_NE(std::string::npos, at);
    dir_.write("HUGESLOPE.KPL", text.replace(at, law.size(), "# magnitude comet -2 1e308\n"));
    const ProcessResult plain = sky({"c1995o1", "2020-05-31"});
    const ProcessResult huge = sky({"hugeslope", "2020-05-31"});
    ASSERT_EQ(0, plain.status);
    EXPECT_EQ(0, huge.status);
    EXPECT_EQ("", huge.err);
    const auto a = rows_of(plain.out);
    const auto b = rows_of(huge.out);
    ASSERT_EQ(1u, b.size());
    ASSERT_EQ(11u, b[0].size());
    EXPECT_EQ("", b[0][7]);
    EXPECT_NE("", a[0][7]);
    for (const std::size_t column : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 10u}) {
        EXPECT_EQ(a[0][column], b[0][column]) << column;
    }
}

// Elements that make the body outrun light have no place seen from the
// Earth: the iteration of the light-time equation |P(t - tau) - O| = c tau
// does not settle (the body's distance changes faster than light).  Mars's
// elements with a semi-major axis of 1e8 au (moving at 9e5 au a day against
// c's 173), and with one that grows by 1e6 au a century from 1.5 au at
// J2000: the rows before the first that does not settle are written.
TEST_F(Sky, ABodyOutrunningLightHasNoPlace) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "where the iteration lands depends on the processor's extended "
                        "precision, which a wrapper's arithmetic does not have";
    }
    const std::vector<std::string> mars = {"2451545",
                                           "-4.55343205",
                                           "19139.94460216636",
                                           "0",
                                           "0",
                                           "-23.94362959",
                                           "0",
                                           "0",
                                           "0",
                                           "49.55953891",
                                           "0",
                                           "0",
                                           "0",
                                           "1.84969142",
                                           "0",
                                           "0",
                                           "0",
                                           "0.0933941",
                                           "0",
                                           "0",
                                           "0",
                                           "1.52371034",
                                           "0",
                                           "0",
                                           "0"};
    dir_.write("FAST.KPL",
               orbpos_test::element_file_text(orbpos_test::with_value(mars, 21, "1e8")));
    const ProcessResult fast = sky({"-T", "TT", "fast", "2461394.5"});
    EXPECT_EQ(1, fast.status);
    EXPECT_EQ(0U, rows_of(fast.out).size());
    EXPECT_EQ("orbpos-sky: JD 2461394.5: the light-time does not settle: the body moves near or "
              "faster than light\n",
              fast.err);
    dir_.write("GROWING.KPL",
               orbpos_test::element_file_text(orbpos_test::with_value(mars, 22, "1e6")));
    const ProcessResult growing = sky({"-T", "TT", "growing", "2451545", "2471545", "100"});
    EXPECT_EQ(1, growing.status);
    const auto rows = rows_of(growing.out);
    ASSERT_GE(rows.size(), 1U);
    ASSERT_LT(rows.size(), 201U);
    EXPECT_EQ("2451545", rows[0][0]);
    const long next = 2451545 + 100 * static_cast<long>(rows.size());
    EXPECT_EQ("orbpos-sky: JD " + std::to_string(next) +
                  ": the light-time does not settle: the body moves near or faster than light\n",
              growing.err);
}

// A body within the Earth has no place on the sky.  The shipped EMB.KPL,
// the Earth-Moon barycentre (4671 km from the Earth's centre: 384,400 km
// over 1 + 81.3), is within it from the geocentre and from a site: the run
// ends there with status 1.  A body 0.01 degree (26,000 km) behind it on
// 2026-12-20, catching up 0.001 degree a day (its mean longitude 0.01
// degree less at that date, its motion 36.525 degrees a century more, so
// that it reaches the barycentre on 2026-12-30), is written until it comes
// within the Earth's radius, 6378.137 km, of its centre: the rows before
// are written, each farther than that.
TEST_F(Sky, ABodyWithinTheEarthHasNoPlace) {
    const std::vector<std::string> emb = {"2451545.0",
                                          "90.60507166",
                                          "36035.89744981",
                                          "0",
                                          "0",
                                          "102.93768193",
                                          "0.32327364",
                                          "0",
                                          "0",
                                          "0.0",
                                          "0.0",
                                          "0",
                                          "0",
                                          "-0.00001531",
                                          "-0.01294668",
                                          "0",
                                          "0",
                                          "0.01671123",
                                          "-0.00004392",
                                          "0",
                                          "0",
                                          "1.00000261",
                                          "0.00000562",
                                          "0",
                                          "0"};
    dir_.write("CATCHING.KPL", orbpos_test::element_file_text(emb));
    struct Case {
        std::vector<std::string> args;
        bool some_rows; // rows before the first within the Earth
        const char* why;
    };
    const Case cases[] = {
        {{"-T", "TT", "emb", "2461394.5"}, false, "the barycentre from the geocentre"},
        {{"-a", "-s", "10,50,200", "emb", "2026-12-20", "2026-12-21", "1"},
         false,
         "from a site, apparent"},
        {{"-T", "TT", "catching", "2461394.5", "2461414.5", "1"}, true, "a body reaching it"},
    };
    const std::string within = ": the body is within the Earth: ";
    const std::string radius = " km from its centre, under its equatorial radius, 6378.137 km\n";
    const double radius_au = 6378.137 / 149597870.7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ProcessResult r = sky(c.args);
        EXPECT_EQ(1, r.status);
        const auto rows = rows_of(r.out);
        EXPECT_EQ(c.some_rows, !rows.empty());
        for (const auto& row : rows) {
            EXPECT_GE(number(row[3]), radius_au) << row[0];
        }
        const std::string next =
            rows.empty() ? "2461394.5" : std::to_string(2461394 + rows.size()) + ".5";
        std::string start = "orbpos-sky: JD ";
        start += next;
        start += within;
        ASSERT_EQ(0U, r.err.find(start)) << r.err;
        ASSERT_GT(r.err.size(), start.size() + radius.size());
        EXPECT_EQ(radius, r.err.substr(r.err.size() - radius.size()));
        const double km = number(r.err.substr(start.size()));
        EXPECT_LT(km, 6378.137);
        EXPECT_GT(km, 0);
    }
}

// A file whose eccentricity reaches 1 at JD 2488070 (TT): the rows before
// are written, then the fault is reported with status 3.
TEST_F(Sky, FaultKeepsTheRowsBefore) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "no floating-point traps under a wrapper";
    }
    dir_.write("RISING.KPL", orbpos_test::element_file_text(orbpos_test::orbit_reaching_e_1()));
    const ProcessResult r = sky({"-T", "TT", "rising", "2488060", "2488080", "1"});
    EXPECT_EQ(3, r.status);
    const auto rows = rows_of(r.out);
    ASSERT_GE(rows.size(), 5u);
    EXPECT_LE(rows.size(), 11u) << "the row at 2488070 sees the body light-time earlier";
    EXPECT_EQ("2488060", rows[0][0]);
    EXPECT_EQ("orbpos-sky: floating-point fault at JD " + std::to_string(2488060 + rows.size()) +
                  "\n",
              r.err.substr(0, r.err.find('\n') + 1));
}

TEST_F(Sky, OutputThatCannotBeWritten) {
    setup_.stdout_target = StdoutTarget::broken_pipe;
    ProcessResult r = sky({"-T", "TT", "mars", "2461000", "2461041.625", "0.041666666666666664"});
    EXPECT_EQ(SIGPIPE, r.signal) << "a closed pipe ends the run as it does any filter";
    setup_.ignore_sigpipe = true;
    r = sky({"-T", "TT", "mars", "2461000", "2461041.625", "0.041666666666666664"});
    EXPECT_EQ(1, r.status) << "and quietly when SIGPIPE is ignored";
    EXPECT_EQ("", r.err);
    setup_.stdout_target = StdoutTarget::dev_full;
    r = sky({"mars", "2026-12-20"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("orbpos-sky: write error: No space left on device\n", r.err);
}

TEST_F(Sky, BreakWhileWaitingForTheFile) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "timing of a break under a wrapper";
    }
    ASSERT_EQ(0, mkfifo((dir_ / "FIFO.KPL").c_str(), 0600));
    setup_.interrupt_after_ms = 100;
    setup_.timeout_ms = 5000;
    const ProcessResult r = sky({"fifo", "2026-12-20"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("", r.out);
}

// A span computes the Earth's points ahead on other threads where it may
// run on several processors: its rows are the same bytes on one processor
// (the points then computed as the rows reach them), for spans of several
// thousand rows, daily and hourly, astrometric and apparent from a site.
TEST_F(Sky, SpanIsTheSameOnOneProcessor) {
    if (orbpos_test::under_wrapper()) {
        // The wrapper's own arithmetic is not the processor's (no extended
        // precision), so only the threads' memory is checked there.
        const ProcessResult r = sky({"-T", "TT", "mars", "2461394.5", "2462893.5", "1"});
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_NE("", r.out);
        return;
    }
    const std::vector<std::vector<std::string>> spans = {
        {"-T", "TT", "mars", "2461394.5", "2464393.5", "1"},
        {"mars", "2026-12-20", "2027-04-30", "0.0416666666666667"},
        {"-a", "-s", "10,50,200", "mars", "2026-12-20", "2035-01-01", "3.9"},
    };
    for (const std::vector<std::string>& args : spans) {
        SCOPED_TRACE(args.back());
        const ProcessResult all = sky(args);
        ASSERT_EQ(0, all.status) << all.err;
        ProcessSetup one = setup_;
        one.args = args;
        const ProcessResult single = run_in_child(
            [&args]() {
                cpu_set_t first;
                CPU_ZERO(&first);
                CPU_SET(0, &first);
                if (sched_setaffinity(0, sizeof first, &first) != 0) {
                    return 99;
                }
                std::vector<char*> argv = {const_cast<char*>(sky_binary.c_str())};
                for (const std::string& arg : args) {
                    argv.push_back(const_cast<char*>(arg.c_str()));
                }
                argv.push_back(nullptr);
                execv(sky_binary.c_str(), argv.data());
                return 98;
            },
            one);
        ASSERT_EQ(0, single.status) << single.err;
        EXPECT_GT(all.out.size(), 100000u);
        EXPECT_TRUE(all.out == single.out) << "the rows differ";
        EXPECT_EQ(all.err, single.err);
    }
}

} // namespace
