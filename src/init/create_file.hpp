// A new file that appears whole or not at all, and never in place of an
// existing one.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace qelm {

// Writes `text` to an unnamed file in the directory of `path`, flushes it to
// disk, then gives it the name `path`; fails with "File exists" when the name
// is taken, and leaves nothing behind on any failure. Where the file system
// has no unnamed files, the file is created under its name exclusively and
// removed again if writing fails.
Result<void> create_new_file(const std::filesystem::path& path, std::string_view text);

}  // namespace qelm
