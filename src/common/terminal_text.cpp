/*
 * Checks text for bytes that may need changing, and only then rebuilds it one UTF-8 sequence at a
 * time, putting U+FFFD for unshowable code points and ill-formed sequences. terminal_text and
 * terminal_line share that walk. They differ only in whether a colour mark becomes its escape
 * sequence or falls through to replacement. colour_mark writes a mark as three bytes, and
 * without_colours drops them without decoding anything.
 */
#include "common/terminal_text.hpp"

#include <optional>

#include "common/utf8.hpp"

namespace qelm {
namespace {

constexpr std::string_view mark_start{"\0\xC0", 2};
// The two marker bytes, then the colour digit.
constexpr std::size_t mark_size = mark_start.size() + 1;

// The colour of the mark at the start of `text`, if one is there.
std::optional<PathColour> mark_at(std::string_view text) {
    if (text.size() < mark_size || !text.starts_with(mark_start)) return std::nullopt;
    char digit = text[mark_start.size()];
    if (digit < '1' || digit > '4') return std::nullopt;
    // The enum's values are the digits themselves, so the cast maps '3' straight to lone_name.
    return static_cast<PathColour>(digit);
}

std::string_view escape_sequence(PathColour colour) {
    switch (colour) {
        case PathColour::parent: return "\x1b[1;34m";
        case PathColour::name: return "\x1b[35m";
        case PathColour::lone_name: return "\x1b[1;35m";
        case PathColour::reset: return "\x1b[0m";
    }
    return {};
}

// What `repaired` does with the marks of qelm's own colours: replaces them as
// any other unshowable bytes, or shows their colours.
enum class Marks { masked, shown };

// Printable ASCII, tab and line feed need no change. Any other byte, a non-ASCII one or a mark's
// NUL among them, sends the text through the full walk.
bool needs_repair(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || byte == 0x7F || (byte < 0x20 && byte != '\t' && byte != '\n'))
            return true;
    }
    return false;
}

std::string repaired(std::string_view text, Marks marks) {
    if (!needs_repair(text)) return std::string(text);
    std::string result;
    result.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        // In masked mode a mark is not recognised: its NUL and its C0 byte are each replaced and
        // the digit is kept.
        if (auto colour = marks == Marks::masked ? std::nullopt : mark_at(text.substr(i))) {
            result.append(escape_sequence(*colour));
            i += mark_size;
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

std::string colour_mark(PathColour colour) {
    return std::string(mark_start) + static_cast<char>(colour);
}

std::string terminal_text(std::string_view text) { return repaired(text, Marks::masked); }

std::string terminal_line(std::string_view text) { return repaired(text, Marks::shown); }

std::string without_colours(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size();) {
        if (mark_at(text.substr(i))) {
            i += mark_size;
            continue;
        }
        result += text[i++];
    }
    return result;
}

}  // namespace qelm
