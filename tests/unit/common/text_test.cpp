#include "common/text.hpp"

#include <unicode/utf8.h>

#include <random>

#include <gtest/gtest.h>

namespace qelm {
namespace {

TEST(Utf8, ValidityTable) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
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

// One U+FFFD per maximal subpart, as the Unicode Standard recommends (its
// chapter 3 examples among them); "R" stands for U+FFFD in the expectations.
TEST(Utf8, OneReplacementPerMaximalSubpart) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"valid_unchanged", "ok \xC3\xA9 \xF0\x9F\x98\x80", "ok \xC3\xA9 \xF0\x9F\x98\x80"},
        {"lone_byte",
         "a\xFF"
         "b",
         "aRb"},
        {"standard_table_3_8", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "aRRRbRcRRd"},
        {"overlong_three_byte", "\xE0\x80\x80", "RRR"},
        {"surrogate", "\xED\xA0\x80", "RRR"},
        {"overlong_two_byte", "\xC0\xAF", "RR"},
        {"above_max", "\xF4\x90\x80\x80", "RRRR"},
        {"truncated_three", "\xE4\xB8", "R"},
        {"truncated_four_then_ascii",
         "\xF0\x9F\x98"
         "a",
         "Ra"},
        {"truncated_then_valid", "\xE4\xB8\xC3\xA9", "R\xC3\xA9"},
        {"five_byte_lead", "\xF8\x88\x80\x80\x80", "RRRRR"},
        {"continuation_run", "\x80\x80", "RR"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(to_valid_utf8(c.bytes), replace_all(c.expected, "R", "\xEF\xBF\xBD")) << c.name;
}

// ICU's U8_NEXT reads ill-formed UTF-8 by the same rule: on random byte
// strings rich in lead and continuation bytes both give the same text.
TEST(Utf8, RepairAgreesWithIcuOnRandomBytes) {
    const unsigned char alphabet[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                      0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                      0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    std::mt19937 random(14);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(random() % 9, '\0');
        for (char& b : bytes) b = static_cast<char>(alphabet[random() % sizeof alphabet]);
        std::string expected;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        for (int32_t i = 0, n = static_cast<int32_t>(bytes.size()); i < n;) {
            int32_t start = i;
            UChar32 c;
            U8_NEXT(p, i, n, c);
            expected += c < 0 ? std::string("\xEF\xBF\xBD") : bytes.substr(start, i - start);
        }
        ASSERT_EQ(to_valid_utf8(bytes), expected) << ::testing::PrintToString(bytes);
    }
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

// A word pasted into a shell stays one word and runs nothing else.
TEST(ShellWord, QuotedWhereTheShellWouldReadMore) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/srv/p/VERSION", "/srv/p/VERSION"},
        {"/srv/my p/f.txt", "'/srv/my p/f.txt'"},
        {"/p/a;rm -rf x", "'/p/a;rm -rf x'"},
        {"/p/it's", "'/p/it'\\''s'"},
        {"/p/$(id)`x`", "'/p/$(id)`x`'"},
        {"-n", "'-n'"},
        {"", "''"},
        {"/p/caf\xc3\xa9", "'/p/caf\xc3\xa9'"},
    };
    for (const auto& [text, word] : cases) EXPECT_EQ(shell_word(text), word) << text;
}

}  // namespace
}  // namespace qelm
