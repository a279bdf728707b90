/*
 * Computes the list, preview and help rectangles, stacked top to bottom at full width.
 */
#include "tui/review_layout.hpp"

#include <algorithm>

namespace qelm::tui {

ReviewLayout review_layout(int width, int height) {
    constexpr int list_minimum = 5;
    constexpr int preview_full = 10;
    constexpr int preview_borders = 2;
    height = std::max(height, 0);
    // For 12 rows: list = max(5, 1) = 5, rest = 7, help = 1, preview = min(6, 10) = 6.
    int list = std::max(list_minimum, height - preview_full - 1);
    int rest = std::max(height - list, 0);
    int help = rest > preview_borders ? 1 : 0;
    int preview = std::min(rest - help, preview_full);
    return {
        {0, 0, width, list},
        {0, list, width, preview},
        {0, list + preview, width, help},
    };
}

}  // namespace qelm::tui
