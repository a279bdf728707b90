#include "git/actions.hpp"

#include <gtest/gtest.h>

#include "support/git_sandbox.hpp"

namespace qelm {
namespace {

using namespace qelm::support;
using enum ActionConfig;

// Only the action list is set; every other GitConfig field keeps its default, so the default
// commit and tag texts apply unless a test overrides them.
GitConfig with_actions(std::vector<ActionConfig> actions) {
    GitConfig git;
    git.actions = std::move(actions);
    return git;
}

// Requirements are met by presence, not position: {branch, tag, commit} satisfies 'tag requires
// commit' and fails only on coexistence. When several rules break, only the first checked is
// reported; {tag, push} reports the missing commit for tag, not for push.
TEST(ValidateGitActions, RulesInOrder) {
    struct Case {
        std::vector<ActionConfig> actions;
        std::string error;  // empty: valid
    };
    const Case cases[] = {
        {{}, ""},
        {{add_all, commit, tag}, ""},
        {{branch, add_all, commit, push, pr}, ""},
        {{commit}, ""},
        {{add_all}, ""},
        {{tag}, "git action 'tag' requires 'commit'"},
        {{tag, push}, "git action 'tag' requires 'commit'"},
        {{push}, "git action 'push' requires 'commit'"},
        {{pr}, "git action 'pr' requires 'push'"},
        {{commit, pr, branch}, "git action 'pr' requires 'push'"},
        {{commit, push, pr}, "git action 'pr' requires 'branch'"},
        {{branch, tag, commit}, "git actions 'tag' and 'branch' cannot coexist"},
        {{branch, commit, tag, push, pr}, "git actions 'tag' and 'branch' cannot coexist"},
    };
    for (const Case& c : cases) {
        Result<void> result = validate_git_actions(with_actions(c.actions));
        std::string shown;
        // Lists the action spellings so a failure names its case.
        for (ActionConfig a : c.actions) shown += std::string(spelling(a)) + " ";
        if (c.error.empty()) {
            EXPECT_TRUE(result) << shown;
        } else {
            ASSERT_FALSE(result) << shown;
            EXPECT_EQ(result.error(), c.error) << shown;
        }
    }
}

// The new version is always "1.1.0". Unknown names, empty braces, an unclosed placeholder and a
// differently cased name all stay as literal text.
TEST(ExpandTemplate, Table) {
    struct Case {
        std::string tmpl;
        std::string current;
        std::string expanded;
    };
    const Case cases[] = {
        {"{new-version}", "1.0.0", "1.1.0"},
        {"v{new-version}", "1.0.0", "v1.1.0"},
        {"release/{new-version}", "1.0.0", "release/1.1.0"},
        {"{current-version} to {new-version}, was {current-version}", "1.0.0",
         "1.0.0 to 1.1.0, was 1.0.0"},
        {"no placeholders", "1.0.0", "no placeholders"},
        {"{other} {} {new-version {NEW-VERSION}", "1.0.0", "{other} {} {new-version {NEW-VERSION}"},
        {"", "1.0.0", ""},
        // The new version is filled in after the current one, in the result.
        {"{current-version}", "{new-version}", "1.1.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expand_template(c.tmpl, c.current, "1.1.0"), c.expanded) << c.tmpl;
}

// Runs the steps planned for 1.0.0 -> 1.1.0 and returns the result and the echo.
std::pair<Result<void>, std::string> run_actions(const GitConfig& git, bool force,
                                                 const std::vector<fs::path>& files = {}) {
    // Steps are planned first and then run. `files` is only used for staging when the plan has no
    // add_all.
    const std::vector<GitStep> steps =
        plan_git_steps(git, git_texts(git, "1.0.0", "1.1.0"), force, files);
    // The capture must exist before the steps run so that every echoed "Running:" line is
    // collected.
    OutputCapture capture;
    Result<void> result = run_git_steps(steps);
    return {result, capture.finish().out};
}

// The commit message expected whenever commit_template keeps its default.
const std::string default_message = "Bump version from 1.0.0 to 1.1.0";

TEST(RunGitSteps, CommitAndTagSequences) {
    struct Case {
        const char* name;
        std::vector<ActionConfig> actions;
        bool force;
        std::string tag_template;
        std::string commit_template;
        std::string echo;
        std::string message;
        std::string tag;  // empty: no tag expected
    };
    // The echo shows the message unquoted, although git receives it as one argument, as the log
    // check below confirms.
    const std::string commit_line = "Running: git commit -m " + default_message + "\n";
    const Case cases[] = {
        {"default",
         {add_all, commit, tag},
         false,
         "{new-version}",
         "",
         "Running: git add --all\n" + commit_line + "Running: git tag -a 1.1.0 -m Release 1.1.0\n",
         default_message,
         "1.1.0"},
        {"default_forced",
         {add_all, commit, tag},
         true,
         "{new-version}",
         "",
         "Running: git add --all\n" + commit_line +
             "Running: git tag -a 1.1.0 -m Release 1.1.0 -f\n",
         default_message,
         "1.1.0"},
        {"shuffled_with_repeats",
         {tag, add_all, commit, add_all},
         false,
         "{new-version}",
         "",
         "Running: git add --all\n" + commit_line + "Running: git tag -a 1.1.0 -m Release 1.1.0\n",
         default_message,
         "1.1.0"},
        {"force_without_tag_or_push",
         {add_all, commit},
         true,
         "{new-version}",
         "",
         "Running: git add --all\n" + commit_line,
         default_message,
         ""},
        {"templates",
         {add_all, commit, tag},
         false,
         "v{new-version}",
         "{current-version} -> {new-version} (was {current-version})",
         "Running: git add --all\nRunning: git commit -m 1.0.0 -> 1.1.0 (was 1.0.0)\n"
         "Running: git tag -a v1.1.0 -m Release 1.1.0\n",
         "1.0.0 -> 1.1.0 (was 1.0.0)",
         "v1.1.0"},
    };
    // Each case gets a fresh sandbox, so tags and commits from one case never affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GitSandbox box;
        write_file(box.work / "version.txt", "1.1.0\n");
        // A second, untracked file whose name has a space: the clean status afterwards shows that
        // add --all staged it too.
        write_file(box.work / "new file.txt", "new\n");
        GitConfig git = with_actions(c.actions);
        git.tag_template = c.tag_template;
        // An empty template in a case means the default message is kept.
        if (!c.commit_template.empty()) git.commit_template = c.commit_template;

        auto [result, echo] = run_actions(git, c.force);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(echo, c.echo);
        // %B prints the full message followed by a newline.
        EXPECT_EQ(box.git("log -1 --format=%B"), c.message + "\n");
        EXPECT_EQ(box.git("status --porcelain"), "");
        if (c.tag.empty()) {
            EXPECT_EQ(box.git("tag -l"), "");
        } else {
            // An annotated tag reports "tag"; a lightweight tag would report "commit".
            EXPECT_EQ(box.git("cat-file -t " + c.tag), "tag");  // annotated
            EXPECT_EQ(box.git("tag -l --format='%(contents)' " + c.tag), "Release 1.1.0\n");
            // ^{commit} peels the tag to the commit it marks, which must be the new HEAD.
            EXPECT_EQ(box.git("rev-parse " + c.tag + "^{commit}"), box.git("rev-parse HEAD"));
        }
    }
}

// Without add_all, each listed file gets its own git add, in list order, before the commit. The
// unlisted other.txt stays untracked. Force is on, yet the echo shows that a plain commit takes no
// force flag.
TEST(RunGitSteps, CommitAloneStagesOnlyTheChangedFilesInOrder) {
    GitSandbox box;
    write_file(box.work / "README", "readme 1.1.0\n");
    write_file(box.work / "version.txt", "1.1.0\n");
    write_file(box.work / "other.txt", "not listed\n");
    std::vector<fs::path> files = {box.work / "README", box.work / "version.txt"};

    auto [result, echo] = run_actions(with_actions({commit}), true, files);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(echo, "Running: git add " + files[0].string() + "\nRunning: git add " +
                        files[1].string() + "\nRunning: git commit -m " + default_message + "\n");
    // The empty --format drops the commit header, leaving only the committed file names.
    EXPECT_EQ(box.git("show --name-only --format= HEAD"), "README\nversion.txt");
    EXPECT_EQ(box.git("status --porcelain"), "?? other.txt");
}

// Planned for two files; the review then left only one selected: only that
// one is staged and committed, the other stays changed in the work tree.
TEST(RunGitSteps, FileDeselectedAfterPlanningIsNotStaged) {
    GitSandbox box;
    write_file(box.work / "README", "readme 1.1.0\n");
    write_file(box.work / "version.txt", "1.1.0\n");
    const std::vector<fs::path> planned = {box.work / "README", box.work / "version.txt"};
    GitConfig git = with_actions({commit});
    const std::vector<GitStep> steps =
        plan_git_steps(git, git_texts(git, "1.0.0", "1.1.0"), false, planned);
    OutputCapture capture;
    // steps_for_files keeps the add step only for the still-selected file, and the commit step
    // stays.
    ASSERT_TRUE(run_git_steps(steps_for_files(steps, {planned[1]})));
    EXPECT_EQ(capture.finish().out, "Running: git add " + planned[1].string() +
                                        "\nRunning: git commit -m " + default_message + "\n");
    EXPECT_EQ(box.git("show --name-only --format= HEAD"), "version.txt");
    // " M" means README is modified in the work tree but not staged.
    EXPECT_EQ(box.git("status --porcelain"), " M README");
}

// When forced, both pushes get --force and the tag gets -f. The branch is pushed first and the tag
// separately by name.
TEST(RunGitSteps, PushesCommitAndTagToOrigin) {
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "plain");
        GitSandbox box;
        write_file(box.work / "version.txt", "1.1.0\n");
        const std::string f = force ? " --force" : "";
        auto [result, echo] = run_actions(with_actions({add_all, commit, tag, push}), force);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(echo, "Running: git add --all\nRunning: git commit -m " + default_message +
                            "\nRunning: git tag -a 1.1.0 -m Release 1.1.0" + (force ? " -f" : "") +
                            "\nRunning: git push" + f + "\nRunning: git push origin 1.1.0" + f +
                            "\n");
        // --git-dir points git at the origin repository, so the checks read origin's refs rather
        // than the work tree's.
        const std::string remote = "--git-dir=" + quoted(box.origin.string()) + " ";
        EXPECT_EQ(box.git(remote + "rev-parse main"), box.git("rev-parse HEAD"));
        EXPECT_EQ(box.git(remote + "cat-file -t 1.1.0"), "tag");
        EXPECT_EQ(box.git(remote + "rev-parse 1.1.0^{commit}"), box.git("rev-parse HEAD"));
    }
}

// The actions are listed in reverse, yet the steps run in a fixed order: checkout of the release
// branch, add, commit, push with upstream set, then gh pr create. gh is a recorder in the
// sandbox's bin, and its log shows each argument in brackets, including the empty body.
TEST(RunGitSteps, ReleaseBranchWithPullRequest) {
    GitSandbox box;
    const fs::path gh_log = box.tmp.path() / "gh.log";
    write_recorder(box.bin / "gh", gh_log);
    write_file(box.work / "version.txt", "1.1.0\n");
    const std::string initial = box.git("rev-parse HEAD");

    auto [result, echo] = run_actions(with_actions({pr, push, commit, add_all, branch}), false);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(echo,
              "Running: git checkout -b release/1.1.0\n"
              "Running: git add --all\n"
              "Running: git commit -m " +
                  default_message +
                  "\n"
                  "Running: git push -u origin release/1.1.0\n"
                  "Running: gh pr create --title \"" +
                  default_message + "\" --body \"\"\n");
    EXPECT_EQ(box.git("rev-parse --abbrev-ref HEAD"), "release/1.1.0");
    EXPECT_EQ(box.git("rev-parse --abbrev-ref @{u}"), "origin/release/1.1.0");
    const std::string remote = "--git-dir=" + quoted(box.origin.string()) + " ";
    EXPECT_EQ(box.git(remote + "rev-parse release/1.1.0"), box.git("rev-parse HEAD"));
    // Only the release branch is pushed; origin's main stays on the initial commit.
    EXPECT_EQ(box.git(remote + "rev-parse main"), initial);
    EXPECT_EQ(read_file(gh_log), "[pr][create][--title][" + default_message + "][--body][]\n");
}

// origin already has the release branch, on a commit the new one does not
// follow: only a forced push replaces it.
TEST(RunGitSteps, ReleaseBranchPushNeedsForceOverAnotherBranch) {
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "plain");
        GitSandbox box;
        // A commit is pushed to origin as the release branch and then dropped locally, so the new
        // commit does not follow it.
        box.git("commit -q --allow-empty -m other");
        box.git("push -q origin HEAD:refs/heads/release/1.1.0 2>/dev/null");
        box.git("reset -q --hard HEAD~1");
        const std::string remote = "--git-dir=" + quoted(box.origin.string()) + " ";
        const std::string other = box.git(remote + "rev-parse release/1.1.0");
        write_file(box.work / "version.txt", "1.1.0\n");

