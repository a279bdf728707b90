// Fixtures for the tests that run outside programs: a real git repository
// with a local bare origin, and a directory of stand-in programs on PATH.
#pragma once

#include <filesystem>
#include <list>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/files.hpp"
#include "support/process.hpp"

namespace qelm::support {

// A git repository `work` with one commit on `main`, pushed to the bare
// repository `origin.git` beside it; git's identity and configuration come
// from the environment only (HOME is the temporary directory). PATH is
// bin/:/usr/bin:/bin and the working directory is `work` until destruction.
class GitSandbox {
public:
    GitSandbox();
    // Runs git with `args` (shell syntax) and returns its output without the
    // final line end.
    std::string git(const std::string& args) const;

    TempDir tmp;
    const fs::path bin = tmp.path() / "bin";
    const fs::path origin = tmp.path() / "origin.git";
    const fs::path work = tmp.path() / "work";

private:
    std::list<EnvGuard> env_;
    std::optional<CwdGuard> cwd_;
};

// A temporary directory as working directory, with its bin/ alone before
// /usr/bin:/bin on PATH for stand-in programs, and a log file for recorders.
class StandInTest : public ::testing::Test {
protected:
    void SetUp() override;

    TempDir tmp;
    const fs::path bin = tmp.path() / "bin";
    const fs::path log = tmp.path() / "log";

private:
    std::optional<EnvGuard> path_env_;
    std::optional<CwdGuard> cwd_;
};

}  // namespace qelm::support
