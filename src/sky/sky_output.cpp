#include "sky/sky_output.hpp"

#include "base/console_break.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace orbpos {

SkyWrite sky_reserve(SkyOutput& out, std::size_t bytes) {
    return out.used + bytes > sizeof out.block ? sky_flush(out) : SkyWrite::written;
}

SkyWrite sky_flush(SkyOutput& out) {
    std::size_t done = 0;
    while (done < out.used) {
        const ssize_t wrote = write(STDOUT_FILENO, out.block + done, out.used - done);
        if (wrote >= 0) {
            done += static_cast<std::size_t>(wrote);
            continue;
        }
        if (errno == EINTR && !break_requested()) {
            continue;
        }
        out.error = errno;
        std::memmove(out.block, out.block + done, out.used - done);
        out.used -= done;
        if (errno == EINTR) {
            return SkyWrite::interrupted;
        }
        return errno == EPIPE ? SkyWrite::broken_pipe : SkyWrite::failed;
    }
    out.used = 0;
    return SkyWrite::written;
}

} // namespace orbpos
