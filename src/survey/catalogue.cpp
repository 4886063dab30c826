#include "survey/catalogue.hpp"

#include "astrometry/sky_place.hpp"
#include "astrometry/sky_row.hpp"
#include "base/console_break.hpp"
#include "base/constants.hpp"
#include "base/exit_status.hpp"
#include "base/message.hpp"
#include "base/named_input.hpp"
#include "base/row_output.hpp"
#include "catalogue/mpc_header.hpp"
#include "catalogue/mpc_orbit.hpp"
#include "catalogue/orbit_kind.hpp"
#include "survey/catalogue_body.hpp"
#include "survey/catalogue_lines.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orbpos {
namespace {

// A row: the designation (at most the 63 bytes MpcOrbit keeps), a tab,
// orbpos-sky's row.
constexpr std::size_t designation_bytes_max = sizeof MpcOrbit::readable;
constexpr std::size_t catalogue_row_bytes_max = designation_bytes_max + 1 + sky_row_bytes_max;

// Chunks in flight per computing thread: one computed, one waiting to be
// written or read, so no thread waits for a chunk while another is busy.
constexpr int chunks_per_thread = 2;

// The first block holds any header the rule allows.
static_assert(mpc_header_lines_max <= static_cast<long>(block_lines_max) &&
              mpc_header_bytes_max <= block_bytes);
constexpr int header_scan_lines = static_cast<int>(mpc_header_lines_max);

// How often the writer, waiting for a chunk, looks for a break.
constexpr std::chrono::milliseconds break_poll_interval{50};

// A refused line, reported when its block is written.
struct RefusedLine {
    long index;            // the line within its block, from 0
    std::size_t reason_at; // where its reason starts in the chunk's reasons_text
};

// What a block has come to by the line of one of its rows, that line
// included: where a break ends the output after that row, the run's counts
// and messages end there too.
struct RowMark {
    long lines;           // lines of the block by then
    long orbit_lines;     // of them, lines with an orbit line's layout
    long bodies;          // orbit lines computed
    long stale;           // bodies whose elements are not good at the date
    std::size_t refusals; // lines refused
};

// The rows and refusals of one block, in its lines' order.  Both grow as
// needed and keep their room for the slot's next block.
struct ChunkResult {
    long lines;       // lines in the block
    long orbit_lines; // lines with an orbit line's layout, read or refused
    long bodies;      // orbit lines computed
    long rows;        // rows kept
    std::vector<char> rows_text;
    std::size_t rows_used;
    std::vector<RowMark> row_marks; // one a row, in order
    std::vector<RefusedLine> refusals;
    std::vector<char> reasons_text; // the refusals' reasons, each ended by a NUL
    long stale;                     // bodies whose elements are not good at the date
    long first_stale_index;         // the first of them, or -1
    char first_stale[sizeof MpcOrbit::readable + 160]; // what is said of it
};

// A block on its way from the reader through a computing thread to the
// writer.
struct Slot {
    long sequence;
    TextBlock block;
    ChunkResult result;
};

// What every line is computed with, shared and read-only.
struct CatalogueSky {
    ObserverState now;
    ObserverState minute_later;
    SkyRowFormat format;
    char date_text[32]; // every row's first column, the date as given, and a tab
    std::size_t date_bytes;
    const CatalogueRequest* request;
};

// The whole run's counts, for the summary line.
struct Totals {
    long lines;
    long orbit_lines;
    long bodies;
    long rows;
    long refused;
    long stale;
};

// ---------------------------------------------------------------- lines

void refuse(ChunkResult& result, long index, const char* reason) {
    result.refusals.push_back(RefusedLine{index, result.reasons_text.size()});
    result.reasons_text.insert(result.reasons_text.end(), reason, reason + std::strlen(reason) + 1);
}

// Whether a designation names the body: it has a letter or a digit.
bool names_a_body(const char* readable) {
    for (const char* c = readable; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)) != 0) {
            return true;
        }
    }
    return false;
}

// The designation as a column: a tab or control byte would split or break
// the row, so it is shown as '?', as orbpos-import shows such bytes.
char* put_designation(const char* readable, char* text) {
    for (const char* c = readable; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        *text++ = byte < 0x20 || byte == 0x7f ? '?' : *c;
    }
    return text;
}

