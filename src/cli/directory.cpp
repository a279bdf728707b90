#include "cli/directory.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "common/os_error.hpp"

namespace qelm {

DirectoryChange::~DirectoryChange() {
    if (start_.get() >= 0 && ::fchdir(start_.get()) != 0) {
        // The start directory is gone: nothing left to go back to.
    }
}

Result<void> DirectoryChange::enter(const std::vector<std::string>& directories) {
    for (const std::string& directory : directories) {
        if (directory.empty()) continue;
        if (start_.get() < 0) start_.reset(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // No directory name holds a NUL: the system would see only the part before it.
        bool nameable = directory.find('\0') == std::string::npos;
        if (nameable && ::chdir(directory.c_str()) == 0) continue;
        int code = nameable ? errno : ENOENT;
        return fail("Cannot change to directory '" + directory + "': " + os_error_text(code));
    }
    return {};
}

}  // namespace qelm
