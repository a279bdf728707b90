#include "common/interrupt.hpp"

#include <fcntl.h>
#include <unistd.h>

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
