// Minor Planet Center orbit lines: reading them, converting them, naming
// their files.  Expected values by hand from the published lines.
#include "catalogue/mpc_orbit.hpp"
#include "elements/element_file.hpp"
#include "elements/element_notes.hpp"
#include "import/element_text.hpp"
#include "support/mpc_lines.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using orbpos::MpcLineKind;
using orbpos::MpcOrbit;

const std::string ceres = orbpos_test::ceres_line;
const std::string ceres_2023 = orbpos_test::ceres_2023_line;
const std::string hale_bopp = orbpos_test::hale_bopp_line;
const std::string panstarrs = orbpos_test::panstarrs_line;

const char* read(const std::string& line, MpcOrbit* orbit) {
    const MpcLineKind kind = orbpos::mpc_line_kind(line.data(), line.size());
    return orbpos::read_mpc_orbit(line.data(), line.size(), kind, orbit);
}

// The line with columns first..first+text.size()-1 (1-based) replaced.
std::string with(std::string line, std::size_t first, const std::string& text) {
    line.replace(first - 1, text.size(), text);
    return line;
}

// The line with column (1-based) taken out, or a blank put in before it.
std::string without_column(std::string line, std::size_t column) {
    line.erase(column - 1, 1);
    return line;
}
std::string with_blank_at(std::string line, std::size_t column) {
    line.insert(column - 1, " ");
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
    EXPECT_EQ(80.28698, e.node_longitude.c0);
    EXPECT_EQ(10.58862, e.inclination.c0);
    EXPECT_EQ(0.0775571, e.eccentricity.c0);
    EXPECT_EQ(2.7676569, e.semi_major_axis.c0);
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
    EXPECT_NEAR(2450537.1333, orbit.perihelion_jd, 1e-6);
    EXPECT_NEAR(180.646884858045, e.semi_major_axis.c0, 1e-9);
    EXPECT_NEAR(14.8268393938566, e.mean_longitude.c1, 1e-10) << "36525 n";
    EXPECT_NEAR(3.39621561591, orbit.mean_anomaly_deg, 1e-8);
    EXPECT_NEAR(57.4003156159, e.mean_longitude.c0, 1e-8) << "M + 130.6448 + 283.3593 - 360";
    EXPECT_NEAR(414.0041, e.perihelion_longitude.c0, 1e-9);
    // A blank epoch of osculation means the perihelion time itself: M = 0.
    std::string no_epoch = with(hale_bopp, 82, "        ");
    ASSERT_EQ(nullptr, read(no_epoch, &orbit));
    EXPECT_NEAR(2450537.1333, orbit.epoch_jd, 1e-6);
    EXPECT_EQ(0, orbit.mean_anomaly_deg);
}

TEST(MpcOrbit, LinesThatAreNoValidOrbit) {
    struct Case {
        std::string line;
        const char* reason_part;
    };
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
        // a = q / (1 - e) = 1e308 / 0.005072 is beyond the largest double
        {with(hale_bopp, 31, "1e308    "), "values overflow"},
        {with(with(ceres, 38, "1.7e308  "), 49, "1.7e308  "), "values overflow"},
        {with(ceres, 9, " 3.x4"), "the absolute magnitude H (columns 9-13) is not a number"},
        {with(ceres, 15, "0.1.5"), "the slope parameter G (columns 15-19) is not a number"},
        {with(hale_bopp, 92, "-2.."), "the absolute magnitude (columns 92-95) is not a number"},
        {with(hale_bopp, 97, " 4e "), "the magnitude slope K (columns 97-100) is not a number"},
    };
    for (const Case& c : cases) {
        MpcOrbit orbit;
        const char* reason = read(c.line, &orbit);
        ASSERT_NE(nullptr, reason) << c.reason_part;
        EXPECT_NE(nullptr, std::strstr(reason, c.reason_part)) << reason;
    }
}

