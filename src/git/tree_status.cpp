/*
 * Lists what git status reports and picks out what a commit would take besides the bump's own
 * edits. working_tree_status runs status with NUL-separated porcelain output kept, and
 * parse_porcelain splits that output into entries. stray_paths filters the entries by staging and
 * by the edited paths, and path_list joins the result for messages.
 */
#include "git/tree_status.hpp"

#include <algorithm>

#include "git/runner.hpp"

namespace qelm {

// "XY path\0", and after a rename or copy one more field, the old path.
std::vector<TreeEntry> parse_porcelain(std::string_view output) {
    std::vector<TreeEntry> entries;
    // A record needs more than three bytes, since two status letters and a space come before its
    // path; a shorter remainder is dropped.
    while (output.size() > 3) {
        std::size_t end = output.find('\0');
        if (end == std::string_view::npos) end = output.size();
        TreeEntry entry{output[0], output[1], std::string(output.substr(3, end - 3))};
        // The min keeps remove_prefix in range when the last record has no closing NUL.
        output.remove_prefix(std::min(end + 1, output.size()));
        // A rename or copy carries a second NUL-ended field, the old path, which is skipped; the
        // entry keeps the new path.
        if (entry.index == 'R' || entry.index == 'C')
            output.remove_prefix(std::min(output.find('\0') + 1, output.size()));
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::string> stray_paths(const std::vector<TreeEntry>& entries, Staging staging,
                                     const std::unordered_set<std::string>& edited) {
    std::vector<std::string> paths;
    for (const TreeEntry& entry : entries) {
        // Untracked ('?') and ignored ('!') entries are never staged; under Staging::everything
        // untracked ones are taken, ignored ones never.
        bool staged = entry.index != ' ' && entry.index != '?' && entry.index != '!';
        bool taken = staging == Staging::everything || (staging == Staging::index_only && staged);
        if (taken && entry.index != '!' && !edited.contains(entry.path)) paths.push_back(entry.path);
    }
    return paths;
}

std::string path_list(const std::vector<std::string>& paths) {
    std::string text;
    // Paths are joined by ", ", and an empty list gives an empty text.
    for (const std::string& path : paths) text += (text.empty() ? "" : ", ") + path;
    return text;
}

Result<std::vector<TreeEntry>> working_tree_status() {
    RunOutcome outcome = spawn_and_wait(
        "git", {"status", "--porcelain=v1", "-z", "--untracked-files=all", "--ignored=no"},
        StreamMode::output_kept);
    if (!outcome.started) return fail("Failed to run git: " + outcome.start_error);
    if (!outcome.success) return fail("git status failed: " + stderr_message(outcome));
    return parse_porcelain(outcome.stdout_text);
}

}  // namespace qelm
