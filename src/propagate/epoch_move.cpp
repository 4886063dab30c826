/*
 * Moves a batch of catalogue orbits to another date by way of barycentric states. Each orbit's
 * elements become a heliocentric state, the Sun's place and velocity at the epoch are added, the
 * bodies are propagated together, and the Sun's state at the date is taken off before new elements
 * are derived. If the joint propagation fails, each body is run again alone from its saved start.
 * The remaining functions write the new elements back into a catalogue orbit and put a close
 * approach into words.
 */
#include "propagate/epoch_move.hpp"

#include "base/constants.hpp"
#include "base/gregorian_date.hpp"
#include "propagate/perturbers.hpp"
#include "propagate/propagation.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

namespace orbpos {
namespace {

constexpr int naif_barycentre = 0;
constexpr int naif_sun = 10;

// The Sun's barycentric state at a TDB Julian Day, au and au/day.
bool sun_state(SpkKernel* kernel, double tdb_jd, double position_au[3],
               double velocity_au_per_day[3], std::string* error) {
    SpkState sun = {};
    // The date goes to the kernel as a whole day and a fraction: 2461234.75 as 2461234 and 0.75.
    const double whole = std::floor(tdb_jd);
    if (!spk_state(kernel, naif_sun, naif_barycentre, whole, tdb_jd - whole, &sun, error)) {
        return false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        position_au[axis] = sun.position_km[axis] / km_per_au;
        velocity_au_per_day[axis] = sun.velocity_km_per_s[axis] * seconds_per_day / km_per_au;
    }
    return true;
}

// Filled once for a batch and shared by its bodies: the epoch pair is added in start_of, the date
// pair subtracted in finish.
struct SunStates {
    double at_epoch_position[3], at_epoch_velocity[3];
    double at_date_position[3], at_date_velocity[3];
};

// The body's barycentric start, or false if its elements give no state.
bool start_of(const MpcOrbit& orbit, const SunStates& sun, PropagatedBody* body) {
    double position[3];
    double velocity[3];
    if (!mpc_orbit_state(orbit, position, velocity)) {
        return false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        position[axis] += sun.at_epoch_position[axis];
        velocity[axis] += sun.at_epoch_velocity[axis];
    }
    *body = start_body(position, velocity, own_perturber(orbit.readable));
    return true;
}

// The heliocentric elements of a body propagated to the date.
void finish(const PropagatedBody& body, const SunStates& sun, double to_tdb_jd, MovedOrbit* moved) {
    double position[3];
    double velocity[3];
    for (int axis = 0; axis < 3; ++axis) {
        position[axis] = body.position_au[axis] - sun.at_date_position[axis];
        velocity[axis] = body.velocity_au_per_day[axis] - sun.at_date_velocity[axis];
    }
    // The approach is recorded before the elements are tried, so it is kept even when they cannot
    // be derived.
    moved->close_approach = had_close_approach(body);
    moved->closest_perturber = body.closest_perturber;
    moved->closest_au = body.closest_au;
    moved->closest_tdb_jd = body.closest_tdb_jd;
    moved->moved = osculating_elements(position, velocity, to_tdb_jd, &moved->elements);
    if (!moved->moved) {
        moved->reason = "the propagated state gives no orbit";
    }
}

} // namespace

bool move_orbits(SpkKernel* kernel, const MpcOrbit* orbits, std::size_t count, double to_tdb_jd,
                 MovedOrbit* moved, std::string* error) {
    // This must come before orbits[0] is read, which an empty batch does not have.
    if (count == 0 || count > propagation_bodies_max) {
        *error = "the number of bodies is outside 1.." + std::to_string(propagation_bodies_max);
        return false;
    }
    // The first orbit's epoch serves for the whole batch; the others are not compared with it.
    const double from_tdb_jd = orbits[0].epoch_jd;
    SunStates sun = {};
    if (!sun_state(kernel, from_tdb_jd, sun.at_epoch_position, sun.at_epoch_velocity, error) ||
        !sun_state(kernel, to_tdb_jd, sun.at_date_position, sun.at_date_velocity, error)) {
        return false;
    }
    // The bodies that have a state go together; index[k] is body k's orbit.
    std::vector<PropagatedBody> bodies;
    std::vector<std::size_t> index;
    bodies.reserve(count);
    index.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Clears what an earlier call left, so moved stays false unless finish sets it.
        moved[i] = MovedOrbit{};
        PropagatedBody body = {};
        if (!start_of(orbits[i], sun, &body)) {
            moved[i].reason = "the orbit's elements give no state";
            continue;
        }
        bodies.push_back(body);
        // With three orbits of which the second has no state, index is {0, 2}, and bodies[1]
        // reports to moved[2].
        index.push_back(i);
    }
    if (bodies.empty()) {
        return true;
    }
    // propagate works on bodies in place, so the retry below needs its own copy of the starts.
    const std::vector<PropagatedBody> starts = bodies;
    std::string reason;
    if (propagate(kernel, ForceModel::perturbed, from_tdb_jd, to_tdb_jd, bodies.data(),
                  bodies.size(), nullptr, &reason)) {
        for (std::size_t k = 0; k < bodies.size(); ++k) {
            finish(bodies[k], sun, to_tdb_jd, &moved[index[k]]);
        }
        return true;
    }
    // One body may have failed them all: each alone, each with its reason.
    for (std::size_t k = 0; k < starts.size(); ++k) {
        MovedOrbit& out = moved[index[k]];
        // Alone in the batch, the body would only repeat the same propagation, so the first reason
        // stands.
        if (starts.size() == 1) {
            out.reason = reason;
            continue;
        }
        PropagatedBody body = starts[k];
        if (propagate(kernel, ForceModel::perturbed, from_tdb_jd, to_tdb_jd, &body, 1, nullptr,
                      &out.reason)) {
            finish(body, sun, to_tdb_jd, &out);
        }
    }
    // True even if no body could be moved: the caller must look at each moved flag.
    return true;
}

