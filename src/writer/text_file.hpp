// Replacing whole files (reading is in common/file_read.hpp). Errors are the
// system's own description ("Permission denied"); callers add the context.
//
// A replacement goes in three steps, so that many files share their flushes:
// prepare_replacement writes the new content into an unnamed file beside the
// target; flush_pending starts the write-back of many pending files in one
// go, then waits for each; publish names each content and renames it over
// its target, one file at a time, so at most one such name exists at any
// moment. flush_directories then puts the renames on disk. A file that cannot
// be replaced by a rename (other hard links, a directory where no file may be
// created or none removed, a bind mount, a sticky directory of another user)
// is rewritten in place (see in_place.hpp). Where the file system has no
// unnamed files, the content is kept in memory and written under its name
// by publish, flushed on its own.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/descriptor.hpp"
#include "common/file_read.hpp"
#include "common/file_stamp.hpp"
#include "common/result.hpp"
#include "writer/content_sink.hpp"
#include "writer/in_place.hpp"

namespace qelm {

// What publish did: put the content in place (or found it there already), or
// found the target changed since its content was checked and wrote nothing.
enum class PublishOutcome { Placed, TargetChanged };

// What a run of the writer finds out once rather than for every file: whether
// the target's directory is append-only (is_append_only), and the copies of
// old contents beside it and in the system's temporary directories (null:
// looked for).
struct Surroundings {
    bool append_only_directory = false;
    const CopyListing* copies = nullptr;
};

// The stages a new content goes through, in order: made (in an unnamed
// file, or in memory where the file system has none), then put in place (by
// its rename, or rewritten in place) or dropped unpublished.
enum class PendingStage {
    Unnamed,    // written into an unnamed file beside the target
    InMemory,   // kept in memory, to be written under a new name by publish
    Renamed,    // renamed over the target
    InPlace,    // the target rewritten in place (in_place.hpp)
    Dropped,    // never put in place: the target changed, or a failure
};

// The new content of one file, written but not yet in its place. Moving it
// moves its unnamed file; one never published is dropped with it.
class PendingFile {
public:
    const std::filesystem::path& target() const { return target_; }
    PendingStage stage() const { return stage_; }
    // The file and content the target holds once this is in place (the
    // file's identity is known once it is).
    const FileStamp& written() const { return written_; }

private:
    friend Result<PendingFile> prepare_resolved_replacement(std::filesystem::path,
                                                            const ContentWriter&,
                                                            const Surroundings&);
    friend Result<void> flush_pending(std::span<PendingFile>);
    friend Result<PublishOutcome> publish(PendingFile&);
    // Ends the pending stages: closes the unnamed file, frees the text.
    void leave(PendingStage next);

    std::filesystem::path target_;  // the real file, links resolved
    struct stat checked_ {};        // the target when its content was checked
    PendingStage stage_ = PendingStage::Dropped;
    FileDescriptor unnamed_;  // the content while Unnamed
    std::string text_;        // the content while InMemory
    FileStamp written_;
};

// Writes `text` as the next content of `path` (a symbolic link is followed,
// and stays a link). The target keeps its permission bits, its owner where
// allowed and its extended attributes (ACLs and labels among them). A file
// the process may not write is refused ("Permission denied"), as a plain
// write would be, even where its directory would allow a rename; so is a
// file with a copy of its old content left by an interrupted rewrite
// (in_place.hpp).
Result<PendingFile> prepare_replacement(const std::filesystem::path& path, std::string_view text);
// The same with the content put piece by piece (content_sink.hpp): written
// into the new file as it comes, its hash taken on the way, so it is never
// held whole, except for the in-place rewrite and where no unnamed file can
// be made.
Result<PendingFile> prepare_replacement(const std::filesystem::path& path,
                                        const ContentWriter& content);
// The same for a path the caller has just resolved to the real file
// (`realpath`), so that it is not resolved twice, in `around` as the caller
// found it.
Result<PendingFile> prepare_resolved_replacement(std::filesystem::path resolved,
                                                 const ContentWriter& content,
                                                 const Surroundings& around);

// Waits until the contents of all `files` are on disk. Their write-back is
// started for all of them first, back to back, so that the disk takes them
// as one stream (started one file at a time, between the writing of the
// next, each small write went to an idle disk on its own) and the waits
// overlap; only these files are flushed, never what other programs wrote.
// On a file system with one journal (ext4, XFS), as git's batch mode does,
// each content is written out and waited for without a flush of the disk's
// cache, then one full flush of the file written last per file system
// commits them all; on any other, each file is flushed (fdatasync).
Result<void> flush_pending(std::span<PendingFile> files);

// Renames the content over its target, unless the target is no longer the
// file (same device, inode, size and modification time) it was when its
// content was checked (TargetChanged: nothing written). Falls back to the in-place
// rewrite where the rename is refused (EBUSY, EPERM).
Result<PublishOutcome> publish(PendingFile& file);

// Flushes each directory once: the renames in it reach the disk.
Result<void> flush_directories(std::span<const std::filesystem::path> directories);

}  // namespace qelm
