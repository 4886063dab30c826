// How long an imported file stays within 1" of the body's true heliocentric
// direction, per kind of orbit: the two-body file of orbpos-import (through
// its conversion and orbpos's computation) against the body's orbit under
// the Sun and the planets of JPL DE431, read from the Swiss Ephemeris files.
//
// Main-belt asteroids (Ceres, Pallas, Juno, Vesta) and the Centaur Chiron
// are in those files.  For the others, a near-Earth asteroid and two
// comets from their published lines, the true orbit is integrated here:
// Bulirsch-Stoer extrapolation of fixed steps in long double, the Sun, the
// eight planets, the Moon and Pluto at their DE431 places, with the Sun's
// relativistic term.  The integrator is checked first against DE431's own
// Ceres and Chiron.  A test and a data tool only: the Swiss Ephemeris library
// is never linked into what ships.
//
//   validity_windows           the check: the integrator against DE431, and
//                              each kind's window as orbpos-import writes it
//                              holds 1" for its bodies (a few points each)
//   validity_windows --table   the measurement: each body's window, the
//                              largest whole number of days on both sides of
//                              its epoch within which it stays within 1"
#include "catalogue/mpc_orbit.hpp"
#include "import/element_text.hpp"
#include "orbit/position.hpp"
#include "support/mpc_lines.hpp"

#include <swephexp.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

using Real = long double;

struct Vec {
    Real x, y, z;
};

Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(Real s, Vec a) {
    return {s * a.x, s * a.y, s * a.z};
}
Real dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Real norm(Vec a) {
    return std::sqrt(dot(a, a));
}

constexpr Real pi = 3.141592653589793238462643383279502884L;
constexpr Real radians_per_degree = pi / 180;
constexpr Real arcsec_per_radian = 180 * 3600 / pi;

// The limit of a good file: 1" of heliocentric direction.
constexpr Real limit_arcsec = 1.0L;

// DE431's constants (its header): GM in au^3/day^2, the speed of light.
constexpr Real gm_sun = 2.9591220828559115e-4L;
constexpr Real light_au_per_day = 173.14463267424034L;
// The obliquity of J2000 that the element files' ecliptic uses, radians.
constexpr Real obliquity = 84381.448L / 3600 * radians_per_degree;

// A body that pulls: its Swiss Ephemeris number and GM (au^3/day^2).
// Earth and Moon apart: GM of the Earth-Moon barycentre and their mass
// ratio 81.3005690741906.  Jupiter to Pluto are their systems.
struct Perturber {
    int body;
    Real gm;
};
constexpr Perturber perturbers[] = {
    {SE_MERCURY, 4.9125474514508118e-11L}, {SE_VENUS, 7.2434524861627027e-10L},
    {SE_EARTH, 8.8876924467071033e-10L},   {SE_MOON, 1.0931894624024351e-11L},
    {SE_MARS, 9.5495351057792580e-11L},    {SE_JUPITER, 2.8253458420837780e-07L},
    {SE_SATURN, 8.4597151856806587e-08L},  {SE_URANUS, 1.2920249167819693e-08L},
    {SE_NEPTUNE, 1.5243589007842762e-08L}, {SE_PLUTO, 2.1750964648933581e-12L},
    {SE_CERES, 1.3964518567181e-13L},      {SE_PALLAS, 3.0471146330043e-14L},
    {SE_VESTA, 3.8548000225257e-14L},
};
constexpr int perturber_count = sizeof perturbers / sizeof perturbers[0];

constexpr int geometric_icrf = SEFLG_SWIEPH | SEFLG_J2000 | SEFLG_ICRS | SEFLG_EQUATORIAL |
                               SEFLG_NONUT | SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL |
                               SEFLG_XYZ | SEFLG_SPEED;

bool ephemeris_failed = false;

// The body being integrated, if it is one of the perturbers: it does not
// pull itself.
int integrated_body = -1;

// The ICRF equator turned to the ecliptic of J2000.
Vec to_ecliptic(const double* xyz) {
    const Real c = std::cos(obliquity);
    const Real s = std::sin(obliquity);
    return {xyz[0], c * xyz[1] + s * xyz[2], -s * xyz[1] + c * xyz[2]};
}

