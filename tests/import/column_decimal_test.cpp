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

} // namespace
