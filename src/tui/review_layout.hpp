// Where the review screen's three areas go for a given screen size.
#pragma once

#include "tui/screen.hpp"

namespace qelm::tui {

struct ReviewLayout {
    Rect list;
    Rect preview;
    Rect help;
};

// Splits the screen top to bottom: the list takes what the others leave but
// at least 5 rows, the preview 10 rows, the help 1 row. On fewer than 16
// rows the preview gives up rows first, down to its two borders, then the
// help row goes, then the preview's borders; below 5 rows the list's box
// is simply cut off at the bottom of the screen.
ReviewLayout review_layout(int width, int height);

}  // namespace qelm::tui