TEST(MpcOrbit, KindsOfLine) {
    struct Case {
        std::string line;
        MpcLineKind kind;
    };
    const Case cases[] = {
        {ceres, MpcLineKind::minor_planet},
        {hale_bopp, MpcLineKind::comet},
        {"   \t  ", MpcLineKind::blank},
        {"", MpcLineKind::blank},
        {std::string(160, '-'), MpcLineKind::dashes},
        {"MINOR PLANET CENTER ORBIT DATABASE (MPCORB)", MpcLineKind::other},
        {"Des'n     H     G   Epoch     M        Peri.      Node       Incl.", MpcLineKind::other},
        // shifted by one column before the epoch or the perihelion year
        {without_column(ceres, 6), MpcLineKind::minor_planet},
        {with_blank_at(ceres, 6), MpcLineKind::minor_planet},
        {without_column(hale_bopp, 13), MpcLineKind::comet},
        {with_blank_at(hale_bopp, 13), MpcLineKind::comet},
        {with_blank_at(with_blank_at(ceres, 6), 6), MpcLineKind::other},
        {"Elements published: Including all numbered minor planets", MpcLineKind::other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.kind, orbpos::mpc_line_kind(c.line.data(), c.line.size())) << c.line;
    }
}

std::array<std::uint64_t, 25> bits_of(const orbpos::ElementSet& elements) {
    std::array<std::uint64_t, 25> bits{};
    static_assert(sizeof bits == sizeof elements);
    std::memcpy(bits.data(), &elements, sizeof bits);
    return bits;
}

// Separator columns, by the format descriptions of MPCORB.DAT and
// CometEls.txt: every one must be blank in an orbit line.
constexpr std::size_t minor_planet_separators[] = {
    8,  14,  20,  26,  36,  37,  47,  48,  58,  59,  69,  70,  80,
    92, 104, 105, 107, 117, 123, 127, 137, 142, 146, 150, 161, 166,
};
constexpr std::size_t comet_separators[] = {13, 14, 19, 22, 30, 40, 41, 50,  51,  60, 61,
                                            70, 71, 80, 81, 90, 91, 96, 101, 102, 159};

std::string blank_message(std::size_t column) {
    return "column " + std::to_string(column) + " should be blank: the line's columns have shifted";
}

TEST(MpcOrbit, EverySeparatorColumnMustBeBlank) {
    for (const auto& [line, separators] :
         {std::pair{ceres, std::vector<std::size_t>(std::begin(minor_planet_separators),
                                                    std::end(minor_planet_separators))},
          std::pair{ceres_2023, std::vector<std::size_t>(std::begin(minor_planet_separators),
                                                         std::end(minor_planet_separators))},
          std::pair{hale_bopp, std::vector<std::size_t>(std::begin(comet_separators),
                                                        std::end(comet_separators))}}) {
        MpcOrbit orbit;
        ASSERT_EQ(nullptr, read(line, &orbit)) << "the published line itself is read";
        for (const std::size_t column : separators) {
            for (const char* byte : {"0", "x", "\t"}) {
                const char* reason = read(with(line, column, byte), &orbit);
                ASSERT_NE(nullptr, reason) << line.substr(0, 12) << " column " << column;
                EXPECT_EQ(blank_message(column), reason) << testing::PrintToString(byte);
            }
        }
        // And a tab in any column of the layout at all.
        for (std::size_t column = 1; column <= line.size(); ++column) {
            EXPECT_NE(nullptr, read(with(line, column, "\t"), &orbit))
                << line.substr(0, 12) << " column " << column;
        }
    }
}

