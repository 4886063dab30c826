// orbpos_spk_dump KERNEL TARGET CENTER JD...
//
// Prints one line a date: the date as given, then the state of TARGET
// relative to CENTER (NAIF ids) from the kernel, position in km and velocity
// in km/s, each with 17 significant digits.  A date is a TDB Julian Day,
// or WHOLE+FRACTION for a day split for precision.  A refusal ends the run
// with status 1 and its reason.  For the checks against other readers.
#include "base/message.hpp"
#include "ephemeris/spk_kernel.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool read_id(const char* text, int* id) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    *id = static_cast<int>(value);
    return true;
}

bool read_date(const char* text, double* whole, double* fraction) {
    char* end = nullptr;
    *whole = std::strtod(text, &end);
    *fraction = 0;
    if (end == text) {
        return false;
    }
    if (*end == '+') {
        const char* rest = end + 1;
        *fraction = std::strtod(rest, &end);
        if (end == rest) {
            return false;
        }
    }
    return *end == '\0';
}

} // namespace

int main(int argc, char** argv) {
    orbpos::set_program_name("orbpos_spk_dump");
    if (argc < 5) {
        orbpos::message("usage: orbpos_spk_dump KERNEL TARGET CENTER JD...");
        return 1;
    }
    orbpos::SpkKernel kernel;
    std::string error;
    if (!orbpos::open_spk_kernel(argv[1], &kernel, &error)) {
        orbpos::message("%s: %s", argv[1], error.c_str());
        return 1;
    }
    int target = 0;
    int center = 0;
    if (!read_id(argv[2], &target) || !read_id(argv[3], &center)) {
        orbpos::message("%s %s: not NAIF ids", argv[2], argv[3]);
        orbpos::close_spk_kernel(&kernel);
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        double whole = 0;
        double fraction = 0;
        orbpos::SpkState state{};
        if (!read_date(argv[i], &whole, &fraction)) {
            orbpos::message("%s: not a date", argv[i]);
            orbpos::close_spk_kernel(&kernel);
            return 1;
        }
        if (!orbpos::spk_state(&kernel, target, center, whole, fraction, &state, &error)) {
            orbpos::message("%s: %s", argv[1], error.c_str());
            orbpos::close_spk_kernel(&kernel);
            return 1;
        }
        std::printf("%s %.17g %.17g %.17g %.17g %.17g %.17g\n", argv[i], state.position_km[0],
                    state.position_km[1], state.position_km[2], state.velocity_km_per_s[0],
                    state.velocity_km_per_s[1], state.velocity_km_per_s[2]);
    }
    orbpos::close_spk_kernel(&kernel);
    return 0;
}
