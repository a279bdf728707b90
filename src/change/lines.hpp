// The line rule shared by the reader and the writer: lines end at a line feed;
// a carriage return right before a line feed is not part of its line; a line
// feed at the very end starts no further line; a lone carriage return stays.
// Everything works on offsets into one buffer, so no line is copied until it
// is wanted.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelm {

// One line of a buffer: [begin, end) is its text, `next` the start of the
// line after it (the buffer's size for the last line).
struct LineSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;

    bool operator==(const LineSpan&) const = default;
};

// The line starting at `begin` (< text.size()).
LineSpan line_at(std::string_view text, std::size_t begin);
// The start of the line holding the byte at `pos`.
std::size_t line_start(std::string_view text, std::size_t pos);
// The start of the line before the one starting at `begin` (> 0).
std::size_t previous_line_start(std::string_view text, std::size_t begin);

// Moves `begin`, the start of line `index`, on to the start of the line
// holding the byte at `pos` (>= begin), and `index` with it.
void advance_to_line(std::string_view text, std::size_t pos, std::size_t& begin,
                     std::size_t& index);

inline std::string_view line_text(std::string_view text, const LineSpan& line) {
    return text.substr(line.begin, line.end - line.begin);
}

// Every line, in order. An empty text has no lines.
std::vector<std::string_view> split_lines(std::string_view text);

// A line holding the searched text: its 0-based index and its span.
struct LineMatch {
    std::size_t index = 0;
    LineSpan line;

    bool operator==(const LineMatch&) const = default;
};

// Every line containing `needle` (non-empty) as a plain substring, in order,
// each once. Linear in the text's size; nothing is copied.
std::vector<LineMatch> find_matching_lines(std::string_view text, std::string_view needle);
// The same, each handed to `visit` as it is found, so they need not be
// gathered.
void for_each_matching_line(std::string_view text, std::string_view needle,
                            const std::function<void(const LineMatch&)>& visit);

// Up to `count` lines just before the line starting at `begin`, in file order.
std::vector<std::string_view> lines_before(std::string_view text, std::size_t begin,
                                           std::size_t count);
// Up to `count` lines starting at `next` (the start of the line after the
// one of interest), in file order.
std::vector<std::string_view> lines_after(std::string_view text, std::size_t next,
                                          std::size_t count);

// Each line of `text` in order: its 0-based index, its text and the line
// feed that follows it in the rewritten file ("\n", or "" for a last line
// without one). A carriage return before a line feed is not kept.
using LineVisit = std::function<void(std::size_t, std::string_view, std::string_view)>;
void each_line(std::string_view text, const LineVisit& visit);

// The replacements of a rewrite, handed out in line order; for a line named
// twice the later one comes last.
class ReplacementCursor {
public:
    virtual ~ReplacementCursor() = default;
    // The line index of the next replacement, or npos when none is left.
    virtual std::size_t next_index() const = 0;
    // The next replacement's text, which may be put in `scratch` and stays
    // valid until the next call; the cursor then moves on.
    virtual std::string_view take(std::string& scratch) = 0;
};

// Each piece of `text` rewritten, in order: each line, or in its place the
// text of the last replacement naming it, then "\n" unless it is a last line
// without a line feed (indices past the end are ignored). A carriage return
// before a line feed is not kept.
using PiecePut = std::function<void(std::string_view)>;
void put_rewritten(std::string_view text, ReplacementCursor& replacements, const PiecePut& put);

// One line to put in place of line `index`.
using LineReplacement = std::pair<std::size_t, std::string_view>;

// The lines of `text` joined with "\n", the lines named in `replacements`
// (ascending by index) put in place as put_rewritten does, and a final "\n"
// when `text` ends with one.
std::string replace_lines(std::string_view text, const std::vector<LineReplacement>& replacements);
// The same with the replacements read one at a time, in order: `count` of
// them, the i-th from `at(i)`, so they need not be gathered first.
using ReplacementAt = std::function<LineReplacement(std::size_t)>;
std::string replace_lines(std::string_view text, std::size_t count, const ReplacementAt& at);

}  // namespace qelm
