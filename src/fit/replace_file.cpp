/*
 * Puts bytes at a path, replacing a plain file there in one step. check_replaceable is the cheap
 * test to make before the work; replace_file then writes through a temporary beside the target, or
 * straight into a device or pipe. Failures travel in errno until system_reason turns them into
 * text, so the cleanup steps save and restore it.
 */
#include "fit/replace_file.hpp"

#include "base/console_break.hpp"
#include "base/write_whole.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbpos {
namespace {

// The directory part of path: "." for a bare name.
std::string directory_of(const char* path) {
    const char* const slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        return ".";
    }
    if (slash == path) {
        return "/";
    }
    return {path, static_cast<std::size_t>(slash - path)};
}

std::string system_reason(const std::string& name) {
    return name + ": " + std::strerror(errno);
}

mode_t created_mode() {
    // umask can be read only by setting it, so it is 0 for a moment in the whole process. A mask
    // of 022 gives the mode 0644.
    const mode_t mask = umask(0);
    (void)umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// The rename made durable: a file system that cannot flush a directory
// (EINVAL) has nothing to flush.
bool flush_directory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool flushed = fsync(fd) == 0 || errno == EINVAL;
    const int saved = errno;
    (void)close(fd);
    errno = saved;
    return flushed;
}

// Removes the temporary after a failure, keeping the failure's errno.
void remove_temporary(const char* temporary) {
    const int saved = errno;
    (void)unlink(temporary);
    // Unregistered only after the unlink, so a break in between still finds the name to remove.
    clear_break_temporary();
    errno = saved;
}

// A device or a pipe, such as /dev/null, is written into: renaming a file
// over it would put a plain file in its place.
std::string write_into(const char* path, const char* bytes, std::size_t length) {
    // Without O_CREAT the open fails if the device has gone since the stat, instead of making a
    // plain file.
    const int fd = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return system_reason(path);
    }
    const bool written = write_whole(fd, bytes, length);
    const int saved = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        // Reports the first failure: a write error saved before close wins over whatever close
        // left in errno.
        errno = written ? errno : saved;
        return system_reason(path);
    }
    return {};
}

} // namespace

std::string check_replaceable(const char* path) {
    struct stat status = {};
    if (stat(path, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return system_reason(path);
    }
    const std::string directory = directory_of(path);
    if (stat(directory.c_str(), &status) != 0) {
        return system_reason(path);
    }
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return system_reason(path);
    }
    return {};
}

std::string replace_file(const char* path, const char* bytes, std::size_t length) {
    struct stat status = {};
    if (stat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
        return write_into(path, bytes, length);
    }
    const std::string directory = directory_of(path);
    // In the target's own directory, because rename cannot move a file between file systems.
    const std::string pattern = directory + "/.orbpos-fit.XXXXXX";
    if (pattern.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return system_reason(path);
    }
    char temporary[PATH_MAX];
    std::memcpy(temporary, pattern.c_str(), pattern.size() + 1);
    const int fd = make_break_temporary(temporary);
    if (fd < 0) {
        return system_reason(path);
    }
    // The data are flushed before the rename; the other order could leave path naming an
    // incomplete file after a crash.
    const bool written =
        fchmod(fd, created_mode()) == 0 && write_whole(fd, bytes, length) && fsync(fd) == 0;
    const int saved = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        errno = written ? errno : saved;
        remove_temporary(temporary);
        return system_reason(path);
    }
    if (rename(temporary, path) != 0) {
        remove_temporary(temporary);
        return system_reason(path);
    }
    clear_break_temporary();
    // By now the new file is in place, so a reason returned from here does not mean that the old
    // one is still there.
    if (!flush_directory(directory)) {
        return system_reason(directory);
    }
    return {};
}

} // namespace orbpos
