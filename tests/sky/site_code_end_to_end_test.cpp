// orbpos-sky -s CODE as a user runs it: a code's site against the same site
// given geodetically, the geocentre's code, codes with no site on the
// Earth, and a list of the user's own in place of the shipped one.
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"
#include "support/text_columns.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using orbpos_test::number;
using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::rows_of;
using orbpos_test::run_process;
using orbpos_test::TempDir;

const std::string sky_binary = ORBPOS_SKY_BINARY;

// A body that passes 0.004 au from the Earth early in 2027 (perihelion 0.98
// au at longitude 100), whose place moves by 0.0003" for a site 1 m away.
const char* const pass_elements =
    "2461394.5\n95.7\n13119.285749149798\n0\n0\n100\n0\n0\n0\n100\n0\n0\n0\n2\n0\n0\n0\n0.5\n"
    "0\n0\n0\n1.96\n0\n0\n0\n";

// The angle between two places, arcseconds.
double separation_arcsec(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const double degree = 3.14159265358979323846 / 180;
    const double ra1 = number(a[1]) * degree;
    const double dec1 = number(a[2]) * degree;
    const double ra2 = number(b[1]) * degree;
    const double dec2 = number(b[2]) * degree;
    const double c =
        std::sin(dec1) * std::sin(dec2) + std::cos(dec1) * std::cos(dec2) * std::cos(ra1 - ra2);
    const double s = std::hypot(std::cos(dec2) * std::sin(ra1 - ra2),
                                std::cos(dec1) * std::sin(dec2) -
                                    std::sin(dec1) * std::cos(dec2) * std::cos(ra1 - ra2));
    return std::atan2(s, c) / degree * 3600;
}

class SiteCode : public ::testing::Test {
  public:
    SiteCode() {
        dir_.write("PASS.KPL", pass_elements);
        setup_.cwd = dir_.path();
    }
    ProcessResult sky(const std::vector<std::string>& args) {
        setup_.args = args;
        return run_process(sky_binary, setup_);
    }
    std::vector<std::string> row(const std::vector<std::string>& args) {
        const ProcessResult r = sky(args);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("", r.err);
        const auto rows = rows_of(r.out);
        return rows.size() == 1 ? rows[0] : std::vector<std::string>(11, "nan");
    }

  protected:
    TempDir dir_;
    ProcessSetup setup_;
};

// The geodetic coordinates of the shipped list's sites: ERFA's eraGc2gd
// (python3-erfa 2.0, WGS84) of 6378137 m times the parallax constants.
TEST_F(SiteCode, ACodesSiteIsItsGeodeticSite) {
    struct Case {
        const char* code;
        const char* geodetic;
    };
    const Case cases[] = {
        {"568", "-155.4722,19.8261142091,4212.3613"},
        {"309", "-70.40431,-24.6272095764,2637.1379"},
        {"X05", "-70.74942,-30.2446004542,2683.5759"},
        {"g96", "-110.78872,32.4427290741,2757.0409"},
    };
    for (const char* date : {"2027-01-01T06:00", "2027-01-01T18:30"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.code) + " " + date);
            const auto by_code = row({"-a", "-s", c.code, "pass", date});
            const auto geodetic = row({"-a", "-s", c.geodetic, "pass", date});
            EXPECT_LT(separation_arcsec(by_code, geodetic), 0.001);
            EXPECT_NEAR(number(by_code[3]), number(geodetic[3]), 1e-11); // 1.5 m
        }
    }
}

TEST_F(SiteCode, TheGeocentresCodeIsTheGeocentre) {
    const ProcessResult geocentre = sky({"pass", "2027-01-01", "2027-01-02", "0.25"});
    ASSERT_EQ(0, geocentre.status);
    const ProcessResult by_code = sky({"-s", "500", "pass", "2027-01-01", "2027-01-02", "0.25"});
    EXPECT_EQ(geocentre.out, by_code.out);
    EXPECT_EQ(0, by_code.status);
    // A site given after the code replaces it, and the code after a site.
    const auto site = row({"-s", "10,50,200", "pass", "2027-01-01"});
    EXPECT_EQ(site, row({"-s", "500", "-s", "10,50,200", "pass", "2027-01-01"}));
    EXPECT_EQ(rows_of(geocentre.out)[0],
              row({"-s", "10,50,200", "-s", "500", "pass", "2027-01-01"}));
}

