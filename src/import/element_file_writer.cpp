#include "import/element_file_writer.hpp"

#include "base/console_break.hpp"
#include "base/write_whole.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbpos {
namespace {

// Bytes of a temporary's name: ".orbpos-import-" and two numbers.
constexpr std::size_t temporary_name_size = 48;

// Names tried for one temporary before the directory is given up: another
// file of the same name is left over from an earlier run at most.
constexpr int most_name_tries = 100;

// The target directory and the staged temporaries, for the break handler
// to remove (set_break_cleanup): static because a handler can reach nothing
// else.  A slot is
// marked live before its file is created and cleared after it is renamed or
// removed, each with breaks held, so the handler knows of every temporary.
int directory_fd = -1;
bool directory_readable = false;
char temporary_names[files_per_batch][temporary_name_size];
volatile std::sig_atomic_t slot_live[files_per_batch];
int slots_used = 0; // slots of this batch handed out
int slots_live = 0; // of them, still staged
unsigned long temporaries_made = 0;
sigset_t held_previous;

// Only async-signal-safe calls: unlinkat and raise.
void remove_staged() {
    for (int slot = 0; slot < files_per_batch; ++slot) {
        if (slot_live[slot] != 0) {
            (void)unlinkat(directory_fd, temporary_names[slot], 0);
        }
    }
}

// A listing into a closed pipe ends the run as SIGPIPE does, but without
// leaving the staged temporaries behind: the handler is reset on entry and
// the signal not held, so raising it again ends the process.
void on_broken_pipe(int signal_number) {
    remove_staged();
    (void)raise(signal_number);
}

sigset_t stop_signals() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    return stops;
}

void end_slot(int slot) {
    slot_live[slot] = 0;
    if (--slots_live == 0) {
        slots_used = 0; // the batch is done
    }
}

// Creates the temporary of slot under a fresh name; returns its descriptor
// or -1.  Breaks are held, so a file exists only while its slot is live.
int create_temporary(int slot) {
    for (int attempt = 0; attempt < most_name_tries; ++attempt) {
        (void)std::snprintf(temporary_names[slot], temporary_name_size, ".orbpos-import-%ld-%lu",
                            static_cast<long>(getpid()), temporaries_made++);
        hold_breaks();
        slot_live[slot] = 1;
        const int fd = openat(directory_fd, temporary_names[slot],
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            slot_live[slot] = 0;
        }
        const int saved = errno;
        release_breaks();
        errno = saved;
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Moves the temporary into place unless a file of that name exists, the
// test and the move one step.  Where the file system cannot do that in a
// rename, a hard link does it, and the temporary name is then removed.
bool place_without_replacing(const char* temporary, const char* name) {
    if (renameat2(directory_fd, temporary, directory_fd, name, RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    if (linkat(directory_fd, temporary, directory_fd, name, 0) != 0) {
        return false;
    }
    (void)unlinkat(directory_fd, temporary, 0);
    return true;
}

} // namespace

bool open_target_directory(const char* path, int* error) {
    directory_fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    directory_readable = directory_fd >= 0;
    if (directory_fd < 0 && errno == EACCES) {
        // A directory that may be written to but not read: it cannot be
        // synced itself, so the whole system is (sync_staged).
        directory_fd = open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    *error = errno;
    return directory_fd >= 0;
}

void install_temporary_file_cleanup() {
    install_break_handler_for_files();
    set_break_cleanup(remove_staged);
    struct sigaction previous = {};
    if (sigaction(SIGPIPE, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
        return; // an ignored SIGPIPE stays ignored: the listing then fails with EPIPE
    }
    struct sigaction broken_pipe = {};
    broken_pipe.sa_handler = on_broken_pipe;
    broken_pipe.sa_flags = SA_RESETHAND | SA_NODEFER;
    broken_pipe.sa_mask = stop_signals();
    (void)sigaction(SIGPIPE, &broken_pipe, nullptr);
}

void hold_breaks() {
    const sigset_t stops = stop_signals();
    (void)sigprocmask(SIG_BLOCK, &stops, &held_previous);
}

void release_breaks() {
    (void)sigprocmask(SIG_SETMASK, &held_previous, nullptr);
}

WriteOutcome target_state(const char* name, bool replace) {
    struct stat status = {};
    if (fstatat(directory_fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return WriteOutcome::written;
    }
    if (S_ISDIR(status.st_mode)) {
        return WriteOutcome::not_replaceable;
    }
    return replace ? WriteOutcome::written : WriteOutcome::exists;
}

int stage_element_file(const char* text, std::size_t length, int* error) {
    const int slot = slots_used;
    const int fd = create_temporary(slot);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    ++slots_used;
    ++slots_live;
    const bool written = write_whole(fd, text, length);
    const int write_error = errno;
    if (close(fd) != 0 || !written) {
        *error = written ? errno : write_error;
        discard_staged(slot);
        return -1;
    }
    return slot;
}

int staged_count() {
    return slots_used;
}

bool sync_staged(int* error) {
    if (slots_live == 0) {
        return true;
    }
    if (!directory_readable) {
        sync();
        return true;
    }
    if (syncfs(directory_fd) != 0) {
        *error = errno;
        return false;
    }
    return true;
}

WriteOutcome place_staged(int slot, const char* name, bool replace, int* error) {
    const char* temporary = temporary_names[slot];
    const bool placed = replace ? renameat(directory_fd, temporary, directory_fd, name) == 0
                                : place_without_replacing(temporary, name);
    *error = placed ? 0 : errno;
    if (!placed) {
        (void)unlinkat(directory_fd, temporary, 0);
    }
    end_slot(slot);
    if (placed) {
        return WriteOutcome::written;
    }
    switch (*error) {
    case EEXIST:
        return target_state(name, false) == WriteOutcome::not_replaceable
                   ? WriteOutcome::not_replaceable
                   : WriteOutcome::exists;
    case EISDIR:
    case ENOTEMPTY:
        return WriteOutcome::not_replaceable;
    default:
        return WriteOutcome::failed;
    }
}

void discard_staged(int slot) {
    hold_breaks();
    const int saved = errno;
    (void)unlinkat(directory_fd, temporary_names[slot], 0);
    end_slot(slot);
    errno = saved;
    release_breaks();
}

bool sync_target_directory(int* error) {
    if (!directory_readable) {
        sync();
        return true;
    }
    if (fsync(directory_fd) != 0) {
        *error = errno;
        return false;
    }
    return true;
}

} // namespace orbpos
