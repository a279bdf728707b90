// The review screen's preview of the change under the cursor.
#pragma once

#include "change/change.hpp"
#include "tui/screen.hpp"

namespace qelm::tui {

// The preview of `change`, showing the edit when it is `selected`.
void draw_preview(Screen& screen, Rect area, const Change& change, bool selected);

}  // namespace qelm::tui