bool finite_place(const SkyPlace& place) {
    const double values[] = {
        place.ra_deg,         place.dec_deg,   place.delta_au,           place.r_au,
        place.elongation_deg, place.phase_deg, place.ra_rate_arcsec_min, place.dec_rate_arcsec_min,
        place.light_time_min};
    for (const double v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return !place.has_magnitude || std::isfinite(place.magnitude);
}

// The days either side of its epoch within which a line's elements are good,
// as orbpos-import's element file of the line says it.  orbpos-import
// writes no file for an open orbit; such a comet is given the window of a
// comet, or of a distant body from 5.5 au, by its distance at the epoch.
double good_window_days(const MpcOrbit& orbit, const CatalogueBody& body) {
    if (!orbit.comet || orbit.eccentricity < 1) {
        return validity_window_days(orbit_kind(orbit));
    }
    constexpr double distant_au = 5.5;
    double at_epoch[3];
    const bool finite = universal_position(body.orbit, orbit.epoch_jd, at_epoch, nullptr);
    const double r = std::hypot(at_epoch[0], at_epoch[1], at_epoch[2]);
    return validity_window_days(finite && r >= distant_au ? OrbitKind::distant : OrbitKind::comet);
}

// Counts a body whose elements are used outside the span they are good for,
// and words the first such, as the single-file mode's warning does.
void note_stale(const CatalogueSky& sky, const MpcOrbit& orbit, const CatalogueBody& body,
                long line, ChunkResult& result) {
    const double window = good_window_days(orbit, body);
    if (!(std::fabs(sky.now.tt_jd - orbit.epoch_jd) > window)) {
        return;
    }
    if (result.stale++ > 0) {
        return;
    }
    char from[32];
    char to[32];
    char jd[32];
    *put_shortest(orbit.epoch_jd - window, from) = '\0';
    *put_shortest(orbit.epoch_jd + window, to) = '\0';
    *put_shortest(sky.now.tt_jd, jd) = '\0';
    result.first_stale_index = line;
    char designation[sizeof MpcOrbit::readable];
    *put_designation(orbit.readable, designation) = '\0';
    (void)std::snprintf(result.first_stale, sizeof result.first_stale,
                        "%s is good for %s-%s; JD %s lies outside it", designation, from, to, jd);
}

bool kept(const CatalogueRequest& request, const SkyPlace& place) {
    if (request.has_field && !within_field(request.field, place.ra_deg, place.dec_deg)) {
        return false;
    }
    return !request.has_limit ||
           (place.has_magnitude && place.magnitude <= request.magnitude_limit);
}

// Only a place a row is kept for is carried to its phase angle, motion and
// elongation: most bodies of a query stop at their direction and magnitude.
bool keeps_place(const void* request, const SkyPlace& place) {
    return kept(*static_cast<const CatalogueRequest*>(request), place);
}

// One line: skipped, refused, or an orbit computed and perhaps a row.
void compute_line(const CatalogueSky& sky, const char* text, std::size_t length,
                  LineProblem problem, long line, ChunkResult& result) {
    if (problem == LineProblem::too_long) {
        refuse(result, line, line_too_long_reason);
        return;
    }
    if (problem == LineProblem::nul_byte) {
        refuse(result, line, input_line_problem(InputLine::nul_byte));
        return;
    }
    const MpcLineKind kind = mpc_line_kind(text, length);
    if (kind == MpcLineKind::blank) {
        return;
    }
    if (kind != MpcLineKind::minor_planet && kind != MpcLineKind::comet) {
        refuse(result, line, "not an orbit line of either Minor Planet Center format");
        return;
    }
    ++result.orbit_lines;
    MpcOrbit orbit;
    const char* reason = read_mpc_orbit_of_shape(text, length, kind, OrbitShapes::any, &orbit);
    if (reason != nullptr) {
        refuse(result, line, reason);
        return;
    }
    if (!names_a_body(orbit.readable)) {
        refuse(result, line, nameless_body_reason);
        return;
    }
    CatalogueBody body = {};
    if (!catalogue_body_of(orbit, &body)) {
        refuse(result, line, "the orbit's values make no orbit");
        return;
    }
    const PlaceFilter filter = {keeps_place, sky.request};
    const SkyPlace place =
        place_body(sky.now, sky.minute_later, catalogue_body_position, &body, body.magnitude,
                   nullptr, catalogue_body_motion,
                   sky.request->has_field || sky.request->has_limit ? &filter : nullptr);
    if (!place.light_time_settled) {
        refuse(result, line, light_time_unsettled_reason);
        return;
    }
    if (!finite_place(place)) {
        refuse(result, line, "the body's place at the date is not a finite number");
        return;
    }
    ++result.bodies;
    note_stale(sky, orbit, body, line, result);
    if (place.left_out || !kept(*sky.request, place)) {
        return;
    }
    if (result.rows_text.size() < result.rows_used + catalogue_row_bytes_max) {
        result.rows_text.resize(result.rows_used + catalogue_row_bytes_max + block_bytes / 4);
    }
    char* row = result.rows_text.data() + result.rows_used;
    char* end = put_designation(orbit.readable, row);
    *end++ = '\t';
    std::memcpy(end, sky.date_text, sky.date_bytes);
    end += sky.date_bytes;
    end += format_sky_place(sky.format, place, end);
    result.rows_used += static_cast<std::size_t>(end - row);
    ++result.rows;
    result.row_marks.push_back(
        RowMark{line + 1, result.orbit_lines, result.bodies, result.stale, result.refusals.size()});
}

// Which of the first lines are the catalogue's header, skipped silently.
struct HeaderMarks {
    bool header[header_scan_lines];
};

// The header by the rule of next_header_line: the lines before the dashes
// but those with an orbit line's layout, which are refused all the same,
// and those that could not be held whole.  The first block holds it.
void mark_header(const TextBlock& block, HeaderMarks* marks) {
    for (bool& mark : marks->header) {
        mark = false;
    }
    MpcHeaderScan scan = {};
    LineCursor cursor = first_line(block);
    const char* text = nullptr;
    std::size_t length = 0;
    LineProblem problem = LineProblem::none;
    for (int i = 0; i < header_scan_lines && next_line(cursor, &text, &length, &problem); ++i) {
        const bool whole = problem == LineProblem::none;
        switch (next_header_line(scan, text, length, !whole)) {
        case HeaderLine::undecided: {
            const MpcLineKind kind = whole ? mpc_line_kind(text, length) : MpcLineKind::other;
            marks->header[i] =
                whole && kind != MpcLineKind::minor_planet && kind != MpcLineKind::comet;
            break;
        }
        case HeaderLine::header_end:
            marks->header[i] = true;
            return;
        case HeaderLine::no_header:
        case HeaderLine::after:
            for (bool& mark : marks->header) {
                mark = false;
            }
            return;
        }
    }
    // The block ended before a verdict: the input has no header.
    for (bool& mark : marks->header) {
        mark = false;
    }
}

void compute_block(const CatalogueSky& sky, const TextBlock& block, bool first,
                   ChunkResult& result) {
    result.lines = 0;
    result.orbit_lines = 0;
    result.bodies = 0;
    result.rows = 0;
    result.rows_used = 0;
    result.row_marks.clear();
    result.refusals.clear();
    result.reasons_text.clear();
    result.stale = 0;
    result.first_stale_index = -1;
    HeaderMarks marks;
    if (first) {
        mark_header(block, &marks);
    }
    LineCursor cursor = first_line(block);
    const char* text = nullptr;
    std::size_t length = 0;
    LineProblem problem = LineProblem::none;
    for (long i = 0; next_line(cursor, &text, &length, &problem); ++i) {
        ++result.lines;
        if (first && i < header_scan_lines && marks.header[i]) {
            continue;
        }
        compute_line(sky, text, length, problem, i, result);
    }
}

// ---------------------------------------------------------------- output

// The writer: a block's rows in one write, then its messages in its
// lines' order, numbered from the lines of the blocks before.
struct Writer {
    const char* label;
    Totals totals;
    int error;
    bool out_of_memory; // the run ended for want of memory
};

// Says the refusals of a block's lines up to `through` and, if it is the
// run's first, the word on stale elements, in the lines' order, and counts
// those lines in the totals.
void say_lines(Writer& writer, const ChunkResult& result, const RowMark& through) {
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
    say_stale_before(through.lines);
    writer.totals.lines += through.lines;
    writer.totals.orbit_lines += through.orbit_lines;
    writer.totals.bodies += through.bodies;
    writer.totals.refused += static_cast<long>(through.refusals);
    writer.totals.stale += through.stale;
}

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
    if (rows == WriteResult::interrupted && rows_written > 0) {
        say_lines(writer, result, result.row_marks[rows_written - 1]);
        writer.totals.rows += static_cast<long>(rows_written);
    }
    return rows;
}

