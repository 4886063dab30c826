// The magnitude laws on the lines of standard input, for the check against
// Skyfield (skyfield_magnitudes.py).  Each line is one of
//   law PLANET R DELTA PHASE SOLAR_LAT OBSERVER_LAT TT_JD
//   vectors PLANET SX SY SZ OX OY OZ TT_JD   (Sun to planet, observer to planet)
//   moon R DELTA PHASE
//   sun DELTA
// and gets a line of V (17 significant digits) or "-" for no
// magnitude; a vectors line is followed on its own line by the geometry:
// R DELTA PHASE SOLAR_LAT OBSERVER_LAT.
#include "astrometry/planet_magnitude.hpp"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using namespace orbpos;

bool planet_named(const std::string& name, Planet* planet) {
    const struct {
        const char* name;
        Planet planet;
    } planets[] = {
        {"mercury", Planet::mercury}, {"venus", Planet::venus},   {"mars", Planet::mars},
        {"jupiter", Planet::jupiter}, {"saturn", Planet::saturn}, {"uranus", Planet::uranus},
        {"neptune", Planet::neptune},
    };
    for (const auto& p : planets) {
        if (name == p.name) {
            *planet = p.planet;
            return true;
        }
    }
    return false;
}

void print_magnitude(bool has, double magnitude) {
    if (has) {
        std::printf("%.17g\n", magnitude);
    } else {
        std::printf("-\n");
    }
}

bool answer(const std::string& line) {
    std::istringstream in(line);
    std::string kind;
    std::string name;
    in >> kind;
    Planet planet = Planet::mercury;
    double v = 0;
    if (kind == "law") {
        PlanetGeometry g = {};
        in >> name >> g.r_au >> g.delta_au >> g.phase_deg >> g.latitudes.solar_deg >>
            g.latitudes.observer_deg >> g.tt_jd;
        if (!in || !planet_named(name, &planet)) {
            return false;
        }
        const bool has = planet_magnitude(planet, g, &v);
        print_magnitude(has, v);
    } else if (kind == "vectors") {
        double sun_to_planet[3];
        double observer_to_planet[3];
        double tt_jd = 0;
        in >> name >> sun_to_planet[0] >> sun_to_planet[1] >> sun_to_planet[2] >>
            observer_to_planet[0] >> observer_to_planet[1] >> observer_to_planet[2] >> tt_jd;
        if (!in || !planet_named(name, &planet)) {
            return false;
        }
        const PlanetGeometry g = planet_geometry(planet, sun_to_planet, observer_to_planet, tt_jd);
        const bool has = planet_magnitude(planet, g, &v);
        print_magnitude(has, v);
        std::printf("%.17g %.17g %.17g %.17g %.17g\n", g.r_au, g.delta_au, g.phase_deg,
                    g.latitudes.solar_deg, g.latitudes.observer_deg);
    } else if (kind == "moon") {
        double r = 0;
        double delta = 0;
        double phase = 0;
        in >> r >> delta >> phase;
        if (!in) {
            return false;
        }
        const bool has = moon_magnitude(r, delta, phase, &v);
        print_magnitude(has, v);
    } else if (kind == "sun") {
        double delta = 0;
        in >> delta;
        if (!in) {
            return false;
        }
        const bool has = sun_magnitude(delta, &v);
        print_magnitude(has, v);
    } else {
        return false;
    }
    return true;
}

} // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!answer(line)) {
            (void)std::fprintf(stderr, "magnitude_probe: cannot read: %s\n", line.c_str());
            return 1;
        }
    }
    return 0;
}
