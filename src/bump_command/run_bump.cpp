#include "bump_command/run_bump.hpp"

#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bump/apply.hpp"
#include "bump/collect.hpp"
#include "bump/increment.hpp"
#include "bump/ordering.hpp"
#include "bump/template_versions.hpp"
#include "common/interrupt.hpp"
#include "common/output.hpp"
#include "common/path_order.hpp"
#include "common/quote.hpp"
#include "common/terminal_text.hpp"
#include "common/text.hpp"
#include "common/utf8.hpp"
#include "config/discovery.hpp"
#include "git/actions.hpp"
#include "git/preflight.hpp"
#include "tui/review.hpp"

namespace qelm {
namespace {

// The distinct files of the selected changes, ordered component by component.
std::vector<std::filesystem::path> changed_files(const std::vector<Change>& changes) {
    std::unordered_set<std::string_view> seen;
    std::vector<std::string_view> names;
    for (const Change& change : changes)
        if (change.selected && seen.insert(change.file().native()).second)
            names.push_back(change.file().native());
    std::sort(names.begin(), names.end(), path_less);
    return {names.begin(), names.end()};
}

// Everything that can fail before writing fails here, before the review:
// the hooks and git steps the bump would run once the files are written,
// with the versions as the git texts show them.
Result<GitWorkflow> checked_workflow(const GitConfig& git, const RootLocation& root,
                                     const std::string& current, const std::string& next,
                                     const BumpRequest& request,
                                     const std::vector<Change>& changes) {
    if (changes.empty()) return GitWorkflow{};  // ends with "No changes to apply."
    auto shown = template_versions(git, current, next);
    if (!shown) return fail(shown.error());
    return prepare_git_workflow(
        git, root.git_root(), shown->current, shown->next, request.force,
        changed_files(changes),
        request.allow_dirty ? DirtyTree::allowed : DirtyTree::refused_when_required,
        request.dry_run ? StrayListing::shown : StrayListing::not_shown);
}

std::size_t count_selected(const std::vector<Change>& changes) {
    std::size_t n = 0;
    for (const Change& change : changes) n += change.selected ? 1 : 0;
    return n;
}

// Whether the selected changes are written, or the command ends before that.
enum class Proceed { apply, stop };

// Review (unless --yes): `stop` when the command ends here successfully
// after its message.
Result<Proceed> choose_changes(std::vector<Change>& changes, bool yes) {
    if (changes.empty()) {
        out("No changes to apply.\n");
        return Proceed::stop;
    }
    if (!yes) {
        if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
            return fail(
                "The review screen needs a terminal: use --yes to apply every change without "
                "it, or --dry-run to see them");
        auto review = review_changes(changes);
        if (!review) return fail("TUI error: " + review.error());
        if (*review == Review::cancelled) {
            out("Cancelled.\n");
            return Proceed::stop;
        }
    }
    if (count_selected(changes) == 0) {
        out("No changes selected.\n");
        return Proceed::stop;
    }
    return Proceed::apply;
}

// The workflow as checked before writing, with the adds of the files the
// review left selected.
Result<void> run_git_workflow(GitWorkflow& workflow, const std::vector<Change>& changes) {
    if (auto hooks = run_pre_commit_hooks(workflow.hooks); !hooks) return hooks;
    return run_git_steps(steps_for_files(workflow.steps, changed_files(changes)));
}

// A version text that goes into the files must be text of one line: bytes
// that are not UTF-8 would make every later run fail to read the file, and a
// line break would shift the lines after it.
Result<void> check_version_text(std::string_view what, std::string_view text) {
    const std::string invalid = "Invalid " + std::string(what) + " " + debug_quote(text);
    if (!is_valid_utf8(text)) return fail(invalid + ": it is not valid UTF-8");
    for (std::size_t i = 0; i < text.size();) {
        Utf8Step step = next_utf8(text.substr(i));
        char32_t c = step.code_point;
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            return fail(invalid + ": it holds a control character");
        i += step.length;
    }
    return {};
}

// How far a bump got, for the last line of an interrupted one.
enum class Progress { nothing_written, writing, files_written };

std::unexpected<std::string> stopped(Progress progress) {
    switch (progress) {
        case Progress::nothing_written: return fail("Interrupted before writing anything");
        case Progress::writing:
            return fail(
                "Interrupted while writing: only the files shown as updated were written; "
                "no git step ran");
        case Progress::files_written: break;
    }
    return fail(
        "Interrupted after writing every file: no step was started after those shown above");
}

// What the bump would do, known before anything is written.
struct Plan {
    std::string next;
    std::filesystem::path root;
    std::vector<Change> changes;
    GitWorkflow workflow;
};

// The new version, the changes and the checked git workflow; nothing written.
Result<Plan> plan_bump(const Config& config, const std::string& current,
                       const BumpRequest& request) {
    std::string_view target = request.target;
    if (auto checked = check_version_text("target", target); !checked) return fail(checked.error());
    auto next = bump_version(current, target);
    if (!next) return fail(next.error());
    if (auto checked = check_version_text("new version", *next); !checked)
        return fail(checked.error());
    auto root = locate_project_root();
    if (!root) return fail("Could not find project root");
    auto changes = collect_changes(config, root->dir, current, *next);
    if (!changes) return fail(changes.error());
    if (interrupted()) return fail("Interrupted");
    auto workflow = checked_workflow(config.git, *root, current, *next, request, *changes);
    if (!workflow) return fail(workflow.error());
    return Plan{std::move(*next), std::move(root->dir), std::move(*changes),
                std::move(*workflow)};
}

// The steps in order; `progress` follows them. After Ctrl+C each safe point
// fails, and run_bump says how far it got.
Result<void> bump_steps(const Config& config, const BumpRequest& request, Progress& progress) {
    if (!config.current_version) return fail("No current_version found in config");
    const std::string& current = *config.current_version;
    auto plan = plan_bump(config, current, request);
    if (!plan) return fail(plan.error());
    const std::string& next = plan->next;
    std::vector<Change>& changes = plan->changes;
    for (const std::string& warning : ordering_warnings(config, current, next))
        err(terminal_text(warning) + "\n");
    if (request.dry_run) {
        GitWorkflow& workflow = plan->workflow;
        if (auto chosen = choose_hook_runner(workflow.hooks); !chosen) return chosen;
        DryRun run{current,         next, plan->root, &changes, workflow.hooks.runner,
                   workflow.steps, workflow.also_committed};
        out(*request.dry_run == ReportFormat::json ? dry_run_json(run) : dry_run_text(run));
        return {};
    }

    auto proceed = choose_changes(changes, request.yes);
    if (!proceed) return fail(proceed.error());
    if (interrupted()) return fail("Interrupted");
    if (*proceed == Proceed::stop) return {};

    out("Applying " + std::to_string(count_selected(changes)) + " change(s)...\n");
    progress = Progress::writing;
    if (auto applied = apply_changes(changes, plan->root); !applied) return applied;
    progress = Progress::files_written;
    if (interrupted()) return fail("Interrupted");
    return run_git_workflow(plan->workflow, changes);
}

}  // namespace

Result<void> run_bump(const Config& config, const BumpRequest& request) {
    Progress progress = Progress::nothing_written;
    auto result = bump_steps(config, request, progress);
    if (!result && interrupted()) return stopped(progress);
    return result;
}

}  // namespace qelm
