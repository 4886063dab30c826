/*
 * Computes a table over a span of dates batch by batch with floating-point faults trapped, gathers
 * the rows in a buffered output, and turns whatever ended the run into a message and an exit
 * status. The SpanRows callbacks supply the arithmetic and the row text, so the loop here knows
 * nothing of what a row holds. Stages hand back a SpanOutcome, in which written means carry on,
 * and leave the details for the message in the SpanRun. Reporting therefore needs the same SpanRun
 * that the failing stage filled in.
 */
#include "span/span_command.hpp"

#include "base/command_options.hpp"
#include "base/console_break.hpp"
#include "base/date_text.hpp"
#include "base/exit_status.hpp"
#include "base/message.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orbpos {
namespace {

// One batch's computation as run_trapping_faults takes it.
struct TrappedBatch {
    const SpanRows* rows;
    SpanBatch* batch;
};

// The batch is reached through a pointer, so what compute stored in it before a fault, above all
// done, is still there for write_batch.
void compute_trapped(void* context) {
    const TrappedBatch& trapped = *static_cast<TrappedBatch*>(context);
    trapped.rows->compute(trapped.rows->command, *trapped.batch);
}

// Writes the rows of one computed batch, up to the first that faulted.
SpanOutcome write_batch(SpanRun& run, const SpanRows& rows, const SpanBatch& batch) {
    for (int i = 0; i < batch.done; ++i) {
        // Room comes first because put_row writes straight into the block and is given no limit;
        // row_bytes_max has to cover the longest row.
        const SpanOutcome room = span_outcome_of(reserve_rows(run.out, rows.row_bytes_max));
        if (room != SpanOutcome::written) {
            return room;
        }
        run.out.used += rows.put_row(rows.command, i, run.out.block + run.out.used);
    }
    return SpanOutcome::written;
}

// The rows before a fault or a row without a value are written out, then
// it is reported.
SpanOutcome end_at_row(SpanRun& run, const SpanBatch& batch) {
    // done counts the good rows, so it is also the index of the bad one: with first_row 200 and
    // done 7, rows 200 to 206 are written and row 207 is reported.
    run.fault_jd = table_row_jd(run.span, batch.first_row + batch.done);
    run.row_failure = batch.failure;
    const SpanOutcome flushed = span_outcome_of(flush_rows(run.out));
    // A failed write outranks the fault, since the rows before it did not all get out.
    if (flushed != SpanOutcome::written) {
        return flushed;
    }
    // Without a fault, the caller came here because batch.failure is set, so row_failed always has
    // a text to report.
    if (run.fault == FpFault::none) {
        return SpanOutcome::row_failed;
    }
    return run.fault == FpFault::trap_unavailable ? SpanOutcome::no_fault_traps
                                                  : SpanOutcome::fault;
}

void write_fault_at(const SpanRun& run) {
    // put_jd returns the end of its text without terminating it, so the text may take at most 31
    // characters.
    char jd_text[32];
    *run.put_jd(run.fault_jd, jd_text) = '\0';
    message("floating-point fault at JD %s", jd_text);
    write_fault_lines(run.fault);
}

} // namespace

SpanOutcome span_outcome_of(SpanCheck check) {
    switch (check) {
    case SpanCheck::valid:
        return SpanOutcome::written;
    case SpanCheck::end_before_start:
        return SpanOutcome::end_before_start;
    case SpanCheck::step_not_positive:
        return SpanOutcome::bad_step;
    case SpanCheck::step_below_resolution:
        return SpanOutcome::step_below_resolution;
    case SpanCheck::too_many_rows:
        break;
    }
    return SpanOutcome::too_many_rows;
}

SpanOutcome span_outcome_of(WriteResult result) {
    switch (result) {
    case WriteResult::written:
        return SpanOutcome::written;
    case WriteResult::broken_pipe:
        return SpanOutcome::broken_pipe;
    case WriteResult::interrupted:
        return SpanOutcome::interrupted;
    case WriteResult::failed:
        break;
    }
    return SpanOutcome::write_failed;
}

