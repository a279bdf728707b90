/*
 * Tests how configuration sources are found by searching upward from the working directory, and
 * which one load_configuration settles on: qelm.toml first, then pyproject.toml, package.json and
 * Cargo.toml, with unusable files passed over. Each case writes files through the Discovery
 * fixture and runs its body with in_tree, which forks a child. The child calls
 * support::enter_private_namespaces, makes the tree its root directory and may drop its rights
 * before running the body. Paths come from root(), which names the temporary directory in the
 * parent and "/" in the child, so each expectation reads the same either way. The child's exit
 * code carries the verdict back: 0 passed, 1 an expectation failed, 2 the tree could not be
 * entered.
 */
#include "config/discovery.hpp"
#include "config/load.hpp"

#include <grp.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/files.hpp"
#include "support/namespaces.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;

// With dropped, the child gives up its privileges before the body runs, so file permissions apply
// to it; kept leaves its rights as they are.
enum class Rights { kept, dropped };

// Every case runs in a forked child whose root directory is the test's tree:
// the upward searches stop at the tree's top, wherever the temporary
// directory is and whatever lies above it. A child that cannot enter its tree
// fails the test.
class Discovery : public ::testing::Test {
protected:
    // The tree, by the path the running process sees it at: its temporary
    // directory, then "/" in the child.
    const fs::path& root() const { return root_; }
    // Relative to root_, so a write made before in_tree lands in the temporary directory and one
    // made in the body lands under the child's "/". The full path is returned so a caller can
    // change the file further, as UnreadableQelmTomlIsPassedOver does with its permissions.
    fs::path write(const fs::path& relative, std::string_view text) {
        fs::path path = root_ / relative;
        support::write_file(path, text);
        return path;
    }
    // Creates every missing parent too, so "a/b/c" needs no earlier calls; the full path is
    // returned for enter.
    fs::path mkdir(const fs::path& relative) {
        fs::create_directories(root_ / relative);
        return root_ / relative;
    }
    // The upward searches start from the working directory, so this picks the point each case
    // searches from.
    void enter(const fs::path& relative) { fs::current_path(mkdir(relative)); }

    void in_tree(const std::function<void()>& body, Rights rights = Rights::kept) {
        // Flushed before forking so output still buffered is not printed a second time by the
        // child.
        std::fflush(stdout);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // run_child never returns, so only the parent reaches waitpid.
        if (pid == 0) run_child(body, rights);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child killed by a signal has no exit code to read, so that alone fails the test.
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended with status " << status;
        const int code = WEXITSTATUS(status);
        EXPECT_EQ(code, 0) << (code == 2 ? "the child could not enter the test's tree (why above)"
                                         : "the case failed in the child (above)");
    }

    // The current version of the loaded configuration; "<none>" when nothing
    // loads, "<absent>" when the configuration has no current version.
    std::string loaded_version() {
        auto config = load_configuration();
        if (!config) return "<none>";
        return config->current_version.value_or("<absent>");
    }

private:
    [[noreturn]] void run_child(const std::function<void()>& body, Rights rights) {
        // Read before any namespace is entered, so it tells whether the test was started as root.
        const bool root_user = ::geteuid() == 0;
        std::string failed = support::enter_private_namespaces();
        // Any other user sheds its rights in a further user namespace, where
        // it owns no file; that must come before the root directory changes.
        if (failed.empty() && rights == Rights::dropped && !root_user &&
            ::unshare(CLONE_NEWUSER) != 0)
            failed = std::string("unshare: ") + std::strerror(errno);
        // chdir("/") after chroot puts the working directory inside the new root. Every step runs
        // only while failed is empty, so the first error is the one reported.
        if (failed.empty() && (::chroot(root().c_str()) != 0 || ::chdir("/") != 0))
            failed = std::string("chroot: ") + std::strerror(errno);
        // Root drops its rights only after chroot, which needs the privilege being given up.
        if (failed.empty() && rights == Rights::dropped && root_user) failed = become_nobody();
        if (!failed.empty()) {
            std::fprintf(stderr, "%s\n", failed.c_str());
            ::_exit(2);
        }
        // From here root() names paths as the child sees them.
        root_ = "/";
        body();
        // Flushed by hand because _exit does not flush stdio buffers.
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }

