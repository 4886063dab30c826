// The number conversion, from tables of texts and the values they spell.
#include "elements/number_text.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

namespace {

using orbpos::to_number;

// Checks the conversion of text to a double by exact comparison, with no tolerance. A table covers
// what is accepted, where a number ends and how it is rounded or clamped. Separate tests cover
// what equality cannot see, such as the sign of a zero or the kind of a NaN, and then explicit
// lengths and very long inputs.
struct Case {
    const char* text;
    double expected;
    const char* why;
};

// In the rounding rows, 9007199254740993 is 2^53 + 1, halfway between the doubles 2^53 and 2^53 +
// 2. The even one, ending in 992, wins the tie; any non-zero digit further on lifts the result to
// 994.
constexpr Case cases[] = {
    {"2451545.0", 2451545.0, "plain decimal"},
    {"  +1.5e3x", 1500.0, "blanks, sign, exponent, trailing text"},
    {"\t\n\v\f\r 7", 7.0, "bytes 09-0D and blanks are skipped"},
    {"-0.25", -0.25, "negative fraction"},
    {".5", 0.5, "no digit before the point"},
    {"5.", 5.0, "no digit after the point"},
    {"+.5e1", 5.0, "sign, bare fraction, exponent"},
    {"1e", 1.0, "an e without digits is not part of the number"},
    {"1E+", 1.0, "an E and a sign without digits are not part of the number"},
    {"1e-2", 0.01, "negative exponent"},
    {"2.45E6", 2450000.0, "capital E exponent"},
    {"1.2.3", 1.2, "a second point ends the number"},
    {"12 34", 12.0, "a blank ends the number"},
    {"1,5", 1.0, "a comma is no decimal point"},
    {"0x10", 0.0, "no hexadecimal form: 0, then x ends it"},
    {"1d5", 1.0, "no D exponent"},
    {"", 0.0, "empty text"},
    {"abc", 0.0, "text without a number"},
    {".", 0.0, "a point alone is no number"},
    {"+", 0.0, "a sign alone is no number"},
    {"- 5", 0.0, "a blank after the sign ends it"},
    {"e5", 0.0, "an exponent alone is no number"},
    {"INF", 0.0, "INF needs an explicit sign"},
    {"inf", 0.0, "lower case is no number"},
    {"+inf", 0.0, "lower case is no number, even after a sign"},
    {"+IN", 0.0, "an incomplete word is no number"},
    {"++1", 0.0, "one sign only"},
    {"1e400", DBL_MAX, "overflow reads as the largest double"},
    {"-1e400", -DBL_MAX, "with its sign"},
    {"1e-400", 0.0, "underflow reads as 0"},
    {"4.9406564584124654e-324", 4.9406564584124654e-324, "the smallest subnormal is a double"},
    {"0.1", 0.1, "correctly rounded"},
    {"9007199254740993", 9007199254740992.0, "a tie rounds to even"},
    {"9007199254740993.0000000000000000000000000000001", 9007199254740994.0,
     "a digit far behind breaks the tie"},
    {"000000000000000000000000000000000000001.5", 1.5, "leading zeros"},
    {"0.000000000000000000000000000000000000015e39", 15.0, "leading fraction zeros and exponent"},
    {"1e0000000000000000000000000000000000000000003", 1000.0, "an exponent with many zeros"},
    {"1e99999999999999999999999999", DBL_MAX, "an exponent beyond any count"},
    {"0e99999999999999999999999999", 0.0, "zero with a huge exponent is zero"},
};

TEST(NumberConversion, TableOfTexts) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SCOPED_TRACE(c.text);
        // This equality holds between 0.0 and -0.0, so the table cannot check the sign of a zero.
        EXPECT_EQ(c.expected, to_number(c.text));
    }
}

TEST(NumberConversion, SignsOfZerosAndWords) {
    EXPECT_TRUE(std::signbit(to_number("-0")));
    EXPECT_TRUE(std::signbit(to_number("-1e-400")));
    // Without a digit there is no number for the sign to apply to, so the result is a plain zero,
    // unlike that of "-0".
    EXPECT_FALSE(std::signbit(to_number("-")));
    EXPECT_EQ(HUGE_VAL, to_number("+INF"));
    // The blank is skipped, and the letters after "INF" do no harm.
    EXPECT_EQ(-HUGE_VAL, to_number(" -INFINITY"));
    const double nan = to_number("+NAN");
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_FALSE(std::signbit(nan));
    EXPECT_TRUE(std::signbit(to_number("-NAN")));
    EXPECT_TRUE(issignaling(nan));
}

TEST(NumberConversion, ReadsOnlyItsSpan) {
    const char text[] = "12345";
    EXPECT_EQ(123.0, to_number(text, 3));
    EXPECT_EQ(0.0, to_number(text, 0));
    // An embedded NUL is a byte that ends the number, not the text.
    const char with_nul[] = {'4', '\0', '5'};
    // The array has no terminating NUL of its own, so the length alone marks its end.
    EXPECT_EQ(4.0, to_number(with_nul, sizeof with_nul));
}

TEST(NumberConversion, LongDigitRunsRoundCorrectly) {
    // 0.1 and a 1 in the 5004th decimal place is 0.1 to a double.
    std::string text = "0.1" + std::string(5000, '0') + "1";
    EXPECT_EQ(0.1, to_number(text.c_str()));
    // 1 + 2^-53 exactly is a tie between 1 and 1 + 2^-52: even wins, unless
    // any later digit is non-zero.
    const std::string tie = "1.00000000000000011102230246251565404236316680908203125";
    EXPECT_EQ(1.0, to_number(tie.c_str()));
    // The deciding digit comes after 3000 zeros. A conversion that simply dropped digits beyond
    // some fixed count would see the bare tie and return 1.
    EXPECT_EQ(1.0000000000000002, to_number((tie + std::string(3000, '0') + "1").c_str()));
    // 1048576 blanks, so skipping them must not depend on a buffer of limited size.
    std::string blanks(1 << 20, ' ');
    EXPECT_EQ(-2.5, to_number((blanks + "-2.5").c_str()));
}

} // namespace
