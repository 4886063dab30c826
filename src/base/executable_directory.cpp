/*
 * Asks Linux for the program's own path and cuts it at the last slash.
 */
#include "base/executable_directory.hpp"

#include <climits>
#include <unistd.h>

namespace orbpos {

std::string executable_directory() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink cuts a long path silently, so a full buffer counts as failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) {
        return {};
    }
    const std::string executable(path, static_cast<std::size_t>(length));
    const std::size_t slash = executable.rfind('/');
    return slash == std::string::npos ? std::string{} : executable.substr(0, slash);
}

} // namespace orbpos
