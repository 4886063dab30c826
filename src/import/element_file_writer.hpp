// Writing an element file so that no reader ever sees half of it.
#pragma once

#include <cstddef>

namespace orbpos {

enum class WriteOutcome { written, exists, failed };

// Writes text[0..length) as directory/name: first into a temporary file in
// the same directory, then moved into place in one step, so a reader sees
// the whole file or none and a failed write leaves nothing behind.  An
// existing file is replaced only if replace is true (exists otherwise).
// On failed, *error is the errno of the step that failed.  A console break
// or SIGTERM during the write removes the temporary file.
WriteOutcome write_element_file(const char* directory, const char* name, const char* text,
                                std::size_t length, bool replace, int* error);

// Installs the handlers that remove a half-written temporary file on
// SIGINT and SIGTERM before the process ends with status 2.
void install_temporary_file_cleanup();

} // namespace orbpos
