/*
 * Moves the orbit lines of a catalogue to one epoch and writes the catalogue out again, its
 * header, blank and moved lines in place and its refused lines left out. The arguments and the
 * kernel are checked first; then blocks of text travel in slots through an ordered pool, by way of
 * read_slot, compute_slot and write_slot. A slot carries everything the middle step needs, so that
 * step only reads the shared Run. The Run's counters change in write_slot alone, and finish turns
 * them, with the pool's outcome, into the exit status once the pool has returned.
 */
#include "epoch/epoch.hpp"

#include "base/command_options.hpp"
#include "base/console_break.hpp"
#include "base/constants.hpp"
#include "base/exit_status.hpp"
#include "base/gregorian_date.hpp"
#include "base/message.hpp"
#include "base/named_input.hpp"
#include "base/ordered_pool.hpp"
#include "base/row_output.hpp"
#include "base/time_scale.hpp"
#include "catalogue/mpc_header.hpp"
#include "ephemeris/find_kernel.hpp"
#include "epoch/epoch_line.hpp"
#include "propagate/epoch_move.hpp"
#include "propagate/perturbers.hpp"
#include "propagate/propagation.hpp"
#include "survey/catalogue.hpp"
#include "survey/catalogue_lines.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace orbpos {
namespace {

constexpr const char* usage = "usage: orbpos-epoch [-j threads] [-K kernel] catalogue date";

// Filled by read_arguments. The text pointers refer to argv and are not owned; year, month and day
// are epoch_jd as a calendar date, worked out once for every line rewritten.
struct Options {
    int threads = 0;              // -j; 0: the processors
    const char* kernel = nullptr; // -K
    const char* catalogue = nullptr;
    const char* date = nullptr;
    double epoch_jd = 0; // TT, 0h of a day, taken as TDB
    int year = 0, month = 0, day = 0;
};

// What becomes of one line of a block.
enum class LineFate : unsigned char { copied, moved, refused };

// What write_text and write_slot need to know of one line. The bytes are held as an offset into
// the block's text, and the messages as indexes, so the entry owns nothing and stays valid while
// the slot's vectors grow.
struct LineOut {
    LineFate fate;
    std::size_t at, length; // the line's bytes in its block
    MpcLineKind kind;
    std::size_t reason;  // refused: its reason's index in reasons
    std::size_t warning; // moved: its warning's index in reasons + 1, or 0
};

// A block on its way from the reader through a worker to the writer, with
// the worker's own kernel.
struct Slot {
    TextBlock block;
    // Reading states from a kernel changes the records cached in its segments, so blocks computed
    // at the same time must not share one.
    SpkKernel kernel;
    bool kernel_open;
    std::string kernel_error;
    std::vector<LineOut> lines;
    std::vector<MpcOrbit> orbits;     // the block's orbit lines, read
    std::vector<std::size_t> of_line; // orbits[k] is lines[of_line[k]]
    // Runs parallel to orbits: moved[k] is the result for orbits[k], and so for lines[of_line[k]].
    std::vector<MovedOrbit> moved;
    // Holds refusals and warnings alike, in the order they arise, which need not be line order:
    // write_text adds its own after read_lines has gone through the whole block.
    std::vector<std::string> reasons;
    std::vector<char> text; // the block's lines as written
};

// The state of the whole run, given to the pool as its context. Its pointers are borrowed from
// run_epoch, whose locals must outlive the pool's threads.
struct Run {
    const Options* options;
    const char* kernel_path;
    BlockReader* reader;
    const char* label;
    long lines_before; // the writer's count of the lines written or refused
    long orbit_lines;
    long refused;
    RowOutput* out;
};

bool read_slot(void* context, void* item) {
    const Run& run = *static_cast<const Run*>(context);
    return read_block(*run.reader, &static_cast<Slot*>(item)->block);
}

// Gives back an index, not a pointer, because a later push_back may move the strings.
std::size_t add_reason(Slot& slot, std::string reason) {
    slot.reasons.push_back(std::move(reason));
    return slot.reasons.size() - 1;
}

// Sorts the block's lines into those copied, refused and to be moved.
void read_lines(Slot& slot, bool first) {
    // All zero and only read, so blocks after the first, on whatever thread, can share it and no
    // line of theirs counts as header.
    static HeaderMarks no_marks = {};
    auto marks = std::make_unique<HeaderMarks>();
    if (first) {
        mark_header(slot.block, marks.get());
    }
    const HeaderMarks& header = first ? *marks : no_marks;
    LineCursor cursor = first_line(slot.block);
    const char* text = nullptr;
    std::size_t length = 0;
    LineProblem problem = LineProblem::none;
    // Here i counts lines within the block, unreadable ones too. It matches the header marks only
    // because those are used for the first block alone.
    for (long i = 0; next_line(cursor, &text, &length, &problem); ++i) {
        LineOut line = {LineFate::copied, 0, 0, MpcLineKind::other, 0, 0};
        if (problem == LineProblem::none) {
            line.at = static_cast<std::size_t>(text - slot.block.text);
            line.length = length;
        }
        // The bound is tested first to keep the index inside the marks. Header lines are settled
        // before any other test, so one that resembles an orbit line is still copied, and its kind
        // stays other, which keeps it out of the count of orbit lines.
        if (i < header_marks_lines && header.header[i]) {
            slot.lines.push_back(line);
            continue;
        }
        if (problem != LineProblem::none) {
            line.fate = LineFate::refused;
            line.reason =
                add_reason(slot, problem == LineProblem::too_long ? line_too_long_reason
                                                                  : "the line holds a NUL byte");
            slot.lines.push_back(line);
            continue;
        }
        line.kind = mpc_line_kind(text, length);
        if (line.kind == MpcLineKind::blank) {
            slot.lines.push_back(line);
            continue;
        }
        MpcOrbit orbit;
        orbit.fault[0] = '\0';
        const bool layout =
            line.kind == MpcLineKind::minor_planet || line.kind == MpcLineKind::comet;
        const char* reason =
            layout ? read_mpc_orbit_of_shape(text, length, line.kind, OrbitShapes::any, &orbit)
                   : "not an orbit line of either Minor Planet Center format";
        if (reason != nullptr) {
            line.fate = LineFate::refused;
            // The reason is copied into the slot's own string here, so it need not outlive this
            // pass of the loop.
            line.reason = add_reason(slot, reason);
        } else {
            line.fate = LineFate::moved;
            // Taken before the line itself is pushed below, so the size is the index the line is
            // about to get: with four lines already stored, this orbit belongs to lines[4].
            slot.of_line.push_back(slot.lines.size());
            slot.orbits.push_back(orbit);
        }
        slot.lines.push_back(line);
    }
}

// Moves the block's orbits, those of one epoch together.
void move_block(Slot& slot, const Options& options) {
    // Replaces the results of the slot's previous block, so that none can be taken for one of this
    // block's.
    slot.moved.assign(slot.orbits.size(), MovedOrbit{});
    move_catalogue_orbits(&slot.kernel, slot.orbits.data(), slot.orbits.size(), options.epoch_jd,
                          slot.moved.data());
}

// The block's lines as they are written: copied, or rewritten at the epoch.
void write_text(Slot& slot, const Options& options) {
    // The fate moved given by read_lines is provisional: a line whose orbit cannot be moved, or
    // whose new elements cannot be written, becomes refused here, before the text is gathered
    // below.
    for (std::size_t k = 0; k < slot.orbits.size(); ++k) {
        LineOut& line = slot.lines[slot.of_line[k]];
        const MovedOrbit& moved = slot.moved[k];
        if (!moved.moved) {
            line.fate = LineFate::refused;
            line.reason = add_reason(slot, moved.reason);
            continue;
        }
        // The line is rewritten inside the block's own text at its old length, so the copying loop
        // below treats moved and copied lines alike. A null reason means success.
        if (const char* reason =
                rewrite_orbit_line(slot.block.text + line.at, line.length, line.kind,
                                   moved.elements, options.year, options.month, options.day)) {
            line.fate = LineFate::refused;
            line.reason = add_reason(slot, reason);
            continue;
        }
        // The index is stored plus one because 0 means no warning: a warning at reasons[0] is kept
        // as 1, and write_slot takes the 1 off again.
        if (moved.close_approach) {
            line.warning = add_reason(slot, "warning: " + close_approach_text(moved) +
                                                ", between the line's epoch and the date") +
                           1;
        }
    }
    for (const LineOut& line : slot.lines) {
        if (line.fate != LineFate::refused) {
            slot.text.insert(slot.text.end(), slot.block.text + line.at,
                             slot.block.text + line.at + line.length);
            slot.text.push_back('\n');
        }
    }
}

// Slots are reused, so what the last block left is cleared first, while the kernel stays open from
// block to block. Only the block with sequence 0 is searched for a header.
void compute_slot(void* context, void* item, long sequence) {
    const Run& run = *static_cast<const Run*>(context);
    Slot& slot = *static_cast<Slot*>(item);
    slot.lines.clear();
    slot.orbits.clear();
    slot.of_line.clear();
    slot.reasons.clear();
    slot.text.clear();
    // Opened at the slot's first block and, after a failure, tried again at its next one.
    if (!slot.kernel_open) {
        slot.kernel_open = open_spk_kernel(run.kernel_path, &slot.kernel, &slot.kernel_error);
    }
    read_lines(slot, sequence == 0);
    if (!slot.kernel_open) {
        // Without a kernel each orbit line is refused with the kernel's error, while header and
        // blank lines are still copied. This relies on a fresh MovedOrbit having moved false,
        // which sends write_text to the reason.
        slot.moved.assign(slot.orbits.size(), MovedOrbit{});
        for (MovedOrbit& m : slot.moved) {
            m.reason = slot.kernel_error;
        }
    } else {
        move_block(slot, *run.options);
    }
    write_text(slot, *run.options);
}

// Reports the block's refusals and warnings, then hands its lines on; the
// messages of a line come before the lines after it are written.
WriteResult write_slot(void* context, void* item) {
    Run& run = *static_cast<Run*>(context);
    Slot& slot = *static_cast<Slot*>(item);
    // Line numbers run on across blocks, so the slots must arrive in file order. After 1000 lines
    // in earlier blocks, the third line here is reported as 1003, refused lines included.
    long number = run.lines_before;
    for (const LineOut& line : slot.lines) {
        ++number;
        // Counted by kind, not by fate, so a catalogue whose orbit lines are all refused is not
        // reported as having none.
        if (line.kind == MpcLineKind::minor_planet || line.kind == MpcLineKind::comet) {
            ++run.orbit_lines;
        }
        if (line.fate == LineFate::refused) {
            ++run.refused;
            message("%s:%ld: %s", run.label, number, slot.reasons[line.reason].c_str());
        } else if (line.warning != 0) {
            message("%s:%ld: %s", run.label, number, slot.reasons[line.warning - 1].c_str());
        }
    }
    run.lines_before = number;
    std::size_t at = 0;
    while (at < slot.text.size()) {
        // A block's text may be larger than the output block, so it goes in pieces of at most half
        // of one. With a half of h bytes, a text of 2.5h goes as h, h and 0.5h, with room reserved
        // before each copy.
        const std::size_t bytes = std::min(slot.text.size() - at, row_block_bytes / 2);
        const WriteResult room = reserve_rows(*run.out, bytes);
        if (room != WriteResult::written) {
            return room;
        }
        std::memcpy(run.out->block + run.out->used, slot.text.data() + at, bytes);
        run.out->used += bytes;
        at += bytes;
    }
    return WriteResult::written;
}

// The default of -j: the processors this process may run on, which a
// container or taskset may hold to fewer than the machine has.
int default_threads() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int count = 0;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        count = CPU_COUNT(&allowed);
    } else {
        count = static_cast<int>(std::thread::hardware_concurrency());
    }
    // hardware_concurrency may return 0 when the number is unknown; the clamp makes that 1.
    return std::clamp(count, 1, catalogue_threads_max);
}