    // Root becomes the unprivileged user "nobody", the tree opened to it.
    static std::string become_nobody() {
        // chmod lets others reach into the tree; supplementary groups and the group go before the
        // user, since after setuid the process could no longer change them.
        if (::chmod("/", 0755) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
            ::setuid(65534) != 0)
            return std::string("dropping root: ") + std::strerror(errno);
        return {};
    }

    // Declared before root_ so it is built first: root_ is initialised from tree_.path(), and
    // members are constructed in declaration order.
    support::TempDir tree_{support::Enter::yes};
    fs::path root_ = tree_.path();
};

TEST_F(Discovery, NothingFound) {
    in_tree([&] {
        enter("a/b");
        // With the tree as the root directory, nothing above it can answer, so every search comes
        // back empty.
        EXPECT_EQ(find_upward("qelm.toml"), std::nullopt);
        EXPECT_EQ(find_git_root(), std::nullopt);
        EXPECT_EQ(find_project_root(), std::nullopt);
        EXPECT_EQ(load_configuration(), std::nullopt);
    });
}

TEST_F(Discovery, FindUpwardReturnsTheNearestEntryFollowingLinks) {
    in_tree([&] {
        write("qelm.toml", "");
        write("a/qelm.toml", "");
        enter("a/b/c");
        // a/qelm.toml is nearer than the root's, so it wins.
        EXPECT_EQ(find_upward("qelm.toml"), root() / "a/qelm.toml");
        // A dangling link does not count; a link to a file does.
        ASSERT_EQ(::symlink("missing", (root() / "a/b/pyproject.toml").c_str()), 0);
        write("pyproject.toml", "");
        EXPECT_EQ(find_upward("pyproject.toml"), root() / "pyproject.toml");
        write("a/target", "");
        ASSERT_EQ(::symlink("../target", (root() / "a/b/package.json").c_str()), 0);
        // The link's own path is returned, not that of a/target it points to.
        EXPECT_EQ(find_upward("package.json"), root() / "a/b/package.json");
    });
}

TEST_F(Discovery, QelmTomlInAnAncestorBeatsANearerManifest) {
    in_tree([&] {
        write("qelm.toml", "current-version = '1.0.0'\n");
        write("a/b/pyproject.toml", "[tool.qelm]\ncurrent-version = '2.0.0'\n");
        enter("a/b");
        // qelm.toml is looked for first however far up it is, so the nearer pyproject.toml loses.
        EXPECT_EQ(loaded_version(), "1.0.0");
    });
}

TEST_F(Discovery, PrecedenceOfTheFourSources) {
    in_tree([&] {
        // Each later write adds a higher-ranking source in the same directory, so the version
        // moves from 4.0.0 down to 1.0.0; the manifests with an empty qelm table take the version
        // from their own version field.
        write("Cargo.toml", "[package]\nversion = '4.0.0'\n[package.metadata.qelm]\n");
        EXPECT_EQ(loaded_version(), "4.0.0");
        write("package.json", R"({"version": "3.0.0", "qelm": {}})");
        EXPECT_EQ(loaded_version(), "3.0.0");
        write("pyproject.toml", "[project]\nversion = '2.0.0'\n[tool.qelm]\n");
        EXPECT_EQ(loaded_version(), "2.0.0");
        write("qelm.toml", "current-version = '1.0.0'");
        EXPECT_EQ(loaded_version(), "1.0.0");
    });
}

