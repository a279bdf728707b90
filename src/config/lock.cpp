#include "config/lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

DirectoryLock::Outcome DirectoryLock::acquire(const std::filesystem::path& directory,
                                              const std::filesystem::path& fallback) {
    FileDescriptor fd(open_for_lock(directory));
    if (fd.get() < 0) fd.reset(open_for_lock(fallback));
    if (fd.get() < 0) return Outcome::unsupported;
    int rc;
    do rc = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) return errno == EWOULDBLOCK ? Outcome::busy : Outcome::unsupported;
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
