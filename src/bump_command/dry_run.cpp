/*
 * Builds the dry-run report of a bump in two forms, prose for a terminal and one-line JSON, both
 * from a DryRun whose `changes` pointer must not be null. by_file groups the changes per file in
 * first-seen order, and each group becomes one unified diff, labelled relative to `root` when the
 * file lies below it. The text form passes every diff and step line through terminal_text but
 * keeps CRLF endings, so the diffs still apply. The JSON form lists hooks and git steps only when
 * there are changes, and replaces invalid UTF-8 when dumping.
 */
#include "bump_command/dry_run.hpp"

#include <algorithm>
#include <iterator>

#include <nlohmann/json.hpp>

#include "change/diff.hpp"
#include "common/path_below.hpp"
#include "common/terminal_text.hpp"
#include "git/tree_status.hpp"

namespace qelm {
namespace {

// The changes of one file, in list order, files in the order they first come.
struct FileChanges {
    std::filesystem::path file;
    std::vector<const Change*> changes;
};

// Each change is looked up by path among the groups found so far, so changes in files A, B, A give
// [A: first and third, B: second]; the pointers point into `changes`, which must outlive the
// result.
std::vector<FileChanges> by_file(const std::vector<Change>& changes) {
    std::vector<FileChanges> files;
    for (const Change& change : changes) {
        auto it = std::ranges::find(files, change.file(), &FileChanges::file);
        if (it == files.end()) {
            files.push_back({change.file(), {}});
            it = std::prev(files.end());
        }
        it->changes.push_back(&change);
    }
    return files;
}

// A file below the root as "a/{relative}" in the diff, any other one as it is.
std::string file_diff(const DryRun& run, const FileChanges& file) {
    // A path below the root gets git's "a/" and "b/" prefixes (prefixed is true); a file outside
    // the root is labelled with its own path and no prefix.
    if (auto below = path_below(file.file, run.root))
        return unified_diff(below->native(), true, file.changes);
    return unified_diff(file.file.native(), false, file.changes);
}

std::string shown_path(const DryRun& run, const std::filesystem::path& file) {
    if (auto below = path_below(file, run.root)) return below->native();
    return file.native();
}

// A diff made safe to print: each line's own "\r\n" stays, so that the diff
// of a file with CRLF line endings still applies; everything else is shown
// as terminal_text shows it.
std::string shown_diff(std::string_view diff) {
    std::string text;
    // For "x\r\ny", the first pass adds "x" plus "\r\n" and moves begin to 3; the second finds no
    // "\r\n" and returns with terminal_text("y"). A diff ending in "\r\n" leaves the loop with
    // begin equal to its size.
    for (std::size_t begin = 0; begin < diff.size();) {
        std::size_t end = diff.find("\r\n", begin);
        if (end == std::string_view::npos) return text + terminal_text(diff.substr(begin));
        text += terminal_text(diff.substr(begin, end - begin)) + "\r\n";
        begin = end + 2;
    }
    return text;
}

const std::vector<std::string> hook_args = {"run", "--all-files"};

nlohmann::json steps_json(const DryRun& run) {
    nlohmann::json steps = nlohmann::json::array();
    for (const GitStep& step : run.steps)
        steps.push_back({{"program", step_program(step)}, {"args", step_arguments(step)}});
    return steps;
}

nlohmann::json files_json(const DryRun& run) {
    nlohmann::json files = nlohmann::json::array();
    for (const FileChanges& file : by_file(*run.changes)) {
        nlohmann::json changes = nlohmann::json::array();
        // Every change of the file is listed here, selected or not, and line_index + 1 makes the
        // numbers 1-based like the hunk headers.
        for (const Change* change : file.changes)
            changes.push_back({{"line", change->line_index + 1},
                               {"old", std::string(change->old_line())},
                               {"new", std::string(change->new_line())}});
        files.push_back({{"path", shown_path(run, file.file)},
                         {"diff", file_diff(run, file)},
                         {"changes", std::move(changes)}});
    }
    return files;
}

}  // namespace

std::string dry_run_text(const DryRun& run) {
    std::string text =
        terminal_text("New version: " + run.new_version + " (from " + run.current_version + ")\n");
    // With no changes, nothing follows the header: no diffs, hook line or git steps.
    if (run.changes->empty()) return text + "No changes to apply.\n";
    for (const FileChanges& file : by_file(*run.changes)) text += shown_diff(file_diff(run, file));
    std::string steps;
    // The hook run comes before the git steps, the order in which the bump runs them.
    if (run.hook_runner) steps += "Would run: " + *run.hook_runner + " run --all-files\n";
    for (const GitStep& step : run.steps) steps += "Would run: " + step_line(step) + "\n";
    if (!run.also_committed.empty())
        steps += "The commit would also take: " + path_list(run.also_committed) + "\n";
    return text + terminal_text(steps);
}

std::string dry_run_json(const DryRun& run) {
    nlohmann::json hooks = nlohmann::json::array();
    // Like the text form, no hook or git step is reported when there is nothing to change.
    if (run.hook_runner && !run.changes->empty())
        hooks.push_back({{"program", *run.hook_runner}, {"args", hook_args}});
    nlohmann::json document = {
        {"current_version", run.current_version},
        {"new_version", run.new_version},
        {"files", files_json(run)},
        {"hooks", std::move(hooks)},
        {"git", run.changes->empty() ? nlohmann::json::array() : steps_json(run)},
        {"also_committed", run.also_committed},
    };
    // An indent of -1 keeps the document on one line, and the replace handler writes U+FFFD for
    // bytes that are not UTF-8 instead of throwing.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace qelm
