// Fuzz target: a catalogue's text, split into lines as the catalogue mode
// splits it, and each line that reads as an orbit of any shape taken to its
// place on the sky at one date.
//
// Whatever the bytes, the block reader hands out every byte of the text in
// lines (none lost, none made up), the Kepler solution ends, and a place
// either has finite values or is refused by the catalogue mode.  The
// field argument's reader takes the same bytes as text.
#include "astrometry/observer.hpp"
#include "astrometry/sky_place.hpp"
#include "astrometry/sky_time.hpp"
#include "catalogue/mpc_orbit.hpp"
#include "survey/catalogue_body.hpp"
#include "survey/catalogue_field.hpp"
#include "survey/catalogue_lines.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

const orbpos::SkyObservers& observers() {
    static const orbpos::SkyObservers at_date = orbpos::compute_observers(
        orbpos::sky_time_of(2461394.5, 0.0, orbpos::TimeScale::tt, 0.0), nullptr, true);
    return at_date;
}

void place_line(const char* text, std::size_t length) {
    const orbpos::MpcLineKind kind = orbpos::mpc_line_kind(text, length);
    if (kind != orbpos::MpcLineKind::minor_planet && kind != orbpos::MpcLineKind::comet) {
        return;
    }
    orbpos::MpcOrbit orbit;
    if (orbpos::read_mpc_orbit_of_shape(text, length, kind, orbpos::OrbitShapes::any, &orbit) !=
        nullptr) {
        return;
    }
    orbpos::CatalogueBody body = {};
    if (!orbpos::catalogue_body_of(orbit, &body)) {
        return;
    }
    const orbpos::SkyPlace place = orbpos::place_body(
        observers().now, observers().minute_later, orbpos::catalogue_body_position, &body,
        body.magnitude, nullptr, orbpos::catalogue_body_motion);
    if (std::isfinite(place.ra_deg) && !(place.ra_deg >= 0 && place.ra_deg < 360.000001)) {
        std::abort(); // a finite right ascension outside the circle
    }
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    orbpos::SkyField field = {};
    (void)orbpos::parse_sky_field(text.c_str(), &field);

    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (file == nullptr) {
        return 0;
    }
    // Half a megabyte between them: allocated once, not for every input.
    static const auto reader = std::make_unique<orbpos::BlockReader>();
    static const auto block = std::make_unique<orbpos::TextBlock>();
    orbpos::start_block_reader(file, reader.get());
    std::size_t bytes_seen = 0;
    while (orbpos::read_block(*reader, block.get())) {
        bytes_seen += block->size;
        orbpos::LineCursor cursor = orbpos::first_line(*block);
        const char* line = nullptr;
        std::size_t length = 0;
        orbpos::LineProblem problem = orbpos::LineProblem::none;
        while (orbpos::next_line(cursor, &line, &length, &problem)) {
            if (problem == orbpos::LineProblem::none) {
                place_line(line, length);
            }
        }
    }
    (void)std::fclose(file);
    if (bytes_seen != size) {
        std::abort(); // the blocks lost or made up bytes (no line here fills a block)
    }
    return 0;
}
