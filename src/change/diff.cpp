#include "change/diff.hpp"

#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace qelm {
namespace {

// A line of the file as the diff shows it: its text, and its new text when a
// change replaces it.
struct DiffLine {
    std::string_view old_text;
    std::optional<std::string> new_text;  // made when asked for, so held here
    std::string_view ending;              // as in the file: "\r\n", "\n" or none
};

using LineMap = std::map<std::size_t, DiffLine>;

LineMap lines_of(const std::vector<const Change*>& changes) {
    LineMap lines;
    for (const Change* change : changes) {
        if (!change->selected) continue;
        std::string new_line = change->new_line();
        if (new_line == change->old_line()) continue;
        std::size_t index = change->line_index;
        std::vector<std::string_view> before = change->context_before();
        for (std::size_t k = 0; k < before.size(); ++k)
            lines.try_emplace(index - before.size() + k,
                              DiffLine{before[k], std::nullopt, change->ending_of(before[k])});
        std::vector<std::string_view> after = change->context_after();
        for (std::size_t k = 0; k < after.size(); ++k)
            lines.try_emplace(index + 1 + k,
                              DiffLine{after[k], std::nullopt, change->ending_of(after[k])});
        std::string_view old_line = change->old_line();
        lines[index] = DiffLine{old_line, std::move(new_line), change->ending_of(old_line)};
    }
    return lines;
}

// "-s,n" and "+s,n", the count left out when it is 1.
std::string range(char sign, std::size_t first, std::size_t count) {
    std::string text = sign + std::to_string(first + 1);
    if (count != 1) text += "," + std::to_string(count);
    return text;
}

// One line of a hunk: its sign, its text and the line's own ending, so that
// the lines match the file's (a "\r\n" kept; a last line without a line
// feed marked as such). A new line ends as the line it replaces.
void append_line(std::string& text, char sign, std::string_view line, std::string_view ending) {
    text.append(1, sign).append(line);
    if (ending.empty())
        text.append("\n\\ No newline at end of file\n");
    else
        text.append(ending);
}

// The lines [begin, end) of `lines`, consecutive indices, as one hunk.
std::string hunk(LineMap::const_iterator begin, LineMap::const_iterator end) {
    std::size_t first = begin->first;
    std::size_t count = static_cast<std::size_t>(std::distance(begin, end));
    std::string text = "@@ " + range('-', first, count) + " " + range('+', first, count) + " @@\n";
    for (auto it = begin; it != end;) {
        if (!it->second.new_text) {
            append_line(text, ' ', it->second.old_text, it->second.ending);
            ++it;
            continue;
        }
        auto changed_end = it;
        while (changed_end != end && changed_end->second.new_text) ++changed_end;
        for (auto c = it; c != changed_end; ++c)
            append_line(text, '-', c->second.old_text, c->second.ending);
        for (auto c = it; c != changed_end; ++c)
            append_line(text, '+', *c->second.new_text, c->second.ending);
        it = changed_end;
    }
    return text;
}

}  // namespace

std::string unified_diff(std::string_view label, bool prefixed,
                         const std::vector<const Change*>& changes) {
    const LineMap lines = lines_of(changes);
    if (lines.empty()) return {};
    std::string text = "--- " + std::string(prefixed ? "a/" : "") + std::string(label) + "\n";
    text += "+++ " + std::string(prefixed ? "b/" : "") + std::string(label) + "\n";
    for (auto begin = lines.begin(); begin != lines.end();) {
        auto end = std::next(begin);
        while (end != lines.end() && end->first == std::prev(end)->first + 1) ++end;
        text += hunk(begin, end);
        begin = end;
    }
    return text;
}

}  // namespace qelm
