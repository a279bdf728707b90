// New file contents written together: their write-back started together,
// one wait for all of them, then the renames one file at a time
// (see text_file.hpp). The directories renamed into are flushed once a run,
// when it finishes, not once a batch.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/file_stamp.hpp"
#include "common/path_order.hpp"
#include "common/result.hpp"
#include "writer/in_place.hpp"
#include "writer/read_record.hpp"
#include "writer/real_path.hpp"
#include "writer/text_file.hpp"

namespace qelm {

// Holds up to 1024 prepared files (at most a quarter of the descriptors the
// process may open) and puts them in place together. It lives for one run of
// the writer and keeps what that run wrote.
class WriteBatch {
public:
    WriteBatch();
    // Files already put in place when a run stops early (an interrupt, an
    // error the caller returns without finish) are still flushed and
    // reported; held contents are dropped.
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // Whether a content for the file at `real` (its real path) is held: it
    // must be in place before the file is read again.
    bool holds(const std::filesystem::path& real) const;

    // The real path of `file` (real_path.hpp), each directory resolved once.
    std::optional<std::filesystem::path> real_path_of(const std::filesystem::path& file) {
        return real_paths_.of(file);
    }
    // What the file at `real` is written amid (text_file.hpp): each
    // directory looked at once a run, and listed once for the copies of old
    // contents in it, as are /var/tmp and /tmp (in_place.hpp).
    Surroundings surroundings_of(const std::filesystem::path& real);
    // Removes the new names of the file at `real` (new_name.hpp) that a run
    // killed outright left beside it. Each directory is listed once a run.
    void sweep_leftovers_of(const std::filesystem::path& real);

    // What this run has written so far (read_record.hpp).
    const WrittenFiles& written() const { return written_; }

    // Takes a prepared file, the stamp of the read its content came from, its
    // name as messages show it and the lines to print once it is in place;
    // puts the batch in place when it is full (its renames reach the disk,
    // and its lines are printed, with the next finish).
    Result<void> add(PendingFile file, const FileStamp& read, std::string shown,
                     std::string updated);

    // Puts every held content on disk and renames each over its file, then
    // flushes each directory renamed into since the last finish, once, and
    // prints the "Updated" lines of every file put in place meanwhile. On a
    // failure ("Failed to write {}: {}", or "{} changed since it was read;
    // nothing written to it" for a file changed in the meantime) the files
    // renamed before it stay written and are reported; the rest are dropped.
    Result<void> finish();

private:
    // What a run finds out once of each directory it writes into.
    struct Directory {
        std::vector<std::string> leftovers;  // new names a killed run left
        bool append_only = false;
    };
    struct Held {
        FileStamp read;
        std::string shown;
        std::string updated;
    };

    Directory& directory_of(const std::filesystem::path& real);
    Result<void> put_in_place();
    Result<void> settle();

    std::size_t limit_;
    std::vector<PendingFile> files_;
    std::vector<Held> held_;  // for each of files_
    std::unordered_set<std::string> targets_;  // real paths
    std::set<std::filesystem::path, PathLess> renamed_into_;  // directories, since the last settle
    std::string updated_;  // the lines of the files in place, since the last settle
    std::string first_shown_;  // the first of them, for a failed directory flush
    RealPaths real_paths_;
    std::unordered_map<std::string, Directory> directories_;  // by real path
    CopyListing copies_;
    WrittenFiles written_;
};

}  // namespace qelm
