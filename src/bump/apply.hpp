// Writing selected changes back into their files.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "change/change.hpp"
#include "common/result.hpp"

namespace qelm {

// Rewrites one line of the change's file: the file is read again, line
// `line_index` (if the file still has it) becomes `new_line`, the lines are
// joined with "\n" (a final "\n" kept), and the file is replaced whole
// (text_file.hpp), its new content written as it is made. Prints "  Updated {}:{}\n". A file whose path no longer
// leads to the file and content the change was read from (its stamp,
// read_record.hpp), apart from what the same call wrote to it, is not
// written: "{} changed since it was read; nothing written to it". A change
// built without a stamp is written without that check.
Result<void> apply_change(const Change& change);

// The selected changes, in list order, with the same result and output as
// apply_change on each; consecutive changes of one file share one read and
// one write, and the files share their flushes (write_batch.hpp), so each
// "Updated" line comes once its file is in place and on disk. What the call
// wrote is known to the later changes of the same call only. Stops at the
// first failure; files written before stay written. Paths below `root` are
// shown relative to it.
Result<void> apply_changes(const std::vector<Change>& changes,
                           const std::optional<std::filesystem::path>& root);

}  // namespace qelm
