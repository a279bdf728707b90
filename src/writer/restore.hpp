// Putting back the old content of a file whose rewrite in place was
// interrupted (in_place.hpp), or discarding the copy that holds it.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace qelm {

enum class RestoreChoice {
    PutBack,  // the copy's content goes back into the file, then the copy goes
    Discard,  // the file stays as it is, the copy goes
};

// For the file `path` leads to (links followed): its copy found as every
// command finds it, then the choice carried out. PutBack writes the old
// content over the file in place (the same file: every hard link, a
// bind-mounted file and a file in a directory that takes no new file alike),
// cut to size and flushed, and only then removes the copy, so a kill at any
// moment leaves the copy for another try. Returns the line to print:
// "Put back the old content of {path} from {copy}" or "Removed {copy};
// {path} stays as it is". No copy: "No copy of {path} was left by an
// interrupted write".
Result<std::string> restore_file(const std::filesystem::path& path, RestoreChoice choice);

}  // namespace qelm