// ---------------------------------------------------------------- the pool

// Chunks go from the reader to the computing threads to the writer (the
// main thread, so that a break interrupts its writes) through three queues
// under one lock.  The sequence numbers keep the catalogue's order.
struct Pool {
    std::mutex lock;
    std::condition_variable slot_free;
    std::condition_variable work_ready;
    std::condition_variable chunk_computed;
    std::vector<Slot*> free_slots;
    std::vector<Slot*> work;     // read, not yet computed (taken from the back)
    std::vector<Slot*> computed; // computed, not yet written
    std::size_t work_taken = 0;  // work is a FIFO: the next index to take
    bool reading_done = false;
    bool stopping = false;
    bool out_of_memory = false; // a block could not be computed for want of memory
    long chunks_read = 0;
    BlockReader* reader = nullptr;
    const CatalogueSky* sky = nullptr;
};

void reader_thread(Pool& pool) {
    for (long sequence = 0;; ++sequence) {
        Slot* slot = nullptr;
        {
            std::unique_lock<std::mutex> held(pool.lock);
            pool.slot_free.wait(held, [&] { return pool.stopping || !pool.free_slots.empty(); });
            if (pool.stopping) {
                break;
            }
            slot = pool.free_slots.back();
            pool.free_slots.pop_back();
        }
        const bool got = read_block(*pool.reader, &slot->block);
        std::lock_guard<std::mutex> held(pool.lock);
        if (!got) {
            pool.free_slots.push_back(slot);
            pool.reading_done = true;
            pool.chunks_read = sequence;
            pool.chunk_computed.notify_all();
            pool.work_ready.notify_all();
            break;
        }
        slot->sequence = sequence;
        pool.work.push_back(slot);
        pool.work_ready.notify_one();
    }
}

