/*
 * Checks a planned bump before anything is written, and returns either the hooks and git steps it
 * would run or the first reason one of them would fail. prepare_git_workflow checks the action set
 * and the hook runner, then derives the texts and checks the names and message they give. It then
 * plans the steps and checks their argument sizes, the repository and its refs, and finally the
 * working tree. Each check returns at its first failure, so a later check runs only when every
 * earlier one passed. The rev-parse queries ask git without echoing anything.
 */
#include "git/preflight.hpp"

#include <unistd.h>

#include "common/quote.hpp"
#include "common/text.hpp"
#include "git/actions.hpp"
#include "git/ref_name.hpp"
#include "git/runner.hpp"
#include "git/tree_status.hpp"

namespace qelm {
namespace {

// A tag or branch name git takes, as the step would give it.
Result<void> check_ref(std::string_view what, const std::string& name) {
    // The reason is appended after the quoted name, e.g. a branch "a..b" gives "Invalid branch
    // name 'a..b': it holds '..'".
    if (auto problem = ref_name_problem(name))
        return fail("Invalid " + std::string(what) + " name '" + name + "': " + *problem);
    return {};
}

// git takes no NUL in an argument, and refuses an empty commit message.
Result<void> check_message(const std::string& message) {
    // The message is shown through debug_quote, so a NUL or other control character appears
    // escaped in the error instead of reaching the terminal raw.
    const std::string invalid = "Invalid commit message " + debug_quote(message);
    if (message.find('\0') != std::string::npos) return fail(invalid + ": it holds a NUL");
    // A message of nothing but white space counts as empty.
    if (trim_unicode(message).empty()) return fail(invalid + ": it is empty");
    return {};
}

// Only the texts of configured actions are checked, in the order branch, tag, commit message, then
// paths; the first failure is returned.
Result<void> check_texts(const GitConfig& git, const GitTexts& texts,
                         const std::vector<std::filesystem::path>& changed_files) {
    using enum ActionConfig;
    if (has(git, branch))
        if (auto checked = check_ref("branch", texts.branch_name); !checked) return checked;
    if (has(git, tag))
        if (auto checked = check_ref("tag", texts.tag_name); !checked) return checked;
    if (has(git, commit))
        if (auto checked = check_message(texts.message); !checked) return checked;
    // Without add_all each changed file is passed to its own add step, so its path must be valid
    // UTF-8; with add_all no path is passed and none is checked.
    if (has(git, commit) && !has(git, add_all))
        for (const std::filesystem::path& file : changed_files)
            if (!is_valid_utf8(file.native()))
                return fail("Invalid path: " + debug_quote(file.native()));
    return {};
}

// Asks git without echoing: true when it answers with success.
Result<bool> ask_git(const std::vector<std::string>& args, RunOutcome& outcome) {
    // `outcome` is overwritten on each call, so the caller can read the standard error of the
    // latest query.
    outcome = run_captured("git", args);
    // Only a failure to start is an error; a git that started and exited non-zero is the answer
    // false.
    if (!outcome.started) return fail("Failed to run git: " + outcome.start_error);
    return outcome.success;
}

Result<void> check_repository(const GitConfig& git, const GitTexts& texts, bool force) {
    RunOutcome outcome;
    // rev-parse --git-dir succeeds only inside a repository; otherwise its standard error explains
    // why.
    auto inside = ask_git({"rev-parse", "--git-dir"}, outcome);
    if (!inside) return fail(inside.error());
    if (!*inside)
        return fail("The git actions need a git repository: " + stderr_message(outcome));
    // With `force` an existing tag passes, since the tag step then moves it.
    if (has(git, ActionConfig::tag) && !force) {
        // The full refs/tags/ path keeps a branch of the same name from matching; --quiet leaves
        // the answer to the exit status.
        auto exists = ask_git({"rev-parse", "--verify", "--quiet", "refs/tags/" + texts.tag_name},
                              outcome);
        if (!exists) return fail(exists.error());
        if (*exists)
            return fail("Tag '" + texts.tag_name + "' already exists (--force moves it)");
    }
    // --force leaves the branch step as it is: git refuses an existing branch.
    if (has(git, ActionConfig::branch)) {
        auto exists = ask_git(
            {"rev-parse", "--verify", "--quiet", "refs/heads/" + texts.branch_name}, outcome);
        if (!exists) return fail(exists.error());
        if (*exists) return fail("Branch '" + texts.branch_name + "' already exists");
    }
    return {};
}

// The longest argument the system passes to a program (Linux: 32 pages).
std::size_t longest_argument() {
    // With 4096-byte pages this gives 32 * 4096 - 1 = 131071 bytes, one less than the limit to
    // leave room for the terminating NUL.
    return 32 * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) - 1;
}

// Every argument of every step fits, so that no step fails to start after
// the files are written.
Result<void> check_argument_sizes(const std::vector<GitStep>& steps) {
    // Only the arguments are measured, not the program name or the environment.
    const std::size_t longest = longest_argument();
    for (const GitStep& step : steps)
        for (const std::string& arg : step.args)
            if (arg.size() > longest)
                return fail("Too long for one argument: " + step_program(step) + " would get " +
                            std::to_string(arg.size()) + " bytes, the system passes at most " +
                            std::to_string(longest));
    return {};
}

// What the commit would take besides the edits (paths from the repository's
// top), or the refusal that git.require-clean asks for.
Result<std::vector<std::string>> check_tree(const GitConfig& git,
                                            const std::filesystem::path& git_root,
                                            const std::vector<std::filesystem::path>& changed_files,
                                            DirtyTree dirty) {
    auto entries = working_tree_status();
    if (!entries) return fail(entries.error());
    // Changed files are made relative to git_root with forward slashes to match status paths, e.g.
    // /repo/src/v.txt under /repo becomes src/v.txt.
    std::unordered_set<std::string> edited;
    for (const std::filesystem::path& file : changed_files)
        edited.insert(file.lexically_relative(git_root).generic_string());
    // With add_all the commit would take every reported change; otherwise only what is already
    // staged.
    Staging staging = has(git, ActionConfig::add_all) ? Staging::everything : Staging::index_only;
    std::vector<std::string> strays = stray_paths(*entries, staging, edited);
    // The strays are refused only under require_clean with `dirty` not allowing it; otherwise they
    // are returned for the caller to list.
    if (!strays.empty() && git.require_clean && dirty == DirtyTree::refused_when_required)
        return fail("The commit would also take changes that are not the bump's: " +
                    path_list(strays) + " (commit or stash them first, or bump with --allow-dirty)");
    return strays;
}

}  // namespace

