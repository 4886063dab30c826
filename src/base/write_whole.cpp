/*
 * Calls write until the whole buffer is out, since one call may take only part of it.
 */
#include "base/write_whole.hpp"

#include <cerrno>
#include <unistd.h>

namespace orbpos {

bool write_whole(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // write sets errno only when it returns -1, so a zero count needs its own.
            errno = written == 0 ? EIO : errno;
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace orbpos
