// What each key does on the review screen.
#pragma once

#include "tui/keys.hpp"
#include "tui/review_draw.hpp"

namespace qelm::tui {

enum class KeyEffect { none, confirm, cancel };

// Applies one key press to the cursor and the flags of the changes. Keys
// are matched by their code alone, whatever modifiers came with them.
KeyEffect handle_key(Cursor& cursor, const Event& event, Selection& selected);

}  // namespace qelm::tui
