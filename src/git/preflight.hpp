// What can be known before a bump writes anything: the hooks and git steps
// it would run, or the first reason one of them would fail.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "config/config.hpp"
#include "git/hooks.hpp"
#include "git/plan.hpp"

namespace qelm {

// What a bump runs after writing, worked out once before writing: the hooks
// and the git steps, the per-file adds for every file it would change.
struct GitWorkflow {
    Hooks hooks;
    std::vector<GitStep> steps;
    // What the commit would take besides the edits, from the repository's top.
    std::vector<std::string> also_committed{};
};

// Whether git.require-clean may refuse the bump (--allow-dirty: it may not).
enum class DirtyTree { refused_when_required, allowed };
// Whether the caller shows what the commit would also take (a dry run,
// check); a bump asks git only when require-clean may refuse it.
enum class StrayListing { shown, not_shown };

// Checks, in order: the action set; pre-commit or prek installed when
// required (the only case where a runner is probed here); the texts and
// names the steps use; a git repository when a step runs; the tag (unless
// `force`) and the branch to create not there yet; with a commit, what it
// would take besides the edits, refused under git.require-clean unless
// `dirty` allows it. Runs git only to ask (rev-parse, status). The hook file
// is looked for under `git_root`.
Result<GitWorkflow> prepare_git_workflow(const GitConfig& git,
                                         const std::optional<std::filesystem::path>& git_root,
                                         std::string_view current_version,
                                         std::string_view new_version, bool force,
                                         const std::vector<std::filesystem::path>& changed_files,
                                         DirtyTree dirty = DirtyTree::refused_when_required,
                                         StrayListing listing = StrayListing::shown);

}  // namespace qelm
