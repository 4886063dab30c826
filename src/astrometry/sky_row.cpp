#include "astrometry/sky_row.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <erfa.h>
#include <fmt/format.h>

namespace orbpos {
namespace {

// The longest number of the shortest form: "-1.2345678901234567e-308".
constexpr std::size_t number_bytes_max = 24;

constexpr char header_plain[] =
    "# %s (%s)\tRA (deg)\tDec (deg)\tDelta (au)\tr (au)\telongation (deg)\tphase (deg)"
    "\tmagnitude\tRA rate (\"/min)\tDec rate (\"/min)\tlight-time (min)\n";
constexpr char header_sexagesimal[] =
    "# %s (%s)\tRA (h m s)\tDec (d ' \")\tDelta (au)\tr (au)\telongation (deg)\tphase (deg)"
    "\tmagnitude\tRA rate (\"/min)\tDec rate (\"/min)\tlight-time (min)\n";

// Units of the last printed digit, a whole number, as h or d, m, s and the
// fraction: the carries happen in integers, so 59.995 s never prints as 60.
struct Sexagesimal {
    long whole;
    int minutes;
    int seconds;
    int fraction;
};

Sexagesimal split(long long units, int fraction_units) {
    const long long per_minute = 60LL * fraction_units;
    const long long per_whole = 60 * per_minute;
    Sexagesimal parts = {};
    parts.whole = static_cast<long>(units / per_whole);
    parts.minutes = static_cast<int>(units % per_whole / per_minute);
    parts.seconds = static_cast<int>(units % per_minute / fraction_units);
    parts.fraction = static_cast<int>(units % fraction_units);
    return parts;
}

// Two digits of a value below 100.
char* put_two(long value, char* text) {
    text[0] = static_cast<char>('0' + value / 10 % 10);
    text[1] = static_cast<char>('0' + value % 10);
    return text + 2;
}

// "WW MM SS.f", fraction_digits digits of fraction (1 or 2), terminated.
void put_parts(const Sexagesimal& parts, int fraction_digits, char* text) {
    text = put_two(parts.whole, text);
    *text++ = ' ';
    text = put_two(parts.minutes, text);
    *text++ = ' ';
    text = put_two(parts.seconds, text);
    *text++ = '.';
    if (fraction_digits == 2) {
        text = put_two(parts.fraction, text);
    } else {
        *text++ = static_cast<char>('0' + parts.fraction);
    }
    *text = '\0';
}

} // namespace

namespace {

// Where the plain form is laid out from the shortest digits: these
// magnitudes fit 24 bytes in full.
constexpr double laid_out_min = 1e-5;
constexpr double laid_out_end = 1e15;

constexpr char two_digits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two digits of a number below 100.
inline void put_two_digits(std::uint32_t number, char* text) {
    std::memcpy(text, &two_digits[std::size_t{2} * number], 2);
}

// The eight digits of a number below 10^8, two at a time.
inline void put_eight_digits(std::uint32_t number, char* text) {
    const std::uint32_t high = number / 10000;
    const std::uint32_t low = number % 10000;
    put_two_digits(high / 100, text);
    put_two_digits(high % 100, text + 2);
    put_two_digits(low / 100, text + 4);
    put_two_digits(low % 100, text + 6);
}

// The digits of a significand below 10^17 as 17, zeros in front:
// digits[0..17).
void put_seventeen_digits(std::uint64_t significand, char* digits) {
    constexpr std::uint64_t eight_digits = 100000000;
    const std::uint64_t high = significand / eight_digits; // below 10^9
    digits[0] = static_cast<char>('0' + high / eight_digits);
    put_eight_digits(static_cast<std::uint32_t>(high % eight_digits), digits + 1);
    put_eight_digits(static_cast<std::uint32_t>(significand % eight_digits), digits + 9);
}

// 10^0 to 10^17.
constexpr std::uint64_t powers_of_ten[] = {1,
                                           10,
                                           100,
                                           1000,
                                           10000,
                                           100000,
                                           1000000,
                                           10000000,
                                           100000000,
                                           1000000000,
                                           10000000000,
                                           100000000000,
                                           1000000000000,
                                           10000000000000,
                                           100000000000000,
                                           1000000000000000,
                                           10000000000000000,
                                           100000000000000000};

// The count of decimal digits of a number from 1 to 10^17 - 1.
int digit_count(std::uint64_t number) {
    // log10(2) ~ 1233 / 4096: the count of a number of that many bits, or
    // one more.
    const int estimate = (static_cast<int>(std::bit_width(number)) * 1233) >> 12;
    return estimate + (number >= powers_of_ten[estimate] ? 1 : 0);
}

// The value's shortest digits, from the formatting library's Dragonbox,
// laid out in full: value = significand 10^exponent, the significand below
// 10^17, the value at least laid_out_min and below laid_out_end in size, so
// 24 bytes hold it.  The pieces are copied in fixed lengths through a
// scratch line whose digits are followed by zeros, and the 24 bytes copied
// to text at once.
char* put_laid_out(double value, char* text) {
    const auto decimal = fmt::detail::dragonbox::to_decimal(value);
    // digits[17 - count..17) the significand, then zeros to pad the copies.
    char digits[17 + 24];
    put_seventeen_digits(decimal.significand, digits);
    std::memset(digits + 17, '0', 24);
    const int count = digit_count(decimal.significand);
    const char* first = digits + 17 - count;
    // Digits before the point: count + exponent (none or fewer: "0.00ddd",
    // at most four zeros after the point above laid_out_min).
    const int whole = count + decimal.exponent;
    char line[64];
    char* at = line;
    *at = '-';
    at += value < 0 ? 1 : 0;
    if (whole <= 0) {
        std::memcpy(at, "0.0000", 6);
        std::memcpy(at + 2 - whole, first, 24);
        at += 2 - whole + count;
    } else if (whole >= count) {
        std::memcpy(at, first, 16); // the zeros after the digits: below 10^15
        at += whole;
    } else {
        std::memcpy(at, first, 16);
        at[whole] = '.';
        std::memcpy(at + whole + 1, first + whole, 16);
        at += count + 1;
    }
    const auto length = static_cast<std::size_t>(at - line);
    std::memcpy(text, line, number_bytes_max);
    return text + length;
}

} // namespace

char* put_shortest(double value, char* text) {
    const double size = std::fabs(value);
    if (size >= laid_out_min && size < laid_out_end) {
        return put_laid_out(value, text);
    }
    const auto fixed =
        std::to_chars(text, text + number_bytes_max, value, std::chars_format::fixed);
    if (fixed.ec == std::errc{}) {
        return fixed.ptr;
    }
    return std::to_chars(text, text + number_bytes_max, value).ptr;
}

std::size_t format_ra_hms(double ra_deg, char* text) {
    constexpr double centiseconds_per_degree = 360000.0 / 15.0;
    constexpr long long centiseconds_per_day = 8640000;
    auto units = static_cast<long long>(std::llround(ra_deg * centiseconds_per_degree));
    units %= centiseconds_per_day;
    if (units < 0) {
        units += centiseconds_per_day;
    }
    const Sexagesimal parts = split(units, 100);
    put_parts(parts, 2, text);
    return 11;
}

std::size_t format_dec_dms(double dec_deg, char* text) {
    constexpr double tenths_per_degree = 36000.0;
    const auto units = static_cast<long long>(std::llround(std::fabs(dec_deg) * tenths_per_degree));
    const Sexagesimal parts = split(units, 10);
    text[0] = dec_deg < 0 && units != 0 ? '-' : '+';
    put_parts(parts, 1, text + 1);
    return 11;
}

char* put_iso_date(double julian_day, bool utc, char* text) {
    int year = 0;
    int month = 0;
    int day = 0;
    int fields[4] = {}; // hours, minutes, seconds, milliseconds
    if (eraD2dtf(utc ? "UTC" : "TT", 3, julian_day, 0.0, &year, &month, &day, fields) < 0 ||
        year < 0 || year > 9999) {
        return put_shortest(julian_day, text);
    }
    char* end = text;
    end = put_two(year / 100, end);
    end = put_two(year % 100, end);
    *end++ = '-';
    end = put_two(month, end);
    *end++ = '-';
    end = put_two(day, end);
    *end++ = 'T';
    end = put_two(fields[0], end);
    *end++ = ':';
    end = put_two(fields[1], end);
    *end++ = ':';
    end = put_two(fields[2], end);
    *end++ = '.';
    *end++ = static_cast<char>('0' + fields[3] / 100);
    end = put_two(fields[3] % 100, end);
    if (utc) {
        *end++ = 'Z';
    }
    return end;
}

char* put_row_date(const SkyRowFormat& format, double julian_day, char* text) {
    return format.iso_date ? put_iso_date(julian_day, format.terrestrial_utc, text)
                           : put_shortest(julian_day, text);
}

std::size_t format_sky_header(const SkyRowFormat& format, char* text) {
    const int length = std::snprintf(
        text, sky_row_bytes_max + 1, format.sexagesimal ? header_sexagesimal : header_plain,
        format.iso_date ? "date" : "JD", format.terrestrial_utc ? "UTC" : "TT");
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

std::size_t format_sky_row(const SkyRowFormat& format, double julian_day, const SkyPlace& place,
                           char* text) {
    char* end = put_row_date(format, julian_day, text);
    *end++ = '\t';
    end += format_sky_place(format, place, end);
    return static_cast<std::size_t>(end - text);
}

std::size_t format_sky_place(const SkyRowFormat& format, const SkyPlace& place, char* text) {
    char* end = text;
    if (format.sexagesimal) {
        end += format_ra_hms(place.ra_deg, end);
        *end++ = '\t';
        end += format_dec_dms(place.dec_deg, end);
    } else {
        end = put_shortest(place.ra_deg, end);
        *end++ = '\t';
        end = put_shortest(place.dec_deg, end);
    }
    const double middle[4] = {place.delta_au, place.r_au, place.elongation_deg, place.phase_deg};
    for (const double value : middle) {
        *end++ = '\t';
        end = put_shortest(value, end);
    }
    *end++ = '\t';
    if (place.has_magnitude) {
        end = put_shortest(place.magnitude, end);
    }
    const double last[3] = {place.ra_rate_arcsec_min, place.dec_rate_arcsec_min,
                            place.light_time_min};
    for (const double value : last) {
        *end++ = '\t';
        end = put_shortest(value, end);
    }
    *end++ = '\n';
    return static_cast<std::size_t>(end - text);
}

} // namespace orbpos
