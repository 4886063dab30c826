// An ordered pool: pieces of input read in order on a thread of their own,
// computed on worker threads in any order, and written on the calling
// thread in the order they were read.  It knows nothing of what the pieces
// are; the caller's items carry them from the reader to the writer.
#pragma once

#include "base/row_output.hpp"

#include <cstddef>

namespace orbpos {

// What the pool does with an item, through the caller's functions.
struct OrderedWork {
    void* context;
    // Fills the item with the next piece of input; returns false at the end
    // of the input (the item is then left as it is).  The reader's thread.
    bool (*read)(void* context, void* item);
    // Computes the item read as the sequence'th, from 0.  A worker's thread
    // (several at once, on different items); it may throw std::bad_alloc,
    // which ends the run as out_of_memory.
    void (*compute)(void* context, void* item, long sequence);
    // Writes a computed item and returns what the writing came to.  The
    // calling thread, in the order of the items' sequence numbers.
    WriteResult (*write)(void* context, void* item);
};

// The items a pool of this many workers needs: one being computed and one
// waiting on either side of it for each worker, and two for the reader and
// the writer.
std::size_t ordered_pool_items(int workers);

// Reads, computes and writes every piece of the input.
//   work     the caller's functions
//   items    the items the pieces travel in; at least
//            ordered_pool_items(workers), or one where workers <= 1
//   workers  computing threads: 1 or fewer computes on the calling thread
//            between the reads and the writes; where the system gives
//            fewer threads than asked, as many as started compute (the
//            same rows), and with none the run is that of one thread
//   out_of_memory  set where a computation threw std::bad_alloc
// Returns written once every piece was written; interrupted on a break
// (looked for between the writes and while the writer waits); failed where
// a computation ran out of memory; or the first write that did not come to
// written.  Where a pool of threads ends early, its reader may be blocked
// on its input and its workers busy: they are left running, on the items
// and on the pool's own state, which outlives the call; the caller must
// leave the items themselves alone and end the process (std::_Exit)
// without freeing them.
WriteResult run_ordered_pool(const OrderedWork& work, void* const* items, int workers,
                             bool* out_of_memory);

} // namespace orbpos
