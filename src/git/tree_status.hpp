// What a commit would take besides a bump's own edits: the working tree as
// `git status --porcelain -z` gives it, and the paths the configured staging
// would sweep into the release commit.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/result.hpp"

namespace qelm {

// One path of `git status --porcelain=v1 -z`: the index and work tree
// columns ('?' both for an untracked file), the path relative to the
// repository's top (a rename gives its new path).
struct TreeEntry {
    char index = ' ';
    char worktree = ' ';
    std::string path;

    bool operator==(const TreeEntry&) const = default;
};

std::vector<TreeEntry> parse_porcelain(std::string_view output);

// How the git steps stage: `git add --all` takes every change and untracked
// file; a commit of the edited files alone still takes what the index holds.
enum class Staging { everything, index_only, nothing };

// The entries' paths that staging would add to the commit, the edited files
// (relative to the repository's top) left out; in the order git gave them.
std::vector<std::string> stray_paths(const std::vector<TreeEntry>& entries, Staging staging,
                                     const std::unordered_set<std::string>& edited);

// "README.md, notes.txt": the paths for a message.
std::string path_list(const std::vector<std::string>& paths);

// Asks git for the working tree's status (untracked files one by one, the
// ignored ones left out).
Result<std::vector<TreeEntry>> working_tree_status();

}  // namespace qelm
