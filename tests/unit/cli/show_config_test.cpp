/*
 * Checks how config_to_toml renders a Config as TOML: the order of keys and tables, which keys
 * appear only when set, and which of the TOML string forms each text gets. shown() cuts the
 * commit-template value out of a whole document, so StringForms can compare exact quoting.
 * ReadsBackUnchanged parses the output with config_from_toml_text and expects an equal Config,
 * which ties the printer to the reader. The last test checks that show_config prints the same
 * document followed by one empty line.
 */
#include "cli/show_config.hpp"

#include <string>

#include <gtest/gtest.h>

#include "config/read_toml.hpp"
#include "support/process.hpp"

namespace qelm {
namespace {

using namespace std::string_literals;

// A default Config that differs only in its commit template, so the only varying value in the
// document is the one under test.
Config with_commit_template(std::string text) {
    Config c;
    c.git.commit_template = std::move(text);
    return c;
}

// The value printed for a text, read off the commit-template line (which may
// run over several lines).
std::string shown(const std::string& text) {
    const std::string doc = config_to_toml(with_commit_template(text));
    const std::string key = "commit-template = ";
    // The value starts right after the key and ends at the line feed before branch-template, which
    // always follows commit-template. A multi-line value may span several lines, and they are all
    // kept in the slice.
    const auto start = doc.find(key) + key.size();
    const auto end = doc.find("\nbranch-template = ");
    return doc.substr(start, end - start);
}

// Defaults as printed: context-lines is left out, a list of several actions is written one item
// per line with a trailing comma, and a file with no kind gets no kind line.
TEST(ConfigToToml, TheDocumentedExample) {
    Config c;
    c.current_version = "1.2.3";
    c.file = {{"pyproject.toml", FileKind::python}, {"package.json", std::nullopt}};
    EXPECT_EQ(config_to_toml(c),
              "current-version = \"1.2.3\"\n"
              "default-kind = \"any\"\n"
              "on-invalid-version = \"error\"\n"
              "\n"
              "[git]\n"
              "actions = [\n"
              "    \"add-all\",\n"
              "    \"commit\",\n"
              "    \"tag\",\n"
              "]\n"
              "run-pre-commit = \"when-present\"\n"
              "tag-template = \"{new-version}\"\n"
              "commit-template = \"Bump version from {current-version} to {new-version}\"\n"
              "branch-template = \"release/{new-version}\"\n"
              "\n"
              "[[file]]\n"
              "src = \"pyproject.toml\"\n"
              "kind = \"python\"\n"
              "\n"
              "[[file]]\n"
              "src = \"package.json\"\n");
}

// The keys a configuration sets only to ask for what they do are shown only
// when set, after the templates.
TEST(ConfigToToml, OptInGitKeysOnlyWhenSet) {
    Config c;
    // An empty action list and every opt-in key set. before-commit has two commands, so they go
    // one per line; after-push has one, so it stays inline. The echo argument holds double quotes
    // and no single quote, so it takes the literal form.
    c.git.actions = {};
    c.git.template_kind = FileKind::semver;
    c.git.require_clean = true;
    c.git.before_commit = {{"uv", "lock"}, {"sh", "-c", "echo \"{new-version}\""}};
    c.git.after_push = {{"./notify"}};
    EXPECT_EQ(config_to_toml(c).substr(config_to_toml(c).find("branch-template")),
              "branch-template = \"release/{new-version}\"\n"
              "template-kind = \"semver\"\n"
              "require-clean = true\n"
              "before-commit = [\n"
              "    [\"uv\", \"lock\"],\n"
              "    [\"sh\", \"-c\", 'echo \"{new-version}\"'],\n"
              "]\n"
              "after-push = [[\"./notify\"]]\n");
    // With git back at its defaults, none of the opt-in keys are printed.
    c.git = {};
    EXPECT_EQ(config_to_toml(c).find("require-clean"), std::string::npos);
}

// `search` follows `kind`, only when the entry has one, in the usual string forms.
TEST(ConfigToToml, FileSearchAfterKind) {
    Config c;
    c.file = {{"Cargo.lock", std::nullopt, "name = \"x\"\nversion = \"{version}\""},
              {"pyproject.toml", FileKind::python, "version = '{version}'"},
              {"VERSION", std::nullopt, "{version}"},
              {"plain.txt", FileKind::any}};
    const std::string doc = config_to_toml(c);
    EXPECT_EQ(doc.substr(doc.find("[[file]]")),
              "[[file]]\n"
              "src = \"Cargo.lock\"\n"
              "search = \"\"\"\n"
              "name = \"x\"\n"
              "version = \"{version}\"\"\"\"\n"
              "\n"
              "[[file]]\n"
              "src = \"pyproject.toml\"\n"
              "kind = \"python\"\n"
              "search = \"version = '{version}'\"\n"
              "\n"
              "[[file]]\n"
              "src = \"VERSION\"\n"
              "search = \"{version}\"\n"
              "\n"
              "[[file]]\n"
              "src = \"plain.txt\"\n"
              "kind = \"any\"\n");
}

TEST(ConfigToToml, FileKeyAfterKindOnlyWhenSet) {
    Config c;
    // The empty braces leave a.toml with no kind, so its entry prints only src.
    c.file = {
        {"Cargo.toml", FileKind::semver}, {"package-lock.json", std::nullopt}, {"a.toml", {}}};
    c.file[0].key = {"package", "version"};
    // Key segments are joined with dots. The empty segment is printed as "", and those double
    // quotes push the whole key into the single-quoted literal form.
    c.file[1].key = {"packages", "", "version"};
    c.file[1].search = "{version}";  // refused by the bump, shown by config
    const std::string doc = config_to_toml(c);
    EXPECT_EQ(doc.substr(doc.find("[[file]]")),
              "[[file]]\n"
              "src = \"Cargo.toml\"\n"
              "kind = \"semver\"\n"
              "key = \"package.version\"\n"
              "\n"
              "[[file]]\n"
              "src = \"package-lock.json\"\n"
              "key = 'packages.\"\".version'\n"
              "search = \"{version}\"\n"
              "\n"
              "[[file]]\n"
              "src = \"a.toml\"\n");
}

// With no files, the list is written as file = [] among the top-level keys. In TOML a key written
// after the [git] header would belong to git, so this line has to come before that header.
TEST(ConfigToToml, EmptyFileListStaysInTheTopLevelTable) {
    Config c;
    // A zero still counts as set, so context-lines = 0 is printed even though the defaults leave
    // the key out.
    c.context_lines = 0;
    c.default_kind = FileKind::semver;
    c.on_invalid_version = OnInvalidVersion::cast;
    c.git.actions = {ActionConfig::commit};
    c.git.run_pre_commit = RunPreCommit::disabled;
    EXPECT_EQ(config_to_toml(c),
              "context-lines = 0\n"
              "default-kind = \"semver\"\n"
              "on-invalid-version = \"cast\"\n"
              "file = []\n"
              "\n"
              "[git]\n"
              "actions = [\"commit\"]\n"
              "run-pre-commit = \"disabled\"\n"
              "tag-template = \"{new-version}\"\n"
              "commit-template = \"Bump version from {current-version} to {new-version}\"\n"
              "branch-template = \"release/{new-version}\"\n");
}

// An empty list prints as [] and a list of one stays inline; a list of two or more breaks into
// lines.
TEST(ConfigToToml, ActionArrays) {
    Config c;
    c.git.actions = {};
    EXPECT_NE(config_to_toml(c).find("\nactions = []\n"), std::string::npos);
    c.git.actions = {ActionConfig::branch, ActionConfig::pr};
    EXPECT_NE(config_to_toml(c).find("\nactions = [\n    \"branch\",\n    \"pr\",\n]\n"),
              std::string::npos);
}

// The cases run through the forms in the order they are tried: basic, single-line literal,
// multi-line basic, escaped basic, then multi-line literal. Multi-line forms open with a line
// feed, which TOML drops, so "a\nb" reads back starting at a. In the crlf case the carriage return
// is escaped while the line feed stays raw.
TEST(ConfigToToml, StringForms) {
    struct Case {
        const char* name;
        std::string text;
        std::string printed;
    };
    const Case cases[] = {
        // Basic string: nothing special, or only tabs and non-ASCII.
        {"plain", "v1.0", R"("v1.0")"},
        {"empty", "", R"("")"},
        {"tab", "a\tb", R"("a\tb")"},
        {"non_ascii", "caf\xC3\xA9 \xE2\x9C\x93", "\"caf\xC3\xA9 \xE2\x9C\x93\""},
        {"single_quote_in_basic", "it's", R"("it's")"},
        // Literal string: a double quote or a backslash, on one line, no single quote.
        {"windows_path", R"(C:\tools\qelm)", R"('C:\tools\qelm')"},
        {"double_quote", R"(say "hi")", R"('say "hi"')"},
        {"three_double_quotes_literal", R"(a"""b)", R"('a"""b')"},
        // Multi-line basic string: a line feed, or both kinds of quote.
        {"line_feed", "a\nb", "\"\"\"\na\nb\"\"\""},
        {"line_feed_and_tab", "a\n\tb", "\"\"\"\na\n\\tb\"\"\""},
        {"both_quotes", R"(it's "x")", R"("""it's "x"""")"},
        {"three_single_quotes_alone", "a'''b", R"("a'''b")"},
        {"two_double_quotes_and_apostrophe", R"('"")", R"("""'""""")"},
        // A control character, or three single quotes with something else in the way.
        {"carriage_return", "a\rb", R"("a\rb")"},
        {"control_escapes", "\b\f\x01\x1F\x7F", R"("\b\f\u0001\u001F\u007F")"},
        {"control_and_quote", "\"\x01\"", R"("\"\u0001\"")"},
        {"control_and_backslash", "\\\x1B", R"("\\\u001B")"},
        // C1 and bidirectional controls count as control characters too.
        {"c1_controls",
         "\xC2\x80\xC2\x9B"
         "6n\xC2\xA0",
         "\"\\u0080\\u009B6n\xC2\xA0\""},
        {"bidi_controls", "x\xE2\x80\xAE\xE2\x81\xA6'", R"("x\u202E\u2066'")"},
        {"bidi_multi_line", "a\n\xE2\x80\xAA", "\"\"\"\na\n\\u202A\"\"\""},
        {"single_line_escapes_quotes", "'''\"\\", R"("'''\"\\")"},
        {"crlf", "a\r\nb", "\"\"\"\na\\r\nb\"\"\""},
        {"control_multi_line_quotes", "\x01\n\"\"\"\"\"\"\"",
         "\"\"\"\n\\u0001\n\"\"\\\"\"\"\\\"\"\"\"\""},
        {"multi_line_quotes_after_escape", "\n'''\"\"\"\"", "\"\"\"\n\n'''\"\"\\\"\"\"\"\""},
        // Only every third double quote of a run is escaped; any other
        // character starts the count again.
        {"multi_line_quote_runs", "\x01\n\"\"x\"\"\"", "\"\"\"\n\\u0001\n\"\"x\"\"\\\"\"\"\""},
        // Three or more single quotes in a row rule out the multi-line literal form.
        {"three_single_quotes_and_line_feed", "a'''\nb\\", "\"\"\"\na'''\nb\\\\\"\"\""},
        {"four_single_quotes_and_line_feed", "a''''\nb\\", "\"\"\"\na''''\nb\\\\\"\"\""},
        // Multi-line literal string: everything else.
        {"backslash_and_line_feed", "a\\\nb", "'''\na\\\nb'''"},
        {"backslash_and_single_quote", R"(it's C:\x)", R"('''it's C:\x''')"},
        {"three_double_quotes_and_apostrophe", R"('""")", R"(''''"""''')"},
        {"two_single_quotes_and_line_feed", "a''\nb\\", "'''\na''\nb\\'''"},
    };
    // Each failure names its case, since many of the printed forms differ only by one escape.
    for (const Case& c : cases) EXPECT_EQ(shown(c.text), c.printed) << c.name;
}

TEST(ConfigToToml, ReadsBackUnchanged) {
    // The s suffix keeps the embedded NUL in "nul\0here"; without it, the literal would end at the
    // NUL.
    const std::string awkward[] = {
        "",
        "\"",
        "'",
        "\\",
        "\"\"\"",
        "''''",
        "'''\"\"\"",
        "\"\"\"\"\"\"\"\"",
        "'\"\n",
        "\n",
        "\n\n",
        "\r",
        "\r\n",
        "a\r\nb\n",
        "\t\"\t'\t",
        "\\\n'",
        "x'''\n\\",
        "\"\"\"\\\n",
        "ends with quote\"",
        "ends with quotes\"\"\n",
        "ends with apostrophes\\''",
        "\x01\x02\x08\x0B\x0C\x0E\x1F\x7F",
        "nul\0here"s,
        "caf\xC3\xA9 \xF0\x9F\x98\x80 \xE4\xB8\xAD",
        "{current-version} \xE2\x80\xA8 \\u0041",
        "\xC2\x85\xC2\x9F \xE2\x80\xAB\xE2\x81\xA9\n'''",
    };
    for (const std::string& text : awkward) {
        Config c;
        c.current_version = text;
        // 9223372036854775807 is the largest integer TOML allows (signed 64-bit), so the printer
        // has to write it exactly.
        c.context_lines = 9223372036854775807ULL;
        c.git.tag_template = text + "'";
        c.git.commit_template = "\"" + text;
        c.git.branch_template = text + "\n" + text;
        // Each text is placed in every string the printer writes, with quotes, backslashes and
        // line feeds added, so one text tests several forms at once.
        c.file = {{text, FileKind::semver, text + "{version}"},
                  {"\\" + text, std::nullopt, "\n" + text}};
        c.git.before_commit = {{text + "x"}, {"sh", "-c", text}};
        c.git.after_push = {{"\"" + text, text + "'"}};
        c.git.template_kind = FileKind::python;
        c.git.require_clean = true;
        auto back = config_from_toml_text(config_to_toml(c));
        // A parse failure prints the document and the reader's error, then stops before the
        // dereference on the next line.
        ASSERT_TRUE(back.has_value()) << config_to_toml(c) << "\n" << back.error();
        EXPECT_EQ(*back, c) << config_to_toml(c);
    }
    // The defaults and the empty file list read back too.
    EXPECT_EQ(config_from_toml_text(config_to_toml(Config{})), Config{});
}

// The document ends with a line break, and one more follows it.
TEST(ShowConfig, PrintsTheDocumentAndAnEmptyLine) {
    Config c;
    c.current_version = "1.0.0";
    // The document already ends with a line feed, so the one extra line feed that show_config adds
    // leaves an empty last line.
    const std::string printed = support::capture_output([&] { show_config(c); }).out;
    EXPECT_EQ(printed, config_to_toml(c) + "\n");
    EXPECT_TRUE(printed.ends_with("branch-template = \"release/{new-version}\"\n\n"));
}

}  // namespace
}  // namespace qelm