void computing_thread(Pool& pool) {
    for (;;) {
        Slot* slot = nullptr;
        {
            std::unique_lock<std::mutex> held(pool.lock);
            pool.work_ready.wait(held, [&] {
                return pool.stopping || pool.work_taken < pool.work.size() || pool.reading_done;
            });
            if (pool.stopping || pool.work_taken == pool.work.size()) {
                break;
            }
            slot = pool.work[pool.work_taken++];
            if (pool.work_taken == pool.work.size()) {
                pool.work.clear();
                pool.work_taken = 0;
            }
        }
        bool computed = true;
        try {
            compute_block(*pool.sky, slot->block, slot->sequence == 0, slot->result);
        } catch (const std::bad_alloc&) {
            computed = false; // the writer ends the run when it comes to this block
        }
        std::lock_guard<std::mutex> held(pool.lock);
        pool.chunk_computed.notify_all();
        if (!computed) {
            pool.out_of_memory = true;
            break;
        }
        pool.computed.push_back(slot);
    }
}

// Takes the computed chunk of the given sequence, or nullptr at the end, on
// a break (which no condition variable hears: it is looked for while
// waiting) or where the chunk could not be computed (*out_of_memory).
Slot* next_computed(Pool& pool, long sequence, bool* out_of_memory) {
    std::unique_lock<std::mutex> held(pool.lock);
    for (;;) {
        if (break_requested()) {
            return nullptr;
        }
        for (std::size_t i = 0; i < pool.computed.size(); ++i) {
            if (pool.computed[i]->sequence == sequence) {
                Slot* slot = pool.computed[i];
                pool.computed.erase(pool.computed.begin() + static_cast<std::ptrdiff_t>(i));
                return slot;
            }
        }
        if (pool.reading_done && sequence >= pool.chunks_read) {
            return nullptr;
        }
        if (pool.out_of_memory) {
            *out_of_memory = true;
            return nullptr;
        }
        pool.chunk_computed.wait_for(held, break_poll_interval);
    }
}

