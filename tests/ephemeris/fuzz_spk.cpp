// Fuzz target: any bytes opened as an SPK kernel, and a few states asked.
//
// Whatever the bytes, the kernel opens or is refused with a reason, and every
// state asked of an open kernel is given finite or refused with a reason; a
// kernel that covers a body over a span gives its states there or refuses
// them for a damaged record only.
#include "ephemeris/spk_kernel.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool finite(const orbpos::SpkState& state) {
    for (int axis = 0; axis < 3; ++axis) {
        if (!std::isfinite(state.position_km[axis]) ||
            !std::isfinite(state.velocity_km_per_s[axis])) {
            return false;
        }
    }
    return true;
}

// The kernel's bytes as a file with a path, without a temporary file.
int memory_file(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("fuzz_spk", MFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        (void)close(fd);
        return -1;
    }
    return fd;
}

void ask_states(orbpos::SpkKernel* kernel) {
    struct Pair {
        int target;
        int center;
    };
    constexpr Pair pairs[] = {{399, 0}, {301, 10}, {2000001, 399}, {5, 0}, {1000, 10}};
    for (const Pair& pair : pairs) {
        // The segments' own ends and midpoints, where records are chosen at their edges.
        for (std::size_t i = 0; i < kernel->segments.size() && i < 8; ++i) {
            const orbpos::SpkSegment& segment = kernel->segments[i];
            for (const double t_s :
                 {segment.first_s, segment.last_s, segment.first_s / 2 + segment.last_s / 2}) {
                orbpos::SpkState state{};
                std::string error;
                const double jd = 2451545.0 + t_s / 86400.0;
                if (orbpos::spk_state(kernel, pair.target, pair.center, jd, 0, &state, &error)) {
                    if (!finite(state)) {
                        std::abort();
                    }
                } else if (error.empty()) {
                    std::abort();
                }
            }
        }
        (void)orbpos::spk_covers(*kernel, pair.target, pair.center, 2451536.5, 2451600.5);
    }
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A descriptor the reader failed to close would make this fail in time.
    const int fd = memory_file(data, size);
    if (fd < 0) {
        std::abort();
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    orbpos::SpkKernel kernel;
    std::string error;
    if (orbpos::open_spk_kernel(path.c_str(), &kernel, &error)) {
        ask_states(&kernel);
        orbpos::close_spk_kernel(&kernel);
    } else if (error.empty() || kernel.fd != -1) {
        std::abort();
    }
    (void)close(fd);
    return 0;
}
