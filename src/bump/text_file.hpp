// Whole-file replacement (reading is in common/file_read.hpp). Errors are the
// system's own description ("Permission denied"); callers add the context.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/file_read.hpp"
#include "common/result.hpp"

namespace qelm {

// Replaces the file's content by `text` atomically: a temporary file beside
// it, flushed to disk and given the file's permission bits, is renamed over
// it. A symbolic link stays a link; its target is replaced. On failure the
// file is unchanged and no temporary file is left.
Result<void> replace_text_file(const std::filesystem::path& path, std::string_view text);

}  // namespace qelm
