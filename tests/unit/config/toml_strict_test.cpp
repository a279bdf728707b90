// TOML 1.1.0 exactly: what it adopted reads, what it did not is refused, and
// nesting is bounded at 512 levels of tables and arrays.
#include "config/toml_strict.hpp"

#include <string>

#include <gtest/gtest.h>

#include "config/parse_toml.hpp"

namespace qelm {
namespace {

// Each case pairs a text with whether parse_toml must accept it. Only acceptance is checked, not
// the values read, and the case name is streamed so a failing case shows which one it was.
TEST(TomlStrict, OnlyWhatTomlOneOneZeroAdopted) {
    struct Case {
        const char* name;
        const char* text;
        bool reads;
    };
    const Case cases[] = {
        {"non_ascii_bare_key", "n\xC3\xA4me = \"x\"", false},
        {"non_ascii_bare_key_in_header", "[\xCE\xBC]\nx = 1", false},
        {"non_ascii_bare_key_in_dotted_key", "a.\xCE\xBC = 1", false},
        {"non_ascii_quoted_key", "\"n\xC3\xA4me\" = \"x\"", true},
        {"plus_in_bare_key", "c++ = true", false},
        {"hex_float", "x = 0x1.8p1", false},
        {"signed_hex_float_in_array", "x = [1.5,\n  -0X1p-2]", false},
        {"hex_float_after_non_ascii_text", "x = [\"\xC3\xA9\xC3\xA9\", 0x1p3]", false},
        {"hex_integer", "x = 0x1F", true},
        {"decimal_floats", "x = 1.5\ny = -0.0\nz = [inf, 1e3]", true},
        {"escape_e_and_x", "x = \"\\e\\x41\"", true},
        {"time_without_seconds", "t = 07:32", true},
        {"inline_table_over_lines", "x = {\n  a = 1,\n  b = 2,\n}", true},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_toml(c.text).has_value(), c.reads) << c.name;
}

// Concatenates `part` `times` times, so repeated("a.", 3) is "a.a.a."; zero or a negative count
// gives an empty string.
std::string repeated(std::string_view part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

// 512 levels read; 513 are refused before the reader recurses, whatever
// nests: arrays, inline tables, table headers, dotted keys.
TEST(TomlStrict, NestingBoundIsFiveHundredTwelveLevels) {
    // The bound lies between these two counts, so each nesting shape is built once with 512 levels
    // and once with 513.
    for (int levels : {512, 513}) {
        const bool reads = levels == 512;
        // With 512 levels this is 512 opening brackets, the float, then 512 closing brackets: 512
        // nested arrays.
        const std::string arrays = "x = " + repeated("[", levels) + "1.5" + repeated("]", levels);
        // The innermost {a = 1.5} is itself one table, so levels - 1 outer tables around it make
        // exactly `levels` inline tables.
        const std::string tables =
            "x = " + repeated("{a = ", levels - 1) + "{a = 1.5}" + repeated("}", levels - 1);
        // The header names `levels` key parts: levels - 1 copies of "a." plus the final "a".
        const std::string header = "[" + repeated("a.", levels - 1) + "a]\nx = 1.5";
        // Here `levels` table parts come before the final key x, so the value sits `levels` tables
        // deep.
        const std::string dotted = repeated("a.", levels) + "x = 1.5";
        EXPECT_EQ(parse_toml(arrays).has_value(), reads) << levels << " arrays";
        EXPECT_EQ(parse_toml(tables).has_value(), reads) << levels << " inline tables";
        EXPECT_EQ(parse_toml(header).has_value(), reads) << levels << " header parts";
        EXPECT_EQ(parse_toml(dotted).has_value(), reads) << levels << " dotted key parts";
    }
}

}  // namespace
}  // namespace qelm
