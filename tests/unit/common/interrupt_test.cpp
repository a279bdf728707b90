#include "common/interrupt.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/output.hpp"

namespace qelm {
namespace {

void (*current_sigint())(int) {
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    return now.sa_handler;
}

TEST(InterruptHandler, SigintSetsTheFlagWhileInstalled) {
    auto before = current_sigint();
    {
        InterruptHandler handler;
        EXPECT_FALSE(interrupted());
        ASSERT_EQ(::raise(SIGINT), 0);  // the process goes on
        EXPECT_TRUE(interrupted());
    }
    EXPECT_EQ(current_sigint(), before);
    EXPECT_FALSE(interrupted());  // the next run starts clear
}

TEST(InterruptHandler, IgnoredInterruptStaysIgnored) {
    auto before = std::signal(SIGINT, SIG_IGN);
    {
        InterruptHandler handler;
        EXPECT_EQ(current_sigint(), SIG_IGN);
        ::raise(SIGINT);
        EXPECT_FALSE(interrupted());
    }
    EXPECT_EQ(current_sigint(), SIG_IGN);
    std::signal(SIGINT, before);
}

// The kernel may run the handler on any thread of the process; the flag it
// sets is the call's, and only the call that has a handler in scope sees it.
TEST(InterruptHandler, ASigintOnAnotherThreadReachesTheCall) {
    InterruptHandler handler;
    bool seen_elsewhere = true;
    std::thread other([&] {
        ::raise(SIGINT);  // delivered to this thread
        seen_elsewhere = interrupted();
    });
    other.join();
    EXPECT_TRUE(interrupted());
    EXPECT_FALSE(seen_elsewhere);  // that thread runs no call of its own
}

TEST(InterruptHandler, NestedCallsEachHaveTheirOwnFlag) {
    InterruptHandler outer;
    {
        InterruptHandler inner;
        ::raise(SIGINT);
        EXPECT_TRUE(interrupted());
    }
    EXPECT_TRUE(interrupted());  // the outer call saw it too
    InterruptHandler later;
    EXPECT_FALSE(interrupted());  // a call that starts afterwards starts clear
}

// Standard output as a blocking pipe that is already full and that nobody
// reads until the test lets it go.
class FullBlockingStdout : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(fds_), 0);
        ASSERT_EQ(::fcntl(fds_[1], F_SETFL, O_NONBLOCK), 0);
        char block[4096] = {};
        while (::write(fds_[1], block, sizeof block) > 0) {
        }
        ASSERT_EQ(::fcntl(fds_[1], F_SETFL, 0), 0);
        saved_ = ::dup(1);
        ASSERT_EQ(::dup2(fds_[1], 1), 1);
    }
    void TearDown() override {
        ::dup2(saved_, 1);
        ::close(saved_);
        ::close(fds_[1]);
        ::close(fds_[0]);
    }
    // Reads everything until the write end is closed elsewhere or `stop`.
    void drain(const std::atomic<bool>& stop) {
        ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
        char chunk[65536];
        while (!stop) {
            if (::read(fds_[0], chunk, sizeof chunk) <= 0) std::this_thread::yield();
        }
    }

private:
    int fds_[2] = {-1, -1};
    int saved_ = -1;
};

// A write blocked on a full pipe returns on Ctrl+C (the handler does not ask
// for the call to be restarted), and the rest of the output is given up. The
// helper keeps interrupting the writer until it returns; only if it never
// does (the fault) does the helper read the pipe, to end the test.
TEST_F(FullBlockingStdout, CtrlCStopsABlockedWrite) {
    InterruptHandler handler;
    pthread_t writer = ::pthread_self();
    std::atomic<bool> returned = false;
    std::atomic<bool> released_by_reading = false;
    std::thread helper([&] {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!returned && std::chrono::steady_clock::now() < give_up) {
            ::pthread_kill(writer, SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!returned) released_by_reading = true;
        drain(returned);
    });
    out(std::string(1 << 20, 'x') + "\n");
    returned = true;
    helper.join();
    EXPECT_FALSE(released_by_reading);
}

// Standard output as a non-blocking pipe, restored afterwards.
class NonBlockingStdout : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(fds_), 0);
        ASSERT_EQ(::fcntl(fds_[1], F_SETFL, O_NONBLOCK), 0);
        saved_ = ::dup(1);
        ASSERT_EQ(::dup2(fds_[1], 1), 1);
    }
    void TearDown() override {
        stop_writing();
        ::close(fds_[0]);
    }
    // Standard output back as it was; the reader then sees the end of the pipe.
    void stop_writing() {
        if (saved_ < 0) return;
        ::dup2(saved_, 1);
        ::close(saved_);
        ::close(fds_[1]);
        saved_ = -1;
    }
    int read_end() const { return fds_[0]; }

private:
    int fds_[2] = {-1, -1};
    int saved_ = -1;
};

TEST_F(NonBlockingStdout, SlowReaderGetsEveryByte) {
    const std::string line(999, 'x');
    std::string received;
    std::thread reader([&] {
        char chunk[512];
        for (ssize_t n; (n = ::read(read_end(), chunk, sizeof chunk)) > 0;) {
            received.append(chunk, static_cast<std::size_t>(n));
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 300; ++i) out(line + "\n");  // far more than the pipe holds
    flush_out();
    stop_writing();
    reader.join();
    EXPECT_EQ(received.size(), 300u * 1000u);
}

TEST_F(NonBlockingStdout, FullStreamIsGivenUpAfterAnInterrupt) {
    InterruptHandler handler;
    ::raise(SIGINT);
    // Nobody reads: without the interrupt this would wait for ever.
    for (int i = 0; i < 100; ++i) out(std::string(4095, 'x') + "\n");
    flush_out();
    SUCCEED();
}

}  // namespace
}  // namespace qelm
