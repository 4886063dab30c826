// orbpos-sky's dates as people read them (-I) and the catalogue's bodies
// observable from a site at a date (-A, -l, -D), as a user runs them.
#include "support/mpc_lines.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"
#include "support/text_columns.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::rows_of;
using orbpos_test::run_process;
using orbpos_test::TempDir;

const std::string sky_binary = ORBPOS_SKY_BINARY;

class Tonight : public ::testing::Test {
  public:
    Tonight() {
        setup_.cwd = dir_.path();
        setup_.has_astrpath = true;
        setup_.astrpath = ORBPOS_ELEMENTS_DIR;
        setup_.timeout_ms = 60000;
    }
    ProcessResult sky(const std::vector<std::string>& args) {
        setup_.args = args;
        return run_process(sky_binary, setup_);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

  protected:
    TempDir dir_;
    ProcessSetup setup_;
};

// The first column of -I against the calendar worked by hand: UTC's quasi
// Julian Day gives the day of a leap second 86401 s, so its noon is
// 12:00:00.500 and 23:59:60 is a time of it; milliseconds round and carry
// into the next day and year; TT has no Z and reads back with -T TT.
TEST_F(Tonight, IsoDatesAsWorkedByHand) {
    struct Case {
        std::vector<std::string> args;
        const char* header_start;
        std::vector<std::string> dates;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {{"-I", "mars", "2027-01-01T22:00"},
         "# date (UTC)\tRA (deg)\t",
         {"2027-01-01T22:00:00.000Z"},
         "a UTC date"},
        {{"-I", "mars", "2461394.5"},
         "# date (UTC)\t",
         {"2026-12-20T00:00:00.000Z"},
         "a Julian Day given: JD 2461394.5 is 2026-12-20 0h"},
        {{"-I", "mars", "2016-12-31T23:59:60"},
         "# date (UTC)\t",
         {"2016-12-31T23:59:60.000Z"},
         "the leap second's start, not 2017-01-01T00:00:00"},
        {{"-I", "mars", "2016-12-31T23:59:60.25"},
         "# date (UTC)\t",
         {"2016-12-31T23:59:60.250Z"},
         "within the leap second"},
        {{"-I", "mars", "2457754.0"},
         "# date (UTC)\t",
         {"2016-12-31T12:00:00.500Z"},
         "half the leap second's day of 86401 s is 43200.5 s"},
        {{"-I", "mars", "2026-12-31T23:59:59.9996"},
         "# date (UTC)\t",
         {"2027-01-01T00:00:00.000Z"},
         "the milliseconds round, carrying into the next year"},
        {{"-I", "mars", "2027-01-01T00:00:00.0004"},
         "# date (UTC)\t",
         {"2027-01-01T00:00:00.000Z"},
         "and round down"},
        {{"-I", "-T", "TT", "mars", "2027-01-01T22:01:09.184"},
         "# date (TT)\t",
         {"2027-01-01T22:01:09.184"},
         "TT: no Z"},
        {{"-I", "-x", "mars", "2027-01-01T22:00"},
         "# date (UTC)\tRA (h m s)\t",
         {"2027-01-01T22:00:00.000Z"},
         "with -x"},
        {{"-I", "mars", "2027-01-01T22:00", "2027-01-01T23:00", "0.020833333333333332"},
         "# date (UTC)\t",
         {"2027-01-01T22:00:00.000Z", "2027-01-01T22:30:00.000Z", "2027-01-01T23:00:00.000Z"},
         "a span of half hours"},
        {{"-I", "-b", "moon", "2027-01-20T20:00"},
         "# date (UTC)\t",
         {"2027-01-20T20:00:00.000Z"},
         "a body of the kernel"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = sky(c.args);
        ASSERT_EQ(0, r.status) << c.reason << ": " << r.err;
        EXPECT_EQ(0U, r.out.find(c.header_start)) << c.reason;
        const auto rows = rows_of(r.out);
        ASSERT_EQ(c.dates.size(), rows.size()) << c.reason;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(c.dates[i], rows[i][0]) << c.reason;
            EXPECT_EQ(11U, rows[i].size()) << c.reason;
        }
    }
}

// -I changes the first column alone: the rest of the row is the same bytes
// as without it; a TT date written reads back to the same row.
TEST_F(Tonight, IsoDateLeavesTheRestOfTheRow) {
    const ProcessResult jd = sky({"-x", "-s", "10,50", "mars", "2027-01-01T22:00"});
    const ProcessResult iso = sky({"-I", "-x", "-s", "10,50", "mars", "2027-01-01T22:00"});
    ASSERT_EQ(0, jd.status);
    ASSERT_EQ(0, iso.status);
    const std::string jd_row = jd.out.substr(jd.out.find('\n') + 1);
    const std::string iso_row = iso.out.substr(iso.out.find('\n') + 1);
    EXPECT_EQ(jd_row.substr(jd_row.find('\t')), iso_row.substr(iso_row.find('\t')));
    const ProcessResult tt = sky({"-I", "-T", "TT", "mars", "2027-01-01T22:01:09.184"});
    ASSERT_EQ(0, tt.status);
    const std::string date = rows_of(tt.out)[0][0];
    const ProcessResult again = sky({"-I", "-T", "TT", "mars", date});
    EXPECT_EQ(tt.out, again.out);
}

// The catalogue's date column too; -E writes its own times and takes no -I.
TEST_F(Tonight, IsoDateInTheCatalogueAndNotForEvents) {
    write("cat.txt", std::string(orbpos_test::ceres_2024_line) + "\n");
    const ProcessResult r = sky({"-I", "-k", "-c", "cat.txt", "2024-03-31T22:00"});
    ASSERT_EQ(1U, rows_of(r.out).size()) << r.err;
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(0U, r.out.find("# designation\tdate (UTC)\tRA (deg)\t"));
    EXPECT_EQ("(1) Ceres", rows_of(r.out)[0][0]);
    EXPECT_EQ("2024-03-31T22:00:00.000Z", rows_of(r.out)[0][1]);
    const ProcessResult events =
        sky({"-I", "-E", "-s", "10,50", "-b", "sun", "2027-01-20", "2027-01-20"});
    EXPECT_EQ(1, events.status);
    EXPECT_EQ(0U, events.err.find("usage: orbpos-sky")) << events.err;
}

} // namespace

