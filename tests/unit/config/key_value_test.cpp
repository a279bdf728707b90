/*
 * Tests the key-path helpers. parse_dotted_key and dotted_key turn a dotted key into its parts and
 * back. locate_key gives the byte span of a string value at a key path in TOML or JSON text, or
 * says why there is none. document_format picks the format from a file name, and find_json_value
 * spans any JSON value. Cases are tables of inputs and expected outputs, run in loops.
 */
#include "config/key_value.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/dotted_key.hpp"
#include "config/json_scan.hpp"

namespace qelm {
namespace {

using Parts = std::vector<std::string>;

TEST(DottedKey, ReadsAndWritesBack) {
    struct Case {
        const char* text;
        Parts parts;
        const char* written;  // how dotted_key writes the parts back
    };
    const Case cases[] = {
        {"package.version", {"package", "version"}, "package.version"},
        {"version", {"version"}, "version"},
        {"packages.\"\".version", {"packages", "", "version"}, "packages.\"\".version"},
        {"packages.''.version", {"packages", "", "version"}, "packages.\"\".version"},
        {" tool . poetry.version ", {"tool", "poetry", "version"}, "tool.poetry.version"},
        {"a.\"b.c\".d", {"a", "b.c", "d"}, "a.\"b.c\".d"},
        {"'node_modules/x'.version", {"node_modules/x", "version"}, "\"node_modules/x\".version"},
        {"\"q\\\"\\\\\\u00e9\"", {"q\"\\\xC3\xA9"}, "\"q\\\"\\\\\xC3\xA9\""},
        {"\"tab\\t\"", {"tab\t"}, "\"tab\\u0009\""},
    };
    for (const Case& c : cases) {
        auto parts = parse_dotted_key(c.text);
        ASSERT_TRUE(parts) << c.text << ": " << parts.error();
        EXPECT_EQ(*parts, c.parts) << c.text;
        EXPECT_EQ(dotted_key(c.parts), c.written) << c.text;
        // Writing the parts and parsing them again must give the same parts, whatever the input
        // looked like.
        EXPECT_EQ(parse_dotted_key(dotted_key(c.parts)), c.parts) << c.text;
    }
}

TEST(DottedKey, RefusesWhatIsNoKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "it has an empty part (write \"\" for an empty key)"},
        {"a..b", "it has an empty part (write \"\" for an empty key)"},
        {"a.", "it has an empty part (write \"\" for an empty key)"},
        {"a b", "it holds 'b' after a part"},
        {"a/b", "it holds '/' after a part"},
        {"\"open", "it ends inside a quoted part"},
        {"\"\\x\"", "it holds an unknown escape '\\x'"},
        {"\"\\uD800\"", "it holds an unknown escape '\\u'"},
    };
    for (const auto& [text, error] : cases) {
        auto parts = parse_dotted_key(text);
        ASSERT_FALSE(parts) << text;
        EXPECT_EQ(parts.error(), error) << text;
    }
}

// The text a located value spans, or the problem as "kind: detail".
std::string located(std::string_view text, DocumentFormat format, const Parts& path) {
    // The error kind is printed as a number; these tables pair 0 with an unreadable document, 1
    // with a missing path or a parent of the wrong type, 2 with a value that is no string, and 3
    // with a multi-line string.
    auto span = locate_key(text, format, path);
    if (!span)
        return std::to_string(static_cast<int>(span.error().kind)) + ": " + span.error().detail;
    // begin and end are byte offsets with end exclusive; for a string the span leaves out the
    // quotes and keeps escapes as written, as in a\"b.
    return std::string(text.substr(span->begin, span->end - span->begin));
}

constexpr auto toml = DocumentFormat::toml;
constexpr auto json = DocumentFormat::json;

// A document, the key path asked for, and what `located` gives.
struct Case {
    const char* name;
    std::string text;
    DocumentFormat format;
    Parts path;
    std::string expected;
};

