// The coloured, project-relative rendering of a path used in the bump
// command's messages.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qelm {

// The path below the project root (the whole path when it is not below it):
// the parent and its "/" in bold blue, the name (the last component, with any
// "/" written after it) in magenta (bold when there is no parent), then a
// reset. The colours are marks (common/terminal_text.hpp) that
// `terminal_line` turns into escape sequences when the message is printed.
std::string display_path(const std::filesystem::path& path);
// The same below `root`, the project root found once for many paths.
std::string display_path(const std::filesystem::path& path,
                         const std::optional<std::filesystem::path>& root);

}  // namespace qelm