TEST(MpcOrbit, ShiftedAndTabbedLines) {
    struct Case {
        std::string line;
        std::string reason;
    };
    // Columns counted by hand on the published lines.  A node of 173.02474
    // (columns 49-57) with a blank lost at column 36 reads 73.02474 in
    // columns 49-57: its 1 stands in column 48.
    const std::string node_173 = with(ceres, 49, "173.02474");
    const Case cases[] = {
        {without_column(node_173, 36), blank_message(48)},
        // Ceres: e (0.0775571, columns 71-79) moves into column 70 ...
        {without_column(ceres, 36), blank_message(70)},
        // ... and the argument of perihelion's last digit (column 46) into 47
        {with_blank_at(ceres, 36), blank_message(47)},
        {without_column(ceres, 6), blank_message(20)}, // the epoch's K
        {with_blank_at(ceres, 6), blank_message(20)},  // G's last digit
        // n's blank lost: a is read right, but U (column 106) moves into 105
        {without_column(ceres, 81), blank_message(105)},
        {with_blank_at(ceres, 85), blank_message(92)}, // n's last digit
        {with(ceres, 36, "\t"), blank_message(36)},
        {with(ceres, 38, "\t"), "column 38 holds a tab: the line's columns have shifted"},
        {with(ceres, 1, "\t"), "column 1 holds a tab: the line's columns have shifted"},
        {with(ceres, 170, "\t"), "column 170 holds a tab: the line's columns have shifted"},
        {with(ceres, 202, "\t"), "column 202 holds a tab: the line's columns have shifted"},
        {with(with(ceres, 60, "\t"), 47, "x"), blank_message(47)}, // the leftmost first
        {with(with(ceres, 47, "x"), 40, "\t"),
         "column 40 holds a tab: the line's columns have shifted"},
        // After the last separator, column 166, only the date of the last
        // observation at 195-202 shows a shift: else it moves into the name.
        {without_column(ceres, 175),
         "columns 195-202 hold no date of last observation (YYYYMMDD) and nothing after it: the "
         "line's columns have shifted"},
        {with_blank_at(ceres, 185),
         "columns 195-202 hold no date of last observation (YYYYMMDD) and nothing after it: the "
         "line's columns have shifted"},
        {ceres + "x",
         "columns 195-202 hold no date of last observation (YYYYMMDD) and nothing after it: the "
         "line's columns have shifted"},
        // Hale-Bopp: the year (15-18) moves into column 14, the eccentricity
        // (42-49) into 50, the absolute magnitude (92-95) into 91.
        {without_column(hale_bopp, 13), blank_message(14)},
        {with_blank_at(hale_bopp, 41), blank_message(50)},
        {without_column(hale_bopp, 90), blank_message(91)},
        {without_column(hale_bopp, 150), blank_message(159)}, // the reference
        {with(hale_bopp, 30, "\t"), blank_message(30)},
        {with(hale_bopp, 120, "\t"), "column 120 holds a tab: the line's columns have shifted"},
    };
    for (const Case& c : cases) {
        MpcOrbit orbit;
        const char* reason = read(c.line, &orbit);
        ASSERT_NE(nullptr, reason) << c.reason;
        EXPECT_EQ(c.reason, reason);
    }
    // What is not part of the layout: trailing blanks, and bytes after a
    // comet line's reference or a minor-planet line cut short of its date.
    for (const std::string& line :
         {ceres + "   ", hale_bopp + " x\t", ceres.substr(0, 194), ceres.substr(0, 103)}) {
        MpcOrbit orbit;
        EXPECT_EQ(nullptr, read(line, &orbit)) << line;
    }
}

