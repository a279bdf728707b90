// Rewriting a file in place, for a file that a rename would not replace
// soundly. Errors are the system's own description; callers add the context.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qelm {

// The name of the copy of the old content kept beside `target` while it is
// rewritten: "{name}.qelm-backup".
std::filesystem::path backup_path(const std::filesystem::path& target);

// Whether `dir` is append-only (chattr +a): a name can be made there but
// never removed or replaced, so the writer names nothing of its own there.
bool is_append_only(const std::filesystem::path& dir);

// Rewrites `target` (a real file, links resolved) with `text` without
// truncating it first. The space is reserved before any byte changes, so a
// full disk or a file size limit fails first; the old content is copied to
// backup_path (or, where that directory allows no new file or no removal,
// to a "qelm-backup-*" file in /var/tmp) and flushed before the rewrite, and that
// copy is removed once the new content is on disk. A write that fails half
// way is undone from memory. A backup left from an interrupted earlier run
// stops the rewrite:
// "{name}.qelm-backup is left from an interrupted write; compare it with the file and remove it".
Result<void> rewrite_in_place(const std::filesystem::path& target, std::string_view text);

}  // namespace qelm
