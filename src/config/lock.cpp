#include "config/lock.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

#include "config/discovery.hpp"

namespace qelm {
namespace {

int open_for_lock(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// Tries a few times when another source wins between the two reads (one was
// created or removed meanwhile); after that the last one read is used.
constexpr int attempts = 3;

// The descriptors of the locks held in this process, each plus one (0: a
// free slot): a forked child closes them first thing. More locks than
// slots (calls on many threads at once) stay open in a child, as without
// this table.
std::array<std::atomic<int>, 64> held_locks{};

// In a forked child: async-signal-safe, as fork requires.
void close_held_locks_in_child() {
    for (auto& slot : held_locks)
        if (int held = slot.load(); held > 0) ::close(held - 1);
}

void note_held(int fd) {
    static std::once_flag installed;
    std::call_once(installed, [] { ::pthread_atfork(nullptr, nullptr, close_held_locks_in_child); });
    for (auto& slot : held_locks) {
        int free = 0;
        if (slot.compare_exchange_strong(free, fd + 1)) return;
    }
}

// Before the descriptor is closed: a child forked after this keeps it
// until the parent closes it, but never closes another file that took its
// number.
void forget_held(int fd) {
    for (auto& slot : held_locks) {
        int held = fd + 1;
        if (slot.compare_exchange_strong(held, 0)) return;
    }
}

}  // namespace

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::move(other.fd_);
    }
    return *this;
}

DirectoryLock::~DirectoryLock() { release(); }

void DirectoryLock::release() {
    if (fd_.get() < 0) return;
    forget_held(fd_.get());
    fd_.reset();
}

DirectoryLock::Outcome DirectoryLock::acquire(const std::filesystem::path& directory,
                                              const std::filesystem::path& fallback) {
    FileDescriptor fd(open_for_lock(directory));
    if (fd.get() < 0) fd.reset(open_for_lock(fallback));
    if (fd.get() < 0) return Outcome::unsupported;
    int rc;
    do rc = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) return errno == EWOULDBLOCK ? Outcome::busy : Outcome::unsupported;
    release();
    note_held(fd.get());
    fd_ = std::move(fd);
    return Outcome::locked;
}

Result<std::optional<LockedConfig>> load_configuration_locked() {
    auto first = load_configuration_with_source();
    if (!first) return fail(std::move(first.error()));
    std::optional<LoadedConfig> loaded = std::move(*first);
    for (int attempt = 0; loaded && attempt < attempts; ++attempt) {
        std::filesystem::path directory = loaded->source.parent_path();
        DirectoryLock lock;
        switch (lock.acquire(directory, loaded->source)) {
            case DirectoryLock::Outcome::busy: {
                std::filesystem::path root = find_project_root().value_or(directory);
                return fail("another qelm bump is running in " + root.string());
            }
            case DirectoryLock::Outcome::unsupported:
                return LockedConfig{std::move(loaded->config), {}};
            case DirectoryLock::Outcome::locked: break;
        }
        // Read again: another bump may have ended between the first read and the lock.
        auto again = load_configuration_with_source();
        if (!again) return fail(std::move(again.error()));
        if (!*again) return std::nullopt;
        bool same = (*again)->source.parent_path() == directory;
        loaded = std::move(*again);
        if (same) return LockedConfig{std::move(loaded->config), std::move(lock)};
    }
    if (!loaded) return std::nullopt;
    return LockedConfig{std::move(loaded->config), {}};
}

}  // namespace qelm
