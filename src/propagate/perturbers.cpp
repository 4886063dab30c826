/*
 * Computes the barycentric places of a fixed table of bodies by adding the state read along each
 * body's chain of kernel segments to that of the centre the kernel holds it from. A reader, made
 * by perturber_reader, caches those chains with the open time span in which they hold; a request
 * outside the span makes find_chains replace both. Requests then take either a batch path over
 * several instants or a path that reads all chains at one instant. Because reading can change the
 * reader, threads must not use one at the same time without a lock. The remaining functions answer
 * questions about the table: coverage, segment membership and which entry a catalogue body is.
 */
#include "propagate/perturbers.hpp"

#include "base/constants.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace orbpos {
namespace {

// The kernel constant is the pair's total GM, and the ratio is Earth over Moon. A ratio of 81, for
// example, would give the Earth 81/82 of the total and the Moon 1/82, so the two parts still add
// up to the whole.
constexpr double gm_earth = de431_gm_earth_moon_au3_per_day2 * de431_earth_moon_mass_ratio /
                            (1.0 + de431_earth_moon_mass_ratio);
constexpr double gm_moon = de431_gm_earth_moon_au3_per_day2 / (1.0 + de431_earth_moon_mass_ratio);

// NAIF ids of the kernel's bodies and of the centres it gives them from.
constexpr int naif_barycentre = 0;
constexpr int naif_sun = 10;
constexpr int naif_earth_moon = 3;

// How the kernel holds each perturber: relative to which centre.
constexpr int kernel_centre[perturber_count] = {
    naif_barycentre, // the Sun
    naif_sun,        // Mercury
    naif_sun,        // Venus
    naif_earth_moon, // the Earth
    naif_earth_moon, // the Moon
    naif_barycentre, naif_barycentre, naif_barycentre, naif_barycentre, naif_barycentre,
    naif_barycentre,                            // Mars to Pluto
    naif_sun,        naif_sun,        naif_sun, // Ceres, Pallas, Vesta
};

constexpr double au_per_km = 1.0 / km_per_au;
constexpr double au_per_day_per_km_per_s = seconds_per_day / km_per_au;

// The numbered asteroids that are perturbers: number and index.
struct Numbered {
    // The index must be the body's row in the perturbers table below, since callers get it back as
    // such.
    int number;
    const char* name;
    int index;
};
constexpr Numbered numbered[] = {{1, "Ceres", 11}, {2, "Pallas", 12}, {4, "Vesta", 13}};

} // namespace

// The row order is relied on elsewhere: kernel_centre is parallel to it, sun_perturber must be row
// 0, and the numbered asteroids name rows 11 to 13. Moving a row means changing all of them.
const Perturber perturbers[perturber_count] = {
    {10, de431_gm_sun_au3_per_day2, "the Sun"},
    {1, de431_gm_mercury_au3_per_day2, "Mercury"},
    {2, de431_gm_venus_au3_per_day2, "Venus"},
    {399, gm_earth, "the Earth"},
    {301, gm_moon, "the Moon"},
    {4, de431_gm_mars_au3_per_day2, "Mars"},
    {5, de431_gm_jupiter_au3_per_day2, "Jupiter"},
    {6, de431_gm_saturn_au3_per_day2, "Saturn"},
    {7, de431_gm_uranus_au3_per_day2, "Uranus"},
    {8, de431_gm_neptune_au3_per_day2, "Neptune"},
    {9, de431_gm_pluto_au3_per_day2, "Pluto"},
    {2000001, de431_gm_ceres_au3_per_day2, "Ceres"},
    {2000002, de431_gm_pallas_au3_per_day2, "Pallas"},
    {2000004, de431_gm_vesta_au3_per_day2, "Vesta"},
};

