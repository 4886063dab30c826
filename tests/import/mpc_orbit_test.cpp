// Minor Planet Center orbit lines: reading them, converting them, naming
// their files.  Expected values by hand from the published lines.
#include "elements/element_file.hpp"
#include "import/element_text.hpp"
#include "import/mpc_orbit.hpp"
#include "support/mpc_lines.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using orbpos::MpcLineKind;
using orbpos::MpcOrbit;

// Held as std::string so that a case can cut a line with substr() or hand it to with(), which
// changes its own copy; the originals stay intact from test to test.
const std::string ceres = orbpos_test::ceres_line;
const std::string hale_bopp = orbpos_test::hale_bopp_line;
const std::string panstarrs = orbpos_test::panstarrs_line;

// Returns nullptr when the line is read, otherwise the reason it is refused. The kind is worked
// out from the line itself, so an altered line must still be recognised as its kind for the
// expected reason to come back.
const char* read(const std::string& line, MpcOrbit* orbit) {
    const MpcLineKind kind = orbpos::mpc_line_kind(line.data(), line.size());
    return orbpos::read_mpc_orbit(line.data(), line.size(), kind, orbit);
}

// The line with columns first..first+text.size()-1 (1-based) replaced.
std::string with(std::string line, std::size_t first, const std::string& text) {
    // As many characters go out as come in, so the columns after the field keep their places. A
    // shorter value therefore has to be padded with blanks to the field's width, or old digits
    // remain behind it: "1e-300" is written with three blanks to cover nine columns. A first
    // column beyond the line's end makes replace() throw.
    line.replace(first - 1, text.size(), text);
    return line;
}

TEST(MpcOrbit, MinorPlanetConversion) {
    MpcOrbit orbit;
    ASSERT_EQ(nullptr, read(ceres, &orbit));
    const orbpos::ElementSet e = orbpos::elements_of(orbit);
    EXPECT_EQ(2459000.5, e.epoch) << "K205V is 2020-05-31 0h";
    EXPECT_NEAR(316.7049, e.mean_longitude.c0, 1e-12) << "162.68631 + 73.73161 + 80.28698";
    EXPECT_NEAR(7818.54478725, e.mean_longitude.c1, 1e-9) << "36525 x 0.21406009";
    EXPECT_NEAR(154.01859, e.perihelion_longitude.c0, 1e-12) << "73.73161 + 80.28698";
    // Values taken from one field are compared exactly: the reader must give the same double as
    // the literal. The sums above get a tolerance because their additions round.
    EXPECT_EQ(80.28698, e.node_longitude.c0);
    EXPECT_EQ(10.58862, e.inclination.c0);
    EXPECT_EQ(0.0775571, e.eccentricity.c0);
    EXPECT_EQ(2.7676569, e.semi_major_axis.c0);
    // The mean longitude's c1 is left out of this list because it is the one rate that is not
    // zero, the daily motion times the 36525 days of a century.
    for (const double rate : {e.mean_longitude.c2, e.perihelion_longitude.c1, e.node_longitude.c1,
                              e.inclination.c1, e.eccentricity.c1, e.semi_major_axis.c1}) {
        EXPECT_EQ(0, rate) << "constant elements";
    }
    EXPECT_STREQ("(1) Ceres", orbit.readable);
}

TEST(MpcOrbit, CometConversion) {
    // a = q / (1 - e) = 180.646884858; n = k (180/pi) / a^1.5 =
    // 4.0593673905e-4 deg/day; T = 1997-03-29.6333 = JD 2450537.1333; the
    // epoch 2020-02-24 = JD 2458903.5; M = n (epoch - T) = 3.39621561591 deg.
    MpcOrbit orbit;
    ASSERT_EQ(nullptr, read(hale_bopp, &orbit));
    const orbpos::ElementSet e = orbpos::elements_of(orbit);
    EXPECT_EQ(2458903.5, e.epoch);
    // The day's fraction counts from 0h, which is JD 2450536.5 on 1997-03-29; adding 0.6333 gives
    // 2450537.1333.
    EXPECT_NEAR(2450537.1333, orbit.perihelion_jd, 1e-6);
    EXPECT_NEAR(180.646884858045, e.semi_major_axis.c0, 1e-9);
    EXPECT_NEAR(14.8268393938566, e.mean_longitude.c1, 1e-10) << "36525 n";
    EXPECT_NEAR(3.39621561591, orbit.mean_anomaly_deg, 1e-8);
    EXPECT_NEAR(57.4003156159, e.mean_longitude.c0, 1e-8) << "M + 130.6448 + 283.3593 - 360";
    // This sum stays above 360 (130.6448 + 283.3593), whereas the mean longitude is brought back
    // into one turn: 417.4003 becomes 57.4003.
    EXPECT_NEAR(414.0041, e.perihelion_longitude.c0, 1e-9);
    // A blank epoch of osculation means the perihelion time itself: M = 0.
    std::string no_epoch = with(hale_bopp, 82, "        ");
    // The same orbit object is read into again, so the epoch and mean anomaly of the first reading
    // must be overwritten. The eight blanks cover columns 82-89.
    ASSERT_EQ(nullptr, read(no_epoch, &orbit));
    EXPECT_NEAR(2450537.1333, orbit.epoch_jd, 1e-6);
    // Exactly zero, with no tolerance: epoch and perihelion time are the same number here, so
    // their difference has no rounding left in it.
    EXPECT_EQ(0, orbit.mean_anomaly_deg);
}

