// Test scaffolding for the git workflow: temporary directories, scoped
// environment and working directory, capture of file descriptors 1 and 2,
// stand-in scripts and a shell for setting up fixtures.
#pragma once

#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qelm::testing {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Sets (or unsets, with nothing) one environment variable until destruction.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv();

private:
    std::string name_;
    std::optional<std::string> saved_;
};

class ScopedCwd {
public:
    explicit ScopedCwd(const fs::path& dir);
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;
    ~ScopedCwd();

private:
    fs::path saved_;
};

struct Captured {
    std::string out;
    std::string err;
};

// Points fd 1 and fd 2 at temporary files until finish() (or destruction),
// flushing the tool's own output buffer on both edges.
class OutputCapture {
public:
    OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    ~OutputCapture();
    Captured finish();

private:
    int saved_out_ = -1;
    int saved_err_ = -1;
    std::FILE* out_file_ = nullptr;
    std::FILE* err_file_ = nullptr;
};

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, const std::string& content);
// An executable /bin/sh script with `body` after the "#!/bin/sh" line.
void write_script(const fs::path& path, const std::string& body);
// A script that appends its arguments to `log`, each as "[arg]", one call a
// line, then writes `stderr_text` to standard error and exits with `status`.
void write_recorder(const fs::path& path, const fs::path& log, int status = 0,
                    const std::string& stderr_text = "");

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
    std::list<ScopedEnv> env_;
    std::optional<ScopedCwd> cwd_;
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
    std::optional<ScopedEnv> path_env_;
    std::optional<ScopedCwd> cwd_;
};

// Runs `command` with /bin/sh and returns its standard output; a failing
// command throws, which fails the test with the command and its status.
std::string sh(const std::string& command);
// Single-quotes `text` for use in a shell command of a test.
std::string quoted(const std::string& text);

}  // namespace qelm::testing
