#include "config/json_scan.hpp"

#include "config/parse_json.hpp"

namespace qelm {
namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skip_white(std::string_view text, std::size_t& i) {
    while (i < text.size() && is_white(text[i])) ++i;
}

// The end of the string token opening at `i`.
std::size_t string_end(std::string_view text, std::size_t i) {
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

// The end of the value token starting at `i`; brackets are counted, not
// followed, so nesting costs no stack.
std::size_t value_end(std::string_view text, std::size_t i) {
    if (i >= text.size()) return i;
    if (text[i] == '"') return string_end(text, i);
    if (text[i] != '{' && text[i] != '[') {
        while (i < text.size() && !is_white(text[i]) && text[i] != ',' && text[i] != '}' &&
               text[i] != ']')
            ++i;
        return i;
    }
    std::size_t depth = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            i = string_end(text, i);
            continue;
        }
        ++i;
        if (c == '{' || c == '[') ++depth;
        if ((c == '}' || c == ']') && --depth == 0) break;
    }
    return i;
}

// The text of the key token [begin, end): its escapes read by the JSON reader.
std::string key_text(std::string_view token) {
    std::string_view inner = token.substr(1, token.size() - 2);
    if (inner.find('\\') == std::string_view::npos) return std::string(inner);
    auto parsed = parse_json(token);
    return parsed && parsed->is_string() ? parsed->get<std::string>() : std::string{};
}

std::optional<JsonSpan> find_from(std::string_view text, std::size_t i,
                                  const std::vector<std::string>& path, std::size_t depth) {
    if (depth == path.size()) return JsonSpan{i, value_end(text, i)};
    if (i >= text.size() || text[i] != '{') return std::nullopt;
    std::optional<JsonSpan> found;
    for (++i;;) {
        skip_white(text, i);
        if (i >= text.size() || text[i] != '"') return found;  // "}" of an object
        std::size_t key_end = string_end(text, i);
        bool wanted = key_text(text.substr(i, key_end - i)) == path[depth];
        i = key_end;
        skip_white(text, i);
        ++i;  // ":"
        skip_white(text, i);
        if (wanted) found = find_from(text, i, path, depth + 1);
        i = value_end(text, i);
        skip_white(text, i);
        if (i < text.size() && text[i] == ',') ++i;
    }
}

}  // namespace

std::optional<JsonSpan> find_json_value(std::string_view text,
                                        const std::vector<std::string>& path) {
    std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a byte order mark
    skip_white(text, i);
    return find_from(text, i, path, 0);
}

}  // namespace qelm
