#include "config/discovery.hpp"
#include "config/load.hpp"

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/files.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;

class Discovery : public ::testing::Test {
protected:
    void SetUp() override {
        // Sources above the temporary directory would leak into every case.
        for (const char* name : {"qelm.toml", "pyproject.toml", "package.json", "Cargo.toml", ".git"})
            if (fs::exists(tree.path().parent_path() / name) ||
                fs::exists(fs::path("/") / name))
                GTEST_SKIP() << name << " found above the temporary directory";
    }

    // The current version of the loaded configuration; "<none>" when nothing
    // loads, "<absent>" when the configuration has no current version.
    std::string loaded_version() {
        auto config = load_configuration();
        if (!config) return "<none>";
        return config->current_version.value_or("<absent>");
    }

    // The test's directory tree, worked in until the test ends.
    support::TempDir tree{support::Enter::yes};
};

TEST_F(Discovery, NothingFound) {
    tree.enter("a/b");
    EXPECT_EQ(find_upward("qelm.toml"), std::nullopt);
    EXPECT_EQ(find_git_root(), std::nullopt);
    EXPECT_EQ(find_project_root(), std::nullopt);
    EXPECT_EQ(load_configuration(), std::nullopt);
}

TEST_F(Discovery, FindUpwardReturnsTheNearestEntryFollowingLinks) {
    tree.write("qelm.toml", "");
    tree.write("a/qelm.toml", "");
    tree.enter("a/b/c");
    EXPECT_EQ(find_upward("qelm.toml"), tree.path() / "a/qelm.toml");
    // A dangling link does not count; a link to a file does.
    ASSERT_EQ(::symlink("missing", (tree.path() / "a/b/pyproject.toml").c_str()), 0);
    tree.write("pyproject.toml", "");
    EXPECT_EQ(find_upward("pyproject.toml"), tree.path() / "pyproject.toml");
    tree.write("a/target", "");
    ASSERT_EQ(::symlink("../target", (tree.path() / "a/b/package.json").c_str()), 0);
    EXPECT_EQ(find_upward("package.json"), tree.path() / "a/b/package.json");
}

TEST_F(Discovery, QelmTomlInAnAncestorBeatsANearerManifest) {
    tree.write("qelm.toml", "current-version = '1.0.0'\n");
    tree.write("a/b/pyproject.toml", "[tool.qelm]\ncurrent-version = '2.0.0'\n");
    tree.enter("a/b");
    EXPECT_EQ(loaded_version(), "1.0.0");
}

TEST_F(Discovery, PrecedenceOfTheFourSources) {
    tree.write("Cargo.toml", "[package]\nversion = '4.0.0'\n[package.metadata.qelm]\n");
    EXPECT_EQ(loaded_version(), "4.0.0");
    tree.write("package.json", R"({"version": "3.0.0", "qelm": {}})");
    EXPECT_EQ(loaded_version(), "3.0.0");
    tree.write("pyproject.toml", "[project]\nversion = '2.0.0'\n[tool.qelm]\n");
    EXPECT_EQ(loaded_version(), "2.0.0");
    tree.write("qelm.toml", "current-version = '1.0.0'");
    EXPECT_EQ(loaded_version(), "1.0.0");
}

TEST_F(Discovery, UnusableQelmTomlIsPassedOver) {
    tree.write("pyproject.toml", "[tool.qelm]\ncurrent-version = '2.0.0'\n");
    const std::pair<const char*, std::string> cases[] = {
        {"syntax_error", "current-version = \n"},
        {"invalid_record", "default-kind = 'Python'\n"},
        {"invalid_utf8", "current-version = '1.0.0'\n# \xC0\xAF\n"},
        {"nul_byte", std::string("current-version = '1.0.0'\n\0", 27)},
    };
    for (const auto& [name, text] : cases) {
        tree.write("qelm.toml", text);
        EXPECT_EQ(loaded_version(), "2.0.0") << name;
    }
}

TEST_F(Discovery, OnlyTheNearestFileOfEachNameIsExamined) {
    tree.write("pyproject.toml", "[tool.qelm]\ncurrent-version = '1.0.0'\n");
    tree.write("a/pyproject.toml", "[project]\nname = 'a'\n");
    tree.write("package.json", R"({"qelm": {"current-version": "3.0.0"}})");
    tree.enter("a");
    EXPECT_EQ(loaded_version(), "3.0.0");
    fs::remove(tree.path() / "package.json");
    EXPECT_EQ(loaded_version(), "<none>");
}

