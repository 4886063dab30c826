#include "catalogue/mpc_orbit.hpp"

#include "base/constants.hpp"
#include "base/gregorian_date.hpp"
#include "base/julian_day.hpp"
#include "catalogue/column_decimal.hpp"
#include "orbit/angles.hpp"
#include "orbit/position.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace orbpos {
namespace {

// Minor planets: the columns that hold the elements end at 103 (a).
constexpr std::size_t minor_planet_min_length = 103;
// Comets: the inclination ends at column 79.
constexpr std::size_t comet_min_length = 79;

// Columns first..last (1-based) that the format keeps blank between fields.
struct Span {
    std::size_t first, last;
};

// The minor planets' layout: 202 columns, with the separators of the
// format's description, from the designation's to the readable name's.
constexpr std::size_t minor_planet_width = 202;
constexpr Span minor_planet_separators[] = {
    {8, 8},     {14, 14},   {20, 20},   {26, 26},   {36, 37},   {47, 48},   {58, 59},
    {69, 70},   {80, 80},   {92, 92},   {104, 105}, {107, 107}, {117, 117}, {123, 123},
    {127, 127}, {137, 137}, {142, 142}, {146, 146}, {150, 150}, {161, 161}, {166, 166},
};

// The comets' layout: 168 columns, up to the reference after the name.
constexpr std::size_t comet_width = 168;
constexpr Span comet_separators[] = {
    {13, 14}, {19, 19}, {22, 22}, {30, 30}, {40, 41},   {50, 51},   {60, 61},
    {70, 71}, {80, 81}, {90, 91}, {96, 96}, {101, 102}, {159, 159},
};

// A minor planet's slope parameter where the line leaves it blank.
constexpr double default_slope_g = 0.15;

// The text of columns first..last (1-based), clipped to the line, trimmed.
struct Field {
    const char* begin;
    const char* end;
};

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

bool is_blank(Field f) {
    return f.begin == f.end;
}

// The field as a finite number, all of it.
bool number_of(Field f, double* value) {
    if (is_blank(f)) {
        return false;
    }
    return read_column_decimal(f.begin, f.end, value);
}

bool integer_of(Field f, int* value) {
    if (is_blank(f)) {
        return false;
    }
    const auto parsed = std::from_chars(f.begin, f.end, *value);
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
    if (c >= 'A' && c <= 'V') {
        return c - 'A' + 10;
    }
    return -1;
}

// A packed date such as K205V: century I, J, K (18, 19, 20), two digits of
// the year, the month 1-9 or A-C, the day 1-9 or A-V.
bool unpack_date(Field f, int* year, int* month, int* day) {
    if (f.end - f.begin != 5 || !is_digit(f.begin[1]) || !is_digit(f.begin[2])) {
        return false;
    }
    const char century = f.begin[0];
    if (century < 'I' || century > 'K') {
        return false;
    }
    *year = (18 + (century - 'I')) * 100 + (f.begin[1] - '0') * 10 + (f.begin[2] - '0');
    *month = packed_value(f.begin[3]);
    *day = packed_value(f.begin[4]);
    return *month >= 1 && *month <= 12 && is_real_gregorian_date(*year, *month, *day);
}

void copy_readable(Field f, MpcOrbit* orbit) {
    const std::size_t length = static_cast<std::size_t>(f.end - f.begin);
    const std::size_t kept = length < sizeof orbit->readable ? length : sizeof orbit->readable - 1;
    std::memcpy(orbit->readable, f.begin, kept);
    orbit->readable[kept] = '\0';
}

// A numeric field, the column of its point in the format's layout (0:
// none fixed), where its value goes and what is said if it is no number.
struct Column {
    std::size_t first, point, last;
    double* value;
    const char* reason;
};

// Reads every column, in the fixed layout where the line has it; returns
// the reason of the first that is no number.
template <std::size_t count>
const char* read_columns(const char* text, std::size_t length, const Column (&columns)[count]) {
    for (const Column& c : columns) {
        if (c.point != 0 && length >= c.last &&
            read_fixed_column(text, c.first, c.point, c.last, c.value)) {
            continue;
        }
        if (!number_of(field(text, length, c.first, c.last), c.value)) {
            return c.reason;
        }
    }
    return nullptr;
}

// A layout's separator columns as masks over the line's words of eight
// bytes (the first byte the lowest), up to the last word that holds one.
struct SeparatorWords {
    std::uint64_t mask[32];
    std::size_t count;
};

template <std::size_t count>
constexpr SeparatorWords separator_words(const Span (&separators)[count]) {
    SeparatorWords words = {};
    for (const Span& s : separators) {
        for (std::size_t column = s.first; column <= s.last; ++column) {
            const std::size_t at = column - 1;
            words.mask[at / 8] |= std::uint64_t{0xFF} << (8 * (at % 8));
            words.count = at / 8 + 1 > words.count ? at / 8 + 1 : words.count;
        }
    }
    return words;
}

constexpr SeparatorWords minor_planet_separator_words = separator_words(minor_planet_separators);
constexpr SeparatorWords comet_separator_words = separator_words(comet_separators);
// The words read lie within the layout's width, their first byte the lowest.
static_assert(std::endian::native == std::endian::little);
static_assert(minor_planet_separator_words.count * 8 <= minor_planet_width &&
              comet_separator_words.count * 8 <= comet_width);

// Whether a line that spans the whole layout holds a blank in every
// separator column: eight columns at a time, with no branch per column,
// for the usual line.
bool separators_blank(const char* text, const SeparatorWords& words) {
    constexpr std::uint64_t blanks = 0x2020202020202020;
    std::uint64_t other = 0;
    for (std::size_t k = 0; k < words.count; ++k) {
        std::uint64_t word = 0;
        std::memcpy(&word, text + 8 * k, sizeof word);
        other |= (word ^ blanks) & words.mask[k];
    }
    return other == 0;
}

// The reason the line's columns are out of the layout, in orbit->fault, or
// nullptr: the leftmost separator column that is not blank, or tab in the
// layout's columns (a tab in a separator column is the first kind).
template <std::size_t count>
const char* shifted_columns(const char* text, std::size_t length, const Span (&separators)[count],
                            const SeparatorWords& words, std::size_t width, MpcOrbit* orbit) {
    const std::size_t checked = length < width ? length : width;
    if (checked == width && separators_blank(text, words) &&
        std::memchr(text, '\t', checked) == nullptr) {
        return nullptr;
    }
    std::size_t separator = 0; // the column, 1-based; 0: none
    for (const Span& s : separators) {
        for (std::size_t column = s.first; separator == 0 && column <= s.last && column <= checked;
             ++column) {
            separator = text[column - 1] != ' ' ? column : 0;
        }
    }
    const void* tab_at = std::memchr(text, '\t', checked);
    const std::size_t tab =
        tab_at != nullptr ? static_cast<std::size_t>(static_cast<const char*>(tab_at) - text) + 1
                          : 0;
    if (separator == 0 && tab == 0) {
        return nullptr;
    }
    const bool blank_kind = separator != 0 && (tab == 0 || separator <= tab);
    (void)std::snprintf(orbit->fault, sizeof orbit->fault,
                        blank_kind ? "column %zu should be blank: the line's columns have shifted"
                                   : "column %zu holds a tab: the line's columns have shifted",
                        blank_kind ? separator : tab);
    return orbit->fault;
}

// A minor-planet line that reaches past column 194 ends with the date of
// its last observation, YYYYMMDD in columns 195-202, and nothing after it:
// with no separator before it, a shift there would otherwise move a digit
// into the readable designation, and so into the file's name.
bool last_observation_in_place(const char* text, std::size_t length) {
    const Field date = field(text, length, 195, length);
    if (is_blank(date)) {
        return true;
    }
    if (length < minor_planet_width || !is_blank(field(text, length, 203, length))) {
        return false;
    }
    for (std::size_t i = 194; i < minor_planet_width; ++i) {
        if (!is_digit(text[i])) {
            return false;
        }
    }
    return true;
}

// Base 62 as the packed designations use it: 0-9, A-Z = 10-35, a-z = 36-61;
// -1 if not such a character.
int base62_value(char c) {
    if (is_digit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 36;
    }
    return -1;
}

bool all_digits(const char* begin, const char* end) {
    for (const char* c = begin; c < end; ++c) {
        if (!is_digit(*c)) {
            return false;
        }
    }
    return begin < end;
}

// A packed number: 00001, A0001 (A = 10, so 100001), ~0000 (620000 + the
// four characters in base 62).  Returns 0 if the text is none.
long packed_number(const char* p, std::size_t length) {
    if (length != 5) {
        return 0;
    }
    if (p[0] == '~') {
        long value = 0;
        for (std::size_t i = 1; i < 5; ++i) {
            const int digit = base62_value(p[i]);
            if (digit < 0) {
                return 0;
            }
            value = value * 62 + digit;
        }
        return 620000 + value;
    }
    const int head = base62_value(p[0]);
    if (head < 0 || !all_digits(p + 1, p + 5)) {
        return 0;
    }
    const long tail =
        ((p[1] - '0') * 1000L) + ((p[2] - '0') * 100L) + ((p[3] - '0') * 10L) + (p[4] - '0');
    return (head * 10000L) + tail;
}

bool is_designation_letter(char c) {
    return c >= 'A' && c <= 'Z' && c != 'I';
}

// A packed provisional designation, K15A02B -> 2015 AB2 (century I, J, K;
// half-month letter; cycle count in base 62 and a digit; second letter), or
// a survey designation, PLS2040 -> 2040 P-L, T1S3138 -> 3138 T-1.
bool unpack_provisional(const char* p, std::size_t length, char* out, std::size_t size) {
    if (length != 7) {
        return false;
    }
    if (all_digits(p + 3, p + 7) && p[2] == 'S' &&
        ((p[0] == 'P' && p[1] == 'L') || (p[0] == 'T' && p[1] >= '1' && p[1] <= '3'))) {
        (void)std::snprintf(out, size, "%.4s %c-%c", p + 3, p[0], p[1]);
        return true;
    }
    const char* const centuries = "IJK";
    const char* const century = p[0] != '\0' ? std::strchr(centuries, p[0]) : nullptr;
    const int cycle_high = base62_value(p[4]);
    if (century == nullptr || !all_digits(p + 1, p + 3) || !is_designation_letter(p[3]) ||
        p[3] == 'Z' || cycle_high < 0 || !is_digit(p[5]) || !is_designation_letter(p[6])) {
        return false;
    }
    const int year =
        ((18 + static_cast<int>(century - centuries)) * 100) + ((p[1] - '0') * 10) + (p[2] - '0');
    const int cycle = (cycle_high * 10) + (p[5] - '0');
    if (cycle == 0) {
        (void)std::snprintf(out, size, "%d %c%c", year, p[3], p[6]);
    } else {
        (void)std::snprintf(out, size, "%d %c%c%d", year, p[3], p[6], cycle);
    }
    return true;
}

// The readable designation for a packed one (columns 1-7).
void unpack_designation(Field packed, MpcOrbit* orbit) {
    const auto length = static_cast<std::size_t>(packed.end - packed.begin);
    const long number = packed_number(packed.begin, length);
    if (number > 0) {
        (void)std::snprintf(orbit->readable, sizeof orbit->readable, "(%ld)", number);
        return;
    }
    if (!unpack_provisional(packed.begin, length, orbit->readable, sizeof orbit->readable)) {
        copy_readable(packed, orbit);
    }
}

// The magnitude parameters from the fields of H and of the slope: a blank H
// gives none; a blank slope gives *blank_slope, or none if that is nullptr.
const char* read_magnitude(Field h, Field slope, const double* blank_slope, const char* h_reason,
                           const char* slope_reason, MpcOrbit* orbit) {
    double h_value = 0;
    double slope_value = blank_slope != nullptr ? *blank_slope : 0;
    if (!is_blank(h) && !number_of(h, &h_value)) {
        return h_reason;
    }
    if (!is_blank(slope) && !number_of(slope, &slope_value)) {
        return slope_reason;
    }
    orbit->has_magnitude = !is_blank(h) && (!is_blank(slope) || blank_slope != nullptr);
    orbit->absolute_magnitude = orbit->has_magnitude ? h_value : 0;
    orbit->magnitude_slope = orbit->has_magnitude ? slope_value : 0;
    return nullptr;
}

const char* read_minor_planet(const char* text, std::size_t length, MpcOrbit* orbit) {
    if (const char* reason =
            shifted_columns(text, length, minor_planet_separators, minor_planet_separator_words,
                            minor_planet_width, orbit)) {
        return reason;
    }
    if (!last_observation_in_place(text, length)) {
        return "columns 195-202 hold no date of last observation (YYYYMMDD) and nothing after "
               "it: the line's columns have shifted";
    }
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
        {27, 30, 35, &orbit->mean_anomaly_deg, "the mean anomaly (columns 27-35) is not a number"},
        {38, 41, 46, &orbit->perihelion_argument_deg,
         "the argument of perihelion (columns 38-46) is not a number"},
        {49, 52, 57, &orbit->node_deg, "the node (columns 49-57) is not a number"},
        {60, 63, 68, &orbit->inclination_deg, "the inclination (columns 60-68) is not a number"},
        {71, 72, 79, &orbit->eccentricity, "the eccentricity (columns 71-79) is not a number"},
        {81, 83, 91, &orbit->mean_motion_deg_per_day,
         "the mean daily motion (columns 81-91) is not a number"},
        {93, 96, 103, &orbit->semi_major_axis_au,
         "the semi-major axis (columns 93-103) is not a number"},
    };
    if (const char* reason = read_columns(text, length, columns)) {
        return reason;
    }
    if (!(orbit->eccentricity >= 0 && orbit->eccentricity < 1)) {
        return "the eccentricity is outside [0, 1)";
    }
    if (!(orbit->semi_major_axis_au > 0)) {
        return "the semi-major axis is not positive";
    }
    if (!(orbit->mean_motion_deg_per_day > 0)) {
        return "the mean daily motion is not positive";
    }
    double h = 0;
    double g = 0;
    if (read_fixed_column(text, 9, 11, 13, &h) && read_fixed_column(text, 15, 17, 19, &g)) {
        orbit->has_magnitude = true;
        orbit->absolute_magnitude = h;
        orbit->magnitude_slope = g;
    } else if (const char* reason = read_magnitude(
                   field(text, length, 9, 13), field(text, length, 15, 19), &default_slope_g,
                   "the absolute magnitude H (columns 9-13) is not a number",
                   "the slope parameter G (columns 15-19) is not a number", orbit)) {
        return reason;
    }
    orbit->comet = false;
    orbit->epoch_year = year;
    orbit->epoch_month = month;
    orbit->epoch_day = day;
    orbit->epoch_jd = julian_day_of_whole_day(year, month, day);
    const Field readable = field(text, length, 167, 194);
    if (is_blank(readable)) {
        unpack_designation(field(text, length, 1, 7), orbit);
    } else {
        copy_readable(readable, orbit);
    }
    return nullptr;
}

