#include "fit/fit.hpp"

#include "base/command_options.hpp"
#include "base/console_break.hpp"
#include "base/exit_status.hpp"
#include "base/finite_number.hpp"
#include "base/message.hpp"
#include "base/named_input.hpp"
#include "base/time_scale.hpp"
#include "base/write_whole.hpp"
#include "fit/element_fit.hpp"
#include "fit/ephemeris_table.hpp"
#include "fit/fitted_text.hpp"
#include "fit/replace_file.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orbpos {
namespace {

struct Options {
    int degree = default_fit_degree;
    bool epoch_given = false;
    double epoch_jd = 0;
    const char* epoch_text = nullptr;   // -e as given
    const char* epoch_reason = nullptr; // why it is no date, where it has the form of one
    const char* comment = nullptr;
    const char* output = nullptr; // -o: the file to write, else standard output
    const char* table = nullptr;
};

bool parse_number(const char* text, double* value) {
    return parse_finite(text, text + std::strlen(text), value);
}

constexpr const char* usage =
    "usage: orbpos-fit [-o file] [-k degree] [-e epoch] [-c comment] table";

bool read_options(Options& options, int argc, char* argv[]) {
    int option = 0;
    double value = 0;
    while ((option = next_option(argc, argv, "o:k:e:c:", usage)) != -1) {
        switch (option) {
        case 'o':
            options.output = optarg;
            break;
        case 'k':
            if (!parse_number(optarg, &value) || (value != 1 && value != 2 && value != 3)) {
                return false;
            }
            options.degree = static_cast<int>(value);
            break;
        case 'e':
            options.epoch_text = optarg;
            options.epoch_reason = read_tt_date_text(optarg, &options.epoch_jd);
            if (options.epoch_reason != nullptr) {
                // A text that is no date at all is a usage error.
                if (options.epoch_reason == malformed_date_reason) {
                    options.epoch_reason = nullptr;
                }
                return false;
            }
            options.epoch_given = true;
            break;
        case 'c':
            // One comment line: a line feed would start a value line, and
            // byte 1A would end the file's text for orbpos.
            if (std::strpbrk(optarg, "\n\x1A") != nullptr) {
                return false;
            }
            options.comment = optarg;
            break;
        default:
            return false;
        }
    }
    if (argc - optind != 1) {
        return false;
    }
    options.table = argv[optind];
    return true;
}

// The middle date of the table, rounded to a whole day .5 (0h), or the
// middle itself where that day's start lies outside a span shorter than a
// day: an epoch outside the span is refused when given.
double middle_epoch(const std::vector<EphemerisRow>& rows) {
    const double first = rows.front().julian_day;
    const double last = rows.back().julian_day;
    const double middle = (first + last) / 2;
    const double day_start = std::floor(middle) + 0.5;
    return day_start >= first && day_start <= last ? day_start : middle;
}

// Whether -o names the table itself (or a link to it), which the file
// written would replace.
bool names_the_table(const char* output, const char* table) {
    struct stat output_status = {};
    struct stat table_status = {};
    // A table on standard input is the output's file if it was redirected
    // from it.
    const bool from_input = std::strcmp(table, "-") == 0;
    const bool table_known =
        from_input ? fstat(STDIN_FILENO, &table_status) == 0 && S_ISREG(table_status.st_mode)
                   : stat(table, &table_status) == 0;
    return table_known && stat(output, &output_status) == 0 &&
           output_status.st_dev == table_status.st_dev &&
           output_status.st_ino == table_status.st_ino;
}

int fail(const std::string& reason) {
    message("%s", reason.c_str());
    return status_failure;
}

// The shortest form of a Julian Day that reads back, for messages.
std::string julian_day_text(double julian_day) {
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, julian_day);
    return {text, written.ptr};
}

// The rows of the table named in options, checked for a fit.
std::string read_rows(const Options& options, std::vector<EphemerisRow>* rows) {
    NamedInput input;
    if (!open_named_input(options.table, &input)) {
        return std::strerror(errno);
    }
    std::string read_problem = read_ephemeris_table(input, rows);
    close_named_input(input);
    if (!read_problem.empty()) {
        return read_problem;
    }
    std::string rows_problem = check_table_rows(*rows);
    if (!rows_problem.empty()) {
        return rows_problem;
    }
    const double first = rows->front().julian_day;
    const double last = rows->back().julian_day;
    if (options.epoch_given && !(options.epoch_jd >= first && options.epoch_jd <= last)) {
        return "the epoch JD " + julian_day_text(options.epoch_jd) +
               " lies outside the table's span, JD " + julian_day_text(first) + " to " +
               julian_day_text(last);
    }
    return {};
}

// The file on standard output, written whole before a break ends the run:
// from here a break is only recorded, and a write it interrupts goes on.
int write_standard_output(const std::string& text) {
    begin_output();
    if (!write_whole(STDOUT_FILENO, text.data(), text.size())) {
        return fail(std::string("write error: ") + std::strerror(errno));
    }
    return break_requested() ? status_break : status_success;
}

} // namespace

int run_fit(int argc, char* argv[]) {
    // A break or stop ends the run with status 2, removing the temporary of -o.
    install_break_handler_for_files();
    Options options;
    if (!read_options(options, argc, argv)) {
        if (options.epoch_reason != nullptr) {
            return fail(std::string(options.epoch_text) + ": " + options.epoch_reason);
        }
        return usage_error(usage);
    }
    if (options.comment != nullptr && std::strlen(options.comment) > longest_fit_comment) {
        return fail("-c: the comment is longer than " + std::to_string(longest_fit_comment) +
                    " bytes, the most a comment line of the file holds");
    }
    if (options.output != nullptr) {
        const std::string place_problem = check_replaceable(options.output);
        if (!place_problem.empty()) {
            return fail(place_problem);
        }
        if (names_the_table(options.output, options.table)) {
            return fail(std::string(options.output) +
                        ": the table itself: the fit would replace it");
        }
    }
    std::vector<EphemerisRow> rows;
    const std::string rows_problem = read_rows(options, &rows);
    if (!rows_problem.empty()) {
        return fail(std::string(options.table) + ": " + rows_problem);
    }
    const double epoch = options.epoch_given ? options.epoch_jd : middle_epoch(rows);
    const ElementFit fit = fit_elements(rows, options.degree, epoch);
    if (!fit.problem.empty()) {
        return fail(std::string(options.table) + ": " + fit.problem);
    }
    std::string text;
    const FitSource source = {options.table, options.comment, options.degree};
    const std::string text_problem = fitted_text(source, rows, fit, &text);
    if (!text_problem.empty()) {
        return fail(std::string(options.table) + ": " + text_problem);
    }
    if (options.output == nullptr) {
        return write_standard_output(text);
    }
    const std::string write_problem = replace_file(options.output, text.data(), text.size());
    return write_problem.empty() ? status_success : fail(write_problem);
}

} // namespace orbpos
