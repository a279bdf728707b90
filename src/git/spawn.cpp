#include "git/spawn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "common/descriptor.hpp"
#include "common/interrupt.hpp"
#include "common/open_descriptors.hpp"
#include "common/os_error.hpp"
#include "common/output.hpp"
#include "common/sigchain.hpp"

namespace qelm {
namespace {

struct Pipe {
    FileDescriptor read_end;
    FileDescriptor write_end;
};

// Both ends close on exec: the child sees only what the file actions dup2.
int open_pipe(Pipe& pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    pipe.read_end.reset(fds[0]);
    pipe.write_end.reset(fds[1]);
    return 0;
}

class SpawnAttributes {
public:
    SpawnAttributes() { ::posix_spawnattr_init(&attr_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
    const posix_spawnattr_t* get() const { return &attr_; }

    // The host process (Python) ignores SIGPIPE and SIGXFSZ, and may ignore
    // SIGCHLD; the child gets the default dispositions back and an empty
    // signal mask, so a program such as git behaves as it would from a shell.
    int reset_signals() {
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGXFSZ);
        sigaddset(&defaults, SIGCHLD);
        sigset_t mask;
        sigemptyset(&mask);
        if (int rc = ::posix_spawnattr_setsigdefault(&attr_, &defaults)) return rc;
        if (int rc = ::posix_spawnattr_setsigmask(&attr_, &mask)) return rc;
        return ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }

private:
    posix_spawnattr_t attr_;
};

class FileActions {
public:
    FileActions() { ::posix_spawn_file_actions_init(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

    // Standard input from /dev/null, output and error into the pipes.
    int capture(int out_fd, int err_fd) {
        if (int rc = ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0))
            return rc;
        if (int rc = ::posix_spawn_file_actions_adddup2(&actions_, out_fd, 1)) return rc;
        return ::posix_spawn_file_actions_adddup2(&actions_, err_fd, 2);
    }

    // Nothing but the three standard streams reaches the child, whatever the
    // host process left open without close-on-exec. The GNU C library (2.34
    // on) closes the rest in the child with close_range; elsewhere each
    // descriptor open now without close-on-exec gets its own close action.
    int close_others() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        return ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
#else
        for (int fd : inheritable_descriptors(3))
            if (int rc = ::posix_spawn_file_actions_addclose(&actions_, fd)) return rc;
        return 0;
#endif
    }

private:
    posix_spawn_file_actions_t actions_;
};

// A host that ignores SIGCHLD (or asks for no zombies) has its children
// reaped by the system, and waitpid then finds no status to collect. The
// default disposition stands in from before the start to the end of the wait.
class ChildStatusKept {
public:
    ChildStatusKept() : push_(SIGCHLD, SignalAction{SIG_DFL}, PushWhen::children_discarded) {}

private:
    PushedSignal push_;
};

RunOutcome not_started(int error) {
    RunOutcome outcome;
    outcome.start_error = os_error_text(error);
    return outcome;
}

// Reads both pipes until each reports end of input, so that a child writing
// much to either never blocks: standard error into `outcome`, standard
// output too when `keep_output`, else read and dropped.
void drain(int out_fd, int err_fd, bool keep_output, RunOutcome& outcome) {
    std::string& err_text = outcome.stderr_text;
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    char buffer[65536];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                fds[i].fd = -1;  // poll skips negative descriptors
                continue;
            }
            if (i == 1) err_text.append(buffer, static_cast<std::size_t>(n));
            if (i == 0 && keep_output) outcome.stdout_text.append(buffer, static_cast<std::size_t>(n));
        }
    }
}

// True when the child exited with status 0; a signal counts as failure.
bool wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<char*> argv_of(std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(program.data());
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The process's environment with `extra` ("NAME=value") in place of any
// variable of the same name.
std::vector<char*> environment_with(const std::vector<std::string>& extra) {
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        std::string_view entry = *e;
        std::size_t equals = entry.find('=');
        std::string_view name = entry.substr(0, equals == entry.npos ? entry.size() : equals + 1);
        bool replaced = false;
        for (const std::string& x : extra)
            replaced = replaced || (equals != entry.npos && x.starts_with(name));
        if (!replaced) env.push_back(*e);
    }
    for (const std::string& x : extra) env.push_back(const_cast<char*>(x.c_str()));
    env.push_back(nullptr);
    return env;
}

}  // namespace

RunOutcome spawn_and_wait(std::string_view program, const std::vector<std::string>& args,
                          StreamMode mode, const std::vector<std::string>& extra_environment) {
    flush_out();
    // After Ctrl+C nothing more is started.
    if (interrupted()) return not_started(EINTR);
    // An argument holding a NUL byte would reach the program cut short.
    for (const std::string& arg : args)
        if (arg.find('\0') != std::string::npos) return not_started(EINVAL);
    std::string name(program);
    std::vector<char*> argv = argv_of(name, args);

    Pipe out_pipe;
    Pipe err_pipe;
    SpawnAttributes attributes;
    FileActions actions;
    if (int rc = attributes.reset_signals()) return not_started(rc);
    const bool captured = mode != StreamMode::inherited;
    if (captured) {
        if (int rc = open_pipe(out_pipe)) return not_started(rc);
        if (int rc = open_pipe(err_pipe)) return not_started(rc);
        if (int rc = actions.capture(out_pipe.write_end.get(), err_pipe.write_end.get()))
            return not_started(rc);
    }
    if (int rc = actions.close_others()) return not_started(rc);

    std::vector<char*> env;
    if (!extra_environment.empty()) env = environment_with(extra_environment);
    ChildStatusKept keep_status;
    pid_t pid = 0;
    if (int rc = ::posix_spawnp(&pid, name.c_str(), actions.get(), attributes.get(), argv.data(),
                                extra_environment.empty() ? environ : env.data()))
        return not_started(rc);

    RunOutcome outcome;
    outcome.started = true;
    if (captured) {
        out_pipe.write_end.reset();
        err_pipe.write_end.reset();
        drain(out_pipe.read_end.get(), err_pipe.read_end.get(),
              mode == StreamMode::output_kept, outcome);
        out_pipe.read_end.reset();
        err_pipe.read_end.reset();
    }
    outcome.success = wait_for(pid);
    return outcome;
}

}  // namespace qelm
