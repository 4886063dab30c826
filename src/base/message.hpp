// The messages of the companion commands: `command: reason` on standard
// error, the command's name set once in its main.  orbpos itself writes its
// own messages and does not use these.
#pragma once

namespace orbpos {

// Sets the name every message begins with, such as "orbpos-table".
//   name  a string that lives as long as the process
void set_program_name(const char* name);

// The name set by set_program_name ("orbpos" before it is set).
const char* program_name();

// Writes "name: ", the printf-formatted reason and a line feed on standard
// error, in one write where the line fits 4 KiB.  A message that cannot be
// written is lost: standard error is the last resort.
//   format  a printf format without the trailing line feed
// NOLINTNEXTLINE(cert-dcl50-cpp)
void message(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace orbpos
