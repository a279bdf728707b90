// What each listed file held when its changes were collected, so that the
// writer can tell a file edited meanwhile (during the review screen) from
// one that holds what was read, or what this run itself wrote to it.
#pragma once

#include <filesystem>
#include <string_view>

namespace qelm {

enum class ReadCheck { Unchanged, Changed, NotRecorded };

// Records the content read from `path`, keyed by its real path (links
// resolved), so that a link or a second name of the file shares the record.
void record_read(const std::filesystem::path& path, std::string_view text);

// Whether `text`, read just now from the file whose real path (links
// resolved) is `real`, is what was recorded for it.
ReadCheck check_read(const std::filesystem::path& real, std::string_view text);

// After this run wrote `text` to the file at `real` (its real path): the
// record follows, for a later change of the same file.
void record_written(const std::filesystem::path& real, std::string_view text);

// Forgets everything recorded, at the start of a run.
void forget_reads();

}  // namespace qelm
