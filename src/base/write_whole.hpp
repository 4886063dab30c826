// Writing bytes to a file descriptor whole, for the companion commands.
#pragma once

#include <cstddef>

namespace orbpos {

// Writes bytes[0..length) to fd whole, going on where a signal interrupts a
// write.  Returns false with errno set on a write error (EIO for a write
// that wrote nothing).
bool write_whole(int fd, const char* bytes, std::size_t length);

} // namespace orbpos
