/*
 * Tests parse_search and find_search_lines. parse_search splits a search text into pieces with
 * exactly one {version} placeholder; find_search_lines matches those pieces against a file and
 * reports, for each edited line, its index and its rewritten text. In a search, any white-space
 * run matches any run of white space in the file, including none and including line feeds. Every
 * other character matches only itself, and braces are doubled to be literal. Only the version
 * inside an anchored occurrence is replaced, and a malformed search is refused with a message.
 */
#include "bump/search.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qelm {
namespace {

// (line index, new line) for every line the search edits.
using Edits = std::vector<std::pair<std::size_t, std::string>>;

// The defaults give the table's cases a bump from 1.2.3 to 1.3.0.
Edits edits(std::string_view text, std::string_view search, std::string_view old_text = "1.2.3",
            std::string_view new_text = "1.3.0") {
    auto pattern = parse_search(search);
    // A parse failure comes back as one edit at index 99 holding the error, so the table's
    // comparison prints the message instead of needing a separate check.
    if (!pattern) return {{99, "bad search: " + pattern.error()}};
    Edits found;
    for (const SearchLine& line : find_search_lines(text, *pattern, old_text, new_text))
        found.emplace_back(line.match.index, line.new_line);
    return found;
}

TEST(SearchLines, Table) {
    struct Case {
        const char* name;
        std::string text;
        std::string search;
        Edits expected;
    };
    const std::string cargo_lock =
        "[[package]]\n"
        "name = \"once_cell\"\n"
        "version = \"1.2.3\"\n"
        "source = \"registry+https://github.com/rust-lang/crates.io-index\"\n"
        "\n"
        "[[package]]\n"
        "name = \"hyperfine\"\n"
        "version = \"1.2.3\"\n"
        "dependencies = [\n"
        " \"once_cell\",\n"
        "]\n";
    // The expected edits use zero-based line indexes and list the whole new line, indentation and
    // trailing comma included.
    const Case cases[] = {
        {"white space run spans lines",
         cargo_lock,
         "name = \"hyperfine\" version = \"{version}\"",
         {{7, "version = \"1.3.0\""}}},
        {"any run matches any run, indentation included",
         "{\n  \"name\": \"x\",\n  \"version\": \"1.2.3\",\n  \"packages\": {\n    \"\": {\n"
         "      \"name\": \"x\",\n      \"version\": \"1.2.3\"\n",
         "\"name\":\t\"x\",\r\n\"version\": \"{version}\"",
         {{2, "  \"version\": \"1.3.0\","}, {6, "      \"version\": \"1.3.0\""}}},
        {"white space in the search matches none in the file",
         "{\"name\":\"x\",\"version\":\"1.2.3\"}\n",
         "\"name\": \"x\", \"version\": \"{version}\"",
         {{0, "{\"name\":\"x\",\"version\":\"1.3.0\"}"}}},
        {"white space in the file needs white space in the search",
         "version = \"1.2.3\"\n",
         "version=\"{version}\"",
         {}},
        {"other characters match only themselves",
         "Name = \"x\"\nversion = \"1.2.3\"\n",
         "name = \"x\" version = \"{version}\"",
         {}},
        {"literal braces", "v = {1.2.3}\nw = 1.2.3\n", "{{{version}}}", {{0, "v = {1.3.0}"}}},
        {"a literal {version}",
         "{version} 1.2.3\n",
         "{{version}} {version}",
         {{0, "{version} 1.3.0"}}},
        {"only the anchored occurrence on its line changes",
         "dep 1.2.3 v=1.2.3 1.2.3\n",
         "v={version}",
         {{0, "dep 1.2.3 v=1.3.0 1.2.3"}}},
        {"two occurrences on one line give one change",
         "v=1.2.3 v=1.2.3 x=1.2.3\n",
         "v={version}",
         {{0, "v=1.3.0 v=1.3.0 x=1.2.3"}}},
        {"occurrences do not overlap",
         "a a 1.2.3 1.2.3\n",
         "a {version}",
         {{0, "a a 1.3.0 1.2.3"}}},
        {"an occurrence may start on a line before its version",
         "x\n\"pkg\":\n  1.2.3 \"pkg\": 1.2.3\n",
         "\"pkg\": {version}",
         {{2, "  1.3.0 \"pkg\": 1.3.0"}}},
        {"at the very start and the very end without a line feed",
         "1.2.3 x\ny\nx 1.2.3",
         "{version}",
         {{0, "1.3.0 x"}, {2, "x 1.3.0"}}},
        {"text after the version anchors too",
         "1.2.3-dev\n1.2.3\n",
         "{version}-dev",
         {{0, "1.3.0-dev"}}},
        {"white space at either end of the search anchors nothing",
         "x=1.2.3\n",
         "  \n x={version} \t",
         {{0, "x=1.3.0"}}},
        {"CRLF line ends",
         "[[package]]\r\nname = \"a\"\r\nversion = \"1.2.3\"\r\n",
         "name = \"a\" version = \"{version}\"",
         {{2, "version = \"1.3.0\""}}},
        {"no occurrence", "version = \"1.2.4\"\n", "version = \"{version}\"", {}},
        {"empty file", "", "{version}", {}},
        {"a lone carriage return is white space",
         "name\rv=1.2.3\n",
         "name v={version}",
         {{0, "name\rv=1.3.0"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(edits(c.text, c.search), c.expected) << c.name;
}

TEST(SearchLines, VersionsOfOtherForms) {
    // A cast form, and a version that itself holds white space (flavour any).
    EXPECT_EQ(edits("v = \"1.2.3-alpha.1\"\n", "v = \"{version}\"", "1.2.3-alpha.1", "1.2.3"),
              (Edits{{0, "v = \"1.2.3\""}}));
    // The search's single space before {version} matches one space of the file, and the version "
    // \t 1 2" takes the rest, so the result is "v = 3".
    EXPECT_EQ(edits("v =  \t 1 2\n", "v = {version}", " \t 1 2", "3"), (Edits{{0, "v = 3"}}));
    // Here the version itself starts with the space, so the search's white-space run matches none
    // of it, and the space goes with the replaced version: "v =3".
    EXPECT_EQ(edits("v = 1 2\n", "v = {version}", " 1 2", "3"), (Edits{{0, "v =3"}}));
    // A version running into a line terminator edits no line.
    EXPECT_EQ(edits("v 1\r\nv 1\r2\n", "v {version}", "1\r", "3"), (Edits{{1, "v 32"}}));
}

TEST(SearchLines, NearMissesArePassedOver) {
    // Many near misses: every line starts like the search but only one ends like it.
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "name = \"other\"\nversion = \"1.2.3\"\n";
    text += "name = \"mine\"\nversion = \"1.2.3\"\n";
    EXPECT_EQ(edits(text, "name = \"mine\" version = \"{version}\""),
              (Edits{{40001, "version = \"1.3.0\""}}));
}

// Each piece of a search text costs no stack of its own.
TEST(SearchLines, LongSearchText) {
    std::string search, text;
    // Each "k " yields a text piece and a space piece, so the pattern has 200001 pieces. The space
    // pieces match the file's line feeds, which puts 1.2.3 at line index 100000.
    for (int i = 0; i < 100000; ++i) {
        search += "k ";
        text += "k\n";
    }
    EXPECT_EQ(edits(text + "1.2.3\n", search + "{version}"), (Edits{{100000, "1.3.0"}}));
}

TEST(ParseSearch, Errors) {
    // "{{version}}" is a literal and so holds no placeholder. "{Version}" is case-sensitive and
    // counts as a lone brace. In "{{version}" the "{{" is literal, which leaves the final '}'
    // alone.
    const std::pair<const char*, const char*> cases[] = {
        {"version = \"1.2.3\"", "it holds no {version}"},
        {"", "it holds no {version}"},
        {"{{version}}", "it holds no {version}"},
        {"{version} {version}", "it holds {version} more than once"},
        {"{ {version}", "it holds a lone '{' (write '{{' for a literal brace)"},
        {"{version", "it holds a lone '{' (write '{{' for a literal brace)"},
        {"{Version}", "it holds a lone '{' (write '{{' for a literal brace)"},
        {"{version} }", "it holds a lone '}' (write '}}' for a literal brace)"},
        {"{{version}", "it holds a lone '}' (write '}}' for a literal brace)"},
    };
    for (const auto& [search, error] : cases) {
        auto pattern = parse_search(search);
        ASSERT_FALSE(pattern) << search;
        EXPECT_EQ(pattern.error(), error) << search;
    }
}

TEST(ParseSearch, Pieces) {
    using K = SearchPieceKind;
    // Leading " \t" and trailing "\r\n" give no pieces, "\n\n" collapses into one space piece with
    // empty text, and "{{x}}" becomes the text "{x}".
    auto pattern = parse_search(" \tname = {{x}}\n\n{version}\r\n");
    ASSERT_TRUE(pattern) << pattern.error();
    EXPECT_EQ(pattern->pieces, (std::vector<SearchPiece>{{K::text, "name"},
                                                         {K::space, ""},
                                                         {K::text, "="},
                                                         {K::space, ""},
                                                         {K::text, "{x}"},
                                                         {K::space, ""},
                                                         {K::version, ""}}));
}

}  // namespace
}  // namespace qelm
