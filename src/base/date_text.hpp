// The dates of the companion commands' arguments: a Julian Day, a
// Gregorian calendar date with an optional time and zone, or now.
#pragma once

namespace orbpos {

// The longest date text read, bytes: a six-digit year, a time with a
// fraction of sixty digits and an offset fit in it.
inline constexpr int date_text_bytes_max = 100;

// The most an offset from UTC may be, minutes: UTC+14:00 and UTC-12:00 are
// the civil times furthest from UTC, so this bounds both ways.
inline constexpr int utc_offset_minutes_max = 14 * 60;

// What is said of a text that is no date.
inline constexpr char malformed_date_reason[] =
    "not a Julian Day or a date YYYY-MM-DD[THH:MM[:SS]]";

// The fields of a calendar date as written, before any time scale.
struct CalendarFields {
    long year;  // astronomical numbering (0 is 1 BC), six digits at most
    int month;  // 1 to 12
    int day;    // 1 to the month's length
    int hour;   // 0 to 23
    int minute; // 0 to 59
    int second; // whole seconds, 0 to 60; a 60th is for the scale's reader to judge
    // The second with its fraction, seconds: the digits SS.fff read as one
    // decimal and rounded once to a double, so 59.99999999999999999 is 60,
    // the instant that ends the minute.
    double second_with_fraction;
    bool utc;               // a Z or an offset was given: a civil time tied to UTC
    int utc_offset_minutes; // local time minus UTC, minutes, within +-utc_offset_minutes_max
};

enum class DateForm { julian_day, calendar, now };

// A date argument as read.
struct DateText {
    DateForm form;
    double julian_day;     // the julian_day form, days, in whatever scale the command counts
    CalendarFields fields; // the calendar form; for now, the current UTC instant (utc, offset 0)
};

// Reads a date argument.
//   text  a plain decimal number, the Julian Day itself (such as 2461394.5);
//         or YYYY-MM-DD, optionally followed by THH:MM, THH:MM:SS or
//         THH:MM:SS.fff (any number of digits of the fraction), and after a
//         time optionally by Z or an offset from UTC, +HH:MM, -HH:MM,
//         +HHMM, -HHMM, +HH or -HH (the year has one to six digits and may
//         be negative); or "now", the system clock's UTC at its resolution
// Returns nullptr, or the reason the text is refused in words for a
// message: no such form (also for month 13, 30 February, 24:00, minute 60,
// second 61), longer than date_text_bytes_max, an offset beyond 14:00 or
// with minutes above 59, or a clock that cannot be read.  *date is set only
// when it returns nullptr.
const char* read_date_text(const char* text, DateText* date);

// The same instant in UTC: a date with an offset moved by it, across the
// day's, month's or year's end where it must be; utc_offset_minutes is 0.
// Fields without a zone are returned as they are.
CalendarFields utc_fields_of(const CalendarFields& fields);

// Reads an offset from UTC alone: Z, +HH:MM, -HH:MM, +HHMM, -HHMM, +HH or
// -HH, local time minus UTC.
//   minutes  returned, within +-utc_offset_minutes_max
// Returns nullptr, or the reason the text is refused: no such form, or
// take_zone's reasons (beyond 14:00, minutes above 59).
const char* read_utc_offset(const char* text, int* minutes);

// The same instant as UTC fields at an offset from UTC: the fields moved
// by it, across the day's, month's or year's end where they must be, and
// tagged with it (utc, utc_offset_minutes).
//   utc             fields of a UTC instant, no zone of their own
//   offset_minutes  local time minus UTC, minutes
CalendarFields local_fields_of(const CalendarFields& utc, int offset_minutes);

// The Julian Day of calendar fields as orbpos turns its calendar date into
// one, days: the time as the day's fraction, no time-scale conversion.
//   fields  without a zone, second 0 to 59
double julian_day_of_fields(const CalendarFields& fields);

// Reads a date argument as a Julian Day, days, for the commands whose dates
// are counted as the element files count them (TT): a Julian Day, or a
// calendar date through julian_day_of_fields.
// Returns false, leaving *julian_day unset, for any other text, a date that
// does not exist (second 60 among them), one with a zone, and now.
bool parse_date_text(const char* text, double* julian_day);

} // namespace orbpos
