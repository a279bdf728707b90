#include "bump/apply.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "bump/display_path.hpp"
#include "change/lines.hpp"
#include "writer/read_record.hpp"
#include "writer/temporary_names.hpp"
#include "writer/text_file.hpp"
#include "writer/write_batch.hpp"
#include "common/byte_search.hpp"
#include "common/file_read.hpp"
#include "common/interrupt.hpp"
#include "common/output.hpp"
#include "common/terminal_text.hpp"
#include "common/text.hpp"
#include "config/discovery.hpp"

namespace qelm {
namespace {

// A run of the list whose selected changes are those of one file, in list
// order; the unselected changes in it do not count.
using ChangeGroup = std::span<const Change>;
// The project root that files are named below in the "Updated" lines.
using ProjectRoot = std::optional<std::filesystem::path>;

std::size_t selected_count(ChangeGroup group) {
    return static_cast<std::size_t>(
        std::count_if(group.begin(), group.end(), [](const Change& c) { return c.selected; }));
}

// Whether writing the whole group at once gives what writing its changes one
// after the other would. Each separate write re-splits the file, so it must
// see the same lines as the first: no new line may hold a line break or a
// carriage return, be empty (the last line of a file without a final line
// feed would vanish) or be ill-formed UTF-8, and no line may still end in a
// carriage return before its line feed ("\r\r\n": every rewrite would take
// one more away).
bool same_in_one_write(ChangeGroup group, std::string_view text) {
    std::string line;
    auto stable = [&line](const Change& change) {
        if (!change.selected) return true;
        line.clear();
        change.append_new_line(line);
        return !line.empty() && line.find_first_of("\r\n") == std::string::npos &&
               is_valid_utf8(line);
    };
    return std::all_of(group.begin(), group.end(), stable) &&
           find_text(text, "\r\r\n") == std::string_view::npos;
}

// The new lines of the selected changes of a group in line order, handed out
// one at a time: read where they are when the group is in line order already
// (as collected), else put in line order first. For a line changed twice the
// later change comes last, as it would be written last one after the other.
class InLineOrder final : public ReplacementCursor {
public:
    explicit InLineOrder(ChangeGroup group) : group_(group) {
        auto by_line = [](const Change* a, const Change* b) {
            return a->line_index < b->line_index;
        };
        const Change* last = nullptr;
        for (const Change& change : group) {
            if (!change.selected) continue;
            if (last && by_line(&change, last)) {
                sort(by_line);
                return;
            }
            last = &change;
        }
        skip();
    }

    std::size_t next_index() const override {
        const Change* next = peek();
        return next ? next->line_index : std::string_view::npos;
    }
    std::string_view take(std::string& scratch) override {
        scratch.clear();
        peek()->append_new_line(scratch);
        ++at_;
        skip();
        return scratch;
    }

private:
    // The next change, or none when all were handed out.
    const Change* peek() const {
        if (!sorted_.empty()) return at_ < sorted_.size() ? sorted_[at_] : nullptr;
        return at_ < group_.size() ? &group_[at_] : nullptr;
    }

    template <typename Less>
    void sort(Less less) {
        for (const Change& change : group_)
            if (change.selected) sorted_.push_back(&change);
        std::stable_sort(sorted_.begin(), sorted_.end(), less);
    }
    void skip() {
        if (sorted_.empty())
            while (at_ < group_.size() && !group_[at_].selected) ++at_;
    }

