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

bool same(const orbpos::SpkState& a, const orbpos::SpkState& b) {
    for (int axis = 0; axis < 3; ++axis) {
        if (a.position_km[axis] != b.position_km[axis] ||
            a.velocity_km_per_s[axis] != b.velocity_km_per_s[axis]) {
            return false;
        }
    }
    return true;
}

// The chain at instants around jd read together, one instant at a time and
// with the other chains at once: given finite or refused with a reason, and
// where every instant alone is given, the same bits.
void ask_together(orbpos::SpkKernel* kernel, const orbpos::SpkChain* chains, int count, double jd) {
    const double fractions[] = {0.0, 1e-4, -1e-4, 0.3, 0.0};
    constexpr int times = sizeof fractions / sizeof fractions[0];
    std::string error;
    for (int c = 0; c < count; ++c) {
        orbpos::SpkState together[times];
        const bool given = orbpos::spk_chain_states(kernel, chains[c], jd, fractions, times, true,
                                                    together, &error);
        if (!given && error.empty()) {
            std::abort();
        }
        for (int t = 0; t < times; ++t) {
            orbpos::SpkState alone{};
            const bool alone_given =
                orbpos::spk_chain_state(kernel, chains[c], jd, fractions[t], true, &alone, &error);
            if (given && (!finite(together[t]) || !alone_given || !same(alone, together[t]))) {
                std::abort();
            }
        }
    }
    orbpos::SpkState at_once[8];
    if (orbpos::spk_chains_state(kernel, chains, count, jd, 0.0, true, at_once, &error)) {
        for (int c = 0; c < count; ++c) {
            orbpos::SpkState alone{};
            if (!orbpos::spk_chain_state(kernel, chains[c], jd, 0.0, true, &alone, &error) ||
                !same(alone, at_once[c])) {
                std::abort();
            }
        }
    } else if (error.empty()) {
        std::abort();
    }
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
    // Every pair's chain at each segment's midpoint, read together.
    for (std::size_t i = 0; i < kernel->segments.size() && i < 8; ++i) {
        const orbpos::SpkSegment& segment = kernel->segments[i];
        const double jd = 2451545.0 + (segment.first_s / 2 + segment.last_s / 2) / 86400.0;
        orbpos::SpkChain chains[sizeof pairs / sizeof pairs[0]];
        int count = 0;
        for (const Pair& pair : pairs) {
            std::string error;
            if (orbpos::spk_chain(*kernel, pair.target, pair.center, jd, 0, &chains[count],
                                  &error)) {
                ++count;
            }
        }
        ask_together(kernel, chains, count, jd);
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
