#include "common/text.hpp"

#include <gtest/gtest.h>

namespace qelm {
namespace {

TEST(Utf8, ValidityTable) {
    struct Case { const char* name; std::string text; bool valid; };
    const Case cases[] = {
        {"ascii", "1.2.3", true},
        {"two_byte", "\xC3\xA9", true},
        {"cjk", "\xE4\xB8\xAD", true},
        {"emoji", "\xF0\x9F\x98\x80", true},
        {"lone_continuation", "\x80", false},
        {"overlong_slash", "\xC0\xAF", false},
        {"overlong_three", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above_max", "\xF4\x90\x80\x80", false},
        {"truncated", "\xE4\xB8", false},
        {"nul_is_valid", std::string("a\0b", 3), true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.name;
}

TEST(Utf8, InvalidBytesBecomeReplacementCharacters) {
    EXPECT_EQ(to_valid_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(to_valid_utf8("\xE4\xB8"), "\xEF\xBF\xBD");
    EXPECT_EQ(to_valid_utf8("ok"), "ok");
}

TEST(LowerUnicode, FullCaseMapping) {
    EXPECT_EQ(lower_unicode("1.0.0RC1"), "1.0.0rc1");
    // U+0130 lower-cases to "i" followed by U+0307 in the root locale.
    EXPECT_EQ(lower_unicode("\xC4\xB0"), "i\xCC\x87");
    // Final sigma: the last capital sigma of a word becomes U+03C2.
    EXPECT_EQ(lower_unicode("\xCE\xA3\xCE\xA3"), "\xCF\x83\xCF\x82");
    EXPECT_EQ(lower_unicode("\xC3\x89"), "\xC3\xA9");
}

TEST(TrimUnicode, BothEndsIncludingNonAsciiSpace) {
    EXPECT_EQ(trim_unicode("  fatal: no\n"), "fatal: no");
    EXPECT_EQ(trim_unicode("\xE3\x80\x80x\xC2\xA0"), "x");  // ideographic space, NBSP
    EXPECT_EQ(trim_unicode("\r\n"), "");
    EXPECT_EQ(trim_unicode("bad\xFF"), "bad\xEF\xBF\xBD");
}

TEST(ReplaceAll, NonOverlappingLeftToRight) {
    EXPECT_EQ(replace_all("aaa", "aa", "b"), "ba");
    EXPECT_EQ(replace_all("1.2.3 and 1.2.3", "1.2.3", "1.3.0"), "1.3.0 and 1.3.0");
    EXPECT_EQ(replace_all("none", "x", "y"), "none");
}

}  // namespace
}  // namespace qelm
