#include "fit/fit.hpp"

#include "base/exit_status.hpp"

#include <cstdio>
#include <new>

// The table and the solver's matrices are held in memory, so a large enough
// table can exhaust it: that ends the run with a message, not an abort.
int main(int argc, char* argv[]) {
    try {
        return orbpos::run_fit(argc, argv);
    } catch (const std::bad_alloc&) {
        (void)std::fputs("orbpos-fit: out of memory\n", stderr);
        return orbpos::status_failure;
    }
}
