#include "fit/fit.hpp"

#include "base/command_options.hpp"
#include "base/console_break.hpp"
#include "base/exit_status.hpp"
#include "base/finite_number.hpp"
#include "base/message.hpp"
#include "base/named_input.hpp"
#include "base/table_span.hpp"
#include "base/time_scale.hpp"
#include "base/write_whole.hpp"
#include "ephemeris/find_kernel.hpp"
#include "ephemeris/spk_kernel.hpp"
#include "fit/element_fit.hpp"
#include "fit/ephemeris_table.hpp"
#include "fit/fitted_text.hpp"
#include "fit/kernel_rows.hpp"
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
    const char* kernel = nullptr; // -K: the kernel's path as given
    const char* body = nullptr;   // -b: the kernel's body to fit, instead of a table
    int body_id = 0;              // its NAIF id
    const char* dates[3] = {};    // with -b: START END [STEP] as given
};

// The step between the rows read from a kernel without one, days.
constexpr double default_kernel_step_days = 1.0;

bool parse_number(const char* text, double* value) {
    return parse_finite(text, text + std::strlen(text), value);
}

constexpr const char* usage =
    "usage: orbpos-fit [-o file] [-k degree] [-e epoch] [-c comment] table\n"
    "       orbpos-fit [-o file] [-k degree] [-e epoch] [-c comment] [-K kernel] -b body start "
    "end\n"
    "                  [step]";

bool read_options(Options& options, int argc, char* argv[]) {
    int option = 0;
    double value = 0;
    while ((option = next_option(argc, argv, "o:k:e:c:K:b:", usage)) != -1) {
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
        case 'K':
            options.kernel = optarg;
            break;
        case 'b':
            options.body = optarg;
            options.body_id = kernel_body_id(optarg);
            break;
        default:
            return false;
        }
    }
    const int operands = argc - optind;
    if (options.body == nullptr) {
        if (options.kernel != nullptr || operands != 1) {
            return false;
        }
        options.table = argv[optind];
        return true;
    }
    if (operands != 2 && operands != 3) {
        return false;
    }
    for (int i = 0; i < operands; ++i) {
        options.dates[i] = argv[optind + i];
    }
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
    return check_table_rows(*rows);
}

// Whether a given epoch lies within the rows' span: the reason if not.
std::string check_epoch(const Options& options, const std::vector<EphemerisRow>& rows) {
    const double first = rows.front().julian_day;
    const double last = rows.back().julian_day;
    if (options.epoch_given && !(options.epoch_jd >= first && options.epoch_jd <= last)) {
        return "the epoch JD " + julian_day_text(options.epoch_jd) +
               " lies outside the table's span, JD " + julian_day_text(first) + " to " +
               julian_day_text(last);
    }
    return {};
}

// The dates of -b's START END [STEP], read as TDB Julian Days.
std::string read_kernel_span(const Options& options, TableSpan* span) {
    double jd[2] = {};
    for (int i = 0; i < 2; ++i) {
        const char* reason = read_tt_date_text(options.dates[i], &jd[i]);
        if (reason != nullptr) {
            return std::string(options.dates[i]) + ": " + reason;
        }
    }
    double step_days = default_kernel_step_days;
    // The default step is named as a given one would be.
    const std::string step_text = options.dates[2] != nullptr ? options.dates[2] : "1";
    if (options.dates[2] != nullptr && !parse_number(options.dates[2], &step_days)) {
        return step_text + ": the step is not a positive number of days";
    }
    switch (make_table_span(jd[0], jd[1], step_days, span)) {
    case SpanCheck::valid:
        return {};
    case SpanCheck::end_before_start:
        return "the end is before the start";
    case SpanCheck::step_not_positive:
        return step_text + ": the step is not a positive number of days";
    case SpanCheck::step_below_resolution:
        return step_text + ": the step is below the resolution of the dates";
    case SpanCheck::too_many_rows:
        break;
    }
    return "more than " + std::to_string(most_table_rows) + " rows";
}

// The rows of -b's body from the kernel, checked for a fit; *source names
// them for messages and the file ("mars in KERNEL").
std::string read_body_rows(const Options& options, const std::string& kernel_path,
                           std::vector<EphemerisRow>* rows, std::string* source) {
    *source = std::string(options.body) + " in " + kernel_path;
    TableSpan span = {};
    std::string problem = read_kernel_span(options, &span);
    if (!problem.empty()) {
        return problem;
    }
    SpkKernel kernel;
    if (!open_spk_kernel(kernel_path.c_str(), &kernel, &problem)) {
        return kernel_path + ": " + problem;
    }
    problem = read_kernel_rows(&kernel, options.body_id, span, rows);
    close_spk_kernel(&kernel);
    if (problem.empty()) {
        problem = check_table_rows(*rows);
    }
    return problem.empty() ? problem : *source + ": " + problem;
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
    if (options.body != nullptr && options.body_id == 0) {
        return fail(std::string("-b: ") + options.body + ": not a body of the kernel (" +
                    kernel_body_names + ")");
    }
    std::string kernel_path;
    if (options.body != nullptr) {
        std::string kernel_problem;
        if (!find_kernel(options.kernel, &kernel_path, &kernel_problem)) {
            return fail(kernel_problem);
        }
    }
    const std::string input = options.body != nullptr ? kernel_path : options.table;
    if (options.output != nullptr) {
        const std::string place_problem = check_replaceable(options.output);
        if (!place_problem.empty()) {
            return fail(place_problem);
        }
        if (names_the_table(options.output, input.c_str())) {
            return fail(std::string(options.output) + ": the " +
                        (options.body != nullptr ? "kernel" : "table") +
                        " itself: the fit would replace it");
        }
    }
    std::vector<EphemerisRow> rows;
    std::string source_name = input;
    std::string rows_problem;
    if (options.body != nullptr) {
        rows_problem = read_body_rows(options, kernel_path, &rows, &source_name);
    } else {
        rows_problem = read_rows(options, &rows);
        if (!rows_problem.empty()) {
            rows_problem = source_name + ": " + rows_problem;
        }
    }
    if (rows_problem.empty()) {
        rows_problem = check_epoch(options, rows);
        if (!rows_problem.empty()) {
            rows_problem = source_name + ": " + rows_problem;
        }
    }
    if (!rows_problem.empty()) {
        return fail(rows_problem);
    }
    const double epoch = options.epoch_given ? options.epoch_jd : middle_epoch(rows);
    const ElementFit fit = fit_elements(rows, options.degree, epoch);
    if (!fit.problem.empty()) {
        return fail(source_name + ": " + fit.problem);
    }
    std::string text;
    const FitSource source = {source_name.c_str(), options.comment, options.degree};
    const std::string text_problem = fitted_text(source, rows, fit, &text);
    if (!text_problem.empty()) {
        return fail(source_name + ": " + text_problem);
    }
    if (options.output == nullptr) {
        return write_standard_output(text);
    }
    const std::string write_problem = replace_file(options.output, text.data(), text.size());
    return write_problem.empty() ? status_success : fail(write_problem);
}

} // namespace orbpos
