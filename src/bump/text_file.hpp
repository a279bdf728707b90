// Whole-file replacement (reading is in common/file_read.hpp). Errors are the
// system's own description ("Permission denied"); callers add the context.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/file_read.hpp"
#include "common/result.hpp"

namespace qelm {

// Replaces the file's content by `text`: a temporary file beside it, flushed
// to disk and given the file's permission bits, is renamed over it, so a
// failure leaves the file unchanged and no temporary file behind. A symbolic
// link stays a link; its target is replaced. A file with other hard links, or
// one in a directory where no file may be created, is truncated and rewritten
// in place instead: a failure part-way through that can leave it cut short.
Result<void> replace_text_file(const std::filesystem::path& path, std::string_view text);

}  // namespace qelm
