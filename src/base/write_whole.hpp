// Writing bytes to a file descriptor whole, for the companion commands.
#pragma once

#include <cstddef>

namespace orbpos {

// Writes bytes[0..length) to fd whole, going on where a signal interrupts a
// write.  Returns false with errno set on a write error (EIO for a write
// that wrote nothing).
bool write_whole(int fd, const char* bytes, std::size_t length);

// What became of a block of rows handed to standard output.
enum class WriteResult { written, failed, broken_pipe, interrupted };

// Writes block[0..*used) on standard output, going on where a signal other
// than a recorded break interrupts a write.  On success *used is 0.  On a
// failure or a break, *error is the errno and what was not written moves to
// the front of the block, *used its length, for a caller that tries again.
WriteResult write_block(char* block, std::size_t* used, int* error);

} // namespace orbpos
