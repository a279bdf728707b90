// One frame of the review screen: the list of changes, the preview of the
// change under the cursor, and the key help.
#pragma once

#include <cstddef>
#include <vector>

#include "change/change.hpp"
#include "tui/screen.hpp"

namespace qelm::tui {

// The highlighted change and the first list row shown.
struct Cursor {
    std::size_t index = 0;
    std::size_t offset = 0;
};

// The `selected` flag of every change, by index, held apart from the
// records while the screen runs: one bit each, so setting them all is
// cheap however many changes there are.
using Selection = std::vector<bool>;

// The flags the records hold now.
Selection selection_of(const std::vector<Change>& changes);

// Draws the whole frame (clearing what was there), moving the cursor's
// offset the least that shows the cursor row. `selected` holds one flag
// per change.
void draw_review(Screen& screen, const std::vector<Change>& changes, const Selection& selected,
                 Cursor& cursor);

}  // namespace qelm::tui
