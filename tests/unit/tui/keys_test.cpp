/*
 * Checks KeyDecoder, which turns raw terminal bytes into key events, and handle_key, which turns
 * events into cursor moves, selection flags and an effect that ends the review screen. The tables
 * go through decode_all, which feeds all bytes at once and then flushes what is held. press chains
 * that decoding into handle_key as the screen reads input. Another test feeds bytes in pieces to
 * show what the decoder holds between reads.
 */
#include "tui/keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/review_keys.hpp"

namespace qelm::tui {
namespace {

// finish() turns anything still held, such as a lone escape, into events; the pending() check then
// shows that nothing is left over.
std::vector<Event> decode_all(std::string_view bytes) {
    KeyDecoder decoder;
    auto events = decoder.feed(bytes);
    for (const auto& e : decoder.finish()) events.push_back(e);
    EXPECT_FALSE(decoder.pending());
    return events;
}

// A typed character carries its code point; a named key carries zero.
Event ch(char32_t c) { return {Key::character, c}; }
Event k(Key key) { return {key, 0}; }

TEST(KeyDecoder, BytesToEvents) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Event> events;
    };
    // Control and Alt combinations fold onto plain keys (Ctrl-Q, Alt-Q and Alt with Ctrl-Q all
    // read as q), and a sequence cut short at the end of input keeps what can be read: "\x1b["
    // gives '[' while "\x1b[1;" gives one unknown key.
    const Case cases[] = {
        {"letters", "jK", {ch('j'), ch('K')}},
        {"space", " ", {ch(' ')}},
        {"utf8", "\xC3\xA9\xE4\xB8\xAD", {ch(U'\u00E9'), ch(U'\u4E2D')}},
        {"invalid_utf8", "\xFFq", {ch(U'\uFFFD'), ch('q')}},
        {"enter_is_cr", "\r", {k(Key::enter)}},
        {"lf_is_ctrl_j_read_as_j", "\n", {ch('j')}},
        {"tab", "\t", {k(Key::tab)}},
        {"ctrl_letters_read_as_letters",
         std::string("\x01\x03\x11\x1a", 4),
         {ch('a'), ch('c'), ch('q'), ch('z')}},
        {"ctrl_space", std::string(1, '\0'), {ch(' ')}},
        {"del_is_backspace", "\x7f", {k(Key::backspace)}},
        {"lone_escape", "\x1b", {k(Key::escape)}},
        {"double_escape", "\x1b\x1b", {k(Key::escape)}},
        {"alt_letter_read_as_letter", "\x1bq", {ch('q')}},
        {"alt_ctrl_letter", "\x1b\x11", {ch('q')}},
        {"alt_enter", "\x1b\r", {k(Key::enter)}},
        {"csi_arrows",
         "\x1b[A\x1b[B\x1b[C\x1b[D",
         {k(Key::up), k(Key::down), k(Key::right), k(Key::left)}},
        {"ss3_arrows", "\x1bOA\x1bOB", {k(Key::up), k(Key::down)}},
        {"modified_arrows_read_as_arrows",
         "\x1b[1;5A\x1b[1;2B\x1b[1;3C",
         {k(Key::up), k(Key::down), k(Key::right)}},
        {"unknown_csi_is_whole", "\x1b[15~j", {k(Key::unknown), ch('j')}},
        {"sgr_mouse_report", "\x1b[<0;12;5Mq", {k(Key::unknown), ch('q')}},
        {"ss3_function_key", "\x1bOPj", {k(Key::unknown), ch('j')}},
        {"csi_broken_by_control", "\x1b[1\rq", {k(Key::unknown), k(Key::enter), ch('q')}},
        {"unfinished_csi_at_end", "\x1b[1;", {k(Key::unknown)}},
        {"escape_bracket_at_end", "\x1b[", {ch('[')}},
        {"escape_o_at_end", "\x1bO", {ch('O')}},
        {"ss3_then_escape", "\x1bO\x1b", {ch('O'), k(Key::escape)}},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_all(c.bytes), c.events) << c.name;
}

