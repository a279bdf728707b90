#include "bump/watchdog.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qelm {
namespace {

// A record is one letter, then a path for "added", then a NUL (no path
// holds one).
constexpr char added = '+';
constexpr char none_left = '*';

// ---- the helper: after fork, system calls and plain memory only ----

// The names pending, "name\0" one after another, in memory mapped for the
// helper alone: the allocator may be locked by a thread the fork left behind.
class PendingNames {
public:
    void add(const char* name, std::size_t length) {
        if (!reserve(used_ + length + 1)) return;
        std::memcpy(data_ + used_, name, length + 1);
        used_ += length + 1;
    }

    void clear() { used_ = 0; }

    void unlink_all() const {
        for (std::size_t at = 0; at < used_; at += std::strlen(data_ + at) + 1)
            ::unlink(data_ + at);
    }

private:
    bool reserve(std::size_t size) {
        if (size <= capacity_) return true;
        std::size_t capacity = capacity_ ? capacity_ : 1 << 16;
        while (capacity < size) capacity *= 2;
        void* data = data_ ? ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE)
                           : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED) return false;
        data_ = static_cast<char*>(data);
        capacity_ = capacity;
        return true;
    }

    char* data_ = nullptr;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
};

// Handles the whole records at the start of `buffer`; returns the bytes used.
std::size_t take_records(const char* buffer, std::size_t size, PendingNames& names) {
    std::size_t start = 0;
    while (const void* end = std::memchr(buffer + start, '\0', size - start)) {
        std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(end) - buffer);
        if (stop > start + 1 && buffer[start] == added)
            names.add(buffer + start + 1, stop - start - 1);
        else if (buffer[start] == none_left)
            names.clear();
        start = stop + 1;
    }
    return start;
}

// Keeps nothing of qelm's open (its lock, its output pipes), takes no
// signal meant for qelm's process group or terminal, and ends only when
// the socket closes.
void detach(int socket) {
    ::setsid();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(sig, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(socket, 0);
    if (::close_range(1, ~0U, 0) == 0) return;
    struct rlimit limit {};
    int top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                  ? static_cast<int>(limit.rlim_cur)
                  : 65536;
    for (int fd = 1; fd < top; ++fd) ::close(fd);
}

[[noreturn]] void run_helper(int socket) {
    detach(socket);
    PendingNames names;
    char buffer[1 << 16];
    std::size_t held = 0;
    for (;;) {
        ssize_t n = ::read(0, buffer + held, sizeof buffer - held);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        held += static_cast<std::size_t>(n);
        std::size_t used = take_records(buffer, held, names);
        std::memmove(buffer, buffer + used, held - used);
        held -= used;
        if (held == sizeof buffer) held = 0;  // longer than any path: not a record
    }
    names.unlink_all();
    ::_exit(0);
}

// ---- qelm's side ----

struct Helper {
    pid_t pid = -1;
    int socket = -1;
    bool unavailable = false;  // could not start or stopped answering
};

Helper& helper() {
    static Helper state;
    return state;
}

void start_helper(Helper& state) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        state.unavailable = true;
        return;
    }
    // Not fork(): no handler a library registered for it may run here.
    pid_t pid = ::_Fork();
    if (pid == 0) run_helper(ends[1]);
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        state.unavailable = true;
        return;
    }
    state.pid = pid;
    state.socket = ends[0];
}

void send(const std::string& records) {
    Helper& state = helper();
    std::size_t sent = 0;
    while (state.socket >= 0 && sent < records.size()) {
        ssize_t n = ::send(state.socket, records.data() + sent, records.size() - sent,
                           MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            stop_watching();
            state.unavailable = true;
        } else {
            sent += static_cast<std::size_t>(n);
        }
    }
}

}  // namespace

void start_watching() {
    Helper& state = helper();
    if (state.socket < 0 && !state.unavailable) start_helper(state);
}

void watch_names(std::span<const std::string> paths) {
    if (helper().socket < 0) return;
    std::string records;
    for (const std::string& path : paths) {
        records += added;
        records += path;
        records += '\0';
    }
    send(records);
}

void forget_names() {
    if (helper().socket >= 0) send(std::string(1, none_left) + '\0');
}

void stop_watching() {
    Helper& state = helper();
    if (state.socket >= 0) ::close(state.socket);
    state.socket = -1;
    if (state.pid > 0)
        while (::waitpid(state.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    state.pid = -1;
    state.unavailable = false;
}

}  // namespace qelm