TEST(MpcOrbit, LinesThatAreNoValidOrbit) {
    struct Case {
        std::string line;
        const char* reason_part;
    };
    // An altered line keeps its other columns valid, so the reason can only come from the field
    // that was changed. In the packed epoch the fourth character is the month and the fifth the
    // day, with letters from A = 10: K20DV asks for month 13, and K202U for day 30 of February.
    // The last overflow case has two angles that are finite alone, but 1.7e308 + 1.7e308 exceeds
    // the largest double, about 1.8e308.
    const Case cases[] = {
        {ceres.substr(0, 100), "too short"},
        {with(ceres, 27, "162.6x631"), "mean anomaly (columns 27-35) is not a number"},
        {with(ceres, 71, "1.0775571"), "eccentricity is outside [0, 1)"},
        {with(ceres, 71, "-.0775571"), "eccentricity is outside [0, 1)"},
        {with(ceres, 93, " -2.7676569"), "semi-major axis is not positive"},
        {with(ceres, 93, "  0.0000000"), "semi-major axis is not positive"},
        {with(ceres, 81, " 0.00000000"), "daily motion is not positive"},
        {with(ceres, 21, "K20DV"), "no packed epoch"},
        {with(ceres, 21, "K202U"), "no packed epoch"}, // 30 February
        {with(ceres, 21, "L205V"), "no packed epoch"},
        {with(hale_bopp, 31, "-0.916241"), "perihelion distance is not positive"},
        {with(hale_bopp, 31, " 0.000000"), "perihelion distance is not positive"},
        {with(hale_bopp, 20, "13"), "perihelion time (columns 15-29) is no date"},
        {with(hale_bopp, 82, "20201302"), "epoch (columns 82-89) is no date"},
        {with(hale_bopp, 42, "1.994928"), "parabolic or hyperbolic"},
        {panstarrs, "parabolic or hyperbolic (e >= 1): orbpos computes ellipses only"},
        {hale_bopp.substr(0, 70), "too short"},
        // a = q / (1 - e) = 2e-298 au: a^1.5 underflows, the mean motion is infinite
        {with(hale_bopp, 31, "1e-300   "), "values overflow"},
        {with(ceres, 81, "9.9e307    "), "values overflow"}, // 36525 n > the largest double
        {with(with(ceres, 38, "1.7e308  "), 49, "1.7e308  "), "values overflow"},
    };
    for (const Case& c : cases) {
        MpcOrbit orbit;
        const char* reason = read(c.line, &orbit);
        // This must be an ASSERT: strstr() on a null reason is undefined. A line wrongly accepted
        // therefore ends the test, and the cases after it do not run.
        ASSERT_NE(nullptr, reason) << c.reason_part;
        EXPECT_NE(nullptr, std::strstr(reason, c.reason_part)) << reason;
    }
}

TEST(MpcOrbit, KindsOfLine) {
    struct Case {
        std::string line;
        MpcLineKind kind;
    };
    // The kind picks the column layout that read_mpc_orbit() is given, so headings and separators
    // must not pass for orbits. Blank covers tabs and the empty line as well as spaces.
    const Case cases[] = {
        {ceres, MpcLineKind::minor_planet},
        {hale_bopp, MpcLineKind::comet},
        {"   \t  ", MpcLineKind::blank},
        {"", MpcLineKind::blank},
        {std::string(160, '-'), MpcLineKind::dashes},
        {"MINOR PLANET CENTER ORBIT DATABASE (MPCORB)", MpcLineKind::other},
        {"Des'n     H     G   Epoch     M        Peri.      Node       Incl.", MpcLineKind::other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.kind, orbpos::mpc_line_kind(c.line.data(), c.line.size())) << c.line;
    }
}