TEST(KeyDecoder, HoldsUnfinishedSequencesUntilMoreArrive) {
    KeyDecoder decoder;
    // The escape after j could begin a sequence, so only j comes out and the escape waits for the
    // next feed.
    EXPECT_TRUE(decoder.feed("j\x1b").size() == 1);
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(decoder.feed("[").size(), 0u);
    EXPECT_EQ(decoder.feed("A"), std::vector<Event>{k(Key::up)});
    EXPECT_FALSE(decoder.pending());
    // A character split across feeds is held the same way and gives nothing until its last byte
    // arrives.
    EXPECT_EQ(decoder.feed("\xE4\xB8").size(), 0u);
    EXPECT_EQ(decoder.feed("\xAD"), std::vector<Event>{ch(U'\u4E2D')});
    // A sequence that cannot be finished is read at once.
    EXPECT_EQ(decoder.feed("\xE4q"), (std::vector<Event>{ch(U'\uFFFD'), ch('q')}));
    // An overlong CSI is dropped instead of held for ever.
    EXPECT_EQ(decoder.feed("\x1b[" + std::string(100, '1') + "A").front(), k(Key::unknown));
}

// One digit per change, so a failing case prints, for example, "101".
std::string flags(const Selection& selected) {
    std::string text;
    for (bool s : selected) text += s ? '1' : '0';
    return text;
}

// Feeds the bytes as typed and applies each key until one ends the screen.
KeyEffect press(std::string_view bytes, Cursor& cursor, Selection& selected) {
    // Stops at the first effect, so keys after enter or a cancel are never handled.
    for (const Event& event : decode_all(bytes)) {
        KeyEffect effect = handle_key(cursor, event, selected);
        if (effect != KeyEffect::none) return effect;
    }
    return KeyEffect::none;
}

TEST(ReviewKeys, ByteSequencesToEffects) {
    struct Case {
        const char* name;
        std::string bytes;
        KeyEffect effect;
        std::size_t cursor;
        std::string flags;
    };
    const KeyEffect none = KeyEffect::none, confirm = KeyEffect::confirm,
                    cancel = KeyEffect::cancel;
    // Every case starts with three changes, all selected, and the cursor on the first. Moves wrap
    // both ways, so "k" from 0 lands on 2 and "jjj" returns to 0. Ctrl-C is no cancel here, and
    // upper-case letters are no commands.
    const Case cases[] = {
        {"j_down", "j", none, 1, "111"},
        {"csi_down", "\x1b[B", none, 1, "111"},
        {"ss3_down", "\x1bOB", none, 1, "111"},
        {"ctrl_down", "\x1b[1;5B", none, 1, "111"},
        {"ctrl_j_acts_as_j", "\n", none, 1, "111"},
        {"down_wraps_to_first", "jjj", none, 0, "111"},
        {"k_up_wraps_to_last", "k", none, 2, "111"},
        {"csi_up", "\x1b[A", none, 2, "111"},
        {"ss3_up", "\x1bOA", none, 2, "111"},
        {"space_toggles_under_cursor", "j ", none, 1, "101"},
        {"space_twice_restores", "  ", none, 0, "111"},
        {"n_clears_all", "n", none, 0, "000"},
        {"a_after_n_selects_all", "na", none, 0, "111"},
        {"enter_confirms_at_once", "\r", confirm, 0, "111"},
        {"n_then_enter", "n\r", confirm, 0, "000"},
        {"q_cancels_keeping_toggles", " jq", cancel, 1, "011"},
        {"lone_esc_cancels", "\x1b", cancel, 0, "111"},
        {"ctrl_q_cancels", "\x11", cancel, 0, "111"},
        {"alt_q_cancels", "\x1bq", cancel, 0, "111"},
        {"ctrl_c_does_nothing", "\x03", none, 0, "111"},
        {"upper_case_letters_do_nothing", "ANJKQ", none, 0, "111"},
        {"other_keys_do_nothing", "x\t\x7f\x1b[C\x1b[D", none, 0, "111"},
        {"unknown_csi_ignored", "\x1b[15~\x1b[200~", none, 0, "111"},
        {"keys_after_enter_are_not_read", "\rn", confirm, 0, "111"},
    };
    for (const auto& c : cases) {
        Selection selected(3, true);
        Cursor cursor;
        EXPECT_EQ(press(c.bytes, cursor, selected), c.effect) << c.name;
        EXPECT_EQ(cursor.index, c.cursor) << c.name;
        EXPECT_EQ(flags(selected), c.flags) << c.name;
    }
}

// With one change, up and down in every form keep the cursor at 0, while space still toggles the
// only flag off.
TEST(ReviewKeys, SingleChangeKeepsCursor) {
    Selection selected(1, true);
    Cursor cursor;
    EXPECT_EQ(press("jk\x1b[A\x1b[B ", cursor, selected), KeyEffect::none);
    EXPECT_EQ(cursor.index, 0u);
    EXPECT_FALSE(selected[0]);
}

}  // namespace
}  // namespace qelm::tui
