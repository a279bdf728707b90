// New file contents written together: one flush for all of them, then the
// renames, then one flush per directory (see text_file.hpp).
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "writer/text_file.hpp"
#include "common/result.hpp"

namespace qelm {

// Holds up to 256 prepared files (at most a quarter of the descriptors the
// process may open) and puts them in place together.
class WriteBatch {
public:
    WriteBatch();

    // Whether a content for the file at `real` (its real path) is held: it
    // must be in place before the file is read again.
    bool holds(const std::filesystem::path& real) const;

    // Clears the directory of the file at `real` of temporary files left by
    // a run that was killed outright, once per directory and batch.
    void sweep_directory_of(const std::filesystem::path& real);

    // Takes a prepared file, its name as messages show it and the lines to
    // print once it is in place; finishes the batch when it is full.
    Result<void> add(PendingFile file, std::string shown, std::string updated);

    // Puts every held content on disk, renames each over its file, puts the
    // renames on disk, then prints the "Updated" lines. On a failure
    // ("Failed to write {}: {}") the files renamed before it stay written
    // and are reported; the rest are dropped.
    Result<void> finish();

private:
    Result<void> finish_files();

    std::size_t limit_;
    std::vector<PendingFile> files_;
    std::set<std::filesystem::path> targets_;
    std::set<std::filesystem::path> swept_;
    std::vector<std::string> shown_;
    std::vector<std::string> updated_;
};

}  // namespace qelm
