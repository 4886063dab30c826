#include "sky/sky.hpp"

#include "astrometry/horizontal.hpp"
#include "astrometry/observer.hpp"
#include "astrometry/observer_grid.hpp"
#include "astrometry/sky_kernel.hpp"
#include "astrometry/sky_place.hpp"
#include "astrometry/sky_row.hpp"
#include "astrometry/sky_time.hpp"
#include "base/command_options.hpp"
#include "base/console_break.hpp"
#include "base/constants.hpp"
#include "base/exit_status.hpp"
#include "base/finite_number.hpp"
#include "base/message.hpp"
#include "base/table_span.hpp"
#include "elements/element_notes.hpp"
#include "propagate/perturbers.hpp"
#include "sky/element_body.hpp"
#include "sky/event_rows.hpp"
#include "sky/kernel_search.hpp"
#include "sky/observatory_list.hpp"
#include "span/span_command.hpp"
#include "survey/catalogue.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace orbpos {
namespace {

constexpr const char* usage =
    "usage: orbpos-sky [-a] [-e kernel] [-s site] [-T UTC|TT] [-u dut1] [-x] [-I] [-H [-R air]]\n"
    "                  file date [end step]\n"
    "       orbpos-sky [-a] [-e kernel] [-s site] [-T UTC|TT] [-u dut1] [-x] [-I] [-H [-R air]]\n"
    "                  -b body date [end step]\n"
    "       orbpos-sky [-a] [-e kernel] [-s site] [-T UTC|TT] [-u dut1] [-x] [-I] [-k] [-H]\n"
    "                  -c catalogue [-r ra,dec,radius] [-m magnitude] [-A altitude [-R air]]\n"
    "                  [-l elongation] [-D] [-j threads] date\n"
    "       orbpos-sky -E [-e kernel] -s site [-A altitude] [-u dut1] [-z offset]\n"
    "                  file start end\n"
    "       orbpos-sky -E [-e kernel] -s site [-A altitude] [-u dut1] [-z offset]\n"
    "                  -b body start end";

// What the stale-elements warning adds: where elements for the date come
// from.
constexpr char stale_elements_hint[] =
    "(orbpos-import -e date writes a catalogue line's elements osculating at the date)";

// Rows computed under one trapped step: enough to make the trap's set-up
// cost nothing, few enough that a break is seen promptly.
constexpr int rows_per_batch = 256;
// The row loop advances by rows_per_batch and starts new points only where the row is a multiple
// of earth_grid_ahead_rows. With 256 and 1024 every fourth batch lands on one; without exact
// division some starts would be stepped over.
static_assert(earth_grid_ahead_rows % rows_per_batch == 0);

// The ranges of a site and of UT1 - UTC.
constexpr double longitude_min_deg = -180;
constexpr double longitude_max_deg = 360;
constexpr double latitude_max_deg = 90;
constexpr double height_min_m = -12000;
constexpr double height_max_m = 100000;
constexpr double ut1_minus_utc_max_s = 86400;
// The largest elongation, degrees: opposite the Sun.
constexpr double elongation_max_deg = 180;
// UTC's own bound on UT1 - UTC, seconds: its leap seconds keep it within
// 0.9 s (from 1972; before, its steps kept it within about 0.1 s of UT2).
// The wider bound above is for -T TT, whose UTC is taken as TAI before
// 1960 and keeps the last offset after ERFA's table ends, so that UT1 less
// it may be as large as Delta T.
constexpr double utc_ut1_minus_utc_max_s = 0.9;
// The air -R takes: any pressure from none to that of the lowest land's,
// and the temperatures of the Earth's surface.
constexpr double refraction_pressure_max_hpa = 1100;
constexpr double refraction_temperature_max_c = 100;

// orbpos-sky's own outcomes, beside the frame's (SpanOutcome::own).
enum class SkyOwn {
    catalogue_run, // the catalogue mode ran and reported itself
    before_utc,
    outside_earth_series,
    bad_site,
    site_code_not_listed,
    site_code_no_list,
    site_code_unreadable,
    site_not_on_earth,
    bad_refraction,
    horizontal_without_site,
    bad_scale,
    bad_ut1,
    bad_utc_ut1,
    bad_field,
    bad_limit,
    bad_elongation,
    bad_threads,
    bad_kernel,             // the kernel cannot be read: its reason in kernel_error
    no_kernel_perturbed,    // -c without -k, and no kernel found
    kernel_short_perturbed, // -c without -k, and the kernel does not cover the date
    bad_event_altitude,
    bad_offset
};

// Ordered by size, the flags last, to pack.
struct Options {
    double ut1_minus_utc_s;
    const char* kernel_path;        // -e, or nullptr
    const char* body_name;          // -b, or nullptr
    const char* ut1_minus_utc_text; // -u's argument, or nullptr
    // The catalogue mode's: -c, -r, -m, -j.
    const char* catalogue;
    double magnitude_limit;
    double elongation_min_deg; // -l
    SkyField field;
    Atmosphere atmosphere; // -R's air
    SkySite site;
    double event_altitude_deg; // -A: of rising and setting (-E), or the least (-c)
    const char* offset_reason; // why -z's argument is no offset
    int offset_minutes;        // -z
    int threads;
    TimeScale scale;
    bool apparent;
    bool sexagesimal;
    bool iso_date; // -I: the date column as ISO 8601
    bool has_site;
    bool horizontal;     // -H: the horizontal columns
    bool has_refraction; // -R
    bool has_field;
    bool has_limit;
    bool has_elongation_min;
    bool dark;     // -D
    bool two_body; // -k
    bool events;   // -E
    bool has_event_altitude;
    bool has_offset;
    char site_code[observatory_code_bytes]; // -s CODE, upper-cased, or empty
};

// The rows of one batch, as they are computed.
struct Batch {
    double julian_days[rows_per_batch]; // in the scale given
    double tt_jds[rows_per_batch];
    SkyPlace places[rows_per_batch];
    HorizontalPlace horizontal[rows_per_batch]; // with -H
};

// Everything one run works on.
struct Sky {
    Options options;
    ObserverGrid grid;
    ObserverAhead ahead;
    int ahead_threads; // threads that compute ahead, with this one
    // The dates of the rows computed ahead, TT, two-part Julian Days.
    double ahead_tt_jd1[earth_grid_ahead_rows];
    double ahead_tt_jd2[earth_grid_ahead_rows];
    BodyTrack track;
    ElementSet elements;
    MagnitudeParams magnitude;
    SkyOwn own;
    SiteCodeResult site_code; // -s CODE's lookup
    double catalogue_jd;      // the catalogue mode's date, in its scale
    int catalogue_status;
    Batch batch;
    SpanRun run;
    SkyKernel kernel;
    bool has_kernel;
    KernelBody body; // -b's body: the rows are its places
    std::string kernel_error;
    // The place of a body within the Earth, and what is said of it (written
    // once the rows before it are out).
    SkyPlace within_earth_place;
    char within_earth_reason[128];
    EventRun events; // -E's days
};

// A row's date in every scale its place needs (UT1 for a site).
SkyTime row_time(const Options& options, double julian_day) {
    return options.has_site ? sky_time_of(julian_day, 0.0, options.scale, options.ut1_minus_utc_s)
                            : sky_tt_time_of(julian_day, 0.0, options.scale);
}

SkyPlace place_at(Sky& sky, double julian_day, double* tt_jd, HorizontalPlace* horizontal) {
    const Options& options = sky.options;
    const SkySite* site = options.has_site ? &options.site : nullptr;
    const SkyTime time = row_time(options, julian_day);
    EarthSample earth = {};
    RotationSample rotation = {};
    if (!observer_grid_samples(sky.grid, time.tt_jd1, time.tt_jd2, &earth, &rotation)) {
        return SkyPlace{}; // the kernel failed: compute_batch says so
    }
    const SkyObservers observers =
        observers_from_samples(time, earth, rotation, site, options.apparent);
    *tt_jd = observers.now.tt_jd;
    const SkyPlace place =
        sky.options.body_name != nullptr
            ? place_kernel_body(observers.now, observers.minute_later, sky.body, &sky.track)
            : place_body(observers.now, observers.minute_later, element_body_position,
                         &sky.elements, sky.magnitude, &sky.track, element_body_motion);
    if (options.horizontal && site != nullptr) {
        HorizonFrame frame = {};
        begin_horizon_frame(time, earth, rotation, *site,
                            options.has_refraction ? &options.atmosphere : nullptr, &frame);
        *horizontal = options.apparent
                          ? horizontal_of_apparent(frame, place.ra_deg, place.dec_deg)
                          : horizontal_of_astrometric(frame, place.ra_deg, place.dec_deg);
    }
    return place;
}

void compute_batch(void* command, SpanBatch& batch) {
    Sky& sky = *static_cast<Sky*>(command);
    for (int i = 0; i < batch.rows; ++i) {
        const double jd = table_row_jd(sky.run.span, batch.first_row + i);
        sky.batch.julian_days[i] = jd;
        sky.batch.places[i] = place_at(sky, jd, &sky.batch.tt_jds[i], &sky.batch.horizontal[i]);
        if (sky.kernel.failed) {
            batch.failure = sky.kernel.failure.c_str();
            return;
        }
        if (!sky.batch.places[i].light_time_settled) {
            batch.failure = light_time_unsettled_reason;
            return;
        }
        if (within_the_earth(sky.batch.places[i])) {
            sky.within_earth_place = sky.batch.places[i];
            batch.failure = sky.within_earth_reason;
            return;
        }
        batch.done = i + 1;
    }
}

bool parse_number(const char* begin, const char* end, double* value) {
    return parse_finite(begin, end, value);
}

// Up to three comma-separated numbers: how many, or -1 where the text is
// not one to three numbers.
int parse_number_list(const char* text, double values[3]) {
    int count = 0;
    const char* start = text;
    for (;;) {
        const char* comma = std::strchr(start, ',');
        const char* end = comma != nullptr ? comma : start + std::strlen(start);
        if (count == 3 || !parse_number(start, end, &values[count])) {
            return -1;
        }
        ++count;
        if (comma == nullptr) {
            return count;
        }
        start = comma + 1;
    }
}

// LON,LAT or LON,LAT,HEIGHT, each within its range.
bool parse_site(const char* text, SkySite* site) {
    double values[3] = {0, 0, 0};
    const int count = parse_number_list(text, values);
    if (count < 0) {
        return false;
    }
    *site = SkySite{values[0], values[1], values[2]};
    return count >= 2 && site->longitude_deg >= longitude_min_deg &&
           site->longitude_deg <= longitude_max_deg &&
           std::fabs(site->latitude_deg) <= latitude_max_deg && site->height_m >= height_min_m &&
           site->height_m <= height_max_m;
}

// An observatory code, in capitals or not, upper-cased into code.
bool read_site_code(const char* text, char* code) {
    if (std::strlen(text) + 1 != observatory_code_bytes) {
        return false;
    }
    for (std::size_t i = 0; i + 1 < observatory_code_bytes; ++i) {
        const char c = text[i];
        code[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    code[observatory_code_bytes - 1] = '\0';
    if (!is_observatory_code(code)) {
        code[0] = '\0';
        return false;
    }
    return true;
}

// -R standard, or -R PRESSURE,TEMPERATURE[,HUMIDITY]: hPa, degrees C, 0 to 1.
bool parse_atmosphere(const char* text, Atmosphere* air) {
    if (std::strcmp(text, "standard") == 0) {
        *air = standard_atmosphere;
        return true;
    }
    double values[3] = {0, 0, 0};
    const int count = parse_number_list(text, values);
    if (count < 0) {
        return false;
    }
    *air = Atmosphere{values[0], values[1], values[2], standard_atmosphere.wavelength_um};
    return count >= 2 && air->pressure_hpa >= 0 &&
           air->pressure_hpa <= refraction_pressure_max_hpa &&
           std::fabs(air->temperature_c) <= refraction_temperature_max_c &&
           air->relative_humidity >= 0 && air->relative_humidity <= 1;
}

// Written where `read` holds, else one of the command's own outcomes.
SpanOutcome unless(Sky& sky, bool read, SkyOwn own) {
    sky.own = own;
    return read ? SpanOutcome::written : SpanOutcome::own;
}

// -c, -k, -r, -m, -l, -D and -j, which only the catalogue mode takes.
SpanOutcome read_catalogue_option(Sky& sky, int option) {
    Options& options = sky.options;
    switch (option) {
    case 'c':
        options.catalogue = optarg;
        return SpanOutcome::written;
    case 'k':
        options.two_body = true;
        return SpanOutcome::written;
    case 'D':
        options.dark = true;
        return SpanOutcome::written;
    case 'l':
        options.has_elongation_min = true;
        return unless(
            sky,
            parse_number(optarg, optarg + std::strlen(optarg), &options.elongation_min_deg) &&
                options.elongation_min_deg >= 0 && options.elongation_min_deg <= elongation_max_deg,
            SkyOwn::bad_elongation);
    case 'r':
        options.has_field = true;
        return unless(sky, parse_sky_field(optarg, &options.field), SkyOwn::bad_field);
    case 'm':
        options.has_limit = true;
        return unless(sky,
                      parse_number(optarg, optarg + std::strlen(optarg), &options.magnitude_limit),
                      SkyOwn::bad_limit);
    case 'j': {
        const char* end = optarg + std::strlen(optarg);
        const auto read = std::from_chars(optarg, end, options.threads);
        return unless(sky,
                      read.ec == std::errc{} && read.ptr == end && options.threads >= 1 &&
                          options.threads <= catalogue_threads_max,
                      SkyOwn::bad_threads);
    }
    default:
        return SpanOutcome::usage;
    }
}

SpanOutcome read_option(Sky& sky, int option) {
    Options& options = sky.options;
    sky.run.bad_argument = optarg;
    switch (option) {
    case 'a':
        options.apparent = true;
        return SpanOutcome::written;
    case 'x':
        options.sexagesimal = true;
        return SpanOutcome::written;
    case 'I':
        options.iso_date = true;
        return SpanOutcome::written;
    case 'e':
        options.kernel_path = optarg;
        return SpanOutcome::written;
    case 'b':
        options.body_name = optarg;
        return SpanOutcome::written;
    case 'H':
        options.horizontal = true;
        return SpanOutcome::written;
    case 'E':
        options.events = true;
        return SpanOutcome::written;
    case 'A':
        options.has_event_altitude = true;
        return unless(
            sky,
            parse_number(optarg, optarg + std::strlen(optarg), &options.event_altitude_deg) &&
                std::fabs(options.event_altitude_deg) <= latitude_max_deg,
            SkyOwn::bad_event_altitude);
    case 'z':
        options.has_offset = true;
        options.offset_reason = read_utc_offset(optarg, &options.offset_minutes);
        return unless(sky, options.offset_reason == nullptr, SkyOwn::bad_offset);
    case 'R':
        options.has_refraction = true;
        return unless(sky, parse_atmosphere(optarg, &options.atmosphere), SkyOwn::bad_refraction);
    case 's':
        options.has_site = true;
        if (read_site_code(optarg, options.site_code)) {
            return SpanOutcome::written;
        }
        options.site_code[0] = '\0';
        return unless(sky, parse_site(optarg, &options.site), SkyOwn::bad_site);
    case 'T':
        if (std::strcmp(optarg, "UTC") == 0 || std::strcmp(optarg, "TT") == 0) {
            options.scale = optarg[0] == 'U' ? TimeScale::utc : TimeScale::tt;
            return SpanOutcome::written;
        }
        return unless(sky, false, SkyOwn::bad_scale);
    case 'u':
        options.ut1_minus_utc_text = optarg;
        return unless(
            sky,
            parse_number(optarg, optarg + std::strlen(optarg), &options.ut1_minus_utc_s) &&
                std::fabs(options.ut1_minus_utc_s) <= ut1_minus_utc_max_s,
            SkyOwn::bad_ut1);
    default:
        return read_catalogue_option(sky, option);
    }
}

// The default of -j: the processors this process may run on.
int default_threads() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int count = 0;
    // The affinity mask respects a process confined to some of the processors. The call can fail,
    // for instance where the system has more processors than cpu_set_t holds; hardware_concurrency
    // is then used, and as it may return 0 the result is clamped to at least 1.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        count = CPU_COUNT(&allowed);
    } else {
        count = static_cast<int>(std::thread::hardware_concurrency());
    }
    return std::clamp(count, 1, catalogue_threads_max);
}

SpanOutcome read_date(Sky& sky, const char* text, double* jd) {
    GivenDate date = {};
    sky.run.bad_argument = text;
    switch (read_sky_date(text, sky.options.scale, &date, &sky.run.date_reason)) {
    case DateCheck::valid:
        *jd = date.jd1 + date.jd2;
        return unless(sky, *jd >= earth_series_first_jd && *jd < earth_series_end_jd,
                      SkyOwn::outside_earth_series);
    case DateCheck::before_utc:
        return unless(sky, false, SkyOwn::before_utc);
    case DateCheck::malformed:
        break;
    }
    return SpanOutcome::bad_date;
}

SpanOutcome read_span(Sky& sky, char* dates[], int count) {
    double start_jd = 0;
    double end_jd = 0;
    double step_days = 1;
    SpanOutcome read = read_date(sky, dates[0], &start_jd);
    if (read != SpanOutcome::written) {
        return read;
    }
    end_jd = start_jd;
    if (count == 3) {
        read = read_date(sky, dates[1], &end_jd);
        if (read != SpanOutcome::written) {
            return read;
        }
        sky.run.bad_argument = dates[2];
        if (!parse_number(dates[2], dates[2] + std::strlen(dates[2]), &step_days)) {
            return SpanOutcome::bad_step;
        }
    }
    return span_outcome_of(make_table_span(start_jd, end_jd, step_days, &sky.run.span));
}

// -s CODE: the site of the code's parallax constants, or the geocentre.
SpanOutcome resolve_site_code(Sky& sky, const char* argument) {
    Options& options = sky.options;
    sky.run.bad_argument = argument;
    switch (look_up_site_code(options.site_code, std::getenv("ASTRPATH"), sky.site_code)) {
    case SiteCodeLookup::found:
        break;
    case SiteCodeLookup::not_listed:
        return unless(sky, false, SkyOwn::site_code_not_listed);
    case SiteCodeLookup::no_list:
        return unless(sky, false, SkyOwn::site_code_no_list);
    case SiteCodeLookup::unreadable:
        return unless(sky, false, SkyOwn::site_code_unreadable);
    }
    const ObservatoryCode& entry = sky.site_code.entry;
    switch (entry.kind) {
    case ObservatoryKind::on_the_earth:
        options.site =
            SkySite{entry.longitude_deg, 0, 0, true, entry.rho_cos_phi, entry.rho_sin_phi};
        return SpanOutcome::written;
    case ObservatoryKind::geocentre:
        options.has_site = false;
        return SpanOutcome::written;
    case ObservatoryKind::no_site:
        break;
    }
    return unless(sky, false, SkyOwn::site_not_on_earth);
}

// -E's operands, FILE START END or (with -b) START END, its days from
// START to END; the rows' own options are not for it.
SpanOutcome read_event_arguments(Sky& sky, char* operands[], int count) {
    const Options& options = sky.options;
    const int dates = options.body_name != nullptr ? 0 : 1;
    if (options.horizontal || options.has_refraction || options.apparent || options.sexagesimal ||
        options.iso_date || options.catalogue != nullptr || options.has_field ||
        options.has_limit || options.has_elongation_min || options.dark || options.threads != 0 ||
        options.two_body || options.scale == TimeScale::tt || count != dates + 2) {
        return SpanOutcome::usage;
    }
    if (!options.has_site) {
        sky.run.bad_argument = "-E";
        return unless(sky, false, SkyOwn::horizontal_without_site);
    }
    sky.run.file_argument = dates == 1 ? operands[0] : nullptr;
    double start_jd = 0;
    double end_jd = 0;
    SpanOutcome read = read_date(sky, operands[dates], &start_jd);
    if (read == SpanOutcome::written) {
        read = read_date(sky, operands[dates + 1], &end_jd);
    }
    return read != SpanOutcome::written
               ? read
               : span_outcome_of(make_table_span(start_jd, end_jd, 1.0, &sky.run.span));
}

// The options, then FILE DATE or FILE START END STEP; the options end at
// the file, so a date such as -100 after it is an operand.
SpanOutcome read_arguments(Sky& sky, int argc, char* argv[]) {
    sky.options.scale = TimeScale::utc;
    int option = 0;
    const char* site_argument = nullptr;
    while ((option = next_option(argc, argv, "A:ab:c:DEe:HIj:kl:m:R:r:s:T:u:xz:", usage)) != -1) {
        const SpanOutcome read = read_option(sky, option);
        if (read != SpanOutcome::written) {
            return read;
        }
        site_argument = option == 's' ? optarg : site_argument;
    }
    if (sky.options.site_code[0] != '\0') {
        const SpanOutcome site = resolve_site_code(sky, site_argument);
        if (site != SpanOutcome::written) {
            return site;
        }
    }
    if (sky.options.scale == TimeScale::utc &&
        std::fabs(sky.options.ut1_minus_utc_s) > utc_ut1_minus_utc_max_s) {
        sky.run.bad_argument = sky.options.ut1_minus_utc_text;
        return unless(sky, false, SkyOwn::bad_utc_ut1);
    }
    const int operands = argc - optind;
    if (sky.options.events) {
        return read_event_arguments(sky, argv + optind, operands);
    }
    if (sky.options.has_offset ||
        (sky.options.has_event_altitude && sky.options.catalogue == nullptr)) {
        return SpanOutcome::usage; // only with -E (-A also with -c)
    }
    if ((sky.options.horizontal || sky.options.has_refraction) && !sky.options.has_site) {
        sky.run.bad_argument = sky.options.horizontal ? "-H" : "-R";
        return unless(sky, false, SkyOwn::horizontal_without_site);
    }
    if (sky.options.catalogue != nullptr && sky.options.has_refraction &&
        !sky.options.has_event_altitude && !sky.options.horizontal) {
        return SpanOutcome::usage; // -R refracts -A's and -H's altitudes only
    }
    if (sky.options.catalogue != nullptr && (sky.options.has_event_altitude || sky.options.dark) &&
        !sky.options.has_site) {
        sky.run.bad_argument = sky.options.has_event_altitude ? "-A" : "-D";
        return unless(sky, false, SkyOwn::horizontal_without_site);
    }
    if (sky.options.catalogue != nullptr) {
        return operands == 1 && sky.options.body_name == nullptr
                   ? read_date(sky, argv[optind], &sky.catalogue_jd)
                   : SpanOutcome::usage;
    }
    if (sky.options.has_field || sky.options.has_limit || sky.options.has_elongation_min ||
        sky.options.dark || sky.options.threads != 0 || sky.options.two_body) {
        return SpanOutcome::usage; // only with -c
    }
    if (sky.options.body_name != nullptr) {
        return operands == 1 || operands == 3 ? read_span(sky, argv + optind, operands)
                                              : SpanOutcome::usage;
    }
    if (operands != 2 && operands != 4) {
        return SpanOutcome::usage;
    }
    sky.run.file_argument = argv[optind];
    return read_span(sky, argv + optind + 1, operands - 1);
}

// Elements without magnitude notes get the model none; otherwise any kind that is not an
// asteroid's is taken as a comet's.
MagnitudeParams magnitude_of(const ElementNotes& notes) {
    if (!notes.has_magnitude) {
        return MagnitudeParams{MagnitudeModel::none, 0, 0};
    }
    const MagnitudeModel model = notes.magnitude.kind == MagnitudeKind::asteroid
                                     ? MagnitudeModel::asteroid
                                     : MagnitudeModel::comet;
    return MagnitudeParams{model, notes.magnitude.absolute_magnitude, notes.magnitude.slope};
}

SkyRowFormat row_format(const Options& options) {
    return SkyRowFormat{options.sexagesimal, options.scale == TimeScale::utc, options.iso_date};
}

std::size_t put_row(void* command, int index, char* text) {
    Sky& sky = *static_cast<Sky*>(command);
    // The validity span is in TT, as the elements are.
    check_row_date(sky.run.stale, sky.batch.tt_jds[index]);
    std::size_t used = format_sky_row(row_format(sky.options), sky.batch.julian_days[index],
                                      sky.batch.places[index], text);
    if (sky.options.horizontal) {
        used += format_horizontal_columns(sky.batch.horizontal[index], text + used - 1) - 1;
        text[used++] = '\n';
    }
    return used;
}

// Starts computing what the rows from first_row on need of the Earth and
// its orientation, on threads of their own.
void start_ahead(Sky& sky, std::int64_t first_row, int threads) {
    const std::int64_t last_row =
        std::min<std::int64_t>(first_row + earth_grid_ahead_rows, sky.run.span.rows) - 1;
    int count = 0;
    for (std::int64_t row = first_row; row <= last_row; ++row, ++count) {
        const SkyTime time = row_time(sky.options, table_row_jd(sky.run.span, row));
        sky.ahead_tt_jd1[count] = time.tt_jd1;
        sky.ahead_tt_jd2[count] = time.tt_jd2;
    }
    observer_grid_start_ahead(sky.grid, sky.ahead,
                              AheadRows{sky.ahead_tt_jd1, sky.ahead_tt_jd2, count}, threads);
}

// However the rows end, the threads computing ahead are waited for.
struct AheadWaited {
    // The threads work on the grid and on sky.ahead, so compute_and_write_rows must not return
    // while they run. The destructor covers its early returns on a write error, a fault or a
    // break; it finishes the points before joining, as observer_grid_join_ahead requires.
    Sky& sky;
    explicit AheadWaited(Sky& waiting) : sky(waiting) {}
    AheadWaited(const AheadWaited&) = delete;
    AheadWaited& operator=(const AheadWaited&) = delete;
    ~AheadWaited() {
        observer_grid_finish_ahead(sky.ahead);
        observer_grid_join_ahead(sky.ahead);
    }
};

// With two processors or more: the next thousand rows' Earth and
// orientation are computed on threads of their own while these rows are on
// this one (the first thousand's before, on them and this one).
void before_batch(void* command, const SpanBatch& batch) {
    Sky& sky = *static_cast<Sky*>(command);
    const std::int64_t row = batch.first_row;
    if (sky.ahead_threads > 1 && row % earth_grid_ahead_rows == 0 &&
        observer_grid_rotations_alone(sky.grid)) {
        // The rows take each orientation as soon as it is computed.
        observer_grid_finish_ahead(sky.ahead);
        start_ahead(sky, row, sky.ahead_threads);
        return;
    }
    if (sky.ahead_threads > 1 && row % earth_grid_ahead_rows == 0) {
        if (row == 0) {
            start_ahead(sky, 0, sky.ahead_threads);
        }
        observer_grid_finish_ahead(sky.ahead);
        if (row + earth_grid_ahead_rows < sky.run.span.rows) {
            start_ahead(sky, row + earth_grid_ahead_rows, sky.ahead_threads - 1);
        }
    }
}

SpanOutcome compute_and_write_rows(Sky& sky) {
    const TableSpan& span = sky.run.span;
    {
        const SkyTime first = sky_tt_time_of(span.start_jd, 0.0, sky.options.scale);
        const double step_days =
            span.rows > 1 ? span.step_days : std::numeric_limits<double>::infinity();
        const SkyTime last =
            sky_tt_time_of(table_row_jd(span, span.rows - 1), 0.0, sky.options.scale);
        observer_grid_begin(sky.grid, first.tt_jd1, first.tt_jd2, step_days,
                            needs_rotation(sky.options.has_site ? &sky.options.site : nullptr,
                                           sky.options.apparent),
                            sky.has_kernel ? &sky.kernel : nullptr, last.tt_jd1 + last.tt_jd2);
        warn_earth_from_series(sky.has_kernel ? &sky.kernel : nullptr, first, last);
    }
    sky.ahead_threads =
        std::min(default_threads(), sky.grid.rotation_needed && !sky.grid.rotation_grid
                                        ? rotation_ahead_threads_max
                                        : earth_ahead_threads_max);
    const AheadWaited waited(sky);
    const SpanRows rows = {
        &sky,         rows_per_batch, sky_row_bytes_max + horizontal_columns_bytes_max,
        before_batch, compute_batch,  put_row};
    const SpanOutcome outcome = compute_and_write_rows(sky.run, rows);
    if (outcome == SpanOutcome::row_failed && sky.run.row_failure == sky.within_earth_reason) {
        within_the_earth_reason(sky.within_earth_place, sky.within_earth_reason,
                                sizeof sky.within_earth_reason);
    }
    return outcome;
}

CatalogueRequest catalogue_request(const Options& options, double julian_day, SkyKernel* kernel) {
    CatalogueRequest request = {};
    request.path = options.catalogue;
    request.apparent = options.apparent;
    request.sexagesimal = options.sexagesimal;
    request.iso_date = options.iso_date;
    request.site = options.has_site ? &options.site : nullptr;
    request.scale = options.scale;
    request.ut1_minus_utc_s = options.ut1_minus_utc_s;
    request.date = GivenDate{julian_day, 0.0};
    request.has_field = options.has_field;
    request.field = options.field;
    request.has_limit = options.has_limit;
    request.magnitude_limit = options.magnitude_limit;
    request.has_altitude_min = options.has_event_altitude;
    request.altitude_min_deg = options.event_altitude_deg;
    request.refraction = options.has_refraction ? &options.atmosphere : nullptr;
    request.has_elongation_min = options.has_elongation_min;
    request.elongation_min_deg = options.elongation_min_deg;
    request.dark = options.dark;
    request.horizontal = options.horizontal;
    request.threads = options.threads != 0 ? options.threads : default_threads();
    request.kernel = kernel;
    request.two_body = options.two_body;
    return request;
}

// The TT of a row of the span.
SkyTime span_time(const Sky& sky, std::int64_t row) {
    return sky_tt_time_of(table_row_jd(sky.run.span, row), 0.0, sky.options.scale);
}

// The perturbed catalogue needs the kernel's planets at the date (each
// line's epoch is the line's own matter): catalogue_run where it has them.
SkyOwn perturbed_kernel_check(const Sky& sky, const SkyTime& time) {
    if (!sky.has_kernel) {
        return SkyOwn::no_kernel_perturbed;
    }
    const double tdb_jd =
        time.tt_jd1 + time.tt_jd2 + tdb_minus_tt_s(time.tt_jd1, time.tt_jd2) / seconds_per_day;
    if (!sky_kernel_covers(sky.kernel, time.tt_jd1, time.tt_jd2) ||
        !kernel_covers_perturbers(sky.kernel.spk, tdb_jd, tdb_jd)) {
        return SkyOwn::kernel_short_perturbed;
    }
    return SkyOwn::catalogue_run;
}

bool keeps_no_place(const void* /*context*/, const SkyPlace& /*place*/) {
    return false;
}

// An element file's body for -E: its astrometric place, without the
// motion and phase the events have no use for.
SkyPlace element_event_place(void* body, const SkyObservers& observers, BodyTrack* track) {
    static constexpr PlaceFilter direction_only = {keeps_no_place, nullptr};
    return place_body(observers.now, observers.minute_later, element_body_position, body,
                      MagnitudeParams{MagnitudeModel::none, 0, 0}, track, element_body_motion,
                      &direction_only);
}

void compute_event_batch(void* command, SpanBatch& batch) {
    Sky& sky = *static_cast<Sky*>(command);
    compute_event_days(sky.events, sky.run.span, batch);
}

std::size_t put_event_row(void* command, int index, char* text) {
    Sky& sky = *static_cast<Sky*>(command);
    const SkyTime day = sky_tt_time_of(sky.events.day_jd[index], 0.0, TimeScale::utc);
    check_row_date(sky.run.stale, day.tt_jd1 + day.tt_jd2);
    return put_event_day(sky.events, index, text);
}

// A body of the kernel for -E: its astrometric place, without the motion,
// phase and magnitude the events have no use for.
SkyPlace kernel_event_place(void* body, const SkyObservers& observers, BodyTrack* track) {
    static constexpr PlaceFilter direction_only = {keeps_no_place, nullptr};
    return place_body(observers.now, observers.minute_later, kernel_body_position, body,
                      MagnitudeParams{MagnitudeModel::none, 0, 0}, track, nullptr, &direction_only,
                      true);
}

// Where the body rises and sets: the Sun and the Moon by their upper limb
// unless -A gives an altitude, any other body by its centre at 0 or -A's.
EventHorizon event_horizon(const Sky& sky) {
    if (sky.options.has_event_altitude || sky.options.body_name == nullptr) {
        return EventHorizon::fixed;
    }
    switch (sky.body.naif) {
    case naif_sun:
        return EventHorizon::sun;
    case naif_moon:
        return EventHorizon::moon;
    default:
        return EventHorizon::fixed;
    }
}

// The last date the kernel holds a body at, from a date it holds it at,
// TT, Julian Day, days: its segments may end before the Earth's.  Found
// by bisection to some 0.1 s (40 halvings of at most the kernel's span),
// less a minute for TDB - TT and the light-time's reach past the date.
double kernel_body_last_tt_jd(const SkyKernel& kernel, int naif, double held_tt_jd) {
    constexpr int halvings = 40;
    double held = held_tt_jd;
    double beyond = kernel.last_tt_jd;
    if (spk_covers(kernel.spk, naif, naif_sun, held, beyond)) {
        return beyond;
    }
    for (int i = 0; i < halvings; ++i) {
        const double middle = 0.5 * (held + beyond);
        (spk_covers(kernel.spk, naif, naif_sun, held_tt_jd, middle) ? held : beyond) = middle;
    }
    return held - 1.0 / minutes_per_day;
}

// -E: the body's events, a row of lines a day.
SpanOutcome compute_and_write_events(Sky& sky) {
    const Options& options = sky.options;
    EventRun& events = sky.events;
    events.grid = &sky.grid;
    events.kernel = sky.has_kernel ? &sky.kernel : nullptr;
    events.site = options.site;
    events.ut1_minus_utc_s = options.ut1_minus_utc_s;
    const bool kernel_body = options.body_name != nullptr;
    events.place = kernel_body ? kernel_event_place : element_event_place;
    events.body = kernel_body ? static_cast<void*>(&sky.body) : static_cast<void*>(&sky.elements);
    events.horizon = event_horizon(sky);
    events.twilight = kernel_body && sky.body.naif == naif_sun;
    events.horizon_deg = options.has_event_altitude ? options.event_altitude_deg : 0.0;
    const bool slow = kernel_body && sky.body.naif != naif_moon;
    events.body_motion_deg_per_day =
        slow ? event_planet_motion_deg_per_day : event_body_motion_deg_per_day;
    events.node_step_days = slow ? event_node_step_slow_days : event_node_step_days;
    events.offset_minutes = options.offset_minutes;
    const TableSpan& span = sky.run.span;
    const SkyTime first = sky_tt_time_of(span.start_jd, 0.0, TimeScale::utc);
    // The search samples up to two days past the last day's end.
    const SkyTime last =
        sky_tt_time_of(table_row_jd(span, span.rows - 1) + 3.0, 0.0, TimeScale::utc);
    observer_grid_begin(sky.grid, first.tt_jd1, first.tt_jd2, event_step_min_days, true,
                        events.kernel, last.tt_jd1 + last.tt_jd2);
    warn_earth_from_series(events.kernel, first, last);
    events.node_last_tt_jd =
        kernel_body ? kernel_body_last_tt_jd(sky.kernel, sky.body.naif, first.tt_jd1 + first.tt_jd2)
                    : HUGE_VAL;
    begin_output();
    sky.run.out.used = format_event_header(options.offset_minutes, sky.run.out.block);
    const SpanRows rows = {&sky,    event_days_per_batch, event_day_bytes_max,
                           nullptr, compute_event_batch,  put_event_row};
    const SpanOutcome outcome = compute_and_write_rows(sky.run, rows);
    if (outcome == SpanOutcome::row_failed && sky.run.row_failure == events.within_earth_reason) {
        within_the_earth_reason(events.within_earth_place, events.within_earth_reason,
                                sizeof events.within_earth_reason);
    }
    return outcome;
}

SpanOutcome run_steps(Sky& sky, int argc, char* argv[]) {
    const SpanOutcome arguments = read_arguments(sky, argc, argv);
    if (arguments != SpanOutcome::written) {
        return arguments;
    }
    if (!open_found_kernel(sky.options.kernel_path, &sky.kernel, &sky.has_kernel,
                           &sky.kernel_error)) {
        sky.own = SkyOwn::bad_kernel;
        return SpanOutcome::own;
    }
    if (sky.options.catalogue != nullptr) {
        const GivenDate date = {sky.catalogue_jd, 0.0};
        const SkyTime time = sky_tt_time_of(date.jd1, date.jd2, sky.options.scale);
        if (!sky.options.two_body) {
            const SkyOwn refused = perturbed_kernel_check(sky, time);
            if (refused != SkyOwn::catalogue_run) {
                sky.own = refused;
                return SpanOutcome::own;
            }
        }
        warn_earth_from_series(sky.has_kernel ? &sky.kernel : nullptr, time, time);
        sky.catalogue_status = run_catalogue(catalogue_request(
            sky.options, sky.catalogue_jd, sky.has_kernel ? &sky.kernel : nullptr));
        sky.own = SkyOwn::catalogue_run;
        return SpanOutcome::own;
    }
    if (sky.options.body_name != nullptr) {
        if (!choose_kernel_body(sky.options.body_name, sky.has_kernel ? &sky.kernel : nullptr,
                                span_time(sky, 0), span_time(sky, sky.run.span.rows - 1), &sky.body,
                                &sky.kernel_error)) {
            sky.own = SkyOwn::bad_kernel;
            return SpanOutcome::own;
        }
    } else {
        ElementNotes notes = {};
        const SpanOutcome elements = read_span_elements(sky.run, &notes);
        if (elements != SpanOutcome::written) {
            return elements;
        }
        sky.elements = sky.run.file.elements;
        sky.magnitude = magnitude_of(notes);
        sky.run.stale.hint = stale_elements_hint;
    }
    if (sky.options.events) {
        return compute_and_write_events(sky);
    }
    begin_output();
    sky.run.out.used = format_sky_header(row_format(sky.options), sky.run.out.block);
    if (sky.options.horizontal) {
        char* line_end = sky.run.out.block + sky.run.out.used - 1;
        sky.run.out.used += format_horizontal_header(line_end);
        sky.run.out.block[sky.run.out.used - 1] = '\n';
    }
    return compute_and_write_rows(sky);
}

// The one place where an outcome of orbpos-sky's own becomes a message and
// an exit status; the frame's are report_span_outcome's.
int report_own(const void* command) {
    const Sky& sky = *static_cast<const Sky*>(command);
    const char* argument = sky.run.bad_argument;
    switch (sky.own) {
    case SkyOwn::catalogue_run:
        return sky.catalogue_status;
    case SkyOwn::outside_earth_series:
        message("%s: the Earth's position is computed for the years 1000 to 2999 only", argument);
        break;
    case SkyOwn::before_utc:
        message("%s: UTC is defined from 1960-01-01 on; give the date in TT with -T TT", argument);
        break;
    case SkyOwn::bad_site:
        message("%s: not a site lon,lat[,height]: longitude -180 to 360 degrees east, "
                "latitude -90 to 90 degrees north, height -12000 to 100000 m",
                argument);
        break;
    case SkyOwn::site_code_not_listed:
        message("%s: no such observatory code in %s", argument, sky.site_code.path);
        break;
    case SkyOwn::site_code_no_list:
        message("%s: no list of observatory codes: neither %s nor %s in the current directory "
                "or ASTRPATH, nor the installed one",
                argument, observatory_list_html_name, observatory_list_text_name);
        break;
    case SkyOwn::site_code_unreadable:
        message("%s: %s cannot be read whole as a list of observatory codes", argument,
                sky.site_code.path);
        break;
    case SkyOwn::site_not_on_earth:
        message("%s: %s has no site on the Earth (an observer in space, or roving): give "
                "the site as lon,lat[,height]",
                argument, sky.site_code.entry.name);
        break;
    case SkyOwn::bad_refraction:
        message("%s: not an atmosphere: standard, or pressure,temperature[,humidity]: 0 to "
                "1100 hPa, -100 to 100 degrees C, humidity 0 to 1",
                argument);
        break;
    case SkyOwn::horizontal_without_site:
        message("%s: the horizontal place needs a site (-s)", argument);
        break;
    case SkyOwn::bad_scale:
        message("%s: the time scale is UTC or TT", argument);
        break;
    case SkyOwn::bad_ut1:
        message("%s: UT1-UTC is not a number of seconds from -86400 to 86400", argument);
        break;
    case SkyOwn::bad_utc_ut1:
        message("%s: UT1-UTC is not a number of seconds from -0.9 to 0.9, as UTC keeps it "
                "(with -T TT, from -86400 to 86400)",
                argument);
        break;
    case SkyOwn::bad_field:
        message("%s: not a field ra,dec,radius: degrees, or ra as HH:MM:SS and dec as "
                "+DD:MM:SS; ra 0 to 360 (24h), dec -90 to 90, radius above 0 up to 180 degrees",
                argument);
        break;
    case SkyOwn::bad_limit:
        message("%s: the magnitude limit is not a number", argument);
        break;
    case SkyOwn::bad_elongation:
        message("%s: the elongation limit is not a number of degrees from 0 to 180", argument);
        break;
    case SkyOwn::bad_event_altitude:
        message("%s: the altitude of rising and setting is not a number of degrees from -90 "
                "to 90",
                argument);
        break;
    case SkyOwn::bad_offset:
        message("%s: %s", argument, sky.options.offset_reason);
        break;
    case SkyOwn::bad_threads:
        message("%s: the number of threads is not a whole number from 1 to %d", argument,
                catalogue_threads_max);
        break;
    case SkyOwn::bad_kernel:
        message("%s", sky.kernel_error.c_str());
        break;
    case SkyOwn::no_kernel_perturbed:
        message("-c: no planetary kernel found (name one with -e kernel or ORBPOS_KERNEL): "
                "the perturbed places need the planets; -k gives the two-body places");
        break;
    case SkyOwn::kernel_short_perturbed: {
        char span[64];
        sky_kernel_span_text(sky.kernel, span);
        message("%s covers %s, not the date: the perturbed places need the planets there; "
                "-k gives the two-body places",
                sky.kernel.path.c_str(), span);
        break;
    }
    }
    return status_failure;
}

} // namespace

int run_sky(int argc, char* argv[]) {
    install_break_handler_with_stops();
    // Static to keep its megabyte of output block off the stack; so there is
    // one run per process.
    static Sky sky;
    sky.run.usage = usage;
    sky.run.file.lookup.fd = -1;
    sky.run.put_jd = put_shortest;
    sky.run.report_own = report_own;
    sky.run.command = &sky;
    const SpanOutcome outcome = run_steps(sky, argc, argv);
    const int status = report_span_outcome(sky.run, outcome);
    if (outcome == SpanOutcome::not_found) {
        hint_kernel_body(sky.run.file_argument);
    }
    return status;
}

} // namespace orbpos
