// Where the running program lies, for the data installed beside it.
#pragma once

#include <string>

namespace orbpos {

// The directory of the running executable, its links resolved, or empty
// where the system does not say (no /proc, a path longer than PATH_MAX).
std::string executable_directory();

} // namespace orbpos
