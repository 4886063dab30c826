#include "base/exit_status.hpp"
#include "base/message.hpp"
#include "sky/sky.hpp"

#include <new>

// The catalogue mode holds its blocks and their rows in memory, so a small
// enough limit on memory can exhaust it: that ends the run with a message,
// not an abort.
int main(int argc, char* argv[]) {
    orbpos::set_program_name("orbpos-sky");
    try {
        return orbpos::run_sky(argc, argv);
    } catch (const std::bad_alloc&) {
        orbpos::message("out of memory");
        return orbpos::status_failure;
    }
}