void release(Pool& pool, Slot* slot) {
    std::lock_guard<std::mutex> held(pool.lock);
    pool.free_slots.push_back(slot);
    pool.slot_free.notify_one();
}

// One thread: read, compute and write each block in turn.
WriteResult run_serial(BlockReader& reader, const CatalogueSky& sky, Slot& slot, Writer& writer) {
    for (long sequence = 0; read_block(reader, &slot.block); ++sequence) {
        try {
            compute_block(sky, slot.block, sequence == 0, slot.result);
        } catch (const std::bad_alloc&) {
            writer.out_of_memory = true;
            return WriteResult::failed;
        }
        const WriteResult outcome = write_chunk(writer, slot.result);
        if (outcome != WriteResult::written) {
            return outcome;
        }
        if (break_requested()) {
            return WriteResult::interrupted;
        }
    }
    // A break may have ended the reading.
    return break_requested() ? WriteResult::interrupted : WriteResult::written;
}

// Stops the pool's threads and waits for them.
void stop_workers(Pool& pool, std::vector<std::thread>& workers) {
    {
        std::lock_guard<std::mutex> held(pool.lock);
        pool.stopping = true;
        pool.slot_free.notify_all();
        pool.work_ready.notify_all();
    }
    for (std::thread& t : workers) {
        t.join();
    }
    workers.clear();
}

// Starts up to `threads` computing threads, then the reader, which starts
// reading at once.  Where the system gives fewer threads than asked (their
// stacks exceed the memory allowed, or the threads a user may have), the
// run goes on with as many computing threads as started: they compute the
// same rows.  Returns false, with no thread left running, where not one
// computing thread and the reader started: the run is then serial.
bool start_workers(Pool& pool, int threads, std::vector<std::thread>& workers) {
    // The reading and computing threads hold the breaks off: a break
    // reaches the writer.
    const BreaksHeld blocked;
    try {
        workers.reserve(static_cast<std::size_t>(threads) + 1);
        for (int i = 0; i < threads; ++i) {
            workers.emplace_back(computing_thread, std::ref(pool));
        }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    if (!workers.empty()) {
        try {
            workers.emplace_back(reader_thread, std::ref(pool));
            return true;
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }
    stop_workers(pool, workers);
    return false;
}

WriteResult run_pool(BlockReader& reader, const CatalogueSky& sky, int threads, Writer& writer) {
    const std::size_t slot_count =
        static_cast<std::size_t>(threads) * static_cast<std::size_t>(chunks_per_thread) + 2;
    // Both outlive the run when it ends early: threads left running use
    // them until the process ends (with _Exit, which runs no destructor).
    auto slots = std::make_unique<std::vector<std::unique_ptr<Slot>>>();
    auto pool_memory = std::make_unique<Pool>();
    Pool& pool = *pool_memory;
    pool.reader = &reader;
    pool.sky = &sky;
    for (std::size_t i = 0; i < slot_count; ++i) {
        slots->push_back(std::make_unique<Slot>());
        pool.free_slots.push_back(slots->back().get());
    }
    pool.work.reserve(slot_count);
    pool.computed.reserve(slot_count);
    std::vector<std::thread> workers;
    if (!start_workers(pool, threads, workers)) {
        return run_serial(reader, sky, *slots->front(), writer);
    }
    // From here until the threads are joined or left, nothing allocates:
    // an exception would end the process with the threads joinable.
    WriteResult outcome = WriteResult::written;
    for (long sequence = 0;; ++sequence) {
        Slot* slot = next_computed(pool, sequence, &writer.out_of_memory);
        if (slot == nullptr) {
            outcome = writer.out_of_memory ? WriteResult::failed
                      : break_requested()  ? WriteResult::interrupted
                                           : WriteResult::written;
            break;
        }
        outcome = write_chunk(writer, slot->result);
        release(pool, slot);
        if (outcome == WriteResult::written && break_requested()) {
            outcome = WriteResult::interrupted;
        }
        if (outcome != WriteResult::written) {
            break;
        }
    }
    {
        std::lock_guard<std::mutex> held(pool.lock);
        pool.stopping = true;
        pool.slot_free.notify_all();
        pool.work_ready.notify_all();
    }
    if (outcome != WriteResult::written) {
        // The reader may be blocked reading standard input, which no break
        // reaches: the run ends without waiting for it.
        for (std::thread& t : workers) {
            t.detach();
        }
        static std::unique_ptr<std::vector<std::unique_ptr<Slot>>> slots_in_use;
        static std::unique_ptr<Pool> pool_in_use;
        slots_in_use = std::move(slots);
        pool_in_use = std::move(pool_memory);
        return outcome;
    }
    for (std::thread& t : workers) {
        t.join();
    }
    return outcome;
}

// ---------------------------------------------------------------- the run

CatalogueSky sky_of(const CatalogueRequest& request) {
    CatalogueSky sky = {};
    const SkyTime time =
        sky_time_of(request.date.jd1, request.date.jd2, request.scale, request.ut1_minus_utc_s);
    // The observers as orbpos-sky's single-file mode makes them, so the
    // rows are the same.
    const SkyObservers observers = compute_observers(time, request.site, request.apparent);
    sky.now = observers.now;
    sky.minute_later = observers.minute_later;
    sky.format = SkyRowFormat{request.sexagesimal, request.scale == TimeScale::utc};
    char* date_end = put_shortest(request.date.jd1 + request.date.jd2, sky.date_text);
    *date_end++ = '\t';
    sky.date_bytes = static_cast<std::size_t>(date_end - sky.date_text);
    sky.request = &request;
    return sky;
}

// "# designation" and orbpos-sky's column names.
WriteResult write_header(const SkyRowFormat& format, int* error) {
    char text[sky_row_bytes_max + 32] = "# designation\t";
    const std::size_t prefix = std::strlen(text);
    char sky_header[sky_row_bytes_max + 1];
    const std::size_t length = format_sky_header(format, sky_header);
    // The sky's header begins with "# ", which the designation has taken.
    std::memcpy(text + prefix, sky_header + 2, length - 2);
    std::size_t written = 0;
    return write_rows(text, prefix + length - 2, &written, error);
}

int report(const Writer& writer, WriteResult outcome, const NamedInput& input,
           const BlockReader& reader) {
    const Totals& t = writer.totals;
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
        message("%s: %ld lines, %ld orbits computed%s, %ld rows written, %ld lines refused%s",
                writer.label, t.lines, t.bodies, stale, t.rows, t.refused,
                outcome == WriteResult::interrupted ? " before the break" : "");
    }
    switch (outcome) {
    case WriteResult::interrupted:
        return status_break;
    case WriteResult::failed:
    case WriteResult::broken_pipe:
        return status_failure;
    case WriteResult::written:
        break;
    }
    return t.refused > 0 || read_failed || no_orbit_lines ? status_failure : status_success;
}

} // namespace

