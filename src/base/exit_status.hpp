// The exit statuses that every command of the program shares.
#pragma once

namespace orbpos {

inline constexpr int status_success = 0;
inline constexpr int status_failure = 1; // usage, not found, too few values, write error
inline constexpr int status_break = 2;   // a console break (SIGINT)
inline constexpr int status_fault = 3;   // a floating-point fault, or no traps to see one

} // namespace orbpos
