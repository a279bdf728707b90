// Named temporary files of the writer, removed when an ending signal arrives.
//
// A new file content lives in an unnamed file; it gets a name (new_name.hpp)
// only from just before the rename that publishes it, one file at a time.
// While such a name exists it is listed here, and a handler for SIGTERM,
// SIGHUP, SIGINT, SIGQUIT and SIGXFSZ (only where the signal would otherwise
// end the process as by default) removes the listed files before the signal
// takes effect. A name that a kill outright (SIGKILL) leaves is removed by
// the next run that writes that file (new_name.hpp).
#pragma once

#include <filesystem>
#include <string>

namespace qelm {

// Installs the handlers for its lifetime, then restores the earlier ones.
// Nested guards share one installation.
class TemporaryCleanup {
public:
    TemporaryCleanup();
    TemporaryCleanup(const TemporaryCleanup&) = delete;
    TemporaryCleanup& operator=(const TemporaryCleanup&) = delete;
    ~TemporaryCleanup();
};

// Lists a named temporary file (a full path) before it is created, and
// unlists it once it is renamed or removed.
void add_temporary_name(const std::string& path);
void remove_temporary_name(const std::string& path);

// Removes every listed file. Async-signal-safe: for a signal handler of the
// host that ends the process itself.
void remove_temporary_files() noexcept;

}  // namespace qelm
