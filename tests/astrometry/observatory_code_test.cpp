// The observatory codes: the list's lines, a code's lookup, and the site of
// a code's parallax constants against the same site given geodetically.
#include "astrometry/observatory_code.hpp"
#include "astrometry/observer.hpp"
#include "astrometry/sky_time.hpp"
#include "base/constants.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using orbpos::ObservatoryCode;
using orbpos::ObservatoryKind;

// One line and what reading it must give. Where read is false the loop checks nothing but the
// return value, so the kind, numbers and name of those rows are filler.
struct LineCase {
    const char* line;
    bool read;
    ObservatoryKind kind;
    // Compared for on_the_earth rows alone; the zeros of the geocentre and no_site rows are not
    // checked.
    double longitude_deg, rho_cos_phi, rho_sin_phi;
    const char* name;
    const char* why;
};

TEST(ObservatoryCode, LinesOfTheList) {
    // Most refused rows are the first row with one field changed, so that a failure points to one
    // rule. Fields go by column: in the 309 row, counting from 0, the longitude 289.59569 fills
    // columns 4 to 12, 0.909943 columns 13 to 20, -0.414336 columns 21 to 29, and the name starts
    // at 30. Blanks inside these strings therefore matter.
    const LineCase cases[] = {
        {"568 204.5278 0.94171 +0.33725 Maunakea", true, ObservatoryKind::on_the_earth, 204.5278,
         0.94171, 0.33725, "Maunakea", "five decimals, blanks between the fields"},
        {"309 289.595690.909943-0.414336Cerro Paranal", true, ObservatoryKind::on_the_earth,
         289.59569, 0.909943, -0.414336, "Cerro Paranal",
         "six decimals: the fields touch, the columns part them"},
        {"002   0.62   0.622   +0.781   Rayleigh", true, ObservatoryKind::on_the_earth, 0.62, 0.622,
         0.781, "Rayleigh", "few decimals, blanks after the numbers"},
        {"500   0.000000.000000+0.000000Geocentric", true, ObservatoryKind::geocentre, 0, 0, 0,
         "Geocentric", "all three 0: the geocentre"},
        {"250                           Hubble Space Telescope", true, ObservatoryKind::no_site, 0,
         0, 0, "Hubble Space Telescope", "blank constants: in space"},
        {"247                           Roving Observer   ", true, ObservatoryKind::no_site, 0, 0,
         0, "Roving Observer", "blank constants, roving; trailing blanks dropped"},
        {"Code  Long.   cos      sin    Name", false, ObservatoryKind::no_site, 0, 0, 0, "",
         "the header"},
        {"<pre>", false, ObservatoryKind::no_site, 0, 0, 0, "", "a tag of the html form"},
        {"", false, ObservatoryKind::no_site, 0, 0, 0, "", "a blank line"},
        {"568 204.5278 0.94171", false, ObservatoryKind::no_site, 0, 0, 0, "",
         "cut short within the constants"},
        {"568 204.5278 0.94171 +0.3x725 Maunakea", false, ObservatoryKind::no_site, 0, 0, 0, "",
         "a constant that is no number"},
        {"568 204.5278         +0.33725 Maunakea", false, ObservatoryKind::no_site, 0, 0, 0, "",
         "one constant blank, the others not"},
        {"568 404.5278 0.94171 +0.33725 Maunakea", false, ObservatoryKind::no_site, 0, 0, 0, "",
         "a longitude beyond 360"},
        {"568 204.5278 1.94171 +0.33725 Maunakea", false, ObservatoryKind::no_site, 0, 0, 0, "",
         "a site twice the Earth's radius out"},
        {"5a8 204.5278 0.94171 +0.33725 Maunakea", false, ObservatoryKind::no_site, 0, 0, 0, "",
         "a code with a small letter"},
        {"568 204.5278 0.94171 +0.33725 Maunakea\x01", true, ObservatoryKind::on_the_earth,
         204.5278, 0.94171, 0.33725, "Maunakea?", "a control byte in the name shown as ?"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Zeroed anew for each row, so that values left from the row before cannot satisfy the
        // checks.
        ObservatoryCode entry = {};
        // An assertion, since the entry means something only if the result is as expected; a
        // mismatch ends the whole test and the later rows do not run.
        ASSERT_EQ(c.read, orbpos::read_observatory_line(c.line, std::strlen(c.line), &entry));
        if (!c.read) {
            continue;
        }
        EXPECT_EQ(c.kind, entry.kind);
        EXPECT_STREQ(c.name, entry.name);
        if (c.kind == ObservatoryKind::on_the_earth) {
            // Exact equality is meant: the decimal text read must round to the same double as the
            // literal in the table.
            EXPECT_EQ(c.longitude_deg, entry.longitude_deg);
            EXPECT_EQ(c.rho_cos_phi, entry.rho_cos_phi);
            EXPECT_EQ(c.rho_sin_phi, entry.rho_sin_phi);
        }
    }
}

TEST(ObservatoryCode, LookupInAList) {
    // Mixes CR LF, a bare LF and a last line with no ending, and holds 569 twice. A carriage
    // return left on the first entry would make its name differ from "Maunakea".
    const std::string list = "<pre>\r\n"
                             "Code  Long.   cos      sin    Name\r\n"
                             "568 204.5278 0.94171 +0.33725 Maunakea\r\n"
                             "569  24.9587 0.49891 +0.86375 Helsinki\n"
                             "569  99.9999 0.49891 +0.86375 Second line of 569\n"
                             "Z99 359.978740.595468+0.800687Clixby Observatory, Cleethorpes";
    struct Case {
        const char* code;
        bool found;
        const char* name;
        const char* why;
    };
    const Case cases[] = {
        {"568", true, "Maunakea", "a line that ends in CR LF"},
        {"569", true, "Helsinki", "the first line of a code"},
        {"Z99", true, "Clixby Observatory, Cleethorpes", "the last line, without its line feed"},
        {"570", false, "", "a code the list does not have"},
        {"Cod", false, "", "the header is no code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ObservatoryCode entry = {};
        // The length is passed, so the end of the list comes from its size. "Cod" matches the
        // first three characters of the header and must still not be found.
        ASSERT_EQ(c.found, orbpos::find_observatory_code(list.data(), list.size(), c.code, &entry));
        if (c.found) {
            EXPECT_STREQ(c.name, entry.name);
        }
    }
    // Checks the form of a code without a list: G96 passes, while a second character that is a
    // letter, or a length of two or four, fails.
    EXPECT_TRUE(orbpos::is_observatory_code("G96"));
    EXPECT_FALSE(orbpos::is_observatory_code("G9"));
    EXPECT_FALSE(orbpos::is_observatory_code("GG6"));
    EXPECT_FALSE(orbpos::is_observatory_code("5681"));
}

// Sites of the shipped list and the geodetic coordinates of the same
// points: ERFA's eraGc2gd (python3-erfa 2.0, WGS84) of the vector
// 6378137 m (rho cos phi' cos lon, rho cos phi' sin lon, rho sin phi').
struct SiteCase {
    const char* line;
    // Longitudes count east as positive and run to 180 either way, where the list runs to 360:
    // 289.59569 for 309 becomes 289.59569 - 360 = -70.40431, the same meridian.
    double longitude_deg, latitude_deg, height_m;
};

constexpr SiteCase sites[] = {
    {"309 289.595690.909943-0.414336Cerro Paranal", -70.4043100000, -24.6272095764, 2637.1379},
    {"675 243.137460.836357+0.546831Palomar Mountain", -116.8625400000, 33.3541171421, 1696.0628},
    {"N43  77.1167 0.16712 -0.98328 Plateau Observatory for Dome A, Kunlun Station", 77.1167,
     -80.4174157858, 4082.2188},
    {"P48 123.324030.258064-0.963413ASTEP, Concordia Station", 123.32403, -75.1003934912,
     3232.3039},
    {"781 281.5075 1.00045 -0.00405 Quito", -78.4925, -0.2335047015, 2922.7988},
    {"568 204.5278 0.94171 +0.33725 Maunakea", -155.4722, 19.8261142091, 4212.3613},
    {"000   0.0000 0.62411 +0.77873 Greenwich", 0.0, 51.4773761473, 65.7933},
};

// A code's site, through the observer's own path (the terrestrial site
// turned to the ICRF by the Earth's rotation, precession and nutation),
// lies within 1 m of the same site given geodetically, and moves with it
// within 1 micrometre a second.
TEST(ObservatoryCode, SiteOfTheConstantsIsTheGeodeticSite) {
    // The time and both samples are taken once and shared by all sites and both forms of each, so
    // a difference found below comes from the site's description alone.
    const orbpos::SkyTime time = orbpos::sky_time_of(2461406.75, 0.0, orbpos::TimeScale::utc, 0.1);
    const orbpos::EarthSample earth = orbpos::sample_earth(time.tt_jd1, time.tt_jd2);
    const orbpos::RotationSample rotation = orbpos::sample_rotation(time.tt_jd1, time.tt_jd2);
    for (const SiteCase& c : sites) {
        SCOPED_TRACE(c.line);
        ObservatoryCode entry = {};
        ASSERT_TRUE(orbpos::read_observatory_line(c.line, std::strlen(c.line), &entry));
        // Latitude and height are given as 0 here; were they used in place of the two constants,
        // the site would land on the equator, far outside the 1 m limit.
        const orbpos::SkySite by_code = {entry.longitude_deg, 0, 0, true, entry.rho_cos_phi,
                                         entry.rho_sin_phi};
        const orbpos::SkySite geodetic = {c.longitude_deg, c.latitude_deg, c.height_m};
        const orbpos::SkyObservers ours =
            orbpos::observers_from_samples(time, earth, rotation, &by_code, false);
        const orbpos::SkyObservers theirs =
            orbpos::observers_from_samples(time, earth, rotation, &geodetic, false);
        double distance_m = 0;
        double speed_m_per_s = 0;
        for (int i = 0; i < 3; ++i) {
            const double d = ours.now.site_au[i] - theirs.now.site_au[i];
            // Both velocities hold the same motion of the Earth about the barycentre, which
            // cancels here and leaves the difference in the sites' own rotation.
            const double v =
                ours.now.observer_bary_au_per_day[i] - theirs.now.observer_bary_au_per_day[i];
            distance_m += d * d;
            speed_m_per_s += v * v;
        }
        EXPECT_LT(std::sqrt(distance_m) * orbpos::metres_per_au, 1.0);
        // Stricter than the distance check for offsets square to the Earth's axis: at about 7.3e-5
        // radians a second, 1e-6 m/s answers to some 14 mm. An offset along the axis hardly shows
        // here, so both checks are needed.
        EXPECT_LT(std::sqrt(speed_m_per_s) * orbpos::metres_per_au / orbpos::seconds_per_day, 1e-6);
        // The site is where it should be at all: 6378 km times rho from the centre.
        const double rho = std::hypot(entry.rho_cos_phi, entry.rho_sin_phi);
        double site_m = 0;
        for (const double x : ours.now.site_au) {
            site_m += x * x;
        }
        // Guards against both forms being wrong alike, which the differences above would not show.
        // Rotation keeps a vector's length, so the turned site can be compared with rho directly:
        // for Quito rho is about 1.000458, or 6381 km.
        EXPECT_NEAR(rho * 6378137.0, std::sqrt(site_m) * orbpos::metres_per_au, 1e-3);
    }
}

} // namespace
