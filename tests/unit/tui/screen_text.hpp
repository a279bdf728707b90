// Reading a screen buffer back in tests.
#pragma once

#include <string>

#include "tui/screen.hpp"

namespace qelm::tui::testing {

// The text of row y from column x (all of it by default), each glyph once.
inline std::string row_text(const Screen& screen, int y, int x = 0, int x_end = -1) {
    if (x_end < 0) x_end = screen.width();
    std::string text;
    for (int i = x; i < x_end; ++i) text += screen.cell(i, y).text();
    return text;
}

// Every row, each ending with a line feed.
inline std::string screen_text(const Screen& screen) {
    std::string text;
    for (int y = 0; y < screen.height(); ++y) text += row_text(screen, y) + "\n";
    return text;
}

}  // namespace qelm::tui::testing
