#include "bump/apply.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <span>
#include <string>

#include "bump/display_path.hpp"
#include "change/lines.hpp"
#include "writer/read_record.hpp"
#include "writer/temporary_names.hpp"
#include "writer/text_file.hpp"
#include "writer/write_batch.hpp"
#include "common/file_read.hpp"
#include "common/interrupt.hpp"
#include "common/text.hpp"

namespace qelm {
namespace {

using ChangeGroup = std::span<const Change* const>;

// Whether writing the whole group at once gives what writing its changes one
// after the other would. Each separate write re-splits the file, so it must
// see the same lines as the first: no new line may hold a line break or a
// carriage return, be empty (the last line of a file without a final line
// feed would vanish) or be ill-formed UTF-8, and no line may still end in a
// carriage return before its line feed ("\r\r\n": every rewrite would take
// one more away).
bool same_in_one_write(ChangeGroup group, std::string_view text) {
    auto stable = [](const Change* change) {
        std::string_view line = change->new_line();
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
        replacements.emplace_back(change->line_index, change->new_line());
    // Stable, so the later of two changes to one line wins, as it would when
    // written one after the other.
    std::stable_sort(replacements.begin(), replacements.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return replacements;
}

// The new text of `text` with the new lines of `group` in place. Changes in
// line order (as collected) are read where they are; others are put in line
// order first.
std::string new_text_of(std::string_view text, ChangeGroup group) {
    auto by_line = [](const Change* a, const Change* b) { return a->line_index < b->line_index; };
    if (!std::is_sorted(group.begin(), group.end(), by_line))
        return replace_lines(text, replacements_of(group));
    return replace_lines(text, group.size(), [group](std::size_t i) {
        return LineReplacement{group[i]->line_index, group[i]->new_line()};
    });
}

// "  Updated {}:{}\n" for each change of `group`, allocated once at its size.
std::string updated_lines(std::string_view shown, ChangeGroup group) {
    constexpr std::string_view prefix = "  Updated ";
    std::size_t size = 0;
    for (const Change* change : group)
        size += prefix.size() + shown.size() + 2 + std::to_string(change->line_index + 1).size();
    std::string updated;
    updated.reserve(size);
    for (const Change* change : group) {
        updated.append(prefix).append(shown).push_back(':');
        updated.append(std::to_string(change->line_index + 1)).push_back('\n');
    }
    return updated;
}

// What the change's file holds now, to be rewritten: the text the change
// keeps, where that is the whole file and the file still holds exactly it
// (compared block by block rather than read again whole); otherwise the file
// read afresh into `storage`. A file that no longer holds what was read when
// the changes were collected (apart from what this run wrote to it) fails.
Result<std::string_view> current_text(const Change& change, const WriteBatch& batch,
                                      std::string& storage) {
    const std::filesystem::path& file = change.file();
    const FileStamp& read = change.read();
    auto kept = change.whole_text();
    if (kept && read.recorded && file_holds(file, read.device, read.inode, *kept)) return *kept;
    auto text = read_text_file(file);
    if (!text) return fail("Failed to read " + display_path(file) + ": " + text.error());
    struct stat st {};
    FileStamp now = ::stat(file.c_str(), &st) == 0 ? stamp_of(st, *text) : FileStamp{};
    if (check_read(read, now, batch.written()) == ReadCheck::Changed)
        return fail(display_path(file) + " changed since it was read; nothing written to it");
    storage = std::move(*text);
    return std::string_view(storage);
}

// Adds the new content of the file of `group` (selected changes of one file,
// in list order) to `batch`: one read and one write when that gives the same
// file as one write per change, and one change at a time otherwise. A file
// that no longer holds what was read when the changes were collected (apart
// from what this run wrote to it) is left alone.
Result<void> stage_group(ChangeGroup group, WriteBatch& batch) {
    const std::filesystem::path& file = group.front()->file();
    const FileStamp& read = group.front()->read();
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(file, error);
    if (!error && batch.holds(real))
        if (auto done = batch.finish(); !done) return done;
    std::string storage;
    auto text = current_text(*group.front(), batch, storage);
    if (!text) return fail(std::move(text.error()));

    if (group.size() > 1 && !same_in_one_write(group, *text)) {
        for (const Change* change : group) {
            if (auto done = batch.finish(); !done) return done;
            if (auto staged = stage_group({&change, 1}, batch); !staged) return staged;
        }
        return batch.finish();
    }

    std::string new_text = new_text_of(*text, group);
    std::string{}.swap(storage);  // each copy of a large file is dropped once done with
    std::string shown = display_path(file);
    if (!error) batch.sweep_leftovers_of(real);
    auto pending = prepare_replacement(file, new_text);
    if (!pending) return fail("Failed to write " + shown + ": " + pending.error());
    std::string{}.swap(new_text);
    return batch.add(std::move(*pending), read, shown, updated_lines(shown, group));
}

// Stages `group`; on its failure the files staged before are still written.
Result<void> stage_or_finish(ChangeGroup group, WriteBatch& batch) {
    auto staged = stage_group(group, batch);
    if (staged) return staged;
    if (auto done = batch.finish(); !done) return done;
    return staged;
}

}  // namespace

Result<void> apply_change(const Change& change) {
    TemporaryCleanup cleanup;
    WriteBatch batch;
    const Change* one = &change;
    if (auto staged = stage_or_finish({&one, 1}, batch); !staged) return staged;
    return batch.finish();
}

Result<void> apply_changes(const std::vector<Change>& changes) {
    TemporaryCleanup cleanup;
    WriteBatch batch;
    std::vector<const Change*> group;
    for (const Change& change : changes) {
        if (!change.selected) continue;
        if (!group.empty() && group.front()->file().native() != change.file().native()) {
            if (auto staged = stage_or_finish(group, batch); !staged) return staged;
            group.clear();
            if (interrupted()) return fail("Interrupted");  // between files, never inside one
        }
        group.push_back(&change);
    }
    if (!group.empty())
        if (auto staged = stage_or_finish(group, batch); !staged) return staged;
    return batch.finish();
}

}  // namespace qelm
