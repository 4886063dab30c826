// The fast reading of catalogue columns against the general one it stands
// in for: the same value, bit for bit, and the same refusals.
#include "base/finite_number.hpp"
#include "catalogue/column_decimal.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

void expect_as_parse_finite(const std::string& text) {
    double fast = 12345;
    double general = 12345;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const bool fast_read = orbpos::read_column_decimal(begin, end, &fast);
    const bool general_read = orbpos::parse_finite(begin, end, &general);
    ASSERT_EQ(general_read, fast_read) << '"' << text << '"';
    if (general_read) {
        // Bit for bit: -0 and 0 apart.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(general), std::bit_cast<std::uint64_t>(fast))
            << '"' << text << '"';
    }
}

// The fields of real orbit lines (Ceres, Hale-Bopp), the edges of the fast
// form (15 and 16 digits, a bare point, signs, exponents, zeros), and a
// million random strings over digits, points, signs and letters.
TEST(ColumnDecimal, ReadsAsTheGeneralReaderDoes) {
    const std::vector<std::string> fixed = {
        "3.33",
        "0.15",
        "60.07881",
        "73.42179",
        "80.25496",
        "10.58688",
        "0.0789126",
        "0.21423",
        "2.7671",
        "0.994928",
        "0.916241",
        "130.6448",
        "-2.0",
        "4.0",
        "-0",
        "0",
        "0.",
        ".5",
        ".",
        "-",
        "+1",
        "1e5",
        "1.5e-3",
        "inf",
        "nan",
        "-.5",
        "1..2",
        "00012",
        "123456789012345",
        "1234567890123456",
        "0.000000000000001",
        "9007199254740993",
        "99999999999999.9",
        "1 2",
        "",
        "1.2.3",
        "0x10",
        "-0.0000",
    };
    for (const std::string& text : fixed) {
        expect_as_parse_finite(text);
    }
    std::mt19937_64 random(20261220);
    const char alphabet[] = "0123456789012345678901234567890123456789..-+eE x";
    std::uniform_int_distribution<int> length(0, 20);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof alphabet) - 2);
    for (int i = 0; i < 1000000; ++i) {
        std::string text(static_cast<std::size_t>(length(random)), ' ');
        for (char& c : text) {
            c = alphabet[pick(random)];
        }
        expect_as_parse_finite(text);
    }
}

// The fixed layout of a minor-planet line's columns: where the fast read
// takes a field, the general reader of the trimmed field gives the same
// value bit for bit; the fields of the format's own layout are all taken
// (else the fast read would never run); the rest is left to the general
// reader.  Random fields over digits, blanks, signs and points in each
// column of the layout (with the bytes just past the digits, / : ?), and a
// table of forms each way.
TEST(ColumnDecimal, FixedColumnsReadAsTheGeneralReaderDoes) {
    struct Layout {
        std::size_t first, point, last;
    };
    const Layout layouts[] = {{9, 11, 13},  {15, 17, 19}, {27, 30, 35}, {38, 41, 46}, {49, 52, 57},
                              {60, 63, 68}, {71, 72, 79}, {81, 83, 91}, {93, 96, 103}};
    // Texts of a field's width, in the 27-35 layout: taken (true) or not.
    struct Form {
        const char* text;
        bool taken;
    };
    const Form forms[] = {
        {"346.96382", true},  {" 23.69303", true},  {"  0.00000", true},  {"   .12345", true},
        {" -0.00000", true},  {"-12.34567", true},  {"  -.50000", true},  {"000.00001", true},
        {"         ", false}, {"   -.    ", false}, {"  1.2345 ", false}, {"  12.3456", false},
        {" 1e2.0000", false}, {" +1.00000", false}, {"- 1.00000", false}, {"1 2.00000", false},
        {"  1.0000x", false}, {"12.345678", false}, {"  1,00000", false}, {" --1.0000", false},
    };
    const auto line_with = [](const Layout& at, const std::string& text) {
        std::string line(at.last + 8, 'x');
        line.replace(at.first - 1, text.size(), text);
        return line;
    };
    const auto expect_as_general = [](const Layout& at, const std::string& line, bool* taken) {
        double fast = 12345;
        *taken = orbpos::read_fixed_column(line.data(), at.first, at.point, at.last, &fast);
        std::string trimmed = line.substr(at.first - 1, at.last - at.first + 1);
        trimmed.erase(0, trimmed.find_first_not_of(' '));
        trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        double general = 54321;
        const bool read =
            orbpos::parse_finite(trimmed.data(), trimmed.data() + trimmed.size(), &general);
        if (*taken) {
            ASSERT_TRUE(read) << '"' << line << '"';
            ASSERT_EQ(std::bit_cast<std::uint64_t>(general), std::bit_cast<std::uint64_t>(fast))
                << '"' << line << '"';
        } else {
            ASSERT_EQ(12345, fast);
        }
    };
    for (const Form& f : forms) {
        bool taken = false;
        expect_as_general(layouts[2], line_with(layouts[2], f.text), &taken);
        EXPECT_EQ(f.taken, taken) << '"' << f.text << '"';
    }
    // A layout with no fraction digit, or more than eight, is not one the
    // fast read takes.
    double unread = 12345;
    EXPECT_FALSE(orbpos::read_fixed_column("       1234567.", 9, 15, 15, &unread));
    EXPECT_FALSE(orbpos::read_fixed_column("  1.123456789", 1, 4, 13, &unread));
    EXPECT_EQ(12345, unread);
    std::mt19937_64 random(20261221);
    const char alphabet[] = "01234567890123456789012345678901234567890123456789  .-+e:?/";
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof alphabet) - 2);
    std::uniform_int_distribution<int> coin(0, 3);
    for (const Layout& at : layouts) {
        SCOPED_TRACE(at.first);
        const std::size_t width = at.last - at.first + 1;
        std::size_t taken_count = 0;
        for (int i = 0; i < 200000; ++i) {
            std::string text(width, ' ');
            for (char& c : text) {
                c = alphabet[pick(random)];
            }
            // Mostly the layout's own form: blanks, digits, the point in place.
            if (coin(random) != 0) {
                text[at.point - at.first] = '.';
                for (std::size_t k = at.point - at.first + 1; k < width; ++k) {
                    text[k] = static_cast<char>('0' + (text[k] & 7));
                }
            }
            bool taken = false;
            expect_as_general(at, line_with(at, text), &taken);
            taken_count += taken ? 1 : 0;
        }
        EXPECT_GT(taken_count, 1000U);
    }
}

} // namespace
