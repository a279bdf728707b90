/*
 * Tests how `git status` output becomes TreeEntry values, which paths a staging mode would commit
 * beyond the files qelm edits, and `working_tree_status` against a real repository. The first two
 * tests work on fixed data only. The last one builds a repository with GitSandbox, changes files
 * in several ways, and then asks for the status from a subfolder through CwdGuard.
 */
#include "git/tree_status.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/git_sandbox.hpp"

namespace qelm {
namespace {

using namespace std::string_literals;

TEST(Porcelain, EntriesRenamesAndOddNames) {
    // The `s` suffix makes this a std::string that keeps its embedded NULs; a plain literal would
    // end at the first `\0`. A rename record is followed by its source path as a separate
    // NUL-ended field, and only the new path, "to.txt", is kept. The path "dir/a\nb" must come
    // through raw, newline included.
    const std::string output = " M README.md\0?? new file.txt\0R  to.txt\0from.txt\0"
                               "A  dir/a\nb\0MM both\0"s;
    EXPECT_EQ(parse_porcelain(output),
              (std::vector<TreeEntry>{{' ', 'M', "README.md"},
                                      {'?', '?', "new file.txt"},
                                      {'R', ' ', "to.txt"},
                                      {'A', ' ', "dir/a\nb"},
                                      {'M', 'M', "both"}}));
    // Empty output means a clean tree: the result is no entries, not an error.
    EXPECT_TRUE(parse_porcelain("").empty());
}

// Edited paths are left out in every mode, staged or not; Cargo.toml is staged ('M', ' ') and
// still never appears. The order of the result follows the order of the entries.
TEST(StrayPaths, WhatEachStagingTakesBesidesTheEdits) {
    const std::vector<TreeEntry> entries = {{' ', 'M', "VERSION"},   {' ', 'M', "README.md"},
                                            {'?', '?', "notes.txt"}, {'M', ' ', "staged.txt"},
                                            {'A', 'M', "added.txt"}, {'M', ' ', "Cargo.toml"}};
    const std::unordered_set<std::string> edited = {"VERSION", "Cargo.toml"};
    // everything: each entry not edited, including the untracked notes.txt and the unstaged
    // README.md.
    EXPECT_EQ(stray_paths(entries, Staging::everything, edited),
              (std::vector<std::string>{"README.md", "notes.txt", "staged.txt", "added.txt"}));
    EXPECT_EQ(stray_paths(entries, Staging::index_only, edited),
              (std::vector<std::string>{"staged.txt", "added.txt"}));
    EXPECT_TRUE(stray_paths(entries, Staging::nothing, edited).empty());
}

// Real git: a tracked file edited, one staged, an untracked one in a new
// folder, an ignored one; status is asked from a subfolder.
TEST(WorkingTreeStatus, RealRepositoryFromASubfolder) {
    // The sandbox's working directory is `work` until it is destroyed, so the git calls below run
    // in the repository.
    support::GitSandbox repo;
    support::write_file(repo.work / ".gitignore", "*.log\n");
    support::write_file(repo.work / "tracked.txt", "a\n");
    support::write_file(repo.work / "staged.txt", "a\n");
    repo.git("add .gitignore tracked.txt staged.txt");
    repo.git("commit -qm files");
    support::write_file(repo.work / "tracked.txt", "b\n");
    support::write_file(repo.work / "staged.txt", "b\n");
    repo.git("add staged.txt");
    std::filesystem::create_directories(repo.work / "sub" / "deep");
    support::write_file(repo.work / "sub" / "deep" / "new.txt", "x\n");
    support::write_file(repo.work / "debug.log", "x\n");
    // Destroyed before `repo`, so the working directory goes back to `work` before the sandbox
    // restores its own.
    support::CwdGuard in_sub(repo.work / "sub");
    auto entries = working_tree_status();
    ASSERT_TRUE(entries.has_value()) << entries.error();
    // Paths are relative to the repository root even though the status is asked from `sub`. The
    // ignored debug.log does not appear, and the untracked file is listed by its full path rather
    // than by its folder.
    EXPECT_EQ(*entries, (std::vector<TreeEntry>{{'M', ' ', "staged.txt"},
                                                {' ', 'M', "tracked.txt"},
                                                {'?', '?', "sub/deep/new.txt"}}));
}

}  // namespace
}  // namespace qelm
