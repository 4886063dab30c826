// The options of the companion commands: getopt's short options, never
// reordering the operands, and the -h, --help and --version every
// companion answers the same way.
#pragma once

namespace orbpos {

// The value next_option returns for an unknown option or a missing value.
inline constexpr int bad_option = '?';

// Reads the next option of argv, as getopt does with letters (getopt's
// option letters, such as "d:n:f"), but stops at the first operand, so an
// operand such as -100 after it is never taken for an option.  getopt
// itself prints nothing.
//   usage  the usage line, such as "usage: orbpos-fit [-k degree] table"
// Returns the option letter (its value in optarg), -1 at the first operand
// (its index in optind) or after "--", or bad_option.  -h and --help write
// the usage line on standard output, --version "NAME VERSION" (the name set
// by set_program_name); either then ends the process, with status 0, or 1
// with a message if standard output cannot be written.
int next_option(int argc, char* argv[], const char* letters, const char* usage);

// Writes the usage line on standard error; returns status 1 for the caller
// to return.
int usage_error(const char* usage);

} // namespace orbpos
