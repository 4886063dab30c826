// Reads a named input as the companions do and writes its text back: each
// good line and a line feed on standard output, "bad line N" for a line
// refused, and at a failure "failed: REASON" on standard error, status 1.
//   named_input_probe FILE
#include "base/named_input.hpp"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        (void)std::fputs("usage: named_input_probe FILE\n", stderr);
        return 2;
    }
    orbpos::NamedInput input;
    if (!orbpos::open_named_input(argv[1], &input)) {
        std::perror(argv[1]);
        return 2;
    }
    static char line[1 << 16];
    std::size_t length = 0;
    for (;;) {
        const orbpos::InputLine got = orbpos::read_input_line(input, line, sizeof line, &length);
        if (got == orbpos::InputLine::end) {
            break;
        }
        if (got == orbpos::InputLine::failed) {
            (void)std::fprintf(stderr, "failed: %s\n", input.failure);
            orbpos::close_named_input(input);
            return 1;
        }
        if (got == orbpos::InputLine::line) {
            (void)std::fwrite(line, 1, length, stdout);
            (void)std::fputc('\n', stdout);
        } else {
            (void)std::printf("bad line %ld\n", input.line_number);
        }
    }
    orbpos::close_named_input(input);
    return 0;
}
