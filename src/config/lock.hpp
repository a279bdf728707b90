// One bump at a time per project: an exclusive advisory lock (flock) on the
// directory that holds the configuration source, taken before the current
// version is read and held until the bump ends. No lock file is created, and
// the lock goes with the process however it ends.
//
// The directory is locked rather than the file because a bump may itself
// replace the configuration file (through a rename, so a new inode) while it
// still has its git steps to run.
#pragma once

#include <filesystem>
#include <optional>

#include "common/descriptor.hpp"
#include "common/result.hpp"
#include "config/config.hpp"
#include "config/load.hpp"

namespace qelm {

// An exclusive flock held while the object lives. A child the host forks
// meanwhile (from any thread) does not keep it: the child's copy of the
// descriptor is closed as the child starts (pthread_atfork), so the lock
// ends with this object whatever the child does.
class DirectoryLock {
public:
    enum class Outcome { locked, busy, unsupported };

    DirectoryLock() = default;
    DirectoryLock(DirectoryLock&& other) noexcept = default;
    DirectoryLock& operator=(DirectoryLock&& other) noexcept;
    ~DirectoryLock();

    // Without waiting. `unsupported`: the directory (and, failing that, the
    // file `fallback`) cannot be opened or the file system has no locks.
    Outcome acquire(const std::filesystem::path& directory, const std::filesystem::path& fallback);

private:
    void release();

    FileDescriptor fd_;  // closing the only descriptor releases the lock
};

struct LockedConfig {
    Config config;
    DirectoryLock lock;
};

// The configuration read again under the lock on its source's directory;
// nothing when there is no configuration. Another bump holding the lock:
// "another qelm bump is running in {root}". Where the file system has no
// locks the bump goes on without one.
Result<std::optional<LockedConfig>> load_configuration_locked();

}  // namespace qelm
