/*
 * Tests the three renderings of a CheckReport: check_text for people, check_status for the exit
 * code and check_json for scripts. sample() builds one report with several source states, unknown
 * keys with and without a suggested spelling, a file with a matching line, a file with an error
 * and one problem. The text tests compare the whole output, while the JSON test picks single
 * fields. Two tests check that bytes taken from files are replaced before they reach the output.
 */
#include "check/check_report.hpp"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "check/run_check.hpp"

namespace qelm {
namespace {

// Builds a SourceReport aggregate, turning the optional string path into an optional filesystem
// path; detail and unknown keys default to empty for states that carry none.
SourceReport source(std::string name, std::string table, std::optional<std::string> path,
                    SourceState state, std::string detail = {},
                    std::vector<UnknownKey> unknown = {}) {
    std::optional<std::filesystem::path> shown;
    if (path) shown = *path;
    return {std::move(name), std::move(table), shown,
            {state, std::move(detail), std::move(unknown)}};
}

CheckReport sample() {
    CheckReport report;
    // In the text each source prints in list order as name, path and state, with the detail after
    // 'passed over' and each unknown key on its own line.
    report.sources = {
        source("qelm.toml", "the whole file", "../qelm.toml", SourceState::invalid_document,
               "line 3, column 7: expected a value"),
        source("pyproject.toml", "[tool.qelm]", "pyproject.toml", SourceState::used, {},
               {{"files", "file"}, {"file[0].serach", "search"}, {"colour", ""}}),
        source("package.json", "\"qelm\"", "package.json", SourceState::no_table),
        source("Cargo.toml", "[package.metadata.qelm]", "Cargo.toml", SourceState::invalid_record,
               "`file[0].kind`: unknown spelling 'Semver'"),
    };
    report.found = true;
    report.current_version = "1.2.3";
    // A file entry holds name, kind, key, search, the matching lines as number and text, and an
    // error; the first entry uses a key and the second a search pattern, and the text shows
    // whichever is set in parentheses.
    report.files = {
        {"pyproject.toml", "any", "project.version", {}, {{3, "version = \"1.2.3\""}}, {}},
        {"VERSION", "semver", {}, "v{version}", {}, "Version '1.2.3' not found in VERSION"},
    };
    // Any problem makes check_status return 1 and is listed under 'A bump would stop'.
    report.problems = {"Version '1.2.3' not found in VERSION"};
    return report;
}

TEST(CheckText, SourcesFilesAndWhatStopsABump) {
    EXPECT_EQ(check_text(sample()),
              "Configuration sources, in precedence order:\n"
              "  qelm.toml: ../qelm.toml: passed over: invalid TOML at line 3, column 7: "
              "expected a value\n"
              "  pyproject.toml: pyproject.toml: used\n"
              "    `files`: did you mean `file`?\n"
              "    `file[0].serach`: did you mean `search`?\n"
              "    `colour`: unknown key, passed over\n"
              "  package.json: package.json: passed over: no \"qelm\"\n"
              "  Cargo.toml: Cargo.toml: passed over: `file[0].kind`: unknown spelling 'Semver'\n"
              "\n"
              "Current version: 1.2.3\n"
              "\n"
              "Files, with the lines that hold the current version:\n"
              "  pyproject.toml (kind any, key project.version)\n"
              "    3: version = \"1.2.3\"\n"
              "  VERSION (kind semver, search 'v{version}')\n"
              "    error: Version '1.2.3' not found in VERSION\n"
              "\n"
              "A bump would stop:\n"
              "  Version '1.2.3' not found in VERSION\n");
    EXPECT_EQ(check_status(sample()), 1);
}

TEST(CheckText, NothingFoundAndNothingListed) {
    CheckReport none;
    // A source with no path prints just 'not found'.
    none.sources = {source("qelm.toml", "the whole file", {}, SourceState::absent)};
    none.problems = {"No config found"};
    EXPECT_EQ(check_text(none),
              "Configuration sources, in precedence order:\n"
              "  qelm.toml: not found\n"
              "\n"
              "A bump would stop:\n"
              "  No config found\n");
    // A report with no sources, files or problems still prints each heading, says a bump changes
    // nothing and gives status 0.
    CheckReport empty;
    empty.found = true;
    empty.current_version = "1.0";
    EXPECT_EQ(check_text(empty),
              "Configuration sources, in precedence order:\n"
              "\n"
              "Current version: 1.0\n"
              "\n"
              "Files: none listed, so a bump changes nothing\n"
              "\n"
              "A bump can run.\n");
    EXPECT_EQ(check_status(empty), 0);
}

TEST(CheckText, OutsideTextCannotSteerTheTerminal) {
    CheckReport report = sample();
    // Each control byte inside a line is replaced by the same three bytes the JSON test uses for
    // an invalid byte, so the text holds no escape byte.
    report.files[0].lines[0].text = "version = \"1.2.3\" \x1b]0;title\x07";
    std::string text = check_text(report);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_NE(text.find("version = \"1.2.3\" \xEF\xBF\xBD]0;title\xEF\xBF\xBD"), std::string::npos);
}

TEST(CheckJson, SameFindingsForScripts) {
    CheckReport report = sample();
    // nlohmann::json::parse rejects invalid UTF-8 inside strings, so the parse succeeding already
    // shows the bad byte was replaced.
    report.files[0].lines[0].text = "bad \xFF byte";
    report.mistakes = {"No file is listed, so a bump changes nothing"};
    auto json = nlohmann::json::parse(check_json(report));
    EXPECT_EQ(json["can_bump"], false);
    EXPECT_EQ(json["mistakes"], nlohmann::json({"No file is listed, so a bump changes nothing"}));
    EXPECT_EQ(json["current_version"], "1.2.3");
    EXPECT_EQ(json["sources"][0]["state"], "invalid-document");
    EXPECT_EQ(json["sources"][0]["path"], "../qelm.toml");
    EXPECT_EQ(json["sources"][1]["unknown_keys"][0],
              nlohmann::json({{"key", "files"}, {"nearest", "file"}}));
    // An empty suggestion and an absent search both come out as JSON null rather than an empty
    // string.
    EXPECT_EQ(json["sources"][1]["unknown_keys"][2]["nearest"], nullptr);
    EXPECT_EQ(json["files"][0]["key"], "project.version");
    EXPECT_EQ(json["files"][0]["search"], nullptr);
    EXPECT_EQ(json["files"][0]["lines"][0],
              nlohmann::json({{"line", 3}, {"text", "bad \xEF\xBF\xBD byte"}}));
    EXPECT_EQ(json["files"][1]["error"], "Version '1.2.3' not found in VERSION");
    EXPECT_EQ(json["problems"], nlohmann::json({"Version '1.2.3' not found in VERSION"}));
}

}  // namespace
}  // namespace qelm
