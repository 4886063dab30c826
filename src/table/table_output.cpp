#include "table/table_output.hpp"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace orbpos {
namespace {

constexpr char header[] = "# JD\tL\tlambda\tbeta\tR\n";

// The longest number: "-1.2345678901234567e-308", and the exponent form's
// "%23.16E" with a minus sign and a three-digit exponent.
constexpr std::size_t number_bytes_max = 24;

// Writes one number at text, returns the byte after it.
char* put_number(bool exponent, char* text, double value) {
    if (exponent) {
        // The field is 23 bytes; the buffer has room for the terminator.
        const int length = std::snprintf(text, number_bytes_max + 1, "%23.16E", value);
        return text + (length > 0 ? length : 0);
    }
    // The shortest digits that read back as the same double, written out in
    // full where they fit (2400000, not 2.4e+06), else with an exponent.
    const auto fixed =
        std::to_chars(text, text + number_bytes_max, value, std::chars_format::fixed);
    if (fixed.ec == std::errc{}) {
        return fixed.ptr;
    }
    return std::to_chars(text, text + number_bytes_max, value).ptr;
}

} // namespace

std::size_t put_table_header(char* text) {
    std::memcpy(text, header, sizeof header - 1);
    return sizeof header - 1;
}

std::size_t put_table_row(bool exponent, double julian_day, const HelioPosition& position,
                          char* text) {
    const double values[5] = {julian_day, position.mean_longitude, position.longitude,
                              position.latitude, position.radius};
    char* end = text;
    for (int i = 0; i < 5; ++i) {
        end = put_number(exponent, end, values[i]);
        *end++ = i < 4 ? '\t' : '\n';
    }
    return static_cast<std::size_t>(end - text);
}

} // namespace orbpos
