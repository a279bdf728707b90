#include <sys/wait.h>
#include <time.h>

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "git/runner.hpp"
#include "git/spawn.hpp"

namespace qelm {
namespace {

// A host thread waits for any child (waitpid(-1)) while qelm runs programs:
// a run it takes is said to be reaped elsewhere, never taken for a failure
// of the program with an empty reason.
TEST(SpawnReaped, ARunReapedByAHostThreadIsSaidAsSuch) {
    std::atomic<bool> stop{false};
    std::atomic<int> taken{0};
    std::thread host([&] {
        while (!stop.load()) {
            int status = 0;
            if (::waitpid(-1, &status, 0) > 0) {
                ++taken;
                continue;
            }
            timespec pause{0, 50 * 1000};
            ::nanosleep(&pause, nullptr);
        }
    });
    int reaped = 0;
    for (int run = 0; run < 30; ++run) {
        RunOutcome outcome = spawn_and_wait("true", {}, StreamMode::captured);
        if (outcome.started) {
            EXPECT_TRUE(outcome.success) << "run " << run << ": a false failure";
            continue;
        }
        EXPECT_EQ(outcome.start_error, "another thread of this process reaped it before its exit status was seen") << "run " << run;
        ++reaped;
    }
    stop = true;
    host.join();
    EXPECT_EQ(reaped, taken.load());
}

// A probe whose end a host thread took is an error, never a missing tool:
// under when-present that would skip the hooks without a word.
TEST(SpawnReaped, AProbeReapedByAHostThreadIsAnError) {
    std::atomic<bool> stop{false};
    std::atomic<int> taken{0};
    std::thread host([&] {
        while (!stop.load()) {
            int status = 0;
            if (::waitpid(-1, &status, 0) > 0) {
                ++taken;
                continue;
            }
            timespec pause{0, 50 * 1000};
            ::nanosleep(&pause, nullptr);
        }
    });
    int errors = 0;
    for (int run = 0; run < 30; ++run) {
        auto state = probe_tool("true");
        if (state) {
            EXPECT_EQ(*state, ToolState::available) << "run " << run << ": a false 'missing'";
            continue;
        }
        EXPECT_EQ(state.error(), "Failed to run true: another thread of this process reaped it "
                                 "before its exit status was seen");
        ++errors;
    }
    stop = true;
    host.join();
    EXPECT_EQ(errors, taken.load());
}

}  // namespace
}  // namespace qelm
