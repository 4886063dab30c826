/*
 * Turns one line of catalogue text into an MpcOrbit. The layout test picks a format, and the
 * matching reader cuts fixed columns out of the line, parses them, checks their ranges and fills
 * in what the line does not give. Failure travels back as a pointer to a literal with the reason,
 * nullptr meaning success, so nothing has to be freed. A failed read can leave the orbit partly
 * filled. No state is kept between lines.
 */
#include "import/mpc_orbit.hpp"

#include "base/finite_number.hpp"
#include "base/gregorian_date.hpp"
#include "base/julian_day.hpp"
#include "orbit/angles.hpp"
#include "orbit/gauss.hpp"
#include "orbit/position.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace orbpos {
namespace {

// Minor planets: the columns that hold the elements end at 103 (a).
constexpr std::size_t minor_planet_min_length = 103;
// Comets: the inclination ends at column 79.
constexpr std::size_t comet_min_length = 79;

// The text of columns first..last (1-based), clipped to the line, trimmed.
struct Field {
    // Both pointers lead into the caller's line, so a Field is valid only as long as that text. No
    // NUL marks the end.
    const char* begin;
    const char* end;
};

// Columns 21-25 become the offsets 20 to 25, the end excluded. On a line of 22 characters that
// leaves two of them, and on one of 10 both offsets are clipped to 10 and the field is empty.
// first must be at least 1. Only spaces are trimmed, so a tab stays in the field.
Field field(const char* text, std::size_t length, std::size_t first, std::size_t last) {
    const std::size_t from = first - 1 < length ? first - 1 : length;
    const std::size_t to = last < length ? last : length;
    Field f = {text + from, text + to};
    while (f.begin < f.end && *f.begin == ' ') {
        ++f.begin;
    }
    while (f.end > f.begin && f.end[-1] == ' ') {
        --f.end;
    }
    return f;
}

// Also true of a field that lies wholly past the end of the line.
bool is_blank(Field f) {
    return f.begin == f.end;
}

// The field as a finite number, all of it.
bool number_of(Field f, double* value) {
    // A blank column is an error for the caller to report, not a zero.
    if (is_blank(f)) {
        return false;
    }
    return parse_finite(f.begin, f.end, value);
}

bool integer_of(Field f, int* value) {
    if (is_blank(f)) {
        return false;
    }
    const auto parsed = std::from_chars(f.begin, f.end, *value);
    // from_chars stops quietly at the first character it cannot use: "12x" gives 12 with ptr at
    // the x, so the end must be compared as well. A value too large for int sets ec.
    return parsed.ec == std::errc{} && parsed.ptr == f.end;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// 1-9, then A = 10, B = 11, ...; -1 if not such a character.
int packed_value(char c) {
    if (c >= '1' && c <= '9') {
        return c - '0';
    }
    // V is 21 letters after A and gives 31, the last day a month can have. This counts on the
    // letters being contiguous, as in ASCII.
    if (c >= 'A' && c <= 'V') {
        return c - 'A' + 10;
    }
    return -1;
}

// A packed date such as K205V: century I, J, K (18, 19, 20), two digits of
// the year, the month 1-9 or A-C, the day 1-9 or A-V.
bool unpack_date(Field f, int* year, int* month, int* day) {
    // The length is tested first, which makes the indexes 0 to 4 below valid.
    if (f.end - f.begin != 5 || !is_digit(f.begin[1]) || !is_digit(f.begin[2])) {
        return false;
    }
    const char* const centuries = "IJK";
    const char* const century = std::strchr(centuries, f.begin[0]);
    // strchr also finds the terminating NUL of "IJK", so a NUL in the line has to be refused
    // separately. For K205V the century is at index 2, giving 2000 + 20, month 5 and day 31: 31
    // May 2020.
    if (century == nullptr || f.begin[0] == '\0') {
        return false;
    }
    *year = (18 + static_cast<int>(century - centuries)) * 100 + (f.begin[1] - '0') * 10 +
            (f.begin[2] - '0');
    *month = packed_value(f.begin[3]);
    *day = packed_value(f.begin[4]);
    return *month >= 1 && *month <= 12 && is_real_gregorian_date(*year, *month, *day);
}

// Keeps at most 63 bytes and the NUL. The two callers pass at most 28 and 56 columns, so their
// names fit whole; a line that ends before the name gives an empty string.
void copy_readable(Field f, MpcOrbit* orbit) {
    const std::size_t length = static_cast<std::size_t>(f.end - f.begin);
    const std::size_t kept = length < sizeof orbit->readable ? length : sizeof orbit->readable - 1;
    std::memcpy(orbit->readable, f.begin, kept);
    orbit->readable[kept] = '\0';
}

// A numeric field, where its value goes and what is said if it is no number.
struct Column {
    std::size_t first, last;
    double* value;
    const char* reason;
};

// Reads every column; returns the reason of the first that is no number.
template <std::size_t count>
const char* read_columns(const char* text, std::size_t length, const Column (&columns)[count]) {
    // Values are stored as the loop goes, so those before a bad column have already been written.
    for (const Column& c : columns) {
        if (!number_of(field(text, length, c.first, c.last), c.value)) {
            return c.reason;
        }
    }
    return nullptr;
}

const char* read_minor_planet(const char* text, std::size_t length, MpcOrbit* orbit) {
    // From this length on every numeric column exists. The name in columns 167-194 may still be
    // missing, which is no error.
    if (length < minor_planet_min_length) {
        return "the line is too short for a minor-planet orbit (103 columns at least)";
    }
    int year = 0;
    int month = 0;
    int day = 0;
    if (!unpack_date(field(text, length, 21, 25), &year, &month, &day)) {
        return "columns 21-25 are no packed epoch (such as K205V)";
    }
    const Column columns[] = {
        {27, 35, &orbit->mean_anomaly_deg, "the mean anomaly (columns 27-35) is not a number"},
        {38, 46, &orbit->perihelion_argument_deg,
         "the argument of perihelion (columns 38-46) is not a number"},
        {49, 57, &orbit->node_deg, "the node (columns 49-57) is not a number"},
        {60, 68, &orbit->inclination_deg, "the inclination (columns 60-68) is not a number"},
        {71, 79, &orbit->eccentricity, "the eccentricity (columns 71-79) is not a number"},
        {81, 91, &orbit->mean_motion_deg_per_day,
         "the mean daily motion (columns 81-91) is not a number"},
        {93, 103, &orbit->semi_major_axis_au,
         "the semi-major axis (columns 93-103) is not a number"},
    };
    if (const char* reason = read_columns(text, length, columns)) {
        return reason;
    }
    // The range checks are written as negations so that a NaN, which fails every comparison, would
    // be refused too.
    if (!(orbit->eccentricity >= 0 && orbit->eccentricity < 1)) {
        return "the eccentricity is outside [0, 1)";
    }
    if (!(orbit->semi_major_axis_au > 0)) {
        return "the semi-major axis is not positive";
    }
    if (!(orbit->mean_motion_deg_per_day > 0)) {
        return "the mean daily motion is not positive";
    }
    // Mean motion and semi-major axis are both kept as the line gives them, neither derived from
    // the other. The two perihelion members that only comets use stay at zero.
    orbit->comet = false;
    orbit->epoch_year = year;
    orbit->epoch_month = month;
    orbit->epoch_day = day;
    orbit->epoch_jd = julian_day_from_calendar(year, month, day);
    copy_readable(field(text, length, 167, 194), orbit);
    return nullptr;
}

// The date in columns year_first.. of a comet line: year, month, day.
bool comet_date(const char* text, std::size_t length, std::size_t year_first, std::size_t year_last,
                std::size_t month_first, std::size_t month_last, std::size_t day_first,
                std::size_t day_last, int* year, int* month, double* day) {
    // The order matters: the day is held to [1, 32) before the cast, because converting a double
    // outside int's range is undefined. A day of 31.9 passes and is checked against the calendar
    // as 31.
    return integer_of(field(text, length, year_first, year_last), year) &&
           integer_of(field(text, length, month_first, month_last), month) &&
           number_of(field(text, length, day_first, day_last), day) && *day >= 1 && *day < 32 &&
           is_real_gregorian_date(*year, *month, static_cast<int>(*day));
}

const char* read_comet(const char* text, std::size_t length, MpcOrbit* orbit) {
    if (length < comet_min_length) {
        return "the line is too short for a comet orbit (79 columns at least)";
    }
    int year = 0;
    int month = 0;
    double day = 0;
    if (!comet_date(text, length, 15, 18, 20, 21, 23, 29, &year, &month, &day)) {
        return "the perihelion time (columns 15-29) is no date";
    }
    const double perihelion_jd = julian_day_from_calendar(year, month, day);
    const Column columns[] = {
        {31, 39, &orbit->perihelion_distance_au,
         "the perihelion distance (columns 31-39) is not a number"},
        {42, 49, &orbit->eccentricity, "the eccentricity (columns 42-49) is not a number"},
        {52, 59, &orbit->perihelion_argument_deg,
         "the argument of perihelion (columns 52-59) is not a number"},
        {62, 69, &orbit->node_deg, "the node (columns 62-69) is not a number"},
        {72, 79, &orbit->inclination_deg, "the inclination (columns 72-79) is not a number"},
    };
    if (const char* reason = read_columns(text, length, columns)) {
        return reason;
    }
    if (!(orbit->perihelion_distance_au > 0)) {
        return "the perihelion distance is not positive";
    }
    // Tested apart from the negative case to give its own reason. It also keeps 1 - e above zero
    // for the division below.
    if (orbit->eccentricity >= 1) {
        return "the orbit is parabolic or hyperbolic (e >= 1): orbpos computes ellipses only";
    }
    if (!(orbit->eccentricity >= 0)) {
        return "the eccentricity is negative";
    }
    orbit->comet = true;
    orbit->perihelion_jd = perihelion_jd;
    // Perihelion serves as the epoch unless the line gives one; the time since perihelion is then
    // zero, and so is the mean anomaly.
    orbit->epoch_year = year;
    orbit->epoch_month = month;
    orbit->epoch_day = day;
    orbit->epoch_jd = perihelion_jd;
    if (!is_blank(field(text, length, 82, 89))) {
        int epoch_month = 0;
        double epoch_day = 0;
        // These three fields touch, as in 20200531 for 31 May 2020. year can be reused because the
        // perihelion date has already been converted and stored.
        if (!comet_date(text, length, 82, 85, 86, 87, 88, 89, &year, &epoch_month, &epoch_day)) {
            return "the epoch (columns 82-89) is no date";
        }
        orbit->epoch_year = year;
        orbit->epoch_month = epoch_month;
        orbit->epoch_day = epoch_day;
        orbit->epoch_jd = julian_day_from_calendar(year, epoch_month, epoch_day);
    }
    // From q = a(1 - e): q = 1 and e = 0.5 give a = 2. The mean motion is then about 0.9856 /
    // 2.828, or 0.348 degrees a day, and an epoch ten days before perihelion gives M = -3.48,
    // which norm360 turns into 356.52.
    const double a = orbit->perihelion_distance_au / (1 - orbit->eccentricity);
    orbit->semi_major_axis_au = a;
    orbit->mean_motion_deg_per_day = gaussian_k * degrees_per_radian / (a * std::sqrt(a));
    orbit->mean_anomaly_deg =
        norm360(orbit->mean_motion_deg_per_day * (orbit->epoch_jd - orbit->perihelion_jd));
    copy_readable(field(text, length, 103, 158), orbit);
    return nullptr;
}

bool is_orbit_type(char c) {
    // Without the first test a NUL would match the string's own terminator.
    return c != '\0' && std::strchr("PCDXIA", c) != nullptr;
}

} // namespace

MpcLineKind mpc_line_kind(const char* text, std::size_t length) {
    std::size_t printing = 0;
    std::size_t dashes = 0;
    for (std::size_t i = 0; i < length; ++i) {
        printing += text[i] != ' ' && text[i] != '\t' ? 1 : 0;
        dashes += text[i] == '-' ? 1 : 0;
    }
    if (printing == 0) {
        return MpcLineKind::blank;
    }
    // Nine dashes or fewer fall through to the layout tests.
    if (dashes == printing && dashes >= 10) {
        return MpcLineKind::dashes;
    }
    // A comet line: columns 1-4 a periodic number or blank, an orbit type
    // in column 5, and a four-digit year in columns 15-18.
    const Field number = field(text, length, 1, 4);
    // Stays true for a blank number, as the loop then has nothing to look at.
    bool number_ok = true;
    for (const char* c = number.begin; c < number.end; ++c) {
        number_ok = number_ok && is_digit(*c);
    }
    // The length test guards the indexes after it. Only the first and last digit of the year are
    // looked at; comet_date judges the whole date.
    if (length >= 18 && number_ok && is_orbit_type(text[4]) && is_digit(text[14]) &&
        is_digit(text[17])) {
        return MpcLineKind::comet;
    }
    // A minor-planet line: a designation in columns 1-7 and a packed epoch
    // in columns 21-25 after a blank column 20.
    if (length >= 25 && text[0] != ' ' && text[19] == ' ' && text[20] >= 'I' && text[20] <= 'K') {
        // Of the epoch only the century letter has been tested, so a line with a damaged date
        // still counts as a minor planet and read_minor_planet can say what is wrong with it.
        return MpcLineKind::minor_planet;
    }
    return MpcLineKind::other;
}

namespace {

// The element file's values from the orbit's: the mean longitude, the
// perihelion's longitude and the century's motion must stay finite numbers
// (a comet's tiny perihelion distance gives an infinite mean motion, and
// angles near the largest double add up to infinity).
bool gives_finite_elements(const MpcOrbit& orbit) {
    const double perihelion_longitude = orbit.perihelion_argument_deg + orbit.node_deg;
    return std::isfinite(orbit.mean_anomaly_deg + perihelion_longitude) &&
           std::isfinite(julian_century_days * orbit.mean_motion_deg_per_day);
}

} // namespace

// Clears the orbit first, so nothing from an earlier line survives in it. Any kind other than
// comet goes to the minor-planet reader; callers must sort out blank, dashed and other lines
// beforehand.
const char* read_mpc_orbit(const char* text, std::size_t length, MpcLineKind kind,
                           MpcOrbit* orbit) {
    *orbit = MpcOrbit{};
    const char* reason = kind == MpcLineKind::comet ? read_comet(text, length, orbit)
                                                    : read_minor_planet(text, length, orbit);
    // Checked only after a successful read, since a failed one already has its reason and may have
    // left members unset.
    if (reason == nullptr && !gives_finite_elements(*orbit)) {
        reason = "the orbit's values overflow: the mean longitude or its motion is not a finite "
                 "number";
    }
    return reason;
}

} // namespace orbpos
