// The process around a unit test: environment variables, the standard
// streams, forked children, and a shell for setting up fixtures.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qelm::support {

// Sets (or unsets, with nothing) one environment variable until destroyed.
class EnvGuard {
public:
    EnvGuard(std::string name, std::optional<std::string> value);
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard();

private:
    std::string name_;
    std::optional<std::string> saved_;
};

struct Captured {
    std::string out;
    std::string err;
};

// Points file descriptors 1 and 2 at temporary files until finish() (or
// destruction), flushing the tool's own output buffer on both edges.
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

// What `run` wrote to file descriptors 1 and 2.
Captured capture_output(const std::function<void()>& run);

// Runs `run` in a forked child (after `prepare`) and returns the text it
// produced; a child that crashed gives "child failed".
std::string in_child(const std::function<void()>& prepare, const std::function<std::string()>& run);

// For a forked child: gives up root, so that file permissions apply to it.
void drop_root();

// For a forked child: no file may grow beyond 1 KiB, and a write past that
// fails with "File too large" (SIGXFSZ ignored).
void limit_file_size();

// Runs `command` with /bin/sh and returns its standard output; a failing
// command throws, which fails the test with the command and its status.
std::string sh(const std::string& command);
// Single-quotes `text` for use in a shell command of a test.
std::string quoted(const std::string& text);

// A script that appends its arguments to `log`, each as "[arg]", one call a
// line, then writes `stderr_text` to standard error and exits with `status`.
void write_recorder(const std::filesystem::path& path, const std::filesystem::path& log,
                    int status = 0, const std::string& stderr_text = "");

}  // namespace qelm::support
