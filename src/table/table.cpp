#include "table/table.hpp"

#include "base/command_options.hpp"
#include "base/console_break.hpp"
#include "base/exit_status.hpp"
#include "base/finite_number.hpp"
#include "base/fp_fault.hpp"
#include "base/message.hpp"
#include "base/table_span.hpp"
#include "base/time_scale.hpp"
#include "elements/element_file.hpp"
#include "elements/element_notes.hpp"
#include "elements/stale_elements.hpp"
#include "orbit/position.hpp"
#include "table/table_output.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unistd.h>
#include <utility>

namespace orbpos {
namespace {

// Rows computed under one trapped step: enough to make the trap's set-up
// cost nothing, few enough that a break is seen within milliseconds.
constexpr int rows_per_batch = 512;

enum class Outcome {
    written,
    usage,
    bad_argument,
    bad_step,
    step_below_resolution,
    end_before_start,
    too_many_rows,
    not_found,
    too_few_values,
    fault,
    no_fault_traps,
    interrupted,
    write_failed,
    broken_pipe
};

struct Batch {
    const ElementSet* elements;
    const TableSpan* span;
    std::int64_t first_row;
    int rows;
    double julian_days[rows_per_batch];
    HelioPosition positions[rows_per_batch];
    // Rows completed; read after a fault, so stored through a volatile.
    volatile int done;
};

// Everything one run works on.
struct Table {
    bool exponent;
    const char* file_argument;
    const char* bad_argument; // the argument a bad_argument outcome names
    const char* date_reason;  // why a bad date is one
    TableSpan span;
    ElementFile file;
    StaleElementsWarning stale;
    FpFault fault;
    double fault_jd;
    Batch batch;
    TableOutput out;
};

void batch_step(void* context) {
    Batch& batch = *static_cast<Batch*>(context);
    for (int i = 0; i < batch.rows; ++i) {
        const double jd = table_row_jd(*batch.span, batch.first_row + i);
        batch.julian_days[i] = jd;
        batch.positions[i] = compute_position(*batch.elements, jd);
        batch.done = i + 1;
    }
}

// Any finite number: the span decides whether it is a step (a single row needs none).
bool parse_step(const char* text, double* step_days) {
    return parse_finite(text, text + std::strlen(text), step_days);
}

constexpr const char* usage = "usage: orbpos-table [-E] file start end step";

// -E, then exactly FILE START END STEP; the options end at the file, so a
// date such as -100 after it is an operand.
Outcome read_arguments(Table& table, int argc, char* argv[]) {
    int option = 0;
    while ((option = next_option(argc, argv, "E", usage)) != -1) {
        if (option != 'E') {
            return Outcome::usage;
        }
        table.exponent = true;
    }
    const int first = optind;
    if (argc - first != 4) {
        return Outcome::usage;
    }
    table.file_argument = argv[first];
    double start_jd = 0;
    double end_jd = 0;
    double step_days = 0;
    for (const auto& [text, value] :
         {std::pair{argv[first + 1], &start_jd}, std::pair{argv[first + 2], &end_jd}}) {
        table.date_reason = read_tt_date_text(text, value);
        if (table.date_reason != nullptr) {
            table.bad_argument = text;
            return Outcome::bad_argument;
        }
    }
    table.bad_argument = argv[first + 3];
    if (!parse_step(argv[first + 3], &step_days)) {
        return Outcome::bad_step;
    }
    switch (make_table_span(start_jd, end_jd, step_days, &table.span)) {
    case SpanCheck::valid:
        return Outcome::written;
    case SpanCheck::end_before_start:
        return Outcome::end_before_start;
    case SpanCheck::step_not_positive:
        return Outcome::bad_step;
    case SpanCheck::step_below_resolution:
        return Outcome::step_below_resolution;
    case SpanCheck::too_many_rows:
        break;
    }
    return Outcome::too_many_rows;
}

// The elements, and the file's validity span for the warning on rows outside it.
Outcome read_elements(Table& table) {
    const SearchList dirs = make_search_list(std::getenv("ASTRPATH"));
    const ElementFileLoad loaded = load_element_file(table.file_argument, dirs, table.file);
    if (loaded == ElementFileLoad::loaded) {
        table.stale =
            stale_elements_warning(table.file.name, read_element_notes(table.file.lookup.fd));
    }
    close_element_file(table.file);
    switch (loaded) {
    case ElementFileLoad::loaded:
        return Outcome::written;
    case ElementFileLoad::not_found:
        return Outcome::not_found;
    case ElementFileLoad::too_few_values:
        break;
    }
    return Outcome::too_few_values;
}

Outcome outcome_of(WriteResult result) {
    switch (result) {
    case WriteResult::written:
        return Outcome::written;
    case WriteResult::broken_pipe:
        return Outcome::broken_pipe;
    case WriteResult::interrupted:
        return Outcome::interrupted;
    case WriteResult::failed:
        break;
    }
    return Outcome::write_failed;
}

// Writes the rows of one computed batch, up to the first that faulted.
Outcome write_batch(Table& table) {
    for (int i = 0; i < table.batch.done; ++i) {
        check_row_date(table.stale, table.batch.julian_days[i]);
        const WriteResult result =
            table_add_row(table.out, table.batch.julian_days[i], table.batch.positions[i]);
        if (result != WriteResult::written) {
            return outcome_of(result);
        }
    }
    return Outcome::written;
}

Outcome compute_and_write_rows(Table& table) {
    Batch& batch = table.batch;
    batch.elements = &table.file.elements;
    batch.span = &table.span;
    for (std::int64_t row = 0; row < table.span.rows; row += rows_per_batch) {
        batch.first_row = row;
        batch.rows =
            static_cast<int>(std::min<std::int64_t>(rows_per_batch, table.span.rows - row));
        batch.done = 0;
        table.fault = run_trapping_faults(batch_step, &batch);
        const Outcome written = write_batch(table);
        if (written != Outcome::written) {
            return written;
        }
        if (table.fault != FpFault::none) {
            // The rows before the fault are written out, then it is reported.
            table.fault_jd = table_row_jd(table.span, row + batch.done);
            const Outcome flushed = outcome_of(table_flush(table.out));
            if (flushed != Outcome::written) {
                return flushed;
            }
            return table.fault == FpFault::trap_unavailable ? Outcome::no_fault_traps
                                                            : Outcome::fault;
        }
        if (break_requested()) {
            (void)table_flush(table.out); // what was computed goes out
            return Outcome::interrupted;
        }
    }
    const Outcome flushed = outcome_of(table_flush(table.out));
    return break_requested() ? Outcome::interrupted : flushed;
}

Outcome run_steps(Table& table, int argc, char* argv[]) {
    const Outcome arguments = read_arguments(table, argc, argv);
    if (arguments != Outcome::written) {
        return arguments;
    }
    const Outcome elements = read_elements(table);
    if (elements != Outcome::written) {
        return elements;
    }
    begin_output();
    table.out.exponent = table.exponent;
    table_add_header(table.out);
    return compute_and_write_rows(table);
}

void write_fault_at(FpFault fault, double julian_day) {
    char jd_text[32];
    const auto converted = std::to_chars(jd_text, jd_text + sizeof jd_text - 1, julian_day);
    *converted.ptr = '\0';
    message("floating-point fault at JD %s", jd_text);
    write_fault_lines(fault);
}

// The one place where an outcome becomes a message and an exit status.
int report_outcome(const Table& table, Outcome outcome) {
    switch (outcome) {
    case Outcome::written:
        return status_success;
    case Outcome::usage:
        return usage_error(usage);
    case Outcome::bad_argument:
        message("%s: %s", table.bad_argument, table.date_reason);
        return status_failure;
    case Outcome::bad_step:
        message("%s: the step is not a positive number of days", table.bad_argument);
        return status_failure;
    case Outcome::step_below_resolution:
        message("%s: the step is below the resolution of the dates", table.bad_argument);
        return status_failure;
    case Outcome::end_before_start:
        message("the end is before the start");
        return status_failure;
    case Outcome::too_many_rows:
        message("more than %lld rows", static_cast<long long>(most_table_rows));
        return status_failure;
    case Outcome::not_found:
        message("%s: element file not found", table.file_argument);
        return status_failure;
    case Outcome::too_few_values:
        message("%s: fewer than 25 values in the element file", table.file_argument);
        return status_failure;
    case Outcome::fault:
        write_fault_at(table.fault, table.fault_jd);
        return status_fault;
    case Outcome::no_fault_traps:
        message("floating-point traps cannot be enabled");
        return status_fault;
    case Outcome::interrupted:
        return status_break;
    case Outcome::write_failed:
        message("write error: %s", std::strerror(table.out.error));
        return status_failure;
    case Outcome::broken_pipe:
        return status_failure; // a closed pipe ends a filter quietly
    }
    return status_failure;
}

} // namespace

int run_table(int argc, char* argv[]) {
    install_break_handler();
    // Static to keep its megabyte of output block off the stack; so there is
    // one run per process.
    static Table table;
    table.file.lookup.fd = -1;
    const int status = report_outcome(table, run_steps(table, argc, argv));
    close_element_file(table.file);
    return status;
}

} // namespace orbpos
