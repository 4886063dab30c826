#include "base/exit_status.hpp"
#include "base/message.hpp"
#include "epoch/epoch.hpp"

#include <new>

// The blocks of the catalogue are held in memory, so a small enough limit
// on memory can exhaust it: that ends the run with a message, not an abort.
int main(int argc, char* argv[]) {
    orbpos::set_program_name("orbpos-epoch");
    try {
        return orbpos::run_epoch(argc, argv);
    } catch (const std::bad_alloc&) {
        orbpos::message("out of memory");
        return orbpos::status_failure;
    }
}