TEST_F(SiteCode, CodesWithoutASiteOnTheEarthAreRefused) {
    dir_.write("ObsCodes.txt", "Code  Long.   cos      sin    Name\n"
                               "250                           Hubble Space Telescope\n"
                               "247                           Roving Observer\n"
                               "568 204.5278 0.94171 +0.33725 Maunakea\n");
    struct Case {
        const char* code;
        const char* message;
        const char* why;
    };
    const Case cases[] = {
        {"250",
         "orbpos-sky: 250: Hubble Space Telescope has no site on the Earth (an observer in "
         "space, or roving): give the site as lon,lat[,height]\n",
         "in space"},
        {"247",
         "orbpos-sky: 247: Roving Observer has no site on the Earth (an observer in space, or "
         "roving): give the site as lon,lat[,height]\n",
         "roving"},
        {"569", "orbpos-sky: 569: no such observatory code in ObsCodes.txt\n",
         "a code the user's list does not have, though the shipped one does"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ProcessResult r = sky({"-s", c.code, "pass", "2027-01-01"});
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.message, r.err);
    }
}

// The user's own list, as the Minor Planet Center's html page, in the
// current directory or along ASTRPATH, is read instead of the shipped one.
TEST_F(SiteCode, TheUsersListReplacesTheShippedOne) {
    const std::string moved = "<pre>\nCode  Long.   cos      sin    Name\n"
                              "568   0.0000 0.62411 +0.77873 Maunakea moved to Greenwich\n</pre>\n";
    const auto greenwich = row({"-s", "0,51.4773761473,65.7933", "pass", "2027-01-01"});
    const auto shipped = row({"-s", "568", "pass", "2027-01-01"});
    EXPECT_GT(separation_arcsec(shipped, greenwich), 100);

    const std::string elsewhere = dir_.make_dir("lists");
    dir_.write("lists/ObsCodes.html", moved);
    setup_.has_astrpath = true;
    setup_.astrpath = elsewhere;
    EXPECT_LT(separation_arcsec(row({"-s", "568", "pass", "2027-01-01"}), greenwich), 0.001);

    dir_.write("ObsCodes.txt", "568 204.5278 0.94171 +0.33725 Maunakea\n");
    EXPECT_EQ(shipped, row({"-s", "568", "pass", "2027-01-01"}))
        << "the current directory comes before ASTRPATH";
}

TEST_F(SiteCode, NoListOrOneThatCannotBeRead) {
    // The command alone, away from the list beside the build and installed.
    const std::string copy = dir_ / "orbpos-sky";
    {
        std::ifstream binary(sky_binary, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(binary)),
                                std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        dir_.write("orbpos-sky", bytes);
        ASSERT_EQ(0, chmod(copy.c_str(), 0755));
    }
    setup_.args = {"-s", "568", "pass", "2027-01-01"};
    ProcessResult r = run_process(copy, setup_);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("orbpos-sky: 568: no list of observatory codes: neither ObsCodes.html nor "
              "ObsCodes.txt in the current directory or ASTRPATH, nor the installed one\n",
              r.err);

    // A file far longer than any list (sparse, 17 MiB).
    dir_.write("ObsCodes.txt", "");
    ASSERT_EQ(0, truncate((dir_ / "ObsCodes.txt").c_str(), 17L << 20));
    r = sky({"-s", "568", "pass", "2027-01-01"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("orbpos-sky: 568: ObsCodes.txt cannot be read whole as a list of observatory "
              "codes\n",
              r.err);
}

} // namespace
