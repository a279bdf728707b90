/*
 * Turns raw terminal bytes into key events. decode_one sends a leading ESC to decode_escape, which
 * picks a CSI sequence, SS3, Alt+Esc or an Alt-prefixed plain key; any other byte goes to
 * decode_plain, which handles control bytes, ASCII and UTF-8. Each decoder returns nothing while
 * more bytes could still finish the sequence and `at_end` is false. KeyDecoder keeps undecoded
 * bytes in held_: feed decodes without `at_end`, and finish decodes with it.
 */
#include "tui/keys.hpp"

#include <algorithm>
#include <cstdint>

#include "common/utf8.hpp"

namespace qelm::tui {
namespace {

// Once this many bytes are scanned without a final byte, they are consumed as one unknown key, so
// held_ does not keep growing.
constexpr std::size_t longest_sequence = 64;  // longer CSI input is dropped

Event character(char32_t c) { return {Key::character, c}; }
Event key(Key k) { return {k, 0}; }

// A control byte without ESC: Ctrl with a letter (read as the letter),
// except Tab and Enter.
Event control_key(unsigned char b) {
    switch (b) {
        case 0x09: return key(Key::tab);
        case 0x0D: return key(Key::enter);
        case 0x7F: return key(Key::backspace);
        case 0x00: return character(U' ');  // Ctrl+Space
        default: break;
    }
    // 0x01 gives 'a' and 0x1A gives 'z'. ESC (0x1B) never gets here because it is routed before
    // this point, and 0x1C to 0x1F give '4' to '7'.
    if (b <= 0x1A) return character(U'a' + (b - 1));
    return character(U'4' + (b - 0x1C));  // 0x1C-0x1F: Ctrl+4 to Ctrl+7
}

std::size_t utf8_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

std::optional<Decoded> decode_utf8(std::string_view bytes, bool at_end) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t need = utf8_length(p[0]);
    // Waits only when the lead byte announces more bytes than are held and each held byte after it
    // is a continuation byte: E2 82 waits, but E2 41 is decoded at once.
    if (!at_end && bytes.size() < need &&
        std::all_of(p + 1, p + bytes.size(), [](std::uint8_t b) { return (b & 0xC0) == 0x80; }))
        return std::nullopt;
    Utf8Step step = next_utf8(bytes);
    return Decoded{character(step.valid ? step.code_point : U'\uFFFD'), step.length};
}

// A key that does not start with ESC.
std::optional<Decoded> decode_plain(std::string_view bytes, bool at_end) {
    auto b = static_cast<unsigned char>(bytes[0]);
    if (b < 0x20 || b == 0x7F) return Decoded{control_key(b), 1};
    if (b < 0x80) return Decoded{character(b), 1};
    return decode_utf8(bytes, at_end);
}

Event arrow(char final_byte) {
    switch (final_byte) {
        case 'A': return key(Key::up);
        case 'B': return key(Key::down);
        case 'C': return key(Key::right);
        case 'D': return key(Key::left);
        default: return key(Key::unknown);
    }
}

// ESC [ parameters intermediates final. Only the arrows mean anything here.
std::optional<Decoded> decode_csi(std::string_view bytes, bool at_end) {
    std::size_t i = 2;
    while (i < bytes.size() && i < longest_sequence) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x40 && b <= 0x7E) {
            return Decoded{arrow(static_cast<char>(b)), i + 1};  // modifiers ("1;5") dropped
        }
        // A control or non-ASCII byte ends the sequence just before it as an unknown key, and that
        // byte is left to be decoded next.
        if (b < 0x20 || b > 0x7E) return Decoded{key(Key::unknown), i};  // broken off
        ++i;
    }
    if (i >= longest_sequence) return Decoded{key(Key::unknown), i};
    if (!at_end) return std::nullopt;
    if (bytes.size() == 2) return Decoded{character(U'['), 2};  // Alt+[
    return Decoded{key(Key::unknown), bytes.size()};
}

std::optional<Decoded> decode_escape(std::string_view bytes, bool at_end) {
    if (bytes.size() == 1) {
        if (!at_end) return std::nullopt;
        return Decoded{key(Key::escape), 1};
    }
    char next = bytes[1];
    if (next == '[') return decode_csi(bytes, at_end);
    if (next == 'O' && bytes.size() >= 3 && bytes[2] >= 0x40 && bytes[2] <= 0x7E)
        return Decoded{arrow(bytes[2]), 3};  // SS3
    // ESC O waits for a third byte; at the end it falls through and reads as Alt+O.
    if (next == 'O' && bytes.size() == 2 && !at_end) return std::nullopt;
    if (next == '\x1b') return Decoded{key(Key::escape), 2};  // Alt+Esc
    // The length grows by one for the ESC. An unfinished key after the ESC makes the whole
    // sequence wait.
    auto inner = decode_plain(bytes.substr(1), at_end);       // Alt with a key
    if (!inner) return std::nullopt;
    inner->length += 1;
    return inner;
}

}  // namespace

std::optional<Decoded> decode_one(std::string_view bytes, bool at_end) {
    if (bytes.empty()) return std::nullopt;
    if (bytes[0] == '\x1b') return decode_escape(bytes, at_end);
    return decode_plain(bytes, at_end);
}

std::vector<Event> KeyDecoder::take(bool at_end) {
    std::vector<Event> events;
    std::size_t used = 0;
    while (auto decoded = decode_one(std::string_view(held_).substr(used), at_end)) {
        events.push_back(decoded->event);
        used += decoded->length;
    }
    // The consumed bytes are removed in one erase, leaving only an unfinished tail in held_.
    held_.erase(0, used);
    return events;
}

std::vector<Event> KeyDecoder::feed(std::string_view bytes) {
    held_.append(bytes);
    return take(false);
}

std::vector<Event> KeyDecoder::finish() { return take(true); }

}  // namespace qelm::tui
