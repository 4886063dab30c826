#include "survey/catalogue_field.hpp"

#include "base/constants.hpp"
#include "base/finite_number.hpp"

#include <cmath>
#include <cstring>
#include <erfa.h>

namespace orbpos {
namespace {

constexpr double degrees_per_hour = 15.0;
constexpr double sexagesimal_base = 60.0;

// One sexagesimal or decimal angle in text[begin, end): D, or D:M, or D:M:S,
// the last part possibly fractional, the others whole numbers; a sign only
// in front.  *sexagesimal tells whether a colon was seen.
bool parse_angle(const char* begin, const char* end, double* value, bool* sexagesimal) {
    *sexagesimal = std::memchr(begin, ':', static_cast<std::size_t>(end - begin)) != nullptr;
    if (!*sexagesimal) {
        return parse_finite(begin, end, value);
    }
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    double parts[3] = {0, 0, 0};
    int count = 0;
    for (const char* start = begin; count < 3; ++count) {
        const char* colon = static_cast<const char*>(
            std::memchr(start, ':', static_cast<std::size_t>(end - start)));
        const char* part_end = colon != nullptr ? colon : end;
        // Only digits and a point: no second sign, no exponent, no blank.
        if (part_end == start ||
            std::strspn(start, "0123456789.") < static_cast<std::size_t>(part_end - start)) {
            return false;
        }
        if (!parse_finite(start, part_end, &parts[count])) {
            return false;
        }
        const bool last = colon == nullptr;
        if (!last && parts[count] != std::floor(parts[count])) {
            return false; // only the last part may have a fraction
        }
        if (count > 0 && parts[count] >= sexagesimal_base) {
            return false;
        }
        if (last) {
            ++count;
            break;
        }
        start = colon + 1;
        if (count == 2) {
            return false; // a fourth part
        }
    }
    const double magnitude =
        parts[0] + parts[1] / sexagesimal_base + parts[2] / (sexagesimal_base * sexagesimal_base);
    *value = negative ? -magnitude : magnitude;
    return count >= 2;
}

} // namespace

bool parse_sky_field(const char* text, SkyField* field) {
    const char* first_comma = std::strchr(text, ',');
    if (first_comma == nullptr) {
        return false;
    }
    const char* second_comma = std::strchr(first_comma + 1, ',');
    if (second_comma == nullptr || std::strchr(second_comma + 1, ',') != nullptr) {
        return false;
    }
    const char* end = text + std::strlen(text);
    bool ra_sexagesimal = false;
    bool dec_sexagesimal = false;
    bool radius_sexagesimal = false;
    double ra = 0;
    double dec = 0;
    double radius = 0;
    if (!parse_angle(text, first_comma, &ra, &ra_sexagesimal) ||
        !parse_angle(first_comma + 1, second_comma, &dec, &dec_sexagesimal) ||
        !parse_angle(second_comma + 1, end, &radius, &radius_sexagesimal) || radius_sexagesimal) {
        return false;
    }
    if (ra_sexagesimal) {
        if (*text == '+' || *text == '-') {
            return false; // hours of right ascension carry no sign
        }
        ra *= degrees_per_hour;
    }
    if (!(ra >= 0 && ra < 360) || !(dec >= -90 && dec <= 90) || !(radius > 0 && radius <= 180)) {
        return false;
    }
    *field = SkyField{ra, dec, radius};
    return true;
}

bool within_field(const SkyField& field, double ra_deg, double dec_deg) {
    const double separation =
        eraSeps(field.ra_deg * radians_per_degree, field.dec_deg * radians_per_degree,
                ra_deg * radians_per_degree, dec_deg * radians_per_degree);
    return separation <= field.radius_deg * radians_per_degree;
}

} // namespace orbpos
