// Named temporary files of the writer, removed when an ending signal arrives.
//
// A new file content lives in an unnamed file where the file system allows
// it; it gets a name only for the instant before the rename that publishes
// it, or for the whole write where no unnamed file can be made. While such a
// name exists it is listed here, and a handler for SIGTERM, SIGHUP, SIGINT,
// SIGQUIT and SIGXFSZ (only where the signal would otherwise end the process
// as by default) removes the listed files before the signal takes effect.
// Under a guard the names also go to the helper of watchdog.hpp, which
// removes them if the process is killed outright.
//
// The list belongs to the call that writes: the outermost guard on the
// calling thread holds it, and names are listed only while one is in scope.
// A handler, on whatever thread the kernel runs it, reaches each call's list
// through a fixed table where the call publishes a snapshot that never
// changes once published, and removes only the names of its own process (a
// child the host forked keeps its parent's names).
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace qelm {

struct TemporaryNameList;

// Installs the handlers and starts the helper for its lifetime, then
// restores the earlier handlers and stops the helper. A guard nested in
// another on the same thread shares the outer one's list and installation.
class TemporaryCleanup {
public:
    TemporaryCleanup();
    TemporaryCleanup(const TemporaryCleanup&) = delete;
    TemporaryCleanup& operator=(const TemporaryCleanup&) = delete;
    ~TemporaryCleanup();

private:
    std::unique_ptr<TemporaryNameList> list_;  // null in a nested guard
};

// Lists named temporary files (full paths) before they are created, and
// unlists one once it is renamed or removed.
void add_temporary_names(std::span<const std::string> paths);
void add_temporary_name(const std::string& path);
void remove_temporary_name(const std::string& path);

// Removes from `dir` the named temporary files ("." "qelm-" and six letters
// or digits) that an earlier run killed outright (SIGKILL, power loss)
// left there in the instant between naming one and renaming it. Regular
// files only; a symbolic link or a directory of that name stays.
void remove_leftover_temporaries(const std::filesystem::path& dir);

// Removes every file listed by a call of this process. Async-signal-safe: for a signal handler of the
// host that ends the process itself.
void remove_temporary_files() noexcept;

}  // namespace qelm