        auto [result, echo] = run_actions(with_actions({branch, add_all, commit, push}), force);
        // The push line is checked whatever the result, so a plain run must not add --force.
        EXPECT_TRUE(echo.ends_with("Running: git push -u origin release/1.1.0" +
                                   std::string(force ? " --force" : "") + "\n"))
            << echo;
        if (force) {
            ASSERT_TRUE(result) << result.error();
            EXPECT_EQ(box.git(remote + "rev-parse release/1.1.0"), box.git("rev-parse HEAD"));
        } else {
            ASSERT_FALSE(result);
            // After the prefix comes git's standard error, which begins with "To " and the remote.
            EXPECT_TRUE(result.error().starts_with("git push failed: To ")) << result.error();
            EXPECT_NE(result.error().find("[rejected]"), std::string::npos) << result.error();
            EXPECT_EQ(box.git(remote + "rev-parse release/1.1.0"), other);
        }
    }
}

// With no changes in the work tree, the commit step fails.
TEST(RunGitSteps, NothingToCommitReportsGitsStderr) {
    GitSandbox box;
    auto [result, echo] = run_actions(with_actions({commit}), false);
    EXPECT_EQ(echo, "Running: git commit -m " + default_message + "\n");
    ASSERT_FALSE(result);
    // git says why on standard output only; its standard error is empty.
    EXPECT_EQ(box.git("commit -m x 2>&1 >/dev/null || true"), "");
    // The error is just the prefix, because git's standard error is empty.
    EXPECT_EQ(result.error(), "git commit failed: ");
}