// The magnitude parameters as the published lines give them, and what a
// blank field means: no H, no magnitude; a minor planet's blank G is 0.15.
TEST(MpcOrbit, MagnitudeParameters) {
    struct Case {
        std::string line;
        bool has;
        double h, slope;
        const char* comment; // in the element file; nullptr: no such line
    };
    const Case cases[] = {
        {ceres, true, 3.4, 0.15, "# magnitude asteroid 3.4 0.15\n"},
        {ceres_2023, true, 3.34, 0.12, "# magnitude asteroid 3.34 0.12\n"},
        {with(ceres_2023, 15, "     "), true, 3.34, 0.15, "# magnitude asteroid 3.34 0.15\n"},
        {with(ceres_2023, 9, "     "), false, 0, 0, nullptr},
        {with(ceres_2023, 9, "-1.25 10.50"), true, -1.25, 10.5,
         "# magnitude asteroid -1.25 10.5\n"},
        {hale_bopp, true, -2.0, 4.0, "# magnitude comet -2 4\n"},
        {with(hale_bopp, 92, " 5.5 12.5"), true, 5.5, 12.5, "# magnitude comet 5.5 12.5\n"},
        {with(hale_bopp, 92, "    "), false, 0, 0, nullptr},
        {with(hale_bopp, 97, "    "), false, 0, 0, nullptr},
        {hale_bopp.substr(0, 90), false, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 20));
        MpcOrbit orbit;
        ASSERT_EQ(nullptr, read(c.line, &orbit));
        EXPECT_EQ(c.has, orbit.has_magnitude);
        if (c.has) {
            EXPECT_EQ(c.h, orbit.absolute_magnitude);
            EXPECT_EQ(c.slope, orbit.magnitude_slope);
        }
        static char text[orbpos::element_text_size];
        const std::size_t length =
            orbpos::element_file_text(orbit, c.line.data(), c.line.size(), 0, text);
        const std::string written(text, length);
        if (c.comment != nullptr) {
            EXPECT_NE(std::string::npos, written.find(std::string("\n") + c.comment)) << written;
        } else {
            EXPECT_EQ(std::string::npos, written.find("# magnitude")) << written;
        }
        EXPECT_EQ(written.find("# magnitude"), written.rfind("# magnitude")) << "one line at most";
        // what the companion commands read from it
        static orbpos::NotesParser notes;
        orbpos::notes_parser_begin(notes);
        (void)orbpos::notes_parser_feed(notes, text, length);
        const orbpos::ElementNotes read_back = orbpos::notes_parser_finish(notes);
        EXPECT_EQ(c.has, read_back.has_magnitude);
        if (c.has) {
            EXPECT_EQ(orbit.comet ? orbpos::MagnitudeKind::comet : orbpos::MagnitudeKind::asteroid,
                      read_back.magnitude.kind);
            EXPECT_EQ(c.h, read_back.magnitude.absolute_magnitude);
            EXPECT_EQ(c.slope, read_back.magnitude.slope);
        }
        // a comment: the file still reads as the orbit's 25 values
        orbpos::ElementParser parser;
        orbpos::element_parser_begin(parser);
        (void)orbpos::element_parser_feed(parser, text, length);
        ASSERT_TRUE(orbpos::element_parser_finish(parser));
        EXPECT_EQ(bits_of(orbpos::elements_of(orbit)), bits_of(parser.elements));
    }
}

// A minor planet with a blank readable designation (columns 167-194) is
// named by its packed one, unpacked by the Minor Planet Center's packing
// rules; the examples are those of its description of packed designations.
TEST(MpcOrbit, PackedDesignationStandsForAMissingReadableOne) {
    struct Case {
        const char* packed; // columns 1-7
        const char* readable;
        const char* file_name;
    };
    const Case cases[] = {
        {"00001  ", "(1)", "1.KPL"},
        {"03202  ", "(3202)", "3202.KPL"},
        {"50000  ", "(50000)", "50000.KPL"},
        {"A0345  ", "(100345)", "100345.KPL"},
        {"K3289  ", "(203289)", "203289.KPL"},
        {"a0017  ", "(360017)", "360017.KPL"},
        {"~0000  ", "(620000)", "620000.KPL"},
        {"~000z  ", "(620061)", "620061.KPL"},
        {"~AZaz  ", "(3140113)", "3140113.KPL"},
        {"~zzzz  ", "(15396335)", "15396335.KPL"},
        {"J95X00A", "1995 XA", "1995XA.KPL"},
        {"J95X01L", "1995 XL1", "1995XL1.KPL"},
        {"J95F13B", "1995 FB13", "1995FB13.KPL"},
        {"J98SA8Q", "1998 SQ108", "1998SQ108.KPL"},
        {"J98SC7V", "1998 SV127", "1998SV127.KPL"},
        {"J98SG2S", "1998 SS162", "1998SS162.KPL"},
        {"K99AJ3Z", "2099 AZ193", "2099AZ193.KPL"},
        {"K08Aa0A", "2008 AA360", "2008AA360.KPL"},
        {"K07Tf8A", "2007 TA418", "2007TA418.KPL"},
        {"PLS2040", "2040 P-L", "2040PL.KPL"},
        {"T1S3138", "3138 T-1", "3138T1.KPL"},
        {"T2S1010", "1010 T-2", "1010T2.KPL"},
        {"T3S4101", "4101 T-3", "4101T3.KPL"},
        // no packing of the description: kept as given
        {"K15I02B", "K15I02B", "K15I02B.KPL"}, // no half-month I
        {"K15Z02B", "K15Z02B", "K15Z02B.KPL"}, // nor Z
        {"K15A02I", "K15A02I", "K15A02I.KPL"}, // no second letter I
        {"L15A02B", "L15A02B", "L15A02B.KPL"},
        {"00000  ", "00000", "00000.KPL"},
        {"~00-0  ", "~00-0", "000.KPL"},
        {"X1S3138", "X1S3138", "X1S3138.KPL"},
        {"Ceres  ", "Ceres", "CERES.KPL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        for (const std::string& line :
             {with(with(ceres, 1, c.packed), 167, std::string(28, ' ')), // readable blank
              with(ceres, 1, c.packed).substr(0, 166), with(ceres, 1, c.packed).substr(0, 103)}) {
            MpcOrbit orbit;
            ASSERT_EQ(nullptr, read(line, &orbit));
            EXPECT_STREQ(c.readable, orbit.readable);
            char name[64];
            ASSERT_TRUE(orbpos::body_file_name(orbit, nullptr, name, sizeof name));
            EXPECT_STREQ(c.file_name, name);
        }
    }
    MpcOrbit orbit;
    ASSERT_EQ(nullptr, read(with(ceres, 1, "A0345  "), &orbit));
    EXPECT_STREQ("(1) Ceres", orbit.readable) << "a readable designation is taken as it is";
}

