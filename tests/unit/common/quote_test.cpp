#include "common/quote.hpp"

#include <gtest/gtest.h>

namespace qelm {
namespace {

TEST(DebugQuote, EscapesTable) {
    struct Case {
        const char* name;
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"plain", "Bump version from 1.0.0 to 1.1.0", "\"Bump version from 1.0.0 to 1.1.0\""},
        {"empty", "", "\"\""},
        {"quote_and_backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"tab_cr_lf", "a\tb\rc\nd", "\"a\\tb\\rc\\nd\""},
        {"escape_and_delete", "\x1b[1m\x7f", "\"\\u{1b}[1m\\u{7f}\""},
        {"nul", std::string("a\0b", 3), "\"a\\u{0}b\""},
        {"c1_control", "\xC2\x85", "\"\\u{85}\""},
        {"no_break_space",
         "a\xC2\xA0"
         "b",
         "\"a\\u{a0}b\""},
        {"zero_width_space", "\xE2\x80\x8B", "\"\\u{200b}\""},
        {"line_separator", "\xE2\x80\xA8", "\"\\u{2028}\""},
        {"single_quote_kept", "it's", "\"it's\""},
        {"accented_and_emoji_kept", "caf\xC3\xA9 \xF0\x9F\x9A\x80",
         "\"caf\xC3\xA9 \xF0\x9F\x9A\x80\""},
        {"cjk_kept", "\xE4\xB8\xAD", "\"\xE4\xB8\xAD\""},
        {"invalid_byte",
         "/tmp/a\xFF"
         "b.txt",
         "\"/tmp/a\\xFFb.txt\""},
        {"truncated_sequence", "x\xE4\xB8", "\"x\\xE4\\xB8\""},
        {"surrogate_bytes", "\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},
    };
    // Printable non-ASCII text passes unchanged, whether accented letters, emoji or CJK, and so
    // does the single quote.
    for (const Case& c : cases) EXPECT_EQ(debug_quote(c.text), c.quoted) << c.name;
}

}  // namespace
}  // namespace qelm
