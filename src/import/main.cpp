#include "import/import.hpp"

#include "base/exit_status.hpp"
#include "base/message.hpp"

#include <new>

// The names written in a run are held in memory for the clash check, so a
// large enough input can exhaust it: that ends the run with a message, not
// an abort.
int main(int argc, char* argv[]) {
    orbpos::set_program_name("orbpos-import");
    try {
        return orbpos::run_import(argc, argv);
    } catch (const std::bad_alloc&) {
        orbpos::message("out of memory");
        return orbpos::status_failure;
    }
}
