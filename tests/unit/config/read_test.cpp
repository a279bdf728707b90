/*
 * Tests how configuration text becomes a Config record. config_from_toml_text reads qelm.toml,
 * config_from_json reads an already parsed JSON object, and config_from_toml_manifest and
 * config_from_json_manifest read the record at a key path inside a manifest, falling back on the
 * manifest's version. Tables of rows pair text with the record it must give, or with refused;
 * check compares each result. The last tests check that nesting thousands of levels deep is
 * refused or read without a crash.
 */
#include "config/read_toml.hpp"

#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/read_json.hpp"

namespace qelm {
namespace {

using namespace std::string_literals;

// The default record changed by `edit`.
Config with(const std::function<void(Config&)>& edit) {
    // Starts from the default record, so each row states only what differs from it.
    Config c;
    edit(c);
    return c;
}

// A row: the source text and the record it must read as, or nothing when the
// whole source must be refused.
struct Row {
    const char* name;
    std::string text;
    std::optional<Config> expected;
};

void check(const Row& row, const Result<Config>& got) {
    if (!row.expected) {
        // A refused row needs only the failure; its error text is not checked.
        EXPECT_FALSE(got.has_value()) << row.name << " should fail";
        return;
    }
    // ASSERT ends the check before the unexpected error is dereferenced.
    ASSERT_TRUE(got.has_value()) << row.name << ": " << got.error();
    EXPECT_EQ(*got, *row.expected) << row.name;
}

// Reads as a word in the expected column of the tables.
const std::nullopt_t refused = std::nullopt;

// The rows show that unknown keys are ignored, src is not checked, and enumerated values are
// matched case by case; an integral float or an exponent is still refused where an integer is
// wanted.
TEST(ConfigFromToml, ConversionTable) {
    const Row rows[] = {
        {"empty_document", "", Config{}},
        {"only_current_version", "current-version = \"1.0.0\"",
         with([](Config& c) { c.current_version = "1.0.0"; })},
        {"every_key",
         "current-version = '2.0'\ncontext-lines = 5\ndefault-kind = 'semver'\n"
         "on-invalid-version = 'cast'\n"
         "[git]\nactions = ['branch', 'push', 'pr']\nrun-pre-commit = 'disabled'\n"
         "tag-template = 'v{new-version}'\ncommit-template = 'c'\nbranch-template = 'b'\n"
         "[[file]]\nsrc = 'a.txt'\nkind = 'python'\n[[file]]\nsrc = 'b.txt'\n",
         with([](Config& c) {
             // The git record is given in order: actions, run-pre-commit, then the tag, commit and
             // branch templates.
             c.current_version = "2.0";
             c.context_lines = 5;
             c.default_kind = FileKind::semver;
             c.on_invalid_version = OnInvalidVersion::cast;
             c.git = {{ActionConfig::branch, ActionConfig::push, ActionConfig::pr},
                      RunPreCommit::disabled,
                      "v{new-version}",
                      "c",
                      "b"};
             // The second entry has no kind, so it keeps none.
             c.file = {{"a.txt", FileKind::python}, {"b.txt", std::nullopt}};
         })},
        {"partial_git_keeps_other_defaults", "[git]\nactions = ['commit']",
         with([](Config& c) { c.git.actions = {ActionConfig::commit}; })},
        {"empty_actions", "[git]\nactions = []", with([](Config& c) { c.git.actions = {}; })},
        {"empty_file_list", "file = []", Config{}},
        {"inline_file_tables", "file = [{src = 'x', kind = 'any'}, {src = ''}]",
         with([](Config& c) {
             c.file = {{"x", FileKind::any}, {"", std::nullopt}};
         })},
        {"unknown_keys_everywhere",
         "files = 1\ntool-version = 'x'\n[git]\nremote = {a = 1}\n[[file]]\nsrc = 'a'\nline = 3\n",
         with([](Config& c) {
             c.file = {{"a", std::nullopt}};
         })},
        {"src_is_not_checked", "[[file]]\nsrc = '../../etc/none\\x'", with([](Config& c) {
             c.file = {{"../../etc/none\\x", std::nullopt}};
         })},
        {"context_lines_zero", "context-lines = 0", with([](Config& c) { c.context_lines = 0; })},
        {"context_lines_hex", "context-lines = 0x10",
         with([](Config& c) { c.context_lines = 16; })},
        {"context_lines_largest", "context-lines = 9223372036854775807",
         with([](Config& c) { c.context_lines = 9223372036854775807ULL; })},
        {"context_lines_negative", "context-lines = -1", refused},
        {"context_lines_fraction", "context-lines = 2.5", refused},
        {"context_lines_float_integral", "context-lines = 3.0", refused},
        {"context_lines_exponent", "context-lines = 3e0", refused},
        {"context_lines_string", "context-lines = '3'", refused},
        {"context_lines_too_large", "context-lines = 9223372036854775808", refused},
        {"current_version_number", "current-version = 1", refused},
        {"current_version_boolean", "current-version = true", refused},
        {"current_version_date", "current-version = 2024-01-02", refused},
        {"default_kind_capital", "default-kind = 'Python'", refused},
        {"default_kind_unknown", "default-kind = 'pep440'", refused},
        {"policy_capital", "on-invalid-version = 'Cast'", refused},
        {"pre_commit_underscore", "[git]\nrun-pre-commit = 'when_present'", refused},
        {"action_unknown", "[git]\nactions = ['merge']", refused},
        {"action_not_text", "[git]\nactions = [1]", refused},
        {"actions_not_array", "[git]\nactions = 'commit'", refused},
        {"template_not_text", "[git]\ntag-template = 1", refused},
        {"git_not_table", "git = 'x'", refused},
        {"file_without_src", "[[file]]\nkind = 'python'", refused},
        {"file_plain_strings", "file = ['pyproject.toml']", refused},
        {"file_as_table", "[file]\nsrc = 'a'", refused},
        {"src_not_text", "[[file]]\nsrc = 1", refused},
        {"kind_capital", "[[file]]\nsrc = 'a'\nkind = 'Semver'", refused},
        {"search_in_file_tables",
         "[[file]]\nsrc = 'Cargo.lock'\nsearch = '''\nname = \"x\"\nversion = \"{version}\"'''\n"
         "[[file]]\nsrc = 'b'\nkind = 'semver'\nsearch = 'v{version}'\n",
         with([](Config& c) {
             // The newline right after the opening ''' is trimmed by TOML, so the search text
             // starts at name.
             c.file = {{"Cargo.lock", std::nullopt, "name = \"x\"\nversion = \"{version}\""},
                       {"b", FileKind::semver, "v{version}"}};
         })},
        {"search_in_inline_tables", "file = [{src = 'a', search = 'v = {version}'}]",
         with([](Config& c) {
             c.file = {{"a", std::nullopt, "v = {version}"}};
         })},
        // Its form is checked by the bump command, which names the entry.
        {"search_form_not_checked_here", "[[file]]\nsrc = 'a'\nsearch = '{'", with([](Config& c) {
             c.file = {{"a", std::nullopt, "{"}};
         })},
        {"search_number", "[[file]]\nsrc = 'a'\nsearch = 1", refused},
        {"search_array", "[[file]]\nsrc = 'a'\nsearch = ['{version}']", refused},
        {"key_dotted_and_array",
         "[[file]]\nsrc = 'Cargo.toml'\nkey = 'package . version'\n"
         "[[file]]\nsrc = 'l.json'\nkey = ['packages', '', 'version']\n"
         "[[file]]\nsrc = 'm.json'\nkey = 'packages.\"\".version'\n",
         with([](Config& c) {
             // The dotted key with spaces reads as two parts, and the array and the quoted empty
             // part give the same three parts.
             c.file = {{"Cargo.toml", {}}, {"l.json", {}}, {"m.json", {}}};
             c.file[0].key = {{"package", "version"}};
             c.file[1].key = c.file[2].key = {{"packages", "", "version"}};
         })},
        {"key_not_dotted_key", "[[file]]\nsrc = 'a'\nkey = 'a..b'", refused},
        {"key_empty_array", "[[file]]\nsrc = 'a'\nkey = []", refused},
        {"key_array_of_numbers", "[[file]]\nsrc = 'a'\nkey = ['a', 1]", refused},
        {"key_number", "[[file]]\nsrc = 'a'\nkey = 1", refused},
        {"opt_in_git_keys",
         "[git]\ntemplate-kind = 'semver'\nrequire-clean = true\n"
         "before-commit = [['uv', 'lock'], ['sh', '-c', 'make changelog']]\n"
         "after-push = [['echo', '{new-version}']]\n",
         with([](Config& c) {
             c.git.template_kind = FileKind::semver;
             c.git.require_clean = true;
             c.git.before_commit = {{"uv", "lock"}, {"sh", "-c", "make changelog"}};
             c.git.after_push = {{"echo", "{new-version}"}};
         })},
        {"require_clean_false", "[git]\nrequire-clean = false", Config{}},
        {"template_kind_capital", "[git]\ntemplate-kind = 'Semver'", refused},
        {"require_clean_string", "[git]\nrequire-clean = 'yes'", refused},
        {"require_clean_number", "[git]\nrequire-clean = 1", refused},
        {"command_as_one_string", "[git]\nbefore-commit = ['uv lock']", refused},
        {"command_empty", "[git]\nbefore-commit = [[]]", refused},
        {"command_word_not_text", "[git]\nafter-push = [['echo', 1]]", refused},
        {"commands_not_array", "[git]\nafter-push = 'echo'", refused},
        {"syntax_error", "current-version = ", refused},
        {"duplicate_key", "current-version = '1'\ncurrent-version = '2'", refused},
        {"nul_byte", "current-version = '1'\n#\0\n"s, refused},
        {"nul_byte_in_string", "current-version = '1\0'\n"s, refused},
    };
    for (const Row& row : rows) check(row, config_from_toml_text(row.text));
}

// TOML 1.1 forms: inline tables over several lines with trailing commas, the \e and \x escapes,
// and times without seconds.
TEST(ConfigFromToml, Toml11Features) {
    const Row rows[] = {
        {"multi_line_inline_tables_with_trailing_commas",
         "git = {\n  actions = ['tag'],  # only tag\n  tag-template = 'v{new-version}',\n}\n"
         "file = [\n  { src = 'a',\n    kind = 'simple', },\n]\n",
         with([](Config& c) {
             c.git.actions = {ActionConfig::tag};
             c.git.tag_template = "v{new-version}";
             c.file = {{"a", FileKind::simple}};
         })},
        {"escape_e_and_hex", "current-version = \"\\e[1m\\x41\\xe9\"",
         with([](Config& c) { c.current_version = "\x1B[1mA\xC3\xA9"; })},
        {"times_without_seconds", "released = 07:32\nstamp = 1979-05-27T07:32Z\n", Config{}},
    };
    for (const Row& row : rows) check(row, config_from_toml_text(row.text));
}

// Here a null stands for an absent value only for current-version, context-lines, kind, search and
// template-kind; elsewhere a null is refused.
TEST(ConfigFromJson, ConversionTable) {
    const Row rows[] = {
        {"empty_object", "{}", Config{}},
        {"only_current_version", R"({"current-version": "1.0.0"})",
         with([](Config& c) { c.current_version = "1.0.0"; })},
        {"every_key",
         R"({"current-version": "2.0", "context-lines": 5, "default-kind": "python",
             "on-invalid-version": "cast",
             "git": {"actions": ["push"], "run-pre-commit": "enabled", "tag-template": "t",
                     "commit-template": "c", "branch-template": "b"},
             "file": [{"src": "a", "kind": "semver"}, {"src": "b"}]})",
         with([](Config& c) {
             c.current_version = "2.0";
             c.context_lines = 5;
             c.default_kind = FileKind::python;
             c.on_invalid_version = OnInvalidVersion::cast;
             c.git = {{ActionConfig::push}, RunPreCommit::enabled, "t", "c", "b"};
             c.file = {{"a", FileKind::semver}, {"b", std::nullopt}};
         })},
        {"unknown_keys_everywhere",
         R"({"files": [1], "git": {"x": null}, "file": [{"src": "a", "y": {}}]})",
         with([](Config& c) {
             c.file = {{"a", std::nullopt}};
         })},
        {"null_current_version_is_absent", R"({"current-version": null})", Config{}},
        {"null_context_lines_is_absent", R"({"context-lines": null})", Config{}},
        {"null_kind_is_absent", R"({"file": [{"src": "a", "kind": null}]})", with([](Config& c) {
             c.file = {{"a", std::nullopt}};
         })},
        {"search", R"({"file": [{"src": "a", "search": "\"version\": \"{version}\""}]})",
         with([](Config& c) {
             c.file = {{"a", std::nullopt, "\"version\": \"{version}\""}};
         })},
        {"null_search_is_absent", R"({"file": [{"src": "a", "search": null}]})",
         with([](Config& c) {
             c.file = {{"a", std::nullopt}};
         })},
        {"search_number", R"({"file": [{"src": "a", "search": 1}]})", refused},
        {"search_object", R"({"file": [{"src": "a", "search": {}}]})", refused},
        {"null_git", R"({"git": null})", refused},
        {"null_file", R"({"file": null})", refused},
        {"null_file_entry", R"({"file": [null]})", refused},
        {"null_src", R"({"file": [{"src": null}]})", refused},
        {"null_default_kind", R"({"default-kind": null})", refused},
        {"null_policy", R"({"on-invalid-version": null})", refused},
        {"null_actions", R"({"git": {"actions": null}})", refused},
        {"null_action", R"({"git": {"actions": [null]}})", refused},
        {"null_template", R"({"git": {"commit-template": null}})", refused},
        {"null_pre_commit", R"({"git": {"run-pre-commit": null}})", refused},
        {"context_lines_zero", R"({"context-lines": 0})",
         with([](Config& c) { c.context_lines = 0; })},
        {"context_lines_minus_zero", R"({"context-lines": -0})",
         with([](Config& c) { c.context_lines = 0; })},
        {"context_lines_largest", R"({"context-lines": 18446744073709551615})",
         with([](Config& c) { c.context_lines = 18446744073709551615ULL; })},
        {"context_lines_too_large", R"({"context-lines": 18446744073709551616})", refused},
        {"context_lines_negative", R"({"context-lines": -1})", refused},
        {"context_lines_fraction", R"({"context-lines": 2.5})", refused},
        {"context_lines_float_integral", R"({"context-lines": 3.0})", refused},
        {"context_lines_exponent", R"({"context-lines": 3e0})", refused},
        {"context_lines_string", R"({"context-lines": "3"})", refused},
        {"context_lines_boolean", R"({"context-lines": true})", refused},
        {"current_version_number", R"({"current-version": 1.0})", refused},
        {"default_kind_capital", R"({"default-kind": "Python"})", refused},
        {"pre_commit_underscore", R"({"git": {"run-pre-commit": "when_present"}})", refused},
        {"file_plain_strings", R"({"file": ["pyproject.toml"]})", refused},
        {"file_without_src", R"({"file": [{"kind": "any"}]})", refused},
        {"file_not_array", R"({"file": {"src": "a"}})", refused},
        {"git_not_object", R"({"git": []})", refused},
        {"not_an_object", R"(["current-version"])", refused},
        {"opt_in_git_keys",
         R"({"git": {"template-kind": null, "require-clean": true,
                     "before-commit": [["npm", "install", "--package-lock-only"]],
                     "after-push": []}})",
         with([](Config& c) {
             c.git.require_clean = true;
             c.git.before_commit = {{"npm", "install", "--package-lock-only"}};
         })},
        {"null_require_clean", R"({"git": {"require-clean": null}})", refused},
        {"null_command", R"({"git": {"before-commit": [null]}})", refused},
        {"string_document", R"("1.0.0")", refused},
        {"null_document", "null", refused},
    };
    // nlohmann::json::parse throws on bad text, so every row here is valid JSON and any refusal
    // comes from config_from_json.
    for (const Row& row : rows) check(row, config_from_json(nlohmann::json::parse(row.text)));
}

