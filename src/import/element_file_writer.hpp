// Writing element files so that no reader ever sees half of one, and a
// power cut leaves each name the old file or the whole new one.
//
// Files are written in batches: each text goes into a temporary file of the
// target directory (staged); once a batch is staged, one sync of the file
// system makes all of its data durable, and only then is each temporary
// renamed to its name, the directory synced once after.  A rename that
// reached the disk before its data could leave an empty file after a power
// cut; a sync of each file before its rename would cost ten times the write.
//
// A console break (SIGINT), SIGTERM or SIGHUP removes every staged
// temporary and ends the process at once with status 2.  What the process
// has handed to its standard output must then already be written out: the
// caller lists each file with a write(2) of its own while breaks are held
// (hold_breaks), from its rename to the end of its listing.
#pragma once

#include <cstddef>

namespace orbpos {

// Files staged before a batch is synced and renamed: under a second of work,
// so that an interrupted run loses little, and so few syncs that 100,000
// files cost 1.5 times the unsynced run, where batches of 256 cost 3 times.
inline constexpr int files_per_batch = 4096;

enum class WriteOutcome {
    written,
    exists,          // a file of that name exists and replace is false
    not_replaceable, // a directory stands in its place
    failed,          // the directory's trouble: *error says which
};

// Opens the directory that the files go into, for the rest of the run.
// Returns false with *error set if it cannot be opened as a directory.
bool open_target_directory(const char* path, int* error);

// Installs the commands' break handler for SIGINT, SIGTERM and SIGHUP with
// the removal of the staged temporaries as its cleanup (it then ends the
// process with status 2), and for SIGPIPE, unless it is ignored, a handler
// that removes them before the signal ends the process.
void install_temporary_file_cleanup();

// What stands at name in the target directory now: written if nothing,
// exists if a file and replace is false, not_replaceable if a directory.
// A failure to look is written too: the rename then reports it.
WriteOutcome target_state(const char* name, bool replace);

// Writes text[0..length) into a new temporary file of the target directory.
// Returns its slot (0 to files_per_batch - 1), or -1 with *error set.
// Call only while staged_count() < files_per_batch.
int stage_element_file(const char* text, std::size_t length, int* error);

// How many temporaries are staged.
int staged_count();

// Makes the staged temporaries' data durable.  Returns false with *error.
bool sync_staged(int* error);

// Breaks and stops wait while held: between the two calls, the handler
// never runs.  Not nested.
void hold_breaks();
void release_breaks();

// Moves the temporary of slot into place as name, replacing a file of that
// name only if replace is true; the temporary is then no longer staged,
// whatever the outcome.  On failed, *error is the errno of the rename.
WriteOutcome place_staged(int slot, const char* name, bool replace, int* error);

// Removes the temporary of slot.
void discard_staged(int slot);

// Makes the renames durable: one sync of the directory.  Returns false
// with *error.
bool sync_target_directory(int* error);

} // namespace orbpos
