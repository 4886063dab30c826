#include "catalogue/column_decimal.hpp"

#include "base/finite_number.hpp"

#include <cstdint>

namespace orbpos {
namespace {

// The most digits whose integer is exact in a double (below 2^53), and the
// powers of ten that are exact doubles.
constexpr int exact_digits_max = 15;
constexpr double exact_powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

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

} // namespace orbpos
