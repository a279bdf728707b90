#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bump/display_path.hpp"
#include "common/terminal_text.hpp"
#include "config/discovery.hpp"
#include "support/files.hpp"
#include "support/namespaces.hpp"
#include "support/process.hpp"

namespace qelm {
namespace {

namespace fs = std::filesystem;
using support::CwdGuard;
using support::Project;
using support::TempDir;

// display_path as a message prints it.
std::string printed(const fs::path& path) { return terminal_line(display_path(path)); }

TEST(DisplayPath, RelativeToTheProjectRoot) {
    Project project;
    EXPECT_EQ(printed(project / "pyproject.toml"), "\x1b[1;35mpyproject.toml\x1b[0m");
    EXPECT_EQ(printed(project / "src/pkg/__init__.py"),
              "\x1b[1;34msrc/pkg/\x1b[35m__init__.py\x1b[0m");
    EXPECT_EQ(printed(project / "a/../b.txt"), "\x1b[1;34ma/../\x1b[35mb.txt\x1b[0m");
}

// A "/" after a file's name is shown after the name it follows, which stays
// the name.
TEST(DisplayPath, TrailingSlashStaysWithTheName) {
    Project project;
    const std::pair<const char*, std::string> cases[] = {
        {"f.txt/", "\x1b[1;35mf.txt/\x1b[0m"},
        {"sub/f.txt/", "\x1b[1;34msub/\x1b[35mf.txt/\x1b[0m"},
    };
    for (const auto& [src, text] : cases) {
        EXPECT_EQ(printed(project / src), text) << src;
        EXPECT_EQ(printed(src), text) << src;
    }
}

TEST(DisplayPath, OutsideTheRootUnchanged) {
    Project project;
    // A sibling whose name merely starts with the root's name is outside.
    fs::path sibling = project.root().string() + "x/f.txt";
    EXPECT_EQ(printed(sibling),
              "\x1b[1;34m" + sibling.parent_path().string() + "/\x1b[35mf.txt\x1b[0m");
    EXPECT_EQ(printed("/etc/hosts"), "\x1b[1;34m/etc/\x1b[35mhosts\x1b[0m");
    EXPECT_EQ(printed("notes.txt"), "\x1b[1;35mnotes.txt\x1b[0m");
    EXPECT_EQ(printed("docs/notes.txt"), "\x1b[1;34mdocs/\x1b[35mnotes.txt\x1b[0m");
}

TEST(DisplayPath, FollowsTheCurrentDirectory) {
    TempDir outer;
    fs::create_directories(outer / "inner/.git");
    support::write_file(outer / "qelm.toml", "");
    fs::path file = outer / "inner/v.txt";
    {
        CwdGuard cwd(outer / "inner");
        EXPECT_EQ(printed(file), "\x1b[1;35mv.txt\x1b[0m");
    }
    {
        CwdGuard cwd(outer.path());  // no .git here: the qelm.toml fixes the root
        EXPECT_EQ(printed(file), "\x1b[1;34minner/\x1b[35mv.txt\x1b[0m");
    }
}

// In a child whose root directory is a bare tree, so that nothing above it
// can mark a project.
TEST(DisplayPath, WithoutAnyRoot) {
    TempDir bare;
    fs::create_directory(bare / "sub");
    std::string shown = support::in_child(
        [] {},
        [&]() -> std::string {
            if (std::string failed = support::enter_private_namespaces(); !failed.empty())
                return failed;
            if (::chroot(bare.path().c_str()) != 0 || ::chdir("/sub") != 0)
                return std::string("chroot: ") + std::strerror(errno);
            if (find_project_root()) return "a project root was found";
            return printed("/sub/v.txt");
        });
    EXPECT_EQ(shown, "\x1b[1;34m/sub/\x1b[35mv.txt\x1b[0m");
}

TEST(DisplayPath, ReplacesBytesThatAreNotUtf8) {
    Project project;
    EXPECT_EQ(printed(project / "d\xff/f\xfe.txt"),
              "\x1b[1;34md\xEF\xBF\xBD/\x1b[35mf\xEF\xBF\xBD.txt\x1b[0m");
}

}  // namespace
}  // namespace qelm
