// The frame that the commands computing rows over a span of dates
// (orbpos-table, orbpos-sky) share: their element file, their rows
// computed a batch at a time under the fault trap and written as whole
// rows, and the one place where an outcome becomes a message and a status.
// Each command keeps its own arguments, its rows' computation and format,
// and outcomes of its own, which it reports through report_own.
#pragma once

#include "base/fp_fault.hpp"
#include "base/row_output.hpp"
#include "base/table_span.hpp"
#include "elements/element_file.hpp"
#include "elements/element_notes.hpp"
#include "elements/stale_elements.hpp"

#include <cstddef>
#include <cstdint>

namespace orbpos {

enum class SpanOutcome {
    written,
    usage,
    bad_date,
    bad_step,
    step_below_resolution,
    end_before_start,
    too_many_rows,
    not_found,
    too_few_values,
    fault,
    no_fault_traps,
    row_failed, // a row has no value: the reason is row_failure
    interrupted,
    write_failed,
    broken_pipe,
    own // one of the command's own outcomes, which report_own says
};

// Everything the frame works on in one run, and what its report names.
struct SpanRun {
    const char* usage;         // the usage line
    const char* file_argument; // the element file as given
    const char* bad_argument;  // the argument a bad_date, bad_step or step_below_resolution names
    const char* date_reason;   // why a bad_date is one, or nullptr for the usual words
    TableSpan span;
    ElementFile file;
    StaleElementsWarning stale;
    FpFault fault;
    double fault_jd;         // the JD of the row that faulted or failed, days
    const char* row_failure; // why that row has no value
    RowOutput out;           // the rows on their way to standard output
    // A JD as the command's messages write it.
    char* (*put_jd)(double julian_day, char* text);
    // Says an own outcome of the command and returns its exit status.
    int (*report_own)(const void* command);
    const void* command;
};

// Rows [first_row, first_row + rows) of the span, computed under one
// trapped step.
struct SpanBatch {
    std::int64_t first_row;
    int rows;
    // Rows computed; read after a fault, so stored through a volatile.
    volatile int done;
    // Set where the row after the done ones has no value: why.
    const char* failure;
};

// The command's part in computing and writing the rows.
struct SpanRows {
    void* command;
    int rows_per_batch;        // rows computed under one trapped step
    std::size_t row_bytes_max; // the longest row put_row writes
    // Called before each batch is computed, or nullptr.
    void (*before_batch)(void* command, const SpanBatch& batch);
    // Computes the batch's rows, counting each in batch.done, and stops
    // at a row that has no value (batch.failure).  It runs trapped, so it
    // may make no call that allocates, locks or unwinds (run_trapping_faults).
    void (*compute)(void* command, SpanBatch& batch);
    // Writes row `index` of the computed batch at text and returns its
    // bytes; the place to warn of a date outside the elements' span.
    std::size_t (*put_row)(void* command, int index, char* text);
};

// The outcome of a span that make_table_span refused, or written.
SpanOutcome span_outcome_of(SpanCheck check);

// The outcome of a write of rows.
SpanOutcome span_outcome_of(WriteResult result);

// Loads the element file run.file_argument, found as orbpos finds it, and
// its notes into *notes and run.stale (for the warning on rows outside
// its span); the file is closed again whatever the load gives.
// Returns written, not_found or too_few_values.
SpanOutcome read_span_elements(SpanRun& run, ElementNotes* notes);

// Computes every row of run.span, batch by batch, and writes each batch's
// rows after what run.out holds (the header).  A floating-point fault or a
// row without a value ends the rows after the ones before it are written
// (fault, no_fault_traps, row_failed); a break ends them after the rows
// computed by then are written, or at the next whole row if it comes while
// the writing waits (interrupted).
SpanOutcome compute_and_write_rows(SpanRun& run, const SpanRows& rows);

// The one place where an outcome of the frame becomes a message on
// standard error and an exit status: 0, 1, 2 (a break) or 3 (a fault).
int report_span_outcome(const SpanRun& run, SpanOutcome outcome);

} // namespace orbpos
