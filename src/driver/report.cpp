/*
 * Formats the four position values on standard output and puts the messages on standard error. The
 * mode taken from the date argument picks the format: labelled values share one line, exponent
 * values get a line each. Write failures are returned as an error number, which write_write_error
 * can later turn into text.
 */
#include "driver/report.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orbpos {
namespace {

// Shift-JIS texts: L is 82 6B, lambda 83 C9, beta 83 C0, R 82 71, and the
// half-width semi-voiced mark DF serves as the degree sign.
constexpr const char* labelled_formats[4] = {
    "\x82\x6B = %10.6f\xDF  ",
    "\x83\xC9 = %10.6f\xDF  ",
    "\x83\xC0 = %9.6f\xDF  ",
    "\x82\x71 = %11.7f\n",
};
// Sixteen digits after the point make 17 significant digits, enough to read back the same double.
constexpr const char* exponent_format = "%23.16E\n";

// " が見つかりません\n" and " 中のデータの個数が足りません\n" in Shift-JIS.
constexpr const char* not_found_text =
    " \x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n";
constexpr const char* too_few_values_text =
    " \x92\x86\x82\xCC\x83\x66\x81\x5B\x83\x5E\x82\xCC\x8C\xC2\x90\x94\x82\xAA\x91\xAB\x82\xE8"
    "\x82\xDC\x82\xB9\x82\xF1\n";

// Standard error is the last resort: a message that cannot be written is lost.
void write_error_text(const char* text) {
    (void)std::fputs(text, stderr);
}

} // namespace

OutputMode output_mode_of(const char* first_date_argument) {
    // The search is case-sensitive: 2.4515E6 selects exponent mode, 2.4515e6 labelled mode.
    return std::strchr(first_date_argument, 'E') != nullptr ? OutputMode::exponent
                                                            : OutputMode::labelled;
}

int write_report(const HelioPosition& position, OutputMode mode) {
    const double values[4] = {position.mean_longitude, position.longitude, position.latitude,
                              position.radius};
    int first_error = 0;
    errno = 0;
    for (int i = 0; i < 4; ++i) {
        const char* format = mode == OutputMode::exponent ? exponent_format : labelled_formats[i];
        // A failure does not stop the loop; the first error number is kept, with EIO standing in
        // when errno is still 0, since 0 would mean success.
        if (std::printf(format, values[i]) < 0 && first_error == 0) {
            first_error = errno != 0 ? errno : EIO;
        }
    }
    // Output is buffered, so an error may show up only at the flush; clearing errno keeps an older
    // value from being reported for it.
    errno = 0;
    if (std::fflush(stdout) != 0 && first_error == 0) {
        first_error = errno != 0 ? errno : EIO;
    }
    return first_error;
}

void write_usage() {
    write_error_text("usage: orbpos file date\n");
}

void write_not_found(const char* argument) {
    write_error_text(argument);
    write_error_text(not_found_text);
}

void write_too_few_values(const char* argument) {
    write_error_text(argument);
    write_error_text(too_few_values_text);
}

void write_fault(FpFault fault) {
    write_fault_lines(fault);
}

void write_no_fault_traps() {
    write_error_text("orbpos: floating-point traps cannot be enabled\n");
}

void write_write_error(int error_number) {
    (void)std::fprintf(stderr, "orbpos: write error: %s\n", std::strerror(error_number));
}

} // namespace orbpos
