// Prints the Swiss Ephemeris states of the kernel's segments, for the
// kernel's check: reads lines "TARGET CENTER JD" (NAIF ids, Julian Day TDB)
// and writes "TARGET CENTER JD x y z vx vy vz" in km and km/s, the
// position and velocity the kernel's segment is fitted to.  For tests
// only; never installed, never linked into what ships.
#include "ephemeris/kernel_source.hpp"

#include <cstdio>
#include <cstdlib>

int main() {
    char line[256];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        char* end = nullptr;
        const long target = std::strtol(line, &end, 10);
        const long center = std::strtol(end, &end, 10);
        const double jd = std::strtod(end, &end);
        if (*end != '\n' && *end != '\0') {
            (void)std::fprintf(stderr, "orbpos_swe_states: not \"TARGET CENTER JD\": %s", line);
            return 1;
        }
        const KernelBody* body =
            find_kernel_body(static_cast<int>(target), static_cast<int>(center));
        if (body == nullptr) {
            (void)std::fprintf(stderr, "orbpos_swe_states: no segment %ld relative to %ld\n",
                               target, center);
            return 1;
        }
        double km[3];
        double km_per_s[3];
        const char* error = source_state(*body, jd, km, km_per_s);
        if (error != nullptr) {
            (void)std::fprintf(stderr, "orbpos_swe_states: %ld at %.9f: %s\n", target, jd, error);
            return 1;
        }
        std::printf("%ld %ld %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", target, center, jd,
                    km[0], km[1], km[2], km_per_s[0], km_per_s[1], km_per_s[2]);
    }
    return 0;
}