namespace {

// The epoch is taken from the whole day before scaling, and the fraction is scaled by itself, so
// that its small digits are not rounded off against a Julian Day in the millions. Whole day
// 2451546 with fraction 0.25 gives 86400 + 21600 = 108000 s.
double tdb_seconds_of(double tdb_jd_whole, double tdb_jd_fraction) {
    return (tdb_jd_whole - j2000_julian_day) * seconds_per_day + tdb_jd_fraction * seconds_per_day;
}

// The chains at t_s, and the span around it where no segment begins or
// ends; an instant on an end gets an empty span, so it is found again.
bool find_chains(PerturberReader* reader, double tdb_jd_whole, double tdb_jd_fraction, double t_s,
                 std::string* error) {
    const SpkKernel& kernel = *reader->kernel;
    reader->from_s = -std::numeric_limits<double>::infinity();
    reader->to_s = std::numeric_limits<double>::infinity();
    // Narrows the span to the nearest segment ends on either side of t_s. With ends at 0, 100 and
    // 200, t_s = 150 gives 100..200, while t_s = 100 gives 100..100, which no instant lies
    // strictly inside. Segments of every body in the kernel count, which can only make the span
    // shorter than needed.
    for (const SpkSegment& segment : kernel.segments) {
        for (const double end_s : {segment.first_s, segment.last_s}) {
            if (end_s <= t_s) {
                reader->from_s = std::fmax(reader->from_s, end_s);
            }
            if (end_s >= t_s) {
                reader->to_s = std::fmin(reader->to_s, end_s);
            }
        }
    }
    bool found = spk_chain(kernel, naif_earth_moon, naif_barycentre, tdb_jd_whole, tdb_jd_fraction,
                           &reader->earth_moon, error);
    for (int i = 0; found && i < perturber_count; ++i) {
        found = spk_chain(kernel, perturbers[i].naif_id, kernel_centre[i], tdb_jd_whole,
                          tdb_jd_fraction, &reader->chains[i], error);
    }
    if (!found) {
        // A failed search may have replaced some chains and not others, so the span is emptied to
        // force a new search at the next request.
        reader->from_s = reader->to_s = 0.0;
    }
    return found;
}

// The places at times instants whose chains are the reader's: every
// velocity or the Sun's alone.
bool places_from_chains(PerturberReader* reader, double tdb_jd_whole,
                        const double* tdb_jd_fractions, int times, bool velocities,
                        PerturberPlaces* places[], std::string* error) {
    SpkKernel* kernel = reader->kernel;
    SpkState earth_moon[spk_instants_max];
    if (!spk_chain_states(kernel, reader->earth_moon, tdb_jd_whole, tdb_jd_fractions, times,
                          velocities, earth_moon, error)) {
        return false;
    }
    SpkState sun[spk_instants_max];
    for (int i = 0; i < perturber_count; ++i) {
        SpkState states[spk_instants_max];
        // The Sun's velocity is read even when the caller wants positions only.
        if (!spk_chain_states(kernel, reader->chains[i], tdb_jd_whole, tdb_jd_fractions, times,
                              velocities || i == sun_perturber, states, error)) {
            return false;
        }
        for (int t = 0; t < times; ++t) {
            const SpkState& state = states[t];
            if (i == sun_perturber) {
                // The Sun is row 0 and is itself held from the barycentre, so this is filled
                // before any body centred on the Sun reads it.
                sun[t] = state;
            }
            // A null centre means the chain already ends at the barycentre and nothing is added.
            const SpkState* centre = kernel_centre[i] == naif_sun          ? &sun[t]
                                     : kernel_centre[i] == naif_earth_moon ? &earth_moon[t]
                                                                           : nullptr;
            for (int axis = 0; axis < 3; ++axis) {
                const double from_centre = centre != nullptr ? centre->position_km[axis] : 0.0;
                const double moving = centre != nullptr ? centre->velocity_km_per_s[axis] : 0.0;
                places[t]->position_au[i][axis] =
                    (state.position_km[axis] + from_centre) * au_per_km;
                places[t]->velocity_au_per_day[i][axis] =
                    (state.velocity_km_per_s[axis] + moving) * au_per_day_per_km_per_s;
            }
        }
    }
    return true;
}

// The places at one instant, every velocity or the Sun's alone.
bool places_of(PerturberReader* reader, double tdb_jd_whole, double tdb_jd_fraction,
               bool velocities, PerturberPlaces* places, std::string* error) {
    const double t_s = tdb_seconds_of(tdb_jd_whole, tdb_jd_fraction);
    // The cached chains are used only strictly inside the span. The negated form also sends a NaN
    // instant to the search instead of to old chains.
    if (!(t_s > reader->from_s && t_s < reader->to_s) &&
        !find_chains(reader, tdb_jd_whole, tdb_jd_fraction, t_s, error)) {
        return false;
    }
    PerturberPlaces* at[1] = {places};
    if (!velocities) {
        return places_from_chains(reader, tdb_jd_whole, &tdb_jd_fraction, 1, false, at, error);
    }
    // Every chain with its velocity: all at once, their segments two at a time.
    SpkChain chains[perturber_count + 1];
    // The Earth-Moon barycentre takes slot 0, which shifts each perturber by one: the Sun's state
    // comes back in states[1] and Vesta's, row 13, in states[14].
    chains[0] = reader->earth_moon;
    std::copy(reader->chains, reader->chains + perturber_count, chains + 1);
    SpkState states[perturber_count + 1];
    if (!spk_chains_state(reader->kernel, chains, perturber_count + 1, tdb_jd_whole,
                          tdb_jd_fraction, true, states, error)) {
        return false;
    }
    const SpkState& earth_moon = states[0];
    const SpkState& sun = states[1 + sun_perturber];
    for (int i = 0; i < perturber_count; ++i) {
        const SpkState& state = states[1 + i];
        const SpkState* centre = kernel_centre[i] == naif_sun          ? &sun
                                 : kernel_centre[i] == naif_earth_moon ? &earth_moon
                                                                       : nullptr;
        for (int axis = 0; axis < 3; ++axis) {
            const double from_centre = centre != nullptr ? centre->position_km[axis] : 0.0;
            const double moving = centre != nullptr ? centre->velocity_km_per_s[axis] : 0.0;
            places->position_au[i][axis] = (state.position_km[axis] + from_centre) * au_per_km;
            places->velocity_au_per_day[i][axis] =
                (state.velocity_km_per_s[axis] + moving) * au_per_day_per_km_per_s;
        }
    }
    return true;
}

} // namespace

