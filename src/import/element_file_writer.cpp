#include "import/element_file_writer.hpp"

#include "base/exit_status.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbpos {
namespace {

// The temporary file being written, for the signal handler to remove.
// Static because a signal handler can reach nothing else.
char temporary_path[PATH_MAX];
volatile std::sig_atomic_t temporary_exists = 0;

void on_stop(int /*signal*/) {
    if (temporary_exists != 0) {
        (void)unlink(temporary_path);
    }
    _exit(status_break);
}

mode_t file_mode() {
    const mode_t mask = umask(0);
    (void)umask(mask);
    return 0666 & ~mask;
}

bool write_all(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t wrote = write(fd, text, length);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        text += wrote;
        length -= static_cast<std::size_t>(wrote);
    }
    return true;
}

void remove_temporary() {
    const int saved = errno;
    (void)unlink(temporary_path);
    temporary_exists = 0;
    errno = saved;
}

// Fills temporary_path and creates the file; returns its descriptor or -1.
int create_temporary(const char* directory, const char* name) {
    const int length =
        std::snprintf(temporary_path, sizeof temporary_path, "%s/.%s.XXXXXX", directory, name);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof temporary_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // Blocked while the file is created, so the handler knows of every one.
    sigset_t stops;
    sigset_t previous;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    (void)sigprocmask(SIG_BLOCK, &stops, &previous);
    const int fd = mkstemp(temporary_path);
    temporary_exists = fd >= 0 ? 1 : 0;
    (void)sigprocmask(SIG_SETMASK, &previous, nullptr);
    return fd;
}

// Moves the temporary file into place unless a file of that name exists,
// the test and the move one step.  Where the file system cannot do that in
// a rename, a hard link does it, and the temporary name is then removed.
bool place_without_replacing(const char* final_path) {
    if (renameat2(AT_FDCWD, temporary_path, AT_FDCWD, final_path, RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    if (link(temporary_path, final_path) != 0) {
        return false;
    }
    remove_temporary();
    return true;
}

} // namespace

void install_temporary_file_cleanup() {
    struct sigaction action = {};
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    (void)sigaction(SIGINT, &action, nullptr);
    (void)sigaction(SIGTERM, &action, nullptr);
}

WriteOutcome write_element_file(const char* directory, const char* name, const char* text,
                                std::size_t length, bool replace, int* error) {
    char final_path[PATH_MAX];
    const int final_length = std::snprintf(final_path, sizeof final_path, "%s/%s", directory, name);
    if (final_length < 0 || static_cast<std::size_t>(final_length) >= sizeof final_path) {
        *error = ENAMETOOLONG;
        return WriteOutcome::failed;
    }
    const int fd = create_temporary(directory, name);
    if (fd < 0) {
        *error = errno;
        return WriteOutcome::failed;
    }
    const bool written = fchmod(fd, file_mode()) == 0 && write_all(fd, text, length);
    const int write_error = errno;
    if (close(fd) != 0 || !written) {
        *error = written ? errno : write_error;
        remove_temporary();
        return WriteOutcome::failed;
    }
    const bool placed =
        replace ? rename(temporary_path, final_path) == 0 : place_without_replacing(final_path);
    *error = placed ? 0 : errno;
    if (placed) {
        temporary_exists = 0;
    } else {
        remove_temporary();
    }
    if (placed) {
        return WriteOutcome::written;
    }
    return *error == EEXIST ? WriteOutcome::exists : WriteOutcome::failed;
}

} // namespace orbpos