// The date in columns year_first.. of a comet line: year, month, day.
bool comet_date(const char* text, std::size_t length, std::size_t year_first, std::size_t year_last,
                std::size_t month_first, std::size_t month_last, std::size_t day_first,
                std::size_t day_last, int* year, int* month, double* day) {
    return integer_of(field(text, length, year_first, year_last), year) &&
           integer_of(field(text, length, month_first, month_last), month) &&
           number_of(field(text, length, day_first, day_last), day) && *day >= 1 && *day < 32 &&
           is_real_gregorian_date(*year, *month, static_cast<int>(*day));
}

const char* read_comet(const char* text, std::size_t length, bool open_orbits, MpcOrbit* orbit) {
    if (const char* reason = shifted_columns(text, length, comet_separators, comet_separator_words,
                                             comet_width, orbit)) {
        return reason;
    }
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
        {31, 0, 39, &orbit->perihelion_distance_au,
         "the perihelion distance (columns 31-39) is not a number"},
        {42, 0, 49, &orbit->eccentricity, "the eccentricity (columns 42-49) is not a number"},
        {52, 0, 59, &orbit->perihelion_argument_deg,
         "the argument of perihelion (columns 52-59) is not a number"},
        {62, 0, 69, &orbit->node_deg, "the node (columns 62-69) is not a number"},
        {72, 0, 79, &orbit->inclination_deg, "the inclination (columns 72-79) is not a number"},
    };
    if (const char* reason = read_columns(text, length, columns)) {
        return reason;
    }
    if (!(orbit->perihelion_distance_au > 0)) {
        return "the perihelion distance is not positive";
    }
    if (orbit->eccentricity >= 1 && !open_orbits) {
        return "the orbit is parabolic or hyperbolic (e >= 1): orbpos computes ellipses only";
    }
    if (!(orbit->eccentricity >= 0)) {
        return "the eccentricity is negative";
    }
    // A comet's slope K has no customary value to stand for a blank one.
    if (const char* reason =
            read_magnitude(field(text, length, 92, 95), field(text, length, 97, 100), nullptr,
                           "the absolute magnitude (columns 92-95) is not a number",
                           "the magnitude slope K (columns 97-100) is not a number", orbit)) {
        return reason;
    }
    orbit->comet = true;
    orbit->perihelion_jd = perihelion_jd;
    orbit->epoch_year = year;
    orbit->epoch_month = month;
    orbit->epoch_day = day;
    orbit->epoch_jd = perihelion_jd;
    if (!is_blank(field(text, length, 82, 89))) {
        int epoch_month = 0;
        double epoch_day = 0;
        if (!comet_date(text, length, 82, 85, 86, 87, 88, 89, &year, &epoch_month, &epoch_day)) {
            return "the epoch (columns 82-89) is no date";
        }
        orbit->epoch_year = year;
        orbit->epoch_month = epoch_month;
        orbit->epoch_day = epoch_day;
        orbit->epoch_jd = julian_day_from_calendar(year, epoch_month, epoch_day);
    }
    copy_readable(field(text, length, 103, 158), orbit);
    if (orbit->eccentricity >= 1) {
        return nullptr; // no semi-major axis, no mean motion: T, q and e are the orbit
    }
    const double a = orbit->perihelion_distance_au / (1 - orbit->eccentricity);
    orbit->semi_major_axis_au = a;
    orbit->mean_motion_deg_per_day = gaussian_k * degrees_per_radian / (a * std::sqrt(a));
    orbit->mean_anomaly_deg =
        norm360(orbit->mean_motion_deg_per_day * (orbit->epoch_jd - orbit->perihelion_jd));
    return nullptr;
}