namespace {

// The observable-tonight queries' refusals: each needs -c, -A and -D a
// site, -R with -c only for -A, the numbers their ranges.
TEST_F(Tonight, ObservableQueriesRefused) {
    write("cat.txt", std::string(orbpos_test::ceres_2024_line) + "\n");
    const std::string date = "2024-03-31T22:00";
    struct Case {
        std::vector<std::string> args;
        std::string err_start;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {{"-D", "mars", date}, "usage: orbpos-sky", "-D without -c"},
        {{"-l", "90", "mars", date}, "usage: orbpos-sky", "-l without -c"},
        {{"-A", "10", "mars", date}, "usage: orbpos-sky", "-A without -c or -E"},
        {{"-k", "-s", "10,50", "-R", "standard", "-c", "cat.txt", date},
         "usage: orbpos-sky",
         "-R with -c but no -A"},
        {{"-k", "-H", "-c", "cat.txt", date},
         "orbpos-sky: -H: the horizontal place needs a site (-s)\n",
         "-H with -c and no site"},
        {{"-k", "-A", "10", "-c", "cat.txt", date},
         "orbpos-sky: -A: the horizontal place needs a site (-s)\n",
         "-A without a site"},
        {{"-k", "-D", "-c", "cat.txt", date},
         "orbpos-sky: -D: the horizontal place needs a site (-s)\n",
         "-D without a site"},
        {{"-k", "-l", "180.5", "-c", "cat.txt", date},
         "orbpos-sky: 180.5: the elongation limit is not a number of degrees from 0 to 180\n",
         "beyond opposition"},
        {{"-k", "-l", "-1", "-c", "cat.txt", date},
         "orbpos-sky: -1: the elongation limit is not a number of degrees from 0 to 180\n",
         "negative"},
        {{"-k", "-l", "nan", "-c", "cat.txt", date},
         "orbpos-sky: nan: the elongation limit is not a number of degrees from 0 to 180\n",
         "not a number"},
        {{"-k", "-s", "10,50", "-A", "91", "-c", "cat.txt", date},
         "orbpos-sky: 91: the altitude of rising and setting is not a number of degrees from -90 "
         "to 90\n",
         "above the zenith"},
        {{"-D", "-E", "-s", "10,50", "-b", "sun", "2027-01-20", "2027-01-20"},
         "usage: orbpos-sky",
         "-D with -E"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = sky(c.args);
        EXPECT_EQ(1, r.status) << c.reason;
        EXPECT_EQ("", r.out) << c.reason;
        EXPECT_EQ(0U, r.err.find(c.err_start)) << c.reason << ": " << r.err;
    }
}

// The queries AND with -r and -m, and the summary line stays: every orbit
// computed, the rows kept counted.  At 22h UTC from 10 E, 50 N, PyEphem
// 4.1 on the same elements (the values behind tonight_check.py): the Sun
// at -32.5 degrees; Ceres 85.5 degrees from it, at -35.5, magnitude 8.8;
// Pallas 115.2 degrees from it, at 17.1, magnitude 9.1.
TEST_F(Tonight, QueriesCombineAndTheSummaryStays) {
    write("cat.txt",
          std::string(orbpos_test::ceres_2024_line) + "\n" + orbpos_test::pallas_2024_line + "\n");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> kept;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {{"-l", "80"}, {"(1) Ceres", "(2) Pallas"}, "both far from the Sun"},
        {{"-l", "100"}, {"(2) Pallas"}, "Ceres nearer the Sun"},
        {{"-l", "80", "-m", "9"}, {"(1) Ceres"}, "and -m: Pallas fainter than 9"},
        {{"-s", "10,50", "-A", "0"}, {"(2) Pallas"}, "Ceres below the horizon"},
        {{"-s", "10,50", "-A", "-40", "-l", "100"}, {"(2) Pallas"}, "both up to -40, one far"},
        {{"-s", "10,50", "-A", "20"}, {}, "neither as high as 20"},
        {{"-s", "10,50", "-A", "15", "-R", "standard"}, {"(2) Pallas"}, "refracted"},
        {{"-s", "10,50", "-D", "-l", "100"}, {"(2) Pallas"}, "-D in the dark"},
        {{"-s", "10,50", "-D", "-l", "100", "-r", "0,0,10"}, {}, "and -r far away"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-k"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-c", "cat.txt", "2024-03-31T22:00"});
        const ProcessResult r = sky(args);
        EXPECT_EQ(0, r.status) << c.reason << ": " << r.err;
        std::vector<std::string> names;
        for (const auto& row : rows_of(r.out)) {
            names.push_back(row[0]);
        }
        EXPECT_EQ(c.kept, names) << c.reason;
        EXPECT_EQ("orbpos-sky: cat.txt: 2 lines, 2 orbits computed, " +
                      std::to_string(c.kept.size()) + " rows written, 0 lines refused, two-body\n",
                  r.err)
            << c.reason;
    }
}

} // namespace