// The whole text must be a decimal number in range: "4x" fails because reading stops before the
// end, "-3" fails the lower bound, and a number too large for an int fails through read.ec.
bool read_threads(const char* text, int* threads) {
    const char* end = text + std::strlen(text);
    const auto read = std::from_chars(text, end, *threads);
    return read.ec == std::errc{} && read.ptr == end && *threads >= 1 &&
           *threads <= catalogue_threads_max;
}

// Returns 0 when the arguments are read, else the status to end with.
int read_arguments(Options& options, int argc, char* argv[]) {
    int option = 0;
    while ((option = next_option(argc, argv, "j:K:", usage)) != -1) {
        switch (option) {
        case 'j':
            if (!read_threads(optarg, &options.threads)) {
                message("-j: %s: not a number of threads from 1 to %d", optarg,
                        catalogue_threads_max);
                return status_failure;
            }
            break;
        case 'K':
            options.kernel = optarg;
            break;
        default:
            return usage_error(usage);
        }
    }
    if (argc - optind != 2) {
        return usage_error(usage);
    }
    options.catalogue = argv[optind];
    options.date = argv[optind + 1];
    if (const char* reason = read_tt_date_text(options.date, &options.epoch_jd)) {
        message("%s: %s", options.date, reason);
        return status_failure;
    }
    // With the Unix epoch at JD 2440587.5, JD 2460000.5 gives 19413 whole days, 2023-02-25, while
    // noon leaves a half and is refused. The negated comparison also turns away infinities and
    // NaN, and bounds the value before it is cast to long.
    const double days = options.epoch_jd - unix_epoch_julian_day;
    if (days != std::floor(days) || !(std::fabs(days) < 1e7)) {
        message("%s: a catalogue's epoch is a day at 0h TT", options.date);
        return status_failure;
    }
    long year = 0;
    gregorian_date_of_days(static_cast<long>(days), &year, &options.month, &options.day);
    options.year = static_cast<int>(year);
    char packed[5];
    // Called only to learn whether the date can be packed; the packed text itself is not used.
    if (!packed_epoch(options.year, options.month, options.day, packed)) {
        message("%s: a catalogue's epoch lies within 1800 to 2099", options.date);
        return status_failure;
    }
    // Still 0 only when -j was not given, as read_threads refuses 0.
    if (options.threads == 0) {
        options.threads = default_threads();
    }
    return status_success;
}