// The manifest readers: the record's place, the version fallback, and parse
// failures, which give nothing instead of throwing.
TEST(ConfigFromManifest, VersionFallbackOnlyFromAString) {
    const KeyPath config_keys{"tool", "qelm"};
    const KeyPath version_keys{"project", "version"};
    auto version_of = [&](std::string_view text) -> std::optional<std::string> {
        auto c = config_from_toml_manifest(text, config_keys, version_keys);
        EXPECT_TRUE(c.has_value()) << text;
        // On failure the expectation above has already failed, and nothing is returned.
        return c ? c->current_version : std::nullopt;
    };
    EXPECT_EQ(version_of("[tool.qelm]\n[project]\nversion = '2.0.0'"), "2.0.0");
    EXPECT_EQ(version_of("[tool.qelm]\ncurrent-version = '1.0'\n[project]\nversion = '2.0.0'"),
              "1.0");
    // Without a string in project.version the version stays absent: a dynamic version, a number, a
    // table, and a project that is not a table.
    EXPECT_EQ(version_of("[tool.qelm]\n[project]\ndynamic = ['version']"), std::nullopt);
    EXPECT_EQ(version_of("[tool.qelm]\n[project]\nversion = 2"), std::nullopt);
    EXPECT_EQ(version_of("[tool.qelm]\n[project]\nversion = {workspace = true}"), std::nullopt);
    EXPECT_EQ(version_of("project = 'x'\n[tool.qelm]\n"), std::nullopt);
}

