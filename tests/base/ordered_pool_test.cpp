// The ordered pool: pieces written in the order they were read for any
// number of workers, however long each takes to compute, and the ways a
// run ends early.
#include "base/ordered_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

using orbpos::OrderedWork;
using orbpos::WriteResult;

struct Item {
    long value;
    long square;
};

// Reads 0, 1, 2, ... up to `pieces`; computes each square, the odd ones
// slowly so that later pieces overtake them; writes the squares in turn.
struct Job {
    long pieces;
    long next = 0;
    long fail_compute_at = -1; // this piece throws std::bad_alloc
    long fail_write_at = -1;   // this piece's write fails
    std::vector<long> written;
    std::atomic<long> computed{0};
};

bool read_item(void* context, void* item) {
    Job& job = *static_cast<Job*>(context);
    if (job.next == job.pieces) {
        return false;
    }
    static_cast<Item*>(item)->value = job.next++;
    return true;
}

void compute_item(void* context, void* item, long sequence) {
    Job& job = *static_cast<Job*>(context);
    Item& it = *static_cast<Item*>(item);
    if (sequence != it.value) {
        it.square = -1; // the sequence number must be the piece's place in the input
        return;
    }
    if (it.value == job.fail_compute_at) {
        throw std::bad_alloc();
    }
    if (it.value % 2 == 1) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    it.square = it.value * it.value;
    ++job.computed;
}

WriteResult write_item(void* context, void* item) {
    Job& job = *static_cast<Job*>(context);
    const Item& it = *static_cast<Item*>(item);
    if (it.value == job.fail_write_at) {
        return WriteResult::failed;
    }
    job.written.push_back(it.square);
    return WriteResult::written;
}

// What a run that ends early leaves its threads on: never freed, so that
// they may go on with it until the process ends.
template <typename T> T* kept_for_the_process() {
    static auto* kept =
        new std::vector<std::unique_ptr<T>>; // NOLINT(cppcoreguidelines-owning-memory)
    kept->push_back(std::make_unique<T>());
    return kept->back().get();
}

// The items of a run.
std::vector<void*> items_for(int workers) {
    std::vector<void*> items;
    for (std::size_t i = 0; i < orbpos::ordered_pool_items(workers); ++i) {
        items.push_back(kept_for_the_process<Item>());
    }
    return items;
}

TEST(OrderedPool, WritesInTheOrderRead) {
    struct Case {
        int workers;
        long pieces;
        const char* why;
    };
    const Case cases[] = {
        {1, 100, "on the calling thread"},
        {2, 0, "no input at all"},
        {2, 1, "one piece"},
        {3, 500, "more pieces than items"},
        {8, 2000, "many workers"},
        {64, 300, "more workers than a machine has"},
        {0, 10, "no worker asked for: serial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Job job;
        job.pieces = c.pieces;
        const OrderedWork work = {&job, read_item, compute_item, write_item};
        const std::vector<void*> items = items_for(c.workers);
        bool out_of_memory = false;
        EXPECT_EQ(WriteResult::written,
                  orbpos::run_ordered_pool(work, items.data(), c.workers, &out_of_memory));
        EXPECT_FALSE(out_of_memory);
        ASSERT_EQ(static_cast<std::size_t>(c.pieces), job.written.size());
        for (long i = 0; i < c.pieces; ++i) {
            ASSERT_EQ(i * i, job.written[static_cast<std::size_t>(i)]) << "piece " << i;
        }
    }
}

TEST(OrderedPool, EndsAtTheFirstFailure) {
    struct Case {
        int workers;
        long fail_compute_at;
        long fail_write_at;
        WriteResult expected;
        bool out_of_memory;
        const char* why;
    };
    const Case cases[] = {
        {1, 7, -1, WriteResult::failed, true, "a computation out of memory, serial"},
        {4, 7, -1, WriteResult::failed, true, "a computation out of memory, pooled"},
        {1, -1, 7, WriteResult::failed, false, "a failed write, serial"},
        {4, -1, 7, WriteResult::failed, false, "a failed write, pooled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Job* job = kept_for_the_process<Job>();
        job->pieces = 200;
        job->fail_compute_at = c.fail_compute_at;
        job->fail_write_at = c.fail_write_at;
        static std::vector<std::unique_ptr<OrderedWork>> works;
        works.push_back(
            std::make_unique<OrderedWork>(OrderedWork{job, read_item, compute_item, write_item}));
        const std::vector<void*> items = items_for(c.workers);
        bool out_of_memory = false;
        EXPECT_EQ(c.expected,
                  orbpos::run_ordered_pool(*works.back(), items.data(), c.workers, &out_of_memory));
        EXPECT_EQ(c.out_of_memory, out_of_memory);
        // Everything before the failure, in order, and nothing after it.
        ASSERT_EQ(7u, job->written.size());
        for (long i = 0; i < 7; ++i) {
            EXPECT_EQ(i * i, job->written[static_cast<std::size_t>(i)]);
        }
    }
}

} // namespace
