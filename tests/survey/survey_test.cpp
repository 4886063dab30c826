// The catalogue mode's pieces: the field argument and its test, the block
// reader on every kind of line end and bad line, and a body's displacement.
#include "survey/catalogue_body.hpp"
#include "survey/catalogue_field.hpp"
#include "survey/catalogue_lines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using orbpos::SkyField;

// Each accepted text is compared with values worked out by hand, while for a refused text the
// return value alone is checked. The refused ones sit on or just past a limit, such as RA 360 or
// 60 seconds, or break the form.
TEST(SkyField, ReadsDegreesAndSexagesimalForms) {
    struct Case {
        const char* text;
        bool valid;
        SkyField field;
        const char* why;
    };
    // Hours count 15 degrees each: 12:30:00 is 12.5 h, or 187.5 degrees, and 00:00:36 is 0.01 h,
    // or 0.15. A second of time is 1/240 degree, a second of arc 1/3600. In -00:30 the sign has to
    // come from the text, as the number -00 is plain zero.
    const Case cases[] = {
        {"10,20,1", true, {10, 20, 1}, "degrees"},
        {"359.5,-89.5,0.25", true, {359.5, -89.5, 0.25}, "fractions and a sign"},
        {"12:30:00,+45:30:00,2", true, {187.5, 45.5, 2}, "hours and degrees"},
        {"00:00:36,-00:30,1", true, {0.15, -0.5, 1}, "a negative declination under 1 degree"},
        {"06:00:00.5,+00:00:01.5,180",
         true,
         {90 + 0.5 / 240, 1.5 / 3600, 180},
         "fractional seconds, the whole sky"},
        {"10,20", false, {}, "no radius"},
        {"10,20,1,2", false, {}, "four parts"},
        {"360,0,1", false, {}, "RA of 360"},
        {"-1,0,1", false, {}, "a negative RA"},
        {"10,-90.5,1", false, {}, "Dec below -90"},
        {"10,20,0", false, {}, "no radius at all"},
        {"10,20,180.5", false, {}, "more than the sky"},
        {"24:00:00,0,1", false, {}, "24h"},
        {"-01:00:00,0,1", false, {}, "hours with a sign"},
        {"12:60:00,0,1", false, {}, "60 minutes"},
        {"12:00:60,0,1", false, {}, "60 seconds"},
        {"12:00:00:00,0,1", false, {}, "four sexagesimal parts"},
        {"12.5:00:00,0,1", false, {}, "a fraction before the last part"},
        {"12: 00:00,0,1", false, {}, "a blank inside"},
        {"10,20,00:30", false, {}, "a sexagesimal radius"},
        {"a,20,1", false, {}, "no number"},
        {"nan,20,1", false, {}, "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // No accepted case expects -1, so a value that the parser left unset would show.
        SkyField field = {-1, -1, -1};
        ASSERT_EQ(c.valid, orbpos::parse_sky_field(c.text, &field)) << c.text;
        if (c.valid) {
            EXPECT_NEAR(c.field.ra_deg, field.ra_deg, 1e-12);
            EXPECT_NEAR(c.field.dec_deg, field.dec_deg, 1e-12);
            // Exact, unlike the two angles above: a radius is a plain decimal number, with no
            // sexagesimal sum to round.
            EXPECT_EQ(c.field.radius_deg, field.radius_deg);
        }
    }
}

TEST(SkyField, SelectsWithinTheRadius) {
    // Separations by hand: along a meridian, along the equator, across RA 0
    // and over the pole.
    struct Case {
        SkyField field;
        double ra, dec;
        bool inside;
        const char* why;
    };
    // From RA 359.5, RA 0.4 is 0.9 degrees away and RA 1.6 is 2.1. Over the pole, 0.5 degrees up
    // and 0.4 down make 0.9. At Dec 60 the cosine halves a small difference in RA. The cases keep
    // at least about 0.001 degrees from the edge, so rounding does not decide them, except the
    // antipode: it lies exactly 180 degrees away and must count as inside.
    const Case cases[] = {
        {{10, 0, 1}, 10, 0.999, true, "just inside along the meridian"},
        {{10, 0, 1}, 10, 1.001, false, "just outside"},
        {{10, 0, 1}, 10.999, 0, true, "along the equator"},
        {{359.5, 0, 1}, 0.4, 0, true, "across RA 0"},
        {{359.5, 0, 1}, 1.6, 0, false, "across RA 0, outside"},
        {{0, 89.5, 1}, 180, 89.6, true, "over the pole: 0.9 degrees"},
        {{0, 60, 1}, 1.9, 60, true, "RA 1.9 deg apart at Dec 60 is 0.95 degrees"},
        {{0, 60, 1}, 2.1, 60, false, "RA 2.1 deg apart at Dec 60 is 1.05 degrees"},
        {{100, -30, 180}, 280, 30, true, "the antipode, on the edge of the whole sky"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.inside, orbpos::within_field(c.field, c.ra, c.dec));
    }
}

// A line as the cursor gave it; text is left empty whenever problem is not none, so the expected
// lists below write "" for such lines.
struct ReadLine {
    std::string text;
    orbpos::LineProblem problem;
};

// Every line of text through the block reader and the line cursor.
std::vector<ReadLine> read_all(const std::string& text) {
    std::FILE* file = std::tmpfile();
    (void)std::fwrite(text.data(), 1, text.size(), file);
    // A stream that was just written must be repositioned before it is read, and the reader has to
    // start at the first byte.
    std::rewind(file);
    const auto reader = std::make_unique<orbpos::BlockReader>();
    const auto block = std::make_unique<orbpos::TextBlock>();
    orbpos::start_block_reader(file, reader.get());
    std::vector<ReadLine> lines;
    while (orbpos::read_block(*reader, block.get())) {
        // A block may end without a line feed only at the end of the input; otherwise a line would
        // be cut in two and counted twice.
        EXPECT_TRUE(block->size == 0 || block->text[block->size - 1] == '\n' || block->ends_input)
            << "a block holds whole lines";
        orbpos::LineCursor cursor = orbpos::first_line(*block);
        const char* line = nullptr;
        std::size_t length = 0;
        orbpos::LineProblem problem = orbpos::LineProblem::none;
        std::size_t in_block = 0;
        while (orbpos::next_line(cursor, &line, &length, &problem)) {
            // The text is copied at once, because the next read_block fills the same block again.
            lines.push_back(
                {problem == orbpos::LineProblem::none ? std::string(line, length) : std::string(),
                 problem});
            ++in_block;
        }
        EXPECT_LE(in_block, orbpos::block_lines_max) << "a block holds a bounded number of lines";
    }
    // The loop above stops as soon as read_block returns false; this tells an input that ended
    // from one that failed.
    EXPECT_FALSE(reader->read_error);
    (void)std::fclose(file);
    return lines;
}

TEST(BlockReader, LinesAsTheInputHasThem) {
    using orbpos::LineProblem;
    // The limit is tried from both sides: longest is exactly at it, long_line one byte past it.
    // block_long fills a block by itself, leaving no room for its line feed, and huge is 3 MiB, so
    // its end lies in a later block than its start.
    const std::string long_line(orbpos::catalogue_line_bytes_max + 1, 'x');
    const std::string longest(orbpos::catalogue_line_bytes_max, 'y');
    const std::string huge(3 << 20, 'z'); // longer than a block
    const std::string block_long(orbpos::block_bytes, 'w');
    const std::string middling(5000, 'v'); // too long, but within a block
    struct Case {
        std::string text;
        std::vector<ReadLine> lines;
        const char* why;
    };
    // Carriage returns at a line's end are dropped, two as well as one, but they count towards the
    // length: the longest line plus one is too long, while a line one byte shorter plus one is
    // kept. An overlong line gives a single entry however many blocks it spans, and the line after
    // it must still come out whole. The NUL case passes its length, 6, because a plain literal
    // would stop at the NUL.
    const Case cases[] = {
        {"a\nb\n", {{"a", LineProblem::none}, {"b", LineProblem::none}}, "two lines"},
        {"a\r\nb\r\r\n", {{"a", LineProblem::none}, {"b", LineProblem::none}}, "CRLF"},
        {"a\nb", {{"a", LineProblem::none}, {"b", LineProblem::none}}, "no last line feed"},
        {"\n\n", {{"", LineProblem::none}, {"", LineProblem::none}}, "empty lines"},
        {"", {}, "no line at all"},
        {"a\n" + long_line + "\nb\n",
         {{"a", LineProblem::none}, {"", LineProblem::too_long}, {"b", LineProblem::none}},
         "a line one byte too long"},
        {longest + "\n", {{longest, LineProblem::none}}, "the longest line kept"},
        {longest.substr(1) + "\r\n",
         {{longest.substr(1), LineProblem::none}},
         "and with its carriage return"},
        {longest + "\r\n", {{"", LineProblem::too_long}}, "a carriage return past it"},
        {"a\n" + huge + "\nb",
         {{"a", LineProblem::none}, {"", LineProblem::too_long}, {"b", LineProblem::none}},
         "a line longer than a block"},
        {"a\n" + block_long + "\n" + block_long + "\nb\n",
         {{"a", LineProblem::none},
          {"", LineProblem::too_long},
          {"", LineProblem::too_long},
          {"b", LineProblem::none}},
         "two lines of exactly a block"},
        {middling + "\n" + middling + "\r\nc",
         {{"", LineProblem::too_long}, {"", LineProblem::too_long}, {"c", LineProblem::none}},
         "lines too long within a block"},
        {"a\n" + huge,
         {{"a", LineProblem::none}, {"", LineProblem::too_long}},
         "a last line too long"},
        {std::string("a\0b\nc\n", 6),
         {{"", LineProblem::nul_byte}, {"c", LineProblem::none}},
         "a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::vector<ReadLine> got = read_all(c.text);
        // Stops here on a different count, as the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(c.lines.size(), got.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(c.lines[i].text, got[i].text) << i;
            EXPECT_EQ(c.lines[i].problem, got[i].problem) << i;
        }
    }
}

// Short lines, each of which would be refused, come in blocks of a bounded
// number of lines, none lost or split.
TEST(BlockReader, ShortLinesInBoundedBlocks) {
    // 300000 lines of 2 bytes, 600000 bytes in all. The digits repeat every ten lines, so one lost
    // line shifts those after it, and the count catches a loss of a whole ten. The bound on lines
    // in a block is checked inside read_all.
    std::string text;
    for (int i = 0; i < 300000; ++i) {
        text += std::to_string(i % 10) + "\n";
    }
    const std::vector<ReadLine> got = read_all(text);
    ASSERT_EQ(300000U, got.size());
    for (int i = 0; i < 300000; ++i) {
        // ASSERT rather than EXPECT: a single shifted line would otherwise report a failure for
        // nearly all that follow.
        ASSERT_EQ(std::to_string(i % 10), got[static_cast<std::size_t>(i)].text) << i;
    }
}

TEST(BlockReader, ManyLinesAcrossBlocks) {
    // 5000 lines of 202 bytes: four blocks, lines split across their ends.
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        // 201 characters of padded number, the line feed and the terminating NUL make 203. The
        // number stands at the left with blanks after it, so std::stoi can read it back from the
        // start of the line.
        char line[203];
        (void)std::snprintf(line, sizeof line, "%-201d\n", i);
        text += line;
    }
    const std::vector<ReadLine> got = read_all(text);
    ASSERT_EQ(5000U, got.size());
    for (int i = 0; i < 5000; ++i) {
        // The full width shows that no line was cut at a block's end and that trailing blanks are
        // kept; the number shows that the order held.
        ASSERT_EQ(201U, got[i].text.size());
        ASSERT_EQ(i, std::stoi(got[i].text));
    }
}

