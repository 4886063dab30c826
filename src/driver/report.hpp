// The result report and the program's messages.
#pragma once

#include "base/fp_fault.hpp"
#include "orbit/position.hpp"

namespace orbpos {

enum class OutputMode { labelled, exponent };

// Exponent mode is chosen by a capital E anywhere in the first date argument,
// byte by byte (the second byte of a double-byte character counts too).
OutputMode output_mode_of(const char* first_date_argument);

// Writes the report on standard output and flushes it.  Returns 0 if every
// byte was written, otherwise the errno of the first failure.
int write_report(const HelioPosition& position, OutputMode mode);

// The messages on standard error.
void write_usage();
void write_not_found(const char* argument);
void write_too_few_values(const char* argument);
void write_fault(FpFault fault);
void write_no_fault_traps();
void write_write_error(int error_number);

} // namespace orbpos
