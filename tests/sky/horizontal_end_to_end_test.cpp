// orbpos-sky -H and -R as a user runs them: the columns after today's, and
// what is refused.
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"
#include "support/text_columns.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orbpos_test::number;
using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::rows_of;
using orbpos_test::run_process;
using orbpos_test::TempDir;

const std::string sky_binary = ORBPOS_SKY_BINARY;

// A body near the ecliptic at about 2 au (constant elements).
const char* const far_elements =
    "2461394.5\n95.7\n13119.285749149798\n0\n0\n100\n0\n0\n0\n100\n0\n0\n"
    "0\n2\n0\n0\n0\n0.5\n0\n0\n0\n1.96\n0\n0\n0\n";

// Each test gets its own fixture object, so its own directory and setup; nothing one test writes
// or sets reaches another.
class Horizontal : public ::testing::Test {
  public:
    // The commands name the file as "body", in lower case and without its extension, so the run
    // must start in the directory that holds BODY.KPL.
    Horizontal() {
        dir_.write("BODY.KPL", far_elements);
        setup_.cwd = dir_.path();
    }
    // Replaces the arguments of the run before and keeps the rest of the setup, so one test can
    // call it several times.
    ProcessResult sky(const std::vector<std::string>& args) {
        setup_.args = args;
        return run_process(sky_binary, setup_);
    }

  protected:
    TempDir dir_;
    ProcessSetup setup_;
};

// Today's columns keep their places and bytes; the four follow them.
TEST_F(Horizontal, ColumnsAfterTodaysOnes) {
    // One day in steps of 0.125 is eight steps, and with both ends written nine rows: 0, 0.125,
    // ... 1.
    const std::vector<std::string> span = {"-s",         "10,50,200",  "body",
                                           "2027-01-01", "2027-01-02", "0.125"};
    const ProcessResult plain = sky(span);
    std::vector<std::string> with_h = span;
    // The option goes in front, since the file and the dates at the end are operands; the two runs
    // differ in -H alone.
    with_h.insert(with_h.begin(), "-H");
    const ProcessResult horizontal = sky(with_h);
    ASSERT_EQ(0, horizontal.status) << horizontal.err;
    const std::string header_end = "\tazimuth (deg)\taltitude (deg)\thour angle (deg)\tairmass\n";
    const std::string plain_header = plain.out.substr(0, plain.out.find('\n'));
    // Found at position 0, so the header begins with today's header unchanged and the four new
    // names end its line.
    EXPECT_EQ(0u, horizontal.out.find(plain_header + header_end));
    const auto plain_rows = rows_of(plain.out);
    const auto rows = rows_of(horizontal.out);
    ASSERT_EQ(9u, rows.size());
    bool below = false;
    bool above = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<std::string> row = rows[i];
        // Padded only if some line of the output does end in a tab; otherwise a row of 14 stays
        // short and fails the count below.
        if (row.size() == 14 && horizontal.out.find("\t\n") != std::string::npos) {
            row.emplace_back(); // the splitter drops an empty last column
        }
        // 11 columns of today's and 4 new ones; the indices 12 and 14 below rely on it.
        ASSERT_EQ(15u, row.size());
        EXPECT_EQ(plain_rows[i], std::vector<std::string>(row.begin(), row.begin() + 11));
        const double altitude = number(row[12]);
        // Checked both ways: at -0.6 degrees the airmass must be empty, at -0.4 it must be there.
        EXPECT_EQ(altitude < -0.5, row[14].empty()) << "the airmass is empty below the horizon";
        below = below || altitude < -1;
        above = above || altitude > 1;
    }
    // Without rows on both sides of the horizon, the airmass check would have tried only one of
    // its two outcomes.
    EXPECT_TRUE(below && above);
}

TEST_F(Horizontal, Refusals) {
    struct Case {
        std::vector<std::string> args;
        int status;
        // Compared with the start of stderr only, so a case may leave out the rest of a long
        // message.
        const char* message_start;
        const char* why;
    };
    const Case cases[] = {
        {{"-H", "body", "2027-01-01"},
         1,
         "orbpos-sky: -H: the horizontal place needs a site (-s)\n",
         "no site"},
        {{"-R", "standard", "-s", "500", "body", "2027-01-01"},
         1,
         "orbpos-sky: -R: the horizontal place needs a site (-s)\n",
         "the geocentre's code is no site"},
        {{"-H", "-R", "1013", "-s", "10,50", "body", "2027-01-01"},
         1,
         "orbpos-sky: 1013: not an atmosphere: standard, or pressure,temperature[,humidity]: 0 "
         "to 1100 hPa, -100 to 100 degrees C, humidity 0 to 1\n",
         "a pressure without a temperature"},
        {{"-H", "-R", "1013,15,2", "-s", "10,50", "body", "2027-01-01"},
         1,
         "orbpos-sky: 1013,15,2: not an atmosphere",
         "a humidity above 1"},
        {{"-H", "-R", "-5,15", "-s", "10,50", "body", "2027-01-01"},
         1,
         "orbpos-sky: -5,15: not an atmosphere",
         "a negative pressure"},
        {{"-R", "standard", "-s", "10,50", "-c", "cat.txt", "2027-01-01"},
         1,
         "usage: orbpos-sky",
         "-R with -c and neither -H nor -A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ProcessResult r = sky(c.args);
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(0u, r.err.find(c.message_start)) << r.err;
    }
}

} // namespace
