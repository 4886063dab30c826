#include "ephemeris/kernel_source.hpp"

#include <swephexp.h>

namespace {

constexpr double km_per_au = 149597870.7;                   // IAU 2012 Resolution B2
constexpr double earth_moon_mass_ratio = 81.30056907419062; // DE431
constexpr double seconds_per_day = 86400.0;

// Geometric positions on the ICRF equator: J2000 with no frame bias (ICRS)
// and equatorial, for without SEFLG_EQUATORIAL the library turns them to
// its ecliptic; no light-time, aberration or deflection.
constexpr int geometric_icrf = SEFLG_SWIEPH | SEFLG_J2000 | SEFLG_ICRS | SEFLG_EQUATORIAL |
                               SEFLG_XYZ | SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL;

// The runs of pieces, from the headers of sepl_18.se1, semo_18.se1 and
// seas_18.se1 (each body's first date and piece length there).
constexpr SourcePieces mercury_pieces = {2378487.7270665597, 87.96934964454672};
constexpr SourcePieces venus_pieces = {2378485.762310084, 224.7008345677527};
constexpr SourcePieces sun_and_emb_pieces = {2378495.580455287, 365.259631152438};
constexpr SourcePieces mars_pieces = {2377999.4796800744, 686.995803698292};
constexpr SourcePieces outer_pieces = {2378496.5, 4000.0};
constexpr SourcePieces moon_pieces = {2378487.555370702, 27.5545514309491};
constexpr SourcePieces asteroid_pieces = {2378496.5, 1000.0};
constexpr SourcePieces pallas_pieces = {2378496.5, 500.0};

// Which position of the library a segment is.
enum class Kind { barycentric, heliocentric, emb, moon_from_emb, earth_from_emb };

struct SourceOf {
    int target;
    int planet;
    Kind kind;
};
constexpr SourceOf sources[] = {
    {1, SE_MERCURY, Kind::heliocentric},
    {2, SE_VENUS, Kind::heliocentric},
    {3, SE_EARTH, Kind::emb},
    {4, SE_MARS, Kind::barycentric},
    {5, SE_JUPITER, Kind::barycentric},
    {6, SE_SATURN, Kind::barycentric},
    {7, SE_URANUS, Kind::barycentric},
    {8, SE_NEPTUNE, Kind::barycentric},
    {9, SE_PLUTO, Kind::barycentric},
    {10, SE_SUN, Kind::barycentric},
    {301, SE_MOON, Kind::moon_from_emb},
    {399, SE_MOON, Kind::earth_from_emb},
    {2000001, SE_CERES, Kind::heliocentric},
    {2000002, SE_PALLAS, Kind::heliocentric},
    {2000003, SE_JUNO, Kind::heliocentric},
    {2000004, SE_VESTA, Kind::heliocentric},
};

// The library's position and velocity, in km and km/s; false where it
// fails or falls back to its built-in theory instead of the files.
bool library_state(int planet, double jd, int flags, double km[3], double km_per_s[3]) {
    static bool path_set = false;
    if (!path_set) {
        swe_set_ephe_path(const_cast<char*>(SWE_EPHE_DIR));
        path_set = true;
    }
    double values[6];
    char error[AS_MAXCH] = "";
    const int wanted = flags | (km_per_s != nullptr ? SEFLG_SPEED : 0);
    const int returned = swe_calc(jd, planet, wanted, values, error);
    if (returned < 0 || (returned & SEFLG_SWIEPH) == 0) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        km[i] = values[i] * km_per_au;
        if (km_per_s != nullptr) {
            km_per_s[i] = values[i + 3] * km_per_au / seconds_per_day;
        }
    }
    return true;
}

// Adds factor times the geocentric Moon to km and km_per_s.
bool add_moon(double jd, double factor, double km[3], double km_per_s[3]) {
    double moon[3];
    double moon_velocity[3];
    if (!library_state(SE_MOON, jd, geometric_icrf, moon,
                       km_per_s != nullptr ? moon_velocity : nullptr)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        km[i] += factor * moon[i];
        if (km_per_s != nullptr) {
            km_per_s[i] += factor * moon_velocity[i];
        }
    }
    return true;
}

bool state_of(const SourceOf& source, double jd, double km[3], double km_per_s[3]) {
    const double to_emb = 1 / (1 + earth_moon_mass_ratio);
    switch (source.kind) {
    case Kind::barycentric:
        return library_state(source.planet, jd, geometric_icrf | SEFLG_BARYCTR, km, km_per_s);
    case Kind::heliocentric:
        return library_state(source.planet, jd, geometric_icrf | SEFLG_HELCTR, km, km_per_s);
    case Kind::emb:
        return library_state(SE_EARTH, jd, geometric_icrf | SEFLG_BARYCTR, km, km_per_s) &&
               add_moon(jd, to_emb, km, km_per_s);
    case Kind::moon_from_emb:
    case Kind::earth_from_emb:
        for (int i = 0; i < 3; ++i) {
            km[i] = 0;
            if (km_per_s != nullptr) {
                km_per_s[i] = 0;
            }
        }
        return add_moon(
            jd, source.kind == Kind::moon_from_emb ? earth_moon_mass_ratio * to_emb : -to_emb, km,
            km_per_s);
    }
    return false;
}

} // namespace

// The intervals and degrees are the smallest that keep the fit within
// 1e-9 au (the Moon: 1 m geocentric) between the nodes (orbpos_make_kernel
// measure).
const KernelBody kernel_bodies[] = {
    {1, 10, "MERCURY BARYCENTER", mercury_pieces, 1, 27},
    {2, 10, "VENUS BARYCENTER", venus_pieces, 1, 19},
    {3, 0, "EARTH-MOON BARYCENTER", sun_and_emb_pieces, 1, 24},
    {4, 0, "MARS BARYCENTER", mars_pieces, 1, 24},
    {5, 0, "JUPITER BARYCENTER", outer_pieces, 1, 24},
    {6, 0, "SATURN BARYCENTER", outer_pieces, 1, 24},
    {7, 0, "URANUS BARYCENTER", outer_pieces, 1, 14},
    {8, 0, "NEPTUNE BARYCENTER", outer_pieces, 1, 10},
    {9, 0, "PLUTO BARYCENTER", outer_pieces, 1, 8},
    {10, 0, "SUN", sun_and_emb_pieces, 1, 24},
    {301, 3, "MOON", moon_pieces, 1, 24},
    {399, 3, "EARTH", moon_pieces, 1, 19},
    {2000001, 10, "CERES", asteroid_pieces, 1, 25},
    {2000002, 10, "PALLAS", pallas_pieces, 1, 25},
    {2000003, 10, "JUNO", asteroid_pieces, 1, 25},
    {2000004, 10, "VESTA", asteroid_pieces, 1, 25},
};
const int kernel_body_count = sizeof kernel_bodies / sizeof kernel_bodies[0];

const KernelBody* find_kernel_body(int target, int center) {
    for (const KernelBody& body : kernel_bodies) {
        if (body.target == target && body.center == center) {
            return &body;
        }
    }
    return nullptr;
}

const char* source_state(const KernelBody& body, double jd, double km[3], double km_per_s[3]) {
    for (const SourceOf& source : sources) {
        if (source.target == body.target) {
            return state_of(source, jd, km, km_per_s) ? nullptr
                                                      : "no position from the ephemeris files";
        }
    }
    return "unknown body";
}
