/*
 * Works on lines by scanning for line feeds with the byte-search helpers, and returns offsets or
 * views into the caller's buffer instead of copies. Line search, context lookup and rewriting all
 * rest on line_at, which leaves out a carriage return before the feed, and on line_start. A
 * rewrite runs each_line over the text and takes replacements from a ReplacementCursor in line
 * order. replace_lines makes two passes, one to measure and one to fill, so it reads each
 * replacement through `at` twice.
 */
#include "change/lines.hpp"

#include "common/byte_search.hpp"

namespace qelm {

LineSpan line_at(std::string_view text, std::size_t begin) {
    std::size_t lf = find_byte(text, '\n', begin);
    // With no feed left, the line runs to the end and `next` is text.size(), which ends every loop
    // that walks by `next`.
    if (lf == std::string_view::npos) return {begin, text.size(), text.size()};
    // The `lf > begin` test stops an empty line from reading the byte before `begin`; e.g.
    // "a\r\nb" from 0: lf=2, end=1, next=3.
    std::size_t end = (lf > begin && text[lf - 1] == '\r') ? lf - 1 : lf;
    return {begin, end, lf + 1};
}

std::size_t line_start(std::string_view text, std::size_t pos) {
    std::size_t lf = find_last_byte(text, '\n', pos);
    return lf == std::string_view::npos ? 0 : lf + 1;
}

std::size_t previous_line_start(std::string_view text, std::size_t begin) {
    return line_start(text, begin - 1);
}

void advance_to_line(std::string_view text, std::size_t pos, std::size_t& begin,
                     std::size_t& index) {
    // Only the feeds between the old start and `pos` are counted, so `index` keeps up without
    // rescanning from the start of the text.
    index += count_byte(text.substr(begin, pos - begin), '\n');
    begin = line_start(text, pos);
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        LineSpan line = line_at(text, pos);
        lines.push_back(line_text(text, line));
        pos = line.next;
    }
    return lines;
}

std::vector<LineMatch> find_matching_lines(std::string_view text, std::string_view needle) {
    std::vector<LineMatch> matches;
    for_each_matching_line(text, needle, [&](const LineMatch& match) { matches.push_back(match); });
    return matches;
}

void for_each_matching_line(std::string_view text, std::string_view needle,
                            const std::function<void(const LineMatch&)>& visit) {
    // A line never holds a line feed.
    if (needle.find('\n') != std::string_view::npos) return;
    std::size_t cursor = 0;  // start of line `index`
    std::size_t index = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        // The search runs over the rest of the text as a whole, not line by line, so a text with
        // few hits costs about one find per hit.
        std::size_t hit = find_text(text, needle, pos);
        if (hit == std::string_view::npos) break;
        advance_to_line(text, hit, cursor, index);
        LineSpan line = line_at(text, cursor);
        // An occurrence running into the carriage return before the line
        // feed is not in the line; no later one in this line can fit either.
        if (hit + needle.size() <= line.end) visit({index, line});
        // Moving on to the next line after a hit reports each line once, however many times it
        // holds the needle.
        pos = cursor = line.next;
        ++index;
    }
}

std::vector<std::string_view> lines_before(std::string_view text, std::size_t begin,
                                           std::size_t count) {
    std::vector<std::string_view> lines;
    // Stops at the text's first line (begin 0) or after `count` lines; the lines are gathered
    // backwards and then reversed into file order.
    while (begin > 0 && lines.size() < count) {
        begin = previous_line_start(text, begin);
        lines.push_back(line_text(text, line_at(text, begin)));
    }
    return {lines.rbegin(), lines.rend()};
}

std::vector<std::string_view> lines_after(std::string_view text, std::size_t next,
                                          std::size_t count) {
    std::vector<std::string_view> lines;
    while (next < text.size() && lines.size() < count) {
        LineSpan line = line_at(text, next);
        lines.push_back(line_text(text, line));
        next = line.next;
    }
    return lines;
}

void each_line(std::string_view text, const LineVisit& visit) {
    std::size_t index = 0;
    for (std::size_t pos = 0; pos < text.size(); ++index) {
        LineSpan line = line_at(text, pos);
        // Every line but a last one without a line feed gets one.
        bool feed = line.next < text.size() || text.back() == '\n';
        // E.g. "a\nb": "a" gets "\n" and "b", which ends the text, gets ""; in "a\n" the single
        // line "a" gets "\n" and no empty line follows it.
        visit(index, line_text(text, line), feed ? "\n" : "");
        pos = line.next;
    }
}

void put_rewritten(std::string_view text, ReplacementCursor& replacements, const PiecePut& put) {
    std::string scratch;
    each_line(text, [&](std::size_t index, std::string_view line, std::string_view feed) {
        // Replacements for earlier lines are taken and dropped. All those for this line are taken
        // before `put`, so the last one wins and its view is still valid when it is put.
        std::string_view chosen = line;
        while (replacements.next_index() < index) replacements.take(scratch);
        while (replacements.next_index() == index) chosen = replacements.take(scratch);
        put(chosen);
        put(feed);
    });
}

namespace {

// The replacements `at` hands out, one at a time.
class ReadOneByOne final : public ReplacementCursor {
public:
    // The first replacement is loaded at once so that next_index can answer before any take.
    ReadOneByOne(std::size_t count, const ReplacementAt& at) : count_(count), at_(at) { load(); }

    std::size_t next_index() const override {
        // npos is never below or equal to a line index, so put_rewritten's loops stop once every
        // replacement is taken.
        return next_ < count_ ? pending_.first : std::string_view::npos;
    }
    std::string_view take(std::string&) override {
        std::string_view text = pending_.second;
        ++next_;
        load();
        return text;
    }

private:
    void load() {
        if (next_ < count_) pending_ = at_(next_);
    }

    std::size_t count_;
    // Held by reference: the function must outlive the cursor, which holds because both live
    // inside one replace_lines call.
    const ReplacementAt& at_;
    std::size_t next_ = 0;
    LineReplacement pending_;
};

}  // namespace

std::string replace_lines(std::string_view text, std::size_t count, const ReplacementAt& at) {
    // Measured first, so the result is allocated once, at its size.
    std::size_t size = 0;
    // Each pass gets its own cursor, so `at` is called once per replacement in each pass.
    ReadOneByOne measure(count, at);
    put_rewritten(text, measure, [&](std::string_view piece) { size += piece.size(); });
    std::string result;
    result.reserve(size);
    ReadOneByOne fill(count, at);
    put_rewritten(text, fill, [&](std::string_view piece) { result.append(piece); });
    return result;
}

std::string replace_lines(std::string_view text, const std::vector<LineReplacement>& replacements) {
    return replace_lines(text, replacements.size(), [&](std::size_t i) { return replacements[i]; });
}

}  // namespace qelm
