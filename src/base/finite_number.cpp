/*
 * Converts text into a local with from_chars, which ignores the locale, then checks it before
 * storing.
 */
#include "base/finite_number.hpp"

#include <charconv>
#include <cmath>

namespace orbpos {

bool parse_finite(const char* begin, const char* end, double* value) {
    double parsed_value = 0;
    const auto parsed = std::from_chars(begin, end, parsed_value);
    // A ptr short of end means trailing text, as in "1.5x"; from_chars accepts "inf" and "nan", so
    // isfinite rejects them.
    if (parsed.ec != std::errc{} || parsed.ptr != end || !std::isfinite(parsed_value)) {
        return false;
    }
    *value = parsed_value;
    return true;
}

} // namespace orbpos
