// Reading a whole file. Errors are the system's own description ("Permission
// denied"); callers add the context.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace qelm {

// The whole content of a regular file. Never blocks on a FIFO or a device:
// anything but a regular file is refused ("Is a directory", "Not a regular
// file"). One allocation sized from the file; a file that grows meanwhile is
// read on to its end. A file too large to hold in memory fails with the
// system's "Cannot allocate memory" (or "File too large").
Result<std::string> read_regular_file(const std::filesystem::path& path);

// The same, checked to be UTF-8 ("stream did not contain valid UTF-8").
Result<std::string> read_text_file(const std::filesystem::path& path);

}  // namespace qelm