TEST(LocateKey, FindsTheValueWhateverSurroundsIt) {
    // repository holds "x 1.2.3" ahead of version, so a plain text search would hit the wrong
    // line.
    const std::string cargo =
        "[package]\nname = \"demo\"\nreadme = \"README.md\"\nrepository = \"x 1.2.3\"\n"
        "version = \"1.2.3\"\n\n[dependencies]\nserde = { version = \"1.2.3\" }\n";
    const Case cases[] = {
        {"toml_table", cargo, toml, {"package", "version"}, "1.2.3"},
        {"toml_inline_table", cargo, toml, {"dependencies", "serde", "version"}, "1.2.3"},
        {"toml_literal", "v = 'a\\b'\n", toml, {"v"}, "a\\b"},
        {"toml_escaped_quote", "v = \"a\\\"b\" # \"c\"\n", toml, {"v"}, "a\\\"b"},
        {"toml_dotted", "tool.poetry.version = \"2.0\"\n", toml, {"tool", "poetry", "version"},
         "2.0"},
        {"toml_after_wide_characters", "\"ж\" = { a = \"é\", v = \"é2\" }\n", toml, {"ж", "v"},
         "é2"},
        {"json_nested", "{\"packages\": {\"\": {\"name\": \"x\", \"version\": \"1.0\"},\n"
                        " \"node_modules/a\": {\"version\": \"1.0\"}}, \"version\": \"0.9\"}",
         json, {"packages", "", "version"}, "1.0"},
        {"json_top_level", "{\"a\": [1, {\"version\": \"x\"}, \"}\"], \"version\": \"0.9\"}", json,
         {"version"}, "0.9"},
        {"json_escaped_key", "{\"v\\u0065rsion\": \"3\"}", json, {"version"}, "3"},
        {"json_last_of_equal_keys", "{\"v\": \"1\", \"v\": \"2\"}", json, {"v"}, "2"},
        {"json_last_of_equal_objects", "{\"o\": {\"v\": \"1\"}, \"o\": {\"v\": \"2\"}}", json,
         {"o", "v"}, "2"},
        {"json_byte_order_mark", "\xEF\xBB\xBF{\"v\": \"1\"}", json, {"v"}, "1"},
        {"json_string_with_braces", "{\"a\": \"{[\\\"\", \"v\": \"7\"}", json, {"v"}, "7"},
    };
    for (const Case& c : cases) EXPECT_EQ(located(c.text, c.format, c.path), c.expected) << c.name;
}

TEST(LocateKey, NamesWhatStandsInTheWay) {
    const Case cases[] = {
        {"toml_missing", "[package]\nname = \"x\"\n", toml, {"package", "version"}, "1: "},
        {"toml_parent_not_table", "package = \"x\"\n", toml, {"package", "version"},
         "1: package holds a string"},
        {"toml_array_of_tables", "[[package]]\nversion = \"1\"\n", toml, {"package", "version"},
         "1: package holds an array"},
        {"toml_integer", "v = 1\n", toml, {"v"}, "2: an integer"},
        {"toml_table", "[v]\n", toml, {"v"}, "2: a table"},
        {"toml_multi_line", "v = \"\"\"1.0\"\"\"\n", toml, {"v"}, "3: "},
        {"toml_multi_line_literal", "v = '''1.0'''\n", toml, {"v"}, "3: "},
        {"toml_invalid", "a = 1\nb = \n", toml, {"a"}, "0: line 2, column 5: "},
        {"json_missing", "{\"packages\": {}}", json, {"packages", "", "version"}, "1: "},
        {"json_parent_array", "{\"a\": [1]}", json, {"a", "b"}, "1: a holds an array"},
        {"json_null", "{\"v\": null}", json, {"v"}, "2: null"},
        {"json_number", "{\"v\": 1.5}", json, {"v"}, "2: a number"},
        {"json_invalid", "{\n  \"v\": 1,\n}", json, {"v"}, "0: line 3, column 1: "},
    };
    for (const Case& c : cases) {
        std::string got = located(c.text, c.format, c.path);
        // Only a prefix is compared, so "1: " matches whatever detail follows the kind.
        EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.name << ": " << got;
    }
}

TEST(LocateKey, FormatFollowsTheFileName) {
    EXPECT_EQ(document_format("a/package-lock.json"), json);
    EXPECT_EQ(document_format("Cargo.toml"), toml);
    EXPECT_EQ(document_format("Cargo.lock"), toml);
    // Only a .json ending gives JSON: "json" with no dot, and Cargo.lock, are TOML.
    EXPECT_EQ(document_format("json"), toml);
}

TEST(FindJsonValue, SpansWholeTokens) {
    const std::string text = "{\"a\": {\"b\": [1, {\"c\": 2}]}, \"d\": true, \"e\": -1.5e3 }";
    auto at = [&](const Parts& path) -> std::string {
        auto span = find_json_value(text, path);
        return span ? text.substr(span->begin, span->end - span->begin) : "(none)";
    };
    // Objects and arrays are spanned from their opening bracket to their closing one.
    EXPECT_EQ(at({"a"}), "{\"b\": [1, {\"c\": 2}]}");
    EXPECT_EQ(at({"a", "b"}), "[1, {\"c\": 2}]");
    EXPECT_EQ(at({"d"}), "true");
    EXPECT_EQ(at({"e"}), "-1.5e3");
    // A path through a value that is no object, or to a key that is absent, gives no span.
    EXPECT_EQ(at({"a", "c"}), "(none)");
    EXPECT_EQ(at({"d", "x"}), "(none)");
}

}  // namespace
}  // namespace qelm
