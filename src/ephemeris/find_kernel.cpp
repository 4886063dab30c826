/*
 * Settles on a kernel path by trying its sources in turn and returning at the first that yields
 * one; only the installed places are tested on disk.
 */
#include "ephemeris/find_kernel.hpp"

#include "base/executable_directory.hpp"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace orbpos {
namespace {

bool is_file(const std::string& path) {
    struct stat status = {};
    // stat follows symbolic links, so a link to a regular file passes, while a directory of that
    // name does not.
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

bool find_kernel(const char* given, std::string* path, std::string* error) {
    // Only nullptr means no option: an empty string is still taken as the path, unlike an empty
    // variable below.
    if (given != nullptr) {
        *path = given;
        return true;
    }
    const char* const named = std::getenv(kernel_variable);
    if (named != nullptr && *named != '\0') {
        *path = named;
        return true;
    }
    const std::string directory = executable_directory();
    // An empty directory would turn the places below into paths from the root, such as
    // "/../share/orbpos/".
    if (directory.empty()) {
        *error = std::string("no planetary kernel: ") + kernel_variable +
                 " is not set and the executable's directory is unknown";
        return false;
    }
    const std::string installed = directory + "/../share/orbpos/" + shipped_kernel_name;
    const std::string beside = directory + "/" + shipped_kernel_name;
    for (const std::string* place : {&installed, &beside}) {
        if (is_file(*place)) {
            *path = *place;
            return true;
        }
    }
    *error = std::string("no planetary kernel: ") + kernel_variable + " is not set and neither " +
             installed + " nor " + beside + " is a file";
    return false;
}

} // namespace orbpos
