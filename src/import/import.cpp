#include "import/import.hpp"

#include "base/command_options.hpp"
#include "base/exit_status.hpp"
#include "base/message.hpp"
#include "base/named_input.hpp"
#include "base/time_scale.hpp"
#include "base/write_whole.hpp"
#include "catalogue/mpc_header.hpp"
#include "catalogue/mpc_orbit.hpp"
#include "ephemeris/find_kernel.hpp"
#include "ephemeris/spk_kernel.hpp"
#include "import/element_file_writer.hpp"
#include "import/element_text.hpp"
#include "propagate/epoch_move.hpp"
#include "propagate/perturbers.hpp"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <unordered_set>

namespace orbpos {
namespace {

// Orbit lines are 202 bytes; a longer line is no orbit line.
constexpr std::size_t line_buffer_size = 1024;

struct Options {
    const char* directory = ".";
    const char* given_name = nullptr;
    bool replace = false;
    const char* epoch_text = nullptr; // -e: the date the elements are moved to
    const char* kernel = nullptr;     // -K: the planetary kernel's path as given
    double epoch_jd = 0;              // -e's date, TT Julian Day (taken as TDB)
};

// A line held until it is known whether it was header.  One with an orbit
// line's layout is reported even then: it is a bad orbit line, not header.
struct HeldLine {
    long number;
    const char* reason;
    bool orbit_layout;
    char fault[sizeof MpcOrbit::fault]; // the reason, if it was the orbit's own words
};

// One input file as it is read.
struct Source {
    const char* label; // the file name in messages
    long line_number;
    long orbit_lines; // lines with an orbit line's layout, valid or not
    MpcHeaderScan header;
    // The refusals of lines that may be header, held until its verdict.
    int held_count;
    HeldLine held[mpc_header_lines_max];
};

// An orbit kept back under -n, to be written once the input shows it is the only one.
struct KeptBody {
    bool present;
    const char* label; // where it was read
    long line_number;
    MpcOrbit orbit;
    char line[line_buffer_size];
    std::size_t line_length;
};

// A file staged in this batch, to be moved into place and listed.
struct PendingFile {
    char name[NAME_MAX + 1];
    char readable[sizeof MpcOrbit::readable];
    const char* label; // where its line was read
    long line;
    int slot;
};

// Everything one run works on.
struct Import {
    Options options;
    bool failed;  // some line did not convert
    bool stopped; // a failure that ends the run: nothing more can be written
    long bodies;
    // The file names written, as 64-bit hashes: a few dozen bytes a body,
    // the only memory that grows with the input.
    std::unordered_set<std::uint64_t> names_written;
    KeptBody kept;
    SpkKernel kernel; // open with -e
    char text[element_text_size];
    PendingFile pending[files_per_batch];
    int pending_count;
    char listing[sizeof PendingFile::name + sizeof PendingFile::readable + 2];
    bool listing_failed; // standard output failed: the files are still written
    int listing_error;
};

// FNV-1a: a clash of two different names is as likely as 1 in 2^64 per pair.
std::uint64_t name_hash(const char* name) {
    std::uint64_t hash = 0xcbf29ce484222325U;
    for (; *name != '\0'; ++name) {
        hash = (hash ^ static_cast<unsigned char>(*name)) * 0x100000001b3U;
    }
    return hash;
}

void line_error(Import& run, const Source& source, long line, const char* reason) {
    message("%s:%ld: %s", source.label, line, reason);
    run.failed = true;
}

// Reports the held lines: all of them, or at the header's end only those
// with an orbit line's layout.
void release_held_lines(Import& run, Source& source, bool orbit_layout_only) {
    for (int i = 0; i < source.held_count; ++i) {
        const HeldLine& held = source.held[i];
        if (!orbit_layout_only || held.orbit_layout) {
            line_error(run, source, held.number, held.reason);
        }
    }
    source.held_count = 0;
}

void hold_line(Source& source, const char* reason, bool orbit_layout, const MpcOrbit& orbit) {
    HeldLine& held = source.held[source.held_count++];
    held.number = source.line_number;
    held.orbit_layout = orbit_layout;
    held.reason = reason;
    if (reason == orbit.fault) { // it lives in orbit, which goes out of scope
        std::memcpy(held.fault, orbit.fault, sizeof held.fault);
        held.reason = held.fault;
    }
}

void directory_error(Import& run, const char* name, int error) {
    message("%s/%s: %s", run.options.directory, name, std::strerror(error));
    run.failed = true;
    run.stopped = true;
}

void target_error(Import& run, const char* label, long line, const char* name, WriteOutcome why) {
    char reason[320];
    (void)std::snprintf(reason, sizeof reason,
                        why == WriteOutcome::exists ? "%s exists (-f replaces it)"
                                                    : "%s is a directory: it cannot be replaced",
                        name);
    message("%s:%ld: %s", label, line, reason);
    run.failed = true;
}

// Moves one staged file into place and lists it, breaks held from the
// rename to the end of the listing: a break lists every file renamed.
void place_file(Import& run, PendingFile& file) {
    int error = 0;
    hold_breaks();
    const WriteOutcome outcome = place_staged(file.slot, file.name, run.options.replace, &error);
    if (outcome == WriteOutcome::written && !run.listing_failed) {
        const int length =
            std::snprintf(run.listing, sizeof run.listing, "%s\t%s\n", file.name, file.readable);
        if (!write_whole(STDOUT_FILENO, run.listing, static_cast<std::size_t>(length))) {
            run.listing_failed = true;
            run.listing_error = errno;
        }
    }
    release_breaks();
    if (outcome == WriteOutcome::written) {
        return;
    }
    run.names_written.erase(name_hash(file.name));
    if (outcome == WriteOutcome::failed) {
        directory_error(run, file.name, error);
    } else {
        target_error(run, file.label, file.line, file.name, outcome);
    }
}

// Makes the staged files durable, then moves each into place and lists it.
void place_batch(Import& run) {
    if (run.pending_count == 0) {
        return;
    }
    int error = 0;
    if (!sync_staged(&error)) {
        for (int i = 0; i < run.pending_count; ++i) {
            discard_staged(run.pending[i].slot);
        }
        directory_error(run, run.pending[0].name, error);
        run.pending_count = 0;
        return;
    }
    for (int i = 0; i < run.pending_count; ++i) {
        place_file(run, run.pending[i]);
    }
    run.pending_count = 0;
    if (!sync_target_directory(&error)) {
        message("%s: %s", run.options.directory, std::strerror(error));
        run.failed = true;
        run.stopped = true;
    }
}

void write_body(Import& run, const Source& source, long line, const MpcOrbit& orbit,
                const char* text, std::size_t length, double moved_from_jd) {
    char name[NAME_MAX + 1];
    if (!body_file_name(orbit, run.options.given_name, name, sizeof name)) {
        line_error(run, source, line, nameless_body_reason);
        return;
    }
    if (run.names_written.count(name_hash(name)) != 0) {
        char reason[320];
        (void)std::snprintf(reason, sizeof reason,
                            "%s: another body of this run has the same file name", name);
        line_error(run, source, line, reason);
        return;
    }
    const WriteOutcome state = target_state(name, run.options.replace);
    if (state != WriteOutcome::written) {
        target_error(run, source.label, line, name, state);
        return;
    }
    const std::size_t file_length = element_file_text(orbit, text, length, moved_from_jd, run.text);
    int error = 0;
    const int slot = stage_element_file(run.text, file_length, &error);
    if (slot < 0) {
        directory_error(run, name, error);
        return;
    }
    run.names_written.insert(name_hash(name));
    PendingFile& file = run.pending[run.pending_count++];
    std::memcpy(file.name, name, sizeof name);
    std::memcpy(file.readable, orbit.readable, sizeof orbit.readable);
    file.label = source.label;
    file.line = line;
    file.slot = slot;
    if (staged_count() == files_per_batch) {
        place_batch(run);
    }
}

// With -e, the orbit moved to its date: false, the line reported, if it
// cannot be; a close approach on the way is warned of.
bool moved_orbit(Import& run, const Source& source, long line, const MpcOrbit& orbit,
                 MpcOrbit* moved) {
    MovedOrbit result;
    std::string error;
    if (!move_orbits(&run.kernel, &orbit, 1, run.options.epoch_jd, &result, &error)) {
        result.reason = error;
    }
    if (!result.reason.empty() || !result.moved) {
        line_error(run, source, line, result.reason.c_str());
        return false;
    }
    if (!(result.elements.eccentricity < 1)) {
        line_error(run, source, line,
                   "at the date the orbit is parabolic or hyperbolic (e >= 1): orbpos computes "
                   "ellipses only");
        return false;
    }
    if (result.close_approach) {
        message("%s:%ld: warning: %s, between the line's epoch and the date: the elements at the "
                "date are only as good as the line's orbit through that encounter",
                source.label, line, close_approach_text(result).c_str());
    }
    *moved = moved_mpc_orbit(orbit, result.elements);
    return true;
}

// Writes the orbit's file, moved to -e's date if given.
void convert_body(Import& run, const Source& source, long line, const MpcOrbit& orbit,
                  const char* text, std::size_t length) {
    if (run.options.epoch_text == nullptr) {
        write_body(run, source, line, orbit, text, length, 0);
        return;
    }
    MpcOrbit moved = {};
    if (moved_orbit(run, source, line, orbit, &moved)) {
        write_body(run, source, line, moved, text, length, orbit.epoch_jd);
    }
}

void take_orbit(Import& run, const Source& source, const MpcOrbit& orbit, const char* text,
                std::size_t length) {
    ++run.bodies;
    if (run.options.given_name == nullptr) {
        convert_body(run, source, source.line_number, orbit, text, length);
        return;
    }
    if (run.bodies > 1) {
        line_error(run, source, source.line_number,
                   "-n names one body, but the input holds more than one");
        run.kept.present = false;
        return;
    }
    run.kept.present = true;
    run.kept.label = source.label;
    run.kept.line_number = source.line_number;
    run.kept.orbit = orbit;
    std::memcpy(run.kept.line, text, length);
    run.kept.line_length = length;
}

void take_line(Import& run, Source& source, const char* text, std::size_t length) {
    const HeaderLine header = next_header_line(source.header, text, length, false);
    if (header == HeaderLine::header_end) {
        release_held_lines(run, source, true); // the others were the header
        return;
    }
    if (header == HeaderLine::no_header) {
        release_held_lines(run, source, false);
    }
    const MpcLineKind kind = mpc_line_kind(text, length);
    if (kind == MpcLineKind::blank) {
        return;
    }
    const bool orbit_layout = kind == MpcLineKind::minor_planet || kind == MpcLineKind::comet;
    source.orbit_lines += orbit_layout ? 1 : 0;
    MpcOrbit orbit;
    orbit.fault[0] = '\0';
    const char* reason = orbit_layout ? read_mpc_orbit(text, length, kind, &orbit)
                                      : "not an orbit line of either Minor Planet Center format";
    if (reason == nullptr) {
        take_orbit(run, source, orbit, text, length);
    } else if (header == HeaderLine::undecided && source.held_count < mpc_header_lines_max) {
        hold_line(source, reason, orbit_layout, orbit);
    } else {
        line_error(run, source, source.line_number, reason);
    }
}

// Reads the lines of one input, each into a bounded buffer; a line too long
// for it, or one holding a NUL byte, is an error and is skipped to its end.
// Returns false if the input could not be read to its end.
bool read_source(Import& run, NamedInput& input, Source& source) {
    char line[line_buffer_size];
    std::size_t length = 0;
    InputLine got = InputLine::end;
    while (!run.stopped &&
           (got = read_input_line(input, line, sizeof line, &length)) != InputLine::end) {
        if (got == InputLine::failed) {
            release_held_lines(run, source, false);
            report_input_failure(input);
            run.failed = true;
            return false;
        }
        source.line_number = input.line_number;
        if (got != InputLine::line) {
            if (next_header_line(source.header, line, length, true) == HeaderLine::no_header) {
                release_held_lines(run, source, false);
            }
            // Orbit lines are 202 bytes: a longer line is too long to be one.
            line_error(run, source, source.line_number,
                       got == InputLine::too_long ? line_too_long_reason : input_line_problem(got));
            continue;
        }
        take_line(run, source, line, length);
    }
    release_held_lines(run, source, false);
    return true;
}

void import_file(Import& run, const char* path) {
    static Source source; // 200 KiB of held lines, one input at a time
    source = Source{};
    NamedInput input;
    if (!open_named_input(path, &input)) {
        message("%s: %s", path, std::strerror(errno));
        run.failed = true;
        return;
    }
    source.label = input.label;
    const bool read_whole = read_source(run, input, source);
    if (read_whole && !run.stopped && source.orbit_lines == 0) {
        message("%s: %s", source.label, no_orbit_lines_reason);
        run.failed = true;
    }
    close_named_input(input);
}

constexpr const char* usage =
    "usage: orbpos-import [-d dir] [-n name] [-f] [-e date [-K kernel]] [file ...]";

bool read_options(Options& options, int argc, char* argv[]) {
    int option = 0;
    while ((option = next_option(argc, argv, "d:n:fe:K:", usage)) != -1) {
        switch (option) {
        case 'd':
            options.directory = optarg;
            break;
        case 'n':
            options.given_name = optarg;
            break;
        case 'f':
            options.replace = true;
            break;
        case 'e':
            options.epoch_text = optarg;
            break;
        case 'K':
            options.kernel = optarg;
            break;
        default:
            return false;
        }
    }
    return options.kernel == nullptr || options.epoch_text != nullptr; // -K only with -e
}

// With -e: its date read and the planetary kernel open and covering it.
bool kernel_usable(Import& run) {
    Options& options = run.options;
    if (options.epoch_text == nullptr) {
        return true;
    }
    if (const char* reason = read_tt_date_text(options.epoch_text, &options.epoch_jd)) {
        message("-e: %s: %s", options.epoch_text, reason);
        return false;
    }
    std::string path;
    std::string error;
    if (!find_kernel(options.kernel, &path, &error)) {
        message("%s", error.c_str());
        return false;
    }
    if (!open_spk_kernel(path.c_str(), &run.kernel, &error)) {
        message("%s: %s", path.c_str(), error.c_str());
        return false;
    }
    if (!kernel_covers_perturbers(run.kernel, options.epoch_jd, options.epoch_jd)) {
        message("%s: the planetary kernel does not cover the date of -e (TT JD %.6f)", path.c_str(),
                options.epoch_jd);
        return false;
    }
    return true;
}

bool directory_usable(const char* directory) {
    int error = 0;
    if (!open_target_directory(directory, &error)) {
        message("%s: %s", directory, std::strerror(error));
        return false;
    }
    return true;
}

// Bytes of the longest file name in the directory, NAME_MAX at most.
std::size_t longest_file_name(const char* directory) {
    const long limit = pathconf(directory, _PC_NAME_MAX);
    return limit > 0 && limit < NAME_MAX ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// A name given with -n must be one that orbpos finds as it was given, and
// one that fits whole, as a file name in the directory and as a path from
// it for orbpos's lookup: a name cut to fit would be one orbpos cannot find.
bool given_name_usable(const Options& options) {
    if (options.given_name == nullptr) {
        return true;
    }
    if (!is_given_name(options.given_name)) {
        message("-n: a name holds only letters, digits, '-', '_' and '.', so that orbpos finds "
                "the file by it");
        return false;
    }
    constexpr std::size_t extension_length = 4; // .KPL
    const std::size_t leaf_length = std::strlen(options.given_name) + extension_length;
    const std::size_t most = longest_file_name(options.directory);
    if (leaf_length > most) {
        message("-n: the name is too long: with .KPL it has %zu bytes, and a file name in %s has "
                "%zu at most",
                leaf_length, options.directory, most);
        return false;
    }
    const std::size_t directory_length = std::strlen(options.directory);
    const bool separator = directory_length > 0 && options.directory[directory_length - 1] == '/';
    if (directory_length + (separator ? 0 : 1) + leaf_length >= PATH_MAX) {
        message("-n: the name is too long: the file's path in %s would have more than the %d "
                "bytes of a path",
                options.directory, PATH_MAX - 1);
        return false;
    }
    return true;
}

int finish(Import& run) {
    if (run.options.given_name != nullptr && run.kept.present) {
        static Source source; // only its label is read
        source.label = run.kept.label;
        convert_body(run, source, run.kept.line_number, run.kept.orbit, run.kept.line,
                     run.kept.line_length);
    }
    place_batch(run);
    if (run.listing_failed) {
        message("write error: %s", std::strerror(run.listing_error));
        return status_failure;
    }
    return run.failed ? status_failure : status_success;
}

} // namespace

int run_import(int argc, char* argv[]) {
    static Import run; // one run per process: its buffers stay off the stack
    if (!read_options(run.options, argc, argv)) {
        return usage_error(usage);
    }
    if (!directory_usable(run.options.directory) || !given_name_usable(run.options) ||
        !kernel_usable(run)) {
        return status_failure;
    }
    install_temporary_file_cleanup();
    if (optind == argc) {
        import_file(run, "-");
    }
    for (int i = optind; i < argc && !run.stopped; ++i) {
        import_file(run, argv[i]);
    }
    return finish(run);
}

} // namespace orbpos