// What of the line goes into the file's comments cannot end the file early
// for orbpos (byte 1A) or start a line of its own: the file still reads as
// the orbit's 25 values.
TEST(MpcOrbit, ControlBytesInTheLineStayInTheComments) {
    for (const char* bytes : {"\x1A", "\r", "\x1B[2J"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        const std::string line = with(ceres, 171, bytes); // in the name, columns 167-194
        MpcOrbit orbit;
        ASSERT_EQ(nullptr, read(line, &orbit));
        static char text[orbpos::element_text_size];
        const std::size_t length =
            orbpos::element_file_text(orbit, line.data(), line.size(), 0, text);
        const std::string written(text, length);
        EXPECT_EQ(std::string::npos, written.find_first_of("\x1A\r\x1B")) << written;
        orbpos::ElementParser parser;
        orbpos::element_parser_begin(parser);
        (void)orbpos::element_parser_feed(parser, text, length);
        ASSERT_TRUE(orbpos::element_parser_finish(parser));
        EXPECT_EQ(bits_of(orbpos::elements_of(orbit)), bits_of(parser.elements));
    }
}

TEST(MpcOrbit, FileNames) {
    const std::string too_long(60, 'x');
    struct Case {
        std::string readable;
        bool comet;
        const char* given;
        const char* expected; // nullptr: no name can be made
    };
    const Case cases[] = {
        {"(1) Ceres", false, nullptr, "CERES.KPL"},
        {"(433) Eros", false, nullptr, "EROS.KPL"},
        {"(3200) Phaethon", false, nullptr, "PHAETHON.KPL"},
        {"2024 YR4", false, nullptr, "2024YR4.KPL"},
        {"(12345) 1993 FT8", false, nullptr, "1993FT8.KPL"},
        {"1P/Halley", true, nullptr, "1P.KPL"},
        {"C/1995 O1 (Hale-Bopp)", true, nullptr, "C1995O1.KPL"},
        {"P/2010 A2 (LINEAR)", true, nullptr, "P2010A2.KPL"},
        {"(1) Ceres", false, "my-ceres_2.v", "MY-CERES_2.V.KPL"}, // upper-cased as orbpos does
        {"(1) ***", false, nullptr, nullptr},
        {"", true, nullptr, nullptr},
        {"(1) Ceres", false, "--", "--.KPL"},
        {"(1) Ceres", false, too_long.c_str(), nullptr}, // with .KPL, 64 bytes and a NUL
    };
    for (const Case& c : cases) {
        MpcOrbit orbit = {};
        orbit.comet = c.comet;
        (void)std::snprintf(orbit.readable, sizeof orbit.readable, "%s", c.readable.c_str());
        char name[64];
        const bool made = orbpos::body_file_name(orbit, c.given, name, sizeof name);
        ASSERT_EQ(c.expected != nullptr, made) << c.readable;
        if (made) {
            EXPECT_STREQ(c.expected, name);
        }
    }
}

// The names -n takes: those orbpos looks up as they are given.
TEST(MpcOrbit, GivenNames) {
    struct Case {
        const char* name;
        bool taken;
    };
    constexpr Case cases[] = {
        {"my-ceres", true},  {"Ceres_2020.v2", true},
        {"-", true},         {".", true},
        {"9", true},         {"", false},
        {"my ceres", false}, {"a/b", false},
        {"a\tb", false},     {"C\xC3\xA9r", false},
        {"+", false},        {"*", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.taken, orbpos::is_given_name(c.name)) << c.name;
    }
}

// The kinds of orbit, parted by the perihelion distance q = a (1 - e).
TEST(MpcOrbit, OrbitKinds) {
    using orbpos::OrbitKind;
    struct Case {
        double semi_major_axis_au;
        double eccentricity;
        const char* why;
        OrbitKind expected;
        bool comet;
    };
    constexpr Case cases[] = {
        {2.7676569, 0.0775571, "Ceres, q = 2.55", OrbitKind::main_belt, false},
        {1.4582437, 0.2228780, "Eros, q = 1.133", OrbitKind::near_earth, false},
        {2.6, 0.5, "q = 1.3 exactly is no longer near-Earth", OrbitKind::main_belt, false},
        {2.6, 0.50001, "q just under 1.3", OrbitKind::near_earth, false},
        {5.2, 0.05, "a Trojan, q = 4.94", OrbitKind::main_belt, false},
        {11.0, 0.5, "q = 5.5 exactly", OrbitKind::distant, false},
        {13.7, 0.38, "Chiron-like, q = 8.49", OrbitKind::distant, false},
        {67.8, 0.44, "Eris-like, q = 38", OrbitKind::distant, false},
        {20.0, 0.95, "a long orbit that comes in to q = 1", OrbitKind::near_earth, false},
        {2.2, 0.85, "Encke at perihelion", OrbitKind::comet, true},
        {250.0, 0.995, "Hale-Bopp at perihelion, 1.25 au out", OrbitKind::comet, true},
    };
    for (const Case& c : cases) {
        orbpos::MpcOrbit orbit = {}; // at perihelion: the mean anomaly is 0
        orbit.comet = c.comet;
        orbit.semi_major_axis_au = c.semi_major_axis_au;
        orbit.eccentricity = c.eccentricity;
        EXPECT_EQ(c.expected, orbpos::orbit_kind(orbit)) << c.why;
    }
    // A comet is distant while it is 5.5 au or more from the Sun at the
    // epoch: at aphelion r = a (1 + e).
    struct Far {
        double semi_major_axis_au;
        double eccentricity;
        OrbitKind expected;
    };
    constexpr Far far[] = {
        {2.2, 0.85, OrbitKind::comet},     // Encke, r = 4.07
        {3.0, 0.9, OrbitKind::distant},    // r = 5.7
        {17.8, 0.967, OrbitKind::distant}, // Halley, r = 35
        {2.75, 0.9, OrbitKind::comet},     // r = 5.225
    };
    for (const Far& c : far) {
        orbpos::MpcOrbit orbit = {};
        orbit.comet = true;
        orbit.semi_major_axis_au = c.semi_major_axis_au;
        orbit.eccentricity = c.eccentricity;
        orbit.mean_anomaly_deg = 180;
        EXPECT_EQ(c.expected, orbpos::orbit_kind(orbit)) << c.semi_major_axis_au;
    }
}

} // namespace
