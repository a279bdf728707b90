/*
 * Process helpers for tests, built on POSIX calls. The guards restore an environment variable or
 * descriptors 1 and 2 when destroyed. in_child runs code behind fork and a pipe, so a child can
 * give up root or set limits without touching the test process. sh and quoted build and run shell
 * text for fixtures.
 */
#include "support/process.hpp"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "common/output.hpp"
#include "support/files.hpp"

namespace qelm::support {
namespace {

// Rewinds first: the writes went through descriptor 1 or 2, which share the file offset with this
// stream, so the offset sits at the end.
std::string contents(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

}  // namespace

EnvGuard::EnvGuard(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // Remembers the old value, or that there was none, so the destructor can restore either.
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    if (value)
        ::setenv(name_.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

EnvGuard::~EnvGuard() {
    if (saved_)
        ::setenv(name_.c_str(), saved_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

// Pending output is flushed before redirecting, so it reaches the real streams and not the
// capture.
OutputCapture::OutputCapture() {
    flush_out();
    std::fflush(stdout);
    std::fflush(stderr);
    out_file_ = std::tmpfile();
    err_file_ = std::tmpfile();
    saved_out_ = ::dup(1);
    saved_err_ = ::dup(2);
    ::dup2(::fileno(out_file_), 1);
    ::dup2(::fileno(err_file_), 2);
}

OutputCapture::~OutputCapture() { finish(); }

Captured OutputCapture::finish() {
    // A negative saved descriptor marks a finished capture, so the destructor after an explicit
    // finish() does nothing.
    if (saved_out_ < 0) return {};
    flush_out();
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(saved_out_, 1);
    ::dup2(saved_err_, 2);
    ::close(saved_out_);
    ::close(saved_err_);
    saved_out_ = saved_err_ = -1;
    Captured seen{contents(out_file_), contents(err_file_)};
    std::fclose(out_file_);
    std::fclose(err_file_);
    return seen;
}

Captured capture_output(const std::function<void()>& run) {
    OutputCapture capture;
    run();
    return capture.finish();
}

std::string in_child(const std::function<void()>& prepare,
                     const std::function<std::string()>& run) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "pipe failed";
    pid_t pid = ::fork();
    // The child leaves with _exit, skipping exit handlers and static destructors copied from the
    // test process; the tool's buffer is flushed first so its pending output is not lost.
    if (pid == 0) {
        ::close(pipe_fds[0]);
        prepare();
        std::string text = run();
        flush_out();
        ssize_t ignored = ::write(pipe_fds[1], text.data(), text.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string text;
    char buffer[4096];
    // End of file comes only once every write end is closed; the parent closed its own copy above,
    // and the child's closes at its exit.
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal, or one exiting non-zero (drop_root exits with 3), gives "child
    // failed" instead of its text.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
    return text;
}

void drop_root() {
    if (::geteuid() != 0) return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
}

void limit_file_size() {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
        1024, 1024
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

std::string sh(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("popen failed: " + command);
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = ::pclose(pipe);
    if (status != 0)
        throw std::runtime_error("command failed (" + std::to_string(status) + "): " + command);
    return output;
}

// Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        if (c == '\'')
            result += "'\\''";
        else
            result += c;
    }
    return result + "'";
}

void write_recorder(const std::filesystem::path& path, const std::filesystem::path& log, int status,
                    const std::string& stderr_text) {
    write_script(path, "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> " + quoted(log) +
                           "\nprintf '\\n' >> " + quoted(log) + "\nprintf '%s' " +
                           quoted(stderr_text) + " >&2\nexit " + std::to_string(status) + "\n");
}

}  // namespace qelm::support
