/*
 * Overwrites fixed columns of an orbit line with new elements, leaving the length and the other
 * bytes alone. The entry point checks that the line reaches the last column to be written, then
 * hands it to the routine for its kind. Each routine writes the epoch first and then the elements,
 * stopping at the first value that does not fit. The line is edited in place, so one that comes
 * back with a reason may already be partly rewritten.
 */
#include "epoch/epoch_line.hpp"

#include "base/constants.hpp"
#include "base/gregorian_date.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace orbpos {
namespace {

// The years a packed epoch's century letter covers.
constexpr int packed_year_min = 1800;
constexpr int packed_year_max = 2099;

// Bytes of the widest field written, with its NUL.
constexpr std::size_t field_bytes_max = 32;

// Gives 9 as '9', 10 as 'A' and 31 as 'V', so a month or a day takes one character.
char packed_digit(int value) {
    return static_cast<char>(value < 10 ? '0' + value : 'A' + value - 10);
}

// Writes value as printf's %W.Df into columns first..last (1-based) of
// line; false if it does not fit them.
bool put_fixed(char* line, std::size_t first, std::size_t last, int decimals, double value) {
    const auto width = static_cast<int>(last - first + 1);
    char text[field_bytes_max];
    const int written = std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    // The width is only a minimum to snprintf, so a longer result means the value overflows: in
    // nine columns with five decimals, -12.5 fits but -123.4 needs ten. A padded "nan" or "inf"
    // would have the right length, hence the second test.
    if (written != width || !std::isfinite(value)) {
        return false;
    }
    // The NUL is left out, as it would overwrite the column after the field.
    std::memcpy(line + first - 1, text, static_cast<std::size_t>(width));
    return true;
}

const char* wide_reason = "an element at the date is wider than its columns";

const char* rewrite_minor_planet(char* line, const OsculatingElements& e, int year, int month,
                                 int day) {
    // Negated so that a NaN eccentricity is refused too.
    if (!(e.eccentricity < 1)) {
        return "at the date the orbit is parabolic or hyperbolic (e >= 1): a minor planet's line "
               "holds an ellipse";
    }
    char packed[5];
    if (!packed_epoch(year, month, day, packed)) {
        return "the date has no packed form (years 1800 to 2099)";
    }
    std::memcpy(line + 20, packed, sizeof packed);
    // The && chain stops at the first field that does not fit, leaving later columns as they were.
    const bool fits = put_fixed(line, 27, 35, 5, e.mean_anomaly_deg) &&
                      put_fixed(line, 38, 46, 5, e.perihelion_argument_deg) &&
                      put_fixed(line, 49, 57, 5, e.node_deg) &&
                      put_fixed(line, 60, 68, 5, e.inclination_deg) &&
                      put_fixed(line, 71, 79, 7, e.eccentricity) &&
                      put_fixed(line, 81, 91, 8, e.mean_motion_deg_per_day) &&
                      put_fixed(line, 93, 103, 7, e.semi_major_axis_au);
    return fits ? nullptr : wide_reason;
}

// The perihelion time as the comet line's year, month and day to 1e-4.
bool put_perihelion_time(char* line, double perihelion_jd) {
    constexpr double day_steps = 1e4; // the column's decimals
    // Rounding comes before the split into day and fraction, so that a carry reaches the date: day
    // 31.99996 becomes the 1st of the next month, not 32.0000.
    const double rounded = std::round((perihelion_jd - unix_epoch_julian_day) * day_steps);
    // floor, not truncation, keeps the fraction in [0, 1) before 1970: -0.25 gives day -1 and
    // 0.75.
    const double whole_days = std::floor(rounded / day_steps);
    const double fraction = (rounded - whole_days * day_steps) / day_steps;
    // Also refuses NaN and infinity, and bounds the value before the cast to long.
    if (!(std::fabs(whole_days) < 1e7)) {
        return false;
    }
    long year = 0;
    int month = 0;
    int day = 0;
    gregorian_date_of_days(static_cast<long>(whole_days), &year, &month, &day);
    char text[field_bytes_max];
    const int written =
        std::snprintf(text, sizeof text, "%4ld %02d %7.4f", year, month, day + fraction);
    // 4 + 1 + 2 + 1 + 7 characters; a five-digit year makes 16 and is refused.
    if (written != 15) {
        return false;
    }
    std::memcpy(line + 14, text, 15);
    return true;
}

const char* rewrite_comet(char* line, const OsculatingElements& e, int year, int month, int day) {
    char epoch[field_bytes_max];
    if (std::snprintf(epoch, sizeof epoch, "%04d%02d%02d", year, month, day) != 8) {
        return "the date has no eight-digit form";
    }
    std::memcpy(line + 81, epoch, 8);
    // Eccentricity has no upper limit here, unlike for a minor planet, so open orbits are written
    // too.
    const bool fits = put_perihelion_time(line, e.perihelion_jd) &&
                      put_fixed(line, 31, 39, 6, e.perihelion_distance_au) &&
                      put_fixed(line, 42, 49, 6, e.eccentricity) &&
                      put_fixed(line, 52, 59, 4, e.perihelion_argument_deg) &&
                      put_fixed(line, 62, 69, 4, e.node_deg) &&
                      put_fixed(line, 72, 79, 4, e.inclination_deg);
    return fits ? nullptr : wide_reason;
}

} // namespace

// For example, 1996-12-31 gives J96CV. No NUL is added, and month and day are not checked.
bool packed_epoch(int year, int month, int day, char packed[5]) {
    if (year < packed_year_min || year > packed_year_max) {
        return false;
    }
    packed[0] = static_cast<char>('A' + year / 100 - 10); // 18 is I
    packed[1] = static_cast<char>('0' + year % 100 / 10);
    packed[2] = static_cast<char>('0' + year % 10);
    packed[3] = packed_digit(month);
    packed[4] = packed_digit(day);
    return true;
}

const char* rewrite_orbit_line(char* line, std::size_t length, MpcLineKind kind,
                               const OsculatingElements& elements, int epoch_year, int epoch_month,
                               int epoch_day) {
    // The lines were read through these columns: they are there.
    constexpr std::size_t minor_planet_columns = 103;
    constexpr std::size_t comet_columns = 89;
    // Any kind other than minor_planet is treated as a comet.
    if (kind == MpcLineKind::minor_planet) {
        return length < minor_planet_columns
                   ? "the line is too short"
                   : rewrite_minor_planet(line, elements, epoch_year, epoch_month, epoch_day);
    }
    return length < comet_columns
               ? "the line is too short for the epoch (columns 82-89)"
               : rewrite_comet(line, elements, epoch_year, epoch_month, epoch_day);
}

} // namespace orbpos
