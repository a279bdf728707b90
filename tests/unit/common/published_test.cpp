// The table through which code shows a signal handler what it owns: once a
// withdrawal returns, no handler still reads the item, so its owner may free
// or reuse it (make tsan runs this with a handler on another thread).
#include "common/published.hpp"

#include <sched.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace qelm {
namespace {

// What an owner frees or reuses after the withdrawal: plain memory, as a
// freed snapshot's would be.
struct Item {
    volatile int state = 0;
};

constexpr int live = 1;
constexpr int taken_back = 2;

// A handler on another thread reads each item it finds twice, with a pause
// between, while the owner publishes items one after another and marks each
// taken back as soon as its withdrawal returns: the handler never sees one
// so marked.
TEST(PublishedTable, AWithdrawalWaitsForAHandlerStillReading) {
    Published<Item, 4> table;
    Item items[2];
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> stale{0};
    std::thread handler([&] {
        while (!done.load())
            table.for_each([&](Item& item) {
                if (item.state != live) ++stale;
                ::sched_yield();
                if (item.state != live) ++stale;
                ++reads;
            });
    });
    for (int round = 0; reads.load() < 2000; ++round) {
        Item& item = items[round % 2];
        item.state = live;
        int slot = table.publish(&item);
        ::sched_yield();
        table.withdraw(slot);
        item.state = taken_back;
    }
    done.store(true);
    handler.join();
    EXPECT_EQ(stale.load(), 0);
}

}  // namespace
}  // namespace qelm
