#include "tui/glyphs.hpp"

#include <algorithm>

#include "common/terminal_text.hpp"
#include "common/unicode_data.hpp"
#include "common/utf8.hpp"

namespace qelm::tui {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Controls, and the bidirectional controls that would reorder the rest of a row.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0) || is_bidi_control(c); }

// Decodes the code point at the front of `text` and removes it. Ill-formed
// bytes (a maximal ill-formed part at a time), control characters and
// bidirectional controls come back as U+FFFD, except a tab, which shows as
// one space.
char32_t take_code_point(std::string_view& text) {
    Utf8Step step = next_utf8(text);
    text.remove_prefix(step.length);
    if (!step.valid) return replacement;
    char32_t c = step.code_point;
    if (c == '\t') return ' ';  // indentation stays readable; a tab moves nothing
    if (is_control(c)) return replacement;
    return c;
}

bool is_printable_ascii(char32_t c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

// Printable ASCII, most of any text, is answered without a table lookup.
int code_point_width(char32_t c) {
    if (is_printable_ascii(c)) return 1;
    Category category = category_of(c);
    if (category == Category::Mn || category == Category::Me || category == Category::Cf ||
        is_default_ignorable(c))
        return 0;
    return is_wide(c) ? 2 : 1;
}

// Space, line and paragraph separators other than the no-break spaces, and
// the control characters that separate (tab to carriage return, U+001C to
// U+001F).
bool is_break_space(char32_t c) {
    if (is_printable_ascii(c)) return c == ' ';
    if ((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F)) return true;
    if (c == 0xA0 || c == 0x2007 || c == 0x202F) return false;
    Category category = category_of(c);
    return category == Category::Zs || category == Category::Zl || category == Category::Zp;
}

char32_t first_code_point(std::string_view text) {
    return text.empty() ? replacement : take_code_point(text);
}

std::optional<Glyph> GlyphReader::next() {
    if (text_.empty()) return std::nullopt;
    Glyph glyph;
    // Printable ASCII followed by ASCII (no mark is ASCII) stands alone.
    if (is_printable_ascii(static_cast<unsigned char>(text_[0])) &&
        (text_.size() == 1 || static_cast<unsigned char>(text_[1]) < 0x80)) {
        glyph.text.push_back(text_[0]);
        text_.remove_prefix(1);
        return glyph;
    }
    char32_t base = take_code_point(text_);
    glyph.width = code_point_width(base);
    if (glyph.width == 0) {  // a mark without a base character
        glyph.text.push_back(' ');
        glyph.width = 1;
    }
    append_utf8(glyph.text, base);
    while (!text_.empty()) {
        std::string_view rest = text_;
        char32_t mark = take_code_point(rest);
        if (code_point_width(mark) != 0) break;
        append_utf8(glyph.text, mark);
        text_ = rest;
    }
    return glyph;
}

}  // namespace qelm::tui
