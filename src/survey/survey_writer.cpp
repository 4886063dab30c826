/*
 * Writes computed blocks of rows to the output, says their refusals and keeps the run's totals,
 * then turns the outcome into a summary and an exit status. Blocks have to be passed to
 * write_chunk in the input's order, because totals.lines is the base for the line numbers in
 * messages. A block's rows are written before its messages are said and its lines counted, so the
 * totals cover rows that were really written. report_survey comes last and reads those totals.
 */
#include "survey/survey_writer.hpp"

#include "base/exit_status.hpp"
#include "base/message.hpp"
#include "catalogue/mpc_header.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace orbpos {
namespace {

// Says the refusals of a block's lines up to `through` and, if it is the
// run's first, the word on stale elements, in the lines' order, and counts
// those lines in the totals.
void say_lines(Writer& writer, const ChunkResult& result, const RowMark& through) {
    // Decided before the totals change below: the word on stale elements is said once a run, and
    // first_stale_index is used only if the part being counted has a stale line.
    const bool say_stale = through.stale > 0 && writer.totals.stale == 0;
    bool stale_said = false;
    const auto say_stale_before = [&](long index) {
        if (say_stale && !stale_said && result.first_stale_index < index) {
            message("%s:%ld: %s", writer.label, writer.totals.lines + result.first_stale_index + 1,
                    result.first_stale);
            stale_said = true;
        }
    };
    for (std::size_t i = 0; i < through.refusals; ++i) {
        const RefusedLine& refused = result.refusals[i];
        say_stale_before(refused.index);
        message("%s:%ld: %s", writer.label, writer.totals.lines + refused.index + 1,
                result.reasons_text.data() + refused.reason_at);
    }
    // Catches a stale line that comes after the last refusal, or a block without refusals.
    say_stale_before(through.lines);
    writer.totals.lines += through.lines;
    writer.totals.orbit_lines += through.orbit_lines;
    writer.totals.bodies += through.bodies;
    for (std::size_t i = 0; i < through.refusals; ++i) {
        // A warning is said like a refusal but is not counted as one, so it does not make the exit
        // status a failure.
        writer.totals.refused += result.refusals[i].warning ? 0 : 1;
    }
    writer.totals.stale += through.stale;
}

} // namespace

// On a failed write or a closed pipe the block adds nothing to the totals and none of its messages
// are said.
WriteResult write_chunk(Writer& writer, const ChunkResult& result) {
    std::size_t written = 0;
    const WriteResult rows =
        write_rows(result.rows_text.data(), result.rows_used, &written, &writer.error);
    if (rows == WriteResult::written) {
        say_lines(writer, result,
                  RowMark{result.lines, result.orbit_lines, result.bodies, result.stale,
                          result.refusals.size()});
        writer.totals.rows += result.rows;
        return rows;
    }
    // The block counts as far as its last row that was written.
    const auto rows_written = static_cast<std::size_t>(
        std::count(result.rows_text.data(), result.rows_text.data() + written, '\n'));
    // After a break, the mark of the last full row tells how many lines, bodies and refusals go
    // with it: with three rows out, row_marks[2] is used, and later lines of the block are left
    // out of the summary.
    if (rows == WriteResult::interrupted && rows_written > 0) {
        say_lines(writer, result, result.row_marks[rows_written - 1]);
        writer.totals.rows += static_cast<long>(rows_written);
    }
    return rows;
}

WriteResult write_survey_header(const SkyRowFormat& format, bool horizontal, int* error) {
    char text[sky_row_bytes_max + 32 + sizeof catalogue_horizontal_header] = "# designation\t";
    const std::size_t prefix = std::strlen(text);
    char sky_header[sky_row_bytes_max + 1];
    const std::size_t length = format_sky_header(format, sky_header);
    // The sky's header begins with "# ", which the designation has taken.
    std::memcpy(text + prefix, sky_header + 2, length - 2);
    std::size_t used = prefix + length - 2;
    if (horizontal) {
        // After the light-time, before the line feed.
        const std::size_t names = sizeof catalogue_horizontal_header - 1;
        // The copy starts on the old line feed and overwrites it, so a new one is put at the end.
        std::memcpy(text + used - 1, catalogue_horizontal_header, names);
        used += names;
        text[used - 1] = '\n';
    }
    std::size_t written = 0;
    return write_rows(text, used, &written, error);
}

int report_survey(const Writer& writer, WriteResult outcome, const NamedInput& input,
                  const BlockReader& reader) {
    const Totals& t = writer.totals;
    // The input's own failure text takes precedence over the reader's errno when both are set.
    const bool read_failed = input.failure[0] != '\0' || reader.read_error;
    if (outcome == WriteResult::written && read_failed) {
        if (input.failure[0] != '\0') {
            report_input_failure(input);
        } else {
            message("%s: %s", writer.label,
                    reader.read_errno != 0 ? std::strerror(reader.read_errno) : "read error");
        }
    }
    if (outcome == WriteResult::failed && writer.out_of_memory) {
        message("out of memory");
    } else if (outcome == WriteResult::failed) {
        message("write error: %s", std::strerror(writer.error));
    }
    // An input without one orbit line is no catalogue.
    const bool no_orbit_lines =
        outcome == WriteResult::written && !read_failed && t.orbit_lines == 0;
    if (no_orbit_lines) {
        message("%s: %s", writer.label, no_orbit_lines_reason);
    }
    if (outcome != WriteResult::broken_pipe) { // a closed pipe ends a filter quietly
        char stale[96] = "";
        if (t.stale > 0) {
            (void)std::snprintf(stale, sizeof stale,
                                ", %ld outside the span their elements are good for", t.stale);
        }
        message("%s: %ld lines, %ld orbits computed%s, %ld rows written, %ld lines refused%s, %s",
                writer.label, t.lines, t.bodies, stale, t.rows, t.refused,
                outcome == WriteResult::interrupted ? " before the break" : "",
                writer.perturbed ? "perturbed" : "two-body");
    }
    // A break or a failed write settles the status before refusals are looked at, so an
    // interrupted run with refused lines still returns status_break.
    switch (outcome) {
    case WriteResult::interrupted:
        return status_break;
    case WriteResult::failed:
    case WriteResult::broken_pipe:
        return status_failure;
    case WriteResult::written:
        break;
    }
    // One refused line is enough for status_failure, even if every other line gave a row; stale
    // elements alone are not.
    return t.refused > 0 || read_failed || no_orbit_lines ? status_failure : status_success;
}

} // namespace orbpos
