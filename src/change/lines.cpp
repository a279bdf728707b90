#include "change/lines.hpp"

#include "common/byte_search.hpp"

namespace qelm {

LineSpan line_at(std::string_view text, std::size_t begin) {
    std::size_t lf = find_byte(text, '\n', begin);
    if (lf == std::string_view::npos) return {begin, text.size(), text.size()};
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
        std::size_t hit = find_text(text, needle, pos);
        if (hit == std::string_view::npos) break;
        advance_to_line(text, hit, cursor, index);
        LineSpan line = line_at(text, cursor);
        // An occurrence running into the carriage return before the line
        // feed is not in the line; no later one in this line can fit either.
        if (hit + needle.size() <= line.end) visit({index, line});
        pos = cursor = line.next;
        ++index;
    }
}

std::vector<std::string_view> lines_before(std::string_view text, std::size_t begin,
                                           std::size_t count) {
    std::vector<std::string_view> lines;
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
        visit(index, line_text(text, line), feed ? "\n" : "");
        pos = line.next;
    }
}

namespace {

// Walks the lines of `text` with their replacements: `put` gets each piece
// of the result in order.
template <typename Put>
void each_result_piece(std::string_view text, std::size_t count, const ReplacementAt& at,
                       Put&& put) {
    std::size_t next = 0;
    LineReplacement pending = count > 0 ? at(0) : LineReplacement{};
    each_line(text, [&](std::size_t index, std::string_view line, std::string_view feed) {
        std::string_view chosen = line;
        for (; next < count && pending.first <= index;) {
            if (pending.first == index) chosen = pending.second;
            if (++next < count) pending = at(next);
        }
        put(chosen);
        put(feed);
    });
}

}  // namespace

std::string replace_lines(std::string_view text, std::size_t count, const ReplacementAt& at) {
    // Measured first, so the result is allocated once, at its size.
    std::size_t size = 0;
    each_result_piece(text, count, at, [&](std::string_view piece) { size += piece.size(); });
    std::string result;
    result.reserve(size);
    each_result_piece(text, count, at, [&](std::string_view piece) { result.append(piece); });
    return result;
}

std::string replace_lines(std::string_view text, const std::vector<LineReplacement>& replacements) {
    return replace_lines(text, replacements.size(), [&](std::size_t i) { return replacements[i]; });
}

}  // namespace qelm
