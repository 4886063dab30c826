#include "sky/sky.hpp"

#include "base/command_options.hpp"
#include "base/console_break.hpp"
#include "base/exit_status.hpp"
#include "base/finite_number.hpp"
#include "base/fp_fault.hpp"
#include "base/message.hpp"
#include "base/table_span.hpp"
#include "elements/element_file.hpp"
#include "elements/element_notes.hpp"
#include "elements/stale_elements.hpp"
#include "sky/catalogue.hpp"
#include "sky/element_body.hpp"
#include "sky/observer.hpp"
#include "sky/observer_grid.hpp"
#include "sky/sky_constants.hpp"
#include "sky/sky_output.hpp"
#include "sky/sky_place.hpp"
#include "sky/sky_row.hpp"
#include "sky/sky_time.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace orbpos {
namespace {

constexpr const char* usage =
    "usage: orbpos-sky [-a] [-s lon,lat[,height]] [-T UTC|TT] [-u dut1] [-x] file date [end step]\n"
    "       orbpos-sky [-a] [-s lon,lat[,height]] [-T UTC|TT] [-u dut1] [-x] -c catalogue\n"
    "                  [-r ra,dec,radius] [-m magnitude] [-j threads] date";

// Rows computed under one trapped step: enough to make the trap's set-up
// cost nothing, few enough that a break is seen promptly.
constexpr int rows_per_batch = 256;
static_assert(earth_grid_ahead_rows % rows_per_batch == 0);

// The ranges of a site and of UT1 - UTC.
constexpr double longitude_min_deg = -180;
constexpr double longitude_max_deg = 360;
constexpr double latitude_max_deg = 90;
constexpr double height_min_m = -12000;
constexpr double height_max_m = 100000;
constexpr double ut1_minus_utc_max_s = 86400;
// UTC's own bound on UT1 - UTC, seconds: its leap seconds keep it within
// 0.9 s (from 1972; before, its steps kept it within about 0.1 s of UT2).
// The wider bound above is for -T TT, whose UTC is taken as TAI before
// 1960 and keeps the last offset after ERFA's table ends, so that UT1 less
// it may be as large as Delta T.
constexpr double utc_ut1_minus_utc_max_s = 0.9;

enum class Outcome {
    written,
    usage,
    bad_date,
    before_utc,
    outside_earth_series,
    bad_site,
    bad_scale,
    bad_ut1,
    bad_utc_ut1,
    bad_step,
    step_below_resolution,
    end_before_start,
    too_many_rows,
    not_found,
    too_few_values,
    fault,
    no_fault_traps,
    light_time_unsettled,
    within_the_earth,
    interrupted,
    write_failed,
    broken_pipe,
    bad_field,
    bad_limit,
    bad_threads,
    catalogue_run // the catalogue mode ran and reported itself
};

struct Options {
    bool apparent;
    bool sexagesimal;
    bool has_site;
    SkySite site;
    TimeScale scale;
    double ut1_minus_utc_s;
    const char* ut1_minus_utc_text; // -u's argument, or nullptr
    // The catalogue mode's: -c, -r, -m, -j.
    const char* catalogue;
    bool has_field;
    SkyField field;
    bool has_limit;
    double magnitude_limit;
    int threads;
};

struct Batch {
    const Options* options;
    ObserverGrid* grid;
    BodyTrack* track;
    const ElementSet* elements;
    const MagnitudeParams* magnitude;
    const TableSpan* span;
    std::int64_t first_row;
    int rows;
    double julian_days[rows_per_batch]; // in the scale given
    double tt_jds[rows_per_batch];
    SkyPlace places[rows_per_batch];
    // Rows completed; read after a fault, so stored through a volatile.
    volatile int done;
    bool unsettled;    // the row after the last done has no light-time solution
    bool within_earth; // the body of the row after the last done is within the Earth
};

// Everything one run works on.
struct Sky {
    Options options;
    const char* file_argument;
    const char* bad_argument; // the argument an outcome names
    TableSpan span;
    ElementFile file;
    ObserverGrid grid;
    EarthAhead ahead;
    BodyTrack track;
    StaleElementsWarning stale;
    MagnitudeParams magnitude;
    FpFault fault;
    double fault_jd;
    double catalogue_jd; // the catalogue mode's date, in its scale
    int catalogue_status;
    Batch batch;
    SkyOutput out;
};

SkyPlace place_at(const Batch& batch, double julian_day, double* tt_jd) {
    const Options& options = *batch.options;
    const SkySite* site = options.has_site ? &options.site : nullptr;
    const SkyTime time = site != nullptr
                             ? sky_time_of(julian_day, 0.0, options.scale, options.ut1_minus_utc_s)
                             : sky_tt_time_of(julian_day, 0.0, options.scale);
    EarthSample earth = {};
    RotationSample rotation = {};
    observer_grid_samples(*batch.grid, time.tt_jd1, time.tt_jd2, &earth, &rotation);
    const SkyObservers observers =
        observers_from_samples(time, earth, rotation, site, options.apparent);
    *tt_jd = observers.now.tt_jd;
    return place_body(observers.now, observers.minute_later, element_body_position, batch.elements,
                      *batch.magnitude, batch.track, element_body_motion);
}

void batch_step(void* context) {
    Batch& batch = *static_cast<Batch*>(context);
    for (int i = 0; i < batch.rows; ++i) {
        const double jd = table_row_jd(*batch.span, batch.first_row + i);
        batch.julian_days[i] = jd;
        batch.places[i] = place_at(batch, jd, &batch.tt_jds[i]);
        if (!batch.places[i].light_time_settled) {
            batch.unsettled = true;
            return;
        }
        if (within_the_earth(batch.places[i])) {
            batch.within_earth = true;
            return;
        }
        batch.done = i + 1;
    }
}

bool parse_number(const char* begin, const char* end, double* value) {
    return parse_finite(begin, end, value);
}

// LON,LAT or LON,LAT,HEIGHT, each within its range.
bool parse_site(const char* text, SkySite* site) {
    double values[3] = {0, 0, 0};
    int count = 0;
    const char* start = text;
    for (;;) {
        const char* comma = std::strchr(start, ',');
        const char* end = comma != nullptr ? comma : start + std::strlen(start);
        if (count == 3 || !parse_number(start, end, &values[count])) {
            return false;
        }
        ++count;
        if (comma == nullptr) {
            break;
        }
        start = comma + 1;
    }
    *site = SkySite{values[0], values[1], values[2]};
    return count >= 2 && site->longitude_deg >= longitude_min_deg &&
           site->longitude_deg <= longitude_max_deg &&
           std::fabs(site->latitude_deg) <= latitude_max_deg && site->height_m >= height_min_m &&
           site->height_m <= height_max_m;
}

// -c, -r, -m and -j, which only the catalogue mode takes.
Outcome read_catalogue_option(Options& options, int option) {
    switch (option) {
    case 'c':
        options.catalogue = optarg;
        return Outcome::written;
    case 'r':
        options.has_field = true;
        return parse_sky_field(optarg, &options.field) ? Outcome::written : Outcome::bad_field;
    case 'm':
        options.has_limit = true;
        return parse_number(optarg, optarg + std::strlen(optarg), &options.magnitude_limit)
                   ? Outcome::written
                   : Outcome::bad_limit;
    case 'j': {
        const char* end = optarg + std::strlen(optarg);
        const auto read = std::from_chars(optarg, end, options.threads);
        return read.ec == std::errc{} && read.ptr == end && options.threads >= 1 &&
                       options.threads <= catalogue_threads_max
                   ? Outcome::written
                   : Outcome::bad_threads;
    }
    default:
        return Outcome::usage;
    }
}

Outcome read_option(Sky& sky, int option) {
    Options& options = sky.options;
    sky.bad_argument = optarg;
    switch (option) {
    case 'a':
        options.apparent = true;
        return Outcome::written;
    case 'x':
        options.sexagesimal = true;
        return Outcome::written;
    case 's':
        options.has_site = true;
        return parse_site(optarg, &options.site) ? Outcome::written : Outcome::bad_site;
    case 'T':
        if (std::strcmp(optarg, "UTC") == 0 || std::strcmp(optarg, "TT") == 0) {
            options.scale = optarg[0] == 'U' ? TimeScale::utc : TimeScale::tt;
            return Outcome::written;
        }
        return Outcome::bad_scale;
    case 'u':
        options.ut1_minus_utc_text = optarg;
        return parse_number(optarg, optarg + std::strlen(optarg), &options.ut1_minus_utc_s) &&
                       std::fabs(options.ut1_minus_utc_s) <= ut1_minus_utc_max_s
                   ? Outcome::written
                   : Outcome::bad_ut1;
    default:
        return read_catalogue_option(options, option);
    }
}

// The default of -j: the processors this process may run on.
int default_threads() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int count = 0;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        count = CPU_COUNT(&allowed);
    } else {
        count = static_cast<int>(std::thread::hardware_concurrency());
    }
    return std::clamp(count, 1, catalogue_threads_max);
}

