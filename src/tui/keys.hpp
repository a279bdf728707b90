// Bytes read from the terminal turned into key events.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelm::tui {

enum class Key { character, enter, tab, escape, backspace, up, down, left, right, unknown };

// One key press. The terminal is not asked for an extended keyboard
// protocol, so it reports presses only, never releases. No key of the
// review screen uses a modifier, so none is kept: Ctrl with a letter
// arrives as that letter (Ctrl+J is the character 'j'), Alt with a key as
// that key, and a modified arrow as the arrow. An escape sequence nobody
// binds (function keys, Home, mouse reports) is `unknown`.
struct Event {
    Key key = Key::unknown;
    char32_t character = 0;
    bool operator==(const Event&) const = default;
};

// Splits terminal input into events. Bytes that may begin a longer
// sequence (an ESC, the start of a CSI sequence or of a UTF-8 character)
// are held until more arrive; when the caller knows no more bytes are
// waiting it calls finish(), which reads the held bytes as they stand:
// a lone ESC is then the Esc key.
class KeyDecoder {
public:
    std::vector<Event> feed(std::string_view bytes);
    bool pending() const { return !held_.empty(); }
    std::vector<Event> finish();

private:
    std::vector<Event> take(bool at_end);
    std::string held_;
};

// The event at the front of `bytes` and the number of bytes it takes, or
// nothing when `bytes` ends inside a sequence that more bytes could finish
// (never so when `at_end`).
struct Decoded {
    Event event;
    std::size_t length = 0;
};
std::optional<Decoded> decode_one(std::string_view bytes, bool at_end);

}  // namespace qelm::tui