Result<GitWorkflow> prepare_git_workflow(const GitConfig& git,
                                         const std::optional<std::filesystem::path>& git_root,
                                         std::string_view current_version,
                                         std::string_view new_version, bool force,
                                         const std::vector<std::filesystem::path>& changed_files,
                                         DirtyTree dirty, StrayListing listing) {
    if (auto valid = validate_git_actions(git); !valid) return fail(valid.error());
    Hooks hooks = find_hooks(git.run_pre_commit, git_root);
    if (hooks.policy == RunPreCommit::enabled)
        if (auto chosen = choose_hook_runner(hooks); !chosen) return fail(chosen.error());
    const GitTexts texts = git_texts(git, current_version, new_version);
    if (auto checked = check_texts(git, texts, changed_files); !checked)
        return fail(checked.error());
    GitWorkflow workflow{std::move(hooks), plan_git_steps(git, texts, force, changed_files)};
    // With no steps to run, the repository is not asked for, so a directory outside git passes.
    if (workflow.steps.empty()) return workflow;
    if (auto fits = check_argument_sizes(workflow.steps); !fits) return fail(fits.error());
    if (auto checked = check_repository(git, texts, force); !checked) return fail(checked.error());
    // git status runs only when its answer can refuse the bump or will be shown; a bump with
    // --allow-dirty and no listing skips it.
    bool may_refuse = git.require_clean && dirty == DirtyTree::refused_when_required;
    bool asked = may_refuse || listing == StrayListing::shown;
    // Without a commit step, or without a known repository top, also_committed stays empty.
    if (has(git, ActionConfig::commit) && git_root && asked) {
        auto strays = check_tree(git, *git_root, changed_files, dirty);
        if (!strays) return fail(strays.error());
        workflow.also_committed = std::move(*strays);
    }
    return workflow;
}

}  // namespace qelm
