// Whole-file reading as UTF-8 and whole-file replacement. Errors are the
// system's own description ("Permission denied"); callers add the context.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qelm {

// The whole content of a regular file, checked to be UTF-8. Never blocks on
// a FIFO or device: anything but a regular file is refused.
Result<std::string> read_text_file(const std::filesystem::path& path);

// Replaces the file's content by `text` atomically: a temporary file beside
// it, flushed to disk and given the file's permission bits, is renamed over
// it. A symbolic link stays a link; its target is replaced. On failure the
// file is unchanged and no temporary file is left.
Result<void> replace_text_file(const std::filesystem::path& path, std::string_view text);

}  // namespace qelm
