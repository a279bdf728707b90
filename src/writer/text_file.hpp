// Replacing whole files (reading is in common/file_read.hpp). Errors are the
// system's own description ("Permission denied"); callers add the context.
//
// A replacement goes in three steps, so that many files share their flushes:
// prepare_replacement writes the new content into a file beside the target
// (unnamed where the file system allows it) and starts its write-back;
// flush_pending puts the contents of many pending files on disk at once;
// publish renames each over its target. flush_directories then puts the
// renames on disk. A file that cannot be replaced by a rename (other hard
// links, a directory where no file may be created or none removed, a bind
// mount, a sticky directory of another user) is rewritten in place by
// prepare_replacement already (see in_place.hpp).
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/file_read.hpp"
#include "common/result.hpp"

namespace qelm {

// The new content of one file, written but not yet in its place.
class PendingFile {
public:
    PendingFile() = default;
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();  // drops a content that was never published

    const std::filesystem::path& target() const { return target_; }

private:
    friend Result<PendingFile> prepare_replacement(const std::filesystem::path&, std::string_view);
    friend Result<void> flush_pending(std::span<PendingFile>);
    friend Result<void> publish(PendingFile&);
    friend void plan_names(std::span<PendingFile>);
    void drop();

    std::filesystem::path target_;  // the real file, links resolved
    int fd_ = -1;                   // the new content; -1 once in place
    std::string temp_name_;         // its name where it has one
    std::string planned_name_;      // the name it is to be linked under
};

// Writes `text` as the next content of `path` (a symbolic link is followed,
// and stays a link). The target keeps its permission bits, its owner where
// allowed and its extended attributes (ACLs and labels among them). A file
// the process may not write is refused ("Permission denied"), as a plain
// write would be, even where its directory would allow a rename.
Result<PendingFile> prepare_replacement(const std::filesystem::path& path, std::string_view text);

// Puts the contents of all `files` on disk: one flush per file system.
Result<void> flush_pending(std::span<PendingFile> files);

// Chooses the names the unnamed contents of `files` are to be linked under
// just before their renames, and lists them all at once (see
// temporary_names.hpp): one message to the helper for a whole batch.
void plan_names(std::span<PendingFile> files);

// Renames the content over its target. Falls back to the in-place rewrite
// where the rename is refused (EBUSY, EPERM).
Result<void> publish(PendingFile& file);

// Flushes each directory once: the renames in it reach the disk.
Result<void> flush_directories(std::span<const std::filesystem::path> directories);

}  // namespace qelm