TEST(RunGitSteps, RefusedCommitStopsBeforeTheTag) {
    GitSandbox box;
    // The commit-msg hook refuses every message, writing to standard error and exiting 1.
    write_script(box.work / ".git" / "hooks" / "commit-msg",
                 "echo 'message refused' >&2\nexit 1\n");
    write_file(box.work / "version.txt", "1.1.0\n");
    auto [result, echo] = run_actions(with_actions({add_all, commit, tag}), false);
    ASSERT_FALSE(result);
    // Git's standard error appears trimmed after the prefix, and the tag step never runs.
    EXPECT_EQ(result.error(), "git commit failed: message refused");
    EXPECT_EQ(echo, "Running: git add --all\nRunning: git commit -m " + default_message + "\n");
    EXPECT_EQ(box.git("tag -l"), "");
    EXPECT_EQ(box.git("diff --cached --name-only"), "version.txt");  // the add stays done
}

TEST(RunGitSteps, PushRejectedByOriginKeepsLocalWork) {
    GitSandbox box;
    // A pre-receive hook on origin refuses every push, and git reports the hook's text with a
    // "remote: " prefix.
    write_script(box.origin / "hooks" / "pre-receive", "echo 'rejected by policy' >&2\nexit 1\n");
    write_file(box.work / "version.txt", "1.1.0\n");
    const std::string initial = box.git("rev-parse HEAD");

    auto [result, echo] = run_actions(with_actions({add_all, commit, tag, push}), false);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("git push failed: remote: rejected by policy"))
        << result.error();
    // Exactly git's standard error, trimmed: the same push again says the same.
    std::string again = box.git("push 2>&1 >/dev/null || true");
    // Trailing whitespace is trimmed here just as in the reported error.
    while (!again.empty() && std::isspace(static_cast<unsigned char>(again.back())))
        again.pop_back();
    EXPECT_EQ(result.error(), "git push failed: " + again);
    EXPECT_TRUE(echo.ends_with("Running: git push\n")) << echo;  // the tag push never ran
    // The local commit and tag remain even though the push failed.
    EXPECT_EQ(box.git("cat-file -t 1.1.0"), "tag");
    const std::string remote = "--git-dir=" + quoted(box.origin.string()) + " ";
    // Nothing reached origin: main is unchanged and origin has no tags.
    EXPECT_EQ(box.git(remote + "rev-parse main"), initial);
    EXPECT_EQ(box.git(remote + "tag -l"), "");
}

