// Text split into what one terminal cell (or two) shows: a glyph.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qelm::tui {

// One base character with its combining marks, as UTF-8, and the number of
// columns it takes (1, or 2 for East Asian wide and full-width characters).
struct Glyph {
    std::string text;
    int width = 1;
};

// Reads glyphs from UTF-8 text one at a time, so a caller that runs out of
// room stops decoding. Nothing read here reaches the terminal raw: control
// characters (C0, DEL, C1), the bidirectional embedding, override and isolate
// characters, and ill-formed UTF-8 come out as U+FFFD (a tab as one space), so
// text from a file cannot move the cursor, send an escape sequence or reorder
// a row. Marks of width zero join the glyph before them; a mark with
// nothing before it is placed on a space.
class GlyphReader {
public:
    explicit GlyphReader(std::string_view text) : text_(text) {}
    std::optional<Glyph> next();

private:
    std::string_view text_;
};

// Columns taken by a code point already made safe: 0, 1 or 2.
int code_point_width(char32_t c);
// True for a code point that separates words when wrapping.
bool is_break_space(char32_t c);
// The first code point of a glyph's text.
char32_t first_code_point(std::string_view text);

}  // namespace qelm::tui