// The reader keeps the caller's pointer and does not own the kernel, which must outlive it.
PerturberReader perturber_reader(SpkKernel* kernel) {
    PerturberReader reader = {};
    reader.kernel = kernel;
    // With both ends equal no instant lies strictly between them, so the first request always
    // looks for the chains.
    reader.from_s = reader.to_s = 0.0;
    return reader;
}

bool perturber_places(PerturberReader* reader, double tdb_jd_whole, double tdb_jd_fraction,
                      PerturberPlaces* places, std::string* error) {
    return places_of(reader, tdb_jd_whole, tdb_jd_fraction, true, places, error);
}

bool perturber_positions(PerturberReader* reader, double tdb_jd_whole, double tdb_jd_fraction,
                         PerturberPlaces* places, std::string* error) {
    return places_of(reader, tdb_jd_whole, tdb_jd_fraction, false, places, error);
}

bool perturber_positions_at(PerturberReader* reader, double tdb_jd_whole,
                            const double* tdb_jd_fractions, int times, PerturberPlaces* places[],
                            std::string* error) {
    // The batch path holds its states in stack arrays of spk_instants_max entries, so a larger
    // count must be stopped here.
    if (times < 1 || times > spk_instants_max) {
        *error = "the number of instants is outside 1.." + std::to_string(spk_instants_max);
        return false;
    }
    bool within = true; // the reader's chains hold at every instant
    for (int t = 0; t < times; ++t) {
        const double t_s = tdb_seconds_of(tdb_jd_whole, tdb_jd_fractions[t]);
        // One instant on or outside the span is enough to give up the batch, because a batch reads
        // all its instants through a single set of chains.
        within = within && t_s > reader->from_s && t_s < reader->to_s;
    }
    if (!within) {
        // Where a segment begins or ends, one instant at a time, each with its chains.
        for (int t = 0; t < times; ++t) {
            // Each call may move the reader's span, so afterwards the chains are those of the last
            // instant searched for. If one instant fails, the places of those before it have
            // already been filled.
            if (!places_of(reader, tdb_jd_whole, tdb_jd_fractions[t], false, places[t], error)) {
                return false;
            }
        }
        return true;
    }
    return places_from_chains(reader, tdb_jd_whole, tdb_jd_fractions, times, false, places, error);
}

bool kernel_covers_perturbers(const SpkKernel& kernel, double first_tdb_jd, double last_tdb_jd) {
    for (int i = 0; i < perturber_count; ++i) {
        // Asked relative to the barycentre, not to kernel_centre, because the finished places are
        // barycentric and so need the whole path. One body without cover refuses the interval.
        if (!spk_covers(kernel, perturbers[i].naif_id, naif_barycentre, first_tdb_jd,
                        last_tdb_jd)) {
            return false;
        }
    }
    return true;
}

bool is_perturber_segment(int naif_id) {
    // The Earth-Moon barycentre has no row in the table, yet the Earth's and the Moon's places are
    // built on it, so it is tested apart.
    if (naif_id == naif_earth_moon) {
        return true;
    }
    for (const Perturber& p : perturbers) {
        if (p.naif_id == naif_id) {
            return true;
        }
    }
    return false;
}

int own_perturber(const char* readable) {
    for (const Numbered& body : numbered) {
        char number[16];
        const int length = std::snprintf(number, sizeof number, "(%d)", body.number);
        // The closing bracket is part of the comparison, so "(10) Hygiea" does not match "(1)".
        // The character after it must be a space or the end: "(1) Ceres" and "(1)" match, "(1)x"
        // does not. Reading readable[length] stays within the string, since the prefix has just
        // matched over that length.
        const bool by_number =
            std::strncmp(readable, number, static_cast<std::size_t>(length)) == 0 &&
            (readable[length] == '\0' || readable[length] == ' ');
        // A bare name must match in full, including case.
        if (by_number || std::strcmp(readable, body.name) == 0) {
            return body.index;
        }
    }
    return -1;
}

} // namespace orbpos
