#include "common/terminal_text.hpp"

#include <array>

#include "common/utf8.hpp"

namespace qelm {
namespace {

constexpr std::array<std::string_view, 4> own_colours = {"\x1b[1;34m", "\x1b[35m", "\x1b[1;35m",
                                                         "\x1b[0m"};

std::size_t own_colour_at(std::string_view text) {
    for (std::string_view colour : own_colours)
        if (text.starts_with(colour)) return colour.size();
    return 0;
}

bool needs_repair(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || byte == 0x7F || (byte < 0x20 && byte != '\t' && byte != '\n'))
            return true;
    }
    return false;
}

std::string repaired(std::string_view text, bool keep_colours) {
    if (!needs_repair(text)) return std::string(text);
    std::string result;
    result.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        if (std::size_t kept = keep_colours ? own_colour_at(text.substr(i)) : 0; kept > 0) {
            result.append(text.substr(i, kept));
            i += kept;
            continue;
        }
        Utf8Step step = next_utf8(text.substr(i));
        if (step.valid && !is_unshowable(step.code_point))
            result.append(text.substr(i, step.length));
        else
            result.append(replacement_character);
        i += step.length;
    }
    return result;
}

}  // namespace

bool is_bidi_control(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool is_unshowable(char32_t c) {
    if (c == '\t' || c == '\n') return false;
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || is_bidi_control(c);
}

std::string terminal_text(std::string_view text) { return repaired(text, false); }

std::string terminal_line(std::string_view text) { return repaired(text, true); }

}  // namespace qelm
