#include "survey/catalogue.hpp"

#include "astrometry/horizontal.hpp"
#include "astrometry/kernel_body.hpp"
#include "astrometry/sky_kernel.hpp"
#include "astrometry/sky_place.hpp"
#include "base/console_break.hpp"
#include "base/constants.hpp"
#include "base/exit_status.hpp"
#include "base/message.hpp"
#include "base/named_input.hpp"
#include "base/ordered_pool.hpp"
#include "survey/block_rows.hpp"
#include "survey/survey_writer.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace orbpos {
namespace {

// A block on its way from the reader through a computing thread to the
// writer.
struct Slot {
    TextBlock block;
    ChunkResult result;
    BlockWork work;
};

// What the pool's reader, workers and writer work with.
struct SurveyRun {
    BlockReader* reader;
    const CatalogueSky* sky;
    Writer* writer;
};

bool read_slot(void* context, void* item) {
    const SurveyRun& run = *static_cast<const SurveyRun*>(context);
    return read_block(*run.reader, &static_cast<Slot*>(item)->block);
}

void compute_slot(void* context, void* item, long sequence) {
    const SurveyRun& run = *static_cast<const SurveyRun*>(context);
    Slot& slot = *static_cast<Slot*>(item);
    compute_block(*run.sky, slot.block, sequence == 0, slot.work, slot.result);
}

WriteResult write_slot(void* context, void* item) {
    const SurveyRun& run = *static_cast<const SurveyRun*>(context);
    return write_chunk(*run.writer, static_cast<Slot*>(item)->result);
}

// The Sun's heliocentric position: the origin.
void sun_position(const void* /*body*/, double /*tt_jd*/, double /*days_after*/,
                  double ecliptic_au[3]) {
    ecliptic_au[0] = 0;
    ecliptic_au[1] = 0;
    ecliptic_au[2] = 0;
}

bool keeps_direction_only(const void* /*context*/, const SkyPlace& /*place*/) {
    return false;
}

// The airless altitude of the Sun's centre on a site's sky, degrees: its
// place by the same chain as the bodies' (the light-time from the
// observer, astrometric or apparent as they are), turned to the horizon.
double sun_altitude_deg(const ObserverState& now, const HorizonFrame& airless) {
    static constexpr PlaceFilter direction_only = {keeps_direction_only, nullptr};
    const SkyPlace sun =
        place_body(now, now, sun_position, nullptr, MagnitudeParams{MagnitudeModel::none, 0, 0},
                   nullptr, nullptr, &direction_only);
    const HorizontalPlace horizontal =
        now.apparent ? horizontal_of_apparent(airless, sun.ra_deg, sun.dec_deg)
                     : horizontal_of_astrometric(airless, sun.ra_deg, sun.dec_deg);
    return horizontal.altitude_deg;
}

// The date's observers; *kernel_failed set where the kernel covers the
// date but cannot be read (its reason in the kernel).
CatalogueSky sky_of(const CatalogueRequest& request, bool* kernel_failed) {
    CatalogueSky sky = {};
    const SkyTime time =
        sky_time_of(request.date.jd1, request.date.jd2, request.scale, request.ut1_minus_utc_s);
    // The observers as orbpos-sky's single-file mode makes them, so the
    // rows are the same.
    EarthSample earth = {};
    *kernel_failed = !sample_earth_from(request.kernel, time.tt_jd1, time.tt_jd2, &earth);
    if (*kernel_failed) {
        return sky;
    }
    RotationSample rotation = {};
    if (needs_rotation(request.site, request.apparent)) {
        rotation = sample_rotation(time.tt_jd1, time.tt_jd2);
    }
    const SkyObservers observers =
        observers_from_samples(time, earth, rotation, request.site, request.apparent);
    sky.now = observers.now;
    sky.minute_later = observers.minute_later;
    if (request.site != nullptr && (request.has_altitude_min || request.horizontal)) {
        begin_horizon_frame(time, earth, rotation, *request.site, request.refraction, &sky.frame);
    }
    if (request.site != nullptr && (request.dark || request.horizontal)) {
        HorizonFrame airless = {};
        begin_horizon_frame(time, earth, rotation, *request.site, nullptr, &airless);
        sky.sun_altitude_deg = sun_altitude_deg(sky.now, airless);
        sky.dark = sky.sun_altitude_deg <= astronomical_twilight_altitude_deg;
    }
    if (request.horizontal && request.kernel != nullptr &&
        sky_kernel_covers(*request.kernel, time.tt_jd1, time.tt_jd2)) {
        const KernelBody moon = {request.kernel, naif_moon};
        const SkyPlace place = place_kernel_body(sky.now, sky.minute_later, moon, nullptr);
        sky.has_moon = !request.kernel->failed && place.light_time_settled;
        sky.moon_ra_deg = place.ra_deg;
        sky.moon_dec_deg = place.dec_deg;
        sky.moon_illuminated = (1 + std::cos(place.phase_deg / degrees_per_radian)) / 2;
        request.kernel->failed = false; // the Moon's columns are empty; the rows go on
    }
    sky.format =
        SkyRowFormat{request.sexagesimal, request.scale == TimeScale::utc, request.iso_date};
    char* date_end = put_row_date(sky.format, request.date.jd1 + request.date.jd2, sky.date_text);
    *date_end++ = '\t';
    sky.date_bytes = static_cast<std::size_t>(date_end - sky.date_text);
    sky.request = &request;
    sky.perturbed = !request.two_body;
    if (sky.perturbed && request.kernel != nullptr) { // perturbed, there is one
        sky.tdb_minus_tt_days = tdb_minus_tt_s(time.tt_jd1, time.tt_jd2) / seconds_per_day;
        sky.tdb_jd = time.tt_jd1 + time.tt_jd2 + sky.tdb_minus_tt_days;
        sky_kernel_span_text(*request.kernel, sky.kernel_span);
    }
    return sky;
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
    bool kernel_failed = false;
    const CatalogueSky sky = sky_of(request, &kernel_failed);
    if (kernel_failed) {
        message("%s", request.kernel->failure.c_str());
        return status_failure;
    }
    if (request.dark && !sky.dark) {
        message("the sky is not dark at the date: the Sun's altitude is %.2f degrees, above "
                "%g",
                sky.sun_altitude_deg, astronomical_twilight_altitude_deg);
    }
    Writer writer = {input.label, {}, 0, false, sky.perturbed};
    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<void*> items;
    begin_output();
    WriteResult outcome = write_survey_header(sky.format, request.horizontal, &writer.error);
    if (outcome == WriteResult::written && input.text != nullptr) {
        // Only this thread's allocations before any other thread starts
        // reach here: the blocks of the run.  Where the pool ends early its
        // threads may go on using them until the process ends.
        try {
            const std::size_t count = ordered_pool_items(request.threads);
            slots.reserve(count);
            items.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                slots.push_back(std::make_unique<Slot>());
                items.push_back(slots.back().get());
            }
            SurveyRun run = {reader.get(), &sky, &writer};
            const OrderedWork work = {&run, read_slot, compute_slot, write_slot};
            outcome = run_ordered_pool(work, items.data(), request.threads, &writer.out_of_memory);
        } catch (const std::bad_alloc&) {
            writer.out_of_memory = true;
            outcome = WriteResult::failed;
        }
    }
    const int status = report_survey(writer, outcome, input, *reader);
    if (outcome != WriteResult::written && request.threads > 1) {
        // Threads may still be running: end here, with what was written whole.
        std::_Exit(status);
    }
    for (const auto& slot : slots) {
        if (slot->work.kernel_open) {
            close_spk_kernel(&slot->work.kernel);
        }
    }
    close_named_input(input);
    return status;
}

} // namespace orbpos
