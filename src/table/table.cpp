#include "table/table.hpp"

#include "base/command_options.hpp"
#include "base/console_break.hpp"
#include "base/exit_status.hpp"
#include "base/finite_number.hpp"
#include "base/table_span.hpp"
#include "base/time_scale.hpp"
#include "orbit/position.hpp"
#include "span/span_command.hpp"
#include "table/table_output.hpp"

#include <charconv>
#include <cstring>
#include <initializer_list>
#include <unistd.h>
#include <utility>

namespace orbpos {
namespace {

// Rows computed under one trapped step: enough to make the trap's set-up
// cost nothing, few enough that a break is seen within milliseconds.
constexpr int rows_per_batch = 512;

// Everything one run works on.  The arrays lie where they do, padding and
// all: at other offsets a row takes a third longer, for stalls in the C
// library's sinl and cosl that depend on where the arrays lie, not on the
// code.
struct Table { // NOLINT(clang-analyzer-optin.performance.Padding)
    bool exponent;
    alignas(64) double julian_days[rows_per_batch];
    alignas(64) HelioPosition positions[rows_per_batch];
    SpanRun run;
};

void compute_batch(void* command, SpanBatch& batch) {
    Table& table = *static_cast<Table*>(command);
    for (int i = 0; i < batch.rows; ++i) {
        const double jd = table_row_jd(table.run.span, batch.first_row + i);
        table.julian_days[i] = jd;
        table.positions[i] = compute_position(table.run.file.elements, jd);
        batch.done = i + 1;
    }
}

std::size_t put_row(void* command, int index, char* text) {
    Table& table = *static_cast<Table*>(command);
    check_row_date(table.run.stale, table.julian_days[index]);
    return put_table_row(table.exponent, table.julian_days[index], table.positions[index], text);
}

// The shortest text that reads back as the same double.
char* put_jd(double julian_day, char* text) {
    return std::to_chars(text, text + 31, julian_day).ptr;
}

// Any finite number: the span decides whether it is a step (a single row needs none).
bool parse_step(const char* text, double* step_days) {
    return parse_finite(text, text + std::strlen(text), step_days);
}

constexpr const char* usage = "usage: orbpos-table [-E] file start end step";

// -E, then exactly FILE START END STEP; the options end at the file, so a
// date such as -100 after it is an operand.
SpanOutcome read_arguments(Table& table, int argc, char* argv[]) {
    SpanRun& run = table.run;
    int option = 0;
    while ((option = next_option(argc, argv, "E", usage)) != -1) {
        if (option != 'E') {
            return SpanOutcome::usage;
        }
        table.exponent = true;
    }
    const int first = optind;
    if (argc - first != 4) {
        return SpanOutcome::usage;
    }
    run.file_argument = argv[first];
    double start_jd = 0;
    double end_jd = 0;
    double step_days = 0;
    for (const auto& [text, value] :
         {std::pair{argv[first + 1], &start_jd}, std::pair{argv[first + 2], &end_jd}}) {
        run.date_reason = read_tt_date_text(text, value);
        if (run.date_reason != nullptr) {
            run.bad_argument = text;
            return SpanOutcome::bad_date;
        }
    }
    run.bad_argument = argv[first + 3];
    if (!parse_step(argv[first + 3], &step_days)) {
        return SpanOutcome::bad_step;
    }
    return span_outcome_of(make_table_span(start_jd, end_jd, step_days, &run.span));
}

SpanOutcome run_steps(Table& table, int argc, char* argv[]) {
    const SpanOutcome arguments = read_arguments(table, argc, argv);
    if (arguments != SpanOutcome::written) {
        return arguments;
    }
    ElementNotes notes = {};
    const SpanOutcome elements = read_span_elements(table.run, &notes);
    if (elements != SpanOutcome::written) {
        return elements;
    }
    begin_output();
    table.run.out.used = put_table_header(table.run.out.block);
    const SpanRows rows = {&table,  rows_per_batch, table_row_bytes_max,
                           nullptr, compute_batch,  put_row};
    return compute_and_write_rows(table.run, rows);
}

} // namespace

int run_table(int argc, char* argv[]) {
    install_break_handler_with_stops();
    // Static to keep its megabyte of output block off the stack; so there is
    // one run per process.
    static Table table;
    table.run.usage = usage;
    table.run.file.lookup.fd = -1;
    table.run.put_jd = put_jd;
    return report_span_outcome(table.run, run_steps(table, argc, argv));
}

} // namespace orbpos
