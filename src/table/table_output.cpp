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
char* put_number(const TableOutput& out, char* text, double value) {
    if (out.exponent) {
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

void table_add_header(TableOutput& out) {
    std::memcpy(out.block + out.used, header, sizeof header - 1);
    out.used += sizeof header - 1;
}

WriteResult table_add_row(TableOutput& out, double julian_day, const HelioPosition& position) {
    if (out.used + table_row_bytes_max > sizeof out.block) {
        const WriteResult result = table_flush(out);
        if (result != WriteResult::written) {
            return result;
        }
    }
    const double values[5] = {julian_day, position.mean_longitude, position.longitude,
                              position.latitude, position.radius};
    char* text = out.block + out.used;
    for (int i = 0; i < 5; ++i) {
        text = put_number(out, text, values[i]);
        *text++ = i < 4 ? '\t' : '\n';
    }
    out.used = static_cast<std::size_t>(text - out.block);
    return WriteResult::written;
}

WriteResult table_flush(TableOutput& out) {
    return write_block(out.block, &out.used, &out.error);
}

} // namespace orbpos
