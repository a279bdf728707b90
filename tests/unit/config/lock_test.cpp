/*
 * Tests load_configuration_locked, which loads the configuration and holds a lock on its project
 * while the result is kept. The outer result fails when another holder has the lock, with a
 * message naming the project's directory. The inner value is empty when there is no configuration,
 * and resetting it releases the lock.
 */
#include "config/lock.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "support/files.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;

class Lock : public ::testing::Test {
protected:
    // Each test gets its own temporary tree and works inside it.
    support::TempDir tree{support::Enter::yes};
    fs::path write(const fs::path& relative, std::string_view text) {
        return tree.write(relative, text);
    }
    void enter(const fs::path& relative) { tree.enter(relative); }
    const fs::path& root() const { return tree.path(); }
};

constexpr std::string_view qelm_toml = "current-version = \"1.0.0\"\n";

TEST_F(Lock, SecondBumpIsRefusedUntilTheFirstEnds) {
    write("qelm.toml", qelm_toml);
    enter("sub");
    auto first = load_configuration_locked();
    ASSERT_TRUE(first && *first);
    EXPECT_EQ((*first)->config.current_version, "1.0.0");

    auto second = load_configuration_locked();
    ASSERT_FALSE(second);
    // The message names the project's directory, not sub, the working directory.
    EXPECT_EQ(second.error(), "another qelm bump is running in " + root().string());

    first->reset();
    auto third = load_configuration_locked();
    ASSERT_TRUE(third && *third);
    // No lock file: the tree holds what the test put there.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(root()))
        ++entries;
    // The two entries are qelm.toml and sub.
    EXPECT_EQ(entries, 2u);
}

TEST_F(Lock, HeldWhenTheSourceIsReplacedByARename) {
    write("qelm.toml", qelm_toml);
    auto first = load_configuration_locked();
    ASSERT_TRUE(first && *first);
    write("new.toml", "current-version = \"1.0.1\"\n");
    // Replacing qelm.toml by a rename must not free the lock for the next call.
    ASSERT_EQ(std::rename("new.toml", "qelm.toml"), 0);

    auto second = load_configuration_locked();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "another qelm bump is running in " + root().string());
}

TEST_F(Lock, EachProjectHasItsOwnLockAndNoConfigurationNeedsNone) {
    write("a/qelm.toml", qelm_toml);
    write("b/package.json", R"({"version": "2.0.0", "qelm": {}})");
    enter("a");
    auto a = load_configuration_locked();
    ASSERT_TRUE(a && *a);
    enter("b");
    auto b = load_configuration_locked();
    ASSERT_TRUE(b && *b);
    EXPECT_EQ((*b)->config.current_version, "2.0.0");
    enter("c");
    auto none = load_configuration_locked();
    ASSERT_TRUE(none);
    // With no configuration the call succeeds and holds nothing.
    EXPECT_FALSE(*none);
}

// A host thread forks while a bump holds the lock, and the child lives on:
// once the bump ends, the next one is not refused.
TEST_F(Lock, AChildForkedByTheHostDoesNotKeepIt) {
    write("qelm.toml", qelm_toml);
    auto first = load_configuration_locked();
    ASSERT_TRUE(first && *first);
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    pid_t child = -1;
    // The fork is made from another thread while the lock is held.
    std::thread([&child, &started] {
        child = ::fork();
        if (child == 0) {
            // Here the child's fork handlers have run.
            (void)!::write(started[1], "s", 1);
            ::pause();
            ::_exit(0);
        }
    }).join();
    ASSERT_GT(child, 0);
    char byte = 0;
    // Waiting for the byte makes sure the child is running before the lock is released.
    ASSERT_EQ(::read(started[0], &byte, 1), 1);
    ::close(started[0]);
    ::close(started[1]);
    first->reset();
    auto second = load_configuration_locked();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(second) << second.error();
    EXPECT_TRUE(*second);
}

}  // namespace
}  // namespace qelm