// A catalogue body's displacement, reckoned from its last computed position
// and velocity, against the universal solution at both dates: within its
// 1e-12 au over a light-time back and a minute on, for a main-belt orbit
// (0.01 and 0.03 days back, 1.7 and 5 au away), a near-Earth one at
// perihelion (0.001), a distant one (0.2) and a comet at 0.9 au (0.005).  Declined where the
// third-order term could pass 1e-12 au: the main-belt orbit 0.3 days back,
// a comet 0.02 au from the Sun, any orbit 30 days back; and before any
// position.
TEST(CatalogueBody, DisplacementFromTheLastPosition) {
    // In au cubed per day squared, to go with distances in au and dates in days.
    const double sun_gm = 0.01720209895 * 0.01720209895;
    struct Case {
        double q, e, node, argument, inclination;
        // Positive when perihelion came before the reference date 2461394.5: 400 puts it at
        // 2460994.5.
        double days_from_perihelion;
        double back_days;
        bool accepted;
    };
    // The first, fifth and sixth rows are one orbit taken 0.01, 0.03 and 0.3 days back, and the
    // third and eighth another taken 0.2 and 30 days back, so within each group the step alone
    // decides between accepted and declined.
    const Case cases[] = {
        {2.2, 0.15, 80, 73, 10.6, 400, 0.01, true},
        {0.95, 0.45, 300, 180, 6, 0, 0.001, true},
        {35.0, 0.1, 100, 200, 17, 30000, 0.2, true},
        {0.9, 1.0, 10, 20, 60, 3, 0.005, true},
        {2.2, 0.15, 80, 73, 10.6, 400, 0.03, true},
        {2.2, 0.15, 80, 73, 10.6, 400, 0.3, false},
        {0.02, 0.9999, 10, 20, 60, 0.05, 0.0001, false},
        {35.0, 0.1, 100, 200, 17, 30000, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.q << " " << c.back_days);
        // A fresh body for each case: one kept from the case before would already hold a position,
        // and the refusal expected below would not be tested.
        orbpos::CatalogueBody body = {};
        ASSERT_TRUE(orbpos::orbit_from_perihelion(c.q, c.e, 2461394.5 - c.days_from_perihelion,
                                                  c.node, c.argument, c.inclination, sun_gm,
                                                  &body.orbit));
        double moved[3];
        EXPECT_FALSE(orbpos::catalogue_body_motion(&body, 2461394.5, 2461394.6, moved));
        double at[3];
        // This call has to come before the next catalogue_body_motion, which reckons from the
        // position and velocity it leaves in body.
        orbpos::catalogue_body_position(&body, 2461394.5, 0.0, at);
        // With back_days 0.01 the step runs from 2461394.49 to one minute later, 60 / 86400 or
        // about 0.0007 days, so both ends lie before the date of the stored position.
        const double from = 2461394.5 - c.back_days;
        const double to = from + 60.0 / 86400;
        const bool made = orbpos::catalogue_body_motion(&body, from, to, moved);
        ASSERT_EQ(c.accepted, made);
        // A declined case ends here, since there is no displacement to compare.
        if (!made) {
            continue;
        }
        double a[3];
        double b[3];
        // The reference solves the orbit afresh at both dates and does not use the stored
        // position, so an error in that shortcut cannot cancel out.
        ASSERT_TRUE(orbpos::universal_position(body.orbit, from, a, nullptr));
        ASSERT_TRUE(orbpos::universal_position(body.orbit, to, b, nullptr));
        // The allowance grows with the size of the orbit: for q of 35 it is 1e-12 + 3.5e-14, or
        // 1.035e-12.
        for (int i = 0; i < 3; ++i) {
            // And the two solutions' own rounding, some 1e-16 r each.
            EXPECT_NEAR(b[i] - a[i], moved[i], 1e-12 + 1e-15 * c.q) << i;
        }
    }
}

} // namespace