// The kernel found, opened once to see that it reads and covers the date.
int check_kernel(const Options& options, std::string* path) {
    std::string error;
    if (!find_kernel(options.kernel, path, &error)) {
        message("%s", error.c_str());
        return status_failure;
    }
    SpkKernel kernel;
    if (!open_spk_kernel(path->c_str(), &kernel, &error)) {
        message("%s: %s", path->c_str(), error.c_str());
        return status_failure;
    }
    // Only the new epoch can be tested, as a span of a single instant; the epochs of the lines are
    // not known until the catalogue is read.
    const bool covers = kernel_covers_perturbers(kernel, options.epoch_jd, options.epoch_jd);
    close_spk_kernel(&kernel);
    if (!covers) {
        message("%s: the planetary kernel does not cover the date (TT JD %.1f)", path->c_str(),
                options.epoch_jd);
        return status_failure;
    }
    return status_success;
}

// Settles the messages and the exit status. A failure of the output comes first: a read error is
// reported only when all that was computed has been written and flushed.
int finish(const Run& run, WriteResult outcome, const NamedInput& input, const BlockReader& reader,
           bool out_of_memory) {
    if (outcome == WriteResult::written) {
        outcome = flush_rows(*run.out);
    }
    const bool read_failed = input.failure[0] != '\0' || reader.read_error;
    if (outcome == WriteResult::written && read_failed) {
        if (input.failure[0] != '\0') {
            report_input_failure(input);
        } else {
            message("%s: %s", run.label,
                    reader.read_errno != 0 ? std::strerror(reader.read_errno) : "read error");
        }
    }
    switch (outcome) {
    case WriteResult::interrupted:
        return status_break;
    // Ends without a message, unlike the failures below.
    case WriteResult::broken_pipe:
        return status_failure;
    case WriteResult::failed:
        if (out_of_memory) {
            message("out of memory");
        } else {
            message("write error: %s", std::strerror(run.out->error));
        }
        return status_failure;
    case WriteResult::written:
        break;
    }
    // Said only when the reading was complete, since after a read error the orbit lines might lie
    // in the part not reached.
    if (!read_failed && run.orbit_lines == 0) {
        message("%s: %s", run.label, no_orbit_lines_reason);
        return status_failure;
    }
    // One refused line is enough for a failure status, though the other lines have been written.
    return run.refused > 0 || read_failed ? status_failure : status_success;
}

} // namespace

