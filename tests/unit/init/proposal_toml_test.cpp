/*
 * Tests the writing of a proposed qelm.toml. `toml_string` must pick the plainest TOML string form
 * that holds a text. `proposal_toml` must emit exact text for semver, mixed and Python-only
 * projects, both inside and outside a repository. `read_back` must parse that text and compare it
 * with `proposal_config` of the same proposal, reporting either a parse error or the first field
 * that differs.
 */
#include "init/proposal_toml.hpp"

#include <string>

#include <gtest/gtest.h>

namespace qelm {
namespace {

using Parts = std::vector<std::string>;

// Builds a Python proposal whose second file, x.py (file[1]; qelm.toml is file[0]), carries
// `search`. This lets any text go through the `search =` line of the written file and be read
// back.
Proposal with_search(std::string search) {
    return {"1.0.0", "pyproject.toml", FileKind::python,
            {{"qelm.toml", Parts{"current-version"}, {}, FileKind::python},
             {"x.py", {}, std::move(search), FileKind::python}},
            GitPlace::repository};
}

// Each text in the plainest form that holds it, and every form reads back.
TEST(TomlString, FormThatHoldsTheText) {
    struct Case {
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"src/a b/__init__.py", "\"src/a b/__init__.py\""},
        {"", "\"\""},
        {"__version__ = \"{version}\"", "'__version__ = \"{version}\"'"},
        {"packages.\"\".version", "'packages.\"\".version'"},
        {"a\\b\t{version}", "'a\\b\t{version}'"},
        {"__version__ = '{version}'", "\"__version__ = '{version}'\""},
        {"name = \"a\"\nversion = \"{version}\"", "'''name = \"a\"\nversion = \"{version}\"'''"},
        {"name = \"a'''b\"\nversion = \"{version}\"",
         "\"name = \\\"a'''b\\\"\\nversion = \\\"{version}\\\"\""},
        {"name = 'a'\nv = '{version}'", "\"name = 'a'\\nv = '{version}'\""},
        {"\nv = \"{version}\"", "\"\\nv = \\\"{version}\\\"\""},
        {"v\r\n{version}", "\"v\\u000D\\n{version}\""},
        {"v\x7f{version}", "\"v\\u007F{version}\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toml_string(c.text), c.written) << c.text;
        Proposal proposal = with_search(c.text);
        // Every form must parse back to the same configuration, not just match the expected text.
        EXPECT_TRUE(read_back(proposal_toml(proposal), proposal_config(proposal))) << c.text;
    }
}

// A file whose kind equals default-kind gets no `kind` line. A key is written with its parts
// joined by dots. VERSION has neither key nor search, so only its `src` is written. Semver
// projects get `on-invalid-version = "cast"` and `template-kind`.
TEST(ProposalToml, SemverProjectInARepository) {
    Proposal proposal{"1.20.0", "Cargo.toml", FileKind::semver,
                      {{"qelm.toml", Parts{"current-version"}, {}, FileKind::semver},
                       {"Cargo.toml", Parts{"package", "version"}, {}, FileKind::semver},
                       {"Cargo.lock", {}, "name = \"a\"\nversion = \"{version}\"", FileKind::semver},
                       {"VERSION", {}, {}, FileKind::semver}},
                      GitPlace::repository};
    EXPECT_EQ(proposal_toml(proposal),
              "# qelm's configuration: `qelm check` explains it.\n"
              "current-version = \"1.20.0\"\n"
              "default-kind = \"semver\"\n"
              "on-invalid-version = \"cast\"\n"
              "\n[git]\nactions = [\"add-all\", \"commit\", \"tag\"]\n"
              "require-clean = true\ntemplate-kind = \"semver\"\n"
              "\n[[file]]\nsrc = \"qelm.toml\"\nkey = \"current-version\"\n"
              "\n[[file]]\nsrc = \"Cargo.toml\"\nkey = \"package.version\"\n"
              "\n[[file]]\nsrc = \"Cargo.lock\"\n"
              "search = '''name = \"a\"\nversion = \"{version}\"'''\n"
              "\n[[file]]\nsrc = \"VERSION\"\n");
}

// The files differ in kind, so no default-kind is written and each file states its own kind. The
// version holds a quote and is written as a literal. The key part "" forces the whole dotted key
// into a literal. Outside a repository, `actions` is empty, with an explanatory comment and no
// require-clean line.
TEST(ProposalToml, MixedProjectOutsideARepository) {
    Proposal proposal{"1\"2", "pyproject.toml", FileKind::python,
                      {{"qelm.toml", Parts{"current-version"}, {}, FileKind::python},
                       {"package-lock.json", Parts{"packages", "", "version"}, {}, FileKind::semver}},
                      GitPlace::outside};
    EXPECT_EQ(proposal_toml(proposal),
              "# qelm's configuration: `qelm check` explains it.\n"
              "current-version = '1\"2'\n"
              "on-invalid-version = \"cast\"\n"
              "\n[git]\n# Not inside a git repository: no git steps follow a bump.\nactions = []\n"
              "\n[[file]]\nsrc = \"qelm.toml\"\nkind = \"python\"\nkey = \"current-version\"\n"
              "\n[[file]]\nsrc = \"package-lock.json\"\nkind = \"semver\"\n"
              "key = 'packages.\"\".version'\n");
    Config config = proposal_config(proposal);
    EXPECT_TRUE(config.git.actions.empty());
    // With mixed kinds, the configuration's default kind is `any`.
    EXPECT_EQ(config.default_kind, FileKind::any);
    EXPECT_TRUE(read_back(proposal_toml(proposal), config));
}

// Both on-invalid-version and template-kind are left out for a Python-only project, while
// default-kind and require-clean are still written.
TEST(ProposalToml, PythonOnlyKeepsTheErrorPolicyAndPlainTags) {
    Proposal proposal = with_search("__version__ = \"{version}\"");
    std::string text = proposal_toml(proposal);
    EXPECT_EQ(text.find("on-invalid-version"), std::string::npos);
    EXPECT_EQ(text.find("template-kind"), std::string::npos);
    EXPECT_NE(text.find("default-kind = \"python\"\n"), std::string::npos);
    EXPECT_NE(text.find("require-clean = true\n"), std::string::npos);
}

TEST(ReadBack, TextThatDoesNotReadAsTheProposal) {
    Proposal proposal = with_search("__version__ = \"{version}\"");
    Config config = proposal_config(proposal);
    std::string text = proposal_toml(proposal);
    ASSERT_TRUE(read_back(text, config));
    struct Case {
        std::string text;
        std::string error;
    };
    // Copies the written text and replaces the first occurrence of `from`. Each `from` below
    // occurs in `text`.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        changed.replace(changed.find(from), from.size(), to);
        return changed;
    };
    // Errors ending in ": " come from the parser and are followed by its own message. The others
    // name the first field that differs. Six closing quotes do not parse. Renaming the table to
    // [[filex]] changes the file list rather than failing. A second `src` in the last table is a
    // parse error. An explicit `kind` equal to the default still makes file[1] differ. The byte
    // 0xff is invalid UTF-8.
    const Case cases[] = {
        {replaced("current-version = \"1.0.0\"", "current-version = '''1.0.0''''''"),
         "The proposed qelm.toml does not read back: "},
        {replaced("\"1.0.0\"", "\"1.0.1\""),
         "The proposed qelm.toml reads back with another current-version"},
        {replaced("default-kind = \"python\"\n", ""),
         "The proposed qelm.toml reads back with another default-kind"},
        {replaced("\"x.py\"", "\"y.py\""), "The proposed qelm.toml reads back with another file[1]"},
        {replaced("actions = [\"add-all\", ", "actions = ["),
         "The proposed qelm.toml reads back with another git.actions"},
        {replaced("\n[[file]]\nsrc = \"x.py\"", "\n[[filex]]\nsrc = \"x.py\""),
         "The proposed qelm.toml reads back with another file"},
        {text + "src = \"z.py\"\n", "The proposed qelm.toml does not read back: "},
        {text + "kind = \"python\"\n", "The proposed qelm.toml reads back with another file[1]"},
        {std::string("current-version = \"1.0.0\xff\"\n"),
         "The proposed qelm.toml does not read back: "},
    };
    for (const Case& c : cases) {
        auto read = read_back(c.text, config);
        ASSERT_FALSE(read) << c.text;
        EXPECT_TRUE(read.error().starts_with(c.error)) << read.error();
        // Only parse errors carry extra text, so every other message must match exactly.
        if (!c.error.ends_with(": ")) {
            EXPECT_EQ(read.error(), c.error);
        }
    }
}

}  // namespace
}  // namespace qelm
