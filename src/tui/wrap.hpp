// Paragraphs of styled pieces, wrapped at word boundaries.
#pragma once

#include <span>
#include <string_view>

#include "tui/screen.hpp"

namespace qelm::tui {

struct Piece {
    std::string_view text;
    Style style;
};

// Draws the pieces as one paragraph from the top-left of `area`, wrapping
// onto further rows at word boundaries. White space is kept as it is: it
// stays at the end of a row while it fits and otherwise opens the next row,
// so indentation survives. A word longer than the row is broken. Rows below
// the area are not drawn and the rest of the text is not read. Returns the
// number of rows used.
int draw_wrapped(Screen& screen, Rect area, std::span<const Piece> pieces);

}  // namespace qelm::tui
