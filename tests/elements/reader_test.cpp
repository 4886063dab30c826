// The element reader's text rules, fed from memory and from files, and the
// values text that the writing commands put into the files they make.
#include "elements/element_file.hpp"
#include "elements/element_values.hpp"

#include "support/element_file_text.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using orbpos::ElementParser;
using orbpos::ElementSet;

// Lines "1".."n", each with a line feed.
std::string numbered_lines(int count) {
    return orbpos_test::element_file_text(orbpos_test::numbered_values(count));
}

// The value of value line index + 1: the set is 25 doubles in file order.
double value_at(const ElementSet& elements, int index) {
    // memcpy is right only while the set is 25 doubles with no padding, so adding a field stops
    // the build here instead of shifting what each index means. The index runs from 0 to 24 and is
    // not checked.
    static_assert(sizeof(ElementSet) == 25 * sizeof(double));
    double values[25];
    std::memcpy(values, &elements, sizeof values);
    return values[index];
}

// The bits of the 25 values, so that equal texts can be seen to give equal
// doubles, zeros' signs and NaNs included.
std::array<std::uint64_t, 25> bits_of(const ElementSet& elements) {
    // Comparing the doubles themselves would not do: -0.0 == 0.0 holds although the bits differ,
    // and a NaN never equals itself. The copy relies on the layout that value_at asserts.
    std::array<std::uint64_t, 25> bits{};
    std::memcpy(bits.data(), &elements, sizeof bits);
    return bits;
}

// The elements are copied out even when the text held too few values, so a caller looks at
// complete first.
struct ReadResult {
    bool complete;
    ElementSet elements;
};

// Feeds the whole text in one call. The result of feed is ignored because finish gives the
// verdict, and it also takes in a last line that has no line feed.
ReadResult read_text(const std::string& text) {
    ElementParser parser;
    orbpos::element_parser_begin(parser);
    orbpos::element_parser_feed(parser, text.data(), text.size());
    const bool complete = orbpos::element_parser_finish(parser);
    return {complete, parser.elements};
}

TEST(ElementReader, FieldsInFileOrder) {
    const ReadResult result = read_text(numbered_lines(25));
    ASSERT_TRUE(result.complete);
    const ElementSet& e = result.elements;
    EXPECT_EQ(1, e.epoch);
    EXPECT_EQ(2, e.mean_longitude.c0);
    EXPECT_EQ(5, e.mean_longitude.c3);
    EXPECT_EQ(6, e.perihelion_longitude.c0);
    EXPECT_EQ(10, e.node_longitude.c0);
    EXPECT_EQ(14, e.inclination.c0);
    EXPECT_EQ(18, e.eccentricity.c0);
    EXPECT_EQ(22, e.semi_major_axis.c0);
    EXPECT_EQ(25, e.semi_major_axis.c3);
}

// Each case: a text, whether it holds 25 values, and the value expected on
// one value line (its index) where it matters.
struct Case {
    // A std::string rather than a C string, since one case has a NUL inside its text.
    std::string text;
    bool complete;
    int index;
    double expected;
    const char* why;
};