bool four_digits_at(const char* text, std::size_t length, std::size_t at) {
    return at + 4 <= length && all_digits(text + at, text + at + 4);
}

// text[at..at+3) is a packed epoch's century letter and two digits of the
// year; text holds 25 bytes at least.
bool packed_century_at(const char* text, std::size_t at) {
    return text[at] >= 'I' && text[at] <= 'K' && is_digit(text[at + 1]) && is_digit(text[at + 2]);
}

bool is_orbit_type(char c) {
    return c != '\0' && std::strchr("PCDXIA", c) != nullptr;
}

} // namespace

MpcLineKind mpc_line_kind(const char* text, std::size_t length) {
    // Blank and dashed lines hold nothing but blanks, tabs and dashes; an
    // orbit line shows another byte within its first few, so only those
    // lines are counted through.
    std::size_t other = 0;
    while (other < length && (text[other] == ' ' || text[other] == '\t' || text[other] == '-')) {
        ++other;
    }
    if (other == length) {
        std::size_t dashes = 0;
        for (std::size_t i = 0; i < length; ++i) {
            dashes += text[i] == '-' ? 1 : 0;
        }
        if (dashes == 0) {
            return MpcLineKind::blank;
        }
        if (dashes >= 10) {
            return MpcLineKind::dashes;
        }
    }
    // A comet line: columns 1-4 a periodic number or blank, an orbit type
    // in column 5, and a four-digit year in columns 15-18.
    const Field number = field(text, length, 1, 4);
    bool number_ok = true;
    for (const char* c = number.begin; c < number.end; ++c) {
        number_ok = number_ok && is_digit(*c);
    }
    // Shifted by one column either way, the year starts in column 14 or 16.
    if (length >= 18 && number_ok && is_orbit_type(text[4]) &&
        ((is_digit(text[14]) && is_digit(text[17])) || four_digits_at(text, length, 13) ||
         four_digits_at(text, length, 15))) {
        return MpcLineKind::comet;
    }
    // A minor-planet line: a designation in columns 1-7 and a packed epoch's
    // century and year in columns 21-23 (or 20-22 or 22-24 when the line
    // has shifted), which the prose of a catalogue's header hardly holds.
    if (length >= 25 && text[0] != ' ' &&
        (packed_century_at(text, 20) || packed_century_at(text, 19) ||
         packed_century_at(text, 21))) {
        return MpcLineKind::minor_planet;
    }
    return MpcLineKind::other;
}

