#include "config/toml_depth.hpp"

#include <algorithm>
#include <vector>

namespace qelm {
namespace {

// Index just past the string that starts at `i` (a quote), or the end.
std::size_t skip_string(std::string_view text, std::size_t i) {
    const char quote = text[i];
    const bool multi_line = text.substr(i, 3) == std::string_view(quote == '"' ? "\"\"\"" : "'''");
    const std::size_t open = multi_line ? 3 : 1;
    for (std::size_t j = i + open; j < text.size(); ++j) {
        if (quote == '"' && text[j] == '\\') {
            ++j;
        } else if (text[j] == quote && (!multi_line || text.substr(j, 3) == text.substr(i, 3))) {
            if (!multi_line) return j + 1;
            // Up to two more quotes may belong to the content before the closing three.
            std::size_t end = j + 3;
            while (end < text.size() && text[end] == quote && end < j + 5) ++end;
            return end;
        } else if (!multi_line && text[j] == '\n') {
            return j;
        }
    }
    return text.size();
}

// An open array or inline table.
struct Frame {
    std::size_t levels;  // the bracket's own level and the dotted key's before it
    bool array;
    bool value = false;  // inline table: after "=", before the next comma
};

struct Scan {
    std::size_t header = 0;  // dots of the current table header, plus one
    std::size_t open = 0;    // levels opened by brackets and the keys before them
    std::vector<Frame> stack;
    std::size_t dots = 0;  // dots of the key being read
    bool value = false;    // after "=" on a line of the top level

    std::size_t depth() const { return header + open + dots; }
    // A dot here separates key parts; in a value it belongs to a number or a time.
    bool in_key() const {
        if (stack.empty()) return !value;
        return !stack.back().array && !stack.back().value;
    }
};

}  // namespace

bool toml_depth_within(std::string_view text, std::size_t limit) {
    Scan s;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = skip_string(text, i) - 1;
        } else if (c == '#') {
            i = std::min(text.find('\n', i), text.size()) - 1;  // the line end is seen next
        } else if (c == '.') {
            if (s.in_key()) ++s.dots;
        } else if (c == '=') {
            if (s.stack.empty())
                s.value = true;
            else if (!s.stack.back().array)
                s.stack.back().value = true;
        } else if (c == '\n' || c == ',') {
            s.dots = 0;
            if (s.stack.empty())
                s.value = false;
            else if (c == ',' && !s.stack.back().array)
                s.stack.back().value = false;
        } else if (c == '[' && s.stack.empty() && !s.value) {  // a table header
            s.header = 1;
            s.dots = 0;
            while (i + 1 < text.size() && text[i + 1] != '\n' && text[i + 1] != ']') {
                ++i;
                if (text[i] == '"' || text[i] == '\'')
                    i = skip_string(text, i) - 1;
                else if (text[i] == '.')
                    ++s.header;
            }
        } else if (c == '[' || c == '{') {
            s.stack.push_back(Frame{s.dots + 1, c == '['});
            s.open += s.dots + 1;
            s.dots = 0;
        } else if ((c == ']' || c == '}') && !s.stack.empty()) {
            s.open -= s.stack.back().levels;
            s.stack.pop_back();
            s.dots = 0;
        }
        if (s.depth() > limit) return false;
    }
    return true;
}

}  // namespace qelm
