#include "git/actions.hpp"

#include "git/pull_request.hpp"
#include "git/runner.hpp"

namespace qelm {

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

Result<void> run_git_steps(const std::vector<GitStep>& steps) {
    for (const GitStep& step : steps) {
        auto ran = step.kind == StepKind::pull_request ? create_pull_request(step.args[3])
                                                       : run_git(step.args);
        if (!ran) return ran;
    }
    return {};
}

}  // namespace qelm
