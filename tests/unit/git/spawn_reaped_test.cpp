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

// A thread of the host that takes the exit status of any child it can,
// and counts them, until it is stopped.
class ReapingHost {
public:
    ReapingHost()
        : thread_([this] {
              while (!stop_.load()) {
                  int status = 0;
                  if (::waitpid(-1, &status, 0) > 0) {
                      ++taken_;
                      continue;
                  }
                  timespec pause{0, 50 * 1000};
                  ::nanosleep(&pause, nullptr);
              }
          }) {}
    // Stops the thread; the children it took.
    int stop() {
        stop_ = true;
        thread_.join();
        return taken_.load();
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> taken_{0};
    std::thread thread_;
};

// A host thread waits for any child (waitpid(-1)) while qelm runs programs:
// a run it takes is said to be reaped elsewhere, never taken for a failure
// of the program with an empty reason.
TEST(SpawnReaped, ARunReapedByAHostThreadIsSaidAsSuch) {
    ReapingHost host;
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
    EXPECT_EQ(reaped, host.stop());
}

// A probe whose end a host thread took is an error, never a missing tool:
// under when-present that would skip the hooks without a word.
TEST(SpawnReaped, AProbeReapedByAHostThreadIsAnError) {
    ReapingHost host;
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
    EXPECT_EQ(errors, host.stop());
}

}  // namespace
}  // namespace qelm