TEST_F(Discovery, UnusableQelmTomlIsPassedOver) {
    in_tree([&] {
        write("pyproject.toml", "[tool.qelm]\ncurrent-version = '2.0.0'\n");
        const std::pair<const char*, std::string> cases[] = {
            {"syntax_error", "current-version = \n"},
            {"invalid_record", "default-kind = 'Python'\n"},
            {"invalid_utf8", "current-version = '1.0.0'\n# \xC0\xAF\n"},
            {"nul_byte", std::string("current-version = '1.0.0'\n\0", 27)},
        };
        for (const auto& [name, text] : cases) {
            write("qelm.toml", text);
            EXPECT_EQ(loaded_version(), "2.0.0") << name;
        }
    });
}

TEST_F(Discovery, OnlyTheNearestFileOfEachNameIsExamined) {
    in_tree([&] {
        write("pyproject.toml", "[tool.qelm]\ncurrent-version = '1.0.0'\n");
        write("a/pyproject.toml", "[project]\nname = 'a'\n");
        write("package.json", R"({"qelm": {"current-version": "3.0.0"}})");
        enter("a");
        // The nearer a/pyproject.toml has no qelm table, and the root's pyproject.toml, which has
        // one, is not looked at, so package.json answers.
        EXPECT_EQ(loaded_version(), "3.0.0");
        fs::remove(root() / "package.json");
        EXPECT_EQ(loaded_version(), "<none>");
    });
}

TEST_F(Discovery, ManifestVersionFallbacks) {
    in_tree([&] {
        write("pyproject.toml", "[project]\ndynamic = ['version']\n[tool.qelm]\n");
        // A dynamic version gives no version at all rather than an error.
        EXPECT_EQ(loaded_version(), "<absent>");
        write("pyproject.toml",
              "[project]\nversion = '2.0.0'\n[tool.qelm]\ncurrent-version = '1.9'\n");
        // current-version in the qelm table beats the project's own version.
        EXPECT_EQ(loaded_version(), "1.9");
        fs::remove(root() / "pyproject.toml");

        // A number as version and a null current-version both leave the version absent.
        write("package.json", R"({"version": 3, "qelm": {"current-version": null}})");
        EXPECT_EQ(loaded_version(), "<absent>");
        fs::remove(root() / "package.json");

        // A version inherited from the workspace is not a string, so the version is absent.
        write("Cargo.toml", "[package]\nversion.workspace = true\n[package.metadata.qelm]\n");
        EXPECT_EQ(loaded_version(), "<absent>");
    });
}

TEST_F(Discovery, MisshapenManifestsArePassedOver) {
    in_tree([&] {
        write("Cargo.toml", "[package]\nversion = '4.0.0'\n[package.metadata.qelm]\n");
        const std::pair<const char*, const char*> cases[] = {
            {"package_json_array", R"([{"qelm": {}}])"},
            {"package_json_qelm_string", R"({"qelm": "1.0.0", "version": "3.0.0"})"},
            {"package_json_trailing_comma", R"({"qelm": {},})"},
        };
        for (const auto& [name, text] : cases) {
            write("package.json", text);
            EXPECT_EQ(loaded_version(), "4.0.0") << name;
        }
        // package is a string here, not a table, so Cargo.toml is no configuration and nothing
        // loads.
        write("Cargo.toml", "package = 'x'\n");
        EXPECT_EQ(loaded_version(), "<none>");
    });
}

TEST_F(Discovery, QelmTomlThatIsNotAFileIsPassedOver) {
    in_tree([&] {
        write("pyproject.toml", "[tool.qelm]\ncurrent-version = '2.0.0'\n");
        mkdir("qelm.toml");
        // find_upward still names the directory; only loading passes it over.
        EXPECT_EQ(find_upward("qelm.toml"), root() / "qelm.toml");
        EXPECT_EQ(loaded_version(), "2.0.0");
        fs::remove(root() / "qelm.toml");
        // A FIFO without a writer: opening it must neither block nor be read.
        ASSERT_EQ(::mkfifo((root() / "qelm.toml").c_str(), 0600), 0);
        EXPECT_EQ(loaded_version(), "2.0.0");
    });
}

