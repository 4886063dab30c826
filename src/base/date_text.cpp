#include "base/date_text.hpp"

#include "base/constants.hpp"
#include "base/extended.hpp"
#include "base/finite_number.hpp"
#include "base/gregorian_date.hpp"
#include "base/julian_day.hpp"

#include <charconv>
#include <cstring>
#include <ctime>

namespace orbpos {
namespace {

constexpr char too_long_reason[] = "longer than 100 bytes, which no date is";
constexpr char offset_range_reason[] = "the offset from UTC is beyond 14:00 either way";
constexpr char offset_minutes_reason[] = "the offset's minutes are above 59";
constexpr char clock_reason[] = "the system clock cannot be read";
static_assert(date_text_bytes_max == 100, "too_long_reason names the bound");

constexpr long seconds_per_whole_day = 86400;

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

bool take_char(const char** text, char wanted) {
    if (**text != wanted) {
        return false;
    }
    ++*text;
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

// ":SS" or ":SS.fff" (at least one digit after the point), or nothing.
bool take_seconds(const char** text, CalendarFields* f) {
    if (**text != ':') {
        return true;
    }
    const char* start = ++*text;
    if (!take_digits(text, 2, &f->second)) {
        return false;
    }
    if (**text == '.') {
        const char* digits = *text + 1;
        const char* end = digits;
        while (*end >= '0' && *end <= '9') {
            ++end;
        }
        if (end == digits) {
            return false;
        }
        *text = end;
    }
    // One decimal, rounded once: a second just below 60 may round to 60,
    // the minute's end, as the nearest double of that instant.
    const auto parsed =
        std::from_chars(start, *text, f->second_with_fraction, std::chars_format::fixed);
    return parsed.ec == std::errc{} && parsed.ptr == *text;
}

// An offset's sign and digits: +HH, +HHMM or +HH:MM (or -), as minutes.
bool take_offset(const char** text, int* hours, int* minutes) {
    *minutes = 0;
    if (!take_digits(text, 2, hours)) {
        return false;
    }
    if (**text == '\0') {
        return true;
    }
    const bool colon = take_char(text, ':');
    return take_digits(text, 2, minutes) && (colon || **text == '\0');
}

// Z, an offset, or nothing, after a time; the reason if the offset is out
// of range, else nullptr with *well_formed telling whether it was one.
const char* take_zone(const char** text, CalendarFields* f, bool* well_formed) {
    *well_formed = true;
    if (take_char(text, 'Z')) {
        f->utc = true;
        return nullptr;
    }
    const char sign = **text;
    if (sign != '+' && sign != '-') {
        return nullptr;
    }
    ++*text;
    int hours = 0;
    int minutes = 0;
    if (!take_offset(text, &hours, &minutes)) {
        *well_formed = false;
        return nullptr;
    }
    f->utc = true;
    if (**text != '\0') {
        *well_formed = false;
        return nullptr;
    }
    if (minutes > 59) {
        return offset_minutes_reason;
    }
    const int offset = hours * 60 + minutes;
    if (offset > utc_offset_minutes_max) {
        return offset_range_reason;
    }
    f->utc_offset_minutes = sign == '-' ? -offset : offset;
    return nullptr;
}

const char* read_calendar(const char* text, CalendarFields* f) {
    *f = CalendarFields{};
    if (!take_year(&text, &f->year) || !take_digits(&text, 2, &f->month) ||
        !take_char(&text, '-') || !take_digits(&text, 2, &f->day)) {
        return malformed_date_reason;
    }
    const char* zone_reason = nullptr;
    if (take_char(&text, 'T')) {
        bool well_formed = false;
        if (!take_digits(&text, 2, &f->hour) || !take_char(&text, ':') ||
            !take_digits(&text, 2, &f->minute) || !take_seconds(&text, f)) {
            return malformed_date_reason;
        }
        zone_reason = take_zone(&text, f, &well_formed);
        if (!well_formed) {
            return malformed_date_reason;
        }
    }
    if (*text != '\0' || !is_real_gregorian_date(f->year, f->month, f->day) || f->hour >= 24 ||
        f->minute >= 60 || f->second > 60) {
        return malformed_date_reason;
    }
    return zone_reason;
}

// The system clock's UTC: POSIX time counts every UTC day as 86400 s.
const char* read_now(CalendarFields* f) {
    timespec now = {};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        return clock_reason;
    }
    const long seconds = now.tv_sec;
    long days = seconds / seconds_per_whole_day;
    long of_day = seconds % seconds_per_whole_day;
    if (of_day < 0) {
        of_day += seconds_per_whole_day;
        --days;
    }
    *f = CalendarFields{};
    gregorian_date_of_days(days, &f->year, &f->month, &f->day);
    f->hour = static_cast<int>(of_day / 3600);
    f->minute = static_cast<int>(of_day / 60 % 60);
    f->second = static_cast<int>(of_day % 60);
    f->second_with_fraction = f->second + static_cast<double>(now.tv_nsec) * 1e-9;
    f->utc = true;
    return nullptr;
}

} // namespace

const char* read_date_text(const char* text, DateText* date) {
    if (strnlen(text, date_text_bytes_max + 1) > date_text_bytes_max) {
        return too_long_reason;
    }
    DateText read = {};
    const char* reason = nullptr;
    if (std::strcmp(text, "now") == 0) {
        read.form = DateForm::now;
        reason = read_now(&read.fields);
    } else if (parse_finite(text, text + std::strlen(text), &read.julian_day)) {
        // A number, its exponent's minus too; no calendar date is a number.
        read.form = DateForm::julian_day;
    } else {
        read.form = DateForm::calendar;
        reason = read_calendar(text, &read.fields);
    }
    if (reason == nullptr) {
        *date = read;
    }
    return reason;
}

CalendarFields utc_fields_of(const CalendarFields& fields) {
    CalendarFields utc = fields;
    utc.utc_offset_minutes = 0;
    if (!fields.utc || fields.utc_offset_minutes == 0) {
        return utc;
    }
    constexpr int minutes_per_whole_day = 1440;
    int minutes = fields.hour * 60 + fields.minute - fields.utc_offset_minutes;
    int day_step = 0;
    if (minutes < 0) {
        minutes += minutes_per_whole_day;
        day_step = -1;
    } else if (minutes >= minutes_per_whole_day) {
        minutes -= minutes_per_whole_day;
        day_step = 1;
    }
    utc.hour = minutes / 60;
    utc.minute = minutes % 60;
    const long days = days_of_gregorian_date(fields.year, fields.month, fields.day) + day_step;
    gregorian_date_of_days(days, &utc.year, &utc.month, &utc.day);
    return utc;
}

const char* read_utc_offset(const char* text, int* minutes) {
    if (std::strlen(text) > static_cast<std::size_t>(date_text_bytes_max)) {
        return too_long_reason;
    }
    CalendarFields fields = {};
    bool well_formed = false;
    const char* reason = take_zone(&text, &fields, &well_formed);
    if (reason != nullptr) {
        return reason;
    }
    if (!well_formed || !fields.utc || *text != '\0') {
        return "not an offset from UTC: Z, +HH:MM, -HH:MM, +HHMM or +HH";
    }
    *minutes = fields.utc_offset_minutes;
    return nullptr;
}

CalendarFields local_fields_of(const CalendarFields& utc, int offset_minutes) {
    // Moving UTC fields to local time is the inverse move of local fields
    // to UTC: the same arithmetic with the offset's sign turned.
    CalendarFields shifted = utc;
    shifted.utc = true;
    shifted.utc_offset_minutes = -offset_minutes;
    CalendarFields local = utc_fields_of(shifted);
    local.utc = true;
    local.utc_offset_minutes = offset_minutes;
    return local;
}

double julian_day_of_fields(const CalendarFields& f) {
    // Whole seconds are exact; a fraction is rounded once more here.
    const double seconds =
        to_double(to_extended((f.hour * 60 + f.minute) * 60) + f.second_with_fraction);
    const double day_with_time = to_double(to_extended(f.day) + seconds / seconds_per_day);
    // Years of six digits keep every term of the formula far from overflow.
    return julian_day_from_calendar(static_cast<double>(f.year), f.month, day_with_time);
}

bool parse_date_text(const char* text, double* julian_day) {
    DateText date = {};
    if (read_date_text(text, &date) != nullptr) {
        return false;
    }
    if (date.form == DateForm::julian_day) {
        *julian_day = date.julian_day;
        return true;
    }
    if (date.form != DateForm::calendar || date.fields.utc || date.fields.second >= 60) {
        return false;
    }
    *julian_day = julian_day_of_fields(date.fields);
    return true;
}

} // namespace orbpos
