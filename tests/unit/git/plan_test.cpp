#include "git/plan.hpp"

#include <gtest/gtest.h>

namespace qelm {
namespace {

using enum ActionConfig;

GitStep add(const std::string& file) { return {StepKind::git_add_file, {"add", file}}; }
GitStep git(std::vector<std::string> args) { return {StepKind::git, std::move(args)}; }

// The review can deselect files after the steps are planned: only the adds of
// the files still selected remain, every other step stays as planned.
TEST(StepsForFiles, KeepsTheAddsOfTheSelectedFilesOnly) {
    const GitStep commit = git({"commit", "-m", "Bump"});
    const GitStep pr = {StepKind::pull_request, {"pr", "create", "--title", "Bump", "--body", ""}};
    const std::vector<GitStep> planned = {git({"checkout", "-b", "release/1.1.0"}), add("/p/a"),
                                          add("/p/b"), add("/p/c"), commit,
                                          git({"push", "-u", "origin", "release/1.1.0"}), pr};
    struct Case {
        const char* name;
        std::vector<std::filesystem::path> files;
        std::vector<std::string> adds;
    };
    const Case cases[] = {
        {"all_selected", {"/p/a", "/p/b", "/p/c"}, {"/p/a", "/p/b", "/p/c"}},
        {"middle_deselected", {"/p/a", "/p/c"}, {"/p/a", "/p/c"}},
        {"one_left", {"/p/b"}, {"/p/b"}},
        {"none_left", {}, {}},
        {"unplanned_file_adds_nothing", {"/p/a", "/p/d"}, {"/p/a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GitStep> expected = {planned[0]};
        for (const std::string& file : c.adds) expected.push_back(add(file));
        expected.insert(expected.end(), planned.end() - 3, planned.end());
        EXPECT_EQ(steps_for_files(planned, c.files), expected);
    }
    // "add --all" is not a file's own add: it stays whatever is selected.
    const std::vector<GitStep> add_all = {git({"add", "--all"}), commit};
    EXPECT_EQ(steps_for_files(add_all, {}), add_all);
}

TEST(Has, AnyPositionAndRepeats) {
    GitConfig config;
    config.actions = {tag, commit, tag};
    EXPECT_TRUE(has(config, tag));
    EXPECT_TRUE(has(config, commit));
    EXPECT_FALSE(has(config, push));
    config.actions = {};
    EXPECT_FALSE(has(config, commit));
}

}  // namespace
}  // namespace qelm
