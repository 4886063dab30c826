// A file replaced whole or not at all: orbpos-fit's -o.
#pragma once

#include <cstddef>
#include <string>

namespace orbpos {

// Whether a file can be written at path, checked before the work that makes
// it: its directory exists and path is not a directory.
// Returns an empty string, or the reason (the system's words).
std::string check_replaceable(const char* path);

// Writes bytes[0..length) to path through a temporary file in path's
// directory, registered for the break handler to remove: written, flushed
// to the disk, then renamed over path, and the directory flushed.  A file
// already at path stays as it was unless the whole new one takes its
// place.  The file's mode is 0666 less the umask, as a shell's > makes it.
// A path that is a device or a pipe (such as /dev/null) is written into
// instead, since a file renamed over it would take its place.
// Returns an empty string, or the reason (the system's words), with no
// temporary left.
std::string replace_file(const char* path, const char* bytes, std::size_t length);

} // namespace orbpos