// A body's geometric place and velocity at jd (TT) from the files, au and
// au/day; heliocentric, or geocentric for the Moon.
void file_state(int body, double jd, bool heliocentric, Vec* position, Vec* velocity) {
    double values[6] = {};
    char error[AS_MAXCH] = "";
    const int flags = geometric_icrf | (heliocentric ? SEFLG_HELCTR : 0);
    const int returned = swe_calc(jd, body, flags, values, error);
    if (returned < 0 || (returned & SEFLG_SWIEPH) == 0) {
        if (!ephemeris_failed) {
            std::printf("FAIL: no ephemeris file position of body %d at JD %.1f: %s\n", body, jd,
                        error);
        }
        ephemeris_failed = true;
    }
    *position = to_ecliptic(values);
    if (velocity != nullptr) {
        *velocity = to_ecliptic(values + 3);
    }
}

// The perturbers' heliocentric places at jd.
void perturber_places(double jd, Vec places[perturber_count]) {
    Vec earth = {};
    for (int i = 0; i < perturber_count; ++i) {
        const bool moon = perturbers[i].body == SE_MOON;
        file_state(perturbers[i].body, jd, !moon, &places[i], nullptr);
        if (perturbers[i].body == SE_EARTH) {
            earth = places[i];
        }
    }
    for (int i = 0; i < perturber_count; ++i) {
        if (perturbers[i].body == SE_MOON) {
            places[i] = earth + places[i];
        }
    }
}

struct State {
    Vec r; // heliocentric, au
    Vec v; // au/day
};

// The body's acceleration, au/day^2: the Sun with its relativistic term, and
// each planet's pull less its pull on the Sun (the frame is the Sun's).
Vec acceleration(double jd, const State& s) {
    Vec places[perturber_count];
    perturber_places(jd, places);
    const Real r = norm(s.r);
    const Real v2 = dot(s.v, s.v);
    Vec a = (-gm_sun / (r * r * r)) * s.r;
    const Real c2 = light_au_per_day * light_au_per_day;
    a = a + (gm_sun / (c2 * r * r * r)) * ((4 * gm_sun / r - v2) * s.r + (4 * dot(s.r, s.v)) * s.v);
    for (int i = 0; i < perturber_count; ++i) {
        if (perturbers[i].body == integrated_body) {
            continue;
        }
        const Vec d = places[i] - s.r;
        const Real dn = norm(d);
        const Real pn = norm(places[i]);
        a = a + perturbers[i].gm * ((1 / (dn * dn * dn)) * d - (1 / (pn * pn * pn)) * places[i]);
    }
    return a;
}

// One step of the modified midpoint rule of n substeps over h days.
State midpoint(double jd, const State& start, Real h, int n) {
    const Real sub = h / n;
    State previous = start;
    State current = {start.r + sub * start.v, start.v + sub * acceleration(jd, start)};
    for (int m = 1; m < n; ++m) {
        const double t = jd + static_cast<double>(sub * m);
        const State next = {previous.r + (2 * sub) * current.v,
                            previous.v + (2 * sub) * acceleration(t, current)};
        previous = current;
        current = next;
    }
    const Vec a_end = acceleration(jd + static_cast<double>(h), current);
    return {0.5L * (current.r + previous.r + sub * current.v),
            0.5L * (current.v + previous.v + sub * a_end)};
}

// One Bulirsch-Stoer step of h days: the midpoint results of 2, 4, ..., 16
// substeps extrapolated to a zero substep (their error is a series in h^2).
State extrapolated_step(double jd, const State& start, Real h) {
    constexpr int levels = 8;
    State table[levels];
    for (int k = 0; k < levels; ++k) {
        table[k] = midpoint(jd, start, h, 2 * (k + 1));
        for (int j = k - 1; j >= 0; --j) {
            const Real ratio = static_cast<Real>(k + 1) / (j + 1);
            const Real f = 1 / (ratio * ratio - 1);
            table[j] = {table[j + 1].r + f * (table[j + 1].r - table[j].r),
                        table[j + 1].v + f * (table[j + 1].v - table[j].v)};
        }
    }
    return table[0];
}

// An integration from the epoch, one step of step_days at a time.
struct Orbit {
    double jd;
    State state;
    Real step_days;
};

