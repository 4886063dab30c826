/*
 * Turns a command argument into a body of the planetary kernel and places that body on the sky.
 * place_kernel_body hands place_body the KernelBody as an untyped pointer, with
 * kernel_body_position as the function that reads it back and the law that kernel_body_magnitude
 * picks for its id. A kernel read that fails has no return path through that function, so the
 * failure stays with the kernel for the caller to find.
 */
#include "astrometry/kernel_body.hpp"

#include "base/constants.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace orbpos {
namespace {

// The asteroids' H and G from the Minor Planet Center's MPCORB.DAT of
// epoch 2024-03-31 (its lines in tests/support/mpc_lines.hpp).
struct AsteroidLaw {
    int naif;
    double h;
    double g;
};
constexpr AsteroidLaw asteroid_laws[] = {
    {2000001, 3.34, 0.15},
    {2000002, 4.12, 0.15},
    {2000003, 5.17, 0.15},
    {2000004, 3.25, 0.15},
};

struct PlanetLaw {
    int naif;
    Planet planet;
};
constexpr PlanetLaw planet_laws[] = {
    {1, Planet::mercury}, {2, Planet::venus},  {4, Planet::mars},    {5, Planet::jupiter},
    {6, Planet::saturn},  {7, Planet::uranus}, {8, Planet::neptune},
};

// The longest name of the table and "earth", and a margin: longer text is
// no name.
constexpr std::size_t name_bytes_max = 16;

// Only text is lowered, so name must be in lower case already: "MARS" matches "mars".
bool same_name(const char* text, const char* name) {
    std::size_t i = 0;
    for (; text[i] != '\0' && name[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != name[i]) {
            return false;
        }
    }
    // Both must end together: "mar" against "mars" stops at i = 3 with 's' left in name, so it is
    // no match.
    return text[i] == '\0' && name[i] == '\0';
}

// The ICRF equator to the ecliptic of J2000: ecliptic_to_icrf's inverse.
void icrf_to_ecliptic(const double equator[3], double ecliptic[3]) {
    // A turn about the x axis, which both frames share. The two arrays must not overlap, because
    // equator[1] is read again after ecliptic[1] is written.
    const double c = std::cos(j2000_obliquity_rad);
    const double s = std::sin(j2000_obliquity_rad);
    ecliptic[0] = equator[0];
    ecliptic[1] = c * equator[1] + s * equator[2];
    ecliptic[2] = -s * equator[1] + c * equator[2];
}

} // namespace

KernelBodyRead read_kernel_body(const char* text, int* naif) {
    if (std::strlen(text) <= name_bytes_max) {
        if (same_name(text, "earth")) {
            return KernelBodyRead::observer;
        }
        for (const KernelBodyName& body : kernel_body_names) {
            if (same_name(text, body.name)) {
                *naif = body.naif;
                return KernelBodyRead::named;
            }
        }
    }
    const char* end = text + std::strlen(text);
    int id = 0;
    // from_chars takes a minus sign but no plus sign or leading blank, and reports a number beyond
    // int in ec. "399x" stops at the x, so ptr differs from end and the text is refused.
    const auto read = std::from_chars(text, end, id);
    if (read.ec != std::errc{} || read.ptr != end || end == text) {
        return KernelBodyRead::not_a_body;
    }
    if (id == naif_earth) {
        return KernelBodyRead::observer;
    }
    *naif = id;
    // Any other id passes, in the table or not; whether the kernel holds it shows only when a
    // position is asked for.
    return KernelBodyRead::named;
}

bool is_kernel_body_name(const char* text) {
    if (std::strlen(text) > name_bytes_max) {
        return false;
    }
    for (const KernelBodyName& body : kernel_body_names) {
        if (same_name(text, body.name)) {
            return true;
        }
    }
    return false;
}

void kernel_body_position(const void* body, double tt_jd, double days_after,
                          double ecliptic_au[3]) {
    const KernelBody& of = *static_cast<const KernelBody*>(body);
    double position[3] = {0, 0, 0};
    double velocity[3];
    if (of.naif != naif_sun &&
        !sky_kernel_state(of.kernel, of.naif, naif_sun, tt_jd, days_after, position, velocity)) {
        position[0] = position[1] = position[2] = 0; // the kernel is failed: the row is refused
    }
    icrf_to_ecliptic(position, ecliptic_au);
}

MagnitudeParams kernel_body_magnitude(int naif) {
    MagnitudeParams law = {MagnitudeModel::none, 0, 0};
    if (naif == naif_sun) {
        law.model = MagnitudeModel::sun;
    } else if (naif == naif_moon) {
        law.model = MagnitudeModel::moon;
    }
    // The ids of both tables and those of the Sun and the Moon are distinct, so at most one law is
    // set. Id 9 matches none and keeps MagnitudeModel::none.
    for (const PlanetLaw& planet : planet_laws) {
        if (planet.naif == naif) {
            law.model = MagnitudeModel::planet;
            law.planet = planet.planet;
        }
    }
    for (const AsteroidLaw& asteroid : asteroid_laws) {
        if (asteroid.naif == naif) {
            law = MagnitudeParams{MagnitudeModel::asteroid, asteroid.h, asteroid.g};
        }
    }
    return law;
}

SkyPlace place_kernel_body(const ObserverState& now, const ObserverState& minute_later,
                           const KernelBody& body, BodyTrack* track) {
    const MagnitudeParams law = kernel_body_magnitude(body.naif);
    SkyPlace place = place_body(now, minute_later, kernel_body_position, &body, law, track, nullptr,
                                nullptr, true);
    if (body.naif == naif_sun) {
        place.elongation_deg = 0;
        place.phase_deg = 0;
    }
    return place;
}

} // namespace orbpos