Outcome read_date(Sky& sky, const char* text, double* jd) {
    GivenDate date = {};
    sky.bad_argument = text;
    switch (parse_sky_date(text, sky.options.scale, &date)) {
    case DateCheck::valid:
        *jd = date.jd1 + date.jd2;
        return *jd >= earth_series_first_jd && *jd < earth_series_end_jd
                   ? Outcome::written
                   : Outcome::outside_earth_series;
    case DateCheck::before_utc:
        return Outcome::before_utc;
    case DateCheck::malformed:
        break;
    }
    return Outcome::bad_date;
}

Outcome read_span(Sky& sky, char* dates[], int count) {
    double start_jd = 0;
    double end_jd = 0;
    double step_days = 1;
    Outcome read = read_date(sky, dates[0], &start_jd);
    if (read != Outcome::written) {
        return read;
    }
    end_jd = start_jd;
    if (count == 3) {
        read = read_date(sky, dates[1], &end_jd);
        if (read != Outcome::written) {
            return read;
        }
        sky.bad_argument = dates[2];
        if (!parse_number(dates[2], dates[2] + std::strlen(dates[2]), &step_days)) {
            return Outcome::bad_step;
        }
    }
    switch (make_table_span(start_jd, end_jd, step_days, &sky.span)) {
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

// The options, then FILE DATE or FILE START END STEP; the options end at
// the file, so a date such as -100 after it is an operand.
Outcome read_arguments(Sky& sky, int argc, char* argv[]) {
    sky.options.scale = TimeScale::utc;
    int option = 0;
    while ((option = next_option(argc, argv, "ac:j:m:r:s:T:u:x", usage)) != -1) {
        const Outcome read = read_option(sky, option);
        if (read != Outcome::written) {
            return read;
        }
    }
    if (sky.options.scale == TimeScale::utc &&
        std::fabs(sky.options.ut1_minus_utc_s) > utc_ut1_minus_utc_max_s) {
        sky.bad_argument = sky.options.ut1_minus_utc_text;
        return Outcome::bad_utc_ut1;
    }
    const int operands = argc - optind;
    if (sky.options.catalogue != nullptr) {
        return operands == 1 ? read_date(sky, argv[optind], &sky.catalogue_jd) : Outcome::usage;
    }
    if (sky.options.has_field || sky.options.has_limit || sky.options.threads != 0) {
        return Outcome::usage; // only with -c
    }
    if (operands != 2 && operands != 4) {
        return Outcome::usage;
    }
    sky.file_argument = argv[optind];
    return read_span(sky, argv + optind + 1, operands - 1);
}

MagnitudeParams magnitude_of(const ElementNotes& notes) {
    if (!notes.has_magnitude) {
        return MagnitudeParams{MagnitudeModel::none, 0, 0};
    }
    const MagnitudeModel model = notes.magnitude.kind == MagnitudeKind::asteroid
                                     ? MagnitudeModel::asteroid
                                     : MagnitudeModel::comet;
    return MagnitudeParams{model, notes.magnitude.absolute_magnitude, notes.magnitude.slope};
}

// The elements, their magnitude law, and the file's validity span for the
// warning on rows outside it.
Outcome read_elements(Sky& sky) {
    const SearchList dirs = make_search_list(std::getenv("ASTRPATH"));
    const ElementFileLoad loaded = load_element_file(sky.file_argument, dirs, sky.file);
    if (loaded == ElementFileLoad::loaded) {
        const ElementNotes notes = read_element_notes(sky.file.lookup.fd);
        sky.stale = stale_elements_warning(sky.file.name, notes);
        sky.magnitude = magnitude_of(notes);
    }
    close_element_file(sky.file);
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

SkyRowFormat row_format(const Options& options) {
    return SkyRowFormat{options.sexagesimal, options.scale == TimeScale::utc};
}

// Writes the rows of one computed batch, up to the first that faulted.
Outcome write_batch(Sky& sky) {
    const SkyRowFormat format = row_format(sky.options);
    for (int i = 0; i < sky.batch.done; ++i) {
        const Outcome room = outcome_of(sky_reserve(sky.out, sky_row_bytes_max));
        if (room != Outcome::written) {
            return room;
        }
        // The validity span is in TT, as the elements are.
        check_row_date(sky.stale, sky.batch.tt_jds[i]);
        sky.out.used += format_sky_row(format, sky.batch.julian_days[i], sky.batch.places[i],
                                       sky.out.block + sky.out.used);
    }
    return Outcome::written;
}

// Starts computing the Earth's points of the rows from first_row on, on
// threads of their own.
void start_ahead(Sky& sky, std::int64_t first_row, int threads) {
    const std::int64_t last_row =
        std::min<std::int64_t>(first_row + earth_grid_ahead_rows, sky.span.rows) - 1;
    const SkyTime first = sky_tt_time_of(table_row_jd(sky.span, first_row), 0.0, sky.options.scale);
    const SkyTime last = sky_tt_time_of(table_row_jd(sky.span, last_row), 0.0, sky.options.scale);
    observer_grid_start_ahead(sky.grid, sky.ahead, first.tt_jd1, first.tt_jd2, last.tt_jd1,
                              last.tt_jd2, threads);
}

// However the rows end, the threads computing ahead are waited for.
struct AheadWaited {
    Sky& sky;
    explicit AheadWaited(Sky& waiting) : sky(waiting) {}
    AheadWaited(const AheadWaited&) = delete;
    AheadWaited& operator=(const AheadWaited&) = delete;
    ~AheadWaited() {
        observer_grid_finish_ahead(sky.ahead);
        observer_grid_join_ahead(sky.ahead);
    }
};

Outcome compute_and_write_rows(Sky& sky) {
    Batch& batch = sky.batch;
    batch.options = &sky.options;
    batch.elements = &sky.file.elements;
    batch.magnitude = &sky.magnitude;
    batch.span = &sky.span;
    batch.track = &sky.track;
    batch.grid = &sky.grid;
    {
        const SkyTime first = sky_tt_time_of(sky.span.start_jd, 0.0, sky.options.scale);
        const double step_days =
            sky.span.rows > 1 ? sky.span.step_days : std::numeric_limits<double>::infinity();
        observer_grid_begin(sky.grid, first.tt_jd1, first.tt_jd2, step_days,
                            needs_rotation(sky.options.has_site ? &sky.options.site : nullptr,
                                           sky.options.apparent));
    }
    const int threads = std::min(default_threads(), earth_ahead_threads_max);
    const AheadWaited waited(sky);
    for (std::int64_t row = 0; row < sky.span.rows; row += rows_per_batch) {
        batch.first_row = row;
        batch.rows = static_cast<int>(std::min<std::int64_t>(rows_per_batch, sky.span.rows - row));
        batch.done = 0;
        batch.unsettled = false;
        batch.within_earth = false;
        // With two processors or more: the next thousand rows' Earth is
        // computed on threads of its own while these rows are on this one
        // (the first thousand's before, on them and this one).
        if (threads > 1 && row % earth_grid_ahead_rows == 0) {
            if (row == 0) {
                start_ahead(sky, 0, threads);
            }
            observer_grid_finish_ahead(sky.ahead);
            if (row + earth_grid_ahead_rows < sky.span.rows) {
                start_ahead(sky, row + earth_grid_ahead_rows, threads - 1);
            }
        }
        sky.fault = run_trapping_faults(batch_step, &batch);
        const Outcome written = write_batch(sky);
        if (written != Outcome::written) {
            return written;
        }
        if (sky.fault != FpFault::none || batch.unsettled || batch.within_earth) {
            // The rows before the fault, or before the row whose light-time
            // does not settle or whose body is within the Earth, are
            // written out, then it is reported.
            sky.fault_jd = table_row_jd(sky.span, row + batch.done);
            const Outcome flushed = outcome_of(sky_flush(sky.out));
            if (flushed != Outcome::written) {
                return flushed;
            }
            if (sky.fault == FpFault::none) {
                return batch.unsettled ? Outcome::light_time_unsettled : Outcome::within_the_earth;
            }
            return sky.fault == FpFault::trap_unavailable ? Outcome::no_fault_traps
                                                          : Outcome::fault;
        }
        if (break_requested()) {
            (void)sky_flush(sky.out); // what was computed goes out
            return Outcome::interrupted;
        }
    }
    const Outcome flushed = outcome_of(sky_flush(sky.out));
    return break_requested() ? Outcome::interrupted : flushed;
}

CatalogueRequest catalogue_request(const Options& options, double julian_day) {
    CatalogueRequest request = {};
    request.path = options.catalogue;
    request.apparent = options.apparent;
    request.sexagesimal = options.sexagesimal;
    request.site = options.has_site ? &options.site : nullptr;
    request.scale = options.scale;
    request.ut1_minus_utc_s = options.ut1_minus_utc_s;
    request.date = GivenDate{julian_day, 0.0};
    request.has_field = options.has_field;
    request.field = options.field;
    request.has_limit = options.has_limit;
    request.magnitude_limit = options.magnitude_limit;
    request.threads = options.threads != 0 ? options.threads : default_threads();
    return request;
}

Outcome run_steps(Sky& sky, int argc, char* argv[]) {
    const Outcome arguments = read_arguments(sky, argc, argv);
    if (arguments != Outcome::written) {
        return arguments;
    }
    if (sky.options.catalogue != nullptr) {
        sky.catalogue_status = run_catalogue(catalogue_request(sky.options, sky.catalogue_jd));
        return Outcome::catalogue_run;
    }
    const Outcome elements = read_elements(sky);
    if (elements != Outcome::written) {
        return elements;
    }
    begin_output();
    sky.out.used = format_sky_header(row_format(sky.options), sky.out.block);
    return compute_and_write_rows(sky);
}

void write_fault_at(FpFault fault, double julian_day) {
    char jd_text[32];
    *put_shortest(julian_day, jd_text) = '\0';
    message("floating-point fault at JD %s", jd_text);
    write_fault_lines(fault);
}

// The one place where an outcome becomes a message and an exit status.
int report_outcome(const Sky& sky, Outcome outcome) {
    switch (outcome) {
    case Outcome::written:
        return status_success;
    case Outcome::usage:
        return usage_error(usage);
    case Outcome::bad_date:
        message("%s: not a Julian Day or a date YYYY-MM-DD[THH:MM[:SS]]", sky.bad_argument);
        return status_failure;
    case Outcome::outside_earth_series:
        message("%s: the Earth's position is computed for the years 1000 to 2999 only",
                sky.bad_argument);
        return status_failure;
    case Outcome::before_utc:
        message("%s: UTC is defined from 1960-01-01 on; give the date in TT with -T TT",
                sky.bad_argument);
        return status_failure;
    case Outcome::bad_site:
        message("%s: not a site lon,lat[,height]: longitude -180 to 360 degrees east, "
                "latitude -90 to 90 degrees north, height -12000 to 100000 m",
                sky.bad_argument);
        return status_failure;
    case Outcome::bad_scale:
        message("%s: the time scale is UTC or TT", sky.bad_argument);
        return status_failure;
    case Outcome::bad_ut1:
        message("%s: UT1-UTC is not a number of seconds from -86400 to 86400", sky.bad_argument);
        return status_failure;
    case Outcome::bad_utc_ut1:
        message("%s: UT1-UTC is not a number of seconds from -0.9 to 0.9, as UTC keeps it "
                "(with -T TT, from -86400 to 86400)",
                sky.bad_argument);
        return status_failure;
    case Outcome::bad_step:
        message("%s: the step is not a positive number of days", sky.bad_argument);
        return status_failure;
    case Outcome::step_below_resolution:
        message("%s: the step is below the resolution of the dates", sky.bad_argument);
        return status_failure;
    case Outcome::end_before_start:
        message("the end is before the start");
        return status_failure;
    case Outcome::too_many_rows:
        message("more than %lld rows", static_cast<long long>(most_table_rows));
        return status_failure;
    case Outcome::not_found:
        message("%s: element file not found", sky.file_argument);
        return status_failure;
    case Outcome::too_few_values:
        message("%s: fewer than 25 values in the element file", sky.file_argument);
        return status_failure;
    case Outcome::fault:
        write_fault_at(sky.fault, sky.fault_jd);
        return status_fault;
    case Outcome::light_time_unsettled: {
        char jd[32];
        *put_shortest(sky.fault_jd, jd) = '\0';
        message("JD %s: %s", jd, light_time_unsettled_reason);
        return status_failure;
    }
    case Outcome::within_the_earth: {
        char jd[32];
        *put_shortest(sky.fault_jd, jd) = '\0';
        char reason[128];
        within_the_earth_reason(sky.batch.places[sky.batch.done], reason, sizeof reason);
        message("JD %s: %s", jd, reason);
        return status_failure;
    }
    case Outcome::no_fault_traps:
        message("floating-point traps cannot be enabled");
        return status_fault;
    case Outcome::interrupted:
        return status_break;
    case Outcome::write_failed:
        message("write error: %s", std::strerror(sky.out.error));
        return status_failure;
    case Outcome::broken_pipe:
        return status_failure; // a closed pipe ends a filter quietly
    case Outcome::bad_field:
        message("%s: not a field ra,dec,radius: degrees, or ra as HH:MM:SS and dec as "
                "+DD:MM:SS; ra 0 to 360 (24h), dec -90 to 90, radius above 0 up to 180 degrees",
                sky.bad_argument);
        return status_failure;
    case Outcome::bad_limit:
        message("%s: the magnitude limit is not a number", sky.bad_argument);
        return status_failure;
    case Outcome::bad_threads:
        message("%s: the number of threads is not a whole number from 1 to %d", sky.bad_argument,
                catalogue_threads_max);
        return status_failure;
    case Outcome::catalogue_run:
        return sky.catalogue_status;
    }
    return status_failure;
}

} // namespace

int run_sky(int argc, char* argv[]) {
    install_break_handler();
    // Static to keep its megabyte of output block off the stack; so there is
    // one run per process.
    static Sky sky;
    sky.file.lookup.fd = -1;
    return report_outcome(sky, run_steps(sky, argc, argv));
}

} // namespace orbpos
