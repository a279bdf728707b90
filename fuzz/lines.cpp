// A file's text, an old and a new version text: the lines found, their
// context and the rewrite agree with a plain reading of the line rule, and
// the rewrite changes nothing but the chosen lines and the line endings.
//
// Input: one byte choosing the context size and the lines to rewrite, then
// the old text, a NUL, the new text, a NUL, and the file's text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bump/lines.hpp"
#include "check.hpp"
#include "common/text.hpp"

namespace {

using namespace qelm;
using fuzz::require;

struct Input {
    std::uint8_t choice = 0;
    std::string_view old_text;
    std::string_view new_text;
    std::string_view text;
};

std::optional<Input> parse_input(std::string_view data) {
    if (data.empty()) return std::nullopt;
    Input in;
    in.choice = static_cast<std::uint8_t>(data[0]);
    data.remove_prefix(1);
    std::size_t first = data.find('\0');
    if (first == std::string_view::npos) return std::nullopt;
    std::size_t second = data.find('\0', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    in.old_text = data.substr(0, first);
    in.new_text = data.substr(first + 1, second - first - 1);
    in.text = data.substr(second + 1);
    return in;
}

// The line rule read plainly, one byte at a time.
std::vector<std::string> reference_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// What a file of `text` holds after its lines became `lines`.
std::string join(const std::vector<std::string>& lines, std::string_view text) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
    if (!text.empty() && text.back() == '\n') joined += '\n';
    return joined;
}

bool same(const std::vector<std::string_view>& found, const std::vector<std::string>& expected,
          std::size_t from, std::size_t to) {
    if (found.size() != to - from) return false;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (found[i] != expected[from + i]) return false;
    return true;
}

void check_split(std::string_view text, const std::vector<std::string>& lines) {
    auto split = split_lines(text);
    require(same(split, lines, 0, lines.size()), "split_lines differs from the line rule");
}

void check_matches(const Input& in, const std::vector<LineMatch>& matches,
                   const std::vector<std::string>& lines) {
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(in.old_text) != std::string::npos) expected.push_back(i);
    require(matches.size() == expected.size(), "a different number of matching lines");
    const std::size_t context = in.choice & 7;
    for (std::size_t k = 0; k < matches.size(); ++k) {
        const std::size_t i = matches[k].index;
        require(i == expected[k], "a match names the wrong line");
        require(line_text(in.text, matches[k].line) == lines[i], "a match spans the wrong text");
        const std::size_t first = i > context ? i - context : 0;
        const std::size_t last = std::min(lines.size(), i + 1 + context);
        require(same(lines_before(in.text, matches[k].line.begin, context), lines, first, i),
                "wrong context before");
        require(same(lines_after(in.text, matches[k].line.next, context), lines, i + 1, last),
                "wrong context after");
    }
}

// Each change written on its own: the file read again, split, one line put
// in, joined; as the writer does when it cannot write them all at once.
std::string one_at_a_time(std::string_view text, const std::vector<LineReplacement>& changes) {
    std::string current(text);
    for (const LineReplacement& change : changes) current = replace_lines(current, {change});
    return current;
}

// When no new line is empty, holds a line break or breaks UTF-8, and no line
// ends in a carriage return before its line feed, writing every change at
// once gives the same file as writing them one at a time.
bool one_write_is_enough(std::string_view text, const std::vector<std::string>& new_lines) {
    if (!is_valid_utf8(text) || text.find("\r\r\n") != std::string_view::npos) return false;
    for (const std::string& line : new_lines)
        if (line.empty() || line.find_first_of("\r\n") != std::string::npos || !is_valid_utf8(line))
            return false;
    return true;
}

void check_rewrite(const Input& in, const std::vector<LineMatch>& matches,
                   std::vector<std::string> lines) {
    std::vector<std::string> new_lines;
    std::vector<std::size_t> chosen;
    for (std::size_t k = 0; k < matches.size(); ++k) {
        if (!((in.choice >> (3 + k % 5)) & 1)) continue;
        const std::size_t i = matches[k].index;
        new_lines.push_back(replace_all(lines[i], in.old_text, in.new_text));
        chosen.push_back(i);
    }
    std::vector<LineReplacement> replacements;
    for (std::size_t k = 0; k < chosen.size(); ++k) replacements.emplace_back(chosen[k], new_lines[k]);
    std::string rewritten = replace_lines(in.text, replacements);

    for (std::size_t k = 0; k < chosen.size(); ++k) lines[chosen[k]] = new_lines[k];
    require(rewritten == join(lines, in.text), "the rewrite changed more than the chosen lines");
    if (!replacements.empty() && one_write_is_enough(in.text, new_lines))
        require(rewritten == one_at_a_time(in.text, replacements),
                "one write differs from one write per change");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto in = parse_input({reinterpret_cast<const char*>(data), size});
    if (!in) return 0;
    const std::vector<std::string> lines = reference_lines(in->text);
    check_split(in->text, lines);
    if (in->old_text.empty()) return 0;
    auto matches = find_matching_lines(in->text, in->old_text);
    check_matches(*in, matches, lines);
    check_rewrite(*in, matches, lines);
    return 0;
}