    ChangeGroup group_;
    std::vector<const Change*> sorted_;  // only when out of line order
    std::size_t at_ = 0;
};

// Puts the new content of `text` with the new lines of `group` in place,
// piece by piece: the lines joined with "\n", a final "\n" kept.
void put_new_text(std::string_view text, ChangeGroup group, ContentSink& sink) {
    InLineOrder changes(group);
    put_rewritten(text, changes, [&sink](std::string_view piece) { sink.put(piece); });
}

// "  Updated {}:{}\n" for each selected change of `group`, handed to `put` a
// block of about `content_block` bytes at a time; `shown` is the file as
// display_path shows it, its colours printed.
template <typename Put>
void each_updated_block(std::string_view shown, ChangeGroup group, Put&& put) {
    constexpr std::string_view prefix = "  Updated ";
    const std::string name = terminal_line(shown);
    std::string block;
    for (const Change& change : group) {
        if (!change.selected) continue;
        block.append(prefix).append(name).push_back(':');
        block.append(std::to_string(change.line_index + 1)).push_back('\n');
        if (block.size() < content_block) continue;
        put(block);
        block.clear();
    }
    if (!block.empty()) put(block);
}

// The "Updated" lines of a group whose lines take at most this many bytes
// are held with its file until the batch is in place; a group with more (a
// file with many changes) has its file put in place at once and its lines
// printed straight from the changes, so they are never held whole.
constexpr std::size_t held_updated_limit = std::size_t{64} << 10;

// The "Updated" lines of `group`, or none when it has more than
// held_updated_limit bytes of them.
std::optional<std::string> held_updated_lines(std::string_view shown, ChangeGroup group) {
    std::string updated;
    bool small = true;
    each_updated_block(shown, group, [&](std::string_view block) {
        small = small && updated.size() + block.size() <= held_updated_limit;
        if (small) updated.append(block);
    });
    if (!small) return std::nullopt;
    return updated;
}

// Adds the prepared file of `group` to `batch`, its "Updated" lines printed
// once it is in place.
Result<void> add_to_batch(PendingFile pending, ChangeGroup group, const std::string& shown,
                          WriteBatch& batch) {
    const FileStamp& read = group.front().read();
    if (auto updated = held_updated_lines(shown, group))
        return batch.add(std::move(pending), read, shown, std::move(*updated));
    FileStamp before = batch.written().expected(read);
    auto added = batch.add(std::move(pending), read, shown, {});
    if (added) added = batch.finish();
    // A failure after the file was put in place (flushing its directory)
    // still reports it, as for a file whose lines are held.
    bool placed = added || (read.recorded && !(batch.written().expected(read) == before));
    if (placed) each_updated_block(shown, group, [](std::string_view block) { out(block); });
    return added;
}

// What the change's file holds now, to be rewritten: the text the change
// keeps, where that is the whole file and the file still holds exactly it
// (compared block by block rather than read again whole); otherwise the file
// read afresh into `storage`. A file that no longer holds what was read when
// the changes were collected (apart from what this run wrote to it) fails.
Result<std::string_view> current_text(const Change& change, const ProjectRoot& root,
                                      const WriteBatch& batch, std::string& storage) {
    const std::filesystem::path& file = change.file();
    const FileStamp& read = change.read();
    auto kept = change.whole_text();
    if (kept && read.recorded && file_holds(file, read.device, read.inode, *kept)) return *kept;
    struct stat st {};
    auto text = read_text_file(file, &st);
    if (!text) return fail("Failed to read " + display_path(file, root) + ": " + text.error());
    FileStamp now = stamp_of(st, *text);
    if (check_read(read, now, batch.written()) == ReadCheck::Changed)
        return fail(display_path(file, root) + " changed since it was read; nothing written to it");
    storage = std::move(*text);
    return std::string_view(storage);
}

// Adds the new content of the file of `group` (selected changes of one file,
// in list order) to `batch`: one read and one write when that gives the same
// file as one write per change, and one change at a time otherwise. A file
// that no longer holds what was read when the changes were collected (apart
// from what this run wrote to it) is left alone.
Result<void> stage_group(ChangeGroup group, const ProjectRoot& root, WriteBatch& batch) {
    const std::filesystem::path& file = group.front().file();
    std::optional<std::filesystem::path> real = batch.real_path_of(file);
    if (real && batch.holds(*real))
        if (auto done = batch.finish(); !done) return done;
    std::string storage;
    auto text = current_text(group.front(), root, batch, storage);
    if (!text) return fail(std::move(text.error()));

    if (selected_count(group) > 1 && !same_in_one_write(group, *text)) {
        for (const Change& change : group) {
            if (!change.selected) continue;
            if (auto done = batch.finish(); !done) return done;
            if (auto staged = stage_group({&change, 1}, root, batch); !staged) return staged;
        }
        return batch.finish();
    }

    std::string shown = display_path(file, root);
    if (real) batch.sweep_leftovers_of(*real);
    // The new content is written as it is made, never held whole.
    auto content = [&](ContentSink& sink) { put_new_text(*text, group, sink); };
    auto pending = real ? prepare_resolved_replacement(*real, content, batch.surroundings_of(*real))
                        : prepare_replacement(file, content);
    std::string{}.swap(storage);  // each copy of a large file is dropped once done with
    if (!pending) return fail("Failed to write " + shown + ": " + pending.error());
    return add_to_batch(std::move(*pending), group, shown, batch);
}

// Stages `group`; on its failure the files staged before are still written.
Result<void> stage_or_finish(ChangeGroup group, const ProjectRoot& root, WriteBatch& batch) {
    auto staged = stage_group(group, root, batch);
    if (staged) return staged;
    if (auto done = batch.finish(); !done) return done;
    return staged;
}

}  // namespace

Result<void> apply_change(const Change& change) {
    TemporaryCleanup cleanup;
    WriteBatch batch;
    Change one = change;
    one.selected = true;
    if (auto staged = stage_or_finish({&one, 1}, find_project_root(), batch); !staged)
        return staged;
    return batch.finish();
}

Result<void> apply_changes(const std::vector<Change>& changes, const ProjectRoot& root) {
    TemporaryCleanup cleanup;
    WriteBatch batch;
    // The group so far: from its first selected change to its last.
    const Change* first = nullptr;
    const Change* last = nullptr;
    for (const Change& change : changes) {
        if (!change.selected) continue;
        if (first && first->file().native() != change.file().native()) {
            if (auto staged = stage_or_finish({first, last + 1}, root, batch); !staged)
                return staged;
            first = nullptr;
            if (interrupted()) return fail("Interrupted");  // between files, never inside one
        }
        if (!first) first = &change;
        last = &change;
    }
    if (first)
        if (auto staged = stage_or_finish({first, last + 1}, root, batch); !staged)
            return staged;
    return batch.finish();
}

}  // namespace qelm
