#include "bump/apply.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>

#include "bump/collect.hpp"
#include "bump/lines.hpp"
#include "bump/read_record.hpp"
#include "bump/temporary_names.hpp"
#include "bump/text_file.hpp"
#include "common/output.hpp"
#include "common/text.hpp"

namespace qelm {
namespace {

using ChangeGroup = std::span<const Change* const>;

// At most 256 new files are held open at once, and at most a quarter of
// the descriptors the process may open.
std::size_t open_file_limit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 16;
    return static_cast<std::size_t>(std::clamp<rlim_t>(limit.rlim_cur / 4, 1, 256));
}

// New file contents waiting to be flushed and renamed together.
class Batch {
public:

    // Whether a content for `file` (by its real path) is held: it must be in
    // place before the file is read again.
    bool holds(const std::filesystem::path& file) const {
        std::error_code error;
        return targets_.contains(std::filesystem::canonical(file, error));
    }

    // Clears the directory of `file` of temporary files left by a run that
    // was killed outright, once per directory and run.
    void sweep_directory_of(const std::filesystem::path& file) {
        std::error_code error;
        std::filesystem::path dir = std::filesystem::canonical(file, error).parent_path();
        if (!error && swept_.insert(dir).second) remove_leftover_temporaries(dir);
    }

    // Takes a prepared file and the lines to print once it is in place.
    Result<void> add(PendingFile file, std::string shown, std::string updated) {
        targets_.insert(file.target());
        files_.push_back(std::move(file));
        shown_.push_back(std::move(shown));
        updated_.push_back(std::move(updated));
        if (files_.size() < limit_) return {};
        return finish();
    }

    // Puts every held content on disk, renames each over its file, puts the
    // renames on disk, then prints the "Updated" lines. On a failure the
    // files renamed before it stay written and are reported.
    Result<void> finish() {
        Result<void> result = finish_files();
        files_.clear();
        targets_.clear();
        shown_.clear();
        updated_.clear();
        return result;
    }

private:
    Result<void> finish_files() {
        if (files_.empty()) return {};
        if (auto flushed = flush_pending(files_); !flushed)
            return fail("Failed to write " + shown_.front() + ": " + flushed.error());
        std::set<std::filesystem::path> directories;
        std::size_t published = 0;
        Result<void> result;
        for (; published < files_.size(); ++published) {
            if (result = publish(files_[published]); !result) {
                result = fail("Failed to write " + shown_[published] + ": " + result.error());
                break;
            }
            directories.insert(files_[published].target().parent_path());
        }
        std::vector<std::filesystem::path> list(directories.begin(), directories.end());
        if (auto flushed = flush_directories(list); !flushed && result)
            result = fail("Failed to write " + shown_.front() + ": " + flushed.error());
        for (std::size_t i = 0; i < published; ++i) out(updated_[i]);
        return result;
    }

    std::size_t limit_ = open_file_limit();
    std::vector<PendingFile> files_;
    std::set<std::filesystem::path> targets_;
    std::set<std::filesystem::path> swept_;
    std::vector<std::string> shown_;
    std::vector<std::string> updated_;
};

// Whether writing the whole group at once gives what writing its changes one
// after the other would. Each separate write re-splits the file, so it must
// see the same lines as the first: no new line may hold a line break or a
// carriage return, be empty (the last line of a file without a final line
// feed would vanish) or be ill-formed UTF-8, and no line may still end in a
// carriage return before its line feed ("\r\r\n": every rewrite would take
// one more away).
bool same_in_one_write(ChangeGroup group, std::string_view text) {
    auto stable = [](const Change* change) {
        const std::string& line = change->new_line;
        return !line.empty() && line.find_first_of("\r\n") == std::string::npos &&
               is_valid_utf8(line);
    };
    return std::all_of(group.begin(), group.end(), stable) &&
           text.find("\r\r\n") == std::string_view::npos;
}

std::vector<LineReplacement> replacements_of(ChangeGroup group) {
    std::vector<LineReplacement> replacements;
    replacements.reserve(group.size());
    for (const Change* change : group)
        replacements.emplace_back(change->line_index, change->new_line);
    // Stable, so the later of two changes to one line wins, as it would when
    // written one after the other.
    std::stable_sort(replacements.begin(), replacements.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return replacements;
}

// Adds the new content of the file of `group` (selected changes of one file,
// in list order) to `batch`: one read and one write when that gives the same
// file as one write per change, and one change at a time otherwise. A file
// that no longer holds what was read when the changes were collected (apart
// from what this run wrote to it) is left alone.
Result<void> stage_group(ChangeGroup group, Batch& batch) {
    const std::filesystem::path& file = group.front()->file;
    if (batch.holds(file))
        if (auto done = batch.finish(); !done) return done;
    auto text = read_text_file(file);
    if (!text) return fail("Failed to read " + display_path(file) + ": " + text.error());
    if (check_read(file, *text) == ReadCheck::Changed)
        return fail(display_path(file) + " changed since it was read; nothing written to it");

    if (group.size() > 1 && !same_in_one_write(group, *text)) {
        for (const Change* change : group) {
            if (auto done = batch.finish(); !done) return done;
            if (auto staged = stage_group({&change, 1}, batch); !staged) return staged;
        }
        return batch.finish();
    }

    std::string new_text = replace_lines(*text, replacements_of(group));
    std::string shown = display_path(file);
    batch.sweep_directory_of(file);
    auto pending = prepare_replacement(file, new_text);
    if (!pending) return fail("Failed to write " + shown + ": " + pending.error());
    record_written(file, new_text);
    std::string updated;
    for (const Change* change : group)
        updated += "  Updated " + shown + ":" + std::to_string(change->line_index + 1) + "\n";
    return batch.add(std::move(*pending), std::move(shown), std::move(updated));
}

// Stages `group`; on its failure the files staged before are still written.
Result<void> stage_or_finish(ChangeGroup group, Batch& batch) {
    auto staged = stage_group(group, batch);
    if (staged) return staged;
    if (auto done = batch.finish(); !done) return done;
    return staged;
}

}  // namespace

Result<void> apply_change(const Change& change) {
    TemporaryCleanup cleanup;
    Batch batch;
    const Change* one = &change;
    if (auto staged = stage_or_finish({&one, 1}, batch); !staged) return staged;
    return batch.finish();
}

Result<void> apply_changes(const std::vector<Change>& changes) {
    TemporaryCleanup cleanup;
    Batch batch;
    std::vector<const Change*> group;
    for (const Change& change : changes) {
        if (!change.selected) continue;
        if (!group.empty() && group.front()->file.native() != change.file.native()) {
            if (auto staged = stage_or_finish(group, batch); !staged) return staged;
            group.clear();
        }
        group.push_back(&change);
    }
    if (!group.empty())
        if (auto staged = stage_or_finish(group, batch); !staged) return staged;
    return batch.finish();
}

}  // namespace qelm