TEST(ConfigFromManifest, MissingOrMisshapenPlaceGivesNothing) {
    const KeyPath config_keys{"tool", "qelm"};
    const KeyPath version_keys{"project", "version"};
    // TOML: no tool.qelm table, a tool or qelm of the wrong type, a bad record, an unclosed
    // header, or a byte that is not UTF-8 each give nothing.
    for (const char* text :
         {"", "[tool]\nother = 1", "tool = 1", "tool = {qelm = 'x'}",
          "[tool.qelm]\ndefault-kind = 'Any'", "[tool.qelm", "[tool.qelm]\n\xFF"})
        EXPECT_FALSE(config_from_toml_manifest(text, config_keys, version_keys)) << text;
    // JSON: an unclosed object, trailing text, a comment or a trailing comma give nothing as well.
    for (const char* text : {"", "[1]", "{\"qelm\": 1}", "{\"qelm\": null}", "{\"qelm\": {}",
                             "{\"qelm\": {}} x", "// c\n{\"qelm\": {}}", "{\"qelm\": {}, }"})
        EXPECT_FALSE(config_from_json_manifest(text, {"qelm"}, {"version"})) << text;
    auto c = config_from_json_manifest(R"({"qelm": {}, "version": 1})", {"qelm"}, {"version"});
    ASSERT_TRUE(c);
    // A version that is a number is not used as a fallback.
    EXPECT_EQ(c->current_version, std::nullopt);
}

