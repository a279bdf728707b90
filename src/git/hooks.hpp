// Running the repository's pre-commit hooks, with one retry.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "config/config.hpp"

namespace qelm {

// Whether the hook runner has been chosen yet.
enum class RunnerChoice { pending, made };

// The hooks of one bump. The runner is chosen at most once, so each runner
// is probed with --version at most once a bump, and only when the hook file
// exists: before writing where something needs it then, else when the hooks
// are about to run.
struct Hooks {
    RunPreCommit policy = RunPreCommit::disabled;
    std::filesystem::path hook_file;    // ".git/hooks/pre-commit" under the git root, or empty
    RunnerChoice choice = RunnerChoice::pending;
    std::optional<std::string> runner;  // once chosen: "prek" or "pre-commit", or nothing
};

// The hooks under `git_root` (none without one); nothing is probed yet.
Hooks find_hooks(RunPreCommit policy, const std::optional<std::filesystem::path>& git_root);

// Chooses the runner unless that is done: "prek" only for a hook file that
// prek wrote, else "pre-commit"; nothing when the hooks are off or not
// installed. An error when they are required and not installed.
Result<void> choose_hook_runner(Hooks& hooks);

// Chooses the runner if need be, then runs the hooks over all files, once
// more after a failure, never a third time.
Result<void> run_pre_commit_hooks(Hooks& hooks);

}  // namespace qelm