TEST(ElementReader, TextRules) {
    // The tail's own first line, "1", lands at index 1. Expecting 1 there shows that the line put
    // before it gave exactly one value: had it given two, index 1 would hold the second of them.
    const std::string tail = numbered_lines(24); // values 2..25 follow the first line
    const std::string long_comment = "#" + std::string(100000, 'x') + "\n";
    // If this line were broken up, its later part would count as a value of its own, 0 for spaces
    // and junk, and push the tail down by one.
    const std::string long_value = "7.25" + std::string(100000, ' ') + "junk 99\n";
    // Some literals are split after an escape because a hex or octal escape takes in the digits
    // that follow it: "\x1A5" would be one escape. The NUL case passes its length, 4 bytes, since
    // a plain C string would end at the NUL.
    const Case cases[] = {
        {numbered_lines(24), false, 0, 0, "24 value lines are too few"},
        {numbered_lines(26), true, 24, 25, "the 26th line is not used"},
        {"# head\n#\n" + numbered_lines(25), true, 0, 1, "comments are skipped"},
        {" #5\n" + tail, true, 0, 0, "# only counts in the first column"},
        {"\r#x\n" + numbered_lines(25), true, 0, 1, "a dropped CR leaves # in the first column"},
        {"\n" + tail, true, 0, 0, "an empty line is a value of 0"},
        {"mars\n" + tail, true, 0, 0, "a line without a number is 0"},
        {"2451545.0 epoch\n" + tail, true, 0, 2451545.0, "a remark after the number"},
        {"1.5\r7\n" + tail, true, 0, 1.57, "a CR inside a line is dropped"},
        {"1.5\r\n" + tail, true, 0, 1.5, "CR LF line ends"},
        {numbered_lines(24) + "25", true, 24, 25, "a last line without a line feed counts"},
        {numbered_lines(24) + "#25", false, 0, 0,
         "a last comment without a line feed is a comment"},
        {numbered_lines(24) + "\x1A" + "25\n", false, 0, 0,
         "1A before the 25th line ends the text"},
        {numbered_lines(24) + "2\x1A" + "5\n", true, 24, 2, "1A cuts the last line short"},
        {numbered_lines(25) + "\x1A", true, 24, 25, "1A after the 25th line changes nothing"},
        {long_comment + numbered_lines(25), true, 0, 1, "a long comment is one line"},
        {long_value + tail, true, 1, 1, "a long value line is one value"},
        {long_value + tail, true, 0, 7.25, "its value is its numeric prefix"},
        {std::string(78, '0') + "1\n" + tail, true, 1, 1, "a 79-character line is one value"},
        {std::string("4\0"
                     "5\n",
                     4) +
             tail,
         true, 0, 4, "a NUL ends the number"},
        {"", false, 0, 0, "an empty text"},
        {std::string(25, '\n'), true, 24, 0, "25 empty lines are 25 zeros"},
        {std::string(24, '\n') + "\r", false, 0, 0, "a lone CR at the end is no line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ElementParser parser;
        orbpos::element_parser_begin(parser);
        orbpos::element_parser_feed(parser, c.text.data(), c.text.size());
        const bool complete = orbpos::element_parser_finish(parser);
        EXPECT_EQ(c.complete, complete);
        // Too few values leave nothing to compare, and a wrong verdict has already been reported
        // by the line above.
        if (c.complete && complete) {
            EXPECT_EQ(c.expected, value_at(parser.elements, c.index));
        }
    }
}

TEST(ElementReader, PiecesOfAnySizeReadAlike) {
    // The comment gives no value; then 15, 0 for the empty line, 22 numbered lines and -7.5 make 1
    // + 1 + 22 + 1 = 25. The last has no line feed, so it counts only at finish.
    const std::string text = "# c\r\n 1.5e1 x\n\n" + numbered_lines(22) + "-7.5";
    const ReadResult whole = read_text(text);
    ASSERT_TRUE(whole.complete);
    EXPECT_EQ(15, whole.elements.epoch);
    EXPECT_EQ(0, whole.elements.mean_longitude.c0);
    EXPECT_EQ(-7.5, whole.elements.semi_major_axis.c3);
    ElementParser parser;
    orbpos::element_parser_begin(parser);
    // One byte a call splits the CR LF, the exponent and every number between calls, so the parser
    // must carry its state from one call to the next.
    for (char byte : text) {
        orbpos::element_parser_feed(parser, &byte, 1);
    }
    ASSERT_TRUE(orbpos::element_parser_finish(parser));
    EXPECT_EQ(bits_of(whole.elements), bits_of(parser.elements));
}

TEST(ElementReader, StopsFeedingAfterTheLastValue) {
    ElementParser parser;
    orbpos::element_parser_begin(parser);
    const std::string text = numbered_lines(25);
    // False tells the caller that no more input is wanted. The 25th line feed is enough for that,
    // without a call to finish.
    EXPECT_FALSE(orbpos::element_parser_feed(parser, text.data(), text.size()));
    EXPECT_EQ(25, parser.value_count);
}

TEST(ElementReader, ReadsFromAFileDescriptor) {
    orbpos_test::TempDir dir;
    // The junk after the 25th line would read as a 26th value, which must not disturb the set.
    const std::string path = dir.write("A.KPL", "# x\n" + numbered_lines(25) + "junk");
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ElementSet elements = {};
    EXPECT_TRUE(orbpos::read_element_set(fd, elements));
    EXPECT_EQ(25, elements.semi_major_axis.c3);
    close(fd);

    const std::string short_path = dir.write("B.KPL", numbered_lines(24));
    const int short_fd = open(short_path.c_str(), O_RDONLY);
    EXPECT_FALSE(orbpos::read_element_set(short_fd, elements));
    close(short_fd);
    EXPECT_FALSE(orbpos::read_element_set(-1, elements)) << "a read error is too few values";
}

// What the commands write reads back bit for bit, in file order: values
// whose shortest forms are long, exponents, a negative zero, the largest
// double, and the smallest subnormal.
TEST(ElementValues, ReadBackBitForBit) {
    double values[25];
    // Thirds with alternating signs: 0.333..., -0.666..., 1, and so on. The special values below
    // replace some of them, but index 0 must stay 1/3 for the last check of this test.
    for (int i = 0; i < 25; ++i) {
        values[i] = (i + 1) / 3.0 * (i % 2 == 0 ? 1 : -1);
    }
    values[3] = -0.0;
    values[7] = 1.7976931348623157e308;
    values[11] = 4.9406564584124654e-324;
    values[13] = 2461223.5;
    values[20] = -2.8229075294801760e6;
    ElementSet elements = {};
    std::memcpy(&elements, values, sizeof elements);
    char text[orbpos::element_values_text_size];
    const std::size_t length = orbpos::element_values_text(elements, text);
    ASSERT_LT(length, sizeof text);
    // The string is built from the returned length, so nothing here depends on a terminating NUL.
    const ReadResult result = read_text(std::string(text, length));
    ASSERT_TRUE(result.complete);
    EXPECT_EQ(bits_of(elements), bits_of(result.elements));
    // Position 0 means that the text begins with this label and value. The label is a comment
    // line, which the reader skips, so labels do not shift the values.
    EXPECT_EQ(0, std::string(text, length).find("# epoch (Julian Day)\n0.3333333333333333\n"));
}

} // namespace
