#include "tui/review_keys.hpp"

namespace qelm::tui {
namespace {

void move_up(Cursor& cursor, std::size_t count) {
    if (count == 0) return;
    cursor.index = cursor.index == 0 ? count - 1 : cursor.index - 1;
}

void move_down(Cursor& cursor, std::size_t count) {
    if (count == 0) return;
    cursor.index = cursor.index + 1 >= count ? 0 : cursor.index + 1;
}

void select_all(std::vector<Change>& changes, bool selected) {
    for (auto& change : changes) change.selected = selected;
}

KeyEffect handle_character(Cursor& cursor, char32_t c, std::vector<Change>& changes) {
    switch (c) {
        case U'k': move_up(cursor, changes.size()); break;
        case U'j': move_down(cursor, changes.size()); break;
        case U' ':
            if (cursor.index < changes.size()) changes[cursor.index].selected = !changes[cursor.index].selected;
            break;
        case U'a': select_all(changes, true); break;
        case U'n': select_all(changes, false); break;
        case U'q': return KeyEffect::cancel;
        default: break;
    }
    return KeyEffect::none;
}

}  // namespace

KeyEffect handle_key(Cursor& cursor, const Event& event, std::vector<Change>& changes) {
    switch (event.key) {
        case Key::up: move_up(cursor, changes.size()); break;
        case Key::down: move_down(cursor, changes.size()); break;
        case Key::enter: return KeyEffect::confirm;
        case Key::escape: return KeyEffect::cancel;
        case Key::character: return handle_character(cursor, event.character, changes);
        default: break;
    }
    return KeyEffect::none;
}

}  // namespace qelm::tui
