#include "fit/fit.hpp"

#include "base/exit_status.hpp"
#include "base/message.hpp"

#include <malloc.h>
#include <new>

namespace {

// Every solver step allocates and frees matrices of the rows' size; with
// glibc's default thresholds the heap is given back to the system and
// taken again at each step (over two thousand brk calls for a year of
// daily rows).  Above these it is kept: the run holds its peak anyway.
constexpr int trim_threshold_bytes = 256 << 20;
constexpr int mmap_threshold_bytes = 32 << 20; // glibc's upper limit on 64-bit

void keep_the_heap() {
    (void)mallopt(M_TRIM_THRESHOLD, trim_threshold_bytes);
    (void)mallopt(M_MMAP_THRESHOLD, mmap_threshold_bytes);
}

} // namespace

// The table and the solver's matrices are held in memory, so a large enough
// table can exhaust it: that ends the run with a message, not an abort.
int main(int argc, char* argv[]) {
    orbpos::set_program_name("orbpos-fit");
    keep_the_heap();
    try {
        return orbpos::run_fit(argc, argv);
    } catch (const std::bad_alloc&) {
        orbpos::message("out of memory");
        return orbpos::status_failure;
    }
}
