#include "base/message.hpp"

#include <cstdarg>
#include <cstdio>

namespace orbpos {
namespace {

const char* name_of_program = "orbpos";

// A message line is formed whole before it is written, so that two
// processes sharing standard error do not interleave within a line.
constexpr int message_buffer_size = 4096;

} // namespace

void set_program_name(const char* name) {
    name_of_program = name;
}

const char* program_name() {
    return name_of_program;
}

// C-style variadic so that the compiler checks each format against its arguments.
// NOLINTNEXTLINE(cert-dcl50-cpp)
void message(const char* format, ...) {
    char line[message_buffer_size];
    const int printed = std::snprintf(line, sizeof line, "%s: ", name_of_program);
    const std::size_t prefix = printed < 0 ? sizeof line : static_cast<std::size_t>(printed);
    int printed_reason = -1;
    std::va_list arguments;
    if (prefix < sizeof line) {
        va_start(arguments, format);
        printed_reason = std::vsnprintf(line + prefix, sizeof line - prefix, format, arguments);
        va_end(arguments);
    }
    const std::size_t length =
        printed_reason < 0 ? sizeof line : prefix + static_cast<std::size_t>(printed_reason);
    if (length + 1 < sizeof line) {
        line[length] = '\n';
        (void)std::fwrite(line, 1, length + 1, stderr);
        return;
    }
    // Too long for the line buffer: written in pieces, never cut.
    (void)std::fprintf(stderr, "%s: ", name_of_program);
    va_start(arguments, format);
    (void)std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    (void)std::fputc('\n', stderr);
}

} // namespace orbpos
