#include "catalogue/column_decimal.hpp"

#include "base/finite_number.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace orbpos {
namespace {

// The most digits whose integer is exact in a double (below 2^53), and the
// powers of ten that are exact doubles.
constexpr int exact_digits_max = 15;
constexpr double exact_powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Eight ASCII digits at once, as a little-endian word holds them: the
// first character in the lowest byte.
constexpr std::uint64_t ascii_zeros = 0x3030303030303030;

bool eight_digits(std::uint64_t chunk) {
    constexpr std::uint64_t high_nibbles = 0xF0F0F0F0F0F0F0F0;
    constexpr std::uint64_t six = 0x0606060606060606;
    // Every byte 0x30..0x39: its high nibble 3, and still 3 after adding 6
    // (no carry crosses a byte once the first test holds).
    return (chunk & high_nibbles) == ascii_zeros && ((chunk + six) & high_nibbles) == ascii_zeros;
}

// The number the eight digits spell, the first the most significant.
std::uint64_t eight_digits_value(std::uint64_t chunk) {
    chunk -= ascii_zeros;
    chunk = (chunk * 10) + (chunk >> 8); // pairs of digits
    constexpr std::uint64_t pair_mask = 0x000000FF000000FF;
    constexpr std::uint64_t odd_pairs = 100 + (1000000ULL << 32);
    constexpr std::uint64_t even_pairs = 1 + (10000ULL << 32);
    return (((chunk & pair_mask) * odd_pairs) + (((chunk >> 16) & pair_mask) * even_pairs)) >> 32;
}

} // namespace

bool read_column_decimal(const char* begin, const char* end, double* value) {
    const char* p = begin;
    const bool negative = p < end && *p == '-';
    p += negative ? 1 : 0;
    std::uint64_t digits = 0;
    int count = 0;
    int fraction = 0;
    bool point = false;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
            ++count;
            fraction += point ? 1 : 0;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (p != end || count == 0 || count > exact_digits_max) {
        return parse_finite(begin, end, value);
    }
    const double magnitude = static_cast<double>(digits) / exact_powers_of_ten[fraction];
    *value = negative ? -magnitude : magnitude;
    return true;
}

static_assert(std::endian::native == std::endian::little,
              "the columns' digits are read eight at a time as a little-endian word");

bool read_fixed_column(const char* line, std::size_t first, std::size_t point, std::size_t last,
                       double* value) {
    const std::size_t fraction = last - point;
    if (fraction == 0 || fraction > 8 || last < 8) {
        return false;
    }
    // The fraction's digits as the last bytes of the eight that end at
    // column last, the bytes before them made zeros.
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, line + last - 8, sizeof chunk);
    const std::uint64_t before = fraction == 8 ? 0 : (std::uint64_t{1} << (8 * (8 - fraction))) - 1;
    chunk = (chunk & ~before) | (ascii_zeros & before);
    if (line[point - 1] != '.' || !eight_digits(chunk)) {
        return false;
    }
    const char* p = line + (first - 1);
    const char* const dot = line + (point - 1);
    while (p < dot && *p == ' ') {
        ++p;
    }
    const bool negative = p < dot && *p == '-';
    p += negative ? 1 : 0;
    std::uint64_t whole = 0;
    for (; p < dot; ++p) {
        const auto digit = static_cast<unsigned char>(*p - '0');
        if (digit > 9) {
            return false;
        }
        whole = whole * 10 + digit;
    }
    constexpr std::uint64_t scales[] = {1,      10,      100,      1000,     10000,
                                        100000, 1000000, 10000000, 100000000};
    const auto digits =
        static_cast<std::int64_t>(whole * scales[fraction] + eight_digits_value(chunk));
    const double magnitude = static_cast<double>(digits) / exact_powers_of_ten[fraction];
    *value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace orbpos
