/*
 * Checks how text is made fit for a terminal. terminal_text swaps U+FFFD for each control byte
 * other than tab and line feed, and for each C1 control, bidirectional embedding, override or
 * isolate, and ill-formed UTF-8 piece. terminal_line does the same but turns qelm's own
 * path-colour marks into real colour sequences, and without_colours removes only those marks.
 */
#include "common/terminal_text.hpp"

#include <gtest/gtest.h>

#include "common/text.hpp"

namespace qelm {
namespace {

// "~" in the expectations stands for U+FFFD.
std::string with_replacements(std::string_view text) {
    // The replacement is applied to the whole expected string, so an expectation cannot hold a
    // literal ~, and each ~ becomes three bytes.
    return replace_all(text, "~", "\xEF\xBF\xBD");
}

TEST(TerminalText, WhatWouldSteerTheTerminalIsReplaced) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    // Only the steering byte is replaced: the escape becomes U+FFFD and [1;35m stays as visible
    // text.
    const Case cases[] = {
        {"plain", "Updated src/x.txt:1\n", "Updated src/x.txt:1\n"},
        {"tab_and_line_feed_stay", "a\tb\nc", "a\tb\nc"},
        {"colour_sequence", "\x1b[1;35mx\x1b[31mRED.txt\x1b[0m", "~[1;35mx~[31mRED.txt~[0m"},
        {"erase_line_and_return", "ok\x1b[2K\rFAKE LINE", "ok~[2K~FAKE LINE"},
        // Alone, with no escape character beside them, as plain ASCII text holds them.
        {"lone_carriage_return", "1.0.0\rFAKE", "1.0.0~FAKE"},
        {"lone_backspace_and_vertical_tab", "1.0\b\v1", "1.0~~1"},
        {"lone_bell", "done\x07", "done~"},
        {"lone_c1_next_line",
         "a\xC2\x85"
         "b",
         "a~b"},
        {"title_with_bell", "\x1b]0;TITLE\x07", "~]0;TITLE~"},
        {"del_and_nul",
         std::string("a\x7f"
                     "b\0c",
                     5),
         "a~b~c"},
        {"c1_csi",
         "\xC2\x9B"
         "2J",
         "~2J"},
        {"c1_edges", "\xC2\x80\xC2\x9F\xC2\xA0", "~~\xC2\xA0"},
        {"bidi_override", "abc\xE2\x80\xAEtxt.exe", "abc~txt.exe"},
        {"bidi_embedding_and_isolates", "\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9", "~~~"},
        {"marks_and_other_format_characters_stay", "\xE2\x80\x8D\xE2\x80\x8Fx",
         "\xE2\x80\x8D\xE2\x80\x8Fx"},
        {"ill_formed_per_maximal_subpart",
         "\xE0\x80\x80"
         "a\xE4\xB8",
         "~~~a~"},
    };
    // The c1_edges case bounds the range: U+0080 and U+009F are replaced and U+00A0 stays. The
    // overlong three-byte sequence gives three replacements, and the truncated tail gives one.
    for (const Case& c : cases)
        EXPECT_EQ(terminal_text(c.text), with_replacements(c.shown)) << c.name;
}

// A path as display_path marks it.
std::string marked(std::string_view parent, std::string_view name) {
    // With no parent, the name gets the lone-name colour and no slash; otherwise the slash takes
    // the parent's colour.
    if (parent.empty())
        return colour_mark(PathColour::lone_name) + std::string(name) +
               colour_mark(PathColour::reset);
    return colour_mark(PathColour::parent) + std::string(parent) + "/" +
           colour_mark(PathColour::name) + std::string(name) + colour_mark(PathColour::reset);
}

TEST(TerminalText, ALineKeepsOnlyQelmsOwnPathColours) {
    const std::string own = "File not found: " + marked("src", "x.txt") + " and " + marked("", "y");
    // Marks render as 1;34 for the parent, 35 for the name, 1;35 for a lone name and 0 for reset.
    EXPECT_EQ(terminal_line(own),
              "File not found: \x1b[1;34msrc/\x1b[35mx.txt\x1b[0m and \x1b[1;35my\x1b[0m");
    EXPECT_EQ(terminal_line("git push failed: \x1b]0;OWNED\x07\x1b[2J\x1b[31m"),
              with_replacements("git push failed: ~]0;OWNED~~[2J~[31m"));
    EXPECT_EQ(terminal_line("git commit failed: no\rFAKE"),
              with_replacements("git commit failed: no~FAKE"));
    // The very sequences of those colours, from a configured version or
    // anything else outside, are masked like any other.
    EXPECT_EQ(terminal_line("Invalid patch version: 3\x1b[1;34mx\x1b[0m in " + marked("", "y")),
              with_replacements("Invalid patch version: 3~[1;34mx~[0m in ") +
                  "\x1b[1;35my\x1b[0m");
    // A line that is byte for byte what marks render to is still masked whole.
    EXPECT_EQ(terminal_line("\x1b[1;34msrc/\x1b[35mx.txt\x1b[0m \x1b[1;35my\x1b[0m"),
              with_replacements("~[1;34msrc/~[35mx.txt~[0m ~[1;35my~[0m"));
    // A mark cut short, or with another digit, is no mark.
    EXPECT_EQ(terminal_line(std::string("a\0\xC0", 3)), with_replacements("a~~"));
    EXPECT_EQ(terminal_line(std::string("a\0\xC0" "5", 4)), with_replacements("a~~5"));
    // terminal_text renders no marks: each mark's two marker bytes become U+FFFD and its digit
    // stays, 1 for parent, 2 for name, 3 for lone name and 4 for reset.
    EXPECT_EQ(terminal_text(own),
              with_replacements("File not found: ~~1src/~~2x.txt~~4 and ~~3y~~4"));
}

TEST(TerminalText, WithoutColoursDropsOnlyThePathColours) {
    // The marks vanish, but the trailing outside sequence passes through, because without_colours
    // masks nothing.
    EXPECT_EQ(without_colours("Version '1' not found in " + marked("sub", "f.txt") + " and " +
                              marked("", "g") + " \x1b[31m"),
              "Version '1' not found in sub/f.txt and g \x1b[31m");
}

}  // namespace
}  // namespace qelm