int run_catalogue(const CatalogueRequest& request) {
    // A directory opens but does not read: said before any output.
    struct stat file_status = {};
    if (std::strcmp(request.path, "-") != 0 && stat(request.path, &file_status) == 0 &&
        S_ISDIR(file_status.st_mode)) {
        message("%s: %s", request.path, std::strerror(EISDIR));
        return status_failure;
    }
    NamedInput input = {};
    if (!open_named_input(request.path, &input)) {
        message("%s: %s", request.path, std::strerror(errno));
        return status_failure;
    }
    const auto reader = std::make_unique<BlockReader>();
    start_block_reader(input.text, reader.get());
    const CatalogueSky sky = sky_of(request);
    Writer writer = {input.label, {}, 0, false};
    begin_output();
    WriteResult outcome = write_header(sky.format, &writer.error);
    if (outcome == WriteResult::written && input.text != nullptr) {
        // Only this thread's allocations before any other thread starts
        // reach here: the blocks of the run.
        try {
            outcome = request.threads <= 1
                          ? run_serial(*reader, sky, *std::make_unique<Slot>(), writer)
                          : run_pool(*reader, sky, request.threads, writer);
        } catch (const std::bad_alloc&) {
            writer.out_of_memory = true;
            outcome = WriteResult::failed;
        }
    }
    const int status = report(writer, outcome, input, *reader);
    if (outcome != WriteResult::written && request.threads > 1) {
        // Threads may still be running: end here, with what was written whole.
        std::_Exit(status);
    }
    close_named_input(input);
    return status;
}

} // namespace orbpos
