// A file's text, an old and a new version text: the byte searches agree with
// std::string_view, the lines found, their context and the rewrite agree with
// a plain reading of the line rule, the rewrite changes nothing but the chosen
// lines and the line endings, and the writer, run on a real file, writes the
// chosen changes together exactly as it would one at a time.
//
// Input: one byte choosing the context size, the lines to rewrite and which
// of them get a second change and a change of the next line too, then
// the old text, a NUL, the new text, a NUL, and the file's text.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bump/apply.hpp"
#include "change/lines.hpp"
#include "check.hpp"
#include "common/byte_search.hpp"
#include "common/output.hpp"
#include "common/text.hpp"
#include "config/discovery.hpp"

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

// The writer's files lie in a scratch directory (in memory where there is
// one), removed when the fuzzer exits; what it prints goes to a memory file.
struct Scratch {
    std::filesystem::path file;
    int printed = -1;
};

const Scratch& scratch() {
    static const Scratch made = [] {
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base)) base = std::filesystem::temp_directory_path();
        std::string pattern = (base / "qelm-fuzz-lines-XXXXXX").string();
        require(::mkdtemp(pattern.data()) != nullptr, "no scratch directory");
        static const std::filesystem::path dir = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
        Scratch s{dir / "v.txt", ::memfd_create("printed", 0)};
        require(s.printed >= 0 && ::dup2(s.printed, STDOUT_FILENO) >= 0, "no memory file");
        return s;
    }();
    return made;
}

// What the writer left: its result, what it printed, and the file.
struct Outcome {
    std::string result;
    std::string printed;
    std::string file;
    bool operator==(const Outcome&) const = default;
};

enum class Writing { together, one_at_a_time };

Outcome write_changes(std::string_view text, const std::vector<Change>& changes, Writing how) {
    const Scratch& s = scratch();
    std::ofstream(s.file, std::ios::binary | std::ios::trunc) << text;
    Result<void> result;
    if (how == Writing::together) {
        result = apply_changes(changes, find_project_root());
    } else {
        for (const Change& change : changes)
            if (change.selected && !(result = apply_change(change))) break;
    }
    flush_out();
    Outcome outcome{result ? "ok" : result.error(), std::string(), std::string()};
    char buffer[4096];
    for (off_t at = 0;;) {
        ssize_t n = ::pread(s.printed, buffer, sizeof buffer, at);
        if (n <= 0) break;
        outcome.printed.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    require(::ftruncate(s.printed, 0) == 0 && ::lseek(s.printed, 0, SEEK_SET) == 0,
            "the memory file cannot be emptied");
    std::ifstream in(s.file, std::ios::binary);
    outcome.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return outcome;
}

// The file after the selected changes, each read, split, put in and joined
// by the plain line rule; nothing when a read on the way would find text
// that is not UTF-8.
std::optional<std::string> by_the_rule(std::string_view text, const std::vector<Change>& changes) {
    std::string current(text);
    for (const Change& change : changes) {
        if (!change.selected) continue;
        if (!is_valid_utf8(current)) return std::nullopt;
        std::vector<std::string> lines = reference_lines(current);
        if (change.line_index < lines.size())
            lines[change.line_index] = std::string(change.new_line());
        current = join(lines, current);
    }
    return current;
}

// The real writer on a file of the text: the changes written together give
// what writing them one at a time gives (result, output and file), and that
// is the plain rule applied change after change.
void check_writer(const Input& in, const std::vector<LineMatch>& matches,
                  const std::vector<std::string>& lines) {
    if (matches.empty()) return;
    std::vector<Change> changes;
    auto add = [&](std::size_t i, std::string new_line, bool selected) {
        ChangeContent change;
        change.file = scratch().file;
        change.line_index = i;
        change.old_line = lines[i];
        change.new_line = std::move(new_line);
        change.selected = selected;
        changes.emplace_back(change);
    };
    // Besides the change of each match, as the choice byte says: a second
    // change of the same line (an entry listed twice, with its own new
    // line), and a change of the line after it.
    for (std::size_t k = 0; k < matches.size(); ++k) {
        const std::size_t i = matches[k].index;
        add(i, replace_all(lines[i], in.old_text, in.new_text), (in.choice >> (3 + k % 5)) & 1);
        if ((in.choice >> (k % 8)) & 1)
            add(i, replace_all(lines[i], in.old_text, in.new_text) + std::string(in.new_text),
                true);
        if (((in.choice >> ((k + 3) % 8)) & 1) && i + 1 < lines.size())
            add(i + 1, replace_all(lines[i + 1], in.old_text, in.new_text), true);
    }
    const Outcome together = write_changes(in.text, changes, Writing::together);
    const Outcome alone = write_changes(in.text, changes, Writing::one_at_a_time);
    require(together == alone, "writing the changes together differs from one at a time");
    const std::optional<std::string> expected = by_the_rule(in.text, changes);
    require(expected ? alone.result == "ok" && alone.file == *expected
                     : alone.result.starts_with("Failed to read "),
            "the writer differs from the line rule");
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
    for (std::size_t k = 0; k < chosen.size(); ++k)
        replacements.emplace_back(chosen[k], new_lines[k]);
    std::string rewritten = replace_lines(in.text, replacements);

    for (std::size_t k = 0; k < chosen.size(); ++k) lines[chosen[k]] = new_lines[k];
    require(rewritten == join(lines, in.text), "the rewrite changed more than the chosen lines");
}

// The byte searches the line rule reads with answer as std::string_view does.
void check_search(const Input& in) {
    const std::size_t from = in.choice % (in.text.size() + 2);
    require(find_text(in.text, in.old_text, from) == in.text.find(in.old_text, from),
            "find_text differs from std::string_view::find");
    for (char byte : {'\n', in.old_text.empty() ? '\r' : in.old_text.front()}) {
        require(find_byte(in.text, byte, from) == in.text.find(byte, from),
                "find_byte differs from std::string_view::find");
        require(find_last_byte(in.text, byte, from) ==
                    (from == 0 ? std::string_view::npos : in.text.rfind(byte, from - 1)),
                "find_last_byte differs from std::string_view::rfind");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto in = parse_input({reinterpret_cast<const char*>(data), size});
    if (!in) return 0;
    const std::vector<std::string> lines = reference_lines(in->text);
    check_split(in->text, lines);
    check_search(*in);
    if (in->old_text.empty()) return 0;
    auto matches = find_matching_lines(in->text, in->old_text);
    check_matches(*in, matches, lines);
    check_rewrite(*in, matches, lines);
    check_writer(*in, matches, lines);
    return 0;
}
