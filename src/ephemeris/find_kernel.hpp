// Where the commands that read the planetary kernel find it.
#pragma once

#include <string>

namespace orbpos {

// The planetary kernel's file name, as it is installed.
inline constexpr char shipped_kernel_name[] = "de431-1850-2150.bsp";

// The environment variable that names a kernel when no option does.
inline constexpr char kernel_variable[] = "ORBPOS_KERNEL";

// The path of the planetary kernel to read, the first of:
//   given                                  the path an option gave, as it is
//   $ORBPOS_KERNEL                         when set and not empty, as it is
//   DIR/../share/orbpos/NAME, DIR/NAME     the first that is a file, DIR being
//                                          the directory of the running
//                                          executable and NAME
//                                          shipped_kernel_name
//   given  the option's path, or nullptr when none was given
//   path   filled on success
// The first two are taken without looking at them, so that opening them
// reports their own fault.  Returns false with the reason in *error,
// lower case and naming the places looked at, when none was given and
// neither installed place holds the file.
bool find_kernel(const char* given, std::string* path, std::string* error);

} // namespace orbpos
