#include "change/lines.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelm {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Lines = std::vector<std::string_view>;

TEST(SplitLines, FollowsTheLineRule) {
    struct Case {
        std::string_view text;
        Lines lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"\n", {""}},
        {"\n\n", {"", ""}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"\r\n", {""}},
        {"a\rb\n", {"a\rb"}},  // a lone carriage return stays
        {"a\r", {"a\r"}},      // also at the very end
        {"a\r\r\n", {"a\r"}},  // only the one before the line feed goes
        {"a\r\nb", {"a", "b"}},
        {"\r", {"\r"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split_lines(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(LineStart, FindsTheLineOfAnyByte) {
    std::string_view text = "ab\ncd\r\n\nef";
    EXPECT_EQ(line_start(text, 0), 0u);
    EXPECT_EQ(line_start(text, 2), 0u);  // the line feed belongs to its line
    EXPECT_EQ(line_start(text, 3), 3u);
    EXPECT_EQ(line_start(text, 6), 3u);
    EXPECT_EQ(line_start(text, 7), 7u);
    EXPECT_EQ(line_start(text, 9), 8u);
    EXPECT_EQ(previous_line_start(text, 8), 7u);
    EXPECT_EQ(previous_line_start(text, 3), 0u);
}

std::vector<std::size_t> matching_indices(std::string_view text, std::string_view needle) {
    std::vector<std::size_t> indices;
    for (const LineMatch& match : find_matching_lines(text, needle)) {
        indices.push_back(match.index);
        EXPECT_EQ(split_lines(text).at(match.index), line_text(text, match.line));
    }
    return indices;
}

TEST(FindMatchingLines, PlainSubstringOncePerLine) {
    std::string_view text =
        "version = 1.2.3\n"
        "dep = 11.2.3\n"
        "none\n"
        "1.2.3 and 1.2.3\n"
        "1.2.30\r\n"
        "\n"
        "last 1.2.3";
    EXPECT_THAT(matching_indices(text, "1.2.3"), ElementsAre(0, 1, 3, 4, 6));
    EXPECT_THAT(matching_indices("aaa\nab\naa\n", "aa"), ElementsAre(0, 2));
    EXPECT_THAT(matching_indices("1.2.4\n", "1.2.3"), IsEmpty());
    EXPECT_THAT(matching_indices("", "1.2.3"), IsEmpty());
    EXPECT_THAT(matching_indices("V1.2.3\n", "v1.2.3"), IsEmpty());  // case-sensitive
}

TEST(FindMatchingLines, NeverAcrossLineEnds) {
    // The carriage return before a line feed is not part of the line.
    EXPECT_THAT(matching_indices("x1.2.3\r\ny 1.2.3\r\n", "1.2.3\r"), IsEmpty());
    // A lone one is.
    EXPECT_THAT(matching_indices("x\n1.2.3\rz\n1.2.3\r", "1.2.3\r"), ElementsAre(1, 2));
    EXPECT_THAT(matching_indices("a\r\r\nb\n", "a\r"), ElementsAre(0));
    EXPECT_THAT(matching_indices("1.2\n3\n", "1.2\n3"), IsEmpty());
}

TEST(FindMatchingLines, CountsLinesAcrossLongGaps) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += (i % 250 == 7) ? "at 1.2.3\r\n" : "filler line\n";
    EXPECT_THAT(matching_indices(text, "1.2.3"), ElementsAre(7, 257, 507, 757));
}

TEST(ContextLines, StopAtTheEdgesOfTheText) {
    std::string_view text = "l0\nl1\r\nl2\nl3\nl4";
    // Line 2 starts at offset 7 and the line after it at 10.
    EXPECT_THAT(lines_before(text, 7, 1), ElementsAre("l1"));
    EXPECT_THAT(lines_before(text, 7, 2), ElementsAre("l0", "l1"));
    EXPECT_THAT(lines_before(text, 7, 5), ElementsAre("l0", "l1"));
    EXPECT_THAT(lines_before(text, 0, 3), IsEmpty());
    EXPECT_THAT(lines_before(text, 7, 0), IsEmpty());
    EXPECT_THAT(lines_after(text, 10, 1), ElementsAre("l3"));
    EXPECT_THAT(lines_after(text, 10, 9), ElementsAre("l3", "l4"));
    EXPECT_THAT(lines_after(text, text.size(), 3), IsEmpty());
    EXPECT_THAT(lines_after("a\nb\n", 4, 3), IsEmpty());  // no empty line after the last LF
    EXPECT_THAT(lines_before("\n\nx", 2, 5), ElementsAre("", ""));
}

TEST(ReplaceLines, RewriteRule) {
    struct Case {
        std::string_view text;
        std::vector<LineReplacement> replacements;
        std::string_view expected;
    };
    const Case cases[] = {
        {"a\nb\nc\n", {{1, "B"}}, "a\nB\nc\n"},
        {"a\r\nb\r\nc\r\n", {{1, "B"}}, "a\nB\nc\n"},  // CRLF comes back LF
        {"a\nb", {{1, "B"}}, "a\nB"},                  // no final LF stays so
        {"a\rx\nb\r", {{1, "B\r"}}, "a\rx\nB\r"},      // lone CRs stay
        {"a\r\nb\n", {}, "a\nb\n"},
        {"a\nb\n", {{5, "Z"}}, "a\nb\n"},  // past the end: nothing
        {"a\nb\nc", {{0, "A"}, {2, "C"}}, "A\nb\nC"},
        {"a\nb\n", {{1, "x"}, {1, "y"}}, "a\ny\n"},  // the later one wins
        {"", {{0, "x"}}, ""},
        {"\n", {{0, "x"}}, "x\n"},
        {"a\r\r\n", {}, "a\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replace_lines(c.text, c.replacements), c.expected)
            << testing::PrintToString(c.text);
        // Read one at a time, the same replacements give the same text.
        auto at = [&](std::size_t i) { return c.replacements[i]; };
        EXPECT_EQ(replace_lines(c.text, c.replacements.size(), at), c.expected)
            << testing::PrintToString(c.text);
    }
}

// A rewritten large file is held once, at its size: longer, shorter and
// unchanged lines, with and without a final line feed.
TEST(ReplaceLines, AllocatedAtItsSize) {
    std::string text;
    std::vector<LineReplacement> replacements;
    for (std::size_t i = 0; i < 5000; ++i) {
        text += "version = 1.2.3 line " + std::to_string(i) + "\r\n";
        if (i % 3 == 0) replacements.emplace_back(i, "version = 1.2.10");
        if (i % 3 == 1) replacements.emplace_back(i, "v");
    }
    for (std::string_view whole : {std::string_view(text), std::string_view(text).substr(0, 999)}) {
        std::string result = replace_lines(whole, replacements);
        EXPECT_LE(result.capacity(), result.size() + 1);
    }
}

}  // namespace
}  // namespace qelm
