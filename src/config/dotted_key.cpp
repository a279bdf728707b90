/*
 * Parses and writes TOML-style dotted keys. parse_dotted_key loops: skip blanks, take one part (a
 * bare run or a quoted string), skip blanks, then expect the end or a dot. Escapes in
 * double-quoted parts go through take_escape and hex_at and are appended as UTF-8. dotted_key
 * writes each part bare when it can, else through basic_quoted, so parsing its output gives back
 * the same parts.
 */
#include "config/dotted_key.hpp"

#include <cstdint>
#include <optional>

#include "common/utf8.hpp"

namespace qelm {
namespace {

bool is_bare(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void skip_blanks(std::string_view text, std::size_t& i) {
    while (i < text.size() && is_blank(text[i])) ++i;
}

// The code point of the `digits` hexadecimal digits at `i`, or nothing.
std::optional<char32_t> hex_at(std::string_view text, std::size_t i, std::size_t digits) {
    if (i + digits > text.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t k = i; k < i + digits; ++k) {
        char c = text[k];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) return std::nullopt;
        // Eight digits fill at most 32 bits, so the value cannot overflow before the range check.
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(value);
}

// One escape after a backslash at `i` - 1, appended to `part`; `i` moves past it.
Result<void> take_escape(std::string_view text, std::size_t& i, std::string& part) {
    if (i >= text.size()) return fail("it ends inside a quoted part");
    char c = text[i++];
    switch (c) {
        case '"': part += '"'; return {};
        case '\\': part += '\\'; return {};
        case 'b': part += '\b'; return {};
        case 't': part += '\t'; return {};
        case 'n': part += '\n'; return {};
        case 'f': part += '\f'; return {};
        case 'r': part += '\r'; return {};
        default: break;
    }
    // Only u and U take digits; any other letter, or a u with bad digits, is reported as an
    // unknown escape.
    std::size_t digits = c == 'u' ? 4 : c == 'U' ? 8 : 0;
    auto code = digits ? hex_at(text, i, digits) : std::nullopt;
    if (!code) return fail(std::string("it holds an unknown escape '\\") + c + "'");
    append_utf8(part, *code);
    // hex_at only reads, so `i` still stands on the first digit until here.
    i += digits;
    return {};
}

// The quoted part opening at `i`; `i` moves past its closing quote.
Result<std::string> take_quoted(std::string_view text, std::size_t& i) {
    const char quote = text[i++];
    std::string part;
    while (i < text.size() && text[i] != quote) {
        // Only a double-quoted part has escapes; in a single-quoted part a backslash is kept as it
        // is.
        if (quote == '"' && text[i] == '\\') {
            ++i;
            if (auto escape = take_escape(text, i, part); !escape) return fail(escape.error());
            continue;
        }
        part += text[i++];
    }
    if (i >= text.size()) return fail("it ends inside a quoted part");
    ++i;
    return part;
}

Result<std::string> take_part(std::string_view text, std::size_t& i) {
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) return take_quoted(text, i);
    std::size_t begin = i;
    while (i < text.size() && is_bare(text[i])) ++i;
    // A bare part needs one character or more, so "a..b", a leading dot or a trailing dot fails
    // here; only a quoted part may be empty.
    if (i == begin) return fail("it has an empty part (write \"\" for an empty key)");
    return std::string(text.substr(begin, i - begin));
}

void append_escaped(std::string& out, char c) {
    static constexpr char hex[] = "0123456789ABCDEF";
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        default: break;
    }
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
        out += "\\u00";
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
        return;
    }
    out += c;
}

}  // namespace

Result<std::vector<std::string>> parse_dotted_key(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    for (;;) {
        skip_blanks(text, i);
        auto part = take_part(text, i);
        if (!part) return fail(part.error());
        parts.push_back(std::move(*part));
        skip_blanks(text, i);
        // The key may end only right after a part, so an empty text or a trailing dot reaches
        // take_part and fails there.
        if (i == text.size()) return parts;
        if (text[i] != '.') return fail(std::string("it holds '") + text[i] + "' after a part");
        ++i;
    }
}

std::string dotted_key(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        // Compares addresses, not contents, so a later part equal to the first still gets its dot.
        if (&part != &parts.front()) out += '.';
        bool bare = !part.empty();
        for (char c : part) bare = bare && is_bare(c);
        if (bare) {
            out += part;
            continue;
        }
        out += basic_quoted(part);
    }
    return out;
}

std::string basic_quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) append_escaped(out, c);
    return out + "\"";
}

}  // namespace qelm
