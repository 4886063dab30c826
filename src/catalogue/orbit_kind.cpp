#include "catalogue/orbit_kind.hpp"

#include "base/constants.hpp"
#include "orbit/angles.hpp"
#include "orbit/position.hpp"

namespace orbpos {
namespace {

// Perihelion distances that part the kinds of minor planet, au: the
// near-Earth objects' limit, and beyond Jupiter's aphelion (5.46 au).
constexpr double near_earth_perihelion_au = 1.3;
constexpr double distant_perihelion_au = 5.5;

// The measured windows, days either side of the epoch (docs/ACCURACY.md): each kind's
// shortest window among the bodies measured (main belt 37, near-Earth 53,
// distant 121, comets 33 days), rounded down to 5 days.  Far comets: their
// windows, Hale-Bopp's and Halley's, are longer than the distant kind's.
struct KindWindow {
    OrbitKind kind;
    double days;
    const char* measured_for; // the bodies, for the file's comment
};
constexpr KindWindow kind_windows[] = {
    {OrbitKind::main_belt, 35, "main-belt asteroids ((1) Ceres to (4) Vesta)"},
    {OrbitKind::near_earth, 50, "near-Earth asteroids ((433) Eros, (99942) Apophis)"},
    {OrbitKind::distant, 120, "distant objects ((2060) Chiron, far comets)"},
    {OrbitKind::comet, 30, "comets (2P/Encke)"},
};

const KindWindow& window_of(OrbitKind kind) {
    for (const KindWindow& window : kind_windows) {
        if (window.kind == kind) {
            return window;
        }
    }
    return kind_windows[0];
}

} // namespace

OrbitKind orbit_kind(const MpcOrbit& orbit) {
    if (orbit.comet) {
        // Far out, a comet moves as slowly as a Centaur; near the Sun it is a comet.
        const double radius_au = compute_position(elements_of(orbit), orbit.epoch_jd).radius;
        return radius_au >= distant_perihelion_au ? OrbitKind::distant : OrbitKind::comet;
    }
    const double perihelion_au = orbit.semi_major_axis_au * (1 - orbit.eccentricity);
    if (perihelion_au < near_earth_perihelion_au) {
        return OrbitKind::near_earth;
    }
    return perihelion_au >= distant_perihelion_au ? OrbitKind::distant : OrbitKind::main_belt;
}

double validity_window_days(OrbitKind kind) {
    return window_of(kind).days;
}

const char* validity_window_bodies(OrbitKind kind) {
    return window_of(kind).measured_for;
}

ElementSet elements_of(const MpcOrbit& orbit) {
    ElementSet elements = {};
    elements.epoch = orbit.epoch_jd;
    const double perihelion_longitude = orbit.perihelion_argument_deg + orbit.node_deg;
    elements.mean_longitude.c0 = norm360(orbit.mean_anomaly_deg + perihelion_longitude);
    elements.mean_longitude.c1 = julian_century_days * orbit.mean_motion_deg_per_day;
    elements.perihelion_longitude.c0 = perihelion_longitude;
    elements.node_longitude.c0 = orbit.node_deg;
    elements.inclination.c0 = orbit.inclination_deg;
    elements.eccentricity.c0 = orbit.eccentricity;
    elements.semi_major_axis.c0 = orbit.semi_major_axis_au;
    return elements;
}

} // namespace orbpos
