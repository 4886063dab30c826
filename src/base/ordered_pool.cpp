#include "base/ordered_pool.hpp"

#include "base/console_break.hpp"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace orbpos {
namespace {

// Items in flight per worker: one computed, one waiting to be written or
// read, so no thread waits for an item while another is busy.
constexpr std::size_t items_per_worker = 2;

// How often the writer, waiting for an item, looks for a break.
constexpr std::chrono::milliseconds break_poll_interval{50};

// Items go from the reader to the workers to the writer (the calling
// thread, so that a break interrupts its writes) through three queues under
// one lock; each holds item numbers, and the sequence numbers keep the
// input's order.
struct Pool {
    std::mutex lock;
    std::condition_variable item_free;
    std::condition_variable work_ready;
    std::condition_variable item_computed;
    std::vector<std::size_t> free_items;
    std::vector<std::size_t> work;     // read, not yet computed (a FIFO)
    std::vector<std::size_t> computed; // computed, not yet written
    std::vector<long> sequence_of;     // each item's sequence number
    std::size_t work_taken = 0;        // the next index of work to take
    bool reading_done = false;
    bool stopping = false;
    bool out_of_memory = false; // an item could not be computed for want of memory
    long failed_sequence = 0;   // the first such item's sequence number
    long items_read = 0;
    OrderedWork work_functions = {};
    std::vector<void*> items;          // the caller's items, by number
    Pool* next_left_running = nullptr; // the chain of pools whose threads were left
};

// The pools whose threads were left running: never freed, and reachable
// from here, since those threads use them until the process ends.
Pool* pools_left_running = nullptr;

void reader_thread(Pool& pool) {
    for (long sequence = 0;; ++sequence) {
        std::size_t item = 0;
        {
            std::unique_lock<std::mutex> held(pool.lock);
            pool.item_free.wait(held, [&] { return pool.stopping || !pool.free_items.empty(); });
            if (pool.stopping) {
                break;
            }
            item = pool.free_items.back();
            pool.free_items.pop_back();
        }
        const OrderedWork& w = pool.work_functions;
        const bool got = w.read(w.context, pool.items[item]);
        std::lock_guard<std::mutex> held(pool.lock);
        if (!got) {
            pool.free_items.push_back(item);
            pool.reading_done = true;
            pool.items_read = sequence;
            pool.item_computed.notify_all();
            pool.work_ready.notify_all();
            break;
        }
        pool.sequence_of[item] = sequence;
        pool.work.push_back(item);
        pool.work_ready.notify_one();
    }
}

void worker_thread(Pool& pool) {
    for (;;) {
        std::size_t item = 0;
        {
            std::unique_lock<std::mutex> held(pool.lock);
            pool.work_ready.wait(held, [&] {
                return pool.stopping || pool.work_taken < pool.work.size() || pool.reading_done;
            });
            if (pool.stopping || pool.work_taken == pool.work.size()) {
                break;
            }
            item = pool.work[pool.work_taken++];
            if (pool.work_taken == pool.work.size()) {
                pool.work.clear();
                pool.work_taken = 0;
            }
        }
        bool computed = true;
        const OrderedWork& w = pool.work_functions;
        try {
            w.compute(w.context, pool.items[item], pool.sequence_of[item]);
        } catch (const std::bad_alloc&) {
            computed = false; // the writer ends the run when it comes to this item
        }
        std::lock_guard<std::mutex> held(pool.lock);
        pool.item_computed.notify_all();
        if (!computed) {
            const long sequence = pool.sequence_of[item];
            if (!pool.out_of_memory || sequence < pool.failed_sequence) {
                pool.failed_sequence = sequence;
            }
            pool.out_of_memory = true;
            break;
        }
        pool.computed.push_back(item);
    }
}

// The computed item of the given sequence; false at the end, on a break
// (which no condition variable hears: it is looked for while waiting) or
// at the first item that could not be computed (*out_of_memory).  The
// items before that one were taken by workers still running, so they are
// written first.
bool next_computed(Pool& pool, long sequence, std::size_t* item, bool* out_of_memory) {
    std::unique_lock<std::mutex> held(pool.lock);
    for (;;) {
        if (break_requested()) {
            return false;
        }
        for (std::size_t i = 0; i < pool.computed.size(); ++i) {
            if (pool.sequence_of[pool.computed[i]] == sequence) {
                *item = pool.computed[i];
                pool.computed.erase(pool.computed.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        }
        if (pool.reading_done && sequence >= pool.items_read) {
            return false;
        }
        if (pool.out_of_memory && sequence >= pool.failed_sequence) {
            *out_of_memory = true;
            return false;
        }
        pool.item_computed.wait_for(held, break_poll_interval);
    }
}

void release(Pool& pool, std::size_t item) {
    std::lock_guard<std::mutex> held(pool.lock);
    pool.free_items.push_back(item);
    pool.item_free.notify_one();
}

// One thread: read, compute and write each item in turn.
WriteResult run_serial(const OrderedWork& work, void* item, bool* out_of_memory) {
    for (long sequence = 0; work.read(work.context, item); ++sequence) {
        try {
            work.compute(work.context, item, sequence);
        } catch (const std::bad_alloc&) {
            *out_of_memory = true;
            return WriteResult::failed;
        }
        const WriteResult outcome = work.write(work.context, item);
        if (outcome != WriteResult::written) {
            return outcome;
        }
        if (break_requested()) {
            return WriteResult::interrupted;
        }
    }
    // A break may have ended the reading.
    return break_requested() ? WriteResult::interrupted : WriteResult::written;
}

void tell_threads_to_stop(Pool& pool) {
    std::lock_guard<std::mutex> held(pool.lock);
    pool.stopping = true;
    pool.item_free.notify_all();
    pool.work_ready.notify_all();
}

void join_all(std::vector<std::thread>& threads) {
    for (std::thread& t : threads) {
        t.join();
    }
    threads.clear();
}

// Starts up to `workers` computing threads, then the reader, which starts
// reading at once.  Where the system gives fewer threads than asked (their
// stacks exceed the memory allowed, or the threads a user may have), the
// run goes on with as many workers as started.  Returns false, with no
// thread left running, where not one worker and the reader started.
bool start_threads(Pool& pool, int workers, std::vector<std::thread>& threads) {
    // The reading and computing threads hold the breaks off: a break
    // reaches the writer.
    const BreaksHeld blocked;
    try {
        threads.reserve(static_cast<std::size_t>(workers) + 1);
        for (int i = 0; i < workers; ++i) {
            threads.emplace_back(worker_thread, std::ref(pool));
        }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    if (!threads.empty()) {
        try {
            threads.emplace_back(reader_thread, std::ref(pool));
            return true;
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }
    tell_threads_to_stop(pool);
    join_all(threads);
    return false;
}

// Writes the items in their order as they are computed.
WriteResult write_in_order(Pool& pool, const OrderedWork& work, bool* out_of_memory) {
    for (long sequence = 0;; ++sequence) {
        std::size_t item = 0;
        if (!next_computed(pool, sequence, &item, out_of_memory)) {
            return *out_of_memory      ? WriteResult::failed
                   : break_requested() ? WriteResult::interrupted
                                       : WriteResult::written;
        }
        WriteResult outcome = work.write(work.context, pool.items[item]);
        release(pool, item);
        if (outcome == WriteResult::written && break_requested()) {
            outcome = WriteResult::interrupted;
        }
        if (outcome != WriteResult::written) {
            return outcome;
        }
    }
}

} // namespace

std::size_t ordered_pool_items(int workers) {
    return workers <= 1 ? 1 : static_cast<std::size_t>(workers) * items_per_worker + 2;
}

WriteResult run_ordered_pool(const OrderedWork& work, void* const* items, int workers,
                             bool* out_of_memory) {
    if (workers <= 1) {
        return run_serial(work, items[0], out_of_memory);
    }
    const std::size_t count = ordered_pool_items(workers);
    // The pool outlives the call when the run ends early: threads left
    // running use it until the process ends.
    auto pool_memory = std::make_unique<Pool>();
    Pool& pool = *pool_memory;
    pool.work_functions = work;
    pool.items.assign(items, items + count);
    pool.sequence_of.assign(count, 0);
    pool.free_items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        pool.free_items.push_back(i);
    }
    pool.work.reserve(count);
    pool.computed.reserve(count);
    std::vector<std::thread> threads;
    if (!start_threads(pool, workers, threads)) {
        return run_serial(work, items[0], out_of_memory);
    }
    // From here until the threads are joined or left, nothing allocates:
    // an exception would end the process with the threads joinable.
    const WriteResult outcome = write_in_order(pool, pool.work_functions, out_of_memory);
    tell_threads_to_stop(pool);
    if (outcome != WriteResult::written) {
        // The reader may be blocked reading its input, which no break
        // reaches: the run ends without waiting for it.
        for (std::thread& t : threads) {
            t.detach();
        }
        pool.next_left_running = pools_left_running;
        pools_left_running = pool_memory.release();
        return outcome;
    }
    join_all(threads);
    return outcome;
}

} // namespace orbpos
