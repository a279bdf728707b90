/*
 * Checks that the configured git actions depend on one another consistently, and runs a planned
 * list of steps in order. Git steps and single-file adds go to the git runner, and user commands
 * are echoed and spawned on the inherited terminal. The pull request goes to its creator. The add
 * of what the commands changed compares a working-tree snapshot taken before the first command
 * with the tree afterwards; that snapshot is taken only when such an add is planned.
 */
#include "git/actions.hpp"

#include <algorithm>
#include <optional>

#include "common/interrupt.hpp"
#include "common/output.hpp"
#include "common/terminal_text.hpp"
#include "git/pull_request.hpp"
#include "git/runner.hpp"
#include "git/tree_status.hpp"

namespace qelm {
namespace {

// One of the user's commands, echoed like a git step; it shares the terminal.
Result<void> run_command(const GitStep& step) {
    if (interrupted()) return fail("Interrupted");  // no echo for what will not run
    const std::string line = terminal_text(join_args(step.args));
    out("Running: " + line + "\n");
    // args[0] is the program and the rest are its arguments, so a command step must hold at least
    // the program.
    std::vector<std::string> args(step.args.begin() + 1, step.args.end());
    RunOutcome outcome =
        spawn_and_wait(step.args.front(), args, StreamMode::inherited, step.environment);
    if (!outcome.started)
        return fail("Failed to run " + terminal_text(step.args.front()) + ": " +
                    outcome.start_error);
    if (!outcome.success)
        return fail("Command failed: " + line + " (the files are written; nothing after it ran)");
    return {};
}

// `git add --` of every path whose state the commands changed.
Result<void> add_command_changes(const std::vector<TreeEntry>& before) {
    auto after = working_tree_status();
    if (!after) return fail(after.error());
    std::vector<std::string> args = {"add", "--"};
    // A path is added when no entry equal to it was in the tree before, so a file already changed
    // earlier is still added if its entry differs now.
    for (const TreeEntry& entry : *after)
        if (std::ranges::find(before, entry) == before.end()) args.push_back(entry.path);
    // Only "add" and "--" are left when nothing changed, and git is not run at all.
    if (args.size() == 2) return {};
    return run_git(args);
}

Result<void> run_step(const GitStep& step, const std::optional<std::vector<TreeEntry>>& before) {
    switch (step.kind) {
        // The title sits at args[3] of the planned `pr create --title <title> --body ""`.
        case StepKind::pull_request: return create_pull_request(step.args[3]);
        case StepKind::command: return run_command(step);
        case StepKind::add_command_changes:
            // With no snapshot there is nothing to compare against, so this step does nothing.
            return before ? add_command_changes(*before) : Result<void>{};
        case StepKind::git:
        case StepKind::git_add_file: break;
    }
    return run_git(step.args);
}

}  // namespace

Result<void> validate_git_actions(const GitConfig& git) {
    using enum ActionConfig;
    // Tag and push build on a commit, and a pull request needs both a push and a branch; the first
    // rule broken is the one reported.
    if (has(git, tag) && !has(git, commit)) return fail("git action 'tag' requires 'commit'");
    if (has(git, push) && !has(git, commit)) return fail("git action 'push' requires 'commit'");
    if (has(git, pr) && !has(git, push)) return fail("git action 'pr' requires 'push'");
    if (has(git, pr) && !has(git, branch)) return fail("git action 'pr' requires 'branch'");
    if (has(git, tag) && has(git, branch))
        return fail("git actions 'tag' and 'branch' cannot coexist");
    if (!git.before_commit.empty() && !has(git, commit))
        return fail("git key 'before-commit' requires the action 'commit'");
    if (!git.after_push.empty() && !has(git, push))
        return fail("git key 'after-push' requires the action 'push'");
    return {};
}

Result<void> run_git_steps(const std::vector<GitStep>& steps) {
    // The tree before the first command, when what they change is added
    // by name afterwards.
    std::optional<std::vector<TreeEntry>> before;
    bool adds_changes = std::ranges::any_of(
        steps, [](const GitStep& s) { return s.kind == StepKind::add_command_changes; });
    for (const GitStep& step : steps) {
        // The snapshot is taken once, just before the first command, so the git steps before it
        // are not counted as the commands' changes.
        if (step.kind == StepKind::command && adds_changes && !before) {
            auto entries = working_tree_status();
            if (!entries) return fail(entries.error());
            before = std::move(*entries);
        }
        // The failing step's own result is returned as it is, and the steps already run stay done.
        if (auto ran = run_step(step, before); !ran) return ran;
    }
    return {};
}

}  // namespace qelm
