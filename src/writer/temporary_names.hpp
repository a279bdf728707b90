// Named temporary files of the writer, removed when an ending signal arrives.
//
// A new file content lives in an unnamed file; it gets a name (new_name.hpp)
// only from just before the rename that publishes it, one file at a time.
// While such a name exists it is listed here, and a handler for SIGTERM,
// SIGHUP, SIGINT, SIGQUIT and SIGXFSZ (only where the signal would otherwise
// end the process as by default) removes the listed files before the signal
// takes effect. A name that a kill outright (SIGKILL) leaves is removed by
// the next run that writes that file (new_name.hpp).
//
// The list belongs to the call that writes: the outermost guard on the
// calling thread holds it, and names are listed only while one is in scope.
// A handler, on whatever thread the kernel runs it, reaches each call's list
// through a fixed table where the call publishes a snapshot that never
// changes once published, and removes only the names of its own process (a
// child the host forked keeps its parent's names).
#pragma once

#include <memory>
#include <string>

namespace qelm {

struct TemporaryNameList;

// Installs the handlers for its lifetime, then restores the earlier ones. A
// guard nested in another on the same thread shares the outer one's list and
// installation.
class TemporaryCleanup {
public:
    TemporaryCleanup();
    TemporaryCleanup(const TemporaryCleanup&) = delete;
    TemporaryCleanup& operator=(const TemporaryCleanup&) = delete;
    ~TemporaryCleanup();

private:
    std::unique_ptr<TemporaryNameList> list_;  // null in a nested guard
};

// Lists a named temporary file (a full path) before it is created, and
// unlists it once it is renamed or removed.
void add_temporary_name(const std::string& path);
void remove_temporary_name(const std::string& path);

// Removes every file listed by a call of this process. Async-signal-safe:
// for a signal handler of the host that ends the process itself.
void remove_temporary_files() noexcept;

}  // namespace qelm