int run_epoch(int argc, char* argv[]) {
    Options options;
    if (const int status = read_arguments(options, argc, argv); status != status_success) {
        return status;
    }
    std::string kernel_path;
    if (const int status = check_kernel(options, &kernel_path); status != status_success) {
        return status;
    }
    if (options.catalogue == nullptr) { // read_arguments sets it
        return usage_error(usage);
    }
    struct stat file_status = {};
    // The name "-" is not looked up as a path. A failing stat is passed over here, which leaves a
    // missing file to open_named_input and its errno.
    if (std::strcmp(options.catalogue, "-") != 0 && stat(options.catalogue, &file_status) == 0 &&
        S_ISDIR(file_status.st_mode)) {
        message("%s: %s", options.catalogue, std::strerror(EISDIR));
        return status_failure;
    }
    NamedInput input = {};
    if (!open_named_input(options.catalogue, &input)) {
        message("%s: %s", options.catalogue, std::strerror(errno));
        return status_failure;
    }
    install_break_handler_with_stops();
    const auto reader = std::make_unique<BlockReader>();
    start_block_reader(input.text, reader.get());
    const auto out = std::make_unique<RowOutput>();
    out->used = 0;
    out->error = 0;
    Run run = {&options, kernel_path.c_str(), reader.get(), input.label, 0, 0, 0, out.get()};
    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<void*> items;
    const std::size_t count = ordered_pool_items(options.threads);
    for (std::size_t i = 0; i < count; ++i) {
        // Each slot has its own allocation, so the raw pointers in items stay good when the vector
        // of slots grows.
        slots.push_back(std::make_unique<Slot>());
        slots.back()->kernel_open = false;
        items.push_back(slots.back().get());
    }
    begin_output();
    bool out_of_memory = false;
    const OrderedWork work = {&run, read_slot, compute_slot, write_slot};
    // With no text to read the pool is skipped and the outcome counts as written, which lets
    // finish go on to report the input's failure.
    const WriteResult outcome =
        input.text != nullptr
            ? run_ordered_pool(work, items.data(), options.threads, &out_of_memory)
            : WriteResult::written;
    const int status = finish(run, outcome, input, *reader, out_of_memory);
    // Returning would destroy the slots, the reader and the output that those threads may still
    // use. _Exit ends the process without running destructors.
    if (outcome != WriteResult::written && options.threads > 1) {
        // Threads may still be running: end here, with what was written whole.
        std::_Exit(status);
    }
    // Slots that never received a block hold a kernel that was never opened; closing it is
    // allowed, as a closed kernel may be closed again.
    for (const auto& slot : slots) {
        close_spk_kernel(&slot->kernel);
    }
    close_named_input(input);
    return status;
}

} // namespace orbpos
