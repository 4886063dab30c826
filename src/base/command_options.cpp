#include "base/command_options.hpp"

#include "base/exit_status.hpp"
#include "base/message.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

#ifndef ORBPOS_VERSION
#error "ORBPOS_VERSION must be defined, as the project's version"
#endif

namespace orbpos {
namespace {

// A long option's value as getopt_long returns it: no letter can be it.
constexpr int version_option = 256;

// The option letters of a command, "+" in front so that getopt stops at
// the first operand, "h" after.
constexpr std::size_t most_option_letters = 64;

[[noreturn]] void answer(const char* format, const char* text) {
    (void)std::printf(format, text);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        message("write error: %s", std::strerror(errno));
        std::exit(status_failure);
    }
    std::exit(status_success);
}

} // namespace

int next_option(int argc, char* argv[], const char* letters, const char* usage) {
    static const option long_options[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, version_option},
        {nullptr, 0, nullptr, 0},
    };
    char all_letters[most_option_letters];
    const int length = std::snprintf(all_letters, sizeof all_letters, "+%sh", letters);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof all_letters) {
        return bad_option;
    }
    opterr = 0; // the usage line says it all
    const int option = getopt_long(argc, argv, all_letters, long_options, nullptr);
    if (option == 'h') {
        answer("%s\n", usage);
    }
    if (option == version_option) {
        (void)std::printf("%s ", program_name());
        answer("%s\n", ORBPOS_VERSION);
    }
    return option == ':' ? bad_option : option;
}

int usage_error(const char* usage) {
    (void)std::fprintf(stderr, "%s\n", usage);
    return status_failure;
}

} // namespace orbpos
