// Calls of the entry on several threads at once, as a host without the
// interpreter lock may make them. Each call keeps its own output buffer,
// interrupt flag and list of temporary names; the ThreadSanitizer build
// (make tsan) runs this test to show that nothing a run keeps is shared.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/interrupt.hpp"
#include "cli/entry.hpp"
#include "support/files.hpp"
#include "support/git_sandbox.hpp"
#include "support/process.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;

// One call as the module makes it on its thread.
int call(std::vector<std::string> args) {
    InterruptHandler handler;
    return run_cli(args);
}

void wait_for(const fs::path& path) {
    while (!fs::exists(path)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(ConcurrentCalls, EachCallKeepsItsOwnState) {
    support::GitSandbox sandbox;
    const fs::path started = sandbox.tmp / "hooks-started";
    const fs::path release = sandbox.tmp / "hooks-release";
    // The hooks of the first bump run until released, so the calls below all
    // fall while it holds its lock.
    fs::path hook_runner = sandbox.tmp.write(
        "bin/pre-commit", "#!/bin/sh\n[ \"$1\" = run ] || exit 0\ntouch " + started.string() +
                              "\nwhile [ ! -e " + release.string() + " ]; do sleep 0.01; done\n");
    fs::permissions(hook_runner, fs::perms::owner_all);
    sandbox.tmp.write("work/VERSION", "1.0.0\n");
    sandbox.tmp.write("work/.git/hooks/pre-commit", "#!/bin/sh\n");
    sandbox.tmp.write("work/qelm.toml",
                      "current-version = \"1.0.0\"\n[git]\nrun-pre-commit = \"enabled\"\n"
                      "[[file]]\nsrc = \"VERSION\"\n");
    sandbox.git("add --all && git commit -q -m setup");

    support::OutputCapture capture;
    std::atomic<int> first_bump = -1;
    std::thread bump([&] { first_bump = call({"qelm", "bump", "--yes"}); });
    wait_for(started);
    std::atomic<int> second_bump = -1, current = -1, config = -1;
    std::vector<std::thread> others;
    others.emplace_back([&] { second_bump = call({"qelm", "bump", "--yes"}); });
    for (int i = 0; i < 2; ++i) {
        others.emplace_back([&] { current = call({"qelm", "current"}); });
        others.emplace_back([&] { config = call({"qelm", "config"}); });
    }
    for (auto& thread : others) thread.join();
    sandbox.tmp.write("hooks-release", "");
    bump.join();
    support::Captured output = capture.finish();

    EXPECT_EQ(first_bump, 0);
    EXPECT_EQ(second_bump, 1);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(config, 0);
    EXPECT_EQ(support::read_file(sandbox.work / "VERSION"), "1.0.1\n");
    EXPECT_NE(output.err.find("Error: another qelm bump is running in " + sandbox.work.string() +
                              "\n"),
              std::string::npos)
        << output.err;
    EXPECT_NE(output.out.find("\n1.0.0\n"), std::string::npos) << output.out;
    EXPECT_EQ(sandbox.git("log -1 --format=%s"), "Bump version from 1.0.0 to 1.0.1");
}

}  // namespace
}  // namespace qelm