// Thousands of levels: refused (TOML) or read (JSON), never a crash.
TEST(DeepNesting, TomlIsRefusedWithoutRecursing) {
    // 200000 levels in four forms: a dotted key, a table header, nested arrays, and nested inline
    // tables.
    const int levels = 200000;
    std::string dotted = "a";
    std::string header = "[a";
    for (int i = 0; i < levels; ++i) {
        dotted += ".a";
        header += ".a";
    }
    const std::string arrays = "x = " + std::string(levels, '[') + std::string(levels, ']') + "\n";
    std::string tables = "x = ";
    for (int i = 0; i < levels; ++i) tables += "{a.b = ";
    tables += "1" + std::string(levels, '}') + "\n";
    for (const std::string& doc : {dotted + " = 1\n", header + "]\n", arrays, tables}) {
        EXPECT_FALSE(config_from_toml_text(doc).has_value());
        // Each form is refused alone and also inside a manifest under [tool.qelm].
        EXPECT_FALSE(config_from_toml_manifest("[tool.qelm]\n" + doc, {"tool", "qelm"}, {}));
    }
}

TEST(DeepNesting, ModestNestingStillReads) {
    std::string key = "tool-extra";
    for (int i = 0; i < 500; ++i) key += ".k";  // close to the limit
    // Floats, a date-time with a fraction, and a quoted key holding dots must still read.
    const std::string doc = "[tool.qelm]\ncurrent-version = '1'\n[" + key +
                            "]\nf = [1.5, 2.5]\n"
                            "t = 1979-05-27T07:32:00.5Z\n'a.b.c' = \"x.y...z\" # ....\n";
    auto c = config_from_toml_manifest(doc, {"tool", "qelm"}, {});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->current_version, "1");
}

TEST(DeepNesting, JsonIsReadIteratively) {
    const int levels = 20000;
    // The deep value sits under x, a key the reader does not use, and the record is still read.
    std::string deep = R"({"qelm": {"current-version": "1"}, "x": )";
    for (int i = 0; i < levels; ++i) deep += R"({"a": [)";
    deep += "1";
    for (int i = 0; i < levels; ++i) deep += "]}";
    deep += "}";
    auto c = config_from_json_manifest(deep, {"qelm"}, {"version"});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->current_version, "1");
    // Deep inside a key the reader descends into: refused as a wrong type.
    std::string in_git =
        R"({"qelm": {"git": )" + std::string(levels, '[') + std::string(levels, ']') + "}}";
    EXPECT_FALSE(config_from_json_manifest(in_git, {"qelm"}, {"version"}));
}

}  // namespace
}  // namespace qelm
