/*
 * Runs one bump. It computes the next version from the configured current one and the target,
 * finds the project root, collects the candidate changes, has them reviewed unless --yes, writes
 * the selected ones and then runs the git steps. Each stage stops at its first failure. A review
 * that leaves nothing to do ends successfully without writing.
 */
#include "bump/run_bump.hpp"

#include <set>
#include <vector>

#include "bump/apply.hpp"
#include "bump/collect.hpp"
#include "bump/increment.hpp"
#include "bump/read_record.hpp"
#include "common/output.hpp"
#include "config/discovery.hpp"
#include "git/actions.hpp"
#include "git/hooks.hpp"
#include "tui/review.hpp"

namespace qelm {
namespace {

// The distinct files of the selected changes, ordered component by component.
std::vector<std::filesystem::path> changed_files(const std::vector<Change>& changes) {
    // The set keeps each file once, however many selected changes it has.
    std::set<std::filesystem::path> files;
    for (const Change& change : changes)
        if (change.selected) files.insert(change.file);
    return {files.begin(), files.end()};
}

std::size_t count_selected(const std::vector<Change>& changes) {
    std::size_t n = 0;
    for (const Change& change : changes) n += change.selected ? 1 : 0;
    return n;
}

// Review (unless --yes): true to go on writing, false when the command ends
// here successfully after its message.
Result<bool> choose_changes(std::vector<Change>& changes, bool yes) {
    if (changes.empty()) {
        out("No changes to apply.\n");
        return false;
    }
    if (!yes) {
        // The changes are passed by reference, so the selected flags the review leaves are what
        // the count and the writing below see.
        auto confirmed = review_changes(changes);
        if (!confirmed) return fail("TUI error: " + confirmed.error());
        if (!*confirmed) {
            out("Cancelled.\n");
            return false;
        }
    }
    // Checked with --yes as well, since none of the changes need be selected.
    if (count_selected(changes) == 0) {
        out("No changes selected.\n");
        return false;
    }
    return true;
}

Result<void> run_git_workflow(const Config& config, const std::string& current,
                              const std::string& next, bool force,
                              const std::vector<Change>& changes) {
    // Actions are validated before any hook runs, and hooks run before any git action; the first
    // failure stops the rest.
    if (auto valid = validate_git_actions(config.git); !valid) return valid;
    if (auto hooks = run_pre_commit_hooks(config.git.run_pre_commit); !hooks) return hooks;
    return run_git_actions(config.git, current, next, force, changed_files(changes));
}

}  // namespace

Result<void> run_bump(const Config& config, std::string_view target, bool force, bool yes) {
    if (!config.current_version) return fail("No current_version found in config");
    const std::string& current = *config.current_version;
    auto next = bump_version(current, target);
    if (!next) return fail(next.error());
    auto root = find_project_root();
    if (!root) return fail("Could not find project root");
    forget_reads();  // what an earlier run in this process read
    auto changes = collect_changes(config, *root, current, *next);
    if (!changes) return fail(changes.error());

    auto go_on = choose_changes(*changes, yes);
    if (!go_on) return fail(go_on.error());
    // A false here means its message was already printed: the command succeeds with nothing
    // written.
    if (!*go_on) return {};

    out("Applying " + std::to_string(count_selected(*changes)) + " change(s)...\n");
    // The git steps run only once apply_changes succeeds.
    if (auto applied = apply_changes(*changes); !applied) return applied;
    return run_git_workflow(config, current, *next, force, *changes);
}

}  // namespace qelm
