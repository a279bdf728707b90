/*
 * Checks how configuration reading explains itself: nearest_key's suggestion for a mistyped key,
 * the SourceState and detail that read_toml_source and read_json_source give a source, and the
 * unknown keys a source still in use carries with their suggestions. Each test runs a table of
 * cases through one loop and streams the row's key, name or text into the failure message, so a
 * failing row names itself.
 */
#include "config/source_report.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/read_json.hpp"
#include "config/read_toml.hpp"

namespace qelm {
namespace {

// An empty suggestion means nothing lies close enough. "fileabc" is three insertions from "file"
// and "version" is eight edits from "current-version", so both get none, while "serach" and "gti"
// show that two swapped letters still fall within the limit.
TEST(NearestKey, WithinTwoEditsCaseAndUnderscoreSetAside) {
    constexpr std::string_view known[] = {"file", "git", "current-version", "context-lines",
                                          "default-kind", "search", "src", "key", "kind"};
    const std::pair<const char*, const char*> cases[] = {
        {"files", "file"},
        {"Current_Version", "current-version"},
        {"CURRENT_VERSION", "current-version"},
        {"SEARCH", "search"},
        {"fileabc", ""},
        {"currentversion", "current-version"},
        {"serach", "search"},
        {"keys", "key"},
        {"kinds", "kind"},
        {"gti", "git"},
        {"version", ""},
        {"x", ""},
        {"tool-version", ""},
    };
    for (const auto& [key, nearest] : cases) EXPECT_EQ(nearest_key(key, known), nearest) << key;
}

TEST(ReadSource, SaysWhyASourceIsPassedOver) {
    struct Case {
        const char* name;
        SourceReading reading;
        SourceState state;
        std::string detail;
    };
    const Case cases[] = {
        {"valid", read_toml_source("current-version = '1'\n", {}), SourceState::used, ""},
        {"syntax", read_toml_source("a = 1\nb = \n", {}), SourceState::invalid_document,
         "line 2, column 5: "},
        {"wrong_type_in_list",
         read_toml_source("[[file]]\nsrc = 'a'\n[[file]]\nsrc = 'b'\nkind = 'Semver'\n", {}),
         SourceState::invalid_record, "`file[1].kind`: unknown spelling 'Semver'"},
        {"missing_src", read_toml_source("[[file]]\nkind = 'any'\n", {}),
         SourceState::invalid_record, "`file[0].src`: missing"},
        {"git_template", read_toml_source("[git]\ntag-template = 1\n", {}),
         SourceState::invalid_record, "`git.tag-template`: expected a string"},
        {"bad_key_path", read_toml_source("[[file]]\nsrc = 'a'\nkey = 'a b'\n", {}),
         SourceState::invalid_record, "`file[0].key`: not a key path: it holds 'b' after a part"},
        {"no_table", read_toml_source("[project]\nname = 'x'\n", {"tool", "qelm"}),
         SourceState::no_table, ""},
        {"json_syntax", read_json_source("{\"qelm\": {}", {"qelm"}), SourceState::invalid_document,
         "line 1, column 12: "},
        {"json_null_git", read_json_source("{\"qelm\": {\"git\": null}}", {"qelm"}),
         SourceState::invalid_record, "`git`: expected a table"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.reading.state, c.state) << c.name;
        // Only a prefix of the detail is compared, so an empty expected detail accepts any text
        // and the syntax rows pin just the position. A detail shorter than expected comes back
        // whole from substr and fails the check.
        EXPECT_EQ(c.reading.detail.substr(0, c.detail.size()), c.detail) << c.name << ": "
                                                                          << c.reading.detail;
    }
}

// Every failure of the JSON reader names its line and column, as a syntax
// error does, and nothing of the reader's own error names.
TEST(ReadSource, JsonFailuresGiveTheirLineAndColumn) {
    // Details are matched whole, and each column marks the last character of the offending text:
    // "1e999" fills columns 28 to 32. The unclosed object ends at column 11, so its error sits at
    // 12, just past the end. The second row has no "qelm" key yet is still refused as a document
    // rather than reported as lacking its table.
    const std::pair<const char*, std::string> cases[] = {
        {"{\"qelm\": {\"context-lines\": 1e999}}",
         "line 1, column 32: number overflow parsing '1e999'"},
        {"{\"version\": \"1\",\n \"x\": [\n  -1e400]}",
         "line 3, column 8: number overflow parsing '-1e400'"},
        {"{\"qelm\": {}", "line 1, column 12: syntax error while parsing object - unexpected "
                         "end of input; expected '}'"},
    };
    for (const auto& [text, detail] : cases) {
        SourceReading reading = read_json_source(text, {"qelm"});
        EXPECT_EQ(reading.state, SourceState::invalid_document) << text;
        EXPECT_EQ(reading.detail, detail) << text;
    }
}

// Unknown keys come in document order with a path showing where they sit, and each suggestion is
// drawn from the keys valid at that place: "actons" under git gets "actions", which the top-level
// list lacks. The state stays used, so these keys do not pass the source over.
TEST(ReadSource, NamesKeysNothingReads) {
    auto reading = read_toml_source(
        "current-version = '1'\nfiles = []\n[git]\nactons = []\n"
        "[[file]]\nsrc = 'a'\n[[file]]\nsrc = 'b'\nserach = 'v{version}'\n",
        {});
    EXPECT_EQ(reading.state, SourceState::used);
    EXPECT_EQ(reading.unknown, (std::vector<UnknownKey>{{"files", "file"},
                                                        {"git.actons", "actions"},
                                                        {"file[1].serach", "search"}}));
    // Only the named "qelm" table is checked, so "other" beside it is not reported. "Files" gets
    // "file" because case is set aside, and "color" has no key near it.
    auto json =
        read_json_source("{\"qelm\": {\"Files\": [], \"color\": 1}, \"other\": 2}", {"qelm"});
    EXPECT_EQ(json.unknown, (std::vector<UnknownKey>{{"Files", "file"}, {"color", ""}}));
}

}  // namespace
}  // namespace qelm
