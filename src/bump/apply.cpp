#include "bump/apply.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "bump/display_path.hpp"
#include "bump/lines.hpp"
#include "bump/text_file.hpp"
#include "common/interrupt.hpp"
#include "common/output.hpp"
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

// Rewrites the file of `group` (selected changes of one file, in list order)
// with one read and one write when that gives the same file as one write per
// change, and one change at a time otherwise.
Result<void> apply_group(ChangeGroup group) {
    const std::filesystem::path& file = group.front()->file();
    auto text = read_text_file(file);
    if (!text) return fail("Failed to read " + display_path(file) + ": " + text.error());

    if (group.size() > 1 && !same_in_one_write(group, *text)) {
        for (const Change* change : group)
            if (auto applied = apply_change(*change); !applied) return applied;
        return {};
    }

    auto written = replace_text_file(file, replace_lines(*text, replacements_of(group)));
    if (!written) return fail("Failed to write " + display_path(file) + ": " + written.error());
    std::string shown = display_path(file);
    for (const Change* change : group)
        out("  Updated " + shown + ":" + std::to_string(change->line_index + 1) + "\n");
    return {};
}

}  // namespace

Result<void> apply_change(const Change& change) {
    const Change* one = &change;
    return apply_group({&one, 1});
}

Result<void> apply_changes(const std::vector<Change>& changes) {
    std::vector<const Change*> group;
    for (const Change& change : changes) {
        if (!change.selected) continue;
        if (!group.empty() && group.front()->file().native() != change.file().native()) {
            if (auto applied = apply_group(group); !applied) return applied;
            group.clear();
            if (interrupted()) return fail("Interrupted");  // between files, never inside one
        }
        group.push_back(&change);
    }
    if (group.empty()) return {};
    return apply_group(group);
}

}  // namespace qelm
