#include "tui/glyphs.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "common/terminal_text.hpp"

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
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(std::min<std::size_t>(text.size(), 4));
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    text.remove_prefix(static_cast<std::size_t>(i));
    if (c == '\t') return ' ';  // indentation stays readable; a tab moves nothing
    if (c < 0 || is_control(static_cast<char32_t>(c))) return replacement;
    return static_cast<char32_t>(c);
}

void append_utf8(std::string& out, char32_t c) {
    char buffer[4];
    int32_t i = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<std::uint8_t*>(buffer), i, 4, static_cast<UChar32>(c), error);
    (void)error;  // c is always a valid scalar value here
    out.append(buffer, static_cast<std::size_t>(i));
}

bool is_printable_ascii(char32_t c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

// Printable ASCII, most of any text, is answered without asking ICU.
int code_point_width(char32_t c) {
    if (is_printable_ascii(c)) return 1;
    auto cp = static_cast<UChar32>(c);
    auto category = u_charType(cp);
    if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK ||
        category == U_FORMAT_CHAR || u_hasBinaryProperty(cp, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        return 0;
    auto east_asian = u_getIntPropertyValue(cp, UCHAR_EAST_ASIAN_WIDTH);
    return east_asian == U_EA_WIDE || east_asian == U_EA_FULLWIDTH ? 2 : 1;
}

bool is_break_space(char32_t c) {
    if (is_printable_ascii(c)) return c == ' ';
    return u_isWhitespace(static_cast<UChar32>(c));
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