// Moves the integration to jd, the last step shortened to end there.
void integrate_to(Orbit& orbit, double jd) {
    const Real direction = jd >= orbit.jd ? 1 : -1;
    while (std::fabs(jd - orbit.jd) > 1e-9) {
        const Real left = std::fabs(static_cast<Real>(jd) - orbit.jd);
        const Real h = direction * (left < orbit.step_days ? left : orbit.step_days);
        orbit.state = extrapolated_step(orbit.jd, orbit.state, h);
        orbit.jd = std::fabs(jd - orbit.jd - static_cast<double>(h)) < 1e-9
                       ? jd
                       : orbit.jd + static_cast<double>(h);
    }
}

// The heliocentric state of two-body elements at their epoch, with the Sun's GM.
State state_of(const orbpos::MpcOrbit& o) {
    const Real a = o.semi_major_axis_au;
    const Real e = o.eccentricity;
    const Real m = o.mean_anomaly_deg * radians_per_degree;
    Real ecc = m + e * std::sin(m);
    for (int i = 0; i < 50; ++i) {
        ecc -= (ecc - e * std::sin(ecc) - m) / (1 - e * std::cos(ecc));
    }
    const Real n = std::sqrt(gm_sun / (a * a * a));
    const Real b = a * std::sqrt(1 - e * e);
    const Real rate = n / (1 - e * std::cos(ecc));
    const Vec p = {a * (std::cos(ecc) - e), b * std::sin(ecc), 0};
    const Vec q = {-a * std::sin(ecc) * rate, b * std::cos(ecc) * rate, 0};
    const Real w = o.perihelion_argument_deg * radians_per_degree;
    const Real node = o.node_deg * radians_per_degree;
    const Real inc = o.inclination_deg * radians_per_degree;
    auto turn = [&](Vec u) {
        const Vec u1 = {u.x * std::cos(w) - u.y * std::sin(w),
                        u.x * std::sin(w) + u.y * std::cos(w), 0};
        const Vec u2 = {u1.x, u1.y * std::cos(inc), u1.y * std::sin(inc)};
        return Vec{u2.x * std::cos(node) - u2.y * std::sin(node),
                   u2.x * std::sin(node) + u2.y * std::cos(node), u2.z};
    };
    return {turn(p), turn(q)};
}

Real degrees_in_360(Real radians) {
    Real d = std::fmod(radians / radians_per_degree, 360.0L);
    return d < 0 ? d + 360 : d;
}

// The osculating elements of a heliocentric state, as a catalogue gives them.
orbpos::MpcOrbit elements_of_state(const State& s, double jd) {
    const Vec h = cross(s.r, s.v);
    const Real r = norm(s.r);
    const Vec e_vec = (1 / gm_sun) * cross(s.v, h) - (1 / r) * s.r;
    const Real e = norm(e_vec);
    const Real a = 1 / (2 / r - dot(s.v, s.v) / gm_sun);
    const Real inc = std::atan2(std::sqrt(h.x * h.x + h.y * h.y), h.z);
    const Real node = std::atan2(h.x, -h.y);
    const Vec node_dir = {std::cos(node), std::sin(node), 0};
    const Vec in_plane = cross((1 / norm(h)) * h, node_dir);
    const Real w = std::atan2(dot(e_vec, in_plane), dot(e_vec, node_dir));
    const Real true_anomaly =
        std::atan2(dot(s.r, cross((1 / norm(h)) * h, (1 / e) * e_vec)), dot(s.r, (1 / e) * e_vec));
    const Real ecc = 2 * std::atan(std::sqrt((1 - e) / (1 + e)) * std::tan(true_anomaly / 2));
    orbpos::MpcOrbit o = {};
    o.epoch_jd = jd;
    o.semi_major_axis_au = static_cast<double>(a);
    o.eccentricity = static_cast<double>(e);
    o.inclination_deg = static_cast<double>(inc / radians_per_degree);
    o.node_deg = static_cast<double>(degrees_in_360(node));
    o.perihelion_argument_deg = static_cast<double>(degrees_in_360(w));
    o.mean_anomaly_deg = static_cast<double>(degrees_in_360(ecc - e * std::sin(ecc)));
    o.mean_motion_deg_per_day =
        static_cast<double>(std::sqrt(gm_sun / (a * a * a)) / radians_per_degree);
    return o;
}

