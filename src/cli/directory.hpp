// `-C DIR`: running as if started in another directory, and back.
#pragma once

#include <string>
#include <vector>

#include "common/descriptor.hpp"
#include "common/result.hpp"

namespace qelm {

// Changes into each of `directories` in turn (a relative one from the one
// before; an empty one changes nothing), and back into the directory it
// started in when destroyed, so a later call in the same process starts
// where this one did.
class DirectoryChange {
public:
    DirectoryChange() = default;
    DirectoryChange(const DirectoryChange&) = delete;
    DirectoryChange& operator=(const DirectoryChange&) = delete;
    ~DirectoryChange();

    // "Cannot change to directory 'DIR': No such file or directory".
    Result<void> enter(const std::vector<std::string>& directories);

private:
    FileDescriptor start_;
};

}  // namespace qelm
