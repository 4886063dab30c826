#include "elements/number_text.hpp"

#include <cfenv>
#include <charconv>
#include <cstring>
#include <limits>

namespace orbpos {
namespace {

enum Stage : std::uint8_t {
    leading,         // blanks before the number
    after_sign,      // an explicit sign has been read
    integer_digits,  // digits before the point
    fraction_digits, // digits after the point
    exponent_mark,   // e or E, not yet part of the number
    exponent_sign,   // e and a sign, not yet part of the number
    exponent_digits, // the exponent has digits: it is part of the number
    word,            // INF or NAN after an explicit sign
    ended,
};

// Counts far beyond any double's exponent, so saturating at them keeps the
// sums below exact and the result unchanged.
constexpr std::int64_t exponent_cap = std::int64_t{1} << 40;

// Any decimal exponent beyond this gives 0 or overflow whatever the digits.
constexpr std::int64_t printed_exponent_cap = 99999;

bool is_skipped_blank(unsigned char byte) {
    return byte == ' ' || (byte >= 0x09 && byte <= 0x0D);
}

bool is_digit(unsigned char byte) {
    return byte >= '0' && byte <= '9';
}

std::int64_t saturate(std::int64_t value, std::int64_t cap) {
    return value > cap ? cap : (value < -cap ? -cap : value);
}

void take_digit(NumberScan& scan, unsigned char byte, bool before_point) {
    scan.any_digit = true;
    if (byte == '0' && scan.digit_count == 0) {
        // A leading zero is no significant digit; after the point it moves the point.
        if (!before_point) {
            scan.point_exponent = saturate(scan.point_exponent - 1, exponent_cap);
        }
        return;
    }
    if (scan.digit_count < kept_significant_digits) {
        scan.digits[scan.digit_count++] = static_cast<char>(byte);
    } else if (byte != '0') {
        scan.sticky = true;
    }
    if (before_point) {
        scan.point_exponent = saturate(scan.point_exponent + 1, exponent_cap);
    }
}

bool push_mantissa(NumberScan& scan, unsigned char byte) {
    const bool before_point = scan.stage != fraction_digits;
    if (is_digit(byte)) {
        take_digit(scan, byte, before_point);
        return true;
    }
    if (byte == '.' && before_point) {
        scan.stage = fraction_digits;
        return true;
    }
    if ((byte == 'e' || byte == 'E') && scan.any_digit) {
        scan.stage = exponent_mark;
        return true;
    }
    scan.stage = ended;
    return false;
}

bool push_exponent(NumberScan& scan, unsigned char byte) {
    if (scan.stage == exponent_mark && (byte == '+' || byte == '-')) {
        scan.exponent_negative = byte == '-';
        scan.stage = exponent_sign;
        return true;
    }
    if (!is_digit(byte)) {
        scan.stage = ended;
        return false;
    }
    scan.stage = exponent_digits;
    scan.exponent = saturate(scan.exponent * 10 + (byte - '0'), exponent_cap);
    return true;
}

bool push_word(NumberScan& scan, unsigned char byte) {
    const char* word_text = scan.word_first == 'I' ? "INF" : "NAN";
    if (scan.word_length < 3 && byte == static_cast<unsigned char>(word_text[scan.word_length])) {
        ++scan.word_length;
        return true;
    }
    scan.stage = ended;
    return false;
}

double with_sign(const NumberScan& scan, double magnitude) {
    return scan.negative ? -magnitude : magnitude;
}

double word_value(const NumberScan& scan) {
    if (scan.word_length < 3) {
        return 0.0;
    }
    if (scan.word_first == 'I') {
        return with_sign(scan, std::numeric_limits<double>::infinity());
    }
    return with_sign(scan, std::numeric_limits<double>::signaling_NaN());
}

// Hands the kept digits, as 0.digits e X, to the correctly rounding
// standard conversion.
double digits_value(const NumberScan& scan) {
    const std::int64_t signed_exponent = scan.exponent_negative ? -scan.exponent : scan.exponent;
    const std::int64_t decimal_exponent =
        saturate(scan.point_exponent + signed_exponent, printed_exponent_cap);

    char text[kept_significant_digits + 16];
    std::size_t length = 0;
    text[length++] = '0';
    text[length++] = '.';
    std::memcpy(text + length, scan.digits, static_cast<std::size_t>(scan.digit_count));
    length += static_cast<std::size_t>(scan.digit_count);
    if (scan.sticky) {
        text[length++] = '1';
    }
    text[length++] = 'e';
    const auto printed = std::to_chars(text + length, text + sizeof text, decimal_exponent);
    length = static_cast<std::size_t>(printed.ptr - text);

    double magnitude = 0.0;
    const auto converted = std::from_chars(text, text + length, magnitude);
    if (converted.ec == std::errc::result_out_of_range) {
        // 0.digits x 10^X with X <= 0 is below 1: out of range means too small.
        magnitude = decimal_exponent > 0 ? std::numeric_limits<double>::max() : 0.0;
    }
    return with_sign(scan, magnitude);
}

} // namespace

void number_scan_begin(NumberScan& scan) {
    scan.stage = leading;
    scan.negative = false;
    scan.any_digit = false;
    scan.sticky = false;
    scan.exponent_negative = false;
    scan.word_length = 0;
    scan.word_first = 0;
    scan.digit_count = 0;
    scan.point_exponent = 0;
    scan.exponent = 0;
}

bool number_scan_push(NumberScan& scan, unsigned char byte) {
    switch (scan.stage) {
    case leading:
        if (is_skipped_blank(byte)) {
            return true;
        }
        if (byte == '+' || byte == '-') {
            scan.negative = byte == '-';
            scan.stage = after_sign;
            return true;
        }
        scan.stage = integer_digits;
        return push_mantissa(scan, byte);
    case after_sign:
        if (byte == 'I' || byte == 'N') {
            scan.word_first = static_cast<char>(byte);
            scan.word_length = 1;
            scan.stage = word;
            return true;
        }
        scan.stage = integer_digits;
        return push_mantissa(scan, byte);
    case integer_digits:
    case fraction_digits:
        return push_mantissa(scan, byte);
    case exponent_mark:
    case exponent_sign:
    case exponent_digits:
        return push_exponent(scan, byte);
    case word:
        return push_word(scan, byte);
    default:
        return false;
    }
}

double number_scan_value(const NumberScan& scan) {
    if (scan.word_length > 0) {
        return word_value(scan);
    }
    if (scan.digit_count == 0) {
        // No number at all gives 0; digits that are all zeros keep the sign.
        return scan.any_digit ? with_sign(scan, 0.0) : 0.0;
    }
    // The conversion's own flags (inexact, and an overflow that some
    // conversions raise on purpose) are no faults of the program.
    std::fenv_t saved;
    std::feholdexcept(&saved);
    const double value = digits_value(scan);
    std::fesetenv(&saved);
    return value;
}

double to_number(const char* text, std::size_t length) {
    NumberScan scan;
    number_scan_begin(scan);
    for (std::size_t i = 0;
         i < length && number_scan_push(scan, static_cast<unsigned char>(text[i])); ++i) {
    }
    return number_scan_value(scan);
}

double to_number(const char* text) {
    return to_number(text, std::strlen(text));
}

} // namespace orbpos