// The angle between the file's heliocentric direction at jd and truth.
Real file_error_arcsec(const orbpos::MpcOrbit& o, double jd, Vec truth) {
    const orbpos::HelioPosition p = orbpos::compute_position(orbpos::elements_of(o), jd);
    const Real lon = p.longitude * radians_per_degree;
    const Real lat = p.latitude * radians_per_degree;
    const Vec file = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
    return std::atan2(norm(cross(file, truth)), dot(file, truth)) * arcsec_per_radian;
}

Real angle_arcsec(Vec a, Vec b) {
    return std::atan2(norm(cross(a, b)), dot(a, b)) * arcsec_per_radian;
}

// One body measured: its file's elements and where the truth comes from.
struct Body {
    const char* name;
    const char* line;          // a published line, or nullptr
    orbpos::OrbitKind kind;    // as a person classifies it
    int file_body;             // the Swiss Ephemeris body, or -1
    double epoch_jd;           // for a body without a line
    double step_days;          // the integration's step
    orbpos::MpcOrbit elements; // filled in
};

bool read_line(Body& body) {
    if (body.line == nullptr) {
        Vec r = {};
        Vec v = {};
        file_state(body.file_body, body.epoch_jd, true, &r, &v);
        body.elements = elements_of_state({r, v}, body.epoch_jd);
        return !ephemeris_failed;
    }
    const std::size_t length = std::strlen(body.line);
    const orbpos::MpcLineKind kind = orbpos::mpc_line_kind(body.line, length);
    if (orbpos::read_mpc_orbit(body.line, length, kind, &body.elements) != nullptr) {
        std::printf("FAIL: the line of %s does not read\n", body.name);
        return false;
    }
    return true;
}

// The true place at jd: the files' for a body in them, else the integration.
Vec truth_at(const Body& body, Orbit& orbit, double jd) {
    if (body.file_body >= 0) {
        Vec r = {};
        file_state(body.file_body, jd, true, &r, nullptr);
        return r;
    }
    integrate_to(orbit, jd);
    return orbit.state.r;
}

// The largest whole number of days d <= most, on one side of the epoch,
// such that the file holds within 1" at every whole day up to d.
int side_window(const Body& body, int side, int most, Real* error_at_most) {
    Orbit orbit = {body.elements.epoch_jd, state_of(body.elements),
                   static_cast<Real>(body.step_days)};
    for (int d = 1; d <= most; ++d) {
        const double jd = body.elements.epoch_jd + side * d;
        const Real error = file_error_arcsec(body.elements, jd, truth_at(body, orbit, jd));
        *error_at_most = error;
        if (error > limit_arcsec) {
            return d - 1;
        }
    }
    return most;
}

// The integrator against DE431's own orbit of a body in the files: from its
// state at jd, the largest difference over span_days either way.
Real integrator_error_arcsec(int file_body, double jd, int span_days, Real step_days) {
    Real worst = 0;
    integrated_body = file_body;
    for (const int side : {-1, 1}) {
        Orbit orbit = {jd, {}, step_days};
        file_state(file_body, jd, true, &orbit.state.r, &orbit.state.v);
        for (int d = 1; d <= span_days; ++d) {
            const double t = jd + side * d;
            integrate_to(orbit, t);
            Vec truth = {};
            file_state(file_body, t, true, &truth, nullptr);
            const Real angle = angle_arcsec(orbit.state.r, truth);
            worst = angle > worst ? angle : worst;
        }
    }
    integrated_body = -1;
    return worst;
}

const char* kind_name(orbpos::OrbitKind kind) {
    switch (kind) {
    case orbpos::OrbitKind::main_belt:
        return "main belt";
    case orbpos::OrbitKind::near_earth:
        return "near-Earth";
    case orbpos::OrbitKind::distant:
        return "distant";
    case orbpos::OrbitKind::comet:
        return "comet";
    }
    return "?";
}

} // namespace

