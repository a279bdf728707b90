/*
 * Draws a one-cell border of box-drawing characters around a Rect, writes a title over its top
 * edge one cell in, and gives the Rect inside that border.
 */
#include "tui/box.hpp"

#include <algorithm>

namespace qelm::tui {
namespace {

void horizontal(Screen& screen, Rect area, int y, std::string_view left, std::string_view right) {
    int x_end = area.x + area.width;
    for (int x = area.x + 1; x < x_end - 1; ++x) screen.put(x, y, "─", {}, x_end);
    if (area.width >= 2) screen.put(x_end - 1, y, right, {}, x_end);
    screen.put(area.x, y, left, {}, x_end);
}

}  // namespace

// Shrinks the area by one cell on each side, clamped at zero, so a 1×5 area gives width 0 and
// height 3.
Rect inner(Rect area) {
    return {area.x + 1, area.y + 1, std::max(area.width - 2, 0), std::max(area.height - 2, 0)};
}

void draw_box(Screen& screen, Rect area, std::string_view title) {
    if (area.width <= 0 || area.height <= 0) return;
    int bottom = area.y + area.height - 1;
    for (int y = area.y + 1; y < bottom; ++y) {
        screen.put(area.x, y, "│", {}, area.x + area.width);
        if (area.width >= 2) screen.put(area.x + area.width - 1, y, "│", {}, area.x + area.width);
    }
    // A one-row box skips its bottom edge, which would otherwise overwrite the top row's corners.
    if (area.height >= 2) horizontal(screen, area, bottom, "└", "┘");
    horizontal(screen, area, area.y, "┌", "┐");
    screen.put(area.x + 1, area.y, title, {}, area.x + area.width - 1);
}

}  // namespace qelm::tui
