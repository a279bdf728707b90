#include "writer/temporary_names.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;

// Runs `body` in a child with SIGTERM at its default and no core files;
// returns the child's wait status.
template <class Body>
int in_child(Body body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGTERM, SIG_DFL);
        struct rlimit no_core {
            0, 0
        };
        ::setrlimit(RLIMIT_CORE, &no_core);
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

void block_sigterm() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// One call writing on a thread of its own: it lists its name and creates the
// file, holds SIGTERM back as a writing thread may, and waits to be ended.
void writing_call(const fs::path& name, std::atomic<int>& ready) {
    TemporaryCleanup cleanup;
    add_temporary_name(name);
    std::ofstream(name) << "new";
    block_sigterm();
    ++ready;
    for (;;) ::pause();
}

// The kernel runs the handler on a thread that does not hold the signal back:
// here one that runs no call at all. Every call's names go before the
// process ends.
TEST(TemporaryNames, ASignalOnAnotherThreadRemovesEveryCallsNames) {
    support::TempDir dir;
    std::vector<fs::path> names{dir / ".qelm-first1", dir / ".qelm-secnd2"};
    int status = in_child([&] {
        std::atomic<int> ready = 0;
        for (const fs::path& name : names)
            std::thread(writing_call, name, std::ref(ready)).detach();
        while (ready < 2) std::this_thread::yield();
        ::kill(::getpid(), SIGTERM);
        for (;;) ::pause();
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    for (const fs::path& name : names) EXPECT_FALSE(fs::exists(name)) << name;
}

// What a host's own handler calls, on a thread that runs no call, reaches
// the names every call has listed; the process lives on, so what removed
// them can only be that call.
TEST(TemporaryNames, RemovalFromAnyThreadReachesEveryCall) {
    support::TempDir dir;
    std::vector<fs::path> names{dir / ".qelm-first1", dir / ".qelm-secnd2"};
    std::atomic<int> ready = 0;
    std::atomic<bool> removed = false;
    std::vector<std::thread> calls;
    for (const fs::path& name : names)
        calls.emplace_back([&, name] {
            TemporaryCleanup cleanup;
            add_temporary_name(name);
            std::ofstream(name) << "new";
            ++ready;
            while (!removed) std::this_thread::yield();
            remove_temporary_name(name);
        });
    while (ready < 2) std::this_thread::yield();
    std::thread([] { remove_temporary_files(); }).join();
    for (const fs::path& name : names) EXPECT_FALSE(fs::exists(name)) << name;
    removed = true;
    for (auto& call : calls) call.join();
}

// A child the host forked (without exec) while qelm writes has qelm's
// handler and memory; ended by a signal, it leaves its parent's names alone.
TEST(TemporaryNames, AForkedChildLeavesItsParentsNamesAlone) {
    support::TempDir dir;
    fs::path name = dir / ".qelm-parent";
    int status = in_child([&] {
        TemporaryCleanup cleanup;
        add_temporary_name(name);
        std::ofstream(name) << "new";
        pid_t forked = ::fork();
        if (forked == 0) {
            ::raise(SIGTERM);
            ::_exit(0);
        }
        int forked_status = 0;
        ::waitpid(forked, &forked_status, 0);
        bool ended_by_it = WIFSIGNALED(forked_status) && WTERMSIG(forked_status) == SIGTERM;
        ::_exit(ended_by_it && fs::exists(name) ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Two calls overlap and the one that started first ends first: the other's
// names are still removed by a later signal, and a name taken off the list
// (renamed into place) is not.
TEST(TemporaryNames, ACallThatEndsFirstLeavesTheOthersProtected) {
    support::TempDir dir;
    fs::path renamed = dir / ".qelm-done01";
    fs::path pending = dir / ".qelm-pend01";
    int status = in_child([&] {
        std::atomic<int> ready = 0;
        std::thread first([&] {
            TemporaryCleanup cleanup;
            add_temporary_name(renamed);
            std::ofstream(renamed) << "new";
            remove_temporary_name(renamed);
            std::thread(writing_call, pending, std::ref(ready)).detach();
            while (ready < 1) std::this_thread::yield();
        });
        first.join();
        ::kill(::getpid(), SIGTERM);
        for (;;) ::pause();
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_FALSE(fs::exists(pending));
}

TEST(TemporaryNames, RemovedBeforeAnEndingSignalTakesEffect) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGXFSZ}) {
        support::TempDir dir;
        fs::path temp = dir / ".qelm-abcdef";
        support::write_file(temp, "half");
        pid_t pid = ::fork();
        if (pid == 0) {
            for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGXFSZ}) ::signal(s, SIG_DFL);
            // No core file from the signals that would write one.
            struct rlimit no_core {
                0, 0
            };
            ::setrlimit(RLIMIT_CORE, &no_core);
            TemporaryCleanup cleanup;
            add_temporary_name(temp);
            ::raise(sig);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
        EXPECT_EQ(support::entries(dir.path()), std::set<std::string>{}) << sig;
    }
}

TEST(TemporaryNames, AHostsOwnHandlerIsKept) {
    static volatile sig_atomic_t seen = 0;
    struct sigaction action {
    }, previous{};
    action.sa_handler = [](int) { seen = 1; };
    ::sigaction(SIGHUP, &action, &previous);
    {
        TemporaryCleanup cleanup;
        ::raise(SIGHUP);
    }
    EXPECT_EQ(seen, 1);
    ::sigaction(SIGHUP, &previous, nullptr);
}

}  // namespace
}  // namespace qelm
