#include "base/row_output.hpp"

#include "base/console_break.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbpos {
namespace {

// The most bytes written at once to an output that can keep a write
// waiting.  A pipe that poll finds writable has a free page, which takes a
// write of up to PIPE_BUF bytes without waiting; a socket or a terminal
// found writable has room for as much.
constexpr std::size_t piece_bytes = PIPE_BUF;

// Whether a write to standard output can wait on its reader: a pipe, a
// socket or a terminal.  A file or a device such as /dev/null takes a
// write at once.
bool output_can_wait() {
    struct stat status = {};
    if (fstat(STDOUT_FILENO, &status) != 0) {
        return true;
    }
    return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || isatty(STDOUT_FILENO) != 0;
}

// The bytes from `from` to the end of its row.
std::size_t rest_of_row(const char* text, std::size_t from, std::size_t size) {
    const void* end = std::memchr(text + from, '\n', size - from);
    return end == nullptr
               ? size - from
               : static_cast<std::size_t>(static_cast<const char*>(end) - text) + 1 - from;
}

enum class Wait { ready, break_arrived, failed };

// Waits until standard output takes bytes.  The breaks are held off this
// thread everywhere else in the writing, and ppoll lets them in and waits
// in one step: a break that comes before the wait is kept pending until
// the wait begins and ends it at once, so none can fall between a test of
// the break flag and a wait that it would not end.
Wait wait_for_output(const BreaksHeld& held) {
    pollfd output = {STDOUT_FILENO, POLLOUT, 0};
    while (ppoll(&output, 1, nullptr, held.unheld()) < 0) {
        if (errno != EINTR) {
            return Wait::failed;
        }
        if (break_requested()) {
            return Wait::break_arrived;
        }
    }
    return Wait::ready; // an error or a hang-up is then met by the write
}

WriteResult failure(int error_number, int* error) {
    *error = error_number;
    errno = error_number;
    return error_number == EPIPE ? WriteResult::broken_pipe : WriteResult::failed;
}

} // namespace

WriteResult write_rows(const char* text, std::size_t size, std::size_t* written, int* error) {
    const BreaksHeld held;
    const bool can_wait = output_can_wait();
    bool ending = false; // a break came while waiting: end at the next whole row
    std::size_t done = 0;
    for (;;) {
        *written = done;
        if (done == size) {
            return WriteResult::written;
        }
        if (ending && (done == 0 || text[done - 1] == '\n')) {
            return WriteResult::interrupted;
        }
        if (can_wait) {
            const Wait wait = wait_for_output(held);
            if (wait == Wait::failed) {
                return failure(errno, error);
            }
            if (wait == Wait::break_arrived && !ending) {
                ending = true;
                continue;
            }
        }
        std::size_t length = ending ? rest_of_row(text, done, size) : size - done;
        if (can_wait) {
            length = std::min(length, piece_bytes);
        }
        const ssize_t wrote = write(STDOUT_FILENO, text + done, length);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
        } else if (wrote == 0 || errno != EINTR) {
            // A write of nothing would be retried for ever: a failure.
            return failure(wrote == 0 ? EIO : errno, error);
        }
    }
}

WriteResult reserve_rows(RowOutput& out, std::size_t bytes) {
    return out.used + bytes > sizeof out.block ? flush_rows(out) : WriteResult::written;
}

WriteResult flush_rows(RowOutput& out) {
    std::size_t written = 0;
    const WriteResult result = write_rows(out.block, out.used, &written, &out.error);
    std::memmove(out.block, out.block + written, out.used - written);
    out.used -= written;
    return result;
}

} // namespace orbpos
