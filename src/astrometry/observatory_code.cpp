/*
 * Looks up a code in a fixed-column list of observatories and turns parallax constants into a
 * site's position and velocity. find_observatory_code walks the text and hands a line on only when
 * its first three bytes equal the code; read_observatory_line then checks the form, reads the
 * constants and copies the name. It fills a local entry and copies that out last, so the caller's
 * entry is unchanged by a line that is refused. parallax_site_terrestrial works on plain numbers
 * and does not look at an entry's kind.
 */
#include "astrometry/observatory_code.hpp"

#include "base/constants.hpp"
#include "base/finite_number.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orbpos {
namespace {

// The list's fixed columns, 0-based byte offsets: [begin, end).
struct Column {
    std::size_t begin;
    std::size_t end;
};
// Each column begins where the one before it ends, which lets read_constants test the three number
// fields as one run of bytes, 3 to 29.
constexpr Column code_column = {0, 3};
constexpr Column longitude_column = {3, 13};
constexpr Column rho_cos_column = {13, 21};
constexpr Column rho_sin_column = {21, 30};
constexpr Column name_column = {30, 80};

// The largest parallax constant a site on or above the Earth can have,
// Earth radii: the list's sites are within 0.01 of 1; a larger value is no
// site of the list's.
constexpr double parallax_constant_max = 1.1;
constexpr double longitude_max_deg = 360;

bool is_code_character(char c, bool letter_allowed) {
    return (c >= '0' && c <= '9') || (letter_allowed && c >= 'A' && c <= 'Z');
}

bool blank(const char* begin, const char* end) {
    return std::all_of(begin, end, [](char c) { return c == ' '; });
}

// A field of the line as a number: blanks either side, an optional sign.
bool field_number(const char* line, std::size_t length, Column column, double* value) {
    // The whole column must be there: a line cut at 29 bytes fails on rho_sin_column instead of
    // giving a number with digits missing.
    if (length < column.end) {
        return false;
    }
    const char* begin = line + column.begin;
    const char* end = line + column.end;
    while (begin < end && *begin == ' ') {
        ++begin;
    }
    while (end > begin && end[-1] == ' ') {
        --end;
    }
    if (begin < end && *begin == '+') {
        ++begin;
    }
    return parse_finite(begin, end, value);
}

void copy_name(const char* line, std::size_t length, char* name) {
    std::size_t begin = std::min(length, name_column.begin);
    std::size_t end = std::min(length, name_column.end);
    while (end > begin && line[end - 1] == ' ') {
        --end;
    }
    std::size_t out = 0;
    for (std::size_t i = begin; i < end && out + 1 < observatory_name_bytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        name[out++] = c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    name[out] = '\0';
}

bool read_constants(const char* line, std::size_t length, ObservatoryCode* entry) {
    // Blank fields are tested before any number is read, and the length first, so that blank stays
    // inside the line. The numbers of such an entry stay at the 0 that read_observatory_line gave
    // them.
    if (length >= rho_sin_column.end &&
        blank(line + longitude_column.begin, line + rho_sin_column.end)) {
        entry->kind = ObservatoryKind::no_site;
        return true;
    }
    if (!field_number(line, length, longitude_column, &entry->longitude_deg) ||
        !field_number(line, length, rho_cos_column, &entry->rho_cos_phi) ||
        !field_number(line, length, rho_sin_column, &entry->rho_sin_phi)) {
        return false;
    }
    if (entry->longitude_deg < 0 || entry->longitude_deg > longitude_max_deg ||
        entry->rho_cos_phi < 0 || entry->rho_cos_phi > parallax_constant_max ||
        std::fabs(entry->rho_sin_phi) > parallax_constant_max) {
        return false;
    }
    const bool at_centre = entry->rho_cos_phi == 0 && entry->rho_sin_phi == 0;
    entry->kind = at_centre ? ObservatoryKind::geocentre : ObservatoryKind::on_the_earth;
    return true;
}

} // namespace

bool is_observatory_code(const char* text) {
    return std::strlen(text) == code_column.end && is_code_character(text[0], true) &&
           is_code_character(text[1], false) && is_code_character(text[2], false);
}

bool read_observatory_line(const char* line, std::size_t length, ObservatoryCode* entry) {
    if (length < code_column.end || !is_code_character(line[0], true) ||
        !is_code_character(line[1], false) || !is_code_character(line[2], false)) {
        return false;
    }
    ObservatoryCode read = {};
    std::memcpy(read.code, line, code_column.end);
    read.code[code_column.end] = '\0';
    if (!read_constants(line, length, &read)) {
        return false;
    }
    copy_name(line, length, read.name);
    *entry = read;
    return true;
}

bool find_observatory_code(const char* text, std::size_t size, const char* code,
                           ObservatoryCode* entry) {
    const char* end = text + size;
    for (const char* line = text; line < end;) {
        const void* found = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
        const char* line_end = found != nullptr ? static_cast<const char*>(found) : end;
        std::size_t length = static_cast<std::size_t>(line_end - line);
        // A list with CR LF line ends would otherwise carry the CR into the name, where copy_name
        // turns it into '?'.
        if (length > 0 && line[length - 1] == '\r') {
            --length;
        }
        // A line with the right code but unreadable constants does not end the search; a later
        // line with that code can still be found.
        if (length >= code_column.end && std::memcmp(line, code, code_column.end) == 0 &&
            read_observatory_line(line, length, entry)) {
            return true;
        }
        // The last line may lack a line feed; stepping past line_end would then leave the text.
        if (found == nullptr) {
            break;
        }
        line = line_end + 1;
    }
    return false;
}

void parallax_site_terrestrial(double longitude_deg, double rho_cos_phi, double rho_sin_phi,
                               double pv_m[2][3]) {
    const double radius_m = earth_equatorial_radius_km * 1000.0;
    const double longitude_rad = longitude_deg * radians_per_degree;
    const double x = radius_m * rho_cos_phi * std::cos(longitude_rad);
    const double y = radius_m * rho_cos_phi * std::sin(longitude_rad);
    pv_m[0][0] = x;
    pv_m[0][1] = y;
    pv_m[0][2] = radius_m * rho_sin_phi;
    // The velocity is the rotation vector along z crossed with the position. At longitude 90 with
    // rho_cos_phi 0.5, y is 3189068.5 m and the first component about -233 m/s, which is eastward
    // there.
    pv_m[1][0] = -earth_rotation_rad_per_s * y;
    pv_m[1][1] = earth_rotation_rad_per_s * x;
    pv_m[1][2] = 0.0;
}

} // namespace orbpos
