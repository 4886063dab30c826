// The console break (SIGINT) of a command's run, and the stops (SIGTERM,
// SIGHUP) of a command that writes files.
//
// Until a command has handed anything to standard output, a break ends the
// process at once with status 2, from the handler itself: a flag tested
// before a blocking open or read could be set just after the test and leave
// the run blocked.  Once output has begun, a break is only recorded, so that
// what was handed over is written out before the run ends with status 2.
//
// While a temporary file is registered (set_break_temporary), a break or a
// stop removes it and ends the process at once with status 2, whether
// output has begun or not: what is still buffered in stdio is then lost, so
// a command that lists what it has written flushes each listing before it
// registers its next temporary.  A command that keeps several temporaries
// at once (set_break_cleanup) has them removed the same way.
#pragma once

#include <csignal>

namespace orbpos {

// Holds the break and the stops (SIGINT, SIGTERM, SIGHUP) off the calling
// thread while the object lives.  Threads started meanwhile inherit that,
// so a break reaches the thread that writes, whose blocked write it must
// interrupt; the handler never sees state half changed.
class BreaksHeld {
  public:
    BreaksHeld();
    ~BreaksHeld();
    BreaksHeld(const BreaksHeld&) = delete;
    BreaksHeld& operator=(const BreaksHeld&) = delete;
    BreaksHeld(BreaksHeld&&) = delete;
    BreaksHeld& operator=(BreaksHeld&&) = delete;

    // The signal mask of the thread before, which lets the breaks in: for
    // a wait (ppoll, pselect) that a break may end.
    const sigset_t* unheld() const { return &previous_; }

  private:
    sigset_t previous_{};
};

// Installs the break handler for SIGINT, without restarting interrupted
// calls, so a write blocked on a full pipe returns.
void install_break_handler();

// Installs the same handler for SIGINT, SIGTERM and SIGHUP, for a command
// that takes a stop as a break: what it has handed to standard output is
// written out, and the run ends with status 2.
void install_break_handler_with_stops();

// Installs the same handler for SIGINT, SIGTERM and SIGHUP, for a command
// that writes files through temporaries: any of them removes the
// registered temporary.  SIGXFSZ is ignored, so a file past the size limit
// is a write error.
void install_break_handler_for_files();

// From here on a break is only recorded (break_requested), unless a
// temporary is registered.
void begin_output();

// Whether a break has been recorded since begin_output.
bool break_requested();

// Registers the temporary file that a break or stop removes before the
// process ends.  Registered before the file is created (with O_EXCL), so no
// file exists unknown to the handler; a path of PATH_MAX bytes or more is
// not registered and returns false.
//   path  the temporary file's path, copied
bool set_break_temporary(const char* path);

// Creates a temporary file from path_template as mkstemp does (its last six
// characters "XXXXXX" replaced) and registers it, the creation and the
// registration one step that no break or stop can split.
//   path_template  a path ending in "XXXXXX", rewritten in place
// Returns the file's descriptor, or -1 with errno set (ENAMETOOLONG for a
// path too long to register).
int make_break_temporary(char* path_template);

// Forgets the registered temporary (once it is renamed or removed).
void clear_break_temporary();

// Sets the routine that removes a command's temporaries on a break or a
// stop, which then ends the process at once with status 2 whether output
// has begun or not.  The routine runs in the signal handler: it may make
// async-signal-safe calls only, and what the command has handed to standard
// output must be written out whenever breaks are not held.
//   cleanup  the routine, or nullptr for none
void set_break_cleanup(void (*cleanup)());

} // namespace orbpos
