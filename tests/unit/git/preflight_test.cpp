// The checks before a bump writes anything, on a real repository: each
// refusal names its reason, runs no step and leaves the repository alone.
#include "git/preflight.hpp"

#include <gtest/gtest.h>

#include "config/discovery.hpp"
#include "support/git_sandbox.hpp"

namespace qelm {
namespace {

using namespace qelm::support;
using enum ActionConfig;

// One preflight scenario: the fields a row leaves out keep the defaults below, so each row names
// only what it changes. The templates' {current-version} and {new-version} are filled from the
// 1.0.0 and 1.1.0 passed to prepare_git_workflow, so the default branch template gives
// release/1.1.0 and the default tag template gives 1.1.0.
struct Case {
    const char* name;
    std::vector<ActionConfig> actions;
    std::string setup;  // git arguments (shell syntax) run first
    bool force = false;
    std::string tag_template = "{new-version}";
    std::string commit_template = "Bump version from {current-version} to {new-version}";
    std::string branch_template = "release/{new-version}";
    RunPreCommit hooks = RunPreCommit::when_present;
    // Otherwise the exact refusal text, compared whole with workflow.error().
    std::string error;  // empty: passes
};

// Each row builds a fresh sandbox repository, so a tag or branch made by one row's setup cannot
// reach the next row.
TEST(PrepareGitWorkflow, RefusesWhatWouldFailAfterWriting) {
    // Most refusals sit next to a near miss that passes: an existing tag that is forced or whose
    // tag step is not used, and a '+' inside a name rather than at its start.
    // names_of_unused_steps shows that a bad name is refused only when its action is in the list.
    // An existing branch is refused even with force, while an existing tag is not. In at_brace the
    // first '{' stays literal, so "r@{{new-version}" gives "r@{1.1.0". With no actions at all, an
    // enabled run-pre-commit still refuses when no runner is installed.
    const Case cases[] = {
        {.name = "default_passes", .actions = {add_all, commit, tag}},
        {.name = "existing_tag", .actions = {add_all, commit, tag}, .setup = "tag -a 1.1.0 -m old",
         .error = "Tag '1.1.0' already exists (--force moves it)"},
        {.name = "existing_tag_forced", .actions = {add_all, commit, tag},
         .setup = "tag -a 1.1.0 -m old", .force = true},
        {.name = "existing_lightweight_tag", .actions = {add_all, commit, tag},
         .setup = "tag 1.1.0",
         .error = "Tag '1.1.0' already exists (--force moves it)"},
        {.name = "tag_not_used", .actions = {add_all, commit}, .setup = "tag 1.1.0"},
        {.name = "existing_branch", .actions = {branch, add_all, commit},
         .setup = "branch release/1.1.0", .error = "Branch 'release/1.1.0' already exists"},
        {.name = "existing_branch_forced", .actions = {branch, add_all, commit},
         .setup = "branch release/1.1.0", .force = true,
         .error = "Branch 'release/1.1.0' already exists"},
        {.name = "invalid_actions", .actions = {push},
         .error = "git action 'push' requires 'commit'"},
        {.name = "dash_tag", .actions = {add_all, commit, tag}, .tag_template = "-{new-version}",
         .error = "Invalid tag name '-1.1.0': it must not begin with '-'"},
        {.name = "plus_branch", .actions = {branch, add_all, commit},
         .branch_template = "+{new-version}",
         .error = "Invalid branch name '+1.1.0': it must not begin with '+'"},
        {.name = "tag_with_dots", .actions = {add_all, commit, tag},
         .tag_template = "v..{new-version}",
         .error = "Invalid tag name 'v..1.1.0': it holds '..'"},
        {.name = "dash_dash_tag", .actions = {add_all, commit, tag}, .tag_template = "--force",
         .error = "Invalid tag name '--force': it must not begin with '-'"},
        {.name = "plus_tag", .actions = {add_all, commit, tag, push},
         .tag_template = "+v{new-version}",
         .error = "Invalid tag name '+v1.1.0': it must not begin with '+'"},
        {.name = "dash_branch", .actions = {branch, add_all, commit, push, pr},
         .branch_template = "-{new-version}",
         .error = "Invalid branch name '-1.1.0': it must not begin with '-'"},
        {.name = "names_of_unused_steps", .actions = {add_all, commit}, .tag_template = "-t",
         .branch_template = "+b"},
        {.name = "plus_inside", .actions = {add_all, commit, tag},
         .tag_template = "v1+{new-version}"},
        {.name = "at_alone", .actions = {add_all, commit, tag}, .tag_template = "@",
         .error = "Invalid tag name '@': it is '@'"},
        {.name = "at_brace", .actions = {branch, commit}, .branch_template = "r@{{new-version}",
         .error = "Invalid branch name 'r@{1.1.0': it holds '@{'"},
        {.name = "branch_with_space", .actions = {branch, commit},
         .branch_template = "release {new-version}",
         .error = "Invalid branch name 'release 1.1.0': it holds a space"},
        {.name = "nul_in_message", .actions = {commit}, .commit_template = std::string("a\0b", 3),
         .error = "Invalid commit message \"a\\u{0}b\": it holds a NUL"},
        {.name = "blank_message", .actions = {commit}, .commit_template = " \n",
         .error = "Invalid commit message \" \\n\": it is empty"},
        {.name = "pre_commit_required", .actions = {}, .hooks = RunPreCommit::enabled,
         .error = "pre-commit/prek is not installed but run-pre-commit is enabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GitSandbox box;
        if (!c.setup.empty()) box.git(c.setup);
        // The refs are read after the setup, so the final comparison shows that the preflight
        // made, moved or deleted no tag or branch, whether it passed or refused.
        const std::string refs = box.git("show-ref");
        GitConfig git;
        git.actions = c.actions;
        git.tag_template = c.tag_template;
        git.commit_template = c.commit_template;
        git.branch_template = c.branch_template;
        git.run_pre_commit = c.hooks;
        OutputCapture capture;
        // find_git_root takes no path here, so it relies on the sandbox work tree being the
        // current directory. The last argument is the list of files to stage, empty in these rows.
        auto workflow = prepare_git_workflow(git, find_git_root(), "1.0.0", "1.1.0", c.force, {});
        EXPECT_EQ(capture.finish().out, "");  // nothing run, nothing echoed
        // A workflow that passes where a refusal was expected becomes the text "passed". The
        // mismatch then shows in the failure message, and error() is never called on a value.
        if (c.error.empty())
            EXPECT_TRUE(workflow) << workflow.error();
        else
            EXPECT_EQ(workflow ? "passed" : workflow.error(), c.error);
        EXPECT_EQ(box.git("show-ref"), refs);
    }
}

TEST(PrepareGitWorkflow, StepsNeedARepository) {
    // A temporary directory outside any repository is made current, so find_git_root fails there.
    TempDir tmp;
    CwdGuard cwd(tmp.path());
    GitConfig git;
    git.actions = {add_all, commit, tag};
    auto workflow = prepare_git_workflow(git, find_git_root(), "1.0.0", "1.1.0", false, {});
    ASSERT_FALSE(workflow);
    // The refusal carries git's own fatal text after its prefix, so this expectation follows the
    // wording of the installed git.
    EXPECT_EQ(workflow.error(),
              "The git actions need a git repository: fatal: not a git repository (or any of "
              "the parent directories): .git");
    git.actions = {};  // no step: no repository needed
    EXPECT_TRUE(prepare_git_workflow(git, find_git_root(), "1.0.0", "1.1.0", false, {}));
}

// The actions are given out of order and force is on, yet the steps come back as checkout, add,
// commit, push, pr: the plan orders them itself. add_all is absent, so the one listed file is
// staged by name. No tag step is planned, so --force shows only on the push.
TEST(PrepareGitWorkflow, GivesTheStepsInOrder) {
    GitSandbox box;
    GitConfig git;
    git.actions = {pr, push, commit, branch};
    auto workflow =
        prepare_git_workflow(git, find_git_root(), "1.0.0", "1.1.0", true, {"/p/a.txt"});
    ASSERT_TRUE(workflow) << workflow.error();
    std::vector<std::string> lines;
    for (const GitStep& step : workflow->steps) lines.push_back(step_line(step));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "git checkout -b release/1.1.0",
                         "git add /p/a.txt",
                         "git commit -m Bump version from 1.0.0 to 1.1.0",
                         "git push -u origin release/1.1.0 --force",
                         "gh pr create --title \"Bump version from 1.0.0 to 1.1.0\" --body \"\"",
                     }));
    // The runner stays unset here; ProbesOnlyARequiredRunner shows when one is chosen before
    // writing.
    EXPECT_EQ(workflow->hooks.runner, std::nullopt);
}