// Comparing bit patterns checks all 25 doubles at once and more strictly than ==, since 0.0 and
// -0.0 count as different.
std::array<std::uint64_t, 25> bits_of(const orbpos::ElementSet& elements) {
    std::array<std::uint64_t, 25> bits{};
    // Ties the count of 25 to the struct: 25 x 8 = 200 bytes. A field added to ElementSet stops
    // the build here instead of going uncompared, and memcpy cannot run past either object.
    static_assert(sizeof bits == sizeof elements);
    std::memcpy(bits.data(), &elements, sizeof bits);
    return bits;
}

// What of the line goes into the file's comments cannot end the file early
// for orbpos (byte 1A) or start a line of its own: the file still reads as
// the orbit's 25 values.
TEST(MpcOrbit, ControlBytesInTheLineStayInTheComments) {
    for (const char* bytes : {"\x1A", "\r", "\x1B[2J"}) {
        // PrintToString escapes the bytes, so a failure message shows them as text and does not
        // send the escape sequence to the terminal.
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        const std::string line = with(ceres, 171, bytes); // in the name, columns 167-194
        MpcOrbit orbit;
        ASSERT_EQ(nullptr, read(line, &orbit));
        // The buffer is static and keeps the text of the previous round, so only the first length
        // bytes count; both the search and the parser are given that length.
        static char text[orbpos::element_text_size];
        const std::size_t length = orbpos::element_file_text(orbit, line.data(), line.size(), text);
        const std::string written(text, length);
        EXPECT_EQ(std::string::npos, written.find_first_of("\x1A\r\x1B")) << written;
        orbpos::ElementParser parser;
        orbpos::element_parser_begin(parser);
        (void)orbpos::element_parser_feed(parser, text, length);
        ASSERT_TRUE(orbpos::element_parser_finish(parser));
        // Bit equality also requires the decimals written to the file to carry enough digits to
        // read back as the very same doubles.
        EXPECT_EQ(bits_of(orbpos::elements_of(orbit)), bits_of(parser.elements));
    }
}

TEST(MpcOrbit, FileNames) {
    struct Case {
        std::string readable;
        bool comet;
        const char* given;
        const char* expected; // nullptr: no name can be made
    };
    // Only letters and digits survive, in capitals. A number in brackets gives way to the name or
    // designation after it, a numbered comet keeps just the part before the slash, and C/1995 O1
    // keeps both sides but loses the bracketed name. A given name replaces the orbit's own and is
    // filtered alike; "--" leaves nothing and fails, with no return to CERES.
    const Case cases[] = {
        {"(1) Ceres", false, nullptr, "CERES.KPL"},
        {"(433) Eros", false, nullptr, "EROS.KPL"},
        {"(3200) Phaethon", false, nullptr, "PHAETHON.KPL"},
        {"2024 YR4", false, nullptr, "2024YR4.KPL"},
        {"(12345) 1993 FT8", false, nullptr, "1993FT8.KPL"},
        {"1P/Halley", true, nullptr, "1P.KPL"},
        {"C/1995 O1 (Hale-Bopp)", true, nullptr, "C1995O1.KPL"},
        {"P/2010 A2 (LINEAR)", true, nullptr, "P2010A2.KPL"},
        {"(1) Ceres", false, "my ceres-2", "MYCERES2.KPL"},
        {"(1) ***", false, nullptr, nullptr},
        {"", true, nullptr, nullptr},
        {"(1) Ceres", false, "--", nullptr},
    };
    for (const Case& c : cases) {
        MpcOrbit orbit = {};
        orbit.comet = c.comet;
        (void)std::snprintf(orbit.readable, sizeof orbit.readable, "%s", c.readable.c_str());
        char name[64];
        const bool made = orbpos::body_file_name(orbit, c.given, name, sizeof name);
        // Compares success with whether a name is expected, and stops on a mismatch, so the
        // comparison below never gets a null expected name or a buffer from a failed call.
        ASSERT_EQ(c.expected != nullptr, made) << c.readable;
        if (made) {
            EXPECT_STREQ(c.expected, name);
        }
    }
}

} // namespace