TEST_F(Discovery, UnreadableQelmTomlIsPassedOver) {
    // Written before in_tree, in the temporary directory; the child drops its rights since root
    // could read the file whatever its mode.
    write("pyproject.toml", "[tool.qelm]\ncurrent-version = '2.0.0'\n");
    fs::permissions(write("qelm.toml", "current-version = '1.0.0'"), fs::perms::none);
    in_tree([&] { EXPECT_EQ(loaded_version(), "2.0.0"); }, Rights::dropped);
}

// Read whole and checked, then refused by the parser at its first line (the
// end-to-end tests parse one this large to its end).
TEST_F(Discovery, FiftyMegabyteManifestThatDoesNotParseIsPassedOver) {
    in_tree([&] {
        // The unclosed header comes first and 52428800 bytes of x follow (50 << 20).
        write("pyproject.toml", "[tool.qelm\n#" + std::string(50u << 20, 'x') + "\n");
        write("package.json", R"({"qelm": {"current-version": "3.0.0"}})");
        EXPECT_EQ(loaded_version(), "3.0.0");
    });
}

TEST_F(Discovery, DeeplyNestedSourcesArePassedOverOrRead) {
    in_tree([&] {
        std::string key = "x";
        for (int i = 0; i < 100000; ++i) key += ".x";
        // The key has 100001 parts; the package.json value nests 100000 arrays. Expecting 3.0.0
        // means qelm.toml is passed over while package.json is still read.
        write("qelm.toml", "current-version = '1.0.0'\n[" + key + "]\n");
        write("package.json", R"({"qelm": {"current-version": "3.0.0"}, "x": )" +
                                  std::string(100000, '[') + std::string(100000, ']') + "}");
        EXPECT_EQ(loaded_version(), "3.0.0");
    });
}

TEST_F(Discovery, GitRootIsTheNearestDirectoryHoldingGit) {
    in_tree([&] {
        mkdir(".git");
        // sub/.git is a file, not a directory, and still marks sub as a git root.
        write("sub/.git", "gitdir: ../.git/worktrees/sub\n");
        enter("sub/deeper");
        EXPECT_EQ(find_git_root(), root() / "sub");
        EXPECT_EQ(find_project_root(), root() / "sub");
        std::filesystem::current_path(root());
        EXPECT_EQ(find_git_root(), root());
    });
}

TEST_F(Discovery, ProjectRootWithoutGitFollowsTheSourceOrder) {
    in_tree([&] {
        write("Cargo.toml", "");
        write("a/package.json", "not json");
        enter("a/b");
        // Without git, the nearer a/package.json beats the root's Cargo.toml.
        EXPECT_EQ(find_project_root(), root() / "a");
        write("pyproject.toml", "");
        // pyproject.toml ranks above package.json, so the root wins over the nearer a.
        EXPECT_EQ(find_project_root(), root());
        // The content does not matter, nor where the configuration came from.
        write("a/b/qelm.toml", "broken = ");
        EXPECT_EQ(find_project_root(), root() / "a/b");
        mkdir(".git");
        // A .git directory at the top outranks every configuration file below it.
        EXPECT_EQ(find_project_root(), root());
    });
}

// The project root says whether it is the git root: the hooks are looked for
// under it then, and nowhere when the root is a configuration's directory.
TEST_F(Discovery, ProjectRootKnowsWhetherItIsTheGitRoot) {
    in_tree([&] {
        write("a/qelm.toml", "");
        enter("a/b");
        auto config_root = locate_project_root();
        ASSERT_TRUE(config_root);
        EXPECT_EQ(config_root->dir, root() / "a");
        // Without .git, the root is the configuration's directory, and git_root() gives nothing.
        EXPECT_EQ(config_root->kind, RootKind::config);
        EXPECT_EQ(config_root->git_root(), std::nullopt);
        mkdir(".git");
        auto git_root = locate_project_root();
        ASSERT_TRUE(git_root);
        EXPECT_EQ(git_root->kind, RootKind::git);
        EXPECT_EQ(git_root->git_root(), root());
        EXPECT_EQ(git_root->git_root(), find_git_root());
    });
}

}  // namespace
}  // namespace qelm