int main(int argc, char* argv[]) {
    const bool table = argc > 1 && std::strcmp(argv[1], "--table") == 0;
    swe_set_ephe_path(const_cast<char*>(SWE_EPHE_DIR));
    using orbpos::OrbitKind;
    Body bodies[] = {
        {"(1) Ceres 2020-05-31", orbpos_test::ceres_line, OrbitKind::main_belt, SE_CERES, 0, 2, {}},
        {"(1) Ceres 2024-03-31",
         orbpos_test::ceres_2024_line,
         OrbitKind::main_belt,
         SE_CERES,
         0,
         2,
         {}},
        {"(2) Pallas 2024-03-31",
         orbpos_test::pallas_2024_line,
         OrbitKind::main_belt,
         SE_PALLAS,
         0,
         2,
         {}},
        {"(3) Juno 2024-03-31",
         orbpos_test::juno_2024_line,
         OrbitKind::main_belt,
         SE_JUNO,
         0,
         2,
         {}},
        {"(4) Vesta 2024-03-31",
         orbpos_test::vesta_2024_line,
         OrbitKind::main_belt,
         SE_VESTA,
         0,
         2,
         {}},
        {"(433) Eros 2026-06-09", orbpos_test::eros_2026_line, OrbitKind::near_earth, -1, 0, 1, {}},
        {"(99942) Apophis 2026-06-09",
         orbpos_test::apophis_2026_line,
         OrbitKind::near_earth,
         -1,
         0,
         1,
         {}},
        {"(2060) Chiron 2024-03-31", nullptr, OrbitKind::distant, SE_CHIRON, 2460400.5, 4, {}},
        {"(2060) Chiron 2020-05-31", nullptr, OrbitKind::distant, SE_CHIRON, 2459000.5, 4, {}},
        {"2P/Encke 2010-01-04", orbpos_test::encke_2010_line, OrbitKind::comet, -1, 0, 0.5, {}},
        {"C/1995 O1 (Hale-Bopp) 2020-02-24",
         orbpos_test::hale_bopp_line,
         OrbitKind::distant,
         -1,
         0,
         4,
         {}},
        {"1P/Halley 2026-10-17", orbpos_test::halley_2026_line, OrbitKind::distant, -1, 0, 4, {}},
    };
    bool ok = true;
    // The integrator first: DE431's Ceres and Chiron from their states.
    const int span = table ? 400 : 60;
    const Real ceres_error = integrator_error_arcsec(SE_CERES, 2459000.5, span, 2);
    const Real chiron_error = integrator_error_arcsec(SE_CHIRON, 2460400.5, span, 4);
    if (table) {
        std::printf("integrator against DE431 over +-%d days: Ceres %.4f\", Chiron %.4f\"\n\n",
                    span, static_cast<double>(ceres_error), static_cast<double>(chiron_error));
        std::printf(
            "| body | kind | window (days) before | after | written |\n|---|---|---|---|---|\n");
    } else if (ceres_error > 0.03L || chiron_error > 0.01L) {
        std::printf("FAIL: the integrator is %.4f\" (Ceres), %.4f\" (Chiron) off DE431\n",
                    static_cast<double>(ceres_error), static_cast<double>(chiron_error));
        ok = false;
    }
    for (Body& body : bodies) {
        if (!read_line(body)) {
            ok = false;
            continue;
        }
        const OrbitKind kind = orbpos::orbit_kind(body.elements);
        if (kind != body.kind) {
            std::printf("FAIL: %s is classed %s, not %s\n", body.name, kind_name(kind),
                        kind_name(body.kind));
            ok = false;
        }
        const double window = orbpos::validity_window_days(kind);
        if (table) {
            Real error = 0;
            const int before = side_window(body, -1, 2000, &error);
            const int after = side_window(body, 1, 2000, &error);
            std::printf("| %s | %s | %d | %d | %g |\n", body.name, kind_name(body.kind), before,
                        after, window);
            continue;
        }
        // The check: at the window's ends and halfway, within 1".
        for (const int side : {-1, 1}) {
            Orbit orbit = {body.elements.epoch_jd, state_of(body.elements),
                           static_cast<Real>(body.step_days)};
            for (const double part : {0.5, 1.0}) {
                const double jd = body.elements.epoch_jd + side * part * window;
                const Real error = file_error_arcsec(body.elements, jd, truth_at(body, orbit, jd));
                if (error > limit_arcsec || !std::isfinite(static_cast<double>(error))) {
                    std::printf("FAIL: %s is %.3f\" off at %+g days, inside its %g-day window\n",
                                body.name, static_cast<double>(error), side * part * window,
                                window);
                    ok = false;
                }
            }
        }
    }
    swe_close();
    return ok && !ephemeris_failed ? 0 : 1;
}
