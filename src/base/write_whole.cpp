/*
 * Repeats write until all bytes are out, since one call may take only part of them; one function
 * restarts after any signal, the other stops for a recorded break and keeps the unwritten rest for
 * its caller.
 */
#include "base/write_whole.hpp"

#include "base/console_break.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace orbpos {

bool write_whole(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            errno = written == 0 ? EIO : errno;
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

WriteResult write_block(char* block, std::size_t* used, int* error) {
    std::size_t done = 0;
    while (done < *used) {
        const ssize_t wrote = write(STDOUT_FILENO, block + done, *used - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
            continue;
        }
        // A signal without a recorded break only restarts the write; with one, the loop ends here
        // and the block goes back as interrupted.
        if (wrote < 0 && errno == EINTR && !break_requested()) {
            continue;
        }
        // A write of nothing would be retried for ever: a failure, as in
        // write_whole.
        *error = wrote == 0 ? EIO : errno;
        errno = *error;
        // With 10 bytes used and 4 written, the last 6 move to the front; old and new places may
        // overlap, hence memmove.
        std::memmove(block, block + done, *used - done);
        *used -= done;
        if (errno == EINTR) {
            return WriteResult::interrupted;
        }
        return errno == EPIPE ? WriteResult::broken_pipe : WriteResult::failed;
    }
    *used = 0;
    return WriteResult::written;
}

} // namespace orbpos
