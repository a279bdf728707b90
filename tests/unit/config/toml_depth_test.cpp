/*
 * Checks toml_depth_within against a table of TOML texts, each marked within or over a limit of 3.
 * The rows probe how nesting adds up across headers, keys and values, and which characters the
 * scan must skip.
 */
#include "config/toml_depth.hpp"

#include <gtest/gtest.h>

namespace qelm {
namespace {

// With a limit of 3: dots of keys and headers, brackets and braces count;
// strings and comments do not, whatever they hold.
TEST(TomlDepth, LevelsCountedOutsideStringsAndComments) {
    // `within` is the expected result of toml_depth_within(text, 3).
    struct Case {
        const char* name;
        const char* text;
        bool within;
    };
    // Going by the table, "[a.b]" then "c.d" reach 3 together, and one more key part goes over. A
    // new header starts the count again. "x = {a.b = {c = 1, d = {e = 1}}}" goes over because the
    // dot of a.b still counts inside the braces opened after it.
    const Case cases[] = {
        {"dotted_key_at_limit", "a.b.c.d = 1", true},
        {"dotted_key_over", "a.b.c.d.e = 1", false},
        {"header_over", "[a.b.c.d]", false},
        {"header_plus_key_at_limit", "[a.b]\nc.d = 1", true},
        {"header_plus_key_over", "[[a.b]]\nc.d.e = 1", false},
        {"next_header_starts_again", "[a.b.c]\n[d]\ne.f = 1", true},
        {"arrays_at_limit", "x = [[[1]]]", true},
        {"arrays_over", "x = [[[[1]]]]", false},
        {"key_dots_stay_inside_braces", "x = {a.b = {c = 1, d = {e = 1}}}", false},
        {"closed_brackets_give_levels_back", "x = [[[1]]]\ny = [[[2]]]", true},
        {"floats_in_one_array", "x = [1.5, 2.5, 3.5, 4.5, 5.5]", true},
        {"float_at_the_deepest_level", "x = [[[1.5]]]", true},
        {"float_under_deepest_header", "[a.b.c]\nx = 1.5", true},
        {"time_at_the_deepest_level", "x = [[[12:30:00.5]]]", true},
        {"float_in_inline_table", "x = {a = {b = {c = 1.5}}}", true},
        {"dotted_key_in_inline_table_at_limit", "x = {a = 1.5, b.c.d = 1}", true},
        {"dotted_key_in_inline_table_over", "x = {a = 1.5, b.c.d.e = 1}", false},
        {"basic_string", "x = \"[[[[a.b.c.d.e\"", true},
        {"escaped_quote", "x = \"\\\"[[[[\"", true},
        {"literal_string", "x = '[[[[.....'", true},
        {"multi_line_basic", "x = \"\"\"\n[[[[\n....\"\"\"", true},
        {"multi_line_literal", "x = '''[[[[\n....'''", true},
        {"quotes_before_closing", "x = \"\"\"a\"\"\"\"\"\ny = [[[[1]]]]", false},
        {"comment", "# [[[[ a.b.c.d.e\nx = 1", true},
        {"quoted_key", "\"a.b.c.d.e\" = 1", true},
        {"quoted_header", "['a.b.c.d.e']", true},
        {"unterminated_string_ends_at_line", "x = \"abc\ny = [[[[1]]]]", false},
    };
    // In quotes_before_closing, five quotes close the multi-line string with two of them inside
    // it. The scan therefore reaches the next line, and its four brackets go over the limit.
    for (const Case& c : cases) EXPECT_EQ(toml_depth_within(c.text, 3), c.within) << c.name;
}

}  // namespace
}  // namespace qelm
