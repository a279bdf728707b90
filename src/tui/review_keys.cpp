/*
 * Maps key events to cursor moves and flag changes. The arrows and j/k move the cursor with
 * wrap-around, space flips the flag under the cursor, a and n set every flag, Enter confirms, and
 * Esc or q cancels. The number of changes is taken from selected.size().
 */
#include "tui/review_keys.hpp"

#include <algorithm>

namespace qelm::tui {
namespace {

void move_up(Cursor& cursor, std::size_t count) {
    if (count == 0) return;
    // Moving up from index 0 wraps to the last change: with 3 changes, 0 goes to 2. An empty list
    // leaves the cursor as it is.
    cursor.index = cursor.index == 0 ? count - 1 : cursor.index - 1;
}

void move_down(Cursor& cursor, std::size_t count) {
    if (count == 0) return;
    // Moving down from the last change wraps to 0: with 3 changes, 2 goes to 0.
    cursor.index = cursor.index + 1 >= count ? 0 : cursor.index + 1;
}

KeyEffect handle_character(Cursor& cursor, char32_t c, Selection& selected) {
    switch (c) {
        case U'k': move_up(cursor, selected.size()); break;
        case U'j': move_down(cursor, selected.size()); break;
        case U' ':
            if (cursor.index < selected.size()) selected[cursor.index].flip();
            break;
        case U'a': std::fill(selected.begin(), selected.end(), true); break;
        case U'n': std::fill(selected.begin(), selected.end(), false); break;
        case U'q': return KeyEffect::cancel;
        default: break;
    }
    return KeyEffect::none;
}

}  // namespace

KeyEffect handle_key(Cursor& cursor, const Event& event, Selection& selected) {
    switch (event.key) {
        case Key::up: move_up(cursor, selected.size()); break;
        case Key::down: move_down(cursor, selected.size()); break;
        case Key::enter: return KeyEffect::confirm;
        case Key::escape: return KeyEffect::cancel;
        case Key::character: return handle_character(cursor, event.character, selected);
        default: break;
    }
    return KeyEffect::none;
}

}  // namespace qelm::tui
