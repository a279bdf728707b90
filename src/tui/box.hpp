// Bordered boxes with a title on the top border.
#pragma once

#include <string_view>

#include "tui/screen.hpp"

namespace qelm::tui {

// Draws single-line borders round `area` in default colours, with `title`
// on the top border just after the top-left corner, cut before the corner
// on the right.
void draw_box(Screen& screen, Rect area, std::string_view title);
// The area inside the borders.
Rect inner(Rect area);

}  // namespace qelm::tui
