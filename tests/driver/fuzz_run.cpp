// Fuzz target: the whole run short of process exit.
//
// The input holds the arguments and the element file: its first byte gives
// the number of arguments after the program name (0 to 5), NUL bytes end
// each argument, and what follows the last argument is the element file,
// written under the name the program will look for in a private working
// directory.  The run computes with the fault traps active; every outcome
// must be a report (0), a usage, not-found, too-few-values or write error
// (1), or a fault (3).  Standard output goes to /dev/null; run libFuzzer with
// -close_fd_mask=2 to keep the messages out of its log.
#include "driver/driver.hpp"
#include "elements/element_file.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int most_arguments = 5;

void write_element_file(const char* argument, const std::uint8_t* bytes, std::size_t size) {
    static char name[orbpos::path_buffer_size];
    static std::string previous;
    if (!previous.empty()) {
        unlink(previous.c_str());
        previous.clear();
    }
    if (std::strchr(argument, '/') != nullptr ||
        !orbpos::make_element_file_name(argument, name, sizeof name) || std::strlen(name) > 255) {
        return;
    }
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return; // "." or ".." with the extension still names a possible file
    }
    if (write(fd, bytes, size) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    close(fd);
    previous = name;
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In the caller's TMPDIR, so a run removes its own directory only.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    pattern += "/orbpos-fuzz-XXXXXX";
    std::vector<char> dir(pattern.begin(), pattern.end());
    dir.push_back('\0');
    if (mkdtemp(dir.data()) == nullptr || chdir(dir.data()) != 0) {
        std::abort();
    }
    unsetenv("ASTRPATH");
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    return 0;
}

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int count = data[0] % (most_arguments + 1);
    std::vector<std::string> arguments = {"orbpos"};
    std::size_t at = 1;
    for (int i = 0; i < count; ++i) {
        const void* end = std::memchr(data + at, '\0', size - at);
        const std::size_t length =
            end != nullptr
                ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - data) - at
                : size - at;
        arguments.emplace_back(reinterpret_cast<const char*>(data + at), length);
        at = end != nullptr ? at + length + 1 : size;
    }
    if (arguments.size() > 1) {
        write_element_file(arguments[1].c_str(), data + at, size - at);
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const int status = orbpos::run_orbpos(static_cast<int>(arguments.size()), argv.data());
    if (status != 0 && status != 1 && status != 3) {
        std::abort();
    }
    return 0;
}
