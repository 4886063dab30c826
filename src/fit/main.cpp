#include "fit/fit.hpp"

#include "base/exit_status.hpp"
#include "base/message.hpp"

#include <new>

// The table and the solver's matrices are held in memory, so a large enough
// table can exhaust it: that ends the run with a message, not an abort.
int main(int argc, char* argv[]) {
    orbpos::set_program_name("orbpos-fit");
    try {
        return orbpos::run_fit(argc, argv);
    } catch (const std::bad_alloc&) {
        orbpos::message("out of memory");
        return orbpos::status_failure;
    }
}
