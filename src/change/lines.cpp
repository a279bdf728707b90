#include "change/lines.hpp"

#include <string.h>

#include <cstring>

namespace qelm {

LineSpan line_at(std::string_view text, std::size_t begin) {
    std::size_t lf = text.find('\n', begin);
    if (lf == std::string_view::npos) return {begin, text.size(), text.size()};
    std::size_t end = (lf > begin && text[lf - 1] == '\r') ? lf - 1 : lf;
    return {begin, end, lf + 1};
}

std::size_t line_start(std::string_view text, std::size_t pos) {
    if (pos == 0) return 0;
    const void* lf = ::memrchr(text.data(), '\n', pos);
    return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1 : 0;
}

std::size_t previous_line_start(std::string_view text, std::size_t begin) {
    return line_start(text, begin - 1);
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
    // A line never holds a line feed.
    if (needle.find('\n') != std::string_view::npos) return matches;
    const char* data = text.data();
    std::size_t cursor = 0;  // start of line `index`
    std::size_t index = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const void* found = ::memmem(data + pos, text.size() - pos, needle.data(), needle.size());
        if (found == nullptr) break;
        auto hit = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        while (const void* lf = std::memchr(data + cursor, '\n', hit - cursor)) {
            cursor = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
            ++index;
        }
        LineSpan line = line_at(text, cursor);
        // An occurrence running into the carriage return before the line
        // feed is not in the line; no later one in this line can fit either.
        if (hit + needle.size() <= line.end) matches.push_back({index, line});
        pos = cursor = line.next;
        ++index;
    }
    return matches;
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

namespace {

// Walks the lines of `text` with their replacements: `put` gets each line of
// the result in order (without its line feed).
template <typename Put>
void each_result_line(std::string_view text, std::size_t count, const ReplacementAt& at,
                      Put&& put) {
    std::size_t next = 0;
    LineReplacement pending = count > 0 ? at(0) : LineReplacement{};
    std::size_t index = 0;
    for (std::size_t pos = 0; pos < text.size(); ++index) {
        LineSpan line = line_at(text, pos);
        std::string_view chosen = line_text(text, line);
        for (; next < count && pending.first <= index;) {
            if (pending.first == index) chosen = pending.second;
            if (++next < count) pending = at(next);
        }
        put(chosen);
        pos = line.next;
    }
}

}  // namespace

std::string replace_lines(std::string_view text, std::size_t count, const ReplacementAt& at) {
    // Measured first, so the result is allocated once, at its size.
    std::size_t size = 0;
    each_result_line(text, count, at, [&](std::string_view line) { size += line.size() + 1; });
    std::string result;
    result.reserve(size);
    each_result_line(text, count, at, [&](std::string_view line) {
        result.append(line);
        result.push_back('\n');
    });
    // Every line got its line feed; the last keeps it only if it had one.
    if (!result.empty() && text.back() != '\n') result.pop_back();
    return result;
}

std::string replace_lines(std::string_view text, const std::vector<LineReplacement>& replacements) {
    return replace_lines(text, replacements.size(), [&](std::size_t i) { return replacements[i]; });
}

}  // namespace qelm
