// Rewriting a file in place, for a file that a rename would not replace
// soundly. Errors are the system's own description; callers add the context.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/result.hpp"

struct stat;

namespace qelm {

// The name of the copy of the old content kept beside `target` while it is
// rewritten: "{name}.qelm-backup".
std::filesystem::path backup_path(const std::filesystem::path& target);

// The name of that copy where the file's directory takes no new file: in
// `dir` (/var/tmp, else /tmp), named after the file's identity,
// "qelm-backup-{device}-{inode}", so the next run finds it from the file.
std::filesystem::path spare_backup_path(const std::filesystem::path& dir, dev_t device,
                                        ino_t inode);

// Whether `dir` is append-only (chattr +a): a name can be made there but
// never removed or replaced, so the writer names nothing of its own there.
bool is_append_only(const std::filesystem::path& dir);

// The copies of old contents in the directories a run checks files of, each
// listed once, for a run that checks many files: a check then looks only
// for a copy listed. A directory is listed when a second file needs it (a
// run of one file lists nothing), unless the caller's own listing of it was
// taken; one not listed (or that could not be) is looked in for every file.
class CopyListing {
public:
    // Notes that `target`'s copies are about to be looked for: beside it, in
    // /var/tmp and in /tmp.
    void note(const std::filesystem::path& target);
    // Takes `names`, the entries of `dir` as the caller listed them, as the
    // listing of `dir`.
    void take(const std::filesystem::path& dir, const std::vector<std::string>& names);
    // Whether a file named `copy` may exist.
    bool may_exist(const std::filesystem::path& copy) const;

private:
    void use(const std::filesystem::path& dir);

    std::unordered_map<std::string, int> uses_;  // by directory
    std::unordered_set<std::string> listed_;
    std::unordered_set<std::string> copies_;  // found in them
};

// The copy of its old content that an interrupted rewrite left of `target`
// (`st` describes it, links resolved), beside it or in /var/tmp or /tmp
// (there only a copy of this user's own counts; `listing`, where given,
// says which may exist); none where there is none.
std::optional<std::filesystem::path> leftover_copy(const std::filesystem::path& target,
                                                   const struct stat& st,
                                                   const CopyListing* listing = nullptr);

// Refuses a file that has such a copy, naming qelm's own commands that put
// the old content back or discard the copy, the file's name quoted for the
// shell: "{copy} holds the content {name} had before an interrupted write; to
// put it back: qelm restore {target}; to keep {name} as it is: qelm restore
// --discard {target}".
Result<void> check_no_leftover_copy(const std::filesystem::path& target, const struct stat& st,
                                    const CopyListing* listing = nullptr);

// The same for the file `path` leads to; a path that leads to no file passes.
Result<void> check_no_leftover_copy(const std::filesystem::path& path);

// Whether `a` and `b` describe one file with no change between them: the
// same device, inode, size, modification and change times.
bool same_file(const struct stat& a, const struct stat& b);

// What rewrite_in_place did: rewrote the file, or found it changed and wrote
// nothing.
enum class InPlaceOutcome { Rewritten, TargetChanged };

// Rewrites `target` (a real file, links resolved) with `text` without
// truncating it first. Neither its size nor its bytes change before its whole
// old content is on disk in a copy under a name the next run looks for:
// first the space is reserved without changing the size (where the file
// system can), so a full disk or a file size limit mostly fails before
// anything is written; then the copy is written unnamed, flushed and only
// then named (backup_path, or spare_backup_path where that directory allows
// no new file or no removal), readable by this user only; then the new
// content goes over the old, is cut to size and flushed; only then is the
// copy removed. A write that fails half way is undone from memory, and the
// copy stays where even that fails. With `expected`, a file opened that is
// not the same_file as it is left alone (TargetChanged).
Result<InPlaceOutcome> rewrite_in_place(const std::filesystem::path& target,
                                        std::string_view text,
                                        const struct stat* expected = nullptr);

}  // namespace qelm