namespace {

// The element file's values from the orbit's: the mean longitude, the
// perihelion's longitude, the century's motion and the semi-major axis must
// stay finite numbers (a comet's tiny perihelion distance gives an infinite
// mean motion, a huge one an infinite semi-major axis, and angles near the
// largest double add up to infinity).
bool gives_finite_elements(const MpcOrbit& orbit) {
    const double perihelion_longitude = orbit.perihelion_argument_deg + orbit.node_deg;
    return std::isfinite(orbit.mean_anomaly_deg + perihelion_longitude) &&
           std::isfinite(julian_century_days * orbit.mean_motion_deg_per_day) &&
           std::isfinite(orbit.semi_major_axis_au);
}

} // namespace

const char* read_mpc_orbit(const char* text, std::size_t length, MpcLineKind kind,
                           MpcOrbit* orbit) {
    return read_mpc_orbit_of_shape(text, length, kind, OrbitShapes::ellipses, orbit);
}

const char* read_mpc_orbit_of_shape(const char* text, std::size_t length, MpcLineKind kind,
                                    OrbitShapes shapes, MpcOrbit* orbit) {
    *orbit = MpcOrbit{};
    const bool open_orbits = shapes == OrbitShapes::any;
    const char* reason = kind == MpcLineKind::comet ? read_comet(text, length, open_orbits, orbit)
                                                    : read_minor_planet(text, length, orbit);
    if (reason == nullptr && !gives_finite_elements(*orbit)) {
        reason = "the orbit's values overflow: the mean longitude, its motion or the semi-major "
                 "axis is not a finite number";
    }
    return reason;
}

} // namespace orbpos