MpcOrbit moved_mpc_orbit(const MpcOrbit& source, const OsculatingElements& at_date) {
    MpcOrbit orbit = source;
    orbit.epoch_jd = at_date.epoch_jd;
    // floor, not truncation, keeps the day's fraction positive before 1970: JD 2440587.25 is -0.25
    // days from the Unix epoch, giving day -1 and fraction 0.75, so 31.75 December 1969.
    const double days = std::floor(at_date.epoch_jd - unix_epoch_julian_day);
    long year = 0;
    int day = 0;
    gregorian_date_of_days(static_cast<long>(days), &year, &orbit.epoch_month, &day);
    orbit.epoch_year = static_cast<int>(year);
    orbit.epoch_day = day + (at_date.epoch_jd - unix_epoch_julian_day - days);
    orbit.mean_anomaly_deg = at_date.mean_anomaly_deg;
    orbit.perihelion_argument_deg = at_date.perihelion_argument_deg;
    orbit.node_deg = at_date.node_deg;
    orbit.inclination_deg = at_date.inclination_deg;
    orbit.eccentricity = at_date.eccentricity;
    orbit.mean_motion_deg_per_day = at_date.mean_motion_deg_per_day;
    orbit.semi_major_axis_au = at_date.semi_major_axis_au;
    orbit.perihelion_jd = at_date.perihelion_jd;
    orbit.perihelion_distance_au = at_date.perihelion_distance_au;
    return orbit;
}

std::string close_approach_text(const MovedOrbit& moved) {
    char text[160];
    // An index of -1 must not reach the perturbers table.
    const char* name =
        moved.closest_perturber >= 0 ? perturbers[moved.closest_perturber].name : "a perturber";
    (void)std::snprintf(text, sizeof text, "passes %.4f au from %s at TDB JD %.1f",
                        moved.closest_au, name, moved.closest_tdb_jd);
    return text;
}

} // namespace orbpos