// A tag named 1.1.0 already marks the initial commit. Without force the tag step fails and the old
// tag stays on HEAD~1; with force it moves to the new commit.
TEST(RunGitSteps, ExistingTagNeedsForce) {
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "plain");
        GitSandbox box;
        box.git("tag -a 1.1.0 -m old");
        write_file(box.work / "version.txt", "1.1.0\n");
        auto [result, echo] = run_actions(with_actions({add_all, commit, tag}), force);
        if (force) {
            ASSERT_TRUE(result) << result.error();
            EXPECT_EQ(box.git("rev-parse 1.1.0^{commit}"), box.git("rev-parse HEAD"));
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), "git tag failed: fatal: tag '1.1.0' already exists");
            EXPECT_EQ(box.git("rev-parse 1.1.0^{commit}"), box.git("rev-parse HEAD~1"));
        }
    }
}

// PATH holds only an empty temporary directory, so git cannot be found. The first step is still
// echoed before the start fails, and the error carries the system's text.
TEST(RunGitSteps, GitMissingFromPath) {
    TempDir tmp;
    EnvGuard path("PATH", tmp.path().string());
    CwdGuard cwd(tmp.path());
    auto [result, echo] = run_actions(with_actions({add_all, commit, tag}), false);
    EXPECT_EQ(echo, "Running: git add --all\n");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Failed to run git: No such file or directory");

    // An empty action list plans nothing, so even with force the run succeeds silently and never
    // looks for git.
    auto [nothing, silent] = run_actions(with_actions({}), true);
    EXPECT_TRUE(nothing);
    EXPECT_EQ(silent, "");
}

}  // namespace
}  // namespace qelm
