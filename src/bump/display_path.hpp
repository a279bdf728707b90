// The coloured, project-relative rendering of a path used in the bump
// command's messages.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qelm {

// The path below the project root (the whole path when it is not below it):
// the parent and its "/" in bold blue, the name in magenta (bold when there is
// no parent), then a reset.
std::string display_path(const std::filesystem::path& path);
// The same below `root`, the project root found once for many paths.
std::string display_path(const std::filesystem::path& path,
                         const std::optional<std::filesystem::path>& root);

}  // namespace qelm
