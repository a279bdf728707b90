// The names in a directory, read once for everything a run looks for there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qelm {

// The entries of `dir` but "." and ".."; none where it cannot be listed.
std::optional<std::vector<std::string>> directory_names(const std::filesystem::path& dir);

}  // namespace qelm