// The notes are read through the file's descriptor, so this has to happen before the close; they
// are left untouched unless the file loaded. The close is made whatever the result.
SpanOutcome read_span_elements(SpanRun& run, ElementNotes* notes) {
    const SearchList dirs = make_search_list(std::getenv("ASTRPATH"));
    const ElementFileLoad loaded = load_element_file(run.file_argument, dirs, run.file);
    if (loaded == ElementFileLoad::loaded) {
        *notes = read_element_notes(run.file.lookup.fd);
        run.stale = stale_elements_warning(run.file.name, *notes);
    }
    close_element_file(run.file);
    switch (loaded) {
    case ElementFileLoad::loaded:
        return SpanOutcome::written;
    case ElementFileLoad::not_found:
        return SpanOutcome::not_found;
    case ElementFileLoad::too_few_values:
        break;
    }
    return SpanOutcome::too_few_values;
}

SpanOutcome compute_and_write_rows(SpanRun& run, const SpanRows& rows) {
    SpanBatch batch = {};
    TrappedBatch trapped = {&rows, &batch};
    for (std::int64_t row = 0; row < run.span.rows; row += rows.rows_per_batch) {
        batch.first_row = row;
        // The last batch may be short: 250 rows at 100 a batch give 100, 100 and 50. The minimum
        // is taken in 64 bits, before the narrowing to int.
        batch.rows =
            static_cast<int>(std::min<std::int64_t>(rows.rows_per_batch, run.span.rows - row));
        // The batch is reused, so a count left from the last one would pass off old rows as new if
        // a fault came before the first row.
        batch.done = 0;
        batch.failure = nullptr;
        // This hook runs outside the fault trapping, unlike compute.
        if (rows.before_batch != nullptr) {
            rows.before_batch(rows.command, batch);
        }
        run.fault = run_trapping_faults(compute_trapped, &trapped);
        const SpanOutcome written = write_batch(run, rows, batch);
        if (written != SpanOutcome::written) {
            return written;
        }
        if (run.fault != FpFault::none || batch.failure != nullptr) {
            return end_at_row(run, batch);
        }
        // A break is looked for once per batch, so rows_per_batch also sets how long one can go
        // unanswered.
        if (break_requested()) {
            (void)flush_rows(run.out); // what was computed goes out
            return SpanOutcome::interrupted;
        }
    }
    const SpanOutcome flushed = span_outcome_of(flush_rows(run.out));
    // Asked after the flush, so a break that arrives during it counts, and it outranks a write
    // error.
    return break_requested() ? SpanOutcome::interrupted : flushed;
}

int report_span_outcome(const SpanRun& run, SpanOutcome outcome) {
    switch (outcome) {
    case SpanOutcome::written:
        return status_success;
    case SpanOutcome::usage:
        return usage_error(run.usage);
    case SpanOutcome::bad_date:
        message("%s: %s", run.bad_argument,
                run.date_reason != nullptr ? run.date_reason : malformed_date_reason);
        return status_failure;
    case SpanOutcome::bad_step:
        message("%s: the step is not a positive number of days", run.bad_argument);
        return status_failure;
    case SpanOutcome::step_below_resolution:
        message("%s: the step is below the resolution of the dates", run.bad_argument);
        return status_failure;
    case SpanOutcome::end_before_start:
        message("the end is before the start");
        return status_failure;
    case SpanOutcome::too_many_rows:
        message("more than %lld rows", static_cast<long long>(most_table_rows));
        return status_failure;
    case SpanOutcome::not_found:
        message("%s: element file not found", run.file_argument);
        return status_failure;
    case SpanOutcome::too_few_values:
        message("%s: fewer than 25 values in the element file", run.file_argument);
        return status_failure;
    case SpanOutcome::fault:
        write_fault_at(run);
        return status_fault;
    case SpanOutcome::no_fault_traps:
        message("floating-point traps cannot be enabled");
        return status_fault;
    case SpanOutcome::row_failed: {
        char jd[32];
        *run.put_jd(run.fault_jd, jd) = '\0';
        message("JD %s: %s", jd, run.row_failure);
        return status_failure;
    }
    case SpanOutcome::interrupted:
        return status_break;
    case SpanOutcome::write_failed:
        // Uses the error number kept in the output, as errno itself may have changed since the
        // write.
        message("write error: %s", std::strerror(run.out.error));
        return status_failure;
    case SpanOutcome::broken_pipe:
        return status_failure; // a closed pipe ends a filter quietly
    case SpanOutcome::own:
        return run.report_own != nullptr ? run.report_own(run.command) : status_failure;
    }
    return status_failure;
}

} // namespace orbpos
