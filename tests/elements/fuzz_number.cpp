// Fuzz target: the number conversion, checked against a slow oracle.
//
// The oracle finds the span that the number grammar accepts with a plain
// scan of its own, hands a NUL-terminated copy of it to the C library's
// strtod (the program never sets a locale, so this is the "C" locale) and
// applies the clamping rules: overflow gives the largest double with its
// sign, underflow to zero gives a zero with its sign.  The conversion must
// give the same double, bit for bit, and never read past the input, which
// AddressSanitizer sees because the input buffer has exactly its size.
#include "elements/number_text.hpp"

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool digit_at(const std::uint8_t* data, std::size_t size, std::size_t i) {
    return i < size && data[i] >= '0' && data[i] <= '9';
}

bool word_at(const std::uint8_t* data, std::size_t size, std::size_t i, const char* word) {
    return size - i >= 3 && std::memcmp(data + i, word, 3) == 0;
}

double oracle(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    while (i < size && (data[i] == ' ' || (data[i] >= 0x09 && data[i] <= 0x0D))) {
        ++i;
    }
    const std::size_t start = i;
    bool negative = false;
    bool signed_text = false;
    if (i < size && (data[i] == '+' || data[i] == '-')) {
        negative = data[i] == '-';
        signed_text = true;
        ++i;
    }
    if (signed_text && word_at(data, size, i, "INF")) {
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    if (signed_text && word_at(data, size, i, "NAN")) {
        const double nan = __builtin_nans("");
        return negative ? -nan : nan;
    }
    std::size_t digits = 0;
    while (digit_at(data, size, i)) {
        ++i;
        ++digits;
    }
    if (i < size && data[i] == '.') {
        ++i;
        while (digit_at(data, size, i)) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0.0;
    }
    if (i < size && (data[i] == 'e' || data[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < size && (data[j] == '+' || data[j] == '-')) {
            ++j;
        }
        if (digit_at(data, size, j)) {
            while (digit_at(data, size, j)) {
                ++j;
            }
            i = j;
        }
    }
    const std::string span(reinterpret_cast<const char*>(data) + start, i - start);
    errno = 0;
    const double value = std::strtod(span.c_str(), nullptr);
    if (errno == ERANGE && std::fabs(value) == HUGE_VAL) {
        return negative ? -DBL_MAX : DBL_MAX;
    }
    return value; // a zero from underflow keeps its sign, a subnormal is a double
}

bool same_double(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b) &&
               issignaling(a) && issignaling(b);
    }
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const double converted = orbpos::to_number(reinterpret_cast<const char*>(data), size);
    if (!same_double(converted, oracle(data, size))) {
        std::abort();
    }
    return 0;
}
