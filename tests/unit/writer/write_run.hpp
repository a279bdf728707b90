// A run of the writer over whole new contents, as a bump makes one: one
// batch, each file's leftover new names swept and its content prepared amid
// what the batch found of its directory, then the batch finished.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qelm::support {

struct NewContent {
    std::filesystem::path file;  // below the working directory, as shown
    std::string text;
};

// What the run printed ("  Updated {file}" once each file is in place), then
// "ok" or its error ("Failed to write {file}: {error}").
std::string write_run(const std::vector<NewContent>& contents);

}  // namespace qelm::support
