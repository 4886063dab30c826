#include "base/date_text.hpp"

#include "base/constants.hpp"
#include "base/extended.hpp"
#include "base/finite_number.hpp"
#include "base/gregorian_date.hpp"
#include "base/julian_day.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace orbpos {
namespace {

// Reads exactly `digits` decimal digits at *text and moves past them.
bool take_digits(const char** text, int digits, int* value) {
    *value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = (*text)[i];
        if (c < '0' || c > '9') {
            return false;
        }
        *value = *value * 10 + (c - '0');
    }
    *text += digits;
    return true;
}

// The year: an optional minus sign and one to six digits, then "-".
bool take_year(const char** text, long* year) {
    const char* start = *text;
    const char* digits = *start == '-' ? start + 1 : start;
    const char* end = digits;
    while (*end >= '0' && *end <= '9' && end - digits < 7) {
        ++end;
    }
    if (end == digits || end - digits > 6 || *end != '-') {
        return false;
    }
    const auto parsed = std::from_chars(start, end, *year);
    *text = end + 1;
    return parsed.ec == std::errc{} && parsed.ptr == end;
}

// The seconds and their fraction, "SS" or "SS.fff", at the end of the text.
bool take_seconds(const char* text, double* seconds) {
    int whole = 0;
    const char* start = text;
    if (!take_digits(&text, 2, &whole) || whole >= 60) {
        return false;
    }
    if (*text == '\0') {
        *seconds = whole;
        return true;
    }
    if (*text != '.' || text[1] < '0' || text[1] > '9') {
        return false;
    }
    const char* end = text + std::strlen(text);
    const auto parsed = std::from_chars(start, end, *seconds, std::chars_format::fixed);
    // A second below 60 may round to 60: the next minute's start, as it should.
    return parsed.ec == std::errc{} && parsed.ptr == end;
}

// THH:MM, THH:MM:SS or THH:MM:SS.fff, or nothing; the seconds since midnight.
bool take_time(const char* text, double* seconds) {
    int hours = 0;
    int minutes = 0;
    double secs = 0;
    if (*text == '\0') {
        *seconds = 0;
        return true;
    }
    if (*text++ != 'T' || !take_digits(&text, 2, &hours) || *text++ != ':' ||
        !take_digits(&text, 2, &minutes) || hours >= 24 || minutes >= 60) {
        return false;
    }
    if (*text == ':' && !take_seconds(text + 1, &secs)) {
        return false;
    }
    if (*text != ':' && *text != '\0') {
        return false;
    }
    // Whole seconds are exact; a fraction is rounded once more here.
    *seconds = to_double(to_extended((hours * 60 + minutes) * 60) + secs);
    return true;
}

bool parse_calendar_date(const char* text, double* julian_day) {
    long year = 0;
    int month = 0;
    int day = 0;
    double seconds = 0;
    if (!take_year(&text, &year) || !take_digits(&text, 2, &month) || *text++ != '-' ||
        !take_digits(&text, 2, &day) || !take_time(text, &seconds)) {
        return false;
    }
    if (!is_real_gregorian_date(year, month, day)) {
        return false;
    }
    const double day_with_time = to_double(to_extended(day) + seconds / seconds_per_day);
    // Years of six digits keep every term of the formula far from overflow.
    *julian_day = julian_day_from_calendar(static_cast<double>(year), month, day_with_time);
    return true;
}

bool parse_julian_day(const char* text, double* julian_day) {
    return parse_finite(text, text + std::strlen(text), julian_day);
}

} // namespace

bool parse_date_text(const char* text, double* julian_day) {
    // A number, its exponent's minus too, is a Julian Day; no calendar date is a number.
    if (parse_julian_day(text, julian_day)) {
        return true;
    }
    return parse_calendar_date(text, julian_day);
}

} // namespace orbpos