namespace {

// -H with -c: today's columns the same bytes, seven more after them; the
// Moon's two empty at a date the kernel does not reach (the Earth then
// from its series, said on standard error).
TEST_F(Tonight, HorizontalCatalogueColumns) {
    write("cat.txt",
          std::string(orbpos_test::ceres_2024_line) + "\n" + orbpos_test::vesta_2024_line + "\n");
    const std::vector<std::string> query = {"-k", "-s", "10,50", "-c", "cat.txt"};
    struct Case {
        const char* date;
        bool moon;
        const char* reason;
    };
    const Case cases[] = {
        {"2024-03-31T22:00", true, "the Moon from the kernel"},
        {"2200-01-01T22:00", false, "beyond the kernel: no Moon"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> plain = query;
        plain.emplace_back(c.date);
        std::vector<std::string> horizontal = plain;
        horizontal.insert(horizontal.begin(), "-H");
        const ProcessResult without = sky(plain);
        const ProcessResult with = sky(horizontal);
        ASSERT_EQ(0, with.status) << c.reason << ": " << with.err;
        EXPECT_EQ(0U, with.out.find("# designation\tJD (UTC)\tRA (deg)\tDec (deg)\tDelta (au)\tr "
                                    "(au)\telongation (deg)\tphase (deg)\tmagnitude\tRA rate "
                                    "(\"/min)\tDec rate (\"/min)\tlight-time (min)\tazimuth "
                                    "(deg)\taltitude (deg)\tSun altitude (deg)\tMoon separation "
                                    "(deg)\tMoon illuminated\tmotion (\"/min)\tmotion PA (deg)\n"))
            << c.reason;
        const auto rows = rows_of(with.out);
        const auto before = rows_of(without.out);
        ASSERT_EQ(2U, rows.size()) << c.reason;
        ASSERT_EQ(2U, before.size()) << c.reason;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(19U, rows[i].size()) << c.reason;
            EXPECT_EQ(before[i], std::vector<std::string>(rows[i].begin(), rows[i].begin() + 12))
                << c.reason;
            EXPECT_EQ(c.moon, !rows[i][15].empty()) << c.reason;
            EXPECT_EQ(c.moon, !rows[i][16].empty()) << c.reason;
            EXPECT_FALSE(rows[i][14].empty()) << c.reason;
        }
        EXPECT_EQ(rows[0][14], rows[1][14]) << "the Sun's altitude, once for the date";
    }
}

} // namespace
