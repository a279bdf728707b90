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

// A name that begins with "-" would reach git as an option, and one that
// begins with "+" as a forced refspec in the push.
Result<void> check_name(std::string_view what, const std::string& name) {
    for (char first : {'-', '+'})
        if (name.starts_with(first))
            return fail("Invalid " + std::string(what) + " name '" + name +
                        "': it must not begin with '" + first + "'");
    return {};
}

std::vector<std::string> forced(std::vector<std::string> args, bool force, const char* flag) {
    if (force) args.emplace_back(flag);
    return args;
}

// Staging without add-all: each changed file on its own, in the given order.
Result<void> add_files(const std::vector<std::filesystem::path>& files) {
    for (const std::filesystem::path& file : files) {
        const std::string& text = file.native();
        if (!is_valid_utf8(text)) return fail("Invalid path: " + debug_quote(text));
        if (auto added = run_git({"add", text}); !added) return added;
    }
    return {};
}

Result<void> run_pushes(const GitConfig& git, const std::string& branch, const std::string& tag,
                        bool force) {
    std::vector<std::string> args = {"push"};
    if (has(git, ActionConfig::branch)) args = {"push", "-u", "origin", branch};
    if (auto pushed = run_git(forced(args, force, "--force")); !pushed) return pushed;
    if (has(git, ActionConfig::tag))
        return run_git(forced({"push", "origin", tag}, force, "--force"));
    return {};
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

std::string expand_template(std::string_view tmpl, std::string_view current_version,
                            std::string_view new_version) {
    return replace_all(replace_all(tmpl, "{current-version}", current_version), "{new-version}",
                       new_version);
}

// The steps run in a fixed order whatever the order of `actions`, each at most
// once; the first failure ends the run and nothing done before is undone.
Result<void> run_git_actions(const GitConfig& git, std::string_view current_version,
                             std::string_view new_version, bool force,
                             const std::vector<std::filesystem::path>& changed_files) {
    using enum ActionConfig;
    const std::string tag_name = expand_template(git.tag_template, current_version, new_version);
    const std::string message = expand_template(git.commit_template, current_version, new_version);
    const std::string branch_name =
        expand_template(git.branch_template, current_version, new_version);
    const std::string tag_message = "Release " + std::string(new_version);

    if (has(git, branch))
        if (auto checked = check_name("branch", branch_name); !checked) return checked;
    if (has(git, tag))
        if (auto checked = check_name("tag", tag_name); !checked) return checked;

    Result<void> step;
    if (has(git, branch) && !(step = run_git({"checkout", "-b", branch_name}))) return step;
    if (has(git, add_all)) {
        if (!(step = run_git({"add", "--all"}))) return step;
    } else if (has(git, commit)) {
        if (!(step = add_files(changed_files))) return step;
    }
    if (has(git, commit) && !(step = run_git({"commit", "-m", message}))) return step;
    if (has(git, tag) &&
        !(step = run_git(forced({"tag", "-a", tag_name, "-m", tag_message}, force, "-f"))))
        return step;
    if (has(git, push) && !(step = run_pushes(git, branch_name, tag_name, force))) return step;
    if (has(git, pr)) return create_pull_request(message);
    return {};
}

}  // namespace qelm
