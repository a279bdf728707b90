// Reading a configuration file whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qelm {

// The bytes of the regular file at `path`, or nothing when it cannot be opened
// or read or is not a regular file (a directory, a FIFO, a device). Never
// blocks on a FIFO.
std::optional<std::string> read_regular_file(const std::filesystem::path& path);

}  // namespace qelm
