#include "ephemeris/spk_kernel.hpp"

#include "base/constants.hpp"
#include "ephemeris/chebyshev.hpp"
#include "ephemeris/daf_file.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace orbpos {

namespace {

// The NAIF frame id of J2000, whose axes are the ICRF's.
constexpr int j2000_frame = 1;
// The SPK types read: Chebyshev position (2), position and velocity (3).
constexpr int chebyshev_position_type = 2;
constexpr int chebyshev_state_type = 3;
// A type 2 or 3 segment ends in INIT, INTLEN, RSIZE, N.
constexpr int directory_words = 4;
// A record begins with its interval's midpoint and half-length, seconds.
constexpr int record_header_words = 2;
// The planetary ephemerides use degrees up to about 20; a degree of 64 or
// more is a damaged file, and the bound keeps a cached record under 3 KiB.
constexpr int most_coefficients = 64;
// The directory's records may fall short of the summary's span by this
// much (seconds): the span is written from the same numbers, rounded.
constexpr double span_slack_s = 1e-6;
// A record's normalised time may leave [-1, 1] by rounding at its ends;
// more than this means the record is not the one for the date.
constexpr double record_span_slack = 1e-9;
// Centres nest a few levels deep (a moon, its planet system's barycentre,
// the Solar System's); a chain this long is a damaged file.
constexpr int most_chain_links = 20;

// The bodies and segments from one body up its chain of centres.
struct CentreChain {
    std::array<int, most_chain_links + 1> bodies; // bodies[0] is the body
    std::array<int, most_chain_links> segments; // segments[i]: bodies[i] relative to bodies[i + 1]
    int links;
};

std::string shortest(double value) {
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

std::string segment_label(int index) {
    return "segment " + std::to_string(index + 1) + ": ";
}

double tdb_seconds(double jd_whole, double jd_fraction) {
    return (jd_whole - j2000_julian_day) * seconds_per_day + jd_fraction * seconds_per_day;
}

// A directory word that must be a whole number in [least, most].
bool whole_in(double word, double least, double most, std::int64_t* number) {
    if (!(word >= least && word <= most) || word != std::floor(word)) {
        return false;
    }
    *number = static_cast<std::int64_t>(word);
    return true;
}

bool check_span(const DafSummary& summary, std::int64_t file_bytes, int index, std::string* error) {
    if (!std::isfinite(summary.first_s) || !std::isfinite(summary.last_s)) {
        *error = segment_label(index) + "its span is not finite";
        return false;
    }
    if (summary.first_s > summary.last_s) {
        *error = segment_label(index) + "its span ends before it begins";
        return false;
    }
    if (summary.first_word < 1 || summary.last_word < summary.first_word) {
        *error = segment_label(index) + "its words " + std::to_string(summary.first_word) + " to " +
                 std::to_string(summary.last_word) + " are no span of the file";
        return false;
    }
    if (summary.last_word > file_bytes / 8) {
        *error = "truncated: segment " + std::to_string(index + 1) + " ends at word " +
                 std::to_string(summary.last_word) + ", past the end of the file";
        return false;
    }
    return true;
}

// Reads and checks the directory of a type 2 or 3 segment.
bool read_directory(const SpkKernel& kernel, int index, SpkSegment* segment, std::string* error) {
    const std::int64_t span_words = segment->last_word - segment->first_word + 1;
    if (span_words < directory_words) {
        *error =
            segment_label(index) + "its " + std::to_string(span_words) + " words hold no directory";
        return false;
    }
    std::array<double, directory_words> directory{};
    if (!read_daf_words(kernel.fd, kernel.file_bytes, kernel.swap_bytes,
                        segment->last_word - directory_words + 1, directory_words, directory.data(),
                        error)) {
        *error = segment_label(index) + *error;
        return false;
    }
    for (const double word : directory) {
        if (!std::isfinite(word)) {
            *error = segment_label(index) + "its directory holds a value that is not finite";
            return false;
        }
    }
    segment->components = segment->type == chebyshev_position_type ? 3 : 6;
    segment->init_s = directory[0];
    segment->interval_s = directory[1];
    std::int64_t record_words = 0;
    const bool size_read =
        whole_in(directory[2], record_header_words + segment->components,
                 record_header_words + segment->components * most_coefficients, &record_words);
    if (!size_read || (record_words - record_header_words) % segment->components != 0) {
        *error = segment_label(index) + "record size " + shortest(directory[2]) +
                 " does not fit type " + std::to_string(segment->type) + " (2 + " +
                 std::to_string(segment->components) + " (degree + 1), degree below " +
                 std::to_string(most_coefficients) + ")";
        return false;
    }
    segment->record_words = static_cast<int>(record_words);
    segment->coefficients =
        static_cast<int>((record_words - record_header_words) / segment->components);
    if (!whole_in(directory[3], 1, static_cast<double>(span_words), &segment->records) ||
        segment->records * record_words + directory_words != span_words) {
        *error = segment_label(index) + shortest(directory[3]) + " records of " +
                 std::to_string(record_words) + " words and a directory of 4 do not fill its " +
                 std::to_string(span_words) + " words";
        return false;
    }
    const double end_s =
        segment->init_s + static_cast<double>(segment->records) * segment->interval_s;
    if (!(segment->interval_s > 0) || !std::isfinite(end_s) ||
        segment->init_s > segment->first_s + span_slack_s ||
        end_s < segment->last_s - span_slack_s) {
        *error = segment_label(index) + "its records (" + std::to_string(segment->records) +
                 " of " + shortest(segment->interval_s) + " s from " + shortest(segment->init_s) +
                 " s) do not cover its span";
        return false;
    }
    return true;
}

bool read_segment(const SpkKernel& kernel, const DafSummary& summary, int index,
                  SpkSegment* segment, std::string* error) {
    if (!check_span(summary, kernel.file_bytes, index, error)) {
        return false;
    }
    *segment = SpkSegment{};
    segment->target = summary.target;
    segment->center = summary.center;
    segment->frame = summary.frame;
    segment->type = summary.type;
    segment->first_s = summary.first_s;
    segment->last_s = summary.last_s;
    segment->first_word = summary.first_word;
    segment->last_word = summary.last_word;
    std::fill(std::begin(segment->cached_record), std::end(segment->cached_record), -1);
    if (segment->type != chebyshev_position_type && segment->type != chebyshev_state_type) {
        return true;
    }
    return read_directory(kernel, index, segment, error);
}

// The last segment in file order for body that covers the instant, or -1.
int covering_segment(const SpkKernel& kernel, int body, double t_s) {
    for (std::size_t i = kernel.segments.size(); i-- > 0;) {
        const SpkSegment& segment = kernel.segments[i];
        if (segment.target == body && t_s >= segment.first_s && t_s <= segment.last_s) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool in_chain(const CentreChain& chain, int body, int* position) {
    for (int i = 0; i <= chain.links; ++i) {
        if (chain.bodies[static_cast<std::size_t>(i)] == body) {
            *position = i;
            return true;
        }
    }
    return false;
}

// Follows body's centres at the instant until a body has no segment there,
// or until stop_at is reached (the target's chain stops at the centre) or a
// body of other is reached (the centre's chain stops on the target's).
bool follow_centres(const SpkKernel& kernel, int body, double t_s, int stop_at,
                    const CentreChain* other, CentreChain* chain, std::string* error) {
    chain->bodies[0] = body;
    chain->links = 0;
    int ignored = 0;
    while (body != stop_at && (other == nullptr || !in_chain(*other, body, &ignored))) {
        const int segment = covering_segment(kernel, body, t_s);
        if (segment < 0) {
            return true;
        }
        const int centre = kernel.segments[static_cast<std::size_t>(segment)].center;
        if (in_chain(*chain, centre, &ignored)) {
            *error = "the chain of centres from body " + std::to_string(chain->bodies[0]) +
                     " comes back to body " + std::to_string(centre);
            return false;
        }
        if (chain->links == most_chain_links) {
            *error = "the chain of centres from body " + std::to_string(chain->bodies[0]) +
                     " is longer than " + std::to_string(most_chain_links);
            return false;
        }
        chain->segments[static_cast<std::size_t>(chain->links)] = segment;
        chain->links += 1;
        chain->bodies[static_cast<std::size_t>(chain->links)] = centre;
        body = centre;
    }
    return true;
}

bool body_in_file(const SpkKernel& kernel, int body) {
    return std::any_of(kernel.segments.begin(), kernel.segments.end(), [body](const SpkSegment& s) {
        return s.target == body || s.center == body;
    });
}

// The two chains up to the first body they share: target's first
// target_links segments added, center's first center_links subtracted.
bool join_chains(const SpkKernel& kernel, int target, int center, double jd, double t_s,
                 CentreChain* from_target, int* target_links, CentreChain* from_center,
                 int* center_links, std::string* error) {
    if (!follow_centres(kernel, target, t_s, center, nullptr, from_target, error)) {
        return false;
    }
    if (from_target->bodies[static_cast<std::size_t>(from_target->links)] == center) {
        *target_links = from_target->links;
        *center_links = 0;
        return true;
    }
    if (!follow_centres(kernel, center, t_s, target, from_target, from_center, error)) {
        return false;
    }
    int shared = 0;
    if (in_chain(*from_target, from_center->bodies[static_cast<std::size_t>(from_center->links)],
                 &shared)) {
        *target_links = shared;
        *center_links = from_center->links;
        return true;
    }
    for (const int body : {target, center}) {
        if (!body_in_file(kernel, body)) {
            *error = "body " + std::to_string(body) + " is not in the file";
            return false;
        }
    }
    *error = "no segment covers body " + std::to_string(target) + " relative to " +
             std::to_string(center) + " at JD " + shortest(jd);
    return false;
}

bool segment_readable(const SpkSegment& segment, int index, std::string* error) {
    if (segment.type != chebyshev_position_type && segment.type != chebyshev_state_type) {
        *error = segment_label(index) + "type " + std::to_string(segment.type) +
                 " is not read (only types 2 and 3)";
        return false;
    }
    if (segment.frame != j2000_frame) {
        *error = segment_label(index) + "frame " + std::to_string(segment.frame) +
                 " is not read (only frame 1, J2000)";
        return false;
    }
    return true;
}

// The words of record number, from the segment's cache or read into it
// and checked; nullptr with the reason.  The words stay in place until the
// record of the same slot is read.  A segment of fewer records than
// spk_cached_records has a slot a record, so that the cache never holds
// more words than the file (a file of many small segments).
const double* record_words(const SpkKernel& kernel, int index, SpkSegment* segment,
                           std::int64_t record, std::string* error) {
    const std::int64_t slots = std::min<std::int64_t>(segment->records, spk_cached_records);
    const auto slot = static_cast<std::size_t>(record % slots);
    const auto words = static_cast<std::size_t>(segment->record_words);
    if (segment->cached_words.empty()) {
        segment->cached_words.resize(static_cast<std::size_t>(slots) * words);
    }
    double* cached = segment->cached_words.data() + slot * words;
    if (segment->cached_record[slot] == record) {
        return cached;
    }
    segment->cached_record[slot] = -1;
    const std::int64_t first_word = segment->first_word + record * segment->record_words;
    if (!read_daf_words(kernel.fd, kernel.file_bytes, kernel.swap_bytes, first_word,
                        segment->record_words, cached, error)) {
        *error = segment_label(index) + *error;
        return nullptr;
    }
    const bool finite =
        std::all_of(cached, cached + words, [](double word) { return std::isfinite(word); });
    if (!finite || !(cached[1] > 0)) {
        *error =
            segment_label(index) + "record " + std::to_string(record + 1) +
            (finite ? " has a radius that is not positive" : " holds a value that is not finite");
        return nullptr;
    }
    segment->cached_record[slot] = record;
    return cached;
}

// The record of the segment that holds t_s (the first or last for an
// instant past either end, which the span check then refuses).
std::int64_t record_at(const SpkSegment& segment, double t_s) {
    const double place = std::floor((t_s - segment.init_s) / segment.interval_s);
    const double last_record = static_cast<double>(segment.records - 1);
    return static_cast<std::int64_t>(std::clamp(place, 0.0, last_record));
}

// Adds sign times the segment's state at each instant jd_whole +
// jd_fractions[i] (t_s[i] in seconds past J2000) to states[i]; the
// instants that fall in one record are evaluated together.
// With_velocity false leaves the velocities out (and 0).
bool add_segment_states(SpkKernel* kernel, int index, double jd_whole, const double* jd_fractions,
                        const double* t_s, int times, double sign, bool with_velocity,
                        SpkState* states, std::string* error) {
    SpkSegment& segment = kernel->segments[static_cast<std::size_t>(index)];
    if (!segment_readable(segment, index, error)) {
        return false;
    }
    int first = 0;
    while (first < times) {
        const std::int64_t record = record_at(segment, t_s[first]);
        int end = first + 1;
        while (end < times && record_at(segment, t_s[end]) == record) {
            ++end;
        }
        const double* words = record_words(*kernel, index, &segment, record, error);
        if (words == nullptr) {
            return false;
        }
        const double midpoint_s = words[0];
        const double radius_s = words[1];
        double x[spk_instants_max];
        for (int i = first; i < end; ++i) {
            // The offset from the midpoint before the fraction is added, so that
            // the fraction's digits are not lost in the seconds since J2000.
            const double offset_s = ((jd_whole - j2000_julian_day) * seconds_per_day - midpoint_s) +
                                    jd_fractions[i] * seconds_per_day;
            x[i - first] = offset_s / radius_s;
            if (!(std::fabs(x[i - first]) <= 1 + record_span_slack)) {
                *error = segment_label(index) + "record " + std::to_string(record + 1) +
                         " does not span JD " + shortest(jd_whole + jd_fractions[i]);
                return false;
            }
        }
        const int group = end - first;
        double position[spk_instants_max][3];
        double velocity[spk_instants_max][3] = {};
        const double* coefficients = words + record_header_words;
        if (!with_velocity) {
            chebyshev_sums(coefficients, segment.coefficients, x, group, position);
        } else if (segment.type == chebyshev_position_type) {
            double derivative[spk_instants_max][3];
            chebyshev_sums_and_derivatives(coefficients, segment.coefficients, x, group, position,
                                           derivative);
            for (int i = 0; i < group; ++i) {
                for (int axis = 0; axis < 3; ++axis) {
                    velocity[i][axis] = derivative[i][axis] / radius_s;
                }
            }
        } else {
            chebyshev_sums(coefficients, segment.coefficients, x, group, position);
            const double* velocity_coefficients =
                coefficients + static_cast<std::ptrdiff_t>(3) * segment.coefficients;
            chebyshev_sums(velocity_coefficients, segment.coefficients, x, group, velocity);
        }
        for (int i = 0; i < group; ++i) {
            SpkState& state = states[first + i];
            for (int axis = 0; axis < 3; ++axis) {
                state.position_km[axis] += sign * position[i][axis];
                state.velocity_km_per_s[axis] += sign * velocity[i][axis];
            }
        }
        first = end;
    }
    return true;
}

bool finite_state(const SpkState& state) {
    for (int axis = 0; axis < 3; ++axis) {
        if (!std::isfinite(state.position_km[axis]) ||
            !std::isfinite(state.velocity_km_per_s[axis])) {
            return false;
        }
    }
    return true;
}

// One segment's share of a state at an instant: its record's series at
// the record's normalised time.
struct SegmentTerm {
    const double* coefficients; // the record's, after its midpoint and radius
    int count;                  // coefficients per series
    int type;                   // 2 or 3
    double x;                   // the normalised time
    double radius_s;
    double position[3];
    double velocity[3];
};

// The term of a segment at t_s, its record read as add_segment_states
// reads it; false when the segment or record cannot be read or the record
// does not span the instant (add_segment_states tells why).
bool segment_term(SpkKernel* kernel, int index, double jd_whole, double jd_fraction, double t_s,
                  SegmentTerm* term) {
    SpkSegment& segment = kernel->segments[static_cast<std::size_t>(index)];
    std::string ignored;
    if (!segment_readable(segment, index, &ignored)) {
        return false;
    }
    const std::int64_t record = record_at(segment, t_s);
    const double* words = record_words(*kernel, index, &segment, record, &ignored);
    if (words == nullptr) {
        return false;
    }
    const double offset_s = ((jd_whole - j2000_julian_day) * seconds_per_day - words[0]) +
                            jd_fraction * seconds_per_day;
    term->x = offset_s / words[1];
    if (!(std::fabs(term->x) <= 1 + record_span_slack)) {
        return false;
    }
    term->coefficients = words + record_header_words;
    term->count = segment.coefficients;
    term->type = segment.type;
    term->radius_s = words[1];
    return true;
}

// The positions (and velocities) of terms [first, first + n), n 1 or 2 of
// the same type, the two side by side; as add_segment_states computes them.
void evaluate_terms(SegmentTerm* terms, int n, bool with_velocity) {
    SegmentTerm& a = terms[0];
    SegmentTerm& b = terms[n - 1];
    const double* coefficients[2] = {a.coefficients, b.coefficients};
    const int count[2] = {a.count, b.count};
    const double x[2] = {a.x, b.x};
    double position[2][3];
    double velocity[2][3] = {};
    if (!with_velocity) {
        chebyshev_sum_of_two(coefficients, count, x, position);
    } else if (a.type == chebyshev_position_type) {
        double derivative[2][3];
        chebyshev_sum_and_derivative_of_two(coefficients, count, x, position, derivative);
        for (int axis = 0; axis < 3; ++axis) {
            velocity[0][axis] = derivative[0][axis] / a.radius_s;
            velocity[1][axis] = derivative[1][axis] / b.radius_s;
        }
    } else {
        chebyshev_sum_of_two(coefficients, count, x, position);
        const double* velocity_coefficients[2] = {
            a.coefficients + static_cast<std::ptrdiff_t>(3) * a.count,
            b.coefficients + static_cast<std::ptrdiff_t>(3) * b.count};
        chebyshev_sum_of_two(velocity_coefficients, count, x, velocity);
    }
    for (int i = 0; i < n; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            terms[i].position[axis] = position[i][axis];
            terms[i].velocity[axis] = velocity[i][axis];
        }
    }
}

// spk_chains_state's work where every segment and record can be read and
// the links fit; false otherwise (the reason then left to the one by one
// reading).
bool chains_state_paired(SpkKernel* kernel, const SpkChain* chains, int count, double jd_whole,
                         double jd_fraction, bool with_velocity, SpkState* states) {
    constexpr int most_terms = 64;
    SegmentTerm terms[most_terms];
    const double t_s = tdb_seconds(jd_whole, jd_fraction);
    int n = 0;
    for (int c = 0; c < count; ++c) {
        for (int i = 0; i < chains[c].links; ++i) {
            if (n == most_terms || !segment_term(kernel, chains[c].link[i].segment, jd_whole,
                                                 jd_fraction, t_s, &terms[n])) {
                return false;
            }
            ++n;
        }
    }
    for (int i = 0; i < n;) {
        const bool pair = i + 1 < n && (!with_velocity || terms[i].type == terms[i + 1].type);
        evaluate_terms(terms + i, pair ? 2 : 1, with_velocity);
        i += pair ? 2 : 1;
    }
    int term = 0;
    for (int c = 0; c < count; ++c) {
        SpkState& state = states[c];
        state = SpkState{};
        for (int i = 0; i < chains[c].links; ++i, ++term) {
            const double sign = chains[c].link[i].sign;
            for (int axis = 0; axis < 3; ++axis) {
                state.position_km[axis] += sign * terms[term].position[axis];
                state.velocity_km_per_s[axis] += sign * terms[term].velocity[axis];
            }
        }
        if (!finite_state(state)) {
            return false;
        }
    }
    return true;
}

// Whether every segment the chains use at the instant can be read.
bool chain_readable(const SpkKernel& kernel, int target, int center, double t_s) {
    CentreChain from_target{};
    CentreChain from_center{};
    int target_links = 0;
    int center_links = 0;
    std::string ignored;
    if (!join_chains(kernel, target, center, 0, t_s, &from_target, &target_links, &from_center,
                     &center_links, &ignored)) {
        return false;
    }
    for (int i = 0; i < target_links; ++i) {
        const int index = from_target.segments[static_cast<std::size_t>(i)];
        if (!segment_readable(kernel.segments[static_cast<std::size_t>(index)], index, &ignored)) {
            return false;
        }
    }
    for (int i = 0; i < center_links; ++i) {
        const int index = from_center.segments[static_cast<std::size_t>(i)];
        if (!segment_readable(kernel.segments[static_cast<std::size_t>(index)], index, &ignored)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool open_spk_kernel(const char* path, SpkKernel* kernel, std::string* error) {
    *kernel = SpkKernel{};
    // Not blocking, so that a named pipe given as the kernel is refused at
    // once rather than waited on.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        *error = std::strerror(S_ISDIR(status.st_mode) ? EISDIR : errno);
        (void)close(fd);
        return false;
    }
    kernel->fd = fd;
    kernel->file_bytes = status.st_size;
    std::vector<DafSummary> summaries;
    bool read = read_daf_summaries(fd, kernel->file_bytes, &kernel->swap_bytes, &summaries, error);
    kernel->segments.resize(read ? summaries.size() : 0);
    for (std::size_t i = 0; read && i < summaries.size(); ++i) {
        read =
            read_segment(*kernel, summaries[i], static_cast<int>(i), &kernel->segments[i], error);
    }
    if (!read) {
        close_spk_kernel(kernel);
    }
    return read;
}

void close_spk_kernel(SpkKernel* kernel) {
    if (kernel->fd >= 0) {
        (void)close(kernel->fd);
    }
    *kernel = SpkKernel{};
}

namespace {

bool chain_state(SpkKernel* kernel, int target, int center, double tdb_jd_whole,
                 double tdb_jd_fraction, bool with_velocity, SpkState* state, std::string* error) {
    SpkChain chain;
    if (!spk_chain(*kernel, target, center, tdb_jd_whole, tdb_jd_fraction, &chain, error)) {
        *state = SpkState{};
        return false;
    }
    return spk_chain_state(kernel, chain, tdb_jd_whole, tdb_jd_fraction, with_velocity, state,
                           error);
}

} // namespace

bool spk_chain(const SpkKernel& kernel, int target, int center, double tdb_jd_whole,
               double tdb_jd_fraction, SpkChain* chain, std::string* error) {
    chain->target = target;
    chain->center = center;
    chain->links = 0;
    if (target == center) {
        return true;
    }
    const double t_s = tdb_seconds(tdb_jd_whole, tdb_jd_fraction);
    const double jd = tdb_jd_whole + tdb_jd_fraction;
    if (!std::isfinite(t_s)) {
        *error = "the date is not finite";
        return false;
    }
    CentreChain from_target;
    CentreChain from_center;
    int target_links = 0;
    int center_links = 0;
    if (!join_chains(kernel, target, center, jd, t_s, &from_target, &target_links, &from_center,
                     &center_links, error)) {
        return false;
    }
    for (int i = 0; i < target_links; ++i) {
        chain->link[chain->links++] = {from_target.segments[static_cast<std::size_t>(i)], 1.0};
    }
    for (int i = 0; i < center_links; ++i) {
        chain->link[chain->links++] = {from_center.segments[static_cast<std::size_t>(i)], -1.0};
    }
    return true;
}

bool spk_chain_state(SpkKernel* kernel, const SpkChain& chain, double tdb_jd_whole,
                     double tdb_jd_fraction, bool with_velocity, SpkState* state,
                     std::string* error) {
    return spk_chain_states(kernel, chain, tdb_jd_whole, &tdb_jd_fraction, 1, with_velocity, state,
                            error);
}

bool spk_chain_states(SpkKernel* kernel, const SpkChain& chain, double tdb_jd_whole,
                      const double* tdb_jd_fractions, int times, bool with_velocity,
                      SpkState* states, std::string* error) {
    if (times < 1 || times > spk_instants_max) {
        *error = "the number of instants is outside 1.." + std::to_string(spk_instants_max);
        return false;
    }
    double t_s[spk_instants_max];
    for (int i = 0; i < times; ++i) {
        states[i] = SpkState{};
        t_s[i] = tdb_seconds(tdb_jd_whole, tdb_jd_fractions[i]);
    }
    for (int i = 0; i < chain.links; ++i) {
        const SpkChainLink& link = chain.link[i];
        if (!add_segment_states(kernel, link.segment, tdb_jd_whole, tdb_jd_fractions, t_s, times,
                                link.sign, with_velocity, states, error)) {
            return false;
        }
    }
    for (int i = 0; i < times; ++i) {
        if (!finite_state(states[i])) {
            *error = "the state of body " + std::to_string(chain.target) + " relative to " +
                     std::to_string(chain.center) + " at JD " +
                     shortest(tdb_jd_whole + tdb_jd_fractions[i]) + " is not finite";
            return false;
        }
    }
    return true;
}

bool spk_chains_state(SpkKernel* kernel, const SpkChain* chains, int count, double tdb_jd_whole,
                      double tdb_jd_fraction, bool with_velocity, SpkState* states,
                      std::string* error) {
    if (chains_state_paired(kernel, chains, count, tdb_jd_whole, tdb_jd_fraction, with_velocity,
                            states)) {
        return true;
    }
    // One by one, for the reason of the first chain that fails.
    for (int c = 0; c < count; ++c) {
        if (!spk_chain_state(kernel, chains[c], tdb_jd_whole, tdb_jd_fraction, with_velocity,
                             &states[c], error)) {
            return false;
        }
    }
    return true;
}

bool spk_state(SpkKernel* kernel, int target, int center, double tdb_jd_whole,
               double tdb_jd_fraction, SpkState* state, std::string* error) {
    return chain_state(kernel, target, center, tdb_jd_whole, tdb_jd_fraction, true, state, error);
}

bool spk_position(SpkKernel* kernel, int target, int center, double tdb_jd_whole,
                  double tdb_jd_fraction, SpkState* state, std::string* error) {
    return chain_state(kernel, target, center, tdb_jd_whole, tdb_jd_fraction, false, state, error);
}

bool spk_covers(const SpkKernel& kernel, int target, int center, double first_tdb_jd,
                double last_tdb_jd) {
    if (!(first_tdb_jd <= last_tdb_jd) || !std::isfinite(first_tdb_jd) ||
        !std::isfinite(last_tdb_jd)) {
        return false;
    }
    if (target == center) {
        return true;
    }
    // The segments that cover a date change only at their ends: the chains
    // are the same between two consecutive ends, so each end inside the
    // span and a date between each two are enough.
    const double first_s = tdb_seconds(first_tdb_jd, 0);
    const double last_s = tdb_seconds(last_tdb_jd, 0);
    std::vector<double> ends = {first_s, last_s};
    for (const SpkSegment& segment : kernel.segments) {
        for (const double end_s : {segment.first_s, segment.last_s}) {
            if (end_s > first_s && end_s < last_s) {
                ends.push_back(end_s);
            }
        }
    }
    std::sort(ends.begin(), ends.end());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (!chain_readable(kernel, target, center, ends[i])) {
            return false;
        }
        if (i + 1 < ends.size() &&
            !chain_readable(kernel, target, center, ends[i] / 2 + ends[i + 1] / 2)) {
            return false;
        }
    }
    return true;
}

} // namespace orbpos
