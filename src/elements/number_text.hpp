// The program's number conversion: the numeric prefix of a text as a double.
//
// Blanks and bytes 09-0D are skipped, then comes one optional sign.  Directly
// after an explicit sign the upper-case words INF and NAN give an infinite
// and an undefined value with that sign.  Otherwise a number is a run of
// decimal digits with at most one point and at least one digit, optionally
// followed by e or E, an optional sign and digits; an e with no digits behind
// it is not part of the number.  The point is "." whatever the locale.
// Reading stops at the first byte that does not fit.  Text without a number
// gives 0; a magnitude beyond the largest double gives the largest double
// with its sign, one too small for a double gives 0 with its sign.
//
// The undefined value is a signalling NaN, so that its first arithmetic use
// or comparison is an invalid operation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbpos {

// Converts the numeric prefix of the bytes [text, text + length).
// Never reads outside that span and never raises a floating-point fault.
double to_number(const char* text, std::size_t length);

// Converts the numeric prefix of a NUL-terminated text.
double to_number(const char* text);

// Significant digits kept; beyond them only whether any is non-zero counts.
// More than the 767 that can decide the rounding of a double.
inline constexpr int kept_significant_digits = 800;

// A conversion fed one byte at a time, so that a line of any length can be
// converted without being stored.  Start with number_scan_begin, feed bytes
// with number_scan_push until it returns false (the byte does not fit and
// the number has ended), then take number_scan_value.
struct NumberScan {
    std::uint8_t stage;
    bool negative;
    bool any_digit;
    bool sticky; // a non-zero digit beyond the kept ones
    bool exponent_negative;
    std::uint8_t word_length;    // bytes of INF or NAN matched so far
    char word_first;             // 'I' or 'N'
    int digit_count;             // significant digits kept
    std::int64_t point_exponent; // value = 0.digits x 10^(point_exponent + exponent)
    std::int64_t exponent;
    char digits[kept_significant_digits];
};

void number_scan_begin(NumberScan& scan);
bool number_scan_push(NumberScan& scan, unsigned char byte);
double number_scan_value(const NumberScan& scan);

} // namespace orbpos