TEST_F(Discovery, ManifestVersionFallbacks) {
    tree.write("pyproject.toml", "[project]\ndynamic = ['version']\n[tool.qelm]\n");
    EXPECT_EQ(loaded_version(), "<absent>");
    tree.write("pyproject.toml", "[project]\nversion = '2.0.0'\n[tool.qelm]\ncurrent-version = '1.9'\n");
    EXPECT_EQ(loaded_version(), "1.9");
    fs::remove(tree.path() / "pyproject.toml");

    tree.write("package.json", R"({"version": 3, "qelm": {"current-version": null}})");
    EXPECT_EQ(loaded_version(), "<absent>");
    fs::remove(tree.path() / "package.json");

    tree.write("Cargo.toml", "[package]\nversion.workspace = true\n[package.metadata.qelm]\n");
    EXPECT_EQ(loaded_version(), "<absent>");
}

TEST_F(Discovery, MisshapenManifestsArePassedOver) {
    tree.write("Cargo.toml", "[package]\nversion = '4.0.0'\n[package.metadata.qelm]\n");
    const std::pair<const char*, const char*> cases[] = {
        {"package_json_array", R"([{"qelm": {}}])"},
        {"package_json_qelm_string", R"({"qelm": "1.0.0", "version": "3.0.0"})"},
        {"package_json_trailing_comma", R"({"qelm": {},})"},
    };
    for (const auto& [name, text] : cases) {
        tree.write("package.json", text);
        EXPECT_EQ(loaded_version(), "4.0.0") << name;
    }
    tree.write("Cargo.toml", "package = 'x'\n");
    EXPECT_EQ(loaded_version(), "<none>");
}

TEST_F(Discovery, QelmTomlThatIsNotAFileIsPassedOver) {
    tree.write("pyproject.toml", "[tool.qelm]\ncurrent-version = '2.0.0'\n");
    tree.mkdir("qelm.toml");
    EXPECT_EQ(find_upward("qelm.toml"), tree.path() / "qelm.toml");
    EXPECT_EQ(loaded_version(), "2.0.0");
    fs::remove(tree.path() / "qelm.toml");
    // A FIFO without a writer: opening it must neither block nor be read.
    ASSERT_EQ(::mkfifo((tree.path() / "qelm.toml").c_str(), 0600), 0);
    EXPECT_EQ(loaded_version(), "2.0.0");
}

TEST_F(Discovery, UnreadableQelmTomlIsPassedOver) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    tree.write("pyproject.toml", "[tool.qelm]\ncurrent-version = '2.0.0'\n");
    fs::permissions(tree.write("qelm.toml", "current-version = '1.0.0'"), fs::perms::none);
    EXPECT_EQ(loaded_version(), "2.0.0");
}

// Read whole and checked, then refused by the parser at its first line (the
// end-to-end tests parse one this large to its end).
TEST_F(Discovery, FiftyMegabyteManifestThatDoesNotParseIsPassedOver) {
    tree.write("pyproject.toml", "[tool.qelm\n#" + std::string(50u << 20, 'x') + "\n");
    tree.write("package.json", R"({"qelm": {"current-version": "3.0.0"}})");
    EXPECT_EQ(loaded_version(), "3.0.0");
}

TEST_F(Discovery, DeeplyNestedSourcesArePassedOverOrRead) {
    std::string key = "x";
    for (int i = 0; i < 100000; ++i) key += ".x";
    tree.write("qelm.toml", "current-version = '1.0.0'\n[" + key + "]\n");
    tree.write("package.json", R"({"qelm": {"current-version": "3.0.0"}, "x": )" +
                              std::string(100000, '[') + std::string(100000, ']') + "}");
    EXPECT_EQ(loaded_version(), "3.0.0");
}

TEST_F(Discovery, GitRootIsTheNearestDirectoryHoldingGit) {
    tree.mkdir(".git");
    tree.write("sub/.git", "gitdir: ../.git/worktrees/sub\n");
    tree.enter("sub/deeper");
    EXPECT_EQ(find_git_root(), tree.path() / "sub");
    EXPECT_EQ(find_project_root(), tree.path() / "sub");
    tree.enter();
    EXPECT_EQ(find_git_root(), tree.path());
}

TEST_F(Discovery, ProjectRootWithoutGitFollowsTheSourceOrder) {
    tree.write("Cargo.toml", "");
    tree.write("a/package.json", "not json");
    tree.enter("a/b");
    EXPECT_EQ(find_project_root(), tree.path() / "a");
    tree.write("pyproject.toml", "");
    EXPECT_EQ(find_project_root(), tree.path());
    // The content does not matter, nor where the configuration came from.
    tree.write("a/b/qelm.toml", "broken = ");
    EXPECT_EQ(find_project_root(), tree.path() / "a/b");
    tree.mkdir(".git");
    EXPECT_EQ(find_project_root(), tree.path());
}

}  // namespace
}  // namespace qelm
