#include "writer/watchdog.hpp"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace qelm {
namespace {

// The helper is a process of its own that shares qelm's memory (a clone
// with CLONE_VM, as posix_spawn makes before it execs): starting it costs
// the same whatever qelm's size, where a fork would copy the page tables
// of a large host. It reads the names from that memory once qelm is gone,
// so nothing is sent to it.

constexpr std::size_t region_size = std::size_t{4} << 20;  // reserved, touched as used
constexpr std::size_t stack_size = std::size_t{64} << 10;

// At the start of the region. The records follow it: the length of a name
// (4 bytes), the name and a NUL, padded to 4 bytes. `length` covers whole
// records only: qelm writes a record, then publishes the new length.
struct Shared {
    std::size_t length = 0;  // read and written atomically
    int read_end = -1;
    int write_end = -1;
};

constexpr std::size_t records_at = (sizeof(Shared) + 7) & ~std::size_t{7};

char* records(Shared* shared) { return reinterpret_cast<char*>(shared) + records_at; }

// ---- the helper: system calls and its own stack only ----
//
// It runs on qelm's memory and with qelm's thread pointer, so it calls no
// library function that keeps state and is left out of the sanitizers'
// and the fuzzer's instrumentation (their per-thread state is qelm's).
// Its calls fail only where nothing reads the error any more (qelm gone,
// or waiting for it).
#if defined(__clang__)
#define HELPER_CODE __attribute__((no_sanitize("address", "undefined", "coverage")))
#else
#define HELPER_CODE __attribute__((no_sanitize("address", "undefined"), no_sanitize_coverage))
#endif

HELPER_CODE int run_helper(void* argument) {
    auto* shared = static_cast<Shared*>(argument);
    int in = shared->read_end;
    ::syscall(SYS_close, shared->write_end);
    // Out of qelm's session: a signal to its process group or terminal
    // does not reach here. Every signal stays blocked (the mask qelm held
    // while cloning).
    ::syscall(SYS_setsid);
#ifdef SYS_close_range
    // Keeps nothing of qelm's open: its lock, its output pipes.
    if (in > 0) ::syscall(SYS_close_range, 0U, static_cast<unsigned>(in - 1), 0U);
    ::syscall(SYS_close_range, static_cast<unsigned>(in + 1), ~0U, 0U);
#endif
    // The pipe reads end-of-file once qelm has closed it or is gone.
    char byte = 0;
    bool ended = false;
    for (int failures = 0; !ended && failures < 100;) {
        long n = ::syscall(SYS_read, in, &byte, 1);
        ended = n == 0;
        failures += n < 0;
    }
    if (!ended) return 0;  // not the end it waits for: remove nothing
    std::size_t length = __atomic_load_n(&shared->length, __ATOMIC_ACQUIRE);
    const char* at = reinterpret_cast<const char*>(shared) + records_at;
    for (std::size_t offset = 0; offset < length;) {
        std::uint32_t size = *reinterpret_cast<const std::uint32_t*>(at + offset);
        ::syscall(SYS_unlinkat, AT_FDCWD, at + offset + 4, 0);
        offset += (4 + size + 1 + 3) & ~std::size_t{3};
    }
    return 0;
}

// ---- qelm's side ----

struct Helper {
    pid_t pid = -1;
    int pipe = -1;  // the write end; closing it ends the helper
    Shared* shared = nullptr;
    void* stack = nullptr;
    std::size_t used = 0;  // what shared->length says
    bool unavailable = false;
};

Helper& helper() {
    static Helper state;
    return state;
}

void* map(std::size_t size, int flags) {
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void release(Helper& state) {
    if (state.shared) ::munmap(state.shared, region_size);
    if (state.stack) ::munmap(state.stack, stack_size);
    state = Helper{};
}

pid_t clone_helper(Helper& state) {
    // Every signal blocked across the clone, so that the helper starts with
    // none that could run a handler of qelm's on the shared memory.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    pid_t pid = ::clone(run_helper, static_cast<char*>(state.stack) + stack_size,
                        CLONE_VM | SIGCHLD, state.shared);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return pid;
}

void start_helper(Helper& state) {
    state.shared = static_cast<Shared*>(map(region_size, MAP_NORESERVE));
    state.stack = map(stack_size, MAP_STACK);
    int ends[2] = {-1, -1};
    if (!state.shared || !state.stack || ::pipe2(ends, O_CLOEXEC) != 0) {
        release(state);
        state.unavailable = true;
        return;
    }
    Shared* shared = new (state.shared) Shared{};
    shared->read_end = ends[0];
    shared->write_end = ends[1];
    state.pid = clone_helper(state);
    ::close(ends[0]);
    state.pipe = ends[1];
    if (state.pid < 0) {
        ::close(ends[1]);
        release(state);
        state.unavailable = true;
    }
}

}  // namespace

void start_watching() {
    Helper& state = helper();
    if (state.pid < 0 && !state.unavailable) start_helper(state);
}

void watch_names(std::span<const std::string> paths) {
    Helper& state = helper();
    if (!state.shared) return;
    char* at = records(state.shared);
    for (const std::string& path : paths) {
        std::size_t size = (4 + path.size() + 1 + 3) & ~std::size_t{3};
        if (records_at + state.used + size > region_size) break;  // beyond any real batch
        auto length = static_cast<std::uint32_t>(path.size());
        std::memcpy(at + state.used, &length, 4);
        std::memcpy(at + state.used + 4, path.c_str(), path.size() + 1);
        state.used += size;
    }
    __atomic_store_n(&state.shared->length, state.used, __ATOMIC_RELEASE);
}

void forget_names() {
    Helper& state = helper();
    if (!state.shared) return;
    __atomic_store_n(&state.shared->length, 0, __ATOMIC_RELEASE);
    state.used = 0;
}

void stop_watching() {
    Helper& state = helper();
    if (state.pipe >= 0) ::close(state.pipe);
    // The helper shares this memory: it is unmapped only once the helper
    // has ended (ECHILD: reaped already, by a host that ignores SIGCHLD).
    while (state.pid > 0) {
        pid_t done = ::waitpid(state.pid, nullptr, 0);
        if (done == state.pid || (done < 0 && errno == ECHILD)) break;
    }
    release(state);
}

}  // namespace qelm
