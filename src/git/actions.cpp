#include "git/actions.hpp"

#include <algorithm>

#include "common/text.hpp"
#include "git/pull_request.hpp"
#include "git/quote.hpp"
#include "git/runner.hpp"

namespace qelm {
namespace {

bool has(const GitConfig& git, ActionConfig action) {
    return std::ranges::find(git.actions, action) != git.actions.end();
}

Result<void> run_step(const GitStep& step) {
    if (step.kind == StepKind::pull_request) return create_pull_request(step.args[3]);
    if (step.kind == StepKind::git_add_file && !is_valid_utf8(step.args[1]))
        return fail("Invalid path: " + debug_quote(step.args[1]));
    return run_git(step.args);
}

}  // namespace

Result<void> validate_git_actions(const GitConfig& git) {
    using enum ActionConfig;
    if (has(git, tag) && !has(git, commit)) return fail("git action 'tag' requires 'commit'");
    if (has(git, push) && !has(git, commit)) return fail("git action 'push' requires 'commit'");
    if (has(git, pr) && !has(git, push)) return fail("git action 'pr' requires 'push'");
    if (has(git, pr) && !has(git, branch)) return fail("git action 'pr' requires 'branch'");
    if (has(git, tag) && has(git, branch))
        return fail("git actions 'tag' and 'branch' cannot coexist");
    return {};
}

// A name that begins with "-" would reach git as an option, and one that
// begins with "+" as a forced refspec in the push.
Result<void> check_name(std::string_view what, const std::string& name) {
    for (char first : {'-', '+'})
        if (name.starts_with(first))
            return fail("Invalid " + std::string(what) + " name '" + name +
                        "': it must not begin with '" + first + "'");
    return {};
}

// The steps run in a fixed order whatever the order of `actions`, each at most
// once; the first failure ends the run and nothing done before is undone.
Result<void> run_git_actions(const GitConfig& git, std::string_view current_version,
                             std::string_view new_version, bool force,
                             const std::vector<std::filesystem::path>& changed_files) {
    const GitTexts texts = git_texts(git, current_version, new_version);
    if (has(git, ActionConfig::branch))
        if (auto checked = check_name("branch", texts.branch_name); !checked) return checked;
    if (has(git, ActionConfig::tag))
        if (auto checked = check_name("tag", texts.tag_name); !checked) return checked;
    for (const GitStep& step : plan_git_steps(git, texts, force, changed_files))
        if (auto ran = run_step(step); !ran) return ran;
    return {};
}

}  // namespace qelm