// Before writing, a runner is probed only where its absence must stop the
// bump there: under `enabled`. Otherwise the choice waits for the hooks' run.
TEST(PrepareGitWorkflow, ProbesOnlyARequiredRunner) {
    // Expected per policy: whether the runner choice is made during preflight, which runner was
    // chosen, and what the recorder logged.
    struct Case {
        RunPreCommit policy;
        RunnerChoice choice;
        std::optional<std::string> runner;
        // The recorder writes one line per call with each argument in brackets, so "[--version]\n"
        // is a single version probe.
        std::string probes;
    };
    const Case cases[] = {
        {RunPreCommit::enabled, RunnerChoice::made, "pre-commit", "[--version]\n"},
        {RunPreCommit::when_present, RunnerChoice::pending, std::nullopt, ""},
        {RunPreCommit::disabled, RunnerChoice::pending, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(spelling(c.policy)));
        GitSandbox box;
        fs::path log = box.tmp.path() / "pre-commit.log";
        write_recorder(box.bin / "pre-commit", log, 0);
        // A hook file exists in every case, and its path is reported whatever the policy.
        write_file(box.work / ".git" / "hooks" / "pre-commit", "#!/bin/sh\n");
        EnvGuard path("PATH", box.bin.string() + ":/usr/bin:/bin");
        GitConfig git;
        git.run_pre_commit = c.policy;
        auto workflow = prepare_git_workflow(git, box.work, "1.0.0", "1.1.0", false, {});
        ASSERT_TRUE(workflow) << workflow.error();
        EXPECT_EQ(workflow->hooks.choice, c.choice);
        EXPECT_EQ(workflow->hooks.runner, c.runner);
        EXPECT_EQ(workflow->hooks.hook_file, box.work / ".git" / "hooks" / "pre-commit");
        // A missing log means no probe ran, and it is compared as the empty string.
        EXPECT_EQ(fs::exists(log) ? read_file(log) : "", c.probes);
    }
}

// The files staged one by one must be valid UTF-8; with add-all, or without
// a commit, no file is staged by name.
TEST(PrepareGitWorkflow, PathThatIsNotUtf8IsRefused) {
    GitSandbox box;
    // The second name holds the byte 0xFF, which is not valid UTF-8, and a double quote; the
    // expected error shows both escaped inside the quoted path.
    const std::vector<fs::path> files = {box.work / "README",
                                         box.work / "bad\xFF\"name.txt"};
    GitConfig git;
    git.actions = {commit};
    // With commit and no add_all, each file is staged by name, so the bad path is checked and
    // refused.
    auto refused = prepare_git_workflow(git, box.work, "1.0.0", "1.1.0", false, files);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "Invalid path: \"" + box.work.string() + "/bad\\xFF\\\"name.txt\"");
    // Both lists hold add_all, so no file is added by name and the same paths pass; the second
    // list has no commit at all.
    for (std::vector<ActionConfig> actions : {std::vector{add_all, commit}, std::vector{add_all}}) {
        git.actions = actions;
        auto workflow = prepare_git_workflow(git, box.work, "1.0.0", "1.1.0", false, files);
        EXPECT_TRUE(workflow) << workflow.error();
    }
}

}  // namespace
}  // namespace qelm
